/*
 * Writes decoded values to a CSV file, flushing after each line. A failed write leaves its reason
 * in m_failure and the file is closed; recording() looks at the open file, so add() then does
 * nothing until the next start().
 */
#include "monitor/value_record.h"

namespace {

// A missing value gives an empty field, which keeps it apart from a measured 0.
QString number(const std::optional<double>& value) {
    return value ? QString::number(*value, 'g', 15) : QString();
}

} // namespace

std::optional<QString> ValueRecord::start(const QString& path) {
    stop();
    m_failure.reset();
    m_path = path;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return m_file.errorString();
    if (!writeLine(QStringLiteral("time,source,frequency_hz,speed_rpm,current_a"))) {
        stop();
        return m_failure;
    }
    return std::nullopt;
}

void ValueRecord::add(const QDateTime& time, const QString& source, const Values& values) {
    if (!recording())
        return;
    // Fixing the time to its own offset makes the ISO text carry it, such as +03:00.
    const QString line =
        QStringLiteral("%1,%2,%3,%4,%5")
            .arg(time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs), source,
                 number(values.frequencyHz), number(values.speedRpm), number(values.currentA));
    if (!writeLine(line))
        stop();
}

bool ValueRecord::writeLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_file.write(bytes) == bytes.size() && m_file.flush())
        return true;
    // Read before the caller's stop(), since closing the file resets its error.
    m_failure = m_file.errorString();
    return false;
}

std::optional<QString> ValueRecord::takeFailure() {
    std::optional<QString> failure;
    failure.swap(m_failure);
    return failure;
}
