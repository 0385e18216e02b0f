// The BIG IO page offscreen in the main window: converters made by the factory and selected in
// the tree; which panels each family shows, the register list, the BIG IO tool bar of the analogue
// modules and the 8RTD channel group, in both builds.

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "comm/ui/Registerlist.h"
#include "io/Bigioconverter.h"
#include "io/_2riconverter.h"
#include "io/Iomodulebench.h"
#include "io/ui/Bigiopage.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "comm/ui/Useraction.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"
#include "support/ProgramRun.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Every part of the page a family may show, top to bottom.
const QStringList PageParts{"ActionToolBarBIGIOs", "pnl16DI8RO", "cbROs",   "pnl32DI", "grp8RTD",
                            "pnl8CO",              "pnl30DO",    "pnl60DO", "pnl8RTD", "pnl14RI",
                            "pnl48RI",             "pnl64DI",    "pnl4LED", "tb4LED2"};

class BigIOPageTest : public TTemporaryProgramRun {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram("Brimlet2025", TProgramFolder::Absent));
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override
    {
        Window.reset();
        QLocale::setDefault(QLocale::c());
        StopProgram();
    }

    void Make()
    {
        Window = std::make_unique<TwinMain>(QStringList{});
        Page = dynamic_cast<TBIGIOPage*>(Window->FamilyPage(TPageKind::BIGIOs));
        ASSERT_NE(Page, nullptr);
    }
    // A module of the type, selected as the user would: the converter page shows its page.
    TBaseConverter* Select(int typeCode)
    {
        TBaseConverter* converter = Window->ProjectTree->AddDevice(typeCode);
        Window->ProjectTree->Select(converter->GetTreeNode());
        return converter;
    }
    template <class T = QWidget>
    T* Part(const QString& name) const
    {
        return Page->findChild<T*>(name);
    }
    // The parts shown, by name (hidden flags of their own: the window is not on screen).
    QStringList Shown() const
    {
        QStringList shown;
        for (const QString& name : PageParts)
            if (QWidget* part = Part(name); part && part->isVisibleTo(Page->widget()))
                shown << name;
        return shown;
    }
    QStringList VisibleRelayActions() const
    {
        QStringList names;
        for (QAction* action : Part<QToolBar>("ActionToolBar4")->actions())
            if (action->isVisible())
                names << action->objectName();
        return names;
    }
    QStringList Cells() const
    {
        QStringList cells;
        TRegisterList& list = Page->List();
        for (int r = 0; r < list.RowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                cells << list.data(list.index(r, c), Qt::DisplayRole).toString();
        return cells;
    }
    QString Label() const { return Part<QLabel>("BIGIOFRAMModbusAdress")->text(); }
    bool RtdChecked() const { return Page->findChild<QAction*>("act8RTDSHSensorCfg")->isChecked(); }

    TScriptedDialogs Dialogs;
    std::unique_ptr<TwinMain> Window;
    TBIGIOPage* Page = nullptr;
};

const QStringList AllRelayActions{"act16DI8ROResetCounters", "act16DI8ROSetRelayOutputs", "act16DI8ROEnableLogic",
                                  "act16DI8RODisableLogic",  "act16DI8ROClearAllLogic",   "act16DI8ROConfigureLogic"};

} // namespace

TEST_F(BigIOPageTest, EachFamilyShowsItsOwnPartsAndRowsWhateverCameBefore)
{
    Make();
    struct TStep {
        int Code;
        int Rows;
        QStringList Shown;
        QStringList RelayActions;   // checked while the 16DI8RO panel shows
    };
    const TStep steps[] = {
        {49, 221, {"ActionToolBarBIGIOs"}, {}},
        {53, 146, {"pnl14RI"}, {}},
        {115, 278, {"pnl16DI8RO", "cbROs"}, AllRelayActions},
        {116, 29, {"pnl16DI8RO"}, {"act16DI8ROSetRelayOutputs"}},
        {37, 126, {"pnl16DI8RO", "cbROs"}, AllRelayActions},
        {41, 368, {"grp8RTD", "pnl8RTD"}, {}},
        {55, 195, {"pnl30DO"}, {}},
        {142, 369, {"pnl60DO"}, {}},
        {108, 39, {"pnl8CO"}, {}},
        {45, 195, {"ActionToolBarBIGIOs"}, {}},
        {178, 169, {"pnl4LED", "tb4LED2"}, {}},
        {39, 61, {"pnl4LED"}, {}},
        {74, 649, {"pnl64DI"}, {}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Code);
        Part<QLabel>("BIGIOFRAMModbusAdress")->setText("17");
        Select(step.Code);
        EXPECT_EQ(Page->List().RowCount(), step.Rows);
        EXPECT_EQ(Shown(), step.Shown);
        EXPECT_EQ(Label(), "???");
        EXPECT_EQ(RtdChecked(), step.Code == 41);
        if (step.Shown.contains("pnl16DI8RO")) {
            EXPECT_EQ(VisibleRelayActions(), step.RelayActions);
        }
        // The first register row green, the next blue, values unread (the 8RTD map opens with a
        // blank and a heading).
        TRegisterList& list = Page->List();
        const int first = step.Code == 41 ? 2 : 0;
        EXPECT_EQ(list.data(list.index(first, 0), Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
        EXPECT_EQ(list.data(list.index(first + 1, 0), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
        EXPECT_EQ(list.Value(first), "0x????,?");
    }
    // A rebuild for the same module gives the same rows, not twice as many.
    const QStringList once = Cells();
    Page->Fill();
    EXPECT_EQ(Cells(), once);
    EXPECT_EQ(Page->ListView()->objectName(), "_BIGIOsList");
    EXPECT_EQ(Page->ListView()->model()->rowCount(), 649);

    // A converter of another kind: empty list, every part hidden, "???".
    Select(12);
    Part<QLabel>("BIGIOFRAMModbusAdress")->setText("17");
    Page->tsBIGIOsShow();
    EXPECT_EQ(Page->List().RowCount(), 0);
    EXPECT_EQ(Shown(), QStringList{});
    EXPECT_EQ(Label(), "???");
}

// Both demo menus in one program: the 4LED module's and the 1LED module's demo tables are walked
// to their last row, each with its own layout (two types of one name once mixed them up).
TEST_F(BigIOPageTest, BothLedDemoMenusRunToTheirLastRow)
{
    using TWrites = std::vector<TFakeDevice::TWrite>;
    Make();
    TFakeClock clock;
    TFakeGateway fourLedGateway(TFakeLink::ModbusTcp);
    TFakeGateway oneLedGateway(TFakeLink::ModbusTcp);
    const struct {
        int TypeCode;
        TFakeGateway& Gateway;
        TPageKind Page;
        const char* Action;
        int Items;
        const char* LastItem;
        TWrites Written;
    } cases[] = {
        {39, fourLedGateway, TPageKind::BIGIOs, "act4LED_ChooseDemo", 22, "Demo sequence 50% fast",
         {{0, {2048, 2048, 2048}}, {16, {10}}, {20, {5}}, {24, {2}}, {12, {5}}}},
        {31, oneLedGateway, TPageKind::LED1, "act1LEDChooseDemo", 22, "Demo sequence 50% fast",
         {{0, {2048, 2048, 2048, 5, 10, 5, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        TBaseConverter* module = Select(c.TypeCode);
        c.Gateway.Unit().SetModel(c.TypeCode);
        c.Gateway.Attach(*module);
        TScriptedMenus menus;
        menus.Choose(c.LastItem);
        Window->FamilyPage(c.Page)->findChild<QAction*>(QLatin1String(c.Action))->trigger();
        ASSERT_EQ(menus.Items.size(), 1u);
        EXPECT_EQ(menus.Items[0].size(), size_t(c.Items));
        EXPECT_EQ(menus.Items[0].back().Caption, c.LastItem);
        EXPECT_FALSE(menus.Missing);
        EXPECT_EQ(c.Gateway.Unit().Writes(), c.Written);
        EXPECT_FALSE(UserActionActive);
    }
}

TEST_F(BigIOPageTest, AnalogueModulesRebuildTheirToolBar)
{
    Make();
    auto* bar = Part<QToolBar>("ActionToolBarBIGIOs");
    Select(49);
    const QPointer<QAction> first = bar->actions().value(0);
    TBaseConverter* second = Select(177);
    ASSERT_EQ(bar->actions().size(), 12);
    EXPECT_TRUE(first.isNull());   // the first show's commands went with their buttons
    for (int n = 1; n <= 12; ++n) {
        QAction* action = bar->actions().at(n - 1);
        EXPECT_EQ(action->text(), QStringLiteral("AO&%1").arg(n));
        EXPECT_EQ(action->property("Category").toString(), QStringLiteral("AO%1").arg(n));
        EXPECT_EQ(action->data().toInt(), 122 + 3 * (n - 1));
        EXPECT_TRUE(action->isVisible() && action->isEnabled());
    }
    EXPECT_EQ(bar->actions().at(11)->data().toInt(), 155);
    Window->ProjectTree->Select(second->GetTreeNode());
    Page->Fill();
    EXPECT_EQ(bar->actions().size(), 12);
    Select(176);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(bar->actions().isEmpty());
    Select(53);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(BigIOPageTest, RtdGroupShowsTheChannelFieldsAndStoresNothing)
{
    Make();
    auto* module = dynamic_cast<TBIGIOConverter*>(Select(251));
    ASSERT_NE(module, nullptr);
    for (int c = 1; c <= 8; ++c) {
        for (const char* kind : {"Type", "Current", "Standard", "Unit"})
            EXPECT_EQ(Part<QComboBox>(QStringLiteral("cb8RTD%1%2").arg(c).arg(kind))->currentIndex(), -1);
        EXPECT_EQ(Part<QComboBox>(QStringLiteral("cb8RTD%1Wire").arg(c))->currentText(), "4 wire");
        EXPECT_EQ(Part<QLineEdit>(QStringLiteral("cb8RTD%1Offset").arg(c))->text(), "0.00000");
        EXPECT_EQ(Part<QLineEdit>(QStringLiteral("cb8RTD%1Interval").arg(c))->text(), "10");
    }

    module->Rtd().SensorType = {11, 10, 1, 0, 0, 0, 0, 0};
    module->Rtd().ExcitationCurrent[0] = 8;
    module->Rtd().SensorUnit[0] = 4;
    module->Rtd().SensorWiring[2] = 0;
    module->Rtd().ZeroOffset[0] = -0.25;
    module->Rtd().ZeroOffset[1] = 12.345678;
    module->Rtd().AvgInterval[0] = 600;
    const auto before = module->Rtd().SensorType;
    struct TLocale {
        QLocale Locale;
        const char* Offset1;
        const char* Offset2;
    };
    for (const TLocale& pinned : {TLocale{QLocale::c(), "-0.25000", "12.34568"},
                                  TLocale{QLocale(QLocale::German, QLocale::Germany), "-0,25000", "12,34568"}}) {
        QLocale::setDefault(pinned.Locale);
        Page->Fill();
        EXPECT_EQ(Part<QComboBox>("cb8RTD1Type")->currentIndex(), -1);   // 11 is no sensor type
        EXPECT_EQ(Part<QComboBox>("cb8RTD2Type")->currentText(), "R");
        EXPECT_EQ(Part<QComboBox>("cb8RTD3Type")->currentText(), "PT100");
        EXPECT_EQ(Part<QComboBox>("cb8RTD1Current")->currentText(), QString::fromUtf8("250\u00b5A"));
        EXPECT_EQ(Part<QComboBox>("cb8RTD1Unit")->currentIndex(), -1);
        EXPECT_EQ(Part<QComboBox>("cb8RTD3Wire")->currentIndex(), -1);
        EXPECT_EQ(Part<QLineEdit>("cb8RTD1Offset")->text(), pinned.Offset1);
        EXPECT_EQ(Part<QLineEdit>("cb8RTD2Offset")->text(), pinned.Offset2);
        EXPECT_EQ(Part<QLineEdit>("cb8RTD1Interval")->text(), "600");
    }
    // Showing stored nothing back.
    EXPECT_EQ(module->Rtd().SensorType, before);
    EXPECT_EQ(module->Rtd().SensorWiring[2], 0);
    EXPECT_EQ(module->Rtd().ZeroOffset[1], 12.345678);

    // Hidden by its action, shown again by the next rebuild.
    Page->findChild<QAction*>("act8RTDSHSensorCfg")->trigger();
    EXPECT_TRUE(Part("grp8RTD")->isHidden());
    EXPECT_FALSE(RtdChecked());
    Page->Fill();
    EXPECT_FALSE(Part("grp8RTD")->isHidden());
    EXPECT_TRUE(RtdChecked());

    // A choice of the user is stored: entry index + 1.
    QComboBox* type = Part<QComboBox>("cb8RTD4Type");
    type->setCurrentIndex(2);
    emit type->activated(2);
    EXPECT_EQ(module->Rtd().SensorType[3], 3);
}

TEST_F(BigIOPageTest, ProjectNodeSelectedLeavesTheListAsItWas)
{
    Make();
    Select(53);
    Window->ProjectTree->Select(Window->ProjectTree->Root());
    Page->Fill();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "No device selected!");
    EXPECT_EQ(Page->List().RowCount(), 146);
}

TEST_F(BigIOPageTest, OlderBuildOffersItsOwnFamiliesAndLeavesThePageForACodeWithout)
{
    TScopedEdition older(Edition2020());
    Make();
    EXPECT_EQ(Page->ListView()->objectName(), "_BIGIOList");
    for (const char* absent : {"pnl60DO", "tb4LED2", "ActionToolBarBIGIOs", "cb8RTD1Wire"})
        EXPECT_EQ(Part(absent), nullptr) << absent;
    EXPECT_NE(Part("cb8RTD1Type"), nullptr);
    struct TStep {
        int Code;
        int Rows;
        QStringList Shown;
    };
    const TStep steps[] = {{55, 158, {"pnl30DO"}}, {57, 39, {"pnl8CO"}}, {39, 61, {"pnl4LED"}}, {41, 368, {"grp8RTD", "pnl8RTD"}}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Code);
        Select(step.Code);
        EXPECT_EQ(Page->List().RowCount(), step.Rows);
        EXPECT_EQ(Shown(), step.Shown);
        EXPECT_EQ(Label(), "???");
    }
    // A code without a family empties the list and leaves the rest as it was.
    Part<QLabel>("BIGIOFRAMModbusAdress")->setText("17");
    Select(12);
    Page->tsBIGIOsShow();
    EXPECT_EQ(Page->List().RowCount(), 0);
    EXPECT_EQ(Shown(), (QStringList{"grp8RTD", "pnl8RTD"}));
    EXPECT_TRUE(RtdChecked());
    EXPECT_EQ(Label(), "17");
}

// A rebuild that fails half-way still ends the list's build, and its failure reaches the
// shell's command frame.
TEST(BigIOPageFailure, FailedRebuildLeavesTheListDrawn)
{
    TRecordingPageHost host;
    T2RIConverter stranger(41);   // an 8RTD type code on a converter that is no BIG IO module
    host.Selected = &stranger;
    TBIGIOPage page(host, nullptr);
    host.Shown = &page;
    QSignalSpy resetting(&page.List(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&page.List(), &QAbstractItemModel::modelReset);
    page.Fill();
    ASSERT_EQ(host.Errors.size(), 1);
    EXPECT_EQ(resetting.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    TBIGIOConverter module(53);
    host.Selected = &module;
    page.Fill();
    EXPECT_EQ(page.List().RowCount(), 146);
    EXPECT_EQ(page.ListView()->model()->rowCount(), 146);
}

// The output commands of a 12AOU module against the fake gateway: the menu of the button's
// output, the entry's range, the written word, and the action flag down after every way out.
TEST(BigIOPageOutputs, OutputCommandsWriteTheChosenOutput)
{
    using TWrites = std::vector<TFakeDevice::TWrite>;
    struct TCase {
        int Button;
        const char* Item;   // null: the menu is closed
        const char* Entry;  // null: the entry is cancelled
        TWrites Written;
    };
    const TCase cases[] = {
        {12, "Set AO12 in percent", "-10240", {{111, {0xD800}}}},
        {1, "Set AO1 in Volt", "10240", {{200, {10240}}}},
        {5, "Set AO5 in Volt", "-1", {{204, {0xFFFF}}}},
        {3, "Set AO3 in percent", "10241", {}},
        {3, "Set AO3 in percent", "", {}},
        {3, "Set AO3 in percent", nullptr, {}},
        {7, nullptr, nullptr, {}},
    };
    TBigIOPageOnGateway bench(177);
    TFakeGateway& gateway = bench.Gateway;
    TRecordingPageHost& host = bench.Host;
    TBIGIOPage& page = bench.Page;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        TScriptedMenus menus;
        TScriptedDialogs dialogs;
        c.Item ? menus.Choose(c.Item) : menus.Dismiss();
        if (c.Item)
            c.Entry ? dialogs.EnterText(c.Entry) : dialogs.CancelInput();
        gateway.Unit().ClearWrites();
        page.findChild<QAction*>(QStringLiteral("actAO%1").arg(c.Button))->trigger();
        ASSERT_EQ(menus.Shown.size(), 1u);
        EXPECT_EQ(menus.Items.at(0).at(1).Caption, QStringLiteral("Set AO%1 in Volt").arg(c.Button));
        EXPECT_EQ(gateway.Unit().Writes(), c.Written);
        EXPECT_FALSE(UserActionActive);
        EXPECT_TRUE(host.Errors.isEmpty());
    }
}

// An output command opens the module before it asks for the value and closes it on every way out:
// written, cancelled, out of range, or not a number (the conversion error reaches the host).
TEST(BigIOPageOutputs, TheModuleIsOpenWhileTheValueIsAsked)
{
    using TWrites = std::vector<TFakeDevice::TWrite>;
    const struct {
        const char* Entry; // null: the entry is cancelled
        TWrites Written;
        bool Error;
    } cases[] = {
        {"100", {{102, {100}}}, false},
        {nullptr, {}, false},
        {"10241", {}, false},
        {"abc", {}, true},
    };
    TBigIOPageOnGateway bench(49);
    TFakeGateway& gateway = bench.Gateway;
    TBIGIOConverter& module = bench.Module;
    TRecordingPageHost& host = bench.Host;
    TBIGIOPage& page = bench.Page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry ? c.Entry : "cancelled");
        TScriptedMenus menus;
        TScriptedDialogs dialogs;
        menus.Choose("Set AO3 in percent");
        c.Entry ? dialogs.EnterText(c.Entry) : dialogs.CancelInput();
        std::vector<bool> openAtTheBox;
        TInputBoxHook scripted;
        scripted = SetInputBoxHook([&](QWidget* parent, const TInputBoxRequest& request) {
            openAtTheBox.push_back(module.IsOpen());
            return scripted(parent, request);
        });
        const auto restore = qScopeGuard([&] { SetInputBoxHook(std::move(scripted)); });
        gateway.Unit().ClearWrites();
        host.Errors.clear();
        page.findChild<QAction*>(QStringLiteral("actAO3"))->trigger();
        EXPECT_EQ(openAtTheBox, std::vector<bool>{true});
        EXPECT_FALSE(module.IsOpen());
        EXPECT_EQ(gateway.Unit().Writes(), c.Written);
        EXPECT_EQ(host.Errors.size(), c.Error ? 1 : 0);
        EXPECT_FALSE(UserActionActive);
    }
}
