// The maps of the input modules (14RI, 32DI, 48RI, 64DI: one layout over the input count) and of
// the relay modules with inputs and logic (16DI8RO, S16DI8PO, S8PO).

#include "io/Bigiomaps.h"

#include <array>

namespace {

using enum TBlockBlanks;
using enum TRefStyle;

// Coil n belongs to input n, whatever the module size. The 14RI, wide and S16DI8PO maps all build
// their first block from it.
constexpr TRowTemplate InputState = Coil(1, "Current status of DI{n} (0=OFF, 1=ON)");

// Two registers per input, so the block step must be 2: DI n has its rising count at 2n - 1 and
// its falling count at 2n. DI14 uses 27 and 28, DI64 uses 127 and 128.
constexpr TRowTemplate EdgeCounters[] = {
    Hr(1, "Counter for rising edges on DI{n}"),
    Hr(2, "Counter for falling edges on DI{n}"),
};

// The first six registers of an input's ten-register slot; the last four have no rows.
constexpr TRowTemplate InputCounters[] = {
    Hr(20001, "Counter for rising edges on DI{n}"),
    Hr(20002, "Counter for falling edges on DI{n}"),
    Hr(20003, "Counter for changes on DI{n}"),
    Hr(20004, "Counter for short keypress on DI{n}"),
    Hr(20005, "Counter for long keypress start on DI{n}"),
    Hr(20006, "Counter for long keypress end on DI{n}"),
};
// DI23's set as the modules' maps print it.
constexpr TRowTemplate InputCountersDI23[] = {
    Hr(20001, "Counter for rising edges on DI{n}"),
    Hr(20002, "Counter for falling edges on DI{n}"),
    Hr(20003, "Counter for changes on DI{n}"),
    Hr(20004, "Counter for short keypress on DI{n}"),
    Hr(20005, "Counter for long keypress start o3n DI{n}"),
    Hr(20006, "Counter for long keypress end on DI{n}"),
};

// Here n counts words, not inputs. Word 3 is register 10004 and covers DI33..DI48, with DI33 in
// bit 0.
constexpr TRowTemplate StatusWord =
    Hr(10002, "Current status of digital inputs DI{16n-15}..DI{16n} (Bit 0=DI{16n-15}, 1=DI{16n-14},...,15=DI{16n})");
// The address is the same in all maps that use this row. It leaves room for the status words,
// which reach no further than 10005 with 64 inputs.
constexpr TRowTemplate DipSwitch = Hr(10009, "Current status of DIP switch");
// Sits between the reset register 10000 and the first status word 10002; one count for all inputs
// together, beside the separate ones per input.
constexpr TRowTemplate GlobalCounter = Hr(10001, "Global counter for all DIs");

// The status row is written out because 14 inputs do not fill a sixteen-bit word and the top two
// bits are free; the StatusWord row would name DI15 and DI16. The detailed counters step by 10, so
// DI14 has 20131..20136.
constexpr TMapItem Map14RI[] = {
    Block(InputState, 1, 14, 1),
    Blank,
    Block(EdgeCounters, 1, 14, 2),
    Blank,
    Single(Hr(10000, "Reset all counters for DI1..DI14")),
    Single(GlobalCounter),
    Single(Hr(10002, "Current status of digital inputs DI1..DI14 (Bit 0=DI1, 1=DI2,...,13=DI14, 14=free, 15=free)")),
    Single(DipSwitch),
    Blank,
    Block(InputCounters, 1, 14, 10, Between),
};

// 32DI, 48RI and 64DI: one layout over the input count, a status word per sixteen inputs.
constexpr std::array<TMapItem, 12> WideInputMap(int inputs, const char* resetText)
{
    // Register offsets count from input 1, not from the start of a block, so splitting the
    // counters around DI23 leaves no gap: DI22 starts at 20211, DI23 at 20221 and DI24 at 20231.
    // The input count must be a multiple of 16, since inputs / 16 drops a remainder, and at least
    // 24 for the last block. AfterEach separates the first two counter blocks from what follows,
    // while Between leaves no blank at the end. The array size must be kept in step with the
    // twelve items.
    return {
        Block(InputState, 1, inputs, 1),
        Blank,
        Block(EdgeCounters, 1, inputs, 2),
        Blank,
        Single(Hr(10000, resetText)),
        Single(GlobalCounter),
        Block(StatusWord, 1, inputs / 16, 1),
        Single(DipSwitch),
        Blank,
        Block(InputCounters, 1, 22, 10, AfterEach),
        Block(InputCountersDI23, 23, 23, 10, AfterEach),
        Block(InputCounters, 24, inputs, 10, Between),
    };
}
// Two status words, 10002 and 10003; the detailed counters end with DI32 at 20311..20316.
constexpr auto Map32DI = WideInputMap(32, "Reset all counters for DI1..DI32");
// Three status words, 10002..10004, and edge counters in registers 1..96.
constexpr auto Map48RI = WideInputMap(48, "Reset all counters for DI1..DI48");
// Four status words, 10002..10005. Edge counters fill 1..128 and the last detailed set is at
// 20631..20636. The reset text repeats the input count by hand, so both arguments must change
// together.
constexpr auto Map64DI = WideInputMap(64, "Reset all counters for DI1..DI64");

// ---- 16DI8RO ----

constexpr TRowTemplate LogicEnable =
    Hr(21001, "ENABLE LOGIC FINCTIONS (=1: Logic functions are executed, =0:No logic function active)");
// A command, not a setting: writing 1 clears the mappings' functions, whereas the register before
// it switches their execution on or off.
constexpr TRowTemplate LogicClear = Hr(21002, "CLEAR ALL LOGIC FINCTIONS (write 1: All Logic functions are cleared)");

// This layout has no coils and no blank rows. The block that starts at RO2 still counts its offset
// from RO1, so RO2 lands on 203, right after the single row for 201. The five mapping blocks hold
// one word per relay in 20001..20040, with one bit per input: 0x0005 names DI1 and DI3. Pulse
// times and timers take two registers per relay, from 20065 to 20128 in four adjoining blocks of
// sixteen.
constexpr TMapItem Map16DI8RO[] = {
    Block(EdgeCounters, 1, 16, 2),
    Single(Hr(100, "Reset all rising and falling edge counters for DI1..DI16")),
    Single(Hr(101, "Current status of all 16 digital inputs (Bit 0=DI1, 1=DI2,...,15=DI16)")),
    Single(Hr(102, "Current status of all 8 relay outputs (Bit 0=RO1, 1=RO2,...,7=RO8)")),
    Single(Hr(103, "Current status of DIP switch")),
    // The first counter's span is written short, the others in full.
    Single(HrSpan(201, 2, Span, "Current counter for switching states of RO1")),
    Block(HrSpan(201, 2, FullSpan, "Current counter for switching states of RO{n}"), 2, 8, 2),
    Block(HrSpan(221, 2, FullSpan, "Current counter for switching states of RO{n}"), 1, 8, 2),
    Block(Hr(20001, "SWITCH RO{n} mapping (Bit 0=DI1,Bit 1=DI2,...,Bit 15=DI16)"), 1, 8, 1),
    Block(Hr(20009, "TOGGLE RO{n} mapping (Bit 0=DI1,Bit 1=DI2,...,Bit 15=DI16)"), 1, 8, 1),
    Block(Hr(20017, "SWITCH ON RO{n} mapping (Bit 0=DI1,Bit 1=DI2,...,Bit 15=DI16)"), 1, 8, 1),
    Block(Hr(20025, "SWITCH OFF RO{n} mapping (Bit 0=DI1,Bit 1=DI2,...,Bit 15=DI16)"), 1, 8, 1),
    Block(Hr(20033, "PULSE RO{n} mapping (Bit 0=DI1,Bit 1=DI2,...,Bit 15=DI16)"), 1, 8, 1),
    Block(HrSpan(20065, 2, FullSpan, "PULSE TIME RO{n} time in 1/10s for pulse on RO{n}"), 1, 8, 2),
    Block(HrSpan(20081, 2, FullSpan, "PULSE TIME RO{n} time in 1/10s for pulse on RO{n}"), 1, 8, 2),
    Block(HrSpan(20097, 2, FullSpan, "PULSE TIMER RO{n} remaining time in 1/10s for pulse on RO{n}"), 1, 8, 2),
    Block(HrSpan(20113, 2, FullSpan, "PULSE TIMER RO{n} remaining time in 1/10s for pulse on RO{n}"), 1, 8, 2),
    Single(LogicEnable),
    Single(LogicClear),
};

// ---- S16DI8PO and S8PO ----

constexpr TRowTemplate RelayState = Coil(17, "Current status of RO{n:2} (0=OFF, 1=ON)");
// Two registers per relay, so the block step is 2 and RO8 ends at 216. The prefix tells the reader
// which of the two forms a row belongs to.
constexpr TRowTemplate SwitchCounter =
    HrSpan(201, 2, ShortSpan, "Current counter for switching states of RO{n}", "UINT32:");
// The same counters once more at 221..236, marked UINT32R. Registers 217..220 between the two
// blocks have no rows.
constexpr TRowTemplate SwitchCounterR =
    HrSpan(221, 2, ShortSpan, "Current counter for switching states of RO{n}", "UINT32R:");
// The address follows the input word at 10002 and stays the same in S8PO, which has no input rows.
// RO1 and RO8 on together give 0x0081.
constexpr TRowTemplate OutputStates =
    Hr(10003, "Current status of digital outputs RO1..RO8 (Bit 0=RO1,1=RO2,...,7=RO8,8..15:0)");

// Relay coils start at 17, directly after the sixteen input coils. No Blank item follows the input
// counters because AfterEach already ends the last set with one. Mapping and pulse registers have
// the same spacing as in the 16DI8RO map but start 30000 higher, at 50001.
constexpr TMapItem MapS16DI8PO[] = {
    Block(InputState, 1, 16, 1),
    Blank,
    Block(RelayState, 1, 8, 1),
    Blank,
    Block(EdgeCounters, 1, 16, 2),
    Blank,
    Block(SwitchCounter, 1, 8, 2),
    Blank,
    Block(SwitchCounterR, 1, 8, 2),
    Blank,
    Single(Hr(10000, "Reset all counters for DI1..DI16")),
    Single(GlobalCounter),
    Single(Hr(10002, "Current status of digital inputs DI1..DI16 (Bit 0=DI1,1=DI2,...,14=DI15,15=DI16)")),
    Single(OutputStates),
    Single(DipSwitch),
    Blank,
    Block(InputCounters, 1, 16, 10, AfterEach),
    Block(Hr(50001, "SWITCH RO{n} mapping (Bit 0=DI1,1=DI2,...,15=DI16)"), 1, 8, 1),
    Blank,
    Block(Hr(50009, "TOGGLE RO{n} mapping (Bit 0=DI1,1=DI2,...,15=DI16)"), 1, 8, 1),
    Blank,
    Block(Hr(50017, "SWITCH ON RO{n} mapping (Bit 0=DI1,1=DI2,...,15=DI16)"), 1, 8, 1),
    Blank,
    Block(Hr(50025, "SWITCH OFF RO{n} mapping (Bit 0=DI1,1=DI2,...,15=DI16)"), 1, 8, 1),
    Blank,
    Block(Hr(50033, "PULSE RO{n} mapping (Bit 0=DI1,1=DI2,...,15=DI16)"), 1, 8, 1),
    Blank,
    Block(HrSpan(50065, 2, ShortSpan, "PULSE TIME RO{n} time in 1/10s for pulse on ROx", "UINT32:"), 1, 8, 2),
    Blank,
    Block(HrSpan(50081, 2, ShortSpan, "PULSE TIME RO{n} time in 1/10s for pulse on ROx", "UINT32R:"), 1, 8, 2),
    Blank,
    Block(HrSpan(50097, 2, ShortSpan, "PULSE TIMER RO{n} remaining time in 1/10s for pulse on ROx", "UINT32:"), 1, 8, 2),
    Blank,
    Block(HrSpan(50113, 2, ShortSpan, "PULSE TIMER RO{n} remaining time in 1/10s for pulse on ROx", "UINT32R:"), 1, 8,
          2),
    Blank,
    Single(Hr(51001, "ENABLE LOGIC FINCTIONS (=1: Logic functions are executed, =0:No logic function active)")),
    Single(Hr(51002, "CLEAR ALL LOGIC FINCTIONS (write 1: All Logic functions are cleared)")),
};

// Built from the rows of S16DI8PO, so the addresses are kept: relay coils begin at 17 and the
// output word is at 10003, although the map lists no inputs. A change to one of the shared rows
// changes both modules.
constexpr TMapItem MapS8PO[] = {
    Block(RelayState, 1, 8, 1),
    Blank,
    Block(SwitchCounter, 1, 8, 2),
    Blank,
    Block(SwitchCounterR, 1, 8, 2),
    Blank,
    Single(OutputStates),
    Single(DipSwitch),
};

} // namespace

namespace BigIOMaps {
// Made from a plain array, whose length becomes the length of the span.
const std::span<const TMapItem> RI14{Map14RI};
// Made from a std::array, which converts to the same span type, so users of the maps need not know
// which ones a function built.
const std::span<const TMapItem> DI32{Map32DI};
const std::span<const TMapItem> RI48{Map48RI};
const std::span<const TMapItem> DI64{Map64DI};
// The views refer to constants of static storage and can be copied freely; copying one does not
// copy the rows.
const std::span<const TMapItem> DI16RO8{Map16DI8RO};
const std::span<const TMapItem> S16DI8PO{MapS16DI8PO};
const std::span<const TMapItem> S8PO{MapS8PO};
} // namespace BigIOMaps
