/*
 * Takes one board through opening, version, address, ten writes and nine reads back, and folds
 * each ending it handles into a ProvisionOutcome. A reply judged bad here travels as a thrown
 * Ended, a port failure as AppError and a stop as ExchangeInterrupted; provisionBoard catches all
 * three, so what was filled in earlier, such as the firmware, stays in the outcome. The comparison
 * happens inside the read-back callback, where a reply without its form ends the run at that row
 * instead of counting as a difference.
 */
#include "memory/provisioning.h"

#include "base/app_error.h"
#include "base/cp1251.h"
#include "link/link_operations.h"
#include "link/version_reply.h"
#include "memory/memory_operations.h"
#include "memory/stored_commands.h"
#include "monitor/telemetry.h"

namespace {

using Result = ProvisionOutcome::Result;

// A board's step that ends it.
struct Ended {
    Result result;
    QString message;
};

// Turns the missing value of an unrecognised version into an empty string, which lets this
// function serve as the cut given to replyOfForm.
QString versionOfReply(const QByteArray& reply) {
    return versionText(fromCp1251(reply)).value_or(QString());
}

// The reply a read holds, the telemetry around it taken out.
QByteArray replyOfForm(const QByteArray& read, ReplyFormCheck form, ReplyCut cut,
                       const QString& step) {
    // Silence is sorted out before any form is checked, so an empty read gives NoAnswer and not
    // OtherAnswer.
    if (read.isEmpty())
        throw Ended{Result::NoAnswer, QStringLiteral("no reply to %1").arg(step)};
    const SeparatedReply separated = separateTelemetry(read, form, cut);
    if (separated.outcome != SeparatedReply::Outcome::Reply)
        throw Ended{Result::OtherAnswer,
                    QStringLiteral("%1: the board answered \"%2\"").arg(step, shownCp1251(read))};
    return separated.reply;
}

// The form in which a written text comes back: the read shows every command with its "|".
QString asReadBack(const QString& written) {
    // Makes the comparison indifferent to a closing "|" in the written text: "01.06." and
    // "01.06.|" both become "01.06.|". An empty text becomes "|", just as an empty command reads
    // back.
    return written.endsWith(QLatin1Char('|')) ? written : written + QLatin1Char('|');
}

} // namespace

QString provisionResultText(ProvisionOutcome::Result result) {
    switch (result) {
    case Result::Verified:
        return QStringLiteral("verified");
    case Result::Differs:
        return QStringLiteral("differs");
    case Result::NoAnswer:
        return QStringLiteral("no answer");
    case Result::OtherAnswer:
        return QStringLiteral("other answer");
    case Result::PortFailed:
        return QStringLiteral("port failed");
    case Result::NotFinished:
        break;
    }
    return QStringLiteral("not finished");
}

ProvisionOutcome provisionBoard(ExchangePort& port, const RowTexts& texts,
                                const std::function<void(const QString& step)>& step,
                                const std::function<void(const ProvisionOutcome&)>& known) {
    ProvisionOutcome outcome;
    try {
        step(QStringLiteral("opening"));
        port.open();
        step(QStringLiteral("version"));
        // A reply that fails its form throws here, before any write command has been sent to the
        // board.
        const QByteArray version = replyOfForm(queryVersion(port).reply, versionReplyForm,
                                               versionOfReply, QStringLiteral("TC"));
        outcome.firmware = versionOfReply(version);
        known(outcome);
        step(QStringLiteral("address"));
        const QByteArray address = readAddress(port);
        // Only silence is refused for the address; any characters that did arrive are kept as
        // text.
        if (address.isEmpty())
            throw Ended{Result::NoAnswer, QStringLiteral("no reply to A")};
        outcome.address = fromCp1251(address);
        known(outcome);
        // Each step is told as it starts; the operations tell when one has ended.
        const auto writes = qsizetype(kConfigurationWrites.size());
        step(QStringLiteral("writing 1 of %1").arg(writes));
        writeStoredCommands(port, texts, [&](const ConfigurationWriteReply& written) {
            // The pointer difference is the zero-based index of the write just finished, and
            // adding 2 gives the one-based number of the next. After the first write that is 2 of
            // 10; after the last it would be 11, so nothing is told.
            if (const qsizetype next = written.step - kConfigurationWrites.data() + 2;
                next <= writes)
                step(QStringLiteral("writing %1 of %2").arg(next).arg(writes));
        });
        step(QStringLiteral("reading back 1 of %1").arg(kCommandRows));
        readStoredCommands(port, [&](const StoredCommandReply& stored) {
            // The text is cut afresh from the separated reply, because stored.text was cut from
            // the raw read with any telemetry still in it. An Ended thrown here leaves
            // readStoredCommands too, so the remaining rows are not asked for.
            const QString text = storedCommandEditText(
                replyOfForm(stored.reply, storedCommandReplyForm, storedCommandEditText,
                            QStringLiteral("R%1").arg(stored.row)));
            if (text != asReadBack(texts.at(std::size_t(stored.row - 1))))
                outcome.differingRows << stored.row;
            if (stored.row < kCommandRows)
                step(QStringLiteral("reading back %1 of %2").arg(stored.row + 1).arg(kCommandRows));
        });
        // Still inside the try: an AppError raised here makes the result PortFailed, though the
        // rows found differing stay listed.
        port.closeWhenSent();
        if (outcome.differingRows.isEmpty()) {
            outcome.result = Result::Verified;
        } else {
            outcome.result = Result::Differs;
            outcome.message = QStringLiteral("%1 of 9 commands differ when read back")
                                  .arg(outcome.differingRows.size());
        }
        return outcome;
    } catch (const Ended& ended) {
        outcome.result = ended.result;
        outcome.message = ended.message;
    } catch (const ExchangeInterrupted&) {
        outcome.result = Result::NotFinished;
        outcome.message = QStringLiteral("stopped before its end");
    } catch (const AppError& error) {
        outcome.result = Result::PortFailed;
        outcome.message = error.message().split(QLatin1Char('\n')).join(QStringLiteral("; "));
    }
    // Only the caught failures come this way; a completed run has already returned above.
    try {
        port.close();
    } catch (const AppError&) {
        // The port has failed already; that failure is the one reported.
    }
    return outcome;
}
