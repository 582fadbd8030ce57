#pragma once

#include <QString>
#include <exception>
#include <functional>

// The text the error box shows: the message with a full stop behind it, unless it is empty
// or already ends in "." or a character that sorts before it.
QString errorDisplayText(const QString& message);

// Shows an error in the error box and returns when the user has closed it. While the box
// for a message is open, the same message raised again (a timer that fails on every tick)
// is dropped rather than stacked on top of it.
void showErrorDisplay(const QString& message);

// Shows an error that escaped a handler: its message, or an empty one for an error that
// carries none.
void showEscapedError(const std::exception_ptr& error);

// Runs one event handler to its end. An error that escapes it ends the handler where it
// arose and goes to the error display; the program then goes on with the next event.
void runHandler(const std::function<void()>& handler);
