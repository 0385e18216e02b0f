// The base trace file of a Modbus session against libmodbus (raw RTU frames over TCP, which
// carry no transaction number): the same bytes in the same file as the stored run.

#include "ModbusLink.h"

#include "comm/Trace.h"
#include "support/TraceGolden.h"


#include <numeric>

namespace {

TEST(ModbusTraceFile, SessionTracesAsStored)
{
    TTraceGoldenRun run;
    ASSERT_TRUE(run.Ok);
    {
        TSlaveLink link(TLinkKind::RtuOverTcp, 1, TSlaveMap{0, 300, 0, 100});
        ASSERT_TRUE(link.Ok);
        TTestMaster& master = link.Master;
        std::vector<uint16_t> values(120);
        std::iota(values.begin(), values.end(), uint16_t(0x0100));
        link.Slave.SetHoldingRegisters(0, values);
        link.Slave.SetCoil(3, true);

        EXPECT_TRUE(master.ReadHoldingRegisters(0, 21));
        EXPECT_TRUE(master.ReadHoldingRegisters(10, 120));   // three frames
        EXPECT_TRUE(master.ReadCoils(0, 8));
        TModbus::ClearTxRegisters();
        TModbus::PushTxRegister(0xBEEF);
        EXPECT_TRUE(master.WriteRegisters(200));              // function 6
        TModbus::PushTxLong(0x12345678, true);
        EXPECT_TRUE(master.WriteRegisters(210));              // function 16
        master.SetFrameTimeoutMs(100);   // an exception answer is shorter than the one awaited
        EXPECT_FALSE(master.ReadHoldingRegisters(295, 10));   // exception answers, every try
    }
    const QByteArray now = MaskedTraceFiles(run.Folder(), TTraceModule::BaseConverter.Word);
    ExpectTraceGolden(now, QStringLiteral("modbus-session.txt"));
}

} // namespace
