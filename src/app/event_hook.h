#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Runs a function on events of one object, before the object itself sees them; the event
// then goes on as usual. Lets a handler run on focus changes, clicks and key downs of a
// control without a subclass of the control.
void hookEvents(QObject* target, std::function<void(QEvent*)> onEvent);
