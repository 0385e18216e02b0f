// The Modbus master against libmodbus as an independent slave, over Modbus TCP, raw RTU over
// TCP and RTU on a pty pair; plus the pure parts (CRC, queues, settings).

#include "ModbusLink.h"

#include "platform/Sleep.h"
#include "support/FakeClock.h"
#include "support/LocalTcpServer.h"

#include <QTcpSocket>

#include <atomic>
#include <numeric>
#include <optional>
#include <thread>
#include <stdexcept>

namespace {

// Consecutive values make a lost, doubled or swapped register show up in a comparison.
std::vector<uint16_t> Sequence(int count, uint16_t first)
{
    std::vector<uint16_t> values(static_cast<size_t>(count));
    std::iota(values.begin(), values.end(), first);
    return values;
}

// The queues are static and shared by all masters, so this is what the last read of any master
// left. It copies from the start of the queue, regardless of how far values have been popped.
std::vector<uint16_t> RxValues()
{
    return std::vector<uint16_t>(TModbus::RxBuffer(), TModbus::RxBuffer() + TModbus::GetRxRegisterCount());
}

std::vector<uint16_t> TxValues()
{
    return std::vector<uint16_t>(TModbus::TxBuffer(), TModbus::TxBuffer() + TModbus::GetTxRegisterCount());
}

} // namespace

// ---- pure parts ---------------------------------------------------------------------------

TEST(ModbusCrc, MatchesHandComputedFrames)
{
    struct Case { TBytes Frame; uint16_t Crc; };
    // The empty frame gives the start value of the CRC, 0xFFFF.
    const Case cases[] = {
        {Bytes({0x01, 0x03, 0xFE, 0xB0, 0x00, 0x15}), 0x0AB4}, // sent as B4 0A
        {Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), 0xCDC5}, // sent as C5 CD
        {Bytes({0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}), 0x8776}, // sent as 76 87
        {Bytes({}), 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TModbus::Crc16(c.Frame.data(), int(c.Frame.size())), c.Crc);
        TBytes whole = c.Frame;
        // The CRC goes out low byte first: 0x0AB4 is sent as B4 0A. Only in this order does the
        // CRC over the frame and its own CRC come to 0, which is how a receiver can check a frame.
        whole.push_back(uint8_t(c.Crc));
        whole.push_back(uint8_t(c.Crc >> 8));
        EXPECT_EQ(TModbus::Crc16(whole.data(), int(whole.size())), 0) << "frame with its CRC";
    }
}

TEST(ModbusQueues, PushTxLongAndFloatWordOrder)
{
    // The transmit queue outlives each test, so values left by an earlier one have to go first.
    TModbus::ClearTxRegisters();
    // true puts the high word first, false the low word. The float is split by its bit pattern in
    // the same way: 1.0f is 0x3F800000, giving 0x3F80 and 0x0000.
    TModbus::PushTxLong(0x12345678, true);
    TModbus::PushTxLong(0x12345678, false);
    TModbus::PushTxFloat(1.0f, true);
    TModbus::PushTxFloat(1.0f, false);
    const uint16_t values[] = {7, 8};
    TModbus::PushTxRegisters(values);
    EXPECT_EQ(TxValues(), (std::vector<uint16_t>{0x1234, 0x5678, 0x5678, 0x1234, 0x3F80, 0x0000,
                                                 0x0000, 0x3F80, 7, 8}));
    TModbus::ClearTxRegisters();
    EXPECT_EQ(TModbus::GetTxRegisterCount(), 0);
}

TEST(ModbusQueues, PopsInOrderAndRefusesToReadPastTheEnd)
{
    // The queue is filled directly, without a transfer. The seven registers are three 32-bit
    // values and one single one, and a new master starts reading at the first.
    TModbusBuffers::Instance().RxRegisters = {0x1234, 0x5678, 0x3F80, 0x0000, 0x0000, 0x3F80, 9};
    TModbus master;
    EXPECT_EQ(master.PopRxLong(true), 0x12345678u);
    EXPECT_FLOAT_EQ(master.PopRxFloat(true), 1.0f);
    EXPECT_FLOAT_EQ(master.PopRxFloat(false), 1.0f);
    // One value left: a 32-bit pop fails and leaves it in place.
    try {
        master.PopRxLong(false);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "MODBUS driver error: Reading past buffer end!");
    }
    // The failed 32-bit pop must not have moved the read position, or this 9 would be lost.
    EXPECT_EQ(master.PopRxRegister(), 9);
    try {
        master.PopRxRegister();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "MODBUS driver error: Reading past buffer end!");
    }
    // Emptying the queue keeps the read position; the count does not depend on it.
    TModbus::ClearRxRegisters();
    EXPECT_EQ(master.GetRxIndex(), 7);
    EXPECT_EQ(TModbus::GetRxRegisterCount(), 0);
}

TEST(ModbusSettings, NewMasterDefaults)
{
    TModbus master;
    // The chunking tests further down count on this 50 when they do not set a limit themselves.
    EXPECT_EQ(master.GetMaxRegsPerFrame(), 50);
    EXPECT_EQ(master.GetUnitId(), 255);
    EXPECT_FALSE(master.IsModbusTcp());
    EXPECT_EQ(master.ReadRetries, 2);
    EXPECT_EQ(master.WriteRetries, 2);
}

TEST(ModbusSettings, MaxRegsPerFrameOutsideOneTo125KeepsTheDefault)
{
    // Each pair is the value given and the value kept. 125 registers is the most that Modbus
    // allows in one read, and values outside the range are ignored, not clamped: 126 leaves 50,
    // not 125.
    const std::pair<int, int> cases[] = {{1, 1}, {64, 64}, {124, 124}, {125, 125},
                                         {0, 50}, {-1, 50}, {126, 50}, {100000, 50}};
    for (auto [given, kept] : cases) {
        // A new master for each pair, so that a kept 50 is the default and not the result of the
        // pair before.
        TModbus master;
        master.SetMaxRegsPerFrame(given);
        EXPECT_EQ(master.GetMaxRegsPerFrame(), kept) << given;
    }
}

TEST(ModbusSettings, AssignCopiesMaxRegsPerFrameButNotUnitOrFraming)
{
    TModbus source, target;
    source.SetMaxRegsPerFrame(64);
    source.SetUnitId(7);
    source.EnableModbusTcp();
    source.SetDevice(QStringLiteral("MB/TCP"));
    target.Assign(source);
    EXPECT_EQ(target.GetMaxRegsPerFrame(), 64);
    // The target keeps its own unit and framing although it takes over the device "MB/TCP". After
    // an Assign the caller has to call EnableModbusTcp itself to get Modbus TCP frames.
    EXPECT_EQ(target.GetUnitId(), 255);
    EXPECT_FALSE(target.IsModbusTcp());
    EXPECT_EQ(target.GetDevice(), QStringLiteral("MB/TCP"));
}

TEST(ModbusTransfers, ClosedPortFailsWithoutTraffic)
{
    TModbus master;
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegister(1);
    EXPECT_FALSE(master.SendFrame(6, 6000));
    EXPECT_FALSE(master.ReadHoldingRegisters(0, 1));
    EXPECT_FALSE(master.ReadCoils(0, 1));
    // The queue is filled anew, so that the count checked at the end depends on WriteRegisters
    // alone and not on what SendFrame did to the queue.
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegister(1);
    EXPECT_FALSE(master.WriteRegisters(0));
    EXPECT_EQ(TModbus::GetTxRegisterCount(), 1) << "unwritten values stay queued";
}

// ---- against libmodbus --------------------------------------------------------------------

class ModbusAgainstLibmodbus : public ::testing::TestWithParam<TLinkKind> {
protected:
    void SetUp() override
    {
        // Each test gets a new slave and master, so request lists start empty and transaction
        // numbers start at 0.
        Link = std::make_unique<TSlaveLink>(GetParam());
        ASSERT_TRUE(Link->Ok) << "link " << LinkName(GetParam());
    }
    void TearDown() override { Link.reset(); }
    TLinkKind Kind() const { return GetParam(); }
    TTestMaster& Master() { return Link->Master; }
    TLibmodbusSlave& Slave() { return Link->Slave; }
    std::vector<TBytes> Requests() { return Slave().Requests(); }
    // The answer time-outs of a failure case pass on the test clock, but for one link, which
    // waits them out in real time.
    void SkipTimeoutsButOnModbusTcp()
    {
        // Once created, the test clock stays in force until the fixture is destroyed, which is
        // after TearDown has closed the link.
        if (Kind() != TLinkKind::ModbusTcp)
            Clock.emplace();
    }

    std::unique_ptr<TSlaveLink> Link;
    std::optional<TFakeClock> Clock;
};

TEST_P(ModbusAgainstLibmodbus, IdentificationReadPutsTheHandComputedFrameOnTheWire)
{
    Slave().SetHoldingRegisters(65200, Sequence(21, 0x0100));
    ASSERT_TRUE(Master().ReadHoldingRegisters(65200, 21));
    EXPECT_EQ(RxValues(), Sequence(21, 0x0100));
    EXPECT_EQ(Master().GetRxIndex(), 0);

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // On Modbus TCP the header is transaction 0, protocol 0 and length 6, counting unit and PDU.
    // RTU ends with the CRC from the first case of ModbusCrc. 65200 is 0xFEB0 and 21 is 0x15.
    const TBytes expected = Kind() == TLinkKind::ModbusTcp
        ? Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0xFE, 0xB0, 0x00, 0x15})
        : Bytes({0x01, 0x03, 0xFE, 0xB0, 0x00, 0x15, 0xB4, 0x0A});
    EXPECT_EQ(requests[0], expected);
}

TEST_P(ModbusAgainstLibmodbus, LongReadIsChunkedByMaxRegsPerFrame)
{
    Slave().SetHoldingRegisters(1000, Sequence(120, 1));
    ASSERT_TRUE(Master().ReadHoldingRegisters(1000, 120));
    EXPECT_EQ(RxValues(), Sequence(120, 1));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    // With the default of 50 registers per frame, 120 split into 50, 50 and the remaining 20.
    const int addresses[] = {1000, 1050, 1100}, counts[] = {50, 50, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RequestAddress(Kind(), requests[i]), addresses[i]);
        EXPECT_EQ(RequestWord(Kind(), requests[i]), counts[i]);
    }
}

TEST_P(ModbusAgainstLibmodbus, ReadsAndWritesAtTheProtocolLimits)
{
    // 250 is two full reads of 125, and the 246 below are two full writes of 123, so a limit that
    // is off by one shows in the number of requests.
    Slave().SetHoldingRegisters(2000, Sequence(250, 100));
    Master().SetMaxRegsPerFrame(125);
    ASSERT_TRUE(Master().ReadHoldingRegisters(2000, 250));
    EXPECT_EQ(RxValues(), Sequence(250, 100));
    ASSERT_EQ(Slave().RequestCount(), 2u);
    EXPECT_EQ(RequestWord(Kind(), Requests()[1]), 125);

    // libmodbus holds to the standard's 123 registers per write.
    Slave().ClearRequests();
    Master().SetMaxRegsPerFrame(123);
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(Sequence(246, 5000));
    ASSERT_TRUE(Master().WriteRegisters(3000));
    EXPECT_EQ(Slave().HoldingRegisters(3000, 246), Sequence(246, 5000));
    EXPECT_EQ(Slave().RequestCount(), 2u);
    EXPECT_EQ(TModbus::GetTxRegisterCount(), 0);
}

TEST_P(ModbusAgainstLibmodbus, TransfersEndAtTheTopOfTheRegisterSpace)
{
    // 65436 + 100 is 65536, so the last register read is 65535, the highest address there is.
    Slave().SetHoldingRegisters(65436, Sequence(100, 1));
    ASSERT_TRUE(Master().ReadHoldingRegisters(65436, 100));
    EXPECT_EQ(RxValues(), Sequence(100, 1));
    ASSERT_EQ(Slave().RequestCount(), 2u);
    EXPECT_EQ(RequestAddress(Kind(), Requests()[1]), 65486);
    EXPECT_EQ(RequestWord(Kind(), Requests()[1]), 50);

    // One register more would wrap to register 0: refused before anything is sent.
    Slave().ClearRequests();
    // Both holding register reads above the top would end at 65537, one past the limit, and so
    // would the seven coils from 65530.
    EXPECT_FALSE(Master().ReadHoldingRegisters(65436, 101));
    EXPECT_FALSE(Master().ReadHoldingRegisters(65535, 2));
    EXPECT_FALSE(Master().ReadHoldingRegisters(-1, 1));
    EXPECT_FALSE(Master().ReadCoils(65530, 7));
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(Sequence(2, 7));
    EXPECT_FALSE(Master().WriteRegisters(65535));
    // The refused write leaves both values queued; the write to 65534 below sends these same two.
    EXPECT_EQ(TModbus::GetTxRegisterCount(), 2);
    // Time for a request to arrive if one was sent after all, before the slave's count and
    // register 0 are checked.
    Sleep(100);
    EXPECT_EQ(Slave().RequestCount(), 0u);
    EXPECT_EQ(Slave().HoldingRegisters(0, 1), std::vector<uint16_t>{0});

    // The same limit from its allowed side: 65534 + 2 and 65530 + 6 both come to exactly 65536.
    ASSERT_TRUE(Master().WriteRegisters(65534));
    ASSERT_TRUE(Master().ReadCoils(65530, 6));
    EXPECT_EQ(Slave().HoldingRegisters(65534, 2), Sequence(2, 7));
}

TEST_P(ModbusAgainstLibmodbus, OneValueIsWrittenWithFunction6)
{
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegister(0xBEEF);
    ASSERT_TRUE(Master().WriteRegisters(4000));
    EXPECT_EQ(Slave().HoldingRegister(4000), 0xBEEF);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // 0x0FA0 is 4000. Function 6 carries the value right after the address, with no count and no
    // byte count.
    EXPECT_EQ(UnitAndPdu(Kind(), requests[0]), Bytes({0x01, 0x06, 0x0F, 0xA0, 0xBE, 0xEF}));
    EXPECT_EQ(TModbus::GetTxRegisterCount(), 0);
}

TEST_P(ModbusAgainstLibmodbus, TwoValuesAreWrittenWithFunction16)
{
    TModbus::ClearTxRegisters();
    // Low word first, so 0x5678 lands in register 10 and 0x1234 in register 11.
    TModbus::PushTxLong(0x12345678, false);
    ASSERT_TRUE(Master().WriteRegisters(10));
    EXPECT_EQ(Slave().HoldingRegisters(10, 2), (std::vector<uint16_t>{0x5678, 0x1234}));
    ASSERT_EQ(Slave().RequestCount(), 1u);
    EXPECT_EQ(UnitAndPdu(Kind(), Requests()[0]),
              Bytes({0x01, 0x10, 0x00, 0x0A, 0x00, 0x02, 0x04, 0x56, 0x78, 0x12, 0x34}));
}

TEST_P(ModbusAgainstLibmodbus, FiftyOneValuesGoAsFiftyAndOneWithFunction16)
{
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(Sequence(51, 300));
    ASSERT_TRUE(Master().WriteRegisters(500));
    EXPECT_EQ(Slave().HoldingRegisters(500, 51), Sequence(51, 300));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The last chunk holds one value but still goes with function 16; function 6 is used when the
    // whole transfer is one value. Its address is 0x0226, 550, and its value 0x015E, 350, the 51st
    // of the sequence from 300.
    EXPECT_EQ(UnitAndPdu(Kind(), requests[1]), Bytes({0x01, 0x10, 0x02, 0x26, 0x00, 0x01, 0x02, 0x01, 0x5E}));
    EXPECT_EQ(RequestWord(Kind(), requests[0]), 50);
}

TEST_P(ModbusAgainstLibmodbus, SixtyFourCoilsAreOneRequestOfEightBytes)
{
    const uint8_t pattern[8] = {0x01, 0x80, 0xFF, 0x00, 0x55, 0xAA, 0x0F, 0xF0};
    // Coils are packed from the lowest bit up: coil 16 + n is bit n % 8 of byte n / 8. The 0x80 of
    // the second byte is therefore coil 31.
    for (int coil = 0; coil < 64; ++coil)
        Slave().SetCoil(16 + coil, (pattern[coil / 8] >> (coil % 8)) & 1);
    ASSERT_TRUE(Master().ReadCoils(16, 64));
    // Each answer byte becomes a register of its own in the receive queue, so 64 coils give eight
    // values and not four.
    EXPECT_EQ(RxValues(), std::vector<uint16_t>(pattern, pattern + 8));
    ASSERT_EQ(Slave().RequestCount(), 1u);
    EXPECT_EQ(UnitAndPdu(Kind(), Requests()[0]), Bytes({0x01, 0x01, 0x00, 0x10, 0x00, 0x40}));
}

TEST_P(ModbusAgainstLibmodbus, CoilReadsBeyondEightFramesAreChunked)
{
    // 8 x 2 = 16 coils fit one request; 20 coils go as 2 + 2 + ... until 16 or fewer remain.
    Master().SetMaxRegsPerFrame(2);
    Slave().SetCoil(0, true);
    Slave().SetCoil(19, true);
    ASSERT_TRUE(Master().ReadCoils(0, 20));
    const auto requests = Requests();
    // 20 coils are over 16, so 0 and 1 go first; 18 are still over, so 2 and 3 follow; the 16 from
    // 4 to 19 then fit into one request.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(RequestWord(Kind(), requests[0]), 2);
    EXPECT_EQ(RequestWord(Kind(), requests[1]), 2);
    EXPECT_EQ(RequestAddress(Kind(), requests[2]), 4);
    EXPECT_EQ(RequestWord(Kind(), requests[2]), 16);
    // Every answer starts packing at its own first coil. Coil 0 gives the 1, coils 2 and 3 give a
    // 0, and the last request gives two bytes, in which coil 19 is bit 7 of the second. A value's
    // position in the queue thus depends on the chunking.
    EXPECT_EQ(RxValues(), (std::vector<uint16_t>{1, 0, 0, 0x80}));
}

TEST_P(ModbusAgainstLibmodbus, ReadCountZeroSendsNothing)
{
    EXPECT_FALSE(Master().ReadHoldingRegisters(0, 0));
    EXPECT_FALSE(Master().ReadCoils(0, 0));
    TModbus::ClearTxRegisters();
    // An empty transmit queue counts as nothing to do and is reported as a failure, like a read of
    // zero.
    EXPECT_FALSE(Master().WriteRegisters(0));
    Sleep(100);
    EXPECT_EQ(Slave().RequestCount(), 0u);
}

TEST_P(ModbusAgainstLibmodbus, ExceptionAnswerFailsEveryTryAndEndsTheTransfer)
{
    // The default slave is taken down before one with a smaller map replaces it; its holding
    // registers end at 99.
    Link.reset();
    Link = std::make_unique<TSlaveLink>(Kind(), 1, TSlaveMap{0, 100, 0, 100});
    ASSERT_TRUE(Link->Ok);
    SkipTimeoutsButOnModbusTcp();
    Master().SetFrameTimeoutMs(500);
    Slave().SetHoldingRegisters(0, Sequence(100, 1));
    // Registers 95 to 104 run past the end of the map, so the slave answers with an exception. The
    // master asks a second time, which makes the two requests counted next, while 90 to 99 just
    // fit.
    EXPECT_FALSE(Master().ReadHoldingRegisters(95, 10));
    EXPECT_EQ(Slave().RequestCount(), 2u);
    EXPECT_TRUE(Master().ReadHoldingRegisters(90, 10)) << "the link still works";
    EXPECT_EQ(RxValues(), Sequence(10, 91));

    // A chunk that fails ends the transfer: the reads before it stay in the receive queue,
    // the values not written stay in the transmit queue.
    EXPECT_FALSE(Master().ReadHoldingRegisters(0, 150));
    // The chunks from 0 and 50 succeeded and the one from 100 failed, which leaves 100 values.
    EXPECT_EQ(RxValues(), Sequence(100, 1));
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(Sequence(80, 500));
    EXPECT_FALSE(Master().WriteRegisters(30));
    // The first 50 values went to registers 30 to 79. The chunk from 80 would end at 109 and
    // fails, so the 30 values from 550 on stay queued.
    EXPECT_EQ(TxValues(), Sequence(30, 550));
    EXPECT_EQ(Slave().HoldingRegisters(30, 50), Sequence(50, 500));
}

TEST_P(ModbusAgainstLibmodbus, MissingAnswersUseEveryTryAndKeepTheUnwrittenValues)
{
    SkipTimeoutsButOnModbusTcp();
    Master().SetFrameTimeoutMs(500);
    // The slave still takes and records requests but does not answer them.
    Slave().SetSilent(true);
    EXPECT_FALSE(Master().ReadHoldingRegisters(0, 5));
    EXPECT_TRUE(Slave().WaitForRequests(2, 5000));

    Slave().ClearRequests();
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(Sequence(3, 1));
    EXPECT_FALSE(Master().WriteRegisters(0));
    // Writes are repeated by their own count, WriteRetries, which is 2 by default. The values
    // leave the queue only after an answer, so each try can send them again.
    EXPECT_EQ(Slave().RequestCount(), 2u);
    EXPECT_EQ(TxValues(), Sequence(3, 1));

    // The number is that of all tries, the first included: 3 gives three requests, not four.
    Master().ReadRetries = 3;
    Slave().ClearRequests();
    EXPECT_FALSE(Master().ReadHoldingRegisters(0, 5));
    EXPECT_EQ(Slave().RequestCount(), 3u);
}

// The answer to the first try comes after the second try went out: the read takes it (on Modbus
// TCP, by its number, the second answer instead), and the answer left over is not taken for the
// next read's.
TEST_P(ModbusAgainstLibmodbus, AnswerLateForTheFirstTryIsServedByTheSecond)
{
    SkipTimeoutsButOnModbusTcp();
    Master().SetFrameTimeoutMs(1000);
    Slave().SetHoldingRegisters(100, Sequence(10, 11));
    // Both reads ask for ten registers, so an answer left over from the first has the right length
    // for the second. Only the values, from 11 or from 21, tell them apart.
    Slave().SetHoldingRegisters(200, Sequence(10, 21));
    Slave().AnswerAfterTheNextRequest(1);
    ASSERT_TRUE(Master().ReadHoldingRegisters(100, 10));
    EXPECT_EQ(RxValues(), Sequence(10, 11));
    // Without transaction numbers the read ends on the first answer while the second is still on
    // its way; whether it is there before the next request's purge must not be left to the
    // machine's speed. On the test clock that purge waits for the slave's word that it answered
    // both tries and for everything it sent.
    if (!Clock)
        Clock.emplace();
    ASSERT_TRUE(Master().ReadHoldingRegisters(200, 10));
    EXPECT_EQ(RxValues(), Sequence(10, 21)) << "the second answer of the first read was taken";
    const auto requests = Requests();
    // Two tries for 100 and a single one for 200; a third request for 100 or a repeat for 200
    // would mean that an answer was missed.
    ASSERT_EQ(requests.size(), 3u);
    const int addresses[] = {100, 100, 200};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(RequestAddress(Kind(), requests[i]), addresses[i]) << "request " << i;
}

INSTANTIATE_TEST_SUITE_P(Links, ModbusAgainstLibmodbus,
                         ::testing::Values(TLinkKind::ModbusTcp, TLinkKind::RtuOverTcp, TLinkKind::RtuPty),
                         [](const auto& info) { return std::string(LinkName(info.param)); });

TEST(ModbusUnitsAgainstLibmodbus, OtherUnitIsNotAnsweredOnRtu)
{
    for (TLinkKind kind : {TLinkKind::RtuOverTcp, TLinkKind::RtuPty}) {
        TSlaveLink link(kind);
        ASSERT_TRUE(link.Ok) << LinkName(kind);
        link.Master.SetFrameTimeoutMs(500);
        // A single try keeps the real wait for the missing answer to one time-out for each link.
        link.Master.ReadRetries = 1;
        link.Master.SetUnitId(5);
        EXPECT_FALSE(link.Master.ReadHoldingRegisters(0, 1)) << LinkName(kind);
        // The same read now succeeds, so the silence before came from the unit number and not from
        // a broken link.
        link.Master.SetUnitId(1);
        EXPECT_TRUE(link.Master.ReadHoldingRegisters(0, 1)) << LinkName(kind);
    }
}

// RTU answers carry nothing that ties them to their request; Modbus TCP answers carry the
// request's transaction number.
TEST(ModbusTcpAgainstLibmodbus, LateAnswerToAnEarlierRequestIsNotTaken)
{
    TSlaveLink link(TLinkKind::ModbusTcp);
    ASSERT_TRUE(link.Ok);
    link.Master.SetFrameTimeoutMs(1000);
    // With a second try the read of 100 would be served, as in the test of late answers above. A
    // single try makes it fail and leaves its answer to come out during the read of 200.
    link.Master.ReadRetries = 1;
    link.Slave.SetHoldingRegisters(100, Sequence(10, 11));
    link.Slave.SetHoldingRegisters(200, Sequence(10, 21));
    // Only after the next request: the purge before it has nothing to drop, however busy the
    // machine.
    link.Slave.AnswerAfterTheNextRequest(1);
    EXPECT_FALSE(link.Master.ReadHoldingRegisters(100, 10));
    ASSERT_TRUE(link.Master.ReadHoldingRegisters(200, 10));
    EXPECT_EQ(RxValues(), Sequence(10, 21)) << "the answer to the read of 100 was taken";
    const auto requests = link.Slave.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Numbers start at 0 and go up by one with each request, which lets the master tell the late
    // answer, number 0, from the one it waits for, number 1.
    EXPECT_EQ(TScriptedPeer::Transaction(requests[0]), 0);
    EXPECT_EQ(TScriptedPeer::Transaction(requests[1]), 1);
}

// A peer that sends without end: every read fails as garbage does, and what waits unread in the
// socket stays bounded however many reads there are (it once grew by megabytes a read).
TEST(ModbusTcpFlood, ReadsFailAndTheSocketBufferStaysBounded)
{
    TLocalTcpServer server;
    ASSERT_TRUE(server.IsListening());
    TTestMaster master;
    master.SetDevice("MB/TCP");
    master.SetIp("127.0.0.1");
    master.SetPort(QString::number(server.Port()));
    master.EnableModbusTcp();
    master.SetUnitId(1);
    ASSERT_TRUE(master.Open());
    ASSERT_TRUE(server.Accept());
    std::atomic<bool> stop{false};
    // The thread uses stop and server by reference, so it has to be joined before they go. Until
    // then the checks are EXPECT and not ASSERT: an early return would destroy a running
    // std::thread, which ends the whole program.
    std::thread flood([&] {
        const QByteArray chunk(64 * 1024, char(0xAA));
        while (!stop && server.Send(chunk)) {
        }
    });
    master.SetFrameTimeoutMs(300);
    master.ReadRetries = 1;
    // In Qt a read buffer size of 0 means no limit, so it has to be above 0 for the bound to mean
    // anything.
    const qint64 bound = master.Socket()->readBufferSize();
    EXPECT_GT(bound, 0);
    EXPECT_LE(bound, 64 * 1024);
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(master.ReadHoldingRegisters(0, 10));
        // Checked after every read, so that growth is caught at the read where it starts.
        EXPECT_LE(master.Socket()->bytesAvailable(), bound) << "read " << i;
    }
    EXPECT_EQ(master.Socket()->readBufferSize(), bound);
    stop = true;
    // The master closes before the join: a Send still waiting for room on the connection would
    // otherwise have no reader left to make any, and the join could wait for it without end.
    master.Close();
    flood.join();
}
