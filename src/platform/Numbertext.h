#pragma once

// Whole and floating-point numbers typed by the user, read the way the entry boxes of the
// module commands always read them; a text that is not a number raises Exception with the
// standard conversion text, which the command shows in an error box.

#include <QString>
#include <cstdint>

// Leading blanks are skipped; then an optional sign and decimal digits, or a hexadecimal number
// after "$", "x" or "0x" (any case). Nothing may follow, and the value must fit 32 bits signed.
// Otherwise raises "'<text>' is not a valid integer value".
int32_t StrToInt(const QString& text);

// The same reading, with fallback for a text that is no number (the empty text too).
int32_t StrToIntDef(const QString& text, int32_t fallback);

// A decimal number with the user's decimal separator (the system locale's); leading and trailing
// blanks are allowed (QLocale::setDefault changes it). Otherwise raises "'<text>' is not a valid floating point value".
double StrToFloat(const QString& text);
