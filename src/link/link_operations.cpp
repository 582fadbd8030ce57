/*
 * Carries out two small exchanges on the caller's port, keeping the version query's raw reply
 * beside the text parsed from it.
 */
#include "link/link_operations.h"

#include "link/version_reply.h"

VersionReply queryVersion(ExchangePort& port) {
    port.writeText(QStringLiteral("TC"));
    VersionReply result;
    result.reply = port.read(kVersionReplyChars, versionReplyForm);
    result.version = versionText(fromCp1251(result.reply));
    return result;
}

void sendLinkCheck(ExchangePort& port) {
    port.writeBytes(QByteArrayLiteral("1"));
}
