#pragma once

// The command menus of the SLIM IO tool-bar buttons and of the 12AOU outputs, the commands of the
// SLIM IO DMX list's control rows, and the register access the SLIM IO commands share.
//
// What a command writes is data: the menus by command set and button tag, the item texts and
// register formulas of the outputs, output pairs, analogue outputs and S0 channels, one row each
// as the modules' documentation gives them. CommandsOfMenu and CommandOf resolve a tag or a
// command code against these rows; the pages only ask, show and write.

#include "io/Rowtexts.h"
#include "io/Slimiomaps.h"

#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class TBaseConverter;
class TSLIMIOConverter;

enum class TSlimIOCommandKind : uint8_t {
    Write,   // writes Value at once
    Entry,   // asks a number in Minimum..Maximum (input box Title, Prompt) and writes it
    Confirm, // asks Prompt under Title (Yes/No); Yes writes Value
};

// One command, resolved for its output or channel.
struct TSlimIOCommand {
    int Code = 0;
    QString Caption;      // its menu item, with the accelerator
    TSlimIOCommandKind Kind = TSlimIOCommandKind::Write;
    QString Title;
    QString Prompt;
    int Minimum = 0;
    int Maximum = 0;
    int Register = 0;     // 0-based, as sent
    int Value = 0;        // Write and Confirm
    int Words = 1;        // 2: a 32-bit number, high word first, in one request
};

// What a button's tag does for a command set: a menu of commands, or a DMX command at once.
enum class TSlimIOMenuKind : uint8_t { None, Menu, DMX };
TSlimIOMenuKind MenuKindOf(TSlimIOCommandSet set, int tag);

// The menu's items in order (empty for a set and tag without a menu).
std::vector<TSlimIOCommand> CommandsOfMenu(TSlimIOCommandSet set, int tag);
// The command behind an item code of one of the set's menus; nullopt for a code none gives.
std::optional<TSlimIOCommand> CommandOf(TSlimIOCommandSet set, int code);

// The values a command writes for an entered number: its low 16 bits, or for a 32-bit command
// the high word and the low word.
std::vector<int> CommandWords(const TSlimIOCommand& command, int number);

// The 12AOU outputs: the tag of AOn's button and the output a tag names (0: none).
constexpr int AnalogOutputTag(int n) { return 122 + 3 * (n - 1); }
inline constexpr int TwelveAnalogOutputs = 12;
int AnalogOutputOfTag(int tag);

// The value the S0 modules take in 1002..1004 as the order to reset those parameters, as
// their other reset registers take 1.
inline constexpr int S0ParameterResetCode = 1;

// ---- the DMX modules -----------------------------------------------------------------------------

// The DMX tool-bar commands by tag.
inline constexpr int DMXStartTag = 117, DMXStopTag = 118, DMXLengthTag = 119, DMXWriteTag = 120,
                     DMXReadTag = 121;
inline constexpr int DMXModeRegister = 10001;   // 1 runs the DMX output, 0 stops it
inline constexpr int DMXLengthRegister = 10000; // frame length 1..512
inline constexpr char DMXLengthTitle[] = "SET DMX LENGTH";
inline constexpr char DMXLengthPrompt[] = "Enter a new length between 1 and 512 for the DMX frame";

// The DMX registers go in blocks of 100, the last of 12.
struct TDMXRegisterBlock {
    int First;
    int Count;
};
extern const std::span<const TDMXRegisterBlock> DMXRegisterBlocks;

// "0x", four upper-case hexadecimal digits of the low 16 bits, ",", the signed 16-bit value.
QString DMXRegisterText(int value);
// The register value a DMX text stands for: the number before its first "," ("0x" hex or
// decimal); nullopt when that is no number.
std::optional<int> DMXRegisterNumber(const QString& text);
// The 512 words "&Write DMX registers" sends: the first six characters of each text read as a
// number. A text that does not start with one raises the conversion error (nothing is sent).
std::vector<int> DMXRegisterWords(const TRowTexts& texts);

// A control row of the DMX list, by its reference.
struct TDMXControlCommand {
    const char* Reference;
    const char* Title;  // null: no entry ("4x10002")
    const char* Prompt;
    int Minimum;
    int Maximum;
    int Register;
};
const TDMXControlCommand* DMXControlCommandOf(const QString& reference);
// What "4x10002" writes for the row's value text: 1 while it shows the stopped mode 0, else 0
// (also for the unread placeholder).
int DMXModeToggleValue(const QString& valueText);

// The list menu of the DMX rows.
inline constexpr int DMXChangeValueCode = 114, DMXChangeCommentCode = 115, DMXSetAllCode = 116;

// ---- SLIM IO register access ---------------------------------------------------------------------

// Each opens the module (its settings read back), transfers, and closes it on every path. A
// failure shows "Error in communication with IO module" at 1000 through the module's status and
// returns false / nullopt; the failure's own text stays inside. A lone write to the restart
// register 6000 is not answered by the module and never fails.
bool WriteSLIMIORegister(TBaseConverter& module, int reg, int value);
bool WriteSLIMIORegisters(TBaseConverter& module, int first, std::span<const int> values);
std::optional<std::vector<int>> ReadSLIMIORegisters(TBaseConverter& module, int first, int count);

// "&Write DMX registers": the 512 texts converted first (a bad text raises before any write),
// then one write per block; a failed block reports and the next still runs. The number of
// blocks written.
int WriteDMXRegisters(TSLIMIOConverter& module);
// "&Read DMX registers": one read per block; each block read sets its entries and rows
// (setRow(i, text)); a failed block keeps its entries and rows as they were. The number of
// blocks read.
int ReadDMXRegisters(TSLIMIOConverter& module, const std::function<void(int row, const QString& text)>& setRow);
