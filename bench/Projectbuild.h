#pragma once

// Large projects as the project-file benchmarks build them, through the factory and the items'
// own adders, as a user's project grows.

#include "app/Project.h"
#include "dali/Daliconverter.h"
#include "mbus/Mbusconverter.h"

#include <QLatin1Char>
#include <QString>

// M-Bus gateways (type 121) with meters of values, each value a 4-byte energy record.
inline void FillMBusProject(TProjectTree& tree, int converters, int meters = 8, int values = 16)
{
    for (int c = 0; c < converters; ++c) {
        auto* gw = dynamic_cast<TMBusConverter*>(tree.AddDevice(121));
        gw->SetName(QStringLiteral("Gateway %1").arg(c + 1));
        for (int m = 0; m < meters; ++m) {
            TMBusMeter* meter = gw->Meters.AddMeter(gw->GetTreeNode(), uint8_t(m + 1));
            meter->SetSecondaryAddressText(QStringLiteral("0704%1%2").arg(c, 4, 10, QLatin1Char('0')).arg(m, 8, 10, QLatin1Char('0')));
            meter->Manufacturer = "KAM";
            for (int v = 0; v < values; ++v) {
                TMBusDatapoint* dp = meter->Datapoints.AddDatapoint(int16_t(v));
                dp->Caption = QStringLiteral("Energy value %1").arg(v);
                dp->MBUSDataSize = 4;
                dp->MBUSDataRecord = 1;
                dp->MBUSDataIndex = 12 + 6 * v;
                dp->Exponent = -3;
            }
        }
    }
}

// A DALI-2 gateway (type 128) with lamps and DALI-2 devices at the first addresses.
inline TDaliConverter* AddDaliGateway(TProjectTree& tree, int lamps, int devices)
{
    auto* dali = dynamic_cast<TDaliConverter*>(tree.AddDevice(128));
    dali->SetName(QStringLiteral("DALI line %1").arg(tree.GetConverterCount()));
    for (int a = 0; a < lamps; ++a)
        dali->lamps->Add(dali->LampParentNode(), uint8_t(a));
    for (int a = 0; a < devices; ++a)
        dali->devices->Add(dali->DeviceParentNode(), uint8_t(a));
    return dali;
}
