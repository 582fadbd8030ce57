#pragma once

#include "link/port_settings.h"

#include <QDialog>

class QComboBox;

// The port settings dialog shown on every open: six lists preselected with the port's
// present settings; OK takes all six over at once, Cancel changes nothing.
class PortSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortSettingsDialog(const PortSettings& present, QWidget* parent = nullptr);

    // The present settings with the six lists' choices taken over.
    PortSettings chosenSettings() const;

    // What the "Port" list offers: the system's serial ports sorted by name, then the
    // simulated boards that are running.
    static QStringList portChoices();

    QComboBox* portBox() const { return m_port; }

private:
    PortSettings m_present;
    QComboBox* m_port;
    QComboBox* m_baudRate;
    QComboBox* m_dataBits;
    QComboBox* m_stopBits;
    QComboBox* m_parity;
    QComboBox* m_flowControl;
};
