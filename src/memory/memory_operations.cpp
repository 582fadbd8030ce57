/*
 * Talks to the board strictly in pairs, a write and then the read of its answer, walking the
 * request tables in order. Results land in arrays indexed like those tables, and the callback sees
 * each one before the next request goes out. An exception from the port or the callback passes
 * straight through, so the caller then keeps only what the callback was given.
 */
#include "memory/memory_operations.h"

#include "base/cp1251.h"

std::array<StoredCommandReply, kCommandRows>
readStoredCommands(ExchangePort& port,
                   const std::function<void(const StoredCommandReply&)>& onEach) {
    std::array<StoredCommandReply, kCommandRows> replies;
    for (std::size_t i = 0; i < kStoredCommandReads.size(); ++i) {
        const StoredCommandRead& stored = kStoredCommandReads[i];
        port.writeBytes(QByteArray(stored.request));
        StoredCommandReply& result = replies[i];
        result.row = stored.row;
        result.reply = port.read(kStoredCommandReplyChars, storedCommandReplyForm);
        result.text = storedCommandEditText(result.reply);
        if (onEach)
            onEach(result);
    }
    return replies;
}

bool noReplyAtAll(const std::array<StoredCommandReply, kCommandRows>& replies) {
    for (const StoredCommandReply& reply : replies) {
        // Judged on the raw reply, since the text holds a "|" even when the board was silent.
        if (!reply.reply.isEmpty())
            return false;
    }
    return true;
}

std::array<ConfigurationWriteReply, kConfigurationWrites.size()>
writeStoredCommands(ExchangePort& port, const RowTexts& texts,
                    const std::function<void(const ConfigurationWriteReply&)>& onEach) {
    std::array<ConfigurationWriteReply, kConfigurationWrites.size()> replies;
    for (std::size_t i = 0; i < kConfigurationWrites.size(); ++i) {
        const ConfigurationWrite& step = kConfigurationWrites[i];
        // The text's bytes go out as given. The board's answer is taken up to the length of
        // the text; anything beyond it is left for the next read.
        const QByteArray text = toCp1251(texts.at(std::size_t(step.row - 1)));
        ConfigurationWriteReply& result = replies[i];
        // Points into the constant table itself, so it stays valid after the return;
        // provisionBoard works out the step's number from it.
        result.step = &step;
        result.request = QByteArray(step.prefix) + text;
        port.writeBytes(result.request);
        // The limit leaves out the two-letter prefix: "01.06|" allows 6 characters, a
        // one-character text only 1.
        result.reply = port.read(int(text.size()), acknowledgementForm);
        if (onEach)
            onEach(result);
    }
    return replies;
}

ReplyForm acknowledgementForm(const QByteArray& reply) {
    return reply == "OK" || reply == "ER" ? ReplyForm::Whole : ReplyForm::None;
}

QByteArray readAddress(ExchangePort& port) {
    port.writeBytes(QByteArray(kAddressRequest));
    return port.read(kAddressReplyChars);
}
