// The KNX Modbus-master gateway's configuration dialogue against the simulated gateway on every
// link: the lines in order, the firmware gate, progress, the trace file, failures, round trips
// and value writes.

#include "knx/Knxfamily.h"
#include "knx/Knxmbmasterconverter.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "knx/Knxasciibench.h"
#include "support/FakeLinkCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

using TBench = TAsciiBench<TKNXMBMASTERConverter>;
// The converter gets this title in MakeBench, and the expected messages below spell the same text
// out, so both have to change together.
constexpr const char* Title = "TULK-KNX-MBMASTER";

// Version is what the simulated gateway reports. The default 1.0.2 makes the dialogue include the
// stop bit step, while 1.0.1 leaves it out. Callers check Open before they use the converter.
std::unique_ptr<TBench> MakeBench(TFakeLink link, const std::string& version = "1.0.2")
{
    return std::make_unique<TBench>(link, TAsciiFamily::KnxMbMaster, 18, version, Title);
}

// Two mapping entries and two poll entries, one of each as new and one with every field set.
void FillTables(TKNXMBMASTERConverter& c)
{
    // The Init calls also raise the entry counts, so they run from 0 upwards before any field is
    // set. Entry 0 keeps its defaults and gives the first AC and APC lines in Records.
    c.InitKnxEntry(0);
    c.InitKnxEntry(1);
    KNXMBMASTERConfigStruct& e = c.KnxEntries[1];
    e.MODBUSUnitID = 3;
    // Registers and poll starts are held from zero and go out that way, so 9 is sent as 9. The
    // page shows them one higher.
    e.MODBUSRegister = 9;
    e.MODBUSDatatype = 8; // FLOAT32
    // A group packs 5, 3 and 8 bits: 31 << 11 is 63488, 7 << 8 is 1792, and with 255 the sum is
    // 65535, the highest group, written 31.7.255.
    e.KNXGroup = (31 << 11) | (7 << 8) | 255;
    e.KNXDatatype = 15;
    e.KNXDirection = 2;
    e.KNXDelta = 0.5;
    e.KNXInterval = 30;
    e.Factor = -12.25;
    c.InitPollEntry(0);
    c.InitPollEntry(1);
    KNXMBMASTERPollConfigStruct& p = c.PollEntries[1];
    p.UnitID = 3;
    p.Trigger = 5;
    p.Command = 8;
    p.Start = 99;
    p.Length = 4;
    p.Timeout = 250;
    p.Repeats = 3;
    p.Pause = 20;
    c.SetMasterAddress(5);
    c.SetModbusParity(2);
    c.SetModbusTwoStopBits(1);
    // A physical address packs 4, 4 and 8 bits, so 0x1101 goes out as 1.1.1. The upload gets it
    // back as a plain decimal number, 4353.
    c.KnxPhysicalAddress = 0x1101;
}

// These lines follow the settings under either firmware version. They still begin with #1 although
// address 5 has been sent, because the gateway takes its new address only at the restart. The
// fields must match FillTables value by value.
const TLines Records = {"#1,AC:0,0,UINT16,0.0.0,BIT,READ-WRITE,0.1,60,1",
                        "#1,AC:3,9,FLOAT32,31.7.255,FLOAT32,WRITE,0.5,30,-12.25",
                        "#1,APC:1,C,3:RMHR,0,1,1000,1,0",
                        "#1,APC:3,KNX,16:WMHR,99,4,250,3,20",
                        "#1,RST",
                        "#1,MBPOLLSTART"};

class KnxMbMasterDialogue : public ::testing::TestWithParam<TFakeLink> {};

} // namespace

// For each firmware version one converter downloads its tables, then a second, fresh one uploads
// from the same simulated gateway. The first converter stays as the reference for the comparison
// at the end.
TEST_P(KnxMbMasterDialogue, DownloadSendsTheLinesInOrderAndUploadReadsThemBack)
{
    struct TCase {
        const char* Version;
        TLines Download;
        TLines Upload;
    };
    // The two cases differ by one line in each direction: 1.0.2 adds SMBSTOP to the download and
    // GMBSTOP to the upload. Everything else keeps its place.
    const TCase cases[] = {
        {"1.0.1", JoinLines({"#BRK", "#BRK", "#1,VER", "#1,SMBADR:5", "#1,SKNXADR:1.1.1", "#1,SMBPAR:ODD", "#1,CC"}, Records),
         {"#5,VER", "#5,GMBPAR", "#5,GKNXADR", "#5,GCS", "#5,RC:1", "#5,RC:2", "#5,GPCS", "#5,RPC:1", "#5,RPC:2"}},
        {"1.0.2", JoinLines({"#BRK", "#BRK", "#1,VER", "#1,SMBADR:5", "#1,SKNXADR:1.1.1", "#1,SMBPAR:ODD", "#1,SMBSTOP:TWO", "#1,CC"}, Records),
         {"#5,VER", "#5,GMBPAR", "#5,GMBSTOP", "#5,GKNXADR", "#5,GCS", "#5,RC:1", "#5,RC:2", "#5,GPCS", "#5,RPC:1", "#5,RPC:2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Version);
        // In force for both directions. Numbers such as 0.5 and -12.25 must still be written and
        // read with a point, because the comma separates the fields of a record.
        TCommaLocale comma;
        auto bench = MakeBench(GetParam(), c.Version);
        ASSERT_TRUE(bench->Open);
        FillTables(bench->Converter);
        bench->Converter.DownloadConfig();
        // The last two lines, RST and MBPOLLSTART, get no reply, so the return of DownloadConfig
        // does not show that the gateway has received them. Settling comes before the lines are
        // read.
        bench->Settle();
        EXPECT_EQ(bench->Sim.Lines(), c.Download);
        EXPECT_TRUE(bench->Sim.Data().Polling);
        // After the opening 0, each table runs from 100 to 1000 in equal shares per record: with
        // two records the middle step is 100 + 900 / 2 = 550. The last 1000 belongs to the success
        // message.
        EXPECT_EQ(bench->Progress, (std::vector<int>{0, 100, 550, 1000, 100, 550, 1000, 1000}));
        EXPECT_EQ(bench->Texts.value(2), "Downloading KNX config data to TULK-KNX-MBMASTER converter ...");
        EXPECT_EQ(bench->Texts.value(4), "Downloading MODBUS poll data to TULK-KNX-MBMASTER converter ...");
        EXPECT_EQ(bench->Texts.value(5), "Downloading MODBUS poll config data to TULK-KNX-MBMASTER converter ...");
        EXPECT_EQ(bench->Texts.last(), "SUCCESS in downloading config to TULK-KNX-MBMASTER converter");
        // Ten reads of 100 ms, two pauses before the tables, the restart and the poll start.
        EXPECT_GE(bench->Clock.SleptMs(), 5000 + 100 + 2 * 50 + 1 + 2 + 100 * (c.Download.size() - 4));

        // Read back into a fresh converter, through the address the device took at its restart.
        bench->Converter.Close();
        // The value 42 was not part of the download, so finding it in the entry later proves that
        // it came from the RC reply, which has one field more than the AC line.
        bench->Sim.Data().UploadValue = 42;
        bench->Sim.Data().Lines.clear();
        TKNXMBMASTERConverter back(18);
        bench->Gateway.Attach(back);
        back.SetUnitAddress(5);
        back.SetTitle(QString::fromLatin1(Title));
        std::vector<int> progress;
        QString last;
        back.OnStatus = [&](TBaseConverter*, const QString& text, int p) { progress.push_back(p); last = text; };
        ASSERT_TRUE(back.Connect());
        // Connecting may report steps of its own. They are dropped so that the list compared below
        // starts with the upload.
        progress.clear();
        back.UploadConfig();
        back.Close();
        EXPECT_EQ(bench->Sim.Lines(), c.Upload);
        EXPECT_EQ(progress, (std::vector<int>{0, 100, 550, 1000, 100, 550, 1000, 1000}));
        EXPECT_EQ(last, "SUCCESS in uploading poll config from TULK-KNX-MBMASTER converter");
        const TKNXMBMASTERConverter& a = bench->Converter;
        ASSERT_EQ(back.KnxEntryCount, 2);
        ASSERT_EQ(back.PollEntryCount, 2);
        // Comparing the wire texts covers the fields a download sends. The comment is not among
        // them, which is why the fresh converter ends up with the default one.
        EXPECT_EQ(TKNXMBMASTERConverter::EntryLine(back.KnxEntries[1]), TKNXMBMASTERConverter::EntryLine(a.KnxEntries[1]));
        EXPECT_EQ(TKNXMBMASTERConverter::EntryLine(back.KnxEntries[0]), TKNXMBMASTERConverter::EntryLine(a.KnxEntries[0]));
        EXPECT_EQ(back.KnxEntries[1].MODBUSUploadValue, 42);
        EXPECT_EQ(back.KnxEntries[1].Comment, "no comment");
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(TKNXMBMASTERConverter::PollLine(back.PollEntries[size_t(j)]),
                      TKNXMBMASTERConverter::PollLine(a.PollEntries[size_t(j)]));
        EXPECT_EQ(back.KnxPhysicalAddress, 0x1101u);
        EXPECT_EQ(back.ModbusParity, 2);
        // Under 1.0.1 the stop bits are neither sent nor asked for, so the fresh converter keeps
        // its 0 although the first one was set to 1.
        EXPECT_EQ(back.ModbusTwoStopBits, std::string(c.Version) == "1.0.2" ? 1 : 0);
    }
}

// Each row scripts the reply to one command on a fresh 1.0.2 gateway and expects the download to
// throw that text and send nothing more.
TEST_P(KnxMbMasterDialogue, EachDownloadStepFailsWithItsTextAndStopsThere)
{
    struct TFailure {
        const char* Command;
        std::optional<std::string> Reply;
        const char* Text;
        size_t LinesSent;
    };
    // LinesSent counts the failing line too: two breaks and VER make 3, the five settings steps
    // bring it to 8, the first AC is 9, and the first APC is 11 because both mapping records went
    // before it. A reply with another unit's prefix, #2,OK, counts as silence. No reply at all is
    // written as nullopt.
    const TFailure failures[] = {
        {"VER", std::nullopt, "TULK-KNX-MBMASTER gives no answer!(3)", 3},
        {"VER", "VERSION 1.0.2", "Cannot read VERSION in TULK-KNX-MBMASTER converter!", 3},
        {"SMBADR", std::nullopt, "TULK-KNX-MBMASTER gives no answer(1)!", 4},
        {"SMBADR", "NOK", "Cannot set MODBUS address in TULK-KNX-MBMASTER converter!", 4},
        {"SKNXADR", std::nullopt, "TULK-KNX-MBMASTER gives no answer(2)!", 5},
        {"SKNXADR", "#2,OK", "TULK-KNX-MBMASTER gives no answer(2)!", 5},
        {"SMBPAR", "ERROR", "Cannot set MODBUS parity in TULK-KNX-MBMASTER converter!", 6},
        {"SMBSTOP", std::nullopt, "TULK-KNX-MBMASTER gives no answer!(3)", 7},
        {"SMBSTOP", "NOK", "Cannot set MODBUS stops in TULK-KNX-MBMASTER converter!", 7},
        {"CC", "ERROR", "Cannot clear config in TULK-KNX-MBMASTER converter!", 8},
        {"CC", std::nullopt, "TULK-KNX-MBMASTER gives no answer!(4)", 8},
        {"AC", "NOK", "Download error record 0 to TULK-KNX-MBMASTER - wrong answer!", 9},
        {"AC", std::nullopt, "Download error record 0 to TULK-KNX-MBMASTER - no answer!", 9},
        {"APC", "NOK", "Download error MODBUS poll record 0 to TULK-KNX-MBMASTER - wrong answer!", 11},
        {"APC", std::nullopt, "Download error MODBUS poll record 0 to TULK-KNX-MBMASTER - no answer!", 11},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(testing::Message() << f.Command << " -> " << f.Reply.value_or("(silence)"));
        auto bench = MakeBench(GetParam());
        ASSERT_TRUE(bench->Open);
        FillTables(bench->Converter);
        // Scripted only after the bench has opened, so opening the link still meets a gateway that
        // answers normally.
        bench->Sim.Script(f.Command, f.Reply);
        ExpectFailureText([&] { bench->Converter.DownloadConfig(); }, f.Text);
        bench->Settle();
        EXPECT_EQ(bench->Sim.Lines().size(), f.LinesSent);
        // The restart follows both tables, so a download that fails at any of these steps must not
        // have reached it.
        EXPECT_EQ(bench->Sim.Data().Resets, 0);
    }
}

// The gateway holds settings and records that differ from those of FillTables, so an upload that
// stored its results step by step would show in the info text. The texts taken before and after
// the failure must be the same.
TEST_P(KnxMbMasterDialogue, AFailedUploadLeavesTheConverterAsItWas)
{
    // A complete mapping record has ten fields and repeats the number asked for, so nine fields or
    // the number 2 in answer to record 1 give a wrong format. Written with a comma, a delta of 0,1
    // shifts the rest: delta reads 0, interval 1, and the last field takes 60,1, which is no
    // number.
    const TScriptedFailure failures[] = {
        {"VER", "VERSION:1.0", "'VERSION:1.0' is not a valid version"},
        {"GMBPAR", "GMBPAR:MARK", "Cannot read MODBUS parity in TULK-KNX-MBMASTER converter!"},
        {"GMBPAR", std::nullopt, "TULK-KNX-MBMASTER gives no answer!(3)"},
        {"GMBSTOP", "GMBSTOP:THREE", "Cannot read MODBUS stopbits in TULK-KNX-MBMASTER converter!"},
        {"GKNXADR", "KNXADR 4353", "Cannot get KNX address in TULK-KNX-MBMASTER converter!"},
        {"GKNXADR", "GKNXADR:1.1.1", "'1.1.1' is not a valid integer value"},
        {"GKNXADR", std::nullopt, "TULK-KNX-MBMASTER gives no answer!"},
        {"GCS", "GCS:x", "'x' is not a valid integer value"},
        {"GCS", "SIZE 2", "Cannot check config size in TULK-KNX-MBMASTER converter!"},
        {"RC", "POLL:R:1=1,C,3:RMHR,0,1,1000,1,0", "Upload error record 0 from TULK-KNX-MBMASTER - wrong answer!"},
        {"RC", "KNX:R:1=0,0,UINT16,0,0.0.0,BIT,READ-WRITE,0.1,60", "Upload error record 0 from TULK-KNX-MBMASTER - wrong format!"},
        {"RC", "KNX:R:2=0,0,UINT16,0,0.0.0,BIT,READ-WRITE,0.1,60,1", "Upload error record 0 from TULK-KNX-MBMASTER - wrong format!"},
        {"RC", "KNX:R:1=0,0,UINT16,0,0.0.0,BIT,READ-WRITE,0,1,60,1", "'60,1' is not a valid floating point value"},
        {"RC", std::nullopt, "Upload error record 0 from TULK-KNX-MBMASTER - no answer!"},
        {"GPCS", "GCS:2", "Cannot check config size in TULK-KNX-MBMASTER converter!"},
        {"GPCS", std::nullopt, "TULK-KNX-MBMASTER gives no answer!"},
        {"RPC", "KNX:R:1=1,C,3:RMHR,0,1,1000,1,0", "Upload error poll record 0 from TULK-KNX-MBMASTER - wrong answer!"},
        {"RPC", "POLL:R:1=1,C,3:RMHR,0,1,1000,1", "Upload error poll record 0 from TULK-KNX-MBMASTER - wrong format!"},
        {"RPC", std::nullopt, "Upload error poll record 0 from TULK-KNX-MBMASTER - no answer!"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(testing::Message() << f.Command << " -> " << f.Reply.value_or("(silence)"));
        auto bench = MakeBench(GetParam());
        ASSERT_TRUE(bench->Open);
        bench->Sim.Data().Records = {"1,4,UINT32,0.0.9,UINT32,READ,1,10,2"};
        bench->Sim.Data().Polls = {"2,C_1S,4:RIR,7,2,500,1,0"};
        bench->Sim.Data().Parity = "EVEN";
        bench->Sim.Data().KnxAddress = 0x2203;
        bench->Sim.Script(f.Command, f.Reply);
        FillTables(bench->Converter);
        const QString before = [&] { QStringList l; bench->Converter.GetInfoText(l); return l.join('\n'); }();
        ExpectFailureText([&] { bench->Converter.UploadConfig(); }, f.Text);
        QStringList after;
        bench->Converter.GetInfoText(after);
        EXPECT_EQ(after.join('\n'), before);
    }
}

TEST_P(KnxMbMasterDialogue, UploadCountsAndCapacity)
{
    {
        // Empty tables on the device empty the converter's tables.
        auto bench = MakeBench(GetParam());
        ASSERT_TRUE(bench->Open);
        FillTables(bench->Converter);
        bench->Converter.UploadConfig();
        EXPECT_EQ(bench->Converter.KnxEntryCount, 0);
        EXPECT_EQ(bench->Converter.PollEntryCount, 0);
        // With no records there are no steps between, so each empty table reports only its
        // starting 100 before the final 1000.
        EXPECT_EQ(bench->Progress, (std::vector<int>{0, 100, 100, 1000}));
    }
    {
        // More than fit: the first 128 of each are read.
        auto bench = MakeBench(GetParam(), "1.0.1");
        ASSERT_TRUE(bench->Open);
        // 130 records are two more than fit. The register equals the index, so entry 127 can be
        // recognised later, and i % 11 keeps the command number between 0 and 10.
        for (int i = 0; i < 130; ++i) {
            bench->Sim.Data().Records.push_back("1," + std::to_string(i) + ",UINT16,0.0.1,BIT,READ,0.1,60,1");
            bench->Sim.Data().Polls.push_back("1,C," + std::to_string(i % 11) + ":X,0,1,1000,1,0");
        }
        // The mapping count is announced as 200 while the poll count stays at the real 130. Both
        // have to be cut to 128 before records are requested.
        bench->Sim.Script("GCS", "GCS:200");
        bench->Converter.UploadConfig();
        EXPECT_EQ(bench->Converter.KnxEntryCount, 128);
        EXPECT_EQ(bench->Converter.PollEntryCount, 128);
        EXPECT_EQ(bench->Converter.KnxEntries[127].MODBUSRegister, 127);
        // Record numbers on the wire start at 1, so entry 127 is asked for as 128, and nothing may
        // follow it.
        EXPECT_EQ(bench->Sim.Lines().back(), "#1,RPC:128");
        EXPECT_EQ(std::count(bench->Sim.Lines().begin(), bench->Sim.Lines().end(), "#1,RC:128"), 1);
    }
}

TEST_P(KnxMbMasterDialogue, TheTraceFileHoldsEveryDownloadLineAndTheUploadsFramingLines)
{
    // Declared before the bench, so it is in place when the converter starts and outlives it.
    TTraceDirectory directory;
    auto bench = MakeBench(GetParam());
    ASSERT_TRUE(bench->Open);
    // A gateway that does not poll leaves the break unanswered.
    bench->Sim.Data().Polling = false;
    bench->Converter.InitKnxEntry(0);
    bench->Converter.InitPollEntry(0);
    // Address 1 keeps the converter and the restarted gateway on the same address, so the same
    // converter can upload straight after its download.
    bench->Converter.SetMasterAddress(1);
    bench->Converter.DownloadConfig();
    bench->Converter.UploadConfig();
    // The empty text is the unanswered read after the two breaks. RST and MBPOLLSTART have no
    // reply line because none is awaited. The file holds a backslash and an r in place of the
    // carriage return, hence the doubled backslash here.
    const QStringList expected = {
        "#BRK\\r", "#BRK\\r", "", "#1,VER\\r", "VERSION:1.0.2", "#1,SMBADR:1\\r", "OK", "#1,SKNXADR:15.15.255\\r", "OK",
        "#1,SMBPAR:NONE\\r", "OK", "#1,SMBSTOP:ONE\\r", "OK", "#1,CC\\r", "OK",
        "#1,AC:0,0,UINT16,0.0.0,BIT,READ-WRITE,0.1,60,1\\r", "OK", "#1,APC:1,C,3:RMHR,0,1,1000,1,0\\r", "OK",
        "#1,RST\\r", "#1,MBPOLLSTART\\r",
        // The upload: the version and the framing steps only.
        "#1,VER\\r", "VERSION:1.0.2", "#1,GMBPAR\\r", "GMBPAR:NONE", "#1,GMBSTOP\\r", "GMBSTOP:ONE",
    };
    EXPECT_EQ(TTraceDirectory::Texts(KnxMbMasterTraceModule), expected);
}

TEST_P(KnxMbMasterDialogue, ARoundTripUnderTheOlderBuild)
{
    // Set before either converter exists, so the download and the upload both run under this
    // edition.
    TScopedEdition older(Edition2020());
    auto bench = MakeBench(GetParam());
    ASSERT_TRUE(bench->Open);
    FillTables(bench->Converter);
    bench->Converter.DownloadConfig();
    bench->Converter.Close();
    TKNXMBMASTERConverter back(18);
    bench->Gateway.Attach(back);
    back.SetUnitAddress(5);
    ASSERT_TRUE(back.Open(false));
    back.UploadConfig();
    back.Close();
    ASSERT_EQ(back.KnxEntryCount, 2);
    ASSERT_EQ(back.PollEntryCount, 2);
    EXPECT_EQ(TKNXMBMASTERConverter::EntryLine(back.KnxEntries[1]), TKNXMBMASTERConverter::EntryLine(bench->Converter.KnxEntries[1]));
    EXPECT_EQ(TKNXMBMASTERConverter::PollLine(back.PollEntries[1]), TKNXMBMASTERConverter::PollLine(bench->Converter.PollEntries[1]));
}

// Tests defined further down with the same fixture also run on every link, since GoogleTest
// combines tests and parameters when the program starts and not at this line.
INSTANTIATE_TEST_SUITE_P(Links, KnxMbMasterDialogue, EveryFakeLink, FakeLinkCaseName);

// ---- value writes ----------------------------------------------------------------------------

TEST_P(KnxMbMasterDialogue, ValueWritesLandInTheGatewaysOwnRegisters)
{
    // Value writes use Modbus functions and not the text dialogue, so this test sets up clock,
    // gateway and converter itself and looks at registers instead of lines.
    TFakeClock clock;
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetModel(18);
    TKNXMBMASTERConverter c(18);
    gateway.Attach(c);
    for (int i = 0; i < 6; ++i)
        c.InitKnxEntry(i);
    c.KnxEntries[0].MODBUSRegister = 9;  // UINT16
    c.KnxEntries[0].MODBUSUnitID = 7;    // the slave plays no part
    c.KnxEntries[1].MODBUSRegister = 20;
    c.KnxEntries[1].MODBUSDatatype = 9;  // FLOAT32R
    c.KnxEntries[2].MODBUSRegister = 30;
    c.KnxEntries[2].MODBUSDatatype = 11; // DOUBLE64R
    c.KnxEntries[3].KNXDirection = 1;    // READ
    c.KnxEntries[4].MODBUSDatatype = 1;  // BIT
    c.KnxEntries[5].MODBUSDatatype = 13; // ASCII

    // Drops earlier requests so that the function codes checked below come from the three writes
    // alone.
    gateway.ClearRequests();
    EXPECT_EQ(c.WriteEntryValue(0, "0x10"), 0);
    EXPECT_EQ(c.WriteEntryValue(1, "1.5"), 0);
    EXPECT_EQ(c.WriteEntryValue(2, "1"), 0);
    EXPECT_EQ(gateway.Unit().Registers(9, 1), (std::vector<uint16_t>{0x0010}));
    // 1.5 as a 32-bit float is 0x3FC00000, and this datatype puts the low word first. In the same
    // way the double 1.0, 0x3FF0000000000000, ends with 0x3FF0 in its fourth register.
    EXPECT_EQ(gateway.Unit().Registers(20, 2), (std::vector<uint16_t>{0x0000, 0x3FC0}));
    EXPECT_EQ(gateway.Unit().Registers(30, 4), (std::vector<uint16_t>{0, 0, 0, 0x3FF0}));
    // One register is written with function 6, several with function 16. The link is closed again
    // afterwards, since each write opens it for itself.
    EXPECT_EQ(WriteFunctions(gateway), (std::vector<int>{6, 16, 16}));
    EXPECT_FALSE(c.IsOpen());

    gateway.Unit().ClearWrites();
    // Six entries exist, so index 6 is out of range and gives -1. A READ entry gives -2, and
    // datatypes that cannot be written here, BIT and ASCII, give -3. A text that does not fit the
    // datatype throws instead, before anything is sent.
    EXPECT_EQ(c.WriteEntryValue(6, "1"), -1);
    EXPECT_EQ(c.WriteEntryValue(3, "1"), -2);
    EXPECT_EQ(c.WriteEntryValue(4, "1"), -3);
    EXPECT_EQ(c.WriteEntryValue(5, "1"), -3);
    EXPECT_THROW(c.WriteEntryValue(0, "70000"), Exception);
    EXPECT_THROW(c.WriteEntryValue(1, "1,5"), Exception);
    EXPECT_TRUE(gateway.Unit().Writes().empty());

    TDeafToWrites& deaf = gateway.Unit().AddBehaviour<TDeafToWrites>();
    c.SetFrameTimeout(200);
    c.ReadRetries = 1;
    try {
        c.WriteEntryValue(0, "1");
        ADD_FAILURE() << "the write went through";
    } catch (const std::exception& e) {
        // The message counts registers from 1, so register 9 is reported as 10.
        EXPECT_EQ(ExceptionText(e), "Could not write to register 10!");
    }
    EXPECT_FALSE(c.IsOpen());
    // The same converter must work again after the failure, without being set up anew.
    deaf.Deaf = false;
    EXPECT_EQ(c.WriteEntryValue(0, "7"), 0);
    EXPECT_EQ(gateway.Unit().Registers(9, 1), (std::vector<uint16_t>{7}));
}
