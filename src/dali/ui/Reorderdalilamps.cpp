/*
 * Drives a dialog that makes the lamp at the selected short address flicker and moves or deletes
 * that address. The buttons for these two jobs send nothing themselves: they store a step number
 * in PendingStep, and Timer1Timer carries it out on the next tick or, with none pending, sends one
 * more pulse level. Traffic to the gateway starts in FormActivate, which must come before the
 * first tick because it opens the gateway. LastPulsedAddress tells Pulse when the selection has
 * moved on.
 */
#include "dali/ui/Reorderdalilamps.h"

#include "catalogue/Reconst.h"
#include "comm/Uipulse.h"
#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/Dalireorder.h"
#include "dali/ui/Dalidialogparts.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"
#include "platform/Sleep.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Radiogroup.h"
#include "platform/ui/Screenroom.h"
#include "platform/ui/Plainlabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

// Minus one matches no selectable index, so the first pulse always begins by switching all lamps
// off.
int LastPulsedAddress = -1;

namespace {

// The DALI special command that ends the initialisation state of the units on the line.
constexpr uint16_t Terminate = 0xA100;
constexpr int Broadcast = 2, ShortAddress = 0;

// Captions run from 1 to 64 while the item index, 0 to 63, is the address sent; hence the + 1 in
// the texts below.
QStringList AddressItems()
{
    QStringList items;
    for (int a = 1; a <= 64; ++a)
        items << QString::number(a);
    return items;
}

// The test for an asterisk keeps an address that is chosen twice from collecting a second mark.
void Mark(TRadioGroup* group, int index)
{
    const QString text = group->ItemText(index);
    if (!text.contains(QLatin1Char('*')))
        group->SetItemText(index, text + QStringLiteral(" *"));
}

// The level of a pulse tick: 254 down to 154 over each second.
int PulseLevel() { return (2540 - LocalNow().time().msec()) / 10; }

} // namespace

TwinReorderDaliLamps::TwinReorderDaliLamps(QWidget* parent) : TDaliGatewayDialog(parent)
{
    setObjectName(QStringLiteral("TwinReorderDaliLamps"));
    setWindowTitle(QStringLiteral("Reorder DALI Lamps"));
    Label1 = new QLabel(QStringLiteral("Status:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    labStatus = PlainTextLabel(QString(), this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setFrameShape(QFrame::Panel);
    labStatus->setFrameShadow(QFrame::Plain);
    rgShortAdr = new TRadioGroup(QStringLiteral("Short Addresses"), AddressItems(), this, 4);
    rgShortAdr->setObjectName(QStringLiteral("rgShortAdr"));
    rgNewShortAdr = new TRadioGroup(QStringLiteral("New Short Addresses"), AddressItems(), this, 4);
    rgNewShortAdr->setObjectName(QStringLiteral("rgNewShortAdr"));
    const auto button = [this](QPushButton*& b, const char* name, const char* text, void (TwinReorderDaliLamps::*handler)()) {
        b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        // Otherwise Enter pressed in the dialog could click one of these buttons, and so start a
        // move or a deletion.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button(Reorder, "Reorder", "Reorder lamp", &TwinReorderDaliLamps::ReorderClick);
    button(Button3, "Button3", "Copy", &TwinReorderDaliLamps::Button3Click);
    button(Button2, "Button2", "Delete short address ", &TwinReorderDaliLamps::Button2Click);
    Button2->setToolTip(QStringLiteral("Delete short address from lamp"));
    button(Button1, "Button1", "Clear log", &TwinReorderDaliLamps::Button1Click);
    button(Button4, "Button4", "Reset used", &TwinReorderDaliLamps::Button4Click);
    button(Button5, "Button5", "HELP", &TwinReorderDaliLamps::Button5Click);
    Button5->setVisible(false);
    Log = new QPlainTextEdit(this);
    Log->setObjectName(QStringLiteral("Log"));
    Log->setReadOnly(true);
    Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    auto* status = new QHBoxLayout;
    status->addWidget(Label1);
    status->addWidget(labStatus, 1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(rgShortAdr);
    groups->addWidget(rgNewShortAdr);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Reorder, Button3, Button2, Button1, Button4, Button5})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(status);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->addWidget(Log, 1);
    FillGroups();
    KeepDialogWithinScreen(*this);
}

// Setting the plain captions again is what removes the marks made by Mark.
void TwinReorderDaliLamps::FillGroups()
{
    rgShortAdr->SetItems(AddressItems());
    rgNewShortAdr->SetItems(AddressItems());
    rgShortAdr->SetItemIndex(0);
    rgNewShortAdr->SetItemIndex(0);
}

void TwinReorderDaliLamps::LogLine(const QString& text) { PrependDaliLogLine(Log, text); }

// Ends any commissioning state first, then sets every lamp to level 0, so that only the pulsed
// lamp is seen. The timer starts last; an exception before that leaves it stopped.
void TwinReorderDaliLamps::FormActivate()
{
    Converter->OpenDali(false, true);
    Converter->DirectCommand(Terminate, false, false);
    Sleep(500);
    Converter->WriteCommand(Broadcast, 0, 0, 0);
    Timer1->start();
}

void TwinReorderDaliLamps::FormDeactivate() { Timer1->stop(); }

void TwinReorderDaliLamps::ReorderClick()
{
    const int destination = rgNewShortAdr->ItemIndex();
    // Without a destination, StepReorder would be given address index -1.
    if (destination < 0)
        return;
    // Both lists are marked at the destination: moving lamp 3 to address 7 marks 7 twice, since 7
    // is then taken.
    Mark(rgShortAdr, destination);
    Mark(rgNewShortAdr, destination);
    PendingStep = 1;
}

// There is one pending slot, so a later click before the tick replaces an earlier one.
void TwinReorderDaliLamps::Button2Click() { PendingStep = 2; }

void TwinReorderDaliLamps::Button3Click() { rgNewShortAdr->SetItemIndex(rgShortAdr->ItemIndex()); }

void TwinReorderDaliLamps::Button1Click() { Log->clear(); }

void TwinReorderDaliLamps::Button4Click() { FillGroups(); }

void TwinReorderDaliLamps::Button5Click() { OpenDaliHelpPage(HelpAddress); }

void TwinReorderDaliLamps::Timer1Timer()
{
    // Stopped while it works, so that neither the message handling below nor a slow step lets a
    // second tick in.
    Timer1->stop();
    const int level = PulseLevel();
    ProcessPendingMessages();
    // Tested after the messages, because they may have closed the dialog. Returning here leaves
    // the timer stopped until the next FormActivate.
    if (!Active || rgShortAdr->ItemIndex() < 0)
        return;
    // Cleared first: a step that fails is not tried again on every tick.
    const uint8_t step = PendingStep;
    PendingStep = 0;
    try {
        if (step == 1)
            StepReorder();
        else if (step == 2)
            StepDelete();
        else
            Pulse(level);
    } catch (...) {
        // The timer stays stopped, so a failing gateway does not bring up a box on every tick.
        ShowErrorBox(this, CurrentExceptionText(), LoadResString(SError));
        return;
    }
    if (Active)
        Timer1->start();
}

void TwinReorderDaliLamps::Pulse(int level)
{
    const int index = rgShortAdr->ItemIndex();
    // The broadcast puts out the lamp pulsed before. The index is stored after it, so a broadcast
    // that throws is sent again at the next pulse.
    if (index != LastPulsedAddress) {
        Converter->WriteCommand(Broadcast, 0, 0, 0);
        LastPulsedAddress = index;
    }
    Converter->WriteCommand(ShortAddress, index, uint32_t(level), 0);
    labStatus->setText(QStringLiteral("Pulsing short address %1 with %2").arg(index + 1).arg(level));
}

void TwinReorderDaliLamps::StepReorder()
{
    const int from = rgShortAdr->ItemIndex(), to = rgNewShortAdr->ItemIndex();
    const QString text = QStringLiteral("Reorder short address %1 to short address %2").arg(from + 1).arg(to + 1);
    labStatus->setText(text);
    LogLine(text);
    // The selection follows the lamp only when the move succeeds; the next pulse then goes to its
    // new address.
    if (ReorderDaliLamp(*Converter, from, to, [this](const QString& line) { LogLine(line); }))
        rgShortAdr->SetItemIndex(to);
}

void TwinReorderDaliLamps::StepDelete()
{
    const int from = rgShortAdr->ItemIndex();
    const QString text = QStringLiteral("Delete short address %1").arg(from + 1);
    labStatus->setText(text);
    LogLine(text);
    DeleteDaliShortAddress(*Converter, from);
}
