/*
 * Turns typed text into numbers and checks them against an entry's range. StrToInt is the strict
 * 32-bit reading that raises Exception; FieldNumber builds on it or on a 64-bit decimal reading
 * and answers with an empty optional instead of raising. The wider reading lets a number that is
 * too large be told apart from a text that is no number, which matters where the field has a value
 * for the latter.
 */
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
        // The prefix comes after the sign, so "-$10" is read as -16. A lone "0" has no second
        // character to test and stays decimal.
        ++at;
    } else if (at + 1 < text.size() && text.at(at) == QLatin1Char('0') && text.at(at + 1).toLower() == QLatin1Char('x')) {
        base = 16;
        at += 2;
    }
    // Catches the empty text as well as a sign or a prefix with no digit after it.
    if (at >= text.size())
        return refuse();
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        // digitValue() also knows the digits of other scripts; the test against 128 keeps them
        // out.
        const int digit = QChar(text.at(at)).digitValue() >= 0 && text.at(at).unicode() < 128
                              ? text.at(at).digitValue()
                              : (base == 16 && text.at(at).toLower() >= QLatin1Char('a') && text.at(at).toLower() <= QLatin1Char('f')
                                     ? text.at(at).toLower().unicode() - 'a' + 10
                                     : -1);
        if (digit < 0 || digit >= base)
            return refuse();
        // The range is checked after each digit, so value is still within 32 bits when it is
        // multiplied and the 64-bit sum cannot overflow.
        value = value * base + digit;
        // Hexadecimal texts name a bit pattern: "$FFFFFFFF" is -1, as 32-bit readers take it.
        if (value > (base == 16 ? int64_t(0xFFFFFFFF) : int64_t(INT32_MAX) + (negative ? 1 : 0)))
            return refuse();
    }
    // The bit pattern is made signed before the sign is applied: "$FFFFFFFF" gives -1 and
    // "-$FFFFFFFF" gives 1.
    if (base == 16)
        value = int64_t(int32_t(uint32_t(value)));
    return int32_t(negative ? -value : value);
}

int32_t StrToIntDef(const QString& text, int32_t fallback)
{
    try {
        return StrToInt(text);
    } catch (const Exception&) {
        // A number that does not fit 32 bits ends here too: "2147483648" gives the fallback.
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

namespace {

// Blanks, an optional sign and decimal digits; a number beyond 64 bits is still a number (it
// lies outside every range), so it is refused rather than read as "no number".
std::optional<int64_t> DecimalNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < t.size() && (t.at(at) == QLatin1Char('+') || t.at(at) == QLatin1Char('-'))) {
        negative = t.at(at) == QLatin1Char('-');
        ++at;
    }
    if (at >= t.size())
        return std::nullopt;
    int64_t value = 0;
    for (; at < t.size(); ++at) {
        const char16_t c = t.at(at).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Once the next digit might not fit, value sticks at INT64_MAX for the rest of the digits.
        // Later characters are still checked, so a long number followed by a letter remains no
        // number.
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

} // namespace

std::optional<int64_t> FieldNumber(const QString& text, const TNumberField& field)
{
    std::optional<int64_t> value;
    if (field.Hexadecimal) {
        try {
            // StrToInt raises both for a text that is no number and for one that is too wide, so
            // the handler reads it again. It skips texts with a trailing blank: StrToInt refuses
            // "12 ", but DecimalNumber would trim it and accept 12.
            value = StrToInt(text);
        } catch (const Exception&) {
            // A decimal number too wide for 32 bits is still a number, out of every range.
            if (!text.endsWith(QLatin1Char(' ')))
                value = DecimalNumber(text);
        }
    } else {
        value = DecimalNumber(text);
    }
    // NotANumber is returned without the range check, so it may lie outside the range: with a
    // Minimum of 1 it can still be 0.
    if (!value)
        return field.NotANumber;
    if (*value < field.Minimum || *value > field.Maximum)
        return std::nullopt;
    return value;
}

QString FieldRangeText(const TNumberField& field)
{
    return QStringLiteral("a whole number from %1 to %2").arg(field.Minimum).arg(field.Maximum);
}
