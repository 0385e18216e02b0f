#pragma once

#include "comm/ui/Familypage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The page of a DALI lamp (tsDaliLamp): its name, short address and groups.
class TDaliLampPage : public TFamilyPage {
    Q_OBJECT
public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TDaliLampPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsDaliLampShow(); }
    void tsDaliLampShow();
    // Click on a group box; ignored while the filler sets the boxes.
    void DaliGroupClick(QCheckBox* sender);

    QLineEdit* txtDaliLampName = nullptr;       // renames the lamp when left
    QComboBox* cmbDaliLampAdr = nullptr;        // "1" .. "64"
    std::array<QCheckBox*, 16> DaliGroupChecks{};   // chkDaliGroup0 .. 15
};
