#pragma once

// A simulated ASCII-configured gateway (KNX, KNX Modbus master, EnOcean) as a behaviour of a
// fake-gateway device: it keeps the settings and table a configuration download writes, answers
// the command set the devices document (VERSION:x.y.z, OK, GMBPAR:NONE, record lines), follows
// SMBADR to its new address (at once or at RST), records every line it receives, and can be
// scripted per command. Each family knows its own commands; others get "ERROR". The KNX Modbus
// master also keeps a poll table (APC, GPCS, RPC), stops its polling on an unprefixed "#BRK"
// (answering the first one while it polls) and polls again after MBPOLLSTART.
//
//   TFakeGateway gateway(TFakeLink::Rtu);
//   auto& sim = gateway.Unit().AddBehaviour<TFakeAsciiGateway>(TAsciiFamily::Knx);
//   gateway.Unit(5).AddBehaviour<TFakeAsciiGateway>(sim); // the same device under address 5
//   sim.Script("CC", "NOK");                              // every CC gets NOK
//   sim.Script("GCS", std::nullopt);                      // silence
//
// Replies go without a unit prefix unless scripted with one. Lines are taken only when they
// carry the device's current address; after SMBADR the device listens to the new one.

#include "support/FakeGateway.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TAsciiFamily { Knx, KnxMbMaster, EnOcean };

class TFakeAsciiGateway : public TFakeDeviceBehaviour {
public:
    struct TState {
        TAsciiFamily Family = TAsciiFamily::Knx;
        int Address = -1;                  // -1: the device's unit address
        bool AddressAtRestart = false;     // SMBADR takes effect at RST, not at once
        int PendingAddress = -1;
        std::string Version = "1.0.2";
        std::string Baudrate = "57600";
        std::string Parity = "NONE";
        std::string Stops = "ONE";
        int KnxAddress = 0xFFFF;
        std::vector<std::string> Records;  // the text after "AC:" of each record, in order
        std::vector<std::string> Polls;    // the text after "APC:" of each poll record
        bool Polling = true;               // the Modbus master polls its slaves
        int UploadValue = 0;               // the value a mapping record of the Modbus master reads back
        std::vector<std::string> Lines;    // every line taken, without the carriage return
        std::map<std::string, std::optional<std::string>> Scripted; // by command word
        int Resets = 0;
    };

    explicit TFakeAsciiGateway(TAsciiFamily family);
    // Another address of the same simulated device (shares its state).
    TFakeAsciiGateway(const TFakeAsciiGateway& same) : State(same.State) {}

    // The reply to every later command with this word (the text before ":"); nullopt: silence.
    void Script(const std::string& command, std::optional<std::string> reply);
    TState& Data() { return *State; }
    const std::vector<std::string>& Lines() const { return State->Lines; }

    std::optional<std::string> AsciiLine(TFakeDevice& device, const std::string& line) override;

private:
    std::optional<std::string> Answer(const std::string& command);
    std::string Record(const std::vector<std::string>& records, const std::string& argument, const char* marker,
                       int insertAt, const std::string& inserted) const;
    std::shared_ptr<TState> State;
};
