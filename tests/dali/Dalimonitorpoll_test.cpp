// The bus monitor's poll of the gateway's frame records and the rows it makes, and the raw frame
// of any bit count, against the fake gateway's record source and simulated DALI line.
#include <gtest/gtest.h>

#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"
#include "support/DaliBus.h"
#include "support/DaliMonitorSource.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/FakeLinkCases.h"

#include <QLocale>
#include <QSignalSpy>

#include <functional>

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;

// Day, month and the time fields each have one digit, so the expected 09:05:03 07.03.2026 shows
// the zero padding, and the order of day and month can't be swapped unnoticed.
const QDateTime FixedNow(QDate(2026, 3, 7), QTime(9, 5, 3));

// Only the type text is set. It tells rows that were there before a poll from new ones, and the
// number in the bottom row shows how many older ones were trimmed.
TMonitorRow Marked(int i)
{
    TMonitorRow row;
    row.Texts[TMonitorRow::Type] = QStringLiteral("old %1").arg(i);
    return row;
}

// A DALI gateway on a fake link with the frame-record source, opened; the process-wide sequence
// number as at program start; a fixed time for the rows.
class MonitorPoll : public ::testing::TestWithParam<TFakeLink> {
public: // the case tables' scripts reach in
    // Members are initialised in the order of their declaration, not of this list: Gateway must
    // exist before Source can be bound to a behaviour of its unit.
    MonitorPoll()
        : Gateway(GetParam()), Source(Gateway.Unit().AddBehaviour<TDaliMonitorSource>()),
          Converter(127), Now([] { return FixedNow; })
    {
        Gateway.Unit().SetModel(127, 0x5000);
        Gateway.Attach(Converter);
        Converter.SetFrameTimeout(300); // the reads left unanswered on purpose
        // This variable outlives the fixture, so without the reset a test would start from the
        // last number of the one before. 0xFFFF makes record 0 count as new.
        lastMonitorSequence = 0xFFFF;
        // The qualified name picks the base class's Open even if TDaliConverter has its own. It
        // comes last, when the unit has its model and the converter its link.
        Converter.TBaseConverter::Open(true);
    }
    // The body runs before the members are destroyed, so the gateway and the clock still exist
    // while the converter closes.
    ~MonitorPoll() override { Converter.TBaseConverter::Close(); }

    // Rows added by one poll, and the reads of the record block it made.
    std::pair<int, int> Poll()
    {
        // Both results are differences from the state before the call. The first is negative when
        // the poll trims more rows than it adds: 5001 rows with nothing new give -1.
        const int rows = List.Count(), reads = Source.BlockReads();
        Converter.PollMonitor(List);
        return {List.Count() - rows, Source.BlockReads() - reads};
    }
    void Prefill(int rows)
    {
        // Nothing is trimmed here, so a list above 5000 rows can be built; the trim belongs to
        // PollMonitor. EndBatch has to close the batch before a poll is measured.
        List.BeginBatch();
        for (int i = 0; i < rows; ++i)
            List.InsertTop(Marked(i)); // the oldest is "old 0", at the bottom
        List.EndBatch();
    }
    void PushCommands(int count)
    {
        // The low byte runs from 0 to 254 and then starts again, so 0xFEFF, which would read as
        // MASK, never occurs. The 100th frame has i = 99 and the value 0xFE63.
        for (int i = 0; i < count; ++i)
            Source.Push(1, 16, 0xFE00 + uint32_t(i % 255), 10);
    }

    // Declared first, the clock is there before the gateway and the converter and is destroyed
    // after them.
    TFakeClock Clock; // the pacing of every request and the unanswered reads' waits
    TFakeGateway Gateway;
    TDaliMonitorSource& Source;
    TDaliConverter Converter;
    TDaliMonitorList List;
    TScopedLocalTime Now;
};

// Each MonitorPoll test runs once per link kind, so its row and read counts must hold on both.
const TFakeLink Links[] = {TFakeLink::ModbusTcp, TFakeLink::Rtu};

} // namespace

INSTANTIATE_TEST_SUITE_P(Links, MonitorPoll, ::testing::ValuesIn(Links), FakeLinkCaseName);

TEST_P(MonitorPoll, NewRecordsBecomeRowsAtTheTopWithTimeAndGap)
{
    // The arguments are direction, kind, value and gap. Direction 1 shows as TX and 2 as RX; the
    // time of the row is not in the record but comes from the clock that Now fixes.
    Source.Push(1, 16, 0xFF00, 999);
    Source.Push(2, 8, 254, 70000);
    // Two records take three reads: the third meets a sequence number already seen and ends the
    // poll.
    EXPECT_EQ(Poll(), std::make_pair(2, 3));
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Row(0).Texts[TMonitorRow::Type], "8:Answer:RX"); // the newest on top
    EXPECT_EQ(List.Row(0).Texts[TMonitorRow::Timestamp], "09:05:03 07.03.2026");
    EXPECT_EQ(List.Row(0).Texts[TMonitorRow::Gap], "70.000s");
    EXPECT_EQ(List.Row(1).Texts[TMonitorRow::Type], "16:Command:TX");
    EXPECT_EQ(List.Row(1).Texts[TMonitorRow::Gap], "999ms");
    EXPECT_EQ(lastMonitorSequence, 1);
}

TEST_P(MonitorPoll, CountsOfRowsAndReadsPerCall)
{
    struct TCase {
        const char* Name;
        int Prefilled; // rows "old 0" (the oldest) .. "old n-1"
        std::function<void(MonitorPoll&)> Script;
        std::vector<std::pair<int, int>> Calls; // rows added, reads made
        int RowsAfter;
        int OldestAfter; // the "old" row at the bottom afterwards; -1: none prefilled
    };
    // One call makes at most 100 passes. Each pass first trims the list to 5000 rows, then reads
    // the block; a known sequence number or a failed read ends the call. With 5000 rows and 100
    // records, pass 1 makes 5001 and passes 2 to 100 each trim one and add one, so the call ends
    // at 5001 with 99 trimmed. The next call trims one more, which leaves old 100 at the bottom.
    const TCase cases[] = {
        {"a first record numbered 0xFFFF after start is not shown", 0,
         [](MonitorPoll& t) {
             // The first field is the sequence number. It equals the start value of
             // lastMonitorSequence, so this record passes for one already seen and ends the first
             // call after one read. Number 0 differs and becomes a row in the second call.
             t.Source.PushRecord({0xFFFF, 2, 8, 1, 0});
             t.Source.PushRecord({0x0000, 2, 8, 2, 0});
         },
         {{0, 1}, {1, 2}}, 1, -1},
        {"the same sequence number twice adds nothing", 0,
         [](MonitorPoll& t) { t.PushCommands(1); }, {{1, 2}, {0, 1}}, 1, -1},
        {"150 waiting: 100, then 50", 0, [](MonitorPoll& t) { t.PushCommands(150); },
         {{100, 100}, {50, 51}, {0, 1}}, 150, -1},
        {"7 waiting: 7 rows from 8 reads", 0, [](MonitorPoll& t) { t.PushCommands(7); },
         {{7, 8}}, 7, -1},
        {"5001 rows lose one before the first read", 5001, [](MonitorPoll&) {}, {{-1, 1}}, 5000, 1},
        {"5003 rows lose three with nothing new", 5003, [](MonitorPoll&) {}, {{-3, 1}}, 5000, 3},
        {"a new row into 5000 is trimmed away by the next pass", 5000,
         [](MonitorPoll& t) { t.PushCommands(1); }, {{0, 2}}, 5000, 1},
        {"the 100th row into 5000 ends the call at 5001", 5000,
         [](MonitorPoll& t) { t.PushCommands(100); }, {{1, 100}, {-1, 1}}, 5000, 100},
        {"a failed read ends the call and keeps its rows", 0,
         [](MonitorPoll& t) {
             t.PushCommands(10);
             // BlockReads counts every try. Three good reads and two failed tries give the 5 of
             // the first call; the seven records left come with the second call, in seven reads
             // and one that finds nothing new.
             t.Source.FailRead(4, t.Converter.ReadRetries); // every try of the 4th read
         },
         {{3, 5}, {7, 8}}, 10, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        List.Clear();
        Prefill(c.Prefilled);
        // As at program start, with the gateway's block showing nothing new.
        lastMonitorSequence = 0xFFFF;
        Gateway.Unit().SetRegister(TDaliMonitorSource::Block, 0xFFFF);
        // The next record pushed gets number 0, which differs from the 0xFFFF set above. The
        // script pushes its records only after this.
        Source.SetNextSequence(0);
        c.Script(*this);
        for (const auto& expected : c.Calls)
            EXPECT_EQ(Poll(), expected);
        EXPECT_EQ(List.Count(), c.RowsAfter);
        // Every record pushed must have been taken from the source, including one that made no
        // row.
        EXPECT_EQ(Source.Waiting(), 0u);
        if (c.OldestAfter >= 0) {
            EXPECT_EQ(List.Row(List.Count() - 1).Texts[TMonitorRow::Type],
                      QStringLiteral("old %1").arg(c.OldestAfter));
        }
    }
}

TEST_P(MonitorPoll, TheViewHearsOfOneCallOnce)
{
    Prefill(5000);
    PushCommands(100);
    // A spy records from its construction on, so both are created after Prefill and see only the
    // signals of the poll.
    QSignalSpy inserted(&List, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&List, &QAbstractItemModel::rowsRemoved);
    Converter.PollMonitor(List);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    // Arguments 1 and 2 of the signal are the first and last row: 0 to 99 are the 100 new rows,
    // reported at once at the end of the batch.
    EXPECT_EQ(inserted[0][2].toInt(), 99);
    ASSERT_EQ(removed.size(), 1);
    // The trims of passes 2 to 100 arrive as one removal of 99 rows, which leaves 5000 + 100 - 99
    // = 5001.
    EXPECT_EQ(removed[0][2].toInt() - removed[0][1].toInt() + 1, 99);
    EXPECT_EQ(List.rowCount(), 5001);
    EXPECT_EQ(List.data(List.index(0, 1), Qt::DisplayRole).toString(), "0xFE63"); // the 100th
    // Nothing new: no batch is begun, so the view hears nothing but the trim.
    inserted.clear();
    removed.clear();
    Converter.PollMonitor(List);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(removed.size(), 1);
}

TEST_P(MonitorPoll, TheDecoderContextIsCarriedFromFrameToFrame)
{
    struct TCase {
        const char* Name;
        std::vector<uint32_t> Frames; // 16-bit frames sent by the gateway, in order
        std::vector<const char*> Descriptions;
        std::vector<int32_t> LastFrames;
    };
    constexpr auto key = [](uint32_t command, uint32_t deviceType) {
        return int32_t(command + deviceType * 65536u);
    };
    // The low bit of the address byte selects the reading: 0xFFE0 is command 224 and 0xFEC8 is
    // level 200. 0xC106 enables device type 6 and sets the key to -1. The first 224 then leaves
    // 224 with type 6; the second finds that key, takes its name from it and leaves type 0xFFFF,
    // so the third has nothing to repeat.
    const TCase cases[] = {
        {"ENABLE DT6, then 224 three times: the second is its repetition",
         {0xC106, 0xFFE0, 0xFFE0, 0xFFE0},
         {"272:ENABLE DEVICE TYPE:6", "224:DT6:REFERENCE SYSTEM POWER",
          "224:DT6:REFERENCE SYSTEM POWER", "Unknown:224,0xE0:224,0xE0"},
         {-1, key(224, 6), key(224, 0xFFFF), key(224, 0xFFFF)}},
        {"ENABLE DT8, then 224 twice: that entry does not repeat",
         {0xC108, 0xFFE0, 0xFFE0},
         {"272:ENABLE DEVICE TYPE:8", "224:DT8:SET TEMPORARY X-COORDINATE",
          "Unknown:224,0xE0:224,0xE0"},
         {-1, key(224, 8), key(224, 0xFFFF)}},
        {"ENABLE DT3, then 158", {0xC103, 0xFF9E},
         {"272:ENABLE DEVICE TYPE:3", "DT3:QUERY OPERATING MODE"}, {-1, key(158, 3)}},
        {"a level between ENABLE DT8 and 224 uses up the device type", {0xC108, 0xFEC8, 0xFFE0},
         {"272:ENABLE DEVICE TYPE:8", "DIRECT ARC POWER=200,78.74%", "Unknown:224,0xE0:224,0xE0"},
         {-1, key(200, 8), key(224, 0xFFFF)}},
    };
    QLocale::setDefault(QLocale::c());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new converter supplies the start values of the context, so a case doesn't inherit the
        // last frame of the one before and the values needn't be repeated here.
        TDaliConverter fresh(127);
        Converter.lastCommand = fresh.lastCommand;
        Converter.lastFrame = fresh.lastFrame;
        for (size_t i = 0; i < c.Frames.size(); ++i) {
            Source.Push(1, 16, c.Frames[i]);
            // Each frame gets a poll of its own, one read for the record and one that finds
            // nothing new, so the context has to survive between calls of PollMonitor.
            EXPECT_EQ(Poll(), std::make_pair(1, 2));
            EXPECT_EQ(List.Row(0).Texts[TMonitorRow::Description], c.Descriptions[i]) << i;
            EXPECT_EQ(Converter.lastFrame, c.LastFrames[i]) << i;
        }
    }
    // The default locale is valid for the whole process; left at C it would change the texts of
    // later tests.
    QLocale::setDefault(QLocale::system());
}

TEST_P(MonitorPoll, NBitFramesGoToTheirRegisterBlock)
{
    struct TCase {
        int Bits;
        uint64_t Value;
        bool Twice;
        std::vector<uint16_t> Words;
    };
    // The first four words hold the value, lowest word first: 0xFFFE1D becomes 0xFE1D, 0x00FF, 0,
    // 0. The bit count goes into the fifth word for a frame sent once and into the sixth for one
    // sent twice; the other stays 0.
    const TCase cases[] = {
        {24, 0xFFFE1D, false, {0xFE1D, 0x00FF, 0, 0, 24, 0}},
        {24, 0xFFFE1D, true, {0xFE1D, 0x00FF, 0, 0, 0, 24}},
        {40, 0x12'89AB'CDEFull, false, {0xCDEF, 0x89AB, 0x0012, 0, 40, 0}},
        {64, 0xFEDC'BA98'7654'3210ull, true, {0x3210, 0x7654, 0xBA98, 0xFEDC, 0, 64}},
    };
    for (const TCase& c : cases) {
        Gateway.Unit().ClearWrites();
        // The value is passed as two 32-bit halves, low half first. For the 64-bit case these are
        // 0x76543210 and 0xFEDCBA98.
        Converter.SendNBitCommand(c.Bits, uint32_t(c.Value), uint32_t(c.Value >> 32), c.Twice);
        // The writes were cleared before the call, so this also proves that all six words go out
        // in a single write.
        EXPECT_EQ(Gateway.Unit().Writes(), (TWrites{{DaliNBitRegister, c.Words}})) << c.Bits;
    }

    TFakeClock clock; // the pauses between write tries
    Converter.WriteRetries = 1;
    Converter.SetFrameTimeout(300);
    Gateway.Unit().SetSilent(true);
    try {
        Converter.SendNBitCommand(24, 0xFFFE1D, 0, false);
        // Reached only if the call returns although the silent unit never answered. The catch is
        // written out because the text of the exception is compared too.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(ExceptionText(e), "Couldn't execute NBIT command!");
    }
}

TEST_P(MonitorPoll, FramesOnTheSimulatedLineComeBackAsRows)
{
    TDaliBus& bus = Gateway.Unit().AddBehaviour<TDaliBus>();
    bus.AddGear(5).ActualLevel = 100;
    // From here on the frames on the simulated line become records of the source, so this has to
    // precede the sends.
    bus.SetMonitor(&Source);
    // QUERY ACTUAL LEVEL to short address 5 as a raw 16-bit frame, then a frame no unit knows.
    Converter.SendNBitCommand(16, 0x0BA0, 0, false);
    Converter.SendNBitCommand(24, 0xFFFE1D, 0, true);
    EXPECT_EQ(Poll(), std::make_pair(4, 5));
    // The newest row is on top, so the table reads backwards in time: the frame sent twice gives
    // the first two rows, and the answer 0x64, level 100, stands above its query. A null
    // description is not compared.
    const char* const expected[][4] = {
        {"24:DALI24:TX", "0xFFFE1D", "Broadcast", nullptr},
        {"24:DALI24:TX", "0xFFFE1D", "Broadcast", nullptr},
        {"8:Answer:RX", "0x64", "Slave", "Value:100,0x64"},
        {"16:Command:TX", "0x0BA0", "L:6", nullptr},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(List.Row(i).Texts[TMonitorRow::Type], expected[i][0]);
        EXPECT_EQ(List.Row(i).Texts[TMonitorRow::Data], expected[i][1]);
        EXPECT_EQ(List.Row(i).Texts[TMonitorRow::Address], expected[i][2]);
        if (expected[i][3]) {
            EXPECT_EQ(List.Row(i).Texts[TMonitorRow::Description], expected[i][3]);
        }
    }
}

TEST_P(MonitorPoll, TheOlderBuildHasNoMonitor)
{
    TScopedEdition older(Edition2020());
    PushCommands(3);
    // Three records are waiting, yet the poll returns without a single read of the block.
    EXPECT_EQ(Poll(), std::make_pair(0, 0));
    Gateway.Unit().ClearWrites();
    Converter.SendNBitCommand(24, 0xFFFE1D, 0, false);
    // SendNBitCommand also returns without an exception in this edition; it simply writes nothing.
    EXPECT_TRUE(Gateway.Unit().Writes().empty());
}

// ---- one frame's texts, without a gateway ----

namespace {

// Expected DESCRIPTION: a literal text, or what the named decoder gives on a converter with the
// context the frame finds.
struct TDecodeCase {
    uint16_t Direction;
    uint16_t Kind;
    // For 25 bits the direction decides how this is split. 0x060220 sent loses bit 8 and reads
    // 0x030120: class 3, address byte 0x01, command 0x20. Received, it stays as it is: class 6,
    // address byte 0x02.
    uint32_t Value;
    const char* Type;
    const char* Data;
    const char* Address;
    std::function<QString(TDaliConverter&)> Description;
    // -1 is a real expectation, that no instance type is left, so the mark for not checked has to
    // be another value.
    int32_t InstanceTypeAfter = -2; // -2: not checked
};

std::function<QString(TDaliConverter&)> Text(const char* text)
{
    // The lambda keeps the pointer and not the characters, so the argument must live as long as
    // the case table; string literals do.
    return [text](TDaliConverter&) { return QString::fromUtf8(text); };
}

} // namespace

TEST(MonitorRows, EachKindAndAddressFormGivesItsTexts)
{
    QLocale::setDefault(QLocale::c());
    using D = TDaliConverter;
    // In an event, the low ten bits are the event number and bit 15 chooses what bits 10 to 14
    // mean: 0x000C03 has it clear and gives instance type 3, 0x008C03 has it set and gives
    // instance number 3. The power cycle event 0xFEF1C5 carries 0x11C5 in its low 13 bits: bit 12
    // marks the group valid, bits 7 to 11 are group 3, bit 6 marks the short address valid and
    // bits 0 to 5 are address 5.
    const TDecodeCase cases[] = {
        {2, 8, 254, "8:Answer:RX", "0xFE", "Slave", Text("Value:254,0xFE")},
        {1, 16, 0xFE7F, "16:Command:TX", "0xFE7F", "Broadcast", Text("DIRECT ARC POWER=127,50.00%")},
        {1, 16, 0x0100, "16:Command:TX", "0x0100", "L:1", [](D& d) { return d.CommandText16(0, 1); }},
        {1, 16, 0x8B10, "16:Command:TX", "0x8B10", "G:6", [](D& d) { return d.CommandText16(0x10, 1); }},
        {1, 16, 0x00FF, "16:Command:TX", "0x00FF", "L:1", Text("DIRECT ARC POWER=255,MASK")},
        {1, 16, 0xFC10, "16:Command:TX", "0xFC10", "Spcl cmd:252,0xFC",
         [](D& d) { return d.SpecialCommandText(0xFC, 0x10); }},
        {1, 24, 0x01FE00, "24:DALI24:TX", "0x01FE00", "DSA:1",
         [](D&) { return D::InstanceByteText(0xFE) + ':' + D::DeviceCommandText24(0xFE, 0); }},
        {1, 24, 0xFF0500, "24:DALI24:TX", "0xFF0500", "Broadcast",
         [](D&) { return D::InstanceByteText(0x05) + ':' + D::DeviceCommandText24(0x05, 0); }},
        {1, 24, 0xFD2500, "24:DALI24:TX", "0xFD2500", "Broadcast unaddressed",
         [](D&) { return D::InstanceByteText(0x25) + ':' + D::DeviceCommandText24(0x25, 0); }},
        {1, 24, 0xC10000, "24:DALI24:TX", "0xC10000", "Spcl command", Text("TERMINATE")},
        {1, 24, 0xC2000C, "24:DALI24:TX", "0xC2000C", "Spcl command",
         [](D&) { return D::SpecialCommandText24(0xC2000C); }},
        {2, 24, 0x040409, "24:DALI24:RX", "0x040409", "Event DSA:3",
         [](D& d) { d.lastInstanceType = 1; return "IT:01:" + d.EventText(0x009); }, 1},
        {2, 24, 0x000C03, "24:DALI24:RX", "0x000C03", "Event DSA:1",
         [](D& d) { d.lastInstanceType = 3; return "IT:03:" + d.EventText(0x003); }, 3},
        {2, 24, 0x008C03, "24:DALI24:RX", "0x008C03", "Event DSA:1",
         [](D& d) { d.lastInstanceType = -1; return "Instance number:0x03:" + d.EventText(0x003); }, -1},
        {2, 24, 0x840C03, "24:DALI24:RX", "0x840C03", "Event DGA:2",
         [](D& d) { d.lastInstanceType = 3; return "IT:03:" + d.EventText(0x003); }, 3},
        {2, 24, 0x848C03, "24:DALI24:RX", "0x848C03", "Event IT:2",
         [](D& d) { d.lastInstanceType = 2; return "INR:0x03:" + d.EventText(0x003); }, 2},
        {2, 24, 0xC00C03, "24:DALI24:RX", "0xC00C03", "Event IG:0",
         [](D& d) { d.lastInstanceType = 3; return "IT:0x03:" + d.EventText(0x003); }, 3},
        {2, 24, 0xE11234, "24:DALI24:RX", "0xE11234", "Reservced", Text("Reserved:0x1234"), -1},
        {2, 24, 0xF880AB, "24:DALI24:RX", "0xF880AB", "Event:0x3E20", Text("Event data:0x0AB"), -1},
        {2, 24, 0xFEF1C5, "24:DALI24:RX", "0xFEF1C5", "Event",
         Text("Device power cylce:0x11C5:1:device group valid,Lowest device group:3"
              "1:short address valid,Short address:5"), -1},
        {2, 24, 0xFEE000, "24:DALI24:RX", "0xFEE000", "Event",
         Text("Device power cylce:0x0000:0:device group not valid,Lowest device group:0"
              "0:short address  not valid,Short address:0"), -1},
        {2, 24, 0xFEB000, "24:DALI24:RX", "0xFEB000", "Event:0x3FAC", Text("Event data:0x000"), -1},
        // A TX frame is shown without the extended frame's bit 8.
        {1, 25, 0x060220, "25:eDALI:TX", "0x030120", "eDL:1",
         [](D& d) { return d.ExtendedCommandText(3, 0x20, 1); }},
        {2, 25, 0x060220, "25:eDALI:RX", "0x060220", "eDL:2",
         [](D& d) { return d.ExtendedCommandText(6, 0x20, 0); }},
        {1, 25, 0x1FFFFFF, "25:eDALI:TX", "0xFFFFFF", "", Text("")},
        {2, 25, 0x1FFFFFF, "25:eDALI:RX", "0xFFFFFF", "", Text("")},
        {2, 25, 0x02A310, "25:eDALI:RX", "0x02A310", "Class:2,eSpcl cmd:163,0xA3",
         [](D&) { return D::ClassCommandText(2, 0xA3, 0x10); }},
        {2, 25, 0x06FF61, "25:eDALI:RX", "0x06FF61", "eDBroadcast",
         [](D& d) { return d.ExtendedCommandText(6, 0x61, 1); }},
        {2, 25, 0x06FD61, "25:eDALI:RX", "0x06FD61", "eDBroadcast not addressed",
         [](D& d) { return d.ExtendedCommandText(6, 0x61, 1); }},
        // Bit 24 of a received frame stays in the class.
        {2, 25, 0x1030120, "25:eDALI:RX", "0x030120", "eDL:1",
         [](D& d) { return d.ExtendedCommandText(0x103, 0x20, 1); }},
        {1, 32, 0x12345678, "32:????:TX", "0x12345678", "????", Text("????")},
        {7, 8, 1, "8:Answer:????", "0x01", "Slave", Text("Value:1,0x01")},
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 value 0x%2").arg(c.Kind).arg(c.Value, 0, 16).toStdString());
        // Decoding changes the context, so the expected description comes from a second converter.
        // Both are new for each case and share nothing with the row before.
        TDaliConverter decoded(127), reference(127);
        const TMonitorRow row = decoded.DecodeMonitorFrame(c.Direction, c.Kind, c.Value);
        EXPECT_EQ(row.Texts[TMonitorRow::Type], c.Type);
        EXPECT_EQ(row.Texts[TMonitorRow::Data], c.Data);
        EXPECT_EQ(row.Texts[TMonitorRow::Address], c.Address);
        EXPECT_EQ(row.Texts[TMonitorRow::Description], c.Description(reference));
        if (c.InstanceTypeAfter != -2) {
            EXPECT_EQ(decoded.lastInstanceType, c.InstanceTypeAfter);
        }
    }
    QLocale::setDefault(QLocale::system());
}

TEST(MonitorRows, ContextResetsOfEachKind)
{
    struct TCase {
        uint16_t Kind;
        uint32_t Value;
        int32_t CommandAfter, FrameAfter;
    };
    // The 16-bit row uses 0xA3 because 0xC1, ENABLE DEVICE TYPE, would set lastCommand again after
    // the clearing.
    const TCase cases[] = {
        {8, 0x12, 6, 0x1234},              // an answer leaves the context alone
        {16, 0xA300, 0xFFFF, -1},          // a special command clears both first
        {24, 0xC10000, 6, 0x1234},         // a 24-bit special command leaves both
        {24, 0xE11234, 0xFFFF, -1},        // every other 24-bit row clears both
        {25, 0xFF0000, 6, 0x1234},         // class above 7: nothing decoded, nothing touched
        {25, 0x02A310, 0xFFFF, -1},        // a class special command clears both
        {32, 0, 6, 0x1234},                // an unknown kind touches nothing
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        TDaliConverter dali(127);
        // Neither 6 nor 0x1234 is a reset value, so a context left alone can be told from one that
        // was cleared to 0xFFFF and -1.
        dali.lastCommand = 6;
        dali.lastFrame = 0x1234;
        dali.DecodeMonitorFrame(2, c.Kind, c.Value);
        EXPECT_EQ(dali.lastCommand, c.CommandAfter);
        EXPECT_EQ(dali.lastFrame, c.FrameAfter);
    }
}

TEST(MonitorRows, GapUsesTheUsersDecimalSeparator)
{
    const std::pair<QLocale, QString> locales[] = {{QLocale::c(), "."},
                                                  {QLocale(QLocale::German, QLocale::Germany), ","}};
    for (const auto& [locale, separator] : locales) {
        QLocale::setDefault(locale);
        // Gaps below 1000 are given in milliseconds, from 1000 on in seconds with three decimals:
        // 70000 becomes 70.000s.
        EXPECT_EQ(MonitorGapText(0), "0ms");
        EXPECT_EQ(MonitorGapText(999), "999ms");
        EXPECT_EQ(MonitorGapText(1000), "1" + separator + "000s");
        EXPECT_EQ(MonitorGapText(70000), "70" + separator + "000s");
        // The largest 32-bit gap must stay positive, and the German locale may change only the
        // decimal separator, without adding one for thousands.
        EXPECT_EQ(MonitorGapText(0xFFFFFFFF), "4294967" + separator + "295s");
    }
    QLocale::setDefault(QLocale::system());
}

TEST(MonitorRows, ExportedTextQuotesEveryField)
{
    TDaliMonitorList list;
    TMonitorRow row;
    // The texts stand in column order, the same as in the header line: type, data, address,
    // description, timestamp, gap.
    row.Texts = {"8:Answer:RX", "0xFE", "Slave", "Value:254,0xFE", "09:05:03 07.03.2026", "12ms"};
    list.InsertTop(row);
    // The header comes first even for a single row. Fields are quoted and split by semicolons, so
    // the comma in Value:254,0xFE stays inside its field.
    EXPECT_EQ(list.ExportLines(),
              QStringList({R"("TYPE";"DATA";"ADDRESS";"DESCRIPTION";"TIMESTAMP";"GAP")",
                           R"("8:Answer:RX";"0xFE";"Slave";"Value:254,0xFE";"09:05:03 07.03.2026";"12ms")"}));
}
