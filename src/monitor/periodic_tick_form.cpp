// The 100 ms tick: the monitor, the repeated link-check byte, the guard of the board write
// and the hand-set maximum current of the converter.

#include "app/tform1.h"
#include "app/win_colors.h"
#include "console/command_rows.h"
#include "link/exchange_port.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A chart point on each of 58 ticks, the clear on the 59th: one chart width of 60.
constexpr int kTicksPerChartPage = 59;

const QString kMaxCurrentTemplate = QStringLiteral("01.33.00|");

} // namespace

void TForm1::Timer1Timer() {
    ++MonitorTickCount;

    if (ComPort1->connected()) {
        Button8Click();
        Button9Click();
    }

    if (MonitorTickCount >= kTicksPerChartPage)
        Button7Click();
    else
        Button3Click();

    if (CheckBox1->isChecked() && ComPort1->connected())
        Button4Click();

    Button33->setEnabled(CheckBox2->isChecked());

    // When the configuration has no command for the converter's maximum current, the user
    // types the current in amperes into the third byte of a template; the board needs it
    // to work out the load current it reports over PROFIBUS DP.
    const CommandRow maxCurrent = commandRow(Row::MaxCurrent);
    if (CheckBox12->isChecked()) {
        maxCurrent.caption->setText(
            tr("Введите ток в Амперах            (3-й байт в формате Hex)"));
        setFontColor(maxCurrent.caption, WinColor::red);
        if (!MaxCurrentOverrideActive) {
            SavedMaxCurrentCommand = maxCurrent.command->text();
            maxCurrent.command->setText(kMaxCurrentTemplate);
            setFontColor(maxCurrent.command, WinColor::red);
            MaxCurrentOverrideActive = true;
        }
    } else {
        if (MaxCurrentOverrideActive)
            maxCurrent.command->setText(SavedMaxCurrentCommand);
        MaxCurrentOverrideActive = false;
        maxCurrent.caption->setText(tr("МАХ ТОК ЧАСТОТНИКА<-----------"));
        setFontColor(maxCurrent.caption, WinColor::lime);
        setFontColor(maxCurrent.command, WinColor::green);
    }
}
