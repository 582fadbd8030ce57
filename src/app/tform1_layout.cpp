// The window's layout: every control with its place, text, look and stacking, group by
// group as tform1.h lists them. Controls created later lie on top of earlier siblings, so
// panels come before what lies on them, and the order of creation is also the order in
// which the Tab key moves through the controls.

#include "app/capitals.h"
#include "app/focus_frame.h"
#include "app/layout_controls.h"
#include "app/read_out_label.h"
#include "app/tform1.h"
#include "app/win_colors.h"
#include "console/command_rows.h"
#include "monitor/exchange_log_widget.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <array>

namespace {

using namespace WinColor;

// The window's size without its frame.
constexpr QSize kClientSize(1255, 625);

// A control as the window keeps it: its member and its name.
template <typename Control> struct NamedMember {
    // A pointer to a data member of TForm1, not to a control. It is fixed at compile time, so the
    // tables can be constant, and it yields a control only when applied to a window as
    // this->*member, after the control has been made.
    Control* TForm1::*member;
    const char* name;
};
// Deduces Control from the member's own type, so table entries need not spell it out. Putting a
// check box member in a column meant for line edits then fails to compile.
template <typename Control>
constexpr NamedMember<Control> named(Control* TForm1::*member, const char* name) {
    return {member, name};
}
// Writes the member pointer and its spelling from one token, so the name handed to the make
// functions cannot drift from the member: M(Edit5) gives &TForm1::Edit5 and "Edit5". The macro is
// undefined again at the end of the file.
#define M(member) named(&TForm1::member, #member)

// One command row: its controls left to right with what differs between the rows.
struct RowEntry {
    // Not used for finding a row, which goes by position in kRows. It is there for rowsInOrder()
    // to check the position against.
    Row::Id row;
    NamedMember<QLabel> caption;
    // Held untranslated: QT_TRANSLATE_NOOP only marks the text for the translation tools, and
    // buildCommandRow() passes it to tr(). The context "TForm1" has to stay the class name,
    // because tr() looks the text up under that context.
    const char* captionText;
    NamedMember<QLineEdit> command;
    bool capitals; // letters typed into the command edit become capitals
    NamedMember<QLineEdit> reply;
    NamedMember<QLineEdit> err;
    NamedMember<QCheckBox> cycle;
    // When false the check box is still created and only hidden, so commandRow() has a control to
    // return for it in every row.
    bool cycleShown;
    NamedMember<QLineEdit> interval;
    // Independent of cycleShown: the SetFrequency row shows its interval while its check box is
    // hidden.
    bool intervalShown;
    // Chooses the parent, Panel6 or Panel5, and with it the coordinates the place is counted in.
    // On the screen both choices land in the same column.
    bool intervalOnTestWindow;
    NamedMember<QPushButton> send;
    bool sendOnTestWindow; // the six rows that do not repeat are sent from the test window
    // Counted from the inner area of Panel6 or from the top of Panel5, depending on
    // sendOnTestWindow, so values of different rows do not compare directly. Row 2 has 78, which
    // is 78 + 2 + 32 = 112 on Panel5, exactly that row's top; row 6 has 210 on Panel5 itself, two
    // pixels below its top of 208.
    int sendTop;           // on the test window, or on the table
};

// The nine command rows, top to bottom: the order in which the board numbers its stored
// commands. The one list of which control belongs to which row; handlers reach a row's
// controls through commandRow().
constexpr std::array<RowEntry, kCommandRows> kRows = {{
    {.row = Row::LinkCheck,
     .caption = M(StaticText1),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "ПРОВЕРКИ СВЯЗИ <------------------"),
     .command = M(Edit1),
     .capitals = true,
     .reply = M(Edit5),
     .err = M(Edit6),
     .cycle = M(CheckBox3),
     .cycleShown = true,
     .interval = M(Edit29),
     .intervalShown = true,
     .intervalOnTestWindow = false,
     .send = M(BitBtn2),
     .sendOnTestWindow = false,
     .sendTop = 88},
    {.row = Row::Forward,
     .caption = M(StaticText2),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "ВПЕРЁД---------------------------------->"),
     .command = M(Edit4),
     .capitals = false,
     .reply = M(Edit9),
     .err = M(Edit13),
     .cycle = M(CheckBox4),
     .cycleShown = false,
     .interval = M(Edit32),
     .intervalShown = false,
     .intervalOnTestWindow = false,
     .send = M(BitBtn8),
     .sendOnTestWindow = true,
     .sendTop = 78},
    {.row = Row::Backward,
     .caption = M(StaticText3),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "НАЗАД------------------------------------>"),
     .command = M(Edit3),
     .capitals = false,
     .reply = M(Edit10),
     .err = M(Edit14),
     .cycle = M(CheckBox5),
     .cycleShown = false,
     .interval = M(Edit33),
     .intervalShown = false,
     .intervalOnTestWindow = true,
     .send = M(BitBtn7),
     .sendOnTestWindow = true,
     .sendTop = 104},
    {.row = Row::Stop,
     .caption = M(StaticText4),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "СТОП--------------------------------------->"),
     .command = M(Edit7),
     .capitals = false,
     .reply = M(Edit20),
     .err = M(Edit15),
     .cycle = M(CheckBox6),
     .cycleShown = false,
     .interval = M(Edit34),
     .intervalShown = false,
     .intervalOnTestWindow = true,
     .send = M(BitBtn6),
     .sendOnTestWindow = true,
     .sendTop = 128},
    {.row = Row::SetFrequency,
     .caption = M(StaticText5),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "УСТ. ЧАСТОТУ------------------------>"),
     .command = M(Edit17),
     .capitals = false,
     .reply = M(Edit11),
     .err = M(Edit16),
     .cycle = M(CheckBox7),
     .cycleShown = false,
     .interval = M(Edit35),
     .intervalShown = true,
     .intervalOnTestWindow = true,
     .send = M(BitBtn5),
     .sendOnTestWindow = true,
     .sendTop = 152},
    {.row = Row::ReadFrequency,
     .caption = M(StaticText6),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "ЧИТАТЬ. ЧАСТОТУ<------------------"),
     .command = M(Edit8),
     .capitals = false,
     .reply = M(Edit12),
     .err = M(Edit23),
     .cycle = M(CheckBox8),
     .cycleShown = true,
     .interval = M(Edit30),
     .intervalShown = true,
     .intervalOnTestWindow = false,
     .send = M(BitBtn3),
     .sendOnTestWindow = false,
     .sendTop = 210},
    {.row = Row::ReadCurrent,
     .caption = M(StaticText7),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "ЧИТАТЬ.ТОК<---------------------------"),
     .command = M(Edit18),
     .capitals = true,
     .reply = M(Edit21),
     .err = M(Edit24),
     .cycle = M(CheckBox9),
     .cycleShown = true,
     .interval = M(Edit31),
     .intervalShown = true,
     .intervalOnTestWindow = false,
     .send = M(BitBtn4),
     .sendOnTestWindow = false,
     .sendTop = 234},
    {.row = Row::MaxCurrent,
     .caption = M(StaticText8),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "МАХ ТОК ЧАСТОТНИКА<-----------"),
     .command = M(Edit19),
     .capitals = true,
     .reply = M(Edit22),
     .err = M(Edit25),
     .cycle = M(CheckBox10),
     .cycleShown = true,
     .interval = M(Edit36),
     .intervalShown = true,
     .intervalOnTestWindow = true,
     .send = M(BitBtn9),
     .sendOnTestWindow = true,
     .sendTop = 224},
    {.row = Row::AlarmReset,
     .caption = M(StaticText9),
     .captionText = QT_TRANSLATE_NOOP("TForm1", "СБРОС ALARM ------------------------->"),
     .command = M(Edit26),
     .capitals = true,
     .reply = M(Edit27),
     .err = M(Edit28),
     .cycle = M(CheckBox11),
     .cycleShown = false,
     .interval = M(Edit37),
     .intervalShown = false,
     .intervalOnTestWindow = true,
     .send = M(BitBtn10),
     .sendOnTestWindow = true,
     .sendTop = 248},
}};

// Runs at compile time and compares each entry's row number with its index plus one. A missing
// entry is caught as well: the array would be filled up with an entry whose row is 0, which
// matches no position.
constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (kRows.at(i).row != int(i) + 1)
            return false;
    return true;
}
// commandRow() and buildCommandRow() index kRows with row - 1, so an entry out of place would
// silently give handlers the controls of another row. This turns such a slip into a build error.
static_assert(rowsInOrder(), "kRows lists the rows in the order of their numbers");

// Keeps a control just made in its member of the window.
template <typename Control>
Control* keep(TForm1& form, const NamedMember<Control>& at, Control* control) {
    // Stores the pointer only and hands the same one back, so that a builder can create, keep and
    // go on styling a control in one expression.
    form.*at.member = control;
    return control;
}

} // namespace

// Usable once buildCommandTable() has run, since the members it reads are set there. The result is
// a set of plain pointers to the window's controls; the caller owns none of them.
CommandRow TForm1::commandRow(int row) const {
    // Rows count from 1. Row 0 becomes a huge index after the cast, and at() throws
    // std::out_of_range for it just as for a row past the last.
    const RowEntry& entry = kRows.at(std::size_t(row - 1));
    // Filled by position, so the order must follow the fields of CommandRow. Command, reply, err
    // and interval are all QLineEdit pointers, and swapping two of them would still compile.
    return {this->*entry.caption.member, this->*entry.command.member, this->*entry.reply.member,
            this->*entry.err.member,     this->*entry.cycle.member,   this->*entry.interval.member,
            this->*entry.send.member};
}

// Has the same range and the same need for a built table as commandRow(), which it calls.
QLineEdit* TForm1::commandEdit(int row) const {
    return commandRow(row).command;
}

// Sets up the window itself first, then the groups, then the steps that need finished controls.
// The groups set the members that handlers and commandRow() read, so nothing may use those before
// this has run.
void TForm1::buildLayout() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Изделие Vantrel (конфигуратор)"));
    // Comes before keepOnScreen(), which works from the window's size.
    setFixedSize(kClientSize);
    // Replaces all window flags at once, so each title bar button that is wanted has to be listed.
    // Qt hides a visible widget when its flags change, which makes this a step for the time before
    // the window is shown.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The preferred place, in screen coordinates; keepOnScreen() right after it changes it only
    // where the window would run off the available area.
    move(242, 108);
    keepOnScreen();
    setBackground(this, black);
    // The board tool's font, for the window and for every box and dialog it opens: set on
    // the application, here where the window is built, so that the window looks the same
    // wherever it is built (the program, the tests).
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));

    buildPortButtons();
    buildLinkStrip();
    buildFlashStrip();
    buildConfigurationsColumn();
    buildCommandTable();
    buildMonitorColumn();

    new FocusFrame(this);

    // Follows all the groups because it needs the labels with their final texts and fonts. The
    // width of Label12 is set after it, so this call cannot undo that width.
    fitLabels(this);
    // The address label shows whatever the board answers; room for it up to the version text.
    Label12->resize(StaticText14->x() - Label12->x(), Label12->height());
}

// Group A. Button1 comes first in the tab order.
void TForm1::buildPortButtons() {
    // The buttons are children of the window, not of the panel they appear on, so their places
    // count from the window's corner. Moving or hiding Panel2 would leave them where they are.
    Panel2 = makePanel(this, "Panel2", {8, 8, 233, 81}, hotLight);
    Button1 = makeButton(this, "Button1", {16, 56, 161, 25}, tr("Закрыть СОМ порт"));
    Button2 = makeButton(this, "Button2", {16, 16, 161, 25}, tr("Открыть СОМ порт"));
}

// Group B.
void TForm1::buildLinkStrip() {
    Panel3 = makePanel(this, "Panel3", {248, 8, 721, 81}, hotLight);
    // Must have the same parent as StaticText14: buildLayout() subtracts their x() values to get
    // this label's width, 408 - 176 = 232 pixels with the places given here.
    Label12 = makeAutoLabel(Panel3, "Label12", {176, 48}, QStringLiteral("!!!"));
    setColors(Label12, lime);
    setFontSize(Label12, 14, true);
    StaticText14 =
        makeStaticText(Panel3, "StaticText14", {408, 8, 249, 65}, tr("Версия прошивки "), false);
    setColors(StaticText14, skyBlue);
    setFontSize(StaticText14, 10, true);
    Button4 =
        makeButton(this, "Button4", {256, 16, 209, 25}, tr("связь по USB (светодиоды на плате)"));
    CheckBox1 = makeCheckBox(this, "CheckBox1", {472, 24, 49, 17}, tr("цикл"));
    setColors(CheckBox1, lime, hotLight);
    Button6 = makeButton(this, "Button6", {256, 56, 153, 25}, tr("Адрес ProfiBus DP"));
    // Lies over part of Label12, which starts at 248 + 176 = 424 in window coordinates. Shown, the
    // button would cover some of the address.
    Button11 = makeButton(this, "Button11", {464, 56, 75, 25}, QStringLiteral("Versia"));
    Button11->hide();
}

// Group C.
void TForm1::buildFlashStrip() {
    Panel4 = makePanel(this, "Panel4", {248, 96, 721, 49}, lime);
    Label11 = makeAutoLabel(Panel4, "Label11", {144, 8},
                            tr("читает записанные значения из ROM программы "
                               "контроллера"));
    setColors(Label11, green);
    setFontSize(Label11, 10, true);
    Label20 = makeLabel(Panel4, "Label20", {144, 24, 193, 17}, QString(38, QLatin1Char('.')));
    setColors(Label20, navy, green);
    setFontSize(Label20, 12, true);
    // In window coordinates, while the labels of this strip count from Panel4. The button ends at
    // 257 + 128 = 385, just short of the labels at 248 + 144 = 392.
    Button10 = makeButton(this, "Button10", {257, 104, 128, 33}, tr("Прочитать FlashROM"));
}

// Group D.
void TForm1::buildConfigurationsColumn() {
    // The labels and notes count from this panel, the list, edit and buttons from the window.
    // StaticText12 at 240 is therefore at 96 + 240 = 336 in the window, below Button35, which ends
    // at 329.
    Panel1 = makePanel(this, "Panel1", {8, 96, 233, 521}, hotLight);
    Label6 = makeAutoLabel(Panel1, "Label6", {16, 8}, tr("данные из файла cfg.ini"));
    setColors(Label6, white);
    setFontSize(Label6, 12, true);
    Label5 = makeAutoLabel(Panel1, "Label5", {8, 88}, tr("новое имя конфигурации"));
    setColors(Label5, white);
    setFontSize(Label5, 12, true);
    StaticText12 =
        makeStaticText(Panel1, "StaticText12", {8, 240, 217, 153},
                       tr("Перед программированием контроллера установите JP4  и JP2 или JP3  для  "
                          "сохранения данной конфигурации. После программирования  снемите JP4 и "
                          "оставте JP2 или JP3  куда  была записана  конфигурация.   "),
                       true);
    setColors(StaticText12, lime, blue);
    setFontSize(StaticText12, 10, true);
    StaticText13 = makeStaticText(
        Panel1, "StaticText13", {8, 392, 217, 113},
        tr("JP1 не конфигурировать  т.к. он прошит один раз и только для работы с      "
           "          ВЕСПЕР Е3-9100 .                но можно тестировать в окне "
           "\"TEST\""),
        true);
    setColors(StaticText13, lime, blue);
    setFontSize(StaticText13, 10, true);
    ComboBox1 = place(new QComboBox(this), "ComboBox1", {24, 128, 209, 21});
    ComboBox1->setEditable(true);
    // The list is editable, and by default Qt would add a typed text to it on Enter. With
    // NoInsert, typing a name does not create an entry.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setFrame(false);
    setColors(ComboBox1, lime, black);
    Button34 = makeButton(this, "Button34", {24, 160, 209, 25}, tr("Прочитать конфигугацию"));
    Button34->hide();
    Edit2 = makeEdit(this, "Edit2", {16, 208, 217, 32});
    setColors(Edit2, red, black);
    setFontSize(Edit2, 14, true);
    Button5 = makeButton(this, "Button5", {16, 248, 217, 33}, tr("Создать новую конигурацию"));
    Button35 = makeButton(this, "Button35", {16, 304, 217, 25}, tr("Сохранить в cfg.ini"));
    setColors(Button35, lime);
    setFontSize(Button35, 10, true);
}

// Group E. Labels lie lowest, then the test window Panel6, then every other control of the
// table, so the row controls stand over the test window.
void TForm1::buildCommandTable() {
    // The corner 248, 152 is repeated as plain numbers in buildCommandRow() for the first three
    // command edits, and StaticText10 is placed in window coordinates too. Moving this panel means
    // moving those four as well.
    Panel5 = makePanel(this, "Panel5", {248, 152, 721, 465}, black);
    Label7 = makeAutoLabel(Panel5, "Label7", {8, 8},
                           tr("Пакет должен содержать чётное количество байт и "
                              "заканчиваться символом \" | \" =>0x7C"));
    setColors(Label7, lime);
    Label2 = makeAutoLabel(Panel5, "Label2", {8, 24},
                           tr("максимальное количество байт в команде не должно "
                              "превышать 10  без \"|\""));
    setColors(Label2, lime);
    Label8 = makeLabel(Panel5, "Label8", {32, 64, 409, 20}, tr("команды"));
    setColors(Label8, lime, hotLight);
    setFontSize(Label8, 12, true);
    Label9 = makeAutoLabel(Panel5, "Label9", {472, 64}, tr(" Ок!"));
    Label10 = makeAutoLabel(Panel5, "Label10", {528, 64}, QStringLiteral("Err!"));
    for (QLabel* heading : {Label9, Label10}) {
        setColors(heading, lime);
        setFontSize(heading, 12, true);
    }

    Panel6 = makePanel(Panel5, "Panel6", {456, 32, 257, 425}, black);
    // The frame style and line width have to be set before the first inTestWindow() call, which
    // reads the frame width they produce, 2 pixels here. Changing them later would not move
    // controls already placed.
    Panel6->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel6->setLineWidth(2);
    Label14 = makeLabel(Panel6, "Label14", inTestWindow({76, 8, 101, 17}), tr("ОКНО   \"TEST\""));
    Label21 =
        makeLabel(Panel6, "Label21", inTestWindow({116, 32, 81, 17}), QStringLiteral("T(ms) Send"));
    for (QLabel* heading : {Label14, Label21}) {
        setColors(heading, lime);
        setFontSize(heading, 9, true);
    }

    // Needs Panel6, because rows put intervals and send buttons on it. Going from top to bottom
    // also decides the stacking: the edits are 28 high at a pitch of 24, so each row covers the
    // last 4 pixels of the one above.
    for (int row = 1; row <= kCommandRows; ++row)
        buildCommandRow(row);

    // Stands to the left of row 8, whose top is 88 + 24 * 7 = 256. It is the check box that the
    // text of StaticText11 tells the user to tick, so the two belong together with that row.
    CheckBox12 = makeCheckBox(Panel5, "CheckBox12", {8, 256, 17, 17});
    StaticText11 = makeStaticText(
        Panel5, "StaticText11", {32, 320, 409, 129},
        tr("Если нет команды \"МАХ ТОК ЧАСТОТНИКА\"  можно установить в ручную, надо  "
           "записать  его в  3-й байт в hex-формате  и  сохранить в конфигурации. Это  "
           "надо для расчёта тока  нагрузки  который будет отсылаться в ответе по "
           "PROFIBUS DP.  Слева отметить  чекбокс."),
        true);
    setColors(StaticText11, red, black);
    setFontSize(StaticText11, 10, true);
    // Appears inside the test window but is a child of Panel5, as Button33 is: the place counts
    // from the table, and the control is visible only because it is created after Panel6.
    CheckBox2 = makeCheckBox(Panel5, "CheckBox2", {464, 376, 129, 17}, tr("Записать в FlashROM"));
    setColors(CheckBox2, red, yellow);
    Button33 = makeButton(Panel5, "Button33", {464, 400, 241, 41},
                          tr("Записать конфигурацию в контроллер"));
    setFontSize(Button33, 8, true);
    // A child of the window, created after Panel5 and so above it. Its place is 712 - 248 = 464
    // and 464 - 152 = 312 on the table, which is inside the test window.
    StaticText10 = makeStaticText(this, "StaticText10", {712, 464, 193, 57},
                                  tr("проверить команды до записи в контроллер.     "
                                     "            запись происходит сразу всех 9-ти  "
                                     "  команд в память "),
                                  true);
    setColors(StaticText10, lime, black);
    setFontSize(StaticText10, 8, true);
}

// Places inside the test window count from its inner area, inside the frame.
QRect TForm1::inTestWindow(const QRect& place) const {
    // Read from the live panel, so Panel6 must already exist and have its frame.
    const int inner = Panel6->frameWidth();
    // Shifts the corner and keeps the size. For the interval of row 3, {142, 102} becomes {144,
    // 104} on Panel6, which is 456 + 144 = 600 and 32 + 104 = 136 on Panel5: the same column and
    // top as an interval placed there directly.
    return place.translated(inner, inner);
}

// Row 1 to 9 of the command table, its controls left to right.
void TForm1::buildCommandRow(int row) {
    const RowEntry& entry = kRows.at(std::size_t(row - 1));
    // Gives 88 for row 1 and 280 for row 9. The offset of 34 used for intervals on the test window
    // takes off Panel6's top of 32 and its 2 pixel frame.
    const int top = 88 + 24 * (row - 1);
    const int captionHeight = row >= 8 ? 30 : 25;

    QLabel* caption = keep(*this, entry.caption,
                           makeStaticText(Panel5, entry.caption.name, {32, top, 209, captionHeight},
                                          tr(entry.captionText), true));
    setColors(caption, lime, black);
    setFontSize(caption, 8, true);

    // The first three command edits belong to the window and lie over the table.
    QLineEdit* command =
        keep(*this, entry.command,
             row <= 3 ? makeEdit(this, entry.command.name, {248 + 248, 152 + top, 193, 28})
                      : makeEdit(Panel5, entry.command.name, {248, top, 193, 28}));
    setColors(command, yellow, black);
    setFontSize(command, 12, true);
    if (entry.capitals)
        setCapitals(command);

    QLineEdit* reply =
        keep(*this, entry.reply, makeEdit(Panel5, entry.reply.name, {464, top, 57, 28}, "00"));
    setColors(reply, lime, black);
    setFontSize(reply, 12, true);

    QLineEdit* err =
        keep(*this, entry.err, makeEdit(Panel5, entry.err.name, {520, top, 49, 28}, "FF"));
    setColors(err, red, black);
    setFontSize(err, 12, true);

    QCheckBox* cycle =
        keep(*this, entry.cycle, makeCheckBox(Panel5, entry.cycle.name, {576, top, 17, 17}));
    // Decides only whether the box appears with the window; the control and its member exist
    // either way.
    cycle->setVisible(entry.cycleShown);

    QLineEdit* interval = keep(
        *this, entry.interval,
        entry.intervalOnTestWindow
            ? makeEdit(Panel6, entry.interval.name, inTestWindow({142, top - 34, 49, 17}), "500")
            : makeEdit(Panel5, entry.interval.name, {600, top, 49, 17}, "500"));
    interval->setFrame(false);
    setColors(interval, black, green);
    setFontSize(interval, 8, true);
    interval->setVisible(entry.intervalShown);

    // Both branches give the same column: 206 + 2 + 456 = 664. Only the parent and the meaning of
    // sendTop differ.
    QPushButton* send = keep(
        *this, entry.send,
        entry.sendOnTestWindow
            ? makeButton(Panel6, entry.send.name, inTestWindow({206, entry.sendTop, 41, 17}), "Snd")
            : makeButton(Panel5, entry.send.name, {664, entry.sendTop, 41, 17}, "Snd"));
    setColors(send, red);
    setFontSize(send, 10, true);
}

// Group F.
void TForm1::buildMonitorColumn() {
    // This column has no panel: its controls are children of the window and start at 976, to the
    // right of the panels, which end at 248 + 721 = 969.
    Label13 = makeLabel(this, "Label13", {976, 8, 273, 20}, tr("обмен USB <---> Vantrel"));
    setColors(Label13, yellow, hotLight);
    setFontSize(Label13, 12, true);
    Memo1 = place(new ExchangeLogView(this), "Memo1", {976, 32, 273, 113});
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setColors(Memo1, lime, black);
    setFontSize(Memo1, 8, true);

    // The read-outs, a caption and its value each.
    struct ReadOut {
        NamedMember<QLabel> caption;
        QRect captionPlace;
        const char* captionText;
        NamedMember<QLabel> value;
        // The value's top, equal to the y of captionPlace in each entry, so that caption and value
        // stand on one line. Change both together.
        int top;
        QColor valueColor;
    };
    // The captions have different widths but share their right edge: 1032 + 81, 976 + 137 and 984
    // + 129 are all 1113, 7 pixels before the values at 1120.
    const ReadOut readOuts[] = {
        {M(Label17),
         {1032, 184, 81, 21},
         QT_TRANSLATE_NOOP("TForm1", "ОБ/МИН:"),
         M(Label15),
         184,
         lime},
        {M(Label16),
         {976, 208, 137, 21},
         QT_TRANSLATE_NOOP("TForm1", "ЧАСТОТА (Hz):"),
         M(Label18),
         208,
         yellow},
        {M(Label22),
         {984, 232, 129, 21},
         QT_TRANSLATE_NOOP("TForm1", "ТОК НАГР (A):"),
         M(Label23),
         232,
         red},
    };
    // The values reach to the window's edge: 65 pixels would cut a speed such as 39320.99992
    // or a current such as 3.15054945054945.
    const int valueWidth = kClientSize.width() - 1120;
    for (const ReadOut& r : readOuts) {
        QLabel* caption = keep(*this, r.caption,
                               makeLabel(this, r.caption.name, r.captionPlace, tr(r.captionText)));
        setColors(caption, lime);
        setFontSize(caption, 12, true);
        // The explicit QLabel makes place() return the type the member has. With a ReadOutLabel
        // pointer, keep() would deduce two different types for Control and not compile. The width
        // passed is 1255 - 1120 = 135 pixels.
        QLabel* value = keep(*this, r.value,
                             place<QLabel>(new ReadOutLabel(QStringLiteral("0"), this),
                                           r.value.name, {1120, r.top, valueWidth, 21}));
        // By default a QLabel guesses whether a text is rich text; this makes it show every value
        // literally.
        value->setTextFormat(Qt::PlainText);
        setColors(value, r.valueColor, black);
        setFontSize(value, 12, true);
    }

    // The view is made with the monitor's chart: made without one, it builds a chart of its
    // own first, only to give it up.
    Chart1 = place(new QChartView(buildChart(), this), "Chart1", {976, 272, 273, 209});
    // Works on Chart1, so the member has to be set first.
    setupChart();
    setupValueRecording();
    // This box and Button7 lie on the chart's area, which reaches from 272 to 481, and are visible
    // there because they are created after the view.
    CheckBox13 =
        makeCheckBox(this, "CheckBox13", {992, 440, 177, 17}, tr("масштаб  \"Y\"=1А  (50A/10) "));
    setColors(CheckBox13, black, red);
    setFontSize(CheckBox13, 6, true);
    Button7 = makeButton(this, "Button7", {992, 456, 51, 17}, tr("Сброс"));
    Button3 = makeButton(this, "Button3", {992, 520, 75, 25}, QStringLiteral("Button3"));
    Button8 = makeButton(this, "Button8", {992, 552, 75, 25}, QStringLiteral("Button8"));
    Button9 = makeButton(this, "Button9", {992, 584, 75, 25}, QStringLiteral("Button9"));
    // Hidden, but created, so that the members point to real controls when handlers are bound to
    // them or use them.
    for (QPushButton* hidden : {Button3, Button8, Button9})
        hidden->hide();
    Label26 = makeAutoLabel(this, "Label26", {1088, 560}, QStringLiteral("Label26"));
    Label27 = makeAutoLabel(this, "Label27", {1088, 584}, QStringLiteral("Label27"));
    for (QLabel* hidden : {Label26, Label27}) {
        setColors(hidden, yellow);
        hidden->hide();
    }
}

// Uses only the two rectangles, with no window or screen involved, and treats the two axes
// separately: a window too wide for the area can still keep its height position.
QPoint windowPlaceOnScreen(const QRect& frame, const QRect& available) {
    // first and last are both inside the area, as QRect counts them: right() is left() + width() -
    // 1. Hence the + 1 when the last possible start is worked out.
    const auto fit = [](int start, int length, int first, int last) {
        // Taking the maximum last lets the left or top edge win when the frame is too long. With a
        // length of 1255 and a start of 242, an area 0 to 1365 gives min(242, 111) = 111, while an
        // area 0 to 1023 gives -231, raised to 0. A start before the area is moved forward to its
        // first pixel.
        return std::max(std::min(start, last - length + 1), first);
    };
    return {fit(frame.x(), frame.width(), available.left(), available.right()),
            fit(frame.y(), frame.height(), available.top(), available.bottom())};
}

void TForm1::keepOnScreen() {
    // Without a screen there is nothing to fit into, and the window keeps its place.
    const QScreen* where = screen();
    if (!where)
        return;
    // Both rectangles are in global coordinates, and the available one leaves out task bars and
    // the like. Before the window is first shown its frame is usually not known yet, so the size
    // counted then is the bare one.
    const QPoint place = windowPlaceOnScreen(frameGeometry(), where->availableGeometry());
    // For a top-level window pos() is the corner of the frame, as in frameGeometry(), so the two
    // compare directly and a window that already fits is not moved.
    if (place != pos())
        move(place);
}

#undef M
