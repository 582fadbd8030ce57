#pragma once

#include "app/error_display.h"
#include "monitor/value_record.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <initializer_list>

class QAction;
class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class ExchangeLogView;
class ExchangePort;
class PacketCollector;
class StairsLineSeries;

// The controls of one command row, left to right.
struct CommandRow {
    QLabel* caption;     // the command's name, "ВПЕРЁД------->"
    QLineEdit* command;  // the command text
    QLineEdit* reply;    // column " Ок!": the converter's reply code to the last send
    QLineEdit* err;      // column "Err!"
    QCheckBox* cycle;    // repeats the row on its timer while ticked
    QLineEdit* interval; // "T(ms)": the repeat period
    QPushButton* send;   // "Snd"
};

// The configurator's one window. Its controls keep the names they have in the board's
// documentation and the engineers' notes (Button2, Edit19, ...), and its handlers are named
// control plus event. Each handler is defined in the folder of the subsystem that owns it.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The window owns the port; without one it opens the real serial port.
    explicit TForm1(ExchangePort* port = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- Window-wide variables ----
    int MonitorTickCount = 0;
    QString SavedMaxCurrentCommand;
    bool MaxCurrentOverrideActive = true;

    // ---- Group A: port buttons ----
    QFrame* Panel2;
    QPushButton* Button2;
    QPushButton* Button1;

    // ---- Group B: link and version strip ----
    QFrame* Panel3;
    QPushButton* Button4;
    QCheckBox* CheckBox1;
    QPushButton* Button6;
    QPushButton* Button11;
    QLabel* Label12;
    QLabel* StaticText14;

    // ---- Group C: Flash ROM strip ----
    QFrame* Panel4;
    QLabel* Label11;
    QLabel* Label20;
    QPushButton* Button10;

    // ---- Group D: configurations column ----
    QFrame* Panel1;
    QLabel* Label6;
    QComboBox* ComboBox1;
    QPushButton* Button34;
    QLabel* Label5;
    QLineEdit* Edit2;
    QPushButton* Button5;
    QPushButton* Button35;
    QLabel* StaticText12;
    QLabel* StaticText13;

    // ---- Group E: command table and test window ----
    QFrame* Panel5;
    QFrame* Panel6;
    QLabel* Label7;
    QLabel* Label2;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label14;
    QLabel* Label21;
    QCheckBox* CheckBox12;
    QLabel* StaticText11;
    QCheckBox* CheckBox2;
    QPushButton* Button33;
    QLabel* StaticText10;
    // The nine command rows, column by column; commandRow() gives a row's controls.
    // Row captions, rows 1 to 9.
    QLabel *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6,
        *StaticText7, *StaticText8, *StaticText9;
    // Command edits, rows 1 to 9.
    QLineEdit *Edit1, *Edit4, *Edit3, *Edit7, *Edit17, *Edit8, *Edit18, *Edit19, *Edit26;
    // Reply edits (column " Ок!"), rows 1 to 9.
    QLineEdit *Edit5, *Edit9, *Edit10, *Edit20, *Edit11, *Edit12, *Edit21, *Edit22, *Edit27;
    // Err edits (column "Err!"), rows 1 to 9.
    QLineEdit *Edit6, *Edit13, *Edit14, *Edit15, *Edit16, *Edit23, *Edit24, *Edit25, *Edit28;
    // Cycle check boxes, rows 1 to 9.
    QCheckBox *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8, *CheckBox9,
        *CheckBox10, *CheckBox11;
    // Interval edits, rows 1 to 9.
    QLineEdit *Edit29, *Edit32, *Edit33, *Edit34, *Edit35, *Edit30, *Edit31, *Edit36, *Edit37;
    // Send buttons, rows 1 to 9.
    QPushButton *BitBtn2, *BitBtn8, *BitBtn7, *BitBtn6, *BitBtn5, *BitBtn3, *BitBtn4, *BitBtn9,
        *BitBtn10;

    // ---- Group F: monitor column ----
    QLabel* Label13;
    ExchangeLogView* Memo1;
    QLabel* Label17;
    QLabel* Label15;
    QLabel* Label16;
    QLabel* Label18;
    QLabel* Label22;
    QLabel* Label23;
    QChartView* Chart1;
    StairsLineSeries* Series1 = nullptr; // "Current", red
    StairsLineSeries* Series2 = nullptr; // "Hz", yellow
    StairsLineSeries* Series3 = nullptr; // "RPM", lime
    QCheckBox* CheckBox13;
    QPushButton* Button7;
    QPushButton* Button3;
    QPushButton* Button8;
    QPushButton* Button9;
    QLabel* Label26;
    QLabel* Label27;

    // ---- Group G: components without a place on the screen ----
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* Timer3;
    QTimer* Timer4;
    ExchangePort* ComPort1;
    PacketCollector* ComDataPacket1;

    // ---- Handlers: what each does; the steps are in the file named ----

    // Controller link (src/link/link_form.cpp)
    // "Открыть СОМ порт": the port settings dialog, then openPort().
    void Button2Click();
    // "Закрыть СОМ порт": unticks the link-check cycle and the boxes of rows 1, 7 and 8, puts
    // the version text back, closes the port.
    void Button1Click();
    // 200 characters the idle drain took off the port: dropped.
    void ComDataPacket1Packet(const QByteArray& packet);
    // Hidden "Versia": asks "TC" and shows the firmware version.
    void Button11Click();
    // "связь по USB": sends the link-check byte "1"; the board blinks its LEDs.
    void Button4Click();

    // Configurations (src/config/config_form.cpp). Every event of the list loads the
    // selected configuration, as Button34Click; a key does so before it takes effect.
    void ComboBox1Enter();
    void ComboBox1Click();
    void ComboBox1Select();
    void ComboBox1DblClick();
    void ComboBox1KeyDown();
    void ComboBox1KeyPress(); // does nothing
    // Hidden: loads the selected configuration from cfg.ini into the nine command edits.
    void Button34Click();
    // "Создать новую конигурацию": stores the nine edits under the name typed in Edit2.
    void Button5Click();
    // "Сохранить в cfg.ini": stores the nine edits into the selected configuration.
    void Button35Click();

    // Command console (src/console/console_form.cpp)
    // Rows 1 and 2: a click into the command edit, entering it and leaving it put its text
    // into capitals.
    void Edit1Click();
    void Edit1Enter();
    void Edit1Exit();
    void Edit4Click();
    void Edit4Enter();
    void Edit4Exit();
    // Row 1 "Snd" (link check): "TS" and the row's command; the reply code into Edit5.
    void BitBtn2Click();
    // Row 6 "Snd" (read frequency): the frequency and speed read-outs from the reply code.
    void BitBtn3Click();
    // Row 7 "Snd" (read current): the load-current read-out from the reply code.
    void BitBtn4Click();
    // The repeats of rows 1, 6 and 7: each tick re-reads the row's interval and sends the
    // row while its box is ticked.
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    // The test window's "Snd" of rows 5 (set frequency), 4 (stop), 3 (backward), 2
    // (forward), 8 (maximum current) and 9 (alarm reset): the reply code into the row.
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();

    // Controller memory (src/memory/memory_form.cpp)
    // "Прочитать FlashROM": the nine stored commands, "R1" to "R9", into the nine edits.
    void Button10Click();
    // "Записать конфигурацию в контроллер": the nine edits into the board, ten writes.
    void Button33Click();
    // "Адрес ProfiBus DP": "A", the board's station address into Label12.
    void Button6Click();

    // Live monitor (src/monitor/monitor_form.cpp, periodic_tick_form.cpp)
    // Hidden: a telemetry read of 4 characters into the log; "OK!" for a status frame.
    void Button8Click();
    // Hidden: a telemetry read; an H frame's frequency and current onto the chart.
    void Button9Click();
    // Hidden: a chart point from the frequency and current read-outs.
    void Button3Click();
    // "Сброс": clears the chart.
    void Button7Click();
    // The 100 ms tick: the two telemetry reads, the chart, the link-check cycle, the guard
    // of the board write and the hand-set maximum current of the converter.
    void Timer1Timer();

    // ---- Shared by the board operations ----
    // The message box that every board operation shows instead of its work while the
    // port is closed.
    void showNotConnectedWarning();
    // The open button's steps after its settings dialog: open the port with its present
    // settings, ask the board's version, switch the two port buttons over.
    void openPort();
    // The message box for an operation that got not a single character back from the board;
    // `more` says what that means for the operation.
    void showSilentBoardMessage(const QString& more = QString());
    // Paints the exchange log and the given controls at once, in the middle of a long board
    // operation, so that the user sees each reply arrive. Only painting happens: no input,
    // timer or other event is processed, so nothing else runs in between.
    void paintProgress(std::initializer_list<QWidget*> changed = {});
    // Appends one line to the exchange log: a reply of the board exactly as read.
    void appendLog(const QByteArray& reply);
    // The record of the drive's values, started and stopped from the chart's menu
    // (src/monitor/value_recording_form.cpp): each value the window decodes goes into it while it
    // runs; closing the port ends it.
    void recordValues(const QString& source, const ValueRecord::Values& values);
    void stopRecording();
    // The controls of command row 1 to 9, top to bottom: the order in which the board
    // numbers its stored commands. One table in tform1_layout.cpp says which control
    // belongs to which row.
    CommandRow commandRow(int row) const;
    // The command edit of command row 1 to 9.
    QLineEdit* commandEdit(int row) const;
    // Whether a focus-in event of a control is an entry into it, as the engineer sees it.
    // The drop-down list's popup gives the focus back, and so does the window when it
    // becomes active again: no entry. But a click on another control in a window that was
    // not active comes as such a return too (the press only records the control, the focus
    // follows with the activation), and that is an entry.
    bool isFocusEntry(const QWidget* control, const QEvent* focusIn) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    bool m_versionQueryGotNothing = false;

    // The layout, one builder per group of controls (tform1_layout.cpp).
    void buildLayout();
    void buildPortButtons();
    void buildLinkStrip();
    void buildFlashStrip();
    void buildConfigurationsColumn();
    void buildCommandTable();
    void buildCommandRow(int row);
    void buildMonitorColumn();
    QRect inTestWindow(const QRect& place) const;
    // Moves the window left and up just as far as it runs off its screen's available area.
    void keepOnScreen();
    QChart* buildChart();       // src/monitor: the chart with its axes and series
    void setupChart();          // src/monitor: Chart1's look and menu
    void setupValueRecording(); // src/monitor
    void startRecording();
    void fillConfigurationList(); // start-up fill, src/config

    // Binds control events to handlers; each subsystem binds its own.
    void wireLink();
    void wireConfig();
    void wireConsole();
    void wireMemory();
    void wireMonitor();

    // Connects a signal to a handler through the error display.
    template <typename Sender, typename Signal>
    void bind(Sender* sender, Signal signal, void (TForm1::*handler)()) {
        connect(sender, signal, this, [this, handler] { runHandler([&] { (this->*handler)(); }); });
    }

    // The control that had the focus when the window last stopped being active.
    QPointer<QWidget> m_focusWhenLeft;
    // Whether the window has been placed on its screen with its frame.
    bool m_placedWithFrame = false;
    // Whether the nine command edits have held the selected configuration's texts since it
    // was selected: loaded, created or saved. A save into one they never held asks first.
    bool m_selectionHeld = false;
    // The chart menu's two entries of the value record, and the record.
    QAction* m_recordStart = nullptr;
    QAction* m_recordStop = nullptr;
    ValueRecord m_valueRecord;
};

// Where a window's frame goes on a screen: where it is when it fits the available area,
// else moved left and up just enough to fit, and to the area's top-left corner where the
// area is smaller than the frame.
QPoint windowPlaceOnScreen(const QRect& frame, const QRect& available);
