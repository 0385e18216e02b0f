/*
 * Shows one DALI 2.0 device and turns the user's edits into changes of its stored data or into
 * gateway calls. tsDaliDeviceShow copies the device into the controls, and tabInstancesChange does
 * the same for the instance whose tab is current. Click handlers go the other way: they find the
 * device through GetSelectedDali2Device, read the controls, act, and mostly refill the page. The
 * three toolbar commands wrap their bus work in RunBusCommand. While the host's page-filling flag
 * is set, signals raised by the filling must not start commands. A stored -1 stands for a value
 * that was never read.
 */
#include "dali/ui/Dalidevicepage.h"

#include "comm/Commflags.h"
#include "comm/ui/Commandkit.h"
#include "comm/ui/Entryfields.h"
#include "comm/ui/Devicecommand.h"
#include "comm/ui/Pagehost.h"
#include "dali/Dali2devicecommands.h"
#include "dali/Dali2devicetexts.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Dalipage.h"
#include "dali/ui/Dalipageparts.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Plainlabel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Pairs the object name of a control with the text shown on it. Both are string literals, so the
// pointers stay valid for the whole run.
struct TNamedCaption {
    const char* Name;
    const char* Caption;
};

// The row number is the bit number in device_status, so the order is part of the meaning: "Input
// device error" is bit 0 and "Reset state" is bit 6. The constructor indexes this table up to
// cbDS.size(), so it needs at least that many rows.
constexpr TNamedCaption StatusBoxes[] = {
    {"cbDSInputDeviceErr", "Input device error"},     {"cbDSQuiescentMode", "Quiescent mode"},
    {"cbDSShortAdrIs255", "Short address=255"},       {"cbDSApplicationActive", "Application active"},
    {"cbDSApplicationControllerErr", "Application controller error"},
    {"cbDSPowerCycleSeen", "Power cycle seen"},       {"cbDSResetState", "Reset state"},
};

// Indexed by instance type: row 3 is the box for type 3. BuildInstanceTab creates the boxes in
// this order and tabInstancesChange picks one by the device's type number, so rows must not be
// swapped.
constexpr TNamedCaption TypeBoxes[] = {
    {"grpIT0Box", "IT0:General"},        {"grpIT1Box", "IT1:Push button"}, {"grpIT2Box", "IT2:Input device"},
    {"grpIT3Box", "IT3:Occupancy sensor"}, {"grpIT4Box", "IT4:Light sensor"},
};

// The event boxes of an instance type, bit 0 first.
struct TEventBox {
    // Selects the type box that holds the check box and the EventBoxes list it joins; it must lie
    // in 0 to 4.
    int InstanceType;
    const char* Name;
    const char* Caption;
};
// No bit number is stored: the n-th row of a type becomes bit n of its event filter. "Short press"
// is the third row of type 1, hence bit 2. Inserting or moving a row inside a type shifts the
// meaning of the bits after it, both when showing and when setting.
constexpr TEventBox EventBoxRows[] = {
    {0, "cbIT0EventGeneral", "General event"},
    {1, "cbIT1EventButtonReleased", "Button released"}, {1, "cbIT1EventButtonPressed", "Button pressed"},
    {1, "cbIT1EventShortPress", "Short press"},         {1, "cbIT1EventDoublePress", "Double press"},
    {1, "cbIT1EventLongPressStart", "Long press start"}, {1, "cbIT1EventLongPressRepeat", "Long press repeat"},
    {1, "cbIT1EventLongPressStop", "Long press stop"},   {1, "cbIT1EventButtonStuckFree", "Button stuck/free"},
    {2, "cbIT2EventPosition", "Position event"},
    {3, "cbIT3EventOccupied", "Occupied"},              {3, "cbIT3EventVacant", "Vacant"},
    {3, "cbIT3EventStillOccupiedVacant", "Still occupied/vacant"}, {3, "cbIT3EventMovement", "Movement"},
    {3, "cbIT3EventNoMovement", "No movement"},
    {4, "cbIT4EventIllumination", "Illumination"},
};

// The timer lists a type's "Set timer" passes, in the operation's argument order.
enum TTimerArgument { Deadtime, Hold, Report, Short, Double, Repeat, Stuck, Hysteresis, HysteresisMin, ArgumentCount };
// Ties a timer list, by object name, to the slot of the codes array in bITSetTimerClick that
// receives its chosen index.
struct TTimerArgumentRow {
    const char* List;
    TTimerArgument Argument;
};
// The digit after "cbIT" selects the rows for a type, so names must keep that form. Each name must
// also be the List of a row in Dali2TimerRows, because bITSetTimerClick uses the result of
// TimerList directly.
constexpr TTimerArgumentRow TimerArguments[] = {
    {"cbIT1ShortTimer", Short},         {"cbIT1DoubleTimer", Double},      {"cbIT1RepeatTimer", Repeat},
    {"cbIT1StuckTimer", Stuck},         {"cbIT2DeadTimeTimer", Deadtime},  {"cbIT2ReportTimer", Report},
    {"cbIT3DeadTimeTimer", Deadtime},   {"cbIT3HoldTimer", Hold},          {"cbIT3ReportTimer", Report},
    {"cbIT4DeadTimeTimer", Deadtime},   {"cbIT4ReportTimer", Report},      {"cbIT4Hysteresis", Hysteresis},
    {"cbIT4HysteresisMin", HysteresisMin},
};

// Shared by the three refusals in SetNewShortAddress, which differ only in their second text.
const QString WrongAddress = QStringLiteral("Wrong DALI 2.0 short address");

} // namespace

TFamilyPage* TDaliDevicePage::Create(TPageHost& host, QWidget* parent) { return new TDaliDevicePage(host, parent); }

// Builds all controls once, with fixed maximum counts of groups and instances; later fills only
// change texts, ticks and visibility, and rebuild the instance tabs. Signals are connected last,
// after BuildInstanceTab has created tabInstances.
TDaliDevicePage::TDaliDevicePage(TPageHost& host, QWidget* parent)
    : TFamilyPage(host, QStringLiteral("tsDaliDevice"), parent)
{
    QWidget* inner = widget();
    auto* title = Named(new QLabel(QStringLiteral("DALI 2.0 device settings"), inner), QStringLiteral("lblDali20Title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    Content()->addWidget(title);

    ActionToolBar8 = AddCommandBar(inner, QStringLiteral("ActionToolBar8"));
    actD20IdentifyDevice = AddCommand("actD20IdentifyDevice", QStringLiteral("&Identify device"),
                                      QStringLiteral("Let the DALI 2.0 device identify itself"));
    actD20ReadConfig = AddCommand("actD20ReadConfig", QStringLiteral("&Read configuration"),
                                  QStringLiteral("Read the configuration of the DALI 2.0 device"));
    actD20NewShortAdr = AddCommand("actD20NewShortAdr", QStringLiteral("&Set new short address"),
                                   QStringLiteral("Give the DALI 2.0 device a new short address"));
    for (QAction* a : {actD20IdentifyDevice, actD20ReadConfig, actD20NewShortAdr})
        ActionToolBar8->addAction(a);
    Content()->addWidget(ActionToolBar8);

    auto* form = new QFormLayout;
    txtDALI20DeviceName = AddEdit(inner, "txtDALI20DeviceName");
    txtDALI20DeviceName->setToolTip(QStringLiteral("Hit [ENTER] to confirm changes."));
    form->addRow(QStringLiteral("Device name:"), txtDALI20DeviceName);
    cmbDALI20ShortAdr = AddCombo(inner, "cmbDALI20ShortAdr");
    cmbDALI20ShortAdr->addItems(DaliShortAddressItems());
    form->addRow(QStringLiteral("Short address:"), cmbDALI20ShortAdr);
    Content()->addLayout(form);

    auto* row1 = new QHBoxLayout;
    auto* caps = new QGroupBox(QStringLiteral("Device Capabilities"), inner);
    auto* capsLayout = new QVBoxLayout(caps);
    lDeviceCapabilities = Named(PlainTextLabel(QString(), caps), QStringLiteral("lDeviceCapabilities"));
    cbDCApplicationController = Named(new QCheckBox(QStringLiteral("Application controller activated"), caps),
                                      QStringLiteral("cbDCApplicationController"));
    cbDCNrOfInstances = Named(new QCheckBox(QStringLiteral("Number of instances >0"), caps), QStringLiteral("cbDCNrOfInstances"));
    bD20EnableAppCtrl = Named(new QPushButton(QStringLiteral("Enable application controller"), caps), QStringLiteral("bD20EnableAppCtrl"));
    bD20DisableAppCtrl = Named(new QPushButton(QStringLiteral("Disable application controller"), caps), QStringLiteral("bD20DisableAppCtrl"));
    // The element type is spelled out because the controls have different pointer types, from
    // which a plain braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{lDeviceCapabilities, cbDCApplicationController, cbDCNrOfInstances,
                                                      bD20EnableAppCtrl, bD20DisableAppCtrl})
        capsLayout->addWidget(w);
    capsLayout->addStretch(1);
    row1->addWidget(caps);

    auto* status = new QGroupBox(QStringLiteral("Device Status"), inner);
    auto* statusLayout = new QVBoxLayout(status);
    lDeviceStatus = Named(PlainTextLabel(QString(), status), QStringLiteral("lDeviceStatus"));
    statusLayout->addWidget(lDeviceStatus);
    for (size_t i = 0; i < cbDS.size(); ++i) {
        cbDS[i] = Named(new QCheckBox(QLatin1String(StatusBoxes[i].Caption), status), QLatin1String(StatusBoxes[i].Name));
        statusLayout->addWidget(cbDS[i]);
    }
    row1->addWidget(status);

    auto* ident = new QGroupBox(QStringLiteral("Identification"), inner);
    auto* identLayout = new QFormLayout(ident);
    auto label = [&](const char* name) { return Named(PlainTextLabel(QString(), ident), QLatin1String(name)); };
    lDALI20FW = label("lDALI20FW");
    lDALI20GTIN = label("lDALI20GTIN");
    lDALI20SN = label("lDALI20SN");
    lDALI20Type = label("lDALI20Type");
    identLayout->addRow(QStringLiteral("FW:"), lDALI20FW);
    identLayout->addRow(QStringLiteral("GTIN:"), lDALI20GTIN);
    identLayout->addRow(QStringLiteral("SN:"), lDALI20SN);
    identLayout->addRow(QStringLiteral("Type:"), lDALI20Type);
    row1->addWidget(ident, 1);
    Content()->addLayout(row1);

    auto* groups = new QGroupBox(QStringLiteral("Groups"), inner);
    auto* groupsLayout = new QGridLayout(groups);
    for (int g = 0; g < 32; ++g) {
        // Object names count from 0 and captions from 1, so cbD20Grp0 reads "1". Sixteen boxes fit
        // on a row: g = 17 lands in row 1, column 1 with the caption "18".
        cbD20Grp[size_t(g)] = Named(new QCheckBox(QString::number(g + 1), groups), QStringLiteral("cbD20Grp%1").arg(g));
        groupsLayout->addWidget(cbD20Grp[size_t(g)], g / 16, g % 16);
    }
    bD20SetGroups = Named(new QPushButton(QStringLiteral("Set &groups..."), groups), QStringLiteral("bD20SetGroups"));
    groupsLayout->addWidget(bD20SetGroups, 2, 0, 1, 4, Qt::AlignLeft);
    Content()->addWidget(groups);

    auto* instances = new QGroupBox(QStringLiteral("Instances"), inner);
    auto* instancesLayout = new QGridLayout(instances);
    lNrOfInstances = Named(PlainTextLabel(QString(), instances), QStringLiteral("lNrOfInstances"));
    instancesLayout->addWidget(lNrOfInstances, 0, 0, 1, 4);
    for (int k = 0; k < 32; ++k) {
        lInstance[size_t(k)] = Named(PlainTextLabel(QString(), instances), QStringLiteral("lInstance%1").arg(k));
        // Fills column by column below the count label: k = 9 goes to row 2, column 1, as row 0
        // belongs to the label.
        instancesLayout->addWidget(lInstance[size_t(k)], 1 + k % 8, k / 8);
    }
    Content()->addWidget(instances);

    PageControl1 = Named(new QTabWidget(inner), QStringLiteral("PageControl1"));
    auto* memoryTab = new QWidget(PageControl1);
    auto* memoryLayout = new QVBoxLayout(memoryTab);
    lbDALI20MEMORY = Named(new QListWidget(memoryTab), QStringLiteral("lbDALI20MEMORY"));
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    lbDALI20MEMORY->setFont(fixed);
    lbDALI20MEMORY->setMinimumHeight(220);
    memoryLayout->addWidget(lbDALI20MEMORY);
    auto* instanceTab = new QWidget(PageControl1);
    // Must run before the connections below, since it creates the tab bar they use. The order of
    // the addTab calls, not the order of building, puts "Instances" in front.
    BuildInstanceTab(instanceTab);
    PageControl1->addTab(instanceTab, QStringLiteral("Instances"));
    PageControl1->addTab(memoryTab, QStringLiteral("Memory"));
    Content()->addWidget(PageControl1, 1);

    connect(actD20IdentifyDevice, &QAction::triggered, this, [this] { Run([this] { actD20IdentifyDeviceExecute(); }); });
    connect(actD20ReadConfig, &QAction::triggered, this, [this] { Run([this] { actD20ReadConfigExecute(); }); });
    connect(actD20NewShortAdr, &QAction::triggered, this, [this] { Run([this] { actD20NewShortAdrExecute(); }); });
    connect(bD20SetGroups, &QPushButton::clicked, this, [this] { Run([this] { bD20SetGroupsClick(); }); });
    connect(bD20EnableAppCtrl, &QPushButton::clicked, this, [this] { Run([this] { bD20AppCtrlClick(true); }); });
    connect(bD20DisableAppCtrl, &QPushButton::clicked, this, [this] { Run([this] { bD20AppCtrlClick(false); }); });
    OnExitOrEnter(txtDALI20DeviceName, [this] { txtDALI20DeviceNameExit(); });
    OnActivated(cmbDALI20ShortAdr, [this] { cmbDALI20ShortAdrChange(); });
    // The tab bar also emits this signal when tabs are added, removed or selected by code. The
    // flag check keeps a refill from running the handler for each of those steps; the filling code
    // calls tabInstancesChange itself once the tabs are complete.
    connect(tabInstances, &QTabBar::currentChanged, this, [this] {
        if (!Host().IsPageFilling())
            Run([this] { tabInstancesChange(); });
    });
}

// Creates the tab bar, the settings common to all instances and one box per instance type. The
// timer rows come first, then the event boxes, then the buttons, because the timer rows take their
// position from the grid's current row count.
void TDaliDevicePage::BuildInstanceTab(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    tabInstances = Named(new QTabBar(parent), QStringLiteral("tabInstances"));
    tabInstances->setExpanding(false);
    tabInstances->setUsesScrollButtons(true);
    layout->addWidget(tabInstances);

    auto* globals = Named(new QGroupBox(QStringLiteral("Instance"), parent), QStringLiteral("grpIxGlobals"));
    auto* g = new QGridLayout(globals);
    lIxName = Named(PlainTextLabel(QString(), globals), QStringLiteral("lIxName"));
    auto combo = [&](const char* name, const QStringList& items) {
        auto* c = Named(new QComboBox(globals), QLatin1String(name));
        c->addItems(items);
        return c;
    };
    // For the event scheme and priority the item index is the stored value itself, as
    // tabInstancesChange selects them without conversion. The instance group lists below go
    // through Dali2InstanceGroupItem instead.
    ddIxEventScheme = combo("ddIxEventScheme", Dali2EventSchemeItems());
    ddIxEventPriority = combo("ddIxEventPriority", Dali2EventPriorityItems());
    ddIxPrimaryIG = combo("ddIxPrimaryIG", Dali2InstanceGroupItems());
    ddIxAdditionalIG1 = combo("ddIxAdditionalIG1", Dali2InstanceGroupItems());
    ddIxAdditionalIG2 = combo("ddIxAdditionalIG2", Dali2InstanceGroupItems());
    cbIxStatusError = Named(new QCheckBox(QStringLiteral("Error"), globals), QStringLiteral("cbIxStatusError"));
    cbIxStatusActive = Named(new QCheckBox(QStringLiteral("Active"), globals), QStringLiteral("cbIxStatusActive"));
    tIxResolution = Named(PlainTextLabel(QString(), globals), QStringLiteral("tIxResolution"));
    bD20SetInstanceGlobal = Named(new QPushButton(QStringLiteral("&Set..."), globals), QStringLiteral("bD20SetInstanceGlobal"));
    g->addWidget(lIxName, 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Event scheme:"), globals), 1, 0);
    g->addWidget(ddIxEventScheme, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Event priority:"), globals), 1, 2);
    g->addWidget(ddIxEventPriority, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Primary instance group:"), globals), 2, 0);
    g->addWidget(ddIxPrimaryIG, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Instance group 1:"), globals), 2, 2);
    g->addWidget(ddIxAdditionalIG1, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Instance group 2:"), globals), 3, 2);
    g->addWidget(ddIxAdditionalIG2, 3, 3);
    g->addWidget(new QLabel(QStringLiteral("Resolution:"), globals), 3, 0);
    g->addWidget(tIxResolution, 3, 1);
    g->addWidget(cbIxStatusActive, 4, 0);
    g->addWidget(cbIxStatusError, 4, 1);
    g->addWidget(bD20SetInstanceGlobal, 4, 3, Qt::AlignRight);
    layout->addWidget(globals);

    // Kept by type number so that the loops below can reach the grid of a box directly; the boxes
    // themselves own the layouts.
    std::array<QGridLayout*, 5> boxLayouts{};
    for (int t = 0; t < 5; ++t) {
        auto* box = Named(new QGroupBox(QLatin1String(TypeBoxes[t].Caption), parent), QLatin1String(TypeBoxes[t].Name));
        grpITBox[size_t(t)] = box;
        boxLayouts[size_t(t)] = new QGridLayout(box);
        layout->addWidget(box);
    }
    // Every row adds one entry to TimerLabels and one to TimerLists, so both run parallel to
    // Dali2TimerRows. tabInstancesChange and TimerList depend on that shared index.
    for (const TDali2TimerRow& row : Dali2TimerRows()) {
        QGroupBox* box = grpITBox[size_t(row.InstanceType)];
        QGridLayout* grid = boxLayouts[size_t(row.InstanceType)];
        // The row count grows with each row added, which gives the next free line in the box. Had
        // the event boxes been placed at row 100 already, the timers would end up below them.
        const int r = grid->rowCount();
        grid->addWidget(new QLabel(QLatin1String(row.Caption), box), r, 0);
        auto* l = Named(PlainTextLabel(QString(), box), QLatin1String(row.Label));
        l->setMinimumWidth(200);
        grid->addWidget(l, r, 1);
        TimerLabels.push_back(l);
        QComboBox* list = nullptr;
        if (row.List) {
            list = Named(new QComboBox(box), QLatin1String(row.List));
            list->setMinimumContentsLength(24);
            list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            grid->addWidget(list, r, 2);
        }
        // A row without a list still adds a null pointer, because skipping it would shift all
        // later entries against Dali2TimerRows. Readers of TimerLists therefore have to allow for
        // null.
        TimerLists.push_back(list);
    }
    for (const TEventBox& e : EventBoxRows) {
        QGroupBox* box = grpITBox[size_t(e.InstanceType)];
        auto* check = Named(new QCheckBox(QLatin1String(e.Caption), box), QLatin1String(e.Name));
        auto& boxes = EventBoxes[size_t(e.InstanceType)];
        // The number of boxes the type already has is both the bit number of this one and its
        // place in the grid. Type 1 has eight, in two lines of four: n = 5 goes to row 101, column
        // 1. Starting at row 100 keeps them below the timers.
        const int n = int(boxes.size());
        boxLayouts[size_t(e.InstanceType)]->addWidget(check, 100 + n / 4, n % 4);
        boxes.push_back(check);
    }
    for (int t = 0; t < 5; ++t) {
        QGroupBox* box = grpITBox[size_t(t)];
        auto* buttons = new QHBoxLayout;
        // Type 0 gets no timer button, matching TimerArguments, which has no rows for it.
        if (t > 0) {
            // The doubled ampersand shows as a single one on the button, whereas the first one
            // marks the shortcut key.
            bITSetTimer[size_t(t)] = Named(new QPushButton(t == 4 ? QStringLiteral("&Set timer && hyseresis..")
                                                                  : QStringLiteral("&Set timer.."), box),
                                           QStringLiteral("bIT%1SetTimer").arg(t));
            buttons->addWidget(bITSetTimer[size_t(t)]);
            // The type is captured by value: the loop variable is gone by the time the button is
            // clicked.
            connect(bITSetTimer[size_t(t)], &QPushButton::clicked, this, [this, t] { Run([this, t] { bITSetTimerClick(t); }); });
        }
        bITSetEvents[size_t(t)] = Named(new QPushButton(QStringLiteral("Set &events..."), box), QStringLiteral("bIT%1SetEvents").arg(t));
        buttons->addWidget(bITSetEvents[size_t(t)]);
        buttons->addStretch(1);
        connect(bITSetEvents[size_t(t)], &QPushButton::clicked, this, [this, t] { Run([this, t] { bITSetEventsClick(t); }); });
        boxLayouts[size_t(t)]->addLayout(buttons, 200, 0, 1, -1);
        // All type boxes start hidden; tabInstancesChange shows the one that fits the current
        // instance.
        box->setVisible(false);
    }
    layout->addStretch(1);
    connect(bD20SetInstanceGlobal, &QPushButton::clicked, this, [this] { Run([this] { bD20SetInstanceGlobalClick(); }); });
}

// Returns null when no node is selected or its object is not a DALI 2.0 device; a cast of a null
// object gives null as well. It checks less than GetSelectedDali2Device and serves only to fill
// the page, not to run commands.
TDaliDevice* TDaliDevicePage::ShownDevice() const
{
    TTreeNode* node = Host().SelectedNode();
    return node ? dynamic_cast<TDaliDevice*>(node->Object()) : nullptr;
}

// Finds the list by its name in Dali2TimerRows and returns the entry of TimerLists at the same
// index, or null when no row has that name. Rows without a list have no name to compare and are
// skipped first.
QComboBox* TDaliDevicePage::TimerList(const char* name) const
{
    const auto rows = Dali2TimerRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].List && qstrcmp(rows[i].List, name) == 0)
            return TimerLists[i];
    return nullptr;
}

// ---- filling ------------------------------------------------------------------------------------

void TDaliDevicePage::tsDaliDeviceShow()
{
    Host().SetProjectActions(false, true);
    TDaliDevice* device = ShownDevice();
    if (!device)
        return;
    // Stays set until all controls and tabs are rebuilt, so that the signals this causes are not
    // taken for user input. The early return above comes before it and thus cannot leave the flag
    // set.
    Host().SetPageFilling(true);
    const TDaliDevice& d = *device;
    txtDALI20DeviceName->setText(d.caption);
    // The stored address counts from 0 and serves directly as item index, while messages to the
    // user add 1. An address of -1 leaves the list without a choice.
    cmbDALI20ShortAdr->setCurrentIndex(d.short_address);

    lDeviceCapabilities->setText(Dali2ByteText(d.device_capabilities));
    // The test for -1 is needed because all bits of -1 are set: without it, a device never read
    // would show both boxes ticked.
    const bool caps = d.device_capabilities != -1;
    cbDCApplicationController->setChecked(caps && (d.device_capabilities & 1));
    cbDCNrOfInstances->setChecked(caps && (d.device_capabilities & 2));

    lDeviceStatus->setText(Dali2ByteText(d.device_status));
    // Box i shows bit i. A status of 10, binary 1010, ticks boxes 1 and 3: "Quiescent mode" and
    // "Application active".
    for (size_t bit = 0; bit < cbDS.size(); ++bit)
        cbDS[bit]->setChecked(d.device_status != -1 && ((d.device_status >> bit) & 1));

    // Both 32-bit halves -1: groups never read.
    const bool groups = d.device_groups != -1;
    // Bit g belongs to the box captioned g + 1, so a value of 5 ticks the boxes "1" and "3".
    for (size_t g = 0; g < cbD20Grp.size(); ++g)
        cbD20Grp[g]->setChecked(groups && ((uint64_t(d.device_groups) >> g) & 1));

    const TDali2Identification id = Dali2IdentificationTexts(d);
    lDALI20FW->setText(id.Firmware);
    lDALI20GTIN->setText(id.Gtin);
    lDALI20SN->setText(id.SerialNumber);
    lDALI20Type->setText(id.Type);
    lbDALI20MEMORY->clear();
    lbDALI20MEMORY->addItems(Dali2MemoryLines(d));

    lNrOfInstances->setText(Dali2InstanceCountText(d));
    // All 32 labels are written each time, so no text of a previously shown device remains. An
    // unknown instance count gives "N/A" on each of them.
    for (int k = 0; k < 32; ++k)
        lInstance[size_t(k)]->setText(d.nr_of_instance == -1 ? QStringLiteral("I%1:N/A").arg(k + 1)
                                                               : QStringLiteral("I%1:").arg(k + 1) + DaliInstanceTypeText(d, k));

    // The tabs are rebuilt from nothing, which loses the current tab; the first one added becomes
    // current. RefreshDali2DevicePage therefore saves and restores the index around this method.
    while (tabInstances->count() > 0)
        tabInstances->removeTab(0);
    if (d.nr_of_instance != -1)
        for (int k = 0; k < std::min<int32_t>(d.nr_of_instance, 32); ++k)
            tabInstances->addTab(QStringLiteral("I%1").arg(k + 1));
    Host().SetPageFilling(false);
    // Called directly because the tab signals were ignored during filling. It also has to run when
    // there are no tabs, to clear and disable the instance controls.
    tabInstancesChange();
    ClearDaliDevicePageUpdating();
}

void TDaliDevicePage::ClearDaliDevicePageUpdating()
{
    Host().SetPageFilling(true);
    Host().SetPageFilling(false);
}

// Fills the controls of the current instance from the stored device, without touching the bus. It
// works in stages: common enabling, clearing when there is no instance, the common values, and
// last the box of the instance type with its timers and events.
void TDaliDevicePage::tabInstancesChange()
{
    TDaliDevice* device = ShownDevice();
    const int k = tabInstances->currentIndex();
    // A device without instances has no tab: nothing to show and nothing to set.
    const bool shown = device && k >= 0 && k < TDaliDevice::InstanceCount;
    // Has to come before the choice calls below, which disable the scheme and priority lists again
    // when their value is unknown; the other way round this loop would enable them.
    for (QWidget* w : std::initializer_list<QWidget*>{ddIxEventScheme, ddIxEventPriority, ddIxPrimaryIG, ddIxAdditionalIG1,
                                                      ddIxAdditionalIG2, cbIxStatusError, cbIxStatusActive,
                                                      bD20SetInstanceGlobal})
        w->setEnabled(shown);
    for (QGroupBox* box : grpITBox)
        box->setVisible(false);
    if (!shown) {
        lIxName->clear();
        tIxResolution->clear();
        for (QComboBox* c : {ddIxEventScheme, ddIxEventPriority, ddIxPrimaryIG, ddIxAdditionalIG1, ddIxAdditionalIG2})
            c->setCurrentIndex(-1);
        cbIxStatusError->setChecked(false);
        cbIxStatusActive->setChecked(false);
        return;
    }
    const TDaliDevice& d = *device;
    const auto i = size_t(k);
    lIxName->setText(DaliInstanceTypeText(d, k));
    // An unknown value gets no selection and a disabled list, so the user cannot pick a setting
    // for something that was never read.
    auto choice = [](QComboBox* list, int32_t value) {
        const bool known = value != -1;
        list->setCurrentIndex(known ? value : -1);
        list->setEnabled(known);
    };
    choice(ddIxEventScheme, d.instance_event_scheme[i]);
    choice(ddIxEventPriority, d.instance_event_priority[i]);
    const int32_t status = d.instance_status[i];
    // Bit 1 is "Active" and bit 0 is "Error": a status of 2 ticks only "Active", 3 ticks both, and
    // -1 ticks neither.
    cbIxStatusActive->setChecked(status != -1 && (status & 2));
    cbIxStatusError->setChecked(status != -1 && (status & 1));
    const int32_t resolution = d.instance_resolution[i];
    tIxResolution->setText(resolution == -1 ? QStringLiteral("N/A") : QStringLiteral("%1 Bits").arg(resolution));
    ddIxPrimaryIG->setCurrentIndex(Dali2InstanceGroupItem(d.instance_primary_instance_group[i]));
    ddIxAdditionalIG1->setCurrentIndex(Dali2InstanceGroupItem(d.instance_instance_group1[i]));
    ddIxAdditionalIG2->setCurrentIndex(Dali2InstanceGroupItem(d.instance_instance_group2[i]));

    const int32_t type = d.instance_type[i];
    // Covers an unread type (-1) and types without a box. The common values above stay visible,
    // all type boxes stay hidden, and the arrays of five below are not indexed out of range.
    if (type < 0 || type > 4)
        return;
    grpITBox[size_t(type)]->setVisible(true);
    const auto rows = Dali2TimerRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].InstanceType != type)
            continue;
        // The label carries the stored value; the list beside it only offers new ones.
        TimerLabels[r]->setText(Dali2TimerLabel(rows[r], rows[r].Value(d, k)));
        if (QComboBox* list = TimerLists[r]) {
            list->clear();
            list->addItems(Dali2TimerItems(rows[r]));
            // The list is set to its first item, not to the value in force. A press of "Set timer"
            // thus passes index 0 for each list the user left alone.
            list->setCurrentIndex(0);
        }
    }
    const int32_t filter = d.instance_event_filter[i];
    const auto& boxes = EventBoxes[size_t(type)];
    // Bit n goes to the n-th box of the type. For type 1 a filter of 5 ticks "Button released" and
    // "Short press"; an unread filter ticks none.
    for (size_t bit = 0; bit < boxes.size(); ++bit)
        boxes[bit]->setChecked(filter != -1 && ((filter >> bit) & 1));
}

// Refills the page and returns to the tab the user was on. If the device now has fewer instances
// and that index no longer exists, the tab bar ignores the request and the first tab stays
// current.
void TDaliDevicePage::RefreshDali2DevicePage()
{
    const int tab = tabInstances->currentIndex();
    tsDaliDeviceShow();
    // The flag keeps the tab change from running the handler through the signal, since
    // tabInstancesChange is called once below whether or not the index changed.
    Host().SetPageFilling(true);
    tabInstances->setCurrentIndex(tab);
    Host().SetPageFilling(false);
    tabInstancesChange();
}

// Finds the gateway, the device and its position for the selected tree node. The three outputs are
// written only when it returns true, so callers must not use them after false. The status display
// is reset in either case.
bool TDaliDevicePage::GetSelectedDali2Device(TDaliConverter*& gateway, TDaliDevice*& device, int& index)
{
    Host().ShowStatus(nullptr, QString(), 0);
    TTreeNode* node = Host().SelectedNode();
    // A device node sits on level 3, directly inside a DALI devices folder. The parent is tested
    // before its kind is read.
    if (!node || node->Level() != 3 || !node->Parent() || node->Parent()->Kind() != TItemKind::DaliDevicesFolder)
        return false;
    auto* dali = dynamic_cast<TDaliConverter*>(Host().SelectedConverter());
    // Only the DALI 1.0 + 2.0 gateways keep DALI-2 devices in a folder of their own.
    if (!dali || !dali->HasDali2() || !dali->devices || node->Index() >= dali->devices->Count())
        return false;
    gateway = dali;
    // The node's position in the folder is also the index into the gateway's device list, so both
    // must keep the same order. The count test above guards against a node beyond the end of the
    // list.
    index = node->Index();
    device = dali->devices->GetDevice(index);
    return true;
}

// ---- commands -----------------------------------------------------------------------------------

void TDaliDevicePage::RunBusCommand(TDaliConverter& gateway, bool quiescence, const std::function<void()>& steps)
{
    RunDeviceCommand(Host(), QString(), [&](TDeviceCommandHost&, TBaseConverter&) {
        // Stands outside the try block: when opening fails, no stop is sent on a line that was not
        // opened.
        gateway.OpenDali(false, true);
        // The line leaves quiescence whatever happened; the error of the steps goes on.
        try {
            steps();
        } catch (...) {
            if (quiescence) {
                // A second error here is dropped so that the rethrow below still carries the error
                // of the steps, which tells the user what went wrong first.
                try {
                    gateway.StopQuiescenceMode();
                } catch (const std::exception&) {
                }
            }
            throw;
        }
        // Reached only when the steps succeeded. An error of this stop is not swallowed, as there
        // is no earlier one to preserve.
        if (quiescence)
            gateway.StopQuiescenceMode();
    });
}

// Returns false only when no usable device is selected, and act is then not called. True means
// that act ran, not that it changed anything.
bool TDaliDevicePage::WithSelectedDevice(const std::function<void(TDaliConverter&, TDaliDevice&, int)>& act)
{
    TDaliConverter* gateway = nullptr;
    TDaliDevice* device = nullptr;
    int index = 0;
    if (!GetSelectedDali2Device(gateway, device, index))
        return false;
    act(*gateway, *device, index);
    return true;
}

// For changes to the device as a whole. The page is refilled only after the change returns
// normally; an exception passes through and leaves the user's entries in the controls.
void TDaliDevicePage::ChangeSelectedDevice(const std::function<void(TDaliConverter&, TDaliDevice&)>& change)
{
    WithSelectedDevice([&](TDaliConverter& gateway, TDaliDevice& device, int) {
        change(gateway, device);
        RefreshDali2DevicePage();
    });
}

// Like ChangeSelectedDevice, but also passes the zero-based index of the current instance tab.
// Without a tab neither the change nor the refill takes place.
void TDaliDevicePage::ChangeSelectedInstance(const std::function<void(TDaliConverter&, TDaliDevice&, int)>& change)
{
    WithSelectedDevice([&](TDaliConverter& gateway, TDaliDevice& device, int) {
        const int k = tabInstances->currentIndex();
        if (k < 0)
            return;
        change(gateway, device, k);
        RefreshDali2DevicePage();
    });
}

void TDaliDevicePage::actD20IdentifyDeviceExecute()
{
    WithSelectedDevice([this](TDaliConverter& gateway, TDaliDevice& device, int) {
        const int s = device.short_address;
        Host().Log()->Log(&gateway, QStringLiteral("DALI 2.0 device identify device:%1").arg(s + 1));
        // Identifying changes no stored value, so there is neither quiescence to end nor a page to
        // refill.
        RunBusCommand(gateway, false, [&] { IdentifyDali2Device(gateway, s); });
    });
}

void TDaliDevicePage::actD20ReadConfigExecute()
{
    WithSelectedDevice([this](TDaliConverter& gateway, TDaliDevice& device, int index) {
        // Cleared before the bus work starts, so that an abort requested during an earlier command
        // does not count for this one.
        AbortRequested = false;
        Host().Log()->Log(&gateway, QStringLiteral("DALI 2.0 read config device:%1").arg(device.short_address));
        RunBusCommand(gateway, true, [&] {
            // Started inside the steps, so that RunBusCommand sends the stop even if the start or
            // the read fails halfway.
            gateway.StartQuiescenceMode();
            gateway.ReadDali2Device(index);
        });
        // The read may change the number of instances, so the page is filled afresh and ends on
        // the first tab instead of the previous one.
        tsDaliDeviceShow();
    });
}

void TDaliDevicePage::actD20NewShortAdrExecute()
{
    // SetNewShortAddress refills the page itself after a change. This branch covers only the case
    // where no usable device was selected.
    if (!WithSelectedDevice([this](TDaliConverter& gateway, TDaliDevice& device, int) { SetNewShortAddress(gateway, device); }))
        RefreshDali2DevicePage();
}

// Asks for an address from 1 to 64, refuses unusable input before the bus is touched, and passes
// the zero-based value on. For a stored address of 4 the prompt shows 5; entering 5 is refused as
// unchanged, entering 8 passes 7.
void TDaliDevicePage::SetNewShortAddress(TDaliConverter& gateway, TDaliDevice& device)
{
    const int o = device.short_address;
    const std::optional<QString> entry = InputQuery(
        Host().DialogParent(), QStringLiteral("New DALI 2.0 short address"),
        QStringLiteral("Enter a new short address for DALI 2.0 device '%1',[%2] in the range of 1 to 64").arg(device.caption).arg(o + 1),
        QString());
    // Cancelling and confirming an empty field both end quietly. Blanks alone are not empty: they
    // fail the number conversion below and get the error box.
    if (!entry || entry->isEmpty())
        return;
    bool ok = false;
    // The conversion also reports failure for numbers too large for an int, so those are refused
    // as wrong input and not by the range test.
    const int a = entry->trimmed().toInt(&ok);
    auto refuse = [&](const QString& title) { ShowErrorBox(Host().DialogParent(), WrongAddress, title); };
    if (!ok) {
        refuse(QStringLiteral("You entered a wrong DALI 2.0 short address, used 1 to 64!"));
        return;
    }
    if (a <= 0 || a > 64) {
        refuse(QStringLiteral("DALI 2.0 short address is not in the range of 1 to 64!"));
        return;
    }
    if (a - 1 == o) {
        refuse(QStringLiteral("You entered the same DALI 2.0 short address, nothing to do!"));
        return;
    }
    Host().Log()->Log(&gateway, QStringLiteral("DALI 2.0 set short address:%1 to new short address:%2").arg(o + 1).arg(a));
    RunBusCommand(gateway, true, [&] {
        // NoSpare means that no free address was left for a swap. The box is shown within the
        // command, and the page is still refilled afterwards.
        if (ChangeDali2ShortAddress(gateway, device, a - 1) == TDali2AddressChange::NoSpare)
            ShowErrorBox(Host().DialogParent(), QStringLiteral("ERROR DALI 2.0 short address"),
                         QStringLiteral("Cannot set new DALI 2.0 short address, no free addres for swapping (61-63)"));
    });
    RefreshDali2DevicePage();
}

void TDaliDevicePage::bD20SetGroupsClick()
{
    ChangeSelectedDevice([this](TDaliConverter& gateway, TDaliDevice& device) {
        uint32_t mask = 0;
        for (size_t g = 0; g < cbD20Grp.size(); ++g)
            if (cbD20Grp[g]->isChecked())
                mask |= 1u << g;
        gateway.SetDali2DeviceGroups(device, mask);
    });
}

void TDaliDevicePage::bD20AppCtrlClick(bool enable)
{
    ChangeSelectedDevice([enable](TDaliConverter& gateway, TDaliDevice& device) { gateway.SetApplicationController(device, enable); });
}

// Filling the edit must not count as a rename, hence the flag check. The name goes into the stored
// device only; the gateway is not used here.
void TDaliDevicePage::txtDALI20DeviceNameExit()
{
    if (Host().IsPageFilling())
        return;
    ChangeSelectedDevice([this](TDaliConverter&, TDaliDevice& device) {
        // No device goes without a name: an emptied edit shows the one that stands.
        if (txtDALI20DeviceName->text().isEmpty())
            txtDALI20DeviceName->setText(device.caption);
        else
            device.SetCaption(EntryName(txtDALI20DeviceName));
    });
}

// Changes the address stored for the device without using the gateway, unlike SetNewShortAddress,
// which readdresses through bus commands. The item index is the zero-based address, so the first
// item stores 0.
void TDaliDevicePage::cmbDALI20ShortAdrChange()
{
    ChangeSelectedDevice([this](TDaliConverter&, TDaliDevice& device) {
        const int item = cmbDALI20ShortAdr->currentIndex();
        // An index of -1, meaning no choice, is refused too; otherwise the cast to uint8_t would
        // turn it into 255.
        if (item < 0 || item > 63)
            throw Exception(QStringLiteral("Short address must be a value between 0 and 63!"));
        device.SetShortAddress(uint8_t(item));
    });
}

// Passes all common settings of the instance at once, as list indices. A list without a selection
// passes -1, which happens for a scheme or priority that was never read.
void TDaliDevicePage::bD20SetInstanceGlobalClick()
{
    ChangeSelectedInstance([this](TDaliConverter& gateway, TDaliDevice& device, int k) {
        gateway.SetDali2InstanceGlobals(device, k, ddIxEventScheme->currentIndex(), ddIxEventPriority->currentIndex(),
                                        ddIxPrimaryIG->currentIndex(), ddIxAdditionalIG1->currentIndex(),
                                        ddIxAdditionalIG2->currentIndex(), cbIxStatusActive->isChecked());
    });
}

// Collects the chosen list indices of one type into the fixed argument order of the gateway call.
// For type 3 only Deadtime, Hold and Report are filled from lists.
void TDaliDevicePage::bITSetTimerClick(int instanceType)
{
    ChangeSelectedInstance([this, instanceType](TDaliConverter& gateway, TDaliDevice& device, int k) {
        // Starts with zeros, so an argument for which this type has no list is passed as 0.
        std::array<int, ArgumentCount> codes{};
        const QString prefix = QStringLiteral("cbIT%1").arg(instanceType);
        // With type 2 the prefix is "cbIT2", which picks the dead time and report lists. The
        // single type digit keeps one type's prefix from matching another's names.
        for (const TTimerArgumentRow& row : TimerArguments)
            if (QLatin1String(row.List).startsWith(prefix))
                codes[row.Argument] = TimerList(row.List)->currentIndex();
        gateway.SetDali2InstanceTimers(device, k, instanceType, codes[Deadtime], codes[Hold], codes[Report], codes[Short],
                                       codes[Double], codes[Repeat], codes[Stuck], codes[Hysteresis], codes[HysteresisMin]);
    });
}

// Turns the ticks of one type's boxes into flags in bit order, the counterpart of the loop at the
// end of tabInstancesChange. Types with fewer than eight boxes leave the remaining flags false;
// type 2 uses only flag 0.
void TDaliDevicePage::bITSetEventsClick(int instanceType)
{
    ChangeSelectedInstance([this, instanceType](TDaliConverter& gateway, TDaliDevice& device, int k) {
        std::array<bool, 8> flags{};
        const auto& boxes = EventBoxes[size_t(instanceType)];
        for (size_t bit = 0; bit < boxes.size() && bit < flags.size(); ++bit)
            flags[bit] = boxes[bit]->isChecked();
        gateway.SetDali2InstanceEvents(device, k, instanceType, flags);
    });
}
