/*
 * Builds the monitor's text fragments from plain values without keeping any state; the combined
 * forms are put together from the decimal and hexadecimal helpers, so a change to one of those
 * shows in every text built on it.
 */
#include "dali/Dalimonitortext.h"

#include <QLocale>

QString MonitorName(const char* name)
{
    return QString::fromUtf8(name);
}

QString MonitorDec(uint32_t value)
{
    return QString::number(value);
}

QString MonitorHex(uint32_t value, int digits)
{
    // The width is a minimum: 0x5 with two digits gives "05", while 0x100 stays "100".
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString MonitorDecHex(uint32_t value, int digits)
{
    return MonitorDec(value) + QStringLiteral(",0x") + MonitorHex(value, digits);
}

QString MonitorPercent(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString MonitorCountText(const TMonitorCount& row, uint32_t code)
{
    // For the row 0x80 to 0x9F with prefix "IG:" and Start 0, code 0x85 counts 5 and reads
    // "IG:6(5)".
    const uint32_t count = row.Start + (code - row.First);
    QString text = MonitorName(row.Prefix);
    if (row.Form == TCountForm::Plain)
        return text + MonitorDec(count);
    return text + MonitorDec(count + 1) + QLatin1Char('(') + MonitorDec(count) + QLatin1Char(')');
}

QString MonitorUnknownText(const QString& what, uint32_t first, uint32_t second)
{
    return QStringLiteral("Unknown:") + what + MonitorDecHex(first, 2) + QLatin1Char(':') + MonitorDecHex(second, 2);
}

QString DirectArcPowerText(uint32_t level)
{
    // 255 is MASK: "no change" rather than a level.
    if (level == 255)
        return QStringLiteral("DIRECT ARC POWER=255,MASK");
    return QStringLiteral("DIRECT ARC POWER=") + MonitorDec(level) + QLatin1Char(',')
        + MonitorPercent(level * 100.0 / 254.0, 2) + QLatin1Char('%');
}

int32_t MonitorFrameKey(uint32_t command, int32_t deviceType)
{
    // Device type -1 with command 0x90 gives 0xFFFF0090, which is -65392 as a signed key.
    return int32_t(command + uint32_t(deviceType) * 65536u);
}
