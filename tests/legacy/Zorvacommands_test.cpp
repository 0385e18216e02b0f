// The 12-input/8-relay module's commands against the simulated module on Modbus TCP and on a pty:
// each command is one function-6 request to its register, a refused one sends nothing, and a
// silent module gives each command's own failure text.

#include "comm/Devicesession.h"
#include "legacy/Tulkzorva12di8ro.h"
#include "platform/Exception.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/ZorvaModule.h"
#include "support/FakeLinkCases.h"
#include "support/ExceptionOf.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;
using TCalls = std::vector<std::pair<int, int>>;   // (output, mode) set before the command
using TCommand = std::function<void(TZorva12DI8RO&)>;

// Function codes of the requests the gateway received (MBAP or RTU frames).
std::vector<int> FunctionCodes(const TFakeGateway& gateway)
{
    // An MBAP header takes seven bytes, so on Modbus TCP the function code is byte 7, while an RTU
    // frame has it at byte 1, after the unit address. The length check keeps byte 7 in range. A
    // function-6 request passes it on both links, with 12 bytes on TCP and 8 on RTU.
    std::vector<int> codes;
    for (const auto& frame : gateway.Requests())
        if (frame.size() > 7)
            codes.push_back(gateway.Link() == TFakeLink::ModbusTcp ? frame[7] : frame[1]);
    return codes;
}

// Members are built in the order Clock, Gateway, Module and destroyed in reverse, so the clock and
// the gateway outlive the module attached to them.
class ZorvaCommands : public testing::TestWithParam<TFakeLink> {
protected:
    ZorvaCommands() : Gateway(GetParam())
    {
        AddZorvaModule(Gateway.Unit());
        Gateway.Attach(Module);
        // A silent module is waited for only this long per try.
        Module.SetFrameTimeout(300);
    }
    TFakeDevice& Device() { return Gateway.Unit(); }
    // Every output plain, then the case's modes; the gateway's request record starts afresh.
    void StartCase(const TCalls& modes)
    {
        // One Module serves all cases of a test, and a mode set on one output spreads over its
        // group. Without this reset a jalousie pair from one case would make a later plain command
        // fail.
        for (int o = 0; o < 8; ++o)
            Module.SetOutputType(o, 0);
        for (const auto& [output, mode] : modes)
            Module.SetOutputType(output, uint8_t(mode));
        Gateway.ClearRequests();
    }

    TFakeClock Clock;
    TFakeGateway Gateway;
    TZorva12DI8RO Module{4};
};

} // namespace

TEST_P(ZorvaCommands, EachCommandIsOneWriteOfOneRegister)
{
    // The expected registers follow from the zero-based output: 12 + output for set and reset, 200
    // + output for a pulse, and 400 + output / 4 for a fan coil. A jalousie pair has three
    // registers from 300 + 3 * pair for up, down and stop, so outputs 4 and 5, pair 2, give 306,
    // 307 and 308.
    const struct {
        const char* What;
        TCalls Modes;
        TCommand Command;
        int Register;
        // Durations are sent in steps of 50 ms, rounded down: 1000 gives 20, 99 gives 1 and 49
        // gives 0. 3276799 gives 65535, the largest 16-bit value. A stop writes 1 whatever the
        // duration, and a fan coil gets its mode number unchanged.
        uint16_t Value;
    } cases[] = {
        {"set 3", {}, [](auto& m) { m.SetOutput(2, true); }, 14, 1},
        {"reset 3", {}, [](auto& m) { m.SetOutput(2, false); }, 14, 0},
        {"pulse 1 s", {}, [](auto& m) { m.PulseOutput(0, 1000); }, 200, 20},
        {"pulse 49 ms", {}, [](auto& m) { m.PulseOutput(0, 49); }, 200, 0},
        {"pulse 99 ms", {}, [](auto& m) { m.PulseOutput(0, 99); }, 200, 1},
        {"pulse 100 ms", {}, [](auto& m) { m.PulseOutput(0, 100); }, 200, 2},
        {"longest pulse", {}, [](auto& m) { m.PulseOutput(7, 3276799); }, 207, 65535},
        {"up", {{4, 1}}, [](auto& m) { m.SetJalousie(4, 0, 2000); }, 306, 40},
        {"down from the follower", {{4, 1}}, [](auto& m) { m.SetJalousie(5, 1, 2000); }, 307, 40},
        {"stop", {{4, 1}}, [](auto& m) { m.SetJalousie(4, 2, 2000); }, 308, 1},
        {"stop with a refused duration", {{4, 1}}, [](auto& m) { m.SetJalousie(4, 2, -100); }, 308, 1},
        {"up on the last pair", {{6, 1}}, [](auto& m) { m.SetJalousie(6, 0, 0); }, 309, 0},
        {"fan stage 2", {{4, 2}}, [](auto& m) { m.SetFanCoil(4, 3); }, 401, 3},
        {"fan stage 2 from the third", {{4, 2}}, [](auto& m) { m.SetFanCoil(6, 3); }, 401, 3},
        {"fan off", {{0, 2}}, [](auto& m) { m.SetFanCoil(1, 1); }, 400, 1},
        {"fan stage 3", {{0, 2}}, [](auto& m) { m.SetFanCoil(0, 4); }, 400, 4},
    };
    TDeviceSession session(Module);
    session.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase(c.Modes);
        // The device's record of writes is separate from the request record that StartCase clears,
        // so both must be emptied for the exact comparisons below.
        Device().ClearWrites();
        c.Command(Module);
        EXPECT_EQ(Device().Writes(), (TWrites{{c.Register, {c.Value}}}));
        EXPECT_EQ(FunctionCodes(Gateway), (std::vector<int>{6}));
    }
}

TEST_P(ZorvaCommands, RefusedCommandsSendNothing)
{
    // The upper limit is where the 50 ms steps no longer fit a 16-bit register: 3276800 / 50 is
    // 65536. Only up and down appear here with a bad duration, because a stop is accepted with
    // one.
    const struct {
        const char* What;
        TCalls Modes;
        TCommand Command;
        const char* Error;
    } cases[] = {
        {"set a jalousie output", {{0, 1}}, [](auto& m) { m.SetOutput(0, true); }, "Wrong operation for output!"},
        {"pulse a fan-coil output", {{4, 2}}, [](auto& m) { m.PulseOutput(5, 1000); }, "Wrong operation for output!"},
        {"jalousie on a normal output", {}, [](auto& m) { m.SetJalousie(0, 0, 1000); }, "Wrong operation for output!"},
        {"jalousie on a fan coil", {{0, 2}}, [](auto& m) { m.SetJalousie(0, 2, 0); }, "Wrong operation for output!"},
        {"fan coil on a normal output", {}, [](auto& m) { m.SetFanCoil(0, 1); }, "Wrong operation for output!"},
        {"fan coil on a jalousie", {{0, 1}}, [](auto& m) { m.SetFanCoil(0, 2); }, "Wrong operation for output!"},
        {"negative pulse", {}, [](auto& m) { m.PulseOutput(0, -100); },
         "Duration has to be between 0 and 3276799 ms!"},
        {"pulse too long", {}, [](auto& m) { m.PulseOutput(0, 3276800); },
         "Duration has to be between 0 and 3276799 ms!"},
        {"negative run up", {{0, 1}}, [](auto& m) { m.SetJalousie(0, 0, -1); },
         "Duration has to be between 0 and 3276799 ms!"},
        {"run down too long", {{2, 1}}, [](auto& m) { m.SetJalousie(3, 1, 4000000); },
         "Duration has to be between 0 and 3276799 ms!"},
        {"no such output", {}, [](auto& m) { m.PulseOutput(8, 100); }, "List index out of bounds (8)"},
    };
    TDeviceSession session(Module);
    session.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase(c.Modes);
        EXPECT_EQ(ExceptionOf([&] { c.Command(Module); }), QString::fromLatin1(c.Error));
        // StartCase emptied the record, so zero shows that the refusal comes before the first
        // request.
        EXPECT_EQ(Gateway.RequestCount(), 0u);
    }
}

TEST_P(ZorvaCommands, StatesComeFromRegisters100To103AndAFailedReadKeepsThem)
{
    // Each word has its own bits so that a mix-up shows: 0x0801 is inputs 0 and 11, 0x0081 is
    // relays 0 and 7, and 0x0002 greys output 1. Taken from 0x1234 instead, outputs 2, 4 and 5
    // would be grey.
    TZorvaModule::SetStates(Device(), {0x0801, 0x0081, 0x1234, 0x0002});
    TDeviceSession session(Module);
    session.Open();
    Gateway.ClearRequests();
    Module.ReadStates();
    EXPECT_EQ(FunctionCodes(Gateway), (std::vector<int>{3}));
    EXPECT_EQ(Module.States(), (std::array<uint16_t, 4>{0x0801, 0x0081, 0x1234, 0x0002}));
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ(Module.IsInputOn(b), b == 0 || b == 11) << b;
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(Module.IsOutputOn(b), b == 0 || b == 7) << b;
        EXPECT_EQ(Module.IsOutputGreyed(b), b == 1) << b;   // word 3, never word 2
    }
    // A switched relay shows in the next read.
    Module.SetOutput(3, true);
    Module.SetOutput(0, false);
    Module.ReadStates();
    // 0x0081 with bit 3 set and bit 0 cleared is 0x0088.
    EXPECT_EQ(Module.States()[1], 0x0088);

    Device().SetSilent(true);
    // The device now holds four different values, so the old ones below can only come from the
    // array that the failed read left alone.
    TZorvaModule::SetStates(Device(), {1, 2, 3, 4});
    EXPECT_EQ(ExceptionOf([&] { Module.ReadStates(); }), "Couldn't read current states!");
    EXPECT_EQ(Module.States(), (std::array<uint16_t, 4>{0x0801, 0x0088, 0x1234, 0x0002}));
}

TEST_P(ZorvaCommands, ASilentModuleGivesEachCommandsOwnFailure)
{
    const struct {
        TCalls Modes;
        TCommand Command;
        const char* Error;
    } cases[] = {
        {{}, [](auto& m) { m.SetOutput(1, true); }, "Couldn't change output state!"},
        {{}, [](auto& m) { m.PulseOutput(1, 500); }, "Couldn't pulse output!"},
        {{{2, 1}}, [](auto& m) { m.SetJalousie(2, 2, 0); }, "Couldn't change jalousie function!"},
        {{{4, 2}}, [](auto& m) { m.SetFanCoil(4, 2); }, "Couldn't change fan coil function!"},
    };
    TDeviceSession session(Module);
    session.Open();
    // The silence starts after Open, because opening checks the module's type and needs an answer
    // for that.
    Device().SetSilent(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        StartCase(c.Modes);
        EXPECT_EQ(ExceptionOf([&] { c.Command(Module); }), QString::fromLatin1(c.Error));
        // Tried as often as the Modbus master tries a write, and nothing reached the module.
        EXPECT_GE(Gateway.RequestCount(), 1u);
        for (int code : FunctionCodes(Gateway))
            EXPECT_EQ(code, 6);
    }
    // The write record is not cleared between the cases, so this covers all four of them.
    EXPECT_TRUE(Device().Writes().empty());
    // A later command does not carry the failed value along.
    Device().SetSilent(false);
    Module.SetOutputType(0, 0);
    Module.SetOutput(0, true);
    // Exactly one write, to register 12 + 0, shows that none of the failed commands was kept and
    // sent later.
    EXPECT_EQ(Device().Writes(), (TWrites{{12, {1}}}));
}

TEST_P(ZorvaCommands, AnotherModelIsRefusedOnOpen)
{
    // The fixture's module was built with type 4, so a unit that reports 12 must make Open fail.
    Device().SetModel(12);
    TDeviceSession session(Module);
    EXPECT_EQ(ExceptionOf([&] { session.Open(); }),
              "Device type doesn't match the configured one! Please check your configuration!");
}

INSTANTIATE_TEST_SUITE_P(Links, ZorvaCommands, testing::Values(TFakeLink::ModbusTcp, TFakeLink::Rtu), FakeLinkCaseName);
