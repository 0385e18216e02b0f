/*
 * Edits the group membership of the 64 DALI lamps. The list is the working memory: its desired
 * column is filled from the check boxes or a file and then written to the lamps, while its actual
 * column shows what the lamps answered. Both columns hold group lists as text, which is parsed
 * into flags and a 16 bit mask for the gateway. FormActivate opens the gateway and starts a timer
 * that runs the group test; during the test the read and write buttons are disabled.
 */
#include "dali/ui/Editdaligroups.h"

#include "catalogue/Reconst.h"
#include "comm/Commflags.h"
#include "comm/Uipulse.h"
#include "comm/ui/Devicecommand.h"
#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Dalidialogparts.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"
#include "platform/Sleep.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Radiogroup.h"
#include "platform/ui/Screenroom.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// True from the first test tick until the test is switched off or the dialog is deactivated; the
// tick uses it to notice the end of the test.
bool GroupTestActive = false;
// -1 matches no group, so the first test tick counts as a change of group.
int LastTestGroup = -1;

namespace {

// One row for each DALI short address, 1 to 64.
constexpr int Rows = 64;
constexpr int Broadcast = 2;
// Pause around each write and read-back in WriteClick. With three pauses a lamp takes at least 300
// ms there.
constexpr unsigned WriteWaitMs = 100;
const char* const FileFilter = "DALI group files|*.DGR|All files|*.*";

QString StatusText(bool ok) { return ok ? QStringLiteral("OK") : QStringLiteral("ERR"); }

// The file name of a group file to save or open; empty when the user cancelled.
QString AskGroupFileName(QWidget* parent, TFileDialogKind kind, const QString& title)
{
    TFileDialogRequest request;
    request.Kind = kind;
    request.Title = title;
    request.Filter = QLatin1String(FileFilter);
    request.DefaultExt = QStringLiteral("DGR");
    request.FileName = QStringLiteral(".");
    return ShowFileDialog(parent, request);
}

// Falls from 254 to 154 within each second and then jumps back: at 0 ms 2540 / 10 = 254, at 500 ms
// 2040 / 10 = 204, at 999 ms 1541 / 10 = 154.
int PulseLevel() { return (2540 - LocalNow().time().msec()) / 10; }

// Fills the caller's array with sixteen boxes in two rows of eight. Index 0 is group 1, in the
// caption as in the object name.
QGroupBox* CheckBoxGroup(const QString& caption, const char* prefix, std::array<QCheckBox*, 16>& boxes, QWidget* parent)
{
    auto* group = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 16; ++i) {
        boxes[size_t(i)] = new QCheckBox(QString::number(i + 1), group);
        boxes[size_t(i)]->setObjectName(QLatin1String(prefix) + QString::number(i + 1));
        grid->addWidget(boxes[size_t(i)], i / 8, i % 8);
    }
    return group;
}

} // namespace

TwinEditDaliGroups::TwinEditDaliGroups(TDeviceCommandHost& host, QWidget* parent) : TDaliGatewayDialog(parent), Host(host)
{
    setObjectName(QStringLiteral("TwinEditDaliGroups"));
    setWindowTitle(QStringLiteral("Edit DALI groups"));
    resize(1279, 765);

    DaliLampList = new QTreeWidget(this);
    DaliLampList->setObjectName(QStringLiteral("DaliLampList"));
    DaliLampList->setRootIsDecorated(false);
    DaliLampList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DaliLampList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DaliLampList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DaliLampList->setHeaderLabels({QStringLiteral("Short Address"), QStringLiteral("Status"),
                                   QStringLiteral("Desired Groups"), QStringLiteral("Actual Groups")});
    // Keeps the user from sorting by a click on the header; Row() needs the rows in address order.
    DaliLampList->header()->setSectionsClickable(false);
    // The group columns share what the side panel leaves of the window, so both stay in view.
    const int widths[] = {123, 123, 300, 300};
    for (int c = 0; c < 4; ++c)
        DaliLampList->setColumnWidth(c, widths[c]);
    // Row a stands for short address a + 1, and the constructor is the one place where rows are
    // created.
    for (int a = 0; a < Rows; ++a)
        new QTreeWidgetItem(DaliLampList, {QString::number(a + 1), QStringLiteral("unknown"), QString(), QString()});
    // Both signals are needed: moving with the keys gives no itemClicked, and a click on the row
    // that is already current gives no currentItemChanged.
    connect(DaliLampList, &QTreeWidget::itemClicked, this, [this] { DaliLampListClick(); });
    connect(DaliLampList, &QTreeWidget::currentItemChanged, this, [this] { DaliLampListClick(); });

    Label1 = new QLabel(QStringLiteral("Actual short address:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lShortAdr = new QLabel(QStringLiteral("N/A"), this);
    lShortAdr->setObjectName(QStringLiteral("lShortAdr"));
    QFont big = lShortAdr->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lShortAdr->setFont(big);
    gbDesiredGroups = CheckBoxGroup(QStringLiteral("Desired groups"), "cbDG", cbDG, this);
    gbDesiredGroups->setObjectName(QStringLiteral("gbDesiredGroups"));
    GroupBox1 = CheckBoxGroup(QStringLiteral("Actual groups"), "cbAG", cbAG, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    // Creates a button and wraps its handler, so that an exception ends in an error box and does
    // not run into Qt's event loop. Without auto-default, Enter does not press one of these
    // buttons by accident.
    const auto button = [this](QPushButton*& b, const char* name, const char* text, void (TwinEditDaliGroups::*handler)()) {
        b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (...) {
                Failed();
            }
        });
    };
    button(Change, "Change", "Change selected lamps to desired groups", &TwinEditDaliGroups::ChangeClick);
    button(Read, "Read", "Read groups from selected lamps", &TwinEditDaliGroups::ReadClick);
    button(ReadAll, "ReadAll", "Read groups from all lamps", &TwinEditDaliGroups::ReadAllClick);
    button(Write, "Write", "Write groups to selected lamps", &TwinEditDaliGroups::WriteClick);
    button(WriteAll, "WriteAll", "Write groups to all lamps", &TwinEditDaliGroups::WriteAllClick);
    button(Copy, "Copy", "Copy actual groups to desired groups", &TwinEditDaliGroups::CopyClick);
    button(ClearAllDesired, "ClearAllDesired", "Clear all desired groups from all lamps",
           &TwinEditDaliGroups::ClearAllDesiredClick);
    button(Save, "Save", "Save groups to file...", &TwinEditDaliGroups::SaveClick);
    button(Load, "Load", "Load groups from file...", &TwinEditDaliGroups::LoadClick);
    button(Button1, "Button1", "HELP", &TwinEditDaliGroups::Button1Click);
    Button1->setVisible(false);
    QStringList groups;
    for (int g = 1; g <= 16; ++g)
        groups << QString::number(g);
    rgTestGroup = new TRadioGroup(QStringLiteral("Test groups"), groups, this, 4);
    rgTestGroup->setObjectName(QStringLiteral("rgTestGroup"));
    rgTestGroup->SetItemIndex(0);
    cbTest = new QCheckBox(QStringLiteral("Activate Group Test"), this);
    cbTest->setObjectName(QStringLiteral("cbTest"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is merely set up here; FormActivate starts it once the gateway is open.
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    auto* side = new QVBoxLayout;
    auto* address = new QHBoxLayout;
    address->addWidget(Label1);
    address->addWidget(lShortAdr, 1);
    side->addLayout(address);
    side->addWidget(gbDesiredGroups);
    side->addWidget(GroupBox1);
    for (QPushButton* b : {Change, Read, ReadAll, Write, WriteAll, Copy, ClearAllDesired, Save, Load})
        side->addWidget(b);
    side->addWidget(rgTestGroup);
    // "Close" on the line of the test switch: the panel fits the window manager's room on a
    // screen of the program's own window size without scrolling.
    auto* last = new QHBoxLayout;
    last->addWidget(cbTest);
    last->addStretch();
    last->addWidget(btnClose);
    side->addLayout(last);
    side->addWidget(Button1);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DaliLampList, 1);
    layout->addLayout(side);
    KeepDialogWithinScreen(*this);
}

QTreeWidgetItem* TwinEditDaliGroups::Row(int shortAddress) const { return DaliLampList->topLevelItem(shortAddress); }

void TwinEditDaliGroups::keyPressEvent(QKeyEvent* event)
{
    // ESC stops a loop; it does not close the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Leaves a request that the loops over all lamps check before each address and take back when they
// stop.
void TwinEditDaliGroups::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        StopRequested = true;
    QDialog::keyReleaseEvent(event);
}

// To be called from a catch block, since the text comes from the exception being handled.
void TwinEditDaliGroups::Failed()
{
    ShowErrorBox(this, CurrentExceptionText(), LoadResString(SError));
}

void TwinEditDaliGroups::ClearAbort() { AbortRequested = false; }

// The test is switched off first, so the first tick does not start pulsing by itself, and the
// gateway is opened before the broadcast is sent.
void TwinEditDaliGroups::FormActivate()
{
    cbTest->setChecked(false);
    Converter->OpenDali(false, true);
    Timer1->start();
    Converter->WriteCommand(Broadcast, 0, 0, 0);
}

// The buttons are enabled again because a running test has disabled them, and without the timer no
// tick would do it.
void TwinEditDaliGroups::FormDeactivate()
{
    Timer1->stop();
    GroupTestActive = false;
    SetButtonsEnabled(true);
}

TDaliGroupFlags TwinEditDaliGroups::Boxes(const std::array<QCheckBox*, 16>& boxes) const
{
    TDaliGroupFlags flags{};
    for (size_t i = 0; i < 16; ++i)
        flags[i] = boxes[i]->isChecked();
    return flags;
}

void TwinEditDaliGroups::SetBoxes(const std::array<QCheckBox*, 16>& boxes, const TDaliGroupFlags& flags)
{
    for (size_t i = 0; i < 16; ++i)
        boxes[i]->setChecked(flags[i]);
}

// Walks the rows from top to bottom, so lamps are handled in address order whatever the order of
// selection.
QList<QTreeWidgetItem*> TwinEditDaliGroups::SelectedRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (int a = 0; a < Rows; ++a)
        if (Row(a)->isSelected())
            rows << Row(a);
    return rows;
}

// Shows the actual groups of the current row. The desired boxes stay untouched, so a set of groups
// can be prepared and then given to several rows. A Ctrl+click can leave the current row
// unselected; then nothing changes.
void TwinEditDaliGroups::DaliLampListClick()
{
    QTreeWidgetItem* row = DaliLampList->currentItem();
    if (!row || !row->isSelected())
        return;
    lShortAdr->setText(QString::number(row->text(ColumnAddress).toInt()));
    SetBoxes(cbAG, ParseGroupList(row->text(ColumnActual)));
}

// Changes the list and sends nothing; the lamps get the groups through the write buttons.
void TwinEditDaliGroups::ChangeClick()
{
    const QString text = FormatGroupList(Boxes(cbDG));
    for (QTreeWidgetItem* row : SelectedRows())
        row->setText(ColumnDesired, text);
}

void TwinEditDaliGroups::CopyClick()
{
    for (size_t i = 0; i < 16; ++i)
        cbDG[i]->setChecked(cbAG[i]->isChecked());
}

void TwinEditDaliGroups::ClearAllDesiredClick()
{
    for (int a = 0; a < Rows; ++a)
        Row(a)->setText(ColumnDesired, QString());
}

// Queries one lamp, whose address on the bus is one lower than the number shown. Without an answer
// the status is "ERR" and the old actual groups are cleared, so no outdated groups remain on view.
void TwinEditDaliGroups::ReadRow(QTreeWidgetItem* row)
{
    const int address = row->text(ColumnAddress).toInt() - 1;
    int32_t mask = 0;
    const bool ok = Converter->QueryGroups(address, &mask);
    row->setText(ColumnStatus, StatusText(ok));
    row->setText(ColumnActual, ok ? FormatGroupList(GroupFlags(uint16_t(mask))) : QString());
}

void TwinEditDaliGroups::ShowRowBoxes(QTreeWidgetItem* row)
{
    SetBoxes(cbDG, ParseGroupList(row->text(ColumnDesired)));
    SetBoxes(cbAG, ParseGroupList(row->text(ColumnActual)));
}

// Each row read is also shown in the boxes, so with several rows selected the boxes end up with
// the last one.
void TwinEditDaliGroups::ReadClick()
{
    if (!Converter)
        return;
    ClearAbort();
    for (QTreeWidgetItem* row : SelectedRows()) {
        ReadRow(row);
        ShowRowBoxes(row);
    }
}

// Reads the 64 lamps until ESC stops it. The busy state is taken back on the normal way and before
// an exception is passed on. At the end the selected current row is read once more to bring its
// groups into the boxes.
void TwinEditDaliGroups::ReadAllRows()
{
    Host.SetBusy(true);
    int done = 0;
    try {
        for (int a = 0; a < Rows; ++a) {
            if (StopRequested) {
                StopRequested = false;
                break;
            }
            // Progress in thousandths: at a = 32 it is 32 * 1000 / 64 = 500.
            Host.ShowStatus(nullptr, QStringLiteral("Reading groups from short address %1").arg(a + 1), a * 1000 / Rows);
            ReadRow(Row(a));
            done = a + 1;
        }
    } catch (...) {
        Host.SetBusy(false);
        throw;
    }
    Host.SetBusy(false);
    // done counts the lamps really read, so a stop after 16 of them leaves the progress at 250.
    Host.ShowStatus(nullptr, QStringLiteral("Reading groups from short address finished!"), done * 1000 / Rows);
    QTreeWidgetItem* current = DaliLampList->currentItem();
    if (current && current->isSelected()) {
        ReadRow(current);
        ShowRowBoxes(current);
    }
}

void TwinEditDaliGroups::ReadAllClick()
{
    if (!Converter)
        return;
    ClearAbort();
    ReadAllRows();
}

// Gives the groups ticked as desired to the selected lamps and reads each one back. The status
// tells whether the read-back was answered; which groups the lamp then has is shown in the actual
// column.
void TwinEditDaliGroups::WriteClick()
{
    if (!Converter)
        return;
    ClearAbort();
    const TDaliGroupFlags flags = Boxes(cbDG);
    const uint16_t mask = GroupMask(flags);
    const QString text = FormatGroupList(flags);
    for (QTreeWidgetItem* row : SelectedRows()) {
        row->setText(ColumnDesired, text);
        const int address = row->text(ColumnAddress).toInt() - 1;
        Sleep(WriteWaitMs);
        Converter->WriteGroups(address, mask);
        Sleep(WriteWaitMs);
        int32_t readBack = 0;
        const bool ok = Converter->QueryGroups(address, &readBack);
        Sleep(WriteWaitMs);
        row->setText(ColumnStatus, StatusText(ok));
        row->setText(ColumnActual, FormatGroupList(GroupFlags(ok ? uint16_t(readBack) : 0)));
    }
}

void TwinEditDaliGroups::WriteAllClick()
{
    if (!Converter)
        return;
    ClearAbort();
    // Selected rows first take over the ticked groups, as with the "Change" button; the others are
    // written from the text already in their desired column.
    ChangeClick();
    for (int a = 0; a < Rows; ++a) {
        if (StopRequested) {
            StopRequested = false;
            break;
        }
        Host.ShowStatus(nullptr, QStringLiteral("Writing groups for short address %1").arg(a + 1), a * 1000 / Rows);
        Converter->WriteGroups(a, GroupMask(ParseGroupList(Row(a)->text(ColumnDesired))));
    }
    // Also follows a stopped write, so the list shows what the lamps hold after a partial run.
    ReadAllRows();
}

void TwinEditDaliGroups::SaveClick()
{
    const QString fileName = AskGroupFileName(this, TFileDialogKind::Save, QStringLiteral("Save DALI group file"));
    if (fileName.isEmpty())
        return;
    QStringList texts;
    for (int a = 0; a < Rows; ++a)
        texts << Row(a)->text(ColumnDesired);
    QString error;
    if (!SaveDaliGroupFile(fileName, texts, &error))
        ShowErrorBox(this, QStringLiteral("Could not write %1: %2").arg(fileName, error), LoadResString(SError));
}

void TwinEditDaliGroups::LoadClick()
{
    const QString fileName = AskGroupFileName(this, TFileDialogKind::Open, QStringLiteral("Open DALI group file"));
    if (fileName.isEmpty())
        return;
    QStringList texts;
    QString error;
    if (!LoadDaliGroupFile(fileName, &texts, &error)) {
        ShowErrorBox(this, QStringLiteral("Could not read %1: %2").arg(fileName, error), LoadResString(SError));
        return;
    }
    // value() gives an empty text past the end, so a file with fewer entries clears the desired
    // groups of the remaining rows. A failed load has returned above and left the list as it was.
    for (int a = 0; a < Rows; ++a)
        Row(a)->setText(ColumnDesired, texts.value(a));
}

void TwinEditDaliGroups::Button1Click() { OpenDaliHelpPage(HelpAddress); }

void TwinEditDaliGroups::SetButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {Change, Write, WriteAll, Copy, ClearAllDesired, Read, ReadAll, Save, Load})
        b->setEnabled(enabled);
}

// Runs the group test, one level per tick. The timer is stopped during the tick because
// ProcessPendingMessages could deliver the next one, and the dialog may be deactivated there too,
// hence the check of Active right after it.
void TwinEditDaliGroups::Timer1Timer()
{
    Timer1->stop();
    const int level = PulseLevel();
    ProcessPendingMessages();
    if (!Active)
        return;
    try {
        if (cbTest->isChecked()) {
            GroupTestActive = true;
            // Without a chosen item the index is negative, and the first group is used.
            const int g = std::max(rgTestGroup->ItemIndex(), 0);
            // On a change of group the broadcast goes out before the first level for the new
            // group.
            if (g != LastTestGroup) {
                Converter->WriteCommand(Broadcast, 0, 0, 0);
                LastTestGroup = g;
            }
            // Direct level frame to a group: the group sits in bits 9 to 12, the level in the low
            // byte. Group index 3 with level 200 gives 1536 + 32768 + 200 = 0x86C8.
            Converter->DirectCommand(uint16_t(g * 512 + 0x8000 + level), false, true);
            SetButtonsEnabled(false);
        } else {
            // Sent once, on the first tick after the test was switched off.
            if (GroupTestActive)
                Converter->WriteCommand(Broadcast, 0, 0, 0);
            GroupTestActive = false;
            SetButtonsEnabled(true);
        }
    } catch (...) {
        // The return leaves the timer stopped, so a lasting failure does not open a new error box
        // every 250 ms.
        Failed();
        return;
    }
    if (Active)
        Timer1->start();
}
