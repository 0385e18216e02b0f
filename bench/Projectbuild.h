#pragma once

// Large projects as the project-file benchmarks build them, through the factory and the items'
// own adders, as a user's project grows.

#include "app/Project.h"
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
