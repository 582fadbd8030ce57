// vantrelctl's JSON: numbers in their shortest form, everything else as Qt writes it.

#include "ctl/ctl_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>

#include <limits>

namespace {

struct NumberCase {
    double number;
    const char* text;
};

const NumberCase kNumbers[] = {
    {3127 * 0.001, "3.127"}, // the double of the product is 3.1270000000000002
    {0.1 + 0.2, "0.3"},
    {50.0, "50"},
    {-0.5, "-0.5"},
    {0.0, "0"},
    {123456789012345.0, "123456789012345"}, // 15 digits: all of them
    {1e21, "1e+21"},
    {1.5e-7, "1.5e-07"},
    {std::numeric_limits<double>::quiet_NaN(), "null"},
    {std::numeric_limits<double>::infinity(), "null"},
};

TEST(CompactJson, NumbersInTheirShortestForm) {
    for (const NumberCase& c : kNumbers)
        EXPECT_EQ(compactJson(QJsonValue(c.number)).toStdString(), c.text) << c.number;
}

// What vantrelctl decodes from the board is a count of hundredths or thousandths times 0.01
// or 0.001; every such value, over the whole range of a 16-bit count, comes out as its
// decimal, and that text reads back as the double of the decimal.
TEST(CompactJson, DecodedValuesReadAsTheirDecimals) {
    for (int count = 0; count <= 0xFFFF; ++count) {
        for (const auto& [step, places] : {std::pair{0.01, 100.0}, std::pair{0.001, 1000.0}}) {
            const double decimal = count / places; // the double nearest the decimal
            const QString text = compactJson(QJsonValue(count * step));
            ASSERT_EQ(text.toStdString(),
                      QString::number(decimal, 'g', QLocale::FloatingPointShortest).toStdString())
                << count << " × " << step;
            ASSERT_EQ(text.toDouble(), decimal);
        }
    }
}

// Apart from numbers, the text is what QJsonDocument writes: escapes, key order, nesting.
TEST(CompactJson, TheRestAsQtWritesIt) {
    const QJsonObject reply{{"text", QStringLiteral("R1>\x01\"\\\n\u00e4|")},
                            {"hex", "52 31"},
                            {"ok", true},
                            {"none", QJsonValue::Null},
                            {"rows", QJsonArray{1, 2, QJsonArray{}, QJsonObject{}}},
                            {"a", false}};
    EXPECT_EQ(compactJson(reply).toUtf8(), QJsonDocument(reply).toJson(QJsonDocument::Compact));
    const QJsonArray names{"LINE 3", QString(), "Ж"};
    EXPECT_EQ(compactJson(names).toUtf8(), QJsonDocument(names).toJson(QJsonDocument::Compact));
}

} // namespace
