/*
 * Builds the port settings form from a copy of the present settings and reads the user's choices
 * back from its lists. The constructor fills and preselects the six lists; OK and Cancel only
 * close the dialog with a result. The caller's settings are never written here, so after an
 * accepted dialog the caller has to fetch the new ones with chosenSettings().
 */
#include "link/port_settings_dialog.h"

#include "link/port_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The object name lets the list be found among the dialog's children; the parent owns the box and
// deletes it.
QComboBox* makeList(QWidget* parent, const char* name, const QStringList& choices, int selected) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(choices);
    box->setCurrentIndex(selected);
    return box;
}
} // namespace

QStringList PortSettingsDialog::portChoices() {
    QStringList names;
    for (const ListedPort& port : listedPorts())
        names << port.name;
    return names;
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
    // A path typed and confirmed with Enter stays in the field without becoming a new entry of the
    // list.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->addItems(portChoices());
    // findText gives -1 when the present port is not listed. Setting that index clears the field,
    // where otherwise the first entry would stay selected.
    m_port->setCurrentIndex(m_port->findText(present.portName, Qt::MatchExactly));
    m_port->setMinimumContentsLength(24);
    // A simulated board's path is long: its entry shows whole in the drop-down list.
    int widest = 0;
    for (int i = 0; i < m_port->count(); ++i)
        widest = qMax(widest, m_port->fontMetrics().horizontalAdvance(m_port->itemText(i)));
    // The drop-down view is widened apart from the field, whose own minimum is counted in
    // characters above; two average characters are left as a margin.
    m_port->view()->setMinimumWidth(widest + 2 * m_port->fontMetrics().averageCharWidth());

    // The choices and the index of each list come from matching functions, which keeps the
    // preselected position right.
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
    // Enter in the dialog then means OK.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons);
    m_port->setFocus();
}

PortSettings PortSettingsDialog::chosenSettings() const {
    // Starting from the copy keeps what the form does not show, such as customBaudRate and dtr.
    PortSettings chosen = m_present;
    // The port is read as text, not as an index, so that a typed path counts as much as a listed
    // entry.
    applyChoices(chosen, m_port->currentText(), m_baudRate->currentIndex(),
                 m_dataBits->currentIndex(), m_stopBits->currentIndex(), m_parity->currentIndex(),
                 m_flowControl->currentIndex());
    return chosen;
}
