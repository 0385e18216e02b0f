#pragma once

#include "comm/ui/Familypage.h"

// The SLIM IO modules' family page (tsSLIMIOs): the module's own Modbus settings and its
// register list with the live values of test mode; the SLIM IO DMX models add their 512 DMX
// registers.
class TSLIMIOPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TSLIMIOPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsSLIMIOsShow(); }
    void tsSLIMIOsShow();
    // The analogue modules show the settings they keep.
    void ShowDeviceSettings(TBaseConverter& converter) override;
    // The register rows; the DMX models then their DMX registers.
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void RefreshSLIMIOValues();
    void RefreshDMXValues();
};
