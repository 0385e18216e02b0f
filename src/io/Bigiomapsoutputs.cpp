// The maps of the output modules: 30DO and 60DO (one layout over outputs and output groups, the
// older build's 30DO), 8CO and 10SSR.

#include "io/Bigiomaps.h"

#include <array>

namespace {

using enum TRefStyle;

// ---- 30DO, 60DO ----

// The output groups of the thermal, power-supply and SPI states are not all of one size.
#define GROUPS30 "{DO1..DO7|DO8..DO15|DO16..DO23|DO24..DO30}"
// Eight alternatives, one per group, so the block using it must run over n = 1..8; group 5 reads
// DO31..DO37. The sizes are 8, 7, 8, 7, 7, 8, 7, 8, which add up to 60.
#define GROUPS60 "{DO1..DO8|DO9..DO15|DO16..DO23|DO24..DO30|DO31..DO37|DO38..DO45|DO46..DO52|DO53..DO60}"
// Also four groups, but with different borders from GROUPS30: DO8 belongs to the first group here
// and to the second there. The two lists must not be exchanged.
#define GROUPS30OLDER "{DO1..DO8|DO9..DO15|DO16..DO22|DO23..DO30}"

// The three DO maps start with this row, with coil n for output n.
constexpr TRowTemplate OutputState = Coil(1, "Current status of DO{n} (0=OFF, 1=ON)");
// A text and not a finished row, because its first coil depends on the output count: 31 with 30
// outputs, 61 with 60.
constexpr const char* DiagnosticMode = "Current diagnostic mode of DO{n} (0=OFF, 1=ON)";
// Its coils start at 61 for 30DO and 121 for 60DO, but at 31 in the older map, which has no mode
// coils before it.
constexpr const char* DiagnosticState = "Current diagnostic status of DO{n} (0=NO FAULT, 1=FAULT)";
// Two registers per output, DO n from 301 + 2(n - 1). The last timer is at 359..360 with 30
// outputs and at 419..420 with 60.
constexpr TRowTemplate PulseTimer = HrSpan(301, 2, Span, "Pulse timer for DO{n} in ms", "UINT32:");
// The same timers in the other word order, after the last output's timer.
constexpr TRowTemplate PulseTimerR(int outputs)
{
    // A function because the start moves with the output count: 361 for 30 outputs, 421 for 60. A
    // fixed start would overlap the first set of timers on the larger module.
    return HrSpan(301 + 2 * outputs, 2, Span, "Pulse timer for DO{n} in ms", "UINT32R:");
}

// Register numbers are written by hand, and a blank row uses none up: 2 is followed by a blank and
// then by 3. Bits restart in the second word, so DO17 is bit 0 and DO30 is bit 13 of register 2.
// The map lists these rows twice, the second time 100 registers higher.
constexpr TRowTemplate Words30DO[] = {
    Hr(1, "Current status for DO1..DO16 (BIT 0=DO1,1=DO2,...15=DO16)"),
    Hr(2, "Current status for DO17..DO30 (BIT 0=DO17,1=DO18,...13=DO30,14,15=0)"),
    BlankTemplate,
    Hr(3, "Current diagnostic mode for DO1..DO16 (BIT 0=DO1,1=DO2,...15=DO16)"),
    Hr(4, "Current diagnostic mode for DO17..DO30 (BIT 0=DO17,1=DO18,...13=DO30,14-15=0)"),
    BlankTemplate,
    Hr(5, "Current diagnostic status for DO1..DO16 (BIT 0=FAULT DO1,1=FAULT DO2,...15=FAULT DO16)"),
    Hr(6, "Current diagnostic status for DO17..DO30 (BIT 0=FAULT DO17,1=FAULT DO18,...13=FAULT DO30,14-15=0)"),
    BlankTemplate,
    Hr(7, "Current thermal status for DO1..DO30 (BIT 0=FAULT DO1-7,1=F 8-15,2=F 16-23,3=F 24-30,4-15=0)"),
    Hr(8, "Current power supply status for DO1..DO30 (BIT 0=POWER SUPPLY DO1-7,1=P 8-15,2=P 16-23,3=P 24-30,4-15=0)"),
    Hr(9, "Current SPI status for DO1..DO30 (BIT 0=SPI STATUS DO1-7,1=S 8-15,2=S 16-23,3=S 24-30,4-15=0)"),
    BlankTemplate,
};

// Sixty outputs need four words per state, so the mode starts at 5, the diagnostic status at 9 and
// the group words at 13. DO50 is bit 1 of the fourth word, hence register 4 for its state, 8 for
// its mode and 12 for its diagnostic status.
constexpr TRowTemplate Words60DO[] = {
    Hr(1, "Current status for DO1..DO16 (BIT 0=DO1,1=DO2,...15=DO16)"),
    Hr(2, "Current status for DO17..DO32 (BIT 0=DO17,1=DO18,...15=DO32)"),
    Hr(3, "Current status for DO33..DO48 (BIT 0=DO33,1=DO34,...15=DO48)"),
    Hr(4, "Current status for DO49..DO60 (BIT 0=DO49,1=DO50,...11=DO60,12-15=0)"),
    BlankTemplate,
    Hr(5, "Current diagnostic mode for DO1..DO16 (BIT 0=DO1,1=DO2,...15=DO16)"),
    Hr(6, "Current diagnostic mode for DO17..DO32 (BIT 0=DO17,1=DO18,...15=DO32)"),
    Hr(7, "Current diagnostic mode for DO33..DO48 (BIT 0=DO33,1=DO34,...15=DO48)"),
    Hr(8, "Current diagnostic mode for DO49..DO60 (BIT 0=DO49,1=DO50,...11=DO60,12-15=0)"),
    BlankTemplate,
    Hr(9, "Current diagnostic status for DO1..DO16 (BIT 0=FAULT DO1,1=FAULT DO2,...15=FAULT DO16)"),
    Hr(10, "Current diagnostic status for DO17..DO32 (BIT 0=FAULT DO17,1=FAULT DO18,...15=FAULT DO32)"),
    Hr(11, "Current diagnostic status for DO33..DO48 (BIT 0=FAULT DO33,1=FAULT DO34,...15=FAULT DO48)"),
    Hr(12, "Current diagnostic status for DO49..DO60 (BIT 0=FAULT DO49,1=FAULT DO50,...11=FAULT DO60,12-15=0)"),
    BlankTemplate,
    Hr(13, "Current thermal status for DO1..DO60 (BIT 0=FAULT DO1-8,1=F 9-15,2=F 16-23,3=F 24-30,4=F 31-37,5=F 38-45,"
           "6=F 46-52,7=F 53-60,8-15=0)"),
    Hr(14, "Current power supply status for DO1..DO60 (BIT 0=PWR SUPPLY DO1-8,1=P 9-15,2=P 16-23,3=P 24-30,4=P 31-37,"
           "5=P 38-45,6=P 46-52,7=P 53-60,8-15=0)"),
    Hr(15, "Current SPI status for DO1..DO60 (BIT 0=SPI STATUS DO1-8,1=S 9-15,2=S 16-23,3=S 24-30,4=S 31-37,"
           "5=S 38-45,6=S 46-52,7=S 53-60,8-15=0)"),
    BlankTemplate,
};

// The three group words share this bit list; it is a macro so that it can be joined to their texts
// as a literal.
#define OLDER_GROUP_WORD "(BIT 0=FAULT DO1..DO8,1=FAULT DO9..DO15,2=FAULT=DO16..DO22,3=FAULT DO23..DO30,4-16=0)"
// Without the two mode words the diagnostic status moves up to 3 and 4 and the group words to
// 5..7, so registers from 3 on mean something else than in Words30DO.
constexpr TRowTemplate Words30DOOlder[] = {
    Hr(1, "Current status for DO1..DO16 (BIT 0=DO1,1=DO2,...16=DO16)"),
    Hr(2, "Current status for DO17..DO30 (BIT 0=DO17,1=DO18,...14=DO30,15,16=N/A)"),
    BlankTemplate,
    Hr(3, "Current diagnostic status for DO1..DO16 (BIT 0=FAULT DO1,1=FAULT DO2,...16=FAULT DO16)"),
    Hr(4, "Current diagnostic status for DO17..DO30 (BIT 0=FAULT DO17,1=FAULT DO18,...14=FAULT DO30,15-16=0)"),
    BlankTemplate,
    Hr(5, "Current thermal status for DO1..DO30 " OLDER_GROUP_WORD),
    Hr(6, "Current power supply status for DO1..DO30 " OLDER_GROUP_WORD),
    Hr(7, "Current SPI status for DO1..DO30 " OLDER_GROUP_WORD),
    BlankTemplate,
};

// The thermal, power-supply and SPI states of the output groups.
struct TGroupStateTexts {
    // Like the other two fields, it points to a literal whose group list is resolved per row, so
    // one text serves all groups.
    const char* Thermal;
    // Placed one group count after the thermal states: coil 95 for 30DO, 189 for 60DO.
    const char* Supply;
    // Last of the three coil ranges, two group counts after the thermal one: 99..102 for 30DO,
    // 197..204 for 60DO.
    const char* Spi;
};
// The three texts stand in the order of the struct's fields; as all are of the same type, a swap
// would compile unnoticed. The argument must be a literal or a macro for one, since it is joined
// to its neighbours.
#define GROUP_STATE_TEXTS(groups)                                                                                     \
    {"Current thermal status for " groups " (0=NO FAULT, 1=FAULT)",                                                  \
     "Current power supply status for " groups " (0=NO FAULT, 1=FAULT)",                                              \
     "Current SPI status for " groups " (0=NO FAULT, 1=FAULT)"}

// 30DO and 60DO: one layout over the outputs and their groups; each coil range follows the last.
template <size_t WordCount>
constexpr std::array<TMapItem, 17> OutputMap(int outputs, int groups, const TGroupStateTexts& texts,
                                             const TRowTemplate (&words)[WordCount])
{
    // State, mode and diagnostic status take one coil per output, so the group states begin after
    // three full ranges: coil 91 for 30 outputs, 181 for 60.
    const int groupStates = 3 * outputs + 1;
    // No Blank follows the word lists because their rows already end with one. The second List
    // repeats the words from register 101, well below the timers at 301. WordCount is deduced from
    // the array passed in, so lists of different lengths fit the same layout.
    return {
        Block(OutputState, 1, outputs, 1),
        Blank,
        Block(Coil(outputs + 1, DiagnosticMode), 1, outputs, 1),
        Blank,
        Block(Coil(2 * outputs + 1, DiagnosticState), 1, outputs, 1),
        Blank,
        Block(Coil(groupStates, texts.Thermal), 1, groups, 1),
        Blank,
        Block(Coil(groupStates + groups, texts.Supply), 1, groups, 1),
        Blank,
        Block(Coil(groupStates + 2 * groups, texts.Spi), 1, groups, 1),
        Blank,
        List(words),
        List(words, 100),
        Block(PulseTimer, 1, outputs, 2),
        Blank,
        Block(PulseTimerR(outputs), 1, outputs, 2),
    };
}
// Four groups of 7, 8, 8 and 7 outputs, to be passed with a group count of 4.
constexpr TGroupStateTexts Groups30 = GROUP_STATE_TEXTS(GROUPS30);
// Must go with a group count of 8, the number of alternatives in its list.
constexpr TGroupStateTexts Groups60 = GROUP_STATE_TEXTS(GROUPS60);
// Used directly by the older map, which cannot go through OutputMap because that always places a
// range of mode coils.
constexpr TGroupStateTexts Groups30Older = GROUP_STATE_TEXTS(GROUPS30OLDER);
#undef GROUP_STATE_TEXTS
// Coils 1..102, words 1..9 and 101..109, timers 301..420. The count, the group texts and the words
// must all describe the same module; the compiler does not check that they agree.
constexpr auto Map30DO = OutputMap(30, 4, Groups30, Words30DO);
// Coils 1..204, words 1..15 and 101..115, timers 301..540.
constexpr auto Map60DO = OutputMap(60, 8, Groups60, Words60DO);

// The older modules have no diagnostic mode and group their outputs 8, 7, 7, 8.
constexpr TMapItem Map30DOOlder[] = {
    Block(OutputState, 1, 30, 1),
    Blank,
    Block(Coil(31, DiagnosticState), 1, 30, 1),
    Blank,
    Block(Coil(61, Groups30Older.Thermal), 1, 4, 1),
    Blank,
    Block(Coil(65, Groups30Older.Supply), 1, 4, 1),
    Blank,
    Block(Coil(69, Groups30Older.Spi), 1, 4, 1),
    Blank,
    List(Words30DOOlder),
    List(Words30DOOlder, 100),
    Block(PulseTimer, 1, 30, 2),
    Blank,
    Block(PulseTimerR(30), 1, 30, 2),
};

// ---- 8CO, 10SSR ----

constexpr const char* RelayWord = "Current status of all relay outputs RO1..RO8 (0=RO1,1=RO2,...,7=RO8,8-15=0";

// Already a finished item over eight relays, not a row template, so both relay maps can place it
// as it stands.
constexpr TMapItem RelayState = Block(Coil(1, "Current status of RO{n} (0=OFF, 1=ON)"), 1, 8, 1);
// Both modules end with the pulse times and timers of their eight relays.
#define RELAY_PULSE_ITEMS                                                                                              \
    Block(Hr(201, "Pulse time for relay output RO{n} (0..6553,5 seconds"), 1, 8, 1), Blank,                             \
        Block(HrSpan(301, 2, Span, "Pulse timer for relay output RO{n} in ms Word order: 0xAABBCCDD -> 0xAABB 0xCCDD"), \
              1, 8, 2),                                                                                                 \
        Blank,                                                                                                          \
        Block(HrSpan(317, 2, Span, "Pulse timer for relay output RO{n} in ms Word order: 0xAABBCCDD -> 0xCCDD 0xAABB"), \
              1, 8, 2)

// The relay word is listed at 101 and again at 10001. Pulse times follow at 201..208, in tenths of
// a second as 65535 corresponds to 6553.5 s. The timers take 301..316 and, with the words swapped,
// 317..332.
constexpr TMapItem Map8CO[] = {
    RelayState,
    Blank,
    Single(Hr(101, RelayWord)),
    Single(Hr(10001, RelayWord)),
    Blank,
    RELAY_PULSE_ITEMS,
};

// Differs from the 8CO map in the middle: the relay word is at 1 and 101, and the DIP switch is at
// 103. Coils, pulse times and timers come from the same definitions, so an edit there affects both
// modules.
constexpr TMapItem Map10SSR[] = {
    RelayState,
    Blank,
    Single(Hr(1, RelayWord)),
    Single(Hr(101, RelayWord)),
    Single(Hr(103, "Current status of DIP switch")),
    Blank,
    RELAY_PULSE_ITEMS,
};
#undef RELAY_PULSE_ITEMS

} // namespace

namespace BigIOMaps {
// The map behind this span is a std::array computed at compile time, so it can be read even while
// other static objects are being initialised.
const std::span<const TMapItem> DO30{Map30DO};
const std::span<const TMapItem> DO60{Map60DO};
// A different layout from DO30 for the same number of outputs: coil 31 is a diagnostic status here
// but a diagnostic mode there.
const std::span<const TMapItem> DO30Older{Map30DOOlder};
const std::span<const TMapItem> CO8{Map8CO};
const std::span<const TMapItem> SSR10{Map10SSR};
} // namespace BigIOMaps
