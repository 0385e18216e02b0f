#pragma once

#include "comm/ui/Familypage.h"

class QComboBox;

// The DMX gateways' family page (tsDMX): the gateway's own Modbus settings (no speed control:
// the gateway keeps a speed code) and the DMX length.
class TDMXPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TDMXPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsDMXShow(); }
    void tsDMXShow();

    QComboBox* DMXLen = nullptr;   // "1" .. "512", "512" selected
};
