#pragma once

#include "console/command_rows.h"

#include <QString>
#include <QStringList>

// The largest file `write --from` reads. Nine commands take well under 4 KiB; anything
// near this is no command file.
inline constexpr qint64 kMaxCommandFileBytes = qint64(1) << 20;

// The nine commands of a file, one a line in board order, UTF-8, LF or CR LF line ends (as
// `read` and `configs show` print them). Only a regular file of at most kMaxCommandFileBytes
// is read: a device (/dev/zero), a pipe or a FIFO that may never end, a folder or a larger
// file is refused at once, without reading it. Raises UsageError with the reason.
RowTexts readCommandFile(const QString& path);

// The ports of `provision --ports-from`: one a line, blank lines and lines starting with "#"
// skipped, the same bounds as a file of commands. Raises UsageError with the reason, or when
// it names no port.
QStringList readPortFile(const QString& path);
