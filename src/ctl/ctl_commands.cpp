#include "ctl/ctl_commands.h"

#include "base/app_error.h"
#include "base/cp1251.h"
#include "base/number_conversions.h"
#include "config/command_slots.h"
#include "config/config_location.h"
#include "config/configurations.h"
#include "console/packet_rules.h"
#include "console/row_exchange.h"
#include "ctl/ctl_input.h"
#include "ctl/ctl_provision.h"
#include "ctl/ctl_stop.h"
#include "link/link_operations.h"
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

// Rows whose reply code the window turns into read-outs.
constexpr int kReadFrequencyRow = 6;
constexpr int kReadCurrentRow = 7;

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

    int run() {
        const QString& c = o.command;
        if (c == "ports")
            return ports();
        if (c == "configs")
            return o.arguments.value(0) == QLatin1String("check") ? checkConfigurations()
                                                                  : configs();
        if (c == "version")
            return version();
        if (c == "link")
            return link();
        if (c == "address")
            return address();
        if (c == "send")
            return send();
        if (c == "read")
            return read();
        if (c == "write")
            return write();
        if (c == "provision")
            return provision();
        return monitor();
    }

private:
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

    int configs() {
        const ProfileFile file(cfgPath());
        if (o.arguments.isEmpty()) {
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
        if (row == kReadFrequencyRow) {
            const FrequencyReadout readout = frequencyReadout(code);
            json.insert("frequency_hz", readout.frequencyHz);
            json.insert("speed_rpm", readout.speedRpm);
            if (!o.json) {
                out << "frequency_hz: " << formatLabelNumber(readout.frequencyHz) << '\n';
                out << "speed_rpm: " << formatLabelNumber(readout.speedRpm) << '\n';
            }
        } else if (row == kReadCurrentRow) {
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
        const auto replies = onBoard([&](ExchangePort& port) {
            return readStoredCommands(port, [&](const StoredCommandReply& stored) {
                showProgress(QStringLiteral("reading stored command %1 of 9").arg(stored.row));
                texts.at(std::size_t(stored.row - 1)) =
                    storedText(stored, QStringLiteral("stored command"));
            });
        });
        endProgress();
        requireStoredCommands(replies);
        if (!o.saveName.isEmpty())
            saveConfiguration(texts);
        if (o.json)
            printJson(
                QJsonObject{{"commands", jsonTexts(texts)}, {"replies", jsonReplies(replies)}});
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
            out << jsonLine(provisionJson(boards)) << '\n';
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
                lines.write(o.json ? jsonLine(QJsonObject{{"time", time},
                                                          {"frame", "H"},
                                                          {"frequency_hz", h.frequencyHz()},
                                                          {"current_a", h.currentA()}})
                                   : QStringLiteral("%1,H,%2,%3,%4")
                                         .arg(time, QString::number(h.frequencyHz(), 'g', 15),
                                              QString::number(h.currentA(), 'g', 15), more));
            } else {
                const QString status = fromCp1251(frame.bytes.mid(1, 2));
                lines.write(
                    o.json
                        ? jsonLine(QJsonObject{{"time", time}, {"frame", "E"}, {"status", status}})
                        : QStringLiteral("%1,E,,,%2%3").arg(time, csvField(status), more));
            }
        };
        // A gap's end is empty when the run ended before the port came back.
        const auto printGap = [&](const QDateTime& start, const QDateTime& end,
                                  const QString& cause) {
            const QString endText = end.isValid() ? localTime(end) : QString();
            lines.write(o.json ? jsonLine(QJsonObject{{"time", localTime(start)},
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
        auto port = std::make_unique<SerialPortLink>();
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
            throw CtlFailure{ExitCode::kFailure, error.message()};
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

    void printJson(const QJsonValue& value) { out << jsonLine(value) << '\n'; }

    static QString jsonLine(const QJsonValue& value) {
        const QJsonDocument document =
            value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }

    const CtlOptions& o;
    QTextStream& out;
    QTextStream& err;
    std::unique_ptr<WireTrace> m_trace;
    const volatile std::sig_atomic_t* m_stop;
    bool m_progress;
    bool m_progressShown = false;
    QString m_cfgPath;
};

} // namespace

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
