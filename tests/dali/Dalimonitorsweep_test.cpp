// Bus monitor decoders over their whole input ranges (also run in the sanitizer build): every
// value gives a text, no read leaves a table, and the context changes only as it should.

#include "Dalimonitorcases.h"

#include <limits>
#include <vector>

namespace {

class DaliMonitorSweep : public ::testing::Test, protected TMonitorGateway {};

constexpr int32_t Key(uint32_t command, int32_t deviceType)
{
    return int32_t(command + uint32_t(deviceType) * 65536u);
}

// Bytes as the monitor hands them over, then values no frame can carry.
std::vector<uint32_t> ByteValues()
{
    std::vector<uint32_t> values;
    for (uint32_t b = 0; b < 256; ++b)
        values.push_back(b);
    for (uint32_t v : {0x100u, 0x1FFu, 0xFFFFu, 0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        values.push_back(v);
    return values;
}

const int32_t Int32Min = std::numeric_limits<int32_t>::min();
const int32_t Int32Max = std::numeric_limits<int32_t>::max();

} // namespace

TEST_F(DaliMonitorSweep, SixteenBitCommands)
{
    std::vector<int32_t> deviceTypes = {NoDeviceType, -1, Int32Min, Int32Max, 32, 255};
    for (int32_t t = 0; t < 32; ++t)
        deviceTypes.push_back(t);
    // Each device type once as the enabled one, and once as the one of the previous frame (the
    // repetition of a command sent twice).
    for (uint32_t n : ByteValues())
        for (int selector : {0, 1, 2})
            for (int32_t type : deviceTypes)
                for (const TMonitorContext& before :
                     {TMonitorContext{type, NoFrame, 3}, TMonitorContext{NoDeviceType, Key(n, type), 3}}) {
                    SetContext(before);
                    EXPECT_FALSE(Dali.CommandText16(n, selector).isEmpty());
                    ASSERT_EQ(Context(), (TMonitorContext{before.LastCommand, Key(n, before.LastCommand), 3}))
                        << n << " after " << before;
                }
}

TEST_F(DaliMonitorSweep, SpecialCommands)
{
    for (uint32_t a : ByteValues())
        for (uint32_t d : ByteValues()) {
            SetContext({7, 0x00070001, 2});
            EXPECT_FALSE(Dali.SpecialCommandText(a, d).isEmpty());
            const TMonitorContext after = a == 0xC1 && d < 256 ? TMonitorContext{int32_t(d), NoFrame, 2}
                                                               : TMonitorContext{7, 0x00070001, 2};
            ASSERT_EQ(Context(), after) << a << " " << d;
        }
    for (uint32_t address = 0xC1; address <= 0xDF; ++address)
        for (uint32_t i = 0; i < 256; ++i)
            for (uint32_t low : {0x00u, 0x01u, 0x12u, 0xFFu})
                EXPECT_FALSE(TDaliConverter::SpecialCommandText24(address << 16 | i << 8 | low).isEmpty());
    for (uint32_t x : {0u, 0xFFFFFFu, 0x1000000u, 0xC1000000u, 0xFFFFFFFFu})
        EXPECT_FALSE(TDaliConverter::SpecialCommandText24(x).isEmpty()) << x;
}

TEST_F(DaliMonitorSweep, DeviceCommandsAndInstanceBytes)
{
    for (uint32_t i : ByteValues()) {
        EXPECT_FALSE(TDaliConverter::InstanceByteText(i).isEmpty()) << i;
        for (uint32_t o : ByteValues())
            TDaliConverter::DeviceCommandText24(i, o); // possibly empty
    }
}

TEST_F(DaliMonitorSweep, Events)
{
    for (int32_t type : {-1, 0, 1, 2, 3, 4, 5, Int32Min, Int32Max})
        for (uint32_t e = 0; e < 1024 + 16; ++e) {
            SetContext({NoDeviceType, NoFrame, type});
            EXPECT_TRUE(Dali.EventText(e).startsWith(QLatin1String("Event:")));
        }
}

TEST_F(DaliMonitorSweep, ClassAndExtendedCommands)
{
    std::vector<uint32_t> classes = {256, 257, 0xFFFF, 0xFFFFFFFF};
    for (uint32_t k = 0; k <= 8; ++k)
        classes.push_back(k);
    for (uint32_t k : classes)
        for (uint32_t b : ByteValues()) {
            for (uint32_t selector : {0u, 1u, 2u})
                for (int32_t type : {NoDeviceType, 8, Int32Min}) {
                    SetContext({type, NoFrame, 1});
                    EXPECT_FALSE(Dali.ExtendedCommandText(k, b, selector).isEmpty());
                    ASSERT_EQ(Context(), (TMonitorContext{type, Key(b, type), 1})) << k << " " << b;
                }
            // The data byte is only shown, never looked up.
            for (uint32_t d : {0x00u, 0x01u, 0x80u, 0xFFu, 0x100u, 0xFFFFFFFFu})
                EXPECT_FALSE(TDaliConverter::ClassCommandText(k, b, d).isEmpty());
        }
}
