// The family pages as the main window holds them: each a class of its family folder, made by the
// page table, owning its controls, and polled in test mode by its own routines.

#include "app/Familypages.h"
#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "app/Testmode.h"
#include "comm/Baseconverter.h"
#include "comm/ui/Familypage.h"
#include "dali/ui/Dalipage.h"
#include "knx/ui/Eibpage.h"
#include "knx/ui/Knxpages.h"
#include "mbus/ui/Mbuspage.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "support/ScriptedDialogs.h"
#include "support/ProgramRun.h"
#include "support/RecordingPageHost.h"
#include "support/Windowpages.h"

#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class FamilyPages : public TTemporaryProgramRun {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram("Brimlet2025"));
        Window = std::make_unique<TwinMain>(QStringList{});
    }
    void TearDown() override
    {
        Window.reset();
        StopProgram();
    }

    TScriptedDialogs Dialogs;
    std::unique_ptr<TwinMain> Window;
};

struct TKindCase {
    TPageKind Kind;
    const char* Name;
};

const TKindCase kFamilyKinds[] = {
    {TPageKind::MBus, "tsMBus"},       {TPageKind::Dali, "tsDali"},       {TPageKind::Eib, "tsEib"},
    {TPageKind::DMX, "tsDMX"},         {TPageKind::RI2, "ts2RI"},         {TPageKind::DI4, "ts4DI"},
    {TPageKind::KNX, "tsKNX"},         {TPageKind::KNX_MBMASTER, "tsKNX_MBMASTER"},
    {TPageKind::ENOCEAN, "tsENOCEAN"}, {TPageKind::RTD2, "ts2RTD"},       {TPageKind::RO1, "ts1RO"},
    {TPageKind::SLIMIOs, "tsSLIMIOs"}, {TPageKind::LED1, "ts1LED"},       {TPageKind::BIGIOs, "tsBIGIOs"},
};

struct TNodeKindCase {
    TNodePageKind Kind;
    const char* Name;
};

const TNodeKindCase kNodeKinds[] = {
    {TNodePageKind::MBusMeter, "tsMBusMeter"},
    {TNodePageKind::DaliLamp, "tsDaliLamp"},
    {TNodePageKind::EibGroup, "tsEibGroup"},
    {TNodePageKind::DaliDevice, "tsDaliDevice"},
};

TEST_F(FamilyPages, EveryKindOfTheTableMakesItsPage)
{
    ASSERT_EQ(std::size(kFamilyKinds), size_t(PageKindCount - 1));
    ReachEveryPage(*Window);
    const qsizetype commands = Window->CommandActions.size();
    for (const TKindCase& c : kFamilyKinds) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TConverterFamilyPage> page(CreateFamilyPage(c.Kind, *Window, nullptr));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), QLatin1String(c.Name));
        // The window's own page of the kind, in the converter page's stack in the kind's order.
        TConverterFamilyPage* shown = Window->FamilyPage(c.Kind);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), QLatin1String(c.Name));
        EXPECT_EQ(Window->ConverterPage->indexOf(shown), int(c.Kind) - 1);
    }
    // The commands of the pages made here left the window's list with them.
    EXPECT_EQ(Window->CommandActions.size(), commands);
    EXPECT_EQ(CreateFamilyPage(TPageKind::None, *Window, nullptr), nullptr);
    EXPECT_EQ(Window->FamilyPage(TPageKind::None), nullptr);
    EXPECT_EQ(Window->ConverterPage->count(), PageKindCount - 1);

    ASSERT_EQ(std::size(kNodeKinds), size_t(NodePageKindCount));
    for (const TNodeKindCase& c : kNodeKinds) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TFamilyPage> page(CreateNodePage(c.Kind, *Window, nullptr));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), QLatin1String(c.Name));
        EXPECT_EQ(Window->NodePage(c.Kind)->objectName(), QLatin1String(c.Name));
        EXPECT_EQ(Window->NodePage(c.Kind)->parentWidget(), Window->MainPage);
    }
}

// Family controls by object name and the page that owns them.
struct TOwnedControl {
    const char* Name;
    const char* Page;
};

const TOwnedControl kOwnedControls[] = {
    {"cmbMBusModbusAdr", "tsMBus"},        {"cmbMBusBr", "tsMBus"},
    {"txtMBusTimeout", "tsMBus"},          {"txtMBusPollTimeout", "tsMBus"},
    {"eMBUSStart", "tsMBus"},              {"eMBUSEnd", "tsMBus"},
    {"MBusTestBench", "tsMBus"},           {"cmbDaliModbusBr", "tsDali"},
    {"cmbDaliLampAdr", "tsDali"},          {"cmbDaliGroupAdr", "tsDali"},
    {"cmbDaliCommand", "tsDali"},          {"cbDALIMonitor", "tsDali"},
    {"grpDALIAutoFunctions", "tsDali"},    {"grpDALIWatchdogTimer", "tsDali"},
    {"eDALIWDTime", "tsDali"},             {"cbDALIWDTCmd4Brightness", "tsDali"},
    {"gD20DeviceConfig", "tsDali"},        {"cbD20DeviceType8", "tsDali"},
    {"DALIMonitorTimer", "tsDali"},        {"DALIPulseTimer", "tsDali"},
    {"actDaliLampInitNew", "tsDali"},      {"actDaliLampSearch", "tsDali"},
    {"cmbEibModbusAdr", "tsEib"},          {"txtEibPhysicalAdr", "tsEib"},
    {"EibHistoryGrid", "tsEib"},           {"EibTestBench", "tsEib"},
    {"cmbDMXModbusSt", "tsDMX"},           {"DMXLen", "tsDMX"},
    {"cmb2RIModbusAdr", "ts2RI"},          {"cmb4DIModbusBr", "ts4DI"},
    {"cmbKNXModbusPa", "tsKNX"},           {"lblKNXModbusSt", "tsKNX"},
    {"tbKNXAddress", "tsKNX"},             {"cmbKNX_MBMASTERModbusAdr", "tsKNX_MBMASTER"},
    {"tbKNX_MBMASTERAddress", "tsKNX_MBMASTER"}, {"cmbENOCEANModbusBr", "tsENOCEAN"},
    {"cmb2RTDModbusSt", "ts2RTD"},         {"cmb1ROModbusPa", "ts1RO"},
    {"cmbSLIMIOsModbusBr", "tsSLIMIOs"},   {"cmb1LEDModbusAdr", "ts1LED"},
    {"txtMeterName", "tsMBusMeter"},       {"cmbMeterAdr", "tsMBusMeter"},
    {"txtDaliLampName", "tsDaliLamp"},     {"cmbDaliShortAdr", "tsDaliLamp"},
    {"chkDaliGroup0", "tsDaliLamp"},       {"chkDaliGroup15", "tsDaliLamp"},
    {"txtEibGroupName", "tsEibGroup"},     {"cmbEibDpt", "tsEibGroup"},
    {"cmbDALI20ShortAdr", "tsDaliDevice"},
};

TEST_F(FamilyPages, FamilyControlsLiveOnlyInTheirPageClass)
{
    ReachEveryPage(*Window);
    for (const TOwnedControl& c : kOwnedControls) {
        SCOPED_TRACE(c.Name);
        const QList<QObject*> found = Window->findChildren<QObject*>(QLatin1String(c.Name));
        ASSERT_EQ(found.size(), 1);
        const QObject* owner = found[0]->parent();
        while (owner && !qobject_cast<const TFamilyPage*>(owner))
            owner = owner->parent();
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->objectName(), QLatin1String(c.Page));
    }
}

TEST(FamilyPagesSource, MainWindowDeclaresNoFamilyPageMember)
{
    QFile header(QStringLiteral(BRIMLET_SOURCE_DIR "/src/app/Main.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly | QIODevice::Text));
    QString code = QString::fromUtf8(header.readAll());
    code.remove(QRegularExpression(QStringLiteral("//[^\n]*")));   // comments may name them
    QStringList names;
    for (const TKindCase& c : kFamilyKinds)
        names << QLatin1String(c.Name) << QLatin1String(c.Name) + QStringLiteral("Show");
    for (const TNodeKindCase& c : kNodeKinds)
        names << QLatin1String(c.Name) << QLatin1String(c.Name) + QStringLiteral("Show");
    for (const TOwnedControl& c : kOwnedControls)
        names << QLatin1String(c.Name);
    names << "tsKNXMBMASTERShow" << "DaliGroupChecks" << "FamilyCombo" << "FamilyLabel" << "FamilyContent"
          << "MBusSpeedItems" << "actMBusScan" << "actMBusScanSerial" << "actMBUSEraseCfg" << "actMBUSAppReset"
          << "actEibImport" << "actMBUSActivateLEVEL" << "actMBUSDeactivateLEVEL" << "DALIMonitorTimerTimer"
          << "DALIPulseTimerTimer" << "DaliGroupClick" << "ClearEibHistoryGrid" << "ClearDaliDevicePageUpdating"
          << "ShowDali2DeviceState" << "RefreshSLIMIOValues" << "RefreshBIGIOValues" << "RefreshDMXValues"
          << "Refresh2RIValues" << "Refresh4DIValues" << "Refresh1ROValues" << "Refresh1LEDValues"
          << "Refresh2RTDValues" << "RefreshKNXValues" << "RefreshKNXMBMASTERValues" << "RefreshENOCEANValues"
          << "ConverterTextChange" << "InitEibPage" << "FillDaliCommandList";
    for (const QString& name : names)
        EXPECT_FALSE(code.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name)))) << name.toStdString();
}

// The names of test mode's routine table.
const char* RoutineName(TRefreshRoutine routine)
{
    static constexpr const char* names[RefreshRoutineCount] = {
        "ShowDali2DeviceState", "RefreshSLIMIOValues", "Refresh2RIValues",         "Refresh4DIValues",
        "Refresh1ROValues",     "RefreshDMXValues",    "RefreshKNXValues",         "RefreshKNXMBMASTERValues",
        "RefreshENOCEANValues", "Refresh1LEDValues",   "Refresh2RTDValues",        "RefreshBIGIOValues",
    };
    return names[size_t(routine)];
}

TEST_F(FamilyPages, EachModelsPagePollsTheRoutinesOfTestModesTable)
{
    int models = 0;
    for (int type = 0; type <= 300; ++type) {
        if (!TProjectTree::IsCreatable(type))
            continue;
        SCOPED_TRACE(type);
        ++models;
        TBaseConverter* converter = Window->ProjectTree->AddDevice(type);
        ASSERT_NE(converter, nullptr);
        TConverterFamilyPage* page = Window->FamilyPageOf(*converter);
        EXPECT_EQ(page, Window->FamilyPage(PageKindOf(type)));
        QStringList expected;
        QList<bool> expectedHonours;
        for (TRefreshRoutine routine : RefreshRoutinesFor(type)) {
            expected << QLatin1String(RoutineName(routine));
            expectedHonours << RefreshRoutineHonoursUserAction(routine);
        }
        QStringList steps;
        QList<bool> honours;
        if (page) {
            for (const TConverterFamilyPage::TRefreshStep& step : page->RefreshSteps(*converter)) {
                steps << QLatin1String(step.Name);
                honours << step.HonoursUserAction;
            }
        }
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(honours, expectedHonours);
        // Every model that test mode polls by its page has a page to poll.
        EXPECT_TRUE(expected.isEmpty() || page != nullptr);
    }
    EXPECT_GT(models, 100);
}

// The window builds a page when it is first asked for; a model without a family page shows an
// empty page, never the page of the family shown before it.
TEST_F(FamilyPages, PagesAreBuiltWhenFirstNeeded)
{
    // Only the older build has models without a family page.
    TScopedEdition older(Edition2020());
    Window.reset();   // the window's end releases the log and settings the next one takes up
    Window = std::make_unique<TwinMain>(QStringList{});
    Window->EnsureConverterPage();
    EXPECT_EQ(Window->ConverterPage->count(), 0);
    EXPECT_EQ(Window->findChild<TFamilyPage*>(), nullptr);

    int withoutPage = -1;
    for (int type = 0; type <= 300 && withoutPage < 0; ++type)
        if (TProjectTree::IsCreatable(type) && PageKindOf(type) == TPageKind::None)
            withoutPage = type;
    ASSERT_GE(withoutPage, 0);
    Window->ProjectTree->Select(Window->ProjectTree->AddDevice(withoutPage)->GetTreeNode());
    QWidget* empty = Window->ConverterPage->currentWidget();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(qobject_cast<TFamilyPage*>(empty), nullptr);
    EXPECT_TRUE(empty->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(Window->findChild<TFamilyPage*>(), nullptr);
    EXPECT_EQ(Window->ConverterPage->count(), 1);

    // Each page is built once; after a family page the model without one shows the empty page again.
    TBaseConverter* dmx = Window->ProjectTree->AddDevice(6);
    ASSERT_EQ(PageKindOf(dmx->GetTypeCode()), TPageKind::DMX);
    Window->ProjectTree->Select(dmx->GetTreeNode());
    TConverterFamilyPage* dmxPage = Window->FamilyPage(TPageKind::DMX);
    EXPECT_EQ(Window->ConverterPage->currentWidget(), dmxPage);
    Window->ProjectTree->Select(Window->ProjectTree->AddDevice(withoutPage)->GetTreeNode());
    EXPECT_EQ(Window->ConverterPage->currentWidget(), empty);
    Window->ProjectTree->Select(dmx->GetTreeNode());
    EXPECT_EQ(Window->FamilyPage(TPageKind::DMX), dmxPage);
    TConverterFamilyPage* mbus = Window->FamilyPage(TPageKind::MBus);
    EXPECT_EQ(Window->ConverterPage->count(), 3);
    EXPECT_EQ(Window->ConverterPage->indexOf(mbus), 0);
    EXPECT_EQ(Window->ConverterPage->indexOf(dmxPage), 1);
    EXPECT_EQ(Window->ConverterPage->indexOf(empty), 2);
    EXPECT_EQ(Window->findChildren<TFamilyPage*>(QStringLiteral("tsDMX")).size(), 1);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    Window.reset();   // under the edition it was built in
}

// Listing the serial ports waits until the window has painted itself.
TEST_F(FamilyPages, SerialPortsAreListedOnceTheWindowHasPainted)
{
    EXPECT_TRUE(Window->ComPortListPending);
    Window->show();
    // The tree takes the focus and shows the project page again: the ports still wait.
    Window->tsProjectShow();
    EXPECT_TRUE(Window->ComPortListPending);
    // Listed on a thread of their own, then filled in when the listing ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window->ComPortListPending; }, 60000));
    // Shown again later, the page lists them at once.
    Window->ComPortList->clear();
    Window->ComPortList->addItem(QStringLiteral("stale"));
    Window->tsProjectShow();
    EXPECT_TRUE(Window->ComPortList->findItems(QStringLiteral("stale"), Qt::MatchExactly).isEmpty());
}

TEST_F(FamilyPages, PagesRunNoHandlerOnceTheWindowIsGone)
{
    TBaseConverter* converter = Window->ProjectTree->AddDevice(118);
    Window->ProjectTree->Select(converter->GetTreeNode());
    QLineEdit* edit = static_cast<TMBusPage*>(Window->FamilyPage(TPageKind::MBus))->txtMBusTimeout;
    // The window's widget part announces its end before its children go: the window, the pages'
    // host, is gone by then while the pages are still whole. Leaving an edit of theirs must not
    // call into the window.
    int sent = 0;
    QObject::connect(Window.get(), &QObject::destroyed, [edit, &sent] {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
        ++sent;
    });
    Window.reset();
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

} // namespace

// The gateway pages of the other families name the shared settings group as the I/O module pages
// do; the EIB page keeps only the address, labelled in full.
TEST(FamilyPageCaptions, ModbusGroupOfEveryGatewayPage)
{
    TRecordingPageHost host;
    using TMake = TConverterFamilyPage* (*)(TPageHost&, QWidget*);
    const QString group = QStringLiteral("MODBUS");
    const struct {
        const char* Family;
        TMake Make;
        QStringList Labels;
    } cases[] = {
        {"MBus", &TMBusPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"Dali", &TDaliPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"KNX", &TKNXPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"KNX_MBMASTER", &TKNXMBMASTERPage::Create, {"Address:", "Parity:", "Stopbits:"}},
        {"ENOCEAN", &TENOCEANPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"Eib", &TEibPage::Create, {"Modbus address:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Family);
        std::unique_ptr<TConverterFamilyPage> page(c.Make(host, nullptr));
        auto* address = page->findChild<QLabel*>(QStringLiteral("lbl%1ModbusAdr").arg(c.Family));
        ASSERT_NE(address, nullptr);
        auto* box = qobject_cast<QGroupBox*>(address->parentWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), group);
        QStringList labels;
        for (const char* kind : {"Adr", "Br", "Pa", "St"})
            if (auto* label = page->findChild<QLabel*>(QStringLiteral("lbl%1Modbus%2").arg(c.Family, kind)))
                labels << label->text();
        EXPECT_EQ(labels, c.Labels);
    }
}
