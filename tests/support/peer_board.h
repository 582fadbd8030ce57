#pragma once

#include "board_writes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

// A board that answers the configurator's requests the way the simulated board does
// (sim/README.md), small enough to give to a PtyPeer as its responder and to turn hostile
// one reply at a time. It keeps its nine stored commands, rows 1 to 9. Like the board, it
// cuts requests by their bytes, not by the pauses between them: on a busy machine two
// requests may reach it as one piece, or one in two.
class PeerBoard {
public:
    // The simulated board's commands at start.
    static QStringList defaultCommands() {
        return {"01.03.00.00.00.01.|", "01.06.00.01.00.01.|", "01.06.00.01.00.02.|",
                "01.06.00.01.00.00.|", "01.06.00.02.13.88.|", "01.03.00.24.00.01.|",
                "01.03.00.27.00.01.|", "01.33.0A|",           "01.06.00.01.00.08.|"};
    }
    static QByteArray version() { return "Vantrel SIM v1.0|"; }

    QStringList stored = defaultCommands();
    bool keepWrites = true; // false: acknowledges every write and keeps nothing

    // The replies to the requests the bytes complete, in order. A text ends at its "|" or
    // where the next request starts; until then it waits for more.
    QByteArray answer(const QByteArray& bytes) {
        m_pending += bytes;
        QByteArray replies;
        while (const qsizetype length = requestLength()) {
            replies += answerOne(m_pending.left(length));
            m_pending.remove(0, length);
        }
        return replies;
    }

    // "R1>  01.06.00.01.7C 07", or "7C 06>  01.33.0A" for a text that does not fit that form.
    static QByteArray storedReply(const QByteArray& request, const QByteArray& text) {
        const QByteArray t = text.endsWith('|') ? text.chopped(1) : text;
        const QByteArray length =
            QByteArray::number((t.size() + 2) / 3 + 3, 16).toUpper().rightJustified(2, '0');
        if (t.size() % 3 == 0 && !t.contains("7C") && t.size() <= 30)
            return request + ">  " + t + "7C " + length;
        return "7C " + length + ">  " + t;
    }

private:
    bool requestStartsAt(qsizetype at) const {
        const QByteArray two = m_pending.mid(at, 2);
        return two == "TC" || two == "TS" || kWritePrefixes.contains(two) ||
               (two.size() == 2 && two[0] == 'R' && two[1] >= '1' && two[1] <= '9');
    }

    // The length of the first whole request in what is pending, 0 when there is none yet.
    // A byte that starts no request is one of its own, answered with nothing.
    qsizetype requestLength() const {
        if (m_pending.isEmpty())
            return 0;
        if (m_pending.startsWith("TS") || kWritePrefixes.contains(m_pending.left(2))) {
            for (qsizetype i = 2; i < m_pending.size(); ++i) {
                if (m_pending[i] == '|')
                    return i + 1;
                if (requestStartsAt(i))
                    return i;
            }
            return 0;
        }
        if (m_pending == "T" || m_pending == "W" || m_pending == "R")
            return 0;
        return requestStartsAt(0) ? 2 : 1;
    }

    QByteArray answerOne(const QByteArray& request) {
        if (request == "TC")
            return version();
        if (request == "A")
            return "003";
        if (request.size() == 2 && request[0] == 'R')
            return storedReply(request, stored.at(request[1] - '1').toLatin1());
        if (request.startsWith("TS"))
            return "TS>r: 00 00";
        static const int rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 2};
        const qsizetype write = kWritePrefixes.indexOf(request.left(2));
        if (write < 0)
            return QByteArray();
        const QByteArray text = request.mid(2);
        if (keepWrites)
            stored[rows[write] - 1] = QString::fromLatin1(text);
        return QByteArray("OK").left(text.size());
    }

    QByteArray m_pending;
};
