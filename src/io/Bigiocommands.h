#pragma once

// The tool-bar commands of the BIG IO modules as data: which register each command writes, with
// which masks or values, and the captions, questions and entries the user sees. The page reads
// these rows through one interpreter per kind of command; nothing here talks to a module.

#include <array>
#include <cstdint>
#include <span>

// The newer BIG IO modules identify with this family word.
inline constexpr uint16_t NewerBigIOFamily = 0x4000;

// ---- bit changes of one register ---------------------------------------------------------------

enum class TBitChange : uint8_t {
    Set,            // the bit on, the others kept
    SetInLowByte,   // the bit on, the low byte kept and the high byte cleared (8CO relay word)
    Clear,          // the bit off, the others kept
    Toggle,         // the bit inverted
};

struct TBitMasks {
    uint16_t And;
    uint16_t Or;
    uint16_t Xor;
};

// The masks of ((old AND And) OR Or) XOR Xor that make the change on bit `bit` (0..15).
TBitMasks BitMasks(TBitChange change, int bit);

// ---- one-register commands with an optional confirmation ----------------------------------------

// Registers of the 16DI8RO-type modules, one row per register layout (TypeCode 0: any other).
struct TRelayColumn {
    int TypeCode;
    int Counters;      // write 1: reset the edge counters
    int Outputs;       // bit n - 1 = RO n
    int Masks;         // function k, output r: Masks + 8k + r
    int PulseTimes;    // output r: PulseTimes + 2r (high word), + 1 (low word)
    int LogicSwitch;   // 1 on, 0 off
    int LogicClear;    // write 1: clear all logic
};
// The column of a module's type code.
const TRelayColumn& RelayColumnOf(int typeCode);

// A command that writes one value to one register, after a Yes to its question (when it has one).
struct TOneWriteCommand {
    const char* ToolBar;        // the tool bar the action is on
    const char* Action;
    const char* Caption;        // button caption (null: the action exists already)
    const char* Question;       // null: no confirmation
    const char* QuestionCaption;
    int TRelayColumn::*Column;  // the register by the module's column, or null: Register
    int Register;
    int Value;
};
extern const std::span<const TOneWriteCommand> OneWriteCommands;

// ---- output menus ------------------------------------------------------------------------------

enum class TOutputAction : uint8_t {
    Bits,            // a bit change of register Register + k div 16, bit k mod 16
    PulseSeconds,    // an entry in seconds (decimal, user's separator), x 10 to Register + k
    PulseTenths,     // an entry in 100 ms units (whole number) to Register + k
};

// A tool-bar command whose menu offers one entry per output (tag k = output k + 1).
struct TOutputCommand {
    const char* ToolBar;
    const char* Action;
    const char* Caption;
    const char* Menu;           // object name of the popup
    const char* ItemPrefix;     // entry caption: prefix + output number
    int Outputs;
    TOutputAction Kind;
    int Register;
    TBitChange Change;
};
extern const std::span<const TOutputCommand> OutputCommands;

// The pulse-time entries of the output menus.
inline constexpr char PulseTimeCaption[] = "SET NEW PULSE TIME";
inline constexpr char PulseSecondsPrompt[] = "Enter a new pulse time between 0 and 6553,5 seconds";
inline constexpr char PulseTenthsPrompt[] = "Enter a new pulse time in 100ms";
inline constexpr double PulseSecondsMaximum = 6553.5;
inline constexpr int PulseTenthsMaximum = 65535;
// An entry in seconds as the register takes it: tenths, truncated toward zero; -1 when the
// entry lies outside 0..6553.5 s.
int PulseTenthsOfSeconds(double seconds);

// ---- 16DI8RO output menu and logic configuration -----------------------------------------------

// Three entries per output n (tags 3(n - 1) + i), the caption with n in place of %1.
struct TRelayOutputEntry {
    const char* Caption;
    TBitChange Change;
};
extern const std::array<TRelayOutputEntry, 3> RelayOutputEntries;
inline constexpr int RelayOutputCount = 8;

// The logic menu: caption start (the output's text follows), its entry, and where it goes.
struct TLogicEntry {
    const char* CaptionStart;
    const char* Title;
    const char* Prompt;
    int Offset;                 // from the column's Masks: + Offset + r; the pulse time: PulseTimes + 2r
    bool PulseTime;
};
extern const std::array<TLogicEntry, 6> LogicEntries;

// ---- FRAM address --------------------------------------------------------------------------------

inline constexpr char FramTitle[] = "SET NEW FRAM MODBUS ADDRESS";
inline constexpr char FramPrompt[] =
    "Enter a new MODBUS ADDRESS for FRAM, if DIP switch is set to 0 on module in tha range of 0 to 255";
inline constexpr int FramAddressMaximum = 255;
// The stored-address register of a module by its family word.
constexpr int FramAddressRegister(uint16_t familyId) { return familyId == NewerBigIOFamily ? 65222 : 65221; }

// ---- 4LED ----------------------------------------------------------------------------------------

// A register of LED group g: Base + PerGroup x g.
struct TLedRegister {
    int Base;
    int PerGroup;
    constexpr int Of(int group) const { return Base + PerGroup * group; }
};
inline constexpr TLedRegister LedChannels{0, 3};      // A, B, C from here
inline constexpr TLedRegister LedMode{12, 1};
inline constexpr TLedRegister LedFadeSpeed{16, 1};
inline constexpr TLedRegister LedMinimumTime{20, 1};
inline constexpr TLedRegister LedMaximumTime{24, 1};
inline constexpr TLedRegister LedEffect{10000, 10};
inline constexpr int LedModeOff = 0;
inline constexpr int LedModeEffects = 6;
inline constexpr unsigned LedEffectPauseMs = 200;

// Where a demo writes its mode among its other writes.
enum class TLedDemoOrder : uint8_t { ModeFirst, ModeAfterChannels, ModeLast };
struct TLed4Demo {
    const char* Caption;
    std::array<int, 3> Channels;
    int Mode;
    int FadeSpeed;
    int MinimumTime;
    int MaximumTime;
    TLedDemoOrder Order;
};
extern const std::span<const TLed4Demo> LedDemos4;

// A value entry: title "NEW VALUE FOR " + group text + suffix, prompt start + group text + range.
struct TLedValueEntry {
    const char* TitleSuffix;
    const char* PromptStart;
    const char* RangeText;
    int Minimum;
    int Maximum;
};
inline constexpr char LedValueTitle[] = "NEW VALUE FOR ";

// An entry of a 4LED value menu: a fixed value, or (Entry not null) a value the user enters.
struct TLedMenuItem {
    const char* Caption;
    TLedRegister Register;
    int Value;
    const TLedValueEntry* Entry = nullptr;
    bool NewerOnly = false;     // only for modules that identified as the newer family
};
struct TLedMenu {
    const char* Action;
    const char* Menu;           // object name of the popup
    std::span<const TLedMenuItem> Items;
};
extern const std::span<const TLedMenu> LedMenus;

// The effect menu: ten words to the group's effect record, then mode OFF, a pause, mode EFFECTS.
struct TLedEffectRecord {
    const char* Caption;
    std::array<int, 10> Words;
};
extern const std::span<const TLedEffectRecord> LedEffects;

// The three time entries (no menu): title start + group text.
struct TLedTimeCommand {
    const char* Action;
    const char* TitleStart;
    const char* Prompt;
    TLedRegister Register;
};
extern const std::span<const TLedTimeCommand> LedTimeCommands;
inline constexpr int LedTimeMaximum = 65535;
