/*
 * Reads the text files named on the command line into commands or ports. boundedBytes opens the
 * file, checks its kind and size and reads it whole; the two readers decode the result as UTF-8
 * and take it apart by lines. Any failure leaves as a UsageError that names the path, so callers
 * get either complete content or an exception.
 */
#include "ctl/ctl_input.h"

#include "ctl/ctl_options.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QString& path, const QString& reason) {
    throw UsageError(QStringLiteral("cannot read %1: %2").arg(path, reason));
}

QString tooLarge(qint64 bytes, const QString& what) {
    return QStringLiteral("it holds %1 bytes or more; %2 is at most %3 bytes")
        .arg(bytes)
        .arg(what)
        .arg(kMaxCommandFileBytes);
}

// The bytes of the file, at most the limit, from one regular file. `what` names the file
// the option takes: "a file of nine commands".
QByteArray boundedBytes(const QString& path, const QString& option, const QString& what) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer; a regular file ignores it.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        refuse(path, qt_error_string(errno));
    // refuse throws, so the descriptor is closed by a destructor to cover every way out from here
    // on.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // Asks about the open descriptor, not the path, so the file checked is the one read even if
    // the path is changed in between.
    if (::fstat(fd, &status) != 0)
        refuse(path, qt_error_string(errno));
    if (S_ISDIR(status.st_mode))
        refuse(path, QStringLiteral("it is a folder"));
    if (!S_ISREG(status.st_mode))
        refuse(
            path,
            QStringLiteral("it is a device or a pipe, not a file; %1 takes %2").arg(option, what));
    if (status.st_size > kMaxCommandFileBytes)
        refuse(path, tooLarge(status.st_size, what));
    // One byte more than the limit tells a file that grew past it while it was read.
    QByteArray bytes(kMaxCommandFileBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    // read may return fewer bytes than asked for, so it is repeated until the end of the file or a
    // full buffer.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refuse(path, qt_error_string(errno));
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    // 1048576 bytes pass; the extra byte makes 1048577, which is refused.
    if (got > kMaxCommandFileBytes)
        refuse(path, tooLarge(got, what));
    bytes.truncate(got);
    return bytes;
}

} // namespace

RowTexts readCommandFile(const QString& path) {
    QStringList lines = QString::fromUtf8(boundedBytes(path, QStringLiteral("--from"),
                                                       QStringLiteral("a file of nine commands")))
                            .split(QLatin1Char('\n'));
    // Nine commands with a closing line feed split into ten parts, the last one empty. Only one
    // such part is dropped, so a further blank line still counts and is refused.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    if (lines.size() != kCommandRows)
        throw UsageError(QStringLiteral("%1 holds %2 lines; it needs nine, one command a line "
                                        "in board order")
                             .arg(path)
                             .arg(lines.size()));
    RowTexts texts;
    for (int i = 0; i < kCommandRows; ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        texts.at(std::size_t(i)) = line;
    }
    return texts;
}

QStringList readPortFile(const QString& path) {
    QStringList ports;
    const QString text = QString::fromUtf8(
        boundedBytes(path, QStringLiteral("--ports-from"), QStringLiteral("a file of ports")));
    // Trimming also removes the CR of a CR LF line end and lets a comment be indented. Order and
    // repeated ports are kept.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString port = line.trimmed();
        if (!port.isEmpty() && !port.startsWith(QLatin1Char('#')))
            ports << port;
    }
    if (ports.isEmpty())
        throw UsageError(QStringLiteral("%1 names no port").arg(path));
    return ports;
}
