#include "app/exchange_log_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

ExchangeLogView::ExchangeLogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setMaximumBlockCount(kMaxLines);
}

void ExchangeLogView::appendLine(const QString& line) {
    // The document always holds one block; the first line goes into it, every later one
    // into a new block, so that an empty reply still shows as a line of its own.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!m_empty)
        cursor.insertBlock();
    cursor.insertText(line);
    m_empty = false;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QStringList ExchangeLogView::lines() const {
    QStringList result;
    if (m_empty)
        return result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result << block.text();
    return result;
}
