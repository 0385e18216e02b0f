#pragma once

#include <QString>

// How a converter is reached, as its device text says. The text is what projects, settings and
// the device list store; it is read once into this value, which the transport and the pages use.
enum class TDeviceLink {
    Serial,     // "COM<n>" or a device path such as "/dev/ttyUSB0"
    RtuOverTcp, // "TCP/IP": Modbus RTU frames over a TCP connection
    ModbusTcp,  // "MB/TCP": Modbus TCP with the MBAP header
};

inline constexpr char RtuOverTcpDeviceText[] = "TCP/IP";
inline constexpr char ModbusTcpDeviceText[] = "MB/TCP";

struct TDeviceAddress {
    TDeviceLink Link = TDeviceLink::Serial;
    // Serial only: the line as the text names it ("COM3", "/dev/ttyUSB0"); empty for TCP.
    QString PortName;
    // n of a "COM<n>" text (1..65534); 0 for a device path or a text that names no line.
    int ComNumber = 0;

    static TDeviceAddress Parse(const QString& deviceText);

    bool IsTcp() const { return Link != TDeviceLink::Serial; }
    bool IsModbusTcp() const { return Link == TDeviceLink::ModbusTcp; }
    // A serial line named by its path rather than by a COM number.
    bool IsDevicePath() const { return Link == TDeviceLink::Serial && PortName.startsWith(u'/'); }
    // A serial text that names a line at all (a COM number or a path).
    bool NamesSerialLine() const { return ComNumber != 0 || IsDevicePath(); }

    bool operator==(const TDeviceAddress&) const = default;
};
