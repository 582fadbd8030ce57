/*
 * Gathers the serial ports a user can choose from and finds the lasting by-id name of each. System
 * ports, or a test's substitute, are sorted, running simulated boards follow, and each entry is
 * then matched with a by-id link. The match works by resolving both the port's path and the link
 * to the device they finally reach and comparing those.
 */
#include "link/port_list.h"

#include "link/serial_port_link.h"
#include "link/simulated_boards.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

// Reader and setter share this one static; an empty function means the real system is asked.
std::function<QList<SerialPortEntry>()>& systemPortsForTests() {
    static std::function<QList<SerialPortEntry>()> ports;
    return ports;
}

QList<SerialPortEntry> systemPorts() {
    if (systemPortsForTests())
        return systemPortsForTests()();
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description(), info.manufacturer()});
    return ports;
}

// The device a path finally leads to; a link to a device this machine lacks (a test's
// folder of links) by the path it names.
QString finalTarget(const QString& path) {
    const QFileInfo info(path);
    // The canonical path is empty when the target does not exist, so a dangling link falls through
    // to the line below.
    if (QString target = info.canonicalFilePath(); !target.isEmpty())
        return target;
    return info.isSymLink() ? info.symLinkTarget() : QDir::cleanPath(path);
}

// The links of the by-id folder, by the device each leads to.
QHash<QString, QString> stableNames() {
    QHash<QString, QString> names;
    const QDir folder(byIdFolder());
    // QDir::System is needed because links to device nodes, and links leading nowhere, do not
    // count as plain files. If two links reach one device, the later by name replaces the earlier.
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        if (link.isSymLink())
            names.insert(finalTarget(link.absoluteFilePath()), link.absoluteFilePath());
    }
    return names;
}

} // namespace

QString byIdFolder() {
    const QString folder = qEnvironmentVariable(kByIdFolderVariable);
    return folder.isEmpty() ? QStringLiteral("/dev/serial/by-id") : folder;
}

QList<SerialPortEntry> listedPorts() {
    QList<SerialPortEntry> ports = systemPorts();
    // Sorted before the boards are added, so those stay last. The order is by character:
    // "ttyUSB10" comes before "ttyUSB2".
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        return a.portName < b.portName;
    });
    for (const QString& board : runningSimulatedBoards())
        ports.append({board, QString(), QString()});
    // The folder is read once for the whole list; a port without a link gets an empty name.
    const QHash<QString, QString> stable = stableNames();
    for (SerialPortEntry& port : ports)
        port.stableName = stable.value(finalTarget(SerialPortLink::devicePath(port.portName)));
    return ports;
}

bool isSimulatedBoard(const SerialPortEntry& entry) {
    // Asks afresh, so an entry listed earlier no longer counts once its board has stopped.
    return runningSimulatedBoards().contains(entry.portName);
}

void setSystemPortsForTests(std::function<QList<SerialPortEntry>()> ports) {
    systemPortsForTests() = std::move(ports);
}

QString stableNameOf(const QString& portName) {
    QString path = SerialPortLink::devicePath(portName);
    // A path directly in the by-id folder is its own answer, with no check that it exists.
    if (QFileInfo(path).absolutePath() == QDir(byIdFolder()).absolutePath())
        return path;
    return stableNames().value(finalTarget(path));
}
