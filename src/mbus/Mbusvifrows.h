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

#include <array>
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

// What the decoder needs of one byte value of a table, worked out when the program is compiled.
struct TVifByte {
    static constexpr uint8_t NoManufacturer = 0xFF;

    const char* Text = nullptr;  // the text to append, ready; nullptr: filled in at run time (too long)
    uint8_t Length = 0;
    uint8_t ManufacturerAt = NoManufacturer; // where the telegram's manufacturer ({m}) goes into Text
    bool AppendsText = false;
    bool HasExponent = false;
    int8_t Exponent = 0;         // 0 where the row gives none
};

// A table and, worked out when the program is compiled, what every byte value gives: the decoder
// looks a byte up once instead of scanning the rows, and appends its text without filling in a
// template; only the telegram's manufacturer ({m}) goes in at run time, at the place noted.
struct TVifTable {
    static constexpr uint8_t NoRow = 0xFF;

    const char* TracePrefix;
    std::span<const TVifRow> Rows;
    const char* FallbackText;   // for every code without a row; gives no exponent
    const char* FallbackTrace;  // the whole trace line of the fallback
    std::array<uint8_t, 256> RowOfByte{};   // index into Rows, or NoRow: the fallback
    std::array<TVifByte, 256> Bytes{};
    // Room for the texts whose template needs only the byte ({n}, {x}, {d}).
    static constexpr size_t TextRoom = 48;
    std::array<std::array<char, TextRoom>, 256> Expanded{};

    constexpr TVifTable(const char* tracePrefix, std::span<const TVifRow> rows, const char* fallbackText,
                        const char* fallbackTrace)
        : TracePrefix(tracePrefix), Rows(rows), FallbackText(fallbackText), FallbackTrace(fallbackTrace)
    {
        for (int byte = 0; byte < 256; ++byte) {
            const uint8_t code = uint8_t(byte & 0x7F);
            RowOfByte[size_t(byte)] = NoRow;
            for (size_t i = 0; i < rows.size(); ++i) {
                const uint8_t key = rows[i].WholeByte ? uint8_t(byte) : code;
                if (rows[i].First <= key && key <= rows[i].Last) {
                    RowOfByte[size_t(byte)] = uint8_t(i);
                    break;
                }
            }
            const TVifRow* row = RowOfByte[size_t(byte)] == NoRow ? nullptr : &rows[RowOfByte[size_t(byte)]];
            const char* text = row ? row->Text : fallbackText;
            TVifByte& entry = Bytes[size_t(byte)];
            entry.AppendsText = !row || row->Text;
            entry.HasExponent = row && row->ExpMask >= 0;
            entry.Exponent = entry.HasExponent ? int8_t((code & row->ExpMask) + row->ExpBias) : int8_t(0);
            if (!HasTemplate(text)) {
                entry.Text = text ? text : "";
                entry.Length = uint8_t(std::string_view(entry.Text).size());
            } else {
                uint8_t manufacturerAt = TVifByte::NoManufacturer;
                const uint8_t length = ExpandAtCompileTime(text, row, code, Expanded[size_t(byte)], manufacturerAt);
                if (length != NotExpanded) {
                    entry.Text = Expanded[size_t(byte)].data();
                    entry.Length = length;
                    entry.ManufacturerAt = manufacturerAt;
                }
            }
        }
    }

private:
    static constexpr uint8_t NotExpanded = 0xFF;

    // Mirrors the run-time expansion for the byte-only fields and leaves out one {m}, noting where
    // it goes; NotExpanded if it cannot.
    static constexpr uint8_t ExpandAtCompileTime(const char* text, const TVifRow* row, uint8_t code,
                                                 std::array<char, TextRoom>& out, uint8_t& manufacturerAt)
    {
        size_t n = 0;
        auto put = [&](char c) {
            if (n < TextRoom)
                out[n] = c;
            ++n;
        };
        auto number = [&](int value) {
            char digits[8] = {};
            int count = 0;
            unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
            do {
                digits[count++] = char('0' + v % 10);
                v /= 10;
            } while (v);
            if (value < 0)
                put('-');
            while (count)
                put(digits[--count]);
        };
        constexpr char Hex[] = "0123456789ABCDEF";
        const int exponent = row && row->ExpMask >= 0 ? (code & row->ExpMask) + row->ExpBias : 0;
        for (const char* p = text; p && *p; ++p) {
            if (p[0] == '{' && p[1] && p[2] == '}') {
                switch (p[1]) {
                case 'n': number(exponent); p += 2; continue;
                case 'x': put(Hex[code >> 4]); put(Hex[code & 0x0F]); p += 2; continue;
                case 'd': number(code); p += 2; continue;
                case 'm':
                    if (manufacturerAt != TVifByte::NoManufacturer || n >= TextRoom)
                        return NotExpanded;
                    manufacturerAt = uint8_t(n);
                    p += 2;
                    continue;
                default: break;
                }
            }
            put(*p);
        }
        return n < TextRoom ? uint8_t(n) : NotExpanded;
    }

    static constexpr bool HasTemplate(const char* text)
    {
        for (; text && *text; ++text)
            if (*text == '{')
                return true;
        return false;
    }
};

// The row that a byte falls into (Row == nullptr: the table's fallback).
struct TVifHit {
    const TVifTable* Table = nullptr;
    const TVifRow* Row = nullptr;
    uint8_t Byte = 0;

    uint8_t Code() const { return static_cast<uint8_t>(Byte & 0x7F); }
    std::optional<int> Exponent() const
    {
        if (!Row || Row->ExpMask < 0)
            return std::nullopt;
        return (Code() & Row->ExpMask) + Row->ExpBias;
    }
    bool AppendsText() const { return !Row || Row->Text; }
    TMBusText Text(std::string_view manufacturer) const;
    // Appends Text(manufacturer) to out without building it apart first.
    void AppendText(TMBusText& out, std::string_view manufacturer) const;
    TMBusText TraceLine(std::string_view manufacturer) const;
    TVifMeaning Meaning(std::string_view manufacturer) const;
};

TVifHit FindVifRow(const TVifTable& table, uint8_t byte);

// The decoder's step for one byte of a table: writes the row's trace line (only when the trace
// is on), appends the byte's text to the record and returns what the byte gives.
[[gnu::always_inline]] inline const TVifByte& ApplyVifByte(const TMBusStepContext& ctx, const TVifTable& table, uint8_t byte)
{
    const TVifByte& entry = table.Bytes[byte];
    if (ctx.Trace.Enabled()) [[unlikely]]
        ctx.Trace.Line(FindVifRow(table, byte).TraceLine(ctx.ManufacturerText));
    if (entry.AppendsText) {
        TMBusText& out = VifTextForAppend(ctx.Record);
        if (entry.Text && entry.ManufacturerAt == TVifByte::NoManufacturer) [[likely]] {
            out.append(entry.Text, entry.Length);
        } else if (entry.Text) {
            out.append(entry.Text, entry.ManufacturerAt);
            out += ctx.ManufacturerText;
            out.append(entry.Text + entry.ManufacturerAt, entry.Length - entry.ManufacturerAt);
        } else {
            FindVifRow(table, byte).AppendText(out, ctx.ManufacturerText);
        }
    }
    return entry;
}

// Two upper-case hexadecimal digits.
TMBusText MBusHex2(uint8_t value);
