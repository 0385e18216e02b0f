/*
 * Reads a module by a table of steps and turns the received words into the text of list rows.
 * RunReadPlan carries out the steps in order: a read step fetches data, and the value steps after
 * it take entries from the receive queue, format them and pass each text to the caller's writer
 * with its row number. EntriesOf tells how many entries a row consumes, and FormatValue how they
 * look. Bit and field rows consume no entry of their own there, but draw on a word remembered from
 * an earlier row.
 */
#include "io/Readplan.h"

#include "comm/Modbus.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"

#include <QLocale>
#include <array>
#include <cstring>
#include <vector>

namespace {

QString Hex4(uint32_t v) { return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')); }
QString Hex8(uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')); }
// Wire values are printed in the C locale whatever the user's decimal separator.
QString Fixed(double v, int precision) { return QLocale::c().toString(v, 'f', precision); }

// The words 0x0001 and 0x0002 give 0x00010002 = 65538 with the high word first, and 0x00020001 =
// 131073 otherwise.
uint32_t Long(std::span<const uint16_t> e, TWordOrder order)
{
    return order == TWordOrder::HighFirst ? (uint32_t(e[0]) << 16) | e[1] : (uint32_t(e[1]) << 16) | e[0];
}

// The fields of an RTD channel configuration word. On an 8RTD module the unit takes two bits only:
// the wiring sits in bits 15..14 above it, so a 4-wire channel (0xC...) still reads its own unit.
using TConfigFieldRow = TCodeTextRow<>;
constexpr TConfigFieldRow SensorTypes[] = {
    {0, "PT100"}, {15, "PT100"}, {1, "PT1000"}, {2, "PT1000,Alpha=0.00375"}, {3, "PT10"}, {4, "PT50"},
    {5, "PT200"}, {6, "PT500"}, {7, "NI120"}, {8, "NI1000-DIN43760"}, {9, "R"},
};
constexpr TConfigFieldRow ExcitationCurrents[] = {
    {0, "500\u00b5A"}, {15, "500\u00b5A"}, {1, "1MA"}, {2, "5\u00b5A"}, {3, "10\u00b5A"},
    {4, "25\u00b5A"}, {5, "50\u00b5A"}, {6, "100\u00b5A"}, {7, "250\u00b5A"},
};
constexpr TConfigFieldRow SensorStandards[] = {
    {0, "Europe"}, {15, "Europe"}, {1, "America"}, {2, "Japan"}, {3, "ITS-90"}, {4, "DON'T CARE"},
};
constexpr TConfigFieldRow Units[] = {
    {0, "\u00b0Celsius [\u00b0C]"}, {15, "\u00b0Celsius [\u00b0C]"}, {1, "\u00b0Fahrenheit [\u00b0F]"},
    {2, "\u00b0Kelvin [\u00b0K]"},
};
struct TConfigField {
    int Shift;
    int Mask;
    std::span<const TConfigFieldRow> Names;
};
// The index is the field number: sensor type, excitation current, standard, unit, from the low
// bits upwards.
constexpr TConfigField ConfigFields[] = {
    {0, 0xF, SensorTypes}, {4, 0xF, ExcitationCurrents}, {8, 0xF, SensorStandards}, {12, 0x3, Units},
};

} // namespace

// Word 0x1021 gives "1:PT1000" for field 0 and "0:Europe" for field 2. A code without a row keeps
// its number, as in "14:UNKNOWN".
QString ConfigFieldText(uint16_t word, int field, TUnitBits unit)
{
    const TConfigField& f = ConfigFields[size_t(field & 3)];
    // For 0xD000 the two-bit mask gives unit 1, Fahrenheit, while the wide one gives 13, which has
    // no name. Only the wide mask can reach the code 15 in Units.
    const int mask = (field & 3) == 3 && unit == TUnitBits::Wide ? 0xF : f.Mask;
    const int value = (word >> f.Shift) & mask;
    const TConfigFieldRow* row = FindRow(f.Names, value);
    return QStringLiteral("%1:%2").arg(value).arg(row ? QString::fromUtf8(row->Text) : QStringLiteral("UNKNOWN"));
}

// A new kind wider than one word must be listed here; the default of 1 would leave its other words
// in the queue for the next row.
int EntriesOf(TValueKind kind)
{
    switch (kind) {
    case TValueKind::CoilBit:
    case TValueKind::StatusBit:
    case TValueKind::ConfigField:
        return 0;
    case TValueKind::WordPair32:
    case TValueKind::Unsigned32:
    case TValueKind::Signed32:
    case TValueKind::Scaled32:
    case TValueKind::Float32:
        return 2;
    case TValueKind::Double64:
        return 4;
    default:
        return 1;
    }
}

// Kinds of two or four words index the span directly, so the caller must pass at least
// EntriesOf(kind) words. Only the single-word kinds accept an empty span, which counts as 0.
QString FormatValue(TValueKind kind, std::span<const uint16_t> e, TWordOrder order, double factor, int precision,
                    bool hexInRegisterOrder)
{
    const uint16_t r = e.empty() ? 0 : e[0];
    const auto s16 = int(int16_t(r));
    switch (kind) {
    case TValueKind::Word:
    case TValueKind::CoilBit:
        return QStringLiteral("%1,%2").arg(Hex4(r)).arg(uint32_t(r));
    case TValueKind::AnalogWord:
        return QStringLiteral("%1,%2,%3").arg(Hex4(r)).arg(uint32_t(r)).arg(s16);
    case TValueKind::Temperature:
        // The word counts tenths of a degree in two's complement: 0xffce is -50 and prints as
        // "-5.0 0xffce,-50".
        return QStringLiteral("%1 %2,%3").arg(Fixed(s16 * 0.1, 1), Hex4(r)).arg(s16);
    case TValueKind::StatusWord:
        return QStringLiteral("%1,%2").arg(Hex4(r)).arg(s16);
    case TValueKind::StatusBit:
        return QString::number(r);
    case TValueKind::ConfigField:
        return ConfigFieldText(r, 0);
    case TValueKind::WordPair32:
        // The hex words stay in the order received; the word order affects only the number after
        // them.
        return QStringLiteral("%1,%2,%3").arg(Hex4(e[0]), Hex4(e[1])).arg(Long(e, order));
    case TValueKind::Unsigned32:
        return QStringLiteral("%1,%2").arg(Hex8(Long(e, order))).arg(Long(e, order));
    case TValueKind::Signed32:
        return QStringLiteral("%1,%2").arg(Hex8(Long(e, order))).arg(int32_t(Long(e, order)));
    case TValueKind::Scaled32: {
        const int32_t v = int32_t(Long(e, order));
        return QStringLiteral("%1,%2,%3").arg(Hex8(uint32_t(v))).arg(v).arg(Fixed(v * factor, precision));
    }
    case TValueKind::Float32: {
        // Words 0x0000 and 0x4120 with the low word first form 0x41200000, which is 10.0. The hex
        // part then shows 0x4120 first, unless register order is asked for.
        const uint32_t bits = Long(e, order);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (hexInRegisterOrder)
            return QStringLiteral("%1 %2,%3").arg(Hex4(e[0]), Hex4(e[1]), Fixed(double(f), precision));
        return QStringLiteral("%1 %2,%3").arg(Hex4(bits >> 16), Hex4(bits & 0xFFFF), Fixed(double(f), precision));
    }
    case TValueKind::Double64: {
        std::array<uint16_t, 4> w{}; // most significant first
        for (int i = 0; i < 4; ++i)
            w[size_t(i)] = order == TWordOrder::HighFirst ? e[size_t(i)] : e[size_t(3 - i)];
        uint64_t bits = 0;
        for (uint16_t word : w)
            bits = (bits << 16) | word;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Must follow the assembly of the number, because it overwrites the sorted words with the
        // received order for display.
        if (hexInRegisterOrder)
            w = {e[0], e[1], e[2], e[3]};
        return QStringLiteral("%1 %2 %3 %4,%5").arg(Hex4(w[0]), Hex4(w[1]), Hex4(w[2]), Hex4(w[3]), Fixed(d, precision));
    }
    }
    return QString();
}

// Returns the row after the last one covered, so a further plan can continue from there. An
// exception ends the run at the failed read, and rows already written stay as they are.
int RunReadPlan(TModbus& modbus, std::span<const TPlanStep> plan, int firstRow, const TRowWriter& write,
                const QString& failureText)
{
    int row = firstRow;
    int coilIndex = 0;     // coil rows of the current coil read so far
    uint16_t coilByte = 0; // the received entry the coil rows read from
    uint16_t status = 0;   // the last StatusWord, for the StatusBit rows after it
    uint16_t word = 0;     // the last Word, for the ConfigField rows after it
    for (const TPlanStep& step : plan) {
        switch (step.Op) {
        case TStepOp::ReadRegisters:
        case TStepOp::ReadCoils: {
            const bool ok = step.Op == TStepOp::ReadRegisters ? modbus.ReadHoldingRegisters(step.First, step.Count)
                                                             : modbus.ReadCoils(step.First, step.Count);
            if (!ok)
                throw Exception(step.FailureText ? QString::fromLatin1(step.FailureText) : failureText);
            // Makes the first coil row after a read fetch a fresh entry rather than go on within
            // the old one.
            coilIndex = 0;
            break;
        }
        case TStepOp::Values:
            for (int i = 0; i < step.Count; ++i, ++row) {
                if (step.Kind == TValueKind::CoilBit) {
                    // Coils come packed eight to an entry, lowest bit first: for 11 coils an entry
                    // is taken at index 0 and again at index 8.
                    if (coilIndex % 8 == 0)
                        coilByte = modbus.PopRxRegister();
                    const uint16_t state = (coilByte >> (coilIndex % 8)) & 1;
                    ++coilIndex;
                    write(row, FormatValue(TValueKind::CoilBit, std::array<uint16_t, 1>{state}));
                    continue;
                }
                // The row's position in the step selects the field, so a step of four rows shows
                // all fields of the last Word read.
                if (step.Kind == TValueKind::ConfigField) {
                    write(row, ConfigFieldText(word, i, step.Unit));
                    continue;
                }
                if (step.Kind == TValueKind::StatusBit) {
                    write(row, FormatValue(TValueKind::StatusBit, std::array<uint16_t, 1>{uint16_t((status >> i) & 1)}));
                    continue;
                }
                std::array<uint16_t, 4> entries{};
                const int n = EntriesOf(step.Kind);
                for (int k = 0; k < n; ++k)
                    entries[size_t(k)] = modbus.PopRxRegister();
                // Later StatusBit rows see only the latest StatusWord, so their step must come
                // before another one replaces it.
                if (step.Kind == TValueKind::StatusWord)
                    status = entries[0];
                if (step.Kind == TValueKind::Word)
                    word = entries[0];
                write(row, FormatValue(step.Kind, std::span<const uint16_t>(entries.data(), size_t(n)), step.Order,
                                       step.Factor, step.Precision, step.HexInRegisterOrder));
            }
            break;
        case TStepOp::Skip:
            row += step.Count;
            break;
        case TStepOp::Discard:
            // Drops entries that the read covered but the list doesn't show; the row number stays
            // put.
            for (int k = 0; k < step.Count; ++k)
                modbus.PopRxRegister();
            break;
        }
    }
    return row;
}
