#include "platform/Numbertext.h"

#include "platform/Exception.h"

#include <QLocale>

int32_t StrToInt(const QString& text)
{
    const auto refuse = [&text]() -> int32_t {
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    int base = 10;
    if (at < text.size() && text.at(at) == QLatin1Char('$')) {
        base = 16;
        ++at;
    } else if (at < text.size() && text.at(at).toLower() == QLatin1Char('x')) {
        base = 16;
        ++at;
    } else if (at + 1 < text.size() && text.at(at) == QLatin1Char('0') && text.at(at + 1).toLower() == QLatin1Char('x')) {
        base = 16;
        at += 2;
    }
    if (at >= text.size())
        return refuse();
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = QChar(text.at(at)).digitValue() >= 0 && text.at(at).unicode() < 128
                              ? text.at(at).digitValue()
                              : (base == 16 && text.at(at).toLower() >= QLatin1Char('a') && text.at(at).toLower() <= QLatin1Char('f')
                                     ? text.at(at).toLower().unicode() - 'a' + 10
                                     : -1);
        if (digit < 0 || digit >= base)
            return refuse();
        value = value * base + digit;
        // Hexadecimal texts name a bit pattern: "$FFFFFFFF" is -1, as 32-bit readers take it.
        if (value > (base == 16 ? int64_t(0xFFFFFFFF) : int64_t(INT32_MAX) + (negative ? 1 : 0)))
            return refuse();
    }
    if (base == 16)
        value = int64_t(int32_t(uint32_t(value)));
    return int32_t(negative ? -value : value);
}

int32_t StrToIntDef(const QString& text, int32_t fallback)
{
    try {
        return StrToInt(text);
    } catch (const Exception&) {
        return fallback;
    }
}

double StrToFloat(const QString& text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}
