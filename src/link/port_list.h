#pragma once

#include <QList>
#include <QString>

// A port the settings dialog and the command-line tool offer.
struct ListedPort {
    QString name;         // what is opened: "ttyUSB0", or a simulated board's full path
    QString description;  // the adapter as the system describes it, when it does
    QString manufacturer; // the adapter's maker, when the system knows it
    bool simulated = false;
};

// The system's serial ports sorted by name, then the simulated boards that are running.
QList<ListedPort> listedPorts();
