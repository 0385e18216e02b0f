// ReadRegisters: the values of a read, or a failure the caller can show.

#include "ModbusLink.h"

#include "platform/Exception.h"

#include <functional>
#include <numeric>
#include <optional>

namespace {

// Gives count consecutive values starting at first: Ramp(3, 7) is 7, 8, 9. As neighbours differ, a
// swapped, lost or repeated register shows up in a comparison.
std::vector<uint16_t> Ramp(int count, uint16_t first)
{
    std::vector<uint16_t> values(size_t(count), 0);
    std::iota(values.begin(), values.end(), first);
    return values;
}

QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

class ReadRegistersOnLink : public ::testing::TestWithParam<TLinkKind> {};

// Runs every TEST_P of this suite once for each of the three link kinds, with the link's name as
// the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Links, ReadRegistersOnLink,
                         ::testing::Values(TLinkKind::ModbusTcp, TLinkKind::RtuOverTcp, TLinkKind::RtuPty),
                         [](const auto& info) { return std::string(LinkName(info.param)); });

} // namespace

TEST_P(ReadRegistersOnLink, ReturnsTheValuesOfEveryRequestInOrder)
{
    TSlaveLink link(GetParam());
    ASSERT_TRUE(link.Ok);
    link.Master.SetFrameTimeoutMs(1000);
    link.Slave.SetHoldingRegisters(65200, Ramp(21, 7));
    EXPECT_EQ(link.Master.ReadRegisters(65200, 21), Ramp(21, 7));
    // More than one request carries (50 registers each by default): 50, 50 and 30.
    link.Slave.SetHoldingRegisters(1000, Ramp(130, 500));
    // The read above has already been counted, so the requests of the long read are taken as a
    // difference.
    const size_t before = link.Slave.RequestCount();
    EXPECT_EQ(link.Master.ReadRegisters(1000, 130), Ramp(130, 500));
    EXPECT_EQ(link.Slave.RequestCount() - before, 3u);
}

TEST_P(ReadRegistersOnLink, AShortAnswerRaisesTheCallersTextOrItsOwn)
{
    // Two values where three were asked for.
    const TLinkKind kind = GetParam();
    // Gives the same answer to whatever is asked. Three registers would need six data bytes, and
    // this answer holds four.
    TPeerLink link(kind, [kind](const TBytes& request, int) {
        return std::optional<TPeerReply>(TPeerReply{AnswerTo(kind, request, Bytes({1, 3, 4, 0, 1, 0, 2})), 0});
    });
    ASSERT_TRUE(link.Ok);
    link.Master.SetFrameTimeoutMs(300);
    link.Master.ReadRetries = 1;
    // Without a text from the caller, the message is built from the count and the start address,
    // in that order.
    EXPECT_EQ(ErrorOf([&] { link.Master.ReadRegisters(100, 3); }), "Could not read 3 registers from 100!");
    EXPECT_EQ(ErrorOf([&] { link.Master.ReadRegisters(100, 3, QStringLiteral("Configuration differs!")); }),
              "Configuration differs!");
}

TEST(ReadRegisters, NoAnswerRaises)
{
    // An empty optional stands for a peer that stays silent, so the read has to end by its
    // timeout.
    TPeerLink link(TLinkKind::ModbusTcp, [](const TBytes&, int) { return std::optional<TPeerReply>(); });
    ASSERT_TRUE(link.Ok);
    link.Master.SetFrameTimeoutMs(300);
    link.Master.ReadRetries = 1;
    EXPECT_EQ(ErrorOf([&] { link.Master.ReadRegisters(65221, 5); }), "Could not read 5 registers from 65221!");
}
