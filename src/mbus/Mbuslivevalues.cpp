/*
 * Turns the raw Modbus registers of an M-Bus value into two display texts, one showing the
 * registers in hexadecimal and one the decoded value. LiveValueText drives this: the type code
 * selects a row of kLiveRows, the row's layout goes to HexColumn, and its value kind and register
 * order steer Combined or Bytes and the formatter that follows. LiveValueRegisters gives the
 * register count of a type. MediumText and MeterStateText are separate and only map codes to
 * texts. Nothing is kept between calls; apart from the arguments, only the default locale's
 * decimal point affects a result.
 */
#include "mbus/Mbuslivevalues.h"

#include "mbus/Mbusparser.h"
#include "platform/Lookup.h"

#include <QLocale>
#include <QStringList>

#include <bit>
#include <cmath>
#include <vector>

namespace {

// How the registers are shown in the hexadecimal column.
enum class THex : uint8_t {
    Dash,         // "-"
    Word,         // "WORD:" r1
    MswLsw,       // "MSW:" r1 "," r2 ... ":LSW"
    LswMsw,       // "LSW:" r1 "," r2 ... ":MSW"
    // The one layout that changes the order received; it reads exactly two registers.
    MswLswSwapped, // "MSW:" r2 "," r1 ":LSW"
    LswList,      // "LSW:" r1 " " r2 ... ":MSW"
    MswList,      // "MSW:" r1 " " r2 ... ":LSW"
};

enum class TValue : uint8_t { NoData, Unsigned, Signed, Float, Text, DateF, DateG, Bytes };

// How one type code is shown. Hex affects only the labels and order in the hexadecimal column,
// LowFirst only the decoding, so the two have to be changed together.
struct TLiveRow {
    uint8_t Code;
    THex Hex;
    TValue Value;
    bool LowFirst; // the first register received is the least significant one (text: reversed)
};

// A type without a row here is shown as "NO DATA". In most reversed types the registers stay in
// the order received and only the MSW and LSW labels change places.
constexpr TLiveRow kLiveRows[] = {
    {mdtNoData, THex::Dash, TValue::NoData, false},
    {mdtUInt16, THex::Word, TValue::Unsigned, false},
    {mdtUInt32, THex::MswLsw, TValue::Unsigned, false},
    {mdtUInt32R, THex::LswMsw, TValue::Unsigned, true},
    {mdtUInt64, THex::MswLsw, TValue::Unsigned, false},
    {mdtUInt64R, THex::LswMsw, TValue::Unsigned, true},
    {mdtSInt16, THex::Word, TValue::Signed, false},
    {mdtSInt32, THex::MswLsw, TValue::Signed, false},
    {mdtSInt32R, THex::LswMsw, TValue::Signed, true},
    {mdtSInt64, THex::MswLsw, TValue::Signed, false},
    {mdtSInt64R, THex::LswMsw, TValue::Signed, true},
    {mdtFloat32, THex::MswLsw, TValue::Float, false},
    {mdtFloat32R, THex::LswMsw, TValue::Float, true},
    {mdtDouble64, THex::MswLsw, TValue::Float, false},
    {mdtDouble64R, THex::LswMsw, TValue::Float, true},
    {mdtAscii, THex::LswList, TValue::Text, false},
    {mdtAsciiR, THex::MswList, TValue::Text, true},
    {mdtDateTimeTypF, THex::MswLsw, TValue::DateF, false},
    {mdtDateTimeTypFR, THex::MswLswSwapped, TValue::DateF, true},
    {mdtDateTypG, THex::Word, TValue::DateG, false},
    {mdtBuffer, THex::LswList, TValue::Bytes, false},
    {mdtBufferR, THex::MswList, TValue::Bytes, true},
};

QString Hex4(uint16_t r) { return QStringLiteral("%1").arg(r, 4, 16, QLatin1Char('0')).toUpper(); }
QString Hex2(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

QString Joined(std::span<const uint16_t> regs, const QString& separator)
{
    QStringList parts;
    for (uint16_t r : regs)
        parts << Hex4(r);
    return parts.join(separator);
}

// The caller must pass at least one register for Word and two for MswLswSwapped, as these index
// the span directly.
QString HexColumn(THex layout, std::span<const uint16_t> r)
{
    switch (layout) {
    case THex::Dash: return QStringLiteral("-");
    case THex::Word: return QStringLiteral("WORD:") + Hex4(r[0]);
    case THex::MswLsw: return QStringLiteral("MSW:") + Joined(r, QStringLiteral(",")) + QStringLiteral(":LSW");
    case THex::LswMsw: return QStringLiteral("LSW:") + Joined(r, QStringLiteral(",")) + QStringLiteral(":MSW");
    case THex::MswLswSwapped: return QStringLiteral("MSW:%1,%2:LSW").arg(Hex4(r[1]), Hex4(r[0]));
    case THex::LswList: return QStringLiteral("LSW:") + Joined(r, QStringLiteral(" ")) + QStringLiteral(":MSW");
    case THex::MswList: return QStringLiteral("MSW:") + Joined(r, QStringLiteral(" ")) + QStringLiteral(":LSW");
    }
    return QString();
}

// The registers as one number, most significant first unless the first received is the least.
uint64_t Combined(std::span<const uint16_t> r, bool lowFirst)
{
    // Registers 0x1234, 0x5678 give 0x12345678, or 0x56781234 with lowFirst. Beyond four registers
    // the earlier ones are shifted out.
    uint64_t v = 0;
    for (size_t i = 0; i < r.size(); ++i)
        v = (v << 16) | r[lowFirst ? r.size() - 1 - i : i];
    return v;
}

// Moves the value's sign bit up to bit 63 and shifts back arithmetically, which fills the upper
// bits with it: one register 0xFFFE goes up and down by 48 bits and gives -2. Four registers
// already fill the result. The count must not be 0, since a shift by 64 is undefined.
int64_t SignExtended(uint64_t v, size_t registers)
{
    const int bits = int(registers) * 16;
    return bits >= 64 ? int64_t(v) : int64_t(v << (64 - bits)) >> (64 - bits);
}

// Bytes of text and buffer values: each register low byte first, registers in the order received
// or reversed.
std::vector<uint8_t> Bytes(std::span<const uint16_t> r, bool reversed)
{
    std::vector<uint8_t> bytes;
    // Reversing changes the order of the registers, not of the two bytes within each: 0x4241 gives
    // 0x41, 0x42 ("AB") either way.
    for (size_t i = 0; i < r.size(); ++i) {
        const uint16_t w = r[reversed ? r.size() - 1 - i : i];
        bytes.push_back(uint8_t(w & 0xFF));
        bytes.push_back(uint8_t(w >> 8));
    }
    return bytes;
}

QString ByteList(const std::vector<uint8_t>& bytes, int count)
{
    QStringList parts;
    // The count is also limited by the bytes present, so a count of 3 over two registers leaves
    // out the fourth byte.
    for (int i = 0; i < count && i < int(bytes.size()); ++i)
        parts << Hex2(bytes[size_t(i)]);
    return QStringLiteral("LSB:") + parts.join(QLatin1Char(' ')) + QStringLiteral(":MSB");
}

QString Two(unsigned v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The year is split: its low three bits are bits 21-23, its high four bits 28-31. 0x360F0D2D gives
// "13:45 D.M.Y:15.06.24 ST:0 IV:0", the year being 0 | (3 << 3) = 24. Fields are not
// range-checked, so an hour of 31 is shown as it is.
QString DateFText(uint32_t w)
{
    const unsigned minute = w & 0x3F, invalid = (w >> 7) & 1, hour = (w >> 8) & 0x1F, summer = (w >> 15) & 1;
    const unsigned day = (w >> 16) & 0x1F, month = (w >> 24) & 0x0F;
    const unsigned year = ((w >> 21) & 0x07) | (((w >> 28) & 0x0F) << 3);
    return QStringLiteral("%1:%2 D.M.Y:%3.%4.%5 ST:%6 IV:%7")
        .arg(Two(hour), Two(minute), Two(day), Two(month), Two(year))
        .arg(summer)
        .arg(invalid);
}

// The same split year in 16 bits: 0x360F is day 15, month 6, year 24. A year with all seven bits
// set (127) means that none was given.
QString DateGText(uint16_t w)
{
    const unsigned day = w & 0x1F, month = (w >> 8) & 0x0F;
    const unsigned year = ((w >> 5) & 0x07) | (((w >> 12) & 0x0F) << 3);
    if (year == 127)
        return QStringLiteral("D.M:%1.%2 (Y:%3 -> no year specified)").arg(Two(day), Two(month)).arg(year);
    return QStringLiteral("D.M.Y:%1.%2.%3").arg(Two(day), Two(month), Two(year));
}

QString ScientificText(double value)
{
    // "1.50000000000000E+00" from Qt; the exponent gets its four digits.
    const QString text = QString::number(value, 'E', 14);
    const int e = text.indexOf(QLatin1Char('E'));
    // Infinity and NaN have no exponent and stay as Qt writes them.
    if (e < 0)
        return text;
    // The sign is written apart from the digits so that the zero padding comes after it: "E-05"
    // becomes "E-0005".
    const int exponent = text.mid(e + 1).toInt();
    return text.left(e) + QStringLiteral("E%1%2").arg(exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                              .arg(std::abs(exponent), 4, 10, QLatin1Char('0'));
}

} // namespace

// Replaces every period, so it suits a bare number but not a text such as "D.M.Y".
QString WithUserDecimalPoint(QString text)
{
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString LiveFloatText(double value)
{
    // Rounding to 15 significant digits first removes binary noise before the fixed form is made.
    // Values from 1e15 up, and those not finite, use the scientific form in both halves. With a
    // period as decimal point, 1.5 gives "1.5000,1.50000000000000E+0000"; 0.00001 shows as
    // "0.0000" in the first half and only the second half tells its size.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    const QString fixed = std::isfinite(rounded) && std::fabs(rounded) < 1e15 ? QString::number(rounded, 'f', 4)
                                                                               : ScientificText(rounded);
    return WithUserDecimalPoint(fixed) + QLatin1Char(',') + WithUserDecimalPoint(ScientificText(value));
}

int LiveValueRegisters(uint8_t modbusType, int dataSize)
{
    return std::max(0, TMBusParser::ModbusRegisterCount(modbusType, std::max(0, dataSize)));
}

// The width of a number comes from the length of r, not from the type, so r must hold just the
// type's registers. Example: mdtUInt32 with 0x0001, 0x86A0 gives "MSW:0001,86A0:LSW" and
// "100000,0x000186A0".
TLiveValueText LiveValueText(uint8_t modbusType, int dataSize, std::span<const uint16_t> r)
{
    const TLiveRow* row = FindRow(kLiveRows, modbusType);
    if (!row || row->Value == TValue::NoData || r.empty())
        return {QStringLiteral("-"), QStringLiteral("NO DATA")};
    const QString hex = HexColumn(row->Hex, r);
    // Text and buffer values do not use this number; they are built from the bytes and may be
    // longer than 64 bits.
    const uint64_t v = Combined(r, row->LowFirst);
    const QString hexDigits = r.size() == 4 ? Joined(r, QString()) : QStringLiteral("%1").arg(v, int(r.size()) * 4, 16, QLatin1Char('0')).toUpper();
    const QString hexSuffix = QStringLiteral(",0x") + hexDigits;
    switch (row->Value) {
    case TValue::Unsigned: return {hex, QString::number(qulonglong(v)) + hexSuffix};
    case TValue::Signed: return {hex, QString::number(qlonglong(SignExtended(v, r.size()))) + hexSuffix};
    case TValue::Float: {
        // Two registers are a single-precision float, otherwise the 64 bits are taken as a double.
        // The narrowing to uint32_t is needed because bit_cast requires equal sizes.
        const double value = r.size() == 2 ? double(std::bit_cast<float>(uint32_t(v))) : std::bit_cast<double>(v);
        return {hex, LiveFloatText(value)};
    }
    case TValue::DateF: return {hex, DateFText(uint32_t(v)) + hexSuffix};
    case TValue::DateG: return {hex, DateGText(uint16_t(v)) + hexSuffix};
    case TValue::Text: {
        const std::vector<uint8_t> bytes = Bytes(r, row->LowFirst);
        QString text;
        for (uint8_t b : bytes) {
            // The text ends at the first zero byte, but the byte list after it still shows what
            // follows.
            if (b == 0)
                break;
            // Each byte becomes one Latin-1 character, so bytes from 0x80 up are not decoded as
            // UTF-8.
            text += QChar(QLatin1Char(char(b)));
        }
        return {hex, text + QLatin1Char(',') + ByteList(bytes, std::max(0, dataSize) + 1)};
    }
    case TValue::Bytes: return {hex, ByteList(Bytes(r, row->LowFirst), std::max(0, dataSize))};
    case TValue::NoData: break;
    }
    return {QStringLiteral("-"), QStringLiteral("NO DATA")};
}

namespace {

// Codes with no entry, such as 16 to 21, come out of MediumText as " -> Unknown".
constexpr TCodeText kMediumTexts[] = {
    {0, " -> Other"}, {1, " -> Oil"}, {2, " -> Electricity"}, {3, " -> Gas"},
    {4, " -> Heat-Volume measured at return temperature outlet"}, {5, " -> Steam"}, {6, " -> Hot Water"},
    {7, " -> Water"}, {8, " -> H.C.A.=Heat Cost Allocator"}, {9, " -> Compressed Air"},
    {10, " -> Cooling load meter Volume measured at return temperature outlet"},
    {11, " -> Cooling load meter Volume measured at flow temperature inlet"},
    {12, " -> Heat Volume measured at flow temperature inlet"}, {13, " -> Heat/Cooling load meter"},
    {14, " -> Bus/System"}, {15, " -> Unknown Medium"}, {22, " -> Cold Water"}, {23, " -> Dual Water"},
    {24, " -> Pressure"}, {25, " -> A/D Converter"},
};

// All 16 values of the four-bit index have an entry, so MediumText's empty fallback is not reached
// for these.
constexpr TCodeText kFixedMediumTexts[] = {
    {0, " -> Other"}, {1, " -> Oil"}, {2, " -> Electricity"}, {3, " -> Gas"}, {4, " -> Heat"}, {5, " -> Steam"},
    {6, " -> Hot Water"}, {7, " -> Water"}, {8, " -> H.C.A.=Heat Cost Allocator"}, {9, " -> Reserved"},
    {10, " -> Gas Mode 2"}, {11, " -> Heat Mode 2"}, {12, " -> Hot Water Mode 2"}, {13, " -> Water Mode 2"},
    {14, " -> H.C.A. Mode 2"}, {15, " -> Reserved"},
};

constexpr TCodeText kSlotStateTexts[] = {
    {0, " -> Meter isn't configured!"}, {1, " -> Meter isn't normalized!"}, {2, " -> Meter isn't read!"},
    {3, " -> Values are valid!"},
};

// Differs from kSlotStateTexts only in the text of code 1.
constexpr TCodeText kCommStateTexts[] = {
    {0, " -> Meter isn't configured!"}, {1, " -> Meter isn't addressed!"}, {2, " -> Meter isn't read!"},
    {3, " -> Values are valid!"},
};

} // namespace

// With the fixed structure the medium is spread over two bit pairs: 0x40C0 has 3 in bits 6-7 and 1
// in bits 14-15, so the index is 3 | (1 << 2) = 7, " -> Water". Otherwise the whole number is the
// code.
QString MediumText(uint16_t medium, bool fixedStructure)
{
    if (fixedStructure) {
        // Bits 6-7 form the low half of the index, bits 14-15 the high half.
        const int index = ((medium >> 6) & 0x3) | (((medium >> 14) & 0x3) << 2);
        return QString::fromLatin1(CodeText(kFixedMediumTexts, index, ""));
    }
    return QString::fromLatin1(CodeText(kMediumTexts, int(medium), " -> Unknown"));
}

// The header flag selects kCommStateTexts; a state above 3 gives an empty text.
QString MeterStateText(uint16_t state, bool header)
{
    return QString::fromLatin1(CodeText(header ? kCommStateTexts : kSlotStateTexts, int(state), ""));
}
