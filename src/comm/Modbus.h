#pragma once

#include "comm/Serialport.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// The register queues and the frame buffer exist once in the program and serve every converter:
// only one converter talks at a time (one GUI thread), so callers push values, run one
// transfer and pop the values before anything else touches the queues.
struct TModbusBuffers {
    std::vector<uint16_t> RxRegisters; // values of read answers, appended in order
    std::vector<uint16_t> TxRegisters; // values to send (quantity word of a read, write values)
    std::vector<uint8_t> Frame;        // request being built, then the answer being received

    static TModbusBuffers& Instance();

private:
    TModbusBuffers();
};

// Modbus master of one converter: RTU framing over a COM port or raw over TCP ("TCP/IP"),
// Modbus TCP with the MBAP header ("MB/TCP"), function codes 1, 3, 6 and 16, and the line-based
// ASCII command channel (tunnelled through holding registers from 60000 on Modbus TCP).
// Transfers report every failure as false; the converter operations raise their own texts.
class TModbus : public TSerialPort {
public:
    static constexpr int DefaultMaxRegsPerFrame = 50;
    // One read answer carries at most 125 registers; a function-16 request at most 124, because
    // the MBAP length is sent as one byte (2n + 7 <= 255).
    static constexpr int MaxReadRegsPerFrame = 125;
    static constexpr int MaxWriteRegsPerFrame = 124;
    static constexpr int AsciiTunnelRegister = 60000;
    static constexpr int AsciiLineSize = 500; // destination size for ReceiveAscii, zero included

    TModbus();

    void Assign(const TSerialPort& source) override;

    // 0 or less made transfers loop for ever and more than a request carries overflowed the
    // frame: values outside 1..125 set the default (50). Writes take at most 124 per request;
    // with 125 they use the default.
    void SetMaxRegsPerFrame(int value);
    int GetMaxRegsPerFrame() const { return MaxRegsPerFrame; }
    void SetUnitId(int value) { UnitId = value; }
    int GetUnitId() const { return UnitId; }
    void EnableModbusTcp() { ModbusTcp = true; }
    void DisableModbusTcp() { ModbusTcp = false; }
    bool IsModbusTcp() const { return ModbusTcp; }

    // Transfers: true when every chunk succeeded. Addresses are 0-based protocol addresses; a
    // transfer that would run past address 65535 is refused (false, nothing sent).
    bool ReadHoldingRegisters(int start, int count);   // fc 3, values to the receive queue
    // The values of count holding registers from start (fc 3, in as many requests as it takes),
    // read through the receive queue. A failed request or a short answer raises Exception
    // (platform/) with failureText, or "Could not read <count> registers from <start>!" without.
    std::vector<uint16_t> ReadRegisters(int start, int count, const QString& failureText = QString());
    bool ReadCoils(int start, int count);              // fc 1, one value per answer byte
    bool WriteRegisters(int start);                    // fc 6 / 16, the whole transmit queue
    bool SendFrame(int functionCode, int address);     // one request, reads nothing
    bool ReadFrame(int functionCode, int address, int quantity); // one answer, checked
    static uint16_t Crc16(const uint8_t* bytes, int length);

    // Shared queues.
    static void ClearRxRegisters();
    static void ClearTxRegisters();
    static void PushTxRegister(uint16_t value);
    static void PushTxRegisters(std::span<const uint16_t> values);
    static void PushTxLong(uint32_t value, bool highWordFirst);
    static void PushTxFloat(float value, bool highWordFirst); // IEEE 754 bit pattern
    uint16_t PopRxRegister();                 // throws "MODBUS driver error: Reading past buffer end!"
    uint32_t PopRxLong(bool highWordFirst);
    float PopRxFloat(bool highWordFirst);
    static int GetRxRegisterCount();
    static int GetTxRegisterCount();
    static const uint16_t* RxBuffer();
    static const uint16_t* TxBuffer();
    int GetRxIndex() const { return RxIndex; }

    // ASCII command channel: "#unit,command\r", answered by one line of at most 499 characters.
    bool SendAscii(const char* text, int length);
    bool ReceiveAscii(char* destination); // destination holds AsciiLineSize bytes
    bool SendAsciiTunnel(const char* text, int length, int firstRegister);
    bool ReceiveAsciiTunnel(char* destination, int maximum, int firstRegister);

    // "tag:" followed by the bytes as upper-case hex pairs separated by blanks, to the
    // BASE_CONVERTER trace file.
    static void LogHex(const char* tag, const uint8_t* bytes, int count);

    // Plain settings that owners set directly (the DALI gateway and the device scan change them).
    int WriteRetries = 2;
    int ReadRetries = 2;

protected:
    int MaxRegsPerFrame = DefaultMaxRegsPerFrame;
    int UnitId = 255;        // low byte goes into every request; 0 accepts an answer from any unit
    int RxIndex = 0;         // read position in the receive queue
    bool ModbusTcp = false;  // MBAP framing instead of RTU

private:
    // Registers per request in force for a read or a write: MaxRegsPerFrame when it fits the
    // direction's limit, else the default.
    int RegsPerRequest(bool write) const;
    bool TryChunk(int functionCode, int address, int quantity, int tries, int pauseAfterFailureMs);
    // Reads count registers (fc 3) or coils (fc 1) from start in requests of perRequest, the
    // rest in one request once no more than lastRequestMax remain.
    bool ReadInChunks(int functionCode, int start, int count, int perRequest, int lastRequestMax);
    int ReadTcpAnswer(int expected); // bytes of the answer to the request last sent

    uint16_t TransactionId = 0;      // MBAP transaction of the request last sent
    uint16_t NextTransactionId = 0;
    int RequestFunction = -1;     // what the last request asked, for the answer checks
    int RequestAddress = -1;
    int RequestWord = -1;         // quantity (fc 1, 3, 16) or value (fc 6)
};
