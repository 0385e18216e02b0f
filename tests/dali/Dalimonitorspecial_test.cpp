// Bus monitor: special commands of 16-bit and 24-bit frames and the instance byte.

#include "Dalimonitorcases.h"

namespace {

class DaliMonitorSpecial : public ::testing::Test, protected TMonitorGateway {};

} // namespace

// Each case sets the monitor's context, decodes one pair of address and data byte, then checks the
// text and the context left behind. In this table only ENABLE DEVICE TYPE (0xC1) changes it: the
// data byte becomes the first member and the second goes back to NoFrame.
TEST_F(DaliMonitorSpecial, SixteenBitSpecialCommands)
{
    // A context left by an earlier command, to show which calls leave it alone.
    const TMonitorContext earlier{5, 0x000500E0};
    struct TCase {
        // In the 0x000500E0 above, device type 5 stands in the upper 16 bits and command 0xE0 in
        // the lower ones.
        TMonitorContext Before;
        uint32_t Address, Data;
        const char* Text;
        TMonitorContext After;
    };
    // Short addresses travel shifted left by one and are shown counted from 1: 0x0B >> 1 is 5,
    // shown as 6, and 0x7F gives 64. 0xFF has a meaning of its own for INITIALIZE but is unknown
    // for PROGRAM SHORT ADDRESS. TERMINATE takes no data, so a data byte of 1 makes it unknown.
    const TCase cases[] = {
        {earlier, 0xA1, 0, "256:TERMINATE", earlier},
        {earlier, 0xA1, 1, "Unknown:161,0xA1:1,0x01", earlier},
        {earlier, 0xA3, 0x12, "257:DTR=18,0x12", earlier},
        {earlier, 0xA5, 0, "258:INITIALIZE:ALL CONTROL GEARS", earlier},
        {earlier, 0xA5, 0x0B, "258:INITIALIZE:CONTROL GEAR:6", earlier},
        {earlier, 0xA5, 0x7F, "258:INITIALIZE:CONTROL GEAR:64", earlier},
        {earlier, 0xA5, 0xFF, "258:INITIALIZE:CONTROL GEARS WITHOUT SHORT ADDRESS", earlier},
        {earlier, 0xA5, 0x80, "Unknown:165,0xA5:128,0x80", earlier},
        {earlier, 0xA7, 0, "259:RANDOMIZE", earlier},
        {earlier, 0xAF, 0, "263:FUTURE USE", earlier},
        {earlier, 0xAF, 2, "Unknown:175,0xAF:2,0x02", earlier},
        {earlier, 0xB1, 0xFF, "264:SEARCHADDRH=255,0xFF", earlier},
        {earlier, 0xB5, 0, "266:SEARCHADDRL=0,0x00", earlier},
        {earlier, 0xB7, 0, "267:PROGRAM SHORT ADDRESS=1", earlier},
        {earlier, 0xB7, 0xFF, "Unknown:183,0xB7:255,0xFF", earlier},
        {earlier, 0xB9, 0x0B, "268:VERIFY SHORT ADDRESS=6", earlier},
        {earlier, 0xBB, 0, "269:QUERY SHORT ADDRESS", earlier},
        {earlier, 0xBD, 0, "270:PHYSICAL SELECTION", earlier},
        {earlier, 0xBF, 0x44, "271:FUTURE USE", earlier},
        {{NoDeviceType, NoFrame}, 0xC1, 8, "272:ENABLE DEVICE TYPE:8", {8, NoFrame}},
        {earlier, 0xC1, 255, "272:ENABLE DEVICE TYPE:255", {255, NoFrame}},
        {earlier, 0xC3, 1, "273:DTR1=1,0x01", earlier},
        {earlier, 0xC5, 2, "274:DTR2=2,0x02", earlier},
        {earlier, 0xC7, 3, "275:WRITE MEMORY LOCATION=3,0x03", earlier},
        {earlier, 0xC9, 0xAB, "275:WRITE MEMORY LOCATION,NO REPLY=171,0xAB", earlier},
        {earlier, 0xA0, 0, "Unknown:160,0xA0:0,0x00", earlier},
        {earlier, 0xA0, 0x55, "Unknown:160,0xA0:85,0x55", earlier},
        {earlier, 0xC8, 0, "Unknown:200,0xC8:0,0x00", earlier},
        {earlier, 0xCA, 0, "Unknown:202,0xCA:0,0x00", earlier},
        {earlier, 0xFC, 0x10, "Unknown:252,0xFC:16,0x10", earlier},
        {earlier, 0xFD, 0xFF, "Unknown:253,0xFD:255,0xFF", earlier},
    };
    for (const auto& c : cases) {
        // Set anew for each case, since an ENABLE DEVICE TYPE row would otherwise leave its own
        // type to the next one.
        SetContext(c.Before);
        EXPECT_EQ(Dali.SpecialCommandText(c.Address, c.Data), c.Text) << c.Address << " " << c.Data;
        EXPECT_EQ(Context(), c.After) << c.Address << " " << c.Data;
    }
}

// The 24-bit decoder is called on the class, without a gateway object, so there is no context to
// set or compare here.
TEST_F(DaliMonitorSpecial, TwentyFourBitSpecialCommands)
{
    struct TCase {
        uint32_t Frame;
        const char* Text;
    };
    // Under 0xC1 the middle byte picks the command and the low byte is its data: 0xC10512 is
    // command 0x05 with 0x12, shown as 18. 0xC7 and 0xC9 carry two data bytes, so 0xC71234 shows
    // 4660. Unlike the 16-bit form, a short address is shown as sent, 5 for 0x05.
    const TCase cases[] = {
        {0xC10000, "TERMINATE"},
        {0xC10001, "Unknown:12648449,0xC10001"},
        {0xC10200, "RANDOMIZE"},
        {0xC10300, "COMPARE"},
        {0xC10400, "WITHDRAW"},
        {0xC10A00, "QUERY SHORT ADDRESS"},
        {0xC10A01, "Unknown:12651009,0xC10A01"},
        {0xC101FF, "INITIALIZE:Device=255,0xFF"},
        {0xC10512, "SEARCHADDRH:18,0x12"},
        {0xC10805, "PROGRAM SHORT ADDRESS:Shortaddress=5,0x05"},
        {0xC10905, "VERIFY SHORT ADDRESS:Shortaddress=5,0x05"},
        {0xC12100, "WRITE MEMORY LOCATION-NO REPLY:Data=0,0x00"},
        {0xC13012, "DTR0=18,0x12"},
        {0xC13300, "SEND TEST FRAME:Data=0,0x00"},
        {0xC13400, "Unknown:12661760,0xC13400"},
        {0xC71234, "DTR1:DTR0:Data=4660,0x1234"},
        {0xC90001, "DTR2:DT10:Data=1,0x0001"},
        {0xC30000, "Unknown:12779520,0xC30000"},
        {0xC3FFFF, "Unknown:12845055,0xC3FFFF"},
        {0xDF0000, "Unknown:14614528,0xDF0000"},
    };
    // The frame is printed in hexadecimal on a failure, so that it can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(TDaliConverter::SpecialCommandText24(c.Frame), c.Text) << std::hex << c.Frame;
}

TEST_F(DaliMonitorSpecial, InstanceBytes)
{
    struct TCase {
        uint32_t Byte;
        const char* Text;
    };
    // The top three bits give the kind and the low five a number, shown from 1 with the raw value
    // in brackets: 0xA3 is 101 00011, an instance group with number 3, shown as 4(3). The rows
    // take the edges of the ranges; 0xFC to 0xFF are four single values at the end of a reserved
    // range.
    const TCase cases[] = {
        {0x00, "INR:1(0)"},
        {0x1F, "INR:32(31)"},
        {0x25, "Feature instance number:6(5)"},
        {0x40, "Reserved:0x40"},
        {0x5F, "Reserved:0x5F"},
        {0x60, "Feature instance type:1(0)"},
        {0x80, "IG:1(0)"},
        {0x9F, "IG:32(31)"},
        {0xA3, "Feature instance group:4(3)"},
        {0xDF, "IT:32(31)"},
        {0xE0, "Reserved:0xE0"},
        {0xFB, "Reserved:0xFB"},
        {0xFC, "Feature on device level"},
        {0xFD, "Feature instance broadcast level"},
        {0xFE, "Device"},
        {0xFF, "Instance broadcast"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDaliConverter::InstanceByteText(c.Byte), c.Text) << c.Byte;
}
