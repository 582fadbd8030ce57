#pragma once

#include <QPlainTextEdit>
#include <QStringList>

// The exchange log: one line per reply of the board, exactly as read, an empty reply
// included; a CR or LF in a reply shows as its control picture (U+240D, U+240A). It keeps the most recent lines only, so that days of telemetry at twenty lines
// a second do not grow the program without end.
class ExchangeLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 10000;

    explicit ExchangeLogView(QWidget* parent = nullptr);

    void appendLine(const QString& line);
    // The lines the log holds now, oldest first.
    QStringList lines() const;

private:
    bool m_empty = true;
};
