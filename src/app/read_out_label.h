#pragma once

#include <QLabel>

// A read-out: its value in the label's font where it fits, else in the largest smaller size
// that fits, so that a value is never cut. Every speed and frequency fits in 12 points bold
// up to the window's edge; a current with fifteen significant digits (3.15054945054945,
// 0.000549450549450549) needs up to 173 pixels of the 135 there are.
class ReadOutLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};
