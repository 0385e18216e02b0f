// Bus monitor: special commands of 25-bit extended frames, named by class.

#include "Dalimonitorcases.h"

#include <set>

namespace {

// Both tests call the static ClassCommandText, so no converter context passes from one case to the
// next.
class DaliMonitorClass : public ::testing::Test, protected TMonitorGateway {};

} // namespace

TEST_F(DaliMonitorClass, Texts)
{
    struct TCase {
        uint32_t Class, Address, Data;
        const char* Text;
    };
    // A named row gives the class, the name and the data in decimal and hex; an unknown one gives
    // the address byte before the data, so address 0xD8 in class 3 with data 1 reads
    // Unknown:C3:216,0xD8:1,0x01. The even addresses beside named ones, such as 0xA0, 0xA2 and
    // 0xDA, are unknown: a lookup that dropped bit 0 would name them.
    const TCase cases[] = {
        {0, 0xA1, 1, "Unknown:C0:161,0xA1:1,0x01"},
        {0, 0xC5, 1, "C0:SPECIFIC ARC POWER=1,0x01"},
        {0, 0xC1, 255, "C0:SPECIFIC COMMAND=255,0xFF"},
        {1, 0xA1, 0, "C1:QUERY CONTROL TYPE=0,0x00"},
        {2, 0xA3, 16, "C2:QUERY CONTROL CLASS=16,0x10"},
        {5, 0xA5, 0x7F, "C5:ENHANCED INITIALISE=127,0x7F"},
        {7, 0xA7, 0, "C7:ENABLE_CONTROLS_TYPEx=0,0x00"},
        {3, 0xC3, 0, "C3:SPECIFIC DATA=0,0x00"},
        {4, 0xD7, 9, "C4:VERIFY SECURITY CODE=9,0x09"},
        {6, 0xD9, 0xA0, "C6:START BLOCK DOWNLOAD=160,0xA0"},
        {7, 0xDB, 1, "C7:QUERY BLOCK CHECKSUM ERROR=1,0x01"},
        {1, 0xDD, 2, "C1:EXECUTE DATA BLOCK=2,0x02"},
        {2, 0xDF, 3, "C2:EXIT BOOTLOADER=3,0x03"},
        {3, 0xD8, 1, "Unknown:C3:216,0xD8:1,0x01"},
        {1, 0xA0, 0, "Unknown:C1:160,0xA0:0,0x00"},
        {1, 0xA2, 0, "Unknown:C1:162,0xA2:0,0x00"},
        {1, 0xDA, 0, "Unknown:C1:218,0xDA:0,0x00"},
        {1, 0xDC, 0, "Unknown:C1:220,0xDC:0,0x00"},
        {1, 0xDE, 0, "Unknown:C1:222,0xDE:0,0x00"},
        {1, 0xFC, 0xFF, "Unknown:C1:252,0xFC:255,0xFF"},
        // Classes beyond the control types: the class-bound rows are unknown, every-class rows
        // stay named.
        {8, 0xA1, 0, "Unknown:C8:161,0xA1:0,0x00"},
        {256, 0xA7, 4, "Unknown:C256:167,0xA7:4,0x04"},
        {256, 0xDF, 2, "C256:EXIT BOOTLOADER=2,0x02"},
        {257, 0xC1, 0, "C257:SPECIFIC COMMAND=0,0x00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDaliConverter::ClassCommandText(c.Class, c.Address, c.Data), c.Text)
            << c.Class << " " << c.Address << " " << c.Data;
}

// The twelve address bytes with a row; the four class-bound ones for classes 1 to 7 only.
TEST_F(DaliMonitorClass, TableIsComplete)
{
    const std::set<uint32_t> bound = {0xA1, 0xA3, 0xA5, 0xA7};
    const std::set<uint32_t> anyClass = {0xC1, 0xC3, 0xC5, 0xD7, 0xD9, 0xDB, 0xDD, 0xDF};
    // Classes 0 and 8 lie just outside the class-bound range, 1 and 7 are its ends, and 256 needs
    // more than eight bits.
    for (uint32_t k : {0u, 1u, 4u, 7u, 8u, 256u})
        for (uint32_t a = 0; a < 256; ++a) {
            // Only the prefix decides, so the data byte 0 has no influence here. Address 0xA5 must
            // be named for class 7 and unknown for class 8, while 0xC5 must be named for both.
            const bool named = !TDaliConverter::ClassCommandText(k, a, 0).startsWith(QLatin1String("Unknown:"));
            EXPECT_EQ(named, anyClass.count(a) == 1 || (bound.count(a) == 1 && k >= 1 && k <= 7)) << k << " " << a;
        }
}
