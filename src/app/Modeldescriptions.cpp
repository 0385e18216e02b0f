/*
 * Builds a model's description from its catalogue row: the converter overload picks the limits and
 * hands them to the type-code overload, which joins the row's texts and fills in the numbers.
 */
#include "app/Modeldescriptions.h"

#include "catalogue/Modelcatalogue.h"
#include "mbus/Mbusconverter.h"


QString ModelDescription(int typeCode, int maxMeters, int maxDatapoints, int maxModbusRegisters)
{
    const TModelDescription& row = ModelCatalogue::Entry(typeCode).Description;
    // A null Designation marks a row without a description; HasModelDescription tests the same
    // field, so the two must stay in step.
    if (!row.Designation)
        return QString();
    QString text = QString::fromUtf8(row.Designation);
    if (row.Interface)
        text += QStringLiteral(" to ") + QString::fromUtf8(row.Interface) + QLatin1Char(' ') + QString::fromUtf8(row.Word);
    // Capability may be null or empty; testing both avoids a trailing space. Placeholders missing
    // from the text are simply not replaced; with maxMeters 20, "{meters}" becomes "20".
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
    // Converters that are not M-Bus take their limits from the catalogue row.
    const TModelLimits& limits = ModelCatalogue::Entry(converter.GetTypeCode()).Limits;
    return ModelDescription(converter.GetTypeCode(), limits.Meters, limits.Datapoints, limits.Registers);
}

bool HasModelDescription(int typeCode) { return ModelCatalogue::Entry(typeCode).Description.Designation != nullptr; }
