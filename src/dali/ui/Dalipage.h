#pragma once

#include "comm/ui/Familypage.h"

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTimer;

// The short addresses of a DALI line as the lamp lists show them: "1" .. "64".
QStringList DaliShortAddressItems();

// The DALI gateways' family page (tsDali): the gateway's own Modbus settings, the DALI-2
// gateway's auto functions, watchdog actions and input device types, the DALI test commands and
// the DALI monitor with its timers.
class TDaliPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TDaliPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsDaliShow(); }
    void tsDaliShow();
    // The DALI-2 gateways (127, 128) show the settings they keep; the groups of the newer
    // firmware only from "5.0.0" on.
    void ShowDeviceSettings(TBaseConverter& converter) override;
    // The DALI-2 gateways' state refresh.
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void ShowDali2DeviceState();
    // Unchecks the monitor box and runs the monitor timer once, which stops the monitor.
    void StopMonitor() override;
    void DALIMonitorTimerTimer();
    void DALIPulseTimerTimer();

    QComboBox* cmbDaliShortAdr = nullptr;
    QComboBox* cmbDaliGroupAdr = nullptr;
    QComboBox* cmbDaliCommand = nullptr;   // one item per row of the DALI command list
    QCheckBox* cbDALIMonitor = nullptr;
    QGroupBox* grpDALIAutoFunctions = nullptr;
    QCheckBox* cbDALIAutoFunctionsRun = nullptr;
    QCheckBox* cbDALI10AFLampLevel = nullptr;
    QCheckBox* cbDALI10AFLampStatus = nullptr;
    QCheckBox* cbDALI20AFInstancePolling = nullptr;
    QLineEdit* eDALI10AFPollingPause = nullptr;
    QLineEdit* eDALI20AFPollingPause = nullptr;
    QGroupBox* grpDALIWatchdogTimer = nullptr;
    QLineEdit* eDALIWDTime = nullptr;
    std::array<QComboBox*, 4> cbDALIWDTCmdAdr{};         // cbDALIWDTCmd1Adr .. 4
    std::array<QComboBox*, 4> cbDALIWDTCmdCmd{};         // cbDALIWDTCmd1Cmd .. 4
    std::array<QComboBox*, 4> cbDALIWDTCmdBrightness{};  // cbDALIWDTCmd1Brightness .. 4
    QGroupBox* gD20DeviceConfig = nullptr;
    std::array<QComboBox*, 8> cbD20DeviceType{};         // cbD20DeviceType1 .. 8
    QTimer* DALIMonitorTimer = nullptr;   // 1000 ms, running from the start
    QTimer* DALIPulseTimer = nullptr;     // 50 ms, off
    QAction* actDaliLampInitNew = nullptr;
    QAction* actDaliLampSearch = nullptr;

private:
    void FillDaliCommandList();
};
