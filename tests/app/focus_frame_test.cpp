// The frame that shows which control has the keyboard focus: around buttons, check boxes,
// edits and the list, readable on the colours each of them stands on.

#include "app/tform1.h"
#include "dialog_recorder.h"
#include "scripted_port.h"
#include "window_timers.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

int luminance(QRgb pixel) {
    return qGray(pixel);
}

// The points of the two lines of a ring of width 2 around rect: the outer line first.
QList<QPoint> ringPoints(const QRect& rect) {
    QList<QPoint> points;
    for (int line = 1; line <= 2; ++line) {
        const QRect r = rect.adjusted(-line, -line, line, line);
        for (int x = r.left(); x <= r.right(); ++x)
            points << QPoint(x, r.top()) << QPoint(x, r.bottom());
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            points << QPoint(r.left(), y) << QPoint(r.right(), y);
    }
    return points;
}

} // namespace

class FocusFrameTest : public QObject {
    Q_OBJECT

    DialogRecorder dialogs;
    TForm1* form = nullptr;

    QImage withFocusOn(QWidget* control) {
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        return form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void init() {
        form = new TForm1(new ScriptedPort);
        // Nothing but the focus changes what the window shows.
        stopTimers(*form);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
    }
    void cleanup() {
        delete form;
        form = nullptr;
    }

    void shownAroundTheFocusedControl_data() {
        QTest::addColumn<QString>("name");
        // On the blue panels, the black table, the lime strip, the yellow and green fields.
        for (const char* name :
             {"Button1", "Button35", "Button10", "BitBtn2", "BitBtn8", "CheckBox1", "CheckBox3",
              "CheckBox2", "Edit2", "Edit1", "Edit17", "Edit29", "Edit35", "ComboBox1", "Memo1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void shownAroundTheFocusedControl() {
        QFETCH(QString, name);
        auto* control = form->findChild<QWidget*>(name);
        QVERIFY(control);
        const QImage without = withFocusOn(form->Button7);
        const QImage with = withFocusOn(control);
        QCOMPARE(QApplication::focusWidget(), control);

        // Along the ring, one of its two lines stands out from what lies there without it:
        // nearly half of the ring's points change by a clear step of brightness.
        const QRect place(control->mapTo(form, QPoint(0, 0)), control->size());
        const QList<QPoint> ring = ringPoints(place);
        int standingOut = 0;
        for (const QPoint& p : ring) {
            if (std::abs(luminance(with.pixel(p)) - luminance(without.pixel(p))) >= 100)
                ++standingOut;
        }
        QVERIFY2(standingOut * 100 >= ring.size() * 45,
                 qPrintable(QStringLiteral("%1 of %2 points").arg(standingOut).arg(ring.size())));

        // Moved on, the frame leaves the control.
        const QImage after = withFocusOn(form->Button7);
        for (const QPoint& p : ring)
            QCOMPARE(after.pixel(p), without.pixel(p));
    }

    // The frame lets every click through to what lies under it.
    void clicksGoThrough() {
        withFocusOn(form->Edit1);
        auto* frame = form->findChild<QWidget*>(QStringLiteral("FocusFrame"));
        QVERIFY(frame);
        const QPoint onRing = form->Edit1->geometry().topLeft() + QPoint(-1, 10);
        QVERIFY(frame->isVisible());
        QVERIFY(frame->geometry().contains(frame->parentWidget()->mapFrom(form, onRing)));
        QCOMPARE(form->childAt(onRing), form->Panel5);
    }

    void hiddenWhileTheWindowIsNotActive() {
        withFocusOn(form->Edit2);
        auto* frame = form->findChild<QWidget*>(QStringLiteral("FocusFrame"));
        QVERIFY(frame);
        QVERIFY(frame->isVisible());
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!frame->isVisible());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY(frame->isVisible());
    }
};

QTEST_MAIN(FocusFrameTest)
#include "focus_frame_test.moc"
