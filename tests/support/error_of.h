#pragma once

#include "base/app_error.h"

#include <QString>
#include <optional>

// The message of the AppError a step raises (a handler, a conversion, a port call), or
// nothing when it raises none.
template <typename Step> std::optional<QString> raisedMessage(Step&& step) {
    try {
        step();
    } catch (const AppError& error) {
        return error.message();
    }
    return std::nullopt;
}

// The same as a text, empty when the step raises nothing.
template <typename Step> QString errorOf(Step&& step) {
    return raisedMessage(step).value_or(QString());
}
