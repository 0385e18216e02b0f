// The RTD channel configuration: the block codec as a table, the 2RTD register map and its live
// values against the fake gateway, and the 8RTD Read Config and writes against a simulated module.

#include "comm/Modbus.h"
#include "io/Bigioconverter.h"
#include "io/Rtdconfig.h"
#include "io/_2rtdconverter.h"
#include "platform/Edition.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RtdModule.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

using TBlock = std::array<uint16_t, 5>;
using enum TRtdField;

// The parentheses of the call keep the commas of the list inside one macro argument. A shorter
// list leaves the remaining words 0; a list must not exceed five values, as the copy does not
// check the length.
TBlock Block(std::initializer_list<uint16_t> values)
{
    TBlock b{};
    std::copy(values.begin(), values.end(), b.begin());
    return b;
}

} // namespace

// Field 0 is the lowest hexadecimal digit and field 3 the highest: 0x1234 gives type 4, current 3,
// standard 2 and unit 1. With the wide unit bits the whole top digit is the unit, so 0x3472 has
// unit 3, which is unknown. Digit 15 has a name in all four fields.
TEST(RtdConfig, FieldTextsOfConfigurationWords)
{
    const struct {
        uint16_t Word;
        const char* Texts[4];
    } cases[] = {
        {0x1234, {"4:PT50", "3:10µA", "2:Japan", "1:°Fahrenheit [°F]"}},
        {0xFFFF, {"15:PT100", "15:500µA", "15:Europe", "15:°Celsius [°C]"}},
        {0x2789, {"9:R", "8:UNKNOWN", "7:UNKNOWN", "2:°Kelvin [°K]"}},
        {0x3472, {"2:PT1000,Alpha=0.00375", "7:250µA", "4:DON'T CARE", "3:UNKNOWN"}},
        {0x001C, {"12:UNKNOWN", "1:1MA", "0:Europe", "0:°Celsius [°C]"}},
    };
    for (const auto& c : cases)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(ConfigFieldText(c.Word, f, TUnitBits::Wide), QString::fromUtf8(c.Texts[f]))
                << std::hex << c.Word << " field " << f;
}

// An offset travels as a signed 32-bit count of 0.00001 with the low word first: 0.5 is 50000, or
// {50000, 0}, and -0.5 is -50000, or {0x3CB0, 0xFFFF}. The interval is split the same way, so
// 70000 becomes {0x1170, 1}.
TEST(RtdConfig, BlocksFromSettingsAndOffsetScaling)
{
    // 2RTD: entry codes straight from the combos.
    const struct {
        // The layout decides what the top digit holds. The 2RTD layout puts the unit there and
        // drops the wiring, so unit 2 with wiring 3 gives 0x2000. The 8RTD layout has the unit in
        // the lower two bits and the wiring in the upper two: unit 0 with wiring 3 gives 0xC111.
        TRtdLayout Layout;
        std::array<int, RtdFieldCount> Codes; // type, current, standard, unit, wiring
        double Offset;
        int32_t Interval;
        TBlock Expected;
    } cases[] = {
        {TRtdLayout::TwoRtd, {1, 1, 1, 1, 0}, 0.5, 60, {0x1111, 50000, 0, 60, 0}},
        {TRtdLayout::EightRtd, {7, 6, 3, 1, 0}, -0.5, 30, {0x1367, 0x3CB0, 0xFFFF, 30, 0}},
        {TRtdLayout::EightRtd, {1, 1, 1, 0, 3}, 0.0, 10, {0xC111, 0, 0, 10, 0}},
        {TRtdLayout::EightRtdNoWiring, {1, 1, 1, 0, 3}, 0.0, 10, {0x0111, 0, 0, 10, 0}},
        {TRtdLayout::TwoRtd, {0, 0, 0, 2, 3}, -0.00001, 0, {0x2000, 0xFFFF, 0xFFFF, 0, 0}},
        {TRtdLayout::TwoRtd, {9, 7, 4, 0, 0}, 0.000019, 70000, {0x0479, 1, 0, 0x1170, 1}},
    };
    for (const auto& c : cases) {
        // The count is optional, so it is asserted before it is dereferenced. Its fraction is cut
        // off, not rounded: 0.000019 is 1.9 counts and is stored as 1.
        const auto count = RtdOffsetCount(c.Offset);
        ASSERT_TRUE(count) << c.Offset;
        EXPECT_EQ(RtdBlock(RtdConfigWord(c.Layout, c.Codes), *count, c.Interval), c.Expected) << c.Offset;
    }
    EXPECT_DOUBLE_EQ(RtdOffsetOf(0x86A0, 0x0001), 1.0);
    // All bits set counts as an unset register and not as -1, so the offset is 0 and the interval
    // below is 10. One step lower, 0xFFFFFFFE, is already a real value of -2 counts.
    EXPECT_DOUBLE_EQ(RtdOffsetOf(0xFFFF, 0xFFFF), 0.0);
    EXPECT_DOUBLE_EQ(RtdOffsetOf(0xFFFE, 0xFFFF), -0.00002);
    EXPECT_EQ(RtdIntervalOf(0xFFFF, 0xFFFF), 10);
    EXPECT_EQ(RtdIntervalOf(0x0001, 0x0001), 65537);
    // What does not fit 32 bits signed is refused, not converted.
    for (double bad : {21474.83648, -21474.83649, 1e300, std::nan("")})
        EXPECT_FALSE(RtdOffsetCount(bad)) << bad;
    EXPECT_EQ(RtdOffsetCount(21474.0), 2147400000);
    EXPECT_EQ(RtdOffsetCount(-21474.0), -2147400000);
}

// A stored code is the code in the block plus one, which leaves 0 for a code that is not set.
// 0x1367 holds type 7, current 6, standard 3, unit 1 and wiring 0, and is stored as 8, 7, 4, 2 and
// 1.
TEST(RtdConfig, EightRtdStoreRulesAndBlockBuilder)
{
    TBIGIOConverter module(251);
    const struct {
        // In 0xB8F5 the top digit 11 splits into wiring 2 and unit 3, stored as 3 and 1. Standard
        // 8 has no entry and becomes 0, while current 15 is stored as 1, the same as code 0.
        TBlock Read;
        std::array<int, 5> Codes; // stored type, current, standard, unit, wiring
        double Offset;
        int32_t Interval;
    } cases[] = {
        {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 1, 1, 1, 4}, 0.0, 10},
        {{0x3000, 0, 0, 5, 0}, {1, 1, 1, 1, 1}, 0.0, 5},    // unit bits 3 read as °C
        {{0x1367, 0x3CB0, 0xFFFF, 30, 0}, {8, 7, 4, 2, 1}, -0.5, 30},
        {{0x6E8C, 0x86A0, 1, 1, 0}, {0, 0, 0, 3, 2}, 1.0, 1}, // type 12, current 8, standard 14: not set
        {{0xB8F5, 0, 0, 0, 0}, {6, 1, 0, 1, 3}, 0.0, 0},
    };
    for (const auto& c : cases) {
        StoreEightRtdBlock(module, 3, c.Read, TRtdLayout::EightRtd);
        const TEightRtdChannels& rtd = module.Rtd();
        EXPECT_EQ((std::array<int, 5>{rtd.SensorType[2], rtd.ExcitationCurrent[2], rtd.SensorStandard[2],
                                      rtd.SensorUnit[2], rtd.SensorWiring[2]}),
                  c.Codes)
            << std::hex << c.Read[0];
        EXPECT_DOUBLE_EQ(rtd.ZeroOffset[2], c.Offset);
        EXPECT_EQ(rtd.AvgInterval[2], c.Interval);
    }
    // The older layout leaves the wiring as it was.
    module.Rtd().SensorWiring[2] = 2;
    StoreEightRtdBlock(module, 3, Block({0xC111, 0, 0, 10, 0}), TRtdLayout::EightRtdNoWiring);
    EXPECT_EQ(module.Rtd().SensorWiring[2], 2);

    // Unset codes are written as PT1000, 1mA, America, °C and the stored wiring.
    TBIGIOConverter fresh(180);
    EXPECT_EQ(*EightRtdBlock(fresh, 1, TRtdLayout::EightRtd), Block({0xC111, 0, 0, 10, 0}));
    EXPECT_EQ(*EightRtdBlock(fresh, 8, TRtdLayout::EightRtdNoWiring), Block({0x0111, 0, 0, 10, 0}));
    // An offset of 1e6 would need 100000000000 counts, far past 32 bits, so the channel yields no
    // block at all. The result has to be tested before it is dereferenced.
    fresh.Rtd().ZeroOffset[0] = 1e6;
    EXPECT_FALSE(EightRtdBlock(fresh, 1, TRtdLayout::EightRtd));
}

TEST(RtdConfig, EditTextsFollowTheUsersLocale)
{
    // The default locale belongs to the whole process, so it is kept here and put back after the
    // loop; later tests would otherwise run under the last language of the table.
    const QLocale saved;
    const struct {
        QLocale::Language Language;
        const char* Text;
        std::optional<double> Offset;
        const char* Shown; // RtdOffsetText(1.5)
    } cases[] = {
        {QLocale::English, "1.5", 1.5, "1.50000"},
        {QLocale::German, "1,5", 1.5, "1,50000"},
        {QLocale::English, "abc", std::nullopt, "1.50000"},
        {QLocale::English, " -0.25 ", -0.25, "1.50000"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.Language));
        EXPECT_EQ(RtdParseOffset(c.Text), c.Offset) << c.Text;
        EXPECT_EQ(RtdOffsetText(1.5), c.Shown);
    }
    QLocale::setDefault(saved);
    EXPECT_EQ(RtdParseInterval("2x"), std::nullopt);
    EXPECT_EQ(RtdParseInterval("30"), 30);
}

// References count from 1 while requests count from 0: the zero adjust of CH1 follows the
// configuration word at 6020, so it lies at 6021 and 6022 and is shown as 4x06022-23.
TEST(RtdConfig, TwoRtdMapRows)
{
    const auto& rows = TwoRtdMapRows();
    ASSERT_EQ(rows.size(), 103u);
    EXPECT_EQ(rows[33].Reference, "4x06022-23");
    EXPECT_EQ(rows[33].Description, "CH1:zero adjust[°C]:SINT32,Offset*10000,word order:0xAABBCCDD -> 0xCCDD 0xAABB");
    EXPECT_EQ(rows[89].Description,
              "CH1:average temperature (DOUBLE64) Word order:0x1122334455667788 -> 0x1122 0x3344 0x5566 0x77882");
    EXPECT_EQ(rows[91].Description,
              "CH1:status as DOUBLE64 Word order:0x1122334455667788 -> 0x1122 0x3344 0x5566 0x77882");
    EXPECT_EQ(rows[92].Description,
              "CH2:status as DOUBLE64 Word order:0x1122334455667788 -> 0x1122 0x3344 0x5566 0x7788");
    EXPECT_EQ(rows[12].Description, "CH1:status bit 3:=1 SENSOR OVER RANGE,T<high temp limit,=0 sensor is ok");
    EXPECT_EQ(rows[25].Reference, "4x00008:7");
    EXPECT_EQ(rows[37].Description, "CH2:SENSOR TYPE:15,0:PT100,1:PT1000,2:PT1000,alpha=0.00375,3:PT10,4:PT50,"
                                    "5:PT200,6:PT500,7:NI120,8:NI1000-DIN43760,9:R");
    EXPECT_EQ(rows[52].Reference, "4x00115-116");
    EXPECT_EQ(rows[52].Description,
              "CH2:status as hex Word order:0xAABBCCDD -> 0xAABB 0xCCDD (Details in 4x00008)");
    EXPECT_EQ(rows[55].Description,
              "CH1:valid temperature as SINT32I (value*100000) Word order:0xAABBCCDD -> 0xCCDD 0xAABB");
    EXPECT_EQ(rows[84].Description, "TEMPERATURES as DOUBLE64 0x1122334455667788 -> 0x1122 0x3344 0x5566 0x7788");
    EXPECT_EQ(rows[102].Reference, "4x00729-732");
    for (int row : {0, 26, 43, 53, 63, 73, 83, 93})
        EXPECT_EQ(rows[size_t(row)].Kind, TRtdMapRow::OpeningBlank) << row;
    EXPECT_EQ(rows[35].Kind, TRtdMapRow::Blank);
    int written = 0;
    for (int row = 0; row < 103; ++row) {
        const bool value = rows[size_t(row)].Kind == TRtdMapRow::Register;
        EXPECT_EQ(TwoRtdPlanWritesRow(row), value) << row;
        written += value;
    }
    EXPECT_EQ(written, 86);
}

// ---- against the fake gateway ----

namespace {

// Joins a 2RTD converter to the fake gateway and keeps the status texts reported at progress 1000.
// The handler holds the address of this object, so the bench must stay where it was built.
struct TTwoRtdBench {
    TTwoRtdBench() : Module(89)
    {
        Gateway.Unit().SetModel(89);
        Gateway.Attach(Module);
        Module.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            if (progress == 1000)
                Status << text;
        };
    }
    // Runs one refresh and returns its texts by row. A row reported twice fails here, since the
    // map alone would hide it by keeping the later text.
    std::map<int, QString> Refresh()
    {
        std::map<int, QString> rows;
        RefreshTwoRtdValues(Module, [&rows](int row, const QString& text) {
            EXPECT_FALSE(rows.count(row)) << "row written twice: " << row;
            rows[row] = text;
        });
        return rows;
    }
    TFakeClock Clock;
    TFakeGateway Gateway;
    T2RTDConverter Module;
    QStringList Status;
};

} // namespace

// The rows show the raw register values, not the defaults. An interval of 0xFFFFFFFF reads -1 here
// and an offset with the same bits reads -0.00001, while RtdIntervalOf and RtdOffsetOf turn them
// into 10 and 0.
TEST(RtdConfig, TwoRtdLiveValues)
{
    TTwoRtdBench b;
    TFakeDevice& d = b.Gateway.Unit();
    // The same words are read in both orders. 0x86A0, 0x0001 is 0x86A00001 with the high word
    // first, or -20363.34591, and 0x000186A0 with the low word first, or 1.00000. The number 25.0
    // is 0x41C80000 as a float and 0x4039 followed by zeros as a double.
    const std::map<int, std::vector<uint16_t>> registers = {
        {0, {0xFF38, 0x00EB, 0, 0, 0, 0, 0x0081, 0x8001}},
        {6020, {0x1234, 0x86A0, 0x0001, 0xFFFF, 0xFFFF}},
        {6040, {0xFFFF, 0xFFFF, 0xFFFF, 0x003C, 0x0000}},
        {100, {0x86A0, 0x0001, 0x0001, 0x86A0}},
        {200, {0x86A0, 0x0001, 0x0001, 0x86A0}},
        {300, {0x41C8, 0x0000}},
        {400, {0x0000, 0x41C8}},
        {500, {0x4039, 0, 0, 0}},
        {700, {0, 0, 0, 0x4039}},
    };
    for (const auto& [first, values] : registers)
        d.SetRegisters(first, values);
    const auto rows = b.Refresh();
    // 0x0081 in register 6 has bits 0 and 7 set, so rows 9 and 16 show 1. 0x8001 in register 7 has
    // bit 0 but not bit 7, so row 18 shows 1 and row 25 shows 0; its bit 15 shows in the signed
    // value -32767.
    const std::map<int, const char*> expected = {
        {2, "-20.0 0xff38,-200"},
        {3, "23.5 0x00eb,235"},
        {8, "0x0081,129"},
        {9, "1"},
        {10, "0"},
        {15, "0"},
        {16, "1"},
        {17, "0x8001,-32767"},
        {18, "1"},
        {25, "0"},
        {28, "0x1234,4660"},
        {29, "4:PT50"},
        {30, "3:10µA"},
        {31, "2:Japan"},
        {32, "1:°Fahrenheit [°F]"},
        {33, "0x000186a0,100000,1.00000"},
        {34, "0xffffffff,-1"},
        {36, "0xffff,65535"},
        {37, "15:PT100"},
        {40, "15:°Celsius [°C]"},
        {41, "0xffffffff,-1,-0.00001"},
        {42, "0x0000003c,60"},
        {45, "0x86a00001,-2036334591,-20363.34591"},
        {46, "0x000186a0,100000,1.00000"},
        {55, "0x000186a0,100000,1.00000"},
        {56, "0x86a00001,-2036334591,-20363.34591"},
        {65, "0x41c8 0x0000,25.00000"},
        {75, "0x0000 0x41c8,25.00000"},
        {85, "0x4039 0x0000 0x0000 0x0000,25.00000"},
        {95, "0x0000 0x0000 0x0000 0x4039,25.00000"},
        {102, "0x0000 0x0000 0x0000 0x0000,0.00000"},
    };
    for (const auto& [row, text] : expected) {
        ASSERT_TRUE(rows.count(row)) << row;
        EXPECT_EQ(rows.at(row), QString::fromUtf8(text)) << row;
    }
    for (int row = 0; row < 103; ++row)
        EXPECT_EQ(rows.count(row) == 1, TwoRtdPlanWritesRow(row)) << row;
    EXPECT_EQ(b.Status, QStringList{"Update was ok with 2RTD converter"});
}

TEST(RtdConfig, TwoRtdRefreshFailingInTheLastReadMarksEveryRow)
{
    TTwoRtdBench b;
    b.Gateway.Unit().SetRegister(0, 0x00EB);
    b.Gateway.Unit().AddBehaviour<TRtdModule>(b.Gateway.Unit(), 2).SilenceAt(3, 700);
    std::map<int, QString> rows;
    RefreshTwoRtdValues(b.Module, [&rows](int row, const QString& text) { rows[row] = text; });
    for (int row = 0; row < 103; ++row)
        EXPECT_EQ(rows.count(row) ? rows[row] : QString(), TwoRtdPlanWritesRow(row) ? "???" : "") << row;
    EXPECT_EQ(b.Status, QStringList{"Error in communication with 2RTD converter"});
}

// ---- 8RTD ----

namespace {

// Gateway has to be declared before Rtd: members are built in the order of their declaration, and
// Rtd is a reference obtained through the gateway's unit.
struct TEightRtdBench {
    // 41 is of the family that restarts through 6000, 251 of the newer one (65535).
    explicit TEightRtdBench(int typeCode = 41)
        : Module(int16_t(typeCode)),
          Rtd(Gateway.Unit().AddBehaviour<TRtdModule>(Gateway.Unit(), 8, 0xFFFF, typeCode == 251 ? 65535 : 6000))
    {
        Gateway.Unit().SetModel(typeCode);
        Gateway.Attach(Module);
        Module.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            if (progress == 1000)
                Status << text;
        };
    }
    // What the page's Write does on the model: refusal, open, blocks, restart, close.
    bool Write(std::vector<int> channels)
    {
        // A refusal returns before the connection is opened, so it sends nothing. The caller gets
        // false for a refusal and for a failed block alike; the logged writes tell them apart.
        if (!EightRtdWriteRefusal(Module, channels).isEmpty())
            return false;
        Module.Open(true);
        const bool ok = WriteEightRtdBlocks(Module, channels);
        Module.Close();
        return ok;
    }
    TFakeClock Clock;
    TFakeGateway Gateway;
    TBIGIOConverter Module;
    TRtdModule& Rtd;
    QStringList Status;
};

} // namespace

// A converter that was never read may be written, and its unset codes go out as defaults. Eight
// blocks in channel order and one restart, a 1 in the family's register, make nine writes.
TEST(RtdConfig, EightRtdNewConverterWritesDefaultsAndRestartsByFamily)
{
    const struct {
        int TypeCode;
        int RestartRegister;
    } cases[] = {{251, 65535}, {41, 6000}};
    for (const auto& c : cases) {
        TEightRtdBench b(c.TypeCode);
        const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_TRUE(b.Write(all));
        const auto writes = b.Gateway.Unit().Writes();
        ASSERT_EQ(writes.size(), 9u);
        for (int ch = 1; ch <= 8; ++ch) {
            EXPECT_EQ(writes[size_t(ch - 1)].Address, RtdBlockRegister(ch));
            EXPECT_EQ(writes[size_t(ch - 1)].Values, (std::vector<uint16_t>{0xC111, 0, 0, 10, 0}));
        }
        EXPECT_EQ(writes[8], (TFakeDevice::TWrite{c.RestartRegister, {1}}));
        EXPECT_EQ(b.Rtd.Restarts(), 1);
        EXPECT_EQ(b.Rtd.Block(8), (std::array<uint16_t, 5>{0xC111, 0, 0, 10, 0}));
    }
}

// Follows the stored settings from a good read into a failed one. The failed read sets the sensor
// types to 0 and marks them as lost. This mark, not the 0, blocks a write, as a new converter with
// unset types may be written.
TEST(RtdConfig, EightRtdReadConfigAndTheLostSensorType)
{
    TEightRtdBench b;
    b.Rtd.SetBlock(2, Block({0x1367, 0x3CB0, 0xFFFF, 30, 0}));
    b.Rtd.SetBlock(4, Block({0x0000, 0, 0, 5, 0}));
    ASSERT_TRUE(ReadEightRtdConfig(b.Module));
    EXPECT_TRUE(b.Status.isEmpty());
    EXPECT_EQ(b.Module.Rtd().SensorType[1], 8);
    EXPECT_EQ(b.Module.Rtd().SensorWiring[1], 1);
    EXPECT_DOUBLE_EQ(b.Module.Rtd().ZeroOffset[1], -0.5);
    EXPECT_EQ(b.Module.Rtd().SensorType[0], 1); // 0xFFFF: the defaults
    EXPECT_EQ(b.Module.Rtd().SensorWiring[0], 4);
    EXPECT_EQ(b.Module.Rtd().AvgInterval[0], 10);

    // A module that stops answering at channel 4: channels 1 to 3 keep what was read, every sensor
    // type goes to 0, and no channel may be written until it is read or chosen again.
    b.Rtd.SetBlock(1, Block({0x0007, 0, 0, 20, 0}));
    b.Rtd.SilenceAt(3, RtdBlockRegister(4));
    EXPECT_FALSE(ReadEightRtdConfig(b.Module));
    EXPECT_EQ(b.Status, QStringList{"Error in communication with 8RTD converter"});
    EXPECT_EQ(b.Module.Rtd().AvgInterval[0], 20);
    EXPECT_EQ(b.Module.Rtd().AvgInterval[3], 5); // as the earlier read left it
    for (int ch = 0; ch < 8; ++ch)
        EXPECT_EQ(b.Module.Rtd().SensorType[size_t(ch)], 0) << ch;
    b.Gateway.Unit().ClearWrites();
    EXPECT_FALSE(b.Write({1}));
    EXPECT_TRUE(EightRtdWriteRefusal(b.Module, std::vector<int>{5}).contains("TEMP5"));
    EXPECT_TRUE(b.Gateway.Unit().Writes().empty());
    // SensorType[0] is still 0 here, so the cleared mark alone lifts the refusal.
    b.Module.Rtd().SensorTypeLost[0] = false; // as a new sensor-type choice does
    EXPECT_TRUE(EightRtdWriteRefusal(b.Module, std::vector<int>{1}).isEmpty());
}

// A silent block does not stop the rest: channel 3 is written after channel 2 failed, and the
// module is still restarted. The failure shows in the return value and in one status text.
TEST(RtdConfig, EightRtdWriteCarriesOnAfterAFailedBlockAndReportsIt)
{
    TEightRtdBench b;
    b.Module.Rtd().SensorType[2] = 8;
    b.Module.Rtd().ExcitationCurrent[2] = 7;
    b.Module.Rtd().SensorStandard[2] = 4;
    b.Module.Rtd().SensorUnit[2] = 2;
    b.Module.Rtd().SensorWiring[2] = 1;
    b.Module.Rtd().ZeroOffset[2] = -0.5;
    b.Module.Rtd().AvgInterval[2] = 30;
    b.Rtd.SilenceAt(16, RtdBlockRegister(2));
    EXPECT_FALSE(b.Write({1, 2, 3}));
    const auto writes = b.Gateway.Unit().Writes();
    ASSERT_EQ(writes.size(), 3u); // the silent block is not logged as accepted
    EXPECT_EQ(writes[1], (TFakeDevice::TWrite{6060, {0x1367, 0x3CB0, 0xFFFF, 30, 0}}));
    EXPECT_EQ(writes[2], (TFakeDevice::TWrite{6000, {1}}));
    EXPECT_EQ(b.Rtd.Restarts(), 1);
    EXPECT_EQ(b.Rtd.Block(3), Block({0x1367, 0x3CB0, 0xFFFF, 30, 0}));
    EXPECT_EQ(b.Status, QStringList{"Error in communication with IO module"});
}

// In this edition the wiring is neither read nor written. The wiring bits of 0x4111 hold 1, which
// would be stored as 2, but the 3 set beforehand stays, and the write sends 0x0111 with the top
// two bits clear.
TEST(RtdConfig, OlderBuildEightRtdHasNoWiring)
{
    TScopedEdition older(Edition2020());
    TEightRtdBench b(41);
    b.Rtd.SetBlock(1, Block({0x4111, 0, 0, 10, 0}));
    b.Module.Rtd().SensorWiring[0] = 3;
    ASSERT_TRUE(ReadEightRtdConfig(b.Module));
    EXPECT_EQ(b.Module.Rtd().SensorWiring[0], 3);
    b.Gateway.Unit().ClearWrites();
    ASSERT_TRUE(b.Write({1}));
    EXPECT_EQ(b.Gateway.Unit().Writes().at(0).Values, (std::vector<uint16_t>{0x0111, 0, 0, 10, 0}));
}
