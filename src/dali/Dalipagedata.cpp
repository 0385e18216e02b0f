#include "dali/Dalipagedata.h"

#include <QStringList>
#include <iterator>

namespace {

// The command rows come with the DALI test page; the end row closes the list.
constexpr DaliCommandTable kDaliCommands[] = {
    {0, -1, 0, 0, 0, 0, 0, 0, 0, ""},
};

bool IsSpecialKind(int kind)
{
    const int k = kind >= 10 ? kind - 10 : kind;
    return k == 2 || k == 3;
}

bool IsRepeatedKind(int kind)
{
    const int k = kind >= 10 ? kind - 10 : kind;
    return k == 1 || k == 3;
}

} // namespace

std::span<const DaliCommandTable> DaliCommands() { return kDaliCommands; }

QString DaliCommandItemText(const DaliCommandTable& row)
{
    QStringList tags;
    if (row.DeviceType > 0)
        tags << QStringLiteral("DT%1").arg(row.DeviceType);
    if (row.NeedsDTR)
        tags << QStringLiteral("DTR");
    if (row.NeedsDTR1)
        tags << QStringLiteral("DTR1");
    if (row.NeedsDTR2)
        tags << QStringLiteral("DTR2");
    if (row.HasAnswer)
        tags << QStringLiteral("Answer");
    if (IsRepeatedKind(row.Kind))
        tags << QStringLiteral("REPEAT");
    const int digits = IsSpecialKind(row.Kind) ? 4 : 2;
    const QString command = QString::number(uint32_t(row.Command), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
    QString text = command + QLatin1Char(':') + QString::fromUtf8(row.Name);
    if (!tags.isEmpty())
        text += QLatin1Char('[') + tags.join(QLatin1Char(',')) + QLatin1Char(']');
    return text;
}

int DaliActionTargetIndex(int32_t actionWord)
{
    if (actionWord == -1 || actionWord == 65535)
        return 0;
    switch ((actionWord >> 14) & 3) {
    case 0: return 1;
    case 1: return 2 + ((actionWord >> 8) & 0x0F);
    case 2: return 18 + ((actionWord >> 8) & 0x3F);
    default: return 0;
    }
}

int DaliActionCommand(int32_t actionWord)
{
    if (actionWord == -1 || actionWord == 65535)
        return 0;
    return actionWord & 0xFF;
}

int DaliLevelOrZero(int32_t value) { return value >= 0 && value <= 254 ? value : 0; }
