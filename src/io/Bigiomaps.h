#pragma once

// The register maps of the BIG IO modules as the register map page lists them: per family an
// ordered list of single rows, blank rows, heading rows and row blocks, expanded by one generator
// into the rows of the list (positions count blanks and headings; the live-value refresh writes
// by position, so a map and its read plan agree row by row).
//
// A row block is its first instance (channel n = 1) repeated for n = First..Last: every register
// moves by (n - 1) x Stride, and the description's placeholders follow n:
//   {n}          n in decimal                 {n:2}        n with two digits ("RO01")
//   {16n-15}     a number linear in n         {ch}         the family's channel word ("AI", "AO")
//   {7|8}        the alternative at (n - 1) mod count ("{DO1..DO7|DO8..DO15|...}", "0x7788{2|}")

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// How the reference of a value that spans registers is written.
enum class TRefStyle : uint8_t {
    Plain,      // "4x00001", "0x00001"
    Span,       // "4x00101-102", "4x01001-1002": the end as its number without leading zeros
    ShortSpan,  // "4x06022-23", "4x50099-100": the end keeps its last three digits, no leading zeros
    FullSpan,   // "4x00203-4x00204"
};

// One row of a block's instance, as written for channel 1. Area 0 is a blank row inside the
// instance.
struct TRowTemplate {
    char Area = 0;                          // '4' holding register, '0' coil
    int Register = 0;                       // 1-based
    int Width = 1;                          // registers the value spans
    TRefStyle Style = TRefStyle::Plain;
    const char* Bits = "";                  // after the reference: ":0", ":3..0"
    const char* Prefix = "";                // type prefix before the description ("SINT32:")
    const char* Text = "";                  // description template
};

constexpr TRowTemplate Hr(int reg, const char* text) { return {'4', reg, 1, TRefStyle::Plain, "", "", text}; }
constexpr TRowTemplate Coil(int reg, const char* text) { return {'0', reg, 1, TRefStyle::Plain, "", "", text}; }
constexpr TRowTemplate HrBits(int reg, const char* bits, const char* text)
{
    return {'4', reg, 1, TRefStyle::Plain, bits, "", text};
}
constexpr TRowTemplate HrSpan(int reg, int width, TRefStyle style, const char* text, const char* prefix = "")
{
    return {'4', reg, width, style, "", prefix, text};
}
inline constexpr TRowTemplate BlankTemplate{};

enum class TMapItemKind : uint8_t { Rows, Blank, Heading };

// Where a block puts blank rows of its own: after each instance, between two instances, or one
// after the whole block.
enum class TBlockBlanks : uint8_t { None, AfterEach, Between, AfterBlock };

// One entry of a family's map.
struct TMapItem {
    TMapItemKind Kind = TMapItemKind::Rows;
    TRowTemplate One{};                     // a single row (when Rows is empty)
    std::span<const TRowTemplate> Rows{};   // one instance's rows
    int First = 1, Last = 1;                // channel range
    int Stride = 0;                         // registers from one instance to the next
    TBlockBlanks Blanks = TBlockBlanks::None;
    int Shift = 0;                          // added to every register (a repeated list of rows)
    const char* Heading = "";
    bool Marked = true;                     // a blank row takes the mark of its position
};

constexpr TMapItem Single(TRowTemplate row) { return {TMapItemKind::Rows, row}; }
constexpr TMapItem Block(TRowTemplate row, int first, int last, int stride,
                         TBlockBlanks blanks = TBlockBlanks::None)
{
    return {TMapItemKind::Rows, row, {}, first, last, stride, blanks};
}
constexpr TMapItem Block(std::span<const TRowTemplate> rows, int first, int last, int stride,
                         TBlockBlanks blanks = TBlockBlanks::None, int shift = 0)
{
    return {TMapItemKind::Rows, {}, rows, first, last, stride, blanks, shift};
}
// A list of single rows (blank templates included), its registers moved by shift.
constexpr TMapItem List(std::span<const TRowTemplate> rows, int shift = 0)
{
    return Block(rows, 1, 1, 0, TBlockBlanks::None, shift);
}
inline constexpr TMapItem Blank{TMapItemKind::Blank};
// A blank that opens a section and carries no mark.
inline constexpr TMapItem SectionBlank{TMapItemKind::Blank, {}, {}, 1, 1, 0, TBlockBlanks::None, 0, "", false};
constexpr TMapItem Heading(const char* text)
{
    return {TMapItemKind::Heading, {}, {}, 1, 1, 0, TBlockBlanks::None, 0, text};
}

// A row of the page's list.
enum class TMapRowKind : uint8_t { Register, Blank, Heading };
struct TMapRow {
    TMapRowKind Kind;
    QString Reference;
    QString Description;
    bool Marked;   // the check mark: even positions, but the section blanks
};

// ---- the families ----

// What the page shows for a family before its rows.
enum class TBigIOPanel : uint8_t { None, DI16RO8, DI32, RTD8, CO8, DO30, DO60, RI14, RI48, DI64, LED4 };
enum class TBigIOPreamble : uint8_t {
    Panel,            // the panel alone
    Relays,           // the 16DI8RO panel with its six actions and the relay selector
    RelaysOutputOnly, // the 16DI8RO panel with "Set relay outputs" alone, no selector
    Rtd,              // the 8RTD group filled from the converter, the panel, the group's action checked
    AnalogInputs,     // the BIG IO tool bar shown, without commands
    AnalogOutputs,    // the BIG IO tool bar with one command per output
    Leds,             // the 4LED panel, its second tool bar hidden
    LedsWithColours,  // the 4LED panel and its second tool bar
};

struct TBigIOPlan;

struct TBigIOFamily {
    const char* Name;
    TBigIOPanel Panel;
    TBigIOPreamble Preamble;
    std::span<const TMapItem> Map;
    const char* Channel = "";   // {ch} of the descriptions
    const TBigIOPlan* Plan = nullptr;   // the live values of the map's rows (io/Bigioplans.h)
};

// The family of a type code in the edition in force, or null (no family: the page stays empty).
const TBigIOFamily* BigIOFamilyOf(int typeCode);

// The family's rows in list order, positions from 0.
std::vector<TMapRow> ExpandMap(const TBigIOFamily& family);
std::vector<TMapRow> ExpandMap(std::span<const TMapItem> map, const char* channel = "");

// The maps of the families (the older build's 30DO has a map of its own; its 8CO shows the
// 10SSR map).
namespace BigIOMaps {
extern const std::span<const TMapItem> RI14, DI32, RI48, DI64;
extern const std::span<const TMapItem> DI16RO8, S16DI8PO, S8PO;
extern const std::span<const TMapItem> DO30, DO60, DO30Older, CO8, SSR10;
extern const std::span<const TMapItem> RTD8;
extern const std::span<const TMapItem> AIU12, AOU12;
extern const std::span<const TMapItem> LED4Older, LED4;
} // namespace BigIOMaps
