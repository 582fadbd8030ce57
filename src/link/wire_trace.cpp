/*
 * Writes a text record of port traffic, one line per event, to a file or standard error. The
 * constructor opens the target and writes a header; the event methods then format their details
 * and pass them to write(), which puts the elapsed time in front. A failed open or write goes to
 * fail(), which closes the file, and the closed file is what turns later events into no-ops.
 * opening() starts the clock the times count from.
 */
#include "link/wire_trace.h"

#include "base/cp1251.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

WireTrace::WireTrace(const QString& path, const QString& program, Trouble trouble)
    : m_path(path), m_trouble(std::move(trouble)) {
    // Appended to with the system's own open: a device such as /dev/full cannot be sought to
    // its end.
    const int fd = path == QLatin1String("-")
                       ? STDERR_FILENO
                       : ::open(QFile::encodeName(path).constData(),
                                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Unbuffered, so each line reaches the system as its event happens. Standard error belongs to
    // the whole program and must stay open when the trace closes.
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     fd == STDERR_FILENO ? QFile::DontCloseHandle : QFile::AutoCloseHandle)) {
        fail(m_file.errorString());
        return;
    }
    // Converted to a fixed offset so that the ISO text carries the offset from UTC; plain local
    // time would print without it.
    const QDateTime now = QDateTime::currentDateTime();
    const QString started = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    const QByteArray header =
        QStringLiteral("# %1 wire trace, %2\n").arg(program, started).toUtf8();
    if (m_file.write(header) != header.size() || !m_file.flush())
        fail(m_file.errorString());
}

// Closing comes first: writing() is already false when the callback runs, and write() returns
// early from then on, so the trouble is reported once.
void WireTrace::fail(const QString& reason) {
    if (m_file.isOpen())
        m_file.close();
    if (m_trouble)
        m_trouble(QStringLiteral("cannot write the wire trace to %1 (%2); going on without it")
                      .arg(m_path == QLatin1String("-") ? QStringLiteral("standard error") : m_path,
                           reason));
}

void WireTrace::write(const char* event, const QString& what) {
    if (!m_file.isOpen())
        return;
    // Before opening() has run the time reads 0.0. After it, 1234567 ns is 1.2 ms, padded on the
    // left to nine places.
    const double ms = m_clock.isValid() ? double(m_clock.nsecsElapsed()) / 1e6 : 0.0;
    QByteArray line = QByteArray::number(ms, 'f', 1).rightJustified(9) + ' ';
    // The event name is padded to six places only when text follows, so a bare "close" has no
    // trailing blanks.
    line += what.isEmpty() ? QByteArray(event) : QByteArray(event).leftJustified(6) + what.toUtf8();
    line += '\n';
    if (m_file.write(line) != line.size() || !m_file.flush())
        fail(m_file.errorString());
}

QString WireTrace::bytesField(const QByteArray& bytes) {
    return QStringLiteral("%1  \"%2\"")
        .arg(QString::fromLatin1(bytes.toHex(' ').toUpper()), shownCp1251(bytes));
}

QString WireTrace::settingsField(const PortSettings& s) {
    // Both tables are indexed by the enum's numeric value, so their entries must keep the order of
    // the enumerators in PortSettings.
    static const char kParity[] = {'N', 'O', 'E', 'M', 'S'};
    static const char* const kStopBits[] = {"1", "1.5", "2"};
    QString flow = flowControlChoices().value(flowControlIndex(s)).toLower();
    return QStringLiteral("%1 %2 %3%4%5 flow %6")
        .arg(s.portName)
        .arg(s.effectiveBaudRate())
        .arg(s.dataBits)
        .arg(QLatin1Char(kParity[int(s.parity)]))
        .arg(QLatin1String(kStopBits[int(s.stopBits)]), flow);
}

void WireTrace::opening() {
    m_clock.start();
}

void WireTrace::opened(const PortSettings& settings) {
    write("open", settingsField(settings));
}

void WireTrace::closed() {
    write("close", QString());
}

void WireTrace::sent(const QByteArray& bytes) {
    write("out", QStringLiteral("%1: %2").arg(bytes.size()).arg(bytesField(bytes)));
}

// A read that got nothing still leaves a line with the count asked for and why it ended.
void WireTrace::received(int asked, const QByteArray& got, ReadEnd end) {
    QString what = QStringLiteral("%1 of %2, %3").arg(got.size()).arg(asked).arg(readEndText(end));
    if (!got.isEmpty())
        what += QStringLiteral(": ") + bytesField(got);
    write("in", what);
}

void WireTrace::dropped(const QByteArray& bytes) {
    write("drop", QStringLiteral("%1: %2").arg(bytes.size()).arg(bytesField(bytes)));
}

void WireTrace::failed(const QString& message) {
    // Line breaks are joined because a trace line holds exactly one event.
    write("fail", QString(message).replace(QLatin1Char('\n'), QStringLiteral(" / ")));
}

void WireTrace::interrupted(int asked) {
    write("stop", QStringLiteral("%1 asked, interrupted").arg(asked));
}
