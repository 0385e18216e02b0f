// The EnOcean gateway's configuration dialogue against the simulated gateway on every link: the
// lines in order, the model and firmware gates, waits, progress, the trace file, failures,
// round trips and value writes.

#include "knx/Enoceanconverter.h"
#include "knx/Knxfamily.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "knx/Knxasciibench.h"
#include "support/FakeLinkCases.h"

#include <gtest/gtest.h>

namespace {

using TBench = TAsciiBench<TENOCEANConverter>;
// The bench hands this title to the converter, which puts it into its status and error texts, so
// the expected strings below contain it.
constexpr const char* Title = "TULK-ENO";

std::unique_ptr<TBench> MakeBench(TFakeLink link, int16_t typeCode = 113, const std::string& version = "1.0.3")
{
    return std::make_unique<TBench>(link, TAsciiFamily::EnOcean, typeCode, version, Title);
}

// Four entries: a new one and three with every field set.
void FillTable(TENOCEANConverter& c)
{
    // The four entries are made before a field is changed: the third gets register 65535 below,
    // and the converter refuses a new entry behind the last register.
    for (int i = 0; i < 4; ++i)
        c.InitEntry(i);
    // This entry gives the second line of Records: register 1 is sent as 2, 0xF6 as RPS, start and
    // length as 8:16, and 1e20 as 1e+20.
    ENOCEANConfigStruct& e = c.Entries[1];
    e.MODBUSDataType = 8; // FLOAT32R
    e.MODBUSInterval = 60;
    e.MODBUSFactor = 0.5;
    e.ENOCEANID = 0x0180A2F3;
    e.ENOCEANRorgType = 0xF6;
    e.ENOCEANDataType = 1;
    e.ENOCEANInterpretation = 4;
    e.ENOCEANDirection = 2;
    e.ENOCEANStart = 8;
    e.ENOCEANLength = 16;
    e.ENOCEANEnumValue = -3;
    e.ENOCEANInScaleMin = -1.25;
    e.ENOCEANInScaleMax = 255;
    e.ENOCEANOutScaleMin = 0.001;
    e.ENOCEANOutScaleMax = 1e20;
    // Registers are sent one higher than they are stored, so 65535 goes out as 65536. That no
    // longer fits 16 bits, so the sum has to be made in a wider type.
    c.Entries[2].MODBUSRegister = 65535;
    c.Entries[2].ENOCEANID = 0xFFFFFFFF;
    c.Entries[3].ENOCEANRorgType = 0xD2;
    c.Entries[3].MODBUSDataType = 12;
    c.ModbusAddress = 5;
    c.SetModbusBaudrate(19200);
    c.SetModbusParity(1);
    c.SetModbusTwoStopBits(1);
}

// What a download sends after the settings: one AC line per entry of FillTable, then the restart.
// The lines are addressed to 1 although ModbusAddress is 5, which is just a value being
// configured.
const TLines Records = {"#1,AC:1,UINT16,0,1,0x00000000,4BS,0:0,0:0,0:0,UINT,VALUE:1,READ",
                        "#1,AC:2,FLOAT32R,60,0.5,0x0180A2F3,RPS,8:16,-1.25:255,0.001:1e+20,BIT,ENUMTOGGLE:-3,WRITE",
                        "#1,AC:65536,UINT16,0,1,0xFFFFFFFF,4BS,0:0,0:0,0:0,UINT,VALUE:1,READ",
                        "#1,AC:4,ASCII,0,1,0x00000000,VLD,0:0,0:0,0:0,UINT,VALUE:1,READ",
                        "#1,RST"};

// The parameter is the link. Each test builds its own bench from it, so no converter state passes
// from one link to the next.
class EnoceanDialogue : public ::testing::TestWithParam<TFakeLink> {};

} // namespace

TEST_P(EnoceanDialogue, DownloadSendsEachModelsLinesInOrderAndUploadReadsThemBack)
{
    struct TCase {
        int16_t TypeCode;
        const char* Version;
        TLines Settings;
        TLines Upload;
        int Waits; // the reads' waits of the download, ms
    };
    // An upload asks for the number of records and then for each one by its one-based number. The
    // prefix is 5 because the converter that reads back gets unit address 5.
    const TLines upload = {"#5,GCS", "#5,RC:1", "#5,RC:2", "#5,RC:3", "#5,RC:4"};
    // Type 14 sends parity and stop bits at firmware 1.0.3 but not at 1.0.2, type 67 sends neither
    // even at 2.0.0, and 113 and 114 send both and the baud rate at 1.0.0. The waits of type 14 at
    // 1.0.2 are three setting lines and four records at 100 ms each, 700 ms; those of type 113 are
    // 100 + 5000 + 1600 = 6700 ms.
    const TCase cases[] = {
        {14, "1.0.2", {"#1,VER", "#1,SMBADR:5", "#1,CC"}, JoinLines({"#5,VER"}, upload), 300 + 4 * 100},
        {14, "1.0.3", {"#1,VER", "#1,SMBADR:5", "#1,SMBPAR:EVEN", "#1,SMBSTOP:TWO", "#1,CC"},
         JoinLines({"#5,VER", "#5,GMBPAR", "#5,GMBSTOP"}, upload), 500 + 4 * 100},
        {15, "1.0.3", {"#1,VER", "#1,SMBADR:5", "#1,SMBPAR:EVEN", "#1,SMBSTOP:TWO", "#1,CC"},
         JoinLines({"#5,VER", "#5,GMBPAR", "#5,GMBSTOP"}, upload), 500 + 4 * 100},
        {67, "2.0.0", {"#1,VER", "#1,SMBADR:5", "#1,CC"}, JoinLines({"#5,VER"}, upload), 300 + 4 * 100},
        {113, "1.0.0", {"#1,VER", "#1,SMBADR:5", "#1,SMBBAUD:19200", "#1,SMBPAR:EVEN", "#1,SMBSTOP:TWO", "#1,CC"},
         JoinLines({"#5,VER", "#5,GMBADR", "#5,GMBBAUD", "#5,GMBPAR", "#5,GMBSTOP"}, upload), 100 + 5 * 1000 + 4 * 400},
        {114, "1.0.0", {"#1,VER", "#1,SMBADR:5", "#1,SMBBAUD:19200", "#1,SMBPAR:EVEN", "#1,SMBSTOP:TWO", "#1,CC"},
         JoinLines({"#5,VER", "#5,GMBADR", "#5,GMBBAUD", "#5,GMBPAR", "#5,GMBSTOP"}, upload), 100 + 5 * 1000 + 4 * 400},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.TypeCode << " version " << c.Version);
        // Under a locale with a decimal comma, factors and scales must still go out with a point,
        // as the comma separates the fields of a record.
        TCommaLocale comma;
        auto bench = MakeBench(GetParam(), c.TypeCode, c.Version);
        ASSERT_TRUE(bench->Open);
        FillTable(bench->Converter);
        bench->Converter.DownloadConfig();
        bench->Settle();
        EXPECT_EQ(bench->Sim.Lines(), JoinLines(c.Settings, Records));
        // The settings end at 100 and the remaining 900 are split over the records, 900 / 4 = 225
        // each. The last record reaches 1000 and the end reports it once more.
        EXPECT_EQ(bench->Progress, (std::vector<int>{0, 100, 325, 550, 775, 1000, 1000}));
        EXPECT_EQ(bench->Texts.last(), "SUCCESS in downloading config to TULK-ENO converter");
        // For the first case this is 700 + 50 + 5000 = 5750 ms, so the slept time must be at least
        // 5750 and less than 8750 ms.
        const long long waits = c.Waits + 50 + 5000;
        EXPECT_GE(bench->Clock.SleptMs(), waits);
        EXPECT_LT(bench->Clock.SleptMs(), waits + 3000); // the tunnel's polls, no more

        bench->Converter.Close();
        bench->Sim.Data().Lines.clear();
        // A fresh converter knows nothing of the table, so what it holds afterwards came over the
        // link or is a default.
        TENOCEANConverter back(c.TypeCode);
        bench->Gateway.Attach(back);
        back.SetUnitAddress(5);
        back.SetTitle(QString::fromLatin1(Title));
        std::vector<int> progress;
        back.OnStatus = [&](TBaseConverter*, const QString&, int p) { progress.push_back(p); };
        ASSERT_TRUE(back.Connect());
        // Drops whatever Connect reported, so the list starts with the upload's own 0.
        progress.clear();
        back.UploadConfig();
        back.Close();
        EXPECT_EQ(bench->Sim.Lines(), c.Upload);
        EXPECT_EQ(progress, (std::vector<int>{0, 100, 325, 550, 775, 1000, 1000}));
        ASSERT_EQ(back.EntryCount, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(TENOCEANConverter::EntryLine(back.Entries[size_t(i)]),
                      TENOCEANConverter::EntryLine(bench->Converter.Entries[size_t(i)]));
        // Comments are not part of a record line, so an uploaded entry cannot get one from the
        // gateway.
        EXPECT_EQ(back.Entries[1].Comment, "no comment");
        const bool later = c.TypeCode >= 113;
        const bool framing = later || std::string(c.Version) == "1.0.3";
        // The older types are not asked for address and baud rate, so the converter keeps its
        // defaults 255 and 57600. Parity and stop bits stay 0 in the same way where they are not
        // asked for.
        EXPECT_EQ(back.ModbusAddress, later ? 5 : 255);
        EXPECT_EQ(back.ModbusBaudrate, later ? 19200u : 57600u);
        EXPECT_EQ(back.ModbusParity, framing ? 1 : 0);
        EXPECT_EQ(back.ModbusTwoStopBits, framing ? 1 : 0);
    }
}

TEST_P(EnoceanDialogue, EachDownloadStepFailsWithItsTextAndStopsThere)
{
    struct TFailure {
        const char* Command;
        std::optional<std::string> Reply;
        const char* Text;
        // Lines logged up to and including the failing one; 0 means that the number is not
        // checked.
        size_t LinesSent; // type 113, 4 entries
    };
    const TFailure failures[] = {
        {"VER", std::nullopt, "TULK-ENO gives no answer!(3)", 1},
        {"VER", "VERSION:1", "'VERSION:1' is not a valid version", 0},
        {"SMBADR", std::nullopt, "TULK-ENO gives no answer!", 2},
        {"SMBADR", "ERROR", "Cannot set MODBUS address in TULK-ENO converter!", 2},
        {"SMBBAUD", "NOK", "Cannot set MODBUS baudrate in TULK-ENO converter!", 3},
        {"SMBPAR", std::nullopt, "TULK-ENO gives no answer!(3)", 4},
        {"SMBSTOP", "ERROR", "Cannot set MODBUS stops in TULK-ENO converter!", 5},
        {"CC", std::nullopt, "TULK-ENO gives no answer!", 6},
        {"CC", "#9,OK", "TULK-ENO gives no answer!", 6},
        {"AC", "NOK", "Download error record 0 to TULK-ENO - wrong answer!", 7},
        {"AC", std::nullopt, "Download error record 0 to TULK-ENO - no answer!", 7},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(testing::Message() << f.Command << " -> " << f.Reply.value_or("(silence)"));
        auto bench = MakeBench(GetParam());
        ASSERT_TRUE(bench->Open);
        FillTable(bench->Converter);
        bench->Sim.Script(f.Command, f.Reply);
        ExpectFailureText([&] { bench->Converter.DownloadConfig(); }, f.Text);
        bench->Settle();
        if (f.LinesSent > 0) {
            EXPECT_EQ(bench->Sim.Lines().size(), f.LinesSent);
        }
        // A failed download must end without the restart that follows a complete one.
        EXPECT_EQ(bench->Sim.Data().Resets, 0);
    }
}

TEST_P(EnoceanDialogue, AFailedUploadLeavesTheConverterAsItWas)
{
    // The first five RC replies break the form of a record: the prefix, the equals sign after the
    // number, the number of fields, the colon between start and length, and a number other than
    // the one asked for. The next two have the right form and fail in the number conversion; in
    // 1,25:2 the comma stays part of the scale.
    const TScriptedFailure failures[] = {
        {"GMBADR", "GMBADR:RTU", "Cannot read MODBUS address in TULK-ENO converter!"},
        {"GMBBAUD", "BAUD:9600", "Cannot read MODBUS baudrate in TULK-ENO converter!"},
        {"GMBBAUD", std::nullopt, "TULK-ENO gives no answer!(3)"},
        {"GMBPAR", "GMBPAR:", "Cannot read MODBUS parity in TULK-ENO converter!"},
        {"GMBSTOP", "GMBSTOP:1", "Cannot read MODBUS stopbits in TULK-ENO converter!"},
        {"GCS", std::nullopt, "TULK-ENO gives no answer!"},
        {"GCS", "GCS:-2", "Cannot check config size in TULK-ENO converter!"},
        {"RC", "KNX:R:1=1,UINT16,1,0,1,0x0,4BS,0:8,0:0,0:0,UINT,VALUE:1,READ", "Upload error record 0 from TULK-ENO - wrong answer!"},
        {"RC", "ENOCEAN:R:1 1,UINT16,1,0,1,0x0,4BS,0:8,0:0,0:0,UINT,VALUE:1,READ", "Upload error record 0 from TULK-ENO - wrong format!"},
        {"RC", "ENOCEAN:R:1=1,UINT16,1,0,1,0x0,4BS,0:8,0:0,0:0,UINT,VALUE:1", "Upload error record 0 from TULK-ENO - wrong format!"},
        {"RC", "ENOCEAN:R:1=1,UINT16,1,0,1,0x0,4BS,0,8,0:0,0:0,UINT,VALUE:1,READ", "Upload error record 0 from TULK-ENO - wrong format!"},
        {"RC", "ENOCEAN:R:7=1,UINT16,1,0,1,0x0,4BS,0:8,0:0,0:0,UINT,VALUE:1,READ", "Upload error record 0 from TULK-ENO - wrong format!"},
        {"RC", "ENOCEAN:R:1=1,UINT16,1,0,1,0x0,4BS,0:8,1,25:2,0:0,UINT,VALUE:1,READ", "'1,25' is not a valid floating point value"},
        {"RC", "ENOCEAN:R:1=1,UINT16,1,0,1,ID,4BS,0:8,0:0,0:0,UINT,VALUE:1,READ", "'ID' is not a valid integer value"},
        {"RC", std::nullopt, "Upload error record 0 from TULK-ENO - no answer!"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(testing::Message() << f.Command << " -> " << f.Reply.value_or("(silence)"));
        auto bench = MakeBench(GetParam());
        ASSERT_TRUE(bench->Open);
        // The gateway's data differ from FillTable in record count, baud rate and parity, so a
        // value taken over before the failing step would change the info text.
        bench->Sim.Data().Records = {"1,UINT16,0,1,0x00000001,4BS,0:8,0:0,0:0,UINT,VALUE:1,READ"};
        bench->Sim.Data().Baudrate = "9600";
        bench->Sim.Data().Parity = "ODD";
        bench->Sim.Script(f.Command, f.Reply);
        FillTable(bench->Converter);
        const QString before = [&] { QStringList l; bench->Converter.GetInfoText(l); return l.join('\n'); }();
        ExpectFailureText([&] { bench->Converter.UploadConfig(); }, f.Text);
        QStringList after;
        bench->Converter.GetInfoText(after);
        EXPECT_EQ(after.join('\n'), before);
    }
}

TEST_P(EnoceanDialogue, UploadCountsCapacityAndNumberForms)
{
    {
        TCommaLocale comma;
        auto bench = MakeBench(GetParam());
        ASSERT_TRUE(bench->Open);
        FillTable(bench->Converter);
        // Reserved is not part of a record line. The value must survive, so the upload has to fill
        // in the existing entry's fields without resetting the rest.
        bench->Converter.Entries[0].Reserved = 77;
        // The ID in decimal, a range value with a fraction, under a comma locale.
        bench->Sim.Data().Records = {"3,SINT32,0,1.5,3735928559,1BS,1:7,1.25:2,0:0,BIT,TIMESTAMP:0,W"};
        bench->Converter.UploadConfig();
        ASSERT_EQ(bench->Converter.EntryCount, 1);
        const ENOCEANConfigStruct& e = bench->Converter.Entries[0];
        // Register 3 of the record is stored as 2, 3735928559 is 0xDEADBEEF, 1BS is 0xD5, and the
        // short W counts as WRITE.
        EXPECT_EQ(e.MODBUSRegister, 2);
        EXPECT_EQ(e.MODBUSFactor, 1.5);
        EXPECT_EQ(e.ENOCEANID, 0xDEADBEEFu);
        EXPECT_EQ(e.ENOCEANRorgType, 0xD5);
        EXPECT_EQ(e.ENOCEANInScaleMin, 1.25);
        EXPECT_EQ(e.ENOCEANInterpretation, 6);
        EXPECT_EQ(e.ENOCEANDirection, 2);
        EXPECT_EQ(e.Reserved, 77);
    }
    {
        // GCS 0 empties the table; a count above capacity reads the first 100.
        auto bench = MakeBench(GetParam());
        ASSERT_TRUE(bench->Open);
        FillTable(bench->Converter);
        bench->Converter.UploadConfig();
        EXPECT_EQ(bench->Converter.EntryCount, 0);
        EXPECT_EQ(bench->Progress, (std::vector<int>{0, 100, 1000}));
        for (int i = 0; i < 110; ++i)
            bench->Sim.Data().Records.push_back(std::to_string(i + 1) + ",UINT16,0,1,0x0,4BS,0:0,0:0,0:0,UINT,VALUE:1,READ");
        // The reply claims 150 records, 110 exist and the table takes 100. Reading has to stop
        // with RC:100, whose record becomes entry 99 with register 99.
        bench->Sim.Script("GCS", "GCS:150");
        bench->Converter.UploadConfig();
        EXPECT_EQ(bench->Converter.EntryCount, 100);
        EXPECT_EQ(bench->Converter.Entries[99].MODBUSRegister, 99);
        EXPECT_EQ(bench->Sim.Lines().back(), "#1,RC:100");
    }
}

TEST_P(EnoceanDialogue, TheTraceFileHoldsTheVersionFramingAndRestartLines)
{
    TTraceDirectory directory;
    auto bench = MakeBench(GetParam());
    ASSERT_TRUE(bench->Open);
    bench->Converter.InitEntry(0);
    bench->Converter.ModbusAddress = 1;
    bench->Converter.DownloadConfig();
    bench->Converter.UploadConfig();
    // The trace leaves out the download's address, baud rate, CC and AC lines and the upload's GCS
    // and RC lines, although they are sent. A carriage return is stored as a backslash and an r.
    const QStringList expected = {
        "#1,VER\\r", "VERSION:1.0.3", "#1,SMBPAR:NONE\\r", "OK", "#1,SMBSTOP:ONE\\r", "OK", "#1,RST\\r",
        "#1,VER\\r", "VERSION:1.0.3", "#1,GMBADR\\r", "GMBADR:RTU,SLAVE,1", "#1,GMBBAUD\\r", "GMBBAUD:57600",
        "#1,GMBPAR\\r", "GMBPAR:NONE", "#1,GMBSTOP\\r", "GMBSTOP:ONE",
    };
    EXPECT_EQ(TTraceDirectory::Texts(EnOceanTraceModule), expected);
}

TEST_P(EnoceanDialogue, ARoundTripUnderTheOlderBuild)
{
    TScopedEdition older(Edition2020());
    // Type 14 with the default firmware 1.0.3 transfers the framing, which is why the parity can
    // be checked at the end.
    auto bench = MakeBench(GetParam(), 14);
    ASSERT_TRUE(bench->Open);
    FillTable(bench->Converter);
    bench->Converter.DownloadConfig();
    bench->Converter.Close();
    TENOCEANConverter back(14);
    bench->Gateway.Attach(back);
    back.SetUnitAddress(5);
    ASSERT_TRUE(back.Open(false));
    back.UploadConfig();
    back.Close();
    ASSERT_EQ(back.EntryCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TENOCEANConverter::EntryLine(back.Entries[size_t(i)]),
                  TENOCEANConverter::EntryLine(bench->Converter.Entries[size_t(i)]));
    EXPECT_EQ(back.ModbusParity, 1);
}

TEST_P(EnoceanDialogue, ValueWritesLandInTheGatewaysRegisters)
{
    TFakeClock clock;
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetModel(113);
    TENOCEANConverter c(113);
    gateway.Attach(c);
    for (int i = 0; i < 5; ++i)
        c.InitEntry(i);
    for (int i = 0; i < 5; ++i)
        c.Entries[size_t(i)].ENOCEANDirection = 2;
    c.Entries[0].MODBUSRegister = 0;  // UINT16
    c.Entries[1].MODBUSRegister = 10;
    c.Entries[1].MODBUSDataType = 4;  // SINT32
    c.Entries[2].MODBUSRegister = 20;
    c.Entries[2].MODBUSDataType = 8;  // FLOAT32R
    c.Entries[3].ENOCEANDirection = 1; // READ
    c.Entries[4].MODBUSDataType = 11;  // GENERIC

    gateway.ClearRequests();
    EXPECT_EQ(c.WriteEntryValue(0, "0x1234"), 0);
    EXPECT_EQ(c.WriteEntryValue(1, "0x10"), 0);
    EXPECT_EQ(c.WriteEntryValue(2, "1.5"), 0);
    EXPECT_EQ(gateway.Unit().Registers(0, 1), (std::vector<uint16_t>{0x1234}));
    // Both 32-bit types take two registers, but SINT32 puts its high word first and FLOAT32R its
    // low word: 1.5 is 0x3FC00000, hence 0x0000 and then 0x3FC0.
    EXPECT_EQ(gateway.Unit().Registers(10, 2), (std::vector<uint16_t>{0x0000, 0x0010}));
    EXPECT_EQ(gateway.Unit().Registers(20, 2), (std::vector<uint16_t>{0x0000, 0x3FC0}));
    // One register is written with function 6, two with function 16.
    EXPECT_EQ(WriteFunctions(gateway), (std::vector<int>{6, 16, 16}));
    // Nothing here opens the link, so WriteEntryValue does it itself and must leave it closed.
    EXPECT_FALSE(c.IsOpen());

    gateway.Unit().ClearWrites();
    // The results name the reason: -1 is an index outside the table (five entries, so 0 to 4), -2
    // an entry that is not WRITE, -3 a datatype that cannot be written.
    EXPECT_EQ(c.WriteEntryValue(5, "1"), -1);
    EXPECT_EQ(c.WriteEntryValue(3, "1"), -2);
    EXPECT_EQ(c.WriteEntryValue(4, "1"), -3);
    EXPECT_THROW(c.WriteEntryValue(0, "abc"), Exception);
    // 0x100000000 needs 33 bits. The text is converted before the first write request, so a bad
    // value leaves no write behind.
    EXPECT_THROW(c.WriteEntryValue(1, "0x100000000"), Exception);
    EXPECT_TRUE(gateway.Unit().Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, EnoceanDialogue, EveryFakeLink, FakeLinkCaseName);
