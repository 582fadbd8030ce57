#pragma once

#include <QColor>
#include <QKeySequence>
#include <QPoint>
#include <QRect>
#include <QString>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The building blocks of the window's layout: a control with its name, its place in its
// parent, its text and its look, as the board's tool defined each of them.

// Font colour, and the background where one is given. Text fields take the background
// inside their frame; every other control fills its whole place with it.
void setColors(QWidget* w, const QColor& fg, const QColor& bg = QColor());
void setBackground(QWidget* w, const QColor& bg);
void setFontSize(QWidget* w, int pointSize, bool bold);

template <typename W> W* place(W* w, const char* name, const QRect& geometry) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QFrame* makePanel(QWidget* parent, const char* name, const QRect& geometry, const QColor& bg);
QPushButton* makeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text);
// A label sizes itself to its text unless the layout gives it a size.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text);
// A label without a size of its own takes the size of its text once its font is set
// (fitLabels).
QLabel* makeAutoLabel(QWidget* parent, const char* name, const QPoint& at, const QString& text);
QLabel* makeStaticText(QWidget* parent, const char* name, const QRect& geometry,
                       const QString& text, bool framed);
QLineEdit* makeEdit(QWidget* parent, const char* name, const QRect& geometry,
                    const QString& text = QString());
QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text = QString());

// An entry of the widget's context menu, which lists the widget's actions. Its keys, when
// given, act only while the widget has the focus: Ctrl+C in a command edit copies from
// that edit, not from the log.
QAction* addMenuEntry(QWidget* widget, const QString& text, const QKeySequence& keys = {});

// Sizes every label below root that takes the size of its text.
void fitLabels(QWidget* root);
