#pragma once

#include "link/port_settings.h"

#include <QList>
#include <functional>

// The ports the settings dialog and vantrelctl offer: the system's serial ports sorted by
// name, with their adapters' descriptions, then the simulated boards that are running.
QList<SerialPortEntry> listedPorts();

// Whether an entry is a running simulated board rather than a port of the system.
bool isSimulatedBoard(const SerialPortEntry& entry);

// Tests stand in for the system's ports, which this machine may not have; nullptr puts the
// system's own list back.
void setSystemPortsForTests(std::function<QList<SerialPortEntry>()> ports);
