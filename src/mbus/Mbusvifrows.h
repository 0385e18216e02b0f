#pragma once

// The row machinery shared by the VIF and the manufacturer tables (internal to the mbus unit).
//
// A row covers the codes First..Last. Its texts are templates:
//   {n}  the row's exponent in decimal, minus sign when negative ("10^-3")
//   {x}  the code (byte AND 7Fh) as two upper-case hexadecimal digits
//   {d}  the code in decimal
//   {m}  the manufacturer text of the telegram header
// The trace line of a row is the table's prefix followed by the row's trace text, or by its
// appended text when the row has no trace text of its own.

#include "mbus/Mbusvif.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Units as single Windows-1252 bytes; kept apart from the following letter so that "\xB0" "C"
// cannot be read as one longer escape.
#define MBUS_CUBED "\xB3"
#define MBUS_DEGREE "\xB0"
#define MBUS_ACUTE "\xB4"

struct TVifRow {
    uint8_t First = 0;
    uint8_t Last = 0;
    const char* Text = nullptr;   // appended to VifText; nullptr: appends nothing
    const char* Trace = nullptr;  // after the table's prefix; nullptr: the text
    int8_t ExpMask = -1;          // -1: the row gives no exponent; else (code AND mask) + bias
    int8_t ExpBias = 0;
    bool WholeByte = false;       // compare the byte with its extension bit, not the code
};

// A row without exponent, one with a fixed exponent, one with a scaled exponent.
constexpr TVifRow Row(uint8_t first, uint8_t last, const char* text, const char* trace = nullptr)
{
    return TVifRow{first, last, text, trace, -1, 0, false};
}
constexpr TVifRow Row1(uint8_t code, const char* text, const char* trace = nullptr)
{
    return Row(code, code, text, trace);
}
constexpr TVifRow Fixed(uint8_t code, const char* text, const char* trace, int8_t exponent)
{
    return TVifRow{code, code, text, trace, 0, exponent, false};
}
constexpr TVifRow Scaled(uint8_t first, uint8_t last, const char* text, const char* trace,
                         int8_t mask, int8_t bias)
{
    return TVifRow{first, last, text, trace, mask, bias, false};
}
constexpr TVifRow Byte1(uint8_t byte, const char* text, const char* trace = nullptr)
{
    return TVifRow{byte, byte, text, trace, -1, 0, true};
}

struct TVifTable {
    const char* TracePrefix;
    std::span<const TVifRow> Rows;
    const char* FallbackText;   // for every code without a row; gives no exponent
    const char* FallbackTrace;  // the whole trace line of the fallback
};

// The row that a byte falls into (Row == nullptr: the table's fallback).
struct TVifHit {
    const TVifTable* Table = nullptr;
    const TVifRow* Row = nullptr;
    uint8_t Byte = 0;

    uint8_t Code() const { return static_cast<uint8_t>(Byte & 0x7F); }
    std::optional<int> Exponent() const;
    bool AppendsText() const;
    TMBusText Text(std::string_view manufacturer) const;
    TMBusText TraceLine(std::string_view manufacturer) const;
    TVifMeaning Meaning(std::string_view manufacturer) const;
};

TVifHit FindVifRow(const TVifTable& table, uint8_t byte);

// Writes the hit's trace line (only when the trace is on) and appends its text to the record;
// returns the row's exponent.
std::optional<int> ApplyVifHit(const TMBusStepContext& ctx, const TVifHit& hit);

// Two upper-case hexadecimal digits.
TMBusText MBusHex2(uint8_t value);
