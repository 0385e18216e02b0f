/*
 * Describes the SLIM IO module families as constant data and expands it into list rows. A
 * TSlimIOMap joins a family's register blocks, its button actions and its read plan; SlimIOMapOf
 * selects the map by family id. ExpandBlocks turns blocks into rows, computing references and
 * renaming the first channel's texts for the others. A plan counts through those same rows in the
 * same order, blank ones included, so a change to a block needs the matching change in its plan.
 * Block registers are 1-based, as shown in the references, while plan addresses are 0-based.
 */
#include "io/Slimiomaps.h"

#include "catalogue/Modelcatalogue.h"
#include "platform/Lookup.h"

#include <algorithm>
#include <array>

namespace {

using enum TValueKind;
using enum TBlockOrder;
using enum TBlockBlank;
using TWordOrder::HighFirst;
using TWordOrder::LowFirst;

// A block of one channel, given whole.
constexpr TRegisterBlock Literal(std::span<const TBlockRow> rows, TBlockBlank blank = AfterBlock, char area = '4')
{
    // Members not set here keep the defaults of TRegisterBlock. No names are given, so Renamed
    // copies the texts of such a block unchanged.
    TRegisterBlock block;
    block.Area = area;
    block.Rows = rows;
    block.Blank = blank;
    return block;
}

// A block repeated for channels 0 .. channels - 1.
constexpr TRegisterBlock Repeated(std::span<const TBlockRow> rows, int channels, int step, TBlockOrder order,
                                  TBlockBlank blank, std::span<const TChannelNames> names, char area = '4')
{
    // Step is the register distance from one channel to the next; ExpandBlocks adds channel * Step
    // to the register of the row, which is written for channel 0.
    TRegisterBlock block = Literal(rows, blank, area);
    block.Channels = channels;
    block.Step = step;
    block.Order = order;
    block.Names = names;
    return block;
}

// The steps of several plan parts in one plan.
template <size_t... N>
constexpr std::array<TPlanStep, (N + ...)> Join(const std::array<TPlanStep, N>&... parts)
{
    // The braces value-initialise the array, which constant evaluation needs before the parts are
    // copied in.
    std::array<TPlanStep, (N + ...)> plan{};
    // Moves forward by the size of each part. A fold over the comma operator runs left to right,
    // so the parts land in the order of the arguments.
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), plan.begin() + at), at += N), ...);
    return plan;
}

// ---- the digital outputs: 1RO, 2RO/2SSR, 4DO ----------------------------------------------------

constexpr const char* DOs[] = {"DO1", "DO2", "DO3", "DO4"};
// The token is what the texts say for channel 0; the list gives the replacement by channel index.
// The 2RO blocks use the first two names, the 4DO blocks all four.
constexpr TChannelNames DONames[] = {{"DO1", DOs}};
// The second output pair of the 4DO module: DO3 and DO4 in place of DO1 and DO2.
constexpr const char* PairFirst[] = {"DO1", "DO3"};
// Two tokens work together for a pair: channel 1 turns "DO1+DO2:Time for DO1" into "DO3+DO4:Time
// for DO3".
constexpr const char* PairSecond[] = {"DO2", "DO4"};
constexpr TChannelNames PairNames[] = {{"DO1", PairFirst}, {"DO2", PairSecond}};

// These texts are written for DO1 and shared by the modules with one, two and four outputs. The
// "DO1" in them is the token Renamed looks for, so it must stay spelled that way.
constexpr char OutputStatus[] = "Current status of digital output DO1 (=0:OFF,=1:ON)";
constexpr char OutputNegated[] = "Current negated status of digital output DO1 (=0:DO=ON,=1:DO=OFF)";
constexpr char TrueStatus[] = "Current status of true digital output DO1 (=0:OFF,=1:ON)";
constexpr char TrueNegated[] = "Current negated status of true digital output DO1 (=0:DO=ON,=1:DO=OFF)";
constexpr char OffDelay[] = "Off delay timer for digital output DO1 in milliseconds";
constexpr char Blink[] = "Blink timer for digital output DO1 in 100ms";
constexpr char FlashOn[] = "Flash timer On time for digital output DO1 in 100ms";
constexpr char FlashOff[] = "Flash timer Off time for digital output DO1 in 100ms";
constexpr char PwmMaximum[] = "PWM maximum time for DO1 in 100ms";
constexpr char PwmPercent[] = "PWM percent for DO1 [0..10000->0..100%]";
constexpr char PwmCurrent[] = "PWM current time for DO1 in 100ms";
constexpr char OffDelayRunning[] = "Is off delay timer running for DO1 (=0:NO,=1:YES)";
constexpr char BlinkRunning[] = "Is blink timer running for DO1 (=0:NO,=1:YES)";
constexpr char FlashRunning[] = "Is flash timer running for DO1 (=0:NO,=1:YES)";
constexpr char PwmRunning[] = "Is PWM running for DO1 (=0:NO,=1:YES)";

// 1RO: one output, every block given whole.
constexpr TBlockRow RO1Status[] = {{1, OutputStatus}, {2, OutputNegated}, {3, TrueStatus}, {4, TrueNegated}};
// A group of its own although it is one row, because the list shows a blank row after it and the
// plan skips that row.
constexpr TBlockRow RO1OffDelay[] = {{5, OffDelay}};
constexpr TBlockRow RO1Blink[] = {{6, Blink}};
constexpr TBlockRow RO1Flash[] = {{7, FlashOn}, {8, FlashOff}};
constexpr TBlockRow RO1Pwm[] = {{9, PwmMaximum}, {10, PwmPercent}, {11, PwmCurrent}};
// Coil numbers start again at 1 and repeat the four states of the registers; the '0' area given to
// the block sets the two apart in the reference, "0x00001" against "4x00001".
constexpr TBlockRow RO1Coils[] = {{1, OutputStatus}, {2, OutputNegated}, {3, TrueStatus}, {4, TrueNegated}};
constexpr TBlockRow RO1Timers[] = {{5, OffDelayRunning}, {6, BlinkRunning}, {7, FlashRunning}, {8, PwmRunning}};
// The last block has no blank after it, so the list ends on its last value. The blocks give 4, 1,
// 1, 2 and 3 register rows, then 4 and 4 coil rows.
constexpr TRegisterBlock Blocks1RO[] = {
    Literal(RO1Status), Literal(RO1OffDelay), Literal(RO1Blink), Literal(RO1Flash), Literal(RO1Pwm),
    Literal(RO1Coils, AfterBlock, '0'), Literal(RO1Timers, None, '0'),
};
constexpr TSlimIOAction Actions1RO[] = {{"DO&1", "DO1", 0}};
// ReadRegs(0, 11) covers registers 1 to 11, and the Rows counts up to the coils add up to 4 + 1 +
// 1 + 2 + 3 = 11. SkipRows(1) stands for the blank row between two blocks.
constexpr TPlanStep Plan1RO[] = {
    ReadRegs(0, 11),   Rows(4, AnalogWord), SkipRows(1), Rows(1, AnalogWord), SkipRows(1), Rows(1, AnalogWord),
    SkipRows(1),       Rows(2, AnalogWord), SkipRows(1), Rows(3, AnalogWord), SkipRows(1),
    ReadCoilRun(0, 8), Rows(4, CoilBit),    SkipRows(1), Rows(4, CoilBit),
};

// The output pair block of the 2RO/2SSR and 4DO modules.
constexpr TBlockRow PairRows(int first, int i)
{
    // i must be 0 to 6. The callers are constant initialisers, so a larger index would stop the
    // build instead of reading past the array.
    constexpr const char* texts[] = {
        "DO1+DO2:Mode for both digital outputs",         "DO1+DO2:Time for DO1 in 100ms",
        "DO1+DO2:Time for DO2 in 100ms",                 "DO1+DO2:Pause time in 100ms",
        "DO1+DO2:Counter",                               "DO1+DO2:Current state of both digital outputs",
        "DO1+DO2:Current position of both digital outputs",
    };
    // What is returned is the pointer to the string literal, not to the local array, so it stays
    // valid after the call.
    return {first + i, texts[i]};
}

// 2RO/2SSR: two outputs.
constexpr TBlockRow RO2Status[] = {{1, OutputStatus}, {3, OutputNegated}, {5, TrueStatus}, {7, TrueNegated}};
// The row gives DO1's register; DO2's is the next one, 10, through the step of 1 in Blocks2RO.
constexpr TBlockRow RO2OffDelay[] = {{9, OffDelay}};
constexpr TBlockRow RO2Blink[] = {{11, Blink}};
// On and off time of one output lie side by side, so DO2's pair starts two registers later at 15.
// That is why this block goes channel by channel with a step of 2.
constexpr TBlockRow RO2Flash[] = {{13, FlashOn}, {14, FlashOff}};
constexpr TBlockRow RO2Pwm[] = {{17, PwmMaximum}, {18, PwmPercent}, {19, PwmCurrent}};
// The seven registers 23 to 29 close the run that starts at register 1, so one read fetches them
// with the rest.
constexpr TBlockRow RO2Pair[] = {PairRows(23, 0), PairRows(23, 1), PairRows(23, 2), PairRows(23, 3),
                                 PairRows(23, 4), PairRows(23, 5), PairRows(23, 6)};
// Each word packs the states of several outputs. The texts name DO1 and DO2 together and must not
// be renamed, which is why the block is a Literal.
constexpr TBlockRow RO2Words[] = {
    {101, "Current status of digital outputs DO1+DO2 (Bit 1:DO2,Bit 0:DO1)"},
    {102, "Current status of true digital outputs DO1+DO2 (Bit 1:true DO2,Bit 0:true DO1)"},
    {103, "Current status of true and digital outputs DO1+DO2 (Bit 3:true DO2,Bit 2:trueDO1,Bit 1:DO2,Bit 0:DO1)"},
    {104, "Current negated status of true and digital outputs DO1+DO2 (Bit 3:true DO2,Bit 2:trueDO1,Bit 1:DO2,"
          "Bit 0:DO1)"},
};
// The two outputs alternate, so the first coils of the four states are two apart: 1 and 2 for the
// status, 3 and 4 for the negated status.
constexpr TBlockRow RO2Coils[] = {{1, OutputStatus}, {3, OutputNegated}, {5, TrueStatus}, {7, TrueNegated}};
constexpr TBlockRow RO2Timers[] = {{9, OffDelayRunning}, {11, BlinkRunning}, {13, FlashRunning}, {15, PwmRunning}};
// The order follows the register layout. Status rows go row by row, giving DO1 at 1, DO2 at 2,
// negated DO1 at 3; flash and PWM go channel by channel, with a blank after each output. Either
// way the registers rise without a gap, which lets the plan hand out a read in sequence.
constexpr TRegisterBlock Blocks2RO[] = {
    Repeated(RO2Status, 2, 1, RowByRow, AfterBlock, DONames),
    Repeated(RO2OffDelay, 2, 1, RowByRow, AfterBlock, DONames),
    Repeated(RO2Blink, 2, 1, RowByRow, AfterBlock, DONames),
    Repeated(RO2Flash, 2, 2, ChannelByChannel, AfterEachChannel, DONames),
    Repeated(RO2Pwm, 2, 3, ChannelByChannel, AfterEachChannel, DONames),
    Literal(RO2Pair),
    Literal(RO2Words),
    Repeated(RO2Coils, 2, 1, RowByRow, AfterBlock, DONames, '0'),
    Repeated(RO2Timers, 2, 1, RowByRow, None, DONames, '0'),
};
// The numbers are the tags that MenuRows knows for TwoRO: two output menus and one pair menu.
constexpr TSlimIOAction Actions2RO[] = {{"DO&1", "DO1", 10}, {"DO&2", "DO2", 20}, {"D&O1+2", "DO12", 30}};
// The first read takes 8 + 2 + 2 + 2 * 2 + 2 * 3 + 7 = 29 registers. The packed words at 101 to
// 104 lie apart from them and need a read of their own, at address 100.
constexpr TPlanStep Plan2RO[] = {
    ReadRegs(0, 29),
    Rows(8, AnalogWord), SkipRows(1), Rows(2, AnalogWord), SkipRows(1), Rows(2, AnalogWord), SkipRows(1),
    Rows(2, AnalogWord), SkipRows(1), Rows(2, AnalogWord), SkipRows(1), Rows(3, AnalogWord), SkipRows(1),
    Rows(3, AnalogWord), SkipRows(1), Rows(7, AnalogWord), SkipRows(1),
    ReadRegs(100, 4),    Rows(4, AnalogWord), SkipRows(1),
    ReadCoilRun(0, 16),  Rows(8, CoilBit),    SkipRows(1), Rows(8, CoilBit),
};

// 4DO: four outputs and two output pairs.
constexpr TBlockRow DO4Status[] = {{1, OutputStatus}, {5, OutputNegated}, {9, TrueStatus}, {13, TrueNegated}};
// Four outputs occupy 17 to 20, so the blink timers follow at 21.
constexpr TBlockRow DO4OffDelay[] = {{17, OffDelay}};
constexpr TBlockRow DO4Blink[] = {{21, Blink}};
constexpr TBlockRow DO4Flash[] = {{25, FlashOn}, {26, FlashOff}};
// Three registers per output and a step of 3: DO4's maximum time is 33 + 3 * 3 = 42, its current
// time 44, right before the pairs at 45.
constexpr TBlockRow DO4Pwm[] = {{33, PwmMaximum}, {34, PwmPercent}, {35, PwmCurrent}};
// Written for the first pair; the second comes from the step of 7 in Blocks4DO and starts at 52.
constexpr TBlockRow DO4Pair[] = {PairRows(45, 0), PairRows(45, 1), PairRows(45, 2), PairRows(45, 3),
                                 PairRows(45, 4), PairRows(45, 5), PairRows(45, 6)};
constexpr TBlockRow DO4Words[] = {
    {101, "Current status of digital outputs DO1-DO4 (Bit 3:DO4,Bit 2:DO3,Bit 1:DO2,Bit 0:DO1)"},
    {102, "Current status of true digital outputs DO1-DO4 (Bit 3:true DO4,Bit 2:true DO3,Bit 1:true DO2,"
          "Bit 0:true DO1)"},
    {103, "Current status of true and digital outputs DO1-DO4 (Bit 7:true DO4,Bit 6:true DO3,Bit 5:true DO2,"
          "Bit 4:trueDO1,Bit 3:DO4,Bit 2:DO3,Bit 1:DO2,Bit 0:DO1)"},
    {104, "Current negated status of true and digital outputs DO1-DO4 (Bit 7:true DO4,Bit 6:true DO3,"
          "Bit 5:true DO2,Bit 4:trueDO1,Bit 3:DO4,Bit 2:DO3,Bit 1:DO2,Bit 0:DO1)"},
};
// Four coils per state: 1 to 4, 5 to 8, 9 to 12 and 13 to 16. The timer flags go on from 17 to 32.
constexpr TBlockRow DO4Coils[] = {{1, OutputStatus}, {5, OutputNegated}, {9, TrueStatus}, {13, TrueNegated}};
constexpr TBlockRow DO4Timers[] = {{17, OffDelayRunning}, {21, BlinkRunning}, {25, FlashRunning}, {29, PwmRunning}};
// The pair block counts pairs as channels, hence 2 channels and PairNames instead of DONames. Its
// blank after each channel separates the pairs just as it separates single outputs in the flash
// and PWM blocks.
constexpr TRegisterBlock Blocks4DO[] = {
    Repeated(DO4Status, 4, 1, RowByRow, AfterBlock, DONames),
    Repeated(DO4OffDelay, 4, 1, RowByRow, AfterBlock, DONames),
    Repeated(DO4Blink, 4, 1, RowByRow, AfterBlock, DONames),
    Repeated(DO4Flash, 4, 2, ChannelByChannel, AfterEachChannel, DONames),
    Repeated(DO4Pwm, 4, 3, ChannelByChannel, AfterEachChannel, DONames),
    Repeated(DO4Pair, 2, 7, ChannelByChannel, AfterEachChannel, PairNames),
    Literal(DO4Words),
    Repeated(DO4Coils, 4, 1, RowByRow, AfterBlock, DONames, '0'),
    Repeated(DO4Timers, 4, 1, RowByRow, None, DONames, '0'),
};
// The pair tags step by 5: the menu of the first pair numbers its commands 76 to 79.
constexpr TSlimIOAction Actions4DO[] = {{"DO&1", "DO1", 35}, {"DO&2", "DO2", 45},     {"DO&3", "DO3", 55},
                                        {"DO&4", "DO4", 65}, {"D&O1+2", "DO12", 75}, {"D&O3+4", "DO34", 80}};
// 16 + 4 + 4 + 4 * 2 + 4 * 3 + 2 * 7 = 58 registers for the first read. The groups of one output
// or pair stand as separate Rows steps, because a blank row follows each of them in the list.
constexpr TPlanStep Plan4DO[] = {
    ReadRegs(0, 58),
    Rows(16, AnalogWord), SkipRows(1), Rows(4, AnalogWord), SkipRows(1), Rows(4, AnalogWord), SkipRows(1),
    Rows(2, AnalogWord),  SkipRows(1), Rows(2, AnalogWord), SkipRows(1), Rows(2, AnalogWord), SkipRows(1),
    Rows(2, AnalogWord),  SkipRows(1), Rows(3, AnalogWord), SkipRows(1), Rows(3, AnalogWord), SkipRows(1),
    Rows(3, AnalogWord),  SkipRows(1), Rows(3, AnalogWord), SkipRows(1), Rows(7, AnalogWord), SkipRows(1),
    Rows(7, AnalogWord),  SkipRows(1),
    ReadRegs(100, 4),     Rows(4, AnalogWord), SkipRows(1),
    ReadCoilRun(0, 32),   Rows(16, CoilBit),   SkipRows(1), Rows(16, CoilBit),
};

// ---- the analogue modules: 4AIU, 4AOU, 2AIU2AOU -------------------------------------------------

constexpr const char* AIs[] = {"AI1", "AI2", "AI3", "AI4"};
// EachSignal takes the number of channels from the length of this list, so adding a name adds a
// row to each block that uses it.
constexpr TChannelNames AINames[] = {{"AI1", AIs}};
constexpr const char* AOs[] = {"AO1", "AO2", "AO3", "AO4"};
constexpr TChannelNames AONames[] = {{"AO1", AOs}};
// The 2AIU2AOU module's signals: its texts are written for AI1.
constexpr const char* Signals4[] = {"AI1", "AI2", "AO1", "AO2"};
// Channels 2 and 3 are the outputs, so the text for "AI1" becomes one for "AO1" or "AO2".
constexpr TChannelNames S4Names[] = {{"AI1", Signals4}};
constexpr const char* Signals6[] = {"AI1", "AI2", "written AO1", "written AO2", "AO1", "AO2"};
// Used where the written outputs sit between inputs and current outputs. Channel 2 turns "Current
// value of AI1" into "Current value of written AO1"; the inserted name is not searched for tokens
// again.
constexpr TChannelNames S6Names[] = {{"AI1", Signals6}};

// A block of one row per signal: the row of signal n follows that of signal n - 1, `span`
// registers further on.
constexpr TRegisterBlock EachSignal(std::span<const TBlockRow> rows, int i, int span,
                                    std::span<const TChannelNames> names, TBlockBlank blank = AfterBlock)
{
    // Picks one row out of a table by its index i and repeats it per signal, with the span also
    // serving as the step because the values lie back to back. At register 301 with span 2, the
    // second signal starts at 303.
    TRegisterBlock block =
        Repeated(rows.subspan(size_t(i), 1), int(names[0].Names.size()), span, ChannelByChannel, blank, names);
    // Makes the reference a range: the second signal at 301 shows as "4x00303-304". A span of 1
    // gives a single number.
    block.Span = span;
    return block;
}

// Blocks address these rows by index, so the order matters: 0 to 4 are single registers, 5 to 12
// take two registers per value, 13 to 16 take four. Labels ending in R belong to the forms that
// SharedAnalogueForms reads with LowFirst, the others to HighFirst.
constexpr TBlockRow AIURows[] = {
    {1, "Current value of AI1 as value between -32768 and +32767. (-32768 or 0x8000:-10.24V,0 or 0x0000: 0V,"
        "+32767 or 0x7FFF:+10.24V)"},
    {5, "Current value of AI1 as percentage with 2 decimal places (percentage value * 100) between -10000 and "
        "+10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
    {9, "Current value of AI1 as voltage value with 3 decimal places (voltage value * 1000) between -10240mV and "
        "+10240mV. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
    {101, "Current value of AI1 as percentage with 2 decimal places (percentage value * 100) between -10000 and "
          "+10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
    {201, "Current value of AI1 as voltage value with 3 decimal places (voltage value * 1000) between -10240mV and "
          "+10240mV. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
    {301, "SINT32:Current value of AI1 as percentage with 4 decimal places (percentage value * 10000) between "
          "-1000000 and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
    {401, "SINT32R:Current value of AI1 as percentage with 4 decimal places (percentage value * 10000) between "
          "-1000000 and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
    {501, "SINT32:Current value of AI1 voltage value with 5 decimal places (voltage value * 100000) between "
          "-1024000 and +1024000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
    {601, "SINT32R:Current value of AI1 voltage value with 5 decimal places (voltage value * 100000) between "
          "-1024000 and +1024000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
    {701, "FLOAT32:Current value of AI1 as percentage value between -100% and +100%. (-102.4%:-10.24V,0%:0V,"
          "+1024%:+10.24V)"},
    {801, "FLOAT32R:Current value of AI1 as percentage value between -100% and +100%. (-102.4%:-10.24V,0%:0V,"
          "+1024%:+10.24V)"},
    {901, "FLOAT32:Current value of AI1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,"
          "+10.24:+10.24V)"},
    {1001, "FLOAT32R:Current value of AI1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,"
           "+10.24:+10.24V)"},
    {1101, "DOUBLE64:Current value of AI1 as percentage value between -100% and +100%. (-102.4%:-10.24V,0%:0V,"
           "+1024%:+10.24V)"},
    {1201, "DOUBLE64R:Current value of AI1 as percentage value between -100% and +100%. (-102.4%:-10.24V,0%:0V,"
           "+1024%:+10.24V)"},
    {1301, "DOUBLE64:Current value of AI1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,"
           "+10.24:+10.24V)"},
    {1401, "DOUBLE64R:Current value of AI1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,"
           "+10.24:+10.24V)"},
};
// Shared by the 4AIU and 4AOU modules; their plans fetch it as the single register at address
// 6001.
constexpr TBlockRow GatewayStatus[] = {
    {6002, "Shows the internal gateway status (=0: Everything is ok,!=0: Internal gateway problem or error)"}};
// The third argument must fit the value type of the row: 2 registers for the 32-bit forms, 4 for
// the doubles. A wrong span would shift the references from the second input on.
constexpr TRegisterBlock Blocks4AIU[] = {
    EachSignal(AIURows, 0, 1, AINames),  EachSignal(AIURows, 1, 1, AINames),  EachSignal(AIURows, 2, 1, AINames),
    EachSignal(AIURows, 3, 1, AINames),  EachSignal(AIURows, 4, 1, AINames),  EachSignal(AIURows, 5, 2, AINames),
    EachSignal(AIURows, 6, 2, AINames),  EachSignal(AIURows, 7, 2, AINames),  EachSignal(AIURows, 8, 2, AINames),
    EachSignal(AIURows, 9, 2, AINames),  EachSignal(AIURows, 10, 2, AINames), EachSignal(AIURows, 11, 2, AINames),
    EachSignal(AIURows, 12, 2, AINames), EachSignal(AIURows, 13, 4, AINames), EachSignal(AIURows, 14, 4, AINames),
    EachSignal(AIURows, 15, 4, AINames), EachSignal(AIURows, 16, 4, AINames), Literal(GatewayStatus, None),
};

// Rows 1 and 2, like rows 3 and 4, are neighbouring groups of four outputs: written at 101 to 104,
// current at 105 to 108. From index 5 on the registers are the same as in AIURows, which lets both
// modules share the later part of the plan.
constexpr TBlockRow AOURows[] = {
    {1, "Current value of AO1 as value between -32768 and +32767. (-32768 or 0x8000:-10.24V,0 or 0x0000: 0V,"
        "+32767 or 0x7FFF:+10.24V)"},
    {101, "Current value of written AO1 as percentage with 2 decimal places (percentage value * 100) between "
          "-10000 and +10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
    {105, "Current value of AO1 as percentage with 2 decimal places (percentage value * 100) between -10000 and "
          "+10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
    {201, "Current value of written AO1 as voltage value with 3 decimal places (voltage value * 1000) between "
          "-10240mV and +10240mV. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
    {205, "Current value of AO1 as voltage value with 3 decimal places (voltage value * 1000) between -10240mV and "
          "+10240mV. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
    {301, "SINT32:Current value of AO1 as percentage with 4 decimal places (percentage value * 10000) between "
          "-1000000 and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
    {401, "SINT32R:Current value of AO1 as percentage with 4 decimal places (percentage value * 10000) between "
          "-1000000 and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
    {501, "SINT32:Current value of AO1 voltage value with 5 decimal places (voltage value * 100000) between "
          "-1024000 and +1024000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
    {601, "SINT32R:Current value of AO1 voltage value with 5 decimal places (voltage value * 100000) between "
          "-1024000 and +1024000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
    {701, "FLOAT32:Current value of AO1 as percentage value between -100% and +100%. (-102.4%:-10.24V,0%:0V,"
          "+1024%:+10.24V)"},
    {801, "FLOAT32R:Current value of AO1 as percentage value between -100% and +100%. (-102.4%:-10.24V,0%:0V,"
          "+1024%:+10.24V)"},
    {901, "FLOAT32:Current value of AO1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,"
          "+10.24:+10.24V)"},
    {1001, "FLOAT32R:Current value of AO1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,"
           "+10.24:+10.24V)"},
    {1101, "DOUBLE64:Current value of AO1 as percentage value between -100% and +100%. (-102.4%:-10.24V,0%:0V,"
           "+1024%:+10.24V)"},
    {1201, "DOUBLE64R:Current value of AO1 as percentage value between -100% and +100%. (-102.4%:-10.24V,0%:0V,"
           "+1024%:+10.24V)"},
    {1301, "DOUBLE64:Current value of AO1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,"
           "+10.24:+10.24V)"},
    {1401, "DOUBLE64R:Current value of AO1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,"
           "+10.24:+10.24V)"},
};
// The written and the current percentages (and millivolts) run on without a blank between them.
constexpr TRegisterBlock Blocks4AOU[] = {
    EachSignal(AOURows, 0, 1, AONames),  EachSignal(AOURows, 1, 1, AONames, None),
    EachSignal(AOURows, 2, 1, AONames),  EachSignal(AOURows, 3, 1, AONames, None),
    EachSignal(AOURows, 4, 1, AONames),  EachSignal(AOURows, 5, 2, AONames),
    EachSignal(AOURows, 6, 2, AONames),  EachSignal(AOURows, 7, 2, AONames),
    EachSignal(AOURows, 8, 2, AONames),  EachSignal(AOURows, 9, 2, AONames),
    EachSignal(AOURows, 10, 2, AONames), EachSignal(AOURows, 11, 2, AONames),
    EachSignal(AOURows, 12, 2, AONames), EachSignal(AOURows, 13, 4, AONames),
    EachSignal(AOURows, 14, 4, AONames), EachSignal(AOURows, 15, 4, AONames),
    EachSignal(AOURows, 16, 4, AONames), Literal(GatewayStatus, None),
};
// The tags lie 3 apart: a tag itself and the two item codes after it, percent and volt. The 4AIU
// module has no such table, as it has no outputs to set.
constexpr TSlimIOAction Actions4AOU[] = {{"AO&1", "AO1", 85}, {"AO&2", "AO2", 88}, {"AO&3", "AO3", 91},
                                         {"AO&4", "AO4", 94}};

// Has the same 17 registers at the same indexes as AIURows; the texts differ because this module's
// range starts at 0 instead of -10.24 V.
constexpr TBlockRow AIUAOURows[] = {
    {1, "Current value of AI1 as value between 0 and +32767. (0 or 0x0000: 0V,+32767 or 0x7FFF:+10.24V)"},
    {5, "Current value of AI1 as percentage with 2 decimal places (percentage value * 100) between 0 and +10000. "
        "(0:0V,+10240:+10.24V)"},
    {9, "Current value of AI1 as voltage value with 3 decimal places (voltage value * 1000) between 0mV and "
        "+10240mV. (0:0V,+10240:+10.24V)"},
    {101, "Current value of AI1 as percentage with 2 decimal places (percentage value * 100) between 0 and +10000. "
          "(0:0V,+10240:+10.24V)"},
    {201, "Current value of AI1 as voltage value with 3 decimal places (voltage value * 1000) between 0mV and "
          "+10240mV. (0:0V,+10240:+10.24V)"},
    {301, "SINT32:Current value of AI1 as percentage with 4 decimal places (percentage value * 10000) between 0 "
          "and +1000000. (0:0V,+1024000:+10.24V)"},
    {401, "SINT32R:Current value of AI1 as percentage with 4 decimal places (percentage value * 10000) between 0 "
          "and +1000000. (0:0V,+1024000:+10.24V)"},
    {501, "SINT32:Current value of AI1 voltage value with 5 decimal places (voltage value * 100000) between 0 and "
          "+1024000. (0:0V,+1024000:+10.24V)"},
    {601, "SINT32R:Current value of AI1 voltage value with 5 decimal places (voltage value * 100000) between 0 and "
          "+1024000. (0:0V,+1024000:+10.24V)"},
    {701, "FLOAT32:Current value of AI1 as percentage value between 0% and +100%. (0%:0V,+1024%:+10.24V)"},
    {801, "FLOAT32R:Current value of AI1 as percentage value between 0% and +100%. (0%:0V,+1024%:+10.24V)"},
    {901, "FLOAT32:Current value of AI1 voltage value between 0V and +10.24V. (0:0V,+10.24:+10.24V)"},
    {1001, "FLOAT32R:Current value of AI1 voltage value between 0V and +10.24V. (0:0V,+10.24:+10.24V)"},
    {1101, "DOUBLE64:Current value of AI1 as percentage value between 0% and +100%. (0%:0V,+1024%:+10.24V)"},
    {1201, "DOUBLE64R:Current value of AI1 as percentage value between 0% and +100%. (0%:0V,+1024%:+10.24V)"},
    {1301, "DOUBLE64:Current value of AI1 voltage value between 0V and +10.24V. (0:0V,+10.24:+10.24V)"},
    {1401, "DOUBLE64R:Current value of AI1 voltage value between 0V and +10.24V. (0:0V,+10.24:+10.24V)"},
};
// Fills registers 13 to 16 between the third block and the group at 101. Both outputs are written
// out, because percent and volt form one block without a blank between them.
constexpr TBlockRow AIUAOUWritten[] = {
    {13, "Current value of written AO1 as percentage with 2 decimal places (percentage value * 100) between 0 and "
         "+10000. (0:0V,+10240:+10.24V)"},
    {14, "Current value of written AO2 as percentage with 2 decimal places (percentage value * 100) between 0 and "
         "+10000. (0:0V,+10240:+10.24V)"},
    {15, "Current value of written AO1 as voltage value with 3 decimal places (voltage value * 1000) between 0mV "
         "and +10240mV. (0:0V,+10240:+10.24V)"},
    {16, "Current value of written AO2 as voltage value with 3 decimal places (voltage value * 1000) between 0mV "
         "and +10240mV. (0:0V,+10240:+10.24V)"},
};
// This module's status register is 5051, not the 6002 of the other analogue modules, so its plan
// ends with a read at 5050.
constexpr TBlockRow AIUAOUStatus[] = {
    {5051, "Shows the internal status (=0: Everything is ok,!=0: Internal problem or error with measurement)"}};
// The groups at 101 and 201 have six signals and the others four. Six names at step 1 place
// written AO1 at 103, which is register 102 in the command that sets it.
constexpr TRegisterBlock Blocks2AIU2AOU[] = {
    EachSignal(AIUAOURows, 0, 1, S4Names),  EachSignal(AIUAOURows, 1, 1, S4Names),
    EachSignal(AIUAOURows, 2, 1, S4Names),  Literal(AIUAOUWritten),
    EachSignal(AIUAOURows, 3, 1, S6Names),  EachSignal(AIUAOURows, 4, 1, S6Names),
    EachSignal(AIUAOURows, 5, 2, S4Names),  EachSignal(AIUAOURows, 6, 2, S4Names),
    EachSignal(AIUAOURows, 7, 2, S4Names),  EachSignal(AIUAOURows, 8, 2, S4Names),
    EachSignal(AIUAOURows, 9, 2, S4Names),  EachSignal(AIUAOURows, 10, 2, S4Names),
    EachSignal(AIUAOURows, 11, 2, S4Names), EachSignal(AIUAOURows, 12, 2, S4Names),
    EachSignal(AIUAOURows, 13, 4, S4Names), EachSignal(AIUAOURows, 14, 4, S4Names),
    EachSignal(AIUAOURows, 15, 4, S4Names), EachSignal(AIUAOURows, 16, 4, S4Names),
    Literal(AIUAOUStatus, None),
};
// The written values these menus set show up in the rows at 103, 104, 203 and 204.
constexpr TSlimIOAction Actions2AIU2AOU[] = {{"AO&1", "AO1", 97}, {"AO&2", "AO2", 100}};

// The reads from 300 to 1400 of the analogue families: 4 values each, then the blank after them.
constexpr std::array<TPlanStep, 36> SharedAnalogueForms = {
    ReadRegs(300, 8),   Rows(4, Scaled32, HighFirst, 0.0001, 4),  SkipRows(1),
    ReadRegs(400, 8),   Rows(4, Scaled32, LowFirst, 0.0001, 4),   SkipRows(1),
    ReadRegs(500, 8),   Rows(4, Scaled32, HighFirst, 0.00001, 5), SkipRows(1),
    ReadRegs(600, 8),   Rows(4, Scaled32, LowFirst, 0.00001, 5),  SkipRows(1),
    ReadRegs(700, 8),   Rows(4, Float32, HighFirst, 1.0, 5),      SkipRows(1),
    ReadRegs(800, 8),   Rows(4, Float32, LowFirst, 1.0, 5),       SkipRows(1),
    ReadRegs(900, 8),   Rows(4, Float32, HighFirst, 1.0, 5),      SkipRows(1),
    ReadRegs(1000, 8),  Rows(4, Float32, LowFirst, 1.0, 5),       SkipRows(1),
    ReadRegs(1100, 16), Rows(4, Double64, HighFirst, 1.0, 8),     SkipRows(1),
    ReadRegs(1200, 16), Rows(4, Double64, LowFirst, 1.0, 8),      SkipRows(1),
    ReadRegs(1300, 16), Rows(4, Double64, HighFirst, 1.0, 8),     SkipRows(1),
    ReadRegs(1400, 16), Rows(4, Double64, LowFirst, 1.0, 8),      SkipRows(1),
};

// The first read covers three groups of four: raw value, percent and millivolts. to_array deduces
// the length of each part, from which Join gets the size of the plan.
constexpr auto Plan4AIU = Join(std::to_array<TPlanStep>({
                                   ReadRegs(0, 12),  Rows(4, AnalogWord), SkipRows(1), Rows(4, AnalogWord),
                                   SkipRows(1),      Rows(4, AnalogWord), SkipRows(1),
                                   ReadRegs(100, 4), Rows(4, AnalogWord), SkipRows(1),
                                   ReadRegs(200, 4), Rows(4, AnalogWord), SkipRows(1),
                               }),
                               SharedAnalogueForms, std::to_array({ReadRegs(6001, 1), Rows(1, AnalogWord)}));
// Rows(8) spans two blocks at once, since no blank lies between the written and the current
// values; the two reads at 100 and 200 therefore take 8 registers.
constexpr auto Plan4AOU = Join(std::to_array<TPlanStep>({
                                   ReadRegs(0, 4),   Rows(4, AnalogWord), SkipRows(1),
                                   ReadRegs(100, 8), Rows(8, AnalogWord), SkipRows(1),
                                   ReadRegs(200, 8), Rows(8, AnalogWord), SkipRows(1),
                               }),
                               SharedAnalogueForms, std::to_array({ReadRegs(6001, 1), Rows(1, AnalogWord)}));
// Four groups of four fill the first 16 registers, the last of them being the written outputs. The
// next two reads take 6 registers for the six signals listed there.
constexpr auto Plan2AIU2AOU = Join(std::to_array<TPlanStep>({
                                       ReadRegs(0, 16),  Rows(4, AnalogWord), SkipRows(1), Rows(4, AnalogWord),
                                       SkipRows(1),      Rows(4, AnalogWord), SkipRows(1), Rows(4, AnalogWord),
                                       SkipRows(1),
                                       ReadRegs(100, 6), Rows(6, AnalogWord), SkipRows(1),
                                       ReadRegs(200, 6), Rows(6, AnalogWord), SkipRows(1),
                                   }),
                                   SharedAnalogueForms, std::to_array({ReadRegs(5050, 1), Rows(1, AnalogWord)}));

// ---- the S0 counters: 1S0, 2S0 -------------------------------------------------------------------

constexpr const char* Channels[] = {"CH1:", "CH2:"};
// The token includes the colon, so just the channel label in front of the text is replaced.
constexpr TChannelNames ChannelNames[] = {{"CH1:", Channels}};

// Registers rise by 2, because a value takes two of them. Delay (3) and factor (5) are the values
// the S0 entries write, at the 0-based registers 2 and 4.
constexpr TBlockRow S0Unsigned[] = {{1, "UINT32:CH1:S0 pulses"}, {3, "UINT32:CH1:S0 Delay in ms"},
                                    {5, "UINT32:CH1:S0 pulse factor *1000"}, {7, "UINT32:CH1:S0 pulse sum *1000"}};
// The same four values ten registers further on, read by the plan with LowFirst instead of
// HighFirst.
constexpr TBlockRow S0UnsignedR[] = {{11, "UINT32R:CH1:S0 pulses"}, {13, "UINT32R:CH1:S0 Delay in ms"},
                                     {15, "UINT32R:CH1:S0 pulse factor *1000"}, {17, "UINT32R:CH1:S0 pulse sum *1000"}};
constexpr TBlockRow S0Float[] = {{21, "FLOAT32:CH1:S0 pulses"}, {23, "FLOAT32:CH1:S0 Delay in ms"},
                                 {25, "FLOAT32:CH1:S0 pulse factor"}, {27, "FLOAT32:CH1:S0 pulse sum"}};
constexpr TBlockRow S0FloatR[] = {{31, "FLOAT32R:CH1:S0 pulses"}, {33, "FLOAT32R:CH1:S0 Delay in ms"},
                                  {35, "FLOAT32R:CH1:S0 pulse factor"}, {37, "FLOAT32R:CH1:S0 pulse sum"}};
// Four registers per value, so the rows are 4 apart and fill 101 to 116.
constexpr TBlockRow S0Double[] = {{101, "DOUBLE64:CH1:S0 pulses"}, {105, "DOUBLE64:CH1:S0 Delay in ms"},
                                  {109, "DOUBLE64:CH1:S0 pulse factor"}, {113, "DOUBLE64:CH1:S0 pulse sum"}};
constexpr TBlockRow S0DoubleR[] = {{201, "DOUBLE64R:CH1:S0 pulses"}, {205, "DOUBLE64R:CH1:S0 Delay in ms"},
                                   {209, "DOUBLE64R:CH1:S0 pulse factor"}, {213, "DOUBLE64R:CH1:S0 pulse sum"}};

// A block of one S0 channel (channel 2's registers lie 500 higher). The second channel's 32-bit
// references keep the first channel's end: "4x00531-32".
constexpr TRegisterBlock S0Block(std::span<const TBlockRow> rows, int span, int channel)
{
    // One channel per block, so that a channel's six forms stay together in the list. The step of
    // 500 takes effect through FirstChannel: channel index 1 moves register 1 to 501 and "CH1:" to
    // "CH2:".
    TRegisterBlock block = Repeated(rows, 1, 500, RowByRow, AfterBlock, ChannelNames);
    block.FirstChannel = channel;
    block.Span = span;
    // With a span of 2 the end is computed without the channel offset: 31 + 2 - 1 = 32. The
    // doubles keep the full end, so 101 becomes "4x00601-604" on the second channel.
    block.End = span == 2 ? TSpanEnd::AsFirstChannel : TSpanEnd::Full;
    return block;
}

// The first six blocks are channel 1 and the last six channel 2. Map1S0 cuts the array at that
// boundary, so the channels must not be mixed.
constexpr TRegisterBlock BlocksS0[] = {
    S0Block(S0Unsigned, 2, 0), S0Block(S0UnsignedR, 2, 0), S0Block(S0Float, 2, 0),
    S0Block(S0FloatR, 2, 0),   S0Block(S0Double, 4, 0),    S0Block(S0DoubleR, 4, 0),
    S0Block(S0Unsigned, 2, 1), S0Block(S0UnsignedR, 2, 1), S0Block(S0Float, 2, 1),
    S0Block(S0FloatR, 2, 1),   S0Block(S0Double, 4, 1),    S0Block(S0DoubleR, 4, 1),
};
// The first two buttons serve the one-channel module as well; the button for channel 2 has to stay
// last, because Map1S0 takes the first two.
constexpr TSlimIOAction ActionsS0[] = {
    {"&Basic setup", "S0 both", 103}, {"Setup S0 Channel &1", "S01", 104}, {"Setup S0 Channel &2", "S02", 105}};

// One S0 channel's reads; those of the 64-bit forms take 32 registers and use the first 16.
constexpr std::array<TPlanStep, 18> S0Channel(int base)
{
    // The argument base is 0 or 500, the address offset of the channel. Each line reads one form
    // and serves one block: four values, then the blank row that ends it.
    return {
        ReadRegs(base + 0, 8),    Rows(4, Unsigned32, HighFirst),         SkipRows(1),
        ReadRegs(base + 10, 8),   Rows(4, Unsigned32, LowFirst),          SkipRows(1),
        ReadRegs(base + 20, 8),   Rows(4, Float32, HighFirst, 1.0, 5),    SkipRows(1),
        ReadRegs(base + 30, 8),   Rows(4, Float32, LowFirst, 1.0, 5),     SkipRows(1),
        ReadRegs(base + 100, 32), Rows(4, Double64, HighFirst, 1.0, 13),  SkipRows(1),
        ReadRegs(base + 200, 32), Rows(4, Double64, LowFirst, 1.0, 13),   SkipRows(1),
    };
}
// Channel 1 before channel 2, the same order as in BlocksS0.
constexpr auto PlanS0 = Join(S0Channel(0), S0Channel(500));
// 18, the length of one channel's part; taken from the function so that Map1S0 follows if a form
// is added.
constexpr size_t S0ChannelSteps = S0Channel(0).size();

// ---- the DMX modules -----------------------------------------------------------------------------

constexpr TBlockRow DMXFrame[] = {{10001, "Current DMX frame length (1..512)"},
                                  {10002, "Current DMX mode (0=DMX stopped,1=DMX runs)"}};
// A block of its own, which sets it off with a blank row; the reference "4x10003" is how
// DMXControlCommandOf finds the command for it.
constexpr TBlockRow DMXFill[] = {{10003, "Fill all DMX registers"}};
constexpr TBlockRow DMXSpeed[] = {{10004, "Current DMX frame speed (30..60000ms)"}};
// Three adjacent registers, one per colour. The references made from 10011 to 10013 must agree
// with the texts in DMXControlCommands, or the row has no command.
constexpr TBlockRow DMXColours[] = {{10011, "Fill all RED DMX registers (1.,4.,7.,...)"},
                                    {10012, "Fill all GREEN DMX registers (2.,5.,8.,...)"},
                                    {10013, "Fill all BLUE DMX registers (3.,6.,9.,...)"}};
// These are just the control rows; the 512 channel registers are not in a block, and
// DMXRegisterReference makes their references.
constexpr TRegisterBlock BlocksDMX[] = {Literal(DMXFrame), Literal(DMXFill), Literal(DMXSpeed),
                                        Literal(DMXColours, None)};
// The tags repeat the values of DMXStartTag to DMXReadTag, and MenuRows lists the same five for
// the DMX set.
constexpr TSlimIOAction ActionsDMX[] = {
    {"&Start DMX", "&Start DMX", 117},
    {"Sto&p DMX", "Sto&p DMX", 118},
    {"Set DMX &Length", "Set DMX &Length", 119},
    {"&Write DMX registers", "&Write DMX registers", 120},
    {"&Read DMX registers", "&Read DMX registers", 121},
};

// ---- the families ---------------------------------------------------------------------------------

constexpr TSlimIOMap Map1RO{Blocks1RO, Actions1RO, Plan1RO, false, TSlimIOCommandSet::OneRO};
constexpr TSlimIOMap Map2RO{Blocks2RO, Actions2RO, Plan2RO, false, TSlimIOCommandSet::TwoRO};
constexpr TSlimIOMap Map4DO{Blocks4DO, Actions4DO, Plan4DO, false, TSlimIOCommandSet::FourDO};
// Without actions there is no command set to name, so the last two members keep their defaults.
constexpr TSlimIOMap Map4AIU{Blocks4AIU, {}, Plan4AIU};
constexpr TSlimIOMap Map4AOU{Blocks4AOU, Actions4AOU, Plan4AOU, false, TSlimIOCommandSet::FourAOU};
constexpr TSlimIOMap Map2AIU2AOU{Blocks2AIU2AOU, Actions2AIU2AOU, Plan2AIU2AOU, false,
                                 TSlimIOCommandSet::TwoAIU2AOU};
// Blocks, actions and plan are cut at the same point: six blocks of channel 1, two buttons, 18
// plan steps. Cutting one of them differently would make plan and rows disagree.
constexpr TSlimIOMap Map1S0{std::span(BlocksS0).first(6), std::span(ActionsS0).first(2),
                        std::span(PlanS0).first(S0ChannelSteps), false, TSlimIOCommandSet::OneS0};
constexpr TSlimIOMap Map2S0{BlocksS0, ActionsS0, PlanS0, false, TSlimIOCommandSet::TwoS0};
// The one map with an empty plan. Its register values come through ReadDMXRegisters, block by
// block.
constexpr TSlimIOMap MapDMX{BlocksDMX, ActionsDMX, {}, true, TSlimIOCommandSet::DMX};

// The SLIM IO families by the family id their modules identify with (register 65200).
struct TFamilyMap {
    quint32 FamilyId;
    const TSlimIOMap* Map;
};
// Two ids, 0x2004 and 0x2005, share the map of the two-output modules. A family missing here makes
// SlimIOMapOf return null.
constexpr TFamilyMap FamilyMaps[] = {
    {0x2003, &Map1RO},  {0x2004, &Map2RO},  {0x2005, &Map2RO},      {0x2006, &Map4DO},
    {0x2080, &Map4AIU}, {0x2081, &Map4AOU}, {0x2082, &Map2AIU2AOU}, {0x2090, &Map1S0},
    {0x2091, &Map2S0},  {0x2110, &MapDMX},
};

QString Reference(char area, int first, int last)
{
    // Five digits with leading zeros: area '4' and register 1 give "4x00001", while 10001 fills
    // the width by itself.
    QString text = QStringLiteral("%1x%2").arg(QLatin1Char(area)).arg(first, 5, 10, QLatin1Char('0'));
    // The end is appended without leading zeros, as in "4x00303-304". One-register values have
    // equal ends and get no range.
    if (last != first)
        text += QLatin1Char('-') + QString::number(last);
    return text;
}

// Every token of the first channel replaced by the channel's name in one pass, so a name never
// meets another token ("DO1" -> "DO3" and "DO2" -> "DO4" on the same text).
QString Renamed(const char* text, std::span<const TChannelNames> names, int channel)
{
    const QString source = QString::fromUtf8(text);
    QString out;
    // at moves on either by a whole token or by one character, so the loop ends for any text, and
    // an empty one returns empty.
    for (qsizetype at = 0; at < source.size();) {
        const TChannelNames* hit = nullptr;
        // The first matching token wins. That is harmless with the name tables above, where no
        // token is the beginning of another in the same table.
        for (const TChannelNames& n : names)
            if (source.mid(at).startsWith(QLatin1String(n.Token))) {
                hit = &n;
                break;
            }
        // A channel beyond the end of the list leaves the token as it stands instead of reading
        // past the names.
        if (hit && size_t(channel) < hit->Names.size()) {
            out += QLatin1String(hit->Names[size_t(channel)]);
            // Skips the token in the source, not the new name, which may be longer: "AI1" takes 3
            // characters where "written AO1" puts in 11.
            at += qsizetype(qstrlen(hit->Token));
        } else {
            out += source[at++];
        }
    }
    return out;
}

} // namespace

const TSlimIOMap* SlimIOMapOf(int typeCode)
{
    const TFamilyMap* row = FindRow(FamilyMaps, ModelCatalogue::Entry(typeCode).FamilyId, &TFamilyMap::FamilyId);
    // The maps are constants of this source, so the pointer stays valid for the whole run and the
    // caller does not own it.
    return row ? row->Map : nullptr;
}

// Rows come out in display order, and a blank row is an entry with no texts. It takes a place in
// the result, which is why the plans count it with SkipRows.
std::vector<TSlimIORow> ExpandBlocks(std::span<const TRegisterBlock> blocks)
{
    std::vector<TSlimIORow> rows;
    for (const TRegisterBlock& block : blocks) {
        auto add = [&](const TBlockRow& row, int channel) {
            const int first = row.Register + channel * block.Step;
            // AsFirstChannel drops the channel's offset from the end of the range but not from its
            // start; for channel 0 both ways give the same text.
            const int lastOffset = block.End == TSpanEnd::Full ? channel * block.Step : 0;
            rows.push_back({Reference(block.Area, first, row.Register + lastOffset + block.Span - 1),
                            Renamed(row.Description, block.Names, channel)});
        };
        // Channels counts from here, not from 0: the second S0 channel has FirstChannel 1 and
        // Channels 1, so the loops run for index 1 alone.
        const int firstChannel = block.FirstChannel;
        const int endChannel = firstChannel + block.Channels;
        // Row outside, channel inside: DO1 and DO2 of one value come next to each other. The other
        // branch finishes a channel before it starts the next.
        if (block.Order == TBlockOrder::RowByRow) {
            for (const TBlockRow& row : block.Rows)
                for (int channel = firstChannel; channel < endChannel; ++channel)
                    add(row, channel);
        } else {
            for (int channel = firstChannel; channel < endChannel; ++channel) {
                for (const TBlockRow& row : block.Rows)
                    add(row, channel);
                // The last channel gets its blank row too, so a following block is set off without
                // an AfterBlock of its own.
                if (block.Blank == TBlockBlank::AfterEachChannel)
                    rows.push_back({});
            }
        }
        // Applies to both orders and comes once per block; None leaves the next block, or the end
        // of the list, directly behind the last row.
        if (block.Blank == TBlockBlank::AfterBlock)
            rows.push_back({});
    }
    return rows;
}

QString DMXRegisterReference(int index)
{
    // The last five characters of "00000" and the number.
    return QStringLiteral("4x") + (QStringLiteral("00000") + QString::number(index + 1)).right(5);
}
