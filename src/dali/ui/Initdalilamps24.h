#pragma once

#include "dali/ui/Initdalilamps.h"

// Commissioning DALI-2 control devices with 24-bit frames; the devices go below the gateway's
// "DALI 2.0 devices" folder.
class TwinInitDaliLamp24 : public TDaliAddressingDialog {
    Q_OBJECT
public:
    explicit TwinInitDaliLamp24(QWidget* parent = nullptr);
};
