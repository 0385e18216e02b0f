#pragma once

#include "app/Familypages.h"
#include "app/Mainflags.h"
#include "comm/ui/Pagehost.h"
#include "knx/Knxclipboard.h"
#include "platform/ui/Dialogs.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <array>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QKeySequence;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeView;
class QVBoxLayout;
class QListWidget;
class QMenu;
class TBaseConverter;
class TConverterFamilyPage;
class TENOCEANConverter;
class TFamilyPage;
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
// (the project page, the converter page and one page per kind of item) and ConverterPage (one
// per converter family). The family pages and the item pages are classes of their family
// folders that see the window only as their TPageHost; the family page of a type code comes from
// PageKindOf, and the window reaches a family's page only through the page's virtual hooks.
class TwinMain : public QMainWindow, public TPageHost {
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
    void ShowStatus(TBaseConverter* sender, const QString& text, int progress) override;
    // Busy mode: tree panel, pages and splitter disabled, every command action disabled, timer
    // polls skipped, hourglass cursor. Not counted: one call with false ends it.
    void SetBusy(bool busy) override;
    bool IsBusy() const override { return Busy; }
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
    // tsConverter, built with its controls and the fixed lists of its combos on the first call.
    QWidget* EnsureConverterPage();
    void UpdateInterfaceControls(const QString& device);
    void ShowConverterInfo(TBaseConverter* converter) override;
    // The project tool bar's Add and Remove as a page allows them.
    void SetProjectActions(bool addEnabled, bool removeEnabled) override;
    // Binds a page's test-bench frame to the selected converter and lays out its grid.
    void BindTestBench(TfrmTestBench* frame) override;

    // The first step of every command (an action of the window or of a page, however it is
    // given: tool bar, menu, key): the field being typed in is taken over as leaving it would take
    // it over. The focus leaves the field, so that whatever handler runs when the user leaves it
    // runs now, and comes back. An edit is left only when something was typed in it since it
    // was filled or taken over; a command given with the focus elsewhere changes nothing.
    void TakeOverPendingEdit();
    // Runs a command handler: an exception is shown in the box the platform shows for an
    // unhandled error and logged, and never reaches the event loop. Whatever way the command
    // ends, the status bar claims no work that has ended: a failure clears it, and so does the
    // end of a command that left the open's "Connecting to device..." standing.
    void RunCommand(const std::function<void()>& command) override;

    // The family pages (one per kind, TPageKind::None has none) and the item pages. Each page is
    // built the first time it is asked for: most sessions show a few of them, and building all
    // of them took most of the start-up.
    TConverterFamilyPage* FamilyPage(TPageKind kind);
    TFamilyPage* NodePage(TNodePageKind kind);
    // The page of a module folder by its place; null where the build has none.
    TFamilyPage* ModuleFolderPage(int folderIndex);

    // ---- the window as the pages see it (TPageHost) ------------------------------------------

    TBaseConverter* SelectedConverter() override;   // null on the project node
    TTreeNode* SelectedNode() override;
    TConverterFamilyPage* FamilyPageOf(const TBaseConverter& converter) override;
    void ShowUnitAddress(int address) override;
    QWidget* DialogParent() override { return this; }
    TPageLog* Log() override;
    // A command of a page joins the window's commands: busy mode disables it with them, and it
    // takes over the field being typed in before its handler runs (the page registers the action
    // before it connects the handler: the step is the first slot of the action).
    void RegisterCommand(QAction* action) override;
    bool IsAbortRequested() const override { return AbortRequested; }
    bool IsTestModeOn() const override;
    void LowerAbortFlag() override { AbortRequested = false; }
    bool IsPageFilling() const override { return PageFilling; }
    void SetPageFilling(bool filling) override { PageFilling = filling; }

    // ---- fields ------------------------------------------------------------------------------

    TProjectTree* ProjectTree = nullptr;
    TLogging* Logging = nullptr;
    TSettings* Settings = nullptr;
    QStringList StateTexts;                 // "no error" .. "bus fault", by state word 0..4
    QPointer<QWidget> BusySavedControl;
    bool PageFilling = false;
    TfrmTestBench* CurrentTestBench = nullptr;   // the frame of the family page on show, or null
    // The converter test mode runs on (null outside test mode): leaving ends it there even when
    // the selection has already moved on.
    TBaseConverter* TestModeConverter = nullptr;

    // ---- layout ------------------------------------------------------------------------------

    QWidget* panelProject = nullptr;
    QToolBar* ProjectToolBar = nullptr;
    QTreeView* ProjectTreeView = nullptr;
    QSplitter* Splitter = nullptr;
    QStackedWidget* MainPage = nullptr;
    QWidget* tsProject = nullptr;
    QWidget* tsConverter = nullptr;
    QLabel* StatusPanel0 = nullptr;          // hints
    TStatusProgressPanel* StatusPanel1 = nullptr;   // text and progress (Statuspanel.h)
    QLabel* StatusPanel2 = nullptr;
    QTimer* TestBenchTimer = nullptr;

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
    QAction* actSaveCSV = nullptr;           // export of the test bench's value grid

    // ---- project page ------------------------------------------------------------------------

    QLineEdit* txtProjectName = nullptr;
    QCheckBox* cbLoadLastPrj = nullptr;
    QPushButton* Button15 = nullptr;         // "About"
    QPushButton* btnSupport = nullptr;
    QVBoxLayout* ProjectPageContent = nullptr;

    // ---- converter page: connection part -----------------------------------------------------
    // The page is built the first time it is asked for (EnsureConverterPage): the window starts on
    // the project page, and many sessions scan or open a project before they select a converter.
    // Until then the members of this part are null.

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

    // ---- fixed lists of the constructor ------------------------------------------------------

    static QStringList DeviceItems();     // "TCP/IP", "MB/TCP", "COM1" .. "COM255"
    static QStringList UnitItems();       // "Broadcast", "1" .. "255"
    static QStringList AddressItems();    // "1" .. "255"
    static QStringList BaudrateItems();   // "300" .. "256000"
    static QStringList ParityItems();     // "NONE", "EVEN", "ODD"
    static QStringList StopItems();       // "1 stopbit", "2 stopbits"

    // ---- page fillers (OnShow) ---------------------------------------------------------------

    void tsProjectShow();
    // The serial ports of the project page. Listing them asks the system for every port, which
    // takes a noticeable part of the start-up: the first listing runs on a thread of its own once
    // the window has painted itself and fills the list when it ends; anything that writes the list
    // to the file fills it first if it has not run yet (waiting for that listing).
    void FillComPortList();
    void FillPendingComPortList();
    void StartComPortListing();
    void tsConverterShow();
    // Runs `job` on the pass of the event loop after the window first painted itself (on the next
    // pass when it already has): start-up work the user need not wait for to see the window.
    void AfterFirstPaint(std::function<void()> job);

    // ---- shell handlers ----------------------------------------------------------------------

    // Before the selection moves from `selected` to `next` (run first on every change).
    void ProjectTreeChanging(const QModelIndex& selected, const QModelIndex& next);
    void ProjectTreeChange(const QModelIndex& current);
    // Copy and Paste as the tree can act on them now: run when the selection moves, when Copy
    // takes a node, and when nodes leave the project (the copied one may go with them, as with
    // New and Open).
    void ShowClipboardCommands();
    // The project page's name field shows the project's caption.
    void ShowProjectCaption();
    void ChangeNodeNameOnExit(QLineEdit* sender) override;
    // The connection combos and edits of the converter page (the family pages handle theirs).
    void ConverterComboChange(QComboBox* sender);
    void ConverterChangeOnExit(QLineEdit* sender);
    void Button15Click();
    void actSupportExecute();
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
    // MenuAddConverter with its items, built on the first call: it pops up only when Add is
    // chosen on the project node, and its hundred-odd items took a tenth of the window's
    // construction. Until then MenuAddConverter is null and AddModelActions empty.
    QMenu* EnsureAddModelMenu();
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
    bool StartingUp = false;
    bool ComPortListPending = false;
    std::unique_ptr<QThread> ComPortLister;          // the start-up's listing while it is under way
    std::shared_ptr<QStringList> ListedComPorts;     // what it found, read once it has ended
    bool FirstPaintSeen = false;
    std::vector<std::function<void()>> AfterFirstPaintJobs;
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
    // The application-wide event filter (Appeventfilter.cpp): mnemonics, ESC, exit handlers.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The command of a shown tool bar whose caption marks the mnemonic, highest and then leftmost
    // on the window first; null when none does (Appeventfilter.cpp).
    QAction* FirstToolBarCommand(const QKeySequence& mnemonic);
    bool event(QEvent* event) override;

private:
    void BuildProjectCommands();                // Projectcommands.cpp
    void BuildAddModelMenu();                   // Projectcommands.cpp
    void BuildScanSettings(QVBoxLayout* content); // Projectpage.cpp
    // Stops the bus monitors of the family pages (the project is about to change).
    void StopPageMonitors();
    void BuildActions();
    void BuildLayout();
    void BuildStatusBar();
    void BuildProjectPage();
    // What every page gets when it is built, whenever that is: its place in its stack, the help
    // button of the older build.
    void AdoptPage(TFamilyPage* page, QStackedWidget* stack, int index);
    // The family page of the kind if it was built already, else null.
    TConverterFamilyPage* BuiltFamilyPage(TPageKind kind) const;
    void BuildConverterPage();                  // Converterpage.cpp
    void BuildTestMode();                       // Testmodemain.cpp: actions, timer
    void RegisterPage(QWidget* page, void (TwinMain::*filler)());
    // The tree view shows expanded what the project tree marks expanded (ExpandedRole).
    void FollowExpandedNodes();
    // Expands the node in the view when it is marked; withChildren: the nodes below it too.
    void ShowExpandedNodes(const QModelIndex& index, bool withChildren);
    void FillLists();
    void ApplyCommandLine(const QStringList& arguments);
    void LoadLastProject();
    void ApplyWindowState(int state);
    int CurrentWindowState() const;
    void ConnectExitHandler(QLineEdit* edit, void (TwinMain::*handler)(QLineEdit*));   // Appeventfilter.cpp
    void ConnectComboHandler(QComboBox* combo);
    QAction* AddAction(const QString& name, const QString& caption, const QString& hint);

    bool Busy = false;
    int CommandDepth = 0;                        // commands running, one inside another
    QActionGroup* CommandGroup = nullptr;
    QHash<const QWidget*, int> FillRuns;
    QHash<QWidget*, void (TwinMain::*)()> Fillers;
    QHash<const QWidget*, QPersistentModelIndex> PageNodes;   // the node each page was last shown for
    QHash<QObject*, void (TwinMain::*)(QLineEdit*)> ExitHandlers;
    std::array<TConverterFamilyPage*, PageKindCount> FamilyPages{};
    std::array<TFamilyPage*, NodePageKindCount> NodePages{};
    std::array<TFamilyPage*, ModuleFolderPageCount> ModuleFolderPages{};
};

// The one main window; null before it is created and after it is gone.
extern TwinMain* winMain;

// A line edit holds at most maxLength() characters (Qt's default: 32767): a longer name read from
// a file shows by its start. Left as it was filled, such an edit names nothing anew; taking its
// text would cut the name.
bool ShowsOnlyTheStartOf(const QLineEdit& edit, const QString& name);


// The application title ("TULK'S Brimlet" once start-up set it): caption of the error box of
// unhandled errors. Kept apart from Qt's display name, which some platforms append to window titles.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// What the platform shows for an error nobody handled: a box with the application title, the
// error icon and the message.
void ShowUnhandledError(const QString& message);
void ShowUnhandledError(const std::exception& error);

