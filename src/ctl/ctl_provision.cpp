/*
 * Turns the list of boards being provisioned into an exit status, a CSV or JSON report, and
 * progress output. The two report builders walk the whole list and share the helpers for result
 * and time text, so both formats word these alike. ProvisionView reads the list afresh at each
 * show() and remembers between calls how many table lines it drew and which boards it has printed.
 */
#include "ctl/ctl_provision.h"

#include "ctl/ctl_options.h"

#include <QJsonObject>
#include <QStringList>
#include <algorithm>

namespace {

// Section -1 is the text after the last slash; a name without a slash comes back whole.
QString shortName(const QString& byId) {
    return byId.section(QLatin1Char('/'), -1);
}

// With a fixed offset from UTC, Qt writes that offset after the time, as in +02:00; a plain local
// time would be written without one. An invalid time gives an empty text.
QString timeText(const QDateTime& time) {
    return time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs)
                          : QString();
}

QString rowsText(const QList<int>& rows) {
    QStringList words;
    for (const int row : rows)
        words << QString::number(row);
    return words.join(QLatin1Char(' '));
}

// A board that has started but not ended gives an empty text, as its step has a table column of
// its own. Differing rows 2 and 5 append " (rows 2 5)".
QString resultText(const ProvisionedBoard& board) {
    if (!board.ended)
        return board.start.isValid() ? QString() : QStringLiteral("waiting");
    QString text = provisionResultText(board.outcome.result);
    if (!board.outcome.differingRows.isEmpty())
        text += QStringLiteral(" (rows %1)").arg(rowsText(board.outcome.differingRows));
    return text;
}

} // namespace

int provisionExitCode(ProvisionOutcome::Result result) {
    switch (result) {
    case ProvisionOutcome::Result::Verified:
        return ExitCode::kDone;
    case ProvisionOutcome::Result::Differs:
        return ExitCode::kVerifyFailed;
    case ProvisionOutcome::Result::NoAnswer:
        return ExitCode::kNoAnswer;
    case ProvisionOutcome::Result::OtherAnswer:
        return ExitCode::kOtherAnswer;
    case ProvisionOutcome::Result::PortFailed:
        return ExitCode::kPort;
    // A board that never reached a result gets the status of an interrupted run.
    case ProvisionOutcome::Result::NotFinished:
        break;
    }
    return ExitCode::kInterrupted;
}

// The parameter is a copy, so replace() can double the quotes in place: a"b,c becomes "a""b,c".
QString csvField(QString text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString provisionCsv(const std::vector<ProvisionedBoard>& boards) {
    QString text =
        QStringLiteral("port,by_id,firmware,address,result,differing_rows,start,end,message\n");
    for (const ProvisionedBoard& b : boards) {
        // The order must match the header line above.
        const QStringList fields{b.port,
                                 b.byId,
                                 b.outcome.firmware,
                                 b.outcome.address,
                                 provisionResultText(b.outcome.result),
                                 rowsText(b.outcome.differingRows),
                                 timeText(b.start),
                                 timeText(b.end),
                                 b.outcome.message};
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        text += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

QJsonArray provisionJson(const std::vector<ProvisionedBoard>& boards) {
    QJsonArray array;
    for (const ProvisionedBoard& b : boards) {
        QJsonArray rows;
        for (const int row : b.outcome.differingRows)
            rows.append(row);
        array.append(QJsonObject{{"port", b.port},
                                 {"by_id", b.byId},
                                 {"firmware", b.outcome.firmware},
                                 {"address", b.outcome.address},
                                 {"result", provisionResultText(b.outcome.result)},
                                 {"differing_rows", rows},
                                 {"start", timeText(b.start)},
                                 {"end", timeText(b.end)},
                                 {"message", b.outcome.message}});
    }
    return array;
}

void ProvisionView::show() {
    if (m_live) {
        drawTable();
        return;
    }
    // m_printed took its size from the boards at construction, so the list must not grow
    // afterwards. Marking a board before printing keeps later calls from repeating its line.
    for (std::size_t i = 0; i < m_boards.size(); ++i) {
        const ProvisionedBoard& b = m_boards[i];
        if (!b.ended || m_printed[i])
            continue;
        m_printed[i] = true;
        m_out << QStringList{b.port,        b.byId,           b.outcome.firmware, b.outcome.address,
                             resultText(b), b.outcome.message}
                     .join(QLatin1Char('\t'))
              << '\n';
    }
    m_out.flush();
}

void ProvisionView::drawTable() {
    std::vector<QStringList> rows{{"PORT", "BY-ID", "FIRMWARE", "ADDRESS", "STEP", "RESULT"}};
    for (const ProvisionedBoard& b : m_boards)
        rows.push_back({b.port, shortName(b.byId), b.outcome.firmware, b.outcome.address, b.step,
                        resultText(b)});
    // Each column is as wide as its longest cell, the heading included.
    std::vector<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], row[c].size());
    }
    // Up to the table's first line, then every line cleared and written again.
    if (m_drawnLines > 0)
        m_out << "\x1b[" << m_drawnLines << 'A';
    for (const QStringList& row : rows) {
        QString line;
        // Cells are padded to the column width plus two spaces, so a width of 12 takes 14; the
        // last cell stays unpadded.
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[std::size_t(c)] + 2) : row[c];
        m_out << "\r\x1b[2K" << line << '\n';
    }
    // Three boards and the heading make 4 lines to climb next time, which holds if nothing else is
    // written to the terminal in between.
    m_drawnLines = int(rows.size());
    m_out.flush();
}
