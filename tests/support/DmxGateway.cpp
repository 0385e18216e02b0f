/*
 * Answers the ASCII commands of one DMX universe from values held in memory. AsciiLine checks the
 * unit prefix, records the line and looks for a scripted reply; without one, Answer runs the
 * command on the state. A scripted command therefore changes neither values, length nor run state.
 */
#include "support/DmxGateway.h"

#include <cstdlib>
#include <sstream>

std::optional<std::string> TFakeDmxGateway::AsciiLine(TFakeDevice& device, const std::string& line)
{
    const std::string prefix = "#" + std::to_string(device.UnitAddress()) + ",";
    // A line for another unit gets silence and is neither recorded nor counted.
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    Lines.push_back(line);
    const std::string command = line.substr(prefix.size());
    const size_t colon = command.find(':');
    const std::string word = command.substr(0, colon);
    const std::string argument = colon == std::string::npos ? std::string() : command.substr(colon + 1);
    // Scripted commands count too, and the reply for the n-th one takes precedence over the
    // general one.
    const int n = ++Seen[word];
    if (const auto nth = ScriptedNth.find({word, n}); nth != ScriptedNth.end())
        return nth->second;
    if (const auto scripted = Scripted.find(word); scripted != Scripted.end())
        return scripted->second;
    return Answer(word, argument);
}

std::string TFakeDmxGateway::Answer(const std::string& word, const std::string& argument)
{
    if (word == "DSTART" || word == "DSTOP") {
        Running = word == "DSTART";
        return "OK";
    }
    if (word == "DGL")
        return "DMX LENGTH:" + std::to_string(Length) + ",";
    if (word == "DSL") {
        const int length = std::atoi(argument.c_str());
        if (length < 1 || length > int(Values.size()))
            return "ERROR";
        Length = length;
        return "DMX LENGTH:" + std::to_string(Length);
    }
    // The commands below need "first=..."; atoi stops at the equals sign, so "510=32" gives 510.
    const size_t equals = argument.find('=');
    const int first = std::atoi(argument.c_str());
    if (equals == std::string::npos || first < 0 || first >= int(Values.size()))
        return "ERROR";
    if (word == "D") {
        std::istringstream values(argument.substr(equals + 1));
        std::string value;
        // Values beyond the last channel are dropped.
        for (int i = first; i < int(Values.size()) && std::getline(values, value, ','); ++i)
            Values[size_t(i)] = std::atoi(value.c_str());
        return "OK";
    }
    if (word == "SD") {
        const int count = std::atoi(argument.c_str() + equals + 1);
        std::string reply = "DMX:" + std::to_string(first) + "=";
        // Cut off at the universe's end: 32 channels from 510 return two values.
        for (int i = first; i < first + count && i < int(Values.size()); ++i)
            reply += (i > first ? "," : "") + std::to_string(Values[size_t(i)]);
        return reply;
    }
    return "ERROR";
}
