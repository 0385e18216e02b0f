#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

class TXmlElement;

// Number forms of the converter families' project-file attributes. The files carry integers in
// decimal or as "0x" followed by hexadecimal digits (the families write many values that way, -1
// as "0xFFFFFFFF"), and floating values in the general format with "." as decimal point, whatever
// the user's locale. A malformed value is refused with an EXmlError that names the element, the
// attribute and the text, so a load stops with a message the user can act on.

// An integer text: optional blanks, an optional sign and decimal digits, or "0x"/"0X" and 1 to 16
// hexadecimal digits (the 64 bits taken as two's complement, so sixteen F digits are -1).
// Trailing blanks are allowed, nothing else. nullopt when the text is not such a number.
std::optional<int64_t> ParseIntegerText(QStringView text);
// A floating text with "." as decimal point and an optional exponent; nullopt otherwise.
std::optional<double> ParseFloatText(QStringView text);

// Attribute that must be present and an integer.
int64_t XmlInteger(const TXmlElement& element, QAnyStringView name);
// The same within [min, max] (a value outside is refused).
int64_t XmlInteger(const TXmlElement& element, QAnyStringView name, int64_t min, int64_t max);
// A missing attribute gives the fallback; a present one must be an integer.
int64_t XmlIntegerOr(const TXmlElement& element, QAnyStringView name, int64_t fallback);
// A missing or malformed attribute gives the fallback.
int64_t XmlIntegerLenient(const TXmlElement& element, QAnyStringView name, int64_t fallback);
// Attribute that must be present and a floating number.
double XmlFloat(const TXmlElement& element, QAnyStringView name);
// Text attribute that must be present.
QString XmlText(const TXmlElement& element, QAnyStringView name);

// ---- Reads that skip a malformed part and go on -------------------------------------------------
// A file of many parts each refused on its own (the meter library) may hold millions of bad ones:
// an exception per part, and words made for each, would cost far more than reading the file.
// These readers report into a TXmlFaults instead of raising, and the raising readers above are
// built on them, so a part is refused by the same rules and in the same words either way.
class TXmlFaults {
public:
    explicit operator bool() const { return bool(FirstText); }
    // The first refusal in the words the raising readers give it. It is made now, from the
    // element and attribute name the reader was given: they must still be there.
    QString Text() const { return FirstText ? FirstText() : QString(); }
    // Only the first refusal counts: what follows it in the part is not to be trusted anyway.
    template <class F> void Report(F&& text)
    {
        if (!FirstText)
            FirstText = std::forward<F>(text);
    }
    // Raises the first refusal as EXmlError; nothing when there is none.
    void Raise() const;

private:
    std::function<QString()> FirstText;
};

// Once faults holds a refusal these read nothing more and give 0 or "": the part is lost anyway.
int64_t XmlInteger(const TXmlElement& element, QAnyStringView name, int64_t min, int64_t max, TXmlFaults& faults);
QString XmlText(const TXmlElement& element, QAnyStringView name, TXmlFaults& faults);

// "0x" and exactly `digits` upper-case hexadecimal digits of the value's low bits
// (HexText(-1, 8) = "0xFFFFFFFF").
QString HexText(uint64_t value, int digits);
// General format with at most 15 significant digits, no trailing zeros, "." as decimal point
// (1.0 gives "1", 0.5 gives "0.5").
QString FloatText(double value);

// ---- Texts an XML file can carry ----------------------------------------------------------------
// XML 1.0 has no room, not even as a character reference, for the control characters U+0000 to
// U+0008, U+000B, U+000C and U+000E to U+001F, for U+FFFE and U+FFFF, nor for a surrogate that is
// not half of a pair. QXmlStreamWriter leaves the former out of the file without a word and writes
// a lone surrogate as it stands, which makes the file invalid UTF-16 that strict readers refuse.
// Text that comes from a file, a device or the user's entry is therefore made fit where it
// enters, and our writers (TXmlWriter, TXmlFileWriter) make fit whatever still reaches them, each
// such character replaced by one mark: the replacement character, which decoders put where they
// could not read a character. It keeps the place and the count of what was there, the user sees it, and
// every XML file and every font carries it, so the text goes on round trips byte for byte; left
// out, "a\x01b" would become "ab", and a "?" or an escape would read as text of its own.
inline constexpr char16_t NonXmlMark = u'\uFFFD';

// A code unit that XML 1.0 cannot carry whatever stands beside it: a control character other than
// tab, line feed and carriage return, U+FFFE or U+FFFF (a surrogate depends on its neighbour).
constexpr bool IsNonXmlCodeUnit(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c >= 0xFFFE;
}
// The position of the first character that XML 1.0 cannot carry; -1 when there is none.
qsizetype FindNonXmlCharacter(QStringView text);
// Replaces each character that XML 1.0 cannot carry by NonXmlMark; true when it replaced any.
bool ReplaceNonXmlCharacters(QString& text);
bool ReplaceNonXmlCharacters(std::span<char16_t> text);
