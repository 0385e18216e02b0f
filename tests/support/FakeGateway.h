#pragma once

// A fake converter for the tests: a Modbus slave on libmodbus that holds the register map of one
// or more converters (identification block 65200.., restart 6000, mode 6001, communication
// settings 65221.., configuration images, anything else a family reads or writes) and can be
// scripted per test.
//
//   TFakeGateway gateway(TFakeLink::ModbusTcp);      // one device, unit 1, on 127.0.0.1
//   gateway.Unit().SetModel(0, 0x1203);               // identifies as type code 0, firmware 1.2.3
//   gateway.Unit().OnWrite(6001, 1, [](TFakeDevice& d, int, auto&) { d.SetRegister(6001, 0); });
//   TGenericConverter converter;
//   gateway.Attach(converter);                        // device text, IP, port, unit address
//
// Links: Modbus TCP ("MB/TCP"), Modbus RTU frames over TCP ("TCP/IP") and Modbus RTU on a pty
// pair (socat; the converter opens the near end by its path). Several devices with different unit addresses can
// share one link, as converters share a serial line. The slave runs in a thread of its own;
// every wait is bounded and the destructor stops it. Map, hooks and scripting are thread-safe;
// hooks run on the slave's thread with the map locked, after the write reached the map and
// after the answer went out.

#include "comm/Baseconverter.h"

#include <QString>

#include <condition_variable>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

struct _modbus;
typedef struct _modbus modbus_t;
struct _modbus_mapping_t;
class TPtyPair;

enum class TFakeLink {
    ModbusTcp,  // MBAP on 127.0.0.1, device text "MB/TCP"
    RtuOverTcp, // RTU frames on 127.0.0.1, device text "TCP/IP"
    Rtu,        // RTU frames on a pty, device text = the pty's path
};

class TFakeGateway;

// One converter behind the gateway: 65536 holding registers and 65536 coils, all 0 at start.
class TFakeDevice {
public:
    int UnitAddress() const { return Unit; }

    // Identification block: family, variant, firmware word, state code (register 65220).
    void SetIdentification(uint16_t familyId, uint16_t variantId, uint16_t firmware = 0x0100,
                           uint16_t stateCode = 0);
    // The family and variant of a catalogue row (in the edition in force).
    void SetModel(int typeCode, uint16_t firmware = 0x0100, uint16_t stateCode = 0);
    void SetCommSettings(const TCommSettings& settings);
    TCommSettings CommSettings() const;

    void SetRegister(int address, uint16_t value);
    void SetRegisters(int address, std::span<const uint16_t> values);
    uint16_t Register(int address) const;
    std::vector<uint16_t> Registers(int address, int count) const;
    void SetCoil(int address, bool on);
    bool Coil(int address) const;

    // Every write this device accepted (function 6 or 16), in order: first address and values.
    struct TWrite {
        int Address;
        std::vector<uint16_t> Values;
        bool operator==(const TWrite&) const = default;
    };
    std::vector<TWrite> Writes() const;
    void ClearWrites();
    bool WaitForWrites(size_t count, int timeoutMs) const;

    // Called for each accepted write that touches registers first..first+count-1.
    using TWriteHook = std::function<void(TFakeDevice& device, int address,
                                          const std::vector<uint16_t>& values)>;
    void OnWrite(int first, int count, TWriteHook hook);

    // Writes of 1 to the restart register (6000 unless changed, the EIB gateway uses 46000).
    int RestartCount() const;
    void SetRestartRegister(int address);
    // After a restart the device stays deaf this long (0, the default: it answers at once).
    void SetRestartDeafTime(int milliseconds);

    // A silent device receives requests but never answers.
    void SetSilent(bool silent);
    bool IsSilent() const;

    TFakeDevice(TFakeGateway& gateway, int unit);
    ~TFakeDevice();
    TFakeDevice(const TFakeDevice&) = delete;
    TFakeDevice& operator=(const TFakeDevice&) = delete;

private:
    friend class TFakeGateway;
    void Accepted(int address, const std::vector<uint16_t>& values); // slave thread, locked
    bool Answers() const;                                             // locked

    TFakeGateway& Gateway;
    int Unit;
    _modbus_mapping_t* Mapping = nullptr;
    std::vector<TWrite> WriteLog;
    struct THook {
        int First;
        int Count;
        TWriteHook Hook;
    };
    std::vector<THook> Hooks;
    int RestartAddress = RestartRegister;
    int Restarts = 0;
    int DeafTimeMs = 0;
    std::chrono::steady_clock::time_point DeafUntil{};
    bool Silent = false;
};

class TFakeGateway {
public:
    // Starts serving at once with one device at the unit address given.
    explicit TFakeGateway(TFakeLink link = TFakeLink::ModbusTcp, int unit = 1);
    ~TFakeGateway();
    TFakeGateway(const TFakeGateway&) = delete;
    TFakeGateway& operator=(const TFakeGateway&) = delete;

    bool IsRunning() const { return Running; }
    TFakeLink Link() const { return LinkKind; }

    // The first device, or the one at a unit address (created on first use).
    TFakeDevice& Unit();
    TFakeDevice& Unit(int unitAddress);

    // Where a converter reaches the gateway.
    QString DeviceText() const; // "MB/TCP", "TCP/IP" or the pty's path
    QString Ip() const;         // "127.0.0.1" on TCP links, "" on a pty
    QString PortText() const;   // TCP port as text, "" on a pty
    // Sets device, IP and port of the converter and its unit address to the first device's.
    void Attach(TBaseConverter& converter) const;

    // Scripting of the whole link.
    void SetSilent(bool silent);           // receive and record, never answer
    void DelayAnswers(int count, int delayMs);  // the next count answers go out late
    // Modbus TCP only: answer a request for an unknown unit with the first device (as many
    // TCP gateways do); by default such a request gets no answer.
    void SetAnswerAnyUnit(bool on);

    // Every request frame received (header or CRC included), answered or not.
    std::vector<std::vector<uint8_t>> Requests() const;
    size_t RequestCount() const;
    void ClearRequests();
    bool WaitForRequests(size_t count, int timeoutMs) const;

private:
    friend class TFakeDevice;
    bool StartTcp();
    bool StartPty();
    void Serve();
    int FrameLength(const std::vector<uint8_t>& pending) const; // 0 incomplete, -1 garbage
    void Handle(const std::vector<uint8_t>& frame);
    TFakeDevice* DeviceFor(int unit); // locked

    TFakeLink LinkKind;
    modbus_t* Context = nullptr;
    int ListenFd = -1;
    int Fd = -1;                   // TCP connection or the pty pair's far end
    std::unique_ptr<TPtyPair> Pty; // socat pair: the converter opens its near end
    int TcpPort = 0;
    bool Running = false;
    std::thread Worker;
    std::atomic<bool> Stopping{false};

    mutable std::recursive_mutex Lock;
    mutable std::condition_variable_any Changed;
    std::map<int, std::unique_ptr<TFakeDevice>> Devices;
    int FirstUnit;
    std::vector<std::vector<uint8_t>> Received;
    int DelayedAnswers = 0;
    int AnswerDelayMs = 0;
    bool Silent = false;
    bool AnswerAnyUnit = false;
};
