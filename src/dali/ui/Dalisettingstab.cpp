// The DALI-2 gateway's part of the gateway page: the General tab (automatic functions, watchdog
// and the device-type slots) and the DALI-2 device search and state query of the tool bar.
#include "dali/ui/Dalipage.h"

#include "catalogue/Reconst.h"
#include "comm/Commflags.h"
#include "comm/Uipulse.h"
#include "comm/ui/Devicecommand.h"
#include "comm/ui/Useraction.h"
#include "dali/Dali2devicecommands.h"
#include "dali/Dali2settings.h"
#include "dali/Dali2slots.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Dalipageparts.h"
#include "platform/Exception.h"
#include "platform/Sleep.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <functional>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr const char* AutoFunctionText = "Set auto function in DALI gateway";
constexpr int StateQueryPauseMs = 100;

// The automatic-function bits and their boxes.
struct TAutoFunctionBox {
    const char* Name;
    const char* Caption;
};
// The order is fixed: BuildGeneralTab hands entries 0, 1 and 2 to the lamp level, lamp status and
// instance polling members, and btnDALIAFSetClick gives those members the bits 1, 2 and 4.
// Swapping two rows here would put the wrong caption on a bit.
constexpr TAutoFunctionBox AutoFunctionBoxes[] = {
    {"cbDALI10AFLampLevel", "DALI 1.0 cyclic polling of lamp brightness"},
    {"cbDALI10AFLampStatus", "DALI 1.0 cyclic polling of lamp status"},
    {"cbDALI20AFInstancePolling", "DALI 2.0 cyclic polling of instances"},
};

// Holds the page's command count up for a write: the monitor and pulse ticks keep off the
// gateway while its status texts let window messages run.
struct TCommandScope {
    // A reference to the page's own counter, not a copy. Scopes may nest: each adds one and takes
    // one off, so the end of an inner scope leaves the count above zero and the gateway still
    // held.
    int& Depth;
    explicit TCommandScope(int& depth) : Depth(depth) { ++Depth; }
    // Runs on an early return and on an exception too, so a failing command cannot leave the ticks
    // locked out.
    ~TCommandScope() { --Depth; }
};

// The command's log line for the selected converter; that converter as a DALI gateway (null: none).
TDaliConverter* LogDaliCommand(TPageHost& host, const QString& text)
{
    // The line is logged before the caller checks whether the selection suits the command, so a
    // click that does nothing further still shows in the log. Without a log the line is dropped.
    TBaseConverter* selected = host.SelectedConverter();
    if (TPageLog* log = host.Log())
        log->Log(selected, text);
    // The cast of a null pointer yields null, so the caller's one test covers both no selection
    // and a converter of another kind.
    return dynamic_cast<TDaliConverter*>(selected);
}

// A run over the DALI-2 devices: the gateway open (full), the line in quiescence until the run
// ends whichever way (a failing stop is not reported over the run's own end), the user's ESC
// from before lowered.
void InQuiescence(TDaliConverter& gateway, const std::function<void()>& run)
{
    // Opened before the guard exists: when opening throws, no stop is sent.
    gateway.OpenDali(false, true);
    // Set up before the start, so a start that throws part-way is still followed by a stop. The
    // catch is needed because an exception leaving the guard's destructor would end the program.
    auto stop = qScopeGuard([&] {
        try {
            gateway.StopQuiescenceMode();
        } catch (const std::exception&) {
        }
    });
    gateway.StartQuiescenceMode();
    // Lowered as the last step before the run, so an ESC pressed while the gateway was being
    // opened is dropped as well; only a later one can abort the run.
    AbortRequested = false;
    run();
}

} // namespace

// Puts the automatic functions and the device types side by side, with the watchdog group below.
// tabDALIGeneral must exist by now, as it is the parent of all three groups. The combo boxes get
// no items here.
void TDaliPage::BuildGeneralTab()
{
    QWidget* parent = tabDALIGeneral;
    auto* general = new QVBoxLayout(parent);
    auto* row = new QHBoxLayout;

    grpDALIAutoFunctions = Named(new QGroupBox(QStringLiteral("DALI automatic functions"), parent),
                                 QStringLiteral("grpDALIAutoFunctions"));
    auto* af = new QGridLayout(grpDALIAutoFunctions);
    eDALI10AFPollingPause = AddEdit(grpDALIAutoFunctions, "eDALI10AFPollingPause");
    eDALI20AFPollingPause = AddEdit(grpDALIAutoFunctions, "eDALI20AFPollingPause");
    af->addWidget(new QLabel(QStringLiteral("DALI 1.0 polling pause [1/100s]"), grpDALIAutoFunctions), 0, 0);
    af->addWidget(eDALI10AFPollingPause, 0, 1);
    af->addWidget(new QLabel(QStringLiteral("DALI 2.0 polling pause [1/100s]"), grpDALIAutoFunctions), 1, 0);
    af->addWidget(eDALI20AFPollingPause, 1, 1);
    std::array<QCheckBox*, 3> boxes{};
    // Grid rows 0 and 1 hold the pauses, so box i goes to row i + 2, that is rows 2, 3 and 4. The
    // running box in row 5 and the buttons in row 6 are fixed numbers and must move if a box is
    // added.
    for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i] = Named(new QCheckBox(QLatin1String(AutoFunctionBoxes[i].Caption), grpDALIAutoFunctions),
                         QLatin1String(AutoFunctionBoxes[i].Name));
        af->addWidget(boxes[i], int(i) + 2, 0, 1, 2);
    }
    cbDALI10AFLampLevel = boxes[0];
    cbDALI10AFLampStatus = boxes[1];
    cbDALI20AFInstancePolling = boxes[2];
    cbDALIAutoFunctionsRun = Named(new QCheckBox(QStringLiteral("Automatic functions are running"), grpDALIAutoFunctions),
                                   QStringLiteral("cbDALIAutoFunctionsRun"));
    af->addWidget(cbDALIAutoFunctionsRun, 5, 0, 1, 2);
    auto* afButtons = new QHBoxLayout;
    btnDALIAFSet = Named(new QPushButton(QStringLiteral("&Set"), grpDALIAutoFunctions), QStringLiteral("btnDALIAFSet"));
    btnD20PauseAF = Named(new QPushButton(QStringLiteral("&Pause AF"), grpDALIAutoFunctions), QStringLiteral("btnD20PauseAF"));
    btnD20ContinueAF = Named(new QPushButton(QStringLiteral("&Continue AF"), grpDALIAutoFunctions),
                             QStringLiteral("btnD20ContinueAF"));
    for (QPushButton* b : {btnDALIAFSet, btnD20PauseAF, btnD20ContinueAF})
        afButtons->addWidget(b);
    afButtons->addStretch(1);
    af->addLayout(afButtons, 6, 0, 1, 2);
    row->addWidget(grpDALIAutoFunctions);

    gD20DeviceConfig = Named(new QGroupBox(QStringLiteral("DALI 2.0 device configuration"), parent),
                             QStringLiteral("gD20DeviceConfig"));
    auto* d20 = new QGridLayout(gD20DeviceConfig);
    for (int i = 0; i < 8; ++i) {
        auto* c = Named(new QComboBox(gD20DeviceConfig), QStringLiteral("cbD20DeviceType%1").arg(i + 1));
        c->setMinimumContentsLength(16);
        // The width follows the minimum length set above, not the items, so filling the box later
        // does not change the layout.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Object names count from 1 and the array from 0: cbD20DeviceType1 is element 0.
        cbD20DeviceType[size_t(i)] = c;
        d20->addWidget(new QLabel(QStringLiteral("%1:").arg(i + 1), gD20DeviceConfig), i, 0);
        d20->addWidget(c, i, 1);
    }
    auto* slotButtons = new QHBoxLayout;
    Button69 = Named(new QPushButton(QStringLiteral("&Write device types..."), gD20DeviceConfig), QStringLiteral("Button69"));
    Button70 = Named(new QPushButton(QStringLiteral("&Read device types..."), gD20DeviceConfig), QStringLiteral("Button70"));
    slotButtons->addWidget(Button69);
    slotButtons->addWidget(Button70);
    slotButtons->addStretch(1);
    d20->addLayout(slotButtons, 8, 0, 1, 2);
    d20->setColumnStretch(1, 1);
    row->addWidget(gD20DeviceConfig, 1);
    // The row was made without a parent; adding it here makes the tab's layout its owner.
    general->addLayout(row);

    grpDALIWatchdogTimer = Named(new QGroupBox(QStringLiteral("DALI Bus error handling"), parent),
                                 QStringLiteral("grpDALIWatchdogTimer"));
    auto* wd = new QGridLayout(grpDALIWatchdogTimer);
    wd->addWidget(new QLabel(QStringLiteral("In case MODBUS or ASCII command fails..."), grpDALIWatchdogTimer), 0, 0, 1, 4);
    auto* time = new QHBoxLayout;
    eDALIWDTime = AddEdit(grpDALIWatchdogTimer, "eDALIWDTime");
    time->addWidget(new QLabel(QStringLiteral("Watchdog Time [0.1-6553.4s,0=OFF]:"), grpDALIWatchdogTimer));
    time->addWidget(eDALIWDTime);
    time->addWidget(new QLabel(QStringLiteral("s"), grpDALIWatchdogTimer));
    time->addStretch(1);
    wd->addLayout(time, 1, 0, 1, 4);
    // Each command takes one grid column: its label in row 2, then address, command and brightness
    // in rows 3 to 5. With n = 2 the address box is named cbDALIWDTCmd3Adr and kept in element 2.
    for (int n = 0; n < 4; ++n) {
        auto make = [&](const QString& name) {
            auto* c = Named(new QComboBox(grpDALIWatchdogTimer), name);
            c->setMinimumContentsLength(12);
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            return c;
        };
        cbDALIWDTCmdAdr[size_t(n)] = make(QStringLiteral("cbDALIWDTCmd%1Adr").arg(n + 1));
        cbDALIWDTCmdCmd[size_t(n)] = make(QStringLiteral("cbDALIWDTCmd%1Cmd").arg(n + 1));
        cbDALIWDTCmdBrightness[size_t(n)] = make(QStringLiteral("cbDALIWDTCmd%1Brightness").arg(n + 1));
        wd->addWidget(new QLabel(QStringLiteral("DALI command %1").arg(n + 1), grpDALIWatchdogTimer), 2, n);
        wd->addWidget(cbDALIWDTCmdAdr[size_t(n)], 3, n);
        wd->addWidget(cbDALIWDTCmdCmd[size_t(n)], 4, n);
        wd->addWidget(cbDALIWDTCmdBrightness[size_t(n)], 5, n);
    }
    Button71 = Named(new QPushButton(QStringLiteral("&Write settings..."), grpDALIWatchdogTimer), QStringLiteral("Button71"));
    wd->addWidget(Button71, 6, 0, Qt::AlignLeft);
    general->addWidget(grpDALIWatchdogTimer);
    general->addStretch(1);

    connect(btnDALIAFSet, &QPushButton::clicked, this, [this] { Run([this] { btnDALIAFSetClick(); }); });
    connect(btnD20PauseAF, &QPushButton::clicked, this, [this] { Run([this] { btnD20PauseAFClick(); }); });
    connect(btnD20ContinueAF, &QPushButton::clicked, this, [this] { Run([this] { btnD20ContinueAFClick(); }); });
    connect(Button71, &QPushButton::clicked, this, [this] { Run([this] { Button71Click(); }); });
    connect(Button69, &QPushButton::clicked, this, [this] { Run([this] { Button69Click(); }); });
    connect(Button70, &QPushButton::clicked, this, [this] { Run([this] { Button70Click(); }); });
}

void TDaliPage::ConnectDali2Commands()
{
    connect(actDALI20SearchDevices, &QAction::triggered, this, [this] { Run([this] { actDALI20SearchDevicesExecute(); }); });
    connect(actDaliDeviceStateQuery, &QAction::triggered, this, [this] { Run([this] { actDaliDeviceStateQueryExecute(); }); });
    // Connected without Run, unlike the commands: PageDALITestChange swallows the selection's
    // exceptions itself.
    connect(PageDALITest, &QTabWidget::currentChanged, this, [this] { PageDALITestChange(); });
}

// ---- General tab --------------------------------------------------------------------------------

bool TDaliPage::WriteDaliGatewayRegister(int reg, uint16_t value)
{
    // The cast to a reference throws std::bad_cast when the selected converter is not a DALI
    // gateway.
    auto& gateway = dynamic_cast<TDaliConverter&>(*Host().SelectedConverter());
    TCommandScope scope(CommandDepth);
    // The leading :: picks the free function; without it the name would find this method.
    const bool written = ::WriteDaliGatewayRegister(gateway, reg, value);
    // Lowered after a refused write as well as a good one, so the handlers can return at once on
    // false. A handler that needs the flag during a write must raise it again after the write
    // before.
    UserActionActive = false;
    return written;
}

// Writes three registers in turn: the two pauses, then the function bits. A refusal part-way
// leaves the earlier registers written, and the gateway object keeps its old bits.
void TDaliPage::btnDALIAFSetClick()
{
    auto& gateway = dynamic_cast<TDaliConverter&>(*Host().SelectedConverter());
    const QString text = QLatin1String(AutoFunctionText);
    gateway.DoStatus(text, 0);
    // Both entries are checked before the first write, so a bad second pause leaves the gateway's
    // registers untouched.
    const std::optional<uint16_t> dali10 = DaliPollingPause(eDALI10AFPollingPause->text());
    if (!dali10)
        throw Exception(QStringLiteral("DALI10 AF Polling pause must be between 0 and 65535!"));
    const std::optional<uint16_t> dali20 = DaliPollingPause(eDALI20AFPollingPause->text());
    if (!dali20)
        throw Exception(QStringLiteral("DALI20 AF Polling pause must be between 0 and 65535!"));
    // A refused write stops the command: what follows would report a success the gateway lacks.
    if (!WriteDaliGatewayRegister(DaliDali10PauseRegister, *dali10))
        return;
    // Progress runs to 1000: a third after the first register, two thirds after the second.
    gateway.DoStatus(text, 333);
    if (!WriteDaliGatewayRegister(DaliDali20PauseRegister, *dali20))
        return;
    gateway.DoStatus(text, 666);
    UserActionActive = true;
    gateway.DoStatus(QStringLiteral("Set new automatic functions for DALI gateway"), 1000);
    // Lamp level and instance polling checked without lamp status gives 1 | 4 = 5; no box checked
    // gives 0.
    const uint16_t bits = (cbDALI10AFLampLevel->isChecked() ? 1 : 0) | (cbDALI10AFLampStatus->isChecked() ? 2 : 0)
                          | (cbDALI20AFInstancePolling->isChecked() ? 4 : 0);
    if (!WriteDaliGatewayRegister(DaliAutoFunctionsRegister, bits))
        return;
    gateway.DoStatus(text, 1000);
    // The gateway object takes the bits only after the write succeeded, so it does not claim
    // functions the device refused.
    gateway.SetAutoFunctions(bits);
    UserActionActive = false;
}

void TDaliPage::btnD20PauseAFClick()
{
    auto& gateway = dynamic_cast<TDaliConverter&>(*Host().SelectedConverter());
    UserActionActive = true;
    gateway.DoStatus(QStringLiteral("Pause automatic functions in DALI gateway"), 1000);
    if (!WriteDaliGatewayRegister(DaliAutoFunctionsRunRegister, 0))
        return;
    // The object's state and the box change only after a good write; a refusal returns above and
    // leaves both as they were.
    gateway.SetAutoFunctionsRun(0);
    cbDALIAutoFunctionsRun->setChecked(false);
    UserActionActive = false;
}

void TDaliPage::btnD20ContinueAFClick()
{
    auto& gateway = dynamic_cast<TDaliConverter&>(*Host().SelectedConverter());
    gateway.DoStatus(QStringLiteral("Continue automatic functions in DALI gateway"), 1000);
    UserActionActive = true;
    if (!WriteDaliGatewayRegister(DaliAutoFunctionsRunRegister, 1))
        return;
    gateway.SetAutoFunctionsRun(1);
    cbDALIAutoFunctionsRun->setChecked(true);
    UserActionActive = false;
}

void TDaliPage::Button71Click()
{
    auto& gateway = dynamic_cast<TDaliConverter&>(*Host().SelectedConverter());
    // The choices are passed on as list indexes, not texts, so the order of the items in the boxes
    // matters. A box with no selection gives -1.
    TDaliWatchdogActions actions;
    for (size_t n = 0; n < actions.size(); ++n)
        actions[n] = {cbDALIWDTCmdAdr[n]->currentIndex(), cbDALIWDTCmdCmd[n]->currentIndex(),
                      cbDALIWDTCmdBrightness[n]->currentIndex()};
    TCommandScope scope(CommandDepth);
    // The time goes on as typed, together with the default locale, since the decimal separator
    // depends on it.
    WriteDaliWatchdog(gateway, eDALIWDTime->text(), QLocale(), actions);
}

void TDaliPage::Button69Click()
{
    auto& gateway = dynamic_cast<TDaliConverter&>(*Host().SelectedConverter());
    TDali2SlotIndexes indexes{};
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = cbD20DeviceType[i]->currentIndex();
    TCommandScope scope(CommandDepth);
    WriteDali2Slots(gateway, indexes);
}

void TDaliPage::Button70Click()
{
    auto& gateway = dynamic_cast<TDaliConverter&>(*Host().SelectedConverter());
    TCommandScope scope(CommandDepth);
    // All slots are read before the first box changes, so a read that throws leaves the boxes as
    // they were. An index of -1 would clear its box.
    const TDali2SlotIndexes indexes = ReadDali2Slots(gateway);
    for (size_t i = 0; i < indexes.size(); ++i)
        cbD20DeviceType[i]->setCurrentIndex(indexes[i]);
}

void TDaliPage::PageDALITestChange()
{
    // The tab shown is read on the next test-mode tick; the selection is only asked for, and a
    // tab switch with nothing selected is no error.
    try {
        (void)Host().SelectedConverter();
    } catch (const std::exception&) {
    }
}

// ---- DALI-2 devices on the bus ------------------------------------------------------------------

void TDaliPage::actDALI20SearchDevicesExecute()
{
    TDaliConverter* gateway = LogDaliCommand(Host(), QStringLiteral("dali device search"));
    TTreeNode* node = Host().SelectedNode();
    // Only the DALI 1.0 + 2.0 gateways keep DALI-2 devices (in a folder of their own).
    if (!node || (node->Level() != 1 && node->Level() != 2) || !gateway || !gateway->HasDali2())
        return;
    TCommandScope scope(CommandDepth);
    RunDeviceCommand(Host(), QString(), [&](TDeviceCommandHost&, TBaseConverter&) {
        InQuiescence(*gateway, [&] {
            // The search reports addresses from 0, while the user sees them from 1: s = 0 is
            // logged as 1. The aborted address below is shifted the same way.
            const TDali2SearchEnd end = SearchDali2Devices(*gateway, [&](int s) {
                LogInt(gateway, QStringLiteral("Found DALI 2.0 device with short address"), s + 1);
            });
            if (end.Aborted)
                if (TPageLog* log = Host().Log())
                    log->Log(gateway, LoadResFormat(SQueryAborted, {QStringLiteral("Dali device "),
                                                                    QString::number(end.ShortAddress + 1)}));
        });
    });
}

void TDaliPage::actDaliDeviceStateQueryExecute()
{
    TDaliConverter* gateway = LogDaliCommand(Host(), QStringLiteral("DALI device state query"));
    // Done before the checks, so the tab comes to the front even when the selection allows no
    // query.
    PageDALITest->setCurrentWidget(TabDALIDeviceStatus);
    TTreeNode* node = Host().SelectedNode();
    if (!node || node->Level() != 1 || !gateway || !gateway->HasDali2())
        return;
    // Cleared only once the selection has passed, so a refused command keeps the rows of the last
    // query.
    DaliDeviceStateList->clear();
    TCommandScope scope(CommandDepth);
    RunDeviceCommand(Host(), QString(), [&](TDeviceCommandHost&, TBaseConverter&) {
        InQuiescence(*gateway, [&] {
            std::vector<TDaliDeviceStateRow> rows;
            for (int a = 0; a < 64; ++a) {
                // Address 0 gives 0, address 32 gives 500 and address 63 gives 984; the closing
                // text after the loop sets the full 1000.
                gateway->DoStatus(QStringLiteral("Quering state of Dali device with address %1 (hit [ESC] to cancel)...").arg(a + 1),
                                  a * 1000 / 64);
                // The vector collects the rows of all addresses, so this marks where the current
                // one starts. With 3 rows before and 5 after the query, only rows 3 and 4 are
                // added to the list.
                const size_t before = rows.size();
                // A negative result only skips the log line; rows added by the query are still
                // shown.
                if (gateway->QueryDali2DeviceInfo(a, &rows) >= 0)
                    LogInt(gateway, QStringLiteral("Read device state from short address"), a + 1);
                for (size_t r = before; r < rows.size(); ++r) {
                    auto* item = new QTreeWidgetItem(DaliDeviceStateList);
                    item->setText(0, rows[r].Caption);
                    item->setCheckState(0, rows[r].Checked ? Qt::Checked : Qt::Unchecked);
                    // Column 0 holds the caption, so sub-item c goes to column c + 1.
                    for (int c = 0; c < rows[r].SubItems.size(); ++c)
                        item->setText(c + 1, rows[r].SubItems[c]);
                }
                // Tested after the address's rows are in the list, so an abort keeps all that was
                // read so far, the current address included.
                if (AbortRequested) {
                    AbortRequested = false;
                    const QString text = QStringLiteral("Aborted query at address %1").arg(a + 1);
                    gateway->DoStatus(text, 0);
                    if (TPageLog* log = Host().Log())
                        log->Log(gateway, text);
                    // Leaves the run only: the finished text is skipped, and InQuiescence's guard
                    // still ends the quiescence.
                    return;
                }
                // Follows each address, the last one too, so a full query spends at least 64 * 100
                // ms = 6.4 s in pauses.
                Sleep(StateQueryPauseMs);
            }
            gateway->DoStatus(QStringLiteral("Finished query of Dali device states!"), 1000);
        });
    });
}
