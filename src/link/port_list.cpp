#include "link/port_list.h"

#include "link/simulated_boards.h"

#include <QSerialPortInfo>
#include <algorithm>

namespace {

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

} // namespace

QList<SerialPortEntry> listedPorts() {
    QList<SerialPortEntry> ports = systemPorts();
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        return a.portName < b.portName;
    });
    for (const QString& board : runningSimulatedBoards())
        ports.append({board, QString(), QString()});
    return ports;
}

bool isSimulatedBoard(const SerialPortEntry& entry) {
    return runningSimulatedBoards().contains(entry.portName);
}

void setSystemPortsForTests(std::function<QList<SerialPortEntry>()> ports) {
    systemPortsForTests() = std::move(ports);
}
