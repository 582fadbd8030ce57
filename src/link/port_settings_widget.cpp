/*
 * Shows the port settings form, in which each port entry has a descriptive text and carries the
 * plain port name behind it. The constructor fills the port list from portChoices(), which adds
 * the port named on the command line, and preselects by port name. After OK the caller asks
 * chosenSettings(), which turns the selected entry back into its port name, or takes typed text as
 * it is, and applies the other five lists to a copy of the settings.
 */
#include "link/port_settings_widget.h"

#include "link/port_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QComboBox* makeList(QWidget* parent, const char* name, const QStringList& choices, int selected) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(choices);
    box->setCurrentIndex(selected);
    return box;
}

// One value for the whole process, shared by the static setter and every dialog; empty means that
// no port was named.
QString& commandLinePort() {
    static QString portName;
    return portName;
}

} // namespace

QList<SerialPortEntry> PortSettingsDialog::portChoices() {
    QList<SerialPortEntry> choices = listedPorts();
    const QString& named = commandLinePort();
    // Names are compared as written, without resolving paths or links.
    const bool listed = std::any_of(choices.cbegin(), choices.cend(),
                                    [&](const SerialPortEntry& e) { return e.portName == named; });
    // Without a description or maker the entry shows its name alone: "/dev/pts/3" is listed as
    // just that, at the end.
    if (!named.isEmpty() && !listed)
        choices.append({named, QString(), QString()});
    return choices;
}

// Takes effect when a list is next built, so it has to be called before the dialog is constructed;
// an open dialog keeps its entries.
void PortSettingsDialog::setCommandLinePort(const QString& portName) {
    commandLinePort() = portName;
}

PortSettingsDialog::PortSettingsDialog(const PortSettings& present, QWidget* parent)
    : QDialog(parent), m_present(present) {
    setObjectName(QStringLiteral("ComSetupFrm"));
    setWindowTitle(QStringLiteral("Setup"));

    auto* frame = new QGroupBox(QStringLiteral(" Settings "), this);
    auto* form = new QFormLayout(frame);

    // The port field also takes a device path typed into it, a pseudo-terminal's for instance.
    m_port = new QComboBox(frame);
    m_port->setObjectName(QStringLiteral("Port"));
    m_port->setEditable(true);
    // Typed text must not become an entry: it would have no port name stored behind it.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    // Each entry tells the adapter apart; the port name it stands for is what is used.
    for (const SerialPortEntry& entry : portChoices())
        m_port->addItem(portEntryText(entry), entry.portName);
    // The search goes by the stored port name, as the shown text may also hold the adapter. A port
    // that is not listed gives -1, which clears the field; accepted like that, the chosen port
    // name is empty.
    m_port->setCurrentIndex(m_port->findData(present.portName, Qt::UserRole, Qt::MatchExactly));
    m_port->setMinimumContentsLength(24);
    // A simulated board's path is long: its entry shows whole in the drop-down list.
    int widest = 0;
    // Measured on the full entry texts, adapter included, after the list has been filled.
    for (int i = 0; i < m_port->count(); ++i)
        widest = qMax(widest, m_port->fontMetrics().horizontalAdvance(m_port->itemText(i)));
    m_port->view()->setMinimumWidth(widest + 2 * m_port->fontMetrics().averageCharWidth());

    m_baudRate = makeList(frame, "BaudRate", baudRateChoices(), baudRateIndex(present));
    m_dataBits = makeList(frame, "DataBits", dataBitsChoices(), dataBitsIndex(present));
    m_stopBits = makeList(frame, "StopBits", stopBitsChoices(), stopBitsIndex(present));
    m_parity = makeList(frame, "Parity", parityChoices(), parityIndex(present));
    m_flowControl = makeList(frame, "FlowControl", flowControlChoices(), flowControlIndex(present));

    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QStringLiteral("Baud rate"), m_baudRate);
    form->addRow(QStringLiteral("Data bits"), m_dataBits);
    form->addRow(QStringLiteral("Stop bits"), m_stopBits);
    form->addRow(QStringLiteral("Parity"), m_parity);
    form->addRow(QStringLiteral("Flow control"), m_flowControl);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // Accepting only closes the dialog; nothing is applied until the caller asks for the chosen
    // settings.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons);
    m_port->setFocus();
}

PortSettings PortSettingsDialog::chosenSettings() const {
    // The copy carries over the values without a list here, such as customBaudRate and dtr.
    PortSettings chosen = m_present;
    applyChoices(chosen, chosenPortName(), m_baudRate->currentIndex(), m_dataBits->currentIndex(),
                 m_stopBits->currentIndex(), m_parity->currentIndex(),
                 m_flowControl->currentIndex());
    return chosen;
}

QString PortSettingsDialog::chosenPortName() const {
    // A text typed into the field is a port name of its own, even when an entry was
    // selected before.
    const int index = m_port->currentIndex();
    // With "ttyUSB0 — FT232R USB UART (FTDI)" selected and untouched, the texts match and
    // "ttyUSB0" is returned. If "/dev/pts/3" is typed over it, the index may still point to the
    // old entry, but the texts differ and the typed path is returned below. The index check covers
    // a field with no entry selected.
    if (index >= 0 && m_port->currentText() == m_port->itemText(index))
        return m_port->itemData(index).toString();
    return m_port->currentText();
}
