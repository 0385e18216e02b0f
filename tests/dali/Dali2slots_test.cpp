// The DALI-2 gateway's device-type slots: the slot lines from the catalogue, the write and the
// read over the ASCII channel (Modbus TCP tunnel and a pty), and every answer that fails them.
#include <gtest/gtest.h>

#include "dali/Dali2slots.h"
#include "platform/Exception.h"
#include "support/FakeClock.h"
#include "Dali2line.h"
#include "support/FakeLinkCases.h"

#include <QFile>

namespace {

const QString CommunicationError = QStringLiteral("Error in communication with DALI gateway");
const QString Writing = QStringLiteral("Write DALI 2.0 device types to DALI gateway...");
// What an unknown device is written as: key 0 and one field of all ones, two fields in place of
// the nine that a catalogue entry gives.
const std::string Empty = "0x00000000,0xFFFFFFFF";

class Dali2Slots : public ::testing::TestWithParam<TFakeLink> {};

// Leaves out the slot reads (RD20D), which the opening also sends, so that a test can compare the
// command's own lines exactly. A line that contains VERSION is kept in either case.
std::vector<std::string> Lines(const TDali2Line& line)
{
    std::vector<std::string> lines;
    for (const std::string& l : line.Bus.AsciiLines())
        if (l.find("RD20D") == std::string::npos || l.find("VERSION") != std::string::npos)
            lines.push_back(l);
    return lines;
}

} // namespace

TEST(Dali2SlotLines, FromTheCatalogueEntry)
{
    // A slot line is the key followed by four pairs of lower and upper limit, one pair for each
    // index 0 to 3. "INR1:0 A 1...2 x" therefore fills the second pair with 1 and 2, and pairs
    // without a parameter stay zero.
    TDali20DevicesData catalogue(10);
    auto entry = [&](int32_t key, const QStringList& parameters) {
        TDali20DeviceData* e = catalogue.Add(key, "M", "P", "1", "2", "1.0", "I", int(parameters.size()));
        for (int i = 0; i < parameters.size(); ++i)
            TDali20DevicesData::SetParameter(e, i, parameters[i]);
        return e;
    };
    EXPECT_EQ(Dali2SlotArgument(nullptr), QString::fromStdString(Empty));
    // Index 5 only: the key and eight zero fields.
    EXPECT_EQ(Dali2SlotArgument(entry(0x12345, {"INR5:0 Level 0...100 %"})),
              "0x00012345,0x00000000,0x00000000,0x00000000,0x00000000,0x00000000,0x00000000,0x00000000,0x00000000");
    // Type 4 at position 1, then type 0 with the same index at position 2: the later one wins;
    // -40 goes out as its two's complement.
    EXPECT_EQ(Dali2SlotArgument(entry(0x7F, {"INR0:4 Lux 10...20 lx", "INR0:0 Temp -40...85 C", "INR3:2 Pos 1...9 mm"})),
              "0x0000007F,0xFFFFFFD8,0x00000055,0x00000000,0x00000000,0x00000000,0x00000000,0x00000001,0x00000009");
    // A type 4 parameter past position 1 and a malformed one are not taken.
    EXPECT_EQ(Dali2SlotArgument(entry(1, {"junk", "INR1:0 A 1...2 x", "INR2:4 B 3...4 y"})),
              "0x00000001,0x00000000,0x00000000,0x00000001,0x00000002,0x00000000,0x00000000,0x00000000,0x00000000");
}

TEST(Dali2SlotReplies, ParsedAsTheGatewaySendsThem)
{
    using R = TDali2SlotReply;
    // The answer must name the unit and the slot that were asked, here 1 and 3. The key needs 0x
    // and at least one digit, and the fields after it are checked too, although only the key is
    // returned: "0x1,zz" is BadValue.
    const struct {
        const char* Answer;
        R::TKind Kind;
        uint32_t Key;
    } cases[] = {
        {"#1,D20DEVICE:I:3=0x12345", R::Key, 0x12345},
        {"#1,D20DEVICE:I:3=0x1,0x2,0xFFFFFFD8", R::Key, 1},
        {"#1,ERR:NO DALI20 DEVICE DATA", R::NoDeviceData, 0},
        {"#1,D20DEVICE:I:4=0x1", R::WrongAnswer, 0},
        {"#2,D20DEVICE:I:3=0x1", R::WrongAnswer, 0},
        {"#1,D20DEVICE:I:3=12", R::BadKey, 0},
        {"#1,D20DEVICE:I:3=0x", R::BadKey, 0},
        {"#1,D20DEVICE:I:3=0x1,zz", R::BadValue, 0},
    };
    for (const auto& c : cases) {
        const TDali2SlotReply reply = ParseDali2SlotReply(c.Answer, 1, 3);
        EXPECT_EQ(reply.Kind, c.Kind) << c.Answer;
        // KeyValue is compared only when a key was found; the zeros in the other rows are fillers.
        if (c.Kind == R::Key) {
            EXPECT_EQ(reply.KeyValue, c.Key) << c.Answer;
        }
    }
}

TEST_P(Dali2Slots, AllUnknownWritesTheClearLineAndEightEmptySlots)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    TDali2SlotIndexes unknown;
    unknown.fill(0);   // an empty catalogue: index 0 is "Unknown device"
    WriteDali2Slots(line.Converter, unknown);
    // VERSION belongs to the opening. The clear command must come before the first slot line, and
    // unknown slots are written out, not skipped.
    std::vector<std::string> expected{"#1,VERSION", "#1,CD20D"};
    for (int slot = 1; slot <= 8; ++slot)
        expected.push_back("#1,AD20D:" + Empty);
    EXPECT_EQ(Lines(line), expected);
    EXPECT_EQ(line.Bus.DeviceTypeTable(), std::vector<std::string>(8, Empty));
    // The first 0 is reported before the slots, then slot n reports (n - 1) * 1000 / 7 in whole
    // numbers: slot 2 gives 142, slot 3 gives 285 and slot 8 gives 1000.
    EXPECT_EQ(line.Progress(Writing), (std::vector<int>{0, 0, 142, 285, 428, 571, 714, 857, 1000}));
    EXPECT_EQ(line.LastStatus(),
              std::make_pair(QStringLiteral("Writing DALI 2.0 device types to DALI gateway was successfull!"), 1000));
    EXPECT_FALSE(line.Converter.IsOpen());
    // Ten exchanges with their 100 ms each, beyond the opening's eight slot reads.
    EXPECT_GE(clock.SleptMs(), 18 * 100);

    // The trace has each line and answer, control characters escaped.
    QFile trace(QDir::current().entryList({"TULK_DALI_LOG_*"}).value(0));
    // The fixture has made its own temporary folder the current one, so the trace found is this
    // test's. Without a trace file the name is empty, the open fails and the test stops here.
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(trace.readAll());
    EXPECT_TRUE(text.contains("#1,CD20D\\r")) << text.toStdString();
    // The gateway's answer to a slot line repeats the slot number, so this is the answer to the
    // eighth and last one.
    EXPECT_TRUE(text.contains(":#1,OK:8"));
}

TEST_P(Dali2Slots, WrittenEntriesReadBackAsTheirCatalogueIndexes)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    line.AddEntry(0x100, {"INR0:4 Lux 10...2000 lx"});
    line.AddEntry(0x200, {"INR1:0 Temp -40...85 C"});
    // An index is the position in the catalogue, and the entry count, here 2, means unknown. Slot
    // 1 gets key 0x200, slot 3 gets key 0x100, and the others get the empty line.
    const TDali2SlotIndexes written{1, 2, 0, 2, 2, 2, 2, 2};   // 2 = "Unknown device"
    WriteDali2Slots(line.Converter, written);
    const auto table = line.Bus.DeviceTypeTable();
    ASSERT_EQ(table.size(), 8u);
    EXPECT_EQ(table[0], "0x00000200,0x00000000,0x00000000,0xFFFFFFD8,0x00000055,0x00000000,0x00000000,0x00000000,0x00000000");
    EXPECT_EQ(table[2], "0x00000100,0x0000000A,0x000007D0,0x00000000,0x00000000,0x00000000,0x00000000,0x00000000,0x00000000");
    EXPECT_EQ(table[1], Empty);

    // Drops the statuses of the write, so that the checks below see only those of the read.
    line.Statuses.clear();
    EXPECT_EQ(ReadDali2Slots(line.Converter), written);
    // There is one 0 here where the write has two, because reading has no step before its first
    // slot.
    EXPECT_EQ(line.Progress(QStringLiteral("Read DALI 2.0 device types from DALI gateway...")),
              (std::vector<int>{0, 142, 285, 428, 571, 714, 857, 1000}));
    EXPECT_EQ(line.LastStatus(),
              std::make_pair(QStringLiteral("Reading DALI 2.0 device types from DALI gateway was sucessful!"), 1000));
    EXPECT_FALSE(line.Converter.IsOpen());
}

TEST_P(Dali2Slots, ReadAnswers)
{
    const struct {
        const char* Name;
        std::string Reply3;           // slot 3's answer
        bool Fails;
        int Slot3;                    // with the catalogue 0x12345 at 0, 0x99 at 1, 2 unknown
    } cases[] = {
        {"key found", "#1,D20DEVICE:I:3=0x12345", false, 0},
        {"key unknown", "#1,D20DEVICE:I:3=0x00000777,0x1", false, 2},
        {"no data", "#1,ERR:NO DALI20 DEVICE DATA", false, 2},
        {"wrong slot", "#1,D20DEVICE:I:4=0x12345", true, 2},
        {"not hex", "#1,D20DEVICE:I:3=0x12345,0xZZ", true, 2},
        {"other error", "#1,ERR:BUSY", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDali2Line line(GetParam());
        TFakeClock clock;
        line.AddEntry(0x12345, {});
        line.AddEntry(0x99, {});
        // Slot 1 holds a known key, which shows what happens to slots already read when slot 3
        // fails.
        line.Bus.SetDeviceTypeReply(1, "#1,D20DEVICE:I:1=0x99");
        // The opening reads the slots too: the second script answers the command's own read.
        line.Bus.ScriptAsciiReply("RD20D:3", "#1,ERR:NO DALI20 DEVICE DATA");
        line.Bus.ScriptAsciiReply("RD20D:3", c.Reply3);
        const TDali2SlotIndexes read = ReadDali2Slots(line.Converter);
        if (c.Fails) {
            // One bad answer discards the whole result: slot 1 had already given index 1 but comes
            // back as 2, unknown, like the rest.
            EXPECT_EQ(read, (TDali2SlotIndexes{2, 2, 2, 2, 2, 2, 2, 2}));
            EXPECT_EQ(line.LastStatus(), std::make_pair(CommunicationError, 1000));
        } else {
            // A key that is not in the catalogue and a slot without data both count as unknown,
            // not as errors. The slots not set up here are empty and give 2 as well.
            EXPECT_EQ(read, (TDali2SlotIndexes{1, 2, c.Slot3, 2, 2, 2, 2, 2}));
        }
        EXPECT_FALSE(line.Converter.IsOpen());
    }
}

TEST_P(Dali2Slots, WrongAnswersStopTheWrite)
{
    // Answers must match exactly, so even a trailing blank fails. A failed clear stops the write
    // before any slot line, and a wrong first slot answer, such as OK:2 where OK:1 is due, stops
    // it after that one line.
    const struct {
        const char* Name;
        const char* Command;
        std::string Reply;
        size_t SlotsWritten;   // AD20D lines that reached the gateway
    } cases[] = {
        {"clear answer padded", "CD20D", "#1,OK ", 0},
        {"clear answer missing", "CD20D", "", 0},
        {"clear answer other unit", "CD20D", "#2,OK", 0},
        {"slot answer numbered wrong", "AD20D", "#1,OK:2", 1},
        {"slot answer refused", "AD20D", "#1,ERR\x01", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDali2Line line(GetParam());
        TFakeClock clock;
        line.Bus.ScriptAsciiReply(c.Command, c.Reply);
        WriteDali2Slots(line.Converter, TDali2SlotIndexes{0, 0, 0, 0, 0, 0, 0, 0});
        size_t added = 0;
        // Counts the lines sent, whether or not they were accepted, so the refused slot line is
        // included.
        for (const std::string& l : line.Bus.AsciiLines())
            added += l.find("AD20D") != std::string::npos;
        EXPECT_EQ(added, c.SlotsWritten);
        EXPECT_EQ(line.LastStatus(), std::make_pair(CommunicationError, 1000));
        EXPECT_FALSE(line.Converter.IsOpen());
    }

    // A list without a selection fails at its slot.
    TDali2Line line(GetParam());
    TFakeClock clock;
    WriteDali2Slots(line.Converter, TDali2SlotIndexes{0, 0, -1, 0, 0, 0, 0, 0});
    // Slots 1 and 2 were written before the missing selection at slot 3 was met, and they stay in
    // the gateway; nothing is rolled back.
    EXPECT_EQ(line.Bus.DeviceTypeTable().size(), 2u);
    EXPECT_EQ(line.LastStatus(), std::make_pair(CommunicationError, 1000));
}

// Runs each Dali2Slots test once per link, so both transports must give the same lines, results
// and statuses.
INSTANTIATE_TEST_SUITE_P(Links, Dali2Slots, ::testing::Values(TFakeLink::ModbusTcp, TFakeLink::Rtu), FakeLinkCaseName);
