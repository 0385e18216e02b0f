#include "comm/Deviceaddress.h"

#include <algorithm>

namespace {

// "COM" followed by a decimal number, as the device list and old project files spell it.
// Returns 0 when the text is no such name.
int ComNumberOf(const QString& text)
{
    if (text.size() < 4 || !text.startsWith(QLatin1String("COM")))
        return 0;
    const QStringView digits = QStringView(text).mid(3);
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const int number = digits.toInt(&ok);
    // 65535 stood for "no number" when these texts were first parsed; keep refusing it.
    if (!ok || number == 65535)
        return 0;
    return number;
}

} // namespace

TDeviceAddress TDeviceAddress::Parse(const QString& deviceText)
{
    TDeviceAddress address;
    if (deviceText == QLatin1String(ModbusTcpDeviceText)) {
        address.Link = TDeviceLink::ModbusTcp;
    } else if (deviceText == QLatin1String(RtuOverTcpDeviceText)) {
        address.Link = TDeviceLink::RtuOverTcp;
    } else {
        address.PortName = deviceText;
        address.ComNumber = ComNumberOf(deviceText);
    }
    return address;
}
