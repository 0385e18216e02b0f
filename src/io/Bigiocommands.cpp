/*
 * Holds the command tables for several kinds of I/O module: captions, questions, register numbers
 * and the values to write, with three small functions that work out what the tables cannot state.
 * Nothing here talks to a module; the code using the tables does the writing. The rows sit in
 * constant arrays inside the unnamed namespace and are handed out as spans at the end. Some rows
 * point to others: a menu item to the entry that asks for its value, a one-write command to the
 * field of TRelayColumn that holds its register. Pointed-to entries must therefore be defined
 * before the rows that use them.
 */
#include "io/Bigiocommands.h"

#include "platform/Lookup.h"

#include <cmath>

// Turns a change of one output into masks to AND, OR and XOR into the old register word, in that
// order. For bit 3 the mask is 0x0008: Set gives {0xFFFF, 0x0008, 0}, Clear gives {0xFFF7, 0, 0}
// and Toggle gives {0xFFFF, 0, 0x0008}. The bit must lie in 0 to 15, counted within its own word.
TBitMasks BitMasks(TBitChange change, int bit)
{
    // From bit 16 on, the cast cuts the mask to 0 and the change would have no effect; a module
    // with more outputs needs the right word picked first.
    const auto mask = uint16_t(1u << bit);
    switch (change) {
    case TBitChange::Set:
        return {0xFFFF, mask, 0};
    case TBitChange::SetInLowByte:
        // The AND mask also drops the high byte of the old word: 0x1201 with bit 1 becomes 0x0003,
        // where Set would give 0x1203.
        return {0x00FF, mask, 0};
    case TBitChange::Clear:
        // The complement of a uint16_t is computed as int and comes out negative, so it must be
        // cast back to 16 bits before it can stand in the braces.
        return {uint16_t(~mask), 0, 0};
    case TBitChange::Toggle:
        return {0xFFFF, 0, mask};
    }
    // Masks that leave the word as it was, for a value that is none of the cases above.
    return {0xFFFF, 0, 0};
}

namespace {

// S16DI8PO, S8PO (outputs only; its other commands are hidden and keep the 16DI8RO registers),
// and every other type code: 16DI8RO.
constexpr TRelayColumn RelayColumns[] = {
    {115, 9999, 10002, 50000, 50064, 51000, 51001},
    {116, 99, 10002, 20000, 20064, 21000, 21001},
    {0, 99, 101, 20000, 20064, 21000, 21001},
};

// Shared by the four counter resets whose register is fixed; the 16DI8RO reset has a caption of
// its own.
constexpr char CountersCaption[] = "DELETE ALL COUNTERS";
// The relay modules do not use this constant: their register depends on the type code and comes
// from RelayColumns.
constexpr int CounterResetRegister = 9999;

// The last three fields are a pointer to a TRelayColumn field, a fixed register and the value to
// write. A row uses either the pointer or the register; the other one is null or 0. Enabling and
// disabling the logic write 1 and 0 to the same field's register and have no question text, while
// each row that deletes something has one. A null caption stands in the rows of ActionToolBar4.
constexpr TOneWriteCommand OneWriteRows[] = {
    {"ActionToolBar5", "act32DIResetCounters", "&Reset Counters",
     "Do you really want to delete all counters for DI1..DI32 in the IO module  ?", CountersCaption, nullptr,
     CounterResetRegister, 1},
    {"ActionToolBar6", "act14RIResetCounters", "&Reset Counters",
     "Do you really want to delete all counters for DI1..DI14 in the IO module  ?", CountersCaption, nullptr,
     CounterResetRegister, 1},
    {"ActionToolBar48RI", "act48RIResetCounters", "&Reset Counters",
     "Do you really want to delete all counters for DI1..DI48 in the IO module  ?", CountersCaption, nullptr,
     CounterResetRegister, 1},
    {"ActionToolBar64DI", "act64DIResetCounters", "&Reset Counters",
     "Do you really want to delete all counters for DI1..DI64 in the IO module  ?", CountersCaption, nullptr,
     CounterResetRegister, 1},
    {"ActionToolBar4", "act16DI8ROResetCounters", nullptr,
     "Do you really want to delete the rising and falling edge counters for DI1..DI16 in the IO module  ?",
     "DELETE ALL RISING AND FALLING EDGE COUNTERS", &TRelayColumn::Counters, 0, 1},
    {"ActionToolBar4", "act16DI8ROEnableLogic", nullptr, nullptr, nullptr, &TRelayColumn::LogicSwitch, 0, 1},
    {"ActionToolBar4", "act16DI8RODisableLogic", nullptr, nullptr, nullptr, &TRelayColumn::LogicSwitch, 0, 0},
    {"ActionToolBar4", "act16DI8ROClearAllLogic", nullptr,
     "Do you really want to delete the complete logic mapping in the IO module  ?",
     "DELETE COMPLETE LOGIC CONFIGURATION", &TRelayColumn::LogicClear, 0, 1},
};

using K = TOutputAction;
using B = TBitChange;
// The 30DO and 60DO commands: the same five over the output count; the diagnostic-mode words
// start after the status words (two or four).
#define DO_ROWS(n, diagWord)                                                                                           \
    {"ActionToolBar" #n "DO", "act" #n "DOSetDO", "&Set digital output", "Set" #n "DOOutputMenu", "Set DO", n, K::Bits, \
     0, B::Set},                                                                                                        \
        {"ActionToolBar" #n "DO", "act" #n "DOResetDO", "&Reset digital output", "Reset" #n "DOOutputMenu", "Reset DO", \
         n, K::Bits, 0, B::Clear},                                                                                      \
        {"ActionToolBar" #n "DO", "act" #n "DOPulseDO", "&Pulse digital output", "Pulse" #n "DOOutputMenu", "Pulse DO", \
         n, K::PulseTenths, 200, B::Set},                                                                               \
        {"ActionToolBar" #n "DO", "act" #n "DODiagDOOn", "Switch diagnostic mode to O&N", "DiagOn" #n "DOOutputMenu",   \
         "Switch diag mode to ON for DO", n, K::Bits, diagWord, B::Set},                                                \
        {"ActionToolBar" #n "DO", "act" #n "DODiagDOOff", "Switch diagnostic mode to O&FF", "DiagOff" #n "DOOutputMenu", \
         "Switch diag mode to OFF for DO", n, K::Bits, diagWord, B::Clear}
// The number before the bit change is where the words of the command start. Thirty outputs fill
// two 16-bit words, 0 and 1, so their diagnostic words start at 2; sixty fill words 0 to 3, so
// theirs start at 4. Pulses start at 200 for all modules, but the 8CO row counts in seconds and
// the DO rows in tenths. The ampersand marks the shortcut letter of a caption: N in "O&N" and F in
// "O&FF", so that the two differ.
constexpr TOutputCommand OutputRows[] = {
    {"ActionToolBar7", "act8COSetRO", "&Set relay output", "Set8CORelayMenu", "Set RO", 8, K::Bits, 100, B::SetInLowByte},
    {"ActionToolBar7", "act8COResetRO", "&Reset relay output", "Reset8CORelayMenu", "Reset RO", 8, K::Bits, 100, B::Clear},
    {"ActionToolBar7", "act8COPulseRO", "&Pulse relay output", "Pulse8CORelayMenu", "Pulse RO", 8, K::PulseSeconds, 200,
     B::Set},
    DO_ROWS(30, 2),
    DO_ROWS(60, 4),
};
#undef DO_ROWS

using O = TLedDemoOrder;
// Each row holds the levels of channels A, B and C, the mode, the fade speed, the minimum and
// maximum time, and the write order. The times count tenths of a second for flash and whole
// seconds for random: 10 and 40 in mode 2 mean 1 s on and 4 s off, 10 and 30 in mode 4 mean 10 to
// 30 s. Modes 2 to 5 go with ModeLast in every row, the steady mode 1 with ModeAfterChannels. Half
// brightness is 2048 of 4095.
constexpr TLed4Demo DemoRows[] = {
    {"Demo OFF", {4095, 4095, 4095}, 0, 10, 10, 10, O::ModeFirst},
    {"Demo A 100%", {4095, 0, 0}, 1, 10, 10, 10, O::ModeAfterChannels},
    {"Demo B 100%", {0, 4095, 0}, 1, 10, 10, 10, O::ModeAfterChannels},
    {"Demo C 100%", {0, 0, 4095}, 1, 10, 10, 10, O::ModeAfterChannels},
    {"Demo A+B+C 100%", {4095, 4095, 4095}, 1, 10, 10, 10, O::ModeAfterChannels},
    {"Demo A+B+C 0%", {0, 0, 0}, 1, 10, 10, 10, O::ModeAfterChannels},
    {"Demo fade A 100% fast", {4095, 0, 0}, 3, 100, 10, 10, O::ModeLast},
    {"Demo fade A 0% fast", {0, 0, 0}, 3, 100, 10, 10, O::ModeLast},
    {"Demo fade B 100% normal", {0, 4095, 0}, 3, 10, 10, 10, O::ModeLast},
    {"Demo fade B 0% normal", {0, 0, 0}, 3, 10, 10, 10, O::ModeLast},
    {"Demo fade C 100% slow", {0, 0, 4095}, 3, 1, 10, 10, O::ModeLast},
    {"Demo fade C 0% slow", {0, 0, 0}, 3, 1, 10, 10, O::ModeLast},
    {"Demo flash A 1/10s", {4095, 0, 0}, 2, 10, 1, 1, O::ModeLast},
    {"Demo flash B 1/2s", {0, 4095, 0}, 2, 10, 5, 5, O::ModeLast},
    {"Demo flash C 5s", {0, 0, 4095}, 2, 10, 50, 50, O::ModeLast},
    {"Demo flash A+B+C 1s on, 4s off", {4095, 4095, 4095}, 2, 10, 10, 40, O::ModeLast},
    {"Demo random A+B+C 100% 3s fast", {4095, 4095, 4095}, 4, 100, 3, 3, O::ModeLast},
    {"Demo random A+B+C 50% 5s normal", {2048, 2048, 2048}, 4, 10, 5, 5, O::ModeLast},
    {"Demo random A+B+C 100% 10s-30s slow", {4095, 4095, 4095}, 4, 1, 10, 30, O::ModeLast},
    {"Demo random A 100% 2s very fast", {4095, 0, 0}, 4, 5000, 2, 2, O::ModeLast},
    {"Demo sequence 100% slow", {4095, 4095, 4095}, 5, 10, 20, 10, O::ModeLast},
    {"Demo sequence 50% fast", {2048, 2048, 2048}, 5, 10, 5, 2, O::ModeLast},
};

// The preprocessor turns the letter into text and joins it to its neighbours, so A gives the
// caption " A". The two final numbers are the lowest and highest value, which the prompt also
// states; change both together.
#define CHANNEL_ENTRY(letter) {" " #letter, "Enter a new value for channel " #letter " in ", " (0..4095)", 0, 4095}
// The menu items below keep the address of these entries, which is why they are named constants
// with static storage and not written inside the rows.
constexpr TLedValueEntry EntryA CHANNEL_ENTRY(A);
constexpr TLedValueEntry EntryB CHANNEL_ENTRY(B);
constexpr TLedValueEntry EntryC CHANNEL_ENTRY(C);
#undef CHANNEL_ENTRY
// Colour levels count hundredths of a percent, so 5000 is 50%, unlike the channels with their
// range up to 4095.
constexpr TLedValueEntry EntryRed{" RGB RED", "Enter a new value for channel RED in ", " (0..10000 -> 0-100%)", 0, 10000};
constexpr TLedValueEntry EntryGreen{" RGB GREEN", "Enter a new value for channel GREEN in ", " (0..10000 -> 0-100%)", 0,
                                    10000};
constexpr TLedValueEntry EntryBlue{" RGB BLUE", "Enter a new value for channel BLUE in ", " (0..10000 -> 0-100%)", 0,
                                   10000};
// Hue counts hundredths of a degree. The highest value is 35999, or 359.99 degrees, because 360
// degrees is the same colour as 0.
constexpr TLedValueEntry EntryHue{" HSV HUE", "Enter a new value for HSV HUE in ", " (0..35999 -> 0-359.99\u00b0)", 0,
                                  35999};
constexpr TLedValueEntry EntrySaturation{" HSV SATURATION", "Enter a new value for HSV SATURATION in ",
                                         " (0..10000 -> 0-100.00%)", 0, 10000};
constexpr TLedValueEntry EntryValue{" HSV VALUE", "Enter a new value for HSV VALUE in ", " (0..10000 -> 0-100.00%)", 0,
                                    10000};

// The mode numbers are those of DemoRows: the flash demos use 2, the fades 3, the random ones 4
// and the sequences 5. Mode 6 appears in this menu only and is the one row with the last field
// set.
constexpr TLedMenuItem ModeItems[] = {
    {"OFF", LedMode, 0},       {"ON", LedMode, 1},     {"FLASH", LedMode, 2},
    {"FADE", LedMode, 3},      {"RANDOM", LedMode, 4}, {"SEQUENCE", LedMode, 5},
    {"HSV EFFECTS", LedMode, 6, nullptr, true},
};

// CHANNEL_ITEMS builds the names ChA and EntryA by pasting the letter on, so these constants
// cannot be renamed without changing the macro.
constexpr TLedRegister ChA{0, 3}, ChB{1, 3}, ChC{2, 3};
// The same levels for each of the channels A, B and C.
#define CHANNEL_ITEMS(letter)                                                                                          \
    {                                                                                                                  \
        {"Set " #letter " to 0 (0%)", Ch##letter, 0}, {"Set " #letter " to 512 (12,5%)", Ch##letter, 512},             \
            {"Set " #letter " to 1024 (25%)", Ch##letter, 1024}, {"Set " #letter " to 2048 (50%)", Ch##letter, 2048},  \
            {"Set " #letter " to 3072 (75%)", Ch##letter, 3072}, {"Set " #letter " to 4095 (100%)", Ch##letter, 4095}, \
            {"Set " #letter " to xx%", Ch##letter, 0, &Entry##letter},                                                 \
    }
// The levels are fractions of a 4096 step scale: 25% is 1024 and 75% is 3072, but 100% is 4095,
// the highest value that EntryA accepts. In the "xx%" row the 0 only fills the place, as the value
// comes from the entry.
constexpr TLedMenuItem ChannelAItems[] = CHANNEL_ITEMS(A);
constexpr TLedMenuItem ChannelBItems[] = CHANNEL_ITEMS(B);
constexpr TLedMenuItem ChannelCItems[] = CHANNEL_ITEMS(C);
#undef CHANNEL_ITEMS

constexpr TLedRegister Red{1000, 3}, Green{1001, 3}, Blue{1002, 3};
// Rows with an entry pointer ask for the value; the others write their number as it stands, such
// as 5000 for 50%.
constexpr TLedMenuItem RgbItems[] = {
    {"Set RED to 0 (0%)", Red, 0},
    {"Set GREEN to 0 (0%)", Green, 0},
    {"Set BLUE to 0 (0%)", Blue, 0},
    {"Set RED to 5000 (50%)", Red, 5000},
    {"Set GREEN to 5000 (50%)", Green, 5000},
    {"Set BLUE to 5000 (50%)", Blue, 5000},
    {"Set RED to 10000 (100%)", Red, 10000},
    {"Set GREEN to 10000 (100%)", Green, 10000},
    {"Set BLUE to 10000 (100%)", Blue, 10000},
    {"Set RED to xx%", Red, 0, &EntryRed},
    {"Set GREEN to xx%", Green, 0, &EntryGreen},
    {"Set BLUE to xx%", Blue, 0, &EntryBlue},
};

// Hue items carry degrees times 100, so 30 degrees is 3000; saturation and value items carry
// percent times 100, so 80% is 8000.
constexpr TLedRegister Hue{1012, 3}, Saturation{1013, 3}, Value{1014, 3};
// The captions stand as the module's documentation writes them (345 degrees included).
constexpr TLedMenuItem HsvItems[] = {
    {"Set HUE to 0\u00b0 (0\u00b0 -> RED)", Hue, 0},
    {"Set HUE to 30\u00b0 (3000\u00b0 -> ORANGE)", Hue, 3000},
    {"Set HUE to 60\u00b0 (6000\u00b0 -> YELLOW)", Hue, 6000},
    {"Set HUE to 90\u00b0 (9000\u00b0 -> GRASS GREEN)", Hue, 9000},
    {"Set HUE to 120\u00b0 (12000\u00b0 -> LIGHT GREEN)", Hue, 12000},
    {"Set HUE to 150\u00b0 (15000\u00b0 -> SPRING GREEN)", Hue, 15000},
    {"Set HUE to 180\u00b0 (18000\u00b0 -> CYAN)", Hue, 18000},
    {"Set HUE to 210\u00b0 (21000\u00b0 -> GREEN BLUE)", Hue, 21000},
    {"Set HUE to 240\u00b0 (24000\u00b0 -> BLUE)", Hue, 24000},
    {"Set HUE to 270\u00b0 (27000\u00b0 -> VIOLET)", Hue, 27000},
    {"Set HUE to 300\u00b0 (30000\u00b0 -> MAGENTA)", Hue, 30000},
    {"Set HUE to 330\u00b0 (33000\u00b0 -> BLUE RED)", Hue, 33000},
    {"Set HUE to 345\u00b0 (33000\u00b0 -> LIGHT BLUE RED)", Hue, 34500},
    {"Set HUE to xx%", Hue, 0, &EntryHue},
    {"Set SATURATION to 100% (10000)", Saturation, 10000},
    {"Set SATURATION to 80% (8000)", Saturation, 8000},
    {"Set SATURATION to 0% (0)", Saturation, 0},
    {"Set SATURATION to xx%", Saturation, 0, &EntrySaturation},
    {"Set VALUE to 100% (10000)", Value, 10000},
    {"Set VALUE to 80% (8000)", Value, 8000},
    {"Set VALUE to 50% (5000)", Value, 5000},
    {"Set VALUE to 10% (1000)", Value, 1000},
    {"Set VALUE to 0% (0)", Value, 0},
    {"Set VALUE to xx%", Value, 0, &EntryValue},
};

// Joins the name of an action to the name of its menu and the items to show. The item arrays
// differ in length, and each is taken whole, so adding an item needs no change here.
constexpr TLedMenu MenuRows[] = {
    {"act4LED_SetLEDMode", "LED4ModeMenu", ModeItems},
    {"act4LED_SetChannelA", "LED4ChannelAMenu", ChannelAItems},
    {"act4LED_SetChannelB", "LED4ChannelBMenu", ChannelBItems},
    {"act4LED_SetChannelC", "LED4ChannelCMenu", ChannelCItems},
    {"actSetRGB", "LED4RGBMenu", RgbItems},
    {"actSetHSV", "LED4HSVMenu", HsvItems},
};

// Mode, hue start, end, step, saturation start, end, step, value start, end, step. The first
// "BLUE pulsing" effect pulses up and down like the other pulsing effects.
constexpr TLedEffectRecord EffectRows[] = {
    {"Set HSV EFFECT full color circle (0-360\u00b0) fast", {0, 0, 35999, 1000, 10000, 10000, 0, 10000, 10000, 0}},
    {"Set HSV EFFECT full color circle (0-360\u00b0) slow", {0, 0, 36000, 100, 10000, 10000, 0, 10000, 10000, 0}},
    {"Set HSV EFFECT full color circle (0-360\u00b0) very slow", {0, 0, 36000, 10, 10000, 10000, 0, 10000, 10000, 0}},
    {"Set HSV EFFECT color circle (180\u00b0(CYAN)-330\u00b0(BLUE RED) slow",
     {2, 18000, 33000, 50, 10000, 10000, 0, 10000, 10000, 0}},
    {"Set HSV EFFECT color circle (0\u00b0(RED)-100\u00b0(GREEN) slow", {2, 0, 10000, 20, 10000, 10000, 0, 10000, 10000, 0}},
    {"Set HSV EFFECT RED pulsing fast", {2, 0, 0, 0, 10000, 10000, 0, 0, 10000, 5000}},
    {"Set HSV EFFECT RED pulsing slow", {2, 0, 0, 0, 10000, 10000, 0, 0, 10000, 1000}},
    {"Set HSV EFFECT BLUE pulsing type 1 fast", {2, 24000, 0, 0, 10000, 10000, 0, 1000, 10000, 2000}},
    {"Set HSV EFFECT BLUE pulsing type 2 fast", {1, 24000, 24000, 0, 10000, 10000, 0, 1000, 10000, 500}},
    {"Set HSV EFFECT MAGENTA-SATURATION pulsing very slow", {2, 30000, 30000, 0, 8000, 10000, 10, 10000, 10000, 0}},
    {"Set HSV EFFECT RED-SATURATION pulsing fast", {2, 0, 0, 0, 9500, 10000, 100, 10000, 10000, 0}},
};

// What a minimum or maximum time means depends on the mode that is running: an entered 10 is 1 s
// for FLASH and SEQUENCE but 10 s for RANDOM. The prompts say so because the same register serves
// all three modes.
constexpr TLedTimeCommand TimeRows[] = {
    {"act4LED_SetFadeSpeed", "SET NEW FADE SPEED for ",
     "Enter a new fade speed for the two modes: FADE and RANDOM (in 1/100s steps)", LedFadeSpeed},
    {"act4LED_SetMinimumTime", "SET NEW MINIMUM TIME for ",
     "Enter a new minimum time: for modes FLASH,SEQUENCE in 1/10 s, for mode RANDOM in s", LedMinimumTime},
    {"act4LED_SetMaximumTime", "SET NEW MAXIMUM TIME for ",
     "Enter a new maximum time: for modes FLASH,SEQUENCE in 1/10 s, for mode RANDOM in s", LedMaximumTime},
};

} // namespace

// Never fails: type code 115 gives the first row, 116 the second, and any other code the last. The
// reference points into a constant table and stays valid for the whole run.
const TRelayColumn& RelayColumnOf(int typeCode)
{
    if (const TRelayColumn* column = FindRow(RelayColumns, typeCode, &TRelayColumn::TypeCode))
        return *column;
    // The fallback is found by its position, not by its code 0, so a row for a new type must go
    // above it.
    return RelayColumns[std::size(RelayColumns) - 1];
}

// Gives the pulse time in tenths of a second, or -1 when the seconds are negative, above
// PulseSecondsMaximum or not a number. Both ends of the range are accepted.
int PulseTenthsOfSeconds(double seconds)
{
    // Written as a negated range test because comparisons with NaN are false; testing for "too
    // small or too large" would let NaN through to the conversion to int, which is undefined for
    // it.
    if (!(seconds >= 0 && seconds <= PulseSecondsMaximum))
        return -1;
    // Cuts off, does not round: 1.29 s gives 12 tenths, and 0.05 s gives 0.
    return int(std::trunc(seconds * 10));
}

// A span takes its length from the array, so a new row is seen by the users of the table without a
// count to keep in step.
const std::span<const TOneWriteCommand> OneWriteCommands{OneWriteRows};
const std::span<const TOutputCommand> OutputCommands{OutputRows};

// The %1 is the place for the output number. These entries use the plain Set, which keeps the high
// byte of the word, where the 8CO command uses SetInLowByte.
const std::array<TRelayOutputEntry, 3> RelayOutputEntries{{
    {"Set RO%1 to ON", TBitChange::Set},
    {"Set RO%1 to OFF", TBitChange::Clear},
    {"Toggle RO%1", TBitChange::Toggle},
}};

// The offsets of the five mappings go up by eight, which leaves one place for each of the eight
// relay outputs. A mask has one bit per input, starting with DI1 at bit 0, so 0x0005 selects DI1
// and DI3. The last row asks for a time in tenths of a second instead of a mask, and is the only
// one with its flag set.
const std::array<TLogicEntry, 6> LogicEntries{{
    {"Mapping for SWITCH ", "SET MASK for SWITCH",
     "Enter a new 16 bit mapping mask for logic function SWITCH as decimal or hexadecimal number (0xHHHH) (Bit "
     "0:DI1,1=DI2,...,15:DI16)",
     0, false},
    {"Mapping for TOGGLE ", "SET MASK for TOGGLE",
     "Enter a new 16 bit mapping mask for logic function TOGGLE as decimal or hexadecimal number (0xHHHH) (Bit "
     "0:DI1,1=DI2,...,15:DI16)",
     8, false},
    {"Mapping for SWITCH ON ", "SET MASK for SWITCH ON",
     "Enter a new 16 bit mapping mask for logic function SWITCH ON as decimal or hexadecimal number (0xHHHH) (Bit "
     "0:DI1,1=DI2,...,15:DI16)",
     16, false},
    {"Mapping for SWITCH OFF ", "SET MASK for SWITCH OFF",
     "Enter a new 16 bit mapping mask for logic function SWITCH OFF as decimal or hexadecimal number (0xHHHH) (Bit "
     "0:DI1,1=DI2,...,15:DI16)",
     24, false},
    {"Mapping for PULSE ", "SET MASK for PULSE",
     "Enter a new 16 bit mapping mask for logic function PULSE as decimal or hexadecimal number (0xHHHH) (Bit "
     "0:DI1,1=DI2,...,15:DI16)",
     32, false},
    {"Pulse time for PULSE ", "SET TIME for PULSE", "Enter a new time in 1/10s for PULSE as decimal number", 64, true},
}};

const std::span<const TLed4Demo> LedDemos4{DemoRows};
const std::span<const TLedMenu> LedMenus{MenuRows};
// A step of 0 goes with each part that an effect holds still. The circle from CYAN to BLUE RED
// runs the hue from 18000 to 33000 by 50, which makes 300 steps; fast RED pulsing moves only the
// value, from 0 to 10000 in two steps of 5000, and the slow one needs ten of 1000.
const std::span<const TLedEffectRecord> LedEffects{EffectRows};
const std::span<const TLedTimeCommand> LedTimeCommands{TimeRows};
