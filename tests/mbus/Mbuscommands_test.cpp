// The meter scans and meter reads of the gateway commands on simulated buses, both gateway
// groups: the addresses a primary scan tries, the meters it adds and their captions, ESC, full
// lists; the secondary search's edge cases; the read of a configured meter by either address and
// what a failed read leaves; the texts typed into the commands' fields.

#include "catalogue/Reconst.h"
#include "mbus/Mbuscommands.h"
#include "platform/Exception.h"
#include "support/MbusSamples.h"
#include "MbusChannelBench.h"
#include "MbusTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace {

using namespace MBusSamples;

// Defaults give a healthy meter with one telegram. Make takes just the addresses and telegrams, so
// the fault is set on the result afterwards.
TSimMeter SimMeter(uint8_t primary, uint64_t secondary, TSimMeter::TFault fault = TSimMeter::TFault::None,
                   const std::vector<std::vector<uint8_t>>& telegrams = OneTelegram)
{
    TSimMeter meter = TSimMeter::Make(primary, secondary, telegrams);
    meter.Fault = fault;
    return meter;
}

// A meter whose every telegram announces more records.
TSimMeter EndlessMeter(uint8_t primary, uint64_t secondary)
{
    TSimMeter meter = TSimMeter::Make(primary, secondary, OneTelegram);
    // The last telegram's user data gets the M-Bus DIF 0x1F, which says that more records follow
    // in a further telegram. The meter thus has no final telegram, and a reader has to give up by
    // itself.
    meter.UserData.back().push_back(0x1F);
    return meter;
}

// The status texts shown and the ESC flag, as the window's feedback.
struct TFeedbackLog {
    // Text and progress of each status in the order shown, so front() is the first status of a run
    // and back() the last.
    std::vector<std::pair<QString, int>> Shown;
    bool Flag = false;
    // Counted apart from Flag, because a flag lowered before ESC and one raised later end in the
    // same state as a flag not lowered at all.
    int Lowered = 0;
    // Raises the flag when this text is shown.
    QString EscOn;

    // The three callbacks show a status, ask for ESC and lower the flag. They capture this, so the
    // log has to outlive the scan it is passed to. ESC is raised from inside the status callback,
    // which ties the abort to an exact step of the scan instead of to timing. With EscOn empty
    // nothing raises the flag.
    TMBusScanFeedback Feedback()
    {
        return {[this](const QString& text, int progress) {
                    Shown.emplace_back(text, progress);
                    if (!EscOn.isEmpty() && text == EscOn)
                        Flag = true;
                },
                [this] { return Flag; },
                [this] {
                    Flag = false;
                    ++Lowered;
                }};
    }
};

// Addresses of the link resets sent, each once in order.
std::vector<int> LinkResetAddresses(const TChannelBench& b)
{
    // A link reset is a five-byte short frame whose control field, at index 1, is 0x40; the
    // address follows at index 2. An address is dropped only if it equals the last one kept:
    // resets to 5, 5, 6 give 5, 6, while 5, 6, 5 would stay three entries and so reveal a scan
    // that goes back.
    std::vector<int> addresses;
    for (const auto& f : b.Model->Frames())
        if (f.size() == 5 && f[1] == 0x40 && (addresses.empty() || addresses.back() != f[2]))
            addresses.push_back(f[2]);
    return addresses;
}

// Both ends are included: Range(250, 254) has five entries. With from above to the result is
// empty.
std::vector<int> Range(int from, int to)
{
    std::vector<int> r;
    for (int a = from; a <= to; ++a)
        r.push_back(a);
    return r;
}

// Built from the same resource text as the status, so it can serve both as the expected first
// status and as the text that triggers ESC.
QString Querying(int address)
{
    return LoadResFormat(SQuerySlave, {QStringLiteral("M-Bus meter"), QString::number(address)});
}

} // namespace

TEST(MBusScanRange, EndsAreClampedAndSwapped)
{
    struct TCase {
        int Start, End, WantStart, WantEnd;
    };
    // {300, -5} is wrong in both ways at once: the ends are limited to 255 and 0 and put in
    // ascending order, giving 0 to 255. {10, 10} stays a range of one address.
    const TCase cases[] = {{300, -5, 0, 255}, {10, 10, 10, 10}, {251, 1, 1, 251}, {1, 251, 1, 251}, {-1, 999, 0, 255}};
    for (const TCase& c : cases) {
        const TMBusScanRange r = ClampScanRange(c.Start, c.End);
        EXPECT_EQ(std::make_pair(r.Start, r.End), std::make_pair(c.WantStart, c.WantEnd)) << c.Start << " " << c.End;
    }
}

TEST(MBusPrimaryScan, TriesTheRangeAndAddsWhatAnswers)
{
    // A meter already in the gateway's list before the scan starts; it need not be on the bus.
    struct TConfigured {
        uint8_t Primary;
        uint64_t Secondary;
    };
    struct TCase {
        const char* Name;
        int TypeCode;
        TMBusScanRange Range;
        std::vector<TSimMeter> Bus;
        std::vector<TConfigured> Configured;
        QString EscOn;                 // status text at which ESC is released
        std::vector<int> Tried;        // link-reset addresses in order
        std::optional<int> AbortedAt;
        QStringList Added;             // captions of the meters added
        const char* Traced = nullptr;  // a trace line the scan wrote
    };
    // The pairs of cases show where the groups differ. A newer gateway ignores an answering meter
    // whose id is already configured under another address, and puts the manufacturer into the
    // caption; an older one adds the meter and leaves that place empty. A configured primary
    // address is skipped without a link reset: with 12 configured, the range 11 to 13 tries 11 and
    // 13 although a meter sits at 12.
    const TCase cases[] = {
        {"255 never", Newer, ClampScanRange(250, 300), {}, {}, {}, Range(250, 254), std::nullopt, {}},
        {"one address", Older, {10, 10}, {SimMeter(10, KamMeter | 0x10)}, {}, {}, {10}, std::nullopt,
         {"Meter 10[,00000010,01,07]"}},
        {"ESC at 17", Newer, {1, 251}, {}, {}, Querying(17), Range(1, 17), 17, {}},
        {"configured address", Newer, {11, 13}, {SimMeter(12, AbcMeter)}, {{12, 0x99}}, {}, {11, 13}, std::nullopt,
         {}, "SCAN METER:METER 12 EXISTS"},
        {"configured id, newer", Newer, {5, 5}, {SimMeter(5, AbcMeter)}, {{40, AbcMeter}}, {}, {5}, std::nullopt,
         {}, "SCAN METER:METER ALREADY ADDED-IGNORED!"},
        {"configured id, older", Older, {5, 5}, {SimMeter(5, AbcMeter)}, {{40, AbcMeter}}, {}, {5}, std::nullopt,
         {"Meter 5[,12345678,01,07]"}},
        {"caption, newer", Newer, {12, 12}, {SimMeter(12, AbcMeter)}, {}, {}, {12}, std::nullopt,
         {"Meter 12[ABC,12345678,01,07]"}, "SCAN METER:METER 12 ADDED"},
        {"caption, older", Older, {12, 12}, {SimMeter(12, AbcMeter)}, {}, {}, {12}, std::nullopt,
         {"Meter 12[,12345678,01,07]"}},
        {"no phantom from an acknowledge", Newer, {3, 4},
         {SimMeter(3, KamMeter | 3), SimMeter(4, KamMeter | 4, TSimMeter::TFault::AckOnly)}, {}, {}, {3, 4},
         std::nullopt, {"Meter 3[KAM,00000003,01,07]"}},
        {"foreign sender", Older, {6, 6}, {SimMeter(6, KamMeter | 6, TSimMeter::TFault::ForeignAddress)}, {}, {},
         {6}, std::nullopt, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChannelBench b(c.TypeCode);
        for (const TSimMeter& m : c.Bus)
            b.Model->AddMeter(m);
        for (const TConfigured& m : c.Configured)
            b.Converter.Meters.AddMeter(nullptr, m.Primary)->SecondaryAddress = m.Secondary;
        TFeedbackLog log;
        log.EscOn = c.EscOn;
        // The result is the address at which ESC stopped the scan, or nullopt after a full run. In
        // the ESC case 17 is still tried, so it is both the last link reset and the result.
        EXPECT_EQ(ScanPrimaryAddresses(b.Converter, c.Range, log.Feedback()), c.AbortedAt);
        EXPECT_EQ(LinkResetAddresses(b), c.Tried);
        // The primary scan takes the ESC flag back itself before it returns. The secondary search
        // differs: there the flag is expected to remain set.
        EXPECT_FALSE(log.Flag);
        QStringList added;
        // Added meters are appended, so those configured before the scan fill the first indexes
        // and are left out here.
        for (int i = int(c.Configured.size()); i < b.Converter.Meters.Count(); ++i) {
            const TMBusMeter* meter = b.Converter.Meters.GetMeter(i);
            added << meter->Caption;
            EXPECT_EQ(meter->AddressMode, 0);
            EXPECT_GT(meter->Datapoints.Count(), 0);
        }
        EXPECT_EQ(added, c.Added);
        // Progress: address x 1000 / (end + 1).
        ASSERT_FALSE(log.Shown.empty());
        // The divisor uses the end of the range even where that address is not tried: for 250 to
        // 255 the first progress is 250 * 1000 / 256 = 976, although the last address tried is
        // 254.
        EXPECT_EQ(log.Shown.front(), std::make_pair(Querying(c.Tried.front()), c.Tried.front() * 1000 / (c.Range.End + 1)));
        if (c.Traced) {
            EXPECT_TRUE(b.Traced({c.Traced}).contains(QLatin1String(c.Traced)));
        }
        // Expected of the ESC case as well: an aborted scan still traces its end.
        EXPECT_EQ(b.Traced({"START SCAN METER", "END SCAN METER"}), (QStringList{"START SCAN METER", "END SCAN METER"}));
    }
}

TEST(MBusPrimaryScan, AFullMeterListEndsTheScanAndKeepsTheMetersAdded)
{
    for (int typeCode : {Older, Newer}) {
        TChannelBench b(typeCode);
        const int room = 1;
        // Leaves one free place. The fillers use 254, outside the scanned range 1 to 10, so no
        // scanned address is skipped as configured.
        while (b.Converter.Meters.Count() < b.Converter.Meters.Capacity() - room)
            b.Converter.Meters.AddMeter(nullptr, 254);
        b.Model->AddMeter(SimMeter(3, KamMeter | 3));
        b.Model->AddMeter(SimMeter(4, KamMeter | 4));
        TFeedbackLog log;
        try {
            ScanPrimaryAddresses(b.Converter, {1, 10}, log.Feedback());
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), LoadResString(SNoMoreMeterAllowed));
        }
        EXPECT_EQ(b.Converter.Meters.Count(), b.Converter.Meters.Capacity());
        // Meter 3 took the last free place and is kept, although the failure raised for meter 4
        // ended the scan.
        EXPECT_EQ(b.Converter.Meters.GetMeter(b.Converter.Meters.Count() - 1)->PrimaryAddress, 3);
        // The resets stop at 4, the meter that found no room; 5 to 10 are not tried any more.
        EXPECT_EQ(LinkResetAddresses(b), Range(1, 4));
    }
}

TEST(MBusSecondarySearchRun, StatusProgressAndEsc)
{
    for (int typeCode : {Older, Newer}) {
        TChannelBench b(typeCode, 5);
        b.Model->AddMeter(SimMeter(0, KamMeter | 0x12345678));
        TFeedbackLog log;
        EXPECT_FALSE(RunSecondarySearch(b.Converter, log.Feedback()));
        ASSERT_FALSE(log.Shown.empty());
        EXPECT_EQ(log.Shown.back(), std::make_pair(QStringLiteral("Search for serials finished"), 1000));
        // A set, because many patterns share one progress value. Progress follows the first digit
        // alone, 100 for each, so the whole run yields 0, 100 and so on to 900, then 1000 for the
        // final status.
        std::set<int> progress;
        for (const auto& [text, p] : log.Shown)
            progress.insert(p);
        std::set<int> expected{1000};
        for (int d = 0; d <= 9; ++d)
            expected.insert(d * 100);
        EXPECT_EQ(progress, expected);
        EXPECT_EQ(log.Shown.front(), std::make_pair(QStringLiteral("Starting search for MBUS serials"), 0));
        EXPECT_EQ(b.Converter.Meters.Count(), 1);

        // ESC while 3FFFFFFF is tried: the search stops after that step, the flag stays set.
        TChannelBench again(typeCode, 5);
        TFeedbackLog esc;
        esc.EscOn = QStringLiteral("Searching for serial pattern 3FFFFFFF (Hit [ESC] to cancel)");
        EXPECT_TRUE(RunSecondarySearch(again.Converter, esc.Feedback()));
        EXPECT_TRUE(esc.Flag);
        // Lowered once and yet set at the end: the search clears an old ESC before the flag is
        // raised, and leaves the new one for its caller.
        EXPECT_EQ(esc.Lowered, 1);
        EXPECT_EQ(esc.Shown.back(), std::make_pair(QStringLiteral("Search for MBUS serials aborted by user!"), 1000));
        EXPECT_EQ(again.SelectedPatterns().last(), "3FFFFFFF");
    }
}

namespace {

struct TSearchEdge {
    const char* Name;
    int TypeCode;
    std::vector<TSimMeter> Bus;
    std::vector<uint64_t> Configured;
    // Meters the search is expected to add to those in Configured.
    int Added;
    QStringList Sequence; // patterns that follow one another
    const char* Traced = nullptr;
};

// Both meter constants carry the number 12345678 here but differ in manufacturer. That makes them
// collide down to the last digit, after which the search moves on to 12345679. It also separates
// the groups: a newer gateway takes an equal number as already configured, an older one compares
// more than the number and adds the meter.
std::vector<TSearchEdge> SearchEdges()
{
    return {
        // Two meters share the number: every digit fixed and still both answer.
        {"CollisionAtDepth7", Newer, {SimMeter(0, KamMeter | 0x12345678), SimMeter(0, AbcMeter)}, {}, 0,
         {"12345678", "12345679"}},
        // Selected but no data: narrowed as a collision, down to the full number, then on.
        {"AcknowledgeWithoutData", Older, {SimMeter(0, AbcMeter, TSimMeter::TFault::AckOnly)}, {}, 0,
         {"1FFFFFFF", "10FFFFFF"}, "SCAN METER SERIAL:5xTRIED-NO ASNWER FROM METER!"},
        {"Duplicate", Older, {SimMeter(0, AbcMeter)}, {AbcMeter}, 0, {"1FFFFFFF", "2FFFFFFF"}},
        {"ConfiguredIdNewer", Newer, {SimMeter(0, AbcMeter)}, {KamMeter | 0x12345678}, 0, {"1FFFFFFF", "2FFFFFFF"},
         "SCAN METER SERIAL:METER ALREADY ADDED-IGNORED!"},
        {"ConfiguredIdOlder", Older, {SimMeter(0, AbcMeter)}, {KamMeter | 0x12345678}, 1, {"1FFFFFFF", "2FFFFFFF"}},
    };
}

class MBusSecondarySearchEdges : public ::testing::TestWithParam<TSearchEdge> {};

} // namespace

TEST_P(MBusSecondarySearchEdges, CollisionsSilenceAndKnownMeters)
{
    const TSearchEdge& c = GetParam();
    TChannelBench b(c.TypeCode, 6);
    b.SetPumpStep(100);
    for (const TSimMeter& m : c.Bus)
        b.Model->AddMeter(m);
    for (uint64_t a : c.Configured)
        b.Converter.Meters.AddMeter(nullptr, 253)->SecondaryAddress = a;
    const QStringList patterns = b.SearchPatterns(200000);
    EXPECT_EQ(b.Converter.SearchState, 9999);
    EXPECT_EQ(b.Converter.Meters.Count(), int(c.Configured.size()) + c.Added);
    const auto at = patterns.indexOf(c.Sequence.front());
    ASSERT_GE(at, 0);
    // Compares neighbours in the list, so a pattern tried between the expected ones fails the
    // case. After 1FFFFFFF, for instance, 10FFFFFF means the search narrowed and 2FFFFFFF means it
    // went on.
    EXPECT_EQ(patterns.mid(at, c.Sequence.size()), c.Sequence);
    // Whatever the edge case did, the search still has to reach the last first digit.
    EXPECT_EQ(patterns.last(), "9FFFFFFF");
    if (c.Traced) {
        EXPECT_TRUE(b.Traced({c.Traced}).contains(QLatin1String(c.Traced)));
    }
}

// The case name becomes part of the test's name, where GoogleTest accepts no spaces and no
// duplicates; hence the joined words, unlike the names used for SCOPED_TRACE.
INSTANTIATE_TEST_SUITE_P(Cases, MBusSecondarySearchEdges, ::testing::ValuesIn(SearchEdges()),
                         [](const ::testing::TestParamInfo<TSearchEdge>& info) { return std::string(info.param.Name); });

TEST(MBusReadMeterData, ReplacesOnlyTheDatapoints)
{
    struct TCase {
        const char* Name;
        int TypeCode;
        uint8_t AddressMode;
        QString Manufacturer; // the meter's afterwards
        QString Reading;      // first status
    };
    // Only a primary read on a newer gateway replaces the manufacturer; the other three keep the
    // configured "mine".
    const TCase cases[] = {
        {"primary, newer", Newer, 0, "ABC", "Reading data of meter with primary address 5..."},
        {"primary, older", Older, 0, "mine", "Reading data of meter with primary address 5..."},
        {"secondary, newer", Newer, 1, "mine", "Reading data of meter with secondary address 0701044312345678..."},
        {"secondary, older", Older, 1, "mine", "Reading data of meter with secondary address 0701044312345678..."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChannelBench b(c.TypeCode);
        b.Model->AddMeter(SimMeter(5, AbcMeter, TSimMeter::TFault::None, TwoTelegrams));
        // In secondary mode the configured primary address is 9 while the simulated meter has 5,
        // so the read can succeed only through the secondary address, and the 9 must survive it.
        TMBusMeter* meter = b.Converter.Meters.AddMeter(nullptr, c.AddressMode ? 9 : 5);
        meter->Caption = QStringLiteral("Heat");
        meter->AddressMode = c.AddressMode;
        meter->Manufacturer = QStringLiteral("mine");
        // Starts at 0 for a primary read, yet AbcMeter is expected afterwards: that read also
        // fills in the secondary address the meter reports.
        meter->SecondaryAddress = c.AddressMode ? AbcMeter : 0;
        meter->PollRepeats2 = 7;
        meter->Datapoints.AddDatapoint(40)->Caption = QStringLiteral("old");
        std::vector<std::pair<QString, int>> shown;
        ReadMeterData(b.Converter, 0, [&](const QString& t, int p) { shown.emplace_back(t, p); });
        EXPECT_EQ(shown, (std::vector<std::pair<QString, int>>{{c.Reading, 500}, {"Data of meter read successfully!", 1000}}));
        ASSERT_EQ(meter->Datapoints.Count(), 3);
        // Indexes run on from 0 across both telegrams, and the old datapoint with index 40 is
        // gone.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(meter->Datapoints.GetDatapoint(i)->Index, i);
        EXPECT_EQ(meter->Caption, "Heat");
        EXPECT_EQ(meter->PrimaryAddress, c.AddressMode ? 9 : 5);
        EXPECT_EQ(meter->AddressMode, c.AddressMode);
        EXPECT_EQ(meter->SecondaryAddress, AbcMeter);
        EXPECT_EQ(meter->Manufacturer, c.Manufacturer);
        EXPECT_EQ(meter->PollRepeats2, 7);
    }
}

TEST(MBusReadMeterData, AFailedReadRaisesAndKeepsTheMeter)
{
    struct TCase {
        const char* Name;
        int TypeCode;
        uint8_t AddressMode;
        std::vector<TSimMeter> Bus;
        QString Failure;
        bool RequestsSent;
    };
    const QString secondary = QStringLiteral("Couldn't address meter with secondary address 0701044312345678");
    const QString noData = QStringLiteral("Couldn't read data from meter with secondary address 0701044312345678!");
    const QString primary = QStringLiteral("Couldn't read data from meter with address 5!");
    // RequestsSent tells how far the read got. If the selection or the link reset fails, no data
    // request goes out. A meter that acknowledges but sends no usable data has been asked, and the
    // failure then speaks of reading, not of addressing.
    const TCase cases[] = {
        {"three collisions", Newer, 1, {SimMeter(5, AbcMeter), SimMeter(6, KamMeter | 0x12345678)}, secondary, false},
        {"three collisions, older", Older, 1, {SimMeter(5, AbcMeter), SimMeter(6, KamMeter | 0x12345678)}, secondary, false},
        {"nobody selected", Newer, 1, {}, secondary, false},
        {"acknowledge only, secondary", Newer, 1, {SimMeter(5, AbcMeter, TSimMeter::TFault::AckOnly)}, noData, true},
        {"acknowledge only, primary", Older, 0, {SimMeter(5, AbcMeter, TSimMeter::TFault::AckOnly)}, primary, true},
        {"endless, secondary", Newer, 1, {EndlessMeter(5, AbcMeter)}, noData, true},
        {"cut short, secondary", Newer, 1, {SimMeter(5, AbcMeter, TSimMeter::TFault::Stalls, TwoTelegrams)}, noData, true},
        {"foreign id, secondary", Older, 1, {SimMeter(5, AbcMeter, TSimMeter::TFault::ForeignId)}, noData, true},
        {"silent, primary", Newer, 0, {SimMeter(5, AbcMeter, TSimMeter::TFault::Silent)}, primary, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChannelBench b(c.TypeCode, 6);
        b.SetPumpStep(100);
        for (const TSimMeter& m : c.Bus)
            b.Model->AddMeter(m);
        TMBusMeter* meter = b.Converter.Meters.AddMeter(nullptr, 5);
        meter->AddressMode = c.AddressMode;
        meter->SecondaryAddress = AbcMeter;
        meter->Manufacturer = QStringLiteral("mine");
        // Stands for the earlier readout. It has to survive, so a read may replace datapoints only
        // once all telegrams have arrived: the case cut short fails with part of its data
        // received.
        meter->Datapoints.AddDatapoint(40)->Caption = QStringLiteral("old");
        try {
            ReadMeterData(b.Converter, 0, [](const QString&, int) {});
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Failure);
        }
        ASSERT_EQ(meter->Datapoints.Count(), 1);
        EXPECT_EQ(meter->Datapoints.GetDatapoint(0)->Caption, "old");
        EXPECT_EQ(meter->SecondaryAddress, AbcMeter);
        EXPECT_EQ(meter->Manufacturer, "mine");
        const auto fields = b.ControlFields();
        // 0xDF masks out the frame count bit 0x20, which alternates between requests: 0x5B and
        // 0x7B both count as a request for data.
        const bool requested = std::any_of(fields.begin(), fields.end(), [](uint8_t f) { return (f & 0xDF) == 0x5B; });
        EXPECT_EQ(requested, c.RequestsSent);
    }
}

TEST(MBusCommandFields, TypedTexts)
{
    struct TResetCase {
        const char* Text;
        std::optional<uint8_t> Address;
    };
    // Empty or non-numeric text falls back to 254, while a number outside 0 to 255 gives nullopt
    // instead of being cut to a byte, where 260 would turn into 4.
    const TResetCase resets[] = {{"", 254}, {"abc", 254}, {"0", 0}, {"255", 255}, {"4", 4}, {"260", std::nullopt},
                                 {"-1", std::nullopt}};
    for (const TResetCase& c : resets)
        EXPECT_EQ(ApplicationResetAddress(QLatin1String(c.Text)), c.Address) << c.Text;
    // A number the 16 bits cannot hold is refused (nullopt), never turned into the unset value.
    struct TPollCase {
        const char* Text;
        std::optional<int64_t> Value;
    };
    // 65535 is the unset value, which empty or non-numeric text yields. Cut to 16 bits, -1 would
    // become just that and 65536 would become 0, so both must be refused. A leading $ marks
    // hexadecimal: $10 is 16.
    const TPollCase polls[] = {{"70000", std::nullopt}, {"-1", std::nullopt}, {"65536", std::nullopt},
                               {"99999999999", std::nullopt}, {"abc", 65535}, {"", 65535}, {"0", 0},
                               {"65535", 65535}, {"1200", 1200}, {"$10", 16}};
    for (const TPollCase& c : polls)
        EXPECT_EQ(FieldNumber(QLatin1String(c.Text), PollField("Poll repeats 1")), c.Value) << c.Text;
}
