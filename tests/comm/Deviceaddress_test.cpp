// The device text read once into the link and port it names.

#include "comm/Deviceaddress.h"
#include "comm/Serialport.h"

#include <gtest/gtest.h>

namespace {

// One row pairs a device text with everything Parse must make of it; IsTcp and IsModbusTcp have no
// column because the test derives them from Link.
struct TAddressCase {
    const char* Text;
    TDeviceLink Link;
    // Serial texts come back unchanged, even unusable ones such as "COM 3"; the two TCP texts
    // leave it empty.
    const char* PortName;
    // 0 stands for no usable COM number, so "COM0", "COM3a" and a device path all give 0.
    int ComNumber;
    bool DevicePath;
    // A nonzero COM number or a device path is enough: "/dev/ttyUSB0" has number 0 and still names
    // a line.
    bool NamesLine;
};

// Matching is exact in case and spacing: "mb/tcp" and "MB/TCP " fall through to Serial, with the
// text kept as port name.
const TAddressCase AddressCases[] = {
    {"COM1", TDeviceLink::Serial, "COM1", 1, false, true},
    {"COM255", TDeviceLink::Serial, "COM255", 255, false, true},
    {"COM1000", TDeviceLink::Serial, "COM1000", 1000, false, true},
    {"COM65535", TDeviceLink::Serial, "COM65535", 0, false, false}, // once the "no number" mark
    {"COM0", TDeviceLink::Serial, "COM0", 0, false, false},
    {"COM", TDeviceLink::Serial, "COM", 0, false, false},
    {"COM3a", TDeviceLink::Serial, "COM3a", 0, false, false},
    {"COM 3", TDeviceLink::Serial, "COM 3", 0, false, false},
    {"com3", TDeviceLink::Serial, "com3", 0, false, false},
    {"/dev/ttyUSB0", TDeviceLink::Serial, "/dev/ttyUSB0", 0, true, true},
    {"", TDeviceLink::Serial, "", 0, false, false},
    {"TCP/IP", TDeviceLink::RtuOverTcp, "", 0, false, false},
    {"MB/TCP", TDeviceLink::ModbusTcp, "", 0, false, false},
    {"mb/tcp", TDeviceLink::Serial, "mb/tcp", 0, false, false},
    {"MB/TCP ", TDeviceLink::Serial, "MB/TCP ", 0, false, false},
};

} // namespace

TEST(DeviceAddress, ReadsEveryKindOfDeviceText)
{
    for (const TAddressCase& c : AddressCases) {
        // Names the row in a failure message, as all rows share the same checks.
        SCOPED_TRACE(c.Text);
        const TDeviceAddress a = TDeviceAddress::Parse(QString::fromLatin1(c.Text));
        EXPECT_EQ(a.Link, c.Link);
        EXPECT_EQ(a.PortName, QString::fromLatin1(c.PortName));
        EXPECT_EQ(a.ComNumber, c.ComNumber);
        EXPECT_EQ(a.IsDevicePath(), c.DevicePath);
        EXPECT_EQ(a.NamesSerialLine(), c.NamesLine);
        EXPECT_EQ(a.IsTcp(), c.Link != TDeviceLink::Serial);
        EXPECT_EQ(a.IsModbusTcp(), c.Link == TDeviceLink::ModbusTcp);
    }
}

TEST(DeviceAddress, ThePortReadsItsDeviceTextOnce)
{
    TSerialPort port;
    EXPECT_EQ(port.GetDeviceAddress(), TDeviceAddress::Parse("COM1")) << "the constructor's device";
    port.SetDevice("MB/TCP");
    EXPECT_TRUE(port.GetDeviceAddress().IsModbusTcp());
    TSerialPort copy;
    // The copy starts on COM1, so a Modbus TCP address afterwards can only have come through
    // Assign.
    copy.Assign(port);
    EXPECT_TRUE(copy.GetDeviceAddress().IsModbusTcp());
    port.SetDevice("/dev/null-device");
    EXPECT_TRUE(port.GetDeviceAddress().IsDevicePath());
    // A text that names no line cannot be opened.
    port.SetDevice("COM0");
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.IsOpen());
}
