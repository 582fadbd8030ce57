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

// The causes a port failure names in its second line, each in the window's Russian and in
// the English of vantrelctl, written once in a table (port_failure.cpp).
enum class PortCause {
    NoSuchDevice,          // %1 the device
    NoPortChosen,          //
    Held,                  // %1 the device
    HeldBy,                // %1 the device, %2 the program, %3 its process number
    NotSerial,             // %1 the path
    AccessByGroup,         // %1 the device, %2 the group that may use it
    AccessByAdministrator, // %1 the device
    OpenFailed,            // %1 the device, %2 the system's words for the error
    SettingRefused,        // %1 the device, %2 the setting, %3 its value
    Gone,                  // %1 the device
    NotOpen,               // %1 the device
    NothingOpen,           //
    TransferFailed,        // %1 the device
    PurgeFailed,           // %1 the device
    // A network port (link/network_address.h)
    BadPortName,        // %1 the name
    HostNotFound,       // %1 the port, %2 its host
    ConnectionRefused,  // %1 the port
    NoAnswer,           // %1 the port, %2 the seconds waited
    NoComPortControl,   // %1 the port
    SettingUnanswered,  // %1 the port, %2 the setting, %3 its value
    ClosedAtOpen,       // %1 the port
    ClosedAtOpenSaying, // %1 the port, %2 what the far end said
    ConnectionLost,     // %1 the port
};
enum class CauseLanguage { Russian, English };
QString causeText(PortCause cause, CauseLanguage language, const QStringList& values = {});

// The second lines, in the window's language unless told otherwise.
QString noSuchDeviceReason(const QString& path, CauseLanguage language = CauseLanguage::Russian);
QString noPortChosenReason(CauseLanguage language = CauseLanguage::Russian);
QString heldReason(const QString& path, const std::optional<PortHolder>& holder,
                   CauseLanguage language = CauseLanguage::Russian);
QString notSerialReason(const QString& path, CauseLanguage language = CauseLanguage::Russian);
QString accessReason(const QString& path, const std::optional<DeviceGroup>& group,
                     CauseLanguage language = CauseLanguage::Russian);
QString openFailedReason(const QString& path, int code,
                         CauseLanguage language = CauseLanguage::Russian);
QString settingRefusedReason(const QString& path, const QString& setting, const QString& value,
                             CauseLanguage language = CauseLanguage::Russian);
QString deviceGoneReason(const QString& path, CauseLanguage language = CauseLanguage::Russian);
// path may be empty: no port chosen
QString notOpenReason(const QString& path, CauseLanguage language = CauseLanguage::Russian);
QString transferFailedReason(const QString& path, CauseLanguage language = CauseLanguage::Russian);
QString purgeFailedReason(const QString& path, CauseLanguage language = CauseLanguage::Russian);
// A network port: `name` is the port as named, "rfc2217://cabinet:7001".
QString badPortNameReason(const QString& name, CauseLanguage language = CauseLanguage::Russian);
QString hostNotFoundReason(const QString& name, const QString& host,
                           CauseLanguage language = CauseLanguage::Russian);
QString connectionRefusedReason(const QString& name,
                                CauseLanguage language = CauseLanguage::Russian);
QString noAnswerReason(const QString& name, int waitedMs,
                       CauseLanguage language = CauseLanguage::Russian);
QString noComPortControlReason(const QString& name,
                               CauseLanguage language = CauseLanguage::Russian);
QString settingUnansweredReason(const QString& name, const QString& setting, const QString& value,
                                CauseLanguage language = CauseLanguage::Russian);
// `said`: the text the far end sent before it closed; may be empty.
QString closedAtOpenReason(const QString& name, const QString& said,
                           CauseLanguage language = CauseLanguage::Russian);
QString connectionLostReason(const QString& name, CauseLanguage language = CauseLanguage::Russian);
