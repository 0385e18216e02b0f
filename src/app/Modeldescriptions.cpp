#include "app/Modeldescriptions.h"

#include "catalogue/Modelcatalogue.h"
#include "mbus/Mbusconverter.h"

#include <QLocale>

QString ModelDescription(int typeCode, int maxMeters, int maxDatapoints, int maxModbusRegisters)
{
    const TModelDescription& row = ModelCatalogue::Entry(typeCode).Description;
    if (!row.Designation)
        return QString();
    QString text = QString::fromUtf8(row.Designation) + QStringLiteral(" to ") + QString::fromUtf8(row.Interface)
                   + QLatin1Char(' ') + QString::fromUtf8(row.Word);
    if (row.Capability && *row.Capability)
        text += QLatin1Char(' ') + QString::fromUtf8(row.Capability)
                                       .replace(QStringLiteral("{meters}"), QString::number(maxMeters))
                                       .replace(QStringLiteral("{datapoints}"), QString::number(maxDatapoints))
                                       .replace(QStringLiteral("{registers}"), QString::number(maxModbusRegisters));
    return text;
}

QString ModelDescription(const TBaseConverter& converter)
{
    // The limits come from the converter: a gateway's firmware may map fewer values than its model.
    if (const auto* mbus = dynamic_cast<const TMBusConverter*>(&converter))
        return ModelDescription(mbus->GetTypeCode(), mbus->MaxMeters(), mbus->MaxDatapoints(),
                                mbus->MaxModbusRegisters());
    const TModelLimits& limits = ModelCatalogue::Entry(converter.GetTypeCode()).Limits;
    return ModelDescription(converter.GetTypeCode(), limits.Meters, limits.Datapoints, limits.Registers);
}

bool HasModelDescription(int typeCode) { return ModelCatalogue::Entry(typeCode).Description.Designation != nullptr; }

bool ShowsDali2Settings(const QString& version)
{
    // Ordinal comparison as the gateway firmware texts were always compared: "10.0.0" counts as
    // below "5.0.0".
    return version != QLatin1String("????") && QString::compare(version, QLatin1String("5.0.0")) >= 0;
}

QStringList WatchdogTargetItems()
{
    QStringList items{QStringLiteral("No action"), QStringLiteral("All lamps")};
    for (int g = 1; g <= 16; ++g)
        items << QStringLiteral("Lamp group %1").arg(g);
    for (int a = 1; a <= 64; ++a)
        items << QStringLiteral("Lamp address %1").arg(a);
    return items;
}

QStringList WatchdogCommandItems()
{
    QStringList items{QStringLiteral("No action"), QStringLiteral("Set brightness"),
                      QStringLiteral("Recall minimum"), QStringLiteral("Recall maximum")};
    for (int s = 1; s <= 16; ++s)
        items << QStringLiteral("Activate scene %1").arg(s);
    return items;
}

QStringList WatchdogLevelItems()
{
    QStringList items;
    for (int n = 0; n <= 254; ++n)
        items << QStringLiteral("%1% -> %2,0x%3")
                     .arg(QLocale().toString(n * 100.0 / 254.0, 'f', 2))
                     .arg(n)
                     .arg(QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    return items;
}
