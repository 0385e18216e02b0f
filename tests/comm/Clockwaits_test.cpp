// The program's waits on a test clock: deadlines see the skipped time, and the transport's read
// loops, which poll a real socket or pty between their sleeps, still end and still read answers.

#include "comm/Serialport.h"
#include "platform/Sleep.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "ModbusLink.h"
#include "TestConverter.h"
#include "support/FakeLinkCases.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

namespace {



class ClockWaitsOnLink : public ::testing::TestWithParam<TFakeLink> {};
class ClockWaitsOnPeerLink : public ::testing::TestWithParam<TLinkKind> {};

} // namespace

TEST(ClockWaits, ADeadlineSeesTheTimeTheTestClockSkipped)
{
    TFakeClock clock;
    TTimeout minute;
    minute.SetDuration(60000);
    minute.Start();
    EXPECT_FALSE(minute.Expired());
    Sleep(59000);
    EXPECT_FALSE(minute.Expired());
    Sleep(1000);
    EXPECT_TRUE(minute.Expired());
    EXPECT_EQ(clock.SleptMs(), 60000u);
}

TEST_P(ClockWaitsOnLink, RestartWaitIsSkippedAndTheDeviceSeesTheTimePass)
{
    TFakeGateway gateway(GetParam());
    // The device is deaf for as long as the program waits after the restart: on the shared
    // clock that time has passed once the wait returns.
    gateway.Unit().SetRestartDeafTime(RestartWaitMs);
    TOpenConverter open(gateway);
    ASSERT_TRUE(open.Open);
    TFakeClock clock;
    const long double start = ClockSeconds();
    const auto realStart = std::chrono::steady_clock::now();
    open.Converter.Restart();
    const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - realStart).count();
    EXPECT_GE(ClockSeconds() - start, RestartWaitMs / 1000.0L);
    // The wait was slept on the clock: what the real time spent (more on a busy machine) did
    // not cover was skipped, not sat out.
    EXPECT_GT(clock.SleptMs(), 0u);
    EXPECT_GE(clock.SleptMs() + uint64_t(realMs) + 1, uint64_t(RestartWaitMs)) << clock.SleptMs() << " + " << realMs;
    // The skipped wait may end before the device has even read the frame on a busy machine.
    EXPECT_TRUE(gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
    EXPECT_EQ(gateway.Unit().RestartCount(), 1);

    gateway.Unit().SetRegister(100, 0x4242);
    ASSERT_TRUE(open.Converter.ReadHoldingRegisters(100, 1));
    EXPECT_EQ(TModbus::RxBuffer()[0], 0x4242);
}

TEST_P(ClockWaitsOnLink, ReadLoopsStillReadAnswersAndStillTimeOut)
{
    TFakeGateway gateway(GetParam());
    TOpenConverter open(gateway);
    ASSERT_TRUE(open.Open);
    TFakeClock clock;
    gateway.Unit().SetRegisters(3000, std::vector<uint16_t>{1, 2, 3});
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(open.Converter.ReadHoldingRegisters(3000, 3)) << "round " << round;
        EXPECT_EQ(std::vector<uint16_t>(TModbus::RxBuffer(), TModbus::RxBuffer() + 3),
                  (std::vector<uint16_t>{1, 2, 3}));
    }

    // The serial line's read loop through a silent frame timeout: each try's whole wait passes
    // on the program's clock.
    if (GetParam() != TFakeLink::Rtu)
        return;
    gateway.Unit().SetSilent(true);
    const long double start = ClockSeconds();
    EXPECT_FALSE(open.Converter.ReadHoldingRegisters(3000, 3));
    // Every try waited its whole frame timeout on the program's clock.
    EXPECT_GE(ClockSeconds() - start, open.Converter.ReadRetries * 2.0L);
}

INSTANTIATE_TEST_SUITE_P(Links, ClockWaitsOnLink, EveryFakeLink, FakeLinkCaseName);

TEST(ClockWaits, TheTunnelGivesUpAfterItsFiftyPollsAtOnce)
{
    TFakeGateway gateway(TFakeLink::ModbusTcp);
    TOpenConverter open(gateway);
    ASSERT_TRUE(open.Open);
    TFakeClock clock;
    gateway.ClearRequests();
    const long double start = ClockSeconds();
    ASSERT_TRUE(open.Converter.SendAscii("#1,VER\r", 7));
    char answer[TModbus::AsciiLineSize] = "stale";
    EXPECT_FALSE(open.Converter.ReceiveAscii(answer)) << "nobody answers the line";
    EXPECT_GE(ClockSeconds() - start, 5.0L);
    EXPECT_STREQ(answer, "");
    EXPECT_EQ(gateway.RequestCount(), 51u) << "the command and fifty polls";
}

// The peer's word counts for its own line and for the bytes it names. While the program waits for
// the answer to its second request, the word for the first answer comes again, late, and another
// line's peer says it is done with everything; neither ends the wait, and the answer the peer
// sends well after them is read at the first try.
TEST_P(ClockWaitsOnPeerLink, ALateWordOfAnEarlierRequestOrAnotherLineEndsNoWait)
{
    const TLinkKind kind = GetParam();
    std::string line;
    uint64_t firstRequest = 0, firstAnswer = 0;
    TPeerLink link(kind, [&](const TBytes& request, int index) -> std::optional<TPeerReply> {
        TPeerReply reply{AnswerTo(kind, request, Bytes({0x01, 0x03, 0x02, 0x00, index + 1}))};
        if (index == 0) {
            firstRequest = request.size();
            firstAnswer = reply.Bytes.size();
            return reply;
        }
        NotePeerDone(line, firstRequest, firstAnswer);
        NotePeerDone(TcpLineKey(1, 2), std::numeric_limits<uint64_t>::max(), 0);
        reply.DelayMs = 300; // real time, far more than a stale word was once trusted for
        return reply;
    });
    ASSERT_TRUE(link.Ok);
    line = kind == TLinkKind::RtuPty
               ? SerialLineKey(link.Line->PathA().toStdString())
               : TcpLineKey(link.Master.Socket()->localPort(), link.Master.Socket()->peerPort());
    link.Master.ReadRetries = 1;
    TFakeClock clock;
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(link.Master.ReadHoldingRegisters(7, 1)) << "round " << round;
        EXPECT_EQ(TModbus::RxBuffer()[0], round);
    }
    EXPECT_EQ(link.Peer.RequestCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Links, ClockWaitsOnPeerLink,
                         ::testing::Values(TLinkKind::ModbusTcp, TLinkKind::RtuOverTcp, TLinkKind::RtuPty),
                         [](const auto& info) { return std::string(LinkName(info.param)); });
