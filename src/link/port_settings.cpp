/*
 * Translates between PortSettings and the positions in the dialog's lists, and writes the text of
 * a port entry. The choice functions give the lists, the index functions find the present setting
 * in them, and applyChoices turns positions back into settings. All three must agree on the order,
 * so a choice added or moved in one place has to be changed in the others too.
 */
#include "link/port_settings.h"

namespace {

// The order here is the order in the list, but shifted by one, as "Custom" comes first: 9600 is
// element 6 and choice 7.
const int kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                          19200, 38400, 56000, 57600, 115200, 128000, 256000};

// These values are list positions and must follow the order of flowControlChoices().
enum FlowChoice { Hardware, Software, NoFlow, CustomFlow };

const PortSettings::Flow kHardwareFlow{true, true, false, false};
const PortSettings::Flow kSoftwareFlow{false, false, true, true};
const PortSettings::Flow kNoFlow{};

} // namespace

QString portEntryText(const SerialPortEntry& entry) {
    QString adapter = entry.description.trimmed();
    const QString maker = entry.manufacturer.trimmed();
    // Many adapters name their maker in the description already.
    if (!maker.isEmpty() && !adapter.contains(maker, Qt::CaseInsensitive))
        adapter = adapter.isEmpty() ? maker : QStringLiteral("%1 (%2)").arg(adapter, maker);
    QString name = entry.portName;
    // Only the part after the last slash is shown, as the full path of the link would repeat the
    // folder in every entry.
    if (!entry.stableName.isEmpty())
        name += QStringLiteral(" [%1]").arg(entry.stableName.section(QLatin1Char('/'), -1));
    if (adapter.isEmpty())
        return name;
    return name + QStringLiteral(" — ") + adapter;
}

QStringList baudRateChoices() {
    QStringList choices{QStringLiteral("Custom")};
    for (int rate : kBaudRates)
        choices << QString::number(rate);
    return choices;
}

QStringList dataBitsChoices() {
    return {"5", "6", "7", "8"};
}
QStringList stopBitsChoices() {
    return {"1", "1.5", "2"};
}
QStringList parityChoices() {
    return {"None", "Odd", "Even", "Mark", "Space"};
}
QStringList flowControlChoices() {
    return {"Hardware", "Software", "None", "Custom"};
}

int baudRateIndex(const PortSettings& s) {
    if (s.customBaud)
        return 0;
    for (int i = 0; i < int(std::size(kBaudRates)); ++i) {
        if (kBaudRates[i] == s.baudRate)
            return i + 1;
    }
    // A rate that is not in the table is shown as "Custom" as well.
    return 0;
}

int dataBitsIndex(const PortSettings& s) {
    // Clamped first, so the index stays within 0 to 3: 8 gives 3, and so would 9.
    return qBound(5, s.dataBits, 8) - 5;
}
int stopBitsIndex(const PortSettings& s) {
    // The cast relies on StopBits being declared in the order of stopBitsChoices(); parity below
    // does the same.
    return int(s.stopBits);
}
int parityIndex(const PortSettings& s) {
    return int(s.parity);
}

int flowControlIndex(const PortSettings& s) {
    // Equality takes in all four flags, so RTS handshake without CTS matches no fixed choice and
    // ends as "Custom".
    if (s.flow == kHardwareFlow)
        return Hardware;
    if (s.flow == kSoftwareFlow)
        return Software;
    if (s.flow == kNoFlow)
        return NoFlow;
    return CustomFlow;
}

void applyChoices(PortSettings& s, const QString& portName, int baudIndex, int dataBitsIdx,
                  int stopBitsIdx, int parityIdx, int flowIndex) {
    s.portName = portName;
    // No selection (-1) counts as "Custom" too. baudRate then keeps its old value, and
    // effectiveBaudRate() uses customBaudRate.
    s.customBaud = baudIndex <= 0;
    // Choice 7 reads element 6, 9600; the upper check keeps the index inside the table.
    if (!s.customBaud && baudIndex <= int(std::size(kBaudRates)))
        s.baudRate = kBaudRates[baudIndex - 1];
    // An index out of range, such as -1 for no selection, leaves the setting as it was; stop bits
    // and parity follow the same rule.
    if (dataBitsIdx >= 0 && dataBitsIdx <= 3)
        s.dataBits = 5 + dataBitsIdx;
    if (stopBitsIdx >= 0 && stopBitsIdx <= 2)
        s.stopBits = PortSettings::StopBits(stopBitsIdx);
    if (parityIdx >= 0 && parityIdx <= 4)
        s.parity = PortSettings::Parity(parityIdx);
    switch (flowIndex) {
    case Hardware:
        s.flow = kHardwareFlow;
        break;
    case Software:
        s.flow = kSoftwareFlow;
        break;
    case NoFlow:
        s.flow = kNoFlow;
        break;
    default:
        break; // "Custom" keeps the flow settings as they are
    }
}
