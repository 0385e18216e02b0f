/*
 * Turns attribute texts into numbers, writes numbers as text, and makes texts fit for XML 1.0. A
 * required number goes through RequiredView and RequiredNumber, which leave a refusal in a
 * TXmlFaults; the raising number readers take the same path with a TXmlFaults of their own and
 * throw through Raised at the end. The parsers answer nullopt instead of throwing, so the lenient
 * reader can call them directly. Both replacing functions leave it to FindNonXmlCharacter to
 * decide what is unfit.
 */
#include "platform/Xmlvalues.h"

#include "platform/Xmldocument.h"

#include <QLocale>

std::optional<int64_t> ParseIntegerText(QStringView text)
{
    const QStringView t = text.trimmed();
    // A sign before the prefix is not taken: "-0x10" falls through to the decimal parser, which
    // refuses it.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QStringView digits = t.mid(2);
        // Leading zeros count towards the 16 digits.
        if (digits.isEmpty() || digits.size() > 16)
            return std::nullopt;
        bool ok = false;
        const quint64 value = digits.toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        // Nothing is sign-extended from 32 bits: "0xFFFFFFFF" gives 4294967295, and only sixteen F
        // digits give -1.
        return int64_t(value);
    }
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return int64_t(value);
}

std::optional<double> ParseFloatText(QStringView text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void TXmlFaults::Raise() const
{
    if (FirstText)
        throw EXmlError(FirstText());
}

namespace {

// A required attribute; a missing one is reported in the words of XmlRequiredAttributeView.
std::optional<QStringView> RequiredView(const TXmlElement& element, QAnyStringView name, TXmlFaults& faults)
{
    if (faults)
        return std::nullopt;
    const std::optional<QStringView> text = element.findAttribute(name);
    // The lambda copies two views, not their characters, and formats nothing until Text or Raise
    // calls it, so a skipped part costs no message.
    if (!text)
        faults.Report([element, name] { return QStringLiteral("%1: attribute \"%2\" is missing").arg(XmlWhere(element), name.toString()); });
    return text;
}

// A required attribute read by one of the number parsers.
template <class TParser>
auto RequiredNumber(const TXmlElement& element, QAnyStringView name, TParser parse, TXmlFaults& faults)
{
    using TValue = typename decltype(parse(QStringView()))::value_type;
    const std::optional<QStringView> text = RequiredView(element, name, faults);
    // The zero returned here looks like a real 0; only faults tells them apart.
    if (!text)
        return TValue();
    const std::optional<TValue> value = parse(*text);
    if (!value) {
        faults.Report([element, name, text = *text] {
            // At most 40 code units of the value are quoted, which keeps the message short for a
            // huge attribute.
            return QStringLiteral("%1: attribute \"%2\" is not a number: \"%3\"").arg(XmlWhere(element), name.toString(), text.left(40).toString());
        });
        return TValue();
    }
    return *value;
}

// Both arguments are evaluated before the body runs, and faults is a reference, so a refusal
// reported while value was computed is seen here.
template <class TValue>
TValue Raised(const TXmlFaults& faults, TValue value)
{
    faults.Raise();
    return value;
}

} // namespace

int64_t XmlInteger(const TXmlElement& element, QAnyStringView name, int64_t min, int64_t max, TXmlFaults& faults)
{
    const int64_t value = RequiredNumber(element, name, ParseIntegerText, faults);
    if (faults)
        return 0;
    // Both bounds are allowed: with 1 to 10, 10 passes and 11 is refused.
    if (value < min || value > max) {
        faults.Report([element, name, min, max, value] {
            return QStringLiteral("%1: attribute \"%2\" is out of range (%3 to %4): %5")
                .arg(XmlWhere(element), name.toString()).arg(min).arg(max).arg(value);
        });
        return 0;
    }
    return value;
}

QString XmlText(const TXmlElement& element, QAnyStringView name, TXmlFaults& faults)
{
    const std::optional<QStringView> text = RequiredView(element, name, faults);
    return text ? text->toString() : QString();
}

int64_t XmlInteger(const TXmlElement& element, QAnyStringView name)
{
    TXmlFaults faults;
    return Raised(faults, RequiredNumber(element, name, ParseIntegerText, faults));
}

int64_t XmlInteger(const TXmlElement& element, QAnyStringView name, int64_t min, int64_t max)
{
    TXmlFaults faults;
    return Raised(faults, XmlInteger(element, name, min, max, faults));
}

int64_t XmlIntegerOr(const TXmlElement& element, QAnyStringView name, int64_t fallback)
{
    // Only absence gives the fallback; a present but malformed value still raises.
    return element.hasAttribute(name) ? XmlInteger(element, name) : fallback;
}

int64_t XmlIntegerLenient(const TXmlElement& element, QAnyStringView name, int64_t fallback)
{
    const std::optional<QStringView> text = element.findAttribute(name);
    return text ? ParseIntegerText(*text).value_or(fallback) : fallback;
}

double XmlFloat(const TXmlElement& element, QAnyStringView name)
{
    TXmlFaults faults;
    return Raised(faults, RequiredNumber(element, name, ParseFloatText, faults));
}

QString XmlText(const TXmlElement& element, QAnyStringView name)
{
    return XmlRequiredAttribute(element, name);
}

QString HexText(uint64_t value, int digits)
{
    // Keeps the low 4 * digits bits, so HexText(0x1FF, 2) gives "0xFF". With 16 digits the shift
    // would be by 64, which is undefined, and there is nothing to cut.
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

qsizetype FindNonXmlCharacter(QStringView text)
{
    const char16_t* const t = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i];
        if (IsNonXmlCodeUnit(c))
            return i;
        // Outside the surrogate range a unit stands alone and is fit.
        if (c < 0xD800 || c >= 0xE000)
            continue;
        // A surrogate: only a high one followed by a low one is a character.
        if (c < 0xDC00 && i + 1 < n && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
            // Steps over the low half, which would otherwise be reported as a lone surrogate.
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

bool ReplaceNonXmlCharacters(std::span<char16_t> text)
{
    qsizetype at = FindNonXmlCharacter(QStringView(text.data(), qsizetype(text.size())));
    if (at < 0)
        return false;
    // Each search starts just past the last mark, and its result counts from there: for U+0001,
    // "a", U+D800 the first hit is 0, the next is 1 within the rest, so position 2. One unit
    // replaces one unit, so the length stays.
    while (at >= 0) {
        text[size_t(at)] = NonXmlMark;
        const qsizetype from = at + 1;
        const qsizetype next = FindNonXmlCharacter(QStringView(text.data() + from, qsizetype(text.size()) - from));
        at = next < 0 ? -1 : from + next;
    }
    return true;
}

bool ReplaceNonXmlCharacters(QString& text)
{
    // Only a text that needs it is detached.
    if (FindNonXmlCharacter(text) < 0)
        return false;
    return ReplaceNonXmlCharacters(std::span<char16_t>(reinterpret_cast<char16_t*>(text.data()), size_t(text.size())));
}
