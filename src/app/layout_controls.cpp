/*
 * Creates and styles the window's controls. The make functions construct a control under its
 * parent, which then owns it, and pass it through place() for its name and geometry; the colour
 * and font setters change a copy of the widget's palette or font and set it back. Labels that
 * follow their text are marked at creation and sized later by fitLabels(), after the fonts are
 * set.
 */
#include "app/layout_controls.h"

#include <QAction>

#include "app/win_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

void setColors(QWidget* w, const QColor& fg, const QColor& bg) {
    setFontColor(w, fg);
    // An invalid colour, the default argument, means that only the font colour changes.
    if (!bg.isValid())
        return;
    // The palette is copied only after setFontColor(), so that setting the copy back does not undo
    // a font colour stored in it.
    QPalette pal = w->palette();
    const bool textField = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w);
    if (textField) {
        pal.setColor(QPalette::Base, bg);
        // The frame is drawn from the window colour: keep it light, as a sunken edge shows
        // on the black table.
        pal.setColor(QPalette::Window, QColor(240, 240, 240));
    } else {
        pal.setColor(QPalette::Window, bg);
        pal.setColor(QPalette::Button, bg);
        // A plain child widget lets its parent show through; without this flag a label would
        // ignore its new Window colour.
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

void setBackground(QWidget* w, const QColor& bg) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, bg);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// An automatic label whose font changes after fitLabels() keeps its old size until fitLabels()
// runs again.
void setFontSize(QWidget* w, int pointSize, bool bold) {
    QFont f = w->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    w->setFont(f);
}

QFrame* makePanel(QWidget* parent, const char* name, const QRect& geometry, const QColor& bg) {
    auto* panel = place(new QFrame(parent), name, geometry);
    setBackground(panel, bg);
    return panel;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text) {
    return place(new QPushButton(text, parent), name, geometry);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* label = place(new QLabel(text, parent), name, geometry);
    // By default QLabel guesses the format, and a text that looks like HTML would be rendered as
    // markup instead of being shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makeAutoLabel(QWidget* parent, const char* name, const QPoint& at, const QString& text) {
    // The 1 x 1 size only holds the position; until fitLabels() runs, the label is too small to
    // read.
    auto* label = makeLabel(parent, name, QRect(at, QSize(1, 1)), text);
    label->setProperty("autoSize", true);
    return label;
}

QLabel* makeStaticText(QWidget* parent, const char* name, const QRect& geometry,
                       const QString& text, bool framed) {
    auto* staticText = makeLabel(parent, name, geometry, text);
    staticText->setWordWrap(true);
    staticText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (framed) {
        staticText->setFrameShape(QFrame::Box);
        staticText->setLineWidth(1);
    }
    return staticText;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* edit = place(new QLineEdit(parent), name, geometry);
    edit->setText(text);
    return edit;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text) {
    return place(new QCheckBox(text, parent), name, geometry);
}

void fitLabels(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Labels from makeLabel() or makeStaticText() lack the property; the invalid QVariant
        // reads as false, and they keep the size from the layout.
        if (label->property("autoSize").toBool())
            label->adjustSize();
    }
}

QAction* addMenuEntry(QWidget* widget, const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, widget);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    // This only attaches the action. Qt builds a menu from the attached actions by itself when the
    // widget's context menu policy is Qt::ActionsContextMenu, which is not set here.
    widget->addAction(action);
    return action;
}
