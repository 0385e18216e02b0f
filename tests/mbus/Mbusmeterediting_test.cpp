// What the meter page shows and imports without widgets: status texts, the datapoint list's
// layouts, meter configuration files and the frame test's telegram.

#include "mbus/Mbusconverter.h"
#include "mbus/Mbusmeterediting.h"
#include "mbus/Mbusparser.h"
#include "mbus/Mbusrecord.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

// Calls free functions with fixed inputs and compares the strings, lists and numbers they return,
// so that no window is needed. The first two tests run tables of cases or one filled datapoint
// through the text functions. The configuration tests follow one path: lines of text go through
// ParseMeterConfig into a TMeterConfig, which ImportMeterConfig then turns into a meter inside a
// TMBusConverter. The last test checks the built telegram byte by byte and then feeds it to
// TMBusParser. Each test builds its own objects, so their order does not matter.
TEST(MBusMeterEditing, StatusTexts)
{
    // The edit text pairs the whole word in decimal with the low byte in hex: 0x1A12 gives 6674
    // but 0x12. In the long text the two lowest bits choose one state, and the higher bits add
    // names. For 0x2C those two bits are 0, so "No error" stands beside the set bits 0x04, 0x08
    // and 0x20. A line of general flags ends in a newline even when no manufacturer line follows.
    const struct {
        uint16_t Status;
        const char* Edit;
        const char* Text;
    } cases[] = {
        {0x0000, "0,0x00", "Current meter status:\nNo error"},
        {0x0004, "4,0x04", "Current meter status:\nNo error\nPower low\n"},
        {0x002C, "44,0x2C", "Current meter status:\nNo error\nPower low,Permament error\nManufacturer status 1"},
        {0x0003, "3,0x03", "Current meter status:\nReserved"},
        {0x00E1, "225,0xE1", "Current meter status:\nApplication not ready\nManufacturer status 1,Manufacturer status 2,Manufacturer status 3"},
        {0x1A12, "6674,0x12", "Current meter status:\nApplication error\nTemporary error\n"}, // the high byte is not the status
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeterStatusEditText(c.Status).toStdString(), c.Edit) << c.Status;
        EXPECT_EQ(MeterStatusText(c.Status).toStdString(), c.Text) << c.Status;
    }
}

TEST(MBusMeterEditing, ListLayoutsOfBothGroups)
{
    // The numbers differ from one another, and the two exponents also in sign, so a column that
    // reads the wrong field shows up.
    TMBusDatapoint d;
    d.Index = 7;
    d.Caption = QStringLiteral("Energy");
    d.Exponent = -3;
    d.MBUSExponent = 2;
    d.Datatype = dtFloat32;
    d.MBUSDatatype = mbtBcd8;
    d.MBDatatype = mdtFloat32R;
    d.MBUSDataRecord = 3;
    d.MBUSDataIndex = 19;
    d.MBUSDataSize = 4;
    const auto names = [](bool newer) {
        QStringList captions;
        for (const TDatapointColumn& c : DatapointColumns(newer))
            captions << QString::fromLatin1(c.Caption);
        return captions;
    };
    EXPECT_EQ(names(true), (QStringList{"Index", "MBUS datatype", "MB datatype", "Content", "MBUS data", "MBUS size",
                                        "MBUS exponent", "MB exponent"}));
    // Record 3 and index 19 share one cell as "3-19", and the cells must keep the order of the
    // captions above.
    EXPECT_EQ(DatapointRowTexts(d, true),
              (QStringList{"7", TMBusParser::MBusDataTypeName(mbtBcd8), TMBusParser::ModbusDataTypeName(mdtFloat32R),
                           "Energy", "3-19", "4", "2", "-3"}));
    EXPECT_EQ(names(false), (QStringList{"Index", "Caption", "Exponent", "Datatype"}));
    EXPECT_EQ(DatapointRowTexts(d, false), (QStringList{"7", "Energy", "-3", "32 bit IEEE floating point"}));
    const TDatapointColumn& caption = DatapointColumns(false)[1];
    EXPECT_EQ((std::tuple{caption.Minimum, caption.Maximum, caption.Width}), (std::tuple{300, 500, 300}));
}

TEST(MBusMeterEditing, MeterConfigurationLines)
{
    // Two or more blanks before "(" end the caption, and a tab counts as a blank. Only then are
    // the outer blanks dropped; the double blank inside "Heat  total" does not cut.
    const struct {
        const char* Line;
        const char* Caption;
    } captions[] = {
        {"Energy  (kWh, total)", "Energy"},
        {"  Flow temperature\t  (0.1 C)", "Flow temperature"},
        {"Volume (m3)", "Volume (m3)"},           // one blank before "(": taken whole
        {"  Volume", "  Volume"},                 // leading blanks stay
        {"Power  ", "Power  "},
        {"Heat  total  (MWh)", "Heat  total"},
    };
    for (const auto& c : captions)
        EXPECT_EQ(MeterConfigCaption(QString::fromLatin1(c.Line)).toStdString(), c.Caption) << c.Line;

    EXPECT_FALSE(ParseMeterConfig({}));
    EXPECT_FALSE(ParseMeterConfig({"Kamstrup"}));
    // Manufacturer and caption are the two required lines; datapoints start at the third, so an
    // empty list is still valid.
    const std::optional<TMeterConfig> two = ParseMeterConfig({"Kamstrup", "Multical 602"});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->Manufacturer, "Kamstrup");
    EXPECT_EQ(two->Caption, "Multical 602");
    EXPECT_TRUE(two->Datapoints.isEmpty());
}

// Every text of a configuration file becomes a name that the project file and the library keep.
TEST(MBusMeterEditing, MeterConfigurationTextsThatXmlCannotCarryGetTheMark)
{
    // The literal is split after \x07 because the "e" of "ergy" would otherwise be read as another
    // hex digit.
    const std::optional<TMeterConfig> config =
        ParseMeterConfig({QStringLiteral("Kam\x01strup"), QString(QChar(0)) + "Multical", QStringLiteral("En\x07" "ergy  (kWh)")});
    ASSERT_TRUE(config);
    EXPECT_EQ(config->Manufacturer, QStringLiteral("Kam\uFFFDstrup"));
    EXPECT_EQ(config->Caption, QStringLiteral("\uFFFDMultical"));
    EXPECT_EQ(config->Datapoints, QStringList{QStringLiteral("En\uFFFDergy")});
}

TEST(MBusMeterEditing, ImportAddsAMeterOrNothingWhenTheListIsFull)
{
    TMBusConverter converter(117); // two meters
    const TMeterConfig config{"Kamstrup", "Multical", {"Energy", "Volume"}};
    TMBusMeter* meter = ImportMeterConfig(converter, config);
    EXPECT_EQ(meter->Caption, "Multical");
    EXPECT_EQ(meter->PrimaryAddress, 0);
    ASSERT_EQ(meter->Datapoints.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TMBusDatapoint& d = *meter->Datapoints.GetDatapoint(i);
        EXPECT_EQ(d.Index, i);
        EXPECT_EQ(d.Caption, config.Datapoints[i]);
        EXPECT_EQ(d.Datatype, 2);
        EXPECT_EQ((std::tuple{d.Exponent, d.MBUSDataRecord, d.MBUSDataIndex, d.MBUSDataSize, d.MBDatatype}),
                  (std::tuple{int8_t(0), 0, 0, 0, uint8_t(0)}));
    }
    ImportMeterConfig(converter, config);
    // The refusal must come as an exception with this exact message, and the count below shows
    // that the failed import leaves no extra meter behind.
    try {
        ImportMeterConfig(converter, config);
        FAIL() << "a third meter was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "There are no more meters allowed for this device!");
    }
    EXPECT_EQ(converter.Meters.Count(), 2);
}

TEST(MBusMeterEditing, TheFrameTestTelegramIsAWholeAnswer)
{
    const std::vector<uint8_t> frame = TestLongFrame();
    ASSERT_EQ(frame.size(), 241u);
    EXPECT_EQ((std::vector<uint8_t>(frame.begin(), frame.begin() + 7)),
              (std::vector<uint8_t>{0x68, 235, 235, 0x68, 0x08, 0x00, 0x72}));
    uint8_t sum = 0;
    // The checksum covers the 235 bytes counted by the length field, from index 4 to 238, modulo
    // 256. With four bytes before them and the checksum and stop byte after, that makes 241.
    for (size_t i = 4; i < 239; ++i)
        sum = uint8_t(sum + frame[i]);
    EXPECT_EQ(frame[239], sum);
    EXPECT_EQ(frame[240], 0x16);

    TMBusParser parser;
    parser.Trace = TMBusTrace();
    parser.ClearRecords();
    ASSERT_EQ(parser.ParseLongFrame(frame.data(), int(frame.size())), 1);
    ASSERT_EQ(parser.RecordCount(), 35);
    for (int i = 0; i < parser.RecordCount(); ++i)
        EXPECT_NE(parser.GetRecord(i).RecordKind, rkIdleFiller) << i;
    EXPECT_EQ(parser.GetRecord(0).MBusDataType, mbtInt32);
    EXPECT_EQ(parser.GetRecord(34).StorageNumber, 21u);
}
