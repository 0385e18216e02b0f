// The device's own Modbus settings: the clamping setters every family shares.

#include "comm/Devicesettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TSetterCase {
    const char* Setter;
    std::function<void(TCommSettings&, uint32_t)> Set;
    uint32_t Value;
    TCommSettings Expected; // from a value of {7, 1, 2, 1}
};

TCommSettings Settings(uint8_t address, uint32_t baud, uint8_t parity, uint8_t stops)
{
    TCommSettings s;
    s.Address = address;
    s.BaudRate = baud;
    s.Parity = parity;
    s.StopBits = stops;
    return s;
}

const auto SetBaudRate = [](TCommSettings& s, uint32_t v) { s.SetBaudRate(v); };
const auto SetBaudCode = [](TCommSettings& s, uint32_t v) { s.SetBaudCode(v); };
const auto SetParity = [](TCommSettings& s, uint32_t v) { s.SetParity(uint8_t(v)); };
const auto SetTwoStopBits = [](TCommSettings& s, uint32_t v) { s.SetTwoStopBits(uint8_t(v)); };

const TSetterCase SetterCases[] = {
    // Baud rates in bit/s are taken as they come.
    {"SetBaudRate", SetBaudRate, 115200, Settings(7, 115200, 2, 1)},
    {"SetBaudRate", SetBaudRate, 0, Settings(7, 0, 2, 1)},
    {"SetBaudRate", SetBaudRate, 0xFFFFFFFF, Settings(7, 0xFFFFFFFF, 2, 1)},
    // Codes 0..3 only; others leave the setting.
    {"SetBaudCode", SetBaudCode, 0, Settings(7, 0, 2, 1)},
    {"SetBaudCode", SetBaudCode, 3, Settings(7, 3, 2, 1)},
    {"SetBaudCode", SetBaudCode, 4, Settings(7, 1, 2, 1)},
    {"SetBaudCode", SetBaudCode, 255, Settings(7, 1, 2, 1)},
    // Parity 1 even, 2 odd, anything else none (mark and space are the port's, not the device's).
    {"SetParity", SetParity, 0, Settings(7, 1, 0, 1)},
    {"SetParity", SetParity, 1, Settings(7, 1, 1, 1)},
    {"SetParity", SetParity, 2, Settings(7, 1, 2, 1)},
    {"SetParity", SetParity, 3, Settings(7, 1, 0, 1)},
    {"SetParity", SetParity, 255, Settings(7, 1, 0, 1)},
    // 1 two stop bits, anything else one.
    {"SetTwoStopBits", SetTwoStopBits, 1, Settings(7, 1, 2, 1)},
    {"SetTwoStopBits", SetTwoStopBits, 0, Settings(7, 1, 2, 0)},
    {"SetTwoStopBits", SetTwoStopBits, 2, Settings(7, 1, 2, 0)},
};

void ExpectSettings(const TCommSettings& actual, const TCommSettings& expected)
{
    EXPECT_EQ(actual.Address, expected.Address);
    EXPECT_EQ(actual.BaudRate, expected.BaudRate);
    EXPECT_EQ(actual.Parity, expected.Parity);
    EXPECT_EQ(actual.StopBits, expected.StopBits);
}

} // namespace

TEST(DeviceSettings, SettersHoldTheValuesInTheDevicesRanges)
{
    for (const TSetterCase& c : SetterCases) {
        SCOPED_TRACE(std::string(c.Setter) + "(" + std::to_string(c.Value) + ")");
        TCommSettings s = Settings(7, 1, 2, 1);
        c.Set(s, c.Value);
        ExpectSettings(s, c.Expected);
    }
}

TEST(DeviceSettings, DefaultsAndAssign)
{
    ExpectSettings(TCommSettings{}, Settings(255, 57600, 0, 0));
    // Assign takes address and baud rate as they stand and passes parity and stop bits through
    // their setters, so values no setter stores do not travel.
    TCommSettings target;
    target.Assign(Settings(12, 4, 5, 3));
    ExpectSettings(target, Settings(12, 4, 0, 0));
    target.Assign(Settings(0, 9600, 2, 1));
    ExpectSettings(target, Settings(0, 9600, 2, 1));
}

TEST(DeviceSettings, ParityTextOfTheReports)
{
    const std::pair<uint8_t, const char*> cases[] = {{0, "NONE"}, {1, "EVEN"}, {2, "ODD"}, {3, "NONE"}, {5, "NONE"}};
    for (const auto& [parity, text] : cases)
        EXPECT_STREQ(Settings(1, 1, parity, 0).ParityText(), text) << int(parity);
}
