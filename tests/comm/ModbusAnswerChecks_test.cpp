// What a real slave will not send: short and long answers, damaged frames, other units and
// function codes, wrong echoes, answers to other transactions. A scripted peer sends them; the
// master must refuse each one (and accept the well-formed answers beside them).

#include "ModbusLink.h"

#include "comm/Trace.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Copies the receive queue, which is static in TModbus and so shared by all masters; the copy
// stays valid when a later read changes the queue.
std::vector<uint16_t> RxValues()
{
    return std::vector<uint16_t>(TModbus::RxBuffer(), TModbus::RxBuffer() + TModbus::GetRxRegisterCount());
}

// The operations cover four function codes: 3 and 1 for the reads, 6 for a single value and 0x10
// for several.
enum class TOp { ReadThreeRegisters, ReadTenCoils, WriteOneValue, WriteThreeValues };

// Runs the operation of a case; the master's unit is 1.
bool RunOp(TModbus& master, TOp op)
{
    switch (op) {
    case TOp::ReadThreeRegisters:
        return master.ReadHoldingRegisters(100, 3); // 00 64
    case TOp::ReadTenCoils:
        return master.ReadCoils(8, 10);
    case TOp::WriteOneValue:
        // The transmit queue is static and a refused write leaves its values in it, so without
        // clearing, this case would also send what an earlier one left behind.
        TModbus::ClearTxRegisters();
        TModbus::PushTxRegister(1);
        return master.WriteRegisters(6000); // 17 70
    case TOp::WriteThreeValues:
        TModbus::ClearTxRegisters();
        TModbus::PushTxRegisters(std::vector<uint16_t>{7, 8, 9});
        return master.WriteRegisters(3000); // 0B B8
    }
    return false;
}

using TAnswerBuilder = std::function<TBytes(TLinkKind kind, const TBytes& request)>;

// The answer is unit + PDU, framed like the request.
TAnswerBuilder Pdu(std::initializer_list<int> unitAndPdu)
{
    // Copied into a container that the lambda owns: the initializer list's array is gone after the
    // call, while the builder lives on in the case table.
    const TBytes bytes = Bytes(unitAndPdu);
    return [bytes](TLinkKind kind, const TBytes& request) { return AnswerTo(kind, request, bytes); };
}

// A well-formed frame spoilt: RTU with a wrong CRC, Modbus TCP with a length above 255.
TAnswerBuilder Damaged(std::initializer_list<int> unitAndPdu)
{
    const TBytes bytes = Bytes(unitAndPdu);
    return [bytes](TLinkKind kind, const TBytes& request) {
        TBytes frame = AnswerTo(kind, request, bytes);
        // Byte 4 is the high byte of the MBAP length: a nine-byte unit and PDU changes from 00 09
        // to 01 09, which is 265. On RTU the last byte belongs to the CRC, so flipping one bit
        // there breaks the checksum and leaves the data intact.
        if (kind == TLinkKind::ModbusTcp)
            frame[4] = 1;
        else
            frame.back() ^= 0x01;
        return frame;
    };
}

struct TAnswerCase {
    const char* Name;
    TOp Op;
    TAnswerBuilder Answer;
    bool Accepted;
    // Stays empty for writes, which must not put anything in the queue; not compared when the
    // answer is refused.
    std::vector<uint16_t> Values; // receive queue after an accepted read
};

// A refused row differs from a good answer in one respect, so a failure points at the check
// concerned. ShortRead, for example, is consistent in itself (byte count 2, two data bytes) but
// three registers need 6. New rows are picked up through std::size below.
const TAnswerCase AnswerCases[] = {
    {"FullRead", TOp::ReadThreeRegisters, Pdu({1, 3, 6, 0, 1, 0, 2, 0, 3}), true, {1, 2, 3}},
    {"ShortRead", TOp::ReadThreeRegisters, Pdu({1, 3, 2, 0, 1}), false, {}},
    {"LongRead", TOp::ReadThreeRegisters, Pdu({1, 3, 8, 0, 1, 0, 2, 0, 3, 0, 4}), false, {}},
    // Right length, but the byte count claims fewer values than asked.
    {"CountBelowQuantity", TOp::ReadThreeRegisters, Pdu({1, 3, 4, 0, 1, 0, 2, 0, 3}), false, {}},
    {"OtherUnit", TOp::ReadThreeRegisters, Pdu({7, 3, 6, 0, 1, 0, 2, 0, 3}), false, {}},
    {"OtherFunction", TOp::ReadThreeRegisters, Pdu({1, 4, 6, 0, 1, 0, 2, 0, 3}), false, {}},
    {"ExceptionToRead", TOp::ReadThreeRegisters, Pdu({1, 0x83, 2}), false, {}},
    {"DamagedRead", TOp::ReadThreeRegisters, Damaged({1, 3, 6, 0, 1, 0, 2, 0, 3}), false, {}},
    {"FullCoils", TOp::ReadTenCoils, Pdu({1, 1, 2, 0xFF, 0x03}), true, {0xFF, 0x03}},
    {"ShortCoils", TOp::ReadTenCoils, Pdu({1, 1, 1, 0xFF}), false, {}},
    {"EchoOfOneValue", TOp::WriteOneValue, Pdu({1, 6, 0x17, 0x70, 0, 1}), true, {}},
    {"EchoOfOtherValue", TOp::WriteOneValue, Pdu({1, 6, 0x17, 0x70, 0, 2}), false, {}},
    {"EchoOfOtherRegister", TOp::WriteOneValue, Pdu({1, 6, 0x17, 0x71, 0, 1}), false, {}},
    {"EchoOfThreeValues", TOp::WriteThreeValues, Pdu({1, 0x10, 0x0B, 0xB8, 0, 3}), true, {}},
    {"EchoOfOtherQuantity", TOp::WriteThreeValues, Pdu({1, 0x10, 0x0B, 0xB8, 0, 2}), false, {}},
    {"EchoOfOtherStart", TOp::WriteThreeValues, Pdu({1, 0x10, 0x0B, 0xB9, 0, 3}), false, {}},
    {"ExceptionToWrite", TOp::WriteThreeValues, Pdu({1, 0x90, 2}), false, {}},
    {"DamagedEcho", TOp::WriteThreeValues, Damaged({1, 0x10, 0x0B, 0xB8, 0, 3}), false, {}},
};

// The parameter holds an index into AnswerCases, so that Combine can cross the table with the link
// kinds: 18 cases on 3 links give 54 tests.
class ModbusAnswerChecks
    : public ::testing::TestWithParam<std::tuple<TLinkKind, size_t>> {};

} // namespace

TEST_P(ModbusAnswerChecks, RefusesEveryMalformedAnswer)
{
    const auto [kind, index] = GetParam();
    const TAnswerCase& c = AnswerCases[index];
    // kind is captured with an initializer because C++17 does not let a lambda capture a
    // structured binding directly. c refers to an entry of the static table, so it outlives the
    // link.
    TPeerLink link(kind, [&c, kind = kind](const TBytes& request, int) {
        return std::optional<TPeerReply>(TPeerReply{c.Answer(kind, request), 0});
    });
    ASSERT_TRUE(link.Ok);
    link.Master.SetFrameTimeoutMs(500);
    // These fields count attempts, not repeats: with 1, a refused answer is not followed by a
    // second request, which the request count at the end relies on.
    link.Master.ReadRetries = 1;
    link.Master.WriteRetries = 1;

    // The queue may still hold values of an earlier test, and accepted writes are expected to
    // leave it empty.
    TModbus::ClearRxRegisters();
    EXPECT_EQ(RunOp(link.Master, c.Op), c.Accepted);
    if (c.Accepted) {
        EXPECT_EQ(RxValues(), c.Values);
    }
    if (c.Op == TOp::WriteThreeValues || c.Op == TOp::WriteOneValue) {
        // An accepted write empties the transmit queue; a refused one keeps its values there, one
        // or three depending on the operation.
        EXPECT_EQ(TModbus::GetTxRegisterCount(), c.Accepted ? 0 : (c.Op == TOp::WriteOneValue ? 1 : 3));
    }
    EXPECT_EQ(link.Peer.RequestCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModbusAnswerChecks,
    ::testing::Combine(::testing::Values(TLinkKind::ModbusTcp, TLinkKind::RtuOverTcp, TLinkKind::RtuPty),
                       ::testing::Range(size_t(0), std::size(AnswerCases))),
    [](const auto& info) {
        // gtest requires unique names made of letters, digits and underscores, so the Name column
        // must keep to that; a result reads like FullRead_ followed by the link's name.
        return std::string(AnswerCases[std::get<1>(info.param)].Name) + "_"
               + LinkName(std::get<0>(info.param));
    });

// ---- unit rules ---------------------------------------------------------------------------

TEST(ModbusUnits, UnitZeroTakesAnAnswerFromAnyUnit)
{
    for (TLinkKind kind : {TLinkKind::ModbusTcp, TLinkKind::RtuOverTcp}) {
        TPeerLink link(kind, [kind](const TBytes& request, int) {
            // The peer answers as unit 7 whatever unit was asked, so the outcome depends on the
            // master's unit alone.
            return std::optional<TPeerReply>({AnswerTo(kind, request, Bytes({7, 3, 2, 0x12, 0x34})), 0});
        });
        ASSERT_TRUE(link.Ok);
        link.Master.SetFrameTimeoutMs(500);
        link.Master.ReadRetries = 1;
        link.Master.SetUnitId(0);
        EXPECT_TRUE(link.Master.ReadHoldingRegisters(0, 1)) << LinkName(kind);
        EXPECT_EQ(RxValues(), std::vector<uint16_t>{0x1234});
        // Zero must go out on the wire as it is, not replaced by a default unit.
        EXPECT_EQ(UnitAndPdu(kind, link.Peer.Requests().at(0)).at(0), 0) << "request goes to unit 0";
        // The same answer from unit 7 is refused once the master asks for a definite unit.
        link.Master.SetUnitId(5);
        EXPECT_FALSE(link.Master.ReadHoldingRegisters(0, 1)) << LinkName(kind);
    }
}

// ---- Modbus TCP transactions --------------------------------------------------------------

namespace {

// A complete Modbus TCP frame: unit 1, function 3, two data bytes, high byte first, so 0xDEAD
// travels as DE AD.
TBytes ReadAnswer(uint16_t transaction, uint16_t value)
{
    return TScriptedPeer::Mbap(transaction, Bytes({1, 3, 2, value >> 8, value & 0xFF}));
}

} // namespace

TEST(ModbusTcpTransactions, RequestsAreNumberedAndAnswersMatchedByNumber)
{
    // Each answer is preceded by a stale one: the same read answered for the previous
    // transaction (another value, same length) and a write echo (another length).
    TPeerLink link(TLinkKind::ModbusTcp, [](const TBytes& request, int index) {
        const uint16_t id = TScriptedPeer::Transaction(request);
        // The casts let the number wrap: the first request has number 0, so its stale frames carry
        // 65535 and 65534.
        TBytes reply = ReadAnswer(uint16_t(id - 1), 0xDEAD);
        const TBytes echo = TScriptedPeer::Mbap(uint16_t(id - 2), Bytes({1, 6, 0, 0, 0, 1}));
        reply.insert(reply.end(), echo.begin(), echo.end());
        const TBytes answer = ReadAnswer(id, uint16_t(100 + index));
        // All three frames leave in one reply, so the master has to find their borders by the MBAP
        // length: it must step over 11 and 12 bytes to reach the right answer.
        reply.insert(reply.end(), answer.begin(), answer.end());
        return std::optional<TPeerReply>({reply, 0});
    });
    ASSERT_TRUE(link.Ok);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(link.Master.ReadHoldingRegisters(40, 1)) << i;
        EXPECT_EQ(RxValues(), std::vector<uint16_t>{uint16_t(100 + i)});
    }
    // A new master numbers its requests from 0 and adds one per request; skipped stale frames
    // cause no resend, so three reads make exactly three requests.
    const auto requests = link.Peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(TScriptedPeer::Transaction(requests[i]), i);
}

TEST(ModbusTcpTransactions, AnAnswerToAnotherTransactionOnlyFails)
{
    TPeerLink link(TLinkKind::ModbusTcp, [](const TBytes& request, int) {
        return std::optional<TPeerReply>({ReadAnswer(uint16_t(TScriptedPeer::Transaction(request) + 5), 1), 0});
    });
    ASSERT_TRUE(link.Ok);
    link.Master.SetFrameTimeoutMs(500);
    EXPECT_FALSE(link.Master.ReadHoldingRegisters(40, 1));
    // ReadRetries keeps its default here, which gives two attempts; both get an answer with a
    // foreign number.
    EXPECT_EQ(link.Peer.RequestCount(), 2u);
}

// ---- registers per request ----------------------------------------------------------------

TEST(ModbusRegsPerRequest, OutOfRangeValuesFallBackToTheDefault)
{
    // Families assign the field directly; 0 or less looped for ever, above the limit the
    // frame overflowed.
    for (int value : {0, -3, 126, 1000}) {
        TSlaveLink link(TLinkKind::ModbusTcp);
        ASSERT_TRUE(link.Ok);
        link.Master.ForceMaxRegsPerFrame(value);
        // At the default of 50, 120 registers are split into 50, 50 and 20. Cutting 126 or 1000
        // down to the limit of 125 would give a single request, so the count tells a fallback from
        // a clamp.
        ASSERT_TRUE(link.Master.ReadHoldingRegisters(0, 120)) << value;
        EXPECT_EQ(link.Slave.RequestCount(), 3u) << value;
        EXPECT_EQ(RequestWord(TLinkKind::ModbusTcp, link.Slave.Requests().at(0)), 50) << value;
    }
}

TEST(ModbusRegsPerRequest, ReadsTake125AndWritesAtMost124)
{
    TSlaveLink link(TLinkKind::ModbusTcp);
    ASSERT_TRUE(link.Ok);
    link.Master.ForceMaxRegsPerFrame(125);
    ASSERT_TRUE(link.Master.ReadHoldingRegisters(0, 125));
    EXPECT_EQ(link.Slave.RequestCount(), 1u);

    // 125 is more than one write carries: the default applies to writes.
    link.Slave.ClearRequests();
    TModbus::ClearTxRegisters();
    // At 50 per request, 130 values are split into 50, 50 and 30; with a limit of 124 there would
    // be two requests instead of three.
    TModbus::PushTxRegisters(std::vector<uint16_t>(130, 7));
    ASSERT_TRUE(link.Master.WriteRegisters(0));
    const auto requests = link.Slave.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(RequestWord(TLinkKind::ModbusTcp, requests[0]), 50);
    EXPECT_EQ(RequestWord(TLinkKind::ModbusTcp, requests[2]), 30);
}

TEST(ModbusRegsPerRequest, A124RegisterWriteFillsTheMbapLengthByte)
{
    TPeerLink link(TLinkKind::ModbusTcp, [](const TBytes& request, int) {
        return std::optional<TPeerReply>({AnswerTo(TLinkKind::ModbusTcp, request,
                                                   Bytes({1, 0x10, 0, 0, 0, 124})), 0});
    });
    ASSERT_TRUE(link.Ok);
    link.Master.SetMaxRegsPerFrame(124);
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(std::vector<uint16_t>(124, 0xA5A5));
    ASSERT_TRUE(link.Master.WriteRegisters(0));
    const TBytes request = link.Peer.Requests().at(0);
    // Six header bytes, then what the length field counts: unit, function, start (2), quantity
    // (2), byte count and 248 data bytes, 255 together. One more register would make it 257, which
    // no longer fits in the low length byte.
    ASSERT_EQ(request.size(), 6u + 255u);
    EXPECT_EQ(request[4], 0);
    EXPECT_EQ(request[5], 255);
    // After the header come unit (6), function (7), start (8 and 9) and quantity (10 and 11); byte
    // 12 is the byte count, 2 * 124 = 248.
    EXPECT_EQ(request[11], 124);
    EXPECT_EQ(request[12], 248);
}

// ---- trace --------------------------------------------------------------------------------

TEST(ModbusTrace, EveryRequestAndAnswerIsTraced)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The trace file is opened below by a name relative to the current directory, so working in a
    // temporary one keeps the lines of other runs out of the comparison.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        // The inner scope destroys the link before the trace is read.
        TPeerLink link(TLinkKind::RtuOverTcp, [](const TBytes& request, int) {
            return std::optional<TPeerReply>({AnswerTo(TLinkKind::RtuOverTcp, request,
                                                       Bytes({1, 3, 2, 0xAB, 0xCD})), 0});
        });
        ASSERT_TRUE(link.Ok);
        ASSERT_TRUE(link.Master.ReadHoldingRegisters(65200, 1));
    }
    QFile file(TraceFileName(TTraceModule::BaseConverter, QDate::currentDate()));
    const bool opened = file.open(QIODevice::ReadOnly);
    // Restored before the assertion on opened, which would otherwise leave the test with the
    // process still in the temporary directory.
    QDir::setCurrent(previous);
    ASSERT_TRUE(opened);
    const QList<QByteArray> lines = file.readAll().split('\n');
    QStringList texts;
    for (const QByteArray& line : lines) {
        // Date, time, two counters, then the text: the text follows the third ":" after the time.
        const QList<QByteArray> fields = line.trimmed().split(':');
        // The time's own colons count as well, so the text begins at field 5; it contains colons
        // itself and is joined again. Shorter lines, such as the empty one after the last line
        // break, are skipped.
        if (fields.size() >= 6)
            texts << QString::fromLatin1(fields.mid(5).join(':'));
    }
    // The order matters: each step's line precedes the bytes it moves. The numbers are function,
    // start register and, for the answer, quantity; 65200 is FE B0 on the wire, and the last two
    // bytes of each frame are the CRC.
    EXPECT_EQ(texts, (QStringList{"SendFrame:3:65200", "TX:01 03 FE B0 00 01 B4 05",
                                  "ReadFrame:3:65200:1", "RX:01 03 02 AB CD 06 E1"}));
}
