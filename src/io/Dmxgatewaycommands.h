#pragma once

// The DMX gateway's six commands on its line-based ASCII channel ("#" unit "," command, carriage
// return; one reply line each): start and stop the DMX output, set and get the frame length,
// write the 512 channel values and read them back, in blocks of 32.
//
// Every command runs in one frame: the gateway opened (identified), the unit taken from the
// converter page's unit selection, the command's steps, its success text at 1000 and the close.
// Any failure (port, identification, a send or receive, a reply without its marker, a text that
// is no number, the "Broadcast" unit) ends on "Error in communcation with DMX converter!" at 1000
// and closes the gateway; nothing is shown in a box.

#include <QString>
#include <functional>

class TDMXConverter;

enum class TDMXGatewayCommand { Start, Stop, SetLength, GetLength, WriteValues, ReadValues };

// The channel values as the page's list holds them.
struct TDMXChannelRows {
    std::function<QString(int channel)> Value;               // the value text of row 0..511
    std::function<void(int channel, const QString& text)> SetValue;
};

// Runs a command on the gateway. length: the frame length to set (SetLength); the length read
// (GetLength, only when it lies in 1..512, else the command fails and it is left alone).
// True on success.
bool RunDMXGatewayCommand(TDMXConverter& gateway, TDMXGatewayCommand command, int& length,
                          const TDMXChannelRows& rows);

// A channel value as the page writes it: decimal, ",0x", at least two upper-case hex digits.
QString DMXChannelText(int value);

// Frame length range and blocks.
inline constexpr int DMXChannels = 512;
inline constexpr int DMXBlockChannels = 32;
