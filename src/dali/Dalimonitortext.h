#pragma once

// The pieces that the bus monitor's decoders share (internal to the dali monitor units): the
// number forms of the monitor texts; their constexpr tables are read with platform/Lookup.h.
//
// Decoders look values up by comparing them with the rows, never by indexing a table with them,
// so any argument value (a class of 256 from a 25-bit frame with bit 24 set, a byte above 255)
// finds no row and gets the unknown form instead of a read outside a table.

#include "platform/Lookup.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// A code with its name.
struct TMonitorName {
    uint32_t Code;
    const char* Name;
};

// Codes First..Last named by counting: the prefix followed by the count, which is Start for
// First and goes up by one per code. Plain shows the count ("B0".."B7"); Numbered shows it
// one-based with the zero-based count in brackets ("GOTO SCENE 1(0)".."GOTO SCENE 16(15)").
enum class TCountForm : uint8_t { Plain, Numbered };

struct TMonitorCount {
    uint32_t First;
    uint32_t Last;
    const char* Prefix;
    TCountForm Form = TCountForm::Numbered;
    uint32_t Start = 0;
};

// A set of small numbers (device types, classes) as one bit each.
constexpr uint32_t MonitorSet(std::initializer_list<uint32_t> members)
{
    uint32_t set = 0;
    for (uint32_t m : members)
        set |= uint32_t(1) << m;
    return set;
}
constexpr bool InMonitorSet(uint32_t set, int64_t value)
{
    return value >= 0 && value < 32 && (set >> value & 1u) != 0;
}

// A table text (UTF-8 in the sources).
QString MonitorName(const char* name);
// Decimal without leading zeros.
QString MonitorDec(uint32_t value);
// Upper-case hexadecimal, padded with zeros to the width.
QString MonitorHex(uint32_t value, int digits);
// Decimal, ",0x" and hexadecimal: "18,0x12".
QString MonitorDecHex(uint32_t value, int digits);
// Fixed point with the user's decimal separator and no digit grouping.
QString MonitorPercent(double value, int decimals);
// The text of a counting row for one of its codes.
QString MonitorCountText(const TMonitorCount& row, uint32_t code);
// "Unknown:" + what + the two bytes as decimal and hexadecimal: "Unknown:C3:216,0xD8:1,0x01".
QString MonitorUnknownText(const QString& what, uint32_t first, uint32_t second);
// The direct arc power level of the selector-0 form of a 16-bit or 25-bit command.
QString DirectArcPowerText(uint32_t level);
// A command byte in the low 16 bits with a device type in the high 16 bits, worked out in
// unsigned arithmetic: with no device type (0xFFFF) the pattern lies above the signed range.
int32_t MonitorFrameKey(uint32_t command, int32_t deviceType);
