#pragma once

// An independent Modbus slave for the tests: libmodbus serving a register map, on Modbus TCP at
// 127.0.0.1 (a free port) or on Modbus RTU at a serial device (the far end of a pty pair).
// It runs in a thread of its own, every wait bounded, and stops in its destructor.
//
// Besides serving the map it can answer late, stay silent, and call a hook after each answered
// request (a test device reacting to a command register, the ASCII tunnel at 60000, ...).

#include "support/ModbusMap.h"
#include "support/TestPeer.h"

#include <modbus.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

class TLibmodbusSlave : public TAnsweringPeer {
public:
    explicit TLibmodbusSlave(int unit = 1, TSlaveMap map = {});
    ~TLibmodbusSlave();
    TLibmodbusSlave(const TLibmodbusSlave&) = delete;
    TLibmodbusSlave& operator=(const TLibmodbusSlave&) = delete;

    // Serves Modbus TCP on 127.0.0.1; returns the port (0 on failure). Clients may connect and
    // disconnect any number of times, one at a time.
    int StartTcp();
    // Serves raw Modbus RTU frames over TCP on 127.0.0.1 (the "TCP/IP" device); returns the port.
    int StartRtuOverTcp();
    // Serves Modbus RTU on a serial device (raw line; a pty ignores the line speed).
    bool StartRtu(const std::string& device);
    void Stop();
    int Port() const { return TcpPort; }
    int Unit() const { return UnitAddress; }

    // The register map (thread-safe; also callable from the hook).
    void SetHoldingRegister(int address, uint16_t value);
    void SetHoldingRegisters(int address, std::span<const uint16_t> values);
    uint16_t HoldingRegister(int address) const;
    std::vector<uint16_t> HoldingRegisters(int address, int count) const;
    void SetCoil(int address, bool on);
    bool Coil(int address) const;

    // Requests(), WaitForRequests(), DelayAnswers(), SetSilent(): see TAnsweringPeer; a request
    // is recorded with its MBAP header or RTU CRC.

    // The next `count` answers each go out only once the request after theirs has come, as from
    // a device so late that the program gave up and asked again: that the answer follows the
    // second request on the line then holds however busy the machine is. Until then the slave's
    // word (platform/Clock.h) counts the request as dealt with, so that a wait on a test clock
    // ends without the answer. A program that does not ask again within 10 s gets none.
    void AnswerAfterTheNextRequest(int count);

    // Called after each answered request with its PDU (function code first), under the map lock.
    using THook = std::function<void(TLibmodbusSlave& slave, const uint8_t* pdu, int length)>;
    void SetAfterRequest(THook hook);

private:
    int ServeOnLoopback(bool mbap); // the port, 0 on failure
    void Run(bool mbap, bool accepting);
    void Serve();
    modbus_t* NewRtuContext() const;
    void HandleRequest(const uint8_t* request, int length, int fd);
    bool WaitForTheNextRequest(int fd) const; // false when none came or the slave stops

    int UnitAddress;
    TModbusMap Map;
    modbus_t* Context = nullptr;
    bool IsTcp = false;      // MBAP framing
    bool Accepting = false;  // clients come over a TCP listening socket
    int ListenFd = -1;
    int LineFd = -1;
    int TcpPort = 0;
    TPeerLine Line; // the serving thread's counts and word on its line or connection
    std::thread Worker;
    THook AfterRequest;
    int HeldAnswers = 0; // AnswerAfterTheNextRequest
};
