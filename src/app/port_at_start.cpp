/*
 * Opens the port named on the command line by putting its name into the port's current settings,
 * the others unchanged, and calling openPort() under runHandler().
 */
#include "app/port_at_start.h"

#include "app/error_display.h"
#include "app/tform1.h"
#include "link/exchange_port.h"
#include "link/port_settings_widget.h"

void openPortAtStart(TForm1& form, const QString& portName) {
    PortSettingsDialog::setCommandLinePort(portName);
    PortSettings settings = form.ComPort1->settings();
    settings.portName = portName;
    form.ComPort1->setSettings(settings);
    runHandler([&form] { form.openPort(); });
}
