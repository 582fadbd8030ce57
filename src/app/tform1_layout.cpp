// The window's layout: every control with its place, text, look and stacking. Controls
// created later lie on top of earlier siblings, so panels come before what lies on them.

#include "app/capitals.h"
#include "app/tform1.h"
#include "app/win_colors.h"
#include "monitor/exchange_log_view.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

using namespace WinColor;

// Font colour, and the background where one is given. Text fields take the background
// inside their frame; every other control fills its whole place with it.
void setColors(QWidget* w, const QColor& fg, const QColor& bg = QColor()) {
    setFontColor(w, fg);
    if (!bg.isValid())
        return;
    QPalette pal = w->palette();
    const bool textField = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w);
    if (textField) {
        pal.setColor(QPalette::Base, bg);
        // The frame is drawn from the window colour: keep it light, as a sunken edge shows
        // on the black table.
        pal.setColor(QPalette::Window, QColor(240, 240, 240));
    } else {
        pal.setColor(QPalette::Window, bg);
        pal.setColor(QPalette::Button, bg);
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

void setBackground(QWidget* w, const QColor& bg) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, bg);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void setFontSpec(QWidget* w, int pointSize, bool bold) {
    QFont f = w->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    w->setFont(f);
}

template <typename W> W* place(W* w, const char* name, const QRect& geometry) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QFrame* makePanel(QWidget* parent, const char* name, const QRect& geometry, const QColor& bg) {
    auto* panel = place(new QFrame(parent), name, geometry);
    setBackground(panel, bg);
    return panel;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text) {
    return place(new QPushButton(text, parent), name, geometry);
}

// A label sizes itself to its text unless the layout gives it a size.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* label = place(new QLabel(text, parent), name, geometry);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A label without a size of its own takes the size of its text once its font is set.
QLabel* makeAutoLabel(QWidget* parent, const char* name, const QPoint& at, const QString& text) {
    auto* label = makeLabel(parent, name, QRect(at, QSize(1, 1)), text);
    label->setProperty("autoSize", true);
    return label;
}

QLabel* makeStaticText(QWidget* parent, const char* name, const QRect& geometry,
                       const QString& text, bool framed) {
    auto* staticText = makeLabel(parent, name, geometry, text);
    staticText->setWordWrap(true);
    staticText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (framed) {
        staticText->setFrameShape(QFrame::Box);
        staticText->setLineWidth(1);
    }
    return staticText;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QRect& geometry,
                    const QString& text = QString()) {
    auto* edit = place(new QLineEdit(parent), name, geometry);
    edit->setText(text);
    return edit;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text = QString()) {
    return place(new QCheckBox(text, parent), name, geometry);
}

// The ring around the control that has the keyboard focus: a white line inside a black
// one, so that one of the two stands out on every colour of the window (the black table,
// the blue panels, the grey buttons, the yellow, green and red fields). It lies outside the
// control, over its neighbours, and lets every click through.
class FocusFrame : public QWidget {
public:
    static constexpr int kWidth = 2;

    explicit FocusFrame(QWidget* window) : QWidget(window), m_window(window) {
        setObjectName(QStringLiteral("FocusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { follow(now); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QColor(0, 0, 0));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(QColor(255, 255, 255));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }

private:
    // Buttons, check boxes, the edits and the list; the list's own field counts as the list.
    static QWidget* framed(QWidget* focused) {
        if (!focused)
            return nullptr;
        if (auto* list = qobject_cast<QComboBox*>(focused->parentWidget()))
            return list;
        const bool framedKind =
            qobject_cast<QAbstractButton*>(focused) || qobject_cast<QLineEdit*>(focused) ||
            qobject_cast<QComboBox*>(focused) || qobject_cast<QPlainTextEdit*>(focused);
        return framedKind ? focused : nullptr;
    }

    void follow(QWidget* focused) {
        QWidget* control = framed(focused);
        if (!control || control->window() != m_window || !control->parentWidget()) {
            hide();
            return;
        }
        if (parentWidget() != control->parentWidget())
            setParent(control->parentWidget());
        setGeometry(control->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth));
        setMask(QRegion(rect()).subtracted(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth)));
        raise();
        show();
    }

    QWidget* m_window;
};

// A read-out: its value in the label's font where it fits, else in the largest smaller size
// that fits, so that a value is never cut. Every speed and frequency fits in 12 points bold
// up to the window's edge; a current with fifteen significant digits (3.15054945054945,
// 0.000549450549450549) needs up to 173 pixels of the 135 there are.
class ReadOutLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        const QRect room = contentsRect();
        QFont shown = font();
        if (QFontMetrics(shown).horizontalAdvance(text()) <= room.width()) {
            QLabel::paintEvent(event);
            return;
        }
        while (shown.pointSizeF() > 4 &&
               QFontMetrics(shown).horizontalAdvance(text()) > room.width())
            shown.setPointSizeF(shown.pointSizeF() - 0.5);
        QPainter painter(this);
        painter.setFont(shown);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room, int(alignment()), text());
    }
};

void fitLabels(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->property("autoSize").toBool())
            label->adjustSize();
    }
}

} // namespace

void TForm1::buildLayout() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Изделие Vantrel (конфигуратор)"));
    const QSize client(1255, 625);
    setFixedSize(client);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    move(242, 108);
    keepOnScreen();
    setBackground(this, black);
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));

    // ---- Group A: port buttons. Button1 comes first in the tab order. ----
    Panel2 = makePanel(this, "Panel2", {8, 8, 233, 81}, hotLight);
    Button1 = makeButton(this, "Button1", {16, 56, 161, 25}, QStringLiteral("Закрыть СОМ порт"));
    Button2 = makeButton(this, "Button2", {16, 16, 161, 25}, QStringLiteral("Открыть СОМ порт"));

    // ---- Group B: link and version strip ----
    Panel3 = makePanel(this, "Panel3", {248, 8, 721, 81}, hotLight);
    Label12 = makeAutoLabel(Panel3, "Label12", {176, 48}, QStringLiteral("!!!"));
    setColors(Label12, lime);
    setFontSpec(Label12, 14, true);
    StaticText14 = makeStaticText(Panel3, "StaticText14", {408, 8, 249, 65},
                                  QStringLiteral("Версия прошивки "), false);
    setColors(StaticText14, skyBlue);
    setFontSpec(StaticText14, 10, true);
    Button4 = makeButton(this, "Button4", {256, 16, 209, 25},
                         QStringLiteral("связь по USB (светодиоды на плате)"));
    CheckBox1 = makeCheckBox(this, "CheckBox1", {472, 24, 49, 17}, QStringLiteral("цикл"));
    setColors(CheckBox1, lime, hotLight);
    Button6 = makeButton(this, "Button6", {256, 56, 153, 25}, QStringLiteral("Адрес ProfiBus DP"));
    Button11 = makeButton(this, "Button11", {464, 56, 75, 25}, QStringLiteral("Versia"));
    Button11->hide();

    // ---- Group C: Flash ROM strip ----
    Panel4 = makePanel(this, "Panel4", {248, 96, 721, 49}, lime);
    Label11 = makeAutoLabel(Panel4, "Label11", {144, 8},
                            QStringLiteral("читает записанные значения из ROM программы "
                                           "контроллера"));
    setColors(Label11, green);
    setFontSpec(Label11, 10, true);
    Label20 = makeLabel(Panel4, "Label20", {144, 24, 193, 17}, QString(38, QLatin1Char('.')));
    setColors(Label20, navy, green);
    setFontSpec(Label20, 12, true);
    Button10 =
        makeButton(this, "Button10", {257, 104, 128, 33}, QStringLiteral("Прочитать FlashROM"));

    // ---- Group D: configurations column ----
    Panel1 = makePanel(this, "Panel1", {8, 96, 233, 521}, hotLight);
    Label6 = makeAutoLabel(Panel1, "Label6", {16, 8}, QStringLiteral("данные из файла cfg.ini"));
    setColors(Label6, white);
    setFontSpec(Label6, 12, true);
    Label5 = makeAutoLabel(Panel1, "Label5", {8, 88}, QStringLiteral("новое имя конфигурации"));
    setColors(Label5, white);
    setFontSpec(Label5, 12, true);
    StaticText12 = makeStaticText(
        Panel1, "StaticText12", {8, 240, 217, 153},
        QStringLiteral("Перед программированием контроллера установите JP4  и JP2 или JP3  для  "
                       "сохранения данной конфигурации. После программирования  снемите JP4 и "
                       "оставте JP2 или JP3  куда  была записана  конфигурация.   "),
        true);
    setColors(StaticText12, lime, blue);
    setFontSpec(StaticText12, 10, true);
    StaticText13 = makeStaticText(
        Panel1, "StaticText13", {8, 392, 217, 113},
        QStringLiteral("JP1 не конфигурировать  т.к. он прошит один раз и только для работы с      "
                       "          ВЕСПЕР Е3-9100 .                но можно тестировать в окне "
                       "\"TEST\""),
        true);
    setColors(StaticText13, lime, blue);
    setFontSpec(StaticText13, 10, true);
    ComboBox1 = place(new QComboBox(this), "ComboBox1", {24, 128, 209, 21});
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setFrame(false);
    setColors(ComboBox1, lime, black);
    Button34 =
        makeButton(this, "Button34", {24, 160, 209, 25}, QStringLiteral("Прочитать конфигугацию"));
    Button34->hide();
    Edit2 = makeEdit(this, "Edit2", {16, 208, 217, 32});
    setColors(Edit2, red, black);
    setFontSpec(Edit2, 14, true);
    Button5 = makeButton(this, "Button5", {16, 248, 217, 33},
                         QStringLiteral("Создать новую конигурацию"));
    Button35 =
        makeButton(this, "Button35", {16, 304, 217, 25}, QStringLiteral("Сохранить в cfg.ini"));
    setColors(Button35, lime);
    setFontSpec(Button35, 10, true);

    // ---- Group E: command table. Labels lie lowest, then the test window Panel6, then
    // every other control of the table, so the row controls stand over the test window. ----
    Panel5 = makePanel(this, "Panel5", {248, 152, 721, 465}, black);
    Label7 = makeAutoLabel(Panel5, "Label7", {8, 8},
                           QStringLiteral("Пакет должен содержать чётное количество байт и "
                                          "заканчиваться символом \" | \" =>0x7C"));
    setColors(Label7, lime);
    Label2 = makeAutoLabel(Panel5, "Label2", {8, 24},
                           QStringLiteral("максимальное количество байт в команде не должно "
                                          "превышать 10  без \"|\""));
    setColors(Label2, lime);
    Label8 = makeLabel(Panel5, "Label8", {32, 64, 409, 20}, QStringLiteral("команды"));
    setColors(Label8, lime, hotLight);
    setFontSpec(Label8, 12, true);
    Label9 = makeAutoLabel(Panel5, "Label9", {472, 64}, QStringLiteral(" Ок!"));
    Label10 = makeAutoLabel(Panel5, "Label10", {528, 64}, QStringLiteral("Err!"));
    for (QLabel* heading : {Label9, Label10}) {
        setColors(heading, lime);
        setFontSpec(heading, 12, true);
    }

    Panel6 = makePanel(Panel5, "Panel6", {456, 32, 257, 425}, black);
    Panel6->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel6->setLineWidth(2);
    // Places inside the test window count from its inner area, inside the frame.
    const int inner = Panel6->frameWidth();
    auto inPanel6 = [inner](int x, int y, int w, int h) {
        return QRect(x + inner, y + inner, w, h);
    };
    Label14 =
        makeLabel(Panel6, "Label14", inPanel6(76, 8, 101, 17), QStringLiteral("ОКНО   \"TEST\""));
    Label21 = makeLabel(Panel6, "Label21", inPanel6(116, 32, 81, 17), QStringLiteral("T(ms) Send"));
    for (QLabel* heading : {Label14, Label21}) {
        setColors(heading, lime);
        setFontSpec(heading, 9, true);
    }

    // The nine command rows, top to bottom.
    struct Row {
        QLabel* TForm1::*caption;
        const char* captionName;
        const char* captionText;
        QLineEdit* TForm1::*command;
        const char* commandName;
        bool capitals;
        QLineEdit* TForm1::*reply;
        const char* replyName;
        QLineEdit* TForm1::*err;
        const char* errName;
        QCheckBox* TForm1::*cycle;
        const char* cycleName;
        bool cycleShown;
        QLineEdit* TForm1::*interval;
        const char* intervalName;
        bool intervalShown;
        QPushButton* TForm1::*send;
        const char* sendName;
        int sendTopOnPanel6; // -1: the send button stands on the table itself
    };
#define M(member) &TForm1::member, #member
    const Row rows[] = {
        {M(StaticText1), "ПРОВЕРКИ СВЯЗИ <------------------", M(Edit1), true, M(Edit5), M(Edit6),
         M(CheckBox3), true, M(Edit29), true, M(BitBtn2), -1},
        {M(StaticText2), "ВПЕРЁД---------------------------------->", M(Edit4), false, M(Edit9),
         M(Edit13), M(CheckBox4), false, M(Edit32), false, M(BitBtn8), 78},
        {M(StaticText3), "НАЗАД------------------------------------>", M(Edit3), false, M(Edit10),
         M(Edit14), M(CheckBox5), false, M(Edit33), false, M(BitBtn7), 104},
        {M(StaticText4), "СТОП--------------------------------------->", M(Edit7), false, M(Edit20),
         M(Edit15), M(CheckBox6), false, M(Edit34), false, M(BitBtn6), 128},
        {M(StaticText5), "УСТ. ЧАСТОТУ------------------------>", M(Edit17), false, M(Edit11),
         M(Edit16), M(CheckBox7), false, M(Edit35), true, M(BitBtn5), 152},
        {M(StaticText6), "ЧИТАТЬ. ЧАСТОТУ<------------------", M(Edit8), false, M(Edit12),
         M(Edit23), M(CheckBox8), true, M(Edit30), true, M(BitBtn3), -1},
        {M(StaticText7), "ЧИТАТЬ.ТОК<---------------------------", M(Edit18), true, M(Edit21),
         M(Edit24), M(CheckBox9), true, M(Edit31), true, M(BitBtn4), -1},
        {M(StaticText8), "МАХ ТОК ЧАСТОТНИКА<-----------", M(Edit19), true, M(Edit22), M(Edit25),
         M(CheckBox10), true, M(Edit36), true, M(BitBtn9), 224},
        {M(StaticText9), "СБРОС ALARM ------------------------->", M(Edit26), true, M(Edit27),
         M(Edit28), M(CheckBox11), false, M(Edit37), false, M(BitBtn10), 248},
    };
#undef M
    // Send buttons of the three cycle rows stand on the table, at these tops.
    const int tableSendTop[] = {88, 0, 0, 0, 0, 210, 234, 0, 0};

    for (int r = 0; r < 9; ++r) {
        const Row& row = rows[r];
        const int top = 88 + 24 * r;
        const int captionHeight = r >= 7 ? 30 : 25;

        QLabel* caption = makeStaticText(Panel5, row.captionName, {32, top, 209, captionHeight},
                                         QString::fromUtf8(row.captionText), true);
        setColors(caption, lime, black);
        setFontSpec(caption, 8, true);
        this->*row.caption = caption;

        // The first three command edits belong to the window and lie over the table.
        QLineEdit* command = r < 3
                                 ? makeEdit(this, row.commandName, {248 + 248, 152 + top, 193, 28})
                                 : makeEdit(Panel5, row.commandName, {248, top, 193, 28});
        setColors(command, yellow, black);
        setFontSpec(command, 12, true);
        if (row.capitals)
            setCapitals(command);
        this->*row.command = command;

        QLineEdit* reply =
            makeEdit(Panel5, row.replyName, {464, top, 57, 28}, QStringLiteral("00"));
        setColors(reply, lime, black);
        setFontSpec(reply, 12, true);
        this->*row.reply = reply;

        QLineEdit* err = makeEdit(Panel5, row.errName, {520, top, 49, 28}, QStringLiteral("FF"));
        setColors(err, red, black);
        setFontSpec(err, 12, true);
        this->*row.err = err;

        QCheckBox* cycle = makeCheckBox(Panel5, row.cycleName, {576, top, 17, 17});
        cycle->setVisible(row.cycleShown);
        this->*row.cycle = cycle;

        // Interval edits of rows 3, 4, 5, 8 and 9 belong to the test window.
        const bool intervalOnPanel6 = r == 2 || r == 3 || r == 4 || r == 7 || r == 8;
        QLineEdit* interval =
            intervalOnPanel6
                ? makeEdit(Panel6, row.intervalName, inPanel6(142, top - 34, 49, 17), "500")
                : makeEdit(Panel5, row.intervalName, {600, top, 49, 17}, "500");
        interval->setFrame(false);
        setColors(interval, black, green);
        setFontSpec(interval, 8, true);
        interval->setVisible(row.intervalShown);
        this->*row.interval = interval;

        QPushButton* send =
            row.sendTopOnPanel6 >= 0
                ? makeButton(Panel6, row.sendName, inPanel6(206, row.sendTopOnPanel6, 41, 17),
                             "Snd")
                : makeButton(Panel5, row.sendName, {664, tableSendTop[r], 41, 17}, "Snd");
        setColors(send, red);
        setFontSpec(send, 10, true);
        this->*row.send = send;
    }

    CheckBox12 = makeCheckBox(Panel5, "CheckBox12", {8, 256, 17, 17});
    StaticText11 = makeStaticText(
        Panel5, "StaticText11", {32, 320, 409, 129},
        QStringLiteral("Если нет команды \"МАХ ТОК ЧАСТОТНИКА\"  можно установить в ручную, надо  "
                       "записать  его в  3-й байт в hex-формате  и  сохранить в конфигурации. Это  "
                       "надо для расчёта тока  нагрузки  который будет отсылаться в ответе по "
                       "PROFIBUS DP.  Слева отметить  чекбокс."),
        true);
    setColors(StaticText11, red, black);
    setFontSpec(StaticText11, 10, true);
    CheckBox2 = makeCheckBox(Panel5, "CheckBox2", {464, 376, 129, 17},
                             QStringLiteral("Записать в FlashROM"));
    setColors(CheckBox2, red, yellow);
    Button33 = makeButton(Panel5, "Button33", {464, 400, 241, 41},
                          QStringLiteral("Записать конфигурацию в контроллер"));
    setFontSpec(Button33, 8, true);
    StaticText10 = makeStaticText(this, "StaticText10", {712, 464, 193, 57},
                                  QStringLiteral("проверить команды до записи в контроллер.     "
                                                 "            запись происходит сразу всех 9-ти  "
                                                 "  команд в память "),
                                  true);
    setColors(StaticText10, lime, black);
    setFontSpec(StaticText10, 8, true);

    // ---- Group F: monitor column ----
    Label13 =
        makeLabel(this, "Label13", {976, 8, 273, 20}, QStringLiteral("обмен USB <---> Vantrel"));
    setColors(Label13, yellow, hotLight);
    setFontSpec(Label13, 12, true);
    Memo1 = place(new ExchangeLogView(this), "Memo1", {976, 32, 273, 113});
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setColors(Memo1, lime, black);
    setFontSpec(Memo1, 8, true);

    struct ReadOut {
        QLabel* TForm1::*caption;
        const char* captionName;
        QRect captionPlace;
        const char* captionText;
        QLabel* TForm1::*value;
        const char* valueName;
        QRect valuePlace;
        QColor valueColor;
    };
#define M(member) &TForm1::member, #member
    // The values reach to the window's edge: 65 pixels would cut a speed such as 39320.99992
    // or a current such as 3.15054945054945.
    const int valueWidth = client.width() - 1120;
    const ReadOut readOuts[] = {
        {M(Label17), {1032, 184, 81, 21}, "ОБ/МИН:", M(Label15), {1120, 184, valueWidth, 21}, lime},
        {M(Label16),
         {976, 208, 137, 21},
         "ЧАСТОТА (Hz):",
         M(Label18),
         {1120, 208, valueWidth, 21},
         yellow},
        {M(Label22),
         {984, 232, 129, 21},
         "ТОК НАГР (A):",
         M(Label23),
         {1120, 232, valueWidth, 21},
         red},
    };
#undef M
    for (const ReadOut& r : readOuts) {
        QLabel* caption =
            makeLabel(this, r.captionName, r.captionPlace, QString::fromUtf8(r.captionText));
        setColors(caption, lime);
        setFontSpec(caption, 12, true);
        this->*r.caption = caption;
        QLabel* value =
            place(new ReadOutLabel(QStringLiteral("0"), this), r.valueName, r.valuePlace);
        value->setTextFormat(Qt::PlainText);
        setColors(value, r.valueColor, black);
        setFontSpec(value, 12, true);
        this->*r.value = value;
    }

    Chart1 = place(new QChartView(this), "Chart1", {976, 272, 273, 209});
    setupChart();
    CheckBox13 = makeCheckBox(this, "CheckBox13", {992, 440, 177, 17},
                              QStringLiteral("масштаб  \"Y\"=1А  (50A/10) "));
    setColors(CheckBox13, black, red);
    setFontSpec(CheckBox13, 6, true);
    Button7 = makeButton(this, "Button7", {992, 456, 51, 17}, QStringLiteral("Сброс"));
    Button3 = makeButton(this, "Button3", {992, 520, 75, 25}, QStringLiteral("Button3"));
    Button8 = makeButton(this, "Button8", {992, 552, 75, 25}, QStringLiteral("Button8"));
    Button9 = makeButton(this, "Button9", {992, 584, 75, 25}, QStringLiteral("Button9"));
    for (QPushButton* hidden : {Button3, Button8, Button9})
        hidden->hide();
    Label26 = makeAutoLabel(this, "Label26", {1088, 560}, QStringLiteral("Label26"));
    Label27 = makeAutoLabel(this, "Label27", {1088, 584}, QStringLiteral("Label27"));
    for (QLabel* hidden : {Label26, Label27}) {
        setColors(hidden, yellow);
        hidden->hide();
    }

    new FocusFrame(this);

    fitLabels(this);
    // The address label shows whatever the board answers; room for it up to the version text.
    Label12->resize(StaticText14->x() - Label12->x(), Label12->height());
}

QPoint windowPlaceOnScreen(const QRect& frame, const QRect& available) {
    const auto fit = [](int start, int length, int first, int last) {
        return std::max(std::min(start, last - length + 1), first);
    };
    return {fit(frame.x(), frame.width(), available.left(), available.right()),
            fit(frame.y(), frame.height(), available.top(), available.bottom())};
}

void TForm1::keepOnScreen() {
    const QScreen* where = screen();
    if (!where)
        return;
    const QPoint place = windowPlaceOnScreen(frameGeometry(), where->availableGeometry());
    if (place != pos())
        move(place);
}
