#pragma once

// A simulated DMX gateway as a behaviour of a fake-gateway device: one DMX universe of 512
// channel values, the frame length and the output's run state, driven by the gateway's ASCII
// commands ("#" unit "," DSTART, DSTOP, DSL:n, DGL, D:first=v,...,v, SD:first=32). Every line
// taken is recorded; a command word can be scripted to another reply or to silence.
//
//   TFakeGateway gateway(TFakeLink::Rtu, 3);
//   auto& dmx = gateway.Unit(3).AddBehaviour<TFakeDmxGateway>();
//   dmx.Script("DGL", "DMX LENGTH:24,");
//   dmx.Script("SD", std::nullopt);   // read requests get no reply

#include "support/FakeGateway.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TFakeDmxGateway : public TFakeDeviceBehaviour {
public:
    std::array<int, 512> Values{};
    int Length = 512;
    bool Running = false;
    std::vector<std::string> Lines; // every line taken, without the carriage return

    // The reply to every later command with this word ("DSTART", "DSL", "D", "SD", ...); nullopt:
    // silence. The n-th such command only: ScriptNth.
    void Script(const std::string& word, std::optional<std::string> reply) { Scripted[word] = std::move(reply); }
    void ScriptNth(const std::string& word, int n, std::optional<std::string> reply)
    {
        ScriptedNth[{word, n}] = std::move(reply);
    }

    std::optional<std::string> AsciiLine(TFakeDevice& device, const std::string& line) override;

private:
    std::string Answer(const std::string& word, const std::string& argument);
    std::map<std::string, std::optional<std::string>> Scripted;
    std::map<std::pair<std::string, int>, std::optional<std::string>> ScriptedNth;
    std::map<std::string, int> Seen;
};
