/*
 * Supplies the DALI page with its command rows and the texts of its selection lists. A command row
 * is turned into one line whose width and tags depend on its kind, and the watchdog lists are
 * built afresh on each call. The order of the watchdog entries is fixed, so a position in a list
 * identifies its target, command or level.
 */
#include "dali/Dalipagedata.h"

#include <QLocale>
#include <QStringList>
#include <iterator>

namespace {

// The command rows come with the DALI test page; the end row closes the list.
constexpr DaliCommandTable kDaliCommands[] = {
    {0, -1, 0, 0, 0, 0, 0, 0, 0, ""},
};

bool IsSpecialKind(int kind)
{
    // Kinds from 10 up count like the kind ten lower: 13 is treated as 3, both special and
    // repeated, and 12 as 2, special only.
    const int k = kind >= 10 ? kind - 10 : kind;
    return k == 2 || k == 3;
}

bool IsRepeatedKind(int kind)
{
    const int k = kind >= 10 ? kind - 10 : kind;
    return k == 1 || k == 3;
}

} // namespace

// The span includes the closing row, so a loop over it has to expect that row last.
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

bool ShowsDali2Settings(const QString& version)
{
    // Ordinal comparison as the gateway firmware texts were always compared: "10.0.0" counts as
    // below "5.0.0".
    return version != QLatin1String("????") && QString::compare(version, QLatin1String("5.0.0")) >= 0;
}

QStringList WatchdogTargetItems()
{
    // Position 0 is no action, 1 all lamps, 2 to 17 the groups and 18 to 81 the addresses.
    QStringList items{QStringLiteral("No action"), QStringLiteral("All lamps")};
    for (int g = 1; g <= 16; ++g)
        items << QStringLiteral("Lamp group %1").arg(g);
    for (int a = 1; a <= 64; ++a)
        items << QStringLiteral("Lamp address %1").arg(a);
    return items;
}

QStringList WatchdogCommandItems()
{
    // The scenes follow the four fixed entries, so scene 1 is at position 4 and scene 16 at 19.
    QStringList items{QStringLiteral("No action"), QStringLiteral("Set brightness"),
                      QStringLiteral("Recall minimum"), QStringLiteral("Recall maximum")};
    for (int s = 1; s <= 16; ++s)
        items << QStringLiteral("Activate scene %1").arg(s);
    return items;
}

QStringList WatchdogLevelItems()
{
    QStringList items;
    // The position equals the level; 127 shows 50.00 percent and 0x7F, with the locale's decimal
    // separator.
    for (int n = 0; n <= 254; ++n)
        items << QStringLiteral("%1% -> %2,0x%3")
                     .arg(QLocale().toString(n * 100.0 / 254.0, 'f', 2))
                     .arg(n)
                     .arg(QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    return items;
}
