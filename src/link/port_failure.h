#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The texts of the port's failures. The first line is the one the board's engineers know
// from the original tool; the second says in the user's words which port it was and what
// happened to it.
QString failureText(const char* what, int code, const QString& reason);

// A program that has the device open, as the system tells it.
struct PortHolder {
    QString program;
    qint64 pid = 0;
};

// The program that holds the device: a process with it open (/proc), or else the live
// process named in its lock file (the one Qt and the uucp tradition write). Nothing when
// the system does not say, for example about another user's processes.
std::optional<PortHolder> findPortHolder(const QString& path);

// Where a program locks the device, in the order Qt looks: LCK..<name> in the first of
// these folders it can write.
QStringList lockFileCandidates(const QString& path);

// The group a device belongs to and the permission bits of the device.
struct DeviceGroup {
    QString name;
    unsigned gid = 0;
    unsigned mode = 0;
};
std::optional<DeviceGroup> deviceGroup(const QString& path);

// The second lines.
QString noSuchDeviceReason(const QString& path);
QString noPortChosenReason();
QString heldReason(const QString& path, const std::optional<PortHolder>& holder);
QString notSerialReason(const QString& path);
QString accessReason(const QString& path, const std::optional<DeviceGroup>& group);
QString openFailedReason(const QString& path, int code);
QString settingRefusedReason(const QString& path, const QString& setting, const QString& value);
QString deviceGoneReason(const QString& path);
QString notOpenReason(const QString& path); // path may be empty: no port chosen
QString transferFailedReason(const QString& path);
QString purgeFailedReason(const QString& path);
