#include "link/version_reply.h"

std::optional<QString> versionText(const QString& reply) {
    const qsizetype bar = reply.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return std::nullopt;
    QString version = reply.left(bar);
    const qsizetype nul = version.indexOf(QChar(0));
    if (nul >= 0)
        version.truncate(nul);
    return version;
}
