#pragma once

#include "link/exchange_port.h"

// Points a port at a device (a pseudo-terminal, a simulated board), its other settings kept.
inline void setPortName(ExchangePort& port, const QString& name) {
    PortSettings settings = port.settings();
    settings.portName = name;
    port.setSettings(settings);
}
