#include "comm/Modbus.h"

#include "comm/Trace.h"
#include "platform/Exception.h"
#include "platform/Sleep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Modbus CRC-16 (reflected polynomial 0xA001, initial 0xFFFF) by byte-wise table lookup; the
// table holds, for each index, what the Modbus serial-line guide's high and low byte tables hold.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> CrcTable = MakeCrcTable();

constexpr int ReceiveQueueSize = 50000;
constexpr int FrameBufferSize = 10000;
constexpr int MinFrameClear = 256;
constexpr int MbapHeaderSize = 6;
constexpr int TcpOverhead = 9;    // MBAP header, unit, function code, byte count
constexpr int RtuOverhead = 5;    // unit, function code, byte count, CRC
constexpr int EchoAnswerRtu = 8;
constexpr int EchoAnswerTcp = 12;
constexpr int WriteRetryPauseMs = 500;
constexpr int TcpRequestPauseMs = 10;
constexpr int TunnelPolls = 50;
constexpr int TunnelPollPauseMs = 100;
constexpr uint16_t TunnelEndMarker = 0xFFFF;
// Registers (and coils) are numbered 0 to 65535; a transfer that ran past the last would wrap
// to register 0 on the wire.
constexpr int AddressSpace = 65536;
// A late answer to an earlier request can sit in front of the one awaited; a few are dropped,
// more than that means the peer is not answering this request.
constexpr int MaxDroppedAnswers = 4;

const char PastBufferEnd[] = "MODBUS driver error: Reading past buffer end!";

int CoilBytes(int coils) { return (coils + 7) / 8; }

// Length of the answer to a request: the data part depends on the function code.
int ExpectedAnswerLength(int functionCode, int quantity, bool tcp)
{
    const int overhead = tcp ? TcpOverhead : RtuOverhead;
    switch (functionCode) {
    case 3: return 2 * quantity + overhead;
    case 1: return CoilBytes(quantity) + overhead;
    default: return tcp ? EchoAnswerTcp : EchoAnswerRtu;
    }
}

uint16_t Word(const uint8_t* bytes) { return uint16_t(bytes[0] << 8 | bytes[1]); }

void AppendWord(std::vector<uint8_t>& frame, int value)
{
    frame.push_back(uint8_t(value >> 8));
    frame.push_back(uint8_t(value));
}

} // namespace

TModbusBuffers::TModbusBuffers()
{
    RxRegisters.reserve(ReceiveQueueSize);
    TxRegisters.reserve(ReceiveQueueSize);
    Frame.reserve(FrameBufferSize);
}

TModbusBuffers& TModbusBuffers::Instance()
{
    static TModbusBuffers buffers;
    return buffers;
}

TModbus::TModbus() = default;

void TModbus::Assign(const TSerialPort& source)
{
    if (auto* modbus = dynamic_cast<const TModbus*>(&source))
        SetMaxRegsPerFrame(modbus->GetMaxRegsPerFrame());
    TSerialPort::Assign(source);
}

void TModbus::SetMaxRegsPerFrame(int value)
{
    MaxRegsPerFrame = (value >= 1 && value <= MaxReadRegsPerFrame) ? value : DefaultMaxRegsPerFrame;
}

int TModbus::RegsPerRequest(bool write) const
{
    // The field is protected and families set it directly, so the bound is applied where it is
    // used, not only in the setter.
    const int limit = write ? MaxWriteRegsPerFrame : MaxReadRegsPerFrame;
    return (MaxRegsPerFrame >= 1 && MaxRegsPerFrame <= limit) ? MaxRegsPerFrame
                                                             : DefaultMaxRegsPerFrame;
}

uint16_t TModbus::Crc16(const uint8_t* bytes, int length)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i)
        crc = uint16_t((crc >> 8) ^ CrcTable[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

// ---- shared queues ------------------------------------------------------------------------

void TModbus::ClearRxRegisters() { TModbusBuffers::Instance().RxRegisters.clear(); }
void TModbus::ClearTxRegisters() { TModbusBuffers::Instance().TxRegisters.clear(); }
void TModbus::PushTxRegister(uint16_t value) { TModbusBuffers::Instance().TxRegisters.push_back(value); }

void TModbus::PushTxRegisters(std::span<const uint16_t> values)
{
    auto& tx = TModbusBuffers::Instance().TxRegisters;
    tx.insert(tx.end(), values.begin(), values.end());
}

void TModbus::PushTxLong(uint32_t value, bool highWordFirst)
{
    const uint16_t high = uint16_t(value >> 16), low = uint16_t(value);
    PushTxRegister(highWordFirst ? high : low);
    PushTxRegister(highWordFirst ? low : high);
}

void TModbus::PushTxFloat(float value, bool highWordFirst)
{
    PushTxLong(std::bit_cast<uint32_t>(value), highWordFirst);
}

uint16_t TModbus::PopRxRegister()
{
    const auto& rx = TModbusBuffers::Instance().RxRegisters;
    if (RxIndex < 0 || RxIndex >= int(rx.size()))
        throw std::runtime_error(PastBufferEnd);
    return rx[RxIndex++];
}

uint32_t TModbus::PopRxLong(bool highWordFirst)
{
    // Both words must be there before either is taken, so a failed pop leaves RxIndex alone.
    if (RxIndex < 0 || RxIndex + 2 > GetRxRegisterCount())
        throw std::runtime_error(PastBufferEnd);
    const uint32_t first = PopRxRegister(), second = PopRxRegister();
    return highWordFirst ? (first << 16 | second) : (second << 16 | first);
}

float TModbus::PopRxFloat(bool highWordFirst) { return std::bit_cast<float>(PopRxLong(highWordFirst)); }

int TModbus::GetRxRegisterCount() { return int(TModbusBuffers::Instance().RxRegisters.size()); }
int TModbus::GetTxRegisterCount() { return int(TModbusBuffers::Instance().TxRegisters.size()); }
const uint16_t* TModbus::RxBuffer() { return TModbusBuffers::Instance().RxRegisters.data(); }
const uint16_t* TModbus::TxBuffer() { return TModbusBuffers::Instance().TxRegisters.data(); }

// ---- trace --------------------------------------------------------------------------------

void TModbus::LogHex(const char* tag, const uint8_t* bytes, int count)
{
    std::string text;
    AppendHexDump(text, tag, bytes, count);
    WriteTraceBytes(TTraceModule::BaseConverter, text);
}

// ---- frames -------------------------------------------------------------------------------

bool TModbus::SendFrame(int functionCode, int address)
{
    WriteTraceLine(TTraceModule::BaseConverter,
                   QStringLiteral("SendFrame:%1:%2").arg(functionCode).arg(address));
    auto& buffers = TModbusBuffers::Instance();
    const auto& tx = buffers.TxRegisters;
    const int n = std::min<int>(RegsPerRequest(functionCode == 16), int(tx.size()));
    if (!IsOpen())
        return false;
    // A request without its quantity or value word is malformed; nothing is sent.
    if (n == 0)
        return false;

    Purge();
    auto& frame = buffers.Frame;
    frame.clear();
    if (ModbusTcp) {
        // Numbered so that a late answer to an earlier request is recognised and dropped.
        TransactionId = NextTransactionId++;
        AppendWord(frame, TransactionId);
        AppendWord(frame, 0);
        AppendWord(frame, functionCode == 16 ? 2 * n + 7 : 2 * n + 4);
    }
    frame.push_back(uint8_t(UnitId));
    frame.push_back(uint8_t(functionCode));
    AppendWord(frame, address);
    if (functionCode == 16) {
        AppendWord(frame, n);
        frame.push_back(uint8_t(2 * n));
    }
    for (int i = 0; i < n; ++i)
        AppendWord(frame, tx[i]);
    if (!ModbusTcp) {
        const uint16_t crc = Crc16(frame.data(), int(frame.size()));
        frame.push_back(uint8_t(crc));
        frame.push_back(uint8_t(crc >> 8));
    }
    RequestFunction = functionCode;
    RequestAddress = address & 0xFFFF;
    RequestWord = functionCode == 16 ? n : tx[0];

    LogHex("TX", frame.data(), int(frame.size()));
    Write(frame.data(), int(frame.size()));
    if (ModbusTcp)
        Sleep(TcpRequestPauseMs);
    return true;
}

int TModbus::ReadTcpAnswer(int expected)
{
    uint8_t* frame = TModbusBuffers::Instance().Frame.data();
    int got = ReadExact(frame, expected);
    for (int dropped = 0; got >= MbapHeaderSize && dropped < MaxDroppedAnswers; ++dropped) {
        if (Word(frame) == TransactionId || frame[4] != 0)
            break;
        // An answer to an earlier request: drop exactly its length and read on.
        const int length = MbapHeaderSize + frame[5];
        LogHex("RX", frame, std::min(got, length));
        if (length >= got) {
            uint8_t rest[MbapHeaderSize + 256];
            if (ReadExact(rest, length - got) < length - got)
                return 0;
            got = 0;
        } else {
            std::memmove(frame, frame + length, size_t(got - length));
            got -= length;
        }
        std::memset(frame + got, 0, size_t(expected - got));
        got += ReadExact(frame + got, expected - got);
    }
    return got;
}

bool TModbus::ReadFrame(int functionCode, int address, int quantity)
{
    WriteTraceLine(TTraceModule::BaseConverter, QStringLiteral("ReadFrame:%1:%2:%3")
                                                   .arg(functionCode).arg(address).arg(quantity));
    if (!IsOpen())
        return false;

    const int expected = ExpectedAnswerLength(functionCode, quantity, ModbusTcp);
    if (quantity < 0 || expected > FrameBufferSize)
        return false;
    auto& frameBuffer = TModbusBuffers::Instance().Frame;
    frameBuffer.assign(size_t(std::max(expected, MinFrameClear)), 0);
    uint8_t* frame = frameBuffer.data();

    const int got = ModbusTcp ? ReadTcpAnswer(expected) : ReadExact(frame, expected);
    LogHex("RX", frame, expected);

    // A well-formed answer of another length (exception, short or long answer) is no answer
    // to this request.
    if (got != expected)
        return false;
    int pdu = 0; // offset of the unit byte
    if (ModbusTcp) {
        if (frame[4] != 0 || Word(frame) != TransactionId)
            return false;
        pdu = MbapHeaderSize;
    } else if (Crc16(frame, got) != 0) {
        return false;
    }
    if ((UnitId & 0xFF) != 0 && frame[pdu] != (UnitId & 0xFF))
        return false;
    if (frame[pdu + 1] != functionCode)
        return false;

    const uint8_t* data = frame + pdu + 2;
    auto& rx = TModbusBuffers::Instance().RxRegisters;
    switch (functionCode) {
    case 3:
        if (data[0] != 2 * quantity)
            return false;
        for (int i = 0; i < quantity; ++i)
            rx.push_back(Word(data + 1 + 2 * i));
        break;
    case 1:
        if (data[0] != CoilBytes(quantity))
            return false;
        rx.insert(rx.end(), data + 1, data + 1 + data[0]);
        break;
    default:
        // Function 6 echoes address and value, 16 address and quantity.
        if (RequestFunction != functionCode || Word(data) != (address & 0xFFFF)
            || Word(data) != RequestAddress || Word(data + 2) != RequestWord)
            return false;
        break;
    }
    return true;
}

bool TModbus::TryChunk(int functionCode, int address, int quantity, int tries, int pauseAfterFailureMs)
{
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (SendFrame(functionCode, address) && ReadFrame(functionCode, address, quantity))
            return true;
        if (pauseAfterFailureMs > 0)
            Sleep(pauseAfterFailureMs);
    }
    return false;
}

bool TModbus::ReadInChunks(int functionCode, int start, int count, int perRequest,
                           int lastRequestMax)
{
    ClearRxRegisters();
    RxIndex = 0;
    if (start < 0 || count > AddressSpace - start)
        return false;
    bool result = false;
    while (count > 0) {
        const int chunk = count > lastRequestMax ? perRequest : count;
        ClearTxRegisters();
        PushTxRegister(uint16_t(chunk));
        count -= chunk;
        if (!TryChunk(functionCode, start, chunk, ReadRetries, 0))
            return false;
        start += chunk;
        result = true;
    }
    return result;
}

bool TModbus::ReadHoldingRegisters(int start, int count)
{
    const int perRequest = RegsPerRequest(false);
    return ReadInChunks(3, start, count, perRequest, perRequest);
}

std::vector<uint16_t> TModbus::ReadRegisters(int start, int count, const QString& failureText)
{
    if (!ReadHoldingRegisters(start, count) || GetRxRegisterCount() < count)
        throw Exception(failureText.isEmpty()
                            ? QStringLiteral("Could not read %1 registers from %2!").arg(count).arg(start)
                            : failureText);
    return std::vector<uint16_t>(RxBuffer(), RxBuffer() + count);
}

bool TModbus::ReadCoils(int start, int count)
{
    // Whole requests of perRequest coils while more than 8 x perRequest remain, then the rest
    // in one.
    const int perRequest = RegsPerRequest(false);
    return ReadInChunks(1, start, count, perRequest, 8 * perRequest);
}

bool TModbus::WriteRegisters(int start)
{
    auto& tx = TModbusBuffers::Instance().TxRegisters;
    const int total = int(tx.size());
    ClearRxRegisters();
    if (start < 0 || total > AddressSpace - start)
        return false;
    const int perRequest = RegsPerRequest(true);
    const int functionCode = total == 1 ? 6 : 16;
    bool result = false;
    while (!tx.empty()) {
        const int chunk = std::min<int>(perRequest, int(tx.size()));
        if (!TryChunk(functionCode, start, 0, WriteRetries, WriteRetryPauseMs))
            return false;
        tx.erase(tx.begin(), tx.begin() + chunk);
        start += chunk;
        result = true;
    }
    return result;
}

// ---- ASCII command channel -----------------------------------------------------------------

bool TModbus::SendAscii(const char* text, int length)
{
    if (ModbusTcp)
        return SendAsciiTunnel(text, length, AsciiTunnelRegister);
    if (!IsOpen())
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    LogHex("TX", bytes, length);
    Write(bytes, length);
    return true;
}

bool TModbus::SendAsciiTunnel(const char* text, int length, int firstRegister)
{
    if (!IsOpen())
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    ClearTxRegisters();
    for (int i = 0; i < length; i += 2)
        PushTxRegister(uint16_t(bytes[i] << 8 | (i + 1 < length ? bytes[i + 1] : 0)));
    PushTxRegister(TunnelEndMarker);
    // The device runs whatever arrives before the end marker: a command that does not fit one
    // request is not sent at all rather than cut.
    if (GetTxRegisterCount() > RegsPerRequest(true))
        return false;
    // The write answer is not awaited: the next request's purge drops it.
    return SendFrame(16, firstRegister);
}

bool TModbus::ReceiveAscii(char* destination)
{
    if (ModbusTcp)
        return ReceiveAsciiTunnel(destination, AsciiLineSize, AsciiTunnelRegister);
    destination[0] = 0;
    if (!IsOpen())
        return false;
    uint8_t line[AsciiLineSize] = {};
    const int got = ReadUntil(line, AsciiLineSize, '\r');
    if (got <= 0)
        return false;
    // The last byte is the carriage return of a complete line; of a cut line it is lost.
    line[got - 1] = 0;
    const size_t length = std::strlen(reinterpret_cast<const char*>(line));
    std::memcpy(destination, line, length + 1);
    LogHex("RX", line, int(length) + 1);
    return true;
}

bool TModbus::ReceiveAsciiTunnel(char* destination, int maximum, int firstRegister)
{
    if (maximum > 0)
        destination[0] = 0;
    if (!IsOpen())
        return false;
    int length = 0;
    for (int poll = 0; poll < TunnelPolls && length == 0; ++poll) {
        Sleep(TunnelPollPauseMs);
        if (ReadHoldingRegisters(firstRegister, 1))
            length = RxBuffer()[0];
    }
    if (length == 0)
        return false;
    // The length is the device's word: no more registers are read than a text the destination
    // can hold needs (250 for 500 bytes); a text that fills them all gives the empty text below.
    const int registers = std::min((length + 1) / 2, (maximum + 1) / 2);
    if (!ReadHoldingRegisters(firstRegister + 1, registers))
        return false;
    // The device packs the answer low byte first, unlike the command direction.
    std::string text;
    for (int i = 0; i < registers; ++i) {
        const uint16_t value = RxBuffer()[i];
        const char pair[2] = {char(value & 0xFF), char(value >> 8)};
        if (pair[0] == 0)
            break;
        text += pair[0];
        if (pair[1] == 0)
            break;
        text += pair[1];
    }
    if (int(text.size()) < maximum)
        std::memcpy(destination, text.c_str(), text.size() + 1);
    return true;
}
