/*
 * Builds the DALI gateway page, fills it from the selected gateway and runs the lamp query and
 * lamp search. The constructor lays out the tool bar and Modbus line, then either the test bench
 * with its tabs or a plain lamp list, depending on the edition; later code tests the optional
 * widgets for null. Device commands pass through RunDaliCommand and timer steps through RunTick.
 * The two share CommandDepth, so a timer step is dropped while a command or another step is under
 * way.
 */
#include "dali/ui/Dalipage.h"

#include "comm/Projectitem.h"
#include "comm/ui/Commandkit.h"
#include "comm/ui/Devicecommand.h"
#include "comm/ui/Editionparts.h"
#include "dali/Daliconverter.h"
#include "dali/Dalilampscan.h"
#include "dali/Dalipagedata.h"
#include "dali/ui/Dalipageparts.h"
#include "dali/ui/Dalistatelist.h"
#include "platform/Edition.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The cast is unchecked, so the settings table below may be used only with a converter that is a
// TDaliConverter.
TDaliConverter& As(TBaseConverter& converter) { return static_cast<TDaliConverter&>(converter); }

constexpr TModbusSettings kDaliSettings = {
    "Dali", "Changing modbus address", "Changing modbus parity",
    [](TBaseConverter& c, int v) { As(c).modbus_adr = uint8_t(v); },
    [](TBaseConverter& c, uint32_t v) { As(c).SetModbusBaudrate(v); },
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusParity(v); },
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusTwoStopBits(v); },
};

// The tool bar's commands in order: object name, caption of the action, tool-bar caption, hint.
struct TToolCommand {
    const char* Name;
    const char* Caption;
    const char* Hint;
    // Where the constructor stores the created action. An entry skipped for the edition leaves its
    // member untouched, so code using a DALI-2 action must allow for its absence.
    QAction* TDaliPage::*Member;
    bool Dali2;   // a command of the DALI-2 devices
};
constexpr TToolCommand kToolCommands[] = {
    {"actDaliLampInitNew", "I&nitialize lamps", "Initialise new lamps on Dali network with a short address",
     &TDaliPage::actDaliLampInitNew, false},
    {"actDaliLampSearch", "&Search lamps", "Searches for unknown lamps and adds them to the project",
     &TDaliPage::actDaliLampSearch, false},
    {"actDaliLampStateQuery", "&Query lamp states", "Querys the lamp state of all short addresses",
     &TDaliPage::actDaliLampStateQuery, false},
    {"acReorderLamps", "&Reorder Lamps", "Reorder short address of lamps", &TDaliPage::acReorderLamps, false},
    {"acEditGroups", "&Edit Groups", "Edit lamp groups", &TDaliPage::acEditGroups, false},
    {"actDaliLampInit24New", "&Initialize devices",
     "Initialise new control gears on Dali network with a DALI24 short address", &TDaliPage::actDaliLampInit24New, true},
    {"actDALI20SearchDevices", "Se&arch devices", "Search DALI 2.0 devices", &TDaliPage::actDALI20SearchDevices, true},
    {"actDaliDeviceStateQuery", "Q&uery device states", "Query the states of the DALI 2.0 devices",
     &TDaliPage::actDaliDeviceStateQuery, true},
};

const char* const kLampStateColumns[] = {"Short address", "Ballast state", "Lamp error", "Lamp power",
                                         "Limit error", "Dimming", "Reset state", "Short address missing",
                                         "Power supply", "Actual level", "Device Type/MODBUS index", "Serial Number"};
const char* const kDeviceStateColumns[] = {"Short address", "App Controller", "Instances", "Nr. of instances",
                                           "Input device", "Quiescent", "SA=MASK", "Application",
                                           "Controller Error", "Power Cycle seen", "Reset state", "Instance types"};
const char* const kInstanceColumns[] = {"Device", "IT1:Push button", "IT2:Analog input", "IT3:Occupancy sensor",
                                        "IT4:Light sensor", "IT0:Generic", "Name"};

// N is deduced from the caption array, so adding a caption adds a column without a separate count
// to keep in step.
template <size_t N>
QTreeWidget* MakeList(QWidget* parent, const char* name, const char* const (&columns)[N])
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList captions;
    for (const char* c : columns)
        captions << QLatin1String(c);
    list->setHeaderLabels(captions);
    // The lists hold at most 64 rows: every column fits its texts.
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

} // namespace

// The texts are one-based while the indexes start at zero: index 0 reads "1" and index 63 reads
// "64".
QStringList DaliShortAddressItems()
{
    QStringList items;
    for (int i = 1; i <= 64; ++i)
        items << QString::number(i);
    return items;
}

TConverterFamilyPage* TDaliPage::Create(TPageHost& host, QWidget* parent) { return new TDaliPage(host, parent); }

TDaliPage::TDaliPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsDali"), &kDaliSettings, parent)
{
    DaliConverterToolBar = AddCommandBar(widget(), QStringLiteral("DaliConverterToolBar"));
    for (const TToolCommand& c : kToolCommands) {
        // The older build has no DALI-2 devices, nor their commands.
        if (c.Dali2 && !Edition().HasDali2Devices)
            continue;
        QAction* action = AddCommand(c.Name, QLatin1String(c.Caption), QLatin1String(c.Hint));
        DaliConverterToolBar->addAction(action);
        this->*c.Member = action;
    }
    Content()->insertWidget(0, DaliConverterToolBar);
    BuildCommissioningDialogs();

    // The Modbus settings share their line with the older build's HELP button.
    QWidget* modbus = ModbusLabel(TModbusKind::Adr)->parentWidget();
    // The position is taken before the widget is removed, so the new line goes in exactly where
    // the Modbus settings stood. Removing a widget from a layout neither deletes it nor changes
    // its parent.
    const int at = Content()->indexOf(modbus);
    Content()->removeWidget(modbus);
    ModbusLine = new QHBoxLayout;
    ModbusLine->addWidget(modbus, 1);
    Content()->insertLayout(at, ModbusLine);

    // The current build's page carries the test bench with its tabs; the older build's page is
    // its lamp list.
    if (Edition().HasDaliTestBenchTabs)
        BuildTestBench();
    else
        BuildLampListPage();
    // A test panel of the build's own stays at the page's foot: the page asks its build for it and
    // has none when the build supplies none.
    if (const auto create = EditionParts().CreateDaliTestPanel) {
        OlderTestPanel = create(Host(), widget());
        Content()->addWidget(OlderTestPanel);
    }
    connect(actDaliLampStateQuery, &QAction::triggered, this, [this] { Run([this] { actDaliLampStateQueryExecute(); }); });
    connect(actDaliLampSearch, &QAction::triggered, this, [this] { Run([this] { actDaliLampSearchExecute(); }); });
}

// The counterpart of BuildTestBench for an edition without tabs. Both set DaliLampStateList, so
// the query and the search can fill it without knowing which layout was built.
void TDaliPage::BuildLampListPage()
{
    DaliLampStateList = MakeList(widget(), "DaliLampStateList", kLampStateColumns);
    SetupDaliStateList(DaliLampStateList);
    // The list takes what the page has left, down to its foot or to a test panel there.
    Content()->addWidget(DaliLampStateList, 1);
    FillPageWithContent();
}

// Creates all tabs first and fills them afterwards, because the builders called below use the tab
// widgets as parents. The order of the tab calls is the order the user sees.
void TDaliPage::BuildTestBench()
{
    auto* bench = new QGroupBox(QStringLiteral("Test bench"), widget());
    auto* benchLayout = new QVBoxLayout(bench);
    PageDALITest = Named(new QTabWidget(bench), "PageDALITest");
    benchLayout->addWidget(PageDALITest);
    auto tab = [this](const char* name, const char* caption) {
        auto* w = Named(new QWidget(PageDALITest), name);
        PageDALITest->addTab(w, QLatin1String(caption));
        return w;
    };
    tabDALIGeneral = tab("tabDALIGeneral", "General");
    TabDALITestBench = tab("TabDALITestBench", "Test Bench DALI 1.0+2.0");
    TabDALILampStatus = tab("TabDALILampStatus", "Lamp status");
    tsDALIMonitor = tab("tsDALIMonitor", "DALI Monitor");
    TabDALIDeviceStatus = tab("TabDALIDeviceStatus", "DALI 2.0 Device status");
    TabDALI20AFStatus = tab("TabDALI20AFStatus", "DALI 2.0 instances");
    // The tabs are as tall as their contents need: the page scrolls when the window is lower.
    Content()->addWidget(bench, 1);

    BuildGeneralTab();
    ConnectDali2Commands();
    BuildTestBenchTab();
    // Each entry creates a list, stores it in its member and pairs it with its tab, so the loop
    // can give all three the same set-up.
    const std::pair<QWidget*, QTreeWidget*> lists[] = {
        {TabDALILampStatus, DaliLampStateList = MakeList(TabDALILampStatus, "DaliLampStateList", kLampStateColumns)},
        {TabDALIDeviceStatus, DaliDeviceStateList = MakeList(TabDALIDeviceStatus, "DaliDeviceStateList", kDeviceStateColumns)},
        {TabDALI20AFStatus, lvD20Instances = MakeList(TabDALI20AFStatus, "lvD20Instances", kInstanceColumns)},
    };
    for (const auto& [tabPage, list] : lists) {
        (new QVBoxLayout(tabPage))->addWidget(list);
        SetupDaliStateList(list);
        // cmbDaliShortAdr must have been created by this point, so the loop has to stay behind the
        // tab builders.
        FollowDaliStateSelection(list, cmbDaliShortAdr);
    }
    BuildMonitorTab();

    DALIMonitorTimer = Named(new QTimer(this), "DALIMonitorTimer");
    // The idle rate. The tick handler itself changes to 100 ms while the monitor box is ticked and
    // back to 1000 ms when it is not.
    DALIMonitorTimer->setInterval(1000);
    connect(DALIMonitorTimer, &QTimer::timeout, this, [this] { RunTick([this] { DALIMonitorTimerTimer(); }); });
    DALIPulseTimer = Named(new QTimer(this), "DALIPulseTimer");
    // The pulse timer is set up but not started here, unlike the monitor timer.
    DALIPulseTimer->setInterval(50);
    connect(DALIPulseTimer, &QTimer::timeout, this, [this] { RunTick([this] { DALIPulseTimerTimer(); }); });
    // The monitor tab is built in either case and taken out again when the edition lacks it.
    // removeTab does not delete the page widget, so cbDALIMonitor and the list stay valid for code
    // that uses them.
    if (Edition().HasDaliMonitor)
        DALIMonitorTimer->start();
    else
        PageDALITest->removeTab(PageDALITest->indexOf(tsDALIMonitor));
    cbDALIPulseSA->setVisible(Edition().HasDaliPulseTest);
    cbDALIPulseGA->setVisible(Edition().HasDaliPulseTest);
}

// Brings the page to a fresh state for the selected gateway. The Modbus fields are filled only
// when the selected converter is a DALI gateway; the cast gives null for another kind or for no
// converter.
void TDaliPage::tsDaliShow()
{
    Host().SetProjectActions(false, true);
    // Every DALI gateway can address and search its lamps.
    actDaliLampInitNew->setEnabled(true);
    actDaliLampSearch->setEnabled(true);
    if (auto* gateway = dynamic_cast<TDaliConverter*>(Host().SelectedConverter()))
        ShowModbusSettings(gateway->modbus_adr, gateway->modbus_br, gateway->modbus_pa, gateway->modbus_st);
    // Each part the page was built with starts afresh.
    if (OlderTestPanel && EditionParts().ResetDaliTestPanel)
        EditionParts().ResetDaliTestPanel(*OlderTestPanel);
    if (PageDALITest)
        ResetTestBench();
    // Rows from an earlier scan may belong to another gateway, so they go; clear() leaves the
    // column headers in place.
    DaliLampStateList->clear();
    PageDALITestChange();
}

// Runs an operation on the selected gateway as a device command. The operation is skipped when the
// converter is not a DALI gateway. CommandDepth is a counter rather than a flag, so a command
// started inside another does not let the timers in again when the inner one ends.
void TDaliPage::RunDaliCommand(const std::function<void(TDaliConverter& gateway)>& operation)
{
    ++CommandDepth;
    TUserActionHold hold;
    RunDeviceCommand(Host(), QString(), [&](TDeviceCommandHost&, TBaseConverter& converter) {
        if (auto* gateway = dynamic_cast<TDaliConverter*>(&converter))
            operation(*gateway);
    });
    --CommandDepth;
}

// Timer steps use the same gateway connection as the commands, so a step that arrives during a
// command is dropped, not queued. The repeating timer simply brings the next one. The step raises
// the depth as well, which keeps the monitor and pulse timers from running inside each other.
void TDaliPage::RunTick(const std::function<void()>& tick)
{
    if (CommandDepth > 0)
        return;
    ++CommandDepth;
    RunPoll(tick);
    --CommandDepth;
}

// ---- lamp state query and lamp search ---------------------------------------------------------

bool TDaliPage::GatewayOrFolderSelected()
{
    // No selection counts as no. The monitor start in DALIMonitorTimerTimer makes the same test on
    // the tree level.
    const TTreeNode* node = Host().SelectedNode();
    return node && (node->Level() == 1 || node->Level() == 2);
}

// Shared frame of the lamp query and the lamp search: it turns the scan's text, number and row
// reports into log entries and list rows, opens the gateway and then calls run. The report's
// callbacks refer to local variables, so run must not keep them after it returns.
void TDaliPage::RunLampScan(const std::function<void(TDaliConverter&, const TDaliScanReport&)>& run)
{
    RunDaliCommand([&](TDaliConverter& gateway) {
        // There may be no log; the callbacks then drop their text and the scan goes on unchanged.
        TPageLog* log = Host().Log();
        TDaliScanReport report;
        report.Log = [&](const QString& text) {
            if (log)
                log->Log(&gateway, text);
        };
        report.LogInt = [&](const QString& tag, int number) {
            if (log)
                log->LogInt(&gateway, tag, number);
        };
        report.AddRow = [this](const TDaliLampStateRow& row) { AddDaliStateRow(DaliLampStateList, row); };
        // The port has to be open before the scan sends its first frame, so this stays ahead of
        // run.
        gateway.OpenDali(false, true);
        run(gateway, report);
    });
}

void TDaliPage::actDaliLampStateQueryExecute()
{
    if (TPageLog* log = Host().Log())
        log->Log(Host().SelectedConverter(), QStringLiteral("DALI lamp state query"));
    // Brings the result tab to the front before the scan, so the rows can be seen there.
    if (PageDALITest)
        PageDALITest->setCurrentWidget(TabDALILampStatus);
    if (!GatewayOrFolderSelected())
        return;
    // Cleared only after the selection check, so a query with an unsuitable node selected leaves
    // the earlier result standing.
    DaliLampStateList->clear();
    RunLampScan([](TDaliConverter& gateway, const TDaliScanReport& report) { QueryDaliLampStates(gateway, report); });
}

void TDaliPage::actDaliLampSearchExecute()
{
    if (TPageLog* log = Host().Log())
        log->Log(Host().SelectedConverter(), QStringLiteral("dali lamp search"));
    if (!GatewayOrFolderSelected())
        return;
    // Unlike the query, this neither clears the list nor changes the tab: rows reported by the
    // search are added below those already shown.
    RunLampScan([](TDaliConverter& gateway, const TDaliScanReport& report) { SearchDaliLamps(gateway, report); });
}

// Shows the settings stored in the gateway object. The groups are hidden first and shown again one
// by one, so both early returns leave them hidden. In the stored values -1 means not set, and the
// controls then show a default: boxes ticked, pauses 65535, time 0.0, watchdog lists at their
// first item and device types at their last.
void TDaliPage::ShowDeviceSettings(TBaseConverter& converter)
{
    // The DALI-2 settings show only what this gateway keeps: an older gateway shown after a
    // DALI-2 one must not show that one's settings as its own.
    for (QWidget* group : std::initializer_list<QWidget*>{grpDALIAutoFunctions, grpDALIWatchdogTimer, gD20DeviceConfig})
        if (group)
            group->setVisible(false);
    auto* gateway = dynamic_cast<TDaliConverter*>(&converter);
    if (!gateway || !gateway->HasDali2())
        return;
    TDaliConverter& dali = *gateway;
    // Comes before the firmware check, so a DALI-2 gateway whose version lacks the settings groups
    // still shows its Modbus values.
    ShowModbusSettings(dali.modbus_adr, uint32_t(dali.modbus_br), dali.modbus_pa, dali.modbus_st);

    // A gateway never identified counts as the first firmware with the settings groups.
    if (converter.GetVersion() == QLatin1String("????"))
        converter.SetVersionText(QStringLiteral("5.0.0"));
    // The version is read again here because the step above may have replaced it. That replacement
    // is stored in the converter, so it outlasts this call.
    if (!ShowsDali2Settings(converter.GetVersion()))
        return;

    grpDALIAutoFunctions->setVisible(true);
    cbDALIAutoFunctionsRun->setChecked(dali.auto_functions_run == -1 || (dali.auto_functions_run & 1));
    // Bits 0, 1 and 2 switch lamp level, lamp status and instance polling. A value of 5 (binary
    // 101) ticks the first and third box and leaves the second empty.
    const bool allOn = dali.auto_functions == -1;
    cbDALI10AFLampLevel->setChecked(allOn || (dali.auto_functions & 1));
    cbDALI10AFLampStatus->setChecked(allOn || (dali.auto_functions & 2));
    cbDALI20AFInstancePolling->setChecked(allOn || (dali.auto_functions & 4));
    // Without the special case, -1 would go through the unsigned cast and read 4294967295.
    auto pause = [](int32_t v) { return v == -1 ? QStringLiteral("65535") : QString::number(uint32_t(v)); };
    eDALI10AFPollingPause->setText(pause(dali.DALI10_AF_polling_pause));
    eDALI20AFPollingPause->setText(pause(dali.DALI20_AF_polling_pause));

    grpDALIWatchdogTimer->setVisible(true);
    // Seconds with one decimal in the user's notation, never with a thousands separator.
    QLocale seconds;
    // The stored time counts tenths of a second: 15 shows as 1.5, or 1,5 where the locale uses a
    // comma, and 12345 as 1234.5 with no grouping mark.
    seconds.setNumberOptions(QLocale::OmitGroupSeparator);
    eDALIWDTime->setText(dali.WD_time == -1 ? QStringLiteral("0.0") : seconds.toString(dali.WD_time * 0.1, 'f', 1));
    const QStringList targets = WatchdogTargetItems();
    const QStringList commands = WatchdogCommandItems();
    const QStringList levels = WatchdogLevelItems();
    // One pair for each watchdog action: the first word carries target and command, the second the
    // level.
    const std::array<std::pair<int32_t, int32_t>, 4> words{{{dali.WD_cmd_1A, dali.WD_cmd_1B},
                                                            {dali.WD_cmd_2A, dali.WD_cmd_2B},
                                                            {dali.WD_cmd_3A, dali.WD_cmd_3B},
                                                            {dali.WD_cmd_4A, dali.WD_cmd_4B}}};
    // The lists are emptied before they are filled, so showing another gateway does not append a
    // second set of items.
    for (size_t n = 0; n < 4; ++n) {
        cbDALIWDTCmdAdr[n]->clear();
        cbDALIWDTCmdAdr[n]->addItems(targets);
        cbDALIWDTCmdCmd[n]->clear();
        cbDALIWDTCmdCmd[n]->addItems(commands);
        cbDALIWDTCmdBrightness[n]->clear();
        cbDALIWDTCmdBrightness[n]->addItems(levels);
        const auto [a, b] = words[n];
        // An action counts as set only with both words present; if either is -1, all three lists
        // go to their first item instead of showing half an action.
        const bool unset = a == -1 || b == -1;
        cbDALIWDTCmdAdr[n]->setCurrentIndex(unset ? 0 : DaliActionTargetIndex(a));
        cbDALIWDTCmdCmd[n]->setCurrentIndex(unset ? 0 : DaliActionCommand(a));
        cbDALIWDTCmdBrightness[n]->setCurrentIndex(unset ? 0 : DaliLevelOrZero(b));
    }

    gD20DeviceConfig->setVisible(true);
    const std::array<int32_t, 8> deviceSlots{dali.D20_device_cfg1, dali.D20_device_cfg2, dali.D20_device_cfg3,
                                             dali.D20_device_cfg4, dali.D20_device_cfg5, dali.D20_device_cfg6,
                                             dali.D20_device_cfg7, dali.D20_device_cfg8};
    // Without a catalogue the lists still get one item, so there is always something to select.
    const QStringList devices =
        dali.catalogue ? dali.catalogue->ComboItems() : QStringList{QStringLiteral("Unknown device")};
    for (size_t i = 0; i < 8; ++i) {
        QComboBox* c = cbD20DeviceType[i];
        c->clear();
        c->addItems(devices);
        // The stored number is the item index itself. An unset slot takes the last item: index 9
        // in a list of ten, index 0 in the one-item list used without a catalogue.
        c->setCurrentIndex(deviceSlots[i] == -1 ? c->count() - 1 : deviceSlots[i]);
    }
}
