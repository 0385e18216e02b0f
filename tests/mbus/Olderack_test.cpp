// The acknowledge check of the older build, which takes a meter's E5 also behind one or two
// stray bytes and traces what it skipped, against the current build's check; and the answer
// classes the transparent channel gives for such an answer on the simulated bus.

#include "MbusTestSupport.h"
#include "comm/Uipulse.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusparser.h"
#include "platform/Edition.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TAckCase {
    TBytes Bytes;
    bool OlderAccepts;
    bool CurrentAccepts;
    std::vector<std::string> OlderTrace;
};

const std::string Ack = "RX SHORT FRAME:0xE5";

std::vector<TAckCase> AckCases()
{
    return {
        {{0xE5, 0x00, 0x11, 0x22}, true, true, {Ack}},
        {{0xE5}, true, true, {Ack}},                      // nothing after it: counts as 0
        {{0xE5, 0xE5, 0x00, 0x00, 0x00}, false, false, {}},
        {{0xE5, 0x17}, false, false, {}},
        {{0x5A, 0xE5, 0x00}, true, false, {"RX SHORT FRAME:Wrong byte 1:0x5A", Ack}},
        {{0x00, 0xE5, 0x00}, true, false, {"RX SHORT FRAME:Wrong byte 1:0x00", Ack}},
        {{0x00, 0xE5}, true, false, {"RX SHORT FRAME:Wrong byte 1:0x00", Ack}},
        {{0x12, 0x34, 0xE5, 0x00}, true, false,
         {"RX SHORT FRAME:Wrong byte 1:0x12", "RX SHORT FRAME:Wrong byte 2:0x34", Ack}},
        {{0x12, 0x34, 0xE5}, true, false,
         {"RX SHORT FRAME:Wrong byte 1:0x12", "RX SHORT FRAME:Wrong byte 2:0x34", Ack}},
        {{0x12, 0xE5, 0xE5, 0x00}, false, false, {}},
        {{0x12, 0x34, 0x56, 0xE5, 0x00}, false, false, {}},
        {{0xE5, 0x12, 0xE5, 0x00}, false, false, {}},
        {{0xab, 0xE5, 0x00}, true, false, {"RX SHORT FRAME:Wrong byte 1:0xAB", Ack}},
        {{}, false, false, {}},
    };
}

} // namespace

TEST(OlderAck, CasesTracesAndBlockCounterInBothEditions)
{
    for (const bool older : {true, false}) {
        TScopedEdition edition(older ? Edition2020() : Edition2025());
        for (const TAckCase& c : AckCases()) {
            SCOPED_TRACE(testing::Message() << (older ? "older " : "current ") << testing::PrintToString(c.Bytes));
            TMBusParser parser;
            TTraceCapture capture;
            parser.Trace = capture.Trace();
            parser.BlockCounter = 7;
            const bool accepts = older ? c.OlderAccepts : c.CurrentAccepts;
            EXPECT_EQ(parser.CheckAck(c.Bytes.data(), int(c.Bytes.size())), accepts ? 1 : 0);
            // The older check leaves the parser alone; the current one restarts the readout count.
            EXPECT_EQ(parser.BlockCounter, !older && accepts ? 1 : 7);
            const std::vector<std::string> expected =
                older ? c.OlderTrace : (accepts ? std::vector<std::string>{Ack} : std::vector<std::string>{});
            EXPECT_EQ(capture.Lines, expected);
        }
    }
}

// Bytes past the received length are never read: a buffer that ends right after the stray byte
// and E5 is judged by what arrived, whatever lies behind it in memory.
TEST(OlderAck, BytesPastTheReceivedLengthCountAsZero)
{
    TScopedEdition edition(Edition2020());
    TMBusParser parser;
    const uint8_t memory[] = {0x5A, 0xE5, 0x77, 0x77};
    EXPECT_EQ(parser.CheckAck(memory, 2), 1);
    EXPECT_EQ(parser.CheckAck(memory, 3), 0);
    EXPECT_EQ(parser.CheckAck(memory, 0), 0);
    EXPECT_EQ(parser.CheckAck(nullptr, 4), 0);
}

// 5A E5 00 from the bus after a selection: one meter in the older build, a garbled answer
// (collision) in the current one.
TEST(OlderAck, CheckAnswerOnTheSimulatedBus)
{
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older" : "current");
        TScopedEdition edition(older ? Edition2020() : Edition2025());
        QTemporaryDir traceDir;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(traceDir.path());
        {
            TFakeClock clock;
            TUiPulse saved = UiPulse();
            UiPulse().ProcessMessages = [&clock] { clock.Advance(5); };
            TFakeGateway gateway;
            TMBusConverter converter(0);
            gateway.Unit().SetModel(0, 0x4108);
            auto& model = gateway.Unit().AddBehaviour<TMBusGatewayModel>(false, converter.MaxMeters());
            gateway.Attach(converter);
            converter.Open(true);
            converter.MBusBaudCode = 4;
            model.ScriptAnswers({{0x5A, 0xE5, 0x00}, {0x5A, 0xE5, 0x00}});
            converter.SendSelectWildcard(0xFFFFFFFF);
            EXPECT_EQ(converter.CheckAnswer(), older ? 2 : 3);
            // The same answer to a link reset is the meter's acknowledge in the older build.
            EXPECT_EQ(converter.SendSlaveInit(1, 1), older);
            converter.Close();
            UiPulse() = saved;
        }
        QDir::setCurrent(previous);
    }
}
