#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <optional>

// A record of the drive's values as the window decodes them, over a long run: one CSV line
// for each telemetry frame and each read-out, with the time it was decoded, written through
// to the file at once so that a program that ends unexpectedly loses no line.
//
//   time,source,frequency_hz,speed_rpm,current_a
//   2024-05-01T15:00:00.125+03:00,telemetry,12.5,,1.3
//   2024-05-01T15:00:00.300+03:00,read-out,12.5,375,
//
// A write that fails stops the record; the failure is told once (failure()).
class ValueRecord {
public:
    struct Values {
        std::optional<double> frequencyHz;
        std::optional<double> speedRpm;
        std::optional<double> currentA;
    };

    // Starts a record into path, the file made anew with the header line. On failure the
    // reason, and nothing is recorded.
    std::optional<QString> start(const QString& path);
    bool recording() const { return m_file.isOpen(); }
    const QString& path() const { return m_path; }

    // One line, when recording; a failed write stops the record and keeps the reason.
    void add(const QDateTime& time, const QString& source, const Values& values);
    // The reason of the failure that stopped the record, once: the next call gives nothing.
    std::optional<QString> takeFailure();

    // Ends the record; every line is already in the file.
    void stop() { m_file.close(); }

private:
    bool writeLine(const QString& line);

    QFile m_file;
    QString m_path;
    std::optional<QString> m_failure;
};
