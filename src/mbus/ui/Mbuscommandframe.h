#pragma once

// The frame of the M-Bus gateway commands: the device-command frame (busy mode, log line, the
// operation that opens or connects, the "Error" box, close, busy off, converter information),
// and for the commands that put the gateway into transparent mode the restart that takes it
// out again before the close, on every path on which the port was opened.

#include <QString>

#include <functional>

class TMBusConverter;
class TPageHost;

enum class TMBusCommandEnd { Close, RestartThenClose };

// Runs the operation on the selected converter when it is an M-Bus gateway. True when it ended
// without failure.
bool RunMBusCommand(TPageHost& host, const QString& logTag, TMBusCommandEnd end,
                    const std::function<void(TMBusConverter& gateway)>& operation);
