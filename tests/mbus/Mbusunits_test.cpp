/*
 * Checks the text line that names a decoded M-Bus record: quantity, unit, function, storage
 * number, tariff and sub unit. RecordUnitLine chooses quantity and unit from the VIF kind and
 * code, while the DescribeRecord tests pass both in and look only at how the line is put together.
 * VifeUnitText supplies the parts that VIFE bytes append to the unit. The time texts come from a
 * shared cache that can be dropped and loaded again, and one test goes through that cycle. A final
 * sweep requires some text for unknown codes as well.
 */
#include "mbus/Mbusunits.h"

#include "mbus/Mbusvif.h"

#include <gtest/gtest.h>

namespace {

// Sets just what the choice of text depends on. The remaining fields keep their defaults, which
// must add neither a function prefix nor an address part, or the plain lines expected below would
// not match.
TVariableDataBlock RecordOf(uint8_t vifKind, uint8_t vif, uint8_t dataField = 4)
{
    TVariableDataBlock r;
    r.VifKind = vifKind;
    r.VIF = vif;
    r.DataField = dataField;
    return r;
}

} // namespace

TEST(MbusUnits, RecordLinesByVifKindAndCode)
{
    struct TCase {
        uint8_t VifKind;
        uint8_t Vif;
        uint8_t DataField;
        const char* Line;
    };
    // The expected texts hold one byte per special character, \xB3 for the cube sign and \xB0 for
    // the degree sign. The literal is split after \xB0 because C and F are hex digits and would be
    // taken into the escape. For durations the low two bits of the code choose the unit: 0x70
    // gives seconds, 0x75 minutes, 0x22 hours and 0x27 days. DataField decides between date and
    // date with time for the start of tariff, 2 giving the date alone and 4 both.
    const TCase cases[] = {
        {vkPrimary, 0x04, 4, "Energy [Wh]"},
        {vkPrimary, 0x84, 4, "Energy [Wh]"},   // only the low seven bits count
        {vkPrimary, 0x0E, 4, "Energy [J]"},
        {vkPrimary, 0x13, 4, "Volume [m\xB3]"},
        {vkPrimary, 0x1B, 4, "Mass [kg]"},
        {vkPrimary, 0x22, 4, "On time [hour(s)]"},
        {vkPrimary, 0x27, 4, "Operating time [day(s)]"},
        {vkPrimary, 0x2B, 4, "Power [W]"},
        {vkPrimary, 0x33, 4, "Power [J/h]"},
        {vkPrimary, 0x3B, 4, "Volume flow [m\xB3/h]"},
        {vkPrimary, 0x40, 4, "Volume flow [m\xB3/min]"},
        {vkPrimary, 0x4F, 4, "Volume flow [m\xB3/s]"},
        {vkPrimary, 0x52, 4, "Mass flow [kg/h]"},
        {vkPrimary, 0x59, 2, "Flow temperature [\xB0" "C]"},
        {vkPrimary, 0x5D, 2, "Return temperature [\xB0" "C]"},
        {vkPrimary, 0x61, 2, "Temperature difference [K]"},
        {vkPrimary, 0x67, 2, "External temperature [\xB0" "C]"},
        {vkPrimary, 0x69, 2, "Pressure [bar]"},
        {vkPrimary, 0x6C, 2, "Timepoint [date]"},
        {vkPrimary, 0x6D, 4, "Timepoint [date & time]"},
        {vkPrimary, 0x6E, 2, "Heat cost allocator"},
        {vkPrimary, 0x6F, 2, "Reserved!"},
        {vkPrimary, 0x70, 2, "Averaging duration [second(s)]"},
        {vkPrimary, 0x75, 2, "Actuality duration [minute(s)]"},
        {vkPrimary, 0x78, 12, "Fabrication number"},
        {vkPrimary, 0x79, 12, "Identification number"},
        {vkPrimary, 0x7A, 1, "Bus address"},
        {vkPrimary, 0x7B, 1, "-- not supported by converter --"},
        {vkPrimary, 0x7F, 1, "-- not supported by converter --"},
        {vkExtensionFD, 0x02, 4, "Credit [local currency]"},
        {vkExtensionFD, 0x07, 4, "Debit [local currency]"},
        {vkExtensionFD, 0x0A, 2, "Manufacturer"},
        {vkExtensionFD, 0x0C, 2, "Model/Version"},
        {vkExtensionFD, 0x16, 4, "password"},
        {vkExtensionFD, 0x19, 2, "Reserved!"},
        {vkExtensionFD, 0x1F, 2, "Reserved!"},
        {vkExtensionFD, 0x20, 2, "first storage # for cyclic storage"},
        {vkExtensionFD, 0x23, 2, "Reserved!"},
        {vkExtensionFD, 0x24, 2, "Storage interval [second(s)]"},
        {vkExtensionFD, 0x29, 2, "Storage interval [year(s)]"},
        {vkExtensionFD, 0x2F, 2, "Duration since last readout [day(s)]"},
        {vkExtensionFD, 0x30, 2, "Start of tariff [date]"},
        {vkExtensionFD, 0x30, 4, "Start of tariff [date & time]"},
        {vkExtensionFD, 0x31, 2, "Duration of tariff [minute(s)]"},
        {vkExtensionFD, 0x33, 2, "Duration of tariff [day(s)]"},
        {vkExtensionFD, 0x34, 2, "Period of tariff [second(s)]"},
        {vkExtensionFD, 0x39, 2, "Period of tariff [year(s)]"},
        {vkExtensionFD, 0x3A, 2, "Reserved!"},
        {vkExtensionFD, 0x48, 2, "Voltage [V]"},
        {vkExtensionFD, 0x5C, 2, "Current [A]"},
        {vkExtensionFD, 0x64, 2, "Week"},
        {vkExtensionFD, 0x68, 2, "Duration since last cumulation [hour(s)]"},
        {vkExtensionFD, 0x6A, 2, "Duration since last cumulation [month(s)]"},
        {vkExtensionFD, 0x6C, 2, "Operating time battery [hour(s)]"},
        {vkExtensionFD, 0x6F, 2, "Operating time battery [year(s)]"},
        {vkExtensionFD, 0x70, 4, "Date and time of battery change"},
        {vkExtensionFD, 0x74, 2, "Reserved!"},
        {vkExtensionFD, 0x7F, 2, "Reserved!"},
        {vkExtensionFB, 0x01, 4, "Energy [MWh]"},
        {vkExtensionFB, 0x08, 4, "Energy [GJ]"},
        {vkExtensionFB, 0x11, 4, "Volume [m\xB3]"},
        {vkExtensionFB, 0x19, 4, "Mass [t]"},
        {vkExtensionFB, 0x21, 4, "Volume [ft\xB3]"},
        {vkExtensionFB, 0x23, 4, "Volume [gal]"},
        {vkExtensionFB, 0x24, 4, "Volume flow [gal/min]"},
        {vkExtensionFB, 0x26, 4, "Volume flow [gal/h]"},
        {vkExtensionFB, 0x28, 4, "Power [MW]"},
        {vkExtensionFB, 0x31, 4, "Power [GJ/h]"},
        {vkExtensionFB, 0x5A, 2, "Flow temperature [\xB0" "F]"},
        {vkExtensionFB, 0x5E, 2, "Return temperature [\xB0" "F]"},
        {vkExtensionFB, 0x63, 2, "Temperature difference [\xB0" "F]"},
        {vkExtensionFB, 0x64, 2, "External temperature [\xB0" "F]"},
        {vkExtensionFB, 0x72, 2, "Cold/warm temperature Limit [\xB0" "F]"},
        {vkExtensionFB, 0x75, 2, "Cold/warm temperature Limit [\xB0" "C]"},
        {vkExtensionFB, 0x7B, 2, "culul. count max power [W]"},
        {vkExtensionFB, 0x40, 2, "Reserved!"},
        {vkExtensionFB, 0x02, 2, "Reserved!"},
        {vkAnyVif, 0x7E, 2, "-- not supported by converter --"},
        {vkManufacturerBlock, 0x00, 15, "-- not supported by converter --"},
        {vkUnknown, 0x7B, 2, "-- not supported by converter --"},
        {200, 0x04, 2, "-- not supported by converter --"},
    };
    for (const TCase& c : cases) {
        // Names the failing row by kind and code. The casts to int matter, since a uint8_t would
        // be streamed as a character.
        SCOPED_TRACE(testing::Message() << "kind " << int(c.VifKind) << " vif 0x" << std::hex << int(c.Vif));
        EXPECT_EQ(RecordUnitLine(RecordOf(c.VifKind, c.Vif, c.DataField)), c.Line);
    }
}

TEST(MbusUnits, PlainTextAndManufacturerSpecific)
{
    // The text sent by the meter is the whole line, without brackets and without a quantity looked
    // up from the code 0x7C.
    TVariableDataBlock plain = RecordOf(vkPlainText, 0x7C);
    plain.PlainTextVif = "Liter";
    EXPECT_EQ(RecordUnitLine(plain), "Liter");

    TVariableDataBlock manufacturer = RecordOf(vkManufacturerVif, 0x01);
    // The manufacturer line is built from the first VIFE, not from the VIF, so both the count and
    // the byte have to be set.
    manufacturer.VifeCount = 1;
    manufacturer.VIFE[0] = 0x1A;
    EXPECT_EQ(RecordUnitLine(manufacturer), "Manufacturer specific:0x1A,26 [?" "???]");
    // The first VIFE byte as received, extension bit included.
    manufacturer.VIFE[0] = 0xA2;
    EXPECT_EQ(RecordUnitLine(manufacturer), "Manufacturer specific:0xA2,162 [????" "/hour]");
}

TEST(MbusUnits, FunctionAndAddressParts)
{
    TVariableDataBlock r = RecordOf(vkPrimary, 0x04);
    // Parts that are zero are left out, so a storage number alone shows neither tariff nor sub
    // unit. Two spaces separate the bracket from the unit.
    r.StorageNumber = 1;
    EXPECT_EQ(RecordUnitLine(r), "Energy [Wh]  (storage nr.: 1)");

    r.StorageNumber = 5;
    r.Tariff = 1;
    r.SubUnit = 2;
    // Function 2 puts "min." in front of the quantity. The address parts keep the fixed order
    // storage number, tariff, sub unit.
    r.FunctionField = 2;
    EXPECT_EQ(RecordUnitLine(r), "min. Energy [Wh]  (storage nr.: 5 tariff: 1 sub unit: 2)");

    TVariableDataBlock sub = RecordOf(vkPrimary, 0x13);
    sub.SubUnit = 1;
    EXPECT_EQ(RecordUnitLine(sub), "Volume [m\xB3]  (sub unit: 1)");

    TVariableDataBlock big = RecordOf(vkPrimary, 0x13);
    // 2^33 - 1 = 8589934591 does not fit in 32 bits, so the storage number must stay 64 bits wide
    // up to the printed text.
    big.StorageNumber = (uint64_t(1) << 33) - 1;
    EXPECT_EQ(RecordUnitLine(big), "Volume [m\xB3]  (storage nr.: 8589934591)");
}

TEST(MbusUnits, DescriptionExamples)
{
    TVariableDataBlock maxPower;
    maxPower.FunctionField = 1;
    maxPower.Tariff = 2;
    // VifeCount is not set here: DescribeRecord goes by the bytes in the array. 0x22 adds "/hour"
    // inside the brackets, which turns kW into kW/hour.
    maxPower.VIFE[0] = 0x22;
    EXPECT_EQ(DescribeRecord(maxPower, "Power", "kW"), "max. Power [kW/hour]  (tariff: 2)");

    TVariableDataBlock duringError;
    // Function 3 is written after the quantity, unlike the prefixes of 1 and 2. An empty unit
    // leaves out the brackets altogether.
    duringError.FunctionField = 3;
    EXPECT_EQ(DescribeRecord(duringError, "Volume", ""), "Volume during error");

    TVariableDataBlock perHour;
    perHour.VIFE[0] = 0xA2;
    // 0x3B has no unit text, so it adds nothing and the line ends with the "/hour" of the byte
    // before it.
    perHour.VIFE[1] = 0x3B;
    EXPECT_EQ(DescribeRecord(perHour, "Volume", "m\xB3"), "Volume [m\xB3/hour]");

    // The VIFE list ends at the first zero byte.
    TVariableDataBlock gap;
    gap.VIFE[0] = 0x22;
    gap.VIFE[2] = 0x23;
    EXPECT_EQ(DescribeRecord(gap, "Volume", "m\xB3"), "Volume [m\xB3/hour]");

    // All ten VIFEs, none of them zero: read to the end of the array and no further.
    TVariableDataBlock full;
    // 0xA0 is 0x20 with the extension bit, which gives "/second" ten times. No zero byte stops the
    // loop here, only the size of the array.
    for (uint8_t& v : full.VIFE)
        v = 0xA0;
    EXPECT_EQ(DescribeRecord(full, "Energy", "Wh"),
              "Energy [Wh/second/second/second/second/second/second/second/second/second/second]");

    // Without a unit the address part still comes, after the trimmed quantity.
    TVariableDataBlock fab;
    fab.StorageNumber = 3;
    // Three spaces stand before the bracket here, against two after a unit. The comparison is
    // exact, so a change to the spacing shows up.
    EXPECT_EQ(DescribeRecord(fab, "Fabrication number", ""), "Fabrication number   (storage nr.: 3)");
}

TEST(MbusUnits, PerUnitTextsOfCombinableVifes)
{
    struct TCase {
        uint8_t Vife;
        const char* Text;
    };
    // The texts are appended straight to the unit, so a divisor brings its own slash, while 0x36
    // to 0x38 multiply and have none. The extension bit is ignored: 0xA2 reads as 0x22 and 0xB8 as
    // 0x38. The last row holds codes that add nothing, and these must give an empty text rather
    // than a placeholder.
    const TCase cases[] = {
        {0x20, "/second"}, {0x22, "/hour"}, {0xA2, "/hour"}, {0x24, "/week"}, {0x26, "/year"},
        {0x27, "/revolution/measurement"},
        {0x28, "/pulse on input 1"}, {0x29, "/pulse on input 2"},
        {0x2A, "/pulse on output 1"}, {0x2B, "/pulse on output 2"},
        {0x2C, "/l"}, {0x2D, "/m\xB3"}, {0x33, "/K*l"}, {0x35, "/A"},
        {0x36, "s"}, {0x37, "s/V"}, {0xB8, "s/A"},
        {0x00, ""}, {0x01, ""}, {0x1F, ""}, {0x39, ""}, {0x3B, ""}, {0x75, ""}, {0x7F, ""}, {0xFF, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(VifeUnitText(c.Vife), c.Text) << int(c.Vife);
}

TEST(MbusUnits, CachesAreBounded)
{
    // Drops the texts first, so that the next call meets an empty cache whatever ran before it.
    MBusUnitTextsFinal();
    EXPECT_EQ(TimeUnitText(0), "second(s)");   // loads itself when nobody initialised it
    EXPECT_EQ(TimeUnitText(5), "year(s)");
    // Six units have the indices 0 to 5. An index on either side of that range gives an empty text
    // instead of a read outside the table.
    EXPECT_EQ(TimeUnitText(6), "");
    EXPECT_EQ(TimeUnitText(-1), "");
    EXPECT_EQ(TimePointText(1), "date & time");
    EXPECT_EQ(TimePointText(2), "");
    // The cache is already filled by the calls above, so this also shows that an explicit load on
    // top of it leaves the texts usable.
    MBusUnitTextsInit();
    EXPECT_EQ(TimePointText(0), "date");
}

TEST(MbusUnits, EveryKindAndCodeGivesALine)
{
    // 9 kinds, 256 codes and 4 data fields make 9216 records. None may give an empty line, not
    // even a kind or code without an entry of its own.
    for (int kind = 0; kind <= 8; ++kind)
        for (int vif = 0; vif < 256; ++vif)
            for (int dataField : {0, 2, 4, 13}) {
                TVariableDataBlock r = RecordOf(uint8_t(kind), uint8_t(vif), uint8_t(dataField));
                // For the plain text kind this field is the whole line, so left empty it would
                // fail the check for that kind.
                r.PlainTextVif = "x";
                EXPECT_FALSE(RecordUnitLine(r).empty()) << kind << " " << vif;
            }
}
