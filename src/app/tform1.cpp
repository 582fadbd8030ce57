/*
 * Assembles the main window and tracks its focus and activation. The constructor builds the
 * layout, then the port, the packet collector and the timers, and only then runs the wire
 * functions and starts the timers. changeEvent() remembers the control that had the focus when the
 * window was left, and isFocusEntry() uses it to tell a real entry into a control from a mere
 * return to the window.
 */
#include "app/tform1.h"

#include "app/dialogs.h"
#include "app/event_hook.h"
#include "base/cp1251.h"
#include "link/packet_collector.h"
#include "link/port_by_name.h"
#include "monitor/exchange_log_view.h"

#include <QFocusEvent>
#include <QPushButton>
#include <QTimer>

TForm1* Form1 = nullptr;

TForm1::TForm1(ExchangePort* port, QWidget* parent) : QWidget(parent) {
    buildLayout();

    ComPort1 = port ? port : new PortByName;
    // The window owns the port from here on, whether it was passed in or made here, so the caller
    // must not delete it.
    ComPort1->setParent(this);
    ComPort1->setObjectName(QStringLiteral("ComPort1"));
    ComDataPacket1 = new PacketCollector(200, this);
    ComDataPacket1->setObjectName(QStringLiteral("ComDataPacket1"));

    auto makeTimer = [this](const char* name, int periodMs) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(periodMs);
        return timer;
    };
    Timer1 = makeTimer("Timer1", 100);
    Timer2 = makeTimer("Timer2", 200);
    Timer3 = makeTimer("Timer3", 200);
    Timer4 = makeTimer("Timer4", 200);

    wireLink();
    wireConfig();
    wireConsole();
    wireMemory();
    wireMonitor();

    for (QTimer* timer : {Timer1, Timer2, Timer3, Timer4})
        timer->start();

    fillConfigurationList();
    Button1->setFocus();
    // Set last: code that runs during construction still finds the earlier value in Form1.
    Form1 = this;
}

TForm1::~TForm1() {
    unhookEvents(this);
    // A form built later may have taken over the pointer, which must then stay.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::showNotConnectedWarning() {
    Dialogs::current().showMessage(
        QStringLiteral("USB связь не установлена! откройте для связи соответствующий  СОМ порт"));
}

// repaint() draws at once, where update() would wait for the event loop, so progress shows even
// while a handler is still running.
void TForm1::paintProgress(std::initializer_list<QWidget*> changed) {
    Memo1->repaint();
    for (QWidget* widget : changed)
        widget->repaint();
}

void TForm1::appendLog(const QByteArray& reply) {
    Memo1->appendLine(fromCp1251(reply));
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // focusWidget() still names the window's own focus control after the window has lost
        // activation.
        m_focusWhenLeft = focusWidget();
        return;
    }
    // The window manager's frame is known only once the window is up: with its title bar
    // the window may run off the screen where the client area alone did not.
    if (!m_placedWithFrame) {
        m_placedWithFrame = true;
        keepOnScreen();
    }
}

bool TForm1::isFocusEntry(const QWidget* control, const QEvent* focusIn) const {
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(focusIn)->reason();
    // A closing popup, such as a context menu, hands the focus back to its control, which the user
    // never left.
    if (reason == Qt::PopupFocusReason)
        return false;
    // Leaving the window from an edit and coming back to it gives false for that edit; a different
    // control focused on activation gives true, as does a click or Tab.
    return reason != Qt::ActiveWindowFocusReason || control != m_focusWhenLeft;
}
