#include "ctl/ctl_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

// The digits a double holds faithfully: every decimal of at most 15 significant digits reads
// back from its double as itself.
constexpr int kSignificantDigits = std::numeric_limits<double>::digits10;

// A string with JSON's escapes, as QJsonDocument writes it.
QString quoted(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)); // without "[" and "]"
}

} // namespace

QString compactJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return QStringLiteral("null");
        // The C locale's form: a point, no trailing zeros, an exponent such as "1e+21" for
        // large and small numbers.
        return QString::number(number, 'g', kSignificantDigits);
    }
    case QJsonValue::String:
        return quoted(value.toString());
    case QJsonValue::Array: {
        QStringList items;
        for (const auto& item : value.toArray())
            items << compactJson(item);
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList members;
        for (auto it = object.begin(); it != object.end(); ++it)
            members << quoted(it.key()) + QLatin1Char(':') + compactJson(it.value());
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}
