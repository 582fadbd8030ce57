#include "ctl/ctl_commands.h"

#include "base/app_error.h"
#include "base/cp1251.h"
#include "base/number_conversions.h"
#include "config/command_slots.h"
#include "config/config_location.h"
#include "config/configurations.h"
#include "console/command_rows.h"
#include "console/packet_rules.h"
#include "console/row_exchange.h"
#include "ctl/ctl_input.h"
#include "ctl/ctl_json.h"
#include "ctl/ctl_provision.h"
#include "ctl/ctl_stop.h"
#include "link/link_operations.h"
#include "link/port_by_name.h"
#include "link/port_list.h"
#include "link/serial_port_link.h"
#include "link/version_reply.h"
#include "link/wire_trace.h"
#include "memory/memory_operations.h"
#include "memory/provisioning.h"
#include "monitor/telemetry.h"
#include "monitor/telemetry_stream.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

// A command that ends with its exit status and one message for standard error.
struct CtlFailure {
    int code;
    QString message;
};

// The cuts of the window, over a reply's bytes.
QString versionOfReply(const QByteArray& reply) {
    return versionText(fromCp1251(reply)).value_or(QString());
}

QString codeOfReply(const QByteArray& reply) {
    return replyCode(fromCp1251(reply));
}

QString hexBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

// What keeps a text out of cfg.ini (config/command_slots.h), in words for standard error, or
// the empty text.
QString unstorableReason(const QString& text, bool isName) {
    const std::optional<Unstorable> found = findUnstorable(text, isName);
    if (!found)
        return QString();
    switch (found->kind) {
    case Unstorable::Kind::LineBreak:
        return QStringLiteral("a line break");
    case Unstorable::Kind::Nul:
        return QStringLiteral("a NUL character");
    case Unstorable::Kind::ClosingBracket:
        return QStringLiteral("\"]\"");
    case Unstorable::Kind::OutsideCp1251:
        break;
    }
    return QStringLiteral("\"%1\" (U+%2), which Windows-1251 cannot hold")
        .arg(found->character)
        .arg(found->character.toUcs4().value(0), 4, 16, QLatin1Char('0'));
}

// cfg.ini refused as a whole (config/profile_file.h), in words for standard error.
QString refusalText(const ConfigFileRefused& refused) {
    if (refused.reason() == ConfigFileRefused::Reason::Busy)
        return QStringLiteral("%1 is locked by another program, which has been writing it for "
                              "more than %2 s: nothing written; try again")
            .arg(refused.path())
            .arg(ProfileFile::kLockWaitMs / 1000);
    return QStringLiteral("%1 holds %2 bytes, more than the %3 MiB a cfg.ini may hold: not read, "
                          "nothing written")
        .arg(refused.path())
        .arg(refused.size())
        .arg(ProfileFile::kMaxBytes >> 20);
}

} // namespace

namespace ctl {

class CtlRun {
public:
    CtlRun(const CtlOptions& options, QTextStream& out, QTextStream& err,
           const volatile std::sig_atomic_t* stop, bool progress)
        : o(options), out(out), err(err), m_stop(stop), m_progress(progress) {
        if (!o.tracePath.isEmpty())
            m_trace = std::make_unique<WireTrace>(
                o.tracePath,
                QStringLiteral("vantrelctl %1").arg(QCoreApplication::applicationVersion()),
                [this](const QString& trouble) { message(trouble); });
    }

    int run() { return (this->*findCtlCommand(o.command)->handler)(); }

    // ---- The handlers of the subcommands (the table below) ----

    int ports() {
        const QList<SerialPortEntry> list = listedPorts();
        if (o.json) {
            QJsonArray array;
            for (const SerialPortEntry& port : list)
                array.append(QJsonObject{{"name", port.portName},
                                         {"by_id", port.stableName},
                                         {"description", port.description},
                                         {"manufacturer", port.manufacturer},
                                         {"simulated", isSimulatedBoard(port)}});
            printJson(array);
            return ExitCode::kDone;
        }
        for (const SerialPortEntry& port : list) {
            QString line = port.portName;
            if (!port.stableName.isEmpty())
                line += QLatin1Char('\t') + port.stableName;
            if (isSimulatedBoard(port)) {
                line += QStringLiteral("\tsimulated Vantrel board");
            } else if (!port.description.isEmpty() || !port.manufacturer.isEmpty()) {
                line += QLatin1Char('\t') + port.description;
                if (!port.manufacturer.isEmpty())
                    line += QStringLiteral(" (%1)").arg(port.manufacturer);
            }
            out << line << '\n';
        }
        return ExitCode::kDone;
    }

    int configsOrCheck() {
        return o.arguments.value(0) == QLatin1String("check") ? checkConfigurations() : configs();
    }

    int configs() {
        const ProfileFile file(cfgPath());
        if (o.arguments.isEmpty()) {
            tellWhenMissing(file);
            const QStringList names = file.readSections();
            if (o.json)
                printJson(QJsonArray::fromStringList(names));
            else
                for (const QString& name : names)
                    out << name << '\n';
            return ExitCode::kDone;
        }
        const QString name = o.arguments.at(1);
        const RowTexts texts = configurationTexts(file, name);
        if (o.json)
            printJson(QJsonObject{{"name", name}, {"commands", jsonTexts(texts)}});
        else
            printTexts(texts);
        return ExitCode::kDone;
    }

    // Every command of every configuration, or of one, against the packet rules.
    int checkConfigurations() {
        const ProfileFile file(cfgPath());
        QStringList names;
        if (o.arguments.size() == 2) {
            names << o.arguments.at(1);
            configurationTexts(file, names.first()); // an unknown name is refused
        } else {
            tellWhenMissing(file);
            names = file.readSections();
        }
        QJsonArray json;
        int broken = 0;
        for (const QString& name : names) {
            const RowTexts texts = readConfigurationTexts(file, name);
            QJsonArray rows;
            for (int row = 1; row <= kCommandRows; ++row) {
                const QString& text = texts.at(std::size_t(row - 1));
                const auto rule = packetRuleBreak(text, row);
                if (!rule)
                    continue;
                rows.append(
                    QJsonObject{{"row", row}, {"text", text}, {"rule", packetRuleText(*rule)}});
                if (!o.json)
                    out << QStringLiteral("%1: command %2 \"%3\" %4\n")
                               .arg(name)
                               .arg(row)
                               .arg(text, packetRuleText(*rule));
            }
            if (rows.isEmpty() && !o.json)
                out << name << ": ok\n";
            broken += int(rows.size());
            json.append(QJsonObject{{"name", name}, {"broken", rows}});
        }
        if (o.json)
            printJson(json);
        if (broken == 0)
            return ExitCode::kDone;
        message(QStringLiteral("%1 of the %2 commands break the packet rules")
                    .arg(broken)
                    .arg(names.size() * kCommandRows));
        return ExitCode::kUsage;
    }

    int version() {
        const VersionReply answer = onBoard([](ExchangePort& port) { return queryVersion(port); });
        requireAnswer(answer.reply);
        const QByteArray reply = replyOfForm(answer.reply, versionReplyForm, versionOfReply,
                                             QStringLiteral("firmware version (TC)"),
                                             QStringLiteral("a version text ending in \"|\""));
        const QString version = versionOfReply(reply);
        if (o.json)
            printJson(QJsonObject{{"version", version}, {"reply", replyText(reply)}});
        else
            out << version << '\n';
        return ExitCode::kDone;
    }

    int link() {
        onBoard([](ExchangePort& port) {
            sendLinkCheck(port);
            return 0;
        });
        if (o.json)
            printJson(QJsonObject{{"sent", "1"}});
        else
            out << "link-check byte sent: the board's LEDs show the link\n";
        return ExitCode::kDone;
    }

    int address() {
        const QByteArray reply = onBoard([](ExchangePort& port) { return readAddress(port); });
        requireAnswer(reply);
        if (o.json)
            printJson(QJsonObject{{"address", replyText(reply)}});
        else
            out << shownCp1251(reply) << '\n';
        return ExitCode::kDone;
    }

    int send() {
        const QString& what = o.arguments.at(0);
        int row = 0;
        QString command;
        if (what.size() == 1 && what.at(0) >= QLatin1Char('1') && what.at(0) <= QLatin1Char('9')) {
            row = what.toInt();
            if (o.configName.isEmpty())
                throw UsageError(
                    QStringLiteral("row %1 is taken from a configuration: add --config NAME")
                        .arg(row));
            command =
                configurationTexts(ProfileFile(cfgPath()), o.configName).at(std::size_t(row - 1));
        } else {
            if (!o.configName.isEmpty())
                throw UsageError(QStringLiteral(
                    "--config goes with a row number 1 to 9, not with a command text"));
            command = what;
        }
        if (const QString bad = unstorableReason(command, false); !bad.isEmpty())
            throw UsageError(QStringLiteral("the command holds %1: nothing sent").arg(bad));
        checkPackets({{row, command}}, QStringLiteral("nothing sent"));

        const RowReply answer =
            onBoard([&](ExchangePort& port) { return exchangeRow(port, command); });
        requireAnswer(answer.reply);
        const QByteArray reply =
            replyOfForm(answer.reply, rowReplyForm, codeOfReply, QStringLiteral("TS") + command,
                        QStringLiteral("a reply code (\"r: HH LL\")"));
        const QString code = codeOfReply(reply);
        QJsonObject json{{"request", QStringLiteral("TS") + command},
                         {"reply", replyText(reply)},
                         {"code", code}};
        if (!o.json) {
            out << "reply: " << shownCp1251(reply) << '\n';
            out << "code: " << code << '\n';
        }
        if (row == Row::ReadFrequency) {
            const FrequencyReadout readout = frequencyReadout(code);
            json.insert("frequency_hz", readout.frequencyHz);
            json.insert("speed_rpm", readout.speedRpm);
            if (!o.json) {
                out << "frequency_hz: " << formatLabelNumber(readout.frequencyHz) << '\n';
                out << "speed_rpm: " << formatLabelNumber(readout.speedRpm) << '\n';
            }
        } else if (row == Row::ReadCurrent) {
            const double current = currentReadout(code);
            json.insert("current_a", current);
            if (!o.json)
                out << "current_a: " << formatLabelNumber(current) << '\n';
        }
        if (o.json)
            printJson(json);
        return ExitCode::kDone;
    }

    int read() {
        if (!o.saveName.isEmpty())
            checkSaveName();
        RowTexts texts;
        int reads = 0;
        const auto replies = onBoard([&](ExchangePort& port) {
            std::array<StoredCommandReply, kCommandRows> first;
            for (const StoredCommandRead& stored : kStoredCommandReads) {
                showProgress(QStringLiteral("reading stored command %1 of 9").arg(stored.row));
                auto [reply, text] = confirmedStoredCommand(port, stored, reads);
                first.at(std::size_t(stored.row - 1)) = reply;
                texts.at(std::size_t(stored.row - 1)) = text;
            }
            return first;
        });
        endProgress();
        requireStoredCommands(replies);
        if (!o.saveName.isEmpty())
            saveConfiguration(texts);
        if (o.json)
            printJson(QJsonObject{{"commands", jsonTexts(texts)},
                                  {"replies", jsonReplies(replies)},
                                  {"reads", reads}});
        else
            printTexts(texts);
        return ExitCode::kDone;
    }

    int write() {
        const RowTexts texts = o.fromFile.isEmpty()
                                   ? configurationTexts(ProfileFile(cfgPath()), o.configName)
                                   : readCommandFile(o.fromFile);
        checkWritable(texts);
        QList<std::pair<int, QString>> rows;
        for (int row = 1; row <= kCommandRows; ++row)
            rows.append({row, texts.at(std::size_t(row - 1))});
        checkPackets(rows, QStringLiteral("nothing written"));

        struct Outcome {
            std::array<ConfigurationWriteReply, kConfigurationWrites.size()> writes;
            std::optional<std::array<StoredCommandReply, kCommandRows>> readBack;
        };
        RowTexts readBack;
        const Outcome outcome = onBoard([&](ExchangePort& port) {
            Outcome result;
            result.writes =
                writeStoredCommands(port, texts, [&](const ConfigurationWriteReply& step) {
                    showProgress(
                        QStringLiteral("writing %1").arg(QLatin1String(step.step->prefix)));
                });
            if (o.verify)
                result.readBack = readStoredCommands(port, [&](const StoredCommandReply& s) {
                    showProgress(QStringLiteral("reading back stored command %1 of 9").arg(s.row));
                    readBack.at(std::size_t(s.row - 1)) =
                        storedText(s, QStringLiteral("reading back stored command"));
                });
            return result;
        });
        endProgress();
        if (!answered(outcome.writes) && (!outcome.readBack || noReplyAtAll(*outcome.readBack)))
            throw CtlFailure{ExitCode::kNoAnswer,
                             silentBoard() + QStringLiteral(" (no reply to any of the writes)")};

        QJsonArray writes;
        for (const ConfigurationWriteReply& step : outcome.writes)
            writes.append(QJsonObject{{"request", replyText(step.request)},
                                      {"reply", replyText(step.reply)}});
        QJsonObject json{{"writes", writes}};
        int status = ExitCode::kDone;
        if (outcome.readBack) {
            requireStoredCommands(*outcome.readBack);
            json.insert("read_back", jsonReplies(*outcome.readBack));
            QJsonArray differences;
            for (int row = 1; row <= kCommandRows; ++row) {
                const QString& written = texts.at(std::size_t(row - 1));
                const QString& stored = readBack.at(std::size_t(row - 1));
                if (asReadBack(written) == stored)
                    continue;
                differences.append(
                    QJsonObject{{"row", row}, {"written", written}, {"read", stored}});
                if (!o.json)
                    out << QStringLiteral("row %1: written \"%2\", read back \"%3\"\n")
                               .arg(row)
                               .arg(written, stored);
            }
            json.insert("verified", differences.isEmpty());
            json.insert("differences", differences);
            if (differences.isEmpty()) {
                if (!o.json)
                    out << "verified: the board holds the nine commands written\n";
            } else {
                err << QStringLiteral("vantrelctl: the board does not hold what was written: %1 "
                                      "of 9 commands differ\n")
                           .arg(differences.size());
                status = ExitCode::kVerifyFailed;
            }
        } else {
            // The board's answers to the writes have no documented form: nothing is claimed.
            json.insert("verified", QJsonValue::Null);
            if (!o.json)
                out << "sent, not verified: 10 writes; the board's answers are not checked\n";
        }
        if (o.json)
            printJson(json);
        return status;
    }

    // ---- Many boards ----

    // The boards of provision, each once.
    QStringList provisionPorts() const {
        QStringList ports = o.ports;
        if (!o.portsFrom.isEmpty())
            ports = readPortFile(o.portsFrom);
        if (o.allAdapters) {
            for (const SerialPortEntry& entry : listedPorts()) {
                if (!entry.stableName.isEmpty())
                    ports << entry.stableName;
            }
            if (ports.isEmpty())
                throw UsageError(QStringLiteral("no USB adapter with a name under %1: nothing "
                                                "written")
                                     .arg(byIdFolder()));
        }
        if (ports.size() > kMaxProvisionBoards)
            throw UsageError(QStringLiteral("%1 boards given; provision takes at most %2")
                                 .arg(ports.size())
                                 .arg(kMaxProvisionBoards));
        QHash<QString, QString> devices;
        for (const QString& port : ports) {
            const QString device = QFileInfo(SerialPortLink::devicePath(port)).canonicalFilePath();
            const QString key = device.isEmpty() ? port : device;
            if (devices.contains(key))
                throw UsageError(QStringLiteral("%1 and %2 are the same port: nothing written")
                                     .arg(devices.value(key), port));
            devices.insert(key, port);
        }
        return ports;
    }

    int provision() {
        const RowTexts texts = configurationTexts(ProfileFile(cfgPath()), o.configName);
        checkWritable(texts);
        QList<std::pair<int, QString>> rows;
        for (int row = 1; row <= kCommandRows; ++row)
            rows.append({row, texts.at(std::size_t(row - 1))});
        checkPackets(rows, QStringLiteral("nothing written"));
        const QStringList ports = provisionPorts();
        // The report's file is made at once, so that a report that cannot be written stops the
        // run before any board is touched; it is written whole at the end.
        QSaveFile report(o.reportPath);
        if (!o.reportPath.isEmpty() && !report.open(QIODevice::WriteOnly))
            throw CtlFailure{
                ExitCode::kFailure,
                QStringLiteral("%1 cannot be written: %2").arg(o.reportPath, report.errorString())};

        std::vector<ProvisionedBoard> boards(std::size_t(ports.size()));
        for (qsizetype i = 0; i < ports.size(); ++i) {
            boards[std::size_t(i)].port = ports[i];
            boards[std::size_t(i)].byId = stableNameOf(ports[i]);
        }
        QMutex mutex;
        std::vector<std::unique_ptr<QThread>> threads;
        {
            const PortHeld held; // Ctrl+C now stops every board and releases its port
            for (ProvisionedBoard& board : boards) {
                threads.emplace_back(QThread::create([&] {
                    const std::unique_ptr<ExchangePort> port = makePort(board.port);
                    {
                        const QMutexLocker lock(&mutex);
                        board.start = QDateTime::currentDateTime();
                    }
                    const ProvisionOutcome outcome = provisionBoard(
                        *port, texts,
                        [&](const QString& step) {
                            const QMutexLocker lock(&mutex);
                            board.step = step;
                        },
                        [&](const ProvisionOutcome& known) {
                            const QMutexLocker lock(&mutex);
                            board.outcome.firmware = known.firmware;
                            board.outcome.address = known.address;
                        });
                    const QMutexLocker lock(&mutex);
                    board.outcome = outcome;
                    board.end = QDateTime::currentDateTime();
                    board.step.clear();
                    board.ended = true;
                }));
                threads.back()->start();
            }
            ProvisionView view(out, boards, ::isatty(STDOUT_FILENO) == 1 && !o.json);
            for (const auto& thread : threads) {
                while (!thread->wait(QDeadlineTimer(kProvisionRedrawMs))) {
                    const QMutexLocker lock(&mutex);
                    view.show();
                }
            }
            view.show();
        }
        if (o.json)
            out << compactJson(provisionJson(boards)) << '\n';
        int worst = ExitCode::kDone;
        for (const ProvisionedBoard& board : boards)
            worst = std::max(worst, provisionExitCode(board.outcome.result));
        const auto count = [&](ProvisionOutcome::Result result) {
            return std::count_if(boards.begin(), boards.end(), [&](const ProvisionedBoard& b) {
                return b.outcome.result == result;
            });
        };
        message(QStringLiteral("%1 of %2 boards verified")
                    .arg(count(ProvisionOutcome::Result::Verified))
                    .arg(boards.size()) +
                (worst == ExitCode::kInterrupted
                     ? QStringLiteral("; stopped, %1 not finished")
                           .arg(count(ProvisionOutcome::Result::NotFinished))
                     : QString()));
        if (!o.reportPath.isEmpty()) {
            const QByteArray bytes =
                o.reportPath.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)
                    ? QJsonDocument(provisionJson(boards)).toJson()
                    : provisionCsv(boards).toUtf8();
            if (report.write(bytes) != bytes.size() || !report.commit()) {
                message(QStringLiteral("%1 cannot be written: %2")
                            .arg(o.reportPath, report.errorString()));
                worst = std::max(worst, int(ExitCode::kFailure));
            }
        }
        return worst;
    }

    // The monitor's lines go to standard output, or are appended to --output and written
    // through one by one.
    class MonitorLines {
    public:
        MonitorLines(const CtlOptions& o, QTextStream& out) : m_out(out) {
            if (o.outputPath.isEmpty())
                return;
            m_file.setFileName(o.outputPath);
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
                throw CtlFailure{ExitCode::kFailure, cannotWrite()};
        }
        bool startsEmpty() const { return !m_file.isOpen() || m_file.size() == 0; }
        void write(const QString& line) {
            if (!m_file.isOpen()) {
                m_out << line << '\n' << Qt::flush;
                return;
            }
            const QByteArray bytes = line.toUtf8() + '\n';
            if (m_file.write(bytes) != bytes.size() || !m_file.flush())
                throw CtlFailure{ExitCode::kFailure, cannotWrite()};
        }

    private:
        QString cannotWrite() const {
            return QStringLiteral("%1 cannot be written: %2")
                .arg(m_file.fileName(), m_file.errorString());
        }
        QTextStream& m_out;
        QFile m_file;
    };

    static QString localTime(const QDateTime& time) {
        return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
    }

    int monitor() {
        MonitorLines lines(o, out);
        // With --reconnect every line has two more columns, filled on the lines of a gap.
        const QString more = o.reconnect ? QStringLiteral(",,") : QString();
        const auto printFrame = [&](const TimedFrame& timed) {
            const QString time = localTime(timed.arrived);
            const TelemetryFrameCutter::Frame& frame = timed.frame;
            if (frame.kind == TelemetryFrameCutter::Kind::H) {
                const HFrame h = decodeHFrame(frame.bytes);
                lines.write(o.json ? compactJson(QJsonObject{{"time", time},
                                                             {"frame", "H"},
                                                             {"frequency_hz", h.frequencyHz()},
                                                             {"current_a", h.currentA()}})
                                   : QStringLiteral("%1,H,%2,%3,%4")
                                         .arg(time, QString::number(h.frequencyHz(), 'g', 15),
                                              QString::number(h.currentA(), 'g', 15), more));
            } else {
                const QString status = fromCp1251(frame.bytes.mid(1, 2));
                lines.write(o.json
                                ? compactJson(QJsonObject{
                                      {"time", time}, {"frame", "E"}, {"status", status}})
                                : QStringLiteral("%1,E,,,%2%3").arg(time, csvField(status), more));
            }
        };
        // A gap's end is empty when the run ended before the port came back.
        const auto printGap = [&](const QDateTime& start, const QDateTime& end,
                                  const QString& cause) {
            const QString endText = end.isValid() ? localTime(end) : QString();
            lines.write(o.json ? compactJson(QJsonObject{{"time", localTime(start)},
                                                         {"frame", "gap"},
                                                         {"end", endText},
                                                         {"cause", cause}})
                               : QStringLiteral("%1,gap,,,,%2,%3")
                                     .arg(localTime(start), endText, csvField(cause)));
        };
        if (!o.json && lines.startsEmpty())
            lines.write(QStringLiteral("time,frame,frequency_hz,current_a,status") +
                        (o.reconnect ? QStringLiteral(",gap_end,cause") : QString()));

        const PortHeld held; // Ctrl+C now ends the monitor, also while it waits for the port
        const QDeadlineTimer deadline = o.seconds ? QDeadlineTimer(qint64(*o.seconds * 1000))
                                                  : QDeadlineTimer(QDeadlineTimer::Forever);
        const auto goOn = [&] { return !deadline.hasExpired() && !stopRequested(); };
        qint64 bytes = 0;
        std::unique_ptr<ExchangePort> port = makePort();
        try {
            port->open();
        } catch (const AppError& error) {
            throw CtlFailure{ExitCode::kPort, error.message()};
        }
        while (port) {
            try {
                // The board starts its telemetry after a request; the link-check byte is the
                // one request that changes nothing on the drive.
                sendLinkCheck(*port);
                followTelemetry(*port, goOn, printFrame, bytes);
                port->closeWhenSent();
                break;
            } catch (const ExchangeInterrupted&) {
                // Ctrl+C is how a monitor without --seconds ends.
                release(*port);
                break;
            } catch (const AppError& error) {
                release(*port);
                if (!o.reconnect)
                    throw CtlFailure{ExitCode::kPort, error.message()};
                const QDateTime start = QDateTime::currentDateTime();
                const QString cause = error.message().split(QLatin1Char('\n')).join("; ");
                message(QStringLiteral("%1; waiting for %2 to come back").arg(cause, o.port));
                port = reopenedPort(goOn);
                printGap(start, port ? QDateTime::currentDateTime() : QDateTime(), cause);
                if (port)
                    message(QStringLiteral("%1 is back; the monitor goes on").arg(o.port));
            } catch (...) {
                release(*port);
                throw;
            }
        }
        if (bytes == 0)
            throw CtlFailure{ExitCode::kNoAnswer,
                             silentBoard() + QStringLiteral(" (no telemetry came)")};
        return ExitCode::kDone;
    }

private:
    // The same port opened again once its name leads to a device again: tried every 100 ms
    // while goOn() says so; none when it stops.
    std::unique_ptr<ExchangePort> reopenedPort(const std::function<bool()>& goOn) {
        constexpr int kRetryMs = 100;
        constexpr int kStopLookMs = 20;
        while (goOn()) {
            std::unique_ptr<ExchangePort> port = makePort();
            try {
                port->open();
                return port;
            } catch (const AppError&) {
                // Not back yet (no such device, or not yet usable).
            }
            for (int waited = 0; waited < kRetryMs && goOn(); waited += kStopLookMs)
                QThread::msleep(kStopLookMs);
        }
        return nullptr;
    }

    // ---- The port ----

    // Opens the port, runs one operation on it and releases it again. Every failure of the
    // port (it cannot be opened, it fails or vanishes) ends the command with kPort.
    template <typename Operation>
    std::invoke_result_t<Operation, ExchangePort&> onBoard(Operation operation) {
        const PortHeld held; // Ctrl+C now ends the exchange and releases the port
        const std::unique_ptr<ExchangePort> made = makePort();
        ExchangePort& port = *made;
        try {
            port.open();
            auto result = operation(port);
            port.closeWhenSent();
            return result;
        } catch (const ExchangeInterrupted&) {
            release(port);
            throw;
        } catch (const AppError& error) {
            endProgress();
            release(port);
            throw CtlFailure{ExitCode::kPort, error.message()};
        } catch (...) {
            endProgress();
            release(port);
            throw;
        }
    }

    // The board's port, set up as every command uses it, not yet open.
    std::unique_ptr<ExchangePort> makePort(const QString& name = {}) const {
        auto port = std::make_unique<PortByName>();
        PortSettings settings = o.line;
        settings.portName = name.isEmpty() ? o.port : name;
        port->setSettings(settings);
        port->setReplyGapMs(o.replyGapMs);
        // --reply-gap 0 keeps the window's timing exactly.
        port->setReplyEndByForm(o.replyEndByForm && o.replyGapMs > 0);
        // What the board sent before a request is no part of its reply.
        port->setDropBeforeRequest(true);
        port->setCauseLanguage(CauseLanguage::English);
        port->setTrace(m_trace.get());
        port->setInterruptFlag(m_stop);
        return port;
    }

    // A port whose operation failed is released without sending what waits.
    static void release(ExchangePort& port) {
        try {
            port.close();
        } catch (const AppError&) {
            // The port has failed already; that failure is the one reported.
        }
    }

    // ---- Replies ----

    // The reply a read holds, the telemetry around it taken out; a read that holds none of
    // the form ends the command.
    static QByteArray replyOfForm(const QByteArray& read, ReplyFormCheck form, ReplyCut cut,
                                  const QString& step, const QString& expected) {
        const SeparatedReply separated = separateTelemetry(read, form, cut);
        if (separated.outcome == SeparatedReply::Outcome::Reply)
            return separated.reply;
        const QString what =
            separated.outcome == SeparatedReply::Outcome::Undecided
                ? QStringLiteral("a reply that cannot be told apart from the telemetry in it")
                : QStringLiteral("something else than %1").arg(expected);
        throw CtlFailure{ExitCode::kOtherAnswer,
                         QStringLiteral("%1: the board answered %2: \"%3\" (%4 bytes: %5)")
                             .arg(step, what, shownCp1251(read))
                             .arg(read.size())
                             .arg(hexBytes(read))};
    }

    // The command a stored-command read gives, as `read` prints it; empty when the board
    // sent nothing (requireStoredCommands tells).
    // One stored command, read until two replies of its form agree on it. The replies carry
    // no checksum: a character the line changed can keep a reply's form ("01.06" for
    // "01.07"), so one reply is never taken on its own. A reply without its form is read
    // again; a board that does not answer is not asked again (requireStoredCommands tells).
    // `reads` counts the requests sent.
    std::pair<StoredCommandReply, QString>
    confirmedStoredCommand(ExchangePort& port, const StoredCommandRead& stored, int& reads) const {
        constexpr int kMostReads = 6;
        std::pair<StoredCommandReply, QString> first;
        QStringList seen;
        std::optional<CtlFailure> lastFailure;
        for (int attempt = 0; attempt < kMostReads; ++attempt) {
            ++reads;
            port.writeBytes(QByteArray(stored.request));
            StoredCommandReply reply{
                stored.row, port.read(kStoredCommandReplyChars, storedCommandReplyForm), QString()};
            if (reply.reply.isEmpty() && seen.isEmpty() && !lastFailure)
                return {reply, QString()};
            QString text;
            try {
                text = storedText(reply, QStringLiteral("stored command"));
            } catch (const CtlFailure& failure) {
                if (failure.code != ExitCode::kOtherAnswer)
                    throw;
                lastFailure = failure;
                continue;
            }
            reply.text = text;
            if (seen.contains(text))
                return {seen.indexOf(text) == 0 ? first.first : reply, text};
            if (seen.isEmpty())
                first = {reply, text};
            seen << text;
        }
        if (seen.size() < 2 && lastFailure)
            throw *lastFailure;
        QStringList quoted;
        for (const QString& text : seen)
            quoted << QLatin1Char('"') + text + QLatin1Char('"');
        throw CtlFailure{ExitCode::kOtherAnswer,
                         QStringLiteral("stored command %1 (R%1) came back differently in %2 "
                                        "reads: %3; nothing was saved")
                             .arg(stored.row)
                             .arg(kMostReads)
                             .arg(quoted.join(QStringLiteral(", ")))};
    }

    static QString storedText(const StoredCommandReply& stored, const QString& step) {
        if (stored.reply.isEmpty())
            return QString();
        return storedCommandEditText(
            replyOfForm(stored.reply, storedCommandReplyForm, storedCommandEditText,
                        QStringLiteral("%1 %2 (R%2)").arg(step).arg(stored.row),
                        QStringLiteral("a stored command (\"R1>  01.06.00.01.7C 07\")")));
    }

    // Every one of the nine reads must have got a reply.
    void requireStoredCommands(const std::array<StoredCommandReply, kCommandRows>& replies) const {
        QStringList silent;
        for (const StoredCommandReply& reply : replies) {
            if (reply.reply.isEmpty())
                silent << QStringLiteral("R%1").arg(reply.row);
        }
        if (silent.size() == kCommandRows)
            throw CtlFailure{ExitCode::kNoAnswer,
                             silentBoard() +
                                 QStringLiteral(" (no reply to any of the nine reads)")};
        if (!silent.isEmpty())
            throw CtlFailure{ExitCode::kNoAnswer,
                             QStringLiteral("the board did not answer %1 on %2")
                                 .arg(silent.join(QStringLiteral(", ")), o.port)};
    }

    // The packet rules, before the port is opened: a text that breaks them is refused, or
    // with --force sent with a warning.
    void checkPackets(const QList<std::pair<int, QString>>& rows, const QString& refusal) {
        QStringList broken;
        for (const auto& [row, text] : rows) {
            if (const auto rule = packetRuleBreak(text, row))
                broken << QStringLiteral("%1\"%2\" %3")
                              .arg(row > 0 ? QStringLiteral("command %1 ").arg(row) : QString(),
                                   text, packetRuleText(*rule));
        }
        if (broken.isEmpty())
            return;
        if (!o.force)
            throw UsageError(
                broken.join(QStringLiteral("\nvantrelctl: ")) +
                QStringLiteral("\nvantrelctl: %1 (--force sends it anyway)").arg(refusal));
        for (const QString& line : broken)
            message(QStringLiteral("warning: %1; sent as given (--force)").arg(line));
    }

    void message(const QString& text) { err << "vantrelctl: " << text << '\n' << Qt::flush; }

    void requireAnswer(const QByteArray& reply) const {
        if (reply.isEmpty())
            throw CtlFailure{ExitCode::kNoAnswer, silentBoard()};
    }

    QString silentBoard() const {
        return QStringLiteral("the board did not answer on %1: check the port, the cable and "
                              "the board's power")
            .arg(o.port);
    }

    bool stopRequested() const { return m_stop && *m_stop; }

    static bool
    answered(const std::array<ConfigurationWriteReply, kConfigurationWrites.size()>& writes) {
        bool anyRead = false;
        for (const ConfigurationWriteReply& step : writes) {
            if (!step.reply.isEmpty())
                return true;
            anyRead = anyRead || step.request.size() > 2;
        }
        return !anyRead;
    }

    // The form in which a written text comes back from the board: the read shows every
    // command with its final "|".
    static QString asReadBack(const QString& written) {
        return written.endsWith(QLatin1Char('|')) ? written : written + QLatin1Char('|');
    }

    void showProgress(const QString& what) {
        if (!m_progress)
            return;
        err << "\r\x1b[K" << what << "..." << Qt::flush;
        m_progressShown = true;
    }

    void endProgress() {
        if (m_progressShown)
            err << "\r\x1b[K" << Qt::flush;
        m_progressShown = false;
    }

    // ---- cfg.ini and files ----

    // The cfg.ini the configurator would use with the same --cfg, made ready as it does at
    // its start (the user's folder made, an old file taken over).
    QString cfgPath() {
        if (m_cfgPath.isEmpty()) {
            const ConfigPlace place = chooseConfigPlace(configPlaceFacts(o.cfgPath));
            if (const QString trouble = prepareConfigPlace(place); !trouble.isEmpty())
                err << "vantrelctl: " << trouble << '\n';
            m_cfgPath = place.path;
        }
        return m_cfgPath;
    }

    // An empty list is no failure, but the user learns why it is empty.
    void tellWhenMissing(const ProfileFile& file) {
        if (!QFileInfo::exists(file.path()))
            message(QStringLiteral("%1 does not exist: no configurations yet (--cfg FILE names "
                                   "another cfg.ini)")
                        .arg(file.path()));
    }

    RowTexts configurationTexts(const ProfileFile& file, const QString& name) const {
        if (!configurationExists(file, name))
            throw UsageError(
                QStringLiteral("no configuration \"%1\" in %2").arg(name, file.path()));
        return readConfigurationTexts(file, name);
    }

    void checkSaveName() {
        const QString& name = o.saveName;
        if (const QString bad = unstorableReason(name, true); !bad.isEmpty())
            throw UsageError(
                QStringLiteral("the configuration name holds %1, which would break cfg.ini: "
                               "nothing read, nothing written")
                    .arg(bad));
        // Read also with --replace: a cfg.ini that cannot be used is refused before the board
        // is asked.
        const bool exists = configurationExists(ProfileFile(cfgPath()), name);
        if (!o.replace && exists)
            throw UsageError(QStringLiteral("configuration \"%1\" exists in %2: add --replace to "
                                            "replace it; nothing read, nothing written")
                                 .arg(name, cfgPath()));
    }

    void saveConfiguration(const RowTexts& texts) {
        for (int row = 1; row <= kCommandRows; ++row) {
            if (const QString bad = unstorableReason(texts.at(std::size_t(row - 1)), false);
                !bad.isEmpty())
                throw CtlFailure{ExitCode::kFailure,
                                 QStringLiteral("stored command %1 holds %2, which would break "
                                                "cfg.ini: nothing saved")
                                     .arg(row)
                                     .arg(bad)};
        }
        ProfileFile file(cfgPath());
        bool saved = false;
        try {
            // The nine keys in one replace, under the lock that every writer of the file
            // takes; whether the name exists is decided again there.
            saved = writeConfigurationTexts(file, o.saveName, texts,
                                            o.replace ? ExistingConfiguration::Replace
                                                      : ExistingConfiguration::Keep);
        } catch (const ConfigFileRefused&) {
            throw;
        } catch (const AppError& error) {
            throw CtlFailure{ExitCode::kFailure,
                             error.message() + QStringLiteral(": nothing saved (--cfg FILE names "
                                                              "a cfg.ini you can write)")};
        }
        if (!saved)
            throw UsageError(QStringLiteral("configuration \"%1\" was saved into %2 by another "
                                            "program meanwhile: add --replace to replace it; "
                                            "nothing written")
                                 .arg(o.saveName, file.path()));
    }

    static void checkWritable(const RowTexts& texts) {
        bool allEmpty = true;
        for (int row = 1; row <= kCommandRows; ++row) {
            const QString& text = texts.at(std::size_t(row - 1));
            allEmpty = allEmpty && text.isEmpty();
            if (const QString bad = unstorableReason(text, false); !bad.isEmpty())
                throw UsageError(
                    QStringLiteral("command %1 holds %2: nothing written").arg(row).arg(bad));
        }
        if (allEmpty)
            throw UsageError(QStringLiteral("all nine commands are empty: nothing written"));
    }

    // ---- Output ----

    void printTexts(const RowTexts& texts) {
        for (const QString& text : texts)
            out << text << '\n';
    }

    static QJsonArray jsonTexts(const RowTexts& texts) {
        QJsonArray array;
        for (const QString& text : texts)
            array.append(text);
        return array;
    }

    static QJsonArray jsonReplies(const std::array<StoredCommandReply, kCommandRows>& replies) {
        QJsonArray array;
        for (const StoredCommandReply& reply : replies)
            array.append(replyText(reply.reply));
        return array;
    }

    // A reply in JSON: its text (Windows-1251, every byte one character) and its bytes.
    static QJsonObject replyText(const QByteArray& bytes) {
        return QJsonObject{{"text", fromCp1251(bytes)}, {"hex", hexBytes(bytes)}};
    }

    void printJson(const QJsonValue& value) { out << compactJson(value) << '\n'; }

    const CtlOptions& o;
    QTextStream& out;
    QTextStream& err;
    std::unique_ptr<WireTrace> m_trace;
    const volatile std::sig_atomic_t* m_stop;
    bool m_progress;
    bool m_progressShown = false;
    QString m_cfgPath;
};

} // namespace ctl

namespace {

using ctl::CtlRun;

void checkSend(const CtlOptions& o) {
    if (o.arguments.size() != 1)
        throw UsageError(QStringLiteral("send needs one row number or command text"));
}

void checkWrite(const CtlOptions& o) {
    takeNoWords(o);
    if (o.configName.isEmpty() == o.fromFile.isEmpty())
        throw UsageError(QStringLiteral("write needs either --config NAME or --from FILE"));
}

void checkConfigs(const CtlOptions& o) {
    const qsizetype words = o.arguments.size();
    const QString what = o.arguments.value(0);
    if (!(words == 0 || (words == 2 && what == "show") ||
          (words <= 2 && words >= 1 && what == "check")))
        throw UsageError(
            QStringLiteral("configs takes nothing, show and a name, or check and a name"));
}

void checkProvision(const CtlOptions& o) {
    takeNoWords(o);
    const int sources = int(!o.ports.isEmpty()) + int(!o.portsFrom.isEmpty()) + int(o.allAdapters);
    if (sources != 1)
        throw UsageError(QStringLiteral("provision needs its boards one way: -p PORT (as often as "
                                        "needed), --ports-from FILE or --all-adapters"));
    if (o.configName.isEmpty())
        throw UsageError(QStringLiteral("provision needs --config NAME"));
}

// The options of every command that talks to the board; one board at a time has a trace.
const QStringList kPortOptions{"--port",      "--baud", "--data-bits", "--parity",
                               "--stop-bits", "--flow", "--reply-gap", "--no-reply-end"};
const QStringList kLineOptions = kPortOptions + QStringList{"--trace"};

// Every subcommand once: the parser, --help, the man page and the bash completion are made
// from this table.
const CtlCommand kCommands[] = {
    {.name = "ports",
     .form = "ports",
     .summary = "list the serial ports and the running simulated boards",
     .details =
         "Lists the system's serial ports, sorted by name, then the simulated boards that are\n"
         "running (announced in $VANTREL_BOARD_DIR, or /tmp/vantrel-board-sim-<uid>): the list\n"
         "the configurator's settings dialog offers. One port a line: the name to give -p;\n"
         "a tab and the adapter's name under /dev/serial/by-id/ when it has one, a name that\n"
         "stays the same when it is plugged in again or elsewhere (-p takes it too, whole or\n"
         "its last part alone; $VANTREL_SERIAL_BY_ID_DIR stands for that folder); then a tab\n"
         "and the adapter's description and maker when the system knows them.\n",
     .options = {},
     .check = nullptr,
     .handler = &CtlRun::ports},
    {.name = "version",
     .form = "version -p PORT",
     .summary = "show the board's firmware version",
     .details = "Sends \"TC\" and prints the version text the board answers (up to its \"|\"). A\n"
                "reply that is not a version text ending in \"|\" ends with 6.\n",
     .options = kLineOptions,
     .check = nullptr,
     .handler = &CtlRun::version},
    {.name = "link",
     .form = "link -p PORT",
     .summary = "send the link-check byte (the board blinks its LEDs)",
     .details = "Sends the single byte \"1\". The board shows the link on its LEDs; nothing is "
                "read.\n",
     .options = kLineOptions,
     .check = nullptr,
     .handler = &CtlRun::link},
    {.name = "address",
     .form = "address -p PORT",
     .summary = "show the board's PROFIBUS DP address",
     .details = "Sends \"A\" and prints the board's answer, up to three characters, as it comes.\n",
     .options = kLineOptions,
     .check = nullptr,
     .handler = &CtlRun::address},
    {.name = "send",
     .form = "send -p PORT (ROW --config NAME | TEXT) [--force]",
     .summary = "test one command on the drive",
     .details =
         "Sends \"TS\" and a command: row ROW (1 to 9, board order) of the configuration NAME,\n"
         "or the command TEXT as given (any argument that is not a single digit 1 to 9, e.g.\n"
         "\"01.03.00.24.00.01.|\"). Prints the board's reply and the converter's reply code; for\n"
         "row 6 (read frequency) also the frequency and the speed, for row 7 (read current)\n"
         "the current, in the configurator's number format.\n"
         "Rows: 1 link check, 2 forward, 3 backward, 4 stop, 5 set frequency, 6 read frequency,\n"
         "7 read current, 8 maximum current of the converter, 9 alarm reset.\n"
         "The command must keep the packet rules (see PACKET RULES below), or nothing is sent\n"
         "and the exit status is 2; --force sends it anyway, with a warning. A reply without\n"
         "its form (\"r:\" and two hex bytes) ends with 6.\n",
     .options = kLineOptions + QStringList{"--cfg", "--config", "--force"},
     .check = checkSend,
     .handler = &CtlRun::send},
    {.name = "read",
     .form = "read -p PORT [--save NAME [--replace]]",
     .summary = "read the nine commands stored in the board's Flash ROM",
     .details =
         "Reads the nine stored commands (\"R1\" .. \"R9\") and prints them one a line in board\n"
         "order, each as the configurator's edit shows it (ending in \"|\"). With --save NAME\n"
         "they are also stored as the configuration NAME in cfg.ini; an existing configuration\n"
         "of that name is only replaced with --replace. The replies carry no checksum, so each\n"
         "command is read until two replies of its form agree (at most six reads). A command\n"
         "that never comes back alike twice ends the read with 6 and nothing is saved.\n",
     .options = kLineOptions + QStringList{"--cfg", "--save", "--replace"},
     .check = nullptr,
     .handler = &CtlRun::read},
    {.name = "write",
     .form = "write -p PORT (--config NAME | --from FILE) [--no-verify] [--force]",
     .summary = "write nine commands into the board's Flash ROM",
     .details =
         "Writes the nine commands of the configuration NAME, or of FILE (nine lines in board\n"
         "order, UTF-8, as `read` prints them; a regular file of at most 1 MiB, while a device,\n"
         "a pipe or a FIFO is refused before anything is read), as the configurator's write\n"
         "does: ten writes, \"WC\", \"WV\", \"WB\", \"WN\", \"WM\", \"WF\", \"WG\", \"WH\", \"WJ\" "
         "for rows\n"
         "1 to 9 and \"WW\" with the forward command again, last.\n"
         "The nine are then read back and compared with what was written (a text without its\n"
         "final \"|\" is compared with one): the board's answer to a write says nothing certain,\n"
         "only the read back shows what it keeps. The rows that differ are printed and the\n"
         "exit status is 5. --no-verify skips the read back and says \"sent, not verified\".\n"
         "Every command must keep the packet rules (see PACKET RULES below), or nothing is\n"
         "sent and the exit status is 2; --force sends them anyway, with a warning.\n",
     .options = kLineOptions +
                QStringList{"--cfg", "--config", "--from", "--verify", "--no-verify", "--force"},
     .check = checkWrite,
     .handler = &CtlRun::write},
    {.name = "monitor",
     .form = "monitor -p PORT [--seconds N] [--reconnect] [--output FILE]",
     .summary = "print the board's telemetry as CSV",
     .details =
         "Prints the telemetry frames the board sends, one a line after a header line, until N\n"
         "seconds have passed or Ctrl+C, which ends it normally: time (the local wall-clock\n"
         "time of the line's arrival, ISO 8601 with milliseconds and the offset from UTC),\n"
         "frame (H or E), frequency_hz and current_a of an H frame (decoded as the configurator\n"
         "decodes it, with a point), status of an E frame (the two characters between \"E\" and\n"
         "\"!\"). Sends the link-check byte \"1\" first: the board starts its telemetry after a\n"
         "request. Ends with 4 when not a single byte came.\n"
         "The time of a frame is the time its last character arrived (to a few milliseconds).\n"
         "--reconnect: when the port goes away (an adapter unplugged, a board restarted), waits\n"
         "for the same name to come back (a device path, a /dev/serial/by-id/ name), opens it\n"
         "again with the same settings, sends \"1\" again and goes on. Each gap is one line:\n"
         "frame \"gap\", its start as the time and two more columns, gap_end (when the port was\n"
         "back; empty when the run ended first) and cause (why it went), which every line then\n"
         "has; in JSON the keys end and cause. Ctrl+C ends it at any moment, waits included.\n"
         "--output FILE: the lines are appended to FILE (the header only when it is empty),\n"
         "each written through at once, so that a run that is killed keeps every line.\n",
     .options = kLineOptions + QStringList{"--seconds", "--reconnect", "--output"},
     .check = nullptr,
     .handler = &CtlRun::monitor},
    {.name = "provision",
     .form = "provision --config NAME -p PORT [-p PORT]...",
     .summary = "write and verify one configuration on many boards at once",
     .details =
         "Writes the nine commands of the configuration NAME into every board given, all at\n"
         "once, each as `write` does with its read back, after asking its firmware version and\n"
         "address. The boards: each -p PORT (a device path, a port name or a /dev/serial/by-id/\n"
         "name); or instead --ports-from FILE, the ports of FILE; or --all-adapters, every USB\n"
         "adapter that has a /dev/serial/by-id/ name. The same port twice is refused.\n"
         "On a terminal a table of the boards is drawn again in place as they go: port, by-id\n"
         "name, firmware version, address, the step each is at, its result. Otherwise one line\n"
         "a board as it ends, tab-separated: port, by-id name, firmware, address, result, what\n"
         "went wrong. Results: verified, differs (with the rows read back otherwise), no\n"
         "answer, other answer, port failed, not finished (Ctrl+C stops every board).\n"
         "--report FILE writes every board as CSV (FILE ending in .csv) or JSON (.json): port,\n"
         "by_id, firmware, address, result, differing_rows, start, end, message; whole at the\n"
         "end, also after Ctrl+C. The exit status is the worst of the boards': 130 when one was\n"
         "not finished, else the highest of 6, 5, 4 and 3 as for `write`, 0 when all verified.\n"
         "Every command must keep the packet rules (see PACKET RULES below), or nothing is\n"
         "sent and the exit status is 2; --force sends them anyway, with a warning.\n",
     .options = kPortOptions + QStringList{"--cfg", "--config", "--ports-from", "--all-adapters",
                                           "--report", "--force"},
     .check = checkProvision,
     .handler = &CtlRun::provision},
    {.name = "configs",
     .form = "configs [show NAME | check [NAME]]",
     .summary = "list the configurations of cfg.ini, show one, or check them",
     .details =
         "Lists the configurations of cfg.ini in the order of the file, and says on standard\n"
         "error when there is no cfg.ini. `configs show NAME` prints the nine commands of one, a\n"
         "line each in board order, as `read` prints them (so that its output can be given to\n"
         "`write --from`). `configs check` checks every command of every configuration, or of\n"
         "NAME, against the packet rules (see PACKET RULES below): a line for each\n"
         "configuration whose commands keep them (\"NAME: ok\"), and one for each command that\n"
         "breaks one (\"NAME: command ROW \"TEXT\" RULE\"); the exit status is then 2.\n",
     .options = {"--cfg"},
     .check = checkConfigs,
     .handler = &CtlRun::configsOrCheck},
};

} // namespace

std::span<const CtlCommand> ctlCommandTable() {
    return kCommands;
}

const CtlCommand* findCtlCommand(const QString& name) {
    for (const CtlCommand& command : kCommands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

bool takesOption(const CtlCommand& command, const CtlOption& option) {
    return option.everyCommand || command.options.contains(option.names.last());
}

int runCtlCommand(const CtlOptions& options, QTextStream& out, QTextStream& err,
                  const volatile std::sig_atomic_t* stop, bool progressOnErr) {
    CtlRun run(options, out, err, stop, progressOnErr);
    try {
        return run.run();
    } catch (const UsageError& usage) {
        err << "vantrelctl: " << usage.message() << '\n';
        return ExitCode::kUsage;
    } catch (const CtlFailure& failure) {
        err << "vantrelctl: " << failure.message << '\n';
        return failure.code;
    } catch (const ExchangeInterrupted&) {
        err << "vantrelctl: interrupted; the port is released\n";
        return ExitCode::kInterrupted;
    } catch (const ConfigFileRefused& refused) {
        err << "vantrelctl: " << refusalText(refused) << '\n';
        return ExitCode::kFailure;
    } catch (const AppError& error) {
        err << "vantrelctl: " << error.message() << '\n';
        return ExitCode::kFailure;
    }
}
