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
// What a device does beyond serving its map comes from behaviour objects (TFakeDeviceBehaviour):
// restart counting, silence and write hooks are built in; a family's simulator (an M-Bus gateway
// with meters, a DALI gateway with lamps, a device on an ASCII line) is one behaviour class added
// with AddBehaviour<T>(...).
//
// Links: Modbus TCP ("MB/TCP"), Modbus RTU frames over TCP ("TCP/IP") and Modbus RTU on a pty
// pair (socat; the converter opens the near end by its path). Several devices with different unit addresses can
// share one link, as converters share a serial line. The slave runs in a thread of its own;
// every wait is bounded and the destructor stops it. Map, hooks and scripting are thread-safe;
// hooks run on the slave's thread with the map locked; write hooks after the write reached the
// map and after the answer went out.
//
// ASCII command lines ("#" unit "," command, carriage return) are taken on the RTU links, and on
// Modbus TCP through the tunnel at 60000 (command written high byte first up to an 0xFFFF
// marker; reply length at 60000, reply text from 60001 low byte first); the device's behaviours
// reply to them.

#include "comm/Baseconverter.h"
#include "support/ModbusMap.h"
#include "support/TestPeer.h"

#include <QString>

#include <condition_variable>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

class TPtyPair;
class TFakeDevice;

// A request as a device of the fake gateway receives it.
struct TFakeRequest {
    int Function = 0;             // Modbus function code; 0 for an ASCII line
    int Address = 0;              // first register or coil
    int Count = 0;                // registers or coils read or written
    std::vector<uint16_t> Values; // the values written (functions 6 and 16)
    std::string Line;             // an ASCII command line without its carriage return
};

// What a simulated device does beyond serving its register map. Hooks run on the gateway's
// thread with the map locked; a hook may read and change the device's map.
class TFakeDeviceBehaviour {
public:
    virtual ~TFakeDeviceBehaviour() = default;
    // False: the request is received but gets no answer (a silent device, one that restarts).
    virtual bool Answers(TFakeDevice& device, const TFakeRequest& request) { return true; }
    // Before the answer is built from the map: a simulator may put the values asked for there.
    virtual void BeforeAnswer(TFakeDevice& device, const TFakeRequest& request) {}
    // After a write reached the map and its answer went out.
    virtual void AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values) {}
    // An ASCII command line ("#1,VER"): the reply line without its carriage return, or nullopt
    // when this behaviour does not answer it (the next behaviour is asked).
    virtual std::optional<std::string> AsciiLine(TFakeDevice& device, const std::string& line)
    {
        return std::nullopt;
    }
};

enum class TFakeLink {
    ModbusTcp,  // MBAP on 127.0.0.1, device text "MB/TCP"
    RtuOverTcp, // RTU frames on 127.0.0.1, device text "TCP/IP"
    Rtu,        // RTU frames on a pty, device text = the pty's path
};

// The link's part of a parameterised test's name: "ModbusTcp", "RtuOverTcp", "Pty".
inline const char* FakeLinkName(TFakeLink link)
{
    switch (link) {
    case TFakeLink::ModbusTcp: return "ModbusTcp";
    case TFakeLink::RtuOverTcp: return "RtuOverTcp";
    case TFakeLink::Rtu: return "Pty";
    }
    return "";
}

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
    // The model, with communication settings that name this unit's own address: a gateway as a
    // converter that addresses it reads itself back at open.
    void SetModelAddressingItself(int typeCode, uint16_t firmware = 0x0100);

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

    // Adds a behaviour after those the device has; it lives as long as the device.
    template <typename T, typename... TArgs>
    T& AddBehaviour(TArgs&&... args)
    {
        auto behaviour = std::make_unique<T>(std::forward<TArgs>(args)...);
        T& added = *behaviour;
        Add(std::move(behaviour));
        return added;
    }

    // The built-in behaviours:
    // Called for each accepted write that touches registers first..first+count-1.
    using TWriteHook = std::function<void(TFakeDevice& device, int address,
                                          const std::vector<uint16_t>& values)>;
    void OnWrite(int first, int count, TWriteHook hook);

    // Writes of 1 to the restart register (6000 unless changed, the EIB gateway uses 46000).
    int RestartCount() const;
    // Until the device has taken count restarts. A restart gets no answer the program waits for,
    // and its wait, skipped on a test clock, gives the device little real time to take the frame.
    bool WaitForRestarts(int count, int timeoutMs) const;
    void SetRestartRegister(int address);
    // After a restart the device stays deaf this long on the program's clock (0, the default: it
    // answers at once).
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
    class TSilence;
    class TRestart;
    class TWriteHooks;

    void Add(std::unique_ptr<TFakeDeviceBehaviour> behaviour);
    // Slave thread, locked:
    bool Answers(const TFakeRequest& request);
    void BeforeAnswer(const TFakeRequest& request);
    void Accepted(int address, const std::vector<uint16_t>& values);
    std::optional<std::string> AsciiLine(const std::string& line);
    void TunnelCommand(const std::vector<uint16_t>& values);

    TFakeGateway& Gateway;
    int Unit;
    TModbusMap Map; // all 65536 holding registers and coils
    std::vector<TWrite> WriteLog;
    std::vector<std::unique_ptr<TFakeDeviceBehaviour>> Behaviours; // asked in this order
    TSilence* Silence;
    TRestart* Restart;
    TWriteHooks* WriteHooks;
};

class TFakeGateway : public TAnsweringPeer {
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

    // Scripting of the whole link: SetSilent() and DelayAnswers() (TAnsweringPeer), and on
    // Modbus TCP only, answering a request for an unknown unit with the first device (as many
    // TCP gateways do); by default such a request gets no answer.
    void SetAnswerAnyUnit(bool on);
    // Requests() holds every request frame received (header or CRC included), answered or not.

private:
    friend class TFakeDevice;
    bool StartTcp();
    bool StartPty();
    void Serve();
    int FrameLength(const std::vector<uint8_t>& pending) const; // 0 incomplete, -1 garbage
    void Handle(const std::vector<uint8_t>& frame);
    void HandleAscii(const std::vector<uint8_t>& frame);
    TFakeDevice* DeviceFor(int unit); // locked

    TFakeLink LinkKind;
    modbus_t* Context = nullptr;
    int ListenFd = -1;
    int Fd = -1;                   // TCP connection or the pty pair's far end
    std::unique_ptr<TPtyPair> Pty; // socat pair: the converter opens its near end
    TPeerLine Line;                // the serving thread's counts and word on Fd
    int TcpPort = 0;
    bool Running = false;
    std::thread Worker;

    std::map<int, std::unique_ptr<TFakeDevice>> Devices;
    int FirstUnit;
    bool AnswerAnyUnit = false;
};
