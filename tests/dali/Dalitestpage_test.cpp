// The DALI gateway page's test sends, free frames and level pulse against the fake gateway with
// a simulated DALI line, and the test-mode texts of the lamp-status and instance lists.
#include <gtest/gtest.h>

#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "dali/Dalitestpage.h"
#include "platform/Exception.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstring>

namespace {

using TFrames = std::vector<TDaliBus::TFrame>;

// Finds a command by its exact text and returns a reference into the table itself, taking the
// first row that matches.
const DaliCommandEntry& Row(const char* name)
{
    for (const DaliCommandEntry& row : DaliCommandTable())
        if (std::strcmp(row.name, name) == 0)
            return row;
    // A misspelt name ends the test with that name as the error, so no case can run on a wrong
    // row.
    throw std::runtime_error(name);
}

// A 16-bit forward frame: the address byte is the high half of the value and the level or command
// is the low half, so F(0x0880) is address byte 0x08 with level 0x80.
TDaliBus::TFrame F(uint32_t value) { return {16, value}; }

// A DALI-2 gateway on the fake link with a DALI line, connected; the trace goes to a fresh
// folder.
class DaliTestSend : public ::testing::TestWithParam<TFakeLink> {
protected:
    // Bus is a reference obtained from Gateway's unit, so Gateway has to be declared, and
    // therefore built, before it.
    DaliTestSend() : Gateway(GetParam()), Bus(Gateway.Unit().AddBehaviour<TDaliBus>()), Converter(127)
    {
        // The current folder belongs to the whole process, so the old one is kept for the
        // destructor to put back.
        Previous = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        Gateway.Unit().SetModel(127, 0x5000);
        // The fake link has to be in place before the converter opens at the end of this
        // constructor; from then on each test starts connected.
        Gateway.Attach(Converter);
        Session.Attach(Converter);
        // The qualified name picks the base class's Open, without virtual dispatch.
        Converter.TBaseConverter::Open(true);
    }
    // The session closes while the converter and the gateway still exist, since members are
    // destroyed only after this body. The current folder is also left before Dir removes it; some
    // platforms refuse to delete a folder that is in use as the current one.
    ~DaliTestSend() override
    {
        Session.Close();
        QDir::setCurrent(Previous);
    }
    // The sink appends to Lines through this, so it must not be kept beyond the fixture.
    TDaliLogSink Sink()
    {
        return [this](const QString& line) { Lines << line; };
    }

    // Declared first and so destroyed last: the folder is removed only after the converter,
    // session and gateway that follow it are gone.
    QTemporaryDir Dir;
    QString Previous;
    TFakeClock Clock;
    TFakeGateway Gateway;
    TDaliBus& Bus;
    TDaliConverter Converter;
    TDeviceSession Session;
    QStringList Lines;
};

// Each TEST_P below runs once per entry, so the same frames and texts are expected over Modbus TCP
// and over RTU.
const TFakeLink Links[] = {TFakeLink::ModbusTcp, TFakeLink::Rtu};

} // namespace

INSTANTIATE_TEST_SUITE_P(Links, DaliTestSend, ::testing::ValuesIn(Links));

TEST_P(DaliTestSend, LevelsReachTheLineWithTheirLines)
{
    // The expected texts have a point as decimal separator. The default locale is global to the
    // process, so it is pinned here and set back at the end of the test.
    QLocale::setDefault(QLocale::c());
    struct TCase {
        TDaliTarget Target;
        int Level;
        // Changes only the wording of the percentage, not the frame: level 128 reads "50%" when
        // set and "50.39%" (128 / 254) when not.
        bool Fixed;
        uint32_t Frame;
        const char* Line;
    };
    // For a direct level the address byte is twice the zero-based index for a lamp (63 gives
    // 0x7E), 0x80 plus twice the index for a group (15 gives 0x9E) and 0xFE for all; the low byte
    // is the level. The texts count from one, so index 4 is shown as lamp 5.
    const TCase cases[] = {
        {{TDaliTarget::Lamp, 0}, 0, true, 0x0000, ":DALI single lamp:1 to 0% brightness,DALI command 16 bits:0x0000"},
        {{TDaliTarget::Lamp, 63}, 254, true, 0x7EFE, ":DALI single lamp:64 to 100% brightness,DALI command 16 bits:0x7EFE"},
        {{TDaliTarget::Lamp, 4}, 128, false, 0x0880, ":DALI single lamp:5 to 50.39% brightness,DALI command 16 bits:0x0880"},
        {{TDaliTarget::Group, 2}, 128, true, 0x8480, ":DALI group of lamps:3 to 50% brightness,DALI command 16 bits:0x8480"},
        {{TDaliTarget::Group, 15}, 0, false, 0x9E00, ":DALI group of lamps:16 to 0.00% brightness,DALI command 16 bits:0x9E00"},
        {{TDaliTarget::All, 0}, 254, true, 0xFEFE, ":DALI all lamps:Set to 100% brightness,DALI command 16 bits:0xFEFE"},
        {{TDaliTarget::All, 0}, 128, true, 0xFE80, ":DALI all lamps:Set to 50% brightness,DALI command 16 bits:0xFE80"},
        {{TDaliTarget::All, 0}, 254, false, 0xFEFE, ":DALI all lamps:Set to 100.00% brightness,DALI command 16 bits:0xFEFE"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        // Bus and Lines live as long as the fixture, so without clearing them the exact
        // comparisons below would also see the frames and lines of earlier cases.
        Bus.ClearFrames();
        Lines.clear();
        DaliSendLevel(Converter, c.Target, c.Level, c.Fixed, Sink());
        EXPECT_EQ(Bus.Frames(), TFrames{F(c.Frame)});
        EXPECT_EQ(Lines, QStringList{QLatin1String(c.Line)});
    }
    QLocale::setDefault(QLocale::system());
}

TEST_P(DaliTestSend, CommandRowsWithTheirPrefixesAndAnswers)
{
    // The only gear on the line has short address 4. A query to lamp 9 therefore gets no reply and
    // reports 0x8000, while lamp 4 reports this status, 254.
    Bus.AddGear(4).Status = 0xFE;
    struct TCase {
        TDaliTarget Target;
        const char* Row;
        // In order: DTR, DTR1, DTR2, and the data byte of a special row. {18, 7, 5, 0} yields
        // 0xA312, 0xC307 and 0xC505, and the last value leaves no trace for "OFF"; with "DTR=" a
        // fourth value of 0x12 becomes the low byte of 0xA312.
        TDaliRowInputs Inputs;
        TFrames Frames;
        QStringList Lines;
    };
    // A command sets the lowest bit of the address byte, unlike a direct level: lamp 9 gives 2 * 9
    // + 1 = 0x13, group 2 gives 0x85 and all gives 0xFF. A row sent twice puts two equal frames on
    // the line but logs one text.
    const TCase cases[] = {
        // Unanswered query to an empty address, then the same query answered by the gear.
        {{TDaliTarget::Lamp, 9}, "QUERY STATUS", {}, {F(0x1390)},
         {":DALI single lamp:10:Send command:90:QUERY STATUS[Answer],Answer:32768,0x8000",
          ":DALI single lamp:10:Timeout or no answer,NO DALI result 0x8000"}},
        {{TDaliTarget::Lamp, 4}, "QUERY STATUS", {}, {F(0x0990)},
         {":DALI single lamp:5:Send command:90:QUERY STATUS[Answer],Answer:254,0x00FE",
          ":DALI single lamp:5:DALI answer is valid:8 bits 0x00FE"}},
        // Ticked DTR boxes go out for a row without DTR flags, DTR2 first and DTR last.
        {{TDaliTarget::Group, 2}, "OFF", {18, 7, 5, 0}, {F(0xC505), F(0xC307), F(0xA312), F(0x8500)},
         {":DALI lamp group:3:Send command:DTR2=5,0x05", ":DALI lamp group:3:Send command:DTR1=7,0x07",
          ":DALI lamp group:3:Send command:DTR=18,0x12", ":DALI lamp group:3:Send command:00:OFF"}},
        // A colour-control row to all lamps enables its device type first.
        {{TDaliTarget::All, 0}, "ACTIVATE", {}, {F(0xC108), F(0xFFE2)},
         {":DALI all lamps:Send command:C108:ENABLE DEVICE TYPE,DT=8,0x08", ":DALI all lamps:Send command:E2:ACTIVATE[DT8]"}},
        // A row sent twice.
        {{TDaliTarget::Lamp, 0}, "RESET", {}, {F(0x0120), F(0x0120)}, {":DALI single lamp:1:Send command:20:RESET[REPEAT]"}},
        // Special rows: the destination does not enter the frame.
        {{TDaliTarget::Group, 5}, "INITIALIZE(ALL GEARS)", {}, {F(0xA500), F(0xA500)},
         {":DALI special command:A500:INITIALIZE(ALL GEARS)[REPEAT]"}},
        {{TDaliTarget::Lamp, 7}, "DTR=", {std::nullopt, std::nullopt, std::nullopt, 0x12}, {F(0xA312)},
         {":DALI special command:A312:DTR=18,0x12"}},
        {{TDaliTarget::All, 0}, "INITIALIZE(GEARS WITHOUT SHORT ADDRESS)", {}, {F(0xA5FF), F(0xA5FF)},
         {":DALI special command:A5FF:INITIALIZE(GEARS WITHOUT SHORT ADDRESS)[REPEAT]"}},
        {{TDaliTarget::All, 0}, "INITIALIZE(SHORT ADDRESS)", {std::nullopt, std::nullopt, std::nullopt, 0x09},
         {F(0xA509), F(0xA509)}, {":DALI special command:A509:INITIALIZE(SHORT ADDRESS)[REPEAT]9,0x09"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        Bus.ClearFrames();
        Lines.clear();
        DaliSendRow(Converter, c.Target, Row(c.Row), c.Inputs, Sink());
        EXPECT_EQ(Bus.Frames(), c.Frames);
        EXPECT_EQ(Lines, c.Lines);
    }
}

TEST_P(DaliTestSend, AFailedWriteStopsTheFramesNotYetSent)
{
    // The link was opened by the fixture, so silencing the unit now makes the send fail, not the
    // connection. The shorter timeout keeps the wait brief.
    Gateway.Unit().SetSilent(true);
    Converter.SetFrameTimeout(200);
    try {
        // DTR is ticked with 1, so two frames are due: the DTR value, then OFF. The first one
        // already fails, and the exception skips the second.
        DaliSendRow(Converter, {TDaliTarget::Lamp, 0}, Row("OFF"), {1, std::nullopt, std::nullopt, 0}, Sink());
        // FAIL records the failure and returns without throwing, so the handler below cannot
        // mistake it for the expected error.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(ExceptionText(e), "Couldn't execute command!");
    }
    // A frame whose write failed leaves no log line either.
    EXPECT_TRUE(Lines.isEmpty());
    EXPECT_TRUE(Bus.Frames().empty());
}

TEST_P(DaliTestSend, ThePulseSwitchesAllOffOnceBeforeANewTarget)
{
    // The caller keeps the index of the previous target between calls; -1 means there was none,
    // which makes the first send start with the broadcast 0.
    int last = -1;
    DaliPulseSend(Converter, TDaliTarget{TDaliTarget::Lamp, 4}, 200, last);
    DaliPulseSend(Converter, TDaliTarget{TDaliTarget::Lamp, 4}, 190, last);
    EXPECT_EQ(last, 4);
    // A group with the same index sends no broadcast 0; another one does.
    DaliPulseSend(Converter, TDaliTarget{TDaliTarget::Group, 4}, 180, last);
    DaliPulseSend(Converter, TDaliTarget{TDaliTarget::Group, 1}, 170, last);
    // With no target, a single broadcast 0 goes out and the remembered index returns to -1, so the
    // next target counts as new.
    DaliPulseSend(Converter, std::nullopt, 0, last);
    EXPECT_EQ(last, -1);
    // By call: 0xFE00 and 0x08C8 (lamp 4 at 200), 0x08BE (190), 0x88B4 (group 4 at 180), 0xFE00
    // and 0x82AA (group 1 at 170), and the closing 0xFE00.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xFE00), F(0x08C8), F(0x08BE), F(0x88B4), F(0xFE00), F(0x82AA), F(0xFE00)}));
}

TEST_P(DaliTestSend, FreeFramesOfAnyBitCount)
{
    struct TCase {
        const char* Text;
        int Bits;
        bool Twice;
        uint64_t Value;
        const char* Line;
        // The value comes first, lowest 16 bits in front, over four words. The bit count then goes
        // in the fifth word for a frame sent once or in the sixth for one sent twice, with the
        // other left at 0.
        std::vector<uint16_t> Words; // 10094..10099
    };
    const TCase cases[] = {
        {"0x1FF", 8, false, 0xFF, ":DALI send 8 bit DALI frame:0x000000FF", {0xFF, 0, 0, 0, 8, 0}},
        {"0xFFFFFFFF", 32, false, 0xFFFFFFFF, ":DALI send 32 bit DALI frame:0xFFFFFFFF", {0xFFFF, 0xFFFF, 0, 0, 32, 0}},
        {"0xFFFFFFFF", 24, true, 0xFFFFFF, ":DALI send 24 bit DALI frame:0x00FFFFFF", {0xFFFF, 0x00FF, 0, 0, 0, 24}},
        {"33554431", 25, false, 0x1FFFFFF, ":DALI send 25 bit DALI frame:0x01FFFFFF", {0xFFFF, 0x01FF, 0, 0, 25, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        // Hexadecimal and decimal text are both read, and bits above the frame length are cut off:
        // 0x1FF as an 8-bit frame becomes 0xFF.
        const auto value = DaliFrameValue(QLatin1String(c.Text), c.Bits);
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.Value);
        EXPECT_EQ(DaliFrameLogText(c.Bits, *value), QLatin1String(c.Line));
        Gateway.Unit().ClearWrites();
        Converter.SendNBitCommand(c.Bits, uint32_t(*value), uint32_t(*value >> 32), c.Twice);
        // Exactly one write is expected, carrying all six words together.
        EXPECT_EQ(Gateway.Unit().Writes(), (std::vector<TFakeDevice::TWrite>{{DaliNBitRegister, c.Words}}));
    }
    // Cutting to the frame length does not rescue a value wider than 32 bits: 0x1FFFFFFFF is
    // refused even for 8 bits, as are empty text, a bare prefix and fractions.
    for (const char* text : {"", "0x", "frame", "0x1FFFFFFFF", "1.5"})
        EXPECT_FALSE(DaliFrameValue(QLatin1String(text), 8)) << text;
}

TEST_P(DaliTestSend, TestModeReadsEveryBlockAndAShortOneFails)
{
    std::vector<uint16_t> levels(64), states(64, 0x0080);
    // A different level for each lamp, 0 to 6300, so a block read from the wrong offset or stored
    // in the wrong place shows up in the comparison.
    for (uint16_t s = 0; s < 64; ++s)
        levels[s] = uint16_t(s * 100);
    Gateway.Unit().SetRegisters(DaliLampLevelRegister, levels);
    Gateway.Unit().SetRegisters(DaliLampStatusRegister, states);
    // Five kinds lie 100 registers apart with eight instances each. The value encodes its own
    // position: kind 3, instance 5 sits at offset 305 and holds 3 * 16 + 5 = 53.
    for (int kind = 0; kind < 5; ++kind)
        for (int n = 0; n < 8; ++n)
            Gateway.Unit().SetRegister(DaliInstanceRegister + 100 * kind + n, uint16_t(kind * 16 + n));
    const TDaliLampStates lamps = ReadDaliLampStates(Converter);
    EXPECT_EQ(lamps.Levels, levels);
    EXPECT_EQ(lamps.States, states);
    const TDaliInstanceWords words = ReadDaliInstanceWords(Converter);
    EXPECT_EQ(words[3][5], 3 * 16 + 5);
    EXPECT_EQ(words[0][7], 7);

    // With no reply the read throws; it does not hand back a partly filled result.
    Gateway.Unit().SetSilent(true);
    Converter.SetFrameTimeout(200);
    EXPECT_THROW(ReadDaliLampStates(Converter), std::exception);
}

TEST(DaliTestPage, EntriesAndAnswerMeanings)
{
    struct TByte {
        const char* Text;
        int Value; // -1: refused
    };
    // A byte entry takes decimal or 0x text from 0 to 255 and refuses the rest. Out-of-range
    // values are not cut down: 0x1FF is refused here, although an 8-bit free frame accepts it.
    for (const TByte& c : std::initializer_list<TByte>{
             {"255", 255}, {"0xFF", 255}, {"0", 0}, {"0x1FF", -1}, {"-1", -1}, {"", -1}, {"abc", -1}, {"256", -1}}) {
        const auto value = DaliByteEntry(QLatin1String(c.Text));
        EXPECT_EQ(value ? int(*value) : -1, c.Value) << c.Text;
    }
    EXPECT_EQ(DaliLevelEntry(QStringLiteral("254")), 254);
    // 255 passes as a level although it lies above the 254 that is shown as 100%; only empty or
    // unreadable text gives -1.
    EXPECT_EQ(DaliLevelEntry(QStringLiteral("255")), 255);
    EXPECT_EQ(DaliLevelEntry(QStringLiteral("")), -1);
    EXPECT_EQ(DaliLevelEntry(QStringLiteral("text")), -1);

    EXPECT_EQ(DaliAnswerMeaning(0x8000), "Timeout or no answer,NO DALI result 0x8000");
    // The high byte tells how the answer went and the low byte holds what was received: 0x10 is a
    // collision, which counts as YES, 0x20 a wrong bit length and 0x00 a valid answer.
    EXPECT_EQ(DaliAnswerMeaning(0x10FF), "Collision on DALI,Answer is YES,0x10FF");
    EXPECT_EQ(DaliAnswerMeaning(0x20FF), "No valid DALI answer bit length,0x20FF");
    EXPECT_EQ(DaliAnswerMeaning(0x00FE), "DALI answer is valid:8 bits 0x00FE");

    // Takes the lamp number counted from one and gives the address byte of a command, 2 * (n - 1)
    // + 1: 64 becomes 0x7F.
    EXPECT_EQ(DaliShortAddressByteText(1), "0x01");
    EXPECT_EQ(DaliShortAddressByteText(64), "0x7F");
    EXPECT_EQ(DaliLogStamp(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3))), "09:05:03 07.03.2026");
}

TEST(DaliTestPage, PulseLevels)
{
    // The level drops from 254 by one for each started 10 ms: 1 to 10 ms give 253, 11 to 20 give
    // 252, and 991 to 999 reach 154, a hundred steps down.
    const std::pair<int, int> cases[] = {{0, 254}, {1, 253}, {10, 253}, {11, 252}, {20, 252}, {991, 154}, {999, 154}};
    for (const auto& [ms, level] : cases)
        EXPECT_EQ(DaliPulseLevel(ms), level) << ms;
    for (int ms = 0; ms < 1000; ++ms) {
        EXPECT_GE(DaliPulseLevel(ms), 154);
        EXPECT_LE(DaliPulseLevel(ms), 254);
    }
}

TEST(DaliTestPage, StateDisplayTexts)
{
    QLocale::setDefault(QLocale::c());
    // Digits are grouped in fours from the right, so a width that is no multiple of four leaves
    // the short group in front, as with 6 bits.
    EXPECT_EQ(DaliBitsText(0x35, 8), "0011.0101");
    EXPECT_EQ(DaliBitsText(0x35, 6), "11.0101");
    EXPECT_EQ(DaliBitsText(0xFFFF, 16), "1111.1111.1111.1111");

    // The arguments are the zero-based lamp index, the level word and the status word. Level
    // 0xFFFF with status 0x0080 means no ballast and blanks the other state columns, but the
    // register addresses are still shown.
    EXPECT_EQ(DaliLampStateTexts(0, 0xFFFF, 0x0080),
              (QStringList{"no ballast", "", "", "", "", "", "", "", "", "3x,4x40101,I:40100 3x,4x40201,I:40200", ""}));
    // Status bits map to the columns from bit 0 up: 0x15 sets bits 0, 2 and 4, hence "Error", "On"
    // and "in progress". The level word is in hundredths of a percent, so 5000 reads 50.0%.
    EXPECT_EQ(DaliLampStateTexts(63, 5000, 0x15),
              (QStringList{"Error", "No", "On", "No", "in progress", "No", "No", "No", "50.0%",
                           "3x,4x40164,I:40163 3x,4x40264,I:40263", ""}));
    EXPECT_EQ(DaliLampStateTexts(1, 0, 0xFE).mid(0, 9),
              (QStringList{"OK", "Yes", "On", "Yes", "in progress", "Yes", "Yes", "Yes", "0.0%"}));

    // Push button bits from 0 up: pressed, short, double, a two-bit long state (01 start, 10
    // repeat, 11 stop), stuck; the SP, DP and LP counts start at bits 6, 9 and 12. In 0x1A4B they
    // are 1, 5 and 1. Bit 15 overrides the rest, as in 0x803F. In an analog word the low ten bits
    // are the share of 1023, and C starts at bit 12.
    const std::pair<QString, const char*> words[] = {
        {DaliPushButtonText(0x1A4B), "0x1A4B - BTN:LP:1,DP:5,SP:1,LONG START,SHORT,PRESSED"},
        {DaliPushButtonText(0x803F), "0x803F - no event since power on"},
        {DaliPushButtonText(0x0036), "0x0036 - BTN:LP:0,DP:0,SP:0,STUCK,LONG REPEAT,DOUBLE,SHORT,RELEASED"},
        {DaliPushButtonText(0x0019), "0x0019 - BTN:LP:0,DP:0,SP:0,LONG STOP,PRESSED"},
        {DaliOccupancyText(0x00C6), "0x00C6 - MSPS,STILL OCCUPIED,OCCUPIED,NO MOVEMENT"},
        {DaliOccupancyText(0x0000), "0x0000 - ??,STILL VACANT,VACANT,NO MOVEMENT"},
        {DaliOccupancyText(0x8047), "0x8047 - no event since power on"},
        {DaliOccupancyText(0x0041), "0x0041 - PS,STILL VACANT,VACANT,MOVEMENT"},
        {DaliAnalogText(0x33FF), "0x33FF - 100.00% - C:3"},
        {DaliAnalogText(0x0000), "0x0000 - 0.00% - C:0"},
        {DaliLightText(0x01F4), "0x01F4-Lux: 500"},
        {DaliGenericText(0x0035), "0x0035 - 0011.0101 - 53"},
    };
    for (const auto& [text, expected] : words)
        EXPECT_EQ(text, QLatin1String(expected));

    // The first index is the kind and the second the instance. The texts do not follow the kind
    // order: kind 0 supplies the generic text in fifth place and kind 4 the light text in fourth.
    // The last argument is passed through as the final column.
    TDaliInstanceWords instance{};
    instance[0][2] = 0x35;
    instance[4][2] = 500;
    EXPECT_EQ(DaliInstanceTexts(instance, 2, QStringLiteral("N/A")),
              (QStringList{"0x0000 - BTN:LP:0,DP:0,SP:0,RELEASED", "0x0000 - 0.00% - C:0",
                           "0x0000 - ??,STILL VACANT,VACANT,NO MOVEMENT", "0x01F4-Lux: 500",
                           "0x0035 - 0011.0101 - 53", "N/A"}));
    QLocale::setDefault(QLocale::system());
}

TEST(DaliTestPage, MonitorLogFile)
{
    QTemporaryDir dir;
    TDaliMonitorList list;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    // An empty list still produces the header line.
    SaveDaliMonitorLog(list, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\"TYPE\";\"DATA\";\"ADDRESS\";\"DESCRIPTION\";\"TIMESTAMP\";\"GAP\"\r\n"));
    // Closed before the list is saved to the same path again.
    file.close();

    TMonitorRow row;
    row.Texts = {"TX", "0xFE00", "BC", "say \"hi\"", "09:05:03", "10ms"};
    list.InsertTop(row);
    // Only the type changes in the reused row, and the first line stays "TX" in the file, so the
    // list holds its own copy.
    row.Texts[0] = QStringLiteral("RX");
    list.InsertTop(row);
    SaveDaliMonitorLog(list, path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is rewritten, not appended to: the header appears once. Rows run from the top of
    // the list down, so the one inserted last comes first. Reading without text mode keeps the
    // CRLF line ends visible.
    EXPECT_EQ(file.readAll(), QByteArray("\"TYPE\";\"DATA\";\"ADDRESS\";\"DESCRIPTION\";\"TIMESTAMP\";\"GAP\"\r\n"
                                         "\"RX\";\"0xFE00\";\"BC\";\"say \"hi\"\";\"09:05:03\";\"10ms\"\r\n"
                                         "\"TX\";\"0xFE00\";\"BC\";\"say \"hi\"\";\"09:05:03\";\"10ms\"\r\n"));
    file.close();

    // A folder that does not exist: the box's text, and nothing written.
    const QString bad = dir.filePath(QStringLiteral("missing/log.txt"));
    try {
        SaveDaliMonitorLog(list, bad);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(ExceptionText(e), QStringLiteral("Cannot save to file ") + bad);
    }
    EXPECT_FALSE(QFile::exists(bad));
}
