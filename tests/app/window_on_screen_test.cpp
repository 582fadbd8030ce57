// The window on screens of every size: where it is placed, and that it lies whole on a
// 1366 x 768 laptop screen.

#include "app/tform1.h"
#include "dialog_recorder.h"
#include "scripted_port.h"

#include <QScreen>
#include <QTest>

class WindowOnScreenTest : public QObject {
    Q_OBJECT

    DialogRecorder dialogs;

private slots:
    // Frames of the window's fixed size (1255 x 625 and a frame of 4 + 4 by 26 + 4 pixels)
    // on available areas of several screens.
    void place_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        const QRect window(242, 108, 1255, 625);
        const QRect framed(242, 108, 1263, 655);
        QTest::newRow("desktop: stays") << window << QRect(0, 0, 1920, 1050) << QPoint(242, 108);
        QTest::newRow("just fits: stays")
            << window << QRect(0, 0, 242 + 1255, 108 + 625) << QPoint(242, 108);
        QTest::newRow("laptop: left only") << window << QRect(0, 0, 1366, 768) << QPoint(111, 108);
        QTest::newRow("laptop with a panel below: left and up")
            << framed << QRect(0, 0, 1366, 740) << QPoint(103, 85);
        QTest::newRow("panel above the window's place: below it")
            << framed << QRect(0, 150, 1920, 930) << QPoint(242, 150);
        QTest::newRow("panels on two sides: left and up")
            << framed << QRect(60, 40, 1306, 700) << QPoint(103, 85);
        QTest::newRow("second screen to the right")
            << QRect(1920 + 242, 108, 1263, 655) << QRect(1920, 0, 1366, 740)
            << QPoint(1920 + 103, 85);
        QTest::newRow("smaller than the window: top-left corner")
            << framed << QRect(0, 24, 1024, 576) << QPoint(0, 24);
        QTest::newRow("narrower only") << window << QRect(0, 0, 1024, 900) << QPoint(0, 108);
    }
    void place() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        QCOMPARE(windowPlaceOnScreen(frame, available), place);
    }

    // This test runs on a 1366 x 768 screen (laptop_screen.json): the window comes up moved
    // left just enough, the read-outs and the log at the right edge of the screen.
    void laptopScreen() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->availableGeometry(), QRect(0, 0, 1366, 768));
        TForm1 form(new ScriptedPort);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Its frame (the window manager's, here 2 pixels on each side) at the screen's edge.
        QCOMPARE(form.frameGeometry().right(), 1365);
        QCOMPARE(form.pos().y(), 108);
        QCOMPARE(form.size(), QSize(1255, 625));
        QVERIFY(screen->availableGeometry().contains(form.frameGeometry()));
    }
};

QTEST_MAIN(WindowOnScreenTest)
#include "window_on_screen_test.moc"
