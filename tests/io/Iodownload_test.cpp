// Settings downloads of the I/O modules and the DMX gateway, and the SLIM IO settings read-back,
// against the fake gateway.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "comm/Devicesession.h"
#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/_1roconverter.h"
#include "io/_2riconverter.h"
#include "io/_2rtdconverter.h"
#include "io/_slimioconverter.h"
#include "platform/Exception.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;
using TStatus = std::vector<std::pair<QString, int>>;

// Opens the converter as the download command does, runs the operation, closes in any case.
template <class F> void RunOpen(TBaseConverter& c, F&& operation)
{
    // Leaving the scope ends the session, also when the operation throws, so a test can let an
    // error pass through.
    TDeviceSession session(c);
    // With true the model's settings stay as the test set them. Open(false) would read a SLIM IO
    // module's settings from the device over them.
    session.Open(true);
    operation();
}

// The callback keeps a reference to the list, so the converter must not report any more once the
// list is gone.
void Record(TBaseConverter& c, TStatus& status)
{
    c.OnStatus = [&status](TBaseConverter*, const QString& text, int progress) { status.emplace_back(text, progress); };
}

} // namespace

TEST(IoDownload, SioModelWritesTheWholeBlockThenRestarts)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(90);
    T2RIConverter m(90);
    gateway.Attach(m);
    m.ModbusAddress = 7;
    m.SetModbusBaudrate(115200);
    m.SetModbusParity(1);
    m.SetModbusTwoStopBits(1);
    TStatus status;
    Record(m, status);
    RunOpen(m, [&] { m.DownloadConfig(); });
    // The list ends with the restart, which gets no answer: wait for the device to have taken it.
    ASSERT_TRUE(gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
    // The rate does not fit one register and goes as two, high word first: 115200 = 1 * 65536 +
    // 49664. Address, rate, parity and stop bits go out in one write from 65221, then a 1 to 6000
    // restarts the device.
    EXPECT_EQ(gateway.Unit().Writes(), (TWrites{{65221, {7, 1, 49664, 1, 1}}, {6000, {1}}}));
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status[1], (std::pair<QString, int>{"Starting download into 2RI converter...", 333}));
    EXPECT_EQ(status[2], (std::pair<QString, int>{"Successfully finsihed download into 2RI module!", 1000}));
}

TEST(IoDownload, OlderModelsWriteTheirRegistersOneByOne)
{
    struct TCase {
        int TypeCode;
        uint16_t Firmware;
        TWrites Expected;
        int StepStatuses;
    };
    // The expected order matters as much as the values: address, parity, stop bits, and the
    // restart last. No case writes a baud rate.
    const TCase cases[] = {
        {21, 0x0100, {{65221, {5}}, {6000, {1}}}, 0},                                   // 1RO: address only
        {12, 0x0100, {{65221, {5}}, {65222, {2}}, {6000, {1}}}, 1},                     // 2RI: and parity
        {29, 0x1000, {{65221, {5}}, {6000, {1}}}, 1},                                   // 2RTD 0x1000: address only
        {71, 0x1001, {{65221, {5}}, {65222, {2}}, {65223, {1}}, {6000, {1}}}, 2},       // 2RTD: all three
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.TypeCode);
        TFakeClock clock; // the restart's wait; the other download tests sit it out
        TFakeGateway gateway;
        gateway.Unit().SetModel(t.TypeCode, t.Firmware);
        std::unique_ptr<TIOModuleConverter> m;
        if (t.TypeCode == 21)
            m = std::make_unique<T1ROConverter>(int16_t(t.TypeCode));
        else if (t.TypeCode == 12)
            m = std::make_unique<T2RIConverter>(int16_t(t.TypeCode));
        else
            m = std::make_unique<T2RTDConverter>(int16_t(t.TypeCode));
        gateway.Attach(*m);
        m->ModbusAddress = 5;
        // Each model gets the same non-default parity and stop bits, so a write missing from the
        // expected list is due to the model or its firmware, not to a default value.
        m->SetModbusParity(2);
        m->SetModbusTwoStopBits(1);
        TStatus status;
        Record(*m, status);
        RunOpen(*m, [&] { m->DownloadConfig(); });
        // The skipped restart wait may end before the device took the frame that ends the list.
        ASSERT_TRUE(gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
        EXPECT_EQ(gateway.Unit().Writes(), t.Expected);
        // Steps are counted apart from the writes, because the two need not match: model 29
        // reports one step although it writes only its address.
        int steps = 0;
        for (const auto& s : status)
            steps += s.first.startsWith("Doing download") && s.second == 666;
        EXPECT_EQ(steps, t.StepStatuses);
    }
}

TEST(IoDownload, FailedWriteRaisesTheModuleTextAndSkipsTheRestart)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(94);
    T1ROConverter m(94);
    gateway.Attach(m);
    RunOpen(m, [&] {
        // The gateway falls silent only after the session is open, so the error comes from the
        // write and carries the module's text, not from opening.
        gateway.SetSilent(true);
        try {
            m.DownloadConfig();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Cannot download config into 1RO module!");
        }
    });
    // The restart is the last item of the list, so a write that fails before it must leave the
    // device running with no restart counted.
    EXPECT_EQ(gateway.Unit().RestartCount(), 0);
}

TEST(IoDownload, SlimIoReadsItsSettingsBackWhenOpenedForWork)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(97);
    // Same layout as the download block: address, rate in two words, parity, stop bits. The rate
    // is 3 * 65536 + 59392 = 256000.
    const uint16_t held[] = {300, 3, 59392, 2, 1};
    gateway.Unit().SetRegisters(65221, held);
    TSLIMIOConverter s(97);
    gateway.Attach(s);
    {
        RunOpen(s, [] {});
        EXPECT_EQ(s.ModbusAddress, 255) << "a download's open reads nothing";
        EXPECT_EQ(s.BaudRate, 57600u);
    }
    TDeviceSession session(s);
    EXPECT_TRUE(session.Open(false));
    // The held 300 does not turn into 44 here, as it does when an element is loaded; the address
    // reads 255.
    EXPECT_EQ(s.ModbusAddress, 255);
    EXPECT_EQ(s.BaudRate, 256000u);
    EXPECT_EQ(s.Parity, 2);
    EXPECT_EQ(s.StopBits, 1);
}

TEST(IoDownload, BigIoOnlyRestarts)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(43);
    TBIGIOConverter b(43);
    gateway.Attach(b);
    TStatus status;
    Record(b, status);
    RunOpen(b, [&] { b.DownloadConfig(); });
    ASSERT_TRUE(gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
    // Neither the address nor the baud code is sent: the restart is the only write.
    EXPECT_EQ(gateway.Unit().Writes(), (TWrites{{6000, {1}}}));
    EXPECT_EQ(status.back(), (std::pair<QString, int>{"Successfully finsihed download into IO module!", 1000}));
}

TEST(IoDownload, DmxGatewayLayoutFollowsTheFirmware)
{
    // The two versions lie on either side of 0x1100, where the layout changes; 0x10FF is the last
    // one before it.
    for (uint16_t firmware : {uint16_t(0x10FF), uint16_t(0x1200)}) {
        SCOPED_TRACE(firmware);
        TFakeGateway gateway;
        gateway.Unit().SetModel(6, firmware);
        TDMXConverter d(6);
        gateway.Attach(d);
        d.ModbusAddress = 5;
        d.SetModbusParity(1);
        d.SetModbusBaudIndex(3);
        RunOpen(d, [&] {
            d.DownloadConfig();
            d.VerifyConfig();
            // Changes the model only, after the download, so the device still holds 0 stop bits.
            // The newer layout has a register for them and the comparison must fail.
            d.SetModbusTwoStopBits(1);
            if (firmware >= 0x1100)
                EXPECT_THROW(d.VerifyConfig(), Exception);
            else
                EXPECT_NO_THROW(d.VerifyConfig()); // the older layout holds no stop bits
        });
        const TWrites writes = gateway.Unit().Writes();
        ASSERT_FALSE(writes.empty());
        if (firmware >= 0x1100)
            EXPECT_EQ(writes[0], (TFakeDevice::TWrite{65221, {5, 1, 0, 3}}));
        else
            EXPECT_EQ(writes[0], (TFakeDevice::TWrite{65221, {5, 3}}));
        // One download and two checks ran in the session, and only the download may restart the
        // device.
        EXPECT_EQ(gateway.Unit().RestartCount(), 1);
    }
}
