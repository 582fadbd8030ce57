#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file, or `unreadable` when it cannot be read, a missing file included. The
// default is a text no file of the tests holds, so that a missing file and an empty one
// differ where a test says that a file was left as it was.
inline QByteArray fileBytes(const QString& path,
                            const QByteArray& unreadable = QByteArrayLiteral("<unreadable>")) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable;
    return file.readAll();
}

// Writes a file whole; false when it could not.
inline bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
