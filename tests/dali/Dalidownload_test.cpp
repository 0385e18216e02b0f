// The DALI gateway's settings download and check against the fake gateway.

#include <gtest/gtest.h>

#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "platform/Exception.h"
#include "support/FakeGateway.h"

namespace {

// The session is built before the open and lives until the operation has returned. The qualified
// call runs the base class's Open even where the converter overrides it.
template <class F> void RunOpen(TBaseConverter& c, F&& operation)
{
    TDeviceSession session(c);
    c.TBaseConverter::Open(true);
    operation();
}

} // namespace

TEST(DaliDownload, OlderGatewayTakesAddressAndCodeWord)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(2);
    TDaliConverter c(2);
    gateway.Attach(c);
    c.modbus_adr = 9;
    c.SetModbusBaudrate(38400);
    c.SetModbusParity(1);
    c.SetModbusTwoStopBits(1);
    RunOpen(c, [&] {
        c.DownloadConfig();
        EXPECT_NO_THROW(c.VerifyConfig());
        c.modbus_adr = 10;
        EXPECT_THROW(c.VerifyConfig(), Exception);
    });
    // The exact list also shows that neither VerifyConfig call adds a write, not even the one that
    // throws on address 10.
    EXPECT_EQ(gateway.Unit().Writes(), (std::vector<TFakeDevice::TWrite>{{65221, {9, 0x52}}, {6000, {1}}}));
}

TEST(DaliDownload, IdentifiedNewerGatewayTakesTheFiveRegisterBlock)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(128, 0x5000);
    TDaliConverter c(128);
    gateway.Attach(c);
    c.modbus_adr = 3;
    c.SetModbusBaudrate(115200);
    c.SetModbusParity(2);
    RunOpen(c, [&] { c.DownloadConfig(); });
    // 115200 does not fit one 16-bit register, so it goes high word first: 1 * 65536 + 49664.
    // Parity 2 follows it.
    EXPECT_EQ(gateway.Unit().Writes().at(0), (TFakeDevice::TWrite{65221, {3, 1, 49664, 2, 0}}));
}
