/*
 * Converts RTD channel settings between configuration words, five-register blocks and stored
 * codes, lays out the 2RTD page's rows with the plan that fills them, and reads and writes both
 * kinds of module. The Fields table drives packing and unpacking alike, so a layout change is made
 * there and in Width. For the 8RTD, ReadRtdBlocks feeds StoreEightRtdBlock, and EightRtdBlock
 * turns the settings back into registers for WriteEightRtdBlocks. A failed read marks sensor types
 * as lost in the module's settings, and EightRtdWriteRefusal has to be asked before a write to
 * honour that mark. The 2RTD row list, its plan and the ranges in TwoRtdPlanWritesRow describe the
 * same row numbers and must change together.
 */
#include "io/Rtdconfig.h"

#include "comm/Baseconverter.h"
#include "comm/Devicesession.h"
#include "comm/Modbus.h"
#include "io/Bigioconverter.h"
#include "io/Ioregisteraccess.h"
#include "platform/Edition.h"
#include "platform/Exception.h"

#include <QLocale>
#include <cmath>
#include <exception>
#include <limits>

namespace {

// The position in each of these lists is the code in the configuration word, so entries may not be
// reordered, and a new one goes at the end.
constexpr const char* SensorEntries[] = {"PT100", "PT1000", "PT1000 alpha=0.00375", "PT10", "PT50",
                                         "PT200", "PT500",  "NI120",                "NI1000-DIN43760", "R"};
constexpr const char* SensorEntries8[] = {"PT100", "PT1000", "PT1000 alpha=0.00375", "PT10", "PT50",
                                          "PT200", "PT500",  "NI120",                "NI1000 DIN43760", "R"};
constexpr const char* CurrentEntries[] = {"500µA", "1mA", "5µA", "10µA", "25µA", "50µA", "100µA", "250µA"};
constexpr const char* StandardEntries[] = {"Europe", "America", "Japan", "ITS-90", "DON'T CARE"};
constexpr const char* UnitEntries[] = {"°C", "°F", "°K"};
constexpr const char* WiringEntries[] = {"2 wire", "3 wire", "4 wire-K", "4 wire"};

// One field of the configuration word: where it sits in each layout (width 0: not there), its
// entries, what an unset setting is written as, and whether all bits set read as entry 0.
struct TFieldRow {
    TRtdField Field;
    // Lowest bit of the field, the same in every layout; only the width differs between modules.
    int Shift;
    int Width2Rtd;
    int Width8Rtd;
    std::span<const char* const> Entries;
    // Must be as long as Entries: the range checks and RtdEntryCount look at Entries alone.
    std::span<const char* const> Entries8;
    // A code as it stands in the word, not a stored setting (which is one higher): 1 here means
    // PT1000, 1mA or America.
    int UnsetCode;
    // False for the wiring, where all bits set (3) is the real entry "4 wire".
    bool AllSetIsFirst;
};

// The rows must follow the order of TRtdField, because Row indexes this table by the enumerator's
// value.
constexpr TFieldRow Fields[] = {
    {TRtdField::SensorType, 0, 4, 4, SensorEntries, SensorEntries8, 1, true},
    {TRtdField::Current, 4, 4, 4, CurrentEntries, CurrentEntries, 1, true},
    {TRtdField::Standard, 8, 4, 4, StandardEntries, StandardEntries, 1, true},
    {TRtdField::Unit, 12, 4, 2, UnitEntries, UnitEntries, 0, true},
    {TRtdField::Wiring, 14, 0, 2, WiringEntries, WiringEntries, 0, false},
};

const TFieldRow& Row(TRtdField field) { return Fields[size_t(field)]; }

// Zero means that the layout lacks the field; callers test for it before they shift, mask or
// store. In the 8RTD word the unit must stay 2 bits wide, as the wiring begins at bit 14.
int Width(TRtdLayout layout, const TFieldRow& row)
{
    if (layout == TRtdLayout::TwoRtd)
        return row.Width2Rtd;
    if (layout == TRtdLayout::EightRtdNoWiring && row.Field == TRtdField::Wiring)
        return 0;
    return row.Width8Rtd;
}

uint16_t Low(uint32_t v) { return uint16_t(v & 0xFFFF); }
uint16_t High(uint32_t v) { return uint16_t(v >> 16); }
uint32_t LowFirst(uint16_t low, uint16_t high) { return (uint32_t(high) << 16) | low; }

// The 8RTD settings arrays in field order (of channels that may be read-only or not).
template <class Channels> auto& Codes(Channels& c, TRtdField field)
{
    // The return type is deduced as one reference type, so the five arrays must share their type.
    // The wiring leaves the switch for the last return, which gives every path a result.
    switch (field) {
    case TRtdField::SensorType: return c.SensorType;
    case TRtdField::Current: return c.ExcitationCurrent;
    case TRtdField::Standard: return c.SensorStandard;
    case TRtdField::Unit: return c.SensorUnit;
    case TRtdField::Wiring: break;
    }
    return c.SensorWiring;
}

// ---- the 2RTD map ----

struct TBlockRow {
    // Numbered from 1 as in the 4x references, while the plan sends addresses from 0: block 101 is
    // read with ReadRegs(100, 16).
    int FirstRegister;
    // Registers per value. Each block has eight values (three temperatures and a status, for two
    // channels), so it spans 16 registers at width 2 and 32 at width 4.
    int Width;
    const char* Kind;      // "SINT32", "FLOAT32I", ...
    const char* WordOrder; // "0xAABBCCDD -> 0xAABB 0xCCDD"
    const char* Valid;     // "valid temperature as SINT32 (value*100000)" or "valid temperature (FLOAT32)"
    const char* Status;    // "status as hex" / "status as FLOAT32"
    bool StatusDetails;    // the status rows end in "(Details in 4x0000n)"
};

constexpr TBlockRow ValueBlocks[] = {
    {101, 2, "SINT32 (value*100000)", "0xAABBCCDD -> 0xAABB 0xCCDD", "temperature as SINT32 (value*100000)", "status as hex", true},
    {201, 2, "SINT32I (value*100000)", "0xAABBCCDD -> 0xCCDD 0xAABB", "temperature as SINT32I (value*100000)", "status as hex", true},
    {301, 2, "FLOAT32", "0xAABBCCDD -> 0xAABB 0xCCDD", "temperature (FLOAT32)", "status as FLOAT32", true},
    {401, 2, "FLOAT32I", "0xAABBCCDD -> 0xCCDD 0xAABB", "temperature (FLOAT32I)", "status as FLOAT32I", true},
    {501, 4, "DOUBLE64", "0x1122334455667788 -> 0x1122 0x3344 0x5566 0x7788", "temperature (DOUBLE64)", "status as DOUBLE64", false},
    {701, 4, "DOUBLE64I", "0x1122334455667788 -> 0x7788 0x5566 0x3344 0x1122", "temperature (DOUBLE64I)", "status as DOUBLE64I", false},
};

constexpr const char* StatusBits[] = {
    "status bit 0:=1 value is valid,=0 value is invalid",
    "status bit 1:=1 ADC OUT OF RANGE,ADC absolute input voltage is beyond ±1.125*VREF/2,=0 ADC is ok",
    "status bit 2:=1 SENSOR UNDER RANGE,T<low temp limit,=0 sensor is ok",
    // The module's own description says "<" for the upper limit too.
    "status bit 3:=1 SENSOR OVER RANGE,T<high temp limit,=0 sensor is ok",
    "status bit 4:don't care",
    "status bit 5:don't care",
    "status bit 6:=1 ADC OUT OF RANGE,bad ADC reading (could be large external noise event),=0 sensor is ok",
    "status bit 7:=1 SENSOR HARD FAULT, sensor is open or shortened, RTD or RSENSE error,=0 sensor is ok",
};

// The configuration rows of both channels as the module documents them: channel 2's field rows
// lack channel 1's "bits n..m:" prefixes, and its first row spells "Bits".
constexpr const char* ConfigRows[2][7][2] = {
    {{"4x06021", "CH1:CONFIG SENSOR TYPE,bits 3..0:sensor type,7..4:excitation current,11..8:sensor standard"},
     {"4x06021:3..0", "CH1:SENSOR TYPE:bits 3..0:15,0:PT100,1:PT1000,2:PT1000,alpha=0.00375,3:PT10,4:PT50,5:PT200,6:PT500,7:NI120,8:NI1000-DIN43760,9:R"},
     {"4x06021:7..4", "CH1:EXCITATION CURRENT:bits 7..4:15,0:500µA,1:1mA,2:5µA,3:10µA,4:25µA,5:50µA,6:100µA,7:250µA"},
     {"4x06021:11..8", "CH1:SENSOR STANDARD:bits 11..8:15,0:Europe,1:America,2:Japan,3:ITS-90,4:DON'T CARE"},
     {"4x06021:15..12", "CH1:SENSOR UNIT:bits 15..12:15,0:°Celsius [°C],1:°Fahrenheit[°F],2:°Kelvin[°K]"},
     {"4x06022-23", "CH1:zero adjust[°C]:SINT32,Offset*10000,word order:0xAABBCCDD -> 0xCCDD 0xAABB"},
     {"4x06024-25", "CH1:AVG interval[s]:UINT32,word order:0xAABBCCDD -> 0xCCDD 0xAABB"}},
    {{"4x06041", "CH2:CONFIG SENSOR TYPE,Bits 3..0:sensor type,7..4:excitation current,11..8:sensor standard"},
     {"4x06041:3..0", "CH2:SENSOR TYPE:15,0:PT100,1:PT1000,2:PT1000,alpha=0.00375,3:PT10,4:PT50,5:PT200,6:PT500,7:NI120,8:NI1000-DIN43760,9:R"},
     {"4x06041:7..4", "CH2:EXCITATION CURRENT:15,0:500µA,1:1mA,2:5µA,3:10µA,4:25µA,5:50µA,6:100µA,7:250µA"},
     {"4x06041:11..8", "CH2:SENSOR STANDARD:15,0:Europe,1:America,2:Japan,3:ITS-90,4:DON'T CARE"},
     {"4x06041:15..12", "CH2:SENSOR UNIT:bits 15..12:15,0:°Celsius [°C],1:°Fahrenheit[°F],2:°Kelvin[°K]"},
     {"4x06042-43", "CH2:zero adjust[°C]:SINT32,Offset*10000,word order:0xAABBCCDD -> 0xCCDD 0xAABB"},
     {"4x06044-45", "CH2:AVG interval[s]:UINT32,word order:0xAABBCCDD -> 0xCCDD 0xAABB"}},
};

// The order of the add calls fixes the row numbers on which the plan, TwoRtdPlanWritesRow and the
// two indexes near the end rely. Rows 0 and 1 are a blank and a header, 2 to 25 the SINT16 values
// and status bits, 28 to 34 and 36 to 42 the two configurations; then come six blocks of eight
// value rows, each after a blank and a header, which ends the list at row 102.
std::vector<TRtdMapRow> BuildTwoRtdMap()
{
    using R = TRtdMapRow;
    std::vector<R> rows;
    auto add = [&rows](R::TKind kind, const QString& reference = {}, const QString& description = {}) {
        rows.push_back({kind, reference, description});
    };
    add(R::OpeningBlank);
    add(R::Header, {}, QStringLiteral("TEMPERATURES as SINT16 (value*10)"));
    const char* kinds[] = {"valid", "real", "average"};
    // The register number comes from the rows already added: the first value is added when there
    // are two, giving 2 - 1 = 1 and "4x00001", and the sixth gives "4x00006". A row inserted above
    // this loop would shift these references.
    for (const char* kind : kinds)
        for (int ch = 1; ch <= 2; ++ch)
            add(R::Register, QStringLiteral("4x%1").arg(rows.size() - 1, 5, 10, QLatin1Char('0')),
                QStringLiteral("CH%1:%2 temperature (value*10)").arg(ch).arg(QLatin1String(kind)));
    for (int ch = 1; ch <= 2; ++ch) {
        // Gives 4x00007 and 4x00008, the two registers after the six temperatures.
        const QString reg = QStringLiteral("4x0000%1").arg(6 + ch);
        add(R::Register, reg, QStringLiteral("CH%1:status as hex").arg(ch));
        for (int bit = 0; bit < 8; ++bit)
            add(R::Register, reg + QStringLiteral(":%1").arg(bit),
                QStringLiteral("CH%1:").arg(ch) + QString::fromUtf8(StatusBits[bit]));
    }
    add(R::OpeningBlank);
    add(R::Header, {}, QStringLiteral("CONFIG REGISTERS"));
    for (int ch = 0; ch < 2; ++ch) {
        if (ch == 1)
            add(R::Blank);
        for (const auto& row : ConfigRows[ch])
            add(R::Register, QLatin1String(row[0]), QString::fromUtf8(row[1]));
    }
    for (const TBlockRow& block : ValueBlocks) {
        const QString order = QStringLiteral(" Word order:") + QLatin1String(block.WordOrder);
        add(R::OpeningBlank);
        add(R::Header, {}, QStringLiteral("TEMPERATURES as %1 %2").arg(QLatin1String(block.Kind), QLatin1String(block.WordOrder)));
        int reg = block.FirstRegister;
        // Returns the reference of the next value and moves reg past it, so it must be called
        // exactly once per row and in row order. From 101 at width 2 it gives "4x00101-102", then
        // "4x00103-104"; from 501 at width 4, "4x00501-504". The end is cut to its last three
        // digits.
        auto reference = [&reg, &block] {
            const int last = reg + block.Width - 1;
            const QString text = QStringLiteral("4x%1-%2").arg(reg, 5, 10, QLatin1Char('0')).arg(last % 1000, 3, 10, QLatin1Char('0'));
            reg += block.Width;
            return text;
        };
        for (const char* kind : kinds)
            for (int ch = 1; ch <= 2; ++ch) {
                QString what = QLatin1String(block.Valid);
                what.insert(0, QLatin1String(kind) + QLatin1Char(' '));
                add(R::Register, reference(), QStringLiteral("CH%1:%2").arg(ch).arg(what) + order);
            }
        // The statuses follow all six temperatures in the registers too, so this loop has to stay
        // after the one above, with reference counting on.
        for (int ch = 1; ch <= 2; ++ch) {
            QString text = QStringLiteral("CH%1:%2").arg(ch).arg(QLatin1String(block.Status)) + order;
            if (block.StatusDetails)
                text += QStringLiteral(" (Details in 4x0000%1)").arg(6 + ch);
            add(R::Register, reference(), text);
        }
    }
    // Two rows of the DOUBLE64 block carry a stray digit in the module's own documentation.
    for (int row : {89, 91})
        rows[size_t(row)].Description += QLatin1Char('2');
    return rows;
}

using enum TValueKind;

// Runs from TwoRtdPlanFirstRow, and each read must supply just the entries its rows consume. The
// first one gets 8 registers for 6 temperatures and 2 status words; the 16 bit rows take none, so
// 8 entries fill 24 rows, 2 to 25. A configuration read gets 5 registers for 7 rows: one word,
// four fields taken from it, and two 32-bit values. SkipRows steps over the blank and header rows,
// so it has to match BuildTwoRtdMap.
constexpr TPlanStep Plan[] = {
    ReadRegs(0, 8),
    Rows(6, Temperature), Rows(1, StatusWord), Rows(8, StatusBit), Rows(1, StatusWord), Rows(8, StatusBit),
    SkipRows(2), ReadRegs(6020, 5),
    Rows(1, Word), WideUnit(Rows(4, ConfigField)), Rows(1, Scaled32, TWordOrder::LowFirst, 0.00001, 5), Rows(1, Signed32, TWordOrder::LowFirst),
    SkipRows(1), ReadRegs(6040, 5),
    Rows(1, Word), WideUnit(Rows(4, ConfigField)), Rows(1, Scaled32, TWordOrder::LowFirst, 0.00001, 5), Rows(1, Signed32, TWordOrder::LowFirst),
    SkipRows(2), ReadRegs(100, 16),
    Rows(6, Scaled32, TWordOrder::HighFirst, 0.00001, 5), Rows(2, Signed32, TWordOrder::HighFirst),
    SkipRows(2), ReadRegs(200, 16),
    Rows(6, Scaled32, TWordOrder::LowFirst, 0.00001, 5), Rows(2, Signed32, TWordOrder::LowFirst),
    SkipRows(2), ReadRegs(300, 16), Rows(8, Float32, TWordOrder::HighFirst, 1.0, 5),
    SkipRows(2), ReadRegs(400, 16), RegisterOrderHex(Rows(8, Float32, TWordOrder::LowFirst, 1.0, 5)),
    SkipRows(2), ReadRegs(500, 32), Rows(8, Double64, TWordOrder::HighFirst, 1.0, 5),
    SkipRows(2), ReadRegs(700, 32), RegisterOrderHex(Rows(8, Double64, TWordOrder::LowFirst, 1.0, 5)),
};

} // namespace

// The edition decides, not the module. Reading, checking and writing all ask here, so a block is
// packed and unpacked with the same layout.
TRtdLayout EightRtdLayout() { return IsOlderEdition() ? TRtdLayout::EightRtdNoWiring : TRtdLayout::EightRtd; }

bool HasWiring(TRtdLayout layout) { return layout == TRtdLayout::EightRtd; }

// The two lists differ for the sensor type only; the other fields name the same list twice.
std::span<const char* const> RtdEntries(TRtdField field, bool eightRtd)
{
    return eightRtd ? Row(field).Entries8 : Row(field).Entries;
}

int RtdEntryCount(TRtdField field) { return int(Row(field).Entries.size()); }

// Returns the raw bits, which RtdEntryOf still has to turn into an entry. For the word 0x6011 the
// 8RTD layout gives unit 6 & 3 = 2 and wiring 1, while the 2RTD layout gives unit 6, which has no
// entry.
int RtdFieldValue(TRtdLayout layout, TRtdField field, uint16_t word)
{
    const TFieldRow& row = Row(field);
    const int width = Width(layout, row);
    return width == 0 ? 0 : (word >> row.Shift) & ((1 << width) - 1);
}

std::optional<int> RtdEntryOf(TRtdLayout layout, TRtdField field, int value)
{
    const TFieldRow& row = Row(field);
    // Depends on the layout: an all-set unit is 15 in the 2RTD word but 3 in the 8RTD word. A unit
    // of 3 therefore reads as entry 0 for the 8RTD and as no entry for the 2RTD. A missing field
    // gives 0 here, which is harmless because only the wiring can be missing and its AllSetIsFirst
    // is false.
    const int allSet = (1 << Width(layout, row)) - 1;
    if (row.AllSetIsFirst && value == allSet)
        return 0;
    if (value >= 0 && value < int(row.Entries.size()))
        return value;
    return std::nullopt;
}

// Takes codes counted from 0, not stored settings. Codes 1, 1, 1, 0, 0 give 0x0111 in every
// layout.
uint16_t RtdConfigWord(TRtdLayout layout, const std::array<int, RtdFieldCount>& codes)
{
    uint16_t word = 0;
    for (const TFieldRow& row : Fields) {
        const int width = Width(layout, row);
        // The mask keeps a code that is too large from spilling into the neighbouring field.
        if (width > 0)
            word |= uint16_t((codes[size_t(row.Field)] & ((1 << width) - 1)) << row.Shift);
    }
    return word;
}

std::optional<int32_t> RtdOffsetCount(double offset)
{
    // Scaling and truncating come before the range check, so the limits apply to the very number
    // that is converted; offsets up to about 21474.8 degrees either way fit.
    const double count = std::trunc(offset * 100000.0);
    // Converting a double outside the range of int32_t is undefined, so the check must come first.
    // NaN needs the isfinite test, since both comparisons are false for it.
    if (!std::isfinite(count) || count < double(std::numeric_limits<int32_t>::min()) ||
        count > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(count);
}

// The joined words are read as a signed number: low 0xB610 and high 0xFFFD make 0xFFFDB610, which
// is -150000 and so -1.5 degrees. The all-set pattern is tested before that, as it would otherwise
// read as -1.
double RtdOffsetOf(uint16_t low, uint16_t high)
{
    const uint32_t v = LowFirst(low, high);
    return v == 0xFFFFFFFFu ? 0.0 : int32_t(v) * 0.00001;
}

int32_t RtdIntervalOf(uint16_t low, uint16_t high)
{
    const uint32_t v = LowFirst(low, high);
    return v == 0xFFFFFFFFu ? 10 : int32_t(v);
}

// The inverse of RtdOffsetOf and RtdIntervalOf in word order. The casts to unsigned keep the bit
// pattern of a negative count: 150000 is sent as 0x49F0, 0x0002 and -150000 as 0xB610, 0xFFFD.
std::array<uint16_t, RtdBlockSize> RtdBlock(uint16_t configWord, int32_t offsetCount, int32_t interval)
{
    return {configWord, Low(uint32_t(offsetCount)), High(uint32_t(offsetCount)), Low(uint32_t(interval)),
            High(uint32_t(interval))};
}

// Five decimals show one count of 0.00001 degree, the finest step a block can carry.
QString RtdOffsetText(double offset)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(offset, 'f', 5);
}

// Reads with the same default locale that RtdOffsetText writes with, so a decimal comma survives
// the round trip. Range is not checked here but in RtdOffsetCount.
std::optional<double> RtdParseOffset(const QString& text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<int32_t> RtdParseInterval(const QString& text)
{
    bool ok = false;
    // Unlike the offset, this does not follow the user's locale: group separators, decimals and
    // numbers beyond 32 bits fail. A negative number passes.
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(v) : std::nullopt;
}

// ---- 8RTD settings ----

std::optional<std::array<uint16_t, RtdBlockSize>> EightRtdBlock(const TBIGIOConverter& module, int channel,
                                                               TRtdLayout layout)
{
    const TEightRtdChannels& channels = module.Rtd();
    // Channels count from 1 and the arrays from 0; the channel is not checked, so the caller must
    // pass one that exists.
    const size_t i = size_t(channel - 1);
    std::array<int, RtdFieldCount> codes{};
    for (const TFieldRow& row : Fields) {
        const int stored = Codes(channels, row.Field)[i];
        // Stored settings are one above the code, with 0 for unset, and a value beyond the list is
        // treated as unset too. Stored 0, 2, 1, 3, 4 become codes 1, 1, 0, 2, 3, which pack to
        // 0xE011, or to 0x2011 in the layout without wiring.
        codes[size_t(row.Field)] = stored >= 1 && stored <= int(row.Entries.size()) ? stored - 1 : row.UnsetCode;
    }
    // The offset goes through its 15-digit text, as it is shown, before it is scaled.
    const double offset = QString::number(channels.ZeroOffset[i], 'g', 15).toDouble();
    // RtdOffsetCount truncates, so binary noise just below a decimal value could cost a whole
    // count; that is why the rounding to 15 digits has to come before this call.
    const std::optional<int32_t> count = RtdOffsetCount(offset);
    if (!count)
        return std::nullopt;
    return RtdBlock(RtdConfigWord(layout, codes), *count, channels.AvgInterval[i]);
}

void StoreEightRtdBlock(TBIGIOConverter& module, int channel, std::span<const uint16_t, RtdBlockSize> block,
                        TRtdLayout layout)
{
    TEightRtdChannels& channels = module.Rtd();
    const size_t i = size_t(channel - 1);
    for (const TFieldRow& row : Fields) {
        // Storing here would overwrite the wiring the user chose with a value that the block does
        // not carry.
        if (Width(layout, row) == 0)
            continue;
        const std::optional<int> entry = RtdEntryOf(layout, row.Field, RtdFieldValue(layout, row.Field, block[0]));
        // A value with no entry is kept as 0, unset, and is not preserved: a sensor type of 12
        // becomes 0 and would be written back as code 1. All bits set (15) is stored as 1 and
        // written back as 0.
        Codes(channels, row.Field)[i] = uint8_t(entry ? *entry + 1 : 0);
    }
    channels.ZeroOffset[i] = RtdOffsetOf(block[1], block[2]);
    channels.AvgInterval[i] = RtdIntervalOf(block[3], block[4]);
    // A block that was read makes the sensor type known again, so EightRtdWriteRefusal lets the
    // channel through.
    channels.SensorTypeLost[i] = false;
}

// ---- the 2RTD map ----

const std::vector<TRtdMapRow>& TwoRtdMapRows()
{
    // Built on the first call and kept until the program ends, so references to the rows stay
    // valid.
    static const std::vector<TRtdMapRow> rows = BuildTwoRtdMap();
    return rows;
}

std::span<const TPlanStep> TwoRtdPlan() { return Plan; }

bool TwoRtdPlanWritesRow(int row)
{
    // The rows covered by the Values steps of Plan, ends included; the gaps are the rows it skips.
    // RefreshTwoRtdValues marks failures from this list, so a row missing here would keep an old
    // value after a failed read.
    constexpr std::pair<int, int> written[] = {{2, 25},  {28, 34}, {36, 42}, {45, 52}, {55, 62},
                                               {65, 72}, {75, 82}, {85, 92}, {95, 102}};
    for (const auto& [first, last] : written)
        if (row >= first && row <= last)
            return true;
    return false;
}

// ---- device operations ----

bool RefreshTwoRtdValues(TBaseConverter& module, const TRowWriter& write)
{
    const QString errorText = QString::fromLatin1(TwoRtdErrorText);
    TDeviceSession session(module);
    try {
        // Raised so that a failed opening takes the same path as a failed read: rows marked, error
        // status shown, false returned.
        if (!session.Open(false))
            throw Exception(errorText);
        // The text given here only travels in the exception; the handler below shows errorText
        // whatever the cause was.
        RunReadPlan(module, Plan, TwoRtdPlanFirstRow, write, QStringLiteral("Cannot read data from 2RTD converter"));
        module.DoStatus(QStringLiteral("Update was ok with 2RTD converter"), 1000);
    } catch (const std::exception&) {
        for (int row = 0; row < int(TwoRtdMapRows().size()); ++row)
            if (TwoRtdPlanWritesRow(row))
                write(row, QStringLiteral("???"));
        module.DoStatus(errorText, 1000);
        return false;
    }
    return true;
}

// Every early return hands back the blocks completed so far with Ok still false, so callers must
// look at Ok and not just at the number of blocks.
TRtdRead ReadRtdBlocks(TBaseConverter& module, int channels)
{
    TRtdRead read;
    TDeviceSession session(module);
    try {
        if (!session.Open(false))
            return read;
        for (int channel = 1; channel <= channels; ++channel) {
            if (!module.ReadHoldingRegisters(RtdBlockRegister(channel), RtdBlockSize))
                return read;
            std::array<uint16_t, RtdBlockSize> block{};
            // All five entries are taken in register order before the next read: configuration
            // word, offset low and high, interval low and high.
            for (uint16_t& value : block)
                value = module.PopRxRegister();
            // Reached only when the whole block was taken, so an exception halfway leaves no
            // partial block in the result.
            read.Blocks.push_back(block);
        }
    } catch (const std::exception&) {
        return read;
    }
    read.Ok = true;
    return read;
}

bool WriteTwoRtdRegisters(TBaseConverter& module, int first, std::span<const uint16_t> values,
                          const QString& successText)
{
    TDeviceSession session(module);
    try {
        if (values.empty() || !session.Open(false))
            throw Exception(QString::fromLatin1(TwoRtdErrorText));
        // The transmit queue is static and shared by all converters, so values left from another
        // write would be sent ahead of these.
        TModbus::ClearTxRegisters();
        for (uint16_t value : values)
            TModbus::PushTxRegister(value);
        // Only a single value sent to the restart register may go unanswered. A longer write that
        // starts there is checked like any other.
        if (first == RtdRestartRegister && values.size() == 1) {
            // The restarting module does not answer.
            try {
                // Both the result and an exception are ignored, as waiting for an answer that does
                // not come would otherwise count as a failed write.
                module.WriteRegisters(first);
            } catch (const std::exception&) {
            }
        } else if (!module.WriteRegisters(first)) {
            throw Exception(QString::fromLatin1(TwoRtdErrorText));
        }
    } catch (const std::exception&) {
        session.Close();
        module.DoStatus(QString::fromLatin1(TwoRtdErrorText), 1000);
        return false;
    }
    session.Close();
    module.DoStatus(successText, 1000);
    return true;
}

bool ReadEightRtdConfig(TBIGIOConverter& module)
{
    const TRtdLayout layout = EightRtdLayout();
    const TRtdRead read = ReadRtdBlocks(module, TBIGIOConverter::ChannelCount);
    // Runs before Ok is checked, so after a failure on channel 4 the offset, interval and other
    // fields of channels 1 to 3 are already the module's.
    for (size_t i = 0; i < read.Blocks.size(); ++i)
        StoreEightRtdBlock(module, int(i) + 1, read.Blocks[i], layout);
    if (read.Ok)
        return true;
    // Clears the type of every channel, including those just read. The lost marks must go with it:
    // a bare 0 means unset, and EightRtdBlock would write it as code 1, PT1000.
    module.Rtd().SensorType.fill(0);
    module.Rtd().SensorTypeLost.fill(true);
    module.DoStatus(QString::fromLatin1(EightRtdErrorText), 1000);
    return false;
}

// Reports the first channel that may not be written, and no channels give an empty text. It sends
// nothing, so a refusal leaves the module as it was.
QString EightRtdWriteRefusal(const TBIGIOConverter& module, std::span<const int> channels)
{
    for (int channel : channels) {
        const size_t i = size_t(channel - 1);
        if (module.Rtd().SensorTypeLost[i])
            return QStringLiteral("The sensor type of TEMP%1 is unknown since the last Read Config failed: "
                                  "read the configuration or choose the sensor type before writing")
                .arg(channel);
        // The offset is the only setting that can leave EightRtdBlock without a result.
        if (!EightRtdBlock(module, channel, EightRtdLayout()))
            return QStringLiteral("The zero offset of TEMP%1 is out of range").arg(channel);
    }
    return QString();
}

bool WriteEightRtdBlocks(TBIGIOConverter& module, std::span<const int> channels)
{
    bool ok = true;
    for (int channel : channels) {
        const auto block = EightRtdBlock(module, channel, EightRtdLayout());
        std::array<int, RtdBlockSize> values{};
        // Widens the words to the int array that the write takes. The zeros for a missing block
        // are not sent, since the test of block below stops first.
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = block ? (*block)[k] : 0;
        // The write stands before ok, so one failed channel does not keep the following ones from
        // being written, while the failure is still remembered.
        ok = block && WriteIOModuleRegisters(module, RtdBlockRegister(channel), RtdBlockSize, values) && ok;
    }
    constexpr int NewerRestartRegister = 65535;
    const int restart = module.GetIdentification().FamilyId() == 0x4000 ? NewerRestartRegister : RtdRestartRegister;
    // The restart is sent even when a block failed, so that the blocks that did go through are
    // followed by one; ok is joined last for that reason.
    return WriteIOModuleRegister(module, restart, 1) && ok;
}
