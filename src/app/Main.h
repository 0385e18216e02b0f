#pragma once

#include "app/Mainflags.h"
#include "platform/ui/Dialogs.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <exception>
#include <functional>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolBar;
class QTreeView;
class QVBoxLayout;
class QListWidget;
class QMenu;
class TBaseConverter;
class TENOCEANConverter;
class TKNXConverter;
class TKNXMBMASTERConverter;
class TLogging;
class TRadioGroup;
struct TAddModelItem;
struct TCommunicationSettings;
class TProjectTree;
class TSettings;
class TfrmTestBench;
class TStatusProgressPanel;

// The program's one main window: project tree on the left, one page per kind of selected node on
// the right, status bar with a progress panel at the bottom.
//
// Layout for the units that extend it: commands are QActions named act... (members below; every
// one is added to CommandActions, which busy mode disables as a whole); pages live in MainPage
// (one per kind of tree node) and ConverterPage (one per converter family), each registered with
// its filler; the family page of a type code comes from one table in Converterpage.cpp. Each
// family page has a content layout (FamilyContent) for the family's own lists and commands.
class TwinMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window in the order of its start-up (lists, window state, command line, project
    // page, last project). arguments: the command line without the program name.
    explicit TwinMain(const QStringList& arguments, QWidget* parent = nullptr);
    // The ordered shut-down (FormDestroy).
    ~TwinMain() override;

    // ---- shell services -----------------------------------------------------------------------

    // Status bar panel 1: text and progress 0..1000 (clamped), repainted at once; pumps the
    // message queue once so that the window stays responsive and ESC is seen. The sender is
    // ignored. An empty text with 0 clears the bar.
    void ShowStatus(TBaseConverter* sender, const QString& text, int progress);
    // Busy mode: tree panel, pages and splitter disabled, every command action disabled, timer
    // polls skipped, hourglass cursor. Not counted: one call with false ends it.
    void SetBusy(bool busy);
    bool IsBusy() const { return Busy; }
    // "TULK's Brimlet V<a.b.c.d> - [<name>]".
    void UpdateCaption(const QString& name);
    // Opens a project file; a file that cannot be loaded leaves an empty, unnamed project.
    void OpenProjectFile(const QString& fileName);
    // Writes the communication ini file (the project page's unit fills it).
    void SaveCommunicationSettings();

    // Shows a page of MainPage or ConverterPage: its filler runs exactly once, whether or not
    // the page was showing before.
    void ShowPage(QWidget* page);
    // How often a page's filler ran (for tests and for units that check a refresh).
    int FillCount(const QWidget* page) const { return FillRuns.value(page); }

    // Converter page (Converterpage.cpp).
    void UpdateInterfaceControls(const QString& device);
    void ShowConverterInfo(TBaseConverter* converter);
    void ClearDaliDevicePageUpdating();
    // The project tool bar's Add and Remove as a page allows them.
    void SetProjectActions(bool addEnabled, bool removeEnabled);
    // Binds a page's test-bench frame to the selected converter and lays out its grid.
    void BindTestBench(TfrmTestBench* frame);

    // Runs a command handler: an exception is shown in the box the platform shows for an
    // unhandled error and logged, and never reaches the event loop.
    void RunCommand(const std::function<void()>& command);

    // ---- fields ------------------------------------------------------------------------------

    TProjectTree* ProjectTree = nullptr;
    TLogging* Logging = nullptr;
    TSettings* Settings = nullptr;
    QStringList StateTexts;                 // "no error" .. "bus fault", by state word 0..4
    QPointer<QWidget> BusySavedControl;
    bool PageFilling = false;
    TfrmTestBench* CurrentTestBench = nullptr;
    // The converter test mode runs on (null outside test mode): leaving ends it there even when
    // the selection has already moved on.
    TBaseConverter* TestModeConverter = nullptr;
    TfrmTestBench* MBusTestBench = nullptr;  // the family pages' test-bench frames (their unit
    TfrmTestBench* EibTestBench = nullptr;   // creates them)
    std::array<QCheckBox*, 16> DaliGroupChecks{};

    // ---- layout ------------------------------------------------------------------------------

    QWidget* panelProject = nullptr;
    QToolBar* ProjectToolBar = nullptr;
    QTreeView* ProjectTreeView = nullptr;
    QSplitter* Splitter = nullptr;
    QStackedWidget* MainPage = nullptr;
    QWidget* tsProject = nullptr;
    QWidget* tsConverter = nullptr;
    QWidget* tsMBusMeter = nullptr;
    QWidget* tsDaliLamp = nullptr;
    QWidget* tsEibGroup = nullptr;
    QWidget* tsDaliDevice = nullptr;
    QLabel* StatusPanel0 = nullptr;          // hints
    TStatusProgressPanel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QTimer* TestBenchTimer = nullptr;
    QTimer* DALIMonitorTimer = nullptr;
    QTimer* DALIPulseTimer = nullptr;

    // ---- actions -----------------------------------------------------------------------------

    QList<QAction*> CommandActions;          // every command; busy mode disables them all
    QAction* actNewProject = nullptr;
    QAction* actOpenProject = nullptr;
    QAction* actSaveProject = nullptr;
    QAction* actProjectSaveAs = nullptr;
    QAction* actAddToProject = nullptr;
    QAction* actRemoveFromProject = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPaste = nullptr;
    QAction* actPrintProjectReport = nullptr;
    QAction* actSupport = nullptr;
    QAction* actConverterDownload = nullptr;
    QAction* actTestConnection = nullptr;
    QAction* actConverterTest = nullptr;     // checkable: test mode
    QAction* actDaliLampInitNew = nullptr;
    QAction* actDaliLampSearch = nullptr;
    QAction* actSaveCSV = nullptr;           // export of the test bench's value grid
    // Commands that test mode locks on the M-Bus models; the units of their pages create them
    // (test mode skips those still null).
    QAction* actMBusScan = nullptr;
    QAction* actMBusScanSerial = nullptr;
    QAction* actMBUSEraseCfg = nullptr;
    QAction* actMBUSAppReset = nullptr;
    QAction* actEibImport = nullptr;
    QAction* actMBUSActivateLEVEL = nullptr;
    QAction* actMBUSDeactivateLEVEL = nullptr;

    // ---- project page ------------------------------------------------------------------------

    QLineEdit* txtProjectName = nullptr;
    QCheckBox* cbLoadLastPrj = nullptr;
    QPushButton* Button15 = nullptr;         // "About"
    QPushButton* btnSupport = nullptr;
    QVBoxLayout* ProjectPageContent = nullptr;

    // ---- converter page: connection part -----------------------------------------------------

    QComboBox* cmbUnit = nullptr;
    QComboBox* cmbDevice = nullptr;
    QComboBox* cmbBaudrate = nullptr;
    QComboBox* cmbParity = nullptr;
    QComboBox* cmbStops = nullptr;
    QLineEdit* txtIp = nullptr;
    QLineEdit* txtPort = nullptr;
    QLabel* labSwVersion = nullptr;
    QLabel* labError = nullptr;
    QLineEdit* txtConvName = nullptr;
    QLabel* labDeviceType = nullptr;
    QToolBar* CommonConverterToolBar = nullptr;
    QStackedWidget* ConverterPage = nullptr;

    // One page per converter family.
    QWidget* tsMBus = nullptr;
    QWidget* tsDali = nullptr;
    QWidget* tsEib = nullptr;
    QWidget* tsDMX = nullptr;
    QWidget* ts2RI = nullptr;
    QWidget* ts4DI = nullptr;
    QWidget* tsKNX = nullptr;
    QWidget* tsKNX_MBMASTER = nullptr;
    QWidget* tsENOCEAN = nullptr;
    QWidget* ts2RTD = nullptr;
    QWidget* ts1RO = nullptr;
    QWidget* tsSLIMIOs = nullptr;
    QWidget* ts1LED = nullptr;
    QWidget* tsBIGIOs = nullptr;
    // Where a family's own lists and commands go, below its Modbus settings.
    QHash<QWidget*, QVBoxLayout*> FamilyContent;

    // Device-side Modbus settings of the family pages: cmb<Family>Modbus{Adr,Br,Pa,St}, found by
    // name through FamilyCombo ("MBus", "Dali", "KNX", "KNX_MBMASTER", "ENOCEAN", "DMX", "2RI",
    // "4DI", "1RO", "SLIMIOs", "1LED", "2RTD", "Eib"; kind "Adr", "Br", "Pa", "St"); null where
    // the page has no such combo. Their labels: lbl<Family>Modbus{Adr,Br,Pa,St}.
    QComboBox* FamilyCombo(const QString& family, const QString& kind) const;
    QLabel* FamilyLabel(const QString& family, const QString& kind) const;
    QComboBox* cmbMBusModbusAdr = nullptr;   // the address list the EIB page copies

    // M-Bus page.
    QComboBox* cmbMBusBr = nullptr;
    QLineEdit* txtMBusTimeout = nullptr;
    QLineEdit* txtMBusPollTimeout = nullptr;
    QLineEdit* eMBUSStart = nullptr;
    QLineEdit* eMBUSEnd = nullptr;
    // EIB page.
    QComboBox* cmbEibDpt = nullptr;
    QLineEdit* txtEibPhysicalAdr = nullptr;
    QTableWidget* EibHistoryGrid = nullptr;  // row 0 holds the column captions
    // KNX pages.
    QLineEdit* tbKNXAddress = nullptr;
    QLineEdit* tbKNX_MBMASTERAddress = nullptr;
    // DMX page.
    QComboBox* DMXLen = nullptr;
    // DALI gateway page.
    QComboBox* cmbDaliShortAdr = nullptr;
    QComboBox* cmbDaliGroupAdr = nullptr;
    QComboBox* cmbDaliCommand = nullptr;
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

    // ---- node pages --------------------------------------------------------------------------

    QLineEdit* txtMeterName = nullptr;
    QComboBox* cmbMeterAdr = nullptr;
    QLineEdit* txtDaliLampName = nullptr;
    QComboBox* cmbDaliLampAdr = nullptr;
    QLineEdit* txtEibGroupName = nullptr;
    QComboBox* cmbDALI20ShortAdr = nullptr;

    // ---- fixed lists of the constructor ------------------------------------------------------

    static QStringList DeviceItems();     // "TCP/IP", "MB/TCP", "COM1" .. "COM255"
    static QStringList UnitItems();       // "Broadcast", "1" .. "255"
    static QStringList AddressItems();    // "1" .. "255"
    static QStringList BaudrateItems();   // "300" .. "256000"
    static QStringList ParityItems();     // "NONE", "EVEN", "ODD"
    static QStringList StopItems();       // "1 stopbit", "2 stopbits"
    static QStringList MBusSpeedItems();  // "300" .. "57600" (ten)

    // ---- page fillers (OnShow) and hooks of the family units ---------------------------------

    void tsProjectShow();
    void tsConverterShow();
    void tsMBusMeterShow();
    void tsDaliLampShow();
    void tsEibGroupShow();
    void tsDaliDeviceShow();
    void tsMBusShow();
    void tsDaliShow();
    void tsEibShow();
    void tsDMXShow();
    void ts2RIShow();
    void ts4DIShow();
    void tsKNXShow();
    void tsKNXMBMASTERShow();
    void tsENOCEANShow();
    void ts2RTDShow();
    void ts1ROShow();
    void tsSLIMIOsShow();
    void ts1LEDShow();
    void tsBIGIOsShow();
    // Test-mode refreshes of the family pages; the family units fill them. The poll calls them
    // only when UserActionActive is down and lowers it after each (see Testmode.h), so they
    // need not test or lower the flag themselves.
    void RefreshSLIMIOValues();
    void RefreshBIGIOValues();
    void RefreshDMXValues();
    void ShowDali2DeviceState();
    void Refresh2RIValues();
    void Refresh4DIValues();
    void Refresh1ROValues();
    void Refresh1LEDValues();
    void Refresh2RTDValues();
    void RefreshKNXValues();
    void RefreshKNXMBMASTERValues();
    void RefreshENOCEANValues();
    void DALIMonitorTimerTimer();
    void DaliGroupClick(QCheckBox* sender);
    void ClearEibHistoryGrid();

    // ---- shell handlers ----------------------------------------------------------------------

    // Before the selection moves from `selected` to `next` (run first on every change).
    void ProjectTreeChanging(const QModelIndex& selected, const QModelIndex& next);
    void ProjectTreeChange(const QModelIndex& current);
    void ChangeNodeNameOnExit(QLineEdit* sender);
    void ConverterComboChange(QComboBox* sender);
    void ConverterChangeOnExit(QLineEdit* sender);
    void ConverterTextChange(QLineEdit* sender);
    void Button15Click();
    void actSupportExecute();
    void DALIPulseTimerTimer();
    // Test mode and the test bench (Testmodemain.cpp).
    void actConverterTestExecute();
    void TestBenchTimerTimer();
    void actSaveCSVExecute();
    // The project report (Testmodemain.cpp): builds it and shows the print preview.
    void actPrintProjectReportExecute();
    // Panel 1 of the status bar as shown.
    QString StatusText() const;
    int StatusProgress() const;

    // The support address (a setting of the per-user store, value "SupportMail").
    static QString SupportMailAddress();

    // ---- project, add-model and device commands (Projectcommands.cpp) ------------------------

    void actNewProjectExecute();
    void actOpenProjectExecute();
    void actSaveProjectExecute();
    void actProjectSaveAsExecute();
    void actAddToProjectExecute();
    void actRemoveFromProjectExecute();
    void actCopyExecute();
    void actPasteExecute();
    void txtProjectNameExit(QLineEdit* sender = nullptr);
    // Every item of MenuAddConverter runs this with its row of the add-model table.
    void AddModelExecute(const TAddModelItem& item);
    void actTestConnectionExecute();
    void actConverterDownloadExecute();
    QMenu* MenuAddConverter = nullptr;
    QList<QAction*> AddModelActions;         // the items, in table order, named as in the table

    // ---- project page: device scan and communication settings (Projectpage.cpp) --------------

    void BaudrateListExit();
    void rgParityExit();
    void rgStopsExit();
    void txtSearchStartExit();
    void txtSearchEndExit();
    void ComPortListExit();
    void btnScanForDevicesClick();
    // The page's settings as shown, and the whole file written from them.
    TCommunicationSettings CommunicationSettingsShown() const;
    QListWidget* ComPortList = nullptr;
    QListWidget* BaudrateList = nullptr;
    TRadioGroup* rgParity = nullptr;
    TRadioGroup* rgStops = nullptr;
    QLineEdit* txtSearchStart = nullptr;
    QLineEdit* txtSearchEnd = nullptr;
    QPushButton* btnScanForDevices = nullptr;

signals:
    // Emitted by ShowStatus after the bar was updated (for units that mirror the status).
    void StatusShown(const QString& text, int progress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildProjectCommands();                // Projectcommands.cpp
    void BuildScanSettings(QVBoxLayout* content); // Projectpage.cpp
    void StopDaliMonitor();
    void BuildActions();
    void BuildLayout();
    void BuildStatusBar();
    void BuildProjectPage();
    void BuildNodePages();
    void BuildConverterPage();                  // Converterpage.cpp
    void BuildTestMode();                       // Testmodemain.cpp: actions, frames, timer
    QWidget* AddFamilyPage(const char* name, void (TwinMain::*filler)(), const QString& modbusFamily,
                           const QStringList& kinds);
    void RegisterPage(QWidget* page, void (TwinMain::*filler)());
    void FillLists();
    void InitEibPage();
    void FillDaliCommandList();
    void ApplyCommandLine(const QStringList& arguments);
    void LoadLastProject();
    void ApplyWindowState(int state);
    int CurrentWindowState() const;
    void ConnectExitHandler(QLineEdit* edit, void (TwinMain::*handler)(QLineEdit*));
    void ConnectComboHandler(QComboBox* combo);
    QAction* AddAction(const QString& name, const QString& caption, const QString& hint);
    TBaseConverter* SelectedConverter() const;

    bool Busy = false;
    QActionGroup* CommandGroup = nullptr;
    QHash<const QWidget*, int> FillRuns;
    QHash<QWidget*, void (TwinMain::*)()> Fillers;
    QHash<QObject*, void (TwinMain::*)(QLineEdit*)> ExitHandlers;
    QHash<QString, QComboBox*> FamilyCombos;    // "<family>/<kind>"
    QHash<QString, QLabel*> FamilyLabels;
};

// The one main window; null before it is created and after it is gone.
extern TwinMain* winMain;

// Clipboards of the mapping-table copy and paste commands of the KNX, KNX Modbus-master and
// EnOcean pages: one converter of each class (type codes 113, 111 and 18), made when the program
// starts, before any window, and kept until the process ends. Null until CreateTableClipboards.
extern TENOCEANConverter* EnOceanTableClipboard;
extern TKNXConverter* KnxTableClipboard;
extern TKNXMBMASTERConverter* KnxMbMasterTableClipboard;
// Makes the three, in this order; a second call keeps the ones there are.
void CreateTableClipboards();

// The application title ("TULK'S Brimlet" once start-up set it): caption of the error box of
// unhandled errors. Kept apart from Qt's display name, which some platforms append to window titles.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// What the platform shows for an error nobody handled: a box with the application title, the
// error icon and the message.
void ShowUnhandledError(const QString& message);
void ShowUnhandledError(const std::exception& error);

