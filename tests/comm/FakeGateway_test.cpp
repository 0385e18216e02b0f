/*
 * Checks a simulated Modbus gateway by talking to it through libmodbus, over a serial pty and over
 * loopback TCP. A test prepares register maps on the gateway's units, connects a client, and
 * compares what comes over the wire with what the gateway recorded: writes, requests, restarts.
 * The gateway has to exist before the client, which takes its device path or port from it. Reads
 * that are meant to fail wait for the client's response timeout, so that timeout and the gateway's
 * delays depend on each other.
 */
#include "support/FakeGateway.h"

#include <modbus.h>

#include <QElapsedTimer>
#include <gtest/gtest.h>

// The fake gateway seen from an independent master: libmodbus's own client.
namespace {

// Owns one libmodbus context from construction to destruction, so it must not be copied: two
// destructors would free the same context. The connection result is kept in Connected for the test
// to assert.
struct TClient {
    explicit TClient(const TFakeGateway& gateway)
    {
        // libmodbus has no RTU-over-TCP client: those links are tested with our own master.
        if (gateway.Link() == TFakeLink::Rtu) {
            Context = modbus_new_rtu(gateway.DeviceText().toLocal8Bit().constData(), 19200, 'N', 8, 1);
        } else {
            Context = modbus_new_tcp("127.0.0.1", gateway.PortText().toInt());
        }
        // 400 ms: longer than the 250 ms answer delay tested below and shorter than the 1500 ms
        // deaf time, so the first still succeeds and the second shows up as a failed read.
        modbus_set_response_timeout(Context, 0, 400000);
        Connected = modbus_connect(Context) == 0;
    }
    ~TClient()
    {
        modbus_close(Context);
        modbus_free(Context);
    }
    // The registers, or empty when the read failed.
    std::vector<uint16_t> Read(int unit, int address, int count)
    {
        modbus_set_slave(Context, unit);
        std::vector<uint16_t> values(static_cast<size_t>(count), 0);
        // libmodbus returns the register count, or -1 on a timeout or an exception answer; both
        // end up as an empty vector.
        if (modbus_read_registers(Context, address, count, values.data()) != count)
            values.clear();
        return values;
    }
    // One value goes out as function 6, several as function 16, so the gateway has to understand
    // both.
    bool Write(int unit, int address, std::vector<uint16_t> values)
    {
        modbus_set_slave(Context, unit);
        if (values.size() == 1)
            return modbus_write_register(Context, address, values[0]) == 1;
        return modbus_write_registers(Context, address, int(values.size()), values.data()) == int(values.size());
    }
    modbus_t* Context;
    bool Connected;
};

} // namespace

TEST(FakeGateway, SeveralDevicesShareOnePtyLine)
{
    TFakeGateway gateway(TFakeLink::Rtu, 1);
    ASSERT_TRUE(gateway.IsRunning());
    gateway.Unit(1).SetModel(0, 0x1203);
    gateway.Unit(2).SetIdentification(0x4000, 0x802C, 0x2001, 4);
    TClient client(gateway);
    ASSERT_TRUE(client.Connected);
    // The test sets 0 and 0x1203; the 2 between them comes from the fake device itself.
    EXPECT_EQ(client.Read(1, 65200, 3), (std::vector<uint16_t>{0x0, 0x2, 0x1203}));
    EXPECT_EQ(client.Read(2, 65200, 3), (std::vector<uint16_t>{0x4000, 0x802C, 0x2001}));
    EXPECT_EQ(client.Read(2, 65220, 1), (std::vector<uint16_t>{4}));
    EXPECT_TRUE(client.Read(3, 65200, 3).empty()) << "nobody at unit 3";
    // The request to the absent unit 3 is counted too, although nobody answered it.
    EXPECT_EQ(gateway.RequestCount(), 4u);
}

TEST(FakeGateway, WritesReachTheMapTheLogAndTheHooks)
{
    TFakeGateway gateway(TFakeLink::ModbusTcp, 7);
    // A device that acknowledges a mode change by mirroring it into a state register.
    gateway.Unit().OnWrite(6001, 1, [](TFakeDevice& device, int, const std::vector<uint16_t>&) {
        // Reads the new value back from the map, so the write must be stored before the hook runs:
        // writing 2 gives 102 in register 6100.
        device.SetRegister(6100, uint16_t(device.Register(6001) + 100));
    });
    TClient client(gateway);
    ASSERT_TRUE(client.Connected);
    EXPECT_TRUE(client.Write(7, 6001, {2}));
    EXPECT_TRUE(client.Write(7, 3000, {1, 2, 3}));
    EXPECT_EQ(client.Read(7, 6100, 1), (std::vector<uint16_t>{102}));
    EXPECT_EQ(gateway.Unit().Registers(3000, 3), (std::vector<uint16_t>{1, 2, 3}));
    // One entry per write request, in order of arrival; the hook's own SetRegister on 6100 does
    // not appear.
    const std::vector<TFakeDevice::TWrite> expected{{6001, {2}}, {3000, {1, 2, 3}}};
    EXPECT_EQ(gateway.Unit().Writes(), expected);
}

TEST(FakeGateway, RestartIsCountedAndCanMakeTheDeviceDeaf)
{
    TFakeGateway gateway(TFakeLink::Rtu);
    gateway.Unit().SetRestartDeafTime(1500);
    TClient client(gateway);
    ASSERT_TRUE(client.Connected);
    EXPECT_TRUE(client.Write(1, 6000, {0})) << "only a 1 restarts";
    EXPECT_EQ(gateway.Unit().RestartCount(), 0);
    // The restarting write is still acknowledged; the deafness begins after its answer.
    EXPECT_TRUE(client.Write(1, 6000, {1}));
    EXPECT_EQ(gateway.Unit().RestartCount(), 1);
    EXPECT_TRUE(client.Read(1, 65200, 1).empty()) << "deaf right after the restart";
    QElapsedTimer timer;
    timer.start();
    std::vector<uint16_t> values;
    // A failed read takes up to 400 ms, so this polls through the deaf time; the 10 s limit turns
    // a device that never recovers into a failure instead of a hang.
    while (values.empty() && timer.elapsed() < 10000)
        values = client.Read(1, 65200, 1);
    EXPECT_EQ(values.size(), 1u) << "answers again after the deaf time";

    gateway.Unit().SetRestartRegister(46000);
    EXPECT_TRUE(client.Write(1, 46000, {1}));
    EXPECT_EQ(gateway.Unit().RestartCount(), 2);
}

TEST(FakeGateway, SilenceDelayAndUnitRules)
{
    TFakeGateway gateway(TFakeLink::ModbusTcp, 1);
    gateway.Unit().SetRegister(10, 0x1234);
    TClient client(gateway);
    ASSERT_TRUE(client.Connected);
    EXPECT_TRUE(client.Read(9, 10, 1).empty()) << "unknown unit";
    gateway.SetAnswerAnyUnit(true);
    EXPECT_EQ(client.Read(9, 10, 1), (std::vector<uint16_t>{0x1234}));

    gateway.SetSilent(true);
    EXPECT_TRUE(client.Read(1, 10, 1).empty());
    gateway.SetSilent(false);
    // Drops unread input, so that nothing left from the silent phase is taken for the next answer.
    modbus_flush(client.Context);

    gateway.DelayAnswers(1, 250);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.Read(1, 10, 1), (std::vector<uint16_t>{0x1234}));
    // 10 ms below the delay, as slack for timer granularity.
    EXPECT_GE(timer.elapsed(), 240);
}

TEST(FakeGateway, AcceptsANewConnectionAfterTheLastOneClosed)
{
    TFakeGateway gateway(TFakeLink::ModbusTcp);
    gateway.Unit().SetRegister(0, 5);
    // The client is destroyed at the end of the loop body, so its connection is closed before the
    // next round connects to the same gateway.
    for (int round = 0; round < 3; ++round) {
        TClient client(gateway);
        ASSERT_TRUE(client.Connected);
        EXPECT_EQ(client.Read(1, 0, 1), (std::vector<uint16_t>{5}));
    }
}
