/*
 * Plays a configurable ASCII gateway of one of three families, keeping its settings, records and
 * polls in memory. AsciiLine filters lines by unit address, logs them and gives scripted replies
 * precedence; the rest go to Answer, which first checks that the family knows the word. All of it
 * works on one shared TState. An empty optional means that the device stays silent, which differs
 * from the "ERROR" reply.
 */
#include "support/FakeAsciiGateway.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The text of a command after its word and ":" ("SMBADR:5" -> "5").
std::string Argument(const std::string& command)
{
    const size_t colon = command.find(':');
    // A command without a colon has an empty argument, which atoi later reads as 0.
    return colon == std::string::npos ? std::string() : command.substr(colon + 1);
}

std::string Word(const std::string& command)
{
    return command.substr(0, command.find(':'));
}

// Splits at the separator.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starts with one field, so an empty text gives one empty field and "a,,b" gives three. Record
    // relies on there being a field to append to.
    std::vector<std::string> fields(1);
    for (const char c : text) {
        if (c == separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The commands each family's devices know.
enum : unsigned { Knx = 1u << 0, KnxMbMaster = 1u << 1, EnOcean = 1u << 2, All = Knx | KnxMbMaster | EnOcean };
struct TCommandRow {
    const char* Word;
    unsigned Families;
};
// Every word here needs its own branch in Answer, apart from RC, which takes what is left at the
// end; a new row without a branch would be answered as RC. The master's BRK is missing because
// AsciiLine handles it before the lookup.
constexpr TCommandRow Commands[] = {
    {"VER", All},        {"SMBADR", All},          {"SMBBAUD", Knx | EnOcean}, {"SMBPAR", All},
    {"SMBSTOP", All},    {"SKNXADR", Knx | KnxMbMaster}, {"CC", All},      {"AC", All},
    {"APC", KnxMbMaster}, {"RST", All},            {"MBPOLLSTART", KnxMbMaster},
    {"GMBADR", Knx | EnOcean}, {"GMBBAUD", Knx | EnOcean}, {"GMBPAR", All}, {"GMBSTOP", All},
    {"GKNXADR", Knx | KnxMbMaster}, {"GCS", All},  {"RC", All},               {"GPCS", KnxMbMaster},
    {"RPC", KnxMbMaster},
};

unsigned FamilyBit(TAsciiFamily family)
{
    switch (family) {
    case TAsciiFamily::Knx: return Knx;
    case TAsciiFamily::KnxMbMaster: return KnxMbMaster;
    case TAsciiFamily::EnOcean: return EnOcean;
    }
    return 0;
}

bool Knows(TAsciiFamily family, const std::string& word)
{
    for (const TCommandRow& row : Commands)
        if (word == row.Word)
            return (row.Families & FamilyBit(family)) != 0;
    return false;
}

} // namespace

TFakeAsciiGateway::TFakeAsciiGateway(TAsciiFamily family) : State(std::make_shared<TState>())
{
    // The state sits behind a shared pointer, so a copy of this object would work on the same
    // state.
    State->Family = family;
}

void TFakeAsciiGateway::Script(const std::string& command, std::optional<std::string> reply)
{
    // Keyed by the bare word, such as "SMBADR", since AsciiLine looks up the command without its
    // argument.
    State->Scripted[command] = std::move(reply);
}

std::optional<std::string> TFakeAsciiGateway::AsciiLine(TFakeDevice& device, const std::string& line)
{
    // The address is taken from the device at the first line and kept separately afterwards,
    // because SMBADR can change it.
    if (State->Address < 0)
        State->Address = device.UnitAddress();
    // The Modbus master's break goes without a unit: every master on the line stops polling.
    if (line == "#BRK" && State->Family == TAsciiFamily::KnxMbMaster) {
        State->Lines.push_back(line);
        if (const auto scripted = State->Scripted.find("BRK"); scripted != State->Scripted.end())
            return scripted->second;
        // Replies just when polling was really on: a second break in a row gets silence. A
        // scripted break returns earlier and leaves Polling as it was.
        if (!std::exchange(State->Polling, false))
            return std::nullopt;
        return "MBMASTER:STOPPED";
    }
    const std::string prefix = "#" + std::to_string(State->Address) + ",";
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    // Recorded before the script lookup, so scripted commands show up in Lines as well.
    State->Lines.push_back(line);
    const std::string command = line.substr(prefix.size());
    // A scripted reply replaces the command altogether; the state stays unchanged.
    if (const auto scripted = State->Scripted.find(Word(command)); scripted != State->Scripted.end())
        return scripted->second;
    return Answer(command);
}

std::string TFakeAsciiGateway::Record(const std::vector<std::string>& records, const std::string& argument,
                                      const char* marker, int insertAt, const std::string& inserted) const
{
    // A record reads back as marker "R:" index "=" and the fields it was written with, with
    // one field of the device's own (the registers the value takes, the value it holds) among
    // them, which the program skips or keeps apart.
    const int index = std::atoi(argument.c_str());
    // Indexes count from 1 in the order the records were added; a missing or non-numeric argument
    // becomes 0 and is refused.
    if (index < 1 || index > int(records.size()))
        return "ERROR";
    std::vector<std::string> fields = Split(records[size_t(index - 1)], ',');
    // With insertAt 2 and "1", the first record "a,b,c" reads back as "KNX:R:1=a,b,1,c". -1
    // inserts nothing.
    if (insertAt >= 0 && insertAt <= int(fields.size()))
        fields.insert(fields.begin() + insertAt, inserted);
    std::string text = std::string(marker) + "R:" + std::to_string(index) + "=";
    for (size_t i = 0; i < fields.size(); ++i)
        text += fields[i] + (i + 1 < fields.size() ? "," : "");
    return text;
}

std::optional<std::string> TFakeAsciiGateway::Answer(const std::string& command)
{
    TState& s = *State;
    const std::string word = Word(command);
    const std::string argument = Argument(command);
    // Rejecting unknown words here spares the branches below a family check of their own.
    if (!Knows(s.Family, word))
        return "ERROR";
    if (word == "VER")
        return "VERSION:" + s.Version;
    // With AddressAtRestart set, the device goes on answering at the old address until the pending
    // one is taken over; otherwise the very next line must use the new address.
    if (word == "SMBADR") {
        (s.AddressAtRestart ? s.PendingAddress : s.Address) = std::atoi(argument.c_str());
        return "OK";
    }
    if (word == "SMBBAUD") {
        s.Baudrate = argument;
        return "OK";
    }
    if (word == "SMBPAR" || word == "SMBSTOP") {
        const bool parity = word == "SMBPAR";
        const std::vector<std::string> known = parity ? std::vector<std::string>{"NONE", "EVEN", "ODD"}
                                                      : std::vector<std::string>{"ONE", "TWO"};
        // An unknown name is refused and the old setting stays.
        if (std::find(known.begin(), known.end(), argument) == known.end())
            return "ERROR";
        (parity ? s.Parity : s.Stops) = argument;
        return "OK";
    }
    if (word == "SKNXADR") {
        const std::vector<std::string> parts = Split(argument, '.');
        if (parts.size() != 3)
            return "ERROR";
        // Packs the three parts into 16 bits: 1.2.3 becomes 4096 + 512 + 3 = 4611.
        s.KnxAddress = std::atoi(parts[0].c_str()) << 12 | std::atoi(parts[1].c_str()) << 8 | std::atoi(parts[2].c_str());
        return "OK";
    }
    if (word == "CC") {
        // Clears both lists, so indexes start at 1 again for records and polls.
        s.Records.clear();
        s.Polls.clear();
        return "OK";
    }
    if (word == "AC" || word == "APC") {
        (word == "AC" ? s.Records : s.Polls).push_back(argument);
        return "OK";
    }
    // A new address takes effect when the device goes back into service: at its restart, for the
    // Modbus master when it starts polling (which the restart is followed by).
    const auto takeNewAddress = [&s] {
        // -1 means that no change is waiting; the exchange resets it, so a later restart does not
        // apply the address twice.
        if (s.PendingAddress >= 0)
            s.Address = std::exchange(s.PendingAddress, -1);
    };
    if (word == "RST") {
        ++s.Resets;
        // The master keeps its old address through the restart, and MBPOLLSTART must still be sent
        // to that one.
        if (s.Family != TAsciiFamily::KnxMbMaster)
            takeNewAddress();
        return std::nullopt;
    }
    if (word == "MBPOLLSTART") {
        s.Polling = true;
        takeNewAddress();
        return std::nullopt;
    }
    // Reports the pending address if there is one, so a caller can check the setting before it
    // takes effect.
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
    if (word == "GPCS")
        return "GPCS:" + std::to_string(s.Polls.size());
    // Polls read back exactly as they were written, with no field added.
    if (word == "RPC")
        return Record(s.Polls, argument, "POLL:", -1, std::string());
    // word == "RC"
    switch (s.Family) {
    // The position and content of the added field depend on the family; the master shows
    // UploadValue as its fourth field.
    case TAsciiFamily::Knx: return Record(s.Records, argument, "KNX:", 2, "1");
    case TAsciiFamily::KnxMbMaster: return Record(s.Records, argument, "KNX:", 3, std::to_string(s.UploadValue));
    case TAsciiFamily::EnOcean: return Record(s.Records, argument, "ENOCEAN:", 2, "1");
    }
    return "ERROR";
}
