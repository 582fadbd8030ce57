#include "link/port_list.h"

#include "link/simulated_boards.h"

#include <QSerialPortInfo>
#include <algorithm>

QList<ListedPort> listedPorts() {
    QList<ListedPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description(), info.manufacturer(), false});
    std::sort(ports.begin(), ports.end(),
              [](const ListedPort& a, const ListedPort& b) { return a.name < b.name; });
    for (const QString& board : runningSimulatedBoards())
        ports.append({board, QStringLiteral("simulated Vantrel board"), QString(), true});
    return ports;
}
