#pragma once

#include "comm/ui/Familypage.h"

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class QTabWidget;
class QToolBar;
class TDaliConverter;
class TDaliDevice;

// The page of a DALI-2 control device of a DALI-2 gateway (tsDaliDevice): what the project's
// record of the device holds, the device's commands and its instances.
class TDaliDevicePage : public TFamilyPage {
    Q_OBJECT
public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TDaliDevicePage(TPageHost& host, QWidget* parent);

    void Fill() override { tsDaliDeviceShow(); }
    void tsDaliDeviceShow();
    // Raises the page-filling flag and lowers it again: it is left lowered.
    void ClearDaliDevicePageUpdating();
    // The instance tab for the selected tab of tabInstances.
    void tabInstancesChange();
    // Refills the page, keeping the chosen instance tab.
    void RefreshDali2DevicePage();
    // The selection check of the device commands: a device node in the DALI-2 folder of a DALI-2
    // gateway. Clears the status text whatever follows.
    bool GetSelectedDali2Device(TDaliConverter*& gateway, TDaliDevice*& device, int& index);

    // Handlers.
    void actD20IdentifyDeviceExecute();
    void actD20ReadConfigExecute();
    void actD20NewShortAdrExecute();
    void bD20SetGroupsClick();
    void bD20AppCtrlClick(bool enable);
    void txtDALI20DeviceNameExit();
    void cmbDALI20ShortAdrChange();
    void bD20SetInstanceGlobalClick();
    void bITSetTimerClick(int instanceType);
    void bITSetEventsClick(int instanceType);

    QToolBar* ActionToolBar8 = nullptr;
    QAction* actD20IdentifyDevice = nullptr;
    QAction* actD20ReadConfig = nullptr;
    QAction* actD20NewShortAdr = nullptr;
    QLineEdit* txtDALI20DeviceName = nullptr;
    QComboBox* cmbDALI20ShortAdr = nullptr;   // "1" .. "64"
    QLabel* lDeviceCapabilities = nullptr;
    QCheckBox* cbDCApplicationController = nullptr;
    QCheckBox* cbDCNrOfInstances = nullptr;
    QPushButton* bD20EnableAppCtrl = nullptr;
    QPushButton* bD20DisableAppCtrl = nullptr;
    QLabel* lDeviceStatus = nullptr;
    std::array<QCheckBox*, 7> cbDS{};          // status bits 0..6, cbDSInputDeviceErr .. cbDSResetState
    std::array<QCheckBox*, 32> cbD20Grp{};
    QPushButton* bD20SetGroups = nullptr;
    QLabel* lDALI20FW = nullptr;
    QLabel* lDALI20GTIN = nullptr;
    QLabel* lDALI20SN = nullptr;
    QLabel* lDALI20Type = nullptr;
    QLabel* lNrOfInstances = nullptr;
    std::array<QLabel*, 32> lInstance{};
    QTabWidget* PageControl1 = nullptr;
    QListWidget* lbDALI20MEMORY = nullptr;
    QTabBar* tabInstances = nullptr;

    // The instance tab.
    QLabel* lIxName = nullptr;
    QComboBox* ddIxEventScheme = nullptr;
    QComboBox* ddIxEventPriority = nullptr;
    QComboBox* ddIxPrimaryIG = nullptr;
    QComboBox* ddIxAdditionalIG1 = nullptr;
    QComboBox* ddIxAdditionalIG2 = nullptr;
    QCheckBox* cbIxStatusError = nullptr;
    QCheckBox* cbIxStatusActive = nullptr;
    QLabel* tIxResolution = nullptr;
    QPushButton* bD20SetInstanceGlobal = nullptr;
    std::array<QGroupBox*, 5> grpITBox{};       // grpIT0Box .. grpIT4Box
    std::array<QPushButton*, 5> bITSetTimer{};  // types 1..4 (0 has none)
    std::array<QPushButton*, 5> bITSetEvents{};
    // Per timer row (Dali2TimerRows order): its label and list (null for the read-only minima).
    std::vector<QLabel*> TimerLabels;
    std::vector<QComboBox*> TimerLists;
    // Per instance type 0..4: its event boxes, bit 0 first.
    std::array<std::vector<QCheckBox*>, 5> EventBoxes;

private:
    void BuildInstanceTab(QWidget* parent);
    TDaliDevice* ShownDevice() const;
    QComboBox* TimerList(const char* name) const;
    // A device command on the bus: busy mode, open, the steps, close; errors in the "Error" box.
    void RunBusCommand(TDaliConverter& gateway, bool quiescence, const std::function<void()>& steps);
    // The selected device's command: false, and nothing done, without a selected device.
    bool WithSelectedDevice(const std::function<void(TDaliConverter&, TDaliDevice&, int)>& act);
    // A change of the selected device, the page refilled after it.
    void ChangeSelectedDevice(const std::function<void(TDaliConverter&, TDaliDevice&)>& change);
    // A change of the instance of the chosen tab; without a tab nothing is changed or refilled.
    void ChangeSelectedInstance(const std::function<void(TDaliConverter&, TDaliDevice&, int)>& change);
    void SetNewShortAddress(TDaliConverter& gateway, TDaliDevice& device);
};
