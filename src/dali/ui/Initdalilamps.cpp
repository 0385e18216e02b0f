// The commissioning dialogs of control gear and DALI-2 control devices: one machine, its steps in
// a table by state, the differences of the two kinds of unit as data.
#include "dali/ui/Initdalilamps.h"

#include "catalogue/Reconst.h"
#include "comm/Logsink.h"
#include "comm/Uipulse.h"
#include "comm/ui/Entryfields.h"
#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Dalidialogparts.h"
#include "dali/ui/Initdalilamps24.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Sleep.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Radiogroup.h"
#include "platform/ui/Screenroom.h"
#include "platform/ui/Plainlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

// One frame of the start sequence: the frame (plus the chosen short address for the INITIALISE
// of one unit), sent once or twice, the wait after it, and the suffix of its trace line (none:
// no trace line).
struct TStartFrame {
    // For frames with WithSpecificAddress set this is the value for short address 0; StepStart
    // adds InitialiseOneStep times the chosen address to it.
    uint32_t Frame;
    bool WithSpecificAddress;
    // DALI units act on configuration and INITIALISE commands when the frame arrives twice within
    // 100 ms, so a frame marked here is lost on them if it goes out once.
    bool Twice;
    // Milliseconds slept after the frame; 0 goes straight on to the next one.
    unsigned WaitMs;
    const char* TraceSuffix;
};

// What differs between the two dialogs, as plain data. Both constants below fill it by position,
// so a field added or moved here has to be added or moved in both of them.
struct TAddressingTraits {
    const char* Caption;
    int Width;
    // The radio index is stored as InitMode: 1 leads from StepStart to the physical selection
    // states, anything else to the random search. A kind with one entry here therefore stays out
    // of states 3 and 4.
    QStringList Modes;
    QStringList Targets;
    const char* NamesObject;        // the name stem's edit
    const char* NamesLabel;
    const char* DefaultStem;
    const char* NameObject;         // the new unit's name edit
    const char* NameLabel;
    bool DialogTraces;              // the gear dialog traces its handlers and steps
    // The start sequence by target (all, one short address, without short address) and the
    // frames before it.
    std::vector<TStartFrame> Prologue;
    // Indexed by InitTarget, which is the radio index into Targets, so the three sequences must
    // stand in the same order as the three texts.
    std::vector<TStartFrame> StartByTarget[3];
    const char* RandomiseSuffix;    // trace suffix of RANDOMISE (none: no trace)
    const char* ProgramTrace;       // "Programming short address N to new ..."
    const char* TemporaryTrace;     // the found unit first goes to short address 63
    const char* AddedTag;           // application log
    const char* ShowStatus;         // state 6
    const char* NameStatus;         // state 8
    const char* ReadStatus;         // state 9
};

namespace {

// The value from Send that StepWaitForSelection treats as "nobody has answered yet", next to
// negative values.
constexpr int NoAnswer = 0x8000;
// Zero-based like NewAddress and SpecificAddress. It is the highest of the 64 short addresses,
// which the combo box offers as "64".
constexpr int TemporaryAddress = 63;
constexpr int RecallMaxLevel = 5, RecallMinLevel = 6, Off = 0;
constexpr uint16_t LampsHalf = 0xFE7F;
constexpr uint16_t PhysicalSelection = 0xBD00, QueryShortAddress = 0xBB00;
// Rounds of program and check before a unit is given up. Gear sleeps 2 s in each round, so five
// failures take at least 10 s inside one step.
constexpr int Attempts = 5;

// The "all ballasts" sequence first loads 0xFF into the DTR and stores it as short address, which
// in DALI deletes the address, and then initialises every ballast. The other two sequences leave
// existing addresses alone and just choose who takes part. Their null suffixes keep those frames
// out of the trace.
const TAddressingTraits GearTraits{
    "Initialise new Dali lamps", 536,
    {QStringLiteral("Random address"), QStringLiteral("Physical selection")},
    {QStringLiteral("all ballasts"), QStringLiteral("ballast with specific short address"),
     QStringLiteral("ballast(s) without short address")},
    "eLampNames", "Name for Lamps:", "Lamp", "txtLampName", "Lamp name:",
    true,
    {{0xA100, false, false, 500, ":TERMINATE"}, {LampsHalf, false, false, 0, ":LAMPS 50%"}},
    {{{0xA100, false, false, 50, ":TERMINATE"},
      {0xA3FF, false, false, 200, ":LOAD DTR"},
      {0xFF80, false, true, 200, ":STORE DTR AS SHORT ADDRESS:100ms"},
      {0xA100, false, false, 1000, ":TERMINATE"},
      {0xA500, false, true, 2000, ":INITIALIZE:100ms"}},
     {{0xA100, false, false, 1000, nullptr}, {0xA501, true, true, 2000, nullptr}},
     {{0xA100, false, false, 1000, nullptr}, {0xA5FF, false, true, 2000, nullptr}}},
    ":RANDOMIZE:100ms",
    "Programming short address %1 to new lamp",
    "Program short address 63 to new lamp",
    "Added Lamp with short address",
    "Switching lamp %1 to maximum level",
    "Enter a name for lamp %1...",
    "Reading settings of lamp %1, please wait a few seconds...",
};

// Frames here are the 24-bit ones of control devices. The sequence for all devices erases the
// short addresses through DTR0 before INITIALISE, as the gear table does through its DTR. The
// single mode keeps InitMode at 0.
const TAddressingTraits DeviceTraits{
    "Initialise new DALI 2.0 devices (DALI24)", 714,
    {QStringLiteral("Random address")},
    {QStringLiteral("all control devices"), QStringLiteral("control devices with specific short address"),
     QStringLiteral("control device(s) without short address")},
    "eDeviceNames", "Name for control devices:", "Device", "txtDeviceName", "Device name:",
    false,
    {{0xC10000, false, false, 0, ":TERMINATE"}},
    {{{0xC10000, false, false, 50, ":TERMINATE"},
      {0xC130FF, false, false, 200, ":DTR0=data"},
      {0xFFFE14, false, true, 200, ":SET SHORT ADDRESS(DTR0):100ms"},
      {0xC10000, false, false, 0, ":TERMINATE"},
      {0xC101FF, false, true, 0, ":INITIALIZE:100ms"}},
     {{0xC10000, false, false, 50, ":TERMINATE"}, {0xC10100, true, true, 0, ":INITIALIZE:100ms"}},
     {{0xC10000, false, false, 50, nullptr}, {0xC1017F, false, true, 0, ":INITIALIZE:100ms"}}},
    ":RANDOMIZE:100ms",
    "Programming short address %1 to new device",
    "Program short address 63 to new control device",
    "Added control device with short address",
    "Control device %1 programmed",
    "Enter a name for lampcontrol device %1...",
    "Reading settings of control device %1, please wait a few seconds...",
};

// The installer counts from 1 and the bus from 0: entry "1" has index 0. btnStartClick takes the
// index, not the text, as the address, so the items must stay complete and in order.
QStringList ShortAddressItems()
{
    QStringList items;
    for (int a = 1; a <= 64; ++a)
        items << QString::number(a);
    return items;
}

} // namespace

// The random path runs 0, 1, 2, 5, 6, 8, 9 and back to 2; the physical path runs 0, 3, 4, 5, 6, 8,
// 9 and back to 3. State 2 can also return to 1 or go to 10, and state 5 goes to 10 when
// programming fails. Each step sets SearchState itself and returns whether the timer should go on;
// false means that the run waits for the installer or is over.
const TDaliAddressingDialog::TStateRow TDaliAddressingDialog::StateRows[] = {
    {0, &TDaliAddressingDialog::StepStart},
    {1, &TDaliAddressingDialog::StepRandomise},
    {2, &TDaliAddressingDialog::StepSearch},
    {3, &TDaliAddressingDialog::StepPhysicalSelection},
    {4, &TDaliAddressingDialog::StepWaitForSelection},
    {5, &TDaliAddressingDialog::StepProgram},
    {6, &TDaliAddressingDialog::StepShow},
    {8, &TDaliAddressingDialog::StepAskName},
    {9, &TDaliAddressingDialog::StepStore},
    {10, &TDaliAddressingDialog::StepEnd},
};

// Builds one set of widgets for both kinds. cbSwitchOff and HelpButton are created for gear alone,
// so code shared by both kinds has to test them before use.
TDaliAddressingDialog::TDaliAddressingDialog(TDaliUnitKind kind, QWidget* parent)
    : QDialog(parent), Kind(kind), Traits(kind == TDaliUnitKind::Gear ? GearTraits : DeviceTraits),
      Frames(DaliCommissioningFrames(kind))
{
    const bool gear = kind == TDaliUnitKind::Gear;
    setWindowTitle(QLatin1String(Traits.Caption));
    resize(Traits.Width, 787);

    InitModeSelection = new TRadioGroup(QStringLiteral("Initialisation mode"), Traits.Modes, this);
    InitModeSelection->setObjectName(QStringLiteral("InitModeSelection"));
    InitModeSelection->SetItemIndex(0);
    InitTargetSelection = new TRadioGroup(QStringLiteral("Initialise..."), Traits.Targets, this);
    InitTargetSelection->setObjectName(QStringLiteral("InitTargetSelection"));
    // Preselects the units without a short address, the target that leaves addresses already given
    // untouched.
    InitTargetSelection->SetItemIndex(2);
    connect(InitTargetSelection, &TRadioGroup::ItemClicked, this, [this] { InitTargetSelectionClick(); });

    cmbShortAddress = new QComboBox(this);
    cmbShortAddress->setObjectName(QStringLiteral("cmbShortAddress"));
    cmbShortAddress->addItems(ShortAddressItems());
    cbAuto = new QCheckBox(QStringLiteral("Auto names"), this);
    cbAuto->setObjectName(QStringLiteral("cbAuto"));
    eNames = new QLineEdit(QLatin1String(Traits.DefaultStem), this);
    eNames->setObjectName(QLatin1String(Traits.NamesObject));
    if (gear) {
        cbSwitchOff = new QCheckBox(QStringLiteral("Switch off existing short addresses"), this);
        cbSwitchOff->setObjectName(QStringLiteral("cbSwitchOff"));
        cbSwitchOff->setToolTip(QStringLiteral("Before search starsts, all existing short addresses are switched off"));
    }
    labStatus = PlainTextLabel(QString(), this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setFrameShape(QFrame::Panel);
    labStatus->setFrameShadow(QFrame::Sunken);
    StepProgress = new QProgressBar(this);
    StepProgress->setObjectName(QStringLiteral("StepProgress"));
    StepProgress->setValue(0);
    AvailableAddresses = new QListWidget(this);
    AvailableAddresses->setObjectName(QStringLiteral("AvailableAddresses"));
    AvailableAddresses->setEnabled(false);
    txtName = new QLineEdit(this);
    txtName->setObjectName(QLatin1String(Traits.NameObject));
    txtName->setEnabled(false);

    btnStart = new QPushButton(QStringLiteral("Start"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnContinue = new QPushButton(QStringLiteral("Continue"), this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    Button1 = new QPushButton(QStringLiteral("Clear log"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // In a QDialog an auto-default button is pressed by Enter in an edit field. Without this,
    // Enter in the name field could trigger one of these buttons.
    for (QPushButton* b : {btnStart, btnStop, btnContinue, Button1})
        b->setAutoDefault(false);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnContinue, &QPushButton::clicked, this, [this] { btnContinueClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    if (gear) {
        HelpButton = new QPushButton(QStringLiteral("HELP"), this);
        HelpButton->setObjectName(QStringLiteral("Button2"));
        HelpButton->setAutoDefault(false);
        HelpButton->setVisible(false);
        connect(HelpButton, &QPushButton::clicked, this, [this] { HelpClick(); });
    }
    Log = new QPlainTextEdit(this);
    Log->setObjectName(QStringLiteral("Log"));
    Log->setReadOnly(true);
    Log->setLineWrapMode(QPlainTextEdit::NoWrap);

    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    // The pause between two steps, not a fixed beat: the timer is stopped while a step runs and
    // restarted after it.
    UpdateTimer->setInterval(25);
    connect(UpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTimer(); });

    auto* top = new QHBoxLayout;
    top->addWidget(InitModeSelection);
    top->addWidget(InitTargetSelection, 1);
    auto* form = new QGridLayout;
    int row = 0;
    // Shares the row counter with the direct addWidget calls around it, so the rows close up when
    // the switch-off box does not exist.
    const auto addRow = [&](const char* label, QWidget* field) {
        auto* caption = new QLabel(QLatin1String(label), this);
        caption->setBuddy(field);
        form->addWidget(caption, row, 0, Qt::AlignTop);
        form->addWidget(field, row++, 1);
    };
    addRow("Choose specific short address:", cmbShortAddress);
    form->addWidget(cbAuto, row++, 1);
    addRow(Traits.NamesLabel, eNames);
    if (cbSwitchOff)
        form->addWidget(cbSwitchOff, row++, 1);
    addRow("Status:", labStatus);
    form->addWidget(StepProgress, row++, 1);
    addRow("Select short address:", AvailableAddresses);
    addRow(Traits.NameLabel, txtName);
    form->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnStart, btnStop, btnContinue, Button1})
        buttons->addWidget(b);
    if (HelpButton)
        buttons->addWidget(HelpButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(Log, 1);
    KeepDialogWithinScreen(*this);
}

// Defined here, where TDaliRandomSearch is a complete type, because destroying the owned Search
// needs that.
TDaliAddressingDialog::~TDaliAddressingDialog() = default;

TwinInitDaliLamp::TwinInitDaliLamp(QWidget* parent) : TDaliAddressingDialog(TDaliUnitKind::Gear, parent)
{
    setObjectName(QStringLiteral("TwinInitDaliLamp"));
}

TwinInitDaliLamp24::TwinInitDaliLamp24(QWidget* parent) : TDaliAddressingDialog(TDaliUnitKind::Device, parent)
{
    setObjectName(QStringLiteral("TwinInitDaliLamp24"));
}

// Ignored while the dialog is visible: a run keeps its gateway open and StopSearch closes whatever
// Converter points to, so a change in between would leave the first gateway open. Set the
// converter before showing the dialog.
void TDaliAddressingDialog::SetConverter(TDaliConverter* converter)
{
    if (!isVisible())
        Converter = converter;
}

void TDaliAddressingDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Resetting the dialog then would clear the log and unlock Start in the middle of a
    // run.
    if (event->spontaneous())
        return;
    FormShow();
    FormActivate();
}

void TDaliAddressingDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Any hiding by the program ends the run and releases the gateway, however the dialog was
    // dismissed; minimising is spontaneous and lets the run go on.
    if (!event->spontaneous())
        FormClose();
}

// Traces go through the gateway object, so without one the text is dropped. This lets FormShow
// trace before any device has been chosen.
void TDaliAddressingDialog::Trace(const QString& text)
{
    if (Converter)
        Converter->Trace(text);
}

void TDaliAddressingDialog::Status(const QString& text)
{
    labStatus->setText(text);
    // The steps that follow a status text may sleep or wait for the bus without returning to the
    // event loop, so the label is painted at once.
    labStatus->repaint();
    StepProgress->setValue(0);
}

void TDaliAddressingDialog::AddLogLine(const QString& text) { PrependDaliLogLine(Log, text); }

void TDaliAddressingDialog::Information(const QString& text)
{
    ShowMessageBox(this, {text, windowTitle(), TMsgIcon::Information});
}

// Needs a converter. The steps can rely on that because btnStartClick refuses to start a run
// without one, and StopSearch tests for it first.
int TDaliAddressingDialog::Send(uint32_t frame, bool twice, bool wantAnswer)
{
    return SendCommissioningFrame(*Converter, Kind, frame, twice, wantAnswer);
}

int TDaliAddressingDialog::SendTraced(uint32_t frame, bool twice, const char* suffix, bool wantAnswer)
{
    // Traced before sending, so a frame whose sending throws still shows up in the trace.
    if (suffix)
        Trace(QLatin1String(Frames.TracePrefix) + DaliFrameHex(Frames, frame) + QLatin1String(suffix));
    return Send(frame, twice, wantAnswer);
}

// The texts count from 1. AskShortAddress and btnContinueClick turn them back into bus addresses
// by subtracting 1.
QStringList TDaliAddressingDialog::FreeAddresses() const
{
    QStringList list;
    if (Kind == TDaliUnitKind::Gear)
        Converter->FreeLampAddresses(list);
    else
        Converter->FreeDeviceAddresses(list);
    return list;
}

// ---- handlers ----------------------------------------------------------------------------------

void TDaliAddressingDialog::FormShow()
{
    if (Traits.DialogTraces)
        Trace(QStringLiteral("FormShow:InitDALI..."));
    btnStart->setEnabled(true);
    btnContinue->setEnabled(false);
    btnStop->setEnabled(false);
    Status(QStringLiteral("Ready..."));
    InitModeSelection->SetItemIndex(0);
    InitTargetSelection->SetItemIndex(2);
    cmbShortAddress->setCurrentIndex(0);
    // Matches target 2 set above; the combo box belongs to target 1, as in
    // InitTargetSelectionClick.
    cmbShortAddress->setEnabled(false);
    txtName->clear();
    txtName->setEnabled(false);
}

void TDaliAddressingDialog::FormActivate()
{
    Log->clear();
    // Automatic naming has to be ticked anew each time the dialog opens, since it makes the run
    // program units without asking.
    cbAuto->setChecked(false);
}

void TDaliAddressingDialog::FormClose()
{
    StopSearch();
}

void TDaliAddressingDialog::InitTargetSelectionClick()
{
    cmbShortAddress->setEnabled(InitTargetSelection->ItemIndex() == 1);
}

void TDaliAddressingDialog::Button1Click() { Log->clear(); }

void TDaliAddressingDialog::HelpClick() { OpenDaliHelpPage(HelpAddress); }

void TDaliAddressingDialog::btnStartClick()
{
    if (Run)
        return;
    // Target 0 erases every short address as soon as StepStart runs, so consent is obtained before
    // the gateway is even opened.
    if (InitTargetSelection->ItemIndex() == 0) {
        const TMsgResult answer = ShowMessageBox(
            this, {QStringLiteral("Initialising all lamps removes the short addresses from all ballasts!")
                       + QStringLiteral("\nDo you want to continue?"),
                   windowTitle(), TMsgIcon::Question, TMsgButtons::YesNo, TMsgResult::Yes});
        if (answer != TMsgResult::Yes)
            return;
    }
    // Everything from here to the started timer succeeds together or is undone in the handler
    // below: the gateway is closed and the user action flag released.
    try {
        if (InitTargetSelection->ItemIndex() == 1 && cmbShortAddress->currentIndex() < 0) {
            cmbShortAddress->setFocus();
            throw Exception(QStringLiteral("Please select a short address!"));
        }
        if (!Converter)
            throw Exception(QStringLiteral("No device selected!"));
        // An older gateway has no DALI-2 device folder to put the devices in.
        if (Kind == TDaliUnitKind::Device && !Converter->HasDali2())
            throw Exception(QStringLiteral("%1 has no DALI 2.0 devices!").arg(Converter->GetCaption()));
        if (Traits.DialogTraces)
            Trace(QStringLiteral("btnStart:DALI open"));
        // While the run holds the gateway, no test-mode refresh may close it under it.
        if (!UserActionActive) {
            // HoldsUserAction records that this dialog raised the global flag. If another action
            // had raised it already, it stays raised when the run ends.
            UserActionActive = true;
            HoldsUserAction = true;
        }
        Converter->OpenDali(false, true);
        // Quiescent mode keeps DALI-2 control devices from sending on their own, which would
        // disturb the search. StopSearch and the handler below end it again.
        if (Edition().HasDali2Devices)
            Converter->StartQuiescenceMode();
        SearchState = 0;
        // A radio group or list without a selection reports a negative index, which becomes 0
        // here.
        InitMode = std::max(InitModeSelection->ItemIndex(), 0);
        InitTarget = std::max(InitTargetSelection->ItemIndex(), 0);
        // The index is already the bus address: entry "5" has index 4 and gives address 4.
        SpecificAddress = std::max(cmbShortAddress->currentIndex(), 0);
        NewAddress = -1;
        NewItem = nullptr;
        Search = std::make_unique<TDaliRandomSearch>(*Converter, Kind);
        Run = true;
        // The click handler sends no commissioning frames itself; StepStart runs on the first
        // tick, after the buttons have been switched over.
        UpdateTimer->start();
        btnStart->setEnabled(false);
        btnStop->setEnabled(true);
    } catch (...) {
        const QString text = CurrentExceptionText();
        ShowErrorBox(this, text, LoadResString(SError));
        if (TLogSink* log = ApplicationLog())
            log->LogError(Converter, text);
        if (Converter) {
            if (Traits.DialogTraces)
                Trace(QStringLiteral("btnStart:DALI close"));
            try {
                // The failure may have come before OpenDali succeeded, for example when no address
                // was selected, and then there is no open line to send on.
                if (Edition().HasDali2Devices && Converter->IsOpen())
                    Converter->StopQuiescenceMode();
            } catch (...) {
                // The line is gone; closing is all that is left.
            }
            Converter->Close();
        }
        if (HoldsUserAction) {
            UserActionActive = false;
            HoldsUserAction = false;
        }
    }
}

void TDaliAddressingDialog::btnStopClick()
{
    if (Traits.DialogTraces)
        Trace(QStringLiteral("btnStop:StopSearch"));
    StopSearch();
}

// Resumes a run that waits in state 5 for an address or in state 9 for a name. The step before
// returned false and left the timer stopped, so starting it again is what carries the run on.
void TDaliAddressingDialog::btnContinueClick()
{
    if (SearchState == 5) {
        QListWidgetItem* chosen = AvailableAddresses->currentItem();
        // A Qt list can have a current item that is not selected, so both are tested.
        if (!chosen || !chosen->isSelected()) {
            ShowErrorBox(this, QStringLiteral("Please select a short address!"), windowTitle());
            return;
        }
        // Back to the bus address: the entry "12" gives 11.
        NewAddress = chosen->text().toInt() - 1;
        txtName->setText(eNames->text() + QLatin1Char(' ') + N());
        AvailableAddresses->setEnabled(false);
    }
    UpdateTimer->start();
    btnContinue->setEnabled(false);
    // Locks the text before the next tick, on which StepStore reads it.
    txtName->setEnabled(false);
}

// The engine of the run: one tick executes one step, chosen by SearchState. A state without a row
// does nothing and leaves the timer running.
void TDaliAddressingDialog::UpdateTimerTimer()
{
    ProcessPendingMessages();
    // A Stop handled among those messages ended the run.
    if (!Run)
        return;
    // Steps can last seconds, and message boxes inside them process events. A running timer would
    // start the next step in the middle of this one.
    UpdateTimer->stop();
    bool timerOn = true;
    try {
        const auto row = std::find_if(std::begin(StateRows), std::end(StateRows),
                                      [&](const TStateRow& r) { return r.State == SearchState; });
        if (row != std::end(StateRows))
            timerOn = (this->*row->Step)();
    } catch (...) {
        if (Traits.DialogTraces)
            Trace(QStringLiteral("StopSearch while exception:") + CurrentExceptionText());
        // An exception from any step ends the run in the same way as Stop, including the closing
        // of the gateway.
        StopSearch();
        return;
    }
    // The step may have ended the run itself, as StepEnd does; restarting the timer then would
    // tick on a closed gateway.
    if (timerOn && Run)
        UpdateTimer->start();
}

// Enters state 5 and offers the free addresses. With automatic names it takes the first one and
// restarts the timer itself; otherwise the timer stays off until Continue. Both callers return
// false and leave the timer to this method.
void TDaliAddressingDialog::AskShortAddress()
{
    Status(QStringLiteral("Please select a short address..."));
    btnContinue->setEnabled(true);
    SearchState = 5;
    AvailableAddresses->clear();
    AvailableAddresses->addItems(FreeAddresses());
    AvailableAddresses->setCurrentRow(-1);
    // A negative NewAddress means that the unit has no address worth proposing, so the first free
    // one is preselected. Otherwise its present address is preselected if it is in the list; if
    // not, nothing is, and Continue insists on a choice.
    if (NewAddress < 0) {
        AvailableAddresses->setCurrentRow(0);
    } else {
        const auto found = AvailableAddresses->findItems(N(), Qt::MatchExactly);
        if (!found.isEmpty())
            AvailableAddresses->setCurrentItem(found.first());
    }
    if (!cbAuto->isChecked()) {
        AvailableAddresses->setEnabled(true);
        AvailableAddresses->setFocus();
        return;
    }
    // Caught in UpdateTimerTimer, which ends the run. In the manual case an empty list is simply
    // shown.
    if (AvailableAddresses->count() == 0)
        throw Exception(LoadResString(Kind == TDaliUnitKind::Gear ? SNoMoreDALILampsAllowed : SNoMoreDALIDevicesAllowed));
    AvailableAddresses->setCurrentRow(0);
    NewAddress = AvailableAddresses->item(0)->text().toInt() - 1;
    AvailableAddresses->setEnabled(false);
    txtName->setText(eNames->text() + QLatin1Char(' ') + N());
    UpdateTimer->start();
    btnContinue->setEnabled(false);
    txtName->setEnabled(false);
}

// The common end for Stop, closing the dialog, a failed step and StepEnd. It may be called without
// a run: a closed gateway gets no frames, and the flags and buttons just return to their idle
// state.
void TDaliAddressingDialog::StopSearch()
{
    btnContinue->setEnabled(false);
    UpdateTimer->stop();
    // Cleared before anything is sent, so that no tick or step still under way restarts the timer.
    Run = false;
    if (Converter) {
        try {
            if (Converter->IsOpen()) {
                if (Kind == TDaliUnitKind::Gear) {
                    // TERMINATE takes the units out of the initialisation state and must go out
                    // before the gateway is closed below.
                    Send(Frames.Terminate, false);
                    Converter->WriteCommand(2, 0, RecallMinLevel, 1);
                } else {
                    SendTraced(Frames.Terminate, false, ":TERMINATE");
                }
                if (Edition().HasDali2Devices)
                    Converter->StopQuiescenceMode();
            }
        } catch (...) {
            // A lost gateway still gets closed below.
        }
        if (Traits.DialogTraces)
            Trace(QStringLiteral("StopSearch:DALI close"));
        Converter->Close();
    }
    // Released after the gateway is closed, so that no test-mode refresh gets in between.
    if (HoldsUserAction) {
        UserActionActive = false;
        HoldsUserAction = false;
    }
    btnStop->setEnabled(false);
    btnStart->setEnabled(true);
    Status(QStringLiteral("Stopped Search!"));
}

// ---- the steps ---------------------------------------------------------------------------------

bool TDaliAddressingDialog::StepStart()
{
    Status(QStringLiteral("Initialising search..."));
    const auto run = [&](const std::vector<TStartFrame>& frames) {
        for (const TStartFrame& f : frames) {
            // The product is added for the INITIALISE of one unit alone; for the other frames the
            // table value goes out unchanged.
            SendTraced(f.Frame + (f.WithSpecificAddress ? Frames.InitialiseOneStep * uint32_t(SpecificAddress) : 0),
                       f.Twice, f.TraceSuffix);
            if (f.WaitMs > 0)
                Sleep(f.WaitMs);
        }
    };
    run(Traits.Prologue);
    // Must come before the target's start frames: the sequence for all ballasts erases the short
    // addresses, and the lamps could no longer be reached by them.
    if (cbSwitchOff && cbSwitchOff->isChecked())
        for (int a = 0; a < TemporaryAddress; ++a)
            SendTraced(uint32_t(a) << 9, false, ":SWITCH OFF");
    // The clamp keeps the index within the three sequences of the table.
    run(Traits.StartByTarget[std::clamp(InitTarget, 0, 2)]);
    SearchState = InitMode == 1 ? 3 : 1;
    return true;
}

bool TDaliAddressingDialog::StepRandomise()
{
    Status(QStringLiteral("Forcing new random addresses..."));
    // Sent twice because DALI units ignore a single RANDOMISE. It reaches units that StepStart has
    // put into the initialisation state.
    SendTraced(Frames.Randomise, true, Traits.RandomiseSuffix);
    SearchState = 2;
    return true;
}

// Looks for one unit per pass. A negative result means that none is left, 0 that new random
// addresses are needed, and a positive one that a unit was found. StepStore returns here after
// each unit, so a run over several units normally ends through the negative result.
bool TDaliAddressingDialog::StepSearch()
{
    Status(QStringLiteral("Searching for random address..."));
    if (Traits.DialogTraces)
        Trace(QStringLiteral("Searching for random address..."));
    int r;
    {
        // The sweep cannot be stopped halfway.
        btnStop->setEnabled(false);
        TDaliWaitCursor wait;
        try {
            r = Search->FindRandomAddress();
        } catch (...) {
            // Stop is unlocked on the failing path as well, before the exception goes on to
            // UpdateTimerTimer.
            btnStop->setEnabled(true);
            throw;
        }
        btnStop->setEnabled(true);
    }
    if (Traits.DialogTraces)
        Trace(QStringLiteral("FindRandomAdr finished with ") + QString::number(r));
    if (r < 0) {
        Trace(QStringLiteral("Search finished!"));
        Information(QStringLiteral("No random address found!\nSearch terminated!"));
        SearchState = 10;
        return true;
    }
    if (r == 0) {
        Trace(QStringLiteral("New RANDOM neccessary!"));
        SearchState = 1;
        return true;
    }
    // With automatic names nobody has to recognise the unit, so the detour over the temporary
    // address is left out.
    if (!cbAuto->isChecked()) {
        // The unit shows itself at a known address while the installer picks its own.
        Trace(QLatin1String(Traits.TemporaryTrace));
        const uint32_t program = Frames.Program + Frames.ProgramStep * TemporaryAddress;
        if (Kind == TDaliUnitKind::Gear) {
            Send(program, true);
            Sleep(200);
            Trace(QStringLiteral("Dim up 63 to maximum"));
            Converter->WriteCommand(0, TemporaryAddress, RecallMaxLevel, 1);
        } else {
            SendTraced(program, true, ":PROGRAM SHORT ADDRESS");
        }
    }
    // Forgets the address of the unit before, so that AskShortAddress proposes the first free one.
    NewAddress = -1;
    AskShortAddress();
    return false;
}

bool TDaliAddressingDialog::StepPhysicalSelection()
{
    Status(QStringLiteral("Starting physical selection..."));
    Send(PhysicalSelection, false);
    SearchState = 4;
    return true;
}

// Polls on each tick. As long as no lamp answers, the state stays 4 and the timer goes on, so Stop
// can take effect between two queries.
bool TDaliAddressingDialog::StepWaitForSelection()
{
    Status(QStringLiteral("Waiting for lamp selection..."));
    const int v = Send(QueryShortAddress, false, true);
    if (v < 0 || v == NoAnswer)
        return true;
    // DALI reports a short address shifted left by one with the lowest bit set: the answer 0x0B,
    // or 11, is address 5. A lamp without an address answers 0xFF, which gives 127 and lies
    // outside 0 to 63.
    NewAddress = v >> 1;
    AskShortAddress();
    return false;
}

// Gives the found unit its final address and reads it back, up to Attempts times. The node is
// created after the confirmation, so a unit that fails leaves nothing in the project.
bool TDaliAddressingDialog::StepProgram()
{
    Status(QStringLiteral("Programming short address..."));
    const bool gear = Kind == TDaliUnitKind::Gear;
    const uint32_t program = Frames.Program + Frames.ProgramStep * uint32_t(NewAddress);
    const uint32_t check = Frames.Check + Frames.CheckStep * uint32_t(NewAddress);
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        Trace(QString(QLatin1String(Traits.ProgramTrace)).arg(N()));
        int answer;
        if (gear) {
            Sleep(1000);
            Send(program, true);
            Sleep(1000);
            answer = Send(check, false, true);
        } else {
            SendTraced(program, true, ":PROGRAM SHORT ADDRESS");
            answer = SendTraced(check, false, ":VERIFY SHORT ADDRESS", true);
        }
        // Only the answer of the one unit programmed confirms it; a collision means several.
        if (ProgramConfirmed(Kind, NewAddress, answer)) {
            Trace(gear ? QStringLiteral("Check of short address %1 was successful:0x%2")
                             .arg(N(), QString::number(answer, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                       : QStringLiteral("Check of short address %1 was successful!").arg(N()));
            AddNewItem();
            // WITHDRAW takes the programmed unit out of the following searches; without it the
            // next pass would find the same unit again. Physical selection does not search and
            // needs no such step.
            if (InitMode == 0)
                SendTraced(Frames.Withdraw, false, gear ? nullptr : ":WITHDRAW");
            SearchState = 6;
            return true;
        }
        if (attempt < Attempts) {
            Trace(QStringLiteral("Check of short address %1 was NOT successful!").arg(N()));
            Trace(QStringLiteral("Repeat programming of short address"));
        }
    }
    Trace(QStringLiteral("Error in programming of short address ") + N());
    Information(QStringLiteral("Cannot program short address!\nSearch terminated!"));
    // One unit that cannot be programmed ends the whole run, not just its own turn.
    SearchState = 10;
    return true;
}

// Stores the new node in NewItem, which NameAndReadNewItem casts back according to Kind; the two
// methods must agree on the type for each kind.
void TDaliAddressingDialog::AddNewItem()
{
    if (Kind == TDaliUnitKind::Gear) {
        TDaliLamp* lamp = Converter->lamps->Add(Converter->LampParentNode(), uint8_t(NewAddress));
        NewItem = lamp;
        if (TLogSink* log = ApplicationLog())
            log->LogInt(Converter, QLatin1String(Traits.AddedTag), lamp->short_address);
    } else {
        TDaliDevice* device = Converter->devices->Add(Converter->DeviceParentNode(), uint8_t(NewAddress));
        NewItem = device;
        if (TLogSink* log = ApplicationLog())
            log->LogInt(Converter, QLatin1String(Traits.AddedTag), device->short_address);
    }
}

bool TDaliAddressingDialog::StepShow()
{
    Status(QString(QLatin1String(Traits.ShowStatus)).arg(N()));
    // Lights the lamp at its new address so that the installer can see which one is being named.
    // It stays on until NameAndReadNewItem switches it off after reading.
    if (Kind == TDaliUnitKind::Gear)
        Converter->WriteCommand(0, NewAddress, RecallMaxLevel, 1);
    btnContinue->setEnabled(false);
    txtName->setEnabled(false);
    SearchState = 8;
    return true;
}

bool TDaliAddressingDialog::StepAskName()
{
    Status(QString(QLatin1String(Traits.NameStatus)).arg(N()));
    btnContinue->setEnabled(true);
    txtName->setEnabled(true);
    txtName->setFocus();
    txtName->selectAll();
    // Set before the return, so that Continue, or the next tick with automatic names, goes on with
    // StepStore. In the automatic case the name proposed with the address is kept.
    SearchState = 9;
    if (!cbAuto->isChecked())
        return false;
    btnContinue->setEnabled(false);
    txtName->setEnabled(false);
    return true;
}

bool TDaliAddressingDialog::StepStore()
{
    // Marked where it enters: the dialog, its log line and the tree then show the name the
    // project file brings back.
    const QString name = EntryName(txtName);
    NameAndReadNewItem(name);
    AddLogLine(QStringLiteral("Found short address ") + N() + QStringLiteral(" with name ") + name);
    // Goes back for the next unit. Physical selection has no last lamp, so that loop runs until
    // Stop or a failure; the random search ends itself when nothing more is found.
    SearchState = Kind == TDaliUnitKind::Gear && InitMode == 1 ? 3 : 2;
    return true;
}

void TDaliAddressingDialog::NameAndReadNewItem(const QString& name)
{
    if (Kind == TDaliUnitKind::Gear) {
        auto* lamp = static_cast<TDaliLamp*>(NewItem);
        if (!lamp)
            return;
        // Set before the read and outside the try, so a lamp whose settings cannot be read has
        // still been given its name.
        lamp->SetCaption(name);
        Status(QString(QLatin1String(Traits.ReadStatus)).arg(N()));
        TDaliWaitCursor wait;
        try {
            // The list index of the new lamp: the lamp folder may hold nodes of other kinds.
            Converter->ReadLampSettings(Converter->lamps->IndexOf(lamp));
            Converter->WriteCommand(0, NewAddress, Off, 1);
        } catch (...) {
            // The lamp keeps the values it had; the run goes on.
        }
    } else {
        auto* device = static_cast<TDaliDevice*>(NewItem);
        if (!device)
            return;
        device->SetCaption(name);
        Status(QString(QLatin1String(Traits.ReadStatus)).arg(N()));
        TDaliWaitCursor wait;
        try {
            // As with lamps, the read takes the position in the list, not the short address.
            Converter->ReadDali2Device(Converter->devices->IndexOf(device));
        } catch (...) {
            // The device keeps the values it had; the run goes on.
        }
    }
}

bool TDaliAddressingDialog::StepEnd()
{
    if (Traits.DialogTraces)
        Trace(QStringLiteral("isTerminate"));
    StopSearch();
    // StopSearch has already cleared Run and stopped the timer, so there is nothing left to tick
    // for.
    return false;
}
