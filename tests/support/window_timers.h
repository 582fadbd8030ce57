#pragma once

#include "app/tform1.h"

#include <QTimer>

// Stops the window's four timers, so that nothing but the test talks to the board and the
// test runs each tick itself.
inline void stopTimers(TForm1& form) {
    for (QTimer* timer : {form.Timer1, form.Timer2, form.Timer3, form.Timer4})
        timer->stop();
}
