#pragma once

#include "comm/ui/Familypage.h"

class QComboBox;

// The page of a DALI-2 control device of a DALI-2 gateway (tsDaliDevice).
class TDaliDevicePage : public TFamilyPage {
    Q_OBJECT
public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TDaliDevicePage(TPageHost& host, QWidget* parent);

    void Fill() override { tsDaliDeviceShow(); }
    void tsDaliDeviceShow();
    // Raises the page-filling flag and lowers it again: it is left lowered.
    void ClearDaliDevicePageUpdating();

    QComboBox* cmbDALI20ShortAdr = nullptr;   // "1" .. "64"
};
