/*
 * Pins down the text and table functions for Modbus values: datatype numbers to texts and back,
 * registers and word order per type, and register references built from an address or scanned from
 * text. No gateway or converter takes part, so a failure points to the conversion itself.
 * Addresses passed in count from 0 while references count from 1, so address 0 reads "4x00001".
 */
#include "comm/Valuedatatype.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(ValueDatatype, TextsRoundTripAndUnknownValuesShowQuestionMarks)
{
    const char* texts[] = {"16 bit signed binary", "32 bit signed binary",
                           "32 bit IEEE floating point", "32 bit IEEE floating point inverse",
                           "32 bit date & time", "16 bit unsigned binary", "32 bit unsigned binary"};
    // The loop index is the number of the type, so reordering the texts without renumbering the
    // types fails here.
    for (int value = 0; value < 7; ++value) {
        EXPECT_EQ(ModbusDataTypeText(value), texts[value]);
        EXPECT_EQ(int(ModbusDataTypeFromText(texts[value])), value);
    }
    EXPECT_EQ(ModbusDataTypeText(7), "????");
    EXPECT_EQ(ModbusDataTypeText(9), "????");
    EXPECT_EQ(ModbusDataTypeText(-1), "????");
}

TEST(ValueDatatype, RegisterCountsAndWordOrder)
{
    EXPECT_EQ(ValueDatatypeInfo(dtSInt16)->Registers, 1);
    EXPECT_EQ(ValueDatatypeInfo(dtUInt16)->Registers, 1);
    EXPECT_EQ(ValueDatatypeInfo(dtUInt32)->Registers, 2);
    EXPECT_EQ(ValueDatatypeInfo(dtDateTime32)->Registers, 2);
    EXPECT_TRUE(ValueDatatypeInfo(dtInvFloat32)->HighWordFirst);
    EXPECT_FALSE(ValueDatatypeInfo(dtFloat32)->HighWordFirst);
    EXPECT_EQ(ValueDatatypeInfo(7), nullptr);
}

TEST(ValueDatatype, UnknownTextRaisesWithTheTextQuoted)
{
    // The match is exact: different case, a trailing blank and an empty text all raise, and the
    // message repeats the text unchanged.
    for (const char* text : {"int", "16 bit Signed binary", "", "16 bit signed binary "}) {
        try {
            ModbusDataTypeFromText(text);
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString("\"%1\" is an unknown data type!").arg(text));
        }
    }
}

TEST(ModbusReference, TextsOfRegistersCoilsAndBits)
{
    EXPECT_EQ(ModbusReferenceText(0), "4x00001");
    EXPECT_EQ(ModbusReferenceText(65200), "4x65201");
    EXPECT_EQ(ModbusReferenceText(0, 2), "4x00001-2");
    EXPECT_EQ(ModbusReferenceText(1000, 2), "4x01001-1002");
    EXPECT_EQ(ModbusReferenceText(9, 1), "4x00010");
    EXPECT_EQ(ModbusReferenceText(0, 1, TModbusTable::Coil), "0x00001");
    // The end of a range is address plus count, without padding: address 15 with 8 coils runs from
    // 16 to 15 + 8 = 23.
    EXPECT_EQ(ModbusReferenceText(15, 8, TModbusTable::Coil), "0x00016-23");
    EXPECT_EQ(ModbusBitReferenceText(6, 3), "4x00007:3");
    EXPECT_EQ(ModbusBitRangeReferenceText(6, 0, 7), "4x00007:0..7");
}

TEST(ModbusReference, ScanReadsPrefixAndNumberLikeAnIntegerScan)
{
    struct Row {
        const char* Text;
        bool Found;
        qint64 Prefix, Number;
    };
    // Blanks and a sign may precede either number, but a small x must follow the prefix directly;
    // text after the number does not matter. An oversized number still counts as found and comes
    // back as 2147483648, one above the signed 32-bit maximum.
    const Row rows[] = {
        {"4x00010", true, 4, 10},   {"4x00001-2", true, 4, 1},  {"4x00007:3", true, 4, 7},
        {"0x00001", true, 0, 1},    {" 4x 12", true, 4, 12},    {"-4x-3", true, -4, -3},
        {"40001", false, 0, 0},     {"4X00001", false, 0, 0},   {"x1", false, 0, 0},
        {"4x", false, 0, 0},        {"", false, 0, 0},          {"4 x1", false, 0, 0},
        {"4x99999999999", true, 4, 2147483648},
    };
    for (const Row& row : rows) {
        qint64 prefix = 0, number = 0;
        EXPECT_EQ(ScanModbusReference(row.Text, prefix, number), row.Found) << row.Text;
        if (row.Found) {
            EXPECT_EQ(prefix, row.Prefix) << row.Text;
            EXPECT_EQ(number, row.Number) << row.Text;
        }
    }
}
