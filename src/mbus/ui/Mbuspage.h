#pragma once

#include "comm/ui/Familypage.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class TMBusConverter;
struct TMBusScanFeedback;

// The M-Bus gateways' family page (tsMBus): the gateway's own Modbus settings, its M-Bus line
// settings, the range of the primary scan and the value grid of test mode.
class TMBusPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TMBusPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsMBusShow(); }
    void tsMBusShow();
    // The newer models show the settings they keep: Modbus settings, M-Bus speed and
    // timeouts.
    void ShowDeviceSettings(TBaseConverter& converter) override;
    TfrmTestBench* TestBench() const override { return MBusTestBench; }

    // Leaving an edit of the page while the converter's node is selected: the timeouts reach
    // the converter (65535 for a text that is not a number, the low 16 bits otherwise).
    void ConverterChangeOnExit(QLineEdit* sender);

    static QStringList MBusSpeedItems();   // "300" .. "57600" (ten; the index is the speed code)

    // "Import meter": a meter and its datapoint captions from a meter configuration file, added
    // to the selected M-Bus converter; the manufacturer choice is preset from the file.
    void actImoprtMeterExecute();
    // The hidden frame test: the parser decodes a telegram of our own into its record list.
    void Button14Click();

    // "Search M-Bus slaves": every primary address of the range eMBUSStart..eMBUSEnd.
    void actMBusScanExecute();
    // "Search M-Bus slaves via serial": the search by identification-number patterns.
    void actMBusScanSerialExecute();
    void actMBUSEraseCfgExecute();
    // The application reset to the address in eMBUSStart (254 for a text that is no number).
    void actMBUSAppResetExecute();
    void actMBUSActivateLEVELExecute();
    void actMBUSDeactivateLEVELExecute();

    QComboBox* cmbMBusBr = nullptr;
    QLineEdit* txtMBusTimeout = nullptr;
    QLineEdit* txtMBusPollTimeout = nullptr;
    QLineEdit* eMBUSStart = nullptr;
    QLineEdit* eMBUSEnd = nullptr;
    TfrmTestBench* MBusTestBench = nullptr;
    // The page's device commands; test mode locks them while it holds the gateway open. Null
    // until the commands are built (test mode skips them until then).
    QAction* actMBusScan = nullptr;
    QAction* actMBusScanSerial = nullptr;
    QAction* actMBUSEraseCfg = nullptr;
    QAction* actMBUSAppReset = nullptr;
    QAction* actMBUSActivateLEVEL = nullptr;
    QAction* actMBUSDeactivateLEVEL = nullptr;
    QAction* actImoprtMeter = nullptr;   // on no tool bar: Ctrl+Alt+I in the main window
    QPushButton* Button14 = nullptr;     // "Test MBUS Frame", never shown
    QToolBar* MBusConverterToolBar = nullptr;
    QToolBar* MBusLevelToolBar = nullptr;

private:
    // The status bar and ESC flag of the window for the scans.
    TMBusScanFeedback ScanFeedback(TMBusConverter& gateway);
    void LogLine(const TBaseConverter* converter, const QString& text);

protected:
    // cmbMBusBr: the M-Bus speed code of the item (the older models have no 900 bit/s code).
    void FamilyComboChange(QComboBox* sender, TBaseConverter& converter) override;
};
