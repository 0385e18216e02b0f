#pragma once

// The temperature channels of the RTD modules (2RTD: two channels, 8RTD: eight). Each channel is
// set in a block of five holding registers at 6020 + 20 x (channel - 1): the configuration word,
// the zero offset in 0.00001 degree (signed, low word first) and the averaging interval in
// seconds (low word first). The 8RTD module narrows the unit to bits 13..12 and puts the sensor
// wiring into bits 15..14. Everything here is pure data and arithmetic, except the device
// operations at the end, which talk to a module through its converter.

#include "io/Readplan.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TBaseConverter;
class TBIGIOConverter;
class T2RTDConverter;

enum class TRtdField : uint8_t { SensorType, Current, Standard, Unit, Wiring };
inline constexpr int RtdFieldCount = 5;

// Which configuration word a block carries: the 2RTD one (unit in 15..12, no wiring), the 8RTD one
// (unit 13..12, wiring 15..14), or the older build's 8RTD, whose blocks have no wiring.
enum class TRtdLayout : uint8_t { TwoRtd, EightRtd, EightRtdNoWiring };

inline constexpr int RtdBlockSize = 5;
inline constexpr int RtdRestartRegister = 6000;
constexpr int RtdBlockRegister(int channel) { return 6020 + 20 * (channel - 1); } // channel from 1

// The layout the older or current build gives an 8RTD module.
TRtdLayout EightRtdLayout();
bool HasWiring(TRtdLayout layout);

// The combo entries of a field, in code order (8RTD: code 8 reads "NI1000 DIN43760").
std::span<const char* const> RtdEntries(TRtdField field, bool eightRtd);
int RtdEntryCount(TRtdField field);

// Field value of a configuration word (0 when the layout has no such field).
int RtdFieldValue(TRtdLayout layout, TRtdField field, uint16_t word);
// The entry a field value stands for: all bits set reads as entry 0 (not for the wiring); a value
// with no entry gives nullopt.
std::optional<int> RtdEntryOf(TRtdLayout layout, TRtdField field, int value);

// The configuration word of entry codes (one per field; codes of fields the layout lacks count 0).
uint16_t RtdConfigWord(TRtdLayout layout, const std::array<int, RtdFieldCount>& codes);
// Offset in degrees to OffsetCount: x 100000 truncated toward zero; nullopt outside 32 bits signed.
std::optional<int32_t> RtdOffsetCount(double offset);
// The two-register values read back, low word first: 0xFFFFFFFF reads as offset 0 and interval 10.
double RtdOffsetOf(uint16_t low, uint16_t high);
int32_t RtdIntervalOf(uint16_t low, uint16_t high);
// The five register values of a block.
std::array<uint16_t, RtdBlockSize> RtdBlock(uint16_t configWord, int32_t offsetCount, int32_t interval);

// Offset and interval texts of the edits: five decimals in the user's locale (no group
// separators), and decimal. A text
// that does not convert reads as 0.
QString RtdOffsetText(double offset);
std::optional<double> RtdParseOffset(const QString& text);
std::optional<int32_t> RtdParseInterval(const QString& text);

// ---- 8RTD settings of a TBIGIOConverter ---------------------------------------------------------

// A channel's stored codes (0 = not set, else entry + 1) to its block. Unset type, current and
// standard are written as code 1, unset unit and wiring as 0; an offset whose count leaves 32 bits
// is nullopt.
std::optional<std::array<uint16_t, RtdBlockSize>> EightRtdBlock(const TBIGIOConverter& module, int channel,
                                                               TRtdLayout layout);
// Stores a block read from the module into a channel's settings (older layout: wiring kept).
void StoreEightRtdBlock(TBIGIOConverter& module, int channel, std::span<const uint16_t, RtdBlockSize> block,
                        TRtdLayout layout);

// ---- the 2RTD register map ---------------------------------------------------------------------

struct TRtdMapRow {
    enum TKind : uint8_t { Register, Header, Blank, OpeningBlank } Kind;
    QString Reference;
    QString Description;
};
// The 103 rows of the 2RTD page's list, in order.
const std::vector<TRtdMapRow>& TwoRtdMapRows();
// Its refresh plan from row 2 and the rows the plan writes.
std::span<const TPlanStep> TwoRtdPlan();
inline constexpr int TwoRtdPlanFirstRow = 2;
bool TwoRtdPlanWritesRow(int row);
// One test-mode cycle of the 2RTD page: open, the plan into `write`, "Update was ok with 2RTD
// converter", close. Any failure writes "???" to every row the plan writes (those already written
// too) and shows the 2RTD error text at 1000. Never raises.
bool RefreshTwoRtdValues(TBaseConverter& module, const TRowWriter& write);

// ---- device operations -------------------------------------------------------------------------

inline constexpr char TwoRtdErrorText[] = "Error in communication with 2RTD converter";
inline constexpr char EightRtdErrorText[] = "Error in communication with 8RTD converter";

// What a configuration read got before it ended: the blocks of the channels read, in order.
struct TRtdRead {
    std::vector<std::array<uint16_t, RtdBlockSize>> Blocks;
    bool Ok = false;
};
// Opens the module (settings not read back), reads `channels` blocks from channel 1 and closes.
// Never raises.
TRtdRead ReadRtdBlocks(TBaseConverter& module, int channels);

// Opens, writes `values` from `first` (6 for one value, else 16) and closes. A write to the
// restart register is not answered and counts as done. On failure shows the 2RTD error text at
// 1000, else successText. Never raises; true when written.
bool WriteTwoRtdRegisters(TBaseConverter& module, int first, std::span<const uint16_t> values,
                          const QString& successText);

// 8RTD Read Config: every channel's block into the settings. On failure every SensorType goes to
// 0 (and counts as lost until chosen again or read), "Error in communication with 8RTD converter"
// at 1000. On success no status text: the caller shows the page first, then the success text.
bool ReadEightRtdConfig(TBIGIOConverter& module);
inline constexpr char EightRtdReadOkText[] = "Success in reading config from 8RTD converter";

// The refusal of a write whose channel lost its sensor type in a failed Read Config, or whose
// offset does not fit; empty when the channels may be written.
QString EightRtdWriteRefusal(const TBIGIOConverter& module, std::span<const int> channels);
// Writes the blocks of the channels (from 1) on an opened module, restarts it (65535 on a newer
// family, else 6000). True when every write went through; failures show the IO-module text.
bool WriteEightRtdBlocks(TBIGIOConverter& module, std::span<const int> channels);

// The waits after a restart before the configuration is read back.
inline constexpr unsigned TwoRtdRestartWaitMs = 8000;
inline constexpr unsigned EightRtdRestartWaitMs = 5000;
