/*
 * Turns a button's tag or a menu item's code into a ready register command, and carries out the
 * register transfers behind such commands. Constant tables hold texts and register formulas;
 * MenuRows ties a command set and tag to one table plus an output or channel, and ItemsOf expands
 * that row. CommandsOfMenu and CommandOf both go through ItemsOf, so a code shown in a menu
 * resolves by the same arithmetic. The DMX functions convert register texts to words and back and
 * move them block by block. Register numbers are 0-based, one below the references in the lists.
 */
#include "io/Slimiocommands.h"

#include "comm/Devicesession.h"
#include "io/Ioregisteraccess.h"
#include "io/_slimioconverter.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Numbertext.h"

#include <array>
#include <exception>

namespace {

using Kind = TSlimIOCommandKind;

// ---- output menus (item position 1 to 9 of output n) ----------------------------------------------

// Register = Base + PerOutput x n.
struct TLinear {
    // n counts from 1, so Base is one stride below the register of output 1 and may be -1. {22,
    // 2}, the flash on time of the 4DO module, gives 24 for DO1 and 30 for DO4. PerOutput 0 pins
    // the register, as in the 1RO column.
    int Base;
    int PerOutput;
    constexpr int Of(int n) const { return Base + PerOutput * n; }
};

// Caption, title and prompt name output 1 as "DO%1". Registers by family: 1RO, 2RO/2SSR, 4DO.
struct TOutputItem {
    const char* Caption;
    const char* Title; // null: writes Value at once
    const char* Prompt;
    int Value;
    // OutputColumn picks the column, so the order here and the order in that function must change
    // together.
    std::array<TLinear, 3> Register;
};
// The position of a row decides its command code (tag + index + 1), so inserting a row renumbers
// those below it. The output tags lie 10 apart: ten items still fit, an eleventh would take the
// first code of the next menu.
constexpr TOutputItem OutputItems[] = {
    {"&Set DO%1", nullptr, nullptr, 1, {{{0, 0}, {-1, 1}, {-1, 1}}}},
    {"&Reset DO%1", nullptr, nullptr, 0, {{{0, 0}, {-1, 1}, {-1, 1}}}},
    {"&Offdelay timer DO%1", "SET OFFDELAY TIMER",
     "Enter a new value to set the OFFDELAY timer for DO%1 in milliseconds (0..65535)", 0, {{{4, 0}, {7, 1}, {15, 1}}}},
    {"&Blink timer DO%1", "SET BLINK TIME", "Enter a new value to set the BLINK interval for DO%1 in 100ms (0..65535)",
     0, {{{5, 0}, {9, 1}, {19, 1}}}},
    {"&Flash timer on time DO%1", "SET FLASH TIMER ON TIME",
     "Enter a new value to set the FLASH timer on time for DO%1 in 100ms (0..65535)", 0, {{{6, 0}, {10, 2}, {22, 2}}}},
    {"&Flash timer off time DO%1", "SET FLASH TIMER OFF TIME",
     "Enter a new value to set the FLASH timer off time for DO%1 in 100ms (0..65535)", 0, {{{7, 0}, {11, 2}, {23, 2}}}},
    {"&PWM maximum time DO%1", "SET PWM MAXIMUM TIME",
     "Enter a new value to set the maximum time for PWM for DO%1 in 100ms (0..65535)", 0, {{{8, 0}, {13, 3}, {29, 3}}}},
    // The prompt names 0..10000; the register takes any 16-bit value like the others.
    {"&PWM percentage DO%1", "SET PWM PERCENT",
     "Enter a new value to set the percentage for PWM for DO%1 in % (0..10000->0..100.00%)", 0,
     {{{9, 0}, {14, 3}, {30, 3}}}},
    {"&PWM current DO%1", "SET PWM CURRENT TIME",
     "Enter a new value to set the currrent time for PWM for DO%1 in 100ms (0..65535)", 0,
     {{{10, 0}, {15, 3}, {31, 3}}}},
};
// The largest number one 16-bit register holds; upper limit for the output and pair entries.
constexpr int WordMaximum = 65535;

// ---- output pairs -------------------------------------------------------------------------------------

struct TPairItem {
    const char* Caption;
    const char* Title;
    const char* Prompt;
};
// The item texts and the four registers of one pair (mode, time of the first output, time of the
// second, pause). The DO3+4 time title of DO3 reads "DO3+5" on the modules' own tools too.
struct TPairMenu {
    std::array<TPairItem, 4> Items;
    // Registers[i] belongs to Items[i]; ItemsOf walks both arrays with one index.
    std::array<int, 4> Registers;
};
// These texts name their outputs outright and have no "%1", so one set of texts serves one fixed
// pair of outputs.
constexpr std::array<TPairItem, 4> Pair12Items{{
    {"Set DO1+2 &mode", "SET MODE for DO1+2", "Enter a new value to set the mode for DO1+DO2"},
    {"Set DO1+2 time DO&1", "SET DO1+2 TIME for DO1", "Enter a new value to set the time for DO1 in 100ms (0..65535)"},
    {"Set DO1+2 time DO&2", "SET DO1+2 TIME for DO2", "Enter a new value to set the time for DO2 in 100ms (0..65535)"},
    {"Set DO1+2 &pause time", "SET DO1+2 PAUSE TIME", "Enter a new value to set the pause time in 100ms (0..65535)"},
}};
constexpr std::array<TPairItem, 4> Pair34Items{{
    {"Set DO3+4 &mode", "SET MODE for DO3+4", "Enter a new value to set the mode for DO3+DO4"},
    {"Set DO3+4 time DO&3", "SET DO3+5 TIME for DO3", "Enter a new value to set the time for DO3 in 100ms (0..65535)"},
    {"Set DO3+4 time DO&4", "SET DO3+4 TIME for DO4", "Enter a new value to set the time for DO4 in 100ms (0..65535)"},
    {"Set DO3+4 &pause time", "SET DO3+4 PAUSE TIME", "Enter a new value to set the pause time in 100ms (0..65535)"},
}};
// TMenuRow::Channel indexes this array from 0. The second 4DO pair lies 7 registers above the
// first (44 to 51), the same step the pair block has in the register map.
constexpr TPairMenu PairMenus[] = {
    {Pair12Items, {22, 23, 24, 25}}, // 2RO/2SSR DO1+2
    {Pair12Items, {44, 45, 46, 47}}, // 4DO DO1+2
    {Pair34Items, {51, 52, 53, 54}}, // 4DO DO3+4
};

// ---- analogue outputs (AOn: percent at Tag + 1, volt at Tag + 2) -------------------------------------

// Texts name output 1 as "AO%1"; register = Register + n. The range runs to 10240 (10.24 V), past
// the 10000 the prompts name.
struct TAnalogItem {
    const char* Caption;
    const char* Title;
    const char* Prompt;
    int Minimum;
    // The output number is still to be added: 99 gives register 100 for AO1 and 111 for AO12.
    int Register;
};
constexpr int AnalogMaximum = 10240;
// 4AOU and 12AOU, then 2AIU2AOU.
constexpr std::array<TAnalogItem, 2> AnalogItems[] = {
    {{{"Set AO%1 in percent", "SET AO%1 PERCENT",
       "Enter a new value to set the AO%1 in percent (-10000..10000 -> -100.00%..+100.00%)", -AnalogMaximum, 99},
      {"Set AO%1 in Volt", "SET AO%1 VOLT", "Enter a new value to set the AO%1 in Volt (-10000..10000 -> -10.00V..+10.00V)",
       -AnalogMaximum, 199}}},
    {{{"Set AO%1 in percent", "SET AO%1 PERCENT",
       "Enter a new value to set the AO%1 in percent (0..10000 -> 0%..+100.00%)", 0, 101},
      {"Set AO%1 in Volt", "SET AO%1 VOLT", "Enter a new value to set the AO%1 in Volt (0..10000 -> 0V..+10.00V)", 0,
       201}}},
};

// ---- S0 channels ----------------------------------------------------------------------------------------

struct TS0Command {
    // Stated outright, not derived from the button's tag as in the other menus; S0Menus refers to
    // a command by this number.
    int Code;
    const char* Caption;
    TSlimIOCommandKind Kind;
    const char* Title; // the entry's title or the question's caption
    const char* Prompt; // the entry's prompt or the question
    int Maximum;
    int Register;
    int Value;
    // 2 for the entries, because 100000000 pulses do not fit in 16 bits; the reset orders write a
    // single register.
    int Words;
};
constexpr char PulsesPrompt[] = "Enter a new value to multiply the counter pulses (0...100000000). SUM is "
                                "counts*pulses/1000 -> e.g. 1000 stands for 1.000, 1 for 0.001, 1234 for 1.234";
constexpr char DelayPrompt[] = "Enter a new delay value in ms for S0 counter input (0..10000)";
// Channel 2's entries lie 500 registers above those of channel 1: delay 2 and 502, pulses 4 and
// 504. Confirm rows ask for no number, so their Maximum stays 0 and Value carries what is written.
constexpr TS0Command S0Commands[] = {
    {106, "Factory Reset of ALL counter+serial parameters CH1+CH2", Kind::Confirm, "FACTORY RESET",
     "Do you really want to perform a factory reset for xS0 module ?", 0, 65534, 1, 1},
    {107, "Clear &ALL parameters CH1+CH2", Kind::Confirm, "RESET ALL PARAMETERS",
     "Do you really want to reset all parameters to default in xS0 module ?", 0, 1002, S0ParameterResetCode, 1},
    {108, "Clear p&arameters CH1", Kind::Confirm, "RESET ALL PARAMETERS CHANNEL 1",
     "Do you really want to reset all parameters for S0 channel #1 to default in xS0 module ?", 0, 1003,
     S0ParameterResetCode, 1},
    {109, "Clear p&arameters CH2", Kind::Confirm, "RESET ALL PARAMETERS CHANNEL 2",
     "Do you really want to reset all parameters for S0 channel #2 to default in xS0 module ?", 0, 1004,
     S0ParameterResetCode, 1},
    {110, "Set delay &time in ms", Kind::Entry, "SET DELAY CH1", DelayPrompt, 10000, 2, 0, 2},
    {111, "Set delay &time in ms", Kind::Entry, "SET DELAY CH2", DelayPrompt, 10000, 502, 0, 2},
    {112, "Set &pulses", Kind::Entry, "SET PULSES CH1", PulsesPrompt, 100000000, 4, 0, 2},
    {113, "Set &pulses", Kind::Entry, "SET PULSES CH2", PulsesPrompt, 100000000, 504, 0, 2},
};
// Item codes per menu, in display order. The 0 fills up the first menu, which has two items; no
// command has that code, so ItemsOf drops it.
constexpr std::array<int, 3> S0Menus[] = {{106, 107, 0}, {108, 110, 112}, {109, 111, 113}};

// ---- the menus by command set and tag ----------------------------------------------------------------------

enum class TItems : uint8_t { Output, Pair, Analog, S0, DMX };
struct TMenuRow {
    TSlimIOCommandSet Set;
    int Tag;
    TItems Items;
    // Counts from 1 for Output and Analog, where it enters texts and register formulas, and from 0
    // for Pair and S0, where it is an array index. The DMX rows do not use it.
    int Channel; // output n, pair menu, analogue output n, S0 menu
};
using Set = TSlimIOCommandSet;
// Set and Tag together are the key: 103 and 104 occur for both S0 sets. A tag must leave room for
// the item codes after it, so tag 85 with codes 86 and 87 is followed by 88. The tags have to
// match those of the TSlimIOAction tables, or a button finds no row here.
constexpr TMenuRow MenuRows[] = {
    {Set::OneRO, 0, TItems::Output, 1},
    {Set::TwoRO, 10, TItems::Output, 1},      {Set::TwoRO, 20, TItems::Output, 2},
    {Set::TwoRO, 30, TItems::Pair, 0},
    {Set::FourDO, 35, TItems::Output, 1},     {Set::FourDO, 45, TItems::Output, 2},
    {Set::FourDO, 55, TItems::Output, 3},     {Set::FourDO, 65, TItems::Output, 4},
    {Set::FourDO, 75, TItems::Pair, 1},       {Set::FourDO, 80, TItems::Pair, 2},
    {Set::FourAOU, 85, TItems::Analog, 1},    {Set::FourAOU, 88, TItems::Analog, 2},
    {Set::FourAOU, 91, TItems::Analog, 3},    {Set::FourAOU, 94, TItems::Analog, 4},
    {Set::TwoAIU2AOU, 97, TItems::Analog, 1}, {Set::TwoAIU2AOU, 100, TItems::Analog, 2},
    {Set::OneS0, 103, TItems::S0, 0},         {Set::OneS0, 104, TItems::S0, 1},
    {Set::TwoS0, 103, TItems::S0, 0},         {Set::TwoS0, 104, TItems::S0, 1},
    {Set::TwoS0, 105, TItems::S0, 2},
    {Set::DMX, DMXStartTag, TItems::DMX, 0},  {Set::DMX, DMXStopTag, TItems::DMX, 0},
    {Set::DMX, DMXLengthTag, TItems::DMX, 0}, {Set::DMX, DMXWriteTag, TItems::DMX, 0},
    {Set::DMX, DMXReadTag, TItems::DMX, 0},
    {Set::TwelveAOU, AnalogOutputTag(1), TItems::Analog, 1},   {Set::TwelveAOU, AnalogOutputTag(2), TItems::Analog, 2},
    {Set::TwelveAOU, AnalogOutputTag(3), TItems::Analog, 3},   {Set::TwelveAOU, AnalogOutputTag(4), TItems::Analog, 4},
    {Set::TwelveAOU, AnalogOutputTag(5), TItems::Analog, 5},   {Set::TwelveAOU, AnalogOutputTag(6), TItems::Analog, 6},
    {Set::TwelveAOU, AnalogOutputTag(7), TItems::Analog, 7},   {Set::TwelveAOU, AnalogOutputTag(8), TItems::Analog, 8},
    {Set::TwelveAOU, AnalogOutputTag(9), TItems::Analog, 9},   {Set::TwelveAOU, AnalogOutputTag(10), TItems::Analog, 10},
    {Set::TwelveAOU, AnalogOutputTag(11), TItems::Analog, 11}, {Set::TwelveAOU, AnalogOutputTag(12), TItems::Analog, 12},
};

// The register column of an output family.
size_t OutputColumn(Set set)
{
    // Anything but OneRO and TwoRO falls to the 4DO column, which is right because FourDO is the
    // one other set with Output rows.
    return set == Set::OneRO ? 0 : set == Set::TwoRO ? 1 : 2;
}

QString Named(const char* text, int n)
{
    // A null text becomes an empty string, which lets items without title and prompt pass through
    // Entry. Without a "%1" in the text n has no effect.
    return text ? QString::fromLatin1(text).replace(QLatin1String("%1"), QString::number(n)) : QString();
}

// Starting point for the other kinds too: ItemsOf overwrites Kind, Value and Words where a command
// is not a plain one-word entry. Until then Value is 0 and Words is 1 from the defaults of
// TSlimIOCommand.
TSlimIOCommand Entry(int code, const char* caption, const char* title, const char* prompt, int n, int minimum,
                     int maximum, int reg)
{
    TSlimIOCommand c;
    c.Code = code;
    c.Caption = Named(caption, n);
    c.Kind = Kind::Entry;
    c.Title = Named(title, n);
    c.Prompt = Named(prompt, n);
    c.Minimum = minimum;
    c.Maximum = maximum;
    c.Register = reg;
    return c;
}

// Builds the menu afresh on each call. For FourDO with tag 45 (output 2) the blink item has index
// 3, so its code is 45 + 3 + 1 = 49 and its register 19 + 1 * 2 = 21.
std::vector<TSlimIOCommand> ItemsOf(const TMenuRow& row)
{
    std::vector<TSlimIOCommand> items;
    switch (row.Items) {
    case TItems::Output:
        for (size_t i = 0; i < std::size(OutputItems); ++i) {
            const TOutputItem& item = OutputItems[i];
            const int reg = item.Register[OutputColumn(row.Set)].Of(row.Channel);
            TSlimIOCommand c = Entry(row.Tag + int(i) + 1, item.Caption, item.Title, item.Prompt, row.Channel, 0,
                                     WordMaximum, reg);
            // No title means there is nothing to ask: the set item writes 1 and the reset item 0
            // to the same register.
            if (!item.Title) {
                c.Kind = Kind::Write;
                c.Value = item.Value;
            }
            items.push_back(c);
        }
        break;
    case TItems::Pair: {
        const TPairMenu& menu = PairMenus[row.Channel];
        for (size_t i = 0; i < menu.Items.size(); ++i)
            items.push_back(Entry(row.Tag + int(i) + 1, menu.Items[i].Caption, menu.Items[i].Title,
                                  menu.Items[i].Prompt, 0, 0, WordMaximum, menu.Registers[i]));
        break;
    }
    case TItems::Analog: {
        // FourAOU and TwelveAOU share the first set of items and differ just in how many outputs
        // MenuRows lists.
        const auto& analog = AnalogItems[row.Set == Set::TwoAIU2AOU ? 1 : 0];
        for (size_t i = 0; i < analog.size(); ++i)
            items.push_back(Entry(row.Tag + int(i) + 1, analog[i].Caption, analog[i].Title, analog[i].Prompt,
                                  row.Channel, analog[i].Minimum, AnalogMaximum, analog[i].Register + row.Channel));
        break;
    }
    case TItems::S0:
        for (int code : S0Menus[row.Channel]) {
            const TS0Command* s = FindRow(S0Commands, code, &TS0Command::Code);
            if (!s)
                continue;
            TSlimIOCommand c = Entry(code, s->Caption, s->Title, s->Prompt, 0, 0, s->Maximum, s->Register);
            c.Kind = s->Kind;
            c.Value = s->Value;
            c.Words = s->Words;
            items.push_back(c);
        }
        break;
    // A DMX button acts at once and has no items. Its row still matters, because MenuKindOf tells
    // the DMX tags from unknown ones by it.
    case TItems::DMX:
        break;
    }
    return items;
}

const TMenuRow* MenuRowOf(Set set, int tag)
{
    return FindRowIf(MenuRows, [&](const TMenuRow& row) { return row.Set == set && row.Tag == tag; });
}

// The blocks join without gap or overlap and end at 500 + 12 = 512. Reading and writing both
// follow this table, so a gap would leave registers out of both.
constexpr TDMXRegisterBlock DMXBlocks[] = {{0, 100}, {100, 100}, {200, 100}, {300, 100}, {400, 100}, {500, 12}};

// The number in a reference is the register plus one: "4x10003" writes register 10002. The row
// with null texts is the mode switch, whose value comes from DMXModeToggleValue instead of an
// entry.
constexpr TDMXControlCommand DMXControlCommands[] = {
    {"4x10001", DMXLengthTitle, DMXLengthPrompt, 1, 512, DMXLengthRegister},
    {"4x10002", nullptr, nullptr, 0, 1, DMXModeRegister},
    {"4x10003", "DMX FILL ALL", "Enter a new value between 0 and 255 to fill all 512 DMX registers", 0, 255, 10002},
    {"4x10004", "DMX FRAME SPEED", "Enter a new value between 30 and 60000 to set DMX FRAME speed", 30, 60000, 10003},
    {"4x10011", "DMX FILL ALL RED",
     "Enter a new value between 0 and 255 to fill every 3rd DMX register starting with register #1", 0, 255, 10010},
    {"4x10012", "DMX FILL ALL GREEN",
     "Enter a new value between 0 and 255 to fill every 3rd DMX register starting with register #2", 0, 255, 10011},
    {"4x10013", "DMX FILL ALL BLUE",
     "Enter a new value between 0 and 255 to fill every 3rd DMX register starting with register #3", 0, 255, 10012},
};

constexpr char CannotReadRegisters[] = "Cannot read registers in IO module";

// Returns false so that a bool function can report and leave in one statement.
bool Failed(TBaseConverter& module)
{
    module.DoStatus(QString::fromLatin1(IOModuleErrorText), 1000);
    return false;
}

} // namespace

// A const object at namespace scope would be local to this source; the extern declaration in the
// header gives it external linkage.
const std::span<const TDMXRegisterBlock> DMXRegisterBlocks{DMXBlocks};

TSlimIOMenuKind MenuKindOf(TSlimIOCommandSet set, int tag)
{
    const TMenuRow* row = MenuRowOf(set, tag);
    if (!row)
        return TSlimIOMenuKind::None;
    return row->Items == TItems::DMX ? TSlimIOMenuKind::DMX : TSlimIOMenuKind::Menu;
}

std::vector<TSlimIOCommand> CommandsOfMenu(TSlimIOCommandSet set, int tag)
{
    const TMenuRow* row = MenuRowOf(set, tag);
    return row ? ItemsOf(*row) : std::vector<TSlimIOCommand>{};
}

// Expands the set's menus in turn until the code appears. FourAOU with code 90 reaches tag 88,
// second item: AO2 in volt, register 199 + 2 = 201. The result is a copy, since the expanded list
// is gone after the loop.
std::optional<TSlimIOCommand> CommandOf(TSlimIOCommandSet set, int code)
{
    for (const TMenuRow& row : MenuRows) {
        if (row.Set != set)
            continue;
        for (const TSlimIOCommand& command : ItemsOf(row))
            if (command.Code == code)
                return command;
    }
    return std::nullopt;
}

std::vector<int> CommandWords(const TSlimIOCommand& command, int number)
{
    // The unsigned conversion keeps the two's complement bits, so negative entries work: -10240
    // goes out as 0xD800 = 55296. With two words, 100000000 (0x05F5E100) becomes 1525 and 57600.
    const auto bits = uint32_t(number);
    if (command.Words == 2)
        return {int(bits >> 16), int(bits & 0xFFFF)};
    return {int(bits & 0xFFFF)};
}

// Only exact button tags count: 122 gives 1 and 155 gives 12, while 123, an item code of the first
// menu, gives 0.
int AnalogOutputOfTag(int tag)
{
    for (int n = 1; n <= TwelveAnalogOutputs; ++n)
        if (AnalogOutputTag(n) == tag)
            return n;
    return 0;
}

QString DMXRegisterText(int value)
{
    // Cutting to 16 bits first makes both halves show the same word: 65535 and -1 both give
    // "0xFFFF,-1". Upper case is applied to the digits alone, so the "x" stays small.
    const auto word = uint16_t(value);
    return QStringLiteral("0x") + QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper() +
           QLatin1Char(',') + QString::number(int16_t(word));
}

std::optional<int> DMXRegisterNumber(const QString& text)
{
    // A text without a comma is taken whole, so plain numbers work as well as "0x00FF,255".
    const QString head = text.section(QLatin1Char(','), 0, 0);
    try {
        return StrToInt(head);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Six characters are just the "0x00FF" part of what DMXRegisterText produces. The exception of
// StrToInt is left to pass through, unlike in DMXRegisterNumber.
std::vector<int> DMXRegisterWords(const TRowTexts& texts)
{
    std::vector<int> words;
    words.reserve(size_t(texts.Count()));
    for (int row = 0; row < texts.Count(); ++row)
        words.push_back(StrToInt(texts.Text(row).left(6)));
    return words;
}

const TDMXControlCommand* DMXControlCommandOf(const QString& reference)
{
    return FindRowIf(DMXControlCommands,
                     [&](const TDMXControlCommand& row) { return reference == QLatin1String(row.Reference); });
}

int DMXModeToggleValue(const QString& valueText)
{
    // An optional without a value does not equal 0, so unreadable text leads to 0, the stop value.
    // "0x0000,0" leads to 1.
    return DMXRegisterNumber(valueText) == 0 ? 1 : 0;
}

bool WriteSLIMIORegister(TBaseConverter& module, int reg, int value)
{
    const std::array<int, 1> values{value};
    return WriteSLIMIORegisters(module, reg, values);
}

bool WriteSLIMIORegisters(TBaseConverter& module, int first, std::span<const int> values)
{
    // Declared outside the try block so that the session still exists for the write, which comes
    // after that block.
    TDeviceSession session(module);
    try {
        session.Open(false);
    } catch (const std::exception&) {
        return Failed(module);
    }
    // A single write to the restart register is not answered: the module is already restarting.
    if (values.size() == 1)
        return WriteIOModuleRegister(module, first, values[0]);
    // The try above covers the opening; the outcome of the transfer is passed on as the helper
    // returns it.
    return WriteIOModuleRegisters(module, first, int(values.size()), values);
}

std::optional<std::vector<int>> ReadSLIMIORegisters(TBaseConverter& module, int first, int count)
{
    TDeviceSession session(module);
    try {
        session.Open(false);
        const std::vector<uint16_t> words = module.ReadRegisters(first, count, QString::fromLatin1(CannotReadRegisters));
        // Widening the unsigned words gives 0..65535; a negative register value gets its sign back
        // in DMXRegisterText.
        return std::vector<int>(words.begin(), words.end());
    } catch (const std::exception&) {
        Failed(module);
        return std::nullopt;
    }
}

int WriteDMXRegisters(TSLIMIOConverter& module)
{
    // The subspans below reach up to index 511, so there must be 512 texts.
    const std::vector<int> words = DMXRegisterWords(module.DMXRegisterValues);
    int written = 0;
    for (const TDMXRegisterBlock& block : DMXRegisterBlocks)
        if (WriteSLIMIORegisters(module, block.First, std::span(words).subspan(size_t(block.First), size_t(block.Count))))
            ++written;
    return written;
}

int ReadDMXRegisters(TSLIMIOConverter& module, const std::function<void(int, const QString&)>& setRow)
{
    int read = 0;
    for (const TDMXRegisterBlock& block : DMXRegisterBlocks) {
        const std::optional<std::vector<int>> values = ReadSLIMIORegisters(module, block.First, block.Count);
        // A failed block is skipped without touching its 100 (or 12) entries, and the loop goes on
        // with the next one.
        if (!values)
            continue;
        ++read;
        for (int i = 0; i < block.Count; ++i) {
            const int index = block.First + i;
            const QString text = DMXRegisterText((*values)[size_t(i)]);
            // The stored text is set before the callback runs, so a callback that looks at
            // DMXRegisterValues finds the new value.
            module.DMXRegisterValues.SetText(index, text);
            setRow(index, text);
        }
    }
    return read;
}
