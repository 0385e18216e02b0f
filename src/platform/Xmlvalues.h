#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

class TXmlElement;
class QXmlStreamWriter;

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

// "0x" and exactly `digits` upper-case hexadecimal digits of the value's low bits
// (HexText(-1, 8) = "0xFFFFFFFF").
QString HexText(uint64_t value, int digits);
// General format with at most 15 significant digits, no trailing zeros, "." as decimal point
// (1.0 gives "1", 0.5 gives "0.5").
QString FloatText(double value);
