// The texts of DALI values as the DALI pages, the DALI-2 device page and the project report show
// them.
#include "dali/Daliconverter.h"
#include "dali/Dalilampops.h"
#include "platform/Lookup.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

QString Fix(double value, int decimals)
{
    return DaliFixText(value, decimals);
}

// The unsigned cast shows a negative value as its 32-bit pattern, so -1 gives FFFFFFFF however few
// digits were asked for.
QString Hex(int32_t value, int digits)
{
    return QString::number(uint32_t(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// "v,0x<hex> -> "
QString Raw(int32_t value, int digits)
{
    // 127 with two digits gives "127,0x7F -> ".
    return QString::number(value) + QStringLiteral(",0x") + Hex(value, digits) + QStringLiteral(" -> ");
}

// At 16 bits each value with a high byte of 0xFF counts as MASK, which leaves 65279 as the highest
// real value and the 100% mark of the 16-bit scales. Widths other than 8 and 16 must be ruled out
// before the call.
bool IsMask(int32_t value, int32_t width)
{
    return width == 8 ? value == 255 : value >= 65280;
}

// Colour temperature in kelvin of a mirek value; 0 stands for the warmest the gear allows.
double Kelvin(int32_t value, int32_t width)
{
    // Avoids a division by zero; 15.26 K is what 65535 mirek, the largest 16-bit value, comes to.
    if (value == 0)
        return 15.26;
    // An 8-bit value is the high byte of the mirek number, so 1 stands for 256 mirek or 3906.25 K.
    // At 16 bits, 250 gives 4000 K.
    return width == 8 ? 1000000.0 / (double(value) * 256.0) : 1000000.0 / double(value);
}

// Shared by the single-value and the scene texts. Unknown width, unknown value (-1) and MASK are
// settled first, so the scaling below sees real values only. Index 0 at 16 bits with 20000 gives
// "20000,0x4E20 -> 0.30518" in the long form and "0.30518" in the short one.
QString ColourText(int colourIndex, int32_t v, int32_t width, bool longForm)
{
    if (width != 8 && width != 16)
        return QStringLiteral("????");
    if (v == -1)
        return QStringLiteral("????");
    if (IsMask(v, width))
        return QStringLiteral("MASK");
    const int digits = width == 8 ? 2 : 4;
    QString value;
    QString shortText;
    if (colourIndex == 0 || colourIndex == 1) {
        value = Fix(double(v) / (width == 8 ? 256.0 : 65536.0), 5);
        shortText = value;
    } else if (colourIndex == 2) {
        value = Fix(Kelvin(v, width), 1) + QLatin1Char('K');
        shortText = Fix(Kelvin(v, width), 0) + QLatin1Char('K');
    } else {
        value = width == 8 ? Fix(v * 100.0 / 254.0, 2) + QLatin1Char('%') : Fix(v * 100.0 / 65279.0, 3) + QLatin1Char('%');
        // Unlike the other colour indexes, the short form here is the raw number, not the
        // percentage.
        shortText = QString::number(v);
    }
    return longForm ? Raw(v, digits) + value : shortText;
}

// Numbers without a row, such as 9 to 14, get the fallback text of DaliDeviceTypeText.
constexpr TCodeText DeviceTypes[] = {
    {0, "Fluorescent lamp control gear"},
    {1, "Self-contained emergency lamp control gear"},
    {2, "Discharge (HID) lamp control gear"},
    {3, "Low-voltage halogen lamp control gear"},
    {4, "Incandescent lamp dimmer"},
    {5, "DC voltage lamp dimmer (0/1-10V)"},
    {6, "LED lamp control gear"},
    {7, "Switching (relay) control gear"},
    {8, "Colour lampcontrol gear"},
    {15, "Load referencing"},
    {16, "Thermal gear protection"},
    {17, "Dimming curve selection"},
    {18, "Under consideration"},
    {19, "Centrally supplied emergency operation"},
    {20, "Demand response"},
    {21, "Thermal lamp protection"},
    {22, "Under consideration"},
    {23, "Non-replaceable light source"},
};

// These texts carry their own number; a type without a row, such as 6, is shown by
// DaliInstanceTypeText as "0x06:Unknown".
constexpr TCodeText InstanceTypes[] = {
    {0, "0:Generic"}, {1, "1:Push button"}, {2, "2:Analogue input"}, {3, "3:Occupancy sensor"},
    {4, "4:Light sensor"}, {5, "5:Colour sensor"}, {7, "7:Relative input device"},
    {32, "32:Input control device"}, {33, "33:Manual configuration"},
};

} // namespace

QString DaliFixText(double value, int decimals)
{
    QLocale locale;
    // Without this option many locales would group the thousands, and 4000 K would read
    // "4,000.0K".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString TDaliLamp::ParameterText(int kind, int32_t v, int32_t width)
{
    if (kind == 0) {
        if (width != 8 && width != 16)
            return QStringLiteral("????");
        if (v == -1)
            return QStringLiteral("????");
        if (width == 8)
            return v == 255 ? QStringLiteral("MASK") : Raw(v, 2) + Fix(v * 100.0 / 254.0, 2) + QLatin1Char('%');
        return v > 65279 ? QStringLiteral("MASK") : Raw(v, 4) + Fix(v * 100.0 / 65279.0, 3) + QLatin1Char('%');
    }
    // Fade values exist at 8 bits only, and of those just 0..15 are valid.
    if ((kind != 1 && kind != 2) || width != 8 || v == -1)
        return QStringLiteral("????");
    if (v > 15)
        return QStringLiteral("ERROR");
    if (v == 0)
        return Raw(v, 1) + (kind == 1 ? QStringLiteral("no fade time") : QStringLiteral("no fade rate"));
    // The time grows and the rate falls by the square root of 2 per step: for 4 the root is 4,
    // which gives 2.0s or 126.5steps/s. 0 is handled above because it means no fade, not 0.5 s.
    const double root = std::sqrt(std::pow(2.0, v));
    return kind == 1 ? Raw(v, 1) + Fix(0.5 * root, 1) + QLatin1Char('s')
                     : Raw(v, 1) + Fix(506.0 / root, 1) + QStringLiteral("steps/s");
}

// The long form puts the raw number first without hexadecimal: 127 at 8 bits gives "127->50.0%"
// and 255 gives "255->MASK". The 16-bit percentage has two decimals, the 8-bit one a single
// decimal.
QString TDaliLamp::SceneText(int sceneIndex, bool longForm) const
{
    const int32_t v = GetScene(sceneIndex);
    const int32_t width = GetSceneDt(sceneIndex);
    if (width != 8 && width != 16)
        return QStringLiteral("????");
    const QString dec = QString::number(v);
    if (v == -1)
        return longForm ? dec + QStringLiteral("->????") : QStringLiteral("????");
    if (IsMask(v, width))
        return longForm ? dec + QStringLiteral("->MASK") : QStringLiteral("MASK");
    if (!longForm)
        return dec;
    return dec + QStringLiteral("->")
        + (width == 16 ? Fix(v * 100.0 / 65279.0, 2) : Fix(v * 100.0 / 254.0, 1)) + QLatin1Char('%');
}

QString TDaliLamp::ColourValueText(int colourIndex, int32_t value, int32_t width)
{
    return ColourText(colourIndex, value, width, true);
}

// Each colour value of a scene has its own width, so both are fetched with the same pair of
// indexes.
QString TDaliLamp::SceneColourText(int sceneIndex, int colourIndex, bool longForm) const
{
    return ColourText(colourIndex, GetSceneColour(sceneIndex, colourIndex), GetSceneColourDt(sceneIndex, colourIndex),
                      longForm);
}

QString DaliDeviceTypeText(const TDaliLamp& lamp)
{
    return QString::fromLatin1(CodeText(DeviceTypes, lamp.device_type, "Unknown device"));
}

QString DaliInstanceTypeText(const TDaliDevice& device, int instance)
{
    // The range tests must stay in front: the type is read from the array only once the index is
    // known to be valid.
    if (instance < 0 || instance >= TDaliDevice::InstanceCount || device.instance_type[size_t(instance)] == -1)
        return QStringLiteral("??:N/A");
    const int32_t type = device.instance_type[size_t(instance)];
    const TCodeText* row = FindRow(InstanceTypes, type);
    QString text = row ? QString::fromLatin1(row->Text) : QStringLiteral("0x%1:Unknown").arg(Hex(type & 0xFF, 2));
    const int32_t status = device.instance_status[size_t(instance)];
    // An unknown status (-1) has all bits set and would read as active with an error, so it adds
    // nothing. Type 1 with status 2 gives "1:Push button,Active,No error".
    if (status != -1) {
        text += status & 2 ? QStringLiteral(",Active") : QStringLiteral(",Inactive");
        text += status & 1 ? QStringLiteral(",Error") : QStringLiteral(",No error");
    }
    return text;
}

// The largest 32-bit value marks a timer without a value. 1500 gives "1s 500ms ->1.50s" and 90500
// gives "1m 30s 500ms ->1.51m".
QString DaliTimerText(uint32_t ms)
{
    if (ms == 0xFFFFFFFFu)
        return QStringLiteral("N/V");
    if (ms < 1000)
        return QStringLiteral("%1ms").arg(ms);
    if (ms < 60000)
        return QStringLiteral("%1s %2ms ->%3s").arg(ms / 1000).arg(ms % 1000).arg(Fix(ms / 1000.0, 2));
    return QStringLiteral("%1m %2s %3ms ->%4m")
        .arg(ms / 60000).arg((ms / 1000) % 60).arg(ms % 1000).arg(Fix(ms / 60000.0, 2));
}

// `nth` counts from 1 over the lines that match the form, whatever their instance type; others are
// skipped uncounted. "INR3:1 Name 0...255 ms" yields number 3 and the range 0 to 255 for type 1.
// If nothing is found the outputs keep the defaults 0, 0 and 0xFFFF.
bool TDali20DeviceData::FindParameter(int instanceType, int nth, int* number, int* lowest, int* highest) const
{
    // "INR%u:%u %s %ld...%ld %s", where a blank stands for any white space (also none); the name
    // is a word of at most 99 characters.
    static const QRegularExpression form(QStringLiteral(
        "^INR\\s*([+-]?\\d+):\\s*([+-]?\\d+)\\s*(\\S{1,99})\\s+([+-]?\\d+)\\.\\.\\.\\s*([+-]?\\d+)\\s*\\S"));
    *number = 0;
    *lowest = 0;
    *highest = 0xFFFF;
    int parsed = 0;
    for (int i = 0; i < parameterCount && i < int(parameters.size()); ++i) {
        const auto m = form.match(parameters[size_t(i)]);
        if (!m.hasMatch())
            continue;
        if (++parsed != nth)
            continue;
        // The search does not go on to a later line: the nth one either has the wanted type or the
        // call fails.
        if (m.captured(2).toInt() != instanceType)
            return false;
        *number = m.captured(1).toInt();
        *lowest = m.captured(4).toInt();
        *highest = m.captured(5).toInt();
        return true;
    }
    return false;
}

// The high byte holds the target and the low byte the action, with 0xFFFF for none. Target index 4
// is group 2, so with action 10 it gives 0x420A; index 20 is short address 2, so with action 5 it
// gives 0x8205.
uint16_t MakeDaliActionWord(int targetIndex, int actionIndex)
{
    if (targetIndex == 0 || actionIndex == 0)
        return 0xFFFF;
    const uint16_t action = uint16_t(actionIndex & 0xFF);
    if (targetIndex >= 2 && targetIndex <= 17)
        return uint16_t(((targetIndex - 2) | 0x40) << 8 | action);
    if (targetIndex >= 18 && targetIndex <= 82)
        return uint16_t(((targetIndex - 18) | 0x80) << 8 | action);
    return action; // all lamps
}

// Reverses MakeDaliActionWord by the top two bits: 0x8205 has 10 there and address 2 below, which
// gives 18 + 2 = 20. An unknown word (-1) and 0xFFFF both select entry 0.
int DaliActionTargetIndex(int32_t word)
{
    if (word == -1 || word == 0xFFFF)
        return 0;
    switch ((word >> 14) & 3) {
    case 0: return 1;
    case 1: return 2 + ((word >> 8) & 0x0F);
    case 2: return 18 + ((word >> 8) & 0x3F);
    default: return 0;
    }
}

// -1 and 0xFFFF are caught first, as their low byte would otherwise read as action 255.
int DaliActionCommand(int32_t word)
{
    return word == -1 || word == 0xFFFF ? 0 : word & 0xFF;
}

// 255, which is MASK and no level, becomes 0, as does an unknown value of -1.
int DaliLevelOrZero(int32_t word)
{
    return word >= 0 && word <= 254 ? word : 0;
}
