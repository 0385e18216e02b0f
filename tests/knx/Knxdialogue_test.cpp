// The KNX gateway's configuration dialogue against the simulated gateway on every link: the
// lines in order, the model gates, the prefix around SMBADR, progress, failures and round trips.

#include "comm/Asciidialogue.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxasciibench.h"
#include "knx/Knxmbmasterconverter.h"
#include "platform/Exception.h"
#include "support/FakeAsciiGateway.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/FakeLinkCases.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <atomic>

#include <string>
#include <vector>

namespace {

// A gateway with the simulated KNX device at unit 1, also reachable as unit 5 (the address the
// tests download), and a converter of the type attached and open.
struct TKnxBench {
    // Members initialise in declaration order, which this list relies on: Gateway exists before
    // Sim refers into its unit, and Converter comes after both.
    TKnxBench(TFakeLink link, int16_t typeCode, const std::string& version = "1.0.2")
        : Gateway(link), Sim(Gateway.Unit().AddBehaviour<TFakeAsciiGateway>(TAsciiFamily::Knx)),
          Converter(typeCode)
    {
        Gateway.Unit(5).AddBehaviour<TFakeAsciiGateway>(Sim);
        // The model, version and address behaviour are set before the converter is opened, so that
        // whatever it asks from then on is answered as the case's device.
        Sim.Data().Version = version;
        // The newer models take a new Modbus address when they restart.
        Sim.Data().AddressAtRestart = typeCode >= 111;
        Gateway.Unit().SetModel(typeCode);
        Gateway.Attach(Converter);
        Converter.SetTitle(QStringLiteral("TULK-KNX"));
        // Silent steps are part of the cases: their wait for a reply stays short.
        Converter.SetFrameTimeout(300);
        Converter.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            Progress.push_back(progress);
            LastText = text;
        };
        // The result is only stored, because gtest's ASSERT macros cannot be used in a
        // constructor; tests check Open themselves. Reports made while opening are then dropped,
        // so Progress starts with the dialogue under test.
        Open = Converter.Open(false);
        Progress.clear();
    }
    // The device has taken every line sent so far: a Modbus request behind them got its answer.
    void Settle() { Converter.ReadHoldingRegisters(0, 1); }
    // Closing happens here while all members are alive. Progress and LastText are destroyed before
    // Converter, and OnStatus writes into both.
    ~TKnxBench() { Converter.Close(); }

    // Declared first, so the clock is in place before the gateway and converter are built and goes
    // away after them.
    TFakeClock Clock;
    TFakeGateway Gateway;
    TFakeAsciiGateway& Sim;
    TKNXConverter Converter;
    std::vector<int> Progress;
    QString LastText;
    bool Open = false;
};

// Sets three entries that differ in every field the AC lines carry. Entry 0 keeps the defaults of
// InitEntry and has to come out as "1,UINT16,0,0.0.0,BIT,READ-WRITE,1".
void FillThreeEntries(TKNXConverter& c)
{
    // All three are created before any type changes. Entry 1 thereby gets register 1 and group
    // 0.0.1, which the device sees as "2" and "0.0.1": registers count from 0 here and from 1 in
    // the lines.
    for (int i = 0; i < 3; ++i)
        c.InitEntry(i);
    c.Entries[1].MODBUSDatatype = 8; // FLOAT32R
    c.Entries[1].MODBUSInterval = 60;
    c.Entries[1].KNXDatatype = 15;
    c.Entries[1].KNXDirection = 1;
    // 0.5 and -12.25 are exact in binary, so the round trip can compare factors with plain
    // equality.
    c.Entries[1].Factor = 0.5;
    c.Entries[2].MODBUSRegister = 9;
    // Main group in five bits, middle group in three, subgroup in eight: the result is 0xFFFF,
    // sent as 31.7.255.
    c.Entries[2].KNXGroup = (31 << 11) | (7 << 8) | 255;
    c.Entries[2].KNXDirection = 2;
    c.Entries[2].Factor = -12.25;
    c.ModbusAddress = 5;
    c.SetModbusBaudrate(19200);
    // Parity 2 goes out as ODD, and the stop bit flag 1 below as TWO.
    c.SetModbusParity(2);
    c.SetModbusTwoStopBits(1);
    // Four bits of area, four of line and eight of device: 0x1101 is sent as 1.1.1.
    c.KnxPhysicalAddress = 0x1101;
}

// One model and firmware version with the complete list of lines a download must send, address
// prefix included.
struct TDownloadCase {
    int16_t TypeCode;
    const char* Version;
    TLines Lines;
};

// The tail for models that answer under the new address as soon as SMBADR is acknowledged. It must
// stand above DownloadCases, which copies it during start-up in order of definition.
const TLines Entries5 = {"#5,AC:1,UINT16,0,0.0.0,BIT,READ-WRITE,1", "#5,AC:2,FLOAT32R,60,0.0.1,FLOAT32,READ,0.5",
                         "#5,AC:10,UINT16,0,31.7.255,BIT,WRITE,-12.25", "#5,RST"};
// The same tail for types 111 and 112, which keep address 1 until they restart, so even RST is
// still sent to #1.
const TLines Entries1 = {"#1,AC:1,UINT16,0,0.0.0,BIT,READ-WRITE,1", "#1,AC:2,FLOAT32R,60,0.0.1,FLOAT32,READ,0.5",
                         "#1,AC:10,UINT16,0,31.7.255,BIT,WRITE,-12.25", "#1,RST"};

// Takes the head by value, so the shared tails stay unchanged and can be used for several cases.
TLines Join(TLines head, const TLines& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The rows pin down the gates. Type 17 gets SMBPAR and SMBSTOP at 1.0.2 but not at 1.0.1, type 66
// gets neither even at 2.0.0, and types 111 and 112 get both at 1.0.0 and are the only ones here
// sent SMBBAUD.
const TDownloadCase DownloadCases[] = {
    {16, "1.0.2", Join({"#1,VER", "#1,SMBADR:5", "#5,SMBPAR:ODD", "#5,SMBSTOP:TWO", "#5,SKNXADR:1.1.1", "#5,CC"}, Entries5)},
    {17, "1.0.1", Join({"#1,VER", "#1,SMBADR:5", "#5,SKNXADR:1.1.1", "#5,CC"}, Entries5)},
    {17, "1.0.2", Join({"#1,VER", "#1,SMBADR:5", "#5,SMBPAR:ODD", "#5,SMBSTOP:TWO", "#5,SKNXADR:1.1.1", "#5,CC"}, Entries5)},
    {66, "2.0.0", Join({"#1,VER", "#1,SMBADR:5", "#5,SKNXADR:1.1.1", "#5,CC"}, Entries5)},
    {111, "1.0.0", Join({"#1,VER", "#1,SMBADR:5", "#1,SMBBAUD:19200", "#1,SMBPAR:ODD", "#1,SMBSTOP:TWO", "#1,SKNXADR:1.1.1", "#1,CC"}, Entries1)},
    {112, "1.0.0", Join({"#1,VER", "#1,SMBADR:5", "#1,SMBBAUD:19200", "#1,SMBPAR:ODD", "#1,SMBSTOP:TWO", "#1,SKNXADR:1.1.1", "#1,CC"}, Entries1)},
};

class KnxDialogue : public ::testing::TestWithParam<TFakeLink> {};

} // namespace

TEST_P(KnxDialogue, DownloadSendsEachModelsLinesInOrderAndUploadReadsThemBack)
{
    for (const TDownloadCase& c : DownloadCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.TypeCode << " version " << c.Version);
        // The factors must go out with a decimal point under this locale too, since a comma
        // already separates the fields of an AC line.
        TCommaLocale comma;
        TKnxBench bench(GetParam(), c.TypeCode, c.Version);
        ASSERT_TRUE(bench.Open);
        FillThreeEntries(bench.Converter);
        bench.Converter.DownloadConfig();
        bench.Settle();
        EXPECT_EQ(bench.Sim.Lines(), c.Lines);
        // 0 at the start, 100 when the settings are through, then 100 + 900 * n / 3 after each of
        // the three entries, giving 400, 700 and 1000. The last 1000 belongs to the success text.
        EXPECT_EQ(bench.Progress, (std::vector<int>{0, 100, 400, 700, 1000, 1000}));
        EXPECT_EQ(bench.LastText, "SUCCESS in downloading config to TULK-KNX converter");
        // A lower bound on the waits, counted by the fake clock: longer waits pass, but dropping
        // one the device needs would fall below it. Types 111 and up need 1200 ms more.
        EXPECT_EQ(bench.Clock.SleptMs() >= (c.TypeCode >= 111 ? 8650 : 7450), true);

        // Read back into a fresh converter, through the address the device now has.
        bench.Converter.Close();
        TKNXConverter back(c.TypeCode);
        bench.Gateway.Attach(back);
        // All models answer at 5 by now, the newer ones because the RST at the end of the download
        // made them take the address.
        back.SetUnitAddress(5);
        back.SetTitle(QStringLiteral("TULK-KNX"));
        ASSERT_TRUE(back.Connect());
        back.UploadConfig();
        back.Close();
        EXPECT_EQ(back.EntryCount, 3);
        for (int i = 0; i < 3; ++i) {
            const KNXConfigStruct& a = bench.Converter.Entries[size_t(i)];
            const KNXConfigStruct& b = back.Entries[size_t(i)];
            EXPECT_EQ(b.MODBUSRegister, a.MODBUSRegister);
            EXPECT_EQ(b.MODBUSDatatype, a.MODBUSDatatype);
            EXPECT_EQ(b.MODBUSInterval, a.MODBUSInterval);
            EXPECT_EQ(b.KNXGroup, a.KNXGroup);
            EXPECT_EQ(b.KNXDatatype, a.KNXDatatype);
            EXPECT_EQ(b.KNXDirection, a.KNXDirection);
            EXPECT_EQ(b.Factor, a.Factor);
        }
        EXPECT_EQ(back.KnxPhysicalAddress, 0x1101);
        // Address and baud rate are compared only for the models that are asked for them during an
        // upload.
        if (c.TypeCode >= 111) {
            EXPECT_EQ(back.ModbusAddress, 5);
            EXPECT_EQ(back.ModbusBaudrate, 19200u);
        }
        // True for types 16 and 17 at 1.0.2 and for 111 and 112. For 17 at 1.0.1 and for 66 the
        // fresh converter must still hold parity 0 and stop bits 0, as neither is read.
        const bool framing = c.TypeCode >= 111 || (c.TypeCode != 66 && std::string(c.Version) == "1.0.2");
        EXPECT_EQ(back.ModbusParity, framing ? 2 : 0);
        EXPECT_EQ(back.ModbusTwoStopBits, framing ? 1 : 0);
    }
}

TEST_P(KnxDialogue, EachDownloadStepFailsWithItsTextAndStopsThere)
{
    // A Reply of nullopt makes the device stay silent; any other text is sent in place of the
    // normal answer.
    struct TFailure {
        const char* Command;
        std::optional<std::string> Reply;
        const char* Text;
        size_t LinesSent; // type 111, 3 entries
    };
    // LinesSent follows the order for type 111: VER 1, SMBADR 2, SMBBAUD 3, SMBPAR 4, SMBSTOP 5,
    // SKNXADR 6, CC 7 and the first AC 8. "#7,OK" comes from another address and so counts as no
    // answer, while BOOKED merely contains the letters OK and counts as a refusal.
    const TFailure failures[] = {
        {"VER", std::nullopt, "TULK-KNX gives no answer!(3)", 1},
        {"VER", "OK", "Cannot read VERSION in TULK-KNX converter!", 1},
        {"SMBADR", "NOK", "Cannot set MODBUS address in TULK-KNX converter!", 2},
        {"SMBADR", "#7,OK", "TULK-KNX gives no answer!", 2},
        {"SMBBAUD", std::nullopt, "TULK-KNX gives no answer!", 3},
        {"SMBPAR", "ERROR", "Cannot set MODBUS parity in TULK-KNX converter!", 4},
        {"SMBSTOP", "BOOKED", "Cannot set MODBUS stops in TULK-KNX converter!", 5},
        {"SMBSTOP", std::nullopt, "TULK-KNX gives no answer!(3)", 5},
        {"SKNXADR", "NOK", "Cannot set KNX address in TULK-KNX converter!", 6},
        {"CC", "NOK", "Cannot clear config in TULK-KNX converter!", 7},
        {"AC", "NOK", "Download error record 0 to TULK-KNX - wrong answer!", 8},
        {"AC", std::nullopt, "Download error record 0 to TULK-KNX - no answer!", 8},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(testing::Message() << f.Command << " -> " << f.Reply.value_or("(silence)"));
        TKnxBench bench(GetParam(), 111);
        ASSERT_TRUE(bench.Open);
        FillThreeEntries(bench.Converter);
        // Scripted only after the bench has opened, so the failure hits the download and not the
        // opening.
        bench.Sim.Script(f.Command, f.Reply);
        ExpectFailureText([&] { bench.Converter.DownloadConfig(); }, f.Text);
        bench.Settle();
        // An exact count, so it also fails if a silent step is sent again or a later step still
        // goes out.
        EXPECT_EQ(bench.Sim.Lines().size(), f.LinesSent);
        // RST is the last line of a download, so a broken-off one must not restart the device.
        EXPECT_EQ(bench.Sim.Data().Resets, 0);
    }
}

TEST_P(KnxDialogue, AFailedUploadLeavesTheConverterAsItWas)
{
    // The failures reach from the first question to the first record. Records count from 1 on the
    // wire and from 0 in the texts, so "record 0" is the answer to RC:1; a reply numbered 3 is
    // therefore a wrong format, and one starting with POLL a wrong answer.
    const TScriptedFailure failures[] = {
        {"VER", "VERSION:1.0", "'VERSION:1.0' is not a valid version"},
        {"VER", "VERSION:1.x.2", "'x' is not a valid integer value"},
        {"GMBADR", "GMBADR:RTU", "Cannot read MODBUS address in TULK-KNX converter!"},
        {"GMBADR", std::nullopt, "TULK-KNX gives no answer!(3)"},
        {"GMBBAUD", "BAUD 9600", "Cannot read MODBUS baudrate in TULK-KNX converter!"},
        {"GMBPAR", "GMBPAR:MARK", "Cannot read MODBUS parity in TULK-KNX converter!"},
        {"GMBSTOP", "GMBSTOP:", "Cannot read MODBUS stopbits in TULK-KNX converter!"},
        {"GKNXADR", "GKNXADR", "Cannot get KNX address in TULK-KNX converter!"},
        {"GKNXADR", "ADR:1", "Cannot get KNX address in TULK-KNX converter!"},
        {"GCS", "GCS:-1", "Cannot check config size in TULK-KNX converter!"},
        {"GCS", "GCS:two", "'two' is not a valid integer value"},
        {"RC", "KNX:R:1=1,UINT16", "Upload error record 0 from TULK-KNX - wrong format!"},
        {"RC", "KNX:R:3=1,UINT16,1,0,0.0.0,BIT,READ,1", "Upload error record 0 from TULK-KNX - wrong format!"},
        {"RC", "POLL:R:1=1,UINT16,1,0,0.0.0,BIT,READ,1", "Upload error record 0 from TULK-KNX - wrong answer!"},
        {"RC", std::nullopt, "Upload error record 0 from TULK-KNX - no answer!"},
        {"RC", "KNX:R:1=1,UINT16,1,0,0.0.0,BIT,READ,1x", "'1x' is not a valid floating point value"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(testing::Message() << f.Command << " -> " << f.Reply.value_or("(silence)"));
        TKnxBench bench(GetParam(), 111);
        ASSERT_TRUE(bench.Open);
        // The device's two records, baud rate and parity all differ from what FillThreeEntries
        // sets, so a value taken over before the failure would show up in the comparison.
        bench.Sim.Data().Records = {"5,UINT16,0,0.0.1,BIT,READ,1", "6,UINT16,0,0.0.2,BIT,READ,1"};
        bench.Sim.Data().Baudrate = "9600";
        bench.Sim.Data().Parity = "EVEN";
        bench.Sim.Script(f.Command, f.Reply);
        FillThreeEntries(bench.Converter);
        // The info text stands in for the converter's state: it is taken before the upload and
        // compared as a whole afterwards.
        const QString before = [&] { QStringList l; bench.Converter.GetInfoText(l); return l.join('\n'); }();
        ExpectFailureText([&] { bench.Converter.UploadConfig(); }, f.Text);
        QStringList after;
        bench.Converter.GetInfoText(after);
        EXPECT_EQ(after.join('\n'), before);
    }
}

TEST_P(KnxDialogue, UploadCountsAndCapacity)
{
    {
        // GCS 0 is an empty table on the device: the converter's table empties too.
        TKnxBench bench(GetParam(), 111);
        ASSERT_TRUE(bench.Open);
        FillThreeEntries(bench.Converter);
        bench.Converter.UploadConfig();
        EXPECT_EQ(bench.Converter.EntryCount, 0);
        // With no records there are no steps between the 100 after the settings and the final
        // 1000.
        EXPECT_EQ(bench.Progress, (std::vector<int>{0, 100, 1000}));
        EXPECT_EQ(bench.LastText, "SUCCESS in uploading config from TULK-KNX converter");
    }
    {
        // More than fit: the first 150 are read, progress runs on the announced count.
        TKnxBench bench(GetParam(), 16, "1.0.1");
        ASSERT_TRUE(bench.Open);
        for (int i = 0; i < 160; ++i)
            bench.Sim.Data().Records.push_back(std::to_string(i + 1) + ",UINT16,0,0.0." + std::to_string(i % 256) + ",BIT,READ,1");
        // The announced 200 is even more than the 160 records present. Reading has to stop at the
        // table's 150, so the missing ones are never asked for.
        bench.Sim.Script("GCS", "GCS:200");
        bench.Converter.UploadConfig();
        EXPECT_EQ(bench.Converter.EntryCount, 150);
        // The 150th record carries register 150 on the wire, which is 149 in the table.
        EXPECT_EQ(bench.Converter.Entries[149].MODBUSRegister, 149);
        // Guards the next line, where size() - 2 would wrap around on a shorter list.
        ASSERT_GE(bench.Progress.size(), 2u);
        // The step after the last record read: 100 + 900 * 150 / 200 = 775. The final 1000 follows
        // it.
        EXPECT_EQ(bench.Progress[bench.Progress.size() - 2], 775);
        EXPECT_EQ(bench.Sim.Lines().back(), "#1,RC:150");
        // Types 16/17 below 1.0.2 are not asked for parity and stop bits.
        EXPECT_EQ(bench.Sim.Lines()[1], "#1,GKNXADR");
    }
}

// OK counts only in capitals and with no letter touching it, so a comma, space, colon or line end
// may stand beside it. A plain substring search would take NOK for a yes.
TEST(KnxDialogueReplies, OkIsAWordOfItsOwn)
{
    for (const char* yes : {"OK", "#1,OK", "OK\n", "ANSWER OK", "OK:1"})
        EXPECT_TRUE(TAsciiDialogue::IsAcknowledged(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"NOK", "OKAY", "BOOKED", "", "ok"})
        EXPECT_FALSE(TAsciiDialogue::IsAcknowledged(QString::fromLatin1(no))) << no;
}

// gtest joins tests and instantiations when the program starts, so the KnxDialogue test further
// down also runs once per link.
INSTANTIATE_TEST_SUITE_P(Links, KnxDialogue, EveryFakeLink, FakeLinkCaseName);

// ---- value writes ----------------------------------------------------------------------------

TEST(KnxValueWrite, TextsBecomeTheTypesRegistersInWriteOrder)
{
    struct TCase {
        int Type;
        const char* Text;
        std::vector<uint16_t> Words;
    };
    // 65538 is 0x00010002: type 3 writes the high word first, type 5 the low word first. In the
    // same way 1.5, which is 0x3FC00000, is turned round between types 7 and 8, and all four words
    // between 9 and 10. Type 1 takes both -1 and 65535 for 0xFFFF.
    const TCase cases[] = {
        {1, "70", {70}}, {1, "0x10", {0x10}}, {1, "-1", {0xFFFF}}, {1, "65535", {0xFFFF}},
        {2, "-5", {0xFFFB}}, {2, "-32768", {0x8000}},
        {3, "65538", {0x0001, 0x0002}}, {4, "0x10", {0x0000, 0x0010}}, {4, "-2", {0xFFFF, 0xFFFE}},
        {5, "65538", {0x0002, 0x0001}}, {6, "0xFFFFFFFF", {0xFFFF, 0xFFFF}},
        {7, "1.5", {0x3FC0, 0x0000}}, {8, "1.5", {0x0000, 0x3FC0}}, {7, "-2e3", {0xC4FA, 0x0000}},
        {9, "1", {0x3FF0, 0, 0, 0}}, {10, "1", {0, 0, 0, 0x3FF0}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GatewayValueRegisters(c.Type, QString::fromLatin1(c.Text)), c.Words) << c.Type << " " << c.Text;
}

TEST(KnxValueWrite, TextsThatAreNoValueOfTheTypeAreRefused)
{
    struct TCase {
        int Type;
        const char* Text;
    };
    // Each text fails for one reason: not a number, trailing characters, a decimal comma, or out
    // of range, as 1e39 is for a 32-bit float and 1e400 for a 64-bit one. Types 11 and 12 refuse
    // even "1", as they have no value to write.
    const TCase cases[] = {
        {1, ""}, {1, "abc"}, {1, "12abc"}, {1, "12,5"}, {1, "70000"}, {1, "-40000"}, {1, "0x10000"},
        {2, "1.5"}, {3, "4294967296"}, {4, "0x100000000"}, {7, "1e39"}, {7, "1,5"}, {9, "1e400"},
        {9, "nan"}, {11, "1"}, {12, "1"},
    };
    for (const TCase& c : cases) {
        // Caught by hand instead of with EXPECT_THROW, because the message has to be checked as
        // well: it must begin with the refused text.
        try {
            GatewayValueRegisters(c.Type, QString::fromLatin1(c.Text));
            ADD_FAILURE() << c.Type << " " << c.Text << " was taken";
        } catch (const std::exception& e) {
            EXPECT_TRUE(ExceptionText(e).startsWith(QString::fromLatin1(c.Text) + " is not a valid value for ")) << ExceptionText(e).toStdString();
        }
    }
}

TEST_P(KnxDialogue, ValueWritesLandInTheGatewaysRegisters)
{
    TFakeClock clock;
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetModel(111);
    TKNXConverter c(111);
    gateway.Attach(c);
    for (int i = 0; i < 4; ++i)
        c.InitEntry(i);
    c.Entries[0].MODBUSRegister = 0;
    c.Entries[0].MODBUSDatatype = 8; // FLOAT32R
    c.Entries[1].MODBUSRegister = 20;
    c.Entries[1].MODBUSDatatype = 4; // SINT32
    c.Entries[2].KNXDirection = 1;   // READ
    c.Entries[3].MODBUSDatatype = 11; // GENERIC

    // The converter was never opened here: WriteEntryValue opens the port itself and has closed it
    // again by the IsOpen check below.
    EXPECT_EQ(c.WriteEntryValue(0, "1.5"), 0);
    EXPECT_EQ(c.WriteEntryValue(1, "0x10"), 0);
    EXPECT_EQ(gateway.Unit().Registers(0, 2), (std::vector<uint16_t>{0x0000, 0x3FC0}));
    EXPECT_EQ(gateway.Unit().Registers(20, 2), (std::vector<uint16_t>{0x0000, 0x0010}));
    EXPECT_FALSE(c.IsOpen());

    // Forgets the two good writes, so that the empty list at the end proves none of the refused
    // calls reached the device.
    gateway.Unit().ClearWrites();
    // The entries are 0 to 3, so 4 and -1 lie just outside and give -1. A read-only entry gives -2
    // and a GENERIC one -3, while a text that does not parse throws.
    EXPECT_EQ(c.WriteEntryValue(4, "1"), -1);
    EXPECT_EQ(c.WriteEntryValue(-1, "1"), -1);
    EXPECT_EQ(c.WriteEntryValue(2, "1"), -2);
    EXPECT_EQ(c.WriteEntryValue(3, "1"), -3);
    EXPECT_THROW(c.WriteEntryValue(1, "12abc"), Exception);
    EXPECT_TRUE(gateway.Unit().Writes().empty());

    // A refused write closes the port, so that the next open finds it free.
    TDeafToWrites& deaf = gateway.Unit().AddBehaviour<TDeafToWrites>();
    // The device will not answer the write, so a short timeout and a single retry keep the case
    // quick.
    c.SetFrameTimeout(200);
    c.ReadRetries = 1;
    try {
        c.WriteEntryValue(1, "1");
        ADD_FAILURE() << "the write went through";
    } catch (const std::exception& e) {
        // The message counts registers from 1: the entry's register 20 is named as 21.
        EXPECT_EQ(ExceptionText(e), "Could not write to register 21!");
    }
    EXPECT_FALSE(c.IsOpen());
    deaf.Deaf = false;
    // The same converter writes again without any repair in between, which shows that the failure
    // left it usable.
    EXPECT_EQ(c.WriteEntryValue(1, "7"), 0);
    EXPECT_EQ(gateway.Unit().Registers(20, 2), (std::vector<uint16_t>{0x0000, 0x0007}));
}

// ---- table rules at the ends of the ranges ---------------------------------------------------

TEST(GatewayTableEnds, NewEntriesStopAtTheLastGroupAndRegister)
{
    TKNXConverter knx(111);
    knx.InitEntry(0);
    knx.Entries[0].KNXGroup = 0xFFFF; // 31.7.255
    // The entry is still created, but it repeats the last group; counting on from 0xFFFF would
    // wrap to 0.0.0.
    ASSERT_EQ(knx.InitEntry(1), 1);
    EXPECT_EQ(TKNXConverter::GroupAddressToStr(knx.Entries[1].KNXGroup), "31.7.255");

    TKNXMBMASTERConverter master(18);
    master.InitKnxEntry(0);
    master.KnxEntries[0].KNXGroup = 0xFFFF;
    ASSERT_EQ(master.InitKnxEntry(1), 1);
    EXPECT_EQ(master.KnxEntries[1].KNXGroup, 0xFFFF);

    TENOCEANConverter enocean(113);
    enocean.InitEntry(0);
    enocean.Entries[0].MODBUSRegister = 65535;
    // Registers do not repeat the way groups do: after 65535 none is left, so the call returns -1
    // and the table keeps its one entry. From 65534 there is room for exactly one more.
    EXPECT_EQ(enocean.InitEntry(1), -1);
    EXPECT_EQ(enocean.EntryCount, 1);
    enocean.Entries[0].MODBUSRegister = 65534;
    EXPECT_EQ(enocean.InitEntry(1), 1);
    EXPECT_EQ(enocean.Entries[1].MODBUSRegister, 65535);
}
