#pragma once

// Whole and floating-point numbers typed by the user, read the way the entry boxes of the
// module commands always read them; a text that is not a number raises Exception with the
// standard conversion text, which the command shows in an error box.

#include <QString>
#include <cstdint>
#include <optional>

// Leading blanks are skipped; then an optional sign and decimal digits, or a hexadecimal number
// after "$", "x" or "0x" (any case). Nothing may follow, and the value must fit 32 bits signed.
// Otherwise raises "'<text>' is not a valid integer value".
int32_t StrToInt(const QString& text);

// The same reading, with fallback for a text that is no number (the empty text too).
int32_t StrToIntDef(const QString& text, int32_t fallback);

// A decimal number with the user's decimal separator (the system locale's); leading and trailing
// blanks are allowed (QLocale::setDefault changes it). Otherwise raises "'<text>' is not a valid floating point value".
double StrToFloat(const QString& text);

// A whole-number entry of a page or dialog: what it is called on screen, the numbers it can hold
// and how it reads its text. A number outside the range is never wrapped or cut to fit: the
// entry refuses it (comm/ui/Entryfields shows why).
struct TNumberField {
    QString Name;            // as the entry's label calls it: "M-Bus timeout"
    int64_t Minimum = 0;
    int64_t Maximum = 0;
    // The value a text that is no number stands for, where the entry has one (an empty entry
    // meaning "unset"); without it such a text is refused like a number out of range.
    std::optional<int64_t> NotANumber = std::nullopt;
    // StrToInt's reading (the older build's, and the command entries'): "$", "x" and "0x" also
    // introduce a hexadecimal number. Otherwise blanks, an optional sign and decimal digits.
    bool Hexadecimal = false;
};

// The number the text stands for in the field; nothing when the field cannot hold it.
std::optional<int64_t> FieldNumber(const QString& text, const TNumberField& field);
// What the field takes, for the refusal: "a whole number from 1 to 65535".
QString FieldRangeText(const TNumberField& field);
