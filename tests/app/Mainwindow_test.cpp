// The main window on the offscreen platform: construction and its lists, status bar, busy mode,
// the abort key, page switching, the converter page, renaming, start-up and shut-down.

#include "app/Addmodel.h"
#include "app/Commsettings.h"
#include "app/Logging.h"
#include "app/Main.h"
#include "support/ReadProject.h"
#include "support/FakeClock.h"
#include "support/Pastetext.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "support/StandInOpener.h"
#include "support/Windowpages.h"
#include "app/Modeldescriptions.h"
#include "app/Program.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "app/Versioninfo.h"
#include "comm/Baseconverter.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Dalidevicepage.h"
#include "dali/ui/Dalilamppage.h"
#include "dali/ui/Dalipage.h"
#include "dali/ui/Initdalilamps.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "io/Iomodule.h"
#include "io/ui/Dmxpage.h"
#include "knx/ui/Eibpage.h"
#include "knx/ui/Knxpages.h"
#include "legacy/Tulkzorva12di8ro.h"
#include "legacy/ui/Zorvapages.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbuslibrary.h"
#include "mbus/ui/Chooseman.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "mbus/ui/Mbusmeterpage.h"
#include "mbus/ui/Mbuspage.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"
#include "platform/ui/Keptdialogs.h"
#include "platform/ui/Plainlabel.h"
#include "platform/ui/Urlopener.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

const QString kRegistryKey = "\\SOFTWARE\\TULK\\Brimlet\\1.0";

// The pages of the families, reached through the window's page tables.
template <class P> P& PageAs(QWidget* page)
{
    auto* typed = dynamic_cast<P*>(page);
    if (!typed)
        throw std::logic_error("not the expected page class");
    return *typed;
}
TMBusPage& MBusPage(TwinMain& w) { return PageAs<TMBusPage>(w.FamilyPage(TPageKind::MBus)); }
TDaliPage& DaliPage(TwinMain& w) { return PageAs<TDaliPage>(w.FamilyPage(TPageKind::Dali)); }
TEibPage& EibPage(TwinMain& w) { return PageAs<TEibPage>(w.FamilyPage(TPageKind::Eib)); }
TDMXPage& DmxPage(TwinMain& w) { return PageAs<TDMXPage>(w.FamilyPage(TPageKind::DMX)); }
TKNXPage& KnxPage(TwinMain& w) { return PageAs<TKNXPage>(w.FamilyPage(TPageKind::KNX)); }
TMBusMeterPage& MeterPage(TwinMain& w) { return PageAs<TMBusMeterPage>(w.NodePage(TNodePageKind::MBusMeter)); }
TDaliLampPage& LampPage(TwinMain& w) { return PageAs<TDaliLampPage>(w.NodePage(TNodePageKind::DaliLamp)); }
TDaliDevicePage& DevicePage(TwinMain& w) { return PageAs<TDaliDevicePage>(w.NodePage(TNodePageKind::DaliDevice)); }
TEibGroupPage& EibGroupPage(TwinMain& w) { return PageAs<TEibGroupPage>(w.NodePage(TNodePageKind::EibGroup)); }

// A control of a family page's "Modbus settings" group (cmb<family>Modbus<kind>), found by name.
QComboBox* FamilyCombo(TwinMain& w, const QString& family, const QString& kind)
{
    ReachEveryPage(w);
    return w.findChild<QComboBox*>(QStringLiteral("cmb%1Modbus%2").arg(family, kind));
}
QLabel* FamilyLabel(TwinMain& w, const QString& family, const QString& kind)
{
    ReachEveryPage(w);
    return w.findChild<QLabel*>(QStringLiteral("lbl%1Modbus%2").arg(family, kind));
}


class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        TLogging::Release();
        TSettings::Release();
        ASSERT_TRUE(Temp.isValid());
        Program = Temp.filePath("prog");
        QDir().mkpath(Program);
        Folders = std::make_unique<TScopedProgramFolders>(Program, Temp.filePath("user"), "Brimlet2025");
        Registry = std::make_unique<TScopedRegistryStore>(Temp.filePath("registry.conf"));
        Boxes = std::make_unique<TScriptedDialogs>();
        PreviousDir = QDir::currentPath();
        QDir::setCurrent(Temp.path());   // the communication ini file is read from here
        QLocale::setDefault(QLocale::c());
        AbortRequested = false;
    }

    void TearDown() override
    {
        Window.reset();
        EthRegsPerRequest = DefaultEthRegsPerRequest;
        QDir::setCurrent(PreviousDir);
        Boxes.reset();
        Registry.reset();
        TSettings::Release();
        TLogging::Release();
        Folders.reset();
    }

    TwinMain& Make(const QStringList& arguments = {})
    {
        Window.reset();   // one main window at a time: its shut-down releases log and settings
        Window = std::make_unique<TwinMain>(arguments);
        return *Window;
    }

    TwinMain& MakeShown()
    {
        Make();
        Window->show();
        Window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        return *Window;
    }

    // A converter of the type, selected in the tree as the user would.
    TBaseConverter* AddAndSelect(int typeCode)
    {
        TBaseConverter* converter = Window->ProjectTree->AddDevice(typeCode);
        Window->ProjectTree->Select(converter->GetTreeNode());
        return converter;
    }

    // The user picks an item of a drop-down list.
    static void Choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text, Qt::MatchExactly);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    bool Logged(const QString& lineEnd) const
    {
        for (const QString& line : TLogging::Instance()->Lines())
            if (line.endsWith(lineEnd))
                return true;
        return false;
    }

    QString RegistryValue(const QString& name)
    {
        TRegistry registry;
        if (!registry.OpenKey(kRegistryKey, false))
            return "<no key>";
        return registry.ReadString(name, "<none>");
    }

    void WriteCommunicationIni(const QByteArray& text)
    {
        QFile f(QDir(Temp.path()).filePath("TULK_COMMUNICATION.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir Temp;
    QString Program, PreviousDir;
    std::unique_ptr<TScopedProgramFolders> Folders;
    std::unique_ptr<TScopedRegistryStore> Registry;
    std::unique_ptr<TScriptedDialogs> Boxes;
    // The boxes shown since SetUp.
    const std::vector<TMessageBoxRequest>& Shown() const { return Boxes->Boxes; }
    std::unique_ptr<TwinMain> Window;
};

QStringList Numbers(int first, int last)
{
    QStringList list;
    for (int i = first; i <= last; ++i)
        list << QString::number(i);
    return list;
}


// ---- the name fields -----------------------------------------------------------------------------

// The items of a project that have a name field, one of each kind the build has. Converters 0 to
// 3: M-Bus with a meter, DALI with a lamp (and, in the current build, a DALI-2 device), EIB with a
// group and, in the older build, the 12-input/8-relay module.
void AddNamedItems(TProjectTree& tree, bool older)
{
    auto* mbus = static_cast<TMBusConverter*>(tree.AddDevice(9));
    mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
    auto* dali = static_cast<TDaliConverter*>(tree.AddDevice(older ? 2 : 127));
    dali->lamps->Add(dali->LampParentNode(), 4);
    if (!older)
        dali->devices->Add(dali->DeviceParentNode(), 6);
    auto* eib = static_cast<TEibConverter*>(tree.AddDevice(5));
    eib->Groups.AddGroup(eib->GetTreeNode());
    if (older) {
        ASSERT_NE(dynamic_cast<TZorva12DI8RO*>(tree.AddDevice(4)), nullptr);
    }
}

// A name field of the window and the name it edits. The item is found by its place in a project
// made by AddNamedItems: the window's, or one read back from a file.
struct TNameField {
    const char* What;
    bool Here;
    std::function<TTreeNode*(TProjectTree&)> Node;   // selected to show the item's page
    int Row;                                          // the row of a module list, -1 for a tree item
    std::function<QLineEdit*(TwinMain&)> Edit;
    std::function<QString(TProjectTree&)> Name;      // the name the project holds
    std::function<QString(TwinMain&)> Shown;         // the name the tree or the module list shows
};

TMBusConverter* MBusOf(TProjectTree& tree) { return static_cast<TMBusConverter*>(tree.GetConverter(0)); }
TDaliConverter* DaliOf(TProjectTree& tree) { return static_cast<TDaliConverter*>(tree.GetConverter(1)); }
TEibConverter* EibOf(TProjectTree& tree) { return static_cast<TEibConverter*>(tree.GetConverter(2)); }
TZorva12DI8RO* ZorvaOf(TProjectTree& tree) { return dynamic_cast<TZorva12DI8RO*>(tree.GetConverter(3)); }
TZorvaPage* ZorvaPageOf(TwinMain& w, int folder) { return qobject_cast<TZorvaPage*>(w.ModuleFolderPage(folder)); }

std::vector<TNameField> NameFields(bool older)
{
    const auto shownInTree = [](std::function<TTreeNode*(TProjectTree&)> node) {
        return [node](TwinMain& w) { return node(*w.ProjectTree)->Text(); };
    };
    const auto root = [](TProjectTree& t) -> TTreeNode* { return t.Root(); };
    const auto converter = [](TProjectTree& t) -> TTreeNode* { return MBusOf(t)->GetTreeNode(); };
    const auto meter = [](TProjectTree& t) -> TTreeNode* { return MBusOf(t)->Meters.GetMeter(0)->TreeNode; };
    const auto lamp = [](TProjectTree& t) -> TTreeNode* { return DaliOf(t)->lamps->GetLamp(0)->GetTreeNode(); };
    const auto device = [](TProjectTree& t) -> TTreeNode* { return DaliOf(t)->devices->GetDevice(0)->GetTreeNode(); };
    const auto group = [](TProjectTree& t) -> TTreeNode* { return EibOf(t)->Groups.Get(0)->TreeNode; };
    return {
        {"project", true, root, -1, [](TwinMain& w) { return w.txtProjectName; },
         [](TProjectTree& t) { return t.Caption; }, shownInTree(root)},
        {"converter", true, converter, -1, [](TwinMain& w) { return w.txtConvName; },
         [](TProjectTree& t) { return MBusOf(t)->GetName(); }, shownInTree(converter)},
        {"meter", true, meter, -1, [](TwinMain& w) { return MeterPage(w).txtMeterName; },
         [](TProjectTree& t) { return MBusOf(t)->Meters.GetMeter(0)->Caption; }, shownInTree(meter)},
        {"DALI lamp", true, lamp, -1, [](TwinMain& w) { return LampPage(w).txtDaliLampName; },
         [](TProjectTree& t) { return DaliOf(t)->lamps->GetLamp(0)->caption; }, shownInTree(lamp)},
        {"DALI-2 device", !older, device, -1, [](TwinMain& w) { return DevicePage(w).txtDALI20DeviceName; },
         [](TProjectTree& t) { return DaliOf(t)->devices->GetDevice(0)->caption; }, shownInTree(device)},
        {"EIB group", true, group, -1, [](TwinMain& w) { return EibGroupPage(w).txtEibGroupName; },
         [](TProjectTree& t) { return EibOf(t)->Groups.Get(0)->Caption; }, shownInTree(group)},
        {"module input", older, [](TProjectTree& t) { return ZorvaOf(t)->GetTreeNode()->Item(0); }, 2,
         [](TwinMain& w) { return ZorvaPageOf(w, 0)->NameEdit(); },
         [](TProjectTree& t) { return ZorvaOf(t)->GetInputName(2); },
         [](TwinMain& w) { return ZorvaPageOf(w, 0)->List()->item(2, 1)->text(); }},
        {"module output", older, [](TProjectTree& t) { return ZorvaOf(t)->GetTreeNode()->Item(1); }, 5,
         [](TwinMain& w) { return ZorvaPageOf(w, 1)->NameEdit(); },
         [](TProjectTree& t) { return ZorvaOf(t)->GetOutputName(5); },
         [](TwinMain& w) { return ZorvaPageOf(w, 1)->List()->item(5, 1)->text(); }},
    };
}

// Shows the field's item as the user does: its node selected and, for a module, its row.
void ShowNameField(TwinMain& w, const TNameField& field)
{
    w.ProjectTree->Select(field.Node(*w.ProjectTree));
    if (field.Row >= 0)
        ZorvaPageOf(w, field.What == std::string("module input") ? 0 : 1)->List()->setCurrentCell(field.Row, 1);
}

} // namespace

// ---- construction -----------------------------------------------------------------------------

TEST_F(MainWindow, CaptionNamesVersionAndUnnamedProject)
{
    TwinMain& w = Make();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("TULK's Brimlet V%1 - [Unnamed]").arg(BRIMLET_VERSION));
    EXPECT_EQ(winMain, &w);
    w.UpdateCaption("C:/plant/hall.bpj");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("TULK's Brimlet V%1 - [C:/plant/hall.bpj]").arg(BRIMLET_VERSION));
    EXPECT_EQ(w.MainPage->currentWidget(), w.tsProject);
    EXPECT_EQ(w.FillCount(w.tsProject), 1);
}

TEST_F(MainWindow, ConstructorListsHoldExactlyTheirItems)
{
    TwinMain& w = Make();
    w.EnsureConverterPage();
    QStringList devices{"TCP/IP", "MB/TCP"};
    for (int i = 1; i <= 255; ++i)
        devices << QStringLiteral("COM%1").arg(i);
    EXPECT_EQ(Items(w.cmbDevice), devices);
    EXPECT_EQ(w.cmbDevice->count(), 257);
    EXPECT_EQ(Items(w.cmbUnit), QStringList{"Broadcast"} + Numbers(1, 255));
    EXPECT_EQ(Items(MeterPage(w).cmbMeterAdr), Numbers(0, 255));
    EXPECT_EQ(Items(DmxPage(w).DMXLen), Numbers(1, 512));
    EXPECT_EQ(DmxPage(w).DMXLen->currentIndex(), 511);
    const QStringList bauds{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "256000"};
    const QStringList parities{"NONE", "EVEN", "ODD"};
    const QStringList stops{"1 stopbit", "2 stopbits"};
    EXPECT_EQ(Items(w.cmbBaudrate), bauds);
    EXPECT_EQ(Items(w.cmbParity), parities);
    EXPECT_EQ(Items(w.cmbStops), stops);
    EXPECT_EQ(Items(MBusPage(w).cmbMBusBr), (QStringList{"300", "600", "900", "1200", "2400", "4800", "9600", "19200", "38400", "57600"}));
    EXPECT_EQ(Items(DaliPage(w).cmbDaliShortAdr), Numbers(1, 64));
    EXPECT_EQ(Items(DevicePage(w).cmbDALI20ShortAdr), Numbers(1, 64));

    // The family pages' Modbus lists.
    for (const char* family : {"MBus", "Dali", "DMX", "KNX", "KNX_MBMASTER", "ENOCEAN", "2RI", "4DI", "1RO",
                               "SLIMIOs", "1LED", "2RTD", "Eib"}) {
        ASSERT_NE(FamilyCombo(w, family, "Adr"), nullptr) << family;
        EXPECT_EQ(Items(FamilyCombo(w, family, "Adr")), Numbers(1, 255)) << family;
        EXPECT_EQ(FamilyCombo(w, family, "Adr")->objectName(), QStringLiteral("cmb%1ModbusAdr").arg(family));
    }
    for (const char* family : {"MBus", "Dali", "2RI", "4DI", "1RO", "SLIMIOs", "1LED", "2RTD", "KNX", "ENOCEAN"})
        EXPECT_EQ(Items(FamilyCombo(w, family, "Br")), bauds) << family;
    for (const char* family : {"DMX", "KNX_MBMASTER", "Eib"})
        EXPECT_EQ(FamilyCombo(w, family, "Br"), nullptr) << family;
    for (const char* family : {"MBus", "Dali", "2RI", "4DI", "1RO", "SLIMIOs", "1LED", "2RTD", "KNX", "ENOCEAN", "DMX",
                               "KNX_MBMASTER"}) {
        EXPECT_EQ(Items(FamilyCombo(w, family, "Pa")), parities) << family;
        EXPECT_EQ(Items(FamilyCombo(w, family, "St")), stops) << family;
    }

    // EIB page.
    EXPECT_EQ(EibGroupPage(w).cmbEibDpt->count(), 15);
    EXPECT_EQ(EibGroupPage(w).cmbEibDpt->itemText(0), "[empty]");
    EXPECT_EQ(EibPage(w).EibHistoryGrid->item(0, 0)->text(), "Nr");
    EXPECT_EQ(EibPage(w).EibHistoryGrid->item(0, 1)->text(), "Group Address");
    EXPECT_EQ(EibPage(w).EibHistoryGrid->item(0, 2)->text(), "Value");
    EXPECT_EQ(EibPage(w).EibHistoryGrid->item(1, 0)->text(), "1");
    EXPECT_EQ(EibPage(w).EibHistoryGrid->item(16, 0)->text(), "16");
    EXPECT_EQ(EibPage(w).EibHistoryGrid->columnWidth(1), 100);
    EXPECT_EQ(EibPage(w).EibHistoryGrid->columnWidth(2), 200);

    EXPECT_EQ(w.StateTexts, (QStringList{"no error", "no configuration", "bad configuration", "internal error", "bus fault"}));
    for (int g = 0; g < 16; ++g)
        EXPECT_EQ(LampPage(w).DaliGroupChecks[size_t(g)]->objectName(), QStringLiteral("chkDaliGroup%1").arg(g));
    EXPECT_FALSE(w.PageFilling);
    EXPECT_EQ(w.CurrentTestBench, nullptr);
}

TEST_F(MainWindow, CommandLineSetsIntervalAndRegistersPerRequest)
{
    {
        TwinMain& w = Make({"eth_regs", "32", "fast"});
        EXPECT_EQ(w.TestBenchTimer->interval(), 1000);
        EXPECT_FALSE(w.TestBenchTimer->isActive());
        EXPECT_EQ(EthRegsPerRequest, 32);
    }
    {
        TwinMain& w = Make({"ETH_REGS"});
        EXPECT_EQ(w.TestBenchTimer->interval(), 5000);
        EXPECT_EQ(EthRegsPerRequest, 64);
    }
    {
        TwinMain& w = Make({"ETH_REGS", "500"});   // more than a frame carries
        (void)w;
        EXPECT_EQ(EthRegsPerRequest, 64);
    }
    {
        TScopedEdition older(Edition2020());
        EthRegsPerRequest = 64;
        TwinMain& w = Make({"ETH_REGS", "32", "FAST"});
        EXPECT_EQ(EthRegsPerRequest, 64);
        EXPECT_EQ(w.TestBenchTimer->interval(), 1000);
        Window.reset();
    }
}

// ---- status bar, busy mode, abort key ---------------------------------------------------------

TEST_F(MainWindow, StatusProgressIsClampedAndDrawnAsABar)
{
    TwinMain& w = Make();
    w.ShowStatus(nullptr, "Reading...", -5);
    EXPECT_EQ(w.StatusText(), "Reading...");
    EXPECT_EQ(w.StatusProgress(), 0);
    w.ShowStatus(nullptr, "Writing...", 5000);
    EXPECT_EQ(w.StatusProgress(), 1000);
    EXPECT_EQ(w.StatusText(), "Writing...");
    w.ShowStatus(nullptr, "Half", 500);
    EXPECT_EQ(w.StatusProgress(), 500);

    // The bar is navy up to width x progress / 1000 and plain after it.
    auto* panel = w.findChild<QWidget*>("StatusPanel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), 500);
    const QImage image = panel->grab().toImage();
    const int y = image.height() - 2;
    const int filled = 500 * 500 / 1000;
    EXPECT_EQ(image.pixelColor(filled - 3, y), QColor(0, 0, 128));
    EXPECT_NE(image.pixelColor(filled + 3, y), QColor(0, 0, 128));

    w.ShowStatus(nullptr, QString(), 0);
    EXPECT_EQ(w.StatusText(), QString());
    const QImage cleared = panel->grab().toImage();
    EXPECT_NE(cleared.pixelColor(2, y), QColor(0, 0, 128));
}

// A status text wider than the panel is not cut at its edge: it loses its middle, and the panel's
// tool tip holds the whole text.
TEST_F(MainWindow, LongStatusTextIsShortenedWithTheWholeTextAsToolTip)
{
    TwinMain& w = MakeShown();
    auto* panel = w.findChild<QWidget*>("StatusPanel1");
    ASSERT_NE(panel, nullptr);
    const QString text = "Scanning COM1 for devices with 115200 bps and NONE parity and 1 stopbit (Hit [Esc] to cancel)...";
    ASSERT_GT(panel->fontMetrics().horizontalAdvance(text), panel->width());
    for (int progress : {0, 1000}) {
        w.ShowStatus(nullptr, text, progress);
        EXPECT_EQ(w.StatusText(), text);
        EXPECT_EQ(panel->toolTip(), text);
        // Nothing is drawn in the panel's last pixels: the text ends before its edge.
        const QImage image = panel->grab().toImage();
        const QColor background = image.pixelColor(image.width() - 1, 1);
        for (int x = image.width() - 3; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                ASSERT_EQ(image.pixelColor(x, y), background) << x << "," << y;
    }
    w.ShowStatus(nullptr, "Reading...", 0);
    EXPECT_EQ(panel->toolTip(), QString());
}

// A tool-bar command whose caption marks a letter ("&Download config", "T&est", ...) runs with
// Alt and that letter, on every page of both programs. Where commands shown together mark the
// same letter, the one highest and then leftmost on the window runs, and only that one.
TEST_F(MainWindow, ToolBarCommandsRunFromTheirMnemonics)
{
    // Each command once (a click on a mnemonic takes a tenth of a second): the older program's
    // pages are mostly the current one's.
    QSet<QString> tried;
    for (const TEditionProfile* profile : {&Edition2025(), &Edition2020()}) {
        TScopedEdition edition(*profile);
        TwinMain& w = MakeShown();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        std::set<int> typeCodes;
        for (const auto& items : {AddModelItems(), AddModelMenuEntries()})
            for (const TAddModelItem& item : items)
                if (TProjectTree::IsCreatable(item.TypeCode))
                    typeCodes.insert(item.TypeCode);
        QStringList shadowed;
        for (int typeCode : typeCodes) {
            AddAndSelect(typeCode);
            QCoreApplication::processEvents();
            // The shown commands with a mnemonic, by their place on the window.
            struct TShown {
                QPoint At;
                QAction* Action;
            };
            std::vector<TShown> shown;
            for (QToolBar* bar : w.findChildren<QToolBar*>())
                for (QAction* action : bar->isVisible() ? bar->actions() : QList<QAction*>{}) {
                    QWidget* button = bar->widgetForAction(action);
                    if (!QKeySequence::mnemonic(action->text()).isEmpty() && button && button->isVisible()
                        && action->isEnabled())
                        shown.push_back({button->mapTo(&w, QPoint()), action});
                }
            std::stable_sort(shown.begin(), shown.end(), [](const TShown& a, const TShown& b) {
                return a.At.y() != b.At.y() ? a.At.y() < b.At.y() : a.At.x() < b.At.x();
            });
            QHash<QKeyCombination, QAction*> runs;
            for (const TShown& command : shown) {
                const QKeyCombination key = QKeySequence::mnemonic(command.Action->text())[0];
                if (runs.contains(key))
                    shadowed << QStringLiteral("%1 after %2").arg(command.Action->text(), runs.value(key)->text());
                else
                    runs.insert(key, command.Action);
            }
            for (auto at = runs.cbegin(); at != runs.cend(); ++at) {
                QAction* action = at.value();
                const QString where = QStringLiteral("%1 model %2: %3")
                                          .arg(QLatin1String(profile->ProgramName)).arg(typeCode).arg(action->text());
                if (tried.contains(where.section(':', 1)))
                    continue;
                tried.insert(where.section(':', 1));
                // The commands would talk to a device: only which of them runs is looked at.
                std::vector<std::unique_ptr<QSignalSpy>> spies;
                for (const TShown& command : shown) {
                    QObject::disconnect(command.Action, &QAction::triggered, nullptr, nullptr);
                    QObject::disconnect(command.Action, &QAction::toggled, nullptr, nullptr);
                    spies.push_back(std::make_unique<QSignalSpy>(command.Action, &QAction::triggered));
                }
                QTest::keyClick(&w, at.key().key(), Qt::AltModifier);
                QSignalSpy& runSpy = *spies[size_t(std::find_if(shown.begin(), shown.end(), [&](const TShown& c) {
                                                        return c.Action == action;
                                                    }) - shown.begin())];
                if (runSpy.isEmpty())
                    runSpy.wait(2000);
                EXPECT_EQ(runSpy.size(), 1) << where.toStdString();
                int others = 0;
                for (const auto& spy : spies)
                    others += int(spy->size());
                EXPECT_EQ(others, runSpy.size()) << where.toStdString() << ": another command ran too";
            }
        }
        for (QAction* common : {w.actConverterDownload, w.actTestConnection, w.actConverterTest})
            EXPECT_TRUE(tried.contains(" " + common->text())) << common->text().toStdString();
        const int triedHere = int(tried.size());
        shadowed.removeDuplicates();
        std::printf("%s: %d tool-bar commands run from their mnemonics so far; marked letters taken by an earlier "
                    "command: %s\n",
                    profile->ProgramName, triedHere, qPrintable(shadowed.join(", ")));
    }
}

// Every command of the project tool bar has a picture of its own (copy, paste and print no longer
// borrow the file dialog's magnifier, list and info pictures), and at the default window size
// the whole bar shows, in both programs: nothing behind an overflow button.
TEST_F(MainWindow, ProjectToolBarShowsEveryCommandWithAPictureOfItsOwn)
{
    const QImage borrowed[] = {QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16).toImage(),
                               QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16).toImage(),
                               QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(16).toImage()};
    for (const TEditionProfile* profile : {&Edition2025(), &Edition2020()}) {
        TScopedEdition edition(*profile);
        TwinMain& w = MakeShown();
        QCoreApplication::processEvents();
        std::vector<std::pair<QString, QImage>> pictures;
        for (QAction* action : w.ProjectToolBar->actions()) {
            if (action->isSeparator())
                continue;
            const QString name = QLatin1String(profile->ProgramName) + " " + action->objectName();
            QWidget* button = w.ProjectToolBar->widgetForAction(action);
            ASSERT_TRUE(button) << name.toStdString();
            EXPECT_TRUE(button->isVisible()) << name.toStdString() << " is behind the overflow button";
            const QImage picture = action->icon().pixmap(16).toImage();
            ASSERT_FALSE(picture.isNull()) << name.toStdString();
            EXPECT_FALSE(action->icon().pixmap(16, QIcon::Disabled).isNull()) << name.toStdString();
            for (const auto& [other, seen] : pictures)
                EXPECT_NE(picture, seen) << name.toStdString() << " looks like " << other.toStdString();
            for (const QImage& file : borrowed)
                EXPECT_NE(picture, file) << name.toStdString() << " shows a file dialog's picture";
            pictures.emplace_back(name, picture);
        }
        EXPECT_EQ(pictures.size(), profile == &Edition2025() ? 9u : 11u) << profile->ProgramName;
        auto* overflow = w.ProjectToolBar->findChild<QWidget*>("qt_toolbar_ext_button");
        EXPECT_TRUE(!overflow || !overflow->isVisible()) << profile->ProgramName;
    }
}

TEST_F(MainWindow, BusyModeDisablesEveryCommandUntilOneCallEndsIt)
{
    TwinMain& w = MakeShown();
    w.actPaste->setEnabled(false);   // a state of its own, kept through busy mode
    w.txtProjectName->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.txtProjectName->hasFocus(); }, 5000));
    QSignalSpy newProject(w.actNewProject, &QAction::triggered);

    w.SetBusy(true);
    w.SetBusy(true);
    EXPECT_TRUE(w.IsBusy());
    EXPECT_FALSE(w.MainPage->isEnabled());
    EXPECT_FALSE(w.panelProject->isEnabled());
    EXPECT_FALSE(w.Splitter->handle(1)->isEnabled());
    for (QAction* action : w.CommandActions)
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // Shortcuts reach no command while busy.
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(newProject.count(), 0);
    // The status bar keeps working.
    w.ShowStatus(nullptr, "Scanning", 100);
    EXPECT_EQ(w.StatusText(), "Scanning");

    w.SetBusy(false);
    EXPECT_FALSE(w.IsBusy());
    EXPECT_TRUE(w.MainPage->isEnabled());
    EXPECT_TRUE(w.panelProject->isEnabled());
    EXPECT_TRUE(w.Splitter->handle(1)->isEnabled());
    EXPECT_TRUE(w.actNewProject->isEnabled());
    EXPECT_TRUE(w.actSupport->isEnabled());
    EXPECT_FALSE(w.actPaste->isEnabled());
    EXPECT_TRUE(w.txtProjectName->hasFocus());
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(newProject.count(), 1);
}

TEST_F(MainWindow, TimerPollsWaitWhileBusy)
{
    TwinMain& w = Make();
    // The monitor timer's handler, run with the monitor box unchecked, puts its interval back
    // to 1000 ms: a visible trace of every run.
    DaliPage(w).DALIMonitorTimer->setInterval(10);
    DaliPage(w).DALIMonitorTimer->start();
    w.SetBusy(true);
    // The spy, connected after the page, counts ticks the page has already been given.
    QSignalSpy ticks(DaliPage(w).DALIMonitorTimer, &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 3; }, 10000)) << "the timer stopped while busy";
    EXPECT_EQ(DaliPage(w).DALIMonitorTimer->interval(), 10);
    w.SetBusy(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return DaliPage(w).DALIMonitorTimer->interval() == 1000; }, 10000));
}

TEST_F(MainWindow, EscapeRaisesTheAbortFlagOnlyWhenReleased)
{
    TwinMain& w = MakeShown();
    w.txtProjectName->setFocus();
    AbortRequested = false;
    QTest::keyPress(w.txtProjectName, Qt::Key_Escape);
    EXPECT_FALSE(AbortRequested);
    QTest::keyRelease(w.txtProjectName, Qt::Key_Escape);
    EXPECT_TRUE(AbortRequested);

    // Also while busy (the controls are disabled; the window still sees the key).
    AbortRequested = false;
    w.SetBusy(true);
    QTest::keyPress(&w, Qt::Key_Escape);
    EXPECT_FALSE(AbortRequested);
    QTest::keyRelease(&w, Qt::Key_Escape);
    EXPECT_TRUE(AbortRequested);
    w.SetBusy(false);

    // Other keys leave it alone.
    AbortRequested = false;
    QTest::keyClick(w.txtProjectName, Qt::Key_A);
    EXPECT_FALSE(AbortRequested);
}

TEST_F(MainWindow, CommandHandlersKeepExceptionsFromTheEventLoop)
{
    TwinMain& w = Make();
    w.RunCommand([] { throw Exception("Could not add device!"); });
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Shown()[0].Text, "Could not add device!");
    EXPECT_EQ(Shown()[0].Caption, "TULK's Brimlet");
    w.RunCommand([] { throw 42; });
    EXPECT_EQ(Shown().size(), 2u);
}

// ---- pages ------------------------------------------------------------------------------------

TEST_F(MainWindow, EveryFillerRunsOncePerDisplay)
{
    TwinMain& w = Make();
    TBaseConverter* mbus = AddAndSelect(9);
    EXPECT_EQ(w.MainPage->currentWidget(), w.tsConverter);
    EXPECT_EQ(w.ConverterPage->currentWidget(), w.FamilyPage(TPageKind::MBus));
    EXPECT_EQ(w.FillCount(w.tsConverter), 1);
    EXPECT_EQ(w.FillCount(w.FamilyPage(TPageKind::MBus)), 1);

    w.ProjectTree->Select(w.ProjectTree->Root());
    EXPECT_EQ(w.MainPage->currentWidget(), w.tsProject);
    EXPECT_EQ(w.FillCount(w.tsProject), 2);

    w.ProjectTree->Select(mbus->GetTreeNode());
    EXPECT_EQ(w.FillCount(w.tsConverter), 2);
    EXPECT_EQ(w.FillCount(w.FamilyPage(TPageKind::MBus)), 2);
    // Shown again while showing: filled again, once.
    w.ShowPage(w.tsConverter);
    EXPECT_EQ(w.FillCount(w.tsConverter), 3);
    EXPECT_EQ(w.FillCount(w.FamilyPage(TPageKind::MBus)), 3);

    // A DMX gateway after the M-Bus converter: its page fills on its first display, no test mode.
    AddAndSelect(6);
    EXPECT_EQ(w.ConverterPage->currentWidget(), w.FamilyPage(TPageKind::DMX));
    EXPECT_EQ(w.FillCount(w.FamilyPage(TPageKind::DMX)), 1);
    EXPECT_FALSE(w.actConverterTest->isEnabled());
    EXPECT_TRUE(w.actTestConnection->isEnabled());
    EXPECT_TRUE(w.actConverterDownload->isEnabled());
    EXPECT_TRUE(w.actCopy->isEnabled());
}

// The window starts on the project page: the converter page and its lists are built when first
// asked for, and take their place after the project page whichever page came first.
TEST_F(MainWindow, ConverterPageIsBuiltWhenFirstNeeded)
{
    TwinMain& w = Make();
    EXPECT_EQ(w.tsConverter, nullptr);
    EXPECT_EQ(w.findChild<QComboBox*>("cmbDevice"), nullptr);

    auto* mbus = static_cast<TMBusConverter*>(w.ProjectTree->AddDevice(118));
    TMBusMeter* meter = mbus->Meters.AddMeter(mbus->GetTreeNode(), 1);
    w.ProjectTree->Select(meter->TreeNode);
    EXPECT_EQ(w.MainPage->currentWidget(), w.NodePage(TNodePageKind::MBusMeter));
    EXPECT_EQ(w.tsConverter, nullptr);

    w.ProjectTree->Select(mbus->GetTreeNode());
    ASSERT_NE(w.tsConverter, nullptr);
    EXPECT_EQ(w.MainPage->currentWidget(), w.tsConverter);
    EXPECT_EQ(w.FillCount(w.tsConverter), 1);
    EXPECT_EQ(w.MainPage->indexOf(w.tsProject), 0);
    EXPECT_EQ(w.MainPage->indexOf(w.tsConverter), 1);
    EXPECT_EQ(w.cmbDevice->count(), 257);
    EXPECT_EQ(w.cmbUnit->currentIndex(), mbus->GetUnitAddress());
    // The combos keep the size they had when the window built this page with itself: measured
    // before their lists filled.
    QComboBox empty(w.cmbDevice->parentWidget());
    for (QComboBox* combo : {w.cmbUnit, w.cmbDevice, w.cmbBaudrate, w.cmbParity, w.cmbStops})
        EXPECT_EQ(combo->sizeHint(), empty.sizeHint()) << combo->objectName().toStdString();
    EXPECT_EQ(w.CommonConverterToolBar->actions(),
              (QList<QAction*>{w.actConverterDownload, w.actTestConnection, w.actConverterTest, w.actSaveCSV}));
    // Built once.
    EXPECT_EQ(w.EnsureConverterPage(), w.tsConverter);
    EXPECT_EQ(w.findChildren<QComboBox*>("cmbDevice").size(), 1);
    EXPECT_EQ(w.findChildren<QWidget*>("tsConverter").size(), 1);
}

struct TPageCase {
    int TypeCode;
    const char* Page;
};

TEST_F(MainWindow, FamilyPageByTypeCode)
{
    TwinMain& w = Make();
    const TPageCase cases[] = {
        {0, "tsMBus"},    {64, "tsMBus"},  {120, "tsMBus"},   {2, "tsDali"},      {128, "tsDali"},
        {5, "tsEib"},     {7, "tsDMX"},    {91, "ts2RI"},     {83, "ts4DI"},      {22, "ts1RO"},
        {71, "ts2RTD"},   {107, "ts1LED"}, {16, "tsKNX"},     {66, "tsKNX"},      {18, "tsKNX_MBMASTER"},
        {67, "tsENOCEAN"}, {94, "tsSLIMIOs"}, {110, "tsSLIMIOs"}, {131, "tsSLIMIOs"}, {37, "tsBIGIOs"},
        {252, "tsBIGIOs"},
    };
    for (const TPageCase& c : cases) {
        AddAndSelect(c.TypeCode);
        EXPECT_EQ(w.ConverterPage->currentWidget()->objectName(), QString::fromLatin1(c.Page)) << c.TypeCode;
        EXPECT_EQ(w.labDeviceType->text().isEmpty(), false) << c.TypeCode;
    }
}

TEST_F(MainWindow, KnxTitlesAndHiddenModbusControls)
{
    TwinMain& w = Make();
    auto* eth = static_cast<TKNXConverter*>(AddAndSelect(66));
    EXPECT_EQ(eth->Title, "TULK-KNX-ETH old");
    EXPECT_TRUE(FamilyCombo(w, "KNX", "Pa")->isHidden());
    EXPECT_TRUE(FamilyCombo(w, "KNX", "St")->isHidden());
    EXPECT_TRUE(FamilyLabel(w, "KNX", "St")->isHidden());
    // The KNX page shows the gateway's speed only for the serial and Ethernet gateways 111/112.
    EXPECT_TRUE(FamilyCombo(w, "KNX", "Br")->isHidden());
    auto* eth2 = static_cast<TKNXConverter*>(AddAndSelect(112));
    EXPECT_EQ(eth2->Title, "TULK-KNX-ETH");
    EXPECT_FALSE(FamilyCombo(w, "KNX", "Pa")->isHidden());
    EXPECT_FALSE(FamilyCombo(w, "KNX", "St")->isHidden());

    AddAndSelect(122);   // M-Bus Ethernet: only the address
    EXPECT_TRUE(FamilyCombo(w, "MBus", "Br")->isHidden());
    EXPECT_FALSE(FamilyCombo(w, "MBus", "Adr")->isHidden());
    AddAndSelect(118);
    EXPECT_FALSE(FamilyCombo(w, "MBus", "Br")->isHidden());
}

TEST_F(MainWindow, Dali2FolderShowsConverterPageWithAddOnly)
{
    TwinMain& w = Make();
    auto* dali = static_cast<TDaliConverter*>(AddAndSelect(127));
    const QString name = dali->GetName();
    w.ProjectTree->Select(dali->LampParentNode());
    EXPECT_EQ(w.MainPage->currentWidget(), w.tsConverter);
    EXPECT_TRUE(w.actAddToProject->isEnabled());
    EXPECT_FALSE(w.actRemoveFromProject->isEnabled());
    // Leaving the name edit on a folder renames nothing.
    w.txtConvName->setText("Renamed");
    w.ChangeNodeNameOnExit(w.txtConvName);
    EXPECT_EQ(dali->GetName(), name);

    // A lamp and a DALI-2 device of the folders.
    TDaliLamp* lamp = dali->lamps->Add(dali->LampParentNode(), 255);
    TDaliDevice* device = dali->devices->Add(dali->DeviceParentNode(), 255);
    w.ProjectTree->Select(lamp->TreeNode);
    EXPECT_EQ(w.MainPage->currentWidget(), w.NodePage(TNodePageKind::DaliLamp));
    w.ProjectTree->Select(device->TreeNode);
    EXPECT_EQ(w.MainPage->currentWidget(), w.NodePage(TNodePageKind::DaliDevice));
    w.txtConvName->setText("Sensor hall");
    w.ChangeNodeNameOnExit(w.txtConvName);
    EXPECT_EQ(device->caption, "Sensor hall");
    EXPECT_TRUE(Logged("Changing dali lamp name: Device 1"));
}

TEST_F(MainWindow, SelectingTheRootStopsTheDaliMonitor)
{
    TwinMain& w = Make();
    AddAndSelect(128);
    DaliPage(w).cbDALIMonitor->setChecked(true);
    w.ProjectTree->Select(w.ProjectTree->Root());
    EXPECT_FALSE(DaliPage(w).cbDALIMonitor->isChecked());
    EXPECT_TRUE(DaliPage(w).DALIMonitorTimer->isActive());
    EXPECT_EQ(DaliPage(w).DALIMonitorTimer->interval(), 1000);
}

// Removing the monitored gateway, or a new project, must not leave the monitor on a freed
// converter: the monitor stops first and closes the gateway.
TEST_F(MainWindow, TheMonitorLetsGoOfAGatewayBeforeItIsFreed)
{
    TFakeClock clock;   // the monitor's unanswered queries
    for (const bool removeIt : {true, false}) {
        SCOPED_TRACE(removeIt);
        TwinMain& w = Make();
        TFakeGateway gateway;
        TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
        bus.ReplyNoDali2Devices();
        gateway.Unit().SetModelAddressingItself(127, 0x5000);
        auto* dali = static_cast<TDaliConverter*>(AddAndSelect(127));
        gateway.Attach(*dali);
        TDaliPage& page = DaliPage(w);
        page.cbDALIMonitor->setChecked(true);
        page.DALIMonitorTimerTimer();
        ASSERT_EQ(page.MonitorConverter, dali);
        ASSERT_TRUE(dali->IsOpen());
        Boxes->Answer(TMsgResult::Yes);
        if (removeIt)
            w.actRemoveFromProjectExecute();
        else
            w.actNewProjectExecute();
        EXPECT_EQ(page.MonitorConverter, nullptr);
        EXPECT_EQ(page.MonitorState, 0);
        EXPECT_FALSE(page.cbDALIMonitor->isChecked());
        page.DALIMonitorTimerTimer(); // a later tick touches nothing
        EXPECT_EQ(page.MonitorConverter, nullptr);
    }
}

TEST_F(MainWindow, RenamingLogsTheOldName)
{
    TwinMain& w = MakeShown();
    auto* mbus = static_cast<TMBusConverter*>(AddAndSelect(9));
    const QString oldName = mbus->GetName();
    w.txtConvName->setFocus();
    w.txtConvName->setText("Boiler room");
    QTest::keyClick(w.txtConvName, Qt::Key_Return);
    EXPECT_EQ(mbus->GetName(), "Boiler room");
    EXPECT_FALSE(w.txtConvName->hasFocus());
    EXPECT_TRUE(Logged("Changing device name: " + oldName));
    EXPECT_EQ(mbus->GetTreeNode()->Text(), mbus->GetCaption());

    TMBusMeter* meter = mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
    const QString oldCaption = meter->Caption;
    w.ProjectTree->Select(meter->TreeNode);
    EXPECT_EQ(w.MainPage->currentWidget(), w.NodePage(TNodePageKind::MBusMeter));
    MeterPage(w).txtMeterName->setText("Heat meter 1");
    QTest::keyClick(MeterPage(w).txtMeterName, Qt::Key_Return);
    EXPECT_EQ(meter->Caption, "Heat meter 1");
    EXPECT_TRUE(Logged("Changing m-bus meter name: " + oldCaption));

    // An empty text changes nothing.
    MeterPage(w).txtMeterName->clear();
    w.ChangeNodeNameOnExit(MeterPage(w).txtMeterName);
    EXPECT_EQ(meter->Caption, "Heat meter 1");
}

// An emptied name edit renames nothing and shows the name that stands, for every item that
// carries a name: the project, a converter, a meter, a DALI lamp, a DALI-2 device, an EIB group.
TEST_F(MainWindow, AnEmptiedNameEditShowsTheNameThatStands)
{
    TwinMain& w = MakeShown();
    auto* mbus = static_cast<TMBusConverter*>(AddAndSelect(9));
    mbus->SetName("Boiler room");
    TMBusMeter* meter = mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
    meter->SetName("Heat meter");
    auto* dali = static_cast<TDaliConverter*>(w.ProjectTree->AddDevice(127));
    TDaliLamp* lamp = dali->lamps->Add(dali->LampParentNode(), 255);
    lamp->SetCaption("Hall lamp");
    TDaliDevice* device = dali->devices->Add(dali->DeviceParentNode(), 255);
    device->SetCaption("Hall sensor");
    auto* eib = static_cast<TEibConverter*>(w.ProjectTree->AddDevice(5));
    TEibGroup* group = eib->Groups.AddGroup(eib->GetTreeNode());
    group->SetCaption("Lights");
    w.ProjectTree->SetCaption("Plant");

    const struct {
        TTreeNode* Node;
        std::function<QLineEdit*()> Edit;
        std::function<QString()> Name;
        const char* Standing;
    } cases[] = {
        {w.ProjectTree->Root(), [&] { return w.txtProjectName; }, [&] { return w.ProjectTree->Caption; }, "Plant"},
        {mbus->GetTreeNode(), [&] { return w.txtConvName; }, [&] { return mbus->GetName(); }, "Boiler room"},
        {meter->TreeNode, [&] { return MeterPage(w).txtMeterName; }, [&] { return meter->Caption; }, "Heat meter"},
        {lamp->TreeNode, [&] { return LampPage(w).txtDaliLampName; }, [&] { return lamp->caption; }, "Hall lamp"},
        {device->TreeNode, [&] { return DevicePage(w).txtDALI20DeviceName; }, [&] { return device->caption; }, "Hall sensor"},
        {group->TreeNode, [&] { return EibGroupPage(w).txtEibGroupName; }, [&] { return group->Caption; }, "Lights"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Standing);
        w.ProjectTree->Select(c.Node);
        QLineEdit* edit = c.Edit();
        const int lines = TLogging::Instance()->Lines().size();
        edit->clear();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
        EXPECT_EQ(c.Name(), c.Standing);
        EXPECT_EQ(edit->text(), c.Standing);
        EXPECT_EQ(TLogging::Instance()->Lines().size(), lines);
    }
    EXPECT_TRUE(Shown().empty());
}

// A name pasted into a page's name entry with characters that the project file cannot carry (a
// control character, U+FFFF, U+FFFE, a lone surrogate) shows with the mark in place of each, and
// the project saved and opened again brings back the name shown, every character counted, in a
// file that is valid XML; the save has nothing left to report. For every item that carries a name,
// in both builds.
TEST_F(MainWindow, PastedNamesComeBackFromTheFileAsTheyAreShown)
{
    const QString pasted = QStringLiteral("N") + QChar(1) + "a" + QChar(0xFFFF) + "m" + QChar(0xD800) + "e" + QChar(0xFFFE);
    const QString m = QChar(NonXmlMark);
    const QString shown = "N" + m + "a" + m + "m" + m + "e" + m;
    ASSERT_EQ(shown.size(), pasted.size());
    // Pictures of the module pages with the name shown (BRIMLET_SCREENSHOTS=<folder> keeps them).
    const TScreenshots shots(Temp.filePath(QStringLiteral("screens")));

    for (const TEditionProfile* profile : {&Edition2025(), &Edition2020()}) {
        const bool older = profile == &Edition2020();
        SCOPED_TRACE(older ? "Brimlet2020" : "Brimlet2025");
        TScopedEdition edition(*profile);
        TwinMain& w = MakeShown();
        TProjectTree& tree = *w.ProjectTree;
        ASSERT_NO_FATAL_FAILURE(AddNamedItems(tree, older));
        const std::vector<TNameField> named = NameFields(older);
        const auto show = [&](const TNameField& item) { ShowNameField(w, item); };

        // The user pastes the name into each entry and leaves it.
        for (const TNameField& item : named) {
            if (!item.Here)
                continue;
            SCOPED_TRACE(item.What);
            show(item);
            QLineEdit* edit = item.Edit(w);
            edit->setFocus();
            ASSERT_TRUE(edit->hasFocus());
            ASSERT_NO_FATAL_FAILURE(PasteInto(edit, pasted));
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_FALSE(edit->hasFocus());
            EXPECT_EQ(item.Name(tree), shown);
            EXPECT_TRUE(item.Shown(w).startsWith(shown)) << item.Shown(w).toStdString();
            EXPECT_EQ(edit->text(), shown);
            if (item.Row >= 0)
                shots.Take(w, QStringLiteral("%1-%2").arg(QLatin1String(profile->ProgramName), QLatin1String(item.What)));
        }

        const QString path = Temp.filePath(older ? "older.bpj" : "current.bpj");
        const qsizetype logged = TLogging::Instance()->Lines().size();
        Boxes->ChooseFile(path);
        w.actSaveProject->trigger();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QStringDecoder decoder(QStringConverter::Utf16LE);
        const QString text = decoder.decode(bytes.mid(2));
        EXPECT_FALSE(decoder.hasError());
        EXPECT_EQ(FindNonXmlCharacter(text), -1);
        EXPECT_NO_THROW(ParseXml(bytes));
        for (const QString& line : TLogging::Instance()->Lines().mid(logged))
            EXPECT_FALSE(line.contains(QLatin1String("cannot carry"))) << line.toStdString();

        Boxes->Answer(TMsgResult::Yes);
        w.actNewProject->trigger();
        ASSERT_EQ(tree.GetConverterCount(), 0);
        Boxes->ChooseFile(path);
        w.actOpenProject->trigger();
        ASSERT_EQ(tree.GetConverterCount(), older ? 4 : 3);
        for (const TNameField& item : named) {
            if (!item.Here)
                continue;
            SCOPED_TRACE(item.What);
            show(item);
            EXPECT_EQ(item.Name(tree), shown);
            EXPECT_TRUE(item.Shown(w).startsWith(shown)) << item.Shown(w).toStdString();
            EXPECT_EQ(item.Edit(w)->text(), shown);
        }
        // The only box was the new-project question.
        for (const TMessageBoxRequest& box : Shown())
            EXPECT_EQ(box.Caption, "NEW PROJECT") << box.Text.toStdString();
        Window.reset();
    }
}

// In the older build a module's input or output name, pasted with characters the file cannot
// carry and confirmed with ENTER, shows in the edit as the module keeps it: those at the ends go
// with the blanks the name is trimmed of (the edit keeps the blanks), those within show as the mark.
// ENTER again, with nothing typed, stores the same name and shows the same text.
TEST_F(MainWindow, AModuleNameConfirmedTwiceStaysAsItWasStored)
{
    TScopedEdition older(Edition2020());
    TwinMain& w = MakeShown();
    auto* module = dynamic_cast<TZorva12DI8RO*>(w.ProjectTree->AddDevice(4));
    ASSERT_NE(module, nullptr);
    const QString m = QChar(NonXmlMark);
    const struct {
        const char* What;
        QString Pasted;
        QString Stored;
        QString Shown;
    } cases[] = {
        {"control character in front", QChar(1) + QStringLiteral("In X"), "In X", "In X"},
        {"within and at the end", QStringLiteral("In") + QChar(1) + "X" + QChar(0xFFFF), "In" + m + "X" + m,
         "In" + m + "X" + m},
        {"among blanks at both ends", QStringLiteral(" ") + QChar(2) + " Hall " + QChar(0x1F) + "\t", "Hall",
         "  Hall \t"},
    };
    for (int folder : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(folder == 0 ? "input: " : "output: ") + c.What);
            w.ProjectTree->Select(module->GetTreeNode()->Item(folder));
            auto* page = qobject_cast<TZorvaPage*>(w.ModuleFolderPage(folder));
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(w.MainPage->currentWidget(), page);
            page->List()->setCurrentCell(2, 1);
            const auto stored = [&] { return folder == 0 ? module->GetInputName(2) : module->GetOutputName(2); };
            QLineEdit* edit = page->NameEdit();
            edit->setFocus();
            ASSERT_TRUE(edit->hasFocus());
            ASSERT_NO_FATAL_FAILURE(PasteInto(edit, c.Pasted));
            for (int confirm = 1; confirm <= 2; ++confirm) {
                SCOPED_TRACE(confirm);
                QTest::keyClick(edit, Qt::Key_Return);
                EXPECT_EQ(stored(), c.Stored);
                EXPECT_EQ(page->List()->item(2, 1)->text(), c.Stored);
                EXPECT_EQ(edit->text(), c.Shown);
            }
            // Leaving the edit as well changes nothing.
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_EQ(stored(), c.Stored);
            EXPECT_EQ(edit->text(), c.Shown);
        }
    }
    EXPECT_TRUE(Shown().empty());
}

// The user types a name into a name field and, without leaving it, gives a command: Save from the
// project tool bar, Save as, Ctrl+S, or Enter and then Save. The command takes the name over as
// leaving the field would: the project and its tree have it, the file read back brings it, and the
// user types on in the field. Every name field of either program; Enter takes the name at once
// (as the hints of the lamp and the group field say too).
TEST_F(MainWindow, ACommandTakesTheNameBeingTypedAsLeavingTheFieldWould)
{
    const TScreenshots shots(Temp.filePath(QStringLiteral("screens")));
    for (const TEditionProfile* profile : {&Edition2025(), &Edition2020()}) {
        const bool older = profile == &Edition2020();
        SCOPED_TRACE(older ? "Brimlet2020" : "Brimlet2025");
        TScopedEdition edition(*profile);
        TwinMain& w = MakeShown();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        TProjectTree& tree = *w.ProjectTree;
        ASSERT_NO_FATAL_FAILURE(AddNamedItems(tree, older));
        const QString path = Temp.filePath(older ? "typed-older.bpj" : "typed-current.bpj");
        const size_t boxes = Shown().size();

        struct TWay {
            const char* What;
            std::function<void(const TNameField& field, QLineEdit* edit, const QString& typed)> Give;
            bool KeepsFocus;   // the field still has the focus afterwards
        };
        const auto chooseFileIfAsked = [&] {
            if (!tree.HasFile)
                Boxes->ChooseFile(path);
        };
        const TWay ways[] = {
            {"Save on the tool bar",
             [&](const TNameField&, QLineEdit*, const QString&) {
                 chooseFileIfAsked();
                 QTest::mouseClick(w.ProjectToolBar->widgetForAction(w.actSaveProject), Qt::LeftButton);
             },
             true},
            {"Save as",
             [&](const TNameField&, QLineEdit*, const QString&) {
                 Boxes->ChooseFile(path);
                 w.actProjectSaveAs->trigger();
             },
             true},
            {"Ctrl+S",
             [&](const TNameField&, QLineEdit* edit, const QString&) {
                 chooseFileIfAsked();
                 QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
                 // Qt Test leaves Control down for the application after a key sequence that ran
                 // a shortcut (QGuiApplication::keyboardModifiers()); the user has let go of it,
                 // else the next click into the module list would toggle a row. A key without
                 // Control says so (End: the cursor is at the end already).
                 QTest::keyClick(edit, Qt::Key_End);
                 ASSERT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
             },
             true},
            {"Enter, then Save",
             [&](const TNameField& field, QLineEdit* edit, const QString& typed) {
                 QTest::keyClick(edit, Qt::Key_Return);
                 EXPECT_EQ(field.Name(tree), typed) << "taken on Enter";
                 chooseFileIfAsked();
                 w.actSaveProject->trigger();
             },
             false},
        };

        // Every item keeps the name it was given last, whatever field was shown or left since: a
        // field left with the focus in it when the next item's page comes never names that item.
        const std::vector<TNameField> fields = NameFields(older);
        std::map<std::string, QString> names;
        for (const TNameField& field : fields)
            if (field.Here)
                names[field.What] = field.Name(tree);
        const auto expectNames = [&](const char* when) {
            for (const TNameField& field : fields) {
                if (field.Here) {
                    EXPECT_EQ(field.Name(tree), names[field.What]) << field.What << ", " << when;
                }
            }
        };
        int step = 0;
        for (const TNameField& field : fields) {
            if (!field.Here)
                continue;
            for (const TWay& way : ways) {
                SCOPED_TRACE(std::string(field.What) + ", " + way.What);
                ShowNameField(w, field);
                expectNames("shown");
                QLineEdit* edit = field.Edit(w);
                edit->setFocus();
                ASSERT_TRUE(edit->hasFocus());
                const QString typed = QStringLiteral("Typed %1").arg(++step);
                edit->selectAll();
                QTest::keyClicks(edit, typed);
                ASSERT_EQ(edit->text(), typed);
                ASSERT_NE(field.Name(tree), typed) << "taken before the command";
                way.Give(field, edit, typed);
                names[field.What] = typed;
                expectNames("given");
                EXPECT_TRUE(field.Shown(w).startsWith(typed)) << field.Shown(w).toStdString();
                EXPECT_EQ(edit->text(), typed);
                if (way.KeepsFocus) {
                    EXPECT_TRUE(edit->hasFocus()) << "the user types on in the field";
                }
                ASSERT_TRUE(tree.HasFile);
                const std::unique_ptr<TProjectTree> saved = ReadProject(path);
                EXPECT_EQ(field.Name(*saved), typed) << "in the file";
            }
            shots.Take(w, QStringLiteral("%1-typed-%2")
                              .arg(QLatin1String(profile->ProgramName), QLatin1String(field.What)));
        }
        EXPECT_EQ(Shown().size(), boxes) << "no box: nothing was refused";
        // The lamp and the group field say in their hints that Enter takes the name.
        EXPECT_EQ(LampPage(w).txtDaliLampName->toolTip(), "Hit [ENTER] to confirm changes.");
        EXPECT_EQ(EibGroupPage(w).txtEibGroupName->toolTip(), "Hit [ENTER] to confirm changes.");
        Window.reset();
    }
}

// Not names alone: every field with an exit handler is taken over by a command given while it is
// typed in, a page's command as well as the window's. The EIB gateway's physical address before
// the page's "Import from ETS3" (its file dialog cancelled), the converter's IP address before
// Copy, and the project page's first scan address (kept in the communication settings file)
// before New (answered No). The converter page's field keeps the focus after Copy: when the project
// node is selected next and the page goes, the field is left with no converter to change, and no
// box says "No device selected!".
TEST_F(MainWindow, ACommandTakesEveryFieldBeingTypedIn)
{
    TwinMain& w = MakeShown();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* eib = static_cast<TEibConverter*>(w.ProjectTree->AddDevice(5));
    TBaseConverter* ethernet = w.ProjectTree->AddDevice(62);
    const struct {
        const char* What;
        std::function<QLineEdit*()> Show;   // shows the field's page
        QString Typed;
        std::function<void()> Command;
        std::function<QString()> Taken;
    } cases[] = {
        {"EIB physical address, Import from ETS3",
         [&] {
             w.ProjectTree->Select(eib->GetTreeNode());
             return EibPage(w).txtEibPhysicalAdr;
         },
         "1.2.3", [&] { EibPage(w).actEibImport->trigger(); }, [&] { return eib->PhysicalAddressToStr(); }},
        {"IP address, Copy",
         [&] {
             w.ProjectTree->Select(ethernet->GetTreeNode());
             return w.txtIp;
         },
         "192.168.7.9", [&] { w.actCopy->trigger(); }, [&] { return ethernet->GetIp(); }},
        {"first scan address, New",
         [&] {
             w.ProjectTree->Select(w.ProjectTree->Root());
             return w.txtSearchStart;
         },
         "7",
         [&] {
             Boxes->Answer(TMsgResult::No);
             w.actNewProject->trigger();
         },
         [] { return QString::number(TCommunicationIni().SearchStart()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QLineEdit* edit = c.Show();
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, c.Typed);
        ASSERT_NE(c.Taken(), c.Typed);
        c.Command();
        EXPECT_EQ(c.Taken(), c.Typed);
        EXPECT_TRUE(edit->hasFocus());
    }
    // The import's file dialog was cancelled and New answered No: no other box came up.
    std::string texts;
    for (const TMessageBoxRequest& box : Shown())
        texts += box.Text.toStdString() + "\n";
    ASSERT_EQ(Shown().size(), 1u) << texts;
    EXPECT_EQ(Shown().front().Caption, "NEW PROJECT");
}

// A command given with nothing typed takes nothing over: the focus in a name field that was only
// clicked into runs no rename (nothing is logged), and the focus stays there.
TEST_F(MainWindow, ACommandGivenWithNothingTypedTakesNothingOver)
{
    TwinMain& w = MakeShown();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    TBaseConverter* converter = AddAndSelect(9);
    converter->SetName(QStringLiteral("Boiler"));
    w.ProjectTree->Select(w.ProjectTree->Root());
    w.ProjectTree->Select(converter->GetTreeNode());
    w.txtConvName->setFocus();
    ASSERT_TRUE(w.txtConvName->hasFocus());
    const qsizetype logged = TLogging::Instance()->Lines().size();
    w.actCopy->trigger();
    EXPECT_TRUE(w.txtConvName->hasFocus());
    for (const QString& line : TLogging::Instance()->Lines().mid(logged))
        EXPECT_FALSE(line.contains(QLatin1String("Changing device name"))) << line.toStdString();
    // Typed and taken over by a command, the name is not taken again by the next one.
    QTest::keyClicks(w.txtConvName, QStringLiteral(" room"));
    w.actCopy->trigger();
    EXPECT_EQ(converter->GetName(), "Boiler room");
    w.actCopy->trigger();
    int renames = 0;
    for (const QString& line : TLogging::Instance()->Lines().mid(logged))
        renames += line.contains(QLatin1String("Changing device name")) ? 1 : 0;
    EXPECT_EQ(renames, 1);
}

// "Load last project" is recorded in the communication settings file when the user ticks or
// clears it, and New and Open, which fill the project page again from the file, keep it; a
// program started after that opens the last project. The older build keeps no last project and
// shows no such box.
TEST_F(MainWindow, LoadLastProjectIsRecordedWhenTickedAndKeptByNewAndOpen)
{
    const QString file = Temp.filePath("hall.bpj");
    {
        TProjectTree tree;
        tree.Logging = nullptr;
        tree.AddDevice(9);
        tree.SetCaption(QStringLiteral("Hall B"));
        tree.SetFileName(file);
        ASSERT_TRUE(tree.SaveToFile());
    }
    const auto recorded = [] { return TCommunicationIni().LoadLastProject(); };
    {
        TScopedEdition older(Edition2020());
        TwinMain& w = MakeShown();
        ASSERT_EQ(w.MainPage->currentWidget(), w.tsProject);
        EXPECT_FALSE(w.cbLoadLastPrj->isVisible());
        for (const QCheckBox* box : w.tsProject->findChildren<QCheckBox*>())
            EXPECT_FALSE(box->isVisible() && box->text().contains(QLatin1String("last project")));
        Window.reset();
    }
    TwinMain& w = MakeShown();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(w.cbLoadLastPrj->isVisible());
    ASSERT_FALSE(w.cbLoadLastPrj->isChecked());
    // The user clicks the box's square.
    QStyleOptionButton box;
    box.initFrom(w.cbLoadLastPrj);
    const QPoint square =
        w.cbLoadLastPrj->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, w.cbLoadLastPrj).center();
    QTest::mouseClick(w.cbLoadLastPrj, Qt::LeftButton, {}, square);
    ASSERT_TRUE(w.cbLoadLastPrj->isChecked());
    EXPECT_TRUE(recorded()) << "recorded when ticked, before the box is left";
    EXPECT_TRUE(w.cbLoadLastPrj->hasFocus());

    Boxes->Answer(TMsgResult::Yes);
    w.actNewProject->trigger();
    EXPECT_TRUE(w.cbLoadLastPrj->isChecked()) << "after New";
    EXPECT_TRUE(recorded()) << "after New";
    Boxes->ChooseFile(file);
    QTest::mouseClick(w.ProjectToolBar->widgetForAction(w.actOpenProject), Qt::LeftButton);
    ASSERT_EQ(w.ProjectTree->Caption, "Hall B");
    EXPECT_TRUE(w.cbLoadLastPrj->isChecked()) << "after Open";
    EXPECT_TRUE(recorded()) << "after Open";
    EXPECT_EQ(TCommunicationIni().ProjectFile(), file);

    // The program started again opens it.
    TwinMain& again = Make();
    EXPECT_EQ(again.ProjectTree->Caption, "Hall B");
    EXPECT_TRUE(again.cbLoadLastPrj->isChecked());

    // Cleared with the keyboard, it stays cleared through New.
    TwinMain& shown = MakeShown();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    shown.cbLoadLastPrj->setFocus();
    QTest::keyClick(shown.cbLoadLastPrj, Qt::Key_Space);
    ASSERT_FALSE(shown.cbLoadLastPrj->isChecked());
    EXPECT_FALSE(recorded());
    Boxes->Answer(TMsgResult::Yes);
    shown.actNewProject->trigger();
    EXPECT_FALSE(shown.cbLoadLastPrj->isChecked());
    EXPECT_FALSE(recorded());
}

// At the start Copy and Paste are disabled in either program, on the project tool bar too:
// nothing below the project is selected and nothing is copied, also when the start opened the last
// project.
TEST_F(MainWindow, CopyAndPasteAreDisabledAtTheStart)
{
    const QString file = Temp.filePath("plant.bpj");
    {
        TProjectTree tree;
        tree.Logging = nullptr;
        tree.AddDevice(9);
        tree.SetFileName(file);
        ASSERT_TRUE(tree.SaveToFile());
    }
    for (const TEditionProfile* profile : {&Edition2025(), &Edition2020()}) {
        const bool older = profile == &Edition2020();
        for (const bool lastProject : {false, true}) {
            SCOPED_TRACE(std::string(older ? "Brimlet2020" : "Brimlet2025") + (lastProject ? ", last project" : ""));
            TScopedEdition edition(*profile);
            WriteCommunicationIni(lastProject ? "[PROJECT]\r\nLOADLASTPRJ=1\r\nPRJFILE=" + file.toUtf8() + "\r\n"
                                              : QByteArray());
            // As the window comes up, and once it shows (where the tree may take the focus).
            TwinMain& w = Make();
            EXPECT_EQ(w.ProjectTree->GetConverterCount(), lastProject && !older ? 1 : 0);
            for (const bool shown : {false, true}) {
                SCOPED_TRACE(shown ? "shown" : "built");
                if (shown) {
                    w.show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
                }
                for (QAction* action : {w.actCopy, w.actPaste}) {
                    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
                    QWidget* button = w.ProjectToolBar->widgetForAction(action);
                    ASSERT_NE(button, nullptr);
                    EXPECT_FALSE(button->isEnabled()) << action->objectName().toStdString();
                }
            }
            // Where it can act, Copy is enabled; Paste once something is copied.
            TBaseConverter* converter = w.ProjectTree->GetConverterCount() > 0 ? w.ProjectTree->GetConverter(0)
                                                                               : w.ProjectTree->AddDevice(9);
            w.ProjectTree->Select(converter->GetTreeNode());
            EXPECT_TRUE(w.actCopy->isEnabled());
            EXPECT_FALSE(w.actPaste->isEnabled());
            w.actCopy->trigger();
            w.ProjectTree->Select(w.ProjectTree->Root());
            EXPECT_TRUE(w.actPaste->isEnabled());
            Window.reset();
        }
    }
}

namespace {

// Every row of the view shows its texts on one line: no line break and no control character but
// the tab, no cell asks for more height than a plain text of its row (column 0) and, where a cell
// shows `name` so, it is whole within its column.
void ExpectOneLineRows(QAbstractItemView& view, const QString& name)
{
    QCoreApplication::processEvents();
    const QString shown = OneLineText(name);
    ASSERT_NE(shown, name);
    const QAbstractItemModel& model = *view.model();
    int found = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex plain = model.index(r, 0);
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex index = model.index(r, c);
            const QString text = index.data().toString();
            const std::string where =
                QStringLiteral("row %1, column %2: ").arg(r).arg(c).toStdString() + text.toStdString();
            EXPECT_TRUE(std::none_of(text.cbegin(), text.cend(), BreaksNameLine)) << where;
            EXPECT_LE(view.sizeHintForIndex(index).height(), view.sizeHintForIndex(plain).height()) << where;
            if (text.contains(shown)) {
                ++found;
                EXPECT_LE(view.fontMetrics().horizontalAdvance(text) + 8, view.visualRect(index).width()) << where;
            }
        }
    }
    EXPECT_GT(found, 0) << view.objectName().toStdString() << " shows no " << shown.toStdString();
}

} // namespace

// A name with a line break or a C1 control, read from a project file, shows on one line in every
// list and column that shows it, each such character a blank as in the tree: the M-Bus value
// grid's data source column (and the newer M-Bus grid's meter name column), the meter's datapoint
// list, the EIB group-address list and value grid, the KNX list's comment and the older build's
// module lists. The name field of an address takes the name itself, and the file saved again keeps
// every name as it was.
TEST_F(MainWindow, ANameWithALineBreakShowsOnOneLineInEveryListThatShowsIt)
{
    const QString nel(QChar(0x85)), csi(QChar(0x9B)), lineSeparator(QChar(0x2028));
    const QString meterA = "Meter\nHall B", meterB = "Meter" + nel + "Hall C";
    const QString datapoint = "Energy\r\nheat" + csi + "1";
    const QString groupCaption = "Lights\r\nfloor 2";
    const QStringList addressNames{"Addr\nOne", "Addr" + nel + "Two", "Addr" + lineSeparator + "Three"};
    const QString comment = "Pump\nhall" + nel + "east";
    const QString input = "Input\nOne", output = "Output" + nel + "Two";
    const TScreenshots shots(Temp.filePath(QStringLiteral("screens")));

    for (const TEditionProfile* profile : {&Edition2025(), &Edition2020()}) {
        const bool older = profile == &Edition2020();
        SCOPED_TRACE(older ? "Brimlet2020" : "Brimlet2025");
        const QString program = QLatin1String(profile->ProgramName);
        TScopedEdition edition(*profile);
        // Converters: 0 an M-Bus gateway with two meters, 1 an EIB gateway with a group, 2 a KNX
        // gateway with an entry, 3 the older build's module or a newer M-Bus gateway.
        const QString path = Temp.filePath(program + "-lines.bpj");
        {
            TProjectTree project;
            project.Logging = nullptr;
            const auto addMBus = [&](int type) {
                auto* mbus = static_cast<TMBusConverter*>(project.AddDevice(type));
                mbus->Meters.AddMeter(mbus->GetTreeNode(), 3)->SetName(meterA);
                TMBusMeter* second = mbus->Meters.AddMeter(mbus->GetTreeNode(), 4);
                second->SetName(meterB);
                second->Datapoints.AddDatapoint(0)->Caption = datapoint;
            };
            addMBus(9);
            auto* eib = static_cast<TEibConverter*>(project.AddDevice(5));
            TEibGroup* group = eib->Groups.AddGroup(eib->GetTreeNode());
            group->SetCaption(groupCaption);
            group->Datatype = 1;
            group->SetCount(int(addressNames.size()));
            for (int k = 0; k < addressNames.size(); ++k)
                group->SetAddressName(k, addressNames[k]);
            auto* knx = static_cast<TKNXConverter*>(project.AddDevice(16));
            knx->EntryCount = 1;
            knx->Entries[0].Comment = comment;
            if (older) {
                auto* module = dynamic_cast<TZorva12DI8RO*>(project.AddDevice(4));
                ASSERT_NE(module, nullptr);
                module->SetInputName(0, input);
                module->SetOutputName(1, output);
            } else {
                addMBus(118);
            }
            project.SetFileName(path);
            ASSERT_TRUE(project.SaveToFile());
        }
        TwinMain& w = MakeShown();
        TProjectTree& tree = *w.ProjectTree;
        Boxes->ChooseFile(path);
        w.actOpenProject->trigger();
        ASSERT_EQ(tree.GetConverterCount(), 4);
        const auto eibOf = [](TProjectTree& project) { return static_cast<TEibConverter*>(project.GetConverter(1)); };
        const auto select = [&](TTreeNode* node) {
            tree.Select(node);
            QCoreApplication::processEvents();
        };

        struct TList {
            const char* What;
            bool Here;
            std::function<TTreeNode*()> Node;
            std::function<QAbstractItemView*()> View;
            QString Name;
        };
        const TList lists[] = {
            {"M-Bus data source", true, [&] { return tree.GetConverter(0)->GetTreeNode(); },
             [&] { return MBusPage(w).TestBench()->ValueGrid; }, meterA},
            {"M-Bus data source, C1", true, [&] { return tree.GetConverter(0)->GetTreeNode(); },
             [&] { return MBusPage(w).TestBench()->ValueGrid; }, meterB},
            {"M-Bus content", true, [&] { return tree.GetConverter(0)->GetTreeNode(); },
             [&] { return MBusPage(w).TestBench()->ValueGrid; }, datapoint},
            {"newer M-Bus meter name", !older, [&] { return tree.GetConverter(3)->GetTreeNode(); },
             [&] { return MBusPage(w).TestBench()->ValueGrid; }, meterB},
            {"meter's datapoints", true, [&] { return tree.GetConverter(0)->GetTreeNode()->Item(1); },
             [&] { return MeterPage(w).MeterDatapoints; }, datapoint},
            {"EIB group addresses", true, [&] { return eibOf(tree)->GetTreeNode()->Item(0); },
             [&] { return EibGroupPage(w).EibGroupAdrList; }, addressNames[0]},
            {"EIB group addresses, C1", true, [&] { return eibOf(tree)->GetTreeNode()->Item(0); },
             [&] { return EibGroupPage(w).EibGroupAdrList; }, addressNames[1]},
            {"EIB value grid", true, [&] { return eibOf(tree)->GetTreeNode(); },
             [&] { return EibPage(w).TestBench()->ValueGrid; }, addressNames[2]},
            {"KNX comment", true, [&] { return tree.GetConverter(2)->GetTreeNode(); },
             [&] { return KnxPage(w)._KNXList; }, comment},
            {"module inputs", older, [&] { return tree.GetConverter(3)->GetTreeNode()->Item(0); },
             [&] { return ZorvaPageOf(w, 0)->List(); }, input},
            {"module outputs", older, [&] { return tree.GetConverter(3)->GetTreeNode()->Item(1); },
             [&] { return ZorvaPageOf(w, 1)->List(); }, output},
        };
        for (const TList& list : lists) {
            if (!list.Here)
                continue;
            SCOPED_TRACE(list.What);
            select(list.Node());
            QAbstractItemView* view = list.View();
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(view->isVisible());
            ExpectOneLineRows(*view, list.Name);
        }
        select(eibOf(tree)->GetTreeNode()->Item(0));
        shots.Take(w, program + "-eib-group-lines");

        // The address's name field takes the name itself from the selected row.
        TEibGroupPage& groupPage = EibGroupPage(w);
        groupPage.EibGroupAdrList->selectRow(1);
        EXPECT_EQ(groupPage.txtEibGroupAdrName->text(), addressNames[1]);
        select(tree.GetConverter(0)->GetTreeNode());
        shots.Take(w, program + "-mbus-lines");

        // Saved again, the file keeps every name as it was.
        const QString again = Temp.filePath(program + "-lines-again.bpj");
        Boxes->ChooseFile(again);
        w.actProjectSaveAs->trigger();
        const std::unique_ptr<TProjectTree> saved = ReadProject(again);
        auto* mbus = static_cast<TMBusConverter*>(saved->GetConverter(0));
        EXPECT_EQ(mbus->Meters.GetMeter(0)->Caption, meterA);
        EXPECT_EQ(mbus->Meters.GetMeter(1)->Caption, meterB);
        EXPECT_EQ(mbus->Meters.GetMeter(1)->Datapoints.GetDatapoint(0)->Caption, datapoint);
        const TEibGroup* group = eibOf(*saved)->Groups.Get(0);
        EXPECT_EQ(group->Caption, groupCaption);
        EXPECT_EQ(group->AddressNames, addressNames);
        EXPECT_EQ(static_cast<TKNXConverter*>(saved->GetConverter(2))->Entries[0].Comment, comment);
        if (older) {
            EXPECT_EQ(ZorvaOf(*saved)->GetInputName(0), input);
            EXPECT_EQ(ZorvaOf(*saved)->GetOutputName(1), output);
        }
        Window.reset();
    }
}

// The names given in the dialogs that bring an item in: a found lamp's and DALI-2 device's name in
// the address assignment dialogs (the older build commissions lamps only), and a meter's caption
// and its new manufacturer when the meter is stored into the user library. Pasted with characters
// that the files cannot carry, each shows with the mark in the dialog, in its log line and in the
// tree, and the project file or the user library read back brings the name shown.
TEST_F(MainWindow, NamesGivenInDialogsComeBackFromTheFileAsTheyAreShown)
{
    const QString pasted = QStringLiteral("N") + QChar(1) + "a" + QChar(0xFFFF) + "m" + QChar(0xD800) + "e" + QChar(0xFFFE);
    const QString m = QChar(NonXmlMark);
    const QString shown = "N" + m + "a" + m + "m" + m + "e" + m;
    const auto paste = [&](QLineEdit* edit) { PasteInto(edit, pasted); };
    const auto cannotCarryLogged = [](qsizetype from) {
        QStringList lines;
        for (const QString& line : TLogging::Instance()->Lines().mid(from))
            if (line.contains(QLatin1String("cannot carry")))
                lines << line;
        return lines.join('\n').toStdString();
    };
    TFakeClock clock;   // the unanswered queries of the search
    // Pictures of the dialogs with the names shown (BRIMLET_SCREENSHOTS=<folder> keeps them).
    const TScreenshots shots(Temp.filePath(QStringLiteral("screens")));

    for (const TEditionProfile* profile : {&Edition2025(), &Edition2020()}) {
        const bool older = profile == &Edition2020();
        const QString program = QLatin1String(profile->ProgramName);
        SCOPED_TRACE(profile->ProgramName);
        TScopedEdition edition(*profile);
        TKeptDialogs kept;   // the library dialogs, made when asked for as in a program run
        TwinMain& w = MakeShown();
        TProjectTree& tree = *w.ProjectTree;
        const qsizetype logged = TLogging::Instance()->Lines().size();

        // ---- address assignment: one new lamp and, in the current build, one new DALI-2 device.
        TFakeGateway gateway;
        TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
        gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&clock);
        bus.ReplyNoDali2Devices();
        const int daliType = older ? 2 : 127;
        gateway.Unit().SetModelAddressingItself(daliType, 0x5000);
        bus.AddGear(255).NextRandom = {0x1234};
        if (!older)
            bus.AddDevice(255).NextRandom = {0x22};
        auto* dali = static_cast<TDaliConverter*>(tree.AddDevice(daliType));
        gateway.Attach(*dali);
        tree.Select(dali->GetTreeNode());

        struct TFound {
            const char* What;
            QAction* Command;
            std::function<int()> Count;
            std::function<TTreeNode*()> Node;
            std::function<QString()> Name;     // the name the project holds
            std::function<QLineEdit*()> Edit;  // the item page's name edit
        };
        std::vector<TFound> found = {
            {"DALI lamp", DaliPage(w).actDaliLampInitNew, [&] { return dali->lamps->Count(); },
             [&] { return dali->lamps->GetLamp(0)->GetTreeNode(); }, [&] { return dali->lamps->GetLamp(0)->caption; },
             [&] { return LampPage(w).txtDaliLampName; }},
        };
        if (!older)
            found.push_back({"DALI-2 device", DaliPage(w).actDaliLampInit24New, [&] { return dali->devices->Count(); },
                             [&] { return dali->devices->GetDevice(0)->GetTreeNode(); },
                             [&] { return dali->devices->GetDevice(0)->caption; },
                             [&] { return DevicePage(w).txtDALI20DeviceName; }});
        for (const TFound& item : found) {
            SCOPED_TRACE(item.What);
            ASSERT_NE(item.Command, nullptr);
            QString nameShown, logLine, treeShown, nameHeld;
            Boxes->RunDialog([&](QDialog& dialog) {
                auto& d = dynamic_cast<TDaliAddressingDialog&>(dialog);
                d.show();
                const auto run = [&d] {
                    for (int i = 0; i < 400 && d.Running() && d.UpdateTimer->isActive(); ++i)
                        d.UpdateTimerTimer();
                };
                // The first free address for the unit found, then its name.
                d.btnStart->click();
                run();
                EXPECT_EQ(d.SearchState, 5);
                d.btnContinue->click();
                run();
                EXPECT_EQ(d.SearchState, 9);
                paste(d.txtName);
                d.btnContinue->click();
                d.UpdateTimerTimer();   // the name is stored
                nameShown = d.txtName->text();
                logLine = d.Log->toPlainText().split('\n').value(0);
                if (item.Count() == 1) {
                    treeShown = item.Node()->Text();
                    nameHeld = item.Name();
                }
                run();   // no unit left
                EXPECT_FALSE(d.Running());
                shots.Take(d, program + "-" + d.objectName());
                d.hide();
                return int(QDialog::Rejected);
            });
            item.Command->trigger();
            ASSERT_EQ(item.Count(), 1);
            EXPECT_EQ(nameShown, shown);
            EXPECT_TRUE(logLine.endsWith(":Found short address 1 with name " + shown)) << logLine.toStdString();
            EXPECT_EQ(treeShown, shown);
            EXPECT_EQ(nameHeld, shown);
        }

        // ---- the meter stored into the user library under a new manufacturer.
        auto* mbus = static_cast<TMBusConverter*>(tree.AddDevice(older ? 9 : 117));
        TMBusMeter* meter = mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
        tree.Select(meter->TreeNode);
        TwinMBusDatabase* library = older ? MBusDatabaseWindow() : MBusDatabase2020Window();
        ASSERT_NE(library, nullptr);
        TwinChooseMan* choose = ChooseManWindow();
        ASSERT_NE(choose, nullptr);
        Boxes->RunDialog([&](QDialog& dialog) {
            EXPECT_EQ(&dialog, choose);
            choose->optNew->setChecked(true);
            paste(choose->txtEnterNew);
            paste(choose->txtMeterCaption);
            QTest::mouseClick(choose->btnOk, Qt::LeftButton);
            return dialog.result();
        });
        MeterPage(w).actAddToLibrary->trigger();
        shots.Take(*choose, program + "-" + choose->objectName());
        EXPECT_EQ(choose->txtEnterNew->text(), shown);
        EXPECT_EQ(choose->txtMeterCaption->text(), shown);
        ASSERT_EQ(library->UserRoot->Count(), 1);
        EXPECT_EQ(library->UserRoot->Item(0)->Text(), shown);
        ASSERT_EQ(library->UserRoot->Item(0)->Count(), 1);
        EXPECT_EQ(library->UserRoot->Item(0)->Item(0)->Text(), shown);
        const TMBusLibraryContent read = TMBusLibrary::Read(library->Library.MakerPath(), library->Library.UserPath());
        ASSERT_EQ(read.User.size(), 1u) << read.Problems.join('\n').toStdString();
        EXPECT_EQ(read.User[0].Name, shown);
        ASSERT_EQ(read.User[0].Meters.size(), 1u);
        EXPECT_EQ(read.User[0].Meters[0]->Caption, shown);
        EXPECT_TRUE(read.Problems.isEmpty()) << read.Problems.join('\n').toStdString();

        // ---- the project saved and opened again brings back the names the dialogs showed.
        const QString path = Temp.filePath(older ? "older-found.bpj" : "current-found.bpj");
        Boxes->ChooseFile(path);
        w.actSaveProject->trigger();
        EXPECT_EQ(cannotCarryLogged(logged), "");
        Boxes->Answer(TMsgResult::Yes);
        w.actNewProject->trigger();
        ASSERT_EQ(tree.GetConverterCount(), 0);
        Boxes->ChooseFile(path);
        w.actOpenProject->trigger();
        ASSERT_EQ(tree.GetConverterCount(), 2);
        dali = static_cast<TDaliConverter*>(tree.GetConverter(0));
        for (const TFound& item : found) {
            SCOPED_TRACE(item.What);
            ASSERT_EQ(item.Count(), 1);
            EXPECT_EQ(item.Name(), shown);
            EXPECT_EQ(item.Node()->Text(), shown);
            tree.Select(item.Node());
            EXPECT_EQ(item.Edit()->text(), shown);
        }
        for (const TMessageBoxRequest& box : Shown())
            EXPECT_TRUE(box.Caption == "NEW PROJECT" || box.Text == "No random address found!\nSearch terminated!")
                << box.Text.toStdString();
        Window.reset();
    }
}

// ---- converter settings page ------------------------------------------------------------------

TEST_F(MainWindow, ConnectionControlsShowTheConverter)
{
    TwinMain& w = Make();
    TBaseConverter* c = w.ProjectTree->AddDevice(9);
    c->SetDevice("COM3");
    c->SetBaudRate(19200);
    c->SetParity(2);
    c->SetStopBits(1);
    c->SetUnitAddress(7);
    w.ProjectTree->Select(c->GetTreeNode());
    EXPECT_EQ(w.cmbDevice->currentText(), "COM3");
    EXPECT_EQ(w.cmbBaudrate->currentText(), "19200");
    EXPECT_EQ(w.cmbParity->currentText(), "ODD");
    EXPECT_EQ(w.cmbStops->currentText(), "2 stopbits");
    EXPECT_EQ(w.cmbUnit->currentText(), "7");
    EXPECT_FALSE(w.txtIp->isEnabled());
    EXPECT_FALSE(w.txtPort->isEnabled());
    EXPECT_TRUE(w.cmbBaudrate->isEnabled());
    EXPECT_EQ(w.txtConvName->text(), c->GetName());

    TBaseConverter* odd = w.ProjectTree->AddDevice(118);
    odd->SetDevice("COM300");
    odd->SetBaudRate(14400);
    odd->SetParity(3);   // mark
    odd->SetStopBits(2);
    w.ProjectTree->Select(odd->GetTreeNode());
    EXPECT_EQ(w.cmbDevice->currentIndex(), -1);
    EXPECT_EQ(w.cmbBaudrate->currentIndex(), -1);
    EXPECT_EQ(w.cmbParity->currentText(), "NONE");
    EXPECT_EQ(w.cmbStops->currentText(), "1 stopbit");
}

TEST_F(MainWindow, ConnectionChangesReachConverterLogAndRegistry)
{
    TwinMain& w = Make();
    TBaseConverter* c = AddAndSelect(9);
    c->SetDevice("COM1");
    w.ShowPage(w.tsConverter);

    Choose(w.cmbDevice, "MB/TCP");
    EXPECT_EQ(c->GetDevice(), "MB/TCP");
    EXPECT_TRUE(c->IsModbusTcp());
    EXPECT_FALSE(w.cmbBaudrate->isEnabled());
    EXPECT_FALSE(w.cmbParity->isEnabled());
    EXPECT_FALSE(w.cmbStops->isEnabled());
    EXPECT_TRUE(w.txtIp->isEnabled());
    EXPECT_TRUE(w.txtPort->isEnabled());
    EXPECT_EQ(RegistryValue("Device"), "MB/TCP");
    EXPECT_TRUE(Logged("Changing Device: COM1"));

    Choose(w.cmbUnit, "Broadcast");
    EXPECT_EQ(c->GetUnitAddress(), 0);
    EXPECT_EQ(RegistryValue("Unit"), "0");
    Choose(w.cmbUnit, "255");
    EXPECT_EQ(c->GetUnitAddress(), 255);
    EXPECT_EQ(RegistryValue("Unit"), "255");

    Choose(w.cmbDevice, "COM2");
    EXPECT_FALSE(c->IsModbusTcp());
    Choose(w.cmbBaudrate, "38400");
    EXPECT_EQ(c->GetBaudRate(), 38400);
    EXPECT_EQ(RegistryValue("Baudrate"), "38400");
    Choose(w.cmbParity, "EVEN");
    EXPECT_EQ(c->GetParity(), 1);
    EXPECT_EQ(RegistryValue("Parity"), "EVEN");
    Choose(w.cmbStops, "2 stopbits");
    EXPECT_EQ(c->GetStopBits(), 1);
    EXPECT_EQ(RegistryValue("Stops"), "2 stopbits");
    EXPECT_TRUE(Logged("Changing Stopbits: 0"));

    w.txtIp->setText("10.0.0.7");
    w.ConverterChangeOnExit(w.txtIp);
    EXPECT_EQ(c->GetIp(), "10.0.0.7");
    EXPECT_EQ(RegistryValue("IPAddress"), "10.0.0.7");
    w.txtPort->setText("1502");
    w.ConverterChangeOnExit(w.txtPort);
    EXPECT_EQ(c->GetPort(), "1502");
    EXPECT_EQ(RegistryValue("IPPort"), "1502");
    EXPECT_TRUE(Logged("changing port: 1502"));
    // A number that is no TCP port is refused; the port that stands stays, also in the registry.
    for (const char* bad : {"70000", "0", "-1", "65536", "99999999999"}) {
        SCOPED_TRACE(bad);
        Boxes->Boxes.clear();
        w.txtPort->setText(bad);
        w.ConverterChangeOnExit(w.txtPort);
        EXPECT_EQ(c->GetPort(), "1502");
        EXPECT_EQ(w.txtPort->text(), "1502");
        EXPECT_EQ(RegistryValue("IPPort"), "1502");
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].Text, QStringLiteral("Port: '%1' does not fit. Enter a whole number from 1 to 65535.").arg(bad));
    }
}

TEST_F(MainWindow, KeyboardChangeOfAComboActsAtOnce)
{
    TwinMain& w = MakeShown();
    TBaseConverter* c = AddAndSelect(9);
    c->SetDevice("COM1");
    w.ShowPage(w.tsConverter);
    w.cmbParity->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.cmbParity->hasFocus(); }, 5000));
    ASSERT_EQ(w.cmbParity->currentText(), "NONE");
    QTest::keyClick(w.cmbParity, Qt::Key_Down);
    EXPECT_EQ(w.cmbParity->currentText(), "EVEN");
    EXPECT_EQ(c->GetParity(), 1);
    EXPECT_EQ(RegistryValue("Parity"), "EVEN");

    // Leaving the IP edit by focus writes it.
    Choose(w.cmbDevice, "TCP/IP");
    w.txtIp->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.txtIp->hasFocus(); }, 5000));
    w.txtIp->setText("192.168.7.9");
    w.txtPort->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.txtPort->hasFocus(); }, 5000));
    EXPECT_EQ(c->GetIp(), "192.168.7.9");
    EXPECT_EQ(RegistryValue("IPAddress"), "192.168.7.9");
}

TEST_F(MainWindow, MBusSpeedAndTimeouts)
{
    TwinMain& w = Make();
    auto* older = static_cast<TMBusConverter*>(AddAndSelect(9));
    Choose(MBusPage(w).cmbMBusBr, "900");
    EXPECT_EQ(older->MBusBaudCode, 1);
    Choose(MBusPage(w).cmbMBusBr, "600");
    EXPECT_EQ(older->MBusBaudCode, 1);
    Choose(MBusPage(w).cmbMBusBr, "1200");
    EXPECT_EQ(older->MBusBaudCode, 2);
    Choose(MBusPage(w).cmbMBusBr, "57600");
    EXPECT_EQ(older->MBusBaudCode, 8);
    EXPECT_TRUE(Logged("Changing m-bus baudrate: 57600"));

    const struct {
        const char* Text;
        int Stored;
    } timeouts[] = {{"0", 1}, {"abc", 65535}, {"250", 250}, {"70000", 250}, {"$10", 65535}};
    for (const auto& t : timeouts) {
        MBusPage(w).txtMBusTimeout->setText(t.Text);
        MBusPage(w).ConverterChangeOnExit(MBusPage(w).txtMBusTimeout);
        EXPECT_EQ(older->MBusTimeout, t.Stored) << t.Text;
    }
    MBusPage(w).txtMBusPollTimeout->setText("0");
    MBusPage(w).ConverterChangeOnExit(MBusPage(w).txtMBusPollTimeout);
    EXPECT_EQ(older->MBusPollTimeout, 0);
    EXPECT_TRUE(Logged("changing m-bus poll timeout: 65535"));

    auto* newer = static_cast<TMBusConverter*>(AddAndSelect(118));
    Choose(MBusPage(w).cmbMBusBr, "900");
    EXPECT_EQ(newer->MBusBaudCode, 2);
    // The page shows what the newer models hold.
    newer->MBusTimeout = 300;
    newer->ModbusBaudrate = 9600;
    newer->ModbusAddress = 17;
    w.ShowPage(w.tsConverter);
    EXPECT_EQ(MBusPage(w).txtMBusTimeout->text(), "300");
    EXPECT_EQ(MBusPage(w).cmbMBusBr->currentText(), "900");
    EXPECT_EQ(FamilyCombo(w, "MBus", "Br")->currentText(), "9600");
    EXPECT_EQ(FamilyCombo(w, "MBus", "Adr")->currentText(), "17");

    // The older serial models keep a speed code for their Modbus line.
    w.ProjectTree->Select(older->GetTreeNode());
    Choose(FamilyCombo(w, "MBus", "Br"), "38400");
    EXPECT_EQ(older->ModbusBaudrate, 2u);
    Choose(FamilyCombo(w, "MBus", "Br"), "300");   // no code: the old one stays
    EXPECT_EQ(older->ModbusBaudrate, 2u);
}

TEST_F(MainWindow, FamilySettingsReachTheirConverter)
{
    TwinMain& w = Make();
    auto* dali = static_cast<TDaliConverter*>(AddAndSelect(2));
    const int before = TLogging::Instance()->Lines().size();
    Choose(FamilyCombo(w, "Dali", "Br"), "38400");
    EXPECT_EQ(dali->modbus_br, 38400);
    EXPECT_EQ(TLogging::Instance()->Lines().size(), before + 1);
    EXPECT_TRUE(Logged("Changing modbus baudrate: 38400"));
    Choose(FamilyCombo(w, "Dali", "Adr"), "12");
    EXPECT_EQ(dali->modbus_adr, 12);
    Choose(FamilyCombo(w, "Dali", "Pa"), "ODD");
    EXPECT_EQ(dali->modbus_pa, 2);
    Choose(FamilyCombo(w, "Dali", "St"), "2 stopbits");
    EXPECT_EQ(dali->modbus_st, 1);

    auto* knx = static_cast<TKNXConverter*>(AddAndSelect(16));
    Choose(FamilyCombo(w, "KNX", "Adr"), "5");
    EXPECT_EQ(knx->ModbusAddress, 5);
    EXPECT_TRUE(Logged("Changing KNX modbus address: 5"));
    Choose(FamilyCombo(w, "KNX", "Pa"), "EVEN");
    EXPECT_EQ(knx->ModbusParity, 1);
    EXPECT_TRUE(Logged("Changing KNX modbus parity: EVEN"));

    TBaseConverter* master = AddAndSelect(18);
    Choose(FamilyCombo(w, "KNX_MBMASTER", "Adr"), "9");
    EXPECT_EQ(master->GetMasterAddress(), 9);

    auto* io = static_cast<TIOModuleConverter*>(AddAndSelect(90));
    Choose(FamilyCombo(w, "2RI", "Br"), "115200");
    EXPECT_EQ(io->BaudRate, 115200u);

    // A family combo of a page that is not the selected converter's does nothing to it.
    Choose(FamilyCombo(w, "Dali", "Adr"), "99");
    EXPECT_EQ(dali->modbus_adr, 12);
    EXPECT_EQ(io->ModbusAddress, 255);

    auto* eib = static_cast<TEibConverter*>(AddAndSelect(5));
    Choose(FamilyCombo(w, "Eib", "Adr"), "33");
    EXPECT_EQ(eib->ModbusAddress, 33);
}

TEST_F(MainWindow, PhysicalAddresses)
{
    TwinMain& w = MakeShown();
    auto* knx = static_cast<TKNXConverter*>(AddAndSelect(16));
    KnxPage(w).tbKNXAddress->setText("1.1.20");
    KnxPage(w).ConverterTextChange(KnxPage(w).tbKNXAddress);
    EXPECT_EQ(knx->KnxPhysicalAddress, 0x1114);
    EXPECT_TRUE(Shown().empty());
    // An address the gateway cannot hold is refused; the one that stands stays.
    KnxPage(w).tbKNXAddress->setFocus();
    KnxPage(w).tbKNXAddress->setText("1.2.300");
    QTest::keyClick(KnxPage(w).tbKNXAddress, Qt::Key_Return);
    EXPECT_EQ(KnxPage(w).tbKNXAddress->text(), "1.1.20");
    EXPECT_EQ(knx->KnxPhysicalAddress, 0x1114);
    EXPECT_TRUE(Logged("Changing KNX address: 1.2.300"));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Caption, "Error");
    EXPECT_TRUE(Shown()[0].Text.contains("0.0.0 to 15.15.255")) << Shown()[0].Text.toStdString();
    // An empty entry unsets it.
    KnxPage(w).tbKNXAddress->setText("");
    KnxPage(w).ConverterTextChange(KnxPage(w).tbKNXAddress);
    EXPECT_EQ(knx->KnxPhysicalAddress, 0xFFFF);
    EXPECT_EQ(KnxPage(w).tbKNXAddress->text(), "15.15.255");
    Boxes->Boxes.clear();

    auto* eib = static_cast<TEibConverter*>(AddAndSelect(5));
    EibPage(w).txtEibPhysicalAdr->setText("1.1.7");
    EibPage(w).ConverterChangeOnExit(EibPage(w).txtEibPhysicalAdr);
    EXPECT_EQ(eib->EibPhysicalAddress, 0x1107);
    EibPage(w).txtEibPhysicalAdr->setText("16.1.1");
    EibPage(w).ConverterChangeOnExit(EibPage(w).txtEibPhysicalAdr);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Caption, "Error");
    EXPECT_EQ(Shown()[0].Icon, TMsgIcon::Error);
    EXPECT_TRUE(Shown()[0].Text.startsWith("Invalid physical address!")) << Shown()[0].Text.toStdString();
    EXPECT_EQ(EibPage(w).txtEibPhysicalAdr->text(), "1.1.7");
    EXPECT_EQ(eib->EibPhysicalAddress, 0x1107);
    // Logged on one line, with the converter's place in the project.
    EXPECT_TRUE(Logged("{device 1} - ERROR: " + QString(Shown()[0].Text).replace('\n', ' ')))
        << TLogging::Instance()->Lines().join("\n").toStdString();
    EXPECT_TRUE(Logged("{device 1} - changing eib physical address: 16.1.1"));
}

// ---- converter information --------------------------------------------------------------------

TEST_F(MainWindow, VersionAndStateFromIdentification)
{
    TwinMain& w = Make();
    TBaseConverter* c = AddAndSelect(9);
    EXPECT_EQ(w.labSwVersion->text(), "????");
    EXPECT_EQ(w.labError->text(), "????");

    // Identified through a gateway: version and state text.
    TFakeGateway gateway(TFakeLink::ModbusTcp);
    gateway.Unit().SetModel(9, 0x1203, 3);
    gateway.Attach(*c);
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->Identify());
    c->Close();
    gateway.Unit().SetModel(9, 0x1203, 7);
    TBaseConverter* other = w.ProjectTree->AddDevice(9);
    gateway.Attach(*other);
    ASSERT_TRUE(other->Connect());
    ASSERT_TRUE(other->Identify());
    other->Close();

    w.ShowConverterInfo(c);
    EXPECT_EQ(w.labSwVersion->text(), "1.2.3");
    EXPECT_EQ(w.labError->text(), "internal error");
    // State 7 has no text: the one shown before stays.
    w.ShowConverterInfo(other);
    EXPECT_EQ(w.labError->text(), "internal error");
    EXPECT_EQ(w.labDeviceType->text(), ModelDescription(*other));
}

TEST_F(MainWindow, Dali2GatewayNeverIdentifiedShowsDefaults)
{
    TwinMain& w = Make();
    auto* dali = static_cast<TDaliConverter*>(AddAndSelect(128));
    EXPECT_EQ(w.labSwVersion->text(), "5.0.0");
    EXPECT_EQ(dali->GetVersion(), "5.0.0");
    EXPECT_EQ(w.labDeviceType->text(), "DALI1.0+2.0 to MODBUS/TCP Etnernet converter for 64 DALI lamps");
    EXPECT_FALSE(DaliPage(w).grpDALIAutoFunctions->isHidden());
    EXPECT_FALSE(DaliPage(w).grpDALIWatchdogTimer->isHidden());
    EXPECT_FALSE(DaliPage(w).gD20DeviceConfig->isHidden());
    EXPECT_TRUE(DaliPage(w).cbDALIAutoFunctionsRun->isChecked());
    EXPECT_TRUE(DaliPage(w).cbDALI10AFLampLevel->isChecked());
    EXPECT_TRUE(DaliPage(w).cbDALI10AFLampStatus->isChecked());
    EXPECT_TRUE(DaliPage(w).cbDALI20AFInstancePolling->isChecked());
    dali->DALI10_AF_polling_pause = -1;
    dali->DALI20_AF_polling_pause = -1;
    w.ShowConverterInfo(dali);
    EXPECT_EQ(DaliPage(w).eDALI10AFPollingPause->text(), "65535");
    EXPECT_EQ(DaliPage(w).eDALI20AFPollingPause->text(), "65535");
    EXPECT_EQ(DaliPage(w).eDALIWDTime->text(), "0.0");
    for (size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(DaliPage(w).cbDALIWDTCmdAdr[n]->count(), 82);
        EXPECT_EQ(DaliPage(w).cbDALIWDTCmdCmd[n]->count(), 20);
        EXPECT_EQ(DaliPage(w).cbDALIWDTCmdBrightness[n]->count(), 255);
        EXPECT_EQ(DaliPage(w).cbDALIWDTCmdAdr[n]->currentIndex(), 0);
        EXPECT_EQ(DaliPage(w).cbDALIWDTCmdCmd[n]->currentIndex(), 0);
        EXPECT_EQ(DaliPage(w).cbDALIWDTCmdBrightness[n]->currentIndex(), 0);
    }
    for (QComboBox* c : DaliPage(w).cbD20DeviceType)
        EXPECT_EQ(c->currentText(), "Unknown device");

    // Watchdog action 0x4203 with level 127; bits shown as read.
    dali->WD_cmd_2A = 0x4203;
    dali->WD_cmd_2B = 127;
    dali->WD_time = 125;
    dali->auto_functions = 2;
    dali->auto_functions_run = 0;
    w.ShowConverterInfo(dali);
    EXPECT_EQ(DaliPage(w).cbDALIWDTCmdAdr[1]->currentIndex(), 4);
    EXPECT_EQ(DaliPage(w).cbDALIWDTCmdAdr[1]->currentText(), "Lamp group 3");
    EXPECT_EQ(DaliPage(w).cbDALIWDTCmdCmd[1]->currentText(), "Recall maximum");
    EXPECT_EQ(DaliPage(w).cbDALIWDTCmdBrightness[1]->currentIndex(), 127);
    EXPECT_EQ(DaliPage(w).cbDALIWDTCmdBrightness[1]->currentText(), "50.00% -> 127,0x7F");
    EXPECT_EQ(DaliPage(w).eDALIWDTime->text(), "12.5");
    {
        // The longest watchdog time, under a locale that groups thousands.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        dali->WD_time = 65535;
        w.ShowConverterInfo(dali);
        QLocale::setDefault(previous);
        EXPECT_EQ(DaliPage(w).eDALIWDTime->text(), "6553.5");
        dali->WD_time = 125;
    }
    EXPECT_FALSE(DaliPage(w).cbDALIAutoFunctionsRun->isChecked());
    EXPECT_FALSE(DaliPage(w).cbDALI10AFLampLevel->isChecked());
    EXPECT_TRUE(DaliPage(w).cbDALI10AFLampStatus->isChecked());
    EXPECT_FALSE(DaliPage(w).cbDALI20AFInstancePolling->isChecked());

    for (const char* version : {"4.9.1", "10.1.0"}) {
        dali->SetVersionText(version);
        w.ShowConverterInfo(dali);
        // Firmware versions compare as numbers, as on opening: 10.1.0 has the settings.
        const bool shown = version == std::string("10.1.0");
        EXPECT_EQ(DaliPage(w).grpDALIAutoFunctions->isHidden(), !shown) << version;
        EXPECT_EQ(DaliPage(w).grpDALIWatchdogTimer->isHidden(), !shown) << version;
        EXPECT_EQ(DaliPage(w).gD20DeviceConfig->isHidden(), !shown) << version;
    }
}

TEST_F(MainWindow, SlimIoSpeedNotListedShowsTheFirstItem)
{
    TwinMain& w = Make();
    auto* io = static_cast<TIOModuleConverter*>(w.ProjectTree->AddDevice(101));
    io->BaudRate = 14400;
    io->ModbusAddress = 40;
    io->Parity = 2;
    io->StopBits = 1;
    w.ProjectTree->Select(io->GetTreeNode());
    EXPECT_EQ(FamilyCombo(w, "SLIMIOs", "Br")->currentText(), "300");
    EXPECT_EQ(FamilyCombo(w, "SLIMIOs", "Adr")->currentText(), "40");
    EXPECT_EQ(FamilyCombo(w, "SLIMIOs", "Pa")->currentText(), "ODD");
    EXPECT_EQ(FamilyCombo(w, "SLIMIOs", "St")->currentText(), "2 stopbits");
}

// ---- last project, shut-down ------------------------------------------------------------------

TEST_F(MainWindow, UnreadableLastProjectIsReportedAndTheProgramGoesOn)
{
    const QString bad = Temp.filePath("broken.bpj");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><project caption=\"x\"><converter type=\"9\"");
    }
    WriteCommunicationIni("[PROJECT]\r\nLOADLASTPRJ=1\r\nPRJFILE=" + bad.toUtf8() + "\r\n");
    TwinMain& w = Make();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Icon, TMsgIcon::Error);
    EXPECT_TRUE(Logged("ERROR: " + Shown()[0].Text)) << Shown()[0].Text.toStdString();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("TULK's Brimlet V%1 - [Unnamed]").arg(BRIMLET_VERSION));
    EXPECT_EQ(w.ProjectTree->GetConverterCount(), 0);
    EXPECT_TRUE(w.ProjectTree->FileName.isEmpty());
    EXPECT_TRUE(w.cbLoadLastPrj->isChecked());
}

TEST_F(MainWindow, LastProjectOpensWhenTheIniFileAsksForIt)
{
    const QString file = Temp.filePath("plant.bpj");
    {
        TProjectTree tree;
        tree.AddDevice(9);
        tree.AddDevice(16);
        tree.SetFileName(file);
        tree.SaveToFile();
    }
    WriteCommunicationIni("[PROJECT]\r\nLOADLASTPRJ=1\r\nPRJFILE=" + file.toUtf8() + "\r\n");
    {
        TwinMain& w = Make();
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(w.ProjectTree->GetConverterCount(), 2);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("TULK's Brimlet V%1 - [%2]").arg(BRIMLET_VERSION, file));
        EXPECT_TRUE(w.cbLoadLastPrj->isChecked());
        Window.reset();
    }
    // An empty file name opens nothing and still checks the box; the older build reads no ini.
    WriteCommunicationIni("[PROJECT]\r\nLOADLASTPRJ=1\r\nPRJFILE=\r\n");
    {
        TwinMain& w = Make();
        EXPECT_EQ(w.ProjectTree->GetConverterCount(), 0);
        EXPECT_TRUE(w.cbLoadLastPrj->isChecked());
        Window.reset();
    }
    WriteCommunicationIni("[PROJECT]\r\nLOADLASTPRJ=1\r\nPRJFILE=" + file.toUtf8() + "\r\n");
    {
        TScopedEdition older(Edition2020());
        TwinMain& w = Make();
        EXPECT_EQ(w.ProjectTree->GetConverterCount(), 0);
        EXPECT_FALSE(w.cbLoadLastPrj->isChecked());
        Window.reset();
    }
}

TEST_F(MainWindow, VeryOldProjectFileAsksWhichModelListPerConverter)
{
    // Two converters without "typename": the question comes once for each, over the window.
    const QString file = Temp.filePath("old.bpj");
    {
        TProjectTree tree;
        tree.AddDevice(11);
        tree.AddDevice(2);
        tree.SetFileName(file);
        tree.SaveToFile();
    }
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        ASSERT_TRUE(saved.startsWith("\xFF\xFE"));
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(saved.constData() + 2), (saved.size() - 2) / 2);
        text.remove(QRegularExpression(" typename=\"[^\"]*\""));
        text.replace("type=\"11\"", "type=\"10\"");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(saved.left(2));
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    TwinMain& w = Make();
    Boxes->Answer(TMsgResult::No);    // old 10: "xTULK-KNX-ASCII", the EIB gateway 11
    Boxes->Answer(TMsgResult::Yes);   // current 2
    w.OpenProjectFile(file);
    ASSERT_EQ(Shown().size(), 2u);
    for (const TMessageBoxRequest& box : Shown()) {
        EXPECT_EQ(box.Caption, "OLD PROJECT FILE");
        EXPECT_EQ(box.Text, "You open a very old project! Choose YES to open the project with the current module "
                            "list, choose no to use the old module list for very old projects ?");
        EXPECT_EQ(box.Icon, TMsgIcon::Warning);
        EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
    }
    ASSERT_EQ(w.ProjectTree->GetConverterCount(), 2);
    EXPECT_EQ(w.ProjectTree->GetConverter(0)->GetTypeCode(), 11);
    EXPECT_EQ(w.ProjectTree->GetConverter(1)->GetTypeCode(), 2);
}

TEST_F(MainWindow, ShutDownStoresWindowStateAndWritesSettingsAndLog)
{
    TwinMain& w = Make();
    w.ProjectTree->AddDevice(9);
    w.setWindowState(Qt::WindowMaximized);
    TLogging::Instance()->Log(nullptr, "before shut-down");
    const QString logFile = TLogging::Instance()->FileName();
    Window.reset();
    EXPECT_EQ(winMain, nullptr);

    QFile ini(Program + "/Brimlet2025.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[MainWindow]")) << text.toStdString();
    EXPECT_TRUE(text.contains("WindowState=2")) << text.toStdString();
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logFile.toStdString();
    const QByteArray lines = log.readAll();
    EXPECT_TRUE(lines.contains("before shut-down"));
    EXPECT_TRUE(lines.contains("Closing log"));

    // The next window comes up in the stored state.
    TwinMain& again = Make();
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

// ---- start-up, about, support -----------------------------------------------------------------

struct TSplashStep {
    QString Status;
    int Gauge;
    int Maximum;
    bool operator==(const TSplashStep&) const = default;
};

TEST_F(MainWindow, StartUpRunsItsStepsInOrder)
{
    std::vector<TSplashStep> steps;
    QStringList asked;
    QString title;
    bool splashGone = false;
    TStartupSteps hooks;
    hooks.OnSplashRefresh = [&](const QString& status, int gauge, int maximum) {
        steps.push_back({status, gauge, maximum});
    };
    hooks.WebUpdateRun = [&](const QString& path) {
        asked << path;
        EXPECT_NE(winStartup, nullptr);
        EXPECT_TRUE(winStartup->isVisible());
        // The mapping-table clipboards exist before any window.
        EXPECT_NE(EnOceanTableClipboard, nullptr);
        EXPECT_NE(KnxTableClipboard, nullptr);
        EXPECT_NE(KnxMbMasterTableClipboard, nullptr);
        return false;
    };
    hooks.MessageLoop = [&](TwinMain& window) {
        title = window.windowTitle();
        splashGone = winStartup == nullptr;
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(winMain, &window);
        return 0;
    };
    EXPECT_EQ(RunStartup({}, hooks), 0);
    const std::vector<TSplashStep> expected{
        {"", 50, 100},
        {"Checking for Updates...", 25, 100},
        {"Checking for Updates...", 50, 100},
        {"Checking for Updates...", 75, 100},
        {"Loading user interface...", 75, 100},
        {"Loading user interface...", 100, 100},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(asked, (QStringList{"/tulk/software/files/", "/tulk/pub_html/t/software/files/"}));
    EXPECT_EQ(title, QStringLiteral("TULK's Brimlet V%1 - [Unnamed]").arg(BRIMLET_VERSION));
    EXPECT_TRUE(splashGone);
    // Start-up names the application "TULK'S Brimlet"; the main window then gives it its own title.
    EXPECT_EQ(ApplicationTitle(), "TULK's Brimlet");
    EXPECT_EQ(winMain, nullptr);   // shut down after the message loop

    // One clipboard of each mapping-table class, kept for the life of the process.
    ASSERT_NE(EnOceanTableClipboard, nullptr);
    EXPECT_EQ(EnOceanTableClipboard->GetTypeCode(), 113);
    ASSERT_NE(KnxTableClipboard, nullptr);
    EXPECT_EQ(KnxTableClipboard->GetTypeCode(), 111);
    ASSERT_NE(KnxMbMasterTableClipboard, nullptr);
    EXPECT_EQ(KnxMbMasterTableClipboard->GetTypeCode(), 18);
    const TKNXConverter* knx = KnxTableClipboard;
    CreateTableClipboards();
    EXPECT_EQ(KnxTableClipboard, knx);
}

TEST_F(MainWindow, AnUpdateFetchedEndsTheProgramBeforeTheMainWindow)
{
    QStringList asked;
    bool loopRan = false;
    TStartupSteps hooks;
    hooks.WebUpdateRun = [&](const QString& path) {
        asked << path;
        return true;
    };
    hooks.MessageLoop = [&](TwinMain&) {
        loopRan = true;
        return 0;
    };
    EXPECT_EQ(RunStartup({}, hooks), 0);
    EXPECT_EQ(asked, QStringList{"/tulk/software/files/"});
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(winStartup, nullptr);

    // Only the second server path had an update.
    asked.clear();
    hooks.WebUpdateRun = [&](const QString& path) {
        asked << path;
        return asked.size() == 2;
    };
    EXPECT_EQ(RunStartup({}, hooks), 0);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(loopRan);
}

TEST_F(MainWindow, AStartUpFailureIsLoggedAndShown)
{
    TStartupSteps hooks;
    hooks.WebUpdateRun = [](const QString&) -> bool { throw Exception("Couldn't read version!"); };
    bool loopRan = false;
    hooks.MessageLoop = [&](TwinMain&) {
        loopRan = true;
        return 0;
    };
    EXPECT_EQ(RunStartup({}, hooks), 0);
    EXPECT_FALSE(loopRan);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Text, "Couldn't read version!");
    EXPECT_EQ(Shown()[0].Icon, TMsgIcon::Error);
    EXPECT_TRUE(Logged("{main} - ERROR: Couldn't read version!"));
    EXPECT_EQ(winStartup, nullptr);
}

TEST_F(MainWindow, AboutBoxShowsThePictureWithCloseAndNoGauge)
{
    TwinMain& w = MakeShown();
    bool checked = false;
    for (int round = 0; round < 2; ++round) {
        TwinStartup* seen = nullptr;
        QTimer::singleShot(0, [&] {
            seen = winStartup;
            ASSERT_NE(seen, nullptr);
            EXPECT_TRUE(seen->isModal());
            EXPECT_TRUE(seen->isVisible());
            EXPECT_FALSE(seen->ProgressBar->isVisible());
            EXPECT_TRUE(seen->btnClose->isVisible());
            EXPECT_EQ(seen->size(), QSize(800, 600));
            EXPECT_EQ(seen->Label2->text(), "June 2025");
            EXPECT_EQ(seen->Label1->text(), QStringLiteral("Version %1").arg(BRIMLET_VERSION));
            checked = true;
            QTest::mouseClick(seen->btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(w.Button15, Qt::LeftButton);
        EXPECT_TRUE(checked);
        checked = false;
    }
}

// Support hands a new mail to the configured address to the desktop's opener (a stand-in).
TEST_F(MainWindow, SupportOpensAMailToTheConfiguredAddress)
{
    TStandInOpener opener(0);
    TwinMain& w = Make();
    w.ShowStatus(nullptr, "old text", 300);
    w.actSupport->trigger();
    ASSERT_TRUE(WaitForOpeners());
    ASSERT_EQ(opener.Runs().size(), 1u);
    const QUrl first(opener.Runs()[0].Address);
    EXPECT_EQ(first.scheme(), "mailto");
    EXPECT_EQ(first.path(), TwinMain::SupportMailAddress());
    EXPECT_EQ(w.StatusText(), QString());
    EXPECT_EQ(w.StatusProgress(), 0);
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kRegistryKey, true));
        registry.WriteString("SupportMail", "help@example.org");
        registry.CloseKey();
    }
    w.actSupport->trigger();
    ASSERT_TRUE(WaitForOpeners());
    ASSERT_EQ(opener.Runs().size(), 2u);
    EXPECT_EQ(opener.Runs()[1].Address, "mailto:help@example.org");
    EXPECT_TRUE(Shown().empty());
}

// Without a mail program the support command says so and shows the address to copy: the opener
// ends with xdg-open's "no program for it" (3), or there is no opener at all.
TEST_F(MainWindow, SupportWithoutAMailProgramShowsTheAddress)
{
    for (const bool noOpener : {false, true}) {
        SCOPED_TRACE(noOpener ? "no opener" : "opener finds no mail program");
        Boxes->Boxes.clear();
        TStandInOpener opener(3);
        if (noOpener)
            opener.Missing();
        TwinMain& w = Make();
        w.actSupport->trigger();
        ASSERT_TRUE(WaitForOpeners());
        if (noOpener) {
            EXPECT_TRUE(opener.Runs().empty());
        } else {
            ASSERT_EQ(opener.Runs().size(), 1u);
            EXPECT_EQ(opener.Runs()[0].Address, "mailto:" + TwinMain::SupportMailAddress());
        }
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].Icon, TMsgIcon::Warning);
        EXPECT_TRUE(Shown()[0].SelectableText);
        EXPECT_TRUE(Shown()[0].Text.startsWith("No mail program")) << Shown()[0].Text.toStdString();
        EXPECT_TRUE(Shown()[0].Text.contains("\n\n" + TwinMain::SupportMailAddress() + "\n\n"))
            << Shown()[0].Text.toStdString();
    }
}

// ---- screenshots: the pages as a user sees them -----------------------------------------------

TEST_F(MainWindow, ScreenshotsOfThePages)
{
    TwinMain& w = MakeShown();
    // BRIMLET_SCREENSHOTS names a folder to keep the pictures in for a look.
    const QString folder = qEnvironmentVariableIsSet("BRIMLET_SCREENSHOTS")
                               ? qEnvironmentVariable("BRIMLET_SCREENSHOTS")
                               : Temp.filePath("screens");
    QDir().mkpath(folder);
    auto shot = [&](const QString& name) {
        QCoreApplication::processEvents();
        const QImage image = w.grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
    };
    shot("project");
    TBaseConverter* mbus = AddAndSelect(118);
    TMBusMeter* meter = static_cast<TMBusConverter*>(mbus)->Meters.AddMeter(mbus->GetTreeNode(), 1);
    w.ShowStatus(nullptr, "Searching for M-Bus slave with address 17 (hit [ESC] to cancel)...", 400);
    shot("converter-mbus");
    auto* dali2 = static_cast<TDaliConverter*>(AddAndSelect(128));
    shot("converter-dali2");
    auto* eib = static_cast<TEibConverter*>(AddAndSelect(5));
    shot("converter-eib");
    TBaseConverter* io = AddAndSelect(66);
    w.ProjectTree->Select(io->GetTreeNode());
    shot("converter-knx");
    // Every other family page once.
    const struct {
        int TypeCode;
        const char* Name;
    } families[] = {{2, "converter-dali"},   {6, "converter-dmx"},       {12, "converter-2ri"},
                    {82, "converter-4di"},   {18, "converter-knx-mbmaster"}, {14, "converter-enocean"},
                    {29, "converter-2rtd"},  {21, "converter-1ro"},      {109, "converter-slimio"},
                    {31, "converter-1led"},  {37, "converter-bigio"}};
    for (const auto& family : families) {
        AddAndSelect(family.TypeCode);
        shot(family.Name);
    }
    // The item pages.
    w.ProjectTree->Select(meter->TreeNode);
    shot("item-meter");
    w.ProjectTree->Select(dali2->lamps->Add(dali2->LampParentNode(), 255)->TreeNode);
    shot("item-lamp");
    w.ProjectTree->Select(dali2->devices->Add(dali2->DeviceParentNode(), 255)->TreeNode);
    shot("item-dali-device");
    w.ProjectTree->Select(eib->Groups.AddGroup(eib->GetTreeNode())->TreeNode);
    shot("item-eib-group");

    TwinStartup splash;
    splash.labStatus->setText("Loading user interface...");
    splash.ProgressBar->setValue(75);
    splash.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(splash.grab().toImage().save(folder + "/splash.png"));
}

TEST_F(MainWindow, LeavingAConverterEndsTestMode)
{
    TwinMain& w = Make();
    TBaseConverter* c = AddAndSelect(90);
    QSignalSpy test(w.actConverterTest, &QAction::triggered);
    w.actConverterTest->setChecked(true);
    w.ProjectTree->Select(c->GetTreeNode());   // the same node: nothing
    EXPECT_EQ(test.count(), 0);
    w.ProjectTree->Select(w.ProjectTree->Root());
    EXPECT_EQ(test.count(), 1);
    EXPECT_FALSE(w.actConverterTest->isChecked());
    w.ProjectTree->Select(c->GetTreeNode());   // from the root: test mode stays as it is
    EXPECT_EQ(test.count(), 1);
}
