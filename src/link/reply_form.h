#pragma once

#include <QByteArray>

// How far the characters a read has taken go towards one reply of the form its request
// expects. Each request's form is written beside the cut that relies on it:
// versionReplyForm (link/version_reply.h), storedCommandReplyForm (memory/stored_commands.h),
// rowReplyForm (console/command_rows.h), acknowledgementForm (memory/memory_operations.h).
// The window shows whatever comes; vantrelctl ends a read once its reply is whole and
// refuses a reply that has not got its form.
enum class ReplyForm {
    None,  // not one reply of the form, or not yet all of it
    Open,  // one reply of the form if nothing more comes; more could still belong to it
    Whole, // one whole reply of the form: the form says it ends here
};
using ReplyFormCheck = ReplyForm (*)(const QByteArray& reply);

inline bool hasForm(ReplyForm form) {
    return form != ReplyForm::None;
}
