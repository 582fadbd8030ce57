/*
 * Finds out what stands behind a port failure and puts it into words, in Russian or English. One
 * half asks the system: findPortHolder and deviceGroup read /proc, lock files and the device's own
 * status, and answer with an empty optional when they learn nothing. Their results have the form
 * that heldReason and accessReason take. The other half makes text: each reason function chooses a
 * PortCause and passes its values, in the order of the markers, to causeText, which fills in the
 * form from one table. failureText sets such a reason under the first line. Nothing is kept
 * between calls.
 */
#include "link/port_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads at most size bytes, so that a long command line or a large file under a lock's name is not
// loaded whole. A file that cannot be opened gives the same empty result as an empty one; callers
// take both as nothing known.
QByteArray fileStart(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(size);
}

// The name a program was started by, which the user recognises; the kernel's short name
// when the command line is not to be read.
QString programName(qint64 pid) {
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const QByteArray commandLine = fileStart(proc + QStringLiteral("cmdline"), 4096);
    // The kernel separates the arguments in cmdline by zero bytes, so the part before the first is
    // the program as it was called; "/usr/bin/minicom" followed by its arguments comes out as
    // "minicom".
    const QByteArray first = commandLine.left(commandLine.indexOf('\0'));
    if (!first.isEmpty())
        return QFileInfo(QFile::decodeName(first)).fileName();
    // comm ends in a newline, which trimmed() takes off. The result is empty when this file cannot
    // be read either.
    return QString::fromLocal8Bit(fileStart(proc + QStringLiteral("comm"), 256)).trimmed();
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM also means it exists,
// but belongs to another user. Numbers below 1 are kept away from kill, for which they mean
// process groups.
bool processRuns(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Walks the descriptors of the processes in /proc until one refers to the device. The comparison
// is by device number and not by path, so a program that opened the port through another name or a
// link is found as well.
std::optional<PortHolder> holderFromProc(dev_t device) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    std::optional<PortHolder> holder;
    while (!holder) {
        const dirent* process = ::readdir(proc);
        if (!process)
            break;
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        // /proc also holds entries such as "self" and "meminfo"; only a name that is a positive
        // number to its last character is a process.
        if (pid <= 0 || *end != '\0')
            continue;
        const QByteArray fdFolder = "/proc/" + QByteArray(process->d_name) + "/fd";
        // Another user's descriptors are not to be read: that process says nothing.
        DIR* fds = ::opendir(fdFolder.constData());
        if (!fds)
            continue;
        while (const dirent* fd = ::readdir(fds)) {
            struct stat st {};
            const QByteArray entry = fdFolder + '/' + fd->d_name;
            // stat follows the descriptor's link to what is open behind it. It fails when the
            // descriptor was closed in the meantime, and that entry is passed over. The name test
            // skips "." and "..", and st_rdev identifies a device only for device files, hence the
            // S_ISCHR test before the comparison.
            if (fd->d_name[0] != '.' && ::stat(entry.constData(), &st) == 0 &&
                S_ISCHR(st.st_mode) && st.st_rdev == device) {
                holder = PortHolder{programName(pid), pid};
                // Leaves only the inner loop, so that fds is still closed; the outer loop then
                // ends because holder is set.
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return holder;
}

std::optional<PortHolder> holderFromLockFile(const QString& path) {
    for (const QString& lockFile : lockFileCandidates(path)) {
        // Qt's lock file holds the process number, the program's name and the host, one a
        // line; a uucp-style lock holds the number alone, padded with blanks.
        const QList<QByteArray> lines = fileStart(lockFile, 1024).split('\n');
        bool number = false;
        const qint64 pid = lines.value(0).trimmed().toLongLong(&number);
        // A lock outlives a program that crashed. A file that is absent, does not start with a
        // number, or names a process that has ended says nothing, and the next candidate is tried.
        if (!number || !processRuns(pid))
            continue;
        QString program = programName(pid);
        // The name from /proc is preferred; the lock's second line stands in when that is empty.
        // In a lock with the number alone value(1) is empty too, and the holder is then known by
        // its pid only.
        if (program.isEmpty())
            program = QString::fromLocal8Bit(lines.value(1).trimmed());
        return PortHolder{program, pid};
    }
    return std::nullopt;
}

// "/dev/ttyUSB0" gives "LCK..ttyUSB0". Slashes left after the prefix become underscores, since the
// result has to be a single file name: "/dev/serial/by-id/x" gives "LCK..serial_by-id_x".
QString lockName(const QString& path) {
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    return QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

} // namespace

// The reason is put in last: arg() replaces markers in the whole string so far, so a "%2" inside a
// path would otherwise be taken for the place of the code.
QString failureText(const char* what, int code, const QString& reason) {
    return QStringLiteral("%1 (win error code: %2)\n%3")
        .arg(QLatin1String(what))
        .arg(code)
        .arg(reason);
}

QStringList lockFileCandidates(const QString& path) {
    QStringList names{lockName(path)};
    // A link such as /dev/serial/by-id/... leads to the device other programs lock by its
    // own name.
    const QString device = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when the path does not exist, and equals the path when no link is
    // involved; in both cases the one name is enough.
    if (!device.isEmpty() && device != path)
        names << lockName(device);
    QStringList candidates;
    for (const QString& folder : {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                                  QStringLiteral("/var/spool/locks"),
                                  QStringLiteral("/var/spool/uucp"), QDir::tempPath()}) {
        // Both names are listed for a folder before the next folder, giving 5 candidates for a
        // plain device and 10 for a link. Whether the files exist is left to the reader of the
        // list.
        for (const QString& name : names)
            candidates << folder + QLatin1Char('/') + name;
    }
    return candidates;
}

std::optional<PortHolder> findPortHolder(const QString& path) {
    struct stat st {};
    // An open descriptor is direct evidence, so /proc is asked first. The lock files are consulted
    // when no readable process has the device open, and also when the path is missing or is not a
    // character device.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode)) {
        if (auto holder = holderFromProc(st.st_rdev))
            return holder;
    }
    return holderFromLockFile(path);
}

std::optional<DeviceGroup> deviceGroup(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    DeviceGroup group;
    group.gid = st.st_gid;
    // Drops the file type and keeps the permission bits, so a device with mode 0660 gives 0660
    // here.
    group.mode = st.st_mode & 07777;
    // getgrgid returns storage that a later call may overwrite, so the name is copied at once. A
    // group without an entry leaves the name empty, which accessReason treats as no group to
    // advise.
    if (const struct group* g = ::getgrgid(st.st_gid))
        group.name = QString::fromLocal8Bit(g->gr_name);
    return group;
}

namespace {

// One row of the table. The texts are UTF-8, and %1 to %9 stand for the values by position; a
// marker may repeat, as %2 does in AccessByGroup, or come out of order, as in HostNotFound.
struct CauseWords {
    PortCause cause;
    const char* russian;
    const char* english;
};

// Every cause once, in both languages; the window shows the Russian, vantrelctl the English.
const CauseWords kCauses[] = {
    {PortCause::NoSuchDevice, "Устройство %1 не найдено. Проверьте, подключён ли адаптер USB.",
     "There is no device %1: check that the USB adapter is plugged in."},
    {PortCause::NoPortChosen, "Порт не выбран. Выберите его в поле «Port» окна настроек.",
     "No port is chosen."},
    {PortCause::Held, "Порт %1 уже открыт другой программой.",
     "Port %1 is already open in another program."},
    {PortCause::HeldBy, "Порт %1 уже открыт программой %2 (pid %3).",
     "Port %1 is already open in %2 (pid %3)."},
    {PortCause::NotSerial, "%1 не является последовательным портом.", "%1 is not a serial port."},
    {PortCause::AccessByGroup,
     "Нет доступа к %1: добавьте пользователя в группу %2 (sudo usermod -aG %2 $USER) и войдите "
     "в систему заново.",
     "No access to %1: add the user to the group %2 (sudo usermod -aG %2 $USER) and log in "
     "again."},
    {PortCause::AccessByAdministrator,
     "Нет доступа к %1: права на устройство должен изменить администратор (например, правилом "
     "udev).",
     "No access to %1: an administrator must change the device's permissions (for example with "
     "a udev rule)."},
    {PortCause::OpenFailed, "Не удалось открыть %1 (%2).", "Cannot open %1 (%2)."},
    {PortCause::SettingRefused,
     "Устройство %1 не принимает настройку «%2: %3». Выберите другое значение в окне настроек.",
     "Device %1 does not take the setting \"%2: %3\"; give another value."},
    {PortCause::Gone, "Устройство %1 отключено (вынут адаптер USB?), порт закрыт.",
     "Device %1 has gone away (USB adapter unplugged?); the port is closed."},
    {PortCause::NotOpen, "Порт %1 не открыт.", "Port %1 is not open."},
    {PortCause::NothingOpen, "Порт не открыт.", "No port is open."},
    {PortCause::TransferFailed, "Порт %1 не принял данные.", "Port %1 did not take the data."},
    {PortCause::PurgeFailed, "Не удалось очистить буферы порта %1.",
     "Cannot clear the buffers of port %1."},
    {PortCause::BadPortName,
     "Неверное имя порта «%1»: сетевой порт пишется socket://УЗЕЛ:ПОРТ или rfc2217://УЗЕЛ:ПОРТ, "
     "ПОРТ от 1 до 65535.",
     "\"%1\" is no port name: a network port is socket://HOST:PORT or rfc2217://HOST:PORT, PORT "
     "from 1 to 65535."},
    {PortCause::HostNotFound, "Компьютер %2 (порт %1) не найден в сети. Проверьте его имя.",
     "Host %2 of port %1 is not known: check its name."},
    {PortCause::ConnectionRefused,
     "%1 отказал в соединении. Проверьте номер порта и запущен ли ser2net на том компьютере.",
     "%1 refused the connection: check the port number and that ser2net runs on that host."},
    {PortCause::NoAnswer, "%1 не ответил за %2 с. Проверьте адрес, сеть и брандмауэр.",
     "%1 did not answer within %2 s: check the address, the network and the firewall."},
    {PortCause::NoComPortControl,
     "%1 не поддерживает управление портом по RFC 2217. Для простого TCP укажите socket://.",
     "%1 does not take RFC 2217 port control; for plain TCP name it socket://."},
    {PortCause::SettingUnanswered, "%1 не ответил на настройку «%2: %3».",
     "%1 did not answer the setting \"%2: %3\"."},
    {PortCause::ClosedAtOpen, "%1 закрыл соединение (порт занят другим клиентом?).",
     "%1 closed the connection (is the port in use by another client?)."},
    {PortCause::ClosedAtOpenSaying, "%1 закрыл соединение: «%2».",
     "%1 closed the connection: \"%2\"."},
    {PortCause::ConnectionLost, "Соединение с %1 разорвано (сеть или ser2net?), порт закрыт.",
     "The connection to %1 was lost (network or ser2net?); the port is closed."},
};

} // namespace

// Searches the table for the cause and fills in its form. A cause without a row gives an empty
// text and no error, so a new PortCause needs its row in kCauses.
QString causeText(PortCause cause, CauseLanguage language, const QStringList& values) {
    for (const CauseWords& words : kCauses) {
        if (words.cause != cause)
            continue;
        const QString form =
            QString::fromUtf8(language == CauseLanguage::English ? words.english : words.russian);
        // In one pass, so that a value holding "%2" (a path may) stays as it is.
        QString text;
        for (qsizetype i = 0; i < form.size(); ++i) {
            // The index of the value the next character asks for: '1' gives 0, '2' gives 1. '0', a
            // character that is no digit and the end of the form give a negative number, which the
            // test below rejects.
            const qsizetype value = i + 1 < form.size() ? form.at(i + 1).digitValue() - 1 : -1;
            if (form.at(i) == QLatin1Char('%') && value >= 0 && value < values.size()) {
                text += values.at(value);
                // Steps over the digit as well. With the value "COM", "Port %1 is" becomes "Port
                // COM is"; a marker beyond the values given is copied as it stands.
                ++i;
            } else {
                text += form.at(i);
            }
        }
        return text;
    }
    return QString();
}

QString noSuchDeviceReason(const QString& path, CauseLanguage language) {
    return causeText(PortCause::NoSuchDevice, language, {path});
}

QString noPortChosenReason(CauseLanguage language) {
    return causeText(PortCause::NoPortChosen, language);
}

QString heldReason(const QString& path, const std::optional<PortHolder>& holder,
                   CauseLanguage language) {
    if (!holder)
        return causeText(PortCause::Held, language, {path});
    return causeText(PortCause::HeldBy, language,
                     {path, holder->program, QString::number(holder->pid)});
}

QString notSerialReason(const QString& path, CauseLanguage language) {
    return causeText(PortCause::NotSerial, language, {path});
}

// Serial devices on Linux usually belong to a group, dialout, whose members may use them.
// That advice only helps when the device's group really has read and write access; a
// device of the group root, or one whose group may not use it, needs its permissions
// changed by whoever administers the machine.
QString accessReason(const QString& path, const std::optional<DeviceGroup>& group,
                     CauseLanguage language) {
    // Each condition has to hold: a device of group dialout with mode 0660 leads to the advice to
    // join the group, while mode 0640, group root, a nameless group or an unknown one leads to the
    // administrator.
    const bool groupGrantsAccess = group && group->gid != 0 && !group->name.isEmpty() &&
                                   (group->mode & S_IRGRP) && (group->mode & S_IWGRP);
    if (groupGrantsAccess)
        return causeText(PortCause::AccessByGroup, language, {path, group->name});
    return causeText(PortCause::AccessByAdministrator, language, {path});
}

// code is an errno value. strerror words it in the process's locale, so this part of the text does
// not follow the language argument.
QString openFailedReason(const QString& path, int code, CauseLanguage language) {
    return causeText(PortCause::OpenFailed, language,
                     {path, QString::fromLocal8Bit(std::strerror(code))});
}

QString settingRefusedReason(const QString& path, const QString& setting, const QString& value,
                             CauseLanguage language) {
    return causeText(PortCause::SettingRefused, language, {path, setting, value});
}

QString deviceGoneReason(const QString& path, CauseLanguage language) {
    return causeText(PortCause::Gone, language, {path});
}

QString notOpenReason(const QString& path, CauseLanguage language) {
    if (path.isEmpty())
        return causeText(PortCause::NothingOpen, language);
    return causeText(PortCause::NotOpen, language, {path});
}

QString transferFailedReason(const QString& path, CauseLanguage language) {
    return causeText(PortCause::TransferFailed, language, {path});
}

QString purgeFailedReason(const QString& path, CauseLanguage language) {
    return causeText(PortCause::PurgeFailed, language, {path});
}

QString badPortNameReason(const QString& name, CauseLanguage language) {
    return causeText(PortCause::BadPortName, language, {name});
}

// The port goes first and the host second, as the markers number them, although the sentence names
// the host first.
QString hostNotFoundReason(const QString& name, const QString& host, CauseLanguage language) {
    return causeText(PortCause::HostNotFound, language, {name, host});
}

QString connectionRefusedReason(const QString& name, CauseLanguage language) {
    return causeText(PortCause::ConnectionRefused, language, {name});
}

// Turns milliseconds into seconds with three significant digits and no trailing zeros: 5000 gives
// "5", 1500 gives "1.5". From 1000 seconds on the number would appear in exponent form.
QString noAnswerReason(const QString& name, int waitedMs, CauseLanguage language) {
    return causeText(PortCause::NoAnswer, language,
                     {name, QString::number(double(waitedMs) / 1000.0, 'g', 3)});
}

QString noComPortControlReason(const QString& name, CauseLanguage language) {
    return causeText(PortCause::NoComPortControl, language, {name});
}

QString settingUnansweredReason(const QString& name, const QString& setting, const QString& value,
                                CauseLanguage language) {
    return causeText(PortCause::SettingUnanswered, language, {name, setting, value});
}

// The far end's words are quoted only when there are any, so that the message does not end in
// empty quotation marks. A percent sign in them is harmless to the form, as causeText does not
// look into values.
QString closedAtOpenReason(const QString& name, const QString& said, CauseLanguage language) {
    if (said.isEmpty())
        return causeText(PortCause::ClosedAtOpen, language, {name});
    return causeText(PortCause::ClosedAtOpenSaying, language, {name, said});
}

QString connectionLostReason(const QString& name, CauseLanguage language) {
    return causeText(PortCause::ConnectionLost, language, {name});
}
