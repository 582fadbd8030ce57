// The window as the board's engineers drew it: every control of the layout with its kind,
// parent, place, text, colours, font and visibility; the stacking that decides what shows;
// the focus and tab order at start.

#include "app/capitals.h"
#include "app/tform1.h"
#include "app/win_colors.h"
#include "base/number_conversions.h"
#include "console/command_rows.h"
#include "dialog_recorder.h"
#include "link/exchange_port.h"
#include "link/packet_collector.h"
#include "monitor/exchange_log_view.h"
#include "scripted_port.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// One control: place is relative to the parent's inner area; a size of -1 x -1 means the
// control sizes itself to its text. An invalid colour means the platform's default.
struct Control {
    // Object name, looked up with findChild, so it must be unique in the window. It also names the
    // data row of everyControl, which lets one control be run on its own.
    const char* name;
    // Passed to QObject::inherits, so a class derived from this one matches too. Memo1 is listed
    // as QPlainTextEdit although it offers a lines() that Qt's class does not have.
    const char* kind;
    // Object name of the direct parent. Many controls that look as if they stand on a panel are
    // children of Form1 laid over it, and that decides which one covers the other.
    const char* parent;
    QRect place;
    QString text;
    // The control's own hidden flag at start. A hidden control still has its place, text and font
    // compared.
    bool hidden;
    // Colour of the text, not a QFont. An invalid colour skips the comparison, so the platform's
    // default is not pinned.
    QColor font;
    // Expected result of fillColor: the inside of a text field, the painted background of anything
    // else. Invalid skips the comparison here too.
    QColor fill;
    int pointSize;
    bool bold;
};

using namespace WinColor;

// Builds the table on the first call and hands out the same list afterwards, so an index made in
// everyControl_data still points at the same entry in everyControl. The controls of the nine
// command rows are left out; commandRows checks those by formula.
const QList<Control>& controls() {
    static const QList<Control> table = {
        {"Panel2", "QFrame", "Form1", {8, 8, 233, 81}, {}, false, {}, hotLight, 8, false},
        {"Panel3", "QFrame", "Form1", {248, 8, 721, 81}, {}, false, {}, hotLight, 8, false},
        {"Panel4", "QFrame", "Form1", {248, 96, 721, 49}, {}, false, {}, lime, 8, false},
        {"Panel1", "QFrame", "Form1", {8, 96, 233, 521}, {}, false, {}, hotLight, 8, false},
        {"Panel5", "QFrame", "Form1", {248, 152, 721, 465}, {}, false, {}, black, 8, false},
        {"Panel6", "QFrame", "Panel5", {456, 32, 257, 425}, {}, false, {}, black, 8, false},
        {"Button2",
         "QPushButton",
         "Form1",
         {16, 16, 161, 25},
         QStringLiteral("Открыть СОМ порт"),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"Button1",
         "QPushButton",
         "Form1",
         {16, 56, 161, 25},
         QStringLiteral("Закрыть СОМ порт"),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"Button4",
         "QPushButton",
         "Form1",
         {256, 16, 209, 25},
         QStringLiteral("связь по USB (светодиоды на плате)"),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"CheckBox1",
         "QCheckBox",
         "Form1",
         {472, 24, 49, 17},
         QStringLiteral("цикл"),
         false,
         WinColor::lime,
         WinColor::hotLight,
         8,
         false},
        {"Button6",
         "QPushButton",
         "Form1",
         {256, 56, 153, 25},
         QStringLiteral("Адрес ProfiBus DP"),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"Button11",
         "QPushButton",
         "Form1",
         {464, 56, 75, 25},
         QStringLiteral("Versia"),
         true,
         QColor(),
         QColor(),
         8,
         false},
        {"Label12",
         "QLabel",
         "Panel3",
         {176, 48, -1, -1},
         QStringLiteral("!!!"),
         false,
         WinColor::lime,
         QColor(),
         14,
         true},
        {"StaticText14",
         "QLabel",
         "Panel3",
         {408, 8, 249, 65},
         QStringLiteral("Версия прошивки "),
         false,
         WinColor::skyBlue,
         QColor(),
         10,
         true},
        {"Label11",
         "QLabel",
         "Panel4",
         {144, 8, -1, -1},
         QStringLiteral("читает записанные значения из ROM программы контроллера"),
         false,
         WinColor::green,
         QColor(),
         10,
         true},
        {"Label20",
         "QLabel",
         "Panel4",
         {144, 24, 193, 17},
         QStringLiteral("......................................"),
         false,
         WinColor::navy,
         WinColor::green,
         12,
         true},
        {"Button10",
         "QPushButton",
         "Form1",
         {257, 104, 128, 33},
         QStringLiteral("Прочитать FlashROM"),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"Label6",
         "QLabel",
         "Panel1",
         {16, 8, -1, -1},
         QStringLiteral("данные из файла cfg.ini"),
         false,
         WinColor::white,
         QColor(),
         12,
         true},
        {"ComboBox1",
         "QComboBox",
         "Form1",
         {24, 128, 209, 21},
         QStringLiteral(""),
         false,
         WinColor::lime,
         WinColor::black,
         8,
         false},
        {"Button34",
         "QPushButton",
         "Form1",
         {24, 160, 209, 25},
         QStringLiteral("Прочитать конфигугацию"),
         true,
         QColor(),
         QColor(),
         8,
         false},
        {"Label5",
         "QLabel",
         "Panel1",
         {8, 88, -1, -1},
         QStringLiteral("новое имя конфигурации"),
         false,
         WinColor::white,
         QColor(),
         12,
         true},
        {"Edit2",
         "QLineEdit",
         "Form1",
         {16, 208, 217, 32},
         QStringLiteral(""),
         false,
         WinColor::red,
         WinColor::black,
         14,
         true},
        {"Button5",
         "QPushButton",
         "Form1",
         {16, 248, 217, 33},
         QStringLiteral("Создать новую конигурацию"),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"Button35",
         "QPushButton",
         "Form1",
         {16, 304, 217, 25},
         QStringLiteral("Сохранить в cfg.ini"),
         false,
         WinColor::lime,
         QColor(),
         10,
         true},
        {"StaticText12",
         "QLabel",
         "Panel1",
         {8, 240, 217, 153},
         QStringLiteral("Перед программированием контроллера установите JP4  и JP2 или JP3  для  "
                        "сохранения данной конфигурации. После программирования  снемите JP4 и "
                        "оставте JP2 или JP3  куда  была записана  конфигурация.   "),
         false,
         WinColor::lime,
         WinColor::blue,
         10,
         true},
        {"StaticText13",
         "QLabel",
         "Panel1",
         {8, 392, 217, 113},
         QStringLiteral(
             "JP1 не конфигурировать  т.к. он прошит один раз и только для работы с                "
             "ВЕСПЕР Е3-9100 .                но можно тестировать в окне \"TEST\""),
         false,
         WinColor::lime,
         WinColor::blue,
         10,
         true},
        {"Label7",
         "QLabel",
         "Panel5",
         {8, 8, -1, -1},
         QStringLiteral("Пакет должен содержать чётное количество байт и заканчиваться символом \" "
                        "| \" =>0x7C"),
         false,
         WinColor::lime,
         QColor(),
         8,
         false},
        {"Label2",
         "QLabel",
         "Panel5",
         {8, 24, -1, -1},
         QStringLiteral("максимальное количество байт в команде не должно превышать 10  без \"|\""),
         false,
         WinColor::lime,
         QColor(),
         8,
         false},
        {"Label8",
         "QLabel",
         "Panel5",
         {32, 64, 409, 20},
         QStringLiteral("команды"),
         false,
         WinColor::lime,
         WinColor::hotLight,
         12,
         true},
        {"Label9",
         "QLabel",
         "Panel5",
         {472, 64, -1, -1},
         QStringLiteral(" Ок!"),
         false,
         WinColor::lime,
         QColor(),
         12,
         true},
        {"Label10",
         "QLabel",
         "Panel5",
         {528, 64, -1, -1},
         QStringLiteral("Err!"),
         false,
         WinColor::lime,
         QColor(),
         12,
         true},
        {"Label14",
         "QLabel",
         "Panel6",
         {76, 8, 101, 17},
         QStringLiteral("ОКНО   \"TEST\""),
         false,
         WinColor::lime,
         QColor(),
         9,
         true},
        {"Label21",
         "QLabel",
         "Panel6",
         {116, 32, 81, 17},
         QStringLiteral("T(ms) Send"),
         false,
         WinColor::lime,
         QColor(),
         9,
         true},
        {"CheckBox12",
         "QCheckBox",
         "Panel5",
         {8, 256, 17, 17},
         QStringLiteral(""),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"StaticText11",
         "QLabel",
         "Panel5",
         {32, 320, 409, 129},
         QStringLiteral("Если нет команды \"МАХ ТОК ЧАСТОТНИКА\"  можно установить в ручную, надо  "
                        "записать  его в  3-й байт в hex-формате  и  сохранить в конфигурации. Это "
                        " надо для расчёта тока  нагрузки  который будет отсылаться в ответе по "
                        "PROFIBUS DP.  Слева отметить  чекбокс."),
         false,
         WinColor::red,
         WinColor::black,
         10,
         true},
        {"CheckBox2",
         "QCheckBox",
         "Panel5",
         {464, 376, 129, 17},
         QStringLiteral("Записать в FlashROM"),
         false,
         WinColor::red,
         WinColor::yellow,
         8,
         false},
        {"Button33",
         "QPushButton",
         "Panel5",
         {464, 400, 241, 41},
         QStringLiteral("Записать конфигурацию в контроллер"),
         false,
         QColor(),
         QColor(),
         8,
         true},
        {"StaticText10",
         "QLabel",
         "Form1",
         {712, 464, 193, 57},
         QStringLiteral("проверить команды до записи в контроллер.                 запись "
                        "происходит сразу всех 9-ти    команд в память "),
         false,
         WinColor::lime,
         WinColor::black,
         8,
         true},
        {"Label13",
         "QLabel",
         "Form1",
         {976, 8, 273, 20},
         QStringLiteral("обмен USB <---> Vantrel"),
         false,
         WinColor::yellow,
         WinColor::hotLight,
         12,
         true},
        {"Memo1",
         "QPlainTextEdit",
         "Form1",
         {976, 32, 273, 113},
         QStringLiteral(""),
         false,
         WinColor::lime,
         WinColor::black,
         8,
         true},
        {"Label17",
         "QLabel",
         "Form1",
         {1032, 184, 81, 21},
         QStringLiteral("ОБ/МИН:"),
         false,
         WinColor::lime,
         QColor(),
         12,
         true},
        {"Label15",
         "QLabel",
         "Form1",
         {1120, 184, 135, 21},
         QStringLiteral("0"),
         false,
         WinColor::lime,
         WinColor::black,
         12,
         true},
        {"Label16",
         "QLabel",
         "Form1",
         {976, 208, 137, 21},
         QStringLiteral("ЧАСТОТА (Hz):"),
         false,
         WinColor::lime,
         QColor(),
         12,
         true},
        {"Label18",
         "QLabel",
         "Form1",
         {1120, 208, 135, 21},
         QStringLiteral("0"),
         false,
         WinColor::yellow,
         WinColor::black,
         12,
         true},
        {"Label22",
         "QLabel",
         "Form1",
         {984, 232, 129, 21},
         QStringLiteral("ТОК НАГР (A):"),
         false,
         WinColor::lime,
         QColor(),
         12,
         true},
        {"Label23",
         "QLabel",
         "Form1",
         {1120, 232, 135, 21},
         QStringLiteral("0"),
         false,
         WinColor::red,
         WinColor::black,
         12,
         true},
        {"Chart1",
         "QChartView",
         "Form1",
         {976, 272, 273, 209},
         QStringLiteral(""),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"CheckBox13",
         "QCheckBox",
         "Form1",
         {992, 440, 177, 17},
         QStringLiteral("масштаб  \"Y\"=1А  (50A/10) "),
         false,
         WinColor::black,
         WinColor::red,
         6,
         true},
        {"Button7",
         "QPushButton",
         "Form1",
         {992, 456, 51, 17},
         QStringLiteral("Сброс"),
         false,
         QColor(),
         QColor(),
         8,
         false},
        {"Button3",
         "QPushButton",
         "Form1",
         {992, 520, 75, 25},
         QStringLiteral("Button3"),
         true,
         QColor(),
         QColor(),
         8,
         false},
        {"Button8",
         "QPushButton",
         "Form1",
         {992, 552, 75, 25},
         QStringLiteral("Button8"),
         true,
         QColor(),
         QColor(),
         8,
         false},
        {"Button9",
         "QPushButton",
         "Form1",
         {992, 584, 75, 25},
         QStringLiteral("Button9"),
         true,
         QColor(),
         QColor(),
         8,
         false},
        {"Label26",
         "QLabel",
         "Form1",
         {1088, 560, -1, -1},
         QStringLiteral("Label26"),
         true,
         WinColor::yellow,
         QColor(),
         8,
         false},
        {"Label27",
         "QLabel",
         "Form1",
         {1088, 584, -1, -1},
         QStringLiteral("Label27"),
         true,
         WinColor::yellow,
         QColor(),
         8,
         false},

    };
    return table;
}

// Reads the text whatever the kind of control, so that one comparison serves the whole table.
// QAbstractButton covers push buttons and check boxes alike.
QString textOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    // Plain frames and the chart view end here. Their entries expect an empty text, so they pass
    // the same comparison as the others.
    return QString();
}

// The kinds that draw their text with the palette's Text role on its Base role. fontColor and
// fillColor both depend on this choice, so a new kind of input field has to be added here.
bool isTextField(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// Asks the palette for the role this kind of control draws its text with. Reading one role for all
// would compare a colour that the control does not use.
QColor fontColor(const QWidget* w) {
    if (isTextField(w))
        return w->palette().color(QPalette::Text);
    if (qobject_cast<const QPushButton*>(w))
        return w->palette().color(QPalette::ButtonText);
    // Labels and check boxes take this way. A check box is a button in Qt's class tree but draws
    // its text with WindowText, hence the test above for QPushButton and not for QAbstractButton.
    return w->palette().color(QPalette::WindowText);
}

// What the control fills its place with: the inside of a text field, or the whole place of
// anything else that paints its own background.
QColor fillColor(const QWidget* w) {
    if (isTextField(w))
        return w->palette().color(QPalette::Base);
    // Without autoFillBackground a window colour in the palette is not painted, so an invalid
    // colour is returned. An entry that expects a fill then fails even if the palette holds the
    // right colour.
    return w->autoFillBackground() ? w->palette().color(QPalette::Window) : QColor();
}

// geometry() counts from the parent's outer corner, the table from inside its frame. With a frame
// 1 pixel wide contentsRect starts at (1, 1), so a child at (9, 9) is reported at (8, 8).
QRect placeInParent(const QWidget* w) {
    return w->geometry().translated(-w->parentWidget()->contentsRect().topLeft());
}

// The control of parent that the user sees at point p (in parent's coordinates).
QWidget* shownAt(QWidget* parent, QPoint p) {
    // childAt returns the innermost visible child at the point, and null where there is none. It
    // looks at descendants of parent alone, so whatever lies over parent from outside goes
    // unnoticed.
    QWidget* w = parent->childAt(p);
    // Climbs from the innermost widget to the direct child of parent. Without this, a point on a
    // label inside Panel6 would give that label and not the panel.
    while (w && w->parentWidget() != parent)
        w = w->parentWidget();
    return w;
}

// Uses the raw geometry, not placeInParent, because childAt expects coordinates from the parent's
// outer corner.
QPoint centreInParent(const QWidget* w) {
    return w->geometry().center();
}

} // namespace

// Each test function, and each data row of one, runs on a window of its own: init makes it and
// cleanup deletes it, so a test may type, click and change texts freely. The dialog recorder
// belongs to the test object instead and lives through the whole run.
class LayoutTest : public QObject {
    Q_OBJECT

    DialogRecorder dialogs;
    // Owned by this class and valid between init and cleanup. control() and the tests use it
    // without a check.
    TForm1* form = nullptr;

    // Finds a control at any depth below the window. The result is not null, so callers use it
    // directly. The type parameter gives access to members of a particular class, such as
    // setChecked.
    template <typename W = QWidget> W* control(const char* name) {
        W* w = form->findChild<W*>(QLatin1String(name));
        // Reached for a missing name and also for a control of another class than W. It ends the
        // whole run: QVERIFY leaves its function with a plain return, which does not compile in a
        // function that returns a pointer.
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

private slots:
    // Qt Test calls this before every test function and every data row. If the wait below fails,
    // the test's body is not run.
    void init() {
        form = new TForm1(new ScriptedPort);
        form->show();
        // The tests read isVisible, childAt and grabbed pixels, so the window has to be on the
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    // Runs after a failed test as well. A failing QCOMPARE returns from the test at once, so the
    // window could not be deleted reliably at the end of the test itself.
    void cleanup() {
        delete form;
        // Keeps no pointer to the deleted window between two tests.
        form = nullptr;
    }

    void window() {
        QCOMPARE(form->objectName(), QStringLiteral("Form1"));
        // The global pointer has to name the window made last. As init creates a new one for each
        // test, a pointer set just once in the run would differ here.
        QCOMPARE(Form1, form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Изделие Vantrel (конфигуратор)"));
        QCOMPARE(form->size(), QSize(1255, 625));
        // Minimum and maximum equal to the size mean that the window cannot be resized. The fixed
        // places in the table rely on that.
        QCOMPARE(form->minimumSize(), QSize(1255, 625));
        QCOMPARE(form->maximumSize(), QSize(1255, 625));
        QCOMPARE(form->pos(), QPoint(242, 108));
        // Also proves that the window paints its background itself, since fillColor gives an
        // invalid colour otherwise.
        QCOMPARE(fillColor(form), black);
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form->windowFlags() & Qt::WindowSystemMenuHint);
    }

    void everyControl_data() {
        // The row carries the position in controls(); everyControl fetches the entry from the same
        // table by it.
        QTest::addColumn<int>("index");
        for (int i = 0; i < controls().size(); ++i)
            QTest::newRow(controls()[i].name) << i;
    }
    void everyControl() {
        QFETCH(int, index);
        const Control& c = controls()[index];
        QWidget* w = control(c.name);
        // On failure the message shows the class that was really found.
        QVERIFY2(w->inherits(c.kind), w->metaObject()->className());
        QCOMPARE(w->parentWidget()->objectName(), QLatin1String(c.parent));
        // A width of -1 marks a control that sizes itself. Its size follows the font's metrics, so
        // just the corner is compared: Label12 with {176, 48, -1, -1} must start at (176, 48).
        if (c.place.width() < 0)
            QCOMPARE(placeInParent(w).topLeft(), c.place.topLeft());
        else
            QCOMPARE(placeInParent(w), c.place);
        QCOMPARE(textOf(w), c.text);
        QCOMPARE(w->isHidden(), c.hidden);
        // Not a repetition of the line before. isHidden is the control's own flag, while isVisible
        // also needs every ancestor to be shown: a control on a hidden panel passes the first
        // check and fails this one.
        QCOMPARE(w->isVisible(), !c.hidden);
        if (c.font.isValid())
            QCOMPARE(fontColor(w), c.font);
        if (c.fill.isValid())
            QCOMPARE(fillColor(w), c.fill);
        // pointSize() is -1 for a font set in pixels, so this also demands that the size was given
        // in points.
        QCOMPARE(w->font().pointSize(), c.pointSize);
        QCOMPARE(w->font().bold(), c.bold);
    }

    // The nine command rows: row r has its top at 88 + 24 (r - 1) in the command table, and
    // its controls stand in fixed columns.
    void commandRows_data() {
        QTest::addColumn<int>("row");
        // The order matters: commandRows compares this list by position with the fields of
        // CommandRow.
        QTest::addColumn<QStringList>(
            "names"); // caption, command, reply, err, cycle, interval, send
        QTest::addColumn<QString>("caption");
        // Whether the command edit turns typed letters into capitals. It holds for rows 1, 7, 8
        // and 9, whose edits are the four that capitalsWhileTyping types into.
        QTest::addColumn<bool>("capitals");
        // Independent of intervalShown: row 5 shows its interval edit but hides its cycle box.
        QTest::addColumn<bool>("cycleShown");
        QTest::addColumn<bool>("intervalShown");
        // Top of the send button inside Panel6, itself 32 below the top of the table. Leaving
        // frames aside, row 5 gives 32 + 152 = 184, which is its row top 88 + 24 * 4. Row 2 stands
        // 2 pixels higher: 32 + 78 = 110 against 112.
        QTest::addColumn<int>("sendTopOnPanel6"); // -1: on the table
        // Keeps each row below to the values that differ. The fixed columns, sizes and colours are
        // written once, in commandRows.
        const auto row = [](int r, QStringList names, const QString& caption, bool capitals,
                            bool cycleShown, bool intervalShown, int sendTop) {
            // The caption's object name, such as StaticText1, names the data row.
            QTest::newRow(qPrintable(names[0]))
                << r << names << caption << capitals << cycleShown << intervalShown << sendTop;
        };
        row(1, {"StaticText1", "Edit1", "Edit5", "Edit6", "CheckBox3", "Edit29", "BitBtn2"},
            "ПРОВЕРКИ СВЯЗИ <------------------", true, true, true, -1);
        row(2, {"StaticText2", "Edit4", "Edit9", "Edit13", "CheckBox4", "Edit32", "BitBtn8"},
            "ВПЕРЁД---------------------------------->", false, false, false, 78);
        row(3, {"StaticText3", "Edit3", "Edit10", "Edit14", "CheckBox5", "Edit33", "BitBtn7"},
            "НАЗАД------------------------------------>", false, false, false, 104);
        row(4, {"StaticText4", "Edit7", "Edit20", "Edit15", "CheckBox6", "Edit34", "BitBtn6"},
            "СТОП--------------------------------------->", false, false, false, 128);
        row(5, {"StaticText5", "Edit17", "Edit11", "Edit16", "CheckBox7", "Edit35", "BitBtn5"},
            "УСТ. ЧАСТОТУ------------------------>", false, false, true, 152);
        row(6, {"StaticText6", "Edit8", "Edit12", "Edit23", "CheckBox8", "Edit30", "BitBtn3"},
            "ЧИТАТЬ. ЧАСТОТУ<------------------", false, true, true, -1);
        row(7, {"StaticText7", "Edit18", "Edit21", "Edit24", "CheckBox9", "Edit31", "BitBtn4"},
            "ЧИТАТЬ.ТОК<---------------------------", true, true, true, -1);
        row(8, {"StaticText8", "Edit19", "Edit22", "Edit25", "CheckBox10", "Edit36", "BitBtn9"},
            "МАХ ТОК ЧАСТОТНИКА<-----------", true, true, true, 224);
        row(9, {"StaticText9", "Edit26", "Edit27", "Edit28", "CheckBox11", "Edit37", "BitBtn10"},
            "СБРОС ALARM ------------------------->", true, false, false, 248);
    }
    // Checks one row from left to right. What follows from the row number is computed here, what
    // does not comes from the data. Places are compared in the table's coordinates, because the
    // controls of one row have up to three different parents: the window, Panel5 and Panel6.
    void commandRows() {
        QFETCH(int, row);
        QFETCH(QStringList, names);
        QFETCH(QString, caption);
        QFETCH(bool, capitals);
        QFETCH(bool, cycleShown);
        QFETCH(bool, intervalShown);
        QFETCH(int, sendTopOnPanel6);
        // Row 1 starts at 88 and row 9 at 88 + 24 * 8 = 280. The pitch of 24 is less than the
        // height of 28 of the edits, so neighbouring rows overlap by 4 pixels.
        const int top = 88 + 24 * (row - 1);
        QWidget* panel5 = control("Panel5");
        QWidget* panel6 = control("Panel6");
        // Where a control of this row stands in the command table, whatever its parent.
        const auto inTable = [&](QWidget* w) {
            // Goes through the window's coordinates, since the window is an ancestor of them all.
            // With Panel5 at (248, 152), an Edit1 that is a child of the window at (496, 240)
            // gives (248, 88). For a direct child of Panel5 the result equals its geometry().
            return QRect(w->mapTo(form, QPoint(0, 0)) - panel5->pos(), w->size());
        };
        // The window's table of the rows gives the controls of these names, left to right.
        const CommandRow controls = form->commandRow(row);
        // Must stay in the order of the names column. Row numbers passed to commandRow start at 1.
        const QList<QWidget*> inOrder = {controls.caption, controls.command, controls.reply,
                                         controls.err,     controls.cycle,   controls.interval,
                                         controls.send};
        // Compares pointers, so a field that names another row's control is caught even if the two
        // look the same.
        for (qsizetype i = 0; i < inOrder.size(); ++i)
            QCOMPARE(inOrder[i], control(qPrintable(names[i])));

        auto* captionText = controls.caption;
        QCOMPARE(captionText->text(), caption);
        QCOMPARE(captionText->parentWidget(), panel5);
        // The captions of rows 8 and 9 are 30 high, the others 25.
        QCOMPARE(captionText->geometry(), QRect(32, top, 209, row >= 8 ? 30 : 25));
        QCOMPARE(captionText->frameShape(), QFrame::Box);
        QCOMPARE(fontColor(captionText), lime);
        QCOMPARE(fillColor(captionText), black);
        QVERIFY(captionText->font().bold());

        auto* command = controls.command;
        // The command edits of rows 1 to 3 are children of the window and lie over Panel5; those
        // of the later rows are children of Panel5. inTable below makes both comparable.
        QCOMPARE(command->parentWidget(), row <= 3 ? static_cast<QWidget*>(form) : panel5);
        QCOMPARE(inTable(command), QRect(248, top, 193, 28));
        QCOMPARE(command->text(), QString());
        // Checks the setting alone; capitalsWhileTyping checks what it does to typed letters.
        QCOMPARE(hasCapitals(command), capitals);
        QCOMPARE(fontColor(command), yellow);
        QCOMPARE(fillColor(command), black);
        QCOMPARE(command->font().pointSize(), 12);

        auto* reply = controls.reply;
        QCOMPARE(reply->parentWidget(), panel5);
        QCOMPARE(reply->geometry(), QRect(464, top, 57, 28));
        QCOMPARE(reply->text(), QStringLiteral("00"));
        QCOMPARE(fontColor(reply), lime);

        auto* err = controls.err;
        QCOMPARE(err->parentWidget(), panel5);
        QCOMPARE(err->geometry(), QRect(520, top, 49, 28));
        QCOMPARE(err->text(), QStringLiteral("FF"));
        QCOMPARE(fontColor(err), red);

        auto* cycle = controls.cycle;
        QCOMPARE(cycle->parentWidget(), panel5);
        QCOMPARE(cycle->geometry(), QRect(576, top, 17, 17));
        QCOMPARE(cycle->text(), QString());
        QVERIFY(!cycle->isChecked());
        // The geometry above is compared for hidden boxes as well, so a box that is shown later
        // already has its place in the column.
        QCOMPARE(cycle->isVisible(), cycleShown);

        // Interval edits of rows 3, 4, 5, 8 and 9 belong to the test window.
        auto* interval = controls.interval;
        // Not the same rows as the send buttons on Panel6: row 2 has its send button there but its
        // interval edit on the table.
        const bool intervalOnPanel6 = row == 3 || row == 4 || row == 5 || row == 8 || row == 9;
        QCOMPARE(interval->parentWidget(), intervalOnPanel6 ? panel6 : panel5);
        // One column for all nine rows, whichever panel holds the edit, hence inTable and not
        // geometry().
        QCOMPARE(inTable(interval), QRect(600, top, 49, 17));
        QCOMPARE(interval->text(), QStringLiteral("500"));
        QVERIFY(!interval->hasFrame());
        QCOMPARE(fontColor(interval), black);
        QCOMPARE(fillColor(interval), green);
        QCOMPARE(interval->isVisible(), intervalShown);

        auto* send = controls.send;
        QCOMPARE(send->text(), QStringLiteral("Snd"));
        QCOMPARE(fontColor(send), red);
        QCOMPARE(send->font().pointSize(), 10);
        // Holds for all nine rows, also for those whose cycle box and interval edit are hidden.
        QVERIFY(send->isVisible());
        if (sendTopOnPanel6 >= 0) {
            QCOMPARE(send->parentWidget(), panel6);
            // Counted from inside Panel6's frame, while the other branch uses the raw geometry on
            // Panel5. The numbers of the two branches cannot be exchanged as they stand.
            QCOMPARE(placeInParent(send), QRect(206, sendTopOnPanel6, 41, 17));
        } else {
            // Indexed by row - 1 and read for rows 1, 6 and 7. The zeros fill the places of rows 2
            // to 5, whose buttons are on Panel6, as are those of rows 8 and 9, so seven entries
            // are enough. Row 6 gives 210, which is 2 below its row top of 208.
            const int tableTop[] = {88, 0, 0, 0, 0, 210, 234};
            QCOMPARE(send->parentWidget(), panel5);
            QCOMPARE(send->geometry(), QRect(664, tableTop[row - 1], 41, 17));
        }
    }

    // The test window lies below the row controls that overlap it and covers the two column
    // headings; the controls over the chart and over the command table lie on top.
    void stacking() {
        QWidget* panel5 = control("Panel5");
        QWidget* panel6 = control("Panel6");
        // These are children of Panel5 within the area of Panel6 or overlapping it, so their order
        // among the siblings decides whether they can be seen and clicked.
        for (const char* name :
             {"Edit5", "Edit9", "Edit27", "Edit6", "Edit28", "CheckBox3", "CheckBox8", "CheckBox9",
              "CheckBox10", "Edit29", "Edit30", "Edit31", "BitBtn2", "BitBtn3", "BitBtn4",
              "CheckBox2", "Button33"}) {
            QWidget* w = control(name);
            // The centre is tested, not the edges: edits 28 high at a pitch of 24 cover each
            // other's borders, and a point near an edge could belong to the next row.
            QCOMPARE(shownAt(panel5, centreInParent(w)), w);
        }
        // Label9 and Label10 are not hidden by flag, and everyControl expects them visible. They
        // go unseen because Panel6, which spans 32 to 457 from the top, lies over their place at
        // 64.
        for (const char* covered : {"Label9", "Label10"})
            QCOMPARE(shownAt(panel5, centreInParent(control(covered))), panel6);
        // Children of the window that share their place with a panel or the chart, for instance
        // Button7 over Chart1 and Edit1 over Panel5. If a panel were raised above them, shownAt
        // would return the panel.
        for (const char* name : {"CheckBox13", "Button7", "Edit1", "Edit4", "Edit3", "StaticText10",
                                 "Button2", "Button1", "Button4", "CheckBox1", "Button6",
                                 "Button10", "ComboBox1", "Edit2", "Button5", "Button35"}) {
            QWidget* w = control(name);
            QCOMPARE(shownAt(form, centreInParent(w)), w);
        }
        // The send buttons and interval edits of the test window show through it.
        for (const char* name : {"BitBtn8", "BitBtn5", "BitBtn10", "Edit35", "Edit36"}) {
            QWidget* w = control(name);
            // Searches within Panel6, where these controls are children. It shows that no sibling
            // there covers them.
            QCOMPARE(shownAt(panel6, centreInParent(w)), w);
        }
    }

    // Every value the read rows can show (reply codes 0000 to FFFF, with either decimal
    // separator) is shown whole in its read-out, which reaches to the window's edge. Speeds
    // and frequencies fit in the read-out's own font; currents too long for it are drawn
    // smaller.
    void readOutsShowEveryValueWhole() {
        // One read-out with its conversion, and the widest text found for it. The first loop fills
        // the last two fields and the second loop draws that text.
        struct ReadOut {
            QLabel* label;
            // From a reply code to the number shown. A std::function lets three different
            // conversions stand in one list.
            std::function<double(long long)> value;
            QString longest;
            int longestWidth = 0;
        };
        // The speed is derived from the frequency, so Label15 chains two conversions where the
        // others need one.
        QList<ReadOut> readOuts = {
            {form->Label15,
             [](long long code) { return driveSpeedRpm(driveFrequencyHz(code)); },
             {}},
            {form->Label18, [](long long code) { return driveFrequencyHz(code); }, {}},
            {form->Label23, [](long long code) { return loadCurrentA(code); }, {}},
        };
        // Both separators are tried because they may differ in width, so the widest text can come
        // from either pass.
        for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
            // formatLabelNumber takes no separator as an argument; it is a setting outside the
            // window, which is why it is put back after the loop.
            setDecimalSeparator(separator);
            for (ReadOut& readOut : readOuts) {
                const int room = readOut.label->contentsRect().width();
                // All 65536 codes are tried, since the widest text need not belong to the largest
                // code: a smaller number with more decimals can be longer.
                for (long long code = 0; code <= 0xFFFF; ++code) {
                    const QString text = formatLabelNumber(readOut.value(code));
                    const int width = readOut.label->fontMetrics().horizontalAdvance(text);
                    // Label23 is let through because it may draw a long text smaller. Whether that
                    // works is judged by its pixels further down.
                    if (width > room && readOut.label != form->Label23)
                        QFAIL(qPrintable(QStringLiteral("%1: %2 needs %3 of %4 pixels")
                                             .arg(readOut.label->objectName(), text)
                                             .arg(width)
                                             .arg(room)));
                    // Compares pixels, not the number of characters, as digits and separators may
                    // differ in width. Among texts of equal width the first one found stays.
                    if (width > readOut.longestWidth) {
                        readOut.longest = text;
                        readOut.longestWidth = width;
                    }
                }
            }
        }
        setDecimalSeparator(QLatin1Char('.'));

        for (ReadOut& readOut : readOuts) {
            QLabel* label = readOut.label;
            // QRect::right() is left + width - 1: 1120 + 135 - 1 = 1254, the last pixel column of
            // a window 1255 wide.
            QCOMPARE(label->geometry().right(), form->width() - 1);
            // The longest value drawn: its pixels end inside the read-out, and it is not drawn
            // smaller than it must be.
            label->setText(readOut.longest);
            // Measures what the label really paints, since the font metrics used above say nothing
            // about a text that is drawn smaller.
            const QImage image = label->grab().toImage();
            // Takes the corner pixel as the background, which requires that the text does not
            // reach the corner.
            const QRgb background = image.pixel(0, 0);
            // Start values for an empty picture: if no pixel differs, left stays at the width and
            // right at -1, so drawn becomes negative and the check below fails instead of passing
            // a blank label.
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixel(x, y) != background) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            const int drawn = right - left + 1;
            // The last column must stay background, because ink there could mean a text that was
            // cut off. The drawn width must also reach three quarters of the text's width, or of
            // the label's if the text is wider: a text of 160 in a label of 135 needs 135 * 3 / 4,
            // so at least 102 pixels. That catches a font made needlessly small.
            QVERIFY2(right < image.width() - 1 &&
                         drawn * 4 >= std::min(readOut.longestWidth, image.width()) * 3,
                     qPrintable(QStringLiteral("%1: %2 drawn from %3 to %4 of %5")
                                    .arg(label->objectName(), readOut.longest)
                                    .arg(left)
                                    .arg(right)
                                    .arg(image.width())));
        }
    }

    void focusAndTabOrder() {
        // focusWidget() is null while no window of the program is active, so the window is
        // activated and waited for before the focus is read.
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(QApplication::focusWidget(), control("Button1"));
        QWidget* w = form;
        // Walks the focus chain to the first control that Tab would stop at. Hidden controls and
        // those without tab focus are in the chain too and are passed over. The chain is a ring,
        // so the walk ends at the window again if nothing fits, and the comparison below then
        // fails.
        do {
            w = w->nextInFocusChain();
        } while (w != form && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()));
        QCOMPARE(w, control("Button1"));

        // Space on the focused close button closes the port that is not open: no error.
        control<QCheckBox>("CheckBox1")->setChecked(true);
        // Sends press and release; a button acts on the release of the space bar.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The text at start ends in a blank, as the table of controls has it, and this one does
        // not. The difference proves that the button's handler ran.
        QCOMPARE(control<QLabel>("StaticText14")->text(), QStringLiteral("Версия прошивки"));
        // Ticked just before the key, so the handler must have cleared it.
        QVERIFY(!control<QCheckBox>("CheckBox1")->isChecked());
        QVERIFY(dialogs.errors.isEmpty());
    }

    void startState() {
        QCOMPARE(form->MonitorTickCount, 0);
        QCOMPARE(form->SavedMaxCurrentCommand, QString());
        // On from the start, although no command has been saved yet, as the line above shows.
        QCOMPARE(form->MaxCurrentOverrideActive, true);
        QVERIFY(control<QPushButton>("Button2")->isEnabled());
        QVERIFY(control<QPushButton>("Button1")->isEnabled());
        QVERIFY(control<QPushButton>("Button33")->isEnabled());
        QVERIFY(!form->ComPort1->connected());
        QCOMPARE(form->ComPort1->objectName(), QStringLiteral("ComPort1"));
        QCOMPARE(form->ComDataPacket1->packetSize(), 200);
        // No bytes are waiting in the collector before the port has been opened.
        QCOMPARE(form->ComDataPacket1->buffered(), QByteArray());
        QVERIFY(form->Memo1->lines().isEmpty());
        QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Each timer with its period in milliseconds. All four run from the start, while the port
        // is still closed.
        const QList<QPair<QTimer*, int>> timers = {
            {form->Timer1, 100}, {form->Timer2, 200}, {form->Timer3, 200}, {form->Timer4, 200}};
        for (const auto& [timer, period] : timers) {
            QVERIFY(timer->isActive());
            QCOMPARE(timer->interval(), period);
        }
        auto* list = control<QComboBox>("ComboBox1");
        QVERIFY(list->isEditable());
        QVERIFY(!list->hasFrame());
    }

    // Letters typed into the four edits with the capitals setting become capitals; the
    // program's own texts stay as they are.
    void capitalsWhileTyping() {
        // Edit3 is the counterpart: it lacks the setting, so the same keys must leave small
        // letters there. Each edit starts empty because the window is new for this test.
        for (const char* name : {"Edit1", "Edit18", "Edit19", "Edit26", "Edit3"}) {
            auto* edit = control<QLineEdit>(name);
            edit->setFocus();
            QTest::keyClicks(edit, "ab|");
            // QTest::keyClicks passes characters on as Latin-1, which has no Cyrillic letters. The
            // event is therefore built by hand with no key code, and the line edit inserts the
            // text it carries.
            QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ж"));
            QApplication::sendEvent(edit, &cyrillic);
            // Read from the edit instead of listed again; commandRows pins which edits have the
            // setting.
            const bool capitals = hasCapitals(edit);
            QCOMPARE(edit->text(), capitals ? QStringLiteral("AB|Ж") : QStringLiteral("ab|ж"));
            // setText replaces what was typed. The small letters must survive in an edit with
            // capitals too, so the change may apply to typing but not to texts set by the program.
            edit->setText(QStringLiteral("01.aa|"));
            QCOMPARE(edit->text(), QStringLiteral("01.aa|"));
        }
    }
};

// Creates the QApplication before the test object; widgets cannot be made without one.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
