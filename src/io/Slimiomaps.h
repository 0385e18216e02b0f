#pragma once

// What the SLIM IO page knows of the SLIM IO module families: each family's register map, its
// tool-bar commands and the read plan that fills the map's values in test mode.
//
// A map is written the way the module's documentation gives it: blocks of rows for the first
// output, input or channel, with how the block repeats for the others (row by row or channel by
// channel, the register step, the names that change in the texts) and where the blank rows
// stand. One builder expands the blocks into the list's rows, so the rows and the plan that
// fills them by position can be checked against each other.

#include "io/Readplan.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// One row of the first channel: its first register (1-based, as the reference shows it) and
// its description.
struct TBlockRow {
    int Register;
    const char* Description;
};

// The name a channel's texts carry in place of the first channel's Token: Names[c] for channel
// c (Names[0] is usually the Token itself).
struct TChannelNames {
    const char* Token;
    std::span<const char* const> Names;
};

enum class TBlockOrder : uint8_t {
    RowByRow,         // each row for every channel before the next row
    ChannelByChannel, // every row of a channel before the next channel
};

enum class TBlockBlank : uint8_t { None, AfterBlock, AfterEachChannel };

// How the reference of a multi-register value names its last register.
enum class TSpanEnd : uint8_t {
    Full,           // in full without leading zeros: "4x00601-604"
    AsFirstChannel, // as the first channel's reference ends: "4x00531-32"
};

struct TRegisterBlock {
    char Area = '4'; // '4' holding registers, '0' coils
    std::span<const TBlockRow> Rows;
    int Channels = 1;     // channels FirstChannel .. FirstChannel + Channels - 1
    int FirstChannel = 0; // 0 for the first channel
    int Step = 0;         // register step from one channel to the next
    int Span = 1;         // registers per value
    TBlockOrder Order = TBlockOrder::RowByRow;
    TBlockBlank Blank = TBlockBlank::AfterBlock;
    TSpanEnd End = TSpanEnd::Full;
    std::span<const TChannelNames> Names; // every token is renamed at once
};

// A tool-bar command: caption with its accelerator, category and tag (the command menus are
// chosen by the tag).
struct TSlimIOAction {
    const char* Caption;
    const char* Category;
    int Tag;
};

// Which command menus a family's tool-bar buttons open (io/Slimiocommands.h).
enum class TSlimIOCommandSet : uint8_t { None, OneRO, TwoRO, FourDO, FourAOU, TwoAIU2AOU, OneS0, TwoS0, DMX, TwelveAOU };

struct TSlimIOMap {
    std::span<const TRegisterBlock> Blocks;
    std::span<const TSlimIOAction> Actions;
    std::span<const TPlanStep> Plan; // empty: the refresh opens and closes the module only
    bool DMXRegisterRows = false;     // the module's 512 DMX registers come before the blocks
    TSlimIOCommandSet Commands = TSlimIOCommandSet::None;
};

// A row as the list shows it: reference and description, both empty on a blank row.
struct TSlimIORow {
    QString Reference;
    QString Description;
    bool IsBlank() const { return Reference.isEmpty(); }
};

// The map of the SLIM IO family of the model, known by the family id its modules identify
// with; null for a model of no SLIM IO family.
const TSlimIOMap* SlimIOMapOf(int typeCode);

// The blocks as the list's rows, blank rows included.
std::vector<TSlimIORow> ExpandBlocks(std::span<const TRegisterBlock> blocks);

// "4x00001" .. "4x00512" for the DMX registers of the list rows 0 .. 511.
QString DMXRegisterReference(int index);

// The status line of a failed refresh.
inline constexpr char SlimIORefreshErrorText[] = "Error in communication with converter";
