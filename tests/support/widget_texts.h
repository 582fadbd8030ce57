#pragma once

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// The entries of a drop-down list, top to bottom.
inline QStringList listEntries(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The entries of a widget's context menu, a separator as "-".
inline QStringList menuTexts(const QWidget* widget) {
    QStringList texts;
    for (const QAction* action : widget->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// A right click at a point of a widget shown on the screen: the entries of the menu that
// opens, which is then closed.
inline QStringList menuShownOnRightClick(QWidget* widget, QPoint at) {
    QStringList shown;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = menuTexts(menu);
            menu->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &click);
    return shown;
}
