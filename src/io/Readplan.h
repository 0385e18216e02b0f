#pragma once

// The live values of a module's register list are read by a plan: reads of holding registers or
// coils, each followed by the rows its values go to, in list order. One engine runs every plan,
// so a page's rows, its plan and the texts of its values agree row by row.

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

class TModbus;

// How the received entries of a value step become the text of one row.
enum class TValueKind : uint8_t {
    Word,        // "0x%04x,%d": unsigned 16-bit twice
    CoilBit,     // "0x%04x,%d": the coil's state twice
    AnalogWord,  // "0x%04x,%u,%d": unsigned, unsigned, signed 16-bit
    Temperature, // "%.1lf 0x%04x,%d": signed times 0.1, unsigned, signed
    StatusWord,  // "0x%04x,%d": unsigned, signed
    StatusBit,   // "%d": bit i of the StatusWord just before the run; consumes nothing
    WordPair32,  // "0x%04x,0x%04x,%lu": both words in register order, then the value
    Unsigned32,  // "0x%08x,%lu"
    Signed32,    // "0x%08x,%ld"
    Scaled32,    // "0x%08x,%ld,%.*lf": pattern, signed value, signed value times factor
    Float32,     // "0x%04x 0x%04x,%.*lf": high word, low word, the single
    Double64,    // "0x%04x 0x%04x 0x%04x 0x%04x,%.*lf": words high to low, the double
    ConfigField, // "%d:<name>": field i of a run of four of the Word just before the run (an
                 // RTD channel's configuration word); consumes nothing
};
using BigIoValueKind = TValueKind;

enum class TWordOrder : uint8_t { HighFirst, LowFirst };

// Where an RTD configuration word keeps its unit: the 8RTD word narrows it to bits 13..12 (the
// wiring sits above it), the 2RTD word gives it bits 15..12.
enum class TUnitBits : uint8_t { Narrow, Wide };

enum class TStepOp : uint8_t { ReadRegisters, ReadCoils, Values, Skip, Discard };

// One step; the fields a step does not use stay 0.
struct TPlanStep {
    TStepOp Op;
    int First = 0;   // reads: first register or coil as sent
    int Count = 0;   // reads: registers or coils; Values, Skip, Discard: rows or entries
    TValueKind Kind = TValueKind::Word;
    TWordOrder Order = TWordOrder::HighFirst;
    double Factor = 1.0;
    int Precision = 0;
    const char* FailureText = nullptr; // reads: the failure text of this read, else the run's
    // Float32 and Double64: the hexadecimal words in register order instead of high to low.
    bool HexInRegisterOrder = false;
    TUnitBits Unit = TUnitBits::Narrow; // ConfigField
};

constexpr TPlanStep ReadRegs(int first, int count) { return {TStepOp::ReadRegisters, first, count}; }
constexpr TPlanStep ReadCoilRun(int first, int count) { return {TStepOp::ReadCoils, first, count}; }
constexpr TPlanStep Rows(int count, TValueKind kind, TWordOrder order = TWordOrder::HighFirst, double factor = 1.0,
                         int precision = 0)
{
    return {TStepOp::Values, 0, count, kind, order, factor, precision};
}
// A read whose failure names the module rather than the converter.
constexpr TPlanStep WithFailure(TPlanStep read, const char* failureText)
{
    read.FailureText = failureText;
    return read;
}
constexpr TPlanStep RegisterOrderHex(TPlanStep step)
{
    step.HexInRegisterOrder = true;
    return step;
}
// ConfigField rows of a configuration word whose unit takes bits 15..12.
constexpr TPlanStep WideUnit(TPlanStep step)
{
    step.Unit = TUnitBits::Wide;
    return step;
}
constexpr TPlanStep SkipRows(int count) { return {TStepOp::Skip, 0, count}; }
constexpr TPlanStep DiscardEntries(int count) { return {TStepOp::Discard, 0, count}; }

// Receives the text of row `row`; rows outside the list are the writer's to judge.
using TRowWriter = std::function<void(int row, const QString& text)>;

// Runs the plan from row firstRow. A read that fails raises Exception(its own failure text or
// failureText); running past the received entries raises the Modbus layer's exception. Returns
// the row after the last one.
int RunReadPlan(TModbus& modbus, std::span<const TPlanStep> plan, int firstRow, const TRowWriter& write,
                const QString& failureText);

// The text of one value of a multi-entry kind from its entries in register order (the engine's
// formatting, for callers and tests that hold the registers already).
QString FormatValue(TValueKind kind, std::span<const uint16_t> entries, TWordOrder order = TWordOrder::HighFirst,
                    double factor = 1.0, int precision = 0, bool hexInRegisterOrder = false);
// The text of field `field` (0 sensor type, 1 excitation current, 2 sensor standard, 3 unit) of
// an RTD channel configuration word.
QString ConfigFieldText(uint16_t word, int field, TUnitBits unit = TUnitBits::Narrow);
// Entries a value of the kind takes from the receive queue (CoilBit and StatusBit: 0, they are
// fed from a shared entry).
int EntriesOf(TValueKind kind);
