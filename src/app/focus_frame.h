#pragma once

#include <QWidget>

// The ring around the control that has the keyboard focus: a white line inside a black
// one, so that one of the two stands out on every colour of the window (the black table,
// the blue panels, the grey buttons, the yellow, green and red fields). It lies outside the
// control, over its neighbours, and lets every click through.
class FocusFrame : public QWidget {
public:
    static constexpr int kWidth = 2;

    explicit FocusFrame(QWidget* window);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow(QWidget* focused);

    QWidget* m_window;
};
