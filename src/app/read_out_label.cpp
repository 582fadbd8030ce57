/*
 * Paints a label's text itself, in a smaller font, when the label's own font is too wide for it.
 */
#include "app/read_out_label.h"

#include <QPainter>

void ReadOutLabel::paintEvent(QPaintEvent* event) {
    const QRect room = contentsRect();
    QFont shown = font();
    if (QFontMetrics(shown).horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    // Tries half-point steps, 12, 11.5, 11 and so on, and stops at 4 points even if the text is
    // still wider.
    while (shown.pointSizeF() > 4 && QFontMetrics(shown).horizontalAdvance(text()) > room.width())
        shown.setPointSizeF(shown.pointSizeF() - 0.5);
    QPainter painter(this);
    painter.setFont(shown);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, int(alignment()), text());
}
