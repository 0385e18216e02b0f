#pragma once

#include "comm/ui/Familypage.h"

class QComboBox;
class QLineEdit;

// The page of an M-Bus meter (tsMBusMeter): its name and primary address.
class TMBusMeterPage : public TFamilyPage {
    Q_OBJECT
public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TMBusMeterPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsMBusMeterShow(); }
    void tsMBusMeterShow();

    QLineEdit* txtMeterName = nullptr;   // renames the meter when left or on Enter
    QComboBox* cmbMeterAdr = nullptr;    // "0" .. "255"
};
