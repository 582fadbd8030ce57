#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Runs a function on events of one object, before the object itself sees them; the event
// then goes on as usual. Lets a handler run on focus changes, clicks and key downs of a
// control without a subclass of the control.
void hookEvents(QObject* target, std::function<void(QEvent*)> onEvent);

// Ends every hook on root and on the objects below it. A window calls it first thing in its
// destructor: what follows (the window hidden, the focus leaving its controls, the
// controls deleted) sends events to the controls while the window is no longer whole, and
// no handler of it may run then.
void unhookEvents(QObject* root);
