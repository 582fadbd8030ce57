#include "app/exchange_log_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

ExchangeLogView::ExchangeLogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setMaximumBlockCount(kMaxLines);
}

namespace {
// A reply is one line of the log whatever bytes it holds: a CR or LF inside it (a telemetry
// frame carrying the byte 10, say) shows as its control picture instead of breaking the line.
QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QChar(0x2400 + c.unicode());
    }
    return text;
}
} // namespace

void ExchangeLogView::appendLine(const QString& line) {
    // The document always holds one block; the first line goes into it, every later one
    // into a new block, so that an empty reply still shows as a line of its own.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!m_empty)
        cursor.insertBlock();
    cursor.insertText(oneLine(line));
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
