/*
 * Turns raw status values of a lamp into readable lines, driven by constant tables instead of code
 * per value. A caller names a value by its enum, the group table leads to that value's bit rows,
 * and each row cuts one field out of the number and picks or builds its text. The not-read marker
 * is tested before any decoding, because -1 or 0xFFFF would otherwise show as fields with every
 * bit set. The fast fade texts stand apart and use none of the tables. Nothing here keeps state,
 * so calls may come in any order.
 */
#include "dali/Dalilamptexts.h"

#include "platform/Lookup.h"

#include <array>
#include <span>

namespace {

// One row of a status group: a field of Bits bits at Shift; Texts[n] is the text of field value n.
// Counted rows show the field as a number instead ("Bit 2-4:3:Number of primaries:3").
struct TBitRow {
    int Shift;
    int Bits;
    // A row in the Texts_ form needs 1 << Bits texts, so it can be at most two bits wide. A
    // one-bit row leaves the last two entries null; its field is 0 or 1, so they are not reached.
    std::array<const char*, 4> Texts;
    // A three-bit count would need eight texts, so the counted forms build theirs from the number.
    // A row that names no form gets Texts_.
    enum { Texts_, Primaries, Channels } Form = Texts_;
};

constexpr TBitRow GearTypeRows[] = {
    {0, 1, {"Bit 0:0:Integrated LED power supply is not supported", "Bit 0:1:Integrated LED power supply is supported"}},
    {1, 1, {"Bit 1:0:Integrated LED module is not supported", "Bit 1:1:LED module is supported"}},
    {2, 1, {"Bit 2:0:AC power supply is not possible", "Bit 2:1:AC power supply is possible"}},
    {3, 1, {"Bit 3:0:DC power supply is not possible", "Bit 3:1:DC power supply is possible"}},
};
constexpr TBitRow DimmingCurveRows[] = {
    {0, 1, {"Bit 0:0:Logarithmic dimming curve is used", "Bit 0:1:Linear dimming curve is used"}},
};
constexpr TBitRow PossibleModesRows[] = {
    {0, 1, {"Bit 0:0:PWM mode is not supported", "Bit 0:1:PWM mode is supported"}},
    {1, 1, {"Bit 1:0:AM mode is not supported", "Bit 1:1:AM mode is supported"}},
    {2, 1, {"Bit 2:0:Current controlled output is not activated", "Bit 2:1:Current controlled output is activated"}},
    {3, 1, {"Bit 3:0:High current impulse mode is not activated", "Bit 3:1:High current impulse mode is activated"}},
};
constexpr TBitRow FeaturesRows[] = {
    {0, 1, {"Bit 0:0:Shortcut detection is not supported", "Bit 0:1:Shortcut detection is supported"}},
    {1, 1, {"Bit 1:0:Open circuit detection is not supported", "Bit 1:1:Open circuit detection is supported"}},
    {2, 1, {"Bit 2:0:Load decrease detection is not supported", "Bit 2:1:Load decrease detection is supported"}},
    {3, 1, {"Bit 3:0:Load increase detection is not supported", "Bit 3:1:Load increase detection is supported"}},
    {4, 1, {"Bit 4:0:Currrent protection device is not supported", "Bit 4:1:Currrent protection device is supported"}},
    {5, 1, {"Bit 5:0:Thermal shutdown detection is not supported", "Bit 5:1:Thermal shutdown detection is supported"}},
    {6, 1, {"Bit 6:0:Luminous flux reduction due to thermal overload detection is not supported",
            "Bit 6:1:Luminous flux reduction due to thermal overload detection is supported"}},
    {7, 1, {"Bit 7:0:Physical selection is not supported", "Bit 7:1:Physical selection is supported"}},
};
// Bits 0 to 6 follow the order of FeaturesRows: there a bit says that a detection exists, here
// that it has tripped. Bit 7 has a different subject in the two tables.
constexpr TBitRow FailureStatusRows[] = {
    {0, 1, {"Bit 0:0:No shortcut is detected", "Bit 0:1:Shortcut is detected"}},
    {1, 1, {"Bit 1:0:No open circuit is detected", "Bit 1:1:Open circuit is detected"}},
    {2, 1, {"Bit 2:0:No load decrease is detected", "Bit 2:1:Load decrease is detected"}},
    {3, 1, {"Bit 3:0:No load increase is detected", "Bit 3:1:Load increase is detected"}},
    {4, 1, {"Bit 4:0:Current protection is not active", "Bit 4:1:Current protection is active"}},
    {5, 1, {"Bit 5:0:Thermal shutdown is not active", "Bit 5:1:Thermal shutdown is active"}},
    {6, 1, {"Bit 6:0:Luminous flux reduction due to thermal overload detection is not active",
            "Bit 6:1:Luminous flux reduction due to thermal overload detection is active"}},
    {7, 1, {"Bit 7:0:Reference measurement was ok", "Bit 7:1:Reference measurement has failed"}},
};
// Bits 0 to 3 run parallel to PossibleModesRows, and bit 4 repeats the choice that
// DimmingCurveRows shows at bit 0.
constexpr TBitRow OperatingModeRows[] = {
    {0, 1, {"Bit 0:0:PWM mode is not active", "Bit 0:1:PWM mode is active"}},
    {1, 1, {"Bit 1:0:AM mode is not active", "Bit 1:1:AM mode is active"}},
    {2, 1, {"Bit 2:0:Output is not current controlled", "Bit 2:1:Output is current controlled"}},
    {3, 1, {"Bit 3:0:High current impulse mode is not active", "Bit 3:1:High current impulse mode is active"}},
    {4, 1, {"Bit 4:0:Logarithmic dimming curve is active", "Bit 4:1:Linear (non-logarithmic) dimming curve is active"}},
};

// Bits 3 to 5 have no row, so they are left out of the list even when set.
constexpr TBitRow GearFeaturesRows[] = {
    {0, 2, {"Bits 0-1:0:16-bit data mode enabled+16 bit data mode supported",
            "Bits 0-1:1:16-bit data mode enabled+16/8 bit data mode supported",
            "Bits 0-1:2:8-bit data mode enabled+8 bit data mode supported",
            "Bits 0-1:3:8-bit data mode enabled+16/8 bit data mode supported"}},
    {2, 1, {"Bit 2:0:Auto calibration is not supported", "Bit 2:1:Auto calibration is supported"}},
    {6, 1, {"Bit 6:0:Identification is not active", "Bit 6:1:Identification is active"}},
};
constexpr TBitRow ColourStatusRows[] = {
    {0, 1, {"Bit 0:0:xy-coordinate colour point is ok", "Bit 0:1:xy-coordinate colour point is out of range"}},
    {1, 1, {"Bit 1:0:Colour temperature Tc is ok", "Bit 1:1:Colour temperature Tc is out of range"}},
    {2, 1, {"Bit 2:0:Auto calibration is not running", "Bit 2:1:Auto calibration is running"}},
    {3, 1, {"Bit 3:0:Auto calibration is errorneous", "Bit 3:1:Auto calibration is successful"}},
    {4, 1, {"Bit 4:0:Colour type xy-coordinate is not active", "Bit 4:1:Colour type xy-coordinate is active"}},
    {5, 1, {"Bit 5:0:Colour type colour temperature Tc is not active", "Bit 5:1:Colour type colour temperature Tc is active"}},
    {6, 1, {"Bit 6:0:Colour type primary N is not active", "Bit 6:1:Colour type primary N is active"}},
    {7, 1, {"Bit 7:0:Colour type RGBWAF is not active", "Bit 7:1:Colour type RGBWAF is active"}},
};
// The two counted rows take three bits each, so the four rows together cover the whole byte.
constexpr TBitRow ColourTypeFeaturesRows[] = {
    {0, 1, {"Bit 0:0:xy-coordinate not capable", "Bit 0:1:xy-coordinate capable"}},
    {1, 1, {"Bit 1:0:Colour temperature Tc not cappable", "Bit 1:1:Colour temperature Tc capable"}},
    {2, 3, {}, TBitRow::Primaries},
    {5, 3, {}, TBitRow::Channels},
};
// For example, 0x47 shows channels 0 to 2 as active, channels 3 to 5 as inactive, and control type
// 1 from the top two bits.
constexpr TBitRow RGBWAFControlRows[] = {
    {0, 1, {"Bit 0:0:Channel 0-RED is inactive", "Bit 0:1:Channel 0-RED is active"}},
    {1, 1, {"Bit 1:0:Channel 1-GREEN is inactive", "Bit 1:1:Channel 1-GREEN is active"}},
    {2, 1, {"Bit 2:0:Channel 2-BLUE is inactive", "Bit 2:1:Channel 2-BLUE is active"}},
    {3, 1, {"Bit 3:0:Channel 3-WHITE is inactive", "Bit 3:1:Channel 3-WHITE is active"}},
    {4, 1, {"Bit 4:0:Channel 4-AMBER is inactive", "Bit 4:1:Channel 4-AMBER is active"}},
    {5, 1, {"Bit 5:0:Channel 5-FREECOLOUR is inactive", "Bit 5:1:Channel 5-FREECOLOUR is active"}},
    {6, 2, {"Bit 6-7:0:control type:Channel controller", "Bit 6-7:1:control type:Colour controller",
            "Bit 6-7:2:control type:Reserved", "Bit 6-7:3:control type:Normalized colour controller"}},
};

struct TGroupRow {
    // Held as int so that one row type serves both enums. Their numbers overlap, as both start at
    // 0, so the two group tables must stay separate.
    int Code;
    std::span<const TBitRow> Rows;
};
constexpr TGroupRow Dt6Groups[] = {
    {int(TDaliDt6Value::GearType), GearTypeRows},           {int(TDaliDt6Value::DimmingCurve), DimmingCurveRows},
    {int(TDaliDt6Value::PossibleModes), PossibleModesRows}, {int(TDaliDt6Value::Features), FeaturesRows},
    {int(TDaliDt6Value::FailureStatus), FailureStatusRows}, {int(TDaliDt6Value::OperatingMode), OperatingModeRows},
};
constexpr TGroupRow Dt8Groups[] = {
    {int(TDaliDt8Word::GearFeatures), GearFeaturesRows},
    {int(TDaliDt8Word::ColourStatus), ColourStatusRows},
    {int(TDaliDt8Word::ColourTypeFeatures), ColourTypeFeaturesRows},
    {int(TDaliDt8Word::RGBWAFControl), RGBWAFControlRows},
};

QString RowText(const TBitRow& row, int32_t value)
{
    // Shifts the field down to bit 0 and masks off what lies above it. With 0x80 and the row {5,
    // 3}, 128 >> 5 is 4 and the mask is 7, so the field is 4.
    const int field = (value >> row.Shift) & ((1 << row.Bits) - 1);
    const QString n = QString::number(field);
    switch (row.Form) {
    case TBitRow::Primaries:
        return QStringLiteral("Bit 2-4:") + n + QStringLiteral(":Number of primaries:") + n;
    case TBitRow::Channels: {
        const QString text = QStringLiteral("Bit 5-7:") + n + QStringLiteral(":Number of RGBWAF channels:") + n;
        // Lists the channels by cutting the letters to the count: 4 gives "Bit 5-7:4:Number of
        // RGBWAF channels:4->RGBW". The arrow is dropped for 0, where no letter would follow it.
        return field > 0 ? text + QStringLiteral("->") + QStringLiteral("RGBWAF1").left(field) : text;
    }
    case TBitRow::Texts_:
        break;
    }
    return QString::fromLatin1(row.Texts[size_t(field)]);
}

QStringList RowTexts(std::span<const TGroupRow> groups, int code, int32_t value, bool unread)
{
    QStringList texts;
    // The row found is used without a null test, so each enumerator of the two enums must have an
    // entry in its group table. An unread value still yields one text per row, which keeps the
    // number of lines the same.
    for (const TBitRow& row : FindRow(groups, code)->Rows)
        texts << (unread ? QStringLiteral("????") : RowText(row, value));
    return texts;
}

// Pads the hex digits to at least two and does not cut longer ones: 171 gives "171,0xAB" and 300
// gives "300,0x12C".
QString HeaderText(int32_t value) { return QStringLiteral("%1,0x%2").arg(value).arg(QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'))); }

}  // namespace

QString DaliDt6HeaderText(int32_t value) { return value == -1 ? QStringLiteral("????") : HeaderText(value); }
// The device-type 8 marker differs from the -1 of device type 6, so each pair of header and row
// functions must test the same marker.
QString DaliDt8HeaderText(int32_t value) { return value == 0xFFFF ? QStringLiteral("????") : HeaderText(value); }

QStringList DaliDt6RowTexts(TDaliDt6Value which, int32_t value) { return RowTexts(Dt6Groups, int(which), value, value == -1); }

QStringList DaliDt8RowTexts(TDaliDt8Word which, int32_t value) { return RowTexts(Dt8Groups, int(which), value, value == 0xFFFF); }

QString DaliFastFadeText(const QString& prefix, int32_t value)
{
    // Tested first, since an unread value is shown without the prefix and would otherwise end up
    // as invalid.
    if (value == -1)
        return QStringLiteral("????");
    if (value == 0)
        return prefix + QStringLiteral("<25ms");
    // Steps of 25 ms, so 27 gives 675ms. The upper limit must match the loop in DaliFastFadeItems.
    if (value >= 1 && value <= 27)
        return prefix + QString::number(value * 25) + QStringLiteral("ms");
    return prefix + QStringLiteral("invalid!");
}

QStringList DaliFastFadeItems()
{
    // Zero is added by hand because its text is not a multiple of 25. As the items start here and
    // go up by one, an item's index equals the value it stands for.
    QStringList items{QStringLiteral("0:<25ms")};
    for (int n = 1; n <= 27; ++n)
        items << QStringLiteral("%1:%2ms").arg(n).arg(n * 25);
    return items;
}
