/*
 * Drives WriteRegisterValue from its three texts (type, reference, value) down to the request that
 * arrives at a simulated Modbus TCP gateway. A table covers accepted writes and refused input; a
 * refusal must raise the expected text before anything is sent. Two further tests cover the
 * decimal separator of the locale and a gateway that does not answer. Locale, recorded writes and
 * recorded requests are shared state, so they are reset around the calls that are counted.
 */
#include "comm/Baseconverter.h"

#include "platform/Stringgrid.h"
#include "support/FakeGateway.h"
#include "TestConverter.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

struct WriteCase {
    const char* Type;
    const char* Reference;
    const char* Value;
    int Function;                  // expected function code, 0 for an error
    int Address;                   // protocol address written
    std::vector<uint16_t> Values;  // registers in address order
    const char* Error;             // expected exception text
};

// A 32 bit value goes out low word first: 65536 is 0x00010000, hence {0x0000, 0x0001}. The inverse
// float turns that round: 1.5 is 0x3FC00000, sent as {0x3FC0, 0x0000} instead of {0x0000, 0x3FC0}.
// One register uses function 6, two use function 16. The number in a reference is the address plus
// one, so "4x00010" writes to address 9; 32767 is still accepted, 0 and 40000 are not.
const WriteCase Cases[] = {
    {"16 bit signed binary", "4x00010", "-1", 6, 9, {0xFFFF}, ""},
    {"16 bit signed binary", "4x00001", "-32768", 6, 0, {0x8000}, ""},
    {"16 bit unsigned binary", "4x32767", "65535", 6, 32766, {0xFFFF}, ""},
    {"16 bit unsigned binary", "4x00007:3", " 12 ", 6, 6, {12}, ""},
    {"32 bit signed binary", "4x00001-2", "65536", 16, 0, {0x0000, 0x0001}, ""},
    {"32 bit signed binary", "4x00100", "-2", 16, 99, {0xFFFE, 0xFFFF}, ""},
    {"32 bit unsigned binary", "4x00005", "4294967295", 16, 4, {0xFFFF, 0xFFFF}, ""},
    {"32 bit unsigned binary", "4x00005", "2147483648", 16, 4, {0x0000, 0x8000}, ""},
    {"32 bit IEEE floating point", "4x00003", "1.5", 16, 2, {0x0000, 0x3FC0}, ""},
    {"32 bit IEEE floating point inverse", "4x00001", "1.5", 16, 0, {0x3FC0, 0x0000}, ""},
    {"32 bit IEEE floating point", "4x00003", "-2e3", 16, 2, {0x0000, 0xC4FA}, ""},

    {"int", "4x00001", "1", 0, 0, {}, "\"int\" is an unknown data type!"},
    {"16 bit signed binary", "40001", "1", 0, 0, {}, "\"40001\" is an illigal register address!"},
    {"16 bit signed binary", "4X00001", "1", 0, 0, {}, "\"4X00001\" is an illigal register address!"},
    {"16 bit signed binary", "4x40000", "1", 0, 0, {}, "\"4x40000\" is out of range!"},
    {"16 bit signed binary", "4x00000", "1", 0, 0, {}, "\"4x00000\" is out of range!"},
    {"16 bit signed binary", "4x-0001", "1", 0, 0, {}, "\"4x-0001\" is out of range!"},
    {"16 bit signed binary", "0x00001", "1", 0, 0, {},
     "Unkown modbus function (0) in register address \"0x00001\"!"},
    {"16 bit signed binary", "3x00001", "1", 0, 0, {},
     "Unkown modbus function (3) in register address \"3x00001\"!"},
    {"32 bit date & time", "4x00001", "5", 0, 0, {}, "Could not write value 5 to register 4x00001!"},
    {"16 bit signed binary", "4x00001", "32768", 0, 0, {},
     "\"32768\" is out of range for 16 bit signed binary!"},
    {"16 bit unsigned binary", "4x00001", "-1", 0, 0, {},
     "\"-1\" is out of range for 16 bit unsigned binary!"},
    {"16 bit unsigned binary", "4x00001", "65536", 0, 0, {},
     "\"65536\" is out of range for 16 bit unsigned binary!"},
    {"32 bit signed binary", "4x00001", "2147483648", 0, 0, {},
     "\"2147483648\" is out of range for 32 bit signed binary!"},
    {"32 bit unsigned binary", "4x00001", "-1", 0, 0, {},
     "\"-1\" is out of range for 32 bit unsigned binary!"},
    {"32 bit unsigned binary", "4x00001", "4294967296", 0, 0, {},
     "\"4294967296\" is out of range for 32 bit unsigned binary!"},
    {"32 bit IEEE floating point", "4x00001", "1e39", 0, 0, {},
     "\"1e39\" is out of range for 32 bit IEEE floating point!"},
    {"16 bit signed binary", "4x00001", "abc", 0, 0, {}, "'abc' is not a valid integer value"},
    {"16 bit signed binary", "4x00001", "1.5", 0, 0, {}, "'1.5' is not a valid integer value"},
    {"32 bit IEEE floating point", "4x00001", "x", 0, 0, {}, "'x' is not a valid floating point value"},
    // The value is converted before the function is looked at.
    {"16 bit signed binary", "0x00001", "abc", 0, 0, {}, "'abc' is not a valid integer value"},
};

class WriteRegisterValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table writes its floats with a point, so the locale is fixed rather than taken from
        // the machine.
        QLocale::setDefault(QLocale::c());
        gateway.Unit().SetModel(rows.TypeCode());
        gateway.Attach(converter);
        converter.Open(false);
        // Drops whatever opening the converter left behind, so that the tests count the requests
        // of the write alone.
        gateway.Unit().ClearWrites();
        gateway.ClearRequests();
    }
    void TearDown() override
    {
        converter.Close();
        QLocale::setDefault(QLocale::system());
    }
    // Turns the outcome into a text: the message of the exception, or an empty string if none was
    // raised. Success and failure can then be compared with the Error column in one step.
    QString Write(const char* type, const char* reference, const char* value)
    {
        try {
            converter.WriteRegisterValue(type, reference, value);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // The order of these members matters: the converter takes its type code from rows, so rows
    // must be constructed first, and it is then destroyed last.
    TScopedModelRows rows{TestConverterRows};
    TFakeGateway gateway{TFakeLink::ModbusTcp};
    TTestConverter converter{int16_t(rows.TypeCode())};
};

} // namespace

TEST_F(WriteRegisterValueTest, TableOfReferencesTypesAndValues)
{
    for (const WriteCase& row : Cases) {
        SCOPED_TRACE(std::string(row.Type) + " " + row.Reference + " " + row.Value);
        // One converter and one gateway serve the whole table; without clearing, the second
        // accepted row would find two writes.
        gateway.Unit().ClearWrites();
        gateway.ClearRequests();
        const QString error = Write(row.Type, row.Reference, row.Value);
        EXPECT_EQ(error, QString::fromUtf8(row.Error));
        const auto writes = gateway.Unit().Writes();
        // A refused row has no write to look at, so it ends here, before the indexing below.
        if (row.Function == 0) {
            EXPECT_TRUE(writes.empty()) << "nothing reaches the device";
            continue;
        }
        // An assertion rather than an expectation, because the next lines index the first write; a
        // failure ends the table at this row.
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].Address, row.Address);
        EXPECT_EQ(writes[0].Values, row.Values);
        ASSERT_EQ(gateway.RequestCount(), 1u);
        // A Modbus TCP request starts with a header of 7 bytes, unit number included, so the
        // function code is the byte at index 7.
        EXPECT_EQ(gateway.Requests()[0].at(7), row.Function);
    }
}

TEST_F(WriteRegisterValueTest, FloatsUseTheUsersDecimalSeparator)
{
    // TearDown puts the system locale back, so the change does not reach the tests that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Write("32 bit IEEE floating point", "4x00001", "1,5"), "");
    ASSERT_EQ(gateway.Unit().Writes().size(), 1u);
    EXPECT_EQ(gateway.Unit().Writes()[0].Values, (std::vector<uint16_t>{0x0000, 0x3FC0}));
    // The point groups thousands here; it must not turn 1.5 into 15.
    EXPECT_EQ(Write("32 bit IEEE floating point", "4x00001", "1.5"),
              "'1.5' is not a valid floating point value");
}

TEST_F(WriteRegisterValueTest, RefusedWriteNamesValueAndRegister)
{
    // The input is valid here and the failure comes from the missing answer. It raises the same
    // wording as the date & time row of the table, so the text alone does not tell the two causes
    // apart.
    gateway.SetSilent(true);
    converter.WriteRetries = 1;
    EXPECT_EQ(Write("16 bit unsigned binary", "4x00002", "7"), "Could not write value 7 to register 4x00002!");
}
