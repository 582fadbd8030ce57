#include "monitor/exchange_log_widget.h"

#include "app/error_display.h"
#include "app/layout_controls.h"
#include "app/saved_file.h"

#include <QAction>
#include <QDateTime>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

ExchangeLogView::ExchangeLogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setMaximumBlockCount(kMaxLines);

    setContextMenuPolicy(Qt::ActionsContextMenu);
    m_copy = addMenuEntry(this, ExchangeLogView::tr("Копировать"), QKeySequence::Copy);
    m_copy->setEnabled(false);
    m_selectAll = addMenuEntry(this, ExchangeLogView::tr("Выделить всё"), QKeySequence::SelectAll);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    m_clear = addMenuEntry(this, ExchangeLogView::tr("Очистить журнал"));
    m_save = addMenuEntry(this, ExchangeLogView::tr("Сохранить журнал…"));

    connect(this, &QPlainTextEdit::copyAvailable, m_copy, &QAction::setEnabled);
    connect(m_copy, &QAction::triggered, this, &QPlainTextEdit::copy);
    connect(m_selectAll, &QAction::triggered, this, &QPlainTextEdit::selectAll);
    connect(m_clear, &QAction::triggered, this, &ExchangeLogView::clearLog);
    connect(m_save, &QAction::triggered, this, [this] { runHandler([this] { saveLog(); }); });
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
    appendLine(line, QDateTime::currentMSecsSinceEpoch());
}

void ExchangeLogView::appendLine(const QString& line, qint64 arrivedMs) {
    // The document always holds one block; the first line goes into it, every later one
    // into a new block, so that an empty reply still shows as a line of its own.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!m_empty)
        cursor.insertBlock();
    cursor.insertText(oneLine(line));
    m_empty = false;
    m_logged.push_back({arrivedMs, line});
    if (m_logged.size() > std::size_t(kMaxLines))
        m_logged.pop_front();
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

QList<LoggedLine> ExchangeLogView::loggedLines() const {
    return QList<LoggedLine>(m_logged.begin(), m_logged.end());
}

void ExchangeLogView::clearLog() {
    clear();
    m_logged.clear();
    m_empty = true;
}

void ExchangeLogView::saveLog() {
    saveThroughDialog(ExchangeLogView::tr("Сохранить журнал"),
                      recordFileName(QStringLiteral("vantrel-log-"), QStringLiteral(".txt")),
                      {ExchangeLogView::tr("Журнал (*.txt)"),
                       ExchangeLogView::tr("Журнал со временем каждой строки (*.txt)")},
                      [this](int fileType) {
                          return exchangeLogFile(loggedLines(), fileType == 1,
                                                 QTimeZone::systemTimeZone());
                      });
}
