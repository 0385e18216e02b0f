#pragma once

#include "mbus/ui/Mbusdatabase.h"

extern const TMBusDatabaseLayout Database2020Layout;

// The newer (2020) gateways' library: its own files and datapoint columns.
class TwinMBusDatabase2020 : public TwinMBusDatabase {
    Q_OBJECT
public:
    explicit TwinMBusDatabase2020(QWidget* owner = nullptr) : TwinMBusDatabase(Database2020Layout, owner) {}
    ~TwinMBusDatabase2020() override;
};

// The program's library dialog of the newer gateways, made and kept as the older one; the older
// build makes none.
extern TwinMBusDatabase2020* winMBusDatabase2020;
TwinMBusDatabase2020* MBusDatabase2020Window();
