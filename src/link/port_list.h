#pragma once

#include "link/port_settings.h"

#include <QList>
#include <functional>

// The ports the settings dialog and vantrelctl offer: the system's serial ports sorted by
// name, with their adapters' descriptions, then the simulated boards that are running. Each
// carries its name under /dev/serial/by-id/ when a link there leads to it.
QList<SerialPortEntry> listedPorts();

// Whether an entry is a running simulated board rather than a port of the system.
bool isSimulatedBoard(const SerialPortEntry& entry);

// Tests stand in for the system's ports, which this machine may not have; nullptr puts the
// system's own list back.
void setSystemPortsForTests(std::function<QList<SerialPortEntry>()> ports);

// Where udev keeps the names of USB adapters that survive a re-plug: /dev/serial/by-id, or
// the folder $VANTREL_SERIAL_BY_ID_DIR names (tests, which have no adapter, make a folder of
// links there).
inline constexpr char kByIdFolderVariable[] = "VANTREL_SERIAL_BY_ID_DIR";
QString byIdFolder();

// The name under the by-id folder that leads to the same device as portName (itself when it
// is one); empty when none does.
QString stableNameOf(const QString& portName);
