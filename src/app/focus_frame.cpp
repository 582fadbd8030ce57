/*
 * Draws a ring around the focused control of one window. Each focus change of the application
 * reaches follow(), which asks framed() for the control to mark and then hides the ring or moves
 * it there. The ring becomes a sibling of the control, so both share one coordinate system.
 */
#include "app/focus_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

// Buttons, check boxes, the edits and the list; the list's own field counts as the list.
QWidget* framed(QWidget* focused) {
    if (!focused)
        return nullptr;
    // In an editable list the focus can sit on the inner edit, so the parent is tested first;
    // otherwise the ring would go around the edit alone.
    if (auto* list = qobject_cast<QComboBox*>(focused->parentWidget()))
        return list;
    const bool framedKind =
        qobject_cast<QAbstractButton*>(focused) || qobject_cast<QLineEdit*>(focused) ||
        qobject_cast<QComboBox*>(focused) || qobject_cast<QPlainTextEdit*>(focused);
    return framedKind ? focused : nullptr;
}

} // namespace

FocusFrame::FocusFrame(QWidget* window) : QWidget(window), m_window(window) {
    setObjectName(QStringLiteral("FocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(0, 0, 0));
    // A one-pixel pen draws the right and bottom lines at x + width and y + height, hence the -1
    // to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QColor(255, 255, 255));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void FocusFrame::follow(QWidget* focused) {
    QWidget* control = framed(focused);
    if (!control || control->window() != m_window || !control->parentWidget()) {
        hide();
        return;
    }
    // setParent() also hides the widget, so the show() at the end is needed even when the ring was
    // visible before.
    if (parentWidget() != control->parentWidget())
        setParent(control->parentWidget());
    setGeometry(control->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth));
    // A control of 100 x 20 gets a frame of 104 x 24, and the mask cuts out the middle 100 x 20,
    // so the control stays visible under the raised ring.
    setMask(QRegion(rect()).subtracted(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth)));
    raise();
    show();
}
