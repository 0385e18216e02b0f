// Live-value texts of the newer gateways, the value grid and its live columns against the model.

#include "mbus/Mbusconverter.h"
#include "mbus/Mbuslivevalues.h"
#include "mbus/Mbusrecord.h"
#include "platform/Stringgrid.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// One row of the live-value table: a data type with its size, the words read for it, and the texts
// that must come out under both locales.
struct TLiveCase {
    uint8_t Type;
    // Bytes, not registers. Text of 5 bytes takes three registers and a buffer of 3 bytes takes
    // two, because an odd last byte still fills a whole word.
    int Size;
    // In reading order, lowest address first. The number of words must match what
    // LiveValueRegisters gives for the same type and size.
    std::vector<uint16_t> Registers;
    const char* Hex;
    const char* Value;      // C locale
    const char* CommaValue; // comma locale (nullptr: the same)
};

// Worked rows: mdtUInt32R has its low word first, so {2, 1} is 1 * 65536 + 2 = 65538. Text takes a
// word's low byte first, so 0x4241 reads "AB". In type F, 0x8E1E holds minute 0x1E = 30, hour 0x0E
// = 14 and summer time in bit 15. The date 0x360F holds day 15 in bits 0-4, month 6 in bits 8-11
// and the year split over bits 5-7 and 12-15: 3 * 8 + 0 = 24. For 0xF6EF that split gives 15 * 8 +
// 7 = 127, meaning no year.
const TLiveCase kLiveCases[] = {
    {mdtNoData, 0, {}, "-", "NO DATA", nullptr},
    {mdtUInt16, 2, {0xFFFF}, "WORD:FFFF", "65535,0xFFFF", nullptr},
    {mdtSInt16, 2, {0xFFFF}, "WORD:FFFF", "-1,0xFFFF", nullptr},
    {mdtUInt32, 4, {0x0001, 0x0002}, "MSW:0001,0002:LSW", "65538,0x00010002", nullptr},
    {mdtUInt32R, 4, {0x0002, 0x0001}, "LSW:0002,0001:MSW", "65538,0x00010002", nullptr},
    {mdtSInt32, 4, {0xFFFF, 0xFFFE}, "MSW:FFFF,FFFE:LSW", "-2,0xFFFFFFFE", nullptr},
    {mdtUInt64, 8, {0x8000, 0, 0, 1}, "MSW:8000,0000,0000,0001:LSW", "9223372036854775809,0x8000000000000001", nullptr},
    {mdtUInt64R, 8, {1, 0, 0, 0x8000}, "LSW:0001,0000,0000,8000:MSW", "9223372036854775809,0x0001000000008000", nullptr},
    {mdtSInt64, 8, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFD}, "MSW:FFFF,FFFF,FFFF,FFFD:LSW", "-3,0xFFFFFFFFFFFFFFFD", nullptr},
    {mdtSInt64R, 8, {0xFFFD, 0xFFFF, 0xFFFF, 0xFFFF}, "LSW:FFFD,FFFF,FFFF,FFFF:MSW", "-3,0xFFFDFFFFFFFFFFFF", nullptr},
    {mdtFloat32, 4, {0x3FC0, 0x0000}, "MSW:3FC0,0000:LSW", "1.5000,1.50000000000000E+0000", "1,5000,1,50000000000000E+0000"},
    {mdtFloat32R, 4, {0x0000, 0xC2C8}, "LSW:0000,C2C8:MSW", "-100.0000,-1.00000000000000E+0002", "-100,0000,-1,00000000000000E+0002"},
    {mdtDouble64, 8, {0x3FF8, 0, 0, 0}, "MSW:3FF8,0000,0000,0000:LSW", "1.5000,1.50000000000000E+0000", "1,5000,1,50000000000000E+0000"},
    {mdtDouble64R, 8, {0, 0, 0, 0x3FF8}, "LSW:0000,0000,0000,3FF8:MSW", "1.5000,1.50000000000000E+0000", "1,5000,1,50000000000000E+0000"},
    {mdtAscii, 5, {0x4241, 0x4443, 0x0045}, "LSW:4241 4443 0045:MSW", "ABCDE,LSB:41 42 43 44 45 00:MSB", nullptr},
    {mdtAsciiR, 3, {0x0043, 0x4241}, "MSW:0043 4241:LSW", "ABC,LSB:41 42 43 00:MSB", nullptr},
    // Type F: 14:30, 15.06.(20)24, summer time.
    {mdtDateTimeTypF, 4, {0x360F, 0x8E1E}, "MSW:360F,8E1E:LSW", "14:30 D.M.Y:15.06.24 ST:1 IV:0,0x360F8E1E", nullptr},
    {mdtDateTimeTypFR, 4, {0x8E1E, 0x360F}, "MSW:360F,8E1E:LSW", "14:30 D.M.Y:15.06.24 ST:1 IV:0,0x360F8E1E", nullptr},
    {mdtDateTypG, 2, {0x360F}, "WORD:360F", "D.M.Y:15.06.24,0x360F", nullptr},
    {mdtDateTypG, 2, {0xF6EF}, "WORD:F6EF", "D.M:15.06 (Y:127 -> no year specified),0xF6EF", nullptr},
    {mdtBuffer, 3, {0x0201, 0x0003}, "LSW:0201 0003:MSW", "LSB:01 02 03:MSB", nullptr},
    {mdtBufferR, 3, {0x0003, 0x0201}, "MSW:0003 0201:LSW", "LSB:01 02 03:MSB", nullptr},
};

} // namespace

// Formats each row under the C locale and again under German. The hex text must be the same both
// times; the decimal mark of the floating-point values is what may differ.
TEST(MBusLiveValues, TableUnderCAndCommaLocales)
{
    // A default-constructed QLocale takes the current default, so this keeps the setting to put
    // back at the end. The default is shared by the whole process, and a German one left behind
    // would change the number texts of later tests.
    const QLocale previous;
    for (const bool comma : {false, true}) {
        QLocale::setDefault(comma ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        for (const TLiveCase& k : kLiveCases) {
            // Asserted before the formatting, so that LiveValueText is not handed a word count
            // that disagrees with the type. Type and size decide the count: mdtAscii with 5 bytes
            // needs 3.
            ASSERT_EQ(LiveValueRegisters(k.Type, k.Size), int(k.Registers.size())) << int(k.Type);
            const TLiveValueText t = LiveValueText(k.Type, k.Size, k.Registers);
            EXPECT_EQ(t.Hex.toStdString(), k.Hex) << int(k.Type);
            // A null CommaValue falls back to Value, which demands that the row reads the same in
            // both locales.
            EXPECT_EQ(t.Value.toStdString(), comma && k.CommaValue ? k.CommaValue : k.Value) << int(k.Type) << " comma " << comma;
        }
    }
    QLocale::setDefault(previous);
    // The size of 4 does not help here: the type code has a say too, and 22 gets no registers.
    EXPECT_EQ(LiveValueRegisters(22, 4), 0);
}

// The flag changes how the same number is read. With it set, the medium sits in bits 6-7 and
// 14-15, which can be read as one four-bit number: 0x0040 gives 1, 0x4000 gives 4 and 0xC0C0 gives
// 15.
TEST(MBusLiveValues, MediumAndStateTexts)
{
    // The run of unknown codes ends at 21, directly below the first named one after it, so both
    // sides of that border are pinned.
    for (uint16_t m = 16; m <= 21; ++m)
        EXPECT_EQ(MediumText(m, false), QStringLiteral(" -> Unknown"));
    EXPECT_EQ(MediumText(22, false), QStringLiteral(" -> Cold Water"));
    EXPECT_EQ(MediumText(0x0040, true), QStringLiteral(" -> Oil"));     // bit 6: low half
    EXPECT_EQ(MediumText(0x4000, true), QStringLiteral(" -> Heat"));    // bit 14: high half
    EXPECT_EQ(MediumText(0xC0C0, true), QStringLiteral(" -> Reserved"));
    // State 1 has a different text for each value of the flag, so a caller that passes the wrong
    // one shows a wrong message.
    EXPECT_EQ(MeterStateText(1, false), QStringLiteral(" -> Meter isn't normalized!"));
    EXPECT_EQ(MeterStateText(1, true), QStringLiteral(" -> Meter isn't addressed!"));
    // A state without a text gives an empty string, without even the arrow.
    EXPECT_EQ(MeterStateText(4, true), QString());
}

namespace {

// A converter wired to a simulated gateway of the same type code, plus a grid to fill. A test adds
// its meters and data points, calls Layout, opens the converter and then reads.
struct TGridBench {
    explicit TGridBench(int typeCode) : Converter(typeCode)
    {
        Gateway.Unit().SetModel(typeCode, 0x4108);
        // The behaviour gets its group and its meter limit from the converter class, so the
        // simulated gateway and the code under test agree on both.
        Gateway.Unit().AddBehaviour<TMBusGatewayModel>(TMBusConverter::IsNewerGroup(typeCode), Converter.MaxMeters());
        Gateway.Attach(Converter);
    }
    // The body runs before any member is destroyed, so the converter closes while the gateway it
    // is attached to still exists.
    ~TGridBench() { Converter.Close(); }
    // Call it after the meters and data points are in place: the row count comes from
    // GetRegisterCount, which grows with them.
    void Layout()
    {
        Grid.SetColCount(Converter.IsNewerGroup() ? 8 : 5);
        // One row more than there are registers, because row 0 holds the headings.
        Grid.SetRowCount(Converter.GetRegisterCount() + 1);
        Converter.SetupValueGrid(Grid, true);
    }
    TFakeClock Clock;
    TFakeGateway Gateway;
    TMBusConverter Converter;
    TStringGrid Grid;
};

} // namespace

// Checks the eight-column layout first and then the live columns 5 (hex) and 6 (value), with two
// meters whose data points share one run of registers.
TEST(MBusValueGrid, NewerRowsAndLiveValues)
{
    TGridBench b(121);
    TMBusMeter* m1 = b.Converter.Meters.AddMeter(nullptr, 5);
    TMBusDatapoint* a = m1->Datapoints.AddDatapoint(0);
    a->MBDatatype = mdtSInt16;
    a->Caption = QStringLiteral("Temp");
    a->Exponent = -2;
    TMBusMeter* m2 = b.Converter.Meters.AddMeter(nullptr, 6);
    TMBusDatapoint* c = m2->Datapoints.AddDatapoint(7);
    c->MBDatatype = mdtUInt32;
    c->Caption = QStringLiteral("Energy");
    c->Exponent = 3;
    b.Layout();
    // Asserted because the checks below address rows up to 24, the last one this count allows.
    ASSERT_EQ(b.Converter.GetRegisterCount(), 2 + 20 + 2);
    EXPECT_EQ(b.Grid.Cell(0, 1), QStringLiteral("4x00001"));
    // The sign of the exponent picks the operator in the caption: -2 gives "*10^-2" and 3 gives
    // "/10^3".
    EXPECT_EQ(b.Grid.Cell(3, 1), QStringLiteral("Temp->*10^-2"));
    EXPECT_EQ(b.Grid.Cell(0, 2), QStringLiteral("4x00002")); // continues over meters
    EXPECT_EQ(b.Grid.Cell(3, 2), QStringLiteral("Energy->/10^3"));
    EXPECT_EQ(b.Grid.Cell(4, 2), QStringLiteral("7"));
    EXPECT_EQ(b.Grid.Cell(0, 4), QStringLiteral("4x09001"));
    EXPECT_EQ(b.Grid.Cell(0, 9), QStringLiteral("4x10001"));
    EXPECT_EQ(b.Grid.Cell(3, 24), QStringLiteral("Communcation state with meter"));

    // Addresses count from 0 here, so 0 is the grid's 4x00001. The first word is the 16-bit value;
    // the 32-bit one takes the next two, high word first: 0x0000, 0x0010 = 16.
    b.Gateway.Unit().SetRegisters(0, std::vector<uint16_t>{0xFFFF, 0x0000, 0x0010});
    // Address 9000 is 4x09001. The 32-bit value in row 5 has its low word first, unlike the data
    // point above: 0x0000, 0x8000 = 0x80000000 = 2147483648.
    b.Gateway.Unit().SetRegisters(9000, std::vector<uint16_t>{3, 0x0000, 0x8000, 2, 1, 0});
    // 0x1234, 0x5678 join high word first to 305419896. The text is stored back to front: 0x4946
    // gives "F" and "I", then 0x0058 gives "X".
    b.Gateway.Unit().SetRegisters(10000, std::vector<uint16_t>{0x1234, 0x5678, 0x0058, 0x4946, 1, 0x0080, 3, 0, 0, 2005});
    ASSERT_TRUE(b.Converter.Open(true));
    b.Converter.ReadValues(b.Grid);
    EXPECT_EQ(b.Grid.Cell(5, 1), QStringLiteral("WORD:FFFF"));
    EXPECT_EQ(b.Grid.Cell(6, 1), QStringLiteral("-1,0xFFFF"));
    EXPECT_EQ(b.Grid.Cell(6, 2), QStringLiteral("16,0x00000010"));
    // Row 3 stays blank after a successful read, although the rows on both sides of it get values.
    EXPECT_EQ(b.Grid.Cell(6, 3), QString());
    EXPECT_EQ(b.Grid.Cell(6, 4), QStringLiteral("3,0x0003 -> Values are valid!"));
    EXPECT_EQ(b.Grid.Cell(6, 5), QStringLiteral("2147483648,0x80000000"));
    EXPECT_EQ(b.Grid.Cell(6, 9), QStringLiteral("305419896,0x12345678"));
    EXPECT_EQ(b.Grid.Cell(6, 10), QStringLiteral("FIX"));
    EXPECT_EQ(b.Grid.Cell(6, 12), QStringLiteral("128,0x0080 -> Electricity")); // fixed structure: bits 6-7
    EXPECT_EQ(b.Grid.Cell(6, 16), QStringLiteral("2005,0x07D5 -> Meter readout is asynchron:Record:1,Index:5"));

    // With no answer from the gateway, each value row must turn to question marks, row 3 included,
    // so that no old value is taken for a current one.
    b.Gateway.Unit().SetSilent(true);
    b.Converter.ReadValues(b.Grid);
    EXPECT_EQ(b.Grid.Cell(5, 0), QStringLiteral("MB value HEX"));
    for (int row = 1; row <= b.Converter.GetRegisterCount(); ++row)
        EXPECT_EQ(b.Grid.Cell(6, row), QStringLiteral("???")) << row;
    EXPECT_EQ(b.Grid.Cell(0, 1), QStringLiteral("4x00001")); // static columns stay
}

// The five-column layout has a single live column, 4, and takes its types from Datatype instead of
// MBDatatype.
TEST(MBusValueGrid, OlderRowsAndLiveValues)
{
    TGridBench b(8);
    TMBusMeter* m = b.Converter.Meters.AddMeter(nullptr, 3);
    m->Datapoints.AddDatapoint(0)->Datatype = dtSInt16;
    m->Datapoints.AddDatapoint(1)->Datatype = dtFloat32;
    b.Layout();
    ASSERT_EQ(b.Converter.GetRegisterCount(), 4);
    EXPECT_EQ(b.Grid.Cell(0, 2), QStringLiteral("4x00002"));
    EXPECT_EQ(b.Grid.Cell(0, 3), QStringLiteral("4x02001"));
    EXPECT_EQ(b.Grid.Cell(2, 4), QStringLiteral("Identification number of meter"));

    // The float starts at address 1, right after the one-register value, and has its low word
    // first: 0x0000, 0x3FC0 form 0x3FC00000 = 1.5.
    b.Gateway.Unit().SetRegisters(0, std::vector<uint16_t>{0xFFFF, 0x0000, 0x3FC0, 0});
    // 0xFFFE, 0xFFFF join low word first to 0xFFFFFFFE, which reads as -2 because the number is
    // signed.
    b.Gateway.Unit().SetRegisters(2000, std::vector<uint16_t>{3, 0xFFFE, 0xFFFF});
    ASSERT_TRUE(b.Converter.Open(true));
    b.Converter.ReadValues(b.Grid);
    EXPECT_EQ(b.Grid.Cell(4, 0), QStringLiteral("Current value"));
    EXPECT_EQ(b.Grid.Cell(4, 1), QStringLiteral("65535"));
    EXPECT_EQ(b.Grid.Cell(4, 2), QStringLiteral("1.50"));
    EXPECT_EQ(b.Grid.Cell(4, 3), QStringLiteral("3  =>  \"Values are valid!\""));
    EXPECT_EQ(b.Grid.Cell(4, 4), QStringLiteral("-2"));

    // A state the gateway does not document: the line ends at the opening quote.
    b.Gateway.Unit().SetRegisters(2000, std::vector<uint16_t>{9});
    b.Converter.ReadValues(b.Grid);
    EXPECT_EQ(b.Grid.Cell(4, 3), QStringLiteral("9  =>  \""));

    b.Gateway.Unit().SetSilent(true);
    b.Converter.ReadValues(b.Grid);
    // Four question marks here, against three in the eight-column layout.
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(b.Grid.Cell(4, row), QStringLiteral("????"));
    EXPECT_EQ(b.Grid.Cell(0, 1), QStringLiteral("4x00001"));
}

// A read must reach the grid as one change, however many rows it fills, for both layouts and also
// when the gateway does not answer.
TEST(MBusValueGrid, LiveColumnsArriveInOneGridUpdate)
{
    for (const int typeCode : {121, 8}) {
        SCOPED_TRACE(typeCode);
        TGridBench b(typeCode);
        TMBusMeter* m = b.Converter.Meters.AddMeter(nullptr, 3);
        m->Datapoints.AddDatapoint(0)->MBDatatype = mdtUInt16;
        m->Datapoints.AddDatapoint(1)->MBDatatype = mdtUInt16;
        b.Layout();
        ASSERT_TRUE(b.Converter.Open(true));
        // The silent pass comes second, after Open has succeeded against an answering gateway.
        for (const bool silent : {false, true}) {
            b.Gateway.Unit().SetSilent(silent);
            // Taken right before the read, so the changes made by Layout and by the previous pass
            // do not count.
            const quint64 before = b.Grid.Revision();
            b.Converter.ReadValues(b.Grid);
            EXPECT_EQ(b.Grid.Revision(), before + 1) << "silent " << silent;
        }
    }
}
