#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// The named colours of the window as the board's engineers know them. Hot-light blue
// is the Windows hot-track system colour in its default scheme.
namespace WinColor {
inline const QColor lime{0, 255, 0};
inline const QColor green{0, 128, 0};
inline const QColor navy{0, 0, 128};
inline const QColor teal{0, 128, 128};
inline const QColor skyBlue{166, 202, 240};
inline const QColor yellow{255, 255, 0};
inline const QColor red{255, 0, 0};
inline const QColor white{255, 255, 255};
inline const QColor black{0, 0, 0};
inline const QColor blue{0, 0, 255};
inline const QColor hotLight{0, 102, 204};
} // namespace WinColor

// The font colour of a control of any kind: label, check box, text field or button.
inline void setFontColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}
