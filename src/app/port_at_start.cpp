#include "app/port_at_start.h"

#include "app/error_display.h"
#include "app/tform1.h"
#include "link/exchange_port.h"
#include "link/port_settings_dialog.h"

#include <QPushButton>

void openPortAtStart(TForm1& form, const QString& portName) {
    PortSettingsDialog::setCommandLinePort(portName);
    PortSettings settings = form.ComPort1->settings();
    settings.portName = portName;
    form.ComPort1->setSettings(settings);
    // The open button's steps after its dialog.
    runHandler([&form] {
        form.ComPort1->open();
        form.Button11Click();
        form.Button2->setEnabled(false);
        form.Button1->setEnabled(true);
    });
}
