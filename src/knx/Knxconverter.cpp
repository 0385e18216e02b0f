/*
 * Holds the KNX gateway's mapping table and moves it between the device's text dialogue, XML, the
 * info report and single Modbus writes. Dialogue, XML and report take their texts from the same
 * code tables, so a changed text alters the three together. An upload gathers the replies in a
 * TKnxImage and copies them into the converter at the end. A download sends the settings, clears
 * the old records, sends the table and restarts the device. A value write checks its text
 * completely before it opens a connection.
 */
#include "knx/Knxconverter.h"

#include "catalogue/Reconst.h"
#include "comm/Asciidialogue.h"
#include "comm/Devicesession.h"
#include "platform/Sleep.h"
#include "comm/Valuegrid.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <bit>
#include <QRegularExpression>
#include <typeinfo>
#include <utility>

// ---- shared helpers ------------------------------------------------------------------------

QString CodeToText(std::span<const TCodeText> table, int code)
{
    return QString::fromLatin1(CodeText(table, code, "ERR"));
}

// Returns the fallback when no row matches, so an unknown text does not raise an error; callers
// that must tell it from a real code need a fallback the table does not hold.
int TextToCode(std::span<const TCodeText> table, const QString& text, int fallback)
{
    const TCodeText* row = FindRow(table, text, [](const TCodeText& r) { return QLatin1String(r.Text); });
    return row ? row->Code : fallback;
}

QStringList GatewayModbusLines(int address, const QString& baudrate, const TCommSettings& settings)
{
    return {QStringLiteral("Modbus address: %1").arg(address),
            QStringLiteral("Modbus baudrate: %1 bps").arg(baudrate),
            QStringLiteral("Modbus parity: ") + settings.ParityText(),
            QStringLiteral("Modbus stop bits: ") + (settings.StopBits == 1 ? "TWO" : "ONE")};
}

// Reads three whole numbers with one separator between them. Blanks may precede a number but not a
// separator, and text after the third number is ignored: "1. 2.3" gives 1, 2, 3, while "1 .2.3"
// gives nothing. Ranges are left to the callers, which is why negative numbers come through.
std::optional<std::array<long long, 3>> ScanThreeNumbers(QStringView text, QChar separator)
{
    std::array<long long, 3> numbers{};
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (i >= n || text[i] != separator)
                return std::nullopt;
            ++i;
        }
        while (i < n && text[i].isSpace())
            ++i;
        bool negative = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            negative = text[i++] == QLatin1Char('-');
        const qsizetype first = i;
        // The cap is tested before the multiplication, so the largest result is 9999999999999, far
        // inside long long, however many digits the text has.
        long long value = 0;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            // Saturate: any such number is out of every address range anyway.
            if (value < 1000000000000LL)
                value = value * 10 + (text[i].unicode() - '0');
            ++i;
        }
        // At least one digit is required, so "1..3" or a lone sign is refused instead of reading
        // as 0.
        if (i == first)
            return std::nullopt;
        numbers[size_t(k)] = negative ? -value : value;
    }
    return numbers;
}

// Formats for people: the decimal separator follows the program's default locale, and group
// separators are dropped so that a long number stays in one piece. Text that must be read back
// goes through FloatText instead, as in EntryLine and SaveToXML.
QString ReportFloatText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// Pads the raw value to four hex digits per register, so its width shows the size of the value:
// one register holding 255 gives "0x00FF,255". Upper case applies to the digits alone and leaves
// the "0x" as it is.
QString TKNXConverter::LiveValueText(const TDecodedValue& value)
{
    return QStringLiteral("0x") + QString::number(value.Raw, 16).toUpper().rightJustified(value.Registers * 4, QLatin1Char('0')) +
           QLatin1Char(',') + ReportFloatText(value.Value);
}

// ---- code tables ---------------------------------------------------------------------------

namespace {

// The texts go to the device in EntryLine and into the XML, and the readers look them up again.
// Changing one makes saved files that hold the old text read as code 0.
constexpr TCodeText KnxDatatypeRows[] = {
    {1, "BIT"}, {2, "TWOBITS"}, {3, "FOURBITS"}, {4, "SIXBITS"}, {5, "CHARACTER"}, {6, "UINT8"},
    {7, "SINT8"}, {8, "UINT16"}, {9, "SINT16"}, {10, "FLOAT16"}, {11, "TIME"}, {12, "DATE"},
    {13, "UINT32"}, {14, "SINT32"}, {15, "FLOAT32"}, {16, "STRING"}, {17, "GENERIC"},
    {18, "DATETIME"},
};

constexpr TCodeText KnxDirectionRows[] = {{1, "READ"}, {2, "WRITE"}, {3, "READ-WRITE"}};
// What the direction readers accept besides the table's own texts.
constexpr TCodeText KnxDirectionReadRows[] = {
    {1, "R"}, {1, "READ"}, {2, "W"}, {2, "WRITE"}, {3, "RW"}, {3, "READWRITE"}, {3, "READ-WRITE"},
};

} // namespace

const std::span<const TCodeText> TKNXConverter::ModbusDatatypes{GatewayModbusDatatypeRows};
const std::span<const TCodeText> TKNXConverter::KnxDatatypes{KnxDatatypeRows};
const std::span<const TCodeText> TKNXConverter::KnxDirections{KnxDirectionRows};

// A code outside the table counts as 0 registers. RegisterAfterEntry then returns the entry's own
// register, so a following entry would start at the same place.
int TKNXConverter::ModbusDatatypeRegisters(int code)
{
    return code >= 0 && code < int(std::size(GatewayModbusRegisters)) ? GatewayModbusRegisters[code] : 0;
}

int TKNXConverter::StrToKnxDirection(const QString& text)
{
    return TextToCode(KnxDirectionReadRows, text);
}

// ---- address text forms --------------------------------------------------------------------

QString TKNXConverter::PhysicalAddressText(int32_t value)
{
    // The parts take 4, 4 and 8 bits: 4357 (0x1105) gives 1.1.5. The first part is not masked, so
    // the text is in range only for values from 0 to 0xFFFF.
    return QStringLiteral("%1.%2.%3").arg(value >> 12).arg((value >> 8) & 15).arg(value & 255);
}

// The inverse of PhysicalAddressText. The range checks come before the shifts, because a part that
// is too large would spill into the bits of its neighbour; "1.1.5" gives 4096 + 256 + 5 = 4357.
std::optional<int32_t> TKNXConverter::ParsePhysicalAddressText(const QString& text)
{
    const auto n = ScanThreeNumbers(text, QLatin1Char('.'));
    if (!n || (*n)[0] < 0 || (*n)[0] > 15 || (*n)[1] < 0 || (*n)[1] > 15 || (*n)[2] < 0 || (*n)[2] > 255)
        return std::nullopt;
    return int32_t((*n)[0] << 12 | (*n)[1] << 8 | (*n)[2]);
}

// Group addresses split the 16 bits as 5, 3 and 8, unlike physical addresses: 2563 gives 1.2.3,
// since 2563 = 2048 + 512 + 3.
QString TKNXConverter::GroupAddressToStr(int32_t value)
{
    return QStringLiteral("%1.%2.%3").arg(value >> 11).arg((value >> 8) & 7).arg(value & 255);
}

// The limits 31, 7 and 255 are the largest values of 5, 3 and 8 bits, so an accepted address fits
// 16 bits; the highest, 31.7.255, is 65535.
bool TKNXConverter::IsValidGroupAddress(const QString& text)
{
    const auto n = ScanThreeNumbers(text, QLatin1Char('.'));
    return n && (*n)[0] >= 0 && (*n)[0] <= 31 && (*n)[1] >= 0 && (*n)[1] <= 7 && (*n)[2] >= 0 && (*n)[2] <= 255;
}

// Gives 0 for an unreadable text, which is also the value of "0.0.0". A caller that must tell the
// two apart asks IsValidGroupAddress first.
int32_t TKNXConverter::ParseGroupAddress(const QString& text)
{
    if (!IsValidGroupAddress(text))
        return 0;
    // Dereferenced without a test because the validity check above has already scanned the same
    // text successfully.
    const auto n = *ScanThreeNumbers(text, QLatin1Char('.'));
    return int32_t(n[0] << 11 | n[1] << 8 | n[2]);
}

// An unreadable text does not keep the old address: it stores 0xFFFF, which shows as 15.15.255.
// The return value is the stored one, so the caller can see what was taken.
int32_t TKNXConverter::SetPhysicalAddress(const QString& text)
{
    KnxPhysicalAddress = ParsePhysicalAddressText(text).value_or(0xFFFF);
    return KnxPhysicalAddress;
}

// ---- value readers -------------------------------------------------------------------------

namespace {

// The leading integer of a text: "0x" + hex digits, else an optionally signed decimal number;
// what follows is ignored. 0 when nothing reads.
uint64_t LeadingInteger(const QString& text)
{
    // The "0x" must open the text; the decimal form may follow blanks and a sign.
    static const QRegularExpression hex(QStringLiteral("^0x\\s*([0-9A-Fa-f]+)"));
    static const QRegularExpression dec(QStringLiteral("^\\s*([+-]?[0-9]+)"));
    // Sixteen hex digits fill 64 bits, so a longer number keeps its last sixteen and the
    // conversion cannot overflow.
    if (const auto m = hex.match(text); m.hasMatch())
        return m.captured(1).right(16).toULongLong(nullptr, 16);
    if (const auto m = dec.match(text); m.hasMatch()) {
        bool ok = false;
        // A decimal number outside the signed 64-bit range gives 0, not the nearest limit.
        const qlonglong v = m.captured(1).toLongLong(&ok);
        return ok ? uint64_t(v) : 0;
    }
    return 0;
}

} // namespace

// Keeps the low 32 bits of the number, so "-1" gives 4294967295 and "4294967296" gives 0.
uint32_t TKNXConverter::ParseUnsignedValue(const QString& text)
{
    return uint32_t(LeadingInteger(text));
}

// Takes the low 32 bits as two's complement, so "0xFFFFFFFF" and "4294967295" both give -1.
int32_t TKNXConverter::ParseSignedValue(const QString& text)
{
    return int32_t(uint32_t(LeadingInteger(text)));
}

// Reads a number at the start of the text and ignores the rest, with a point as decimal separator
// whatever the locale: "1.5 bar" gives 1.5 and "1,5" gives 1. The value passes through double, so
// the long double result has no more precision than that.
long double TKNXConverter::ParseFloatValue(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?)"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(m.captured(1), &ok);
    // A number that matches the pattern but exceeds the range of double, such as "1e999", ends
    // here as 0.
    return ok ? value : 0;
}

// The register count of the type selects the branch, and the type code then selects how the bits
// are read. The caller must supply as many registers as ModbusDatatypeRegisters gives for the
// type, since r is indexed without a length check.
TKNXConverter::TDecodedValue TKNXConverter::DecodeRegisters(int type, const uint16_t* r)
{
    TDecodedValue d;
    d.Registers = ModbusDatatypeRegisters(type);
    switch (d.Registers) {
    case 1:
        d.Raw = r[0];
        // Type 2 is the signed one: 0xFFFF gives -1 there and 65535 for the other one-register
        // types. Raw keeps the unsigned bits either way.
        d.Value = type == 2 ? double(int16_t(r[0])) : double(r[0]);
        break;
    case 2: {
        // The widening to 32 bits comes before the shift, so that a first register of 0x8000 or
        // more does not shift into the sign bit of an int.
        const uint32_t bits = uint32_t(r[0]) << 16 | r[1];
        d.Raw = bits;
        // The bits are reinterpreted, not converted: for type 7 the registers 0x3F80 and 0x0000
        // make 0x3F800000, which is 1.0 as a float.
        if (type == 7 || type == 8)
            d.Value = double(std::bit_cast<float>(bits));
        else
            d.Value = type == 4 || type == 6 ? double(int32_t(bits)) : double(bits);
        break;
    }
    case 4:
        // GENERIC and ASCII take four registers but carry no number.
        if (type == 9 || type == 10) {
            d.Raw = uint64_t(r[0]) << 48 | uint64_t(r[1]) << 32 | uint64_t(r[2]) << 16 | r[3];
            d.Value = std::bit_cast<double>(d.Raw);
        }
        break;
    default:
        break;
    }
    return d;
}

// ---- value writes --------------------------------------------------------------------------

namespace {

// The widths and word orders of the number types (1..10) a value write handles.
struct TValueType {
    // The Modbus datatype code and the key of the lookup. A code without a row is refused by
    // GatewayValueRegisters.
    int Code;
    int Words;       // registers
    bool Float;
    bool LowFirst;   // the "R" twins write the low word first
};
// Integer rows have one or two words and the four-word rows are floats. The integer range
// arithmetic in GatewayValueRegisters relies on this.
constexpr TValueType ValueTypes[] = {
    {1, 1, false, false}, {2, 1, false, false}, {3, 2, false, false}, {4, 2, false, false},
    {5, 2, false, true},  {6, 2, false, true},  {7, 2, true, false},  {8, 2, true, true},
    {9, 4, true, false},  {10, 4, true, true},
};

} // namespace

// Turns the text into one bit pattern of the type's width and then cuts it into registers. Text
// that does not fit the type raises an exception, so a returned vector has exactly the type's
// number of words.
std::vector<uint16_t> GatewayValueRegisters(int modbusDatatype, const QString& text)
{
    const TValueType* type = FindRow(ValueTypes, modbusDatatype, &TValueType::Code);
    // Throws on each call; its declared return type merely lets the checks below be written as a
    // plain return.
    const auto refuse = [&]() -> std::vector<uint16_t> {
        throw Exception(QStringLiteral("%1 is not a valid value for %2")
                            .arg(text, CodeToText(GatewayModbusDatatypeRows, modbusDatatype)));
    };
    if (!type)
        return refuse();
    uint64_t bits = 0;
    if (type->Float) {
        const std::optional<double> value = ParseFloatText(text.trimmed());
        // Infinity and NaN are refused here, whatever the parser accepts, so neither reaches a
        // device register.
        if (!value || !std::isfinite(*value))
            return refuse();
        if (type->Words == 2) {
            // Tested before the narrowing below, because converting a double outside the float
            // range has no defined result in C++. A value inside it is rounded to a float: 0.1
            // becomes 0x3DCCCCCD.
            if (std::fabs(*value) > double(std::numeric_limits<float>::max()))
                return refuse();
            bits = std::bit_cast<uint32_t>(float(*value));
        } else {
            bits = std::bit_cast<uint64_t>(*value);
        }
    } else {
        // One whole number: "0x" and at most the type's hex digits, or a signed decimal within
        // the signed and unsigned range of the width (a minus on an unsigned type writes the
        // two's complement).
        static const QRegularExpression hex(QStringLiteral("^\\s*0[xX]([0-9A-Fa-f]+)\\s*$"));
        static const QRegularExpression dec(QStringLiteral("^\\s*[+-]?[0-9]{1,19}\\s*$"));
        // This is 16 or 32 here. A 64-bit integer type would need other arithmetic, since shifting
        // a 64-bit number by 64 places in the lines below is undefined.
        const int bitsWide = 16 * type->Words;
        if (const auto m = hex.match(text); m.hasMatch()) {
            // Digits are counted as written, leading zeros included: for a one-register type
            // "0x0001" passes and "0x00001" is refused.
            if (m.captured(1).size() > bitsWide / 4)
                return refuse();
            bits = m.captured(1).toULongLong(nullptr, 16);
        } else if (dec.match(text).hasMatch()) {
            bool ok = false;
            // Nineteen digits can still exceed long long, so the conversion result is tested along
            // with the range.
            const long long value = text.trimmed().toLongLong(&ok);
            // For 16 bits the range is -32768 to 65535 and for 32 bits -2147483648 to 4294967295,
            // the same for signed and unsigned types because both end as the same bits.
            const long long low = -(1LL << (bitsWide - 1)), high = (1LL << bitsWide) - 1;
            if (!ok || value < low || value > high)
                return refuse();
            // The mask drops the sign bits above the type's width: -1 in 16 bits leaves 0xFFFF.
            bits = uint64_t(value) & ((1ULL << bitsWide) - 1);
        } else {
            return refuse();
        }
    }
    std::vector<uint16_t> words(size_t(type->Words));
    // Walks from the lowest word up and places it by the type's order. The number 65538 is
    // 0x00010002: type 3 gives the registers 1, 2 and type 5 gives 2, 1.
    for (int k = 0; k < type->Words; ++k) {
        const uint16_t w = uint16_t(bits >> (16 * k));
        words[size_t(type->LowFirst ? k : type->Words - 1 - k)] = w;
    }
    return words;
}

// Sends words prepared by GatewayValueRegisters to consecutive registers in a session of its own.
// firstRegister is 0-based, while the error text counts from 1, so a failure at 0 names register
// 1.
void WriteGatewayValue(TBaseConverter& converter, int firstRegister, const std::vector<uint16_t>& words)
{
    TDeviceSession session(converter);
    session.Open(false);
    // The transmit registers belong to TModbus, not to this call. They are emptied first so that
    // words from an earlier write do not go out with these.
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(words);
    if (!converter.WriteRegisters(firstRegister))
        throw Exception(QStringLiteral("Could not write to register %1!").arg(firstRegister + 1));
}

// Uses i without a bounds check; WriteEntryValue makes that check before it comes here.
std::vector<uint16_t> TKNXConverter::CheckEntryValue(int i, const QString& text) const
{
    return GatewayValueRegisters(Entries[size_t(i)].MODBUSDatatype, text);
}

// Result codes report an entry that cannot be written, whereas a bad text or a failed write raises
// an exception. Callers have to handle both.
int TKNXConverter::WriteEntryValue(int i, const QString& text)
{
    if (i < 0 || i >= EntryCount)
        return -1;
    const KNXConfigStruct& e = std::as_const(Entries)[size_t(i)];
    // Direction 1 is READ; 0, left by an unknown direction text, is refused as well.
    if (e.KNXDirection != 2 && e.KNXDirection != 3)
        return -2;
    // Tested here so that a type without a number yields a result code; CheckEntryValue would
    // throw for it.
    if (e.MODBUSDatatype < 1 || e.MODBUSDatatype > 10)
        return -3;
    // The check is an argument of the call, so it finishes before WriteGatewayValue opens its
    // session, and a refused text causes no traffic.
    WriteGatewayValue(*this, e.MODBUSRegister, CheckEntryValue(i, text));
    return 0;
}

// ---- the converter -------------------------------------------------------------------------

TKNXConverter::TKNXConverter(int16_t typeCode) : TBaseConverter(typeCode) {}

// Rows at or beyond EntryCount count 0 registers, even if they still hold data from earlier use.
int TKNXConverter::RegisterCountOfEntry(int i) const
{
    if (i < 0 || i >= EntryCount)
        return 0;
    return ModbusDatatypeRegisters(Entries[size_t(i)].MODBUSDatatype);
}

// The limit is the table size, not EntryCount: for an unused row the count is 0 and the result is
// just the register stored there. The sum is 64-bit so that a register near the int32_t limit does
// not overflow.
int64_t TKNXConverter::RegisterAfterEntry(int i) const
{
    if (i < 0 || size_t(i) >= Entries.size())
        return 0;
    return int64_t(Entries[size_t(i)].MODBUSRegister) + RegisterCountOfEntry(i);
}

// Makes the new row continue the one before it: after an entry at register 10 with a two-register
// type and group 1.2.3, it gets register 12 and group 1.2.4. Row 0 starts at register 0 and group
// 0.
int TKNXConverter::InitEntry(int i)
{
    return InitTableRow(Entries, EntryCount, i, [&](KNXConfigStruct& e) {
        const KNXConfigStruct* previous = i > 0 ? &Entries[size_t(i - 1)] : nullptr;
        e.MODBUSRegister = int32_t(RegisterAfterEntry(i - 1));
        e.MODBUSDatatype = 1;
        e.MODBUSInterval = 0;
        // The last group address, 31.7.255, repeats rather than count into a text that does not
        // read back.
        e.KNXGroup = previous ? std::min(previous->KNXGroup + 1, 0xFFFF) : 0;
        e.KNXDatatype = 1;
        e.KNXDirection = 3;
        e.Factor = 1.0;
        e.Comment = QStringLiteral("no comment");
    });
}

int TKNXConverter::DeleteEntry(int i)
{
    return DeleteTableRow(Entries, EntryCount, i);
}

void TKNXConverter::Assign(const TSerialPort& source)
{
    // The exact class is compared, which is what makes the static_cast valid. A source of another
    // class, even a derived one, passes on just what the base Assign takes.
    if (typeid(source) == typeid(*this)) {
        const auto& knx = static_cast<const TKNXConverter&>(source);
        DeviceSettings.Assign(knx.DeviceSettings);
        EntryCount = knx.EntryCount;
        // Copies the used rows, with the count just taken over from the source.
        Entries.CopyRows(knx.Entries, size_t(EntryCount));
    }
    TBaseConverter::Assign(source);
}

// ---- configuration dialogue ----------------------------------------------------------------

namespace {

// What one run of the dialogue reads, taken into the converter only when all of it arrived.
struct TKnxImage {
    // UploadConfig fills this and the address from the converter before reading, so a step that is
    // not run leaves the present value in place.
    TCommSettings Settings;
    int32_t PhysicalAddress = 0xFFFF;
    std::array<KNXConfigStruct, TKNXConverter::MaxEntryCount> Entries{};
};

// The order matters: the settings go first, and "CC" clears the stored configuration last, right
// before DownloadConfig sends the records. Placed after them it would wipe the new table.
const TAsciiSetStep<TKNXConverter> KnxDownloadSteps[] = {
    {{"SMBADR:", 1000, TReplyTest::Ok, nullptr, "Cannot set MODBUS address in %1 converter!",
      "%1 gives no answer!", "Cannot set MODBUS address in %1 converter!"},
     TAsciiGate::Every, [](const TKNXConverter& c) { return QString::number(c.ModbusAddress); }, true},
    {{"SMBBAUD:", 1000, TReplyTest::Ok, nullptr, "Cannot set MODBUS baudrate in %1 converter!",
      "%1 gives no answer!", "Cannot set MODBUS baudrate in %1 converter!"},
     TAsciiGate::Baudrate, [](const TKNXConverter& c) { return QString::number(int32_t(c.ModbusBaudrate)); }},
    {{"SMBPAR:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS parity in %1 converter!",
      "%1 gives no answer!(3)", "Cannot set MODBUS parity in %1 converter!"},
     TAsciiGate::Parity, [](const TKNXConverter& c) { return GatewayParityWord(c.ModbusParity); }},
    {{"SMBSTOP:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS stop in %1 converter!",
      "%1 gives no answer!(3)", "Cannot set MODBUS stops in %1 converter!"},
     TAsciiGate::StopBits, [](const TKNXConverter& c) { return GatewayStopWord(c.ModbusTwoStopBits); }},
    {{"SKNXADR:", 300, TReplyTest::Ok, nullptr, "Cannot set KNX address in %1 converter!",
      "%1 gives no answer!", "Cannot set KNX address in %1 converter!"},
     TAsciiGate::Every, [](const TKNXConverter& c) { return c.PhysicalAddressToStr(); }},
    {{"CC", 1000, TReplyTest::Ok, nullptr, "Cannot clear config in %1 converter!",
      "%1 gives no answer!", "Cannot clear config in %1 converter!"}},
};
constexpr TAsciiStep KnxEntryStep{"AC:", 0, TReplyTest::Ok, nullptr, "Download error record %2 to %1!",
                                  "Download error record %2 to %1 - no answer!",
                                  "Download error record %2 to %1 - wrong answer!"};
// Has no texts for a missing or wrong answer, unlike the steps above, and follows the last record.
constexpr TAsciiStep KnxResetStep{"RST", -1, TReplyTest::None, nullptr, "Cannot RESET %1 converter!", nullptr, nullptr};
// Waited after "RST", before success is reported, to give the device time to restart.
constexpr int ResetPauseMs = 5000;
// Pause between the settings part and the first record, used in both directions.
constexpr int BeforeRecordsMs = 50;

// Each row pairs a command with a reader that writes one field of the image and returns false when
// the reply does not parse. The readers write to the image and not to the converter, so a failure
// halfway leaves the converter as it was.
const TAsciiGetStep<TKnxImage> KnxUploadSteps[] = {
    {{"GMBADR", 100, TReplyTest::None, nullptr, "Cannot read MODBUS address in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS address in %1 converter!"},
     TAsciiGate::Baudrate, [](TKnxImage& image, const QString& reply) { return ReadGatewayAddress(image.Settings, reply); }},
    {{"GMBBAUD", 100, TReplyTest::None, nullptr, "Cannot read MODBUS baudrate in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS baudrate in %1 converter!"},
     TAsciiGate::Baudrate, [](TKnxImage& image, const QString& reply) { return ReadGatewayBaudrate(image.Settings, reply); }},
    {{"GMBPAR", 100, TReplyTest::None, nullptr, "Cannot read MODBUS parity in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS parity in %1 converter!"},
     TAsciiGate::Parity, [](TKnxImage& image, const QString& reply) { return ReadGatewayParity(image.Settings, reply); }},
    {{"GMBSTOP", 100, TReplyTest::None, nullptr, "Cannot read MODBUS stopbits in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS stopbits in %1 converter!"},
     TAsciiGate::StopBits, [](TKnxImage& image, const QString& reply) { return ReadGatewayStopBits(image.Settings, reply); }},
    {{"GKNXADR", 100, TReplyTest::Contains, "GKNXADR", "Cannot get KNX address in %1 converter!",
      "%1 gives no answer!", "Cannot get KNX address in %1 converter!"},
     TAsciiGate::Every, [](TKnxImage& image, const QString& reply) { return ReadKnxAddress(image.PhysicalAddress, reply); }},
};
// The reply tells how many records the device holds; UploadConfig then asks for that many with
// KnxRecordStep.
constexpr TAsciiStep KnxSizeStep{"GCS", 100, TReplyTest::Contains, "GCS:", "Cannot check config size in %1 converter!",
                                 "%1 gives no answer!", "Cannot check config size in %1 converter!"};
constexpr TAsciiStep KnxRecordStep{"RC:", 100, TReplyTest::Contains, "KNX:", "Upload error record %2 from %1!",
                                   "Upload error record %2 from %1 - no answer!",
                                   "Upload error record %2 from %1 - wrong answer!"};
constexpr const char* KnxRecordFormat = "Upload error record %2 from %1 - wrong format!";

// Record reply: "KNX:" two characters, the 1-based index, "=", then register, Modbus type,
// (unused), interval, group, KNX type, direction, factor. False when the form is broken or the
// index is not the one asked for.
bool ReadKnxRecord(const QString& reply, int expectedIndex, KNXConfigStruct& e)
{
    // Seven separators make eight fields, one more than EntryLine sends: the reply has an unused
    // field at index 2, which shifts the interval to 3 and the rest along with it.
    const std::optional<QStringList> fields = RecordFields(reply, "KNX:", expectedIndex, ",,,,,,,");
    if (!fields)
        return false;
    const QStringList& f = *fields;
    // The device counts registers from 1 and the table from 0, so "1" becomes 0; EntryLine adds
    // the 1 again.
    e.MODBUSRegister = int32_t(AsciiInteger(f[0]) - 1);
    // A type or direction text outside the tables gives 0, and a bad group address gives 0 too.
    // Such a field does not make the record fail.
    e.MODBUSDatatype = uint8_t(TKNXConverter::StrToModbusDatatype(f[1]));
    e.MODBUSInterval = int32_t(AsciiInteger(f[3]));
    e.KNXGroup = TKNXConverter::ParseGroupAddress(f[4]);
    e.KNXDatatype = uint8_t(TKNXConverter::StrToKnxDatatype(f[5]));
    e.KNXDirection = uint8_t(TKNXConverter::StrToKnxDirection(f[6]));
    e.Factor = AsciiFloat(f[7]);
    // The device's record has no comment, so an upload replaces the comments of the rows it fills
    // with this text.
    e.Comment = QStringLiteral("no comment");
    return true;
}

} // namespace

// ---- pieces the three ASCII-configured gateways share ----------------------------------------

QString GatewayParityWord(uint8_t parity)
{
    // A parity above 2 takes the last word instead of reading past the end of the table.
    return QString::fromLatin1(GatewayParityWords[std::min<int>(parity, 2)]);
}

QString GatewayStopWord(uint8_t twoStopBits)
{
    // Exactly 1 selects the word for two stop bits; another value gives the word for one.
    return QString::fromLatin1(GatewayStopWords[twoStopBits == 1]);
}

bool ReadGatewayAddress(TCommSettings& settings, const QString& reply)
{
    // "GMBADR:" and fields; the address is the third.
    const qsizetype at = reply.indexOf(QLatin1String("GMBADR:"));
    // Split before the marker is checked; with no marker the result is discarded by the test
    // below, so the order does no harm.
    const QStringList fields = reply.mid(at + 7).split(QLatin1Char(','));
    if (at < 0 || fields.size() < 3 || fields[0].isEmpty())
        return false;
    // Keeps the low 8 bits, so 257 would be stored as 1.
    settings.Address = uint8_t(AsciiInteger(fields[2]) & 0xFF);
    return true;
}

bool ReadGatewayBaudrate(TCommSettings& settings, const QString& reply)
{
    const qsizetype at = reply.indexOf(QLatin1String("GMBBAUD:"));
    if (at < 0)
        return false;
    settings.SetBaudRate(uint32_t(AsciiInteger(reply.mid(at + 8))));
    return true;
}

// The parity code is the index of the word found in the reply. With no known word the settings
// stay unchanged and the reading counts as failed.
bool ReadGatewayParity(TCommSettings& settings, const QString& reply)
{
    for (uint8_t p = 0; p < 3; ++p)
        if (reply.contains(QStringLiteral("GMBPAR:") + QLatin1String(GatewayParityWords[p]))) {
            settings.SetParity(p);
            return true;
        }
    return false;
}

bool ReadGatewayStopBits(TCommSettings& settings, const QString& reply)
{
    // The index is the two-stop-bits flag itself: 0 for one stop bit, 1 for two.
    for (uint8_t s = 0; s < 2; ++s)
        if (reply.contains(QStringLiteral("GMBSTOP:") + QLatin1String(GatewayStopWords[s]))) {
            settings.SetTwoStopBits(s);
            return true;
        }
    return false;
}

// The reply carries the address as one number, so 4357 stands for 1.1.5. A value beyond 16 bits is
// refused and leaves the address as it was.
bool ReadKnxAddress(int32_t& address, const QString& reply)
{
    const std::optional<long long> value = AsciiIntegerAfter(reply, "GKNXADR:");
    if (!value || *value < 0 || *value > 0xFFFF)
        return false;
    address = int32_t(*value);
    return true;
}

// Finds the marker, skips two characters, takes the text up to "=" as the index and cuts the rest
// at the given separators in turn. With marker "KNX:" and separators ",", the reply "KNX:xx5=a,b"
// gives index 5 and the fields a and b. A missing marker, "=" or separator gives nothing.
std::optional<QStringList> RecordFields(const QString& reply, const char* marker, int expectedIndex,
                                        const char* separators)
{
    const qsizetype at = reply.indexOf(QLatin1String(marker));
    if (at < 0)
        return std::nullopt;
    // If the reply ends right behind the marker, this is empty and the search for "=" fails, so a
    // cut-off reply needs no check of its own.
    const QString record = reply.mid(at + qsizetype(std::strlen(marker)) + 2);
    const qsizetype equals = record.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    QStringList fields;
    qsizetype from = equals + 1;
    // The number of separators fixes the number of fields: n separators give n + 1, which lets
    // callers index the list without testing its size.
    for (const char* s = separators; *s; ++s) {
        const qsizetype end = record.indexOf(QLatin1Char(*s), from);
        if (end < 0)
            return std::nullopt;
        fields << record.mid(from, end - from);
        from = end + 1;
    }
    // The last field takes the whole remainder, including line ends and further separators;
    // AsciiFloat trims it for that reason.
    fields << record.mid(from);
    // The index must match the record asked for, so that a reply to another request is not stored
    // in the wrong row.
    if (AsciiInteger(record.left(equals)) != expectedIndex)
        return std::nullopt;
    return fields;
}

// Throws on an unreadable number, unlike ParseFloatValue, which gives 0: a damaged factor must not
// pass as a real one.
double AsciiFloat(const QString& text)
{
    const std::optional<double> value = ParseFloatText(text.trimmed());
    if (!value)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(TAsciiDialogue::Printable(text)));
    return *value;
}

// Register, Modbus type, interval, group, KNX type, direction and factor, with the register
// counted from 1. A fresh first entry starts with "1,UINT16,0,0.0.0,BIT,READ-WRITE,". The comment
// is not sent.
QString TKNXConverter::EntryLine(const KNXConfigStruct& e)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
        .arg(e.MODBUSRegister + 1)
        .arg(ModbusDatatypeToStr(e.MODBUSDatatype))
        .arg(e.MODBUSInterval)
        .arg(GroupAddressToStr(e.KNXGroup), KnxDatatypeToStr(e.KNXDatatype),
             KnxDirectionToStr(e.KNXDirection), FloatText(e.Factor));
}

void TKNXConverter::DownloadConfig()
{
    const QString progressText = QStringLiteral("Downloading data to ") + Title + QStringLiteral(" converter ...");
    DoStatus(progressText, 0);
    const TAsciiDialogueTraits& model = ModelCatalogue::Entry(TypeCode).Dialogue;
    TAsciiDialogue dialogue(*this, UnitAddress, Title);
    // The version is asked first because it is passed on with the model's traits to the step that
    // sends the settings.
    const int version = AsciiVersion(dialogue.Run(AsciiVersionStep));
    dialogue.Send<TKNXConverter>(KnxDownloadSteps, *this, model, version);
    DoStatus(progressText, 100);
    Sleep(BeforeRecordsMs);
    // The clamp keeps the number of records inside the table, whatever EntryCount holds.
    dialogue.SendRecords(KnxEntryStep, std::clamp(EntryCount, 0, MaxEntryCount),
                         [&](int i) { return EntryLine(std::as_const(Entries)[size_t(i)]); },
                         [&](int progress) { DoStatus(progressText, progress); });
    // Comes after the last record. If an earlier step throws, this is not reached and the device
    // is not told to restart.
    dialogue.Run(KnxResetStep);
    Sleep(ResetPauseMs);
    DoStatus(QStringLiteral("SUCCESS in downloading config to ") + Title + QStringLiteral(" converter"), 1000);
}

void TKNXConverter::UploadConfig()
{
    const QString progressText = QStringLiteral("Uploading data from ") + Title + QStringLiteral(" converter ...");
    DoStatus(progressText, 0);
    const TAsciiDialogueTraits& model = ModelCatalogue::Entry(TypeCode).Dialogue;
    TAsciiDialogue dialogue(*this, UnitAddress, Title);
    // Kept on the heap because it holds a full table of rows, which would be large for the stack;
    // unique_ptr frees it when a step throws.
    auto image = std::make_unique<TKnxImage>();
    image->Settings = DeviceSettings;
    image->PhysicalAddress = KnxPhysicalAddress;
    const int version = AsciiVersion(dialogue.Run(AsciiVersionStep));
    dialogue.Read<TKnxImage>(KnxUploadSteps, *image, model, version);
    const long long n = dialogue.ReadCount(KnxSizeStep);
    DoStatus(progressText, 100);
    Sleep(BeforeRecordsMs);
    // The number of records read comes back and becomes EntryCount; the rows are still in the
    // image at this point.
    const int records = dialogue.ReadRecords(KnxRecordStep, KnxRecordFormat, n, image->Entries, ReadKnxRecord,
                                             [&](int progress) { DoStatus(progressText, progress); });
    // Only a complete reading replaces what the converter held.
    ModbusAddress = image->Settings.Address;
    SetModbusBaudrate(image->Settings.BaudRate);
    SetModbusParity(image->Settings.Parity);
    SetModbusTwoStopBits(image->Settings.StopBits);
    KnxPhysicalAddress = image->PhysicalAddress;
    for (int i = 0; i < records; ++i) {
        // The record reply has no SpareValue, so the row's own is saved before the copy and put
        // back after it.
        const double spare = Entries[size_t(i)].SpareValue;
        Entries[size_t(i)] = image->Entries[size_t(i)];
        Entries[size_t(i)].SpareValue = spare;
    }
    // Set after the rows are in place. Rows beyond the new count keep their old content but are no
    // longer used.
    EntryCount = records;
    DoStatus(QStringLiteral("SUCCESS in uploading config from ") + Title + QStringLiteral(" converter"), 1000);
}


void TKNXConverter::SaveToXML(TXmlWriter& element)
{
    {
        // The base class writes the port's parity and stop bits. For the length of this block the
        // port holds the Modbus values instead, so the file gets those, and the port's own return
        // when the block ends.
        TScopedValue<uint8_t> parity(Parity, ModbusParity);
        TScopedValue<uint8_t> stops(StopBits, ModbusTwoStopBits);
        TBaseConverter::SaveToXML(element);
    }
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    // Written as a signed number; LoadFromXML reads the int32_t range and casts back, so the same
    // 32 bits return.
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(int32_t(ModbusBaudrate)));
    element.writeAttribute(QStringLiteral("knx_adr"), QString::number(KnxPhysicalAddress));
    element.writeAttribute(QStringLiteral("knx_config_max"), QString::number(MaxEntryCount));
    element.writeAttribute(QStringLiteral("knx_config_size"), QString::number(EntryCount));
    for (int i = 0; i < EntryCount; ++i) {
        const KNXConfigStruct& e = std::as_const(Entries)[size_t(i)];
        element.writeStartElement(QStringLiteral("KNX"));
        // The row number from 0, by which LoadFromXML finds the row, so the order of the elements
        // in the file does not matter.
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        element.writeAttribute(QStringLiteral("MODBUSRegister"), QString::number(e.MODBUSRegister));
        element.writeAttribute(QStringLiteral("MODBUSDatatype"), ModbusDatatypeToStr(e.MODBUSDatatype));
        element.writeAttribute(QStringLiteral("MODBUSInterval"), QString::number(e.MODBUSInterval));
        element.writeAttribute(QStringLiteral("KNXGroup"), GroupAddressToStr(e.KNXGroup));
        element.writeAttribute(QStringLiteral("KNXDatatype"), KnxDatatypeToStr(e.KNXDatatype));
        element.writeAttribute(QStringLiteral("KNXDirection"), KnxDirectionToStr(e.KNXDirection));
        element.writeAttribute(QStringLiteral("Factor"), FloatText(e.Factor));
        element.writeAttribute(QStringLiteral("Comment"), e.Comment);
        element.writeEndElement();
    }
}

void TKNXConverter::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr"), 0, 255));
    SetModbusBaudrate(uint32_t(XmlInteger(element, QStringLiteral("modbus_br"), INT32_MIN, INT32_MAX)));
    // A file without "parity" or "stops" loads as no parity and one stop bit, while the settings
    // read with XmlInteger have no such default.
    SetModbusParity(uint8_t(XmlIntegerOr(element, QStringLiteral("parity"), 0)));
    SetModbusTwoStopBits(uint8_t(XmlIntegerOr(element, QStringLiteral("stops"), 0)));
    KnxPhysicalAddress = int32_t(XmlInteger(element, QStringLiteral("knx_adr"), 0, 0xFFFF));
    // The count comes from this attribute and not from the number of child elements. A row below
    // the count without an element keeps what it held before.
    EntryCount = int32_t(XmlInteger(element, QStringLiteral("knx_config_size"), 0, MaxEntryCount));
    ForEachChildElement(element, [&](const TXmlElement& child) {
        // The limits match the table, so the index cannot address a row outside it.
        KNXConfigStruct& e = Entries[size_t(XmlInteger(child, QStringLiteral("index"), 0, MaxEntryCount - 1))];
        e.MODBUSRegister = int32_t(XmlInteger(child, QStringLiteral("MODBUSRegister"), INT32_MIN, INT32_MAX));
        // Texts not in the code tables load as 0, as does a bad group address, without stopping
        // the load.
        e.MODBUSDatatype = uint8_t(StrToModbusDatatype(XmlText(child, QStringLiteral("MODBUSDatatype"))));
        e.MODBUSInterval = int32_t(XmlInteger(child, QStringLiteral("MODBUSInterval"), INT32_MIN, INT32_MAX));
        e.KNXGroup = ParseGroupAddress(XmlText(child, QStringLiteral("KNXGroup")));
        e.KNXDatatype = uint8_t(StrToKnxDatatype(XmlText(child, QStringLiteral("KNXDatatype"))));
        e.KNXDirection = uint8_t(StrToKnxDirection(XmlText(child, QStringLiteral("KNXDirection"))));
        e.Factor = XmlFloat(child, QStringLiteral("Factor"));
        // SaveToXML does not write this value, so it is cleared; otherwise the row would keep one
        // from the entry it held before.
        e.SpareValue = 0.0;
        e.Comment = XmlText(child, QStringLiteral("Comment"));
    });
}

void TKNXConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << GatewayModbusLines(ModbusAddress, QString::number(int32_t(ModbusBaudrate)), DeviceSettings)
          << QStringLiteral("KNX address: ") + PhysicalAddressToStr()
          << QString()
          << QStringLiteral("KNX config max size: %1").arg(MaxEntryCount)
          << QStringLiteral("KNX config size: %1").arg(EntryCount)
          << QString();
    // Two lines per entry, the comment and then its values. The entry index counts from 0 as in
    // the XML, the register from 1: the first entry at register 0 begins with "KNX[0]=R:4x1".
    for (int i = 0; i < EntryCount; ++i) {
        const KNXConfigStruct& e = std::as_const(Entries)[size_t(i)];
        lines << e.Comment
              << QStringLiteral("KNX[%1]=R:4x%2,MB DT:%3,I:%4,KNX G:%5,KNX DT:%6,KNX D:%7,F:%8")
                     .arg(i).arg(e.MODBUSRegister + 1)
                     .arg(ModbusDatatypeToStr(e.MODBUSDatatype)).arg(e.MODBUSInterval)
                     .arg(GroupAddressToStr(e.KNXGroup), KnxDatatypeToStr(e.KNXDatatype),
                          KnxDirectionToStr(e.KNXDirection), ReportFloatText(e.Factor));
    }
}

qint64 TKNXConverter::ModelBytes() const
{
    // Adds what the object owns outside itself, the title text and the table rows, to its own
    // size. A new member with heap storage has to be added here.
    return ConverterBytes(sizeof(*this)) + HeapBytes(Title) + Entries.HeapBytes();
}

void TKNXConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 4, header);
}
