#include "memory/stored_commands.h"

#include "base/number_conversions.h"

QString storedCommandText(const QString& reply) {
    // 1-based positions, 0 when the marker is missing, as the board's engineers count them.
    const qsizetype textMarker = reply.indexOf(QLatin1Char('>')) + 1;
    const qsizetype terminator = reply.indexOf(QLatin1String("7C")) + 1;
    const long long length = readHex(cutText(reply, terminator + 3, 2));
    return cutText(reply, textMarker + 3, 3 * (length - 3));
}
