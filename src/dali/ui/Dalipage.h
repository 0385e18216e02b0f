#pragma once

#include "comm/ui/Familypage.h"
#include "dali/Dalitestpage.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QTreeWidget;
class TDaliConverter;
class TDaliMonitorList;
class TwinEditDaliGroups;
class TwinInitDaliLamp;
class TwinInitDaliLamp24;
class TwinReorderDaliLamps;
struct TDaliScanReport;

// The short addresses of a DALI line as the lamp lists show them: "1" .. "64".
QStringList DaliShortAddressItems();

// The DALI gateways' family page (tsDali): the gateway's tool bar and own Modbus settings, and
// the test bench with its tabs: the DALI-2 gateway's settings, the frame test bench with the
// level pulse, the lamp and device states, the bus monitor and the DALI-2 instances.
// Each job has a unit of its own: the page with its tool bar and lamp scans (Dalipage.cpp), the
// frame test bench (Dalitestbench.cpp), the bus monitor (Dalimonitorpage.cpp), test mode
// (Dalitestmode.cpp), the General tab (Dalisettingstab.cpp) and the commissioning dialogs
// (Dalipagedialogs.cpp).
class TDaliPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TDaliPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsDaliShow(); }
    void tsDaliShow();
    // The DALI-2 gateways show the settings they keep; the groups of the newer
    // firmware only from "5.0.0" on.
    void ShowDeviceSettings(TBaseConverter& converter) override;
    // The DALI-2 gateways' state refresh.
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void ShowDali2DeviceState();
    // Unchecks the monitor box and runs the monitor timer once, which stops the monitor.
    void StopMonitor() override;
    void DALIMonitorTimerTimer();
    void DALIPulseTimerTimer();

    // The commissioning commands: each hands the selected gateway to its dialog and shows it.
    void actDaliLampInitNewExecute();
    void actDaliLampInit24NewExecute();
    void acReorderLampsExecute();
    void acEditGroupsExecute();
    // Made once with the page and reused; windows of their own, owned by the page.
    TwinInitDaliLamp* winInitDaliLamp = nullptr;
    TwinInitDaliLamp24* winInitDaliLamp24 = nullptr;
    TwinReorderDaliLamps* winReorderDaliLamps = nullptr;
    TwinEditDaliGroups* winEditDaliGroups = nullptr;
    // The tool bar's lamp state query and lamp search over the selected gateway's 64 short
    // addresses (nothing but the log line unless the gateway or one of its folders is selected).
    void actDaliLampStateQueryExecute();
    void actDaliLampSearchExecute();

    // The test bench's handlers.
    void SendTest(TDaliTarget::TKind kind); // Button10, Button11, Button12
    void Button41Click();
    void Button35Click();
    void ApplyEnablingRule();
    void cmbDaliCommandChange();
    void eDALIShortAddressChange();
    void cbDALIPulseClick(QCheckBox* clicked);

    // The General tab's settings commands and the DALI-2 device commands (Dalisettingstab.cpp).
    void btnDALIAFSetClick();
    void btnD20PauseAFClick();
    void btnD20ContinueAFClick();
    void Button71Click();
    void Button69Click();
    void Button70Click();
    // The single-register write of the tab; false when it failed (the status says so).
    bool WriteDaliGatewayRegister(int reg, uint16_t value);
    // Switching tabs has no effect of its own: test mode refreshes the tab shown on its next tick.
    void PageDALITestChange();
    void actDALI20SearchDevicesExecute();
    void actDaliDeviceStateQueryExecute();

    QToolBar* DaliConverterToolBar = nullptr;
    QAction* actDaliLampInitNew = nullptr;
    QAction* actDaliLampSearch = nullptr;
    QAction* actDaliLampStateQuery = nullptr;
    QAction* acReorderLamps = nullptr;
    QAction* acEditGroups = nullptr;
    QAction* actDaliLampInit24New = nullptr;
    QAction* actDALI20SearchDevices = nullptr;
    QAction* actDaliDeviceStateQuery = nullptr;

    QTabWidget* PageDALITest = nullptr;
    QWidget* tabDALIGeneral = nullptr;
    QWidget* TabDALITestBench = nullptr;
    QWidget* TabDALILampStatus = nullptr;
    QWidget* tsDALIMonitor = nullptr;
    QWidget* TabDALIDeviceStatus = nullptr;
    QWidget* TabDALI20AFStatus = nullptr;

    // General tab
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
    QPushButton* btnDALIAFSet = nullptr;
    QPushButton* btnD20PauseAF = nullptr;
    QPushButton* btnD20ContinueAF = nullptr;
    QPushButton* Button71 = nullptr;                     // write the watchdog settings
    QGroupBox* gD20DeviceConfig = nullptr;
    std::array<QComboBox*, 8> cbD20DeviceType{};         // cbD20DeviceType1 .. 8
    QPushButton* Button69 = nullptr;                     // write the device types
    QPushButton* Button70 = nullptr;                     // read the device types

    // Test bench tab. The lamp-address list goes by the object name "cmbDaliLampAdr" (the lamp
    // page's own list is "cmbDaliShortAdr").
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button13 = nullptr;
    QComboBox* cmbDaliShortAdr = nullptr;
    QComboBox* cmbDaliGroupAdr = nullptr;
    QCheckBox* cbDALIPulseSA = nullptr;
    QCheckBox* cbDALIPulseGA = nullptr;
    QRadioButton* rbDALIBrightness0 = nullptr;
    QRadioButton* rbDALIBrightness128 = nullptr;
    QRadioButton* rbDALIBrightness254 = nullptr;
    QRadioButton* rbDALIBrightnessValue = nullptr;
    QRadioButton* rbDALIExecCmd = nullptr;
    QRadioButton* rbSendDALI24 = nullptr;
    QRadioButton* rbSendDALI25 = nullptr;
    QRadioButton* rbSendDALI28 = nullptr;
    QRadioButton* rbSendDALI8 = nullptr;
    QRadioButton* rbSendDALIN = nullptr;
    QLineEdit* txtDaliBrightness = nullptr;
    QSlider* txtDaliBrightnessBar = nullptr;
    QComboBox* cmbDaliCommand = nullptr;   // one item per row of the DALI command list
    QCheckBox* cbDALIuseDTR = nullptr;
    QCheckBox* cbDALIuseDTR1 = nullptr;
    QCheckBox* cbDALIuseDTR2 = nullptr;
    QLineEdit* eDALIuseDTR = nullptr;
    QLineEdit* eDALIuseDTR1 = nullptr;
    QLineEdit* eDALIuseDTR2 = nullptr;
    QLineEdit* eDALI8BitValue = nullptr;
    QLineEdit* DALIResult = nullptr;
    QSpinBox* eDALIShortAddress = nullptr;
    QLineEdit* eDALITxFrame = nullptr;
    QSpinBox* csDALIBits = nullptr;
    QCheckBox* cbDALIrepeat = nullptr;
    QPushButton* Button41 = nullptr;
    QPlainTextEdit* LogDALI10 = nullptr;

    // State lists; the older build has the lamp list alone, on the page itself.
    QTreeWidget* DaliLampStateList = nullptr;
    // The build's own test panel at the foot of the page: the older build's, null in a build
    // that supplies none (comm/ui/Editionparts). The test bench controls and tabs above are null
    // in a build without the test bench's tabs.
    QWidget* OlderTestPanel = nullptr;
    QTreeWidget* DaliDeviceStateList = nullptr;
    QTreeWidget* lvD20Instances = nullptr;

    // Monitor tab
    QCheckBox* cbDALIMonitor = nullptr;
    QPushButton* Button34 = nullptr;
    QPushButton* Button35 = nullptr;
    QTableView* lDALIMonitor = nullptr;
    TDaliMonitorList* MonitorList = nullptr;

    QTimer* DALIMonitorTimer = nullptr;   // 1000 ms, running from the start
    QTimer* DALIPulseTimer = nullptr;     // 50 ms, off

    // The monitor: 0 idle, 100 requested; the gateway it holds open (not owned).
    int MonitorState = 0;
    TDaliConverter* MonitorConverter = nullptr;
    // The lamp or group index the pulse sent to last; -1 none.
    int DaliPulseLastIndex = -1;

    QBoxLayout* HelpButtonLine() const override { return ModbusLine; }

private:
    // The page's lower part: the current build's test bench with its tabs, or the older build's
    // lamp list filling the page.
    void BuildTestBench();
    void BuildLampListPage();
    void ResetTestBench();
    // The Modbus settings group's line.
    QBoxLayout* ModbusLine = nullptr;
    void BuildGeneralTab();
    void ConnectDali2Commands();
    // The four dialogs and the handlers of their commands.
    void BuildCommissioningDialogs();
    std::vector<std::unique_ptr<QDialog>> CommissioningDialogs;
    void BuildTestBenchTab();
    void BuildMonitorTab();
    void FillDaliCommandList();
    // A memo line with its time stamp, on top.
    void AddLogLine(const QString& text);
    // A command of the test bench on the selected gateway: busy mode, the operation, close,
    // refresh; failures in the "Error" box. The page's timers keep off the gateway meanwhile.
    void RunDaliCommand(const std::function<void(TDaliConverter& gateway)>& operation);
    // The timers' ticks: skipped while a command of the page holds the gateway.
    void RunTick(const std::function<void()>& tick);
    void ShowLampStates(TDaliConverter& gateway, const TDaliLampStates& states);
    bool GatewayOrFolderSelected();
    // A run over the line as a page command: the gateway opened, log lines and state rows to
    // the shell and the lamp state list.
    void RunLampScan(const std::function<void(TDaliConverter&, const TDaliScanReport&)>& run);
    void ShowInstances(TDaliConverter& gateway, const TDaliInstanceWords& words);
    // Nesting of the page's commands and ticks that hold a gateway.
    int CommandDepth = 0;
};
