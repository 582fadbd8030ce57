#pragma once

#include "base/number_conversions.h"

// The user's decimal separator set for as long as this lives, then put back.
class DecimalSeparator {
public:
    explicit DecimalSeparator(QChar separator) : m_saved(decimalSeparator()) {
        setDecimalSeparator(separator);
    }
    ~DecimalSeparator() { setDecimalSeparator(m_saved); }
    DecimalSeparator(const DecimalSeparator&) = delete;
    DecimalSeparator& operator=(const DecimalSeparator&) = delete;

private:
    QChar m_saved;
};
