#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Keeps a record the engineer sends to support (the exchange log, the chart): asks where to
// save it through the save-file dialog, then writes it whole. The file is written beside its
// place and renamed over it, so a full disk or a lost folder leaves an existing file as it
// was; a failure goes to the error display. Cancel writes nothing.
//
// proposedName is the file name offered; contents gives the bytes for the chosen file type.
void saveThroughDialog(const QString& title, const QString& proposedName,
                       const QStringList& fileTypes,
                       const std::function<QByteArray(int fileType)>& contents);

// A file name for a record made now: prefix, the local date and time, then the ending,
// "vantrel-log-2024-05-01_15-00-00.txt".
QString recordFileName(const QString& prefix, const QString& ending);
