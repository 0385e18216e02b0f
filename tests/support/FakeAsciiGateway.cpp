#include "support/FakeAsciiGateway.h"

#include <cstdlib>
#include <utility>

namespace {

// The text of a command after its word and ":" ("SMBADR:5" -> "5").
std::string Argument(const std::string& command)
{
    const size_t colon = command.find(':');
    return colon == std::string::npos ? std::string() : command.substr(colon + 1);
}

std::string Word(const std::string& command)
{
    return command.substr(0, command.find(':'));
}

// Splits at ",".
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (const char c : text) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

} // namespace

TFakeAsciiGateway::TFakeAsciiGateway(TAsciiFamily family) : State(std::make_shared<TState>())
{
    State->Family = family;
}

void TFakeAsciiGateway::Script(const std::string& command, std::optional<std::string> reply)
{
    State->Scripted[command] = std::move(reply);
}

std::optional<std::string> TFakeAsciiGateway::AsciiLine(TFakeDevice& device, const std::string& line)
{
    if (State->Address < 0)
        State->Address = device.UnitAddress();
    const std::string prefix = "#" + std::to_string(State->Address) + ",";
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    State->Lines.push_back(line);
    const std::string command = line.substr(prefix.size());
    if (const auto scripted = State->Scripted.find(Word(command)); scripted != State->Scripted.end())
        return scripted->second;
    return Answer(command);
}

std::string TFakeAsciiGateway::Record(int index) const
{
    // The device reads a record back as "KNX:R:" index "=" and its fields, with the registers
    // the value takes after the Modbus type (the program skips that field).
    const std::vector<std::string> f = Fields(State->Records[size_t(index - 1)]);
    std::string fields;
    for (size_t i = 0; i < f.size(); ++i) {
        if (i == 2)
            fields += "1,";
        fields += f[i] + (i + 1 < f.size() ? "," : "");
    }
    return "KNX:R:" + std::to_string(index) + "=" + fields;
}

std::optional<std::string> TFakeAsciiGateway::Answer(const std::string& command)
{
    TState& s = *State;
    const std::string word = Word(command);
    const std::string argument = Argument(command);
    if (word == "VER")
        return "VERSION:" + s.Version;
    if (word == "SMBADR") {
        (s.AddressAtRestart ? s.PendingAddress : s.Address) = std::atoi(argument.c_str());
        return "OK";
    }
    if (word == "SMBBAUD") {
        s.Baudrate = argument;
        return "OK";
    }
    if (word == "SMBPAR") {
        s.Parity = argument;
        return "OK";
    }
    if (word == "SMBSTOP") {
        s.Stops = argument;
        return "OK";
    }
    if (word == "SKNXADR") {
        std::vector<std::string> parts(1);
        for (const char c : argument) {
            if (c == '.')
                parts.emplace_back();
            else
                parts.back() += c;
        }
        if (parts.size() != 3)
            return "ERROR";
        s.KnxAddress = std::atoi(parts[0].c_str()) << 12 | std::atoi(parts[1].c_str()) << 8 | std::atoi(parts[2].c_str());
        return "OK";
    }
    if (word == "CC") {
        s.Records.clear();
        return "OK";
    }
    if (word == "AC") {
        s.Records.push_back(argument);
        return "OK";
    }
    if (word == "RST") {
        ++s.Resets;
        if (s.PendingAddress >= 0)
            s.Address = std::exchange(s.PendingAddress, -1);
        return std::nullopt;
    }
    if (word == "GMBADR")
        return "GMBADR:RTU,SLAVE," + std::to_string(s.PendingAddress >= 0 ? s.PendingAddress : s.Address);
    if (word == "GMBBAUD")
        return "GMBBAUD:" + s.Baudrate;
    if (word == "GMBPAR")
        return "GMBPAR:" + s.Parity;
    if (word == "GMBSTOP")
        return "GMBSTOP:" + s.Stops;
    if (word == "GKNXADR")
        return "GKNXADR:" + std::to_string(s.KnxAddress);
    if (word == "GCS")
        return "GCS:" + std::to_string(s.Records.size());
    if (word == "RC") {
        const int index = std::atoi(argument.c_str());
        if (index < 1 || index > int(s.Records.size()))
            return "ERROR";
        return Record(index);
    }
    return "ERROR";
}
