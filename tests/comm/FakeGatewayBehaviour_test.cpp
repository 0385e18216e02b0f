// Behaviour objects on the fake gateway's devices, seen from our own master: the hooks a family
// simulator is built from.

#include "platform/Sleep.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "TestConverter.h"
#include "support/FakeLinkCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {



// A device with a counter at 100 that counts its own reads, that does not answer reads of 200,
// and that keeps what was written to it.
class TCountingDevice : public TFakeDeviceBehaviour {
public:
    bool Answers(TFakeDevice&, const TFakeRequest& request) override
    {
        return !(request.Function == 3 && request.Address == 200);
    }
    void BeforeAnswer(TFakeDevice& device, const TFakeRequest& request) override
    {
        if (request.Function == 3 && request.Address <= 100 && 100 < request.Address + request.Count)
            device.SetRegister(100, uint16_t(device.Register(100) + 1));
    }
    void AfterWrite(TFakeDevice&, int address, const std::vector<uint16_t>& values) override
    {
        Written.push_back({address, values});
    }
    std::vector<TFakeDevice::TWrite> Written;
};

// A device on an ASCII line: VER names the firmware, ECHO repeats its argument; other commands
// are left to the next behaviour.
class TAsciiDevice : public TFakeDeviceBehaviour {
public:
    std::optional<std::string> AsciiLine(TFakeDevice& device, const std::string& line) override
    {
        const std::string prefix = "#" + std::to_string(device.UnitAddress()) + ",";
        if (line.rfind(prefix, 0) != 0)
            return std::nullopt;
        const std::string command = line.substr(prefix.size());
        if (command == "VER")
            return "V1.07";
        if (command.rfind("ECHO ", 0) == 0)
            return command.substr(5);
        return std::nullopt;
    }
};

class TFallbackReply : public TFakeDeviceBehaviour {
public:
    std::optional<std::string> AsciiLine(TFakeDevice&, const std::string&) override { return "ERR"; }
};

std::string AsciiExchange(TModbus& master, const std::string& command, bool* received = nullptr)
{
    const std::string line = command + "\r";
    char answer[TModbus::AsciiLineSize] = "stale";
    bool ok = master.SendAscii(line.c_str(), int(line.size()));
    Sleep(100); // the callers' wait between command and answer
    ok = master.ReceiveAscii(answer) && ok;
    if (received)
        *received = ok;
    return answer;
}

class FakeGatewayBehaviour : public ::testing::TestWithParam<TFakeLink> {};

} // namespace

TEST_P(FakeGatewayBehaviour, HooksSeeEveryRequestAndShapeTheAnswers)
{
    TFakeGateway gateway(GetParam());
    TCountingDevice& device = gateway.Unit().AddBehaviour<TCountingDevice>();
    TOpenConverter open(gateway);
    ASSERT_TRUE(open.Open);

    for (uint16_t expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(open.Converter.ReadHoldingRegisters(99, 2));
        EXPECT_EQ(TModbus::RxBuffer()[1], expected) << "the value is made when it is asked for";
    }
    ASSERT_TRUE(open.Converter.ReadHoldingRegisters(101, 1));
    EXPECT_EQ(gateway.Unit().Register(100), 3) << "a read beside it does not count";

    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(std::vector<uint16_t>{7, 8});
    ASSERT_TRUE(open.Converter.WriteRegisters(3000));
    EXPECT_EQ(gateway.Unit().Registers(3000, 2), (std::vector<uint16_t>{7, 8}));

    open.Converter.ReadRetries = 1;
    open.Converter.SetFrameTimeout(200);
    EXPECT_FALSE(open.Converter.ReadHoldingRegisters(200, 1)) << "that register is never answered";
    open.Converter.SetFrameTimeout(2000);
    ASSERT_TRUE(open.Converter.ReadHoldingRegisters(201, 1)) << "the device still answers the rest";

    // The behaviour saw the writes the device logged.
    const std::vector<TFakeDevice::TWrite> expected{{3000, {7, 8}}};
    EXPECT_EQ(device.Written, expected);
    EXPECT_EQ(gateway.Unit().Writes(), expected);
}

TEST_P(FakeGatewayBehaviour, AsciiLinesAreAnsweredByTheFirstBehaviourThatKnowsThem)
{
    TFakeGateway gateway(GetParam());
    gateway.Unit().AddBehaviour<TAsciiDevice>();
    TOpenConverter open(gateway);
    ASSERT_TRUE(open.Open);
    TFakeClock clock; // the tunnel's polls need not take their time

    bool received = false;
    EXPECT_EQ(AsciiExchange(open.Converter, "#1,VER", &received), "V1.07");
    EXPECT_TRUE(received);
    EXPECT_EQ(AsciiExchange(open.Converter, "#1,ECHO <b>a b</b>"), "<b>a b</b>");

    // Modbus and ASCII share the line: a read after the lines is framed as before.
    gateway.Unit().SetRegister(10, 0x1234);
    ASSERT_TRUE(open.Converter.ReadHoldingRegisters(10, 1));
    EXPECT_EQ(TModbus::RxBuffer()[0], 0x1234);

    // A command the device does not know goes to the next behaviour.
    gateway.Unit().AddBehaviour<TFallbackReply>();
    EXPECT_EQ(AsciiExchange(open.Converter, "#1,RESET"), "ERR");
    EXPECT_EQ(AsciiExchange(open.Converter, "#1,VER"), "V1.07");

    const std::vector<std::vector<uint8_t>> requests = gateway.Requests();
    if (GetParam() != TFakeLink::ModbusTcp) {
        const std::string first(requests.at(1).begin(), requests.at(1).end()); // after the identification
        EXPECT_EQ(first, "#1,VER\r");
    }
}

// On the serial links only: through the tunnel a silent device lets every one of the fifty polls
// run through its socket timeouts in real time.
TEST(FakeGatewayBehaviours, ASilentDeviceLeavesAsciiLinesUnanswered)
{
    for (const TFakeLink link : {TFakeLink::RtuOverTcp, TFakeLink::Rtu}) {
        SCOPED_TRACE(FakeLinkName(link));
        TFakeGateway gateway(link);
        gateway.Unit().AddBehaviour<TAsciiDevice>();
        TOpenConverter open(gateway);
        ASSERT_TRUE(open.Open);
        gateway.Unit().SetSilent(true);
        bool received = true;
        EXPECT_EQ(AsciiExchange(open.Converter, "#1,VER", &received), "");
        EXPECT_FALSE(received);
        EXPECT_TRUE(gateway.WaitForRequests(2, 5000)) << "the line was received";
        gateway.Unit().SetSilent(false);
        EXPECT_EQ(AsciiExchange(open.Converter, "#1,VER"), "V1.07");
    }
}

INSTANTIATE_TEST_SUITE_P(Links, FakeGatewayBehaviour, EveryFakeLink, FakeLinkCaseName);
