// The project, add-model and device commands end to end in an offscreen main window.

#include "app/Addmodel.h"
#include "app/Commsettings.h"
#include "app/Logging.h"
#include "app/Main.h"
#include "app/Mainflags.h"
#include "catalogue/Modelcatalogue.h"
#include "app/Project.h"
#include "app/Projectpage.h"
#include "catalogue/Reconst.h"
#include "comm/Baseconverter.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"
#include "platform/Edition.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "mbus/Mbusconverter.h"
#include "support/ReadProject.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/ScarceResources.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"
#include "support/Pastetext.h"
#include "support/LayoutCheck.h"
#include "support/Screenshots.h"
#include "comm/ui/Useraction.h"
#include "support/ProgramRun.h"
#include "support/StandInOpener.h"
#include "app/Projectreport.h"
#include "app/Projectreportpreview.h"
#include "platform/ui/Plainlabel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <functional>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeView>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <set>

namespace {

class MainWindowCommands : public TWindowInTemporaryDir {
protected:
    TProjectTree& Tree() { return *Window->ProjectTree; }
    int LogMark() const { return int(Window->Logging->Lines().size()); }
    // The texts of the log lines since the mark, after "{main} - " or "{device n} - ".
    QStringList LogSince(int mark) const
    {
        QStringList texts;
        const QStringList& lines = Window->Logging->Lines();
        for (int i = mark; i < lines.size(); ++i)
            texts << lines[i].mid(lines[i].indexOf(QStringLiteral("} - ")) + 4);
        return texts;
    }
    QAction* MenuItem(const char* name) const
    {
        Window->EnsureAddModelMenu();
        for (QAction* action : Window->AddModelActions)
            if (action->objectName() == QLatin1String(name))
                return action;
        return nullptr;
    }
    TBaseConverter* Add(const char* itemName)
    {
        QAction* action = MenuItem(itemName);
        if (!action)
            return nullptr;
        action->trigger();
        return Tree().GetConverter(Tree().GetConverterCount() - 1);
    }
    void Select(TTreeNode* node) { Tree().Select(node); }
    QString IniText() const
    {
        QFile file(Dir.filePath(CommunicationIniName));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TScriptedDialogs Dialogs;
};

// ---- new, open, save, save as ----------------------------------------------------------------

TEST_F(MainWindowCommands, NewProjectAsksFirst)
{
    Add("actAddMBusModbus");
    Window->ShowStatus(nullptr, "old text", 500);
    Dialogs.Answer(TMsgResult::No);
    Window->actNewProject->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    const TMessageBoxRequest& box = Dialogs.Boxes[0];
    EXPECT_EQ(box.Caption, "NEW PROJECT");
    EXPECT_EQ(box.Text, "Do you really want to create a new empty project and to discharge the current project with "
                        "all maybe unsaved contents ?");
    EXPECT_EQ(box.Icon, TMsgIcon::Warning);
    EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(box.DefaultButton, TMsgResult::No);
    EXPECT_EQ(Tree().GetConverterCount(), 1);
    EXPECT_EQ(Window->StatusText(), "old text");

    const int mark = LogMark();
    Dialogs.Answer(TMsgResult::Yes);
    Window->actNewProject->trigger();
    EXPECT_EQ(Tree().GetConverterCount(), 0);
    ASSERT_FALSE(LogSince(mark).isEmpty());
    EXPECT_EQ(LogSince(mark).first(), "new project");
    EXPECT_TRUE(LogSince(mark).contains("Deleting device"));
    EXPECT_TRUE(Window->windowTitle().endsWith(" - [Unnamed]")) << Window->windowTitle().toStdString();
    EXPECT_EQ(Window->StatusText(), "");
}

TEST_F(MainWindowCommands, SaveOpenAndSaveAsWithARealFile)
{
    Add("TULKMBUS2ETH2");
    Add("TULKDALISIO1");
    Window->txtProjectName->setText("Hall B");
    Window->txtProjectNameExit();

    // Save on a new project asks for the file; the extension is added.
    const QString base = Dir.filePath("hall");
    Dialogs.ChooseFile(base);
    Window->actSaveProject->trigger();
    ASSERT_EQ(Dialogs.FileDialogs.size(), 1u);
    const TFileDialogRequest& save = Dialogs.FileDialogs[0];
    EXPECT_EQ(save.Kind, TFileDialogKind::Save);
    EXPECT_EQ(save.Title, "Projekt speichern");
    EXPECT_EQ(save.Filter, "Brimlet Project|*.bpj");
    EXPECT_EQ(save.DefaultExt, "bpj");
    EXPECT_TRUE(save.OverwritePrompt);
    const QString path = base + ".bpj";
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(Tree().HasFile);
    EXPECT_TRUE(Window->windowTitle().endsWith(" - [" + path + "]"));

    // A second save writes without asking.
    Add("actAddKnxAscii");
    Window->actSaveProject->trigger();
    EXPECT_EQ(Dialogs.FileDialogs.size(), 1u);

    // Save as always asks, and a cancelled dialog changes nothing.
    int mark = LogMark();
    Window->actProjectSaveAs->trigger();
    EXPECT_EQ(Dialogs.FileDialogs.size(), 2u);
    EXPECT_EQ(Tree().FileName, path);
    EXPECT_EQ(LogSince(mark), QStringList{"Save project as"});
    const QString copy = Dir.filePath("copy.bpj");
    Dialogs.ChooseFile(copy);
    Window->actProjectSaveAs->trigger();
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(Tree().FileName, copy);

    // Open: a cancelled dialog leaves the project; a chosen file replaces it.
    Dialogs.Answer(TMsgResult::Yes);
    Window->actNewProject->trigger();
    ASSERT_EQ(Tree().GetConverterCount(), 0);
    Window->actOpenProject->trigger();
    EXPECT_EQ(Dialogs.FileDialogs.back().Kind, TFileDialogKind::Open);
    EXPECT_EQ(Dialogs.FileDialogs.back().Title, "Projekt öffnen");
    EXPECT_EQ(Dialogs.FileDialogs.back().Filter, "Brimlet Project|*.bpj");
    EXPECT_TRUE(Dialogs.FileDialogs.back().FileMustExist);
    EXPECT_EQ(Tree().GetConverterCount(), 0);
    Dialogs.ChooseFile(path);
    Window->actOpenProject->trigger();
    ASSERT_EQ(Tree().GetConverterCount(), 3);
    EXPECT_EQ(Tree().GetConverter(0)->GetTypeCode(), 122);
    EXPECT_EQ(Tree().GetConverter(1)->GetTypeCode(), 127);
    EXPECT_EQ(Tree().GetConverter(2)->GetTypeCode(), 11);
    EXPECT_EQ(Tree().Caption, "Hall B");
    EXPECT_TRUE(Window->windowTitle().endsWith(" - [" + path + "]"));
    // Opening records the project in the communication settings file.
    EXPECT_TRUE(IniText().contains("PRJFILE=" + path + "\r\n")) << IniText().toStdString();
}

TEST_F(MainWindowCommands, AFileThatFailsToOpenLeavesTheOpenProjectAsItWas)
{
    Add("TULKMBUS2ETH2");
    Add("TULKDALISIO1");
    const QString path = Dir.filePath("good.bpj");
    Dialogs.ChooseFile(path);
    Window->actSaveProject->trigger();
    ASSERT_TRUE(QFile::exists(path));

    struct Row {
        const char* What;
        QByteArray Bytes;
    };
    const Row rows[] = {
        {"not XML", "this is no project"},
        {"wrong root", "<?xml version=\"1.0\"?><meters caption=\"x\"/>"},
        {"bad converter", "<?xml version=\"1.0\"?><project caption=\"x\"><converter type=\"0\" "
                          "typename=\"TULK-MBUS-MODBUS\" unit=\"one\"/></project>"},
    };
    for (const Row& row : rows) {
        const QString broken = Dir.filePath("broken.bpj");
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.Bytes);
        file.close();
        Dialogs.ChooseFile(broken);
        Window->actOpenProject->trigger();
        EXPECT_EQ(Tree().GetConverterCount(), 2) << row.What;
        EXPECT_EQ(Tree().FileName, path) << row.What;
        EXPECT_TRUE(Window->windowTitle().endsWith(" - [" + path + "]")) << row.What;
    }
    // Every failure was said in a box.
    EXPECT_EQ(Dialogs.Boxes.size(), 3u);
}

// A save on a full disk once replaced a small project file by an empty one and said nothing.
class MainWindowFullDisk : public MainWindowCommands, public ::testing::WithParamInterface<TDiskKind> {};

TEST_P(MainWindowFullDisk, SaveSaysTheDiskIsFullAndKeepsTheFile)
{
    TFullDisk disk(GetParam());
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why().toStdString();
    Add("TULKMBUS2ETH2");
    const QString path = disk.Folder() + "/hall.bpj";
    Dialogs.ChooseFile(path);
    Window->actSaveProject->trigger();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    ASSERT_FALSE(saved.isEmpty());

    Add("TULKDALISIO1");
    ASSERT_TRUE(disk.MakeFull());
    const int mark = LogMark();
    Window->actSaveProject->trigger();

    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(path)) << Dialogs.Boxes[0].Text.toStdString();
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains("the disk is full")) << Dialogs.Boxes[0].Text.toStdString();
    EXPECT_EQ(LogSince(mark), QStringList{"Saving project: " + path});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    EXPECT_EQ(disk.Files(), QStringList{"hall.bpj"});
}

INSTANTIATE_TEST_SUITE_P(Disks, MainWindowFullDisk, ::testing::Values(TDiskKind::SmallDisk, TDiskKind::Injected),
                         DiskKindName);

TEST_F(MainWindowCommands, LastProjectIsOpenedAtStartWhenTheFileAsksForIt)
{
    Add("actAddDaliModbus");
    const QString path = Dir.filePath("last.bpj");
    Dialogs.ChooseFile(path);
    Window->actSaveProject->trigger();
    Window->cbLoadLastPrj->setChecked(true);
    Window.reset(); // shut-down writes the whole file
    EXPECT_TRUE(IniText().contains("LOADLASTPRJ=1\r\nPRJFILE=" + path + "\r\n")) << IniText().toStdString();

    Window = std::make_unique<TwinMain>(QStringList{});
    ASSERT_EQ(Tree().GetConverterCount(), 1);
    EXPECT_EQ(Tree().GetConverter(0)->GetTypeCode(), 2);
    EXPECT_TRUE(Window->cbLoadLastPrj->isChecked());
    // The tree shows the project's converter, not only its collapsed root.
    EXPECT_TRUE(Window->ProjectTreeView->isExpanded(Tree().indexFromItem(Tree().Root())));
}

// ---- add-model menu -----------------------------------------------------------------------------

TEST_F(MainWindowCommands, AddModelMenuFollowsTheTable)
{
    const QList<QAction*> submenus = Window->EnsureAddModelMenu()->actions();
    ASSERT_EQ(submenus.size(), 8);
    const char* captions[] = {"MBUS modules...",    "DALI modules...",    "DMX modules...",   "KNX modules...",
                              "ENOCEAN modules...", "Slim IO modules...", "Big IO modules...", "Smart meters..."};
    int items = 0;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(submenus[i]->text(), captions[i]);
        ASSERT_TRUE(submenus[i]->menu());
        for (QAction* action : submenus[i]->menu()->actions())
            items += action->isSeparator() ? 0 : 1;
    }
    EXPECT_EQ(items, 115);
    EXPECT_EQ(MenuItem("TULKMBUS2SIO1"), submenus[0]->menu()->actions().first());
    EXPECT_FALSE(MenuItem("actAddKnxModbus")->isVisible());
    EXPECT_FALSE(MenuItem("actAddKnxAscii")->isVisible());
    EXPECT_EQ(MenuItem("actAddMBusTModbus")->statusTip(), "Adds a new TULK-MBUST-MODBUS converter for 2 meters");
    EXPECT_EQ(MenuItem("TULKKNXMBMASTER")->toolTip(), "Adds a new TULK-KNX-MODBUS MASTER device");
    EXPECT_EQ(MenuItem("add2RTDETH")->statusTip(),
              "Adds a new TULK-2RTD-ETH converter for  up to two PT or NI temperature sensors");
    EXPECT_EQ(MenuItem("TULK2RISIO1")->statusTip(), "");
}

// The menu pops up only on the project node: it is built then, once.
TEST_F(MainWindowCommands, AddModelMenuIsBuiltWhenFirstNeeded)
{
    EXPECT_EQ(Window->MenuAddConverter, nullptr);
    EXPECT_TRUE(Window->AddModelActions.isEmpty());
    Select(Tree().Root());
    Window->actAddToProject->trigger();
    ASSERT_NE(Window->MenuAddConverter, nullptr);
    EXPECT_TRUE(Window->MenuAddConverter->isVisible());
    Window->MenuAddConverter->hide();
    const qsizetype items = Window->AddModelActions.size();
    EXPECT_GE(items, 115);
    Window->actAddToProject->trigger();
    Window->MenuAddConverter->hide();
    EXPECT_EQ(Window->EnsureAddModelMenu(), Window->MenuAddConverter);
    EXPECT_EQ(Window->AddModelActions.size(), items);
    EXPECT_EQ(Window->findChildren<QMenu*>("MenuAddConverter").size(), 1);
}

TEST_F(MainWindowCommands, EveryMenuItemAddsItsModel)
{
    int count = 0;
    for (const TAddModelItem& item : AddModelItems()) {
        SCOPED_TRACE(item.Name);
        Window->ShowStatus(nullptr, "old", 10);
        const int mark = LogMark();
        TBaseConverter* converter = Add(item.Name);
        ASSERT_TRUE(converter);
        ++count;
        ASSERT_EQ(Tree().GetConverterCount(), count);
        EXPECT_EQ(converter->GetTypeCode(), item.TypeCode);
        EXPECT_EQ(Tree().GetSelectedConverter(), converter);
        EXPECT_EQ(Tree().Selected()->Level(), 1);
        EXPECT_EQ(converter->GetTreeNode()->Index(), count - 1);
        ASSERT_FALSE(LogSince(mark).isEmpty());
        EXPECT_EQ(LogSince(mark).first(), AddModelLogText(item));
        EXPECT_EQ(Window->StatusText(), "");
        const QString model = ModelCatalogue::ModelName(item.TypeCode);
        if (item.SetsTitle) {
            if (auto* knx = dynamic_cast<TKNXConverter*>(converter))
                EXPECT_EQ(knx->Title, model);
            else if (auto* master = dynamic_cast<TKNXMBMASTERConverter*>(converter))
                EXPECT_EQ(master->Title, model);
            else if (auto* enocean = dynamic_cast<TENOCEANConverter*>(converter))
                EXPECT_EQ(enocean->Title, model);
            else
                ADD_FAILURE() << "a title for a family without one";
        }
    }
    EXPECT_EQ(count, 115);
}

TEST_F(MainWindowCommands, SameCaptionsInDifferentBlocksAddDifferentModels)
{
    const struct {
        const char* Item;
        int TypeCode;
        const char* Device;
        const char* Ip;
        const char* Log;
    } cases[] = {
        {"TULKMBUS2ETH2", 122, "MB/TCP", "192.168.0.210", "Adding a TULK-MBUS2-ETH to project"},
        {"TULK4LEDSIO1", 249, nullptr, nullptr, "Adding a TULK-4LED-SIO to project"},
        {"TULK4LEDMODBUS1", 39, nullptr, nullptr, "Adding a TULK-4LED-SIO to project"},
        {"TULKKNXETH2", 112, "MB/TCP", "192.168.0.220", "Adding a TULK-KNX-ETH to project"},
        {"TULKKNXETH1", 66, "MB/TCP", "192.168.0.220", "Adding a TULK-KNX-ETH old to project"},
        {"add2RTDETH", 71, "MB/TCP", "192.168.0.50", "Adding a TULK-2RTD-ETH to project"},
        {"TULK2RTDETH2", 89, "MB/TCP", "192.168.0.50", "Adding a TULK-2RTD-ETH to project"},
        {"TULK16DI8ROMODBUS1", 37, nullptr, nullptr, "Adding a TULK-16DI8RO-SIO(old) to project"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        const int mark = LogMark();
        TBaseConverter* converter = Add(c.Item);
        ASSERT_TRUE(converter);
        EXPECT_EQ(converter->GetTypeCode(), c.TypeCode);
        if (c.Device) {
            EXPECT_EQ(converter->GetDevice(), c.Device);
            EXPECT_EQ(converter->GetIp(), c.Ip);
        }
        EXPECT_EQ(LogSince(mark).first(), c.Log);
    }
}

// The older build has no class for the newer models and keeps no communication settings file.
TEST(MainWindowOlderBuild, OffersOnlyItsModelsAndWritesNoSettingsFile)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        TScopedEdition older(Edition2020());
        TScriptedDialogs dialogs;
        TwinMain window(QStringList{});
        window.EnsureAddModelMenu();
        int visible = 0;
        for (QAction* action : window.AddModelActions) {
            const TAddModelItem* item = FindAddModelItem(action->objectName());
            ASSERT_TRUE(item);
            EXPECT_EQ(action->isVisible(), !item->Hidden && item->TypeCode <= Edition2020().LastTypeCode)
                << item->Name;
            visible += action->isVisible() ? 1 : 0;
        }
        EXPECT_GT(visible, 0);
        window.findChild<QPushButton*>("ScanBIGIOs")->click();
        EXPECT_EQ(window.BaudrateList->count(), 15);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(CommunicationIniName)));
    QDir::setCurrent(previous);
}

// A submenu is shown only with an item to choose in it: the older build has no smart meters, and
// its menu ends with Big IO modules and the hidden 12-input/8-relay entry.
TEST(MainWindowAddMenu, NoEmptySubmenuInEitherBuild)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    for (const TEditionProfile* profile : {&Edition2025(), &Edition2020()}) {
        TScopedEdition edition(*profile);
        TScriptedDialogs dialogs;
        TwinMain window(QStringList{});
        QStringList shown;
        for (QAction* entry : window.EnsureAddModelMenu()->actions()) {
            if (!entry->isVisible())
                continue;
            shown << entry->text();
            if (!entry->menu())
                continue;
            const QList<QAction*> items = entry->menu()->actions();
            EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                                    [](const QAction* item) { return item->isVisible() && !item->isSeparator(); }))
                << profile->ProgramName << ": " << entry->text().toStdString() << " opens empty";
        }
        const bool current = profile == &Edition2025();
        EXPECT_EQ(shown.last(), current ? "Smart meters..." : "Big IO modules...") << profile->ProgramName;
        EXPECT_EQ(shown.size(), current ? 8 : 7) << profile->ProgramName;
    }
    QDir::setCurrent(previous);
}

// ---- add, remove, copy, paste -------------------------------------------------------------------

TEST_F(MainWindowCommands, AddByTheSelectedNode)
{
    // Root: only the popup menu.
    Select(Tree().Root());
    Window->actAddToProject->trigger();
    EXPECT_TRUE(Window->MenuAddConverter->isVisible());
    Window->MenuAddConverter->hide();
    EXPECT_EQ(Tree().GetConverterCount(), 0);

    auto* mbus = dynamic_cast<TMBusConverter*>(Add("actAddMBusModbus"));
    ASSERT_TRUE(mbus);
    int mark = LogMark();
    Window->actAddToProject->trigger();
    Window->actAddToProject->trigger();
    ASSERT_EQ(mbus->Meters.Count(), 2);
    EXPECT_EQ(mbus->GetTreeNode()->Count(), 2);
    EXPECT_EQ(LogSince(mark), (QStringList{"Adding new m-bus meter", "Adding new m-bus meter"}));
    // A meter selected: nothing.
    Select(mbus->GetTreeNode()->Item(0));
    Window->actAddToProject->trigger();
    EXPECT_EQ(mbus->Meters.Count(), 2);

    // The DALI gateway's page disables Add; the handler runs here as the enabled command would.
    auto* dali = dynamic_cast<TDaliConverter*>(Add("actAddDaliModbus"));
    ASSERT_TRUE(dali);
    Window->actAddToProjectExecute();
    Window->actAddToProjectExecute();
    ASSERT_EQ(dali->lamps->Count(), 2);
    EXPECT_EQ(dali->lamps->GetLamp(1)->short_address, 0);
    EXPECT_EQ(dali->lamps->GetLamp(1)->caption, "Lamp 1");

    auto* gateway = dynamic_cast<TDaliConverter*>(Add("TULKDALISIO1"));
    ASSERT_TRUE(gateway);
    TTreeNode* lampsFolder = gateway->GetTreeNode()->Item(0);
    TTreeNode* devicesFolder = gateway->GetTreeNode()->Item(1);
    Select(lampsFolder);
    mark = LogMark();
    Window->actAddToProject->trigger();
    Window->actAddToProject->trigger();
    ASSERT_EQ(gateway->lamps->Count(), 2);
    EXPECT_EQ(gateway->lamps->GetLamp(0)->short_address, 0);
    EXPECT_EQ(gateway->lamps->GetLamp(1)->short_address, 1);
    EXPECT_EQ(lampsFolder->Count(), 2);
    Select(devicesFolder);
    Window->actAddToProject->trigger();
    EXPECT_EQ(gateway->devices->Count(), 1);
    EXPECT_EQ(devicesFolder->Count(), 1);
    EXPECT_EQ(LogSince(mark), (QStringList{"Adding new dali lamp", "Adding new dali lamp", "Adding new dali 2.0 device"}));

    auto* eib = dynamic_cast<TEibConverter*>(Add("actAddKnxModbus"));
    ASSERT_TRUE(eib);
    Window->actAddToProject->trigger();
    EXPECT_EQ(eib->Groups.Count(), 1);
}

// Adding or pasting items changes a value grid's rows: the grid is laid out again at once,
// although the selection (and so the page) stays where it was.
TEST_F(MainWindowCommands, AddAndPasteLayOutTheValueGridAgain)
{
    TfrmTestBench& mbusBench = *Window->FamilyPage(TPageKind::MBus)->TestBench();
    auto* mbus = dynamic_cast<TMBusConverter*>(Add("actAddMBusModbus"));
    ASSERT_TRUE(mbus);
    ASSERT_EQ(mbusBench.GetConverter(), mbus);
    const QString stale = QStringLiteral("stale");
    mbusBench.Grid().SetCell(4, 0, stale);
    Window->actAddToProject->trigger();
    EXPECT_EQ(mbusBench.Grid().Cell(4, 0), LoadResString(SCurrentValue));

    // A meter on the clipboard, pasted into the M-Bus converter.
    Select(mbus->GetTreeNode()->Item(0));
    ASSERT_TRUE(Tree().Copy());
    Select(mbus->GetTreeNode());
    mbusBench.Grid().SetCell(4, 0, stale);
    Window->actPaste->trigger();
    ASSERT_EQ(mbus->Meters.Count(), 2);
    EXPECT_EQ(mbusBench.Grid().Cell(4, 0), LoadResString(SCurrentValue));
    // With a DALI converter selected the M-Bus grid is left alone.
    TBaseConverter* dali = Add("actAddDaliModbus");
    ASSERT_TRUE(dali);
    mbusBench.Grid().SetCell(4, 0, stale);
    Window->actPasteExecute();
    EXPECT_EQ(mbusBench.Grid().Cell(4, 0), stale);

    auto* eib = dynamic_cast<TEibConverter*>(Add("actAddKnxModbus"));
    ASSERT_TRUE(eib);
    ASSERT_EQ(Window->FamilyPage(TPageKind::Eib)->TestBench()->GetConverter(), eib);
    Window->FamilyPage(TPageKind::Eib)->TestBench()->Grid().SetCell(4, 0, stale);
    Window->actAddToProject->trigger();
    ASSERT_EQ(eib->Groups.Count(), 1);
    EXPECT_EQ(Window->FamilyPage(TPageKind::Eib)->TestBench()->Grid().Cell(4, 0), LoadResString(SCurrentValue));

    // The M-Bus converter the M-Bus grid was last bound to leaves the project; pasting a group
    // into the EIB gateway must not lay out a grid of the gone converter.
    Select(mbus->GetTreeNode());
    Dialogs.Answer(TMsgResult::Yes);
    Window->actRemoveFromProjectExecute();
    Select(eib->GetTreeNode()->Item(0));
    ASSERT_TRUE(Tree().Copy());
    Select(eib->GetTreeNode());
    mbusBench.Grid().SetCell(4, 0, stale);
    Window->actPaste->trigger();
    EXPECT_EQ(eib->Groups.Count(), 2);
    EXPECT_EQ(mbusBench.Grid().Cell(4, 0), stale);
}

TEST_F(MainWindowCommands, RemoveAsksAndAnswersAreScripted)
{
    // Which pages enable the remove command is the family pages' business: the handler runs here
    // as the enabled command would run it.
    auto* mbus = dynamic_cast<TMBusConverter*>(Add("actAddMBusModbus"));
    Window->actAddToProject->trigger();
    Window->actAddToProject->trigger();
    auto* gateway = dynamic_cast<TDaliConverter*>(Add("TULKDALIETH1"));
    Select(gateway->GetTreeNode()->Item(1));
    Window->actAddToProject->trigger();
    Add("TULK2S0ETH1");
    ASSERT_EQ(Tree().GetConverterCount(), 3);

    // The second meter: No keeps it, Yes removes it and logs its index.
    Select(mbus->GetTreeNode()->Item(1));
    Dialogs.Answer(TMsgResult::No);
    Window->actRemoveFromProjectExecute();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Do you really want to delete this MBUS meter ?");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "REMOVE M-BUS METER");
    EXPECT_EQ(Dialogs.Boxes[0].DefaultButton, TMsgResult::No);
    EXPECT_EQ(mbus->Meters.Count(), 2);
    int mark = LogMark();
    Dialogs.Answer(TMsgResult::Yes);
    Window->actRemoveFromProjectExecute();
    EXPECT_EQ(mbus->Meters.Count(), 1);
    EXPECT_EQ(mbus->GetTreeNode()->Count(), 1);
    EXPECT_EQ(LogSince(mark).first(), "Removing m-bus meter: 1");

    // A DALI-2 folder is not removed and asks nothing; a DALI-2 device is.
    Select(gateway->GetTreeNode()->Item(1));
    Window->actRemoveFromProjectExecute();
    EXPECT_EQ(Dialogs.Boxes.size(), 2u);
    Select(gateway->GetTreeNode()->Item(1)->Item(0));
    Dialogs.Answer(TMsgResult::Yes);
    Window->actRemoveFromProjectExecute();
    ASSERT_EQ(Dialogs.Boxes.size(), 3u);
    EXPECT_EQ(Dialogs.Boxes[2].Text, "Do you really want to delete this DALI 2.0 device ?");
    EXPECT_EQ(gateway->devices->Count(), 0);

    // Converters: the question of the model; No keeps, Yes removes.
    Select(Tree().GetConverter(2)->GetTreeNode());
    Dialogs.Answer(TMsgResult::No);
    Window->actRemoveFromProjectExecute();
    EXPECT_EQ(Dialogs.Boxes.back().Caption, "REMOVE 2S0 CONVERTER");
    EXPECT_EQ(Tree().GetConverterCount(), 3);
    Select(mbus->GetTreeNode());
    Dialogs.Answer(TMsgResult::Yes);
    mark = LogMark();
    Window->actRemoveFromProjectExecute();
    EXPECT_EQ(Dialogs.Boxes.back().Caption, "REMOVE M-BUS CONVERTER");
    EXPECT_EQ(Dialogs.Boxes.back().Text, "Do you really want to delete this MBUS converter ?");
    EXPECT_EQ(Tree().GetConverterCount(), 2);
    EXPECT_TRUE(LogSince(mark).contains("Deleting device"));

    // The root: nothing.
    Select(Tree().Root());
    const size_t boxes = Dialogs.Boxes.size();
    Window->actRemoveFromProjectExecute();
    EXPECT_EQ(Dialogs.Boxes.size(), boxes);
    EXPECT_EQ(Tree().GetConverterCount(), 2);
}

// After a removal the node whose page shows is the tree's current node and the one highlighted,
// so that the next command (Ctrl+D at once) acts on what the user sees.
TEST_F(MainWindowCommands, AfterRemovalThePageShownIsTheSelectedNode)
{
    auto* mbus = dynamic_cast<TMBusConverter*>(Add("actAddMBusModbus"));
    mbus->SetName("Meters");
    Window->actAddToProject->trigger();
    Window->actAddToProject->trigger();
    TBaseConverter* dali = Add("actAddDaliModbus");
    dali->SetName("Lights");
    TBaseConverter* relay = Add("TULK2S0ETH1");
    relay->SetName("Pulses");
    ASSERT_EQ(Tree().GetConverterCount(), 3);

    // What the tree has current, what it highlights, and the page on show must be one node.
    const auto expectShownAndSelected = [&](TTreeNode* node, QWidget* page, const QString& name) {
        const QModelIndex index = Tree().indexFromItem(static_cast<TProjectTreeNode*>(node));
        EXPECT_EQ(Tree().Selected(), node);
        EXPECT_EQ(Window->ProjectTreeView->currentIndex(), index);
        EXPECT_EQ(Window->ProjectTreeView->selectionModel()->selectedIndexes(), QModelIndexList{index});
        EXPECT_EQ(Window->MainPage->currentWidget(), page);
        if (!name.isEmpty()) {
            EXPECT_EQ(Window->txtConvName->text(), name);
        }
    };

    // Ctrl+D with the answer given to its question.
    const auto removeSelected = [&](TMsgResult answer) {
        Dialogs.Answer(answer);
        Window->actRemoveFromProject->trigger();
    };

    // A meter: the meter that takes its place, on the meter page.
    Select(mbus->GetTreeNode()->Item(0));
    QWidget* meterPage = Window->MainPage->currentWidget();
    removeSelected(TMsgResult::Yes);
    ASSERT_EQ(mbus->Meters.Count(), 1);
    expectShownAndSelected(mbus->GetTreeNode()->Item(0), meterPage, QString());

    // The middle converter: its neighbour above, and Ctrl+D at once asks about that one.
    Select(dali->GetTreeNode());
    removeSelected(TMsgResult::Yes);
    ASSERT_EQ(Tree().GetConverterCount(), 2);
    expectShownAndSelected(mbus->GetTreeNode(), Window->tsConverter, "Meters");
    removeSelected(TMsgResult::No);
    EXPECT_EQ(Dialogs.Boxes.back().Caption, "REMOVE M-BUS CONVERTER");
    EXPECT_EQ(Tree().GetConverterCount(), 2);

    // The first converter: the one below.
    removeSelected(TMsgResult::Yes);
    ASSERT_EQ(Tree().GetConverterCount(), 1);
    expectShownAndSelected(relay->GetTreeNode(), Window->tsConverter, "Pulses");

    // The only converter: the project.
    removeSelected(TMsgResult::Yes);
    ASSERT_EQ(Tree().GetConverterCount(), 0);
    expectShownAndSelected(Tree().Root(), Window->tsProject, QString());
}

TEST_F(MainWindowCommands, EachPageSetsWhatTheProjectToolBarMayDo)
{
    auto* mbus = dynamic_cast<TMBusConverter*>(Add("actAddMBusModbus"));
    Window->actAddToProject->trigger();
    Add("TULK2S0ETH1");
    ASSERT_EQ(Tree().GetConverterCount(), 2);

    struct Row {
        const char* What;
        TTreeNode* Node;
        bool Add;
        bool Remove;
    };
    // The project page first: it disables Remove, and the next page must enable it again.
    const Row rows[] = {
        {"project", Tree().Root(), true, false},
        {"M-Bus gateway", mbus->GetTreeNode(), true, true},
        {"M-Bus meter", mbus->GetTreeNode()->Item(0), false, true},
        {"project again", Tree().Root(), true, false},
        {"I/O module", Tree().GetConverter(1)->GetTreeNode(), false, true},
    };
    for (const Row& row : rows) {
        Select(row.Node);
        QCoreApplication::processEvents();
        EXPECT_EQ(Window->actAddToProject->isEnabled(), row.Add) << row.What;
        EXPECT_EQ(Window->actRemoveFromProject->isEnabled(), row.Remove) << row.What;
    }

    // Remove reached through the enabled action, as the user reaches it.
    Dialogs.Answer(TMsgResult::Yes);
    Window->actRemoveFromProject->trigger();
    EXPECT_EQ(Tree().GetConverterCount(), 1);
}

TEST_F(MainWindowCommands, CopyAndPasteAConverter)
{
    TBaseConverter* original = Add("TULK1ROSIO1");
    original->SetName("Pump relay");
    Window->ShowStatus(nullptr, "old", 5);
    Window->actCopy->trigger();
    EXPECT_EQ(Window->StatusText(), "");
    // Paste is enabled by the next change of the selection.
    EXPECT_FALSE(Window->actPaste->isEnabled());
    Select(Tree().Root());
    ASSERT_TRUE(Window->actPaste->isEnabled());
    Window->actPaste->trigger();
    ASSERT_EQ(Tree().GetConverterCount(), 2);
    TBaseConverter* copy = Tree().GetConverter(1);
    EXPECT_EQ(copy->GetTypeCode(), 94);
    EXPECT_EQ(copy->GetName(), "Pump relay");
}

TEST_F(MainWindowCommands, ProjectNameIsTakenWhenTheFieldIsLeft)
{
    Window->txtProjectName->setText("Plant 7");
    Window->txtProjectNameExit();
    EXPECT_EQ(Tree().Caption, "Plant 7");
    EXPECT_EQ(Tree().Root()->Text(), "Plant 7");
    Window->txtProjectName->clear();
    Window->txtProjectNameExit();
    EXPECT_EQ(Tree().Caption, "Plant 7");
    EXPECT_EQ(Window->txtProjectName->maxLength(), 255);
}

// ---- what the tree view shows expanded ------------------------------------------------------------

// The window of either build right after its start, shown at its opening size. What is looked at
// is the tree view, not the nodes' marks.
class TreeViewOfABuild : public MainWindowCommands, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (OlderBuild())
            Older = std::make_unique<TScopedEdition>(Edition2020());
        ASSERT_NO_FATAL_FAILURE(MainWindowCommands::SetUp());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    void TearDown() override
    {
        MainWindowCommands::TearDown();
        Older.reset();
    }
    bool OlderBuild() const { return GetParam(); }
    QModelIndex IndexOf(TTreeNode* node) { return Tree().indexFromItem(TProjectTree::NodeOf(node)); }
    bool ShownExpanded(TTreeNode* node) { return Window->ProjectTreeView->isExpanded(IndexOf(node)); }
    // The node's line is on the view: every node above it is open and the line lies in the viewport.
    bool OnView(TTreeNode* node)
    {
        QTreeView* view = Window->ProjectTreeView;
        const QRect line = view->visualRect(IndexOf(node));
        return line.isValid() && view->viewport()->rect().contains(line.center());
    }
    // The user closes the selected node with the Left key.
    void CloseByHand(TTreeNode* node)
    {
        Select(node);
        QTest::keyClick(Window->ProjectTreeView, Qt::Key_Left);
    }
    // Every node below `node` is shown open exactly when the project marks it so; returns how
    // many are open.
    int ExpectShownAsMarked(TTreeNode* node)
    {
        int open = 0;
        for (int i = 0; i < node->Count(); ++i) {
            TTreeNode* child = node->Item(i);
            EXPECT_EQ(ShownExpanded(child), child->Expanded()) << child->Text().toStdString();
            open += (child->Expanded() ? 1 : 0) + ExpectShownAsMarked(child);
        }
        return open;
    }

    std::unique_ptr<TScopedEdition> Older;
};

std::string BuildName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Brimlet2020" : "Brimlet2025"; }

// Opened right after the start, a project shows its converters, and each converter with meters,
// groups or lamps (a DALI-2 gateway: its folders, and the lamp folder with lamps) shows them.
TEST_P(TreeViewOfABuild, AProjectOpenedAfterTheStartShowsWhatItExpands)
{
    const QString path = Dir.filePath("plant.bpj");
    {
        TProjectTree project;
        project.Logging = nullptr;
        auto* mbus = dynamic_cast<TMBusConverter*>(project.AddDevice(0));
        mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
        project.AddDevice(1);
        auto* eib = dynamic_cast<TEibConverter*>(project.AddDevice(5));
        eib->Groups.AddGroup(eib->GetTreeNode());
        auto* dali = dynamic_cast<TDaliConverter*>(project.AddDevice(2));
        dali->lamps->Add(dali->LampParentNode(), 4);
        if (!OlderBuild()) {
            auto* gateway = dynamic_cast<TDaliConverter*>(project.AddDevice(128));
            gateway->lamps->Add(gateway->LampParentNode(), 7);
            project.AddDevice(128);
        }
        project.SetFileName(path);
        ASSERT_TRUE(project.SaveToFile());
    }
    ASSERT_FALSE(ShownExpanded(Tree().Root()));
    Dialogs.ChooseFile(path);
    Window->actOpenProject->trigger();
    ASSERT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Text.toStdString();
    ASSERT_EQ(Tree().GetConverterCount(), OlderBuild() ? 4 : 6);
    QCoreApplication::processEvents();

    EXPECT_TRUE(ShownExpanded(Tree().Root()));
    const int open = ExpectShownAsMarked(Tree().Root());
    EXPECT_EQ(open, OlderBuild() ? 3 : 6);
    // The meter, the group and the older gateway's lamp are on the view; the gateway without
    // meters stays closed.
    for (int c : {0, 2, 3}) {
        TTreeNode* converter = Tree().GetConverter(c)->GetTreeNode();
        EXPECT_TRUE(ShownExpanded(converter)) << c;
        EXPECT_TRUE(OnView(converter->Item(0))) << c;
    }
    EXPECT_FALSE(ShownExpanded(Tree().GetConverter(1)->GetTreeNode()));
    if (OlderBuild())
        return;
    for (int c : {4, 5}) {
        TTreeNode* gateway = Tree().GetConverter(c)->GetTreeNode();
        ASSERT_EQ(gateway->Count(), 2);
        EXPECT_TRUE(ShownExpanded(gateway)) << c;
        EXPECT_TRUE(OnView(gateway->Item(0))) << c;
        EXPECT_TRUE(OnView(gateway->Item(1))) << c;
    }
    TTreeNode* lamps = Tree().GetConverter(4)->GetTreeNode()->Item(0);
    EXPECT_TRUE(ShownExpanded(lamps));
    EXPECT_TRUE(OnView(lamps->Item(0)));
}

// Adding a converter shows it (a DALI-2 gateway with its two folders); adding a meter, group,
// lamp or DALI-2 device through Add opens its parent, also after the user closed the parent by
// hand; a closed node stays closed while other nodes change.
TEST_P(TreeViewOfABuild, WhatAnAddExpandsIsShownOpen)
{
    auto* mbus = dynamic_cast<TMBusConverter*>(Add("actAddMBusModbus"));
    ASSERT_TRUE(mbus);
    EXPECT_TRUE(ShownExpanded(Tree().Root()));
    EXPECT_TRUE(OnView(mbus->GetTreeNode()));
    Window->actAddToProject->trigger();
    ASSERT_EQ(mbus->Meters.Count(), 1);
    EXPECT_TRUE(ShownExpanded(mbus->GetTreeNode()));
    EXPECT_TRUE(OnView(mbus->GetTreeNode()->Item(0)));

    CloseByHand(mbus->GetTreeNode());
    ASSERT_FALSE(ShownExpanded(mbus->GetTreeNode()));
    auto* eib = dynamic_cast<TEibConverter*>(Add("actAddKnxModbus"));
    ASSERT_TRUE(eib);
    Window->actAddToProject->trigger();
    ASSERT_EQ(eib->Groups.Count(), 1);
    EXPECT_TRUE(ShownExpanded(eib->GetTreeNode()));
    EXPECT_TRUE(OnView(eib->GetTreeNode()->Item(0)));
    EXPECT_FALSE(ShownExpanded(mbus->GetTreeNode()));
    Select(mbus->GetTreeNode());
    Window->actAddToProject->trigger();
    ASSERT_EQ(mbus->Meters.Count(), 2);
    EXPECT_TRUE(ShownExpanded(mbus->GetTreeNode()));
    EXPECT_TRUE(OnView(mbus->GetTreeNode()->Item(1)));

    if (OlderBuild()) {
        // The 12-input/8-relay module comes with its two folders on show.
        TBaseConverter* module = Add("actAddZorva12DI8RO");
        ASSERT_TRUE(module);
        ASSERT_EQ(module->GetTreeNode()->Count(), 2);
        EXPECT_TRUE(ShownExpanded(module->GetTreeNode()));
        EXPECT_TRUE(OnView(module->GetTreeNode()->Item(1)));
        return;
    }
    auto* gateway = dynamic_cast<TDaliConverter*>(Add("TULKDALIETH1"));
    ASSERT_TRUE(gateway);
    ASSERT_EQ(gateway->GetTypeCode(), 128);
    TTreeNode* lamps = gateway->GetTreeNode()->Item(0);
    TTreeNode* devices = gateway->GetTreeNode()->Item(1);
    EXPECT_TRUE(ShownExpanded(gateway->GetTreeNode()));
    EXPECT_TRUE(OnView(lamps));
    EXPECT_TRUE(OnView(devices));
    Select(lamps);
    Window->actAddToProject->trigger();
    Select(devices);
    Window->actAddToProject->trigger();
    ASSERT_EQ(lamps->Count(), 1);
    ASSERT_EQ(devices->Count(), 1);
    EXPECT_TRUE(ShownExpanded(lamps));
    EXPECT_TRUE(ShownExpanded(devices));
    EXPECT_TRUE(OnView(lamps->Item(0)));
    EXPECT_TRUE(OnView(devices->Item(0)));
    CloseByHand(lamps);
    ASSERT_FALSE(ShownExpanded(lamps));
    Select(devices);
    Window->actAddToProject->trigger();
    EXPECT_FALSE(ShownExpanded(lamps));
    Select(lamps);
    Window->actAddToProject->trigger();
    EXPECT_TRUE(ShownExpanded(lamps));
    EXPECT_TRUE(OnView(lamps->Item(1)));

    // A pasted gateway comes with its folders and lamps on show.
    Select(gateway->GetTreeNode());
    Window->actCopy->trigger();
    Select(Tree().Root());
    Window->actPaste->trigger();
    TBaseConverter* pasted = Tree().GetConverter(Tree().GetConverterCount() - 1);
    ASSERT_NE(pasted, gateway);
    TTreeNode* pastedLamps = pasted->GetTreeNode()->Item(0);
    ASSERT_EQ(pastedLamps->Count(), 2);
    EXPECT_TRUE(ShownExpanded(pasted->GetTreeNode()));
    EXPECT_TRUE(ShownExpanded(pastedLamps));
    EXPECT_TRUE(OnView(pastedLamps->Item(1)));
}

// The nodes of an opened project are the tree's like any other: what is added below them, at
// any depth, comes on show.
TEST_P(TreeViewOfABuild, WhatIsAddedToAnOpenedProjectIsShown)
{
    const QString path = Dir.filePath("plant.bpj");
    {
        TProjectTree project;
        project.Logging = nullptr;
        auto* mbus = dynamic_cast<TMBusConverter*>(project.AddDevice(0));
        mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
        if (!OlderBuild()) {
            auto* gateway = dynamic_cast<TDaliConverter*>(project.AddDevice(128));
            gateway->lamps->Add(gateway->LampParentNode(), 7);
        }
        project.SetFileName(path);
        ASSERT_TRUE(project.SaveToFile());
    }
    Dialogs.ChooseFile(path);
    Window->actOpenProject->trigger();
    ASSERT_EQ(Tree().GetConverterCount(), OlderBuild() ? 1 : 2);
    TTreeNode* mbus = Tree().GetConverter(0)->GetTreeNode();
    Select(mbus);
    Window->actAddToProject->trigger();
    ASSERT_EQ(mbus->Count(), 2);
    EXPECT_TRUE(OnView(mbus->Item(1)));
    if (OlderBuild())
        return;
    TTreeNode* lamps = Tree().GetConverter(1)->GetTreeNode()->Item(0);
    ASSERT_EQ(lamps->Count(), 1);
    Select(lamps);
    Window->actAddToProject->trigger();
    ASSERT_EQ(lamps->Count(), 2);
    EXPECT_TRUE(ShownExpanded(lamps));
    EXPECT_TRUE(OnView(lamps->Item(1)));
}

// New leaves the root alone on the view, current, with the project page; a converter added after
// it is on show. Every row is one height, as high as a row with an image needs.
TEST_P(TreeViewOfABuild, NewLeavesTheRootAloneAndWhatIsAddedAfterIsShown)
{
    auto* mbus = dynamic_cast<TMBusConverter*>(Add("actAddMBusModbus"));
    ASSERT_TRUE(mbus);
    Window->actAddToProject->trigger();
    ASSERT_EQ(mbus->Meters.Count(), 1);
    ASSERT_TRUE(Add("actAddKnxModbus"));
    QTreeView* view = Window->ProjectTreeView;
    QCoreApplication::processEvents();
    const int image = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    const int height = view->visualRect(IndexOf(Tree().Root())).height();
    EXPECT_GE(height, std::max(image, view->fontMetrics().height()));
    for (TTreeNode* node : {mbus->GetTreeNode(), mbus->GetTreeNode()->Item(0)})
        EXPECT_EQ(view->visualRect(IndexOf(node)).height(), height) << node->Text().toStdString();

    Select(mbus->GetTreeNode()->Item(0));
    ASSERT_NE(Window->MainPage->currentWidget(), Window->tsProject);
    Dialogs.Answer(TMsgResult::Yes);
    Window->actNewProject->trigger();
    QCoreApplication::processEvents();
    const QModelIndex root = IndexOf(Tree().Root());
    EXPECT_TRUE(OnView(Tree().Root()));
    EXPECT_FALSE(view->indexBelow(root).isValid()) << "only the root is on the view";
    EXPECT_EQ(view->currentIndex(), root);
    EXPECT_EQ(Window->MainPage->currentWidget(), Window->tsProject);

    TBaseConverter* added = Add("actAddKnxModbus");
    ASSERT_TRUE(added);
    EXPECT_TRUE(ShownExpanded(Tree().Root()));
    EXPECT_TRUE(OnView(added->GetTreeNode()));
    EXPECT_EQ(view->indexBelow(root), IndexOf(added->GetTreeNode()));
}

// A name with a line break or a C1 control (U+0085, U+009B), pasted into its name field or read
// from a file, shows on one line in the tree, each such character a blank (never a box), and every
// row keeps the height of a row with plain names; no row needs more height than it is given, so
// nothing of a name is cut. For the project, a converter, a meter, a DALI lamp, a DALI-2 device and
// an EIB group.
TEST_P(TreeViewOfABuild, ANameWithALineBreakShowsOnOneLineInRowsOfOneHeight)
{
    QTreeView* view = Window->ProjectTreeView;
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    auto* mbus = dynamic_cast<TMBusConverter*>(Tree().AddDevice(9));
    ASSERT_TRUE(mbus);
    mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
    auto* dali = dynamic_cast<TDaliConverter*>(Tree().AddDevice(OlderBuild() ? 2 : 127));
    ASSERT_TRUE(dali);
    dali->lamps->Add(dali->LampParentNode(), 4);
    if (!OlderBuild())
        dali->devices->Add(dali->DeviceParentNode(), 6);
    auto* eib = dynamic_cast<TEibConverter*>(Tree().AddDevice(5));
    ASSERT_TRUE(eib);
    eib->Groups.AddGroup(eib->GetTreeNode());
    QCoreApplication::processEvents();
    const int height = view->visualRect(IndexOf(Tree().Root())).height();
    ASSERT_GT(height, 0);

    // The nodes by their place in the project, so that they are found again after Open.
    const auto converter = [this](int index) { return Tree().GetConverter(index)->GetTreeNode(); };
    const bool older = OlderBuild();
    const QString lineSeparator(QChar(0x2028)), paragraphSeparator(QChar(0x2029));
    // C1 controls: the next line (NEL) and the control sequence introducer.
    const QString nextLine(QChar(0x85)), csi(QChar(0x9B));
    struct TNamed {
        const char* What;
        bool Here;
        std::function<TTreeNode*()> Node;
        const char* Edit;
        QString Name;
        QString Shown;
    };
    const TNamed named[] = {
        {"project", true, [this] { return Tree().Root(); }, "txtProjectName", "Plant\nHall B", "Plant Hall B"},
        {"converter", true, [=] { return converter(0); }, "txtConvName", "Boiler\r\nroom", "Boiler  room"},
        {"meter", true, [=] { return converter(0)->Item(0); }, "txtMeterName", "Heat\rmeter", "Heat meter"},
        {"DALI lamp", true, [=] { return older ? converter(1)->Item(0) : converter(1)->Item(0)->Item(0); },
         "txtDaliLampName", "Kitchen" + nextLine + "First floor", "Kitchen First floor"},
        {"DALI-2 device", !older, [=] { return converter(1)->Item(1)->Item(0); }, "txtDALI20DeviceName",
         "Hall" + lineSeparator + "sensor", "Hall sensor"},
        {"EIB group", true, [=] { return converter(2)->Item(0); }, "txtEibGroupName",
         "Lights" + paragraphSeparator + "floor" + csi + "2", "Lights floor 2"},
    };
    const auto expectOneLine = [&](const char* when) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        for (const TNamed& item : named) {
            if (!item.Here)
                continue;
            // A converter's node adds its model to the name; each line break is one blank.
            const QString shown = view->model()->data(IndexOf(item.Node())).toString();
            EXPECT_TRUE(item.Node()->Text().startsWith(item.Name)) << item.What;
            EXPECT_TRUE(shown.startsWith(item.Shown)) << item.What << ": " << shown.toStdString();
            EXPECT_EQ(shown.size(), item.Node()->Text().size()) << item.What;
        }
        int rows = 0;
        for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index), ++rows) {
            const std::string text = index.data().toString().toStdString();
            EXPECT_EQ(view->visualRect(index).height(), height) << text;
            EXPECT_LE(view->sizeHintForIndex(index).height(), height) << text;
        }
        EXPECT_EQ(rows, older ? 7 : 10);
    };

    // The user pastes each name into its field and leaves the field.
    for (const TNamed& item : named) {
        if (!item.Here)
            continue;
        SCOPED_TRACE(item.What);
        Select(item.Node());
        auto* edit = Window->findChild<QLineEdit*>(QLatin1String(item.Edit));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        ASSERT_NO_FATAL_FAILURE(PasteInto(edit, item.Name));
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_FALSE(edit->hasFocus());
    }
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    const QString program = QLatin1String(older ? "Brimlet2020" : "Brimlet2025");
    shots.Take(*Window, program + "-tree-names-pasted");
    expectOneLine("pasted");

    // Saved, and read back from the file after New.
    const QString path = Dir.filePath("lines.bpj");
    Dialogs.ChooseFile(path);
    Window->actSaveProject->trigger();
    Dialogs.Answer(TMsgResult::Yes);
    Window->actNewProject->trigger();
    ASSERT_EQ(Tree().GetConverterCount(), 0);
    Dialogs.ChooseFile(path);
    Window->actOpenProject->trigger();
    ASSERT_EQ(Tree().GetConverterCount(), 3);
    for (const TMessageBoxRequest& box : Dialogs.Boxes)
        EXPECT_EQ(box.Caption, "NEW PROJECT") << box.Text.toStdString();
    shots.Take(*Window, program + "-tree-names-opened");
    expectOneLine("read from the file");
}

// A project caption of a million characters and a converter named with five million, read from a
// file: the tree shows each by its start and an ellipsis in a row as high as any other, and is
// handed no more than that, while the project keeps both whole. The name fields show the start of
// their names; left without typing, they leave the names whole, and so does the file saved then.
TEST_P(TreeViewOfABuild, AVeryLongNameShowsCutInTheTreeAndStaysWholeInTheProject)
{
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    const QString caption = QStringLiteral("Plant ") + QString(1'000'000, u'P');
    const QString name = QStringLiteral("Boiler ") + QString(5'000'000, u'N');
    const QString path = Dir.filePath("long.bpj");
    {
        TProjectTree project;
        project.Logging = nullptr;
        project.SetCaption(caption);
        project.AddDevice(9)->SetName(name);
        project.AddDevice(9)->SetName(QStringLiteral("Pump"));
        project.SetFileName(path);
        ASSERT_TRUE(project.SaveToFile());
    }
    Dialogs.ChooseFile(path);
    Window->actOpenProject->trigger();
    ASSERT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Text.toStdString();
    ASSERT_EQ(Tree().GetConverterCount(), 2);
    TBaseConverter* converter = Tree().GetConverter(0);
    QTreeView* view = Window->ProjectTreeView;
    QCoreApplication::processEvents();
    const int height = view->visualRect(IndexOf(Tree().GetConverter(1)->GetTreeNode())).height();
    ASSERT_GT(height, 0);

    const struct {
        const char* What;
        TTreeNode* Node;
        const QString& Name;
        QLineEdit* TwinMain::*Edit;
        std::function<QString()> Held;   // the name the project holds
    } named[] = {
        {"project", Tree().Root(), caption, &TwinMain::txtProjectName, [this] { return Tree().Caption; }},
        {"converter", converter->GetTreeNode(), name, &TwinMain::txtConvName, [converter] { return converter->GetName(); }},
    };
    for (const auto& item : named) {
        SCOPED_TRACE(item.What);
        ASSERT_TRUE(item.Held() == item.Name) << item.Held().size();
        const QModelIndex index = IndexOf(item.Node);
        const QString shown = view->model()->data(index).toString();
        EXPECT_EQ(shown.size(), ShownTextLength + 1);
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.right(8).toStdString();
        EXPECT_TRUE(item.Name.startsWith(shown.chopped(1)));
        EXPECT_TRUE(item.Node->Text().startsWith(item.Name)) << "the tree's node keeps the name whole";
        EXPECT_EQ(view->visualRect(index).height(), height);
        EXPECT_LE(view->sizeHintForIndex(index).height(), height);

        Select(item.Node);
        QLineEdit* edit = Window.get()->*item.Edit;
        EXPECT_FALSE(edit->text().isEmpty());
        EXPECT_TRUE(item.Name.startsWith(edit->text())) << edit->text().size();
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_FALSE(edit->hasFocus());
        EXPECT_TRUE(item.Held() == item.Name) << "left untyped: " << item.Held().size() << " characters";
    }
    Select(converter->GetTreeNode());
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    shots.Take(*Window, QLatin1String(OlderBuild() ? "Brimlet2020" : "Brimlet2025") + QStringLiteral("-tree-long-name"));

    // Saved over the file it came from, and read back.
    Window->actSaveProject->trigger();
    ASSERT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Text.toStdString();
    const std::unique_ptr<TProjectTree> saved = ReadProject(path);
    ASSERT_EQ(saved->GetConverterCount(), 2);
    EXPECT_TRUE(saved->Caption == caption) << saved->Caption.size();
    EXPECT_TRUE(saved->GetConverter(0)->GetName() == name) << saved->GetConverter(0)->GetName().size();
}

// A Save or a Save as to a folder that does not exist says why, and the project keeps the file it
// had: the title names it, the next Save (Ctrl+S) writes it without asking, and the program, when
// closed, records it as the last project (in the current build's settings file). A new project
// keeps having none: the next Save asks again.
TEST_P(TreeViewOfABuild, AFailedSaveLeavesTheProjectWithTheFileItHad)
{
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    const QString nowhere = Dir.filePath("no/such/folder/plant.bpj");
    const QString path = Dir.filePath("plant.bpj");
    ASSERT_TRUE(Add("actAddMBusModbus"));
    const auto expectRefused = [&](size_t boxes) {
        ASSERT_EQ(Dialogs.Boxes.size(), boxes);
        EXPECT_EQ(Dialogs.Boxes.back().Icon, TMsgIcon::Error);
        EXPECT_TRUE(Dialogs.Boxes.back().Text.contains(nowhere)) << Dialogs.Boxes.back().Text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath("no")));
    };

    // A new project: Save asks for a file, and a file that fails does not become the project's.
    Dialogs.ChooseFile(nowhere);
    Window->actSaveProject->trigger();
    ASSERT_NO_FATAL_FAILURE(expectRefused(1));
    EXPECT_FALSE(Tree().HasFile);
    EXPECT_EQ(Tree().FileName, "");
    EXPECT_TRUE(Window->windowTitle().endsWith(" - [Unnamed]")) << Window->windowTitle().toStdString();
    Dialogs.ChooseFile(path);
    Window->actSaveProject->trigger();
    EXPECT_EQ(Dialogs.FileDialogs.size(), 2u) << "the next Save asks again";
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_EQ(Tree().FileName, path);

    // Save as to the missing folder, with a converter more than the file holds.
    ASSERT_TRUE(Add("actAddKnxModbus"));
    Dialogs.ChooseFile(nowhere);
    Window->actProjectSaveAs->trigger();
    ASSERT_NO_FATAL_FAILURE(expectRefused(2));
    EXPECT_TRUE(Tree().HasFile);
    EXPECT_EQ(Tree().FileName, path);
    EXPECT_TRUE(Window->windowTitle().endsWith(" - [" + path + "]")) << Window->windowTitle().toStdString();
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    shots.Take(*Window, QLatin1String(OlderBuild() ? "Brimlet2020" : "Brimlet2025") + QStringLiteral("-save-as-refused"));
    ASSERT_EQ(ReadProject(path)->GetConverterCount(), 1);

    // Ctrl+S writes the file that was open, without asking.
    const size_t asked = Dialogs.FileDialogs.size();
    QTest::keyClick(Window->ProjectTreeView, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Dialogs.FileDialogs.size(), asked);
    EXPECT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(ReadProject(path)->GetConverterCount(), 2);
    EXPECT_TRUE(Window->windowTitle().endsWith(" - [" + path + "]")) << Window->windowTitle().toStdString();

    // Closed, the program records that file as the last project.
    Window.reset();
    if (!OlderBuild()) {
        EXPECT_TRUE(IniText().contains("PRJFILE=" + path + "\r\n")) << IniText().toStdString();
    }
    EXPECT_FALSE(IniText().contains(QLatin1String("no/such/folder"))) << IniText().toStdString();
}

// Every command of the window, given while a name is typed in its field, first takes the name over
// as leaving the field would: the project or the converter has it when the command has run, and
// the file saved and the report printed bear it. The project's name is typed on the project page, a converter's on
// the converter page; what a command asks is answered as by a user who goes no further (New and
// Remove: No; Open and Save CSV: the file dialog cancelled); the device commands and test mode
// talk to a stand-in gateway, Support to a stand-in mail program.
TEST_P(TreeViewOfABuild, EveryCommandTakesTheNameBeingTypedFirst)
{
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    TFakeGateway gateway(TFakeLink::ModbusTcp);
    gateway.Unit().SetModel(90, 0x0304);
    const TFakeClock clock;   // the download's wait for the restart
    TBaseConverter* device = Add("TULK2RISIO1");
    ASSERT_TRUE(device);
    gateway.Attach(*device);
    TBaseConverter* mbus = Add("actAddMBusModbus");
    ASSERT_TRUE(mbus);
    TStandInOpener opener(0);
    QString printed;
    const TReportPreviewHandler previous =
        SetReportPreviewHandler([&](QWidget*, const TProjectReport& report) { printed = report.Title(); });
    const auto restore = qScopeGuard([&] { SetReportPreviewHandler(previous); });
    const QString path = Dir.filePath("typed.bpj");

    TTreeNode* project = Tree().Root();
    TTreeNode* gatewayNode = device->GetTreeNode();
    TTreeNode* mbusNode = mbus->GetTreeNode();
    const struct {
        QAction* TwinMain::*Command;
        TTreeNode* Node;               // selected; its name is typed
        std::function<void()> Before;  // what the command asks, answered
        std::function<void(const QString& typed)> After;
    } rows[] = {
        {&TwinMain::actNewProject, project, [&] { Dialogs.Answer(TMsgResult::No); }, {}},
        {&TwinMain::actOpenProject, project, {}, {}},
        {&TwinMain::actSaveProject, mbusNode, [&] { Dialogs.ChooseFile(path); },
         [&](const QString& typed) { EXPECT_EQ(ReadProject(path)->GetConverter(1)->GetName(), typed); }},
        {&TwinMain::actProjectSaveAs, project, [&] { Dialogs.ChooseFile(path); },
         [&](const QString& typed) { EXPECT_EQ(ReadProject(path)->Caption, typed); }},
        {&TwinMain::actAddToProject, mbusNode, {}, {}},
        {&TwinMain::actRemoveFromProject, gatewayNode, [&] { Dialogs.Answer(TMsgResult::No); }, {}},
        {&TwinMain::actCopy, gatewayNode, {}, {}},
        {&TwinMain::actPaste, project, {}, {}},   // the gateway copied just before
        {&TwinMain::actPrintProjectReport, project, {}, [&](const QString& typed) { EXPECT_EQ(printed, typed); }},
        {&TwinMain::actSupport, project, {}, [](const QString&) { EXPECT_TRUE(WaitForOpeners()); }},
        {&TwinMain::actTestConnection, gatewayNode, {}, {}},
        {&TwinMain::actConverterTest, gatewayNode, {}, [&](const QString&) { Window->actConverterTest->trigger(); }},
        {&TwinMain::actConverterDownload, gatewayNode, {}, {}},   // last: it moves the unit to 255
        {&TwinMain::actSaveCSV, gatewayNode, {}, {}},
    };
    std::set<QAction*> covered;
    int step = 0;
    for (const auto& row : rows) {
        QAction* command = Window.get()->*row.Command;
        covered.insert(command);
        SCOPED_TRACE(command->objectName().toStdString());
        Select(row.Node);
        QLineEdit* edit = row.Node->Level() == 0 ? Window->txtProjectName : Window->txtConvName;
        const auto held = [&] {
            return row.Node->Level() == 0 ? Tree().Caption : Tree().GetConverterOfNode(row.Node)->GetName();
        };
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        const QString typed = QStringLiteral("Typed %1").arg(++step);
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        ASSERT_NE(held(), typed) << "taken before the command";
        ASSERT_TRUE(command->isEnabled());
        if (row.Before)
            row.Before();
        command->trigger();
        EXPECT_EQ(held(), typed);
        if (row.After)
            row.After(typed);
    }
    // The boxes are the questions answered No; no command failed.
    for (const TMessageBoxRequest& box : Dialogs.Boxes)
        EXPECT_NE(box.Icon, TMsgIcon::Error) << box.Text.toStdString();
    // The table holds every command of the window.
    for (QAction* action : std::as_const(Window->CommandActions))
        if (action->parent() == Window.get()) {
            EXPECT_TRUE(covered.count(action)) << action->objectName().toStdString();
        }
}

INSTANTIATE_TEST_SUITE_P(Builds, TreeViewOfABuild, ::testing::Values(false, true), BuildName);

// ---- the project page and the clipboard after New and Open ----------------------------------------

// The window of either build after its start, as the tree view tests have it, with one project
// file that opens ("Hall B", one converter) and one that does not.
class NewAndOpenOfABuild : public TreeViewOfABuild {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TreeViewOfABuild::SetUp());
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        GoodFile = Dir.filePath("hall.bpj");
        TProjectTree project;
        project.Logging = nullptr;
        project.AddDevice(9);
        project.SetCaption(QStringLiteral("Hall B"));
        project.SetFileName(GoodFile);
        ASSERT_TRUE(project.SaveToFile());
        BrokenFile = Dir.filePath("broken.bpj");
        QFile broken(BrokenFile);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("<?xml version=\"1.0\"?><meters caption=\"x\"/>");
    }

    // New, Open of the good file, and Open of the broken one, as the user gives them.
    enum class TCommand { New, Open, FailedOpen };
    void Run(TCommand command)
    {
        if (command == TCommand::New) {
            Dialogs.Answer(TMsgResult::Yes);
            Window->actNewProject->trigger();
            return;
        }
        Dialogs.ChooseFile(command == TCommand::Open ? GoodFile : BrokenFile);
        Window->actOpenProject->trigger();
    }
    static const char* CommandName(TCommand command)
    {
        return command == TCommand::New ? "New" : command == TCommand::Open ? "Open" : "failed Open";
    }
    // The project the commands start from: "Plant 7" with a converter, that converter or the root
    // selected.
    TBaseConverter* Prepare(bool converterSelected)
    {
        if (Tree().GetConverterCount() == 0)
            Tree().AddDevice(94);
        Select(Tree().Root());
        Window->txtProjectName->setText(QStringLiteral("Plant 7"));
        Window->txtProjectNameExit();
        TBaseConverter* converter = Tree().GetConverter(0);
        Select(converterSelected ? converter->GetTreeNode() : Tree().Root());
        return converter;
    }
    // The enabled state of the action's button on the project tool bar, where the user sees it.
    bool ButtonEnabled(QAction* action) const
    {
        QWidget* button = Window->ProjectToolBar->widgetForAction(action);
        return button && button->isEnabled();
    }

    QString GoodFile, BrokenFile;
};

// After New and after Open (one that fails too) the project page shows the caption the project
// has, whichever node was selected before; clicking into the name field and out again changes
// nothing. Pictures of the tree and the page at the sizes users have.
TEST_P(NewAndOpenOfABuild, TheProjectPageShowsTheCaptionTheProjectHas)
{
    const struct {
        TCommand Command;
        bool ConverterSelected;
        QString Caption;
    } cases[] = {
        {TCommand::New, false, "New Project"},  {TCommand::New, true, "New Project"},
        {TCommand::Open, false, "Hall B"},      {TCommand::Open, true, "Hall B"},
        {TCommand::FailedOpen, false, "Plant 7"}, {TCommand::FailedOpen, true, "Plant 7"},
    };
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    const QString program = QLatin1String(OlderBuild() ? "Brimlet2020" : "Brimlet2025");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CommandName(c.Command)) + (c.ConverterSelected ? ", converter selected" : ", root selected"));
        Prepare(c.ConverterSelected);
        ASSERT_EQ(Tree().Caption, "Plant 7");
        const size_t boxes = Dialogs.Boxes.size();
        Run(c.Command);
        // New asks first; a failed Open says why.
        EXPECT_EQ(Dialogs.Boxes.size(), boxes + (c.Command == TCommand::Open ? 0 : 1));
        EXPECT_EQ(Tree().Caption, c.Caption);
        if (c.Command != TCommand::FailedOpen) {
            EXPECT_EQ(Window->MainPage->currentWidget(), Window->tsProject);
        }
        Select(Tree().Root());
        EXPECT_EQ(Window->txtProjectName->text(), c.Caption);
        if (!c.ConverterSelected && c.Command != TCommand::FailedOpen) {
            for (const QSize size : {QSize(1100, 760), QSize(1280, 800)}) {
                Window->resize(size);
                const QString name = QStringLiteral("%1-%2-%3x%4")
                                         .arg(program, c.Command == TCommand::New ? "new" : "open")
                                         .arg(size.width())
                                         .arg(size.height());
                shots.Take(*Window, name);
                const QStringList faults = LayoutFaults(*Window);
                EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n" << faults.join('\n').toStdString();
            }
            Window->resize(1100, 760);
        }
        // The user clicks into the field and leaves it.
        Window->txtProjectName->setFocus();
        ASSERT_TRUE(Window->txtProjectName->hasFocus());
        QTest::keyClick(Window->txtProjectName, Qt::Key_Tab);
        ASSERT_FALSE(Window->txtProjectName->hasFocus());
        EXPECT_EQ(Tree().Caption, c.Caption);
        EXPECT_EQ(Tree().Root()->Text(), c.Caption);
    }
}

// Copy and Paste are enabled only where they can act: a converter copied, then gone with its
// project by New or Open, leaves Paste disabled whichever node was selected; a failed Open keeps
// the project and with it what can be pasted.
TEST_P(NewAndOpenOfABuild, PasteIsEnabledOnlyWhileTheCopiedNodeCanBePasted)
{
    const struct {
        const char* What;
        std::function<void()> Command;
        bool ConverterSelected;
        bool Paste;
    } cases[] = {
        {"New", [this] { Run(TCommand::New); }, false, false},
        {"New", [this] { Run(TCommand::New); }, true, false},
        {"Open", [this] { Run(TCommand::Open); }, false, false},
        {"Open", [this] { Run(TCommand::Open); }, true, false},
        {"failed Open", [this] { Run(TCommand::FailedOpen); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.What) + (c.ConverterSelected ? ", converter selected" : ", root selected"));
        TBaseConverter* converter = Prepare(true);
        Window->actCopy->trigger();
        Select(Tree().Root());
        ASSERT_TRUE(ButtonEnabled(Window->actPaste));
        Select(c.ConverterSelected ? converter->GetTreeNode() : Tree().Root());
        c.Command();
        EXPECT_EQ(Window->actPaste->isEnabled(), c.Paste);
        EXPECT_EQ(ButtonEnabled(Window->actPaste), c.Paste);
        EXPECT_EQ(ButtonEnabled(Window->actCopy), Tree().Selected()->Level() > 0);
        // Paste, where it is enabled, adds the copied converter.
        const int converters = Tree().GetConverterCount();
        Window->actPaste->trigger();
        EXPECT_EQ(Tree().GetConverterCount(), converters + (c.Paste ? 1 : 0));
        // Nor does a later selection bring back Paste for a node that is gone.
        if (Tree().GetConverterCount() > 0) {
            Select(Tree().GetConverter(0)->GetTreeNode());
            EXPECT_TRUE(ButtonEnabled(Window->actCopy));
            Select(Tree().Root());
            EXPECT_EQ(ButtonEnabled(Window->actPaste), c.Paste);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, NewAndOpenOfABuild, ::testing::Values(false, true), BuildName);

// ---- connection test and download ---------------------------------------------------------------

class MainWindowDeviceCommands : public MainWindowCommands, public ::testing::WithParamInterface<TFakeLink> {
protected:
    // A converter of the menu item reached through the gateway, selected.
    TBaseConverter* AddAttached(const char* item, TFakeGateway& gateway)
    {
        TBaseConverter* converter = Add(item);
        gateway.Attach(*converter);
        Select(converter->GetTreeNode());
        return converter;
    }
};

TEST_P(MainWindowDeviceCommands, ConnectionTest)
{
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetModel(90, 0x0304);
    TBaseConverter* converter = AddAttached("TULK2RISIO1", gateway);
    const int mark = LogMark();
    Window->actTestConnection->trigger();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(Window->StatusText(), "Connection test successful");
    EXPECT_EQ(Window->StatusProgress(), 1000);
    EXPECT_FALSE(converter->IsOpen());
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_EQ(Window->labSwVersion->text(), "0.3.4");
    EXPECT_EQ(LogSince(mark).first(), "Testing connection: " + converter->GetCaption());
    EXPECT_EQ(Window->actTestConnection->statusTip(), "Tests the connection with this device");

    // Another model answers.
    gateway.Unit().SetModel(0);
    Window->actTestConnection->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Error");
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Dialogs.Boxes[0].Text, LoadResString(SWrongConvType));
    EXPECT_EQ(Window->StatusText(), "");
    EXPECT_EQ(Window->StatusProgress(), 0);
    EXPECT_FALSE(converter->IsOpen());
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_EQ(LogSince(mark).last(), "ERROR: " + LoadResString(SWrongConvType));

    // Nobody answers (the answer waits on the test clock; the whole frame time-out is the line's
    // own test).
    TFakeClock clock;
    gateway.SetSilent(true);
    Window->actTestConnection->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(Dialogs.Boxes[1].Text, LoadResFormat(SCantConnect, {converter->GetCaption()}));
    EXPECT_FALSE(converter->IsOpen());
    EXPECT_FALSE(Window->IsBusy());
}

TEST_P(MainWindowDeviceCommands, DownloadAndTheUnitAfterwards)
{
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetModel(90);
    TBaseConverter* converter = AddAttached("TULK2RISIO1", gateway);
    ASSERT_EQ(converter->GetUnitAddress(), 1);
    const int mark = LogMark();
    Window->actConverterDownload->trigger();
    EXPECT_TRUE(Dialogs.Boxes.empty()) << (Dialogs.Boxes.empty() ? "" : Dialogs.Boxes[0].Text.toStdString());
    EXPECT_FALSE(gateway.Unit().Writes().empty());
    EXPECT_EQ(converter->GetUnitAddress(), 255);
    EXPECT_EQ(Window->cmbUnit->currentIndex(), 255);
    EXPECT_FALSE(converter->IsOpen());
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_EQ(LogSince(mark).first(), "Downloading configuration: " + converter->GetCaption());
}

// ESC during a device command sets the abort flag; the command still ends in its final steps.
TEST_P(MainWindowDeviceCommands, EscapeDuringTheCommandLeavesTheConverterClosed)
{
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetModel(90);
    TBaseConverter* converter = AddAttached("TULK2RISIO1", gateway);
    AbortRequested = false;
    bool pressed = false;
    QTimer esc;
    esc.setInterval(0);
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (!pressed && Window->IsBusy()) {
            pressed = true;
            QTest::keyRelease(Window->txtProjectName, Qt::Key_Escape);
        }
    });
    esc.start();
    Window->actConverterDownload->trigger();
    esc.stop();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(AbortRequested);
    EXPECT_FALSE(converter->IsOpen());
    EXPECT_FALSE(Window->IsBusy());
    AbortRequested = false;
}

// Requests of the gateway that read the identification block at 65200.
size_t IdentificationReads(const TFakeGateway& gateway)
{
    const size_t function = gateway.Link() == TFakeLink::ModbusTcp ? 7 : 1;
    size_t reads = 0;
    for (const std::vector<uint8_t>& frame : gateway.Requests())
        if (frame.size() > function + 2 && frame[0] != '#' && frame[function] == 3
            && (frame[function + 1] << 8 | frame[function + 2]) == 65200)
            ++reads;
    return reads;
}

TEST_P(MainWindowDeviceCommands, RenamedModbusMasterIsStillOnlyConnected)
{
    TFakeClock clock;
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetModel(0); // a full open would refuse this device
    TBaseConverter* master = AddAttached("TULKKNXMBMASTER", gateway);
    master->SetName("Hall master");
    master->SetFrameTimeout(300);
    Window->actConverterDownload->trigger();
    // The device here does not take the family's configuration lines: what matters is that no
    // identification was asked for before them.
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_NE(Dialogs.Boxes[0].Text, LoadResString(SWrongConvType));
    EXPECT_EQ(IdentificationReads(gateway), 0u);
    EXPECT_FALSE(master->IsOpen());
}

// However a command ends, the status bar no longer claims that a device is being connected: the
// 4LED demo on a module that answers, and on one whose gateway is gone (its open fails and the
// failure reaches the command's handler).
TEST_P(MainWindowDeviceCommands, AnEndedCommandLeavesNoConnectingClaimInTheStatusBar)
{
    auto gateway = std::make_unique<TFakeGateway>(GetParam());
    gateway->Unit().SetModel(39);
    TBaseConverter* module = Tree().AddDevice(39);
    gateway->Attach(*module);
    Select(module->GetTreeNode());
    QAction* demo = Window->FamilyPageOf(*module)->findChild<QAction*>(QStringLiteral("act4LED_ChooseDemo"));
    ASSERT_NE(demo, nullptr);
    QSignalSpy shown(Window.get(), &TwinMain::StatusShown);
    const auto claimed = [&] {
        for (const QList<QVariant>& status : std::as_const(shown))
            if (status.at(0).toString() == QLatin1String(ConnectingStatusText))
                return true;
        return false;
    };

    TScriptedMenus menus;
    menus.Choose(QStringLiteral("Demo OFF"));
    demo->trigger();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_FALSE(gateway->Unit().Writes().empty());
    EXPECT_TRUE(claimed());
    EXPECT_EQ(Window->StatusText(), "");

    gateway.reset();
    shown.clear();
    menus.Choose(QStringLiteral("Demo OFF"));
    demo->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_TRUE(claimed());
    EXPECT_EQ(Window->StatusText(), "");
    EXPECT_EQ(Window->StatusProgress(), 0);
    EXPECT_FALSE(module->IsOpen());
    EXPECT_FALSE(UserActionActive);
}

const TFakeLink kLinks[] = {TFakeLink::ModbusTcp, TFakeLink::Rtu};

std::string LinkName(const ::testing::TestParamInfo<TFakeLink>& info)
{
    return info.param == TFakeLink::Rtu ? "Pty" : "Tcp";
}

INSTANTIATE_TEST_SUITE_P(Links, MainWindowDeviceCommands, ::testing::ValuesIn(kLinks), LinkName);

// ---- project page, communication settings, device scan ------------------------------------------

QStringList Checked(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text();
    return texts;
}

TEST_F(MainWindowCommands, ProjectPageWithoutAFileShowsTheDefaults)
{
    Window->tsProjectShow();
    EXPECT_TRUE(Checked(Window->BaudrateList).isEmpty());
    EXPECT_EQ(Window->BaudrateList->count(), 15);
    EXPECT_EQ(Window->rgParity->ItemIndex(), 0);
    EXPECT_EQ(Window->rgStops->ItemIndex(), 0);
    EXPECT_EQ(Window->txtSearchStart->text(), "1");
    EXPECT_EQ(Window->txtSearchEnd->text(), "255");
    EXPECT_EQ(Checked(Window->ComPortList).size(), Window->ComPortList->count());
    EXPECT_FALSE(Window->cbLoadLastPrj->isChecked());
    EXPECT_TRUE(Window->actAddToProject->isEnabled());
    EXPECT_FALSE(Window->actRemoveFromProject->isEnabled());
}

TEST_F(MainWindowCommands, PresetsAndExitsWriteTheFileWhichTheNextShowReads)
{
    Window->findChild<QPushButton*>("ScanSLIMIOs")->click();
    EXPECT_EQ(Checked(Window->BaudrateList), (QStringList{"9600", "19200", "38400", "57600"}));
    QString text = IniText();
    for (const char* rate : ScanBaudRateTexts) {
        const QLatin1String r(rate);
        const bool on = r == "9600" || r == "19200" || r == "38400" || r == "57600";
        EXPECT_TRUE(text.contains(QStringLiteral("BR_%1=%2\r\n").arg(r).arg(on ? 1 : 0))) << rate;
    }
    Window->findChild<QPushButton*>("Button5")->click();
    EXPECT_TRUE(IniText().contains("START=1\r\nEND=15\r\n"));

    Window->txtSearchStart->setText("abc");
    Window->txtSearchStartExit();
    EXPECT_TRUE(IniText().contains("START=1\r\n"));
    Window->rgParity->SetItemIndex(2);
    Window->rgParityExit();
    Window->rgStops->SetItemIndex(1);
    Window->rgStopsExit();
    auto* port = new QListWidgetItem("COM3", Window->ComPortList);
    port->setFlags(port->flags() | Qt::ItemIsUserCheckable);
    port->setCheckState(Qt::Unchecked);
    Window->ComPortListExit();
    EXPECT_TRUE(IniText().contains("\r\nCOM3=0\r\n")) << IniText().toStdString();

    Window->findChild<QPushButton*>("Button9")->click(); // deselect all rates
    Window->tsProjectShow();
    EXPECT_TRUE(Checked(Window->BaudrateList).isEmpty());
    EXPECT_EQ(Window->rgParity->ItemIndex(), 2);
    EXPECT_EQ(Window->rgStops->ItemIndex(), 1);
    EXPECT_EQ(Window->txtSearchStart->text(), "1");
    EXPECT_EQ(Window->txtSearchEnd->text(), "15");
}

TEST_F(MainWindowCommands, LeavingAControlWritesItsKey)
{
    Window->show();
    QApplication::setActiveWindow(Window.get());
    Window->txtSearchEnd->setFocus();
    Window->txtSearchEnd->setText("40");
    Window->txtSearchStart->setFocus(); // the focus leaves the end edit
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != Window->txtSearchStart)
        GTEST_SKIP() << "no keyboard focus on this platform";
    EXPECT_TRUE(IniText().contains("[SEARCH]\r\nEND=40\r\n")) << IniText().toStdString();
}

class MainWindowScan : public MainWindowCommands {
protected:
    // Shows the page, lists the line as the only checked port and picks one rate.
    void PrepareScan(const QString& line, const char* rate, const char* start, const char* end)
    {
        Window->tsProjectShow();
        for (int i = 0; i < Window->ComPortList->count(); ++i)
            Window->ComPortList->item(i)->setCheckState(Qt::Unchecked);
        auto* item = new QListWidgetItem(line, Window->ComPortList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        for (int i = 0; i < Window->BaudrateList->count(); ++i)
            Window->BaudrateList->item(i)->setCheckState(Window->BaudrateList->item(i)->text() == QLatin1String(rate)
                                                             ? Qt::Checked
                                                             : Qt::Unchecked);
        Window->txtSearchStart->setText(start);
        Window->txtSearchEnd->setText(end);
    }
};

TEST_F(MainWindowScan, FoundConvertersJoinTheProject)
{
    TFakeGateway line(TFakeLink::Rtu, 2);
    line.Unit(2).SetModel(90, 0x0102);
    line.Unit(5).SetModel(0, 0x0203);
    PrepareScan(line.DeviceText(), "38400", "1", "6");
    Window->rgParity->SetItemIndex(1);
    const int mark = LogMark();
    Window->btnScanForDevices->click();
    ASSERT_EQ(Tree().GetConverterCount(), 2);
    const struct {
        int TypeCode;
        int Unit;
    } expected[] = {{90, 2}, {0, 5}};
    for (int i = 0; i < 2; ++i) {
        TBaseConverter* found = Tree().GetConverter(i);
        EXPECT_EQ(found->GetTypeCode(), expected[i].TypeCode);
        EXPECT_EQ(found->GetUnitAddress(), expected[i].Unit);
        EXPECT_EQ(found->GetDevice(), line.DeviceText());
        EXPECT_EQ(found->GetBaudRate(), 38400);
        EXPECT_EQ(found->GetParity(), 1);
        EXPECT_EQ(found->GetName(), ModelCatalogue::ModelName(expected[i].TypeCode));
        EXPECT_FALSE(found->IsOpen());
    }
    const QStringList log = LogSince(mark);
    EXPECT_EQ(log.first(), "Device scan started");
    EXPECT_EQ(log.last(), "Finished device scan");
    EXPECT_EQ(Window->StatusText(), "Finished device scan!");
    EXPECT_EQ(Window->StatusProgress(), 1000);
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(MainWindowScan, EscapeCancelsTheScan)
{
    TFakeGateway line(TFakeLink::Rtu, 1);
    line.Unit(1).SetModel(90);
    line.Unit(9).SetModel(0);
    PrepareScan(line.DeviceText(), "19200", "1", "10");
    bool pressed = false;
    QTimer esc;
    esc.setInterval(5);
    QObject::connect(&esc, &QTimer::timeout, [&] {
        // After the scan is under way (the first converter found and a few addresses asked).
        if (!pressed && Tree().GetConverterCount() == 1 && line.RequestCount() >= 4) {
            pressed = true;
            QTest::keyRelease(Window->txtSearchEnd, Qt::Key_Escape);
        }
    });
    esc.start();
    const int mark = LogMark();
    Window->btnScanForDevices->click();
    esc.stop();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(Tree().GetConverterCount(), 1) << "the scan ended before address 9";
    EXPECT_EQ(LogSince(mark).last(), "Canceled device scan");
    EXPECT_EQ(Window->StatusText(), "Canceled device scan!");
    EXPECT_EQ(Window->StatusProgress(), 0);
    EXPECT_FALSE(AbortRequested);
    EXPECT_FALSE(Window->IsBusy());
}

} // namespace
