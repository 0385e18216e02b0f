#include "platform/Xmlvalues.h"

#include "platform/Xmldocument.h"

#include <QDomElement>
#include <QLocale>

std::optional<int64_t> ParseIntegerText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        if (digits.isEmpty() || digits.size() > 16)
            return std::nullopt;
        bool ok = false;
        const quint64 value = digits.toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        return int64_t(value);
    }
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return int64_t(value);
}

std::optional<double> ParseFloatText(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int64_t XmlInteger(const QDomElement& element, const QString& name)
{
    const QString text = XmlRequiredAttribute(element, name);
    const auto value = ParseIntegerText(text);
    if (!value)
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is not a number: \"%3\"")
                            .arg(XmlWhere(element), name, text.left(40)));
    return *value;
}

int64_t XmlInteger(const QDomElement& element, const QString& name, int64_t min, int64_t max)
{
    const int64_t value = XmlInteger(element, name);
    if (value < min || value > max)
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is out of range (%3 to %4): %5")
                            .arg(XmlWhere(element), name).arg(min).arg(max).arg(value));
    return value;
}

int64_t XmlIntegerOr(const QDomElement& element, const QString& name, int64_t fallback)
{
    return element.hasAttribute(name) ? XmlInteger(element, name) : fallback;
}

int64_t XmlIntegerLenient(const QDomElement& element, const QString& name, int64_t fallback)
{
    if (!element.hasAttribute(name))
        return fallback;
    return ParseIntegerText(element.attribute(name)).value_or(fallback);
}

double XmlFloat(const QDomElement& element, const QString& name)
{
    const QString text = XmlRequiredAttribute(element, name);
    const auto value = ParseFloatText(text);
    if (!value)
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is not a number: \"%3\"")
                            .arg(XmlWhere(element), name, text.left(40)));
    return *value;
}

QString XmlText(const QDomElement& element, const QString& name)
{
    return XmlRequiredAttribute(element, name);
}

QString HexText(uint64_t value, int digits)
{
    if (digits < 16)
        value &= (uint64_t(1) << (4 * digits)) - 1;
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString FloatText(double value)
{
    // QLocale::c() never groups digits and writes "." whatever the user's locale is.
    QString text = QLocale::c().toString(value, 'g', 15);
    return text;
}
