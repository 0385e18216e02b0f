// The gateways' configuration image word by word, datapoints made from decoded records and the
// older value texts.

#include "MbusTestSupport.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusparser.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A converter whose identification block a test can set without a gateway.
struct TImageConverter : TMBusConverter {
    using TMBusConverter::TMBusConverter;
    // The head of an older gateway's image depends on this word: 0x4107 leaves the poll timeout
    // out, 0x4108 puts it in.
    void SetFirmware(uint16_t firmware) { Identification.Registers[2] = firmware; }
};

TMBusMeter& AddMeter(TMBusConverter& c, uint8_t primary)
{
    return *c.Meters.AddMeter(nullptr, primary);
}

TMBusDatapoint& AddPoint(TMBusMeter& m, int16_t index)
{
    return *m.Datapoints.AddDatapoint(index);
}

// The start value uint32_t(0) makes the whole sum 32 bits wide, so carries out of the low 16 bits
// are kept.
uint32_t WordSum(const std::vector<uint16_t>& words)
{
    return std::accumulate(words.begin(), words.end(), uint32_t(0), [](uint32_t s, uint16_t w) { return s + w; });
}

std::vector<uint16_t> Blank(int n) { return std::vector<uint16_t>(size_t(n), 0xFFFF); }

std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> parts)
{
    std::vector<uint16_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(MBusImage, EmptyNewerGatewayIsBlankWithBlankChecksum)
{
    TImageConverter c(117);
    EXPECT_EQ(c.ConfigImage(), Blank(24));
    // A blank image does not get its word sum, which would be 24 * 0xFFFF = 0x17FFE8, but a fixed
    // value of all ones.
    EXPECT_EQ(c.ImageChecksum, 0xFFFFFFFFu);
}

TEST(MBusImage, NewerMeterAndDatapointBlocks)
{
    TImageConverter c(117);
    TMBusMeter& m = AddMeter(c, 5);
    m.SecondaryAddress = 0x07012C2D12345678ull;
    TMBusDatapoint& d = AddPoint(m, 0);
    d.MBUSDataRecord = 1;
    d.MBUSDataIndex = 2;
    d.MBUSDataSize = 4;
    d.MBUSDatatype = 4;
    d.MBUSExponent = -3;
    d.MBDatatype = 2;
    d.Exponent = 0;
    // Two slots of 12 words come first. The used one holds the primary address, the datapoint
    // count and the secondary address, low word first; its last six words stay blank. The 9-word
    // datapoint block follows, with the exponent -3 as 0xFFFD and the register offset as its last
    // word.
    const std::vector<uint16_t> expected = Join({{5, 1, 0x5678, 0x1234, 0x2C2D, 0x0701}, Blank(6), Blank(12),
                                                 {0, 1, 2, 4, 4, 0xFFFD, 2, 0, 0}});
    ASSERT_EQ(expected.size(), 33u);
    EXPECT_EQ(c.ConfigImage(), expected);
    // The blank words count in the sum too, unlike in the wholly blank image above.
    EXPECT_EQ(c.ImageChecksum, WordSum(expected));

    // The same words reach the transmit queue.
    c.BuildConfigImage();
    EXPECT_EQ(std::vector<uint16_t>(TModbus::TxBuffer(), TModbus::TxBuffer() + TModbus::GetTxRegisterCount()), expected);
}

TEST(MBusImage, NewerRegisterOffsetsRunOverMetersAndSecondaryModeGivesSlotWord253)
{
    TImageConverter c(118);
    TMBusMeter& first = AddMeter(c, 1);
    // Register widths decide the offsets checked below: UINT32 takes 2, five ASCII bytes round up
    // to 3, FLOAT32 takes 2 and UINT16 takes 1.
    AddPoint(first, 0).MBDatatype = mdtUInt32;
    TMBusDatapoint& text = AddPoint(first, 1);
    text.MBDatatype = mdtAscii;
    text.MBUSDataSize = 5;
    TMBusMeter& second = AddMeter(c, 2);
    second.AddressMode = 1;
    AddPoint(second, 0).MBDatatype = mdtFloat32;
    AddPoint(second, 1).MBDatatype = mdtUInt16;

    const std::vector<uint16_t> image = c.ConfigImage();
    // This gateway has eight slots, and their 12 words each are there even when unused, so the
    // first datapoint block starts at word 96 with two meters as with eight.
    const size_t points = 8 * 12;
    ASSERT_EQ(image.size(), points + 4 * 9);
    EXPECT_EQ(image[0], 1);
    EXPECT_EQ(image[1], 2);      // datapoints of meter 1
    EXPECT_EQ(image[12], 253);   // secondary mode
    EXPECT_EQ(image[13], 2);
    // Word 8 of each 9-word block is the register offset. It runs on from the first meter into the
    // second: 0, 2, 5, 7.
    EXPECT_EQ(image[points + 8], 0);
    EXPECT_EQ(image[points + 9 + 8], 2);      // after UINT32
    EXPECT_EQ(image[points + 18 + 8], 5);     // after ASCII of 5 bytes: 3 registers
    EXPECT_EQ(image[points + 27 + 8], 7);     // after FLOAT32
    // The last datapoint starts at register 7 and takes one, which makes 8.
    EXPECT_EQ(c.Meters.CountModbusRegisters(), 8);
}

TEST(MBusImage, OlderHeadGrowsWithFirmware4108)
{
    TImageConverter c(8);
    c.ModbusAddress = 7;
    c.ModbusBaudrate = 3;
    c.ModbusParity = 1;
    c.ModbusTwoStopBits = 1;
    c.MBusBaudCode = 2;
    c.MBusTimeout = 500;
    c.MBusPollTimeout = 900;
    c.SetFirmware(0x4107);
    // The second word packs the serial settings: baud code 3 in the low bits, 0x10 for two stop
    // bits and 0x40 for parity 1 give 0x53. The two blank words are the empty meter slots, one
    // word each without secondary support.
    EXPECT_EQ(c.ConfigImage(), Join({{7, 0x0053, 2, 500}, Blank(2)}));
    c.SetFirmware(0x4108);
    EXPECT_EQ(c.ConfigImage(), Join({{7, 0x0053, 2, 500, 900}, Blank(2)}));
    c.ModbusParity = 2;
    c.ModbusTwoStopBits = 0;
    // Parity 2 gives 0x80, the stop bit flag is gone and baud code 3 stays: 0x83.
    EXPECT_EQ(c.ConfigImage()[1], 0x0083);
    // The older image has no checksum; the field stays 0 even though the image has content.
    EXPECT_EQ(c.ImageChecksum, 0u);
}

TEST(MBusImage, OlderSlotWordsAddressWordsDatapointsAndValueTypes)
{
    TImageConverter c(8);
    c.SetFirmware(0x4000);
    TMBusMeter& m = AddMeter(c, 3);
    m.SecondaryAddress = 0x07012C2D12345678ull;
    TMBusDatapoint& a = AddPoint(m, 4);
    a.Exponent = -2;
    a.Datatype = 1;
    TMBusDatapoint& b = AddPoint(m, 9);
    b.Exponent = 3;
    b.Datatype = 0;
    TMBusMeter& n = AddMeter(c, 9);
    AddPoint(n, 1).Datatype = 4;

    const std::vector<uint16_t> head = {255, 0x0001, 0, 65535};
    // A slot word has the primary address in the high byte and the datapoint count in the low one,
    // so meter 3 with two points is 0x0302. Each datapoint is two words: its index, then the
    // exponent as a signed byte above the type, so -2 and type 1 give 0xFE01.
    EXPECT_EQ(c.ConfigImage(), Join({head, {0x0302, 0x0901}, {4, 0xFE01, 9, 0x0300, 1, 0x0004}}));
    // The three datapoints come first, in image order; then each of the two meters adds a 16-bit
    // and a 32-bit entry.
    EXPECT_EQ(c.ValueTypes, (std::vector<TValueDatatype>{dtSInt32, dtSInt16, dtDateTime32, dtSInt16, dtSInt32,
                                                         dtSInt16, dtSInt32}));

    c.SecondarySupported = true;
    m.AddressMode = 1;
    // With secondary support each slot grows to five words. A meter in secondary mode has 253
    // (0xFD) in place of its primary address, followed by its address words; a meter in primary
    // mode keeps its address and has four zeros there.
    EXPECT_EQ(c.ConfigImage(), Join({head, {0xFD02, 0x5678, 0x1234, 0x2C2D, 0x0701},
                                     {0x0901, 0, 0, 0, 0}, {4, 0xFE01, 9, 0x0300, 1, 0x0004}}));
    // Without secondary support a secondary meter still goes by its primary address.
    c.SecondarySupported = false;
    EXPECT_EQ(c.ConfigImage()[4], 0x0302);
}

TEST(MBusImage, OlderEmptySlotsCarryBlankAddressWords)
{
    TImageConverter c(61);
    c.SetFirmware(0x4108);
    c.SecondarySupported = true;
    // Two empty slots of five words make the ten blanks; the head has five words because the
    // firmware is 0x4108.
    EXPECT_EQ(c.ConfigImage(), Join({{255, 1, 0, 65535, 65535}, Blank(10)}));
}

// ---- Datapoints from records -------------------------------------------------------------------

namespace {

// The loop does not check the count, so the list must not be longer than the VIFE array of the
// record.
TVariableDataBlock Record(uint8_t vifKind, uint8_t vif, uint8_t dataField, std::initializer_list<uint8_t> vifes = {})
{
    TVariableDataBlock r;
    r.VifKind = vifKind;
    r.VIF = vif;
    r.DataField = dataField;
    int i = 0;
    for (uint8_t v : vifes)
        r.VIFE[i++] = v;
    r.VifeCount = uint8_t(i);
    return r;
}

} // namespace

TEST(MBusImage, OlderDatapointTypeFollowsVifRanges)
{
    struct TCase {
        TVariableDataBlock Record;
        uint8_t Type;
    };
    // Some rows differ in one thing only: VIF 0x17 turns from the size class to a float through
    // the VIFE 0xF3, and the plain-text unit does so with 0xFD but not with 0x13.
    const TCase cases[] = {
        {Record(vkPrimary, 0x13, 0x0C), dtFloat32},      // volume, BCD8
        {Record(vkPrimary, 0x78, 0x0C), dtSInt32},       // fabrication number
        {Record(vkPrimary, 0x6D, 0x04), dtDateTime32},   // time point
        {Record(vkPrimary, 0x22, 0x02), dtSInt32},       // on time
        {Record(vkPrimary, 0x7A, 0x04), dtSInt16},       // bus address
        {Record(vkPrimary, 0x7C, 0x01), dtSInt16},       // not in the table: the size class
        {Record(vkExtensionFD, 0x17, 0x01), dtSInt16},   // error flags keep the size class
        {Record(vkExtensionFD, 0x48, 0x02), dtFloat32},  // voltage
        {Record(vkExtensionFD, 0x17, 0x01, {0xF3}), dtFloat32}, // multiplier VIFE
        {Record(vkExtensionFB, 0x00, 0x01), dtFloat32},
        {Record(vkPlainText, 0x7C, 0x01, {0xFD}), dtFloat32},
        {Record(vkPlainText, 0x7C, 0x01, {0x13}), dtSInt16},
    };
    TMBusConverter c(0);
    for (const TCase& k : cases) {
        TMBusDatapoint d;
        // Starts away from 0, so the 0 expected below can only come from the fill.
        d.Exponent = 5;
        d.MBUSDataSize = 0;
        c.FillDatapointFromRecord(d, k.Record);
        EXPECT_EQ(d.Datatype, k.Type) << "VIF " << int(k.Record.VIF) << " kind " << int(k.Record.VifKind);
        EXPECT_EQ(d.Exponent, 0);
        EXPECT_EQ(d.MBUSDataSize, 0); // the older gateways locate values by index only
        const TMBusText unit = GlobalMBusParser.RecordUnitText(k.Record);
        EXPECT_EQ(d.Caption, QString::fromLatin1(unit.data(), qsizetype(unit.size()))); // Windows-1252 texts
    }
}

TEST(MBusImage, DatapointsFromTheDocumentationTelegram)
{
    // EN 13757-3 example telegram: 12345678, 0x1C (volume) BCD8 value and more.
    const TBytes frame = HexBytes("68 1F 1F 68 08 02 72 78 56 34 12 24 40 01 07 55 00 00 00 03 13 15 31 00 DA 02 3B 13 01 8B 60 04 37 18 02 18 16");
    TMBusParser parser;
    ASSERT_EQ(parser.ParseLongFrame(frame.data(), int(frame.size())), 1);
    // The records are a 24-bit volume (03 13), a flow with storage number 5 (DA 02 3B) and an
    // energy of unit 1, tariff 2 (8B 60 04). The first therefore has a caption without brackets,
    // the other two have one with them.
    ASSERT_GE(parser.RecordCount(), 3);

    TMBusConverter newer(121);
    TMBusConverter older(1);
    for (int i = 0; i < parser.RecordCount(); ++i) {
        const TVariableDataBlock& r = parser.GetRecord(i);
        TMBusDatapoint n;
        n.Index = int16_t(i);
        // A newer gateway's fill must leave this field alone; the check for 2 below would show a
        // change.
        n.Datatype = 2;
        newer.FillDatapointFromRecord(n, r);
        EXPECT_EQ(n.MBUSDatatype, r.MBusDataType);
        EXPECT_EQ(n.MBUSDataSize, r.DataLength);
        EXPECT_EQ(n.MBUSDataRecord, r.DataBlock);
        EXPECT_EQ(n.MBUSDataIndex, r.DataOffset);
        EXPECT_EQ(n.MBUSExponent, int8_t(r.Exponent));
        EXPECT_EQ(n.MBDatatype, TMBusParser::DefaultModbusDataType(r.MBusDataType, r.VifText));
        EXPECT_EQ(n.Datatype, 2);
        const bool coordinates = r.SubUnit || r.Tariff || r.StorageNumber;
        EXPECT_EQ(n.Caption.endsWith(QLatin1Char(']')), coordinates) << n.Caption.toStdString();

        TMBusDatapoint o;
        older.FillDatapointFromRecord(o, r);
        EXPECT_EQ(o.MBUSDataSize, 0);
        EXPECT_LE(o.Datatype, 4);
    }
    TMBusDatapoint volume;
    older.FillDatapointFromRecord(volume, parser.GetRecord(0));
    EXPECT_EQ(volume.Datatype, dtFloat32);
}

TEST(MBusImage, NewerCaptionCarriesUnitTariffAndStorage)
{
    TVariableDataBlock r = Record(vkPrimary, 0x13, 0x04);
    r.VifText = "Volume";
    r.MBusDataType = mbtInt32;
    r.DataLength = 4;
    r.DataOffset = 17;
    r.DataBlock = 2;
    r.Exponent = -3;
    TMBusConverter c(120);
    TMBusDatapoint plain;
    c.FillDatapointFromRecord(plain, r);
    EXPECT_EQ(plain.Caption, QStringLiteral("Volume"));
    EXPECT_EQ(plain.MBUSExponent, -3);
    EXPECT_EQ(plain.MBUSDataIndex, 17);
    EXPECT_EQ(plain.MBUSDataRecord, 2);

    // One coordinate other than zero is enough to bring all three into the caption, the zeros
    // included.
    r.StorageNumber = 1;
    TMBusDatapoint stored;
    c.FillDatapointFromRecord(stored, r);
    EXPECT_EQ(stored.Caption, QStringLiteral("Volume[U:0,T:0,S:1]"));

    // A record of this kind leaves the datapoint as constructed: the length 4 still set in the
    // record is not taken over.
    r.VifKind = vkAnyVif;
    TMBusDatapoint untouched;
    c.FillDatapointFromRecord(untouched, r);
    EXPECT_EQ(untouched.Caption, QStringLiteral("none"));
    EXPECT_EQ(untouched.MBUSDataSize, 0);
}

// A plain-text unit holds whatever bytes the meter sends; the caption goes to the project file.
TEST(MBusImage, MeterTextsThatXmlCannotCarryGetTheMark)
{
    TVariableDataBlock r = Record(vkPrimary, 0x13, 0x04);
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    r.VifText = std::string("Hz\0\x01" "x", 5);
    TMBusDatapoint newer, older;
    TMBusConverter(120).FillDatapointFromRecord(newer, r);
    EXPECT_EQ(newer.Caption, QStringLiteral("Hz\uFFFD\uFFFDx"));
    r = Record(vkPlainText, 0x7C, 0x01);
    r.PlainTextVif = std::string("k\x02W", 3);
    TMBusConverter(0).FillDatapointFromRecord(older, r);
    EXPECT_TRUE(older.Caption.contains(QStringLiteral("k\uFFFDW"))) << older.Caption.toStdString();
}

// ---- Older value texts -------------------------------------------------------------------------

namespace {

// Puts registers into the receive queue as a read would.
struct TRxQueue : TMBusConverter {
    TRxQueue() : TMBusConverter(0) {}
    // The receive queue is shared by way of the singleton, so old registers are dropped first, and
    // the index goes back to 0 for the next FormatValue to start at the first loaded word.
    void Load(std::vector<uint16_t> values)
    {
        ClearRxRegisters();
        TModbusBuffers::Instance().RxRegisters = std::move(values);
        RxIndex = 0;
    }
};

} // namespace

TEST(MBusImage, OlderValueTexts)
{
    TRxQueue q;
    // The 16-bit value is shown unsigned, the 32-bit one below signed. That one comes low word
    // first: 0xFFFFFFFE is -2.
    q.Load({0xFFFF});
    EXPECT_EQ(q.FormatValue(dtSInt16), QStringLiteral("65535"));
    q.Load({0xFFFE, 0xFFFF});
    EXPECT_EQ(q.FormatValue(dtSInt32), QStringLiteral("-2"));
    // The high word 0x30CF is the date: the low five bits give day 15, the next four month 6, the
    // upper seven year 24. The low word 0x0E1E has hour 14 and minute 30 in its bytes.
    q.Load({0x0E1E, 0x30CF});
    EXPECT_EQ(q.FormatValue(dtDateTime32), QStringLiteral("0x30cf0e1e  =>  \"15.06.24 14:30\""));
    q.Load({0x0000, 0x3FC0}); // 1.5 low word first
    EXPECT_EQ(q.FormatValue(dtFloat32), QStringLiteral("1.50"));
    q.Load({0x3FC0, 0x0000});
    // Keeps the default locale, which is global to the process, so that later tests do not get the
    // German comma.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(q.FormatValue(dtInvFloat32), QStringLiteral("1,50"));
    QLocale::setDefault(previous);
    q.Load({1});
    // A type number without a text form gives an empty string and no exception.
    EXPECT_EQ(q.FormatValue(7), QString());
    // A 32-bit value needs two registers; with one loaded the read must throw and not make up the
    // missing word.
    q.Load({1});
    EXPECT_ANY_THROW(q.FormatValue(dtSInt32));
}
