#pragma once

// A DALI gateway (type 127) on the fake gateway over MB/TCP with a simulated line, as the DALI
// page benchmarks drive it: no DALI-2 devices in any slot, the converter addressing the gateway.

#include "comm/Devicesettings.h"
#include "dali/Daliconverter.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

struct TBenchDaliGateway {
    TBenchDaliGateway() : Bus(Gateway.Unit().AddBehaviour<TDaliBus>())
    {
        for (int slot = 1; slot <= 8; ++slot)
            Bus.SetDeviceTypeReply(slot, "#1,ERR:NO DALI20 DEVICE DATA");
        Gateway.Unit().SetModel(127, 0x5000);
        TCommSettings settings;
        settings.Address = uint8_t(Gateway.Unit().UnitAddress());
        Gateway.Unit().SetCommSettings(settings);
        Gateway.Attach(Dali);
    }

    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    TDaliBus& Bus;
    TDaliConverter Dali{127};
};
