/*
 * Describes four module types as constant data: the rows of their register lists, the plans that
 * read the values for those rows, and the command tables of the 1LED module. Rows and plan are
 * separate arrays tied together only by position, so a row added, removed or moved needs the same
 * change in the plan. The arrays are private to this file and leave it as maps and spans that view
 * them without copying.
 */
#include "io/Iomodulemaps.h"

namespace {

using enum TValueKind;

// ---- 2RI ----
constexpr TRegisterRow Rows2RI[] = {
    {"4x00001", "Current status of DI1 (=0:OFF,=1:ON)"},
    {"4x00002", "Current status of DI2 (=0:OFF,=1:ON)"},
    {"4x00003", "Current status of DI2+DI1 (Bit 1=DI2,0=DI1)"},
    {"4x00004", "Current negated status of DI1 (=0:DI=ON,=1:DI=OFF)"},
    {"4x00005", "Current negated status of DI2 (=0:DI=ON,=1:DI=OFF)"},
    {"4x00006", "Current negated status of DI2+DI1 (Bit 1=neg DI2,0=neg DI1)"},
    {"4x00007", "Binary OR between DI2 and DI1"},
    {"4x00008", "Binary XOR between DI2 and DI1"},
    {"4x00009", "Binary AND between DI2 and DI1"},
    BlankRow,
    {"4x00051", "Counter of rising edges on DI1"},
    {"4x00052", "Counter of falling edges on DI1"},
    {"4x00053", "Counter of rising edges on DI2"},
    {"4x00054", "Counter of falling edges on DI2"},
    BlankRow,
    {"0x00001", "Current status of DI1 (=0:OFF,=1:ON)"},
    {"0x00002", "Current status of DI2 (=0:OFF,=1:ON)"},
    {"0x00003", "Current negated status of DI1 (=0:DI=ON,=1:DI=OFF)"},
    {"0x00004", "Current negated status of DI2 (=0:DI=ON,=1:DI=OFF)"},
    {"0x00005", "Binary OR between DI2 and DI1"},
    {"0x00006", "Binary XOR between DI2 and DI1"},
    {"0x00007", "Binary AND between DI2 and DI1"},
};
// The steps cover 9 + 1 + 4 + 1 + 7 = 22 rows, exactly the length of Rows2RI; each skipped row
// falls on a BlankRow. Addresses start at 0 while the references start at 1, so ReadRegs(50, 4)
// fills 4x00051 to 4x00054. AnalogWord shows a word unsigned and signed, so a counter at 65535
// reads "0xffff,65535,-1".
constexpr TPlanStep Plan2RI[] = {
    ReadRegs(0, 9),     Rows(9, AnalogWord), SkipRows(1),
    ReadRegs(50, 4),    Rows(4, AnalogWord), SkipRows(1),
    ReadCoilRun(0, 7),  Rows(7, CoilBit),
};

// ---- 4DI ----
constexpr TRegisterRow Rows4DI[] = {
    {"4x00001", "Current status of DI1 (=0:OFF,=1:ON)"},
    {"4x00002", "Current status of DI2 (=0:OFF,=1:ON)"},
    {"4x00003", "Current status of DI3 (=0:OFF,=1:ON)"},
    {"4x00004", "Current status of DI4 (=0:OFF,=1:ON)"},
    {"4x00005", "Current status of DI1-DI4 (Bit 3=DI4,2=DI3,1=DI2,0=DI1"},
    {"4x00006", "Current negated status of DI1 (=0:DI=ON,=1:DI=OFF)"},
    {"4x00007", "Current negated status of DI2 (=0:DI=ON,=1:DI=OFF)"},
    {"4x00008", "Current negated status of DI3 (=0:DI=ON,=1:DI=OFF)"},
    {"4x00009", "Current negated status of DI4 (=0:DI=ON,=1:DI=OFF)"},
    {"4x00010", "Current negated status of DI1-DI4 (Bit 3=neg DI4,2=neg DI3,1=neg DI2,0=neg DI1)"},
    {"4x00011", "Binary OR (DI4 OR DI3 OR DI2 OR DI1)"},
    {"4x00012", "Binary XOR (DI4 XOR DI3 XOR DI2 XOR DI1)"},
    {"4x00013", "Binary AND (DI4 AND DI3 AND DI2 AND DI1)"},
    BlankRow,
    {"4x00051", "Counter of rising edges on DI1"},
    {"4x00052", "Counter of falling edges on DI1"},
    {"4x00053", "Counter of rising edges on DI2"},
    {"4x00054", "Counter of falling edges on DI2"},
    {"4x00055", "Counter of rising edges on DI3"},
    {"4x00056", "Counter of falling edges on DI3"},
    {"4x00057", "Counter of rising edges on DI4"},
    {"4x00058", "Counter of falling edges on DI4"},
    BlankRow,
    {"0x00001", "Current status of DI1 (=0:OFF,=1:ON)"},
    {"0x00002", "Current status of DI2 (=0:OFF,=1:ON)"},
    {"0x00003", "Current status of DI3 (=0:OFF,=1:ON)"},
    {"0x00004", "Current status of DI4 (=0:OFF,=1:ON)"},
    {"0x00005", "Current negated status of DI1 (=0:DI=ON,=1:DI=OFF)"},
    {"0x00006", "Current negated status of DI2 (=0:DI=ON,=1:DI=OFF)"},
    {"0x00007", "Current negated status of DI3 (=0:DI=ON,=1:DI=OFF)"},
    {"0x00008", "Current negated status of DI4 (=0:DI=ON,=1:DI=OFF)"},
    {"0x00009", "Binary OR (DI4 OR DI3 OR DI2 OR DI1)"},
    {"0x00010", "Binary XOR (DI4 XOR DI3 XOR DI2 XOR DI1)"},
    {"0x00011", "Binary AND (DI4 AND DI3 AND DI2 AND DI1)"},
};
// Covers 13 + 1 + 8 + 1 + 11 = 34 rows. The 11 coils arrive eight to a received entry, so the rows
// 0x00001 to 0x00008 come from the first entry and 0x00009 to 0x00011 from the low three bits of
// the second.
constexpr TPlanStep Plan4DI[] = {
    ReadRegs(0, 13),    Rows(13, AnalogWord), SkipRows(1),
    ReadRegs(50, 8),    Rows(8, AnalogWord),  SkipRows(1),
    ReadCoilRun(0, 11), Rows(11, CoilBit),
};

// ---- 1RO ----
constexpr TRegisterRow Rows1RO[] = {
    {"4x00001", "Current status of digital output (=0:OFF,=1:ON)"},
    {"4x00002", "Current negated status of digital output (=0:DO=ON,=1:DO=OFF)"},
    {"4x00003", "Current status of true relay output (=0:OFF,=1:ON)"},
    {"4x00004", "Current negated status of true relay output (=0:DO=ON,=1:DO=OFF)"},
    {"4x00005", "Remaining time of offdelay timer im milliseconds"},
    BlankRow,
    {"0x00001", "Current status of digital output (=0:OFF,=1:ON)"},
    {"0x00002", "Current negated status of digital output (=0:DO=ON,=1:DO=OFF)"},
    {"0x00003", "Current status of true relay output (=0:OFF,=1:ON)"},
    {"0x00004", "Current negated status of true relay output (=0:DO=ON,=1:DO=OFF)"},
    {"0x00005", "Is offdelay timer running (=0:NO,=1:YES)"},
};
// Covers 5 + 1 + 5 = 11 rows; the five coils fit into one received entry.
constexpr TPlanStep Plan1RO[] = {
    ReadRegs(0, 5),    Rows(5, AnalogWord), SkipRows(1),
    ReadCoilRun(0, 5), Rows(5, CoilBit),
};

// ---- 1LED ----
constexpr TRegisterRow Rows1LED[] = {
    {"4x00001", "Current value for LED channel O1 (0..4095=0..100%)"},
    {"4x00002", "Current value for LED channel O2 (0..4095=0..100%)"},
    {"4x00003", "Current value for LED channel O3 (0..4095=0..100%)"},
    {"4x00004", "Current mode (0=OFF,1=ON,2=FLASH,3=FADE,4=RANDOM,5=SEQUENCE)"},
    {"4x00005", "Current fade speed for FADE,RANDOM in steps per 1/100s"},
    {"4x00006", "Current minimum time (FLASH,SEQUENCE:in 1/10s, RANDOM:in s)"},
    {"4x00007", "Current maximum time (FLASH,SEQUENCE:in 1/10s, RANDOM:in s)"},
    {"4x00008", "Actual output value for O1 (0..4095=0..100%)"},
    {"4x00009", "Actual output value for O2 (0..4095=0..100%)"},
    {"4x00010", "Actual output value for O3 (0..4095=0..100%)"},
    {"4x00011", "Actual random output value for O1 (0..4095=0..100%)"},
    {"4x00012", "Actual random output value for O2 (0..4095=0..100%)"},
    {"4x00013", "Actual random output value for O3 (0..4095=0..100%)"},
    {"4x00014", "Is fading active (0=NO, 1=YES)"},
};
// One read fills all 14 rows without a gap. Word prints hex and unsigned only, as in "0x0fff,4095"
// for a channel at full level.
constexpr TPlanStep Plan1LED[] = {ReadRegs(0, 14), Rows(14, Word)};

// The values are the mode codes listed in the description of row 4x00004, and the fourth number of
// each demo uses the same codes.
constexpr TMenuValue Modes[] = {
    {"OFF", "OFF1", 0},     {"ON", "ON1", 1},         {"FLASH", "FLASH1", 2},
    {"FADE", "FADE1", 3},   {"RANDOM", "RANDOM1", 4}, {"SEQUENCE", "SEQUENCE1", 5},
};

// The order must match TLedInput, which indexes this table. Index and register part ways after O3,
// because register 3 holds the mode: LedInputFade is index 3 but writes register 4. The upper
// limits are full level for the channels and the largest 16-bit value for the rest.
constexpr TValueInput Inputs[] = {
    {"SET NEW VALUE FOR O1", "Enter a new value for channel O1 (0..4095)", 0, 4095, 0},
    {"SET NEW VALUE FOR O2", "Enter a new value for channel O2 (0..4095)", 0, 4095, 1},
    {"SET NEW VALUE FOR O3", "Enter a new value for channel O3 (0..4095)", 0, 4095, 2},
    {"SET NEW FADE SPEED", "Enter a new fade speed for the two modes: FADE and RANDOM (in 1/100s steps)", 0, 65535, 4},
    {"SET NEW MINIMUM TIME", "Enter a new minimum time: for modes FLASH,SEQUENCE in 1/10 s, for mode RANDOM in s", 0,
     65535, 5},
    {"SET NEW MAXIMUM TIME", "Enter a new maximum time: for modes FLASH,SEQUENCE in 1/10 s, for mode RANDOM in s", 0,
     65535, 6},
};

// The steps are fractions of 4096, so 512 is one eighth, or 12.5%. Full level is 4095 rather than
// 4096, because that is the top of the channel's range.
constexpr TLedLevel Levels[] = {{0, "0%"}, {512, "12,5%"}, {1024, "25%"}, {2048, "50%"}, {3072, "75%"}, {4095, "100%"}};

// The position of each number is its register, so the order within a row may not change. Times
// follow the mode's unit: 10 and 40 in the flash demo mean 1 s on and 4 s off in tenths, while 10
// and 30 in the random demo mean whole seconds. A fade to 0% is mode 3 with the channel values at
// 0, and the fade speed tells slow (1), normal (10) and fast (100) apart.
constexpr T1LedDemo Demos[] = {
    {"Demo OFF", "DemoOFF1", {4095, 4095, 4095, 0, 10, 10, 10}},
    {"Demo O1 100%", "DemoFullRED1", {4095, 0, 0, 1, 10, 10, 10}},
    {"Demo O2 100%", "DemoFullGREEN1", {0, 4095, 0, 1, 10, 10, 10}},
    {"Demo O3 100%", "DemoFullBLUE1", {0, 0, 4095, 1, 10, 10, 10}},
    {"Demo O1+O2+O3 100%", "DemoFullWHITE1", {4095, 4095, 4095, 1, 10, 10, 10}},
    {"Demo O1+O2+O3 0%", "DemoO1O2O301", {0, 0, 0, 1, 10, 10, 10}},
    {"Demo fade O1 100% fast", "DemoFadeRED1", {4095, 0, 0, 3, 100, 10, 10}},
    {"Demo fade O1 0% fast", "DemofadeO10fast1", {0, 0, 0, 3, 100, 10, 10}},
    {"Demo fade O2 100% normal", "DemoFadeGREEN1", {0, 4095, 0, 3, 10, 10, 10}},
    {"Demo fade O2 0% normal", "DemofadeO20normal1", {0, 0, 0, 3, 10, 10, 10}},
    {"Demo fade O3 100% slow", "DemoFadeBLUE1", {0, 0, 4095, 3, 1, 10, 10}},
    {"Demo fade O3 0% slow", "DemofadeO30slow1", {0, 0, 0, 3, 1, 10, 10}},
    {"Demo flash O1 1/10s", "DemoFlashRED110s1", {4095, 0, 0, 2, 10, 1, 1}},
    {"Demo flash O2 1/2s", "DemoFlashGREEN12s1", {0, 4095, 0, 2, 10, 5, 5}},
    {"Demo flash O3 5s", "DemoFlashBLUE5s1", {0, 0, 4095, 2, 10, 50, 50}},
    {"Demo flash O1+O2+O3 1s on, 4s off", "DemoFlashWHITE1sON4soff1", {4095, 4095, 4095, 2, 10, 10, 40}},
    {"Demo random O1+O2+O3 100% 3s fast", "DemoRANDOMFULL3s1", {4095, 4095, 4095, 4, 100, 3, 3}},
    {"Demo random O1+O2+O3 50% 5s normal", "DemoRANDOMHALF5s1", {2048, 2048, 2048, 4, 10, 5, 5}},
    {"Demo random O1+O2+O3 100% 10s-30s slow", "DemoRANDOMFULL10s30s1", {4095, 4095, 4095, 4, 1, 10, 30}},
    {"Demo random O1 100% 2s very fast", "DemorandomO11002sfast1", {4095, 0, 0, 4, 5000, 2, 2}},
    // The module takes a minimum above the maximum as it stands.
    {"Demo sequence 100% slow", "Demosequence100slow1", {4095, 4095, 4095, 5, 10, 20, 10}},
    {"Demo sequence 50% fast", "Demosequence50fast1", {2048, 2048, 2048, 5, 10, 5, 2}},
};

} // namespace

// Each map must pair the rows and the plan of the same module, as the types alone would accept a
// mix. The spans stay valid for the whole run because the arrays have static storage.
const TIOModuleMap Map2RI{Rows2RI, Plan2RI, "Error in communication with 2RI converter"};
const TIOModuleMap Map4DI{Rows4DI, Plan4DI, "Error in communication with 4DI converter"};
const TIOModuleMap Map1RO{Rows1RO, Plan1RO, "Error in communication with 1RO converter"};
// This text names the module for a failed refresh; the register writes for I/O commands use a text
// of their own.
const TIOModuleMap Map1LED{Rows1LED, Plan1LED, "Error in communication with 1LED converter"};

// Each span takes its length from its array, so a new entry reaches code that walks the span
// without a count to update here.
const std::span<const TMenuValue> LedModes{Modes};
// Users index this one through TLedInput, so an insertion also needs the enum changed.
const std::span<const TValueInput> LedValueInputs{Inputs};
const std::span<const TLedLevel> LedLevels{Levels};
const std::span<const T1LedDemo> LedDemos{Demos};
