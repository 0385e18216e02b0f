#include "app/Main.h"
#include "app/Helpcommands.h"

#include "comm/Baseconverter.h"
#include "comm/ui/Entryfields.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"

#include "app/Commsettings.h"
#include "app/Logging.h"
#include "app/Project.h"
#include "catalogue/Reconst.h"
#include "app/Settings.h"
#include "app/Statuspanel.h"
#include "app/Startup.h"
#include "app/Versioninfo.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"
#include "platform/Inifile.h"
#include "platform/Registry.h"
#include "comm/Uipulse.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Standardicons.h"
#include "platform/ui/Plainlabel.h"
#include "platform/ui/Urlopener.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QStatusTipEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <optional>

TwinMain* winMain = nullptr;

bool TwinMain::IsTestModeOn() const { return actConverterTest && actConverterTest->isChecked(); }

namespace {

QString gApplicationTitle;

const QString RegistryKey = QStringLiteral("\\SOFTWARE\\TULK\\Brimlet\\1.0");
const QString DefaultSupportMail = QStringLiteral("support@tulk.example");
constexpr int ProjectPanelWidth = 280;
constexpr int DefaultWidth = 1100;
constexpr int DefaultHeight = 760;

// The project tree's rows are all as high as a row with an image, the root's (which has none)
// too: the view is told that its rows have one height, which it takes from the first row, and so
// answers a change in a long tree without measuring every row above it.
class TProjectTreeRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        row.features |= QStyleOptionViewItem::HasDecoration;
        const QStyle* style = row.widget ? row.widget->style() : QApplication::style();
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), row.widget);
    }
};

} // namespace

// ---- application-wide helpers -----------------------------------------------------------------

QString ApplicationTitle()
{
    return gApplicationTitle.isEmpty() ? QCoreApplication::applicationName() : gApplicationTitle;
}

void SetApplicationTitle(const QString& title) { gApplicationTitle = title; }

void ShowUnhandledError(const QString& message)
{
    ShowErrorBox(QApplication::activeWindow(), message, ApplicationTitle());
}

void ShowUnhandledError(const std::exception& error)
{
    if (const auto* e = dynamic_cast<const Exception*>(&error))
        ShowUnhandledError(e->Message());
    else
        ShowUnhandledError(QString::fromUtf8(error.what()));
}

// ---- fixed lists ------------------------------------------------------------------------------

QStringList TwinMain::DeviceItems()
{
    QStringList items{QStringLiteral("TCP/IP"), QStringLiteral("MB/TCP")};
    for (int i = 1; i <= 255; ++i)
        items << QStringLiteral("COM%1").arg(i);
    return items;
}

QStringList TwinMain::UnitItems() { return QStringList{QStringLiteral("Broadcast")} + AddressItems(); }

// The family pages' Modbus settings offer the same lists.
QStringList TwinMain::AddressItems() { return ModbusAddressItems(); }
QStringList TwinMain::BaudrateItems() { return ModbusBaudrateItems(); }
QStringList TwinMain::ParityItems() { return ModbusParityItems(); }
QStringList TwinMain::StopItems() { return ModbusStopItems(); }

// ---- construction -----------------------------------------------------------------------------

TwinMain::TwinMain(const QStringList& arguments, QWidget* parent) : QMainWindow(parent)
{
    winMain = this;
    setObjectName(QStringLiteral("winMain"));
    UiPulse().ProcessMessages = [] { QCoreApplication::processEvents(); };
    UiPulse().ShowStatus = [this](const QString& text, int progress) { ShowStatus(nullptr, text, progress); };
    resize(DefaultWidth, DefaultHeight);

    // 1. The form, the empty state texts, the log.
    BuildActions();
    BuildLayout();
    BuildTestMode();
    BuildStatusBar();
    Logging = TLogging::Instance();
    PageFilling = false;

    // 2. The project tree, shown by the view of the tree panel.
    ProjectTree = new TProjectTree(this);
    ProjectTree->SetImages({StandardIcon(QStyle::SP_DirHomeIcon), StandardIcon(QStyle::SP_ComputerIcon),
                            StandardIcon(QStyle::SP_FileIcon), StandardIcon(QStyle::SP_DirIcon),
                            StandardIcon(QStyle::SP_DirIcon), StandardIcon(QStyle::SP_DialogYesButton),
                            StandardIcon(QStyle::SP_DriveNetIcon)});
    ProjectTreeView->setModel(ProjectTree);
    ProjectTreeView->setSelectionModel(ProjectTree->SelectionModel());
    FollowExpandedNodes();
    // Log lines name a converter by the place of its node among the project's converters.
    TLogging::SetDeviceIndexFunction([](const TBaseConverter* converter) {
        const TTreeNode* node = converter ? converter->GetTreeNode() : nullptr;
        return node ? node->Index() : -1;
    });
    ProjectTree->OnConverterStatus = [this](TBaseConverter* sender, const QString& text, int progress) {
        ShowStatus(sender, text, progress);
    };
    // A very old project file names its models by number only: the user says which list it means.
    ProjectTree->OnOldProjectFile = [this](const QString& caption, const QString& text) {
        return ShowMessageBox(this, {text, caption, TMsgIcon::Warning, TMsgButtons::YesNo, TMsgResult::Yes})
               == TMsgResult::Yes;
    };
    BuildProjectCommands();
    connect(ProjectTree, &QAbstractItemModel::rowsRemoved, this, [this] { ShowClipboardCommands(); });
    connect(ProjectTree, &QAbstractItemModel::modelReset, this, [this] { ShowClipboardCommands(); });
    connect(ProjectTree->SelectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                RunCommand([&] {
                    ProjectTreeChanging(previous, current);
                    ProjectTreeChange(current);
                });
            });

    // 3. The lamp page's group boxes are built with its page.
    // 4. Titles.
    SetApplicationTitle(LoadResString(STitel));
    UpdateCaption(LoadResString(SUnnamed));

    // 5.-14. The fixed lists fill with the converter page (the family pages fill their own).
    StateTexts = {LoadResString(SNoError), LoadResString(SNoConfig), LoadResString(SBadConfig),
                  LoadResString(SSysError), LoadResString(SBusFault)};
    CurrentTestBench = nullptr;

    // 15. Window state.
    Settings = TSettings::Instance();
    ApplyWindowState(Settings->GetWindowState());

    // 16. Command line.
    ApplyCommandLine(arguments);

    // 17. Project page.
    StartingUp = true;
    ShowPage(tsProject);
    StartingUp = false;

    // 18. Last project (current build only).
    if (Edition().HasCommunicationIni)
        LoadLastProject();
    // Copy and Paste only where they can act: nothing is selected below the root or copied yet.
    ShowClipboardCommands();

    // 19. The older build's help buttons and help command.
    InstallHelp(*this);
    // The tree panel is as wide as its tool bar needs (the older build's bar is longer), so that no
    // command goes behind the bar's overflow button.
    const int toolBarWidth = ProjectToolBar->sizeHint().width() + panelProject->layout()->contentsMargins().left()
                             + panelProject->layout()->contentsMargins().right();
    if (toolBarWidth > ProjectPanelWidth)
        Splitter->setSizes({toolBarWidth, DefaultWidth - toolBarWidth});

    qApp->installEventFilter(this);
}

TwinMain::~TwinMain()
{
    if (ComPortLister)
        ComPortLister->wait();
    UiPulse() = {};
    qApp->removeEventFilter(this);
    // Focus changes while the widgets go down must not reach the exit handlers of a window that
    // is no longer whole.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    for (TConverterFamilyPage* page : FamilyPages)
        if (page)
            page->DetachHost();
    for (TFamilyPage* page : NodePages)
        if (page)
            page->DetachHost();
    for (TFamilyPage* page : ModuleFolderPages)
        if (page)
            page->DetachHost();
    for (QAction* action : std::as_const(CommandActions))
        action->disconnect(this);
    // Shut-down in its order: communication settings (they record the project file), the
    // converters, the tree, the window state, the settings file, the log.
    try {
        SaveCommunicationSettings();
    } catch (const std::exception& e) {
        if (Logging)
            Logging->LogError(nullptr, e);
    }
    ProjectTree->SelectionModel()->disconnect(this);   // no page fills while the tree empties
    ProjectTreeView->setModel(nullptr);
    ProjectTree->NewProject();
    TLogging::SetDeviceIndexFunction(nullptr);
    ProjectTree->disconnect(this);   // the tree goes down without telling a window that is going
    delete ProjectTree;
    ProjectTree = nullptr;
    Settings->SetWindowState(CurrentWindowState());
    TSettings::Release();
    Settings = nullptr;
    TLogging::Release();
    Logging = nullptr;
    if (QApplication::overrideCursor() && Busy)
        QApplication::restoreOverrideCursor();
    if (winMain == this)
        winMain = nullptr;
}

QAction* TwinMain::AddAction(const QString& name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    CommandGroup->addAction(action);
    CommandActions << action;
    // Before any handler is connected: the first slot of the action.
    connect(action, &QAction::triggered, this, &TwinMain::TakeOverPendingEdit);
    return action;
}

void TwinMain::BuildActions()
{
    // One non-exclusive group holds every command: disabling the group disables them all and
    // enabling it gives each action back the state it was given meanwhile.
    CommandGroup = new QActionGroup(this);
    CommandGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);

    actNewProject = AddAction(QStringLiteral("actNewProject"), QStringLiteral("New Project"), QStringLiteral("Begin new Project"));
    actNewProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    actNewProject->setIcon(StandardIcon(QStyle::SP_FileIcon));
    actOpenProject = AddAction(QStringLiteral("actOpenProject"), QStringLiteral("Open Project"), QStringLiteral("Open an existing Project"));
    actOpenProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actOpenProject->setIcon(StandardIcon(QStyle::SP_DialogOpenButton));
    actSaveProject = AddAction(QStringLiteral("actSaveProject"), QStringLiteral("Save Project"), QStringLiteral("Save Project changes"));
    actSaveProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actSaveProject->setIcon(StandardIcon(QStyle::SP_DialogSaveButton));
    actProjectSaveAs = AddAction(QStringLiteral("actProjectSaveAs"), QStringLiteral("Save Project as"), QStringLiteral("Save Project as..."));
    actProjectSaveAs->setIcon(StandardIcon(QStyle::SP_DriveFDIcon));
    actAddToProject = AddAction(QStringLiteral("actAddToProject"), QStringLiteral("Add"), QStringLiteral("Add device to Project"));
    actAddToProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actAddToProject->setIcon(StandardIcon(QStyle::SP_FileDialogNewFolder));
    actRemoveFromProject = AddAction(QStringLiteral("actRemoveFromProject"), QStringLiteral("Remove"), QStringLiteral("Remove device from Project"));
    actRemoveFromProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    actRemoveFromProject->setIcon(StandardIcon(QStyle::SP_TrashIcon));
    actCopy = AddAction(QStringLiteral("actCopy"), QStringLiteral("Copy"), QStringLiteral("Copy current device"));
    actCopy->setIcon(CommandIcon(TCommandIcon::Copy));
    actPaste = AddAction(QStringLiteral("actPaste"), QStringLiteral("Paste"), QStringLiteral("Paste device"));
    actPaste->setIcon(CommandIcon(TCommandIcon::Paste));
    actPrintProjectReport = AddAction(QStringLiteral("actPrintProjectReport"), QStringLiteral("Print"), QStringLiteral("Print project report"));
    actPrintProjectReport->setIcon(CommandIcon(TCommandIcon::Print));
    actSupport = AddAction(QStringLiteral("actSupport"), QStringLiteral("Support"), QStringLiteral("Ask for support"));
    actSupport->setIcon(CommandIcon(TCommandIcon::Mail));   // it writes a mail to the support address
    actConverterDownload = AddAction(QStringLiteral("actConverterDownload"), QStringLiteral("&Download config"), QStringLiteral("Download config"));
    actTestConnection = AddAction(QStringLiteral("actTestConnection"), QStringLiteral("&Test connection"), QStringLiteral("Test connection"));
    actConverterTest = AddAction(QStringLiteral("actConverterTest"), QStringLiteral("T&est"), QStringLiteral("Test"));
    actConverterTest->setCheckable(true);

    connect(actSupport, &QAction::triggered, this, [this] { RunCommand([this] { actSupportExecute(); }); });
}

void TwinMain::BuildLayout()
{
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(3);
    Splitter->setOpaqueResize(false);          // dragged as a line
    Splitter->setChildrenCollapsible(false);

    panelProject = new QWidget(Splitter);
    panelProject->setObjectName(QStringLiteral("panelProject"));
    panelProject->setMinimumWidth(50);
    auto* projectLayout = new QVBoxLayout(panelProject);
    projectLayout->setContentsMargins(6, 6, 6, 6);
    ProjectToolBar = new QToolBar(QStringLiteral("Project"), panelProject);
    ProjectToolBar->setObjectName(QStringLiteral("ProjectToolBar"));
    ProjectToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ProjectToolBar->setIconSize(QSize(16, 16));
    ProjectToolBar->setMovable(false);   // it sits in the tree panel: a grip would move nothing
    ProjectToolBar->addActions({actNewProject, actOpenProject, actSaveProject, actProjectSaveAs});
    ProjectToolBar->addSeparator();
    ProjectToolBar->addActions({actAddToProject, actRemoveFromProject});
    ProjectToolBar->addSeparator();
    ProjectToolBar->addActions({actCopy, actPaste});
    ProjectToolBar->addSeparator();
    ProjectToolBar->addAction(actPrintProjectReport);
    projectLayout->addWidget(ProjectToolBar);
    ProjectTreeView = new QTreeView(panelProject);
    ProjectTreeView->setObjectName(QStringLiteral("ProjectTree"));
    ProjectTreeView->setHeaderHidden(true);
    ProjectTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProjectTreeView->setFrameShape(QFrame::NoFrame);
    ProjectTreeView->setMinimumWidth(10);
    ProjectTreeView->setItemDelegate(new TProjectTreeRows(ProjectTreeView));
    ProjectTreeView->setUniformRowHeights(true);
    projectLayout->addWidget(ProjectTreeView, 1);

    MainPage = new QStackedWidget(Splitter);
    MainPage->setObjectName(QStringLiteral("MainPage"));
    MainPage->setMinimumWidth(350);
    BuildProjectPage();
    // The converter page, the item pages and the module folders' pages join MainPage when first
    // asked for.

    Splitter->addWidget(panelProject);
    Splitter->addWidget(MainPage);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({ProjectPanelWidth, DefaultWidth - ProjectPanelWidth});
    setCentralWidget(Splitter);

    // The polls of the timers never run while a command is busy: they would talk to a converter
    // that the command has open (or free one under it).
    auto poll = [this](QTimer* timer, void (TwinMain::*handler)()) {
        connect(timer, &QTimer::timeout, this, [this, handler] {
            if (!Busy)
                RunCommand([&] { (this->*handler)(); });
        });
    };
    TestBenchTimer = new QTimer(this);
    TestBenchTimer->setObjectName(QStringLiteral("TestBenchTimer"));
    TestBenchTimer->setInterval(TestBenchIntervalMs);
    poll(TestBenchTimer, &TwinMain::TestBenchTimerTimer);
}

void TwinMain::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    StatusPanel0 = PlainTextLabel(QString(), bar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(400);
    StatusPanel1 = new TStatusProgressPanel(bar);
    StatusPanel2 = PlainTextLabel(QString(), bar);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    StatusPanel2->setFixedWidth(50);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1);
    bar->addWidget(StatusPanel2, 1);
}

void TwinMain::FollowExpandedNodes()
{
    // The model expands a node wherever it adds one (a converter, a DALI-2 gateway's folders, a
    // meter, lamp or group) and marks it; the view opens every marked node, also those that come
    // in already marked with their parent (a loaded project's converters, a pasted gateway).
    const int expandedRole = TProjectTreeNode::ExpandedRole;
    connect(ProjectTree, &QAbstractItemModel::dataChanged, this,
            [this, expandedRole](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (!roles.isEmpty() && !roles.contains(expandedRole))
                    return;
                for (int row = first.row(); row <= last.row(); ++row)
                    ShowExpandedNodes(first.siblingAtRow(row), false);
            });
    connect(ProjectTree, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        for (int row = first; row <= last; ++row)
            ShowExpandedNodes(ProjectTree->index(row, 0, parent), true);
    });
    // New and a loaded project replace the converters in one reset, after which the view has
    // forgotten what it showed open.
    connect(ProjectTree, &QAbstractItemModel::modelReset, this, [this] { ShowExpandedNodes(ProjectTree->index(0, 0), true); });
    // What the user opens or closes by hand is what the node shows from then on: a node closed
    // by hand opens again when the model next expands it (a new lamp in a closed folder).
    const auto keep = [this](const QModelIndex& index, bool expanded) {
        if (index.model() == ProjectTree)
            ProjectTree->setData(index, expanded, expandedRole);
    };
    connect(ProjectTreeView, &QTreeView::expanded, this, [keep](const QModelIndex& index) { keep(index, true); });
    connect(ProjectTreeView, &QTreeView::collapsed, this, [keep](const QModelIndex& index) { keep(index, false); });
    ShowExpandedNodes(ProjectTree->index(0, 0), true);
}

void TwinMain::ShowExpandedNodes(const QModelIndex& index, bool withChildren)
{
    if (!index.isValid() || index.model() != ProjectTreeView->model())
        return;
    if (index.data(TProjectTreeNode::ExpandedRole).toBool())
        ProjectTreeView->expand(index);
    if (withChildren)
        for (int row = 0; row < ProjectTree->rowCount(index); ++row)
            ShowExpandedNodes(ProjectTree->index(row, 0, index), true);
}

void TwinMain::RegisterPage(QWidget* page, void (TwinMain::*filler)())
{
    Fillers.insert(page, filler);
}

void TwinMain::BuildProjectPage()
{
    // The page scrolls: with the older build's port-scan explanation it is taller than a
    // 1280x800 screen leaves the window.
    auto* scroll = new QScrollArea(MainPage);
    scroll->setObjectName(QStringLiteral("tsProject"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    tsProject = scroll;
    auto* inner = new QWidget(scroll);
    auto* layout = new QVBoxLayout(inner);
    ProjectPageContent = new QVBoxLayout;
    layout->addLayout(ProjectPageContent);

    auto* nameRow = new QFormLayout;
    txtProjectName = new QLineEdit(tsProject);
    txtProjectName->setObjectName(QStringLiteral("txtProjectName"));
    nameRow->addRow(QStringLiteral("Project name:"), txtProjectName);
    ProjectPageContent->addLayout(nameRow);
    connect(txtProjectName, &QLineEdit::returnPressed, this, [this] { RunCommand([this] { txtProjectNameExit(); }); });
    cbLoadLastPrj = new QCheckBox(QStringLiteral("Load last project"), tsProject);
    cbLoadLastPrj->setObjectName(QStringLiteral("cbLoadLastPrj"));
    ProjectPageContent->addWidget(cbLoadLastPrj);
    // The user's tick is recorded at once (the whole file, as at its other writes): the page
    // refills from the file whenever it is shown, after New and Open too. The older build keeps
    // no last project: it has no such box.
    connect(cbLoadLastPrj, &QCheckBox::clicked, this, [this] { RunCommand([this] { SaveCommunicationSettings(); }); });
    cbLoadLastPrj->setVisible(Edition().HasCommunicationIni);
    BuildScanSettings(ProjectPageContent);

    auto* buttons = new QHBoxLayout;
    Button15 = new QPushButton(QStringLiteral("About"), tsProject);
    Button15->setObjectName(QStringLiteral("Button15"));
    connect(Button15, &QPushButton::clicked, this, [this] { RunCommand([this] { Button15Click(); }); });
    btnSupport = new QPushButton(actSupport->text(), tsProject);
    btnSupport->setObjectName(QStringLiteral("btnSupport"));
    btnSupport->setStatusTip(actSupport->statusTip());
    connect(btnSupport, &QPushButton::clicked, actSupport, &QAction::trigger);
    connect(actSupport, &QAction::changed, btnSupport, [this] { btnSupport->setEnabled(actSupport->isEnabled()); });
    buttons->addWidget(Button15);
    buttons->addWidget(btnSupport);
    buttons->addStretch(1);
    ProjectPageContent->addLayout(buttons);
    layout->addStretch(1);
    scroll->setWidget(inner);

    MainPage->addWidget(tsProject);
    RegisterPage(tsProject, &TwinMain::tsProjectShow);
}

void TwinMain::FillLists()
{
    cmbDevice->addItems(DeviceItems());
    cmbUnit->addItems(UnitItems());
    cmbBaudrate->addItems(BaudrateItems());
    cmbParity->addItems(ParityItems());
    cmbStops->addItems(StopItems());
}
void TwinMain::ApplyCommandLine(const QStringList& arguments)
{
    const TCommandLine line = ParseCommandLine(arguments, Edition().HasEthRegsSwitch);
    TestBenchTimer->setInterval(line.TestBenchInterval);
    if (Edition().HasEthRegsSwitch)
        EthRegsPerRequest = line.EthRegs;
}

void TwinMain::LoadLastProject()
{
    const TCommunicationIni ini;
    const bool load = ini.LoadLastProject();
    if (load) {
        const QString file = ini.ProjectFile();
        if (!file.isEmpty()) {
            // A project that cannot be read must not keep the program from starting: the user
            // sees why, the log keeps it, and the program goes on with an empty project.
            try {
                OpenProjectFile(file);
            } catch (const std::exception& e) {
                Logging->LogError(nullptr, e);
                ShowUnhandledError(e);
            }
        }
    }
    cbLoadLastPrj->setChecked(load);
}

void TwinMain::ApplyWindowState(int state)
{
    if (state == 1)
        setWindowState(Qt::WindowMinimized);
    else if (state == 2)
        setWindowState(Qt::WindowMaximized);
    else
        setWindowState(Qt::WindowNoState);
}

int TwinMain::CurrentWindowState() const
{
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

// ---- shell services ---------------------------------------------------------------------------

void TwinMain::ShowStatus(TBaseConverter*, const QString& text, int progress)
{
    const int tag = std::clamp(progress, 0, 1000);
    StatusPanel1->SetStatus(text, tag);
    StatusPanel1->repaint();
    emit StatusShown(text, tag);
    QCoreApplication::processEvents();
}

QString TwinMain::StatusText() const { return StatusPanel1->GetText(); }
int TwinMain::StatusProgress() const { return StatusPanel1->GetTag(); }

void TwinMain::SetBusy(bool busy)
{
    if (busy) {
        // A second entry keeps the control of the first: the containers are disabled by now, so
        // the focus has already left it.
        if (!Busy)
            BusySavedControl = QApplication::focusWidget();
        MainPage->setEnabled(false);
        panelProject->setEnabled(false);
        Splitter->handle(1)->setEnabled(false);
        // Shortcuts too: no command may free a converter that the running one uses.
        CommandGroup->setEnabled(false);
        if (!Busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        Busy = true;
    } else {
        MainPage->setEnabled(true);
        panelProject->setEnabled(true);
        Splitter->handle(1)->setEnabled(true);
        CommandGroup->setEnabled(true);
        if (Busy)
            QApplication::restoreOverrideCursor();
        Busy = false;
        if (BusySavedControl)
            BusySavedControl->setFocus();
    }
}

void TwinMain::UpdateCaption(const QString& name)
{
    setWindowTitle(LoadResString(STitel) + QStringLiteral(" V") + VersionInfo().GetFileVersionText()
                   + QStringLiteral(" - [") + name + QLatin1Char(']'));
}

void TwinMain::OpenProjectFile(const QString& fileName)
{
    StopPageMonitors();
    // The file is read into a tree of its own and replaces the open project only when it was read
    // whole: a file that fails leaves the open project, its file name and caption as they were.
    const QString previousFile = ProjectTree->FileName;
    const auto restore = [&] {
        ProjectTree->SetFileName(previousFile);
        UpdateCaption(previousFile.isEmpty() ? LoadResString(SUnnamed) : previousFile);
        ShowProjectCaption();
    };
    ProjectTree->SetFileName(fileName);
    bool loaded = false;
    try {
        loaded = ProjectTree->LoadFromFile();
    } catch (...) {
        restore();
        SaveCommunicationSettings();
        throw;
    }
    if (loaded) {
        UpdateCaption(fileName);
        ShowPage(tsProject);
    } else {
        restore();
    }
    SaveCommunicationSettings();
}

void TwinMain::RunCommand(const std::function<void()>& command)
{
    // A command run inside another (a timer or an exit handler while a box is up) ends before the
    // one it runs in: only the outermost end says the work is over.
    ++CommandDepth;
    bool failed = true;
    try {
        command();
        failed = false;
    } catch (const std::exception& e) {
        ShowStatus(nullptr, QString(), 0);
        ShowUnhandledError(e);
    } catch (...) {
        ShowStatus(nullptr, QString(), 0);
        ShowUnhandledError(QString());
    }
    --CommandDepth;
    // However the command ended, the bar no longer says a device is being connected: a failed
    // open (which reaches the handler) or a command that reported nothing after its open.
    if (!failed && CommandDepth == 0 && StatusText() == QLatin1String(ConnectingStatusText))
        ShowStatus(nullptr, QString(), 0);
}

void TwinMain::ShowPage(QWidget* page)
{
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (stack && stack->currentWidget() != page)
        stack->setCurrentWidget(page);
    ++FillRuns[page];
    if (auto* familyPage = qobject_cast<TFamilyPage*>(page))
        familyPage->Fill();
    else if (auto filler = Fillers.value(page))
        (this->*filler)();
    // A page that scrolls opens at its top-left for another node: the position it was left at
    // belongs to the node it showed before (the foot of a long page, or room that the new
    // node's page does not even have). Shown again for the same node it stays where it was.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(page)) {
        const QPersistentModelIndex node(ProjectTree->indexFromItem(ProjectTree->Selected()));
        if (PageNodes.value(page) != node) {
            PageNodes.insert(page, node);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
        }
    }
}

TConverterFamilyPage* TwinMain::FamilyPage(TPageKind kind)
{
    const auto at = size_t(kind);
    if (at == 0 || at >= FamilyPages.size())
        return nullptr;
    if (!FamilyPages[at]) {
        // The stack keeps the order of the kinds, whichever page comes first.
        int index = 0;
        for (size_t k = 1; k < at; ++k)
            index += FamilyPages[k] ? 1 : 0;
        EnsureConverterPage();
        FamilyPages[at] = CreateFamilyPage(kind, *this, ConverterPage);
        AdoptPage(FamilyPages[at], ConverterPage, index);
    }
    return FamilyPages[at];
}

TConverterFamilyPage* TwinMain::BuiltFamilyPage(TPageKind kind) const
{
    const auto at = size_t(kind);
    return at < FamilyPages.size() ? FamilyPages[at] : nullptr;
}

TFamilyPage* TwinMain::NodePage(TNodePageKind kind)
{
    const auto at = size_t(kind);
    if (at >= NodePages.size())
        return nullptr;
    if (!NodePages[at]) {
        NodePages[at] = CreateNodePage(kind, *this, MainPage);
        AdoptPage(NodePages[at], MainPage, -1);
    }
    return NodePages[at];
}

TFamilyPage* TwinMain::ModuleFolderPage(int folderIndex)
{
    if (folderIndex < 0 || folderIndex >= ModuleFolderPageCount)
        return nullptr;
    // A build without the module has no page: asking again costs nothing.
    TFamilyPage*& page = ModuleFolderPages[size_t(folderIndex)];
    if (!page) {
        page = CreateModuleFolderPage(folderIndex, *this, MainPage);
        AdoptPage(page, MainPage, -1);
    }
    return page;
}

void TwinMain::AdoptPage(TFamilyPage* page, QStackedWidget* stack, int index)
{
    if (!page)
        return;
    stack->insertWidget(index < 0 ? stack->count() : index, page);
    InstallPageHelp(*this, *page);
}

void TwinMain::StopPageMonitors()
{
    for (TConverterFamilyPage* page : FamilyPages)
        if (page)
            page->StopMonitor();
}

// ---- the window as the pages see it -----------------------------------------------------------

TBaseConverter* TwinMain::SelectedConverter() { return ProjectTree->GetSelectedConverter(); }

TTreeNode* TwinMain::SelectedNode() { return ProjectTree->Selected(); }

TConverterFamilyPage* TwinMain::FamilyPageOf(const TBaseConverter& converter)
{
    return FamilyPage(PageKindOf(converter.GetTypeCode()));
}

void TwinMain::ShowUnitAddress(int address)
{
    EnsureConverterPage();
    if (address < cmbUnit->count())
        cmbUnit->setCurrentIndex(address);
}

TPageLog* TwinMain::Log() { return Logging; }

void TwinMain::RegisterCommand(QAction* action)
{
    CommandGroup->addAction(action);
    CommandActions << action;
    connect(action, &QAction::triggered, this, &TwinMain::TakeOverPendingEdit);
    // A page may go before the window: its commands leave the list with it.
    connect(action, &QObject::destroyed, this, [this, action] { CommandActions.removeOne(action); });
}

// ---- selection, renaming ----------------------------------------------------------------------

void TwinMain::ProjectTreeChanging(const QModelIndex& selected, const QModelIndex& next)
{
    if (!selected.isValid() || selected == next)
        return;
    auto* node = static_cast<TProjectTreeNode*>(ProjectTree->itemFromIndex(selected));
    if (node && node->Level() >= 1 && actConverterTest->isChecked())
        actConverterTest->trigger();
}

void TwinMain::ShowClipboardCommands()
{
    actCopy->setEnabled(ProjectTree->IsConverterSelected());
    actPaste->setEnabled(ProjectTree->CanPaste());
}

void TwinMain::ShowProjectCaption() { txtProjectName->setText(ProjectTree->Caption); }

void TwinMain::ProjectTreeChange(const QModelIndex& current)
{
    ShowClipboardCommands();
    if (!current.isValid())
        return;
    auto* node = static_cast<TProjectTreeNode*>(ProjectTree->itemFromIndex(current));
    if (!node)
        return;
    const int level = node->Level();
    if (level == 0) {
        StopPageMonitors();
        ShowPage(tsProject);
        return;
    }
    if (level == 1) {
        ShowPage(EnsureConverterPage());
        return;
    }
    if (!SelectedConverter())
        return;
    // A module's "Inputs" and "Outputs" folders show the module's own pages, by their place.
    if (node->Kind() == TItemKind::ModuleFolder) {
        if (TFamilyPage* page = ModuleFolderPage(node->Index()))
            ShowPage(page);
        return;
    }
    // The node's kind decides its page; a DALI-2 gateway's folders show the gateway itself, with
    // Add for a new lamp or device and nothing to remove.
    switch (ItemKindPage(node->Kind())) {
    case TMainPage::MBusMeter:
        ShowPage(NodePage(TNodePageKind::MBusMeter));
        break;
    case TMainPage::DaliLamp:
        ShowPage(NodePage(TNodePageKind::DaliLamp));
        break;
    case TMainPage::DaliDevice:
        ShowPage(NodePage(TNodePageKind::DaliDevice));
        break;
    case TMainPage::EibGroup:
        ShowPage(NodePage(TNodePageKind::EibGroup));
        break;
    case TMainPage::Converter:
        ShowPage(EnsureConverterPage());
        actAddToProject->setEnabled(true);
        actRemoveFromProject->setEnabled(false);
        break;
    default:
        break;
    }
}

void TwinMain::ChangeNodeNameOnExit(QLineEdit* sender)
{
    TProjectTreeNode* node = ProjectTree->Selected();
    // A command moved to the project node (New, Open) and so hid the field's page, which moved
    // the focus: what was typed was taken over before the command ran, and nothing is named now.
    if (!node || node->Level() == 0)
        return;
    TBaseConverter* converter = SelectedConverter();
    if (!converter)
        return;
    // Per kind: the log tag, the name that stands (the log keeps it) and how a new one is set.
    struct TRename {
        const char* Tag;
        QString Standing;
        std::function<void(const QString&)> Set;
    };
    std::optional<TRename> rename;
    switch (node->Kind()) {
    case TItemKind::Converter:
        rename = TRename{"Changing device name", converter->GetName(), [converter](const QString& t) { converter->SetName(t); }};
        break;
    case TItemKind::MBusMeter:
        if (auto* meter = NodeObject<TMBusMeter>(node))
            rename = TRename{"Changing m-bus meter name", meter->Caption, [meter](const QString& t) { meter->SetName(t); }};
        break;
    case TItemKind::KnxGroup:
        if (auto* group = NodeObject<TEibGroup>(node))
            rename = TRename{"Changing knx group name", group->Caption, [group](const QString& t) { group->SetCaption(t); }};
        break;
    case TItemKind::DaliLamp:
    case TItemKind::Dali10Lamp:
        if (auto* lamp = NodeObject<TDaliLamp>(node))
            rename = TRename{"Changing dali lamp name", lamp->caption, [lamp](const QString& t) { lamp->SetCaption(t); }};
        break;
    case TItemKind::Dali20Device:
        if (auto* device = NodeObject<TDaliDevice>(node))
            rename = TRename{"Changing dali lamp name", device->caption, [device](const QString& t) { device->SetCaption(t); }};
        break;
    default:
        break;
    }
    if (!rename || ShowsOnlyTheStartOf(*sender, rename->Standing))
        return;
    const QString text = EntryName(sender);
    // No item goes without a name: an emptied edit shows the one that stands.
    if (text.isEmpty()) {
        sender->setText(rename->Standing);
        return;
    }
    Logging->LogText(converter, QLatin1String(rename->Tag), rename->Standing);
    rename->Set(text);
}

bool ShowsOnlyTheStartOf(const QLineEdit& edit, const QString& name)
{
    const QString text = edit.text();
    return !edit.isModified() && !text.isEmpty() && text.size() < name.size() && name.startsWith(text);
}

// ---- window events ----------------------------------------------------------------------------

bool TwinMain::event(QEvent* event)
{
    // Hints go to panel 0, not over the whole bar.
    if (event->type() == QEvent::StatusTip) {
        StatusPanel0->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    const bool handled = QMainWindow::event(event);
    // The window has painted itself: the serial ports are listed on a thread of their own, so
    // that the user sees and uses the window while the system is asked for its ports.
    if (event->type() == QEvent::UpdateRequest && ComPortListPending)
        StartComPortListing();
    // The first frame comes from the window's first exposure (a paint of the window) or, where the
    // platform paints on request, from an update request.
    if ((event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) && !FirstPaintSeen) {
        FirstPaintSeen = true;
        for (std::function<void()>& job : std::exchange(AfterFirstPaintJobs, {}))
            QTimer::singleShot(0, this, std::move(job));
    }
    return handled;
}

void TwinMain::AfterFirstPaint(std::function<void()> job)
{
    if (FirstPaintSeen)
        QTimer::singleShot(0, this, std::move(job));
    else
        AfterFirstPaintJobs.push_back(std::move(job));
}

void TwinMain::ConnectComboHandler(QComboBox* combo)
{
    // Only a change the user makes runs the handler; the fillers set items silently.
    connect(combo, &QComboBox::activated, this, [this, combo] { RunCommand([&] { ConverterComboChange(combo); }); });
}

// ---- about, support, timers, pages of other units ---------------------------------------------

void TwinMain::Button15Click()
{
    TwinStartup about(this);
    winStartup = &about;
    about.ProgressBar->setMaximum(100);
    about.ProgressBar->setVisible(false);
    about.btnClose->setVisible(true);
    about.exec();
    winStartup = nullptr;
}

QString TwinMain::SupportMailAddress()
{
    TRegistry registry;
    if (!registry.OpenKey(RegistryKey, false))
        return DefaultSupportMail;
    const QString address = registry.ReadString(QStringLiteral("SupportMail"), DefaultSupportMail);
    registry.CloseKey();
    return address.trimmed().isEmpty() ? DefaultSupportMail : address.trimmed();
}

void TwinMain::actSupportExecute()
{
    ShowStatus(nullptr, QString(), 0);
    OpenMailAddress(SupportMailAddress());
}

void TwinMain::SetProjectActions(bool addEnabled, bool removeEnabled)
{
    actAddToProject->setEnabled(addEnabled);
    actRemoveFromProject->setEnabled(removeEnabled);
}

void TwinMain::BindTestBench(TfrmTestBench* frame)
{
    if (!frame)
        return;
    frame->SetConverter(SelectedConverter());
    frame->SetupValueGrid();
}
