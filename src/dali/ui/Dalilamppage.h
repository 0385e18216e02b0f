#pragma once

#include "comm/ui/Familypage.h"

#include <array>

class TDaliOldLampCombos;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolBar;
class TDaliConverter;
class TDaliDt8Tabs;
class TDaliLamp;

// The page of a DALI lamp (tsDaliLamp): what the lamp object holds, with the device-type 6 and 8
// status and colour values, and the lamp commands (read, write, switch, query the level, set
// the device type or the fast fade time, take typed parameters).
class TDaliLampPage : public TFamilyPage {
    Q_OBJECT
    // The colour, scene and power-on controls run on the page's selected lamp.
    friend class TDaliDt8Tabs;

public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TDaliLampPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsDaliLampShow(); }
    void tsDaliLampShow();
    // Fills every control from the lamp; sends nothing and writes nothing back.
    void ShowDaliLamp(const TDaliLamp& lamp);
    // The short-address combo changed: the lamp takes the address.
    void DaliComboChange();
    // Click on a group box; ignored while the filler sets the boxes.
    void DaliGroupClick(QCheckBox* sender);

    void actReadDaliLampSettingsExecute();
    void actWriteLampSettingsExecute();
    void DALISwitchOnExecute();
    void DALISwitchMINExecute();
    void DALISwitchOffExecute();
    void Button36Click();   // query brightness
    void Button37Click();   // manual device type
    void Button38Click();   // fast fade time
    void Button66Click();   // typed parameters into the lamp

    QToolBar* DaliLampToolBar = nullptr;
    QAction* actReadDaliLampSettings = nullptr;
    QAction* actWriteLampSettings = nullptr;
    QAction* DALISwitchOn = nullptr;
    QAction* DALISwitchMIN = nullptr;
    QAction* DALISwitchOff = nullptr;
    QLineEdit* txtDaliLampName = nullptr;       // renames the lamp when left
    QComboBox* cmbDaliShortAdr = nullptr;       // "1" .. "64"
    QLabel* labDaliDeviceType = nullptr;
    QLabel* labDaliPhysicalMin = nullptr;
    QLineEdit* eDaliMin = nullptr;
    QLineEdit* eDaliMax = nullptr;
    QLineEdit* eDaliPowerUp = nullptr;
    QLineEdit* eDaliBusFault = nullptr;
    QLineEdit* eDaliFadeTime = nullptr;
    QLineEdit* eDaliFadeRate = nullptr;
    std::array<QLineEdit*, 16> eDaliScene{};          // eDaliScene0 .. 15
    std::array<QCheckBox*, 16> DaliGroupChecks{};     // chkDaliGroup0 .. 15
    QLabel* stDALIactBrightness = nullptr;
    QLabel* stDALIactBrightnessRGB = nullptr;
    QPushButton* Button36 = nullptr;
    QPushButton* Button37 = nullptr;
    QPushButton* Button38 = nullptr;
    QPushButton* Button66 = nullptr;
    QTabWidget* PageControlDALI_DT1 = nullptr;
    QTabWidget* PageControlDALI_DT6 = nullptr;
    QTabWidget* PageControlDALI_DT8 = nullptr;
    // Where the three lie, one on the other; hidden while none shows.
    QWidget* DeviceTypePages = nullptr;
    QComboBox* cbDT6FadeTime = nullptr;
    QComboBox* cbDT6MinFadeTime = nullptr;   // kept hidden
    QTableWidget* lDALI_DT8Scenes = nullptr;
    TDaliDt8Tabs* Dt8Tabs = nullptr;
    // The older build's minimum and scene level lists (null in the current build).
    TDaliOldLampCombos* OlderLevels = nullptr;

private:
    // The lamp of the selected tree node and its gateway; raise when the node holds no lamp.
    TDaliLamp& SelectedLamp() const;
    TDaliConverter& SelectedDali() const;
    int SelectedLampIndex() const;
    QLabel* Label(const QString& name) const;
    void SetSwatch(QLabel* swatch, uint32_t colour);
    // Shows the one device-type page (none: null) where the three lie.
    void ShowDeviceTypePage(QTabWidget* shown);
    void FillDt6(const TDaliLamp& lamp);
    void FillDt8(const TDaliLamp& lamp);
    // Open, switch command to the selected short address once, close.
    void SwitchLamp(int command);
    void RunLampSettings(bool write);
};
