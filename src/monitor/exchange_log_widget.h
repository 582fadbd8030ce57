#pragma once

#include "monitor/exchange_log_file.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <deque>

class QAction;

// The exchange log: one line per reply of the board, exactly as read, an empty reply
// included; a CR or LF in a reply shows as its control picture (U+240D, U+240A). It keeps
// the most recent lines only, so that days of telemetry at twenty lines a second do not grow
// the program without end. Each line remembers when it arrived.
//
// Its context menu copies, selects all, clears the log and saves it to a file for support
// (see exchangeLogFile() for the file's form).
class ExchangeLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 10000;

    explicit ExchangeLogView(QWidget* parent = nullptr);

    void appendLine(const QString& line);
    void appendLine(const QString& line, qint64 arrivedMs);
    // The lines the log holds now, oldest first, as shown.
    QStringList lines() const;
    // The same lines as they arrived, with their times.
    QList<LoggedLine> loggedLines() const;

    // The context menu's entries.
    QAction* copyAction() const { return m_copy; }
    QAction* selectAllAction() const { return m_selectAll; }
    QAction* clearAction() const { return m_clear; }
    QAction* saveAction() const { return m_save; }

    void clearLog();
    // Asks for a file and writes the log into it; a failure is shown, the log stays.
    void saveLog();

private:
    bool m_empty = true;
    std::deque<LoggedLine> m_logged;
    QAction* m_copy;
    QAction* m_selectAll;
    QAction* m_clear;
    QAction* m_save;
};
