// The DALI gateway page on a recording host against the fake gateway with a simulated DALI line:
// the test bench's sends, free frames and pulse, the bus monitor and its log file, the test-mode
// lists, and the page's timers kept off the gateway while a command holds it.
#include <gtest/gtest.h>

#include "comm/Commflags.h"
#include "comm/Uipulse.h"
#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "dali/ui/Dalipage.h"
#include "dali/ui/Dalistatelist.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"
#include "platform/ui/Dialogs.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/DaliMonitorSource.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QAction>
#include <QTreeWidget>

#include <memory>

namespace {

using TFrames = std::vector<TDaliBus::TFrame>;
// Takes the value first so that the usual 16 bits can be left out, while the frame itself holds
// the bits first.
TDaliBus::TFrame F(uint32_t value, int bits = 16) { return {bits, value}; }

// The 15 milliseconds matter too: the pulse test gets its lamp level from them.
const QDateTime Now(QDate(2026, 3, 7), QTime(9, 5, 3, 15));
// The text of Now as the page's log lines begin with it; the two have to be changed together.
const QString Stamp = QStringLiteral("09:05:03 07.03.2026");

// Stands for the project node, which the page must not take for a gateway.
class TRootNode : public TConverterNode {
public:
    int Level() const override { return 0; }
};

// A lamp's node, below a gateway's lamp folder.
class TLampLevelNode : public TConverterNode {
public:
    int Level() const override { return 3; }
};

// The platform's unhandled-error box, as the shell shows it; the project node or a lamp node
// can be selected.
class THost : public TErrorBoxPageHost {
public:
    TTreeNode* SelectedNode() override
    {
        // The root wins if both flags are set, and with neither the base host's Node is returned.
        // The casts give the branches one common pointer type, which the conditional operator
        // needs.
        return RootSelected ? static_cast<TTreeNode*>(&Root) : LampSelected ? static_cast<TTreeNode*>(&Lamp) : &Node;
    }
    bool RootSelected = false;
    bool LampSelected = false;
    TRootNode Root;
    TLampLevelNode Lamp;
};


// Pixels of exactly the colour inside the rectangle of the list's viewport image.
int PixelsOf(const QImage& image, const QRect& rect, const QColor& colour)
{
    // Both bounds are included because QRect's right and bottom are the last pixels inside it. A
    // row can be wider than the viewport, so points outside the image are skipped. Only exact
    // matches count, which leaves out the blended edges of the letters.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.valid(x, y) && image.pixelColor(x, y).rgb() == colour.rgb())
                ++n;
    return n;
}

// A timer's tick as its event delivers it.
void Fire(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); }

// Gives the command's position in the table, which the tests use as the row of the command box, so
// the two must have the same order. An unknown name gives -1, which would leave the box without a
// choice.
int Index(const char* name)
{
    const auto table = DaliCommandTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (QLatin1String(table[i].name) == QLatin1String(name))
            return int(i);
    return -1;
}

// A DALI-2 gateway with its line and monitor record source, and the page showing it; a fixed
// local time, the trace in a fresh folder.
class DaliPage : public ::testing::Test {
protected:
    // Builds the line from the inside out: the fake unit with its bus and monitor source, then the
    // gateway node attached to it, then the page. The page comes last because Fill reads the
    // selected gateway.
    DaliPage()
        : Time([] { return Now; }), Bus(Gateway.Unit().AddBehaviour<TDaliBus>()),
          Source(Gateway.Unit().AddBehaviour<TDaliMonitorSource>()), Gateway2(127)
    {
        // The old working folder is kept for the destructor; from here on, files with relative
        // paths land in the temporary folder.
        Previous = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        // The unit gets the same type code 127 that Gateway2 was constructed with.
        Gateway.Unit().SetModelAddressingItself(127, 0x5000);
        Gateway.Attach(Gateway2);
        // Kept short because several tests silence the gateway and have to sit out the timeout.
        Gateway2.SetFrameTimeout(200);
        Bus.SetMonitor(&Source);
        Bus.ReplyNoDali2Devices();
        // This and UserActionActive are not members of the fixture and outlive it, so each test
        // puts them back to a known start.
        lastMonitorSequence = 0xFFFF;
        Host.Selected = &Gateway2;
        Page = std::make_unique<TDaliPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
        UserActionActive = false;
    }
    ~DaliPage() override
    {
        // The monitor holds a pointer to Gateway2 and keeps its port open, so it is stopped before
        // the page goes.
        Page->StopMonitor();
        Page.reset();
        UserActionActive = false;
        // Must come before the members are destroyed, as the temporary folder should no longer be
        // the working folder when Dir removes it.
        QDir::setCurrent(Previous);
    }
    QStringList Memo() const
    {
        const QString text = Page->LogDALI10->toPlainText();
        // Splitting an empty text would give a list with one empty string, so an empty log is
        // answered separately.
        return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
    }
    void ChooseRow(const char* name)
    {
        // The click comes first because the command box is enabled only under this option.
        Page->rbDALIExecCmd->click();
        Page->cmbDaliCommand->setCurrentIndex(Index(name));
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the signal
        // that presets the row's fields is sent by hand.
        emit Page->cmbDaliCommand->activated(Index(name));
    }

    // The order of the members counts: they are destroyed from the last to the first, so the page
    // goes before the host and the gateway it uses, and the folder goes last.
    QTemporaryDir Dir;
    QString Previous;
    TFakeClock Clock;
    TScopedLocalTime Time;
    TFakeGateway Gateway;
    // Refers to a behaviour added to Gateway's unit, so Gateway has to be declared, and thereby
    // built, before it.
    TDaliBus& Bus;
    TDaliMonitorSource& Source;
    TDaliConverter Gateway2;
    THost Host;
    std::unique_ptr<TDaliPage> Page;
};

} // namespace

// Each case picks an option, presses one button and compares everything that reached the line and
// the log. Button10 sends to the chosen lamp, Button11 to the group and Button12 to all lamps.
TEST_F(DaliPage, SendsFromTheThreeButtons)
{
    // The percentages are expected with a decimal point, so the test must not depend on the
    // machine's locale.
    QLocale::setDefault(QLocale::c());
    // The bus counts addresses from 0, so this gear is lamp 5 on the page; its status of 0 is the
    // answer expected from QUERY STATUS.
    Bus.AddGear(4).Status = 0;
    struct TCase {
        const char* Option;     // radio button
        const char* Level;      // entry text for the value option
        const char* Row;        // command row
        // A pointer to member, so that the static table can name a button before it is looked up
        // on this test's page.
        QPushButton* TDaliPage::*Button;
        TFrames Frames;
        QStringList Lines;      // newest first
    };
    // A lamp's address byte is its index shifted left by one, with bit 0 set for a command: index
    // 4 gives 0x08 for a level and 0x09 for a command. Group index 2 gives 0x80 + 4 = 0x84, and
    // all lamps are 0xFE or 0xFF. Level 128 of 254 is 50.39%. ACTIVATE belongs to device type 8,
    // so the frame 0xC108 that enables the type has to go out just before it.
    const TCase cases[] = {
        {"rbDALIBrightness128", "", "", &TDaliPage::Button11, {F(0x8480)},
         {":DALI group of lamps:3 to 50% brightness,DALI command 16 bits:0x8480"}},
        {"rbDALIBrightnessValue", "128", "", &TDaliPage::Button10, {F(0x0880)},
         {":DALI single lamp:5 to 50.39% brightness,DALI command 16 bits:0x0880"}},
        {"rbDALIBrightnessValue", "0", "", &TDaliPage::Button12, {F(0xFE00)},
         {":DALI all lamps:Set to 0.00% brightness,DALI command 16 bits:0xFE00"}},
        {"rbDALIBrightnessValue", "254", "", &TDaliPage::Button12, {F(0xFEFE)},
         {":DALI all lamps:Set to 100.00% brightness,DALI command 16 bits:0xFEFE"}},
        {"rbDALIExecCmd", "", "QUERY STATUS", &TDaliPage::Button10, {F(0x0990)},
         {":DALI single lamp:5:DALI answer is valid:8 bits 0x0000",
          ":DALI single lamp:5:Send command:90:QUERY STATUS[Answer],Answer:0,0x0000"}},
        {"rbDALIExecCmd", "", "ACTIVATE", &TDaliPage::Button12, {F(0xC108), F(0xFFE2)},
         {":DALI all lamps:Send command:E2:ACTIVATE[DT8]",
          ":DALI all lamps:Send command:C108:ENABLE DEVICE TYPE,DT=8,0x08"}},
        // A frame option: the send buttons send nothing.
        {"rbSendDALI8", "", "", &TDaliPage::Button10, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Option + std::string(c.Row));
        // Frames and log are emptied for each case, since both are compared as a whole.
        Bus.ClearFrames();
        Page->LogDALI10->clear();
        // The lists start at 1, so index 4 is lamp 5 and index 2 in the next line is group 3.
        Page->cmbDaliShortAdr->setCurrentIndex(4);
        Page->cmbDaliGroupAdr->setCurrentIndex(2);
        if (*c.Row)
            ChooseRow(c.Row);
        // Clicked after ChooseRow, which selects the command option itself, so that the case's own
        // option is the one in force.
        Page->findChild<QRadioButton*>(QLatin1String(c.Option))->click();
        Page->txtDaliBrightness->setText(QLatin1String(c.Level));
        (Page.get()->*c.Button)->click();
        EXPECT_EQ(Bus.Frames(), c.Frames);
        QStringList expected;
        for (const QString& line : c.Lines)
            expected << Stamp + line;
        EXPECT_EQ(Memo(), expected);
        // A send opens the port for itself and must leave it closed and the host free again.
        EXPECT_FALSE(Gateway2.IsOpen());
        EXPECT_FALSE(Host.Busy);
    }
    EXPECT_TRUE(Host.Lines.Lines.isEmpty()); // a successful send logs nothing
    // The default locale holds for the whole process and is put back for the tests that follow.
    QLocale::setDefault(QLocale::system());
}

// Each refused entry must give exactly one box and cause no request to the gateway, which shows
// that the entries are checked before the port is opened.
TEST_F(DaliPage, BadEntriesGetTheirBoxBeforeAnythingOpens)
{
    struct TCase {
        const char* Option;
        const char* Level;
        const char* Row;
        const char* Box;
        const char* Caption;
        // The register's check box and the field to fill. Both are null for the brightness rows,
        // which have only the level to enter.
        QCheckBox* TDaliPage::*Dtr;
        QLineEdit* TDaliPage::*Entry;
        const char* EntryText;
    };
    // The numbers lie just outside the limits or well beyond: 255 and -1 for a level of 0 to 254,
    // 256 and 0x1FF (511) for a byte. In the DTR= row the check box is named only so that the
    // block below runs; the value under test is in the 8-bit field.
    const TCase cases[] = {
        {"rbDALIBrightnessValue", "255", "", "Lamp brightness has to be between 0 and 254!", "Error", nullptr, nullptr, ""},
        {"rbDALIBrightnessValue", "-1", "", "Lamp brightness has to be between 0 and 254!", "Error", nullptr, nullptr, ""},
        {"rbDALIBrightnessValue", "", "", "Lamp brightness has to be between 0 and 254!", "Error", nullptr, nullptr, ""},
        {"rbDALIBrightnessValue", "abc", "", "Lamp brightness has to be between 0 and 254!", "Error", nullptr, nullptr, ""},
        {"rbDALIExecCmd", "", "OFF", "Need 0..255 or 0x00 to 0xFF for DTR register!", "DTR REGISTER ERROR",
         &TDaliPage::cbDALIuseDTR, &TDaliPage::eDALIuseDTR, "0x1FF"},
        {"rbDALIExecCmd", "", "OFF", "Need 0..255 or 0x00 to 0xFF for DTR1 register!", "DTR1 REGISTER ERROR",
         &TDaliPage::cbDALIuseDTR1, &TDaliPage::eDALIuseDTR1, "text"},
        {"rbDALIExecCmd", "", "OFF", "Need 0..255 or 0x00 to 0xFF for DTR2 register!", "DTR2 REGISTER ERROR",
         &TDaliPage::cbDALIuseDTR2, &TDaliPage::eDALIuseDTR2, "256"},
        {"rbDALIExecCmd", "", "DTR=", "Need 0..255 or 0x00 to 0xFF for 8 bit value!", "8 BIT VALUE ERROR",
         &TDaliPage::cbDALIuseDTR, &TDaliPage::eDALI8BitValue, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Caption) + c.Level);
        // New for each case, so that Boxes holds only the boxes of this press.
        TScriptedDialogs dialogs;
        Gateway.ClearRequests();
        if (*c.Row)
            ChooseRow(c.Row);
        Page->findChild<QRadioButton*>(QLatin1String(c.Option))->click();
        Page->txtDaliBrightness->setText(QLatin1String(c.Level));
        if (c.Dtr) {
            // Choosing a row can preset these ticks, and another ticked register could bring up a
            // different box than the one expected.
            Page->cbDALIuseDTR->setChecked(false);
            Page->cbDALIuseDTR1->setChecked(false);
            Page->cbDALIuseDTR2->setChecked(false);
            // The 8-bit value is checked without any register being ticked.
            if (c.Entry != &TDaliPage::eDALI8BitValue)
                (Page.get()->*c.Dtr)->setChecked(true);
            (Page.get()->*c.Entry)->setText(QLatin1String(c.EntryText));
        }
        Page->Button10->click();
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, QLatin1String(c.Box));
        EXPECT_EQ(dialogs.Boxes[0].Caption, QLatin1String(c.Caption));
        EXPECT_TRUE(Gateway.Requests().empty());
        EXPECT_TRUE(Memo().isEmpty());
        EXPECT_FALSE(Host.Busy);
    }
    // "Execute command" without a chosen row sends nothing and asks nothing.
    TScriptedDialogs dialogs;
    Page->rbDALIExecCmd->click();
    // An index of -1 means no row is chosen, although the option itself is on.
    Page->cmbDaliCommand->setCurrentIndex(-1);
    Page->Button12->click();
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_TRUE(Bus.Frames().empty());
}

// Goes through three things in turn: which fields each option enables, what a chosen command row
// presets, and how the address byte follows the short address. At the end Fill must put the
// choices back.
TEST_F(DaliPage, EnablingRuleRowPresetsAndTheAddressByte)
{
    struct TCase {
        const char* Option;
        bool Brightness, Command, Frame;
        int Bits; // after the click; 0: unchanged
    };
    // The options share one bit count field, and rbSendDALIN expects the same 28 as the row before
    // it, so look at that number before moving rows.
    const TCase cases[] = {
        {"rbDALIBrightness0", false, false, false, 0},   {"rbDALIBrightness254", false, false, false, 0},
        {"rbDALIBrightnessValue", true, false, false, 0}, {"rbDALIExecCmd", false, true, false, 0},
        {"rbSendDALI28", false, false, true, 28},        {"rbSendDALIN", false, false, true, 28},
        {"rbSendDALI24", false, false, true, 24},        {"rbSendDALI25", false, false, true, 25},
        {"rbSendDALI8", false, false, true, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Option);
        Page->findChild<QRadioButton*>(QLatin1String(c.Option))->click();
        EXPECT_EQ(Page->txtDaliBrightness->isEnabled(), c.Brightness);
        // A sample of the fields that belong to the command option; they are on or off together.
        for (QWidget* w : std::initializer_list<QWidget*>{Page->cmbDaliCommand, Page->cbDALIuseDTR2, Page->eDALIuseDTR,
                                                          Page->eDALIShortAddress, Page->eDALI8BitValue, Page->DALIResult})
            EXPECT_EQ(w->isEnabled(), c.Command) << w->objectName().toStdString();
        EXPECT_EQ(Page->eDALITxFrame->isEnabled(), c.Frame);
        EXPECT_EQ(Page->csDALIBits->isEnabled(), c.Frame);
        EXPECT_EQ(Page->cbDALIrepeat->isEnabled(), c.Frame);
        if (c.Bits) {
            EXPECT_EQ(Page->csDALIBits->value(), c.Bits);
        }
    }
    // This command reads the DTR, so its row ticks the use of that register. It takes no address
    // entry and gives no answer, hence the two disabled fields.
    ChooseRow("STORE THE DTR AS MAX LEVEL");
    EXPECT_TRUE(Page->cbDALIuseDTR->isChecked());
    EXPECT_FALSE(Page->cbDALIuseDTR1->isChecked());
    EXPECT_FALSE(Page->cbDALIuseDTR2->isChecked());
    EXPECT_FALSE(Page->eDALIShortAddress->isEnabled());
    EXPECT_FALSE(Page->DALIResult->isEnabled());
    // A query has an answer, so the result field comes on, and the tick preset by the row before
    // is taken back.
    ChooseRow("QUERY STATUS");
    EXPECT_TRUE(Page->DALIResult->isEnabled());
    EXPECT_FALSE(Page->cbDALIuseDTR->isChecked());
    // Clicking the option again enables the address field, which a chosen row may have turned off.
    Page->rbDALIExecCmd->click();
    EXPECT_TRUE(Page->eDALIShortAddress->isEnabled());

    // The byte is the address counted from 0, shifted left by one, with bit 0 set: 64 gives 63 * 2
    // + 1 = 127, which is 0x7F, and 1 gives 0x01.
    Page->eDALIShortAddress->setValue(64);
    EXPECT_EQ(Page->eDALI8BitValue->text(), "0x7F");
    Page->eDALIShortAddress->setValue(1);
    EXPECT_EQ(Page->eDALI8BitValue->text(), "0x01");
    Page->eDALI8BitValue->setText(QStringLiteral("0x33"));
    // A new bit count works the byte out again from the short address, which is still 1, and so
    // replaces the typed 0x33.
    Page->csDALIBits->setValue(12);
    EXPECT_EQ(Page->eDALI8BitValue->text(), "0x01");

    // Showing the page again resets the choices without presetting a row.
    Page->Fill();
    // The fields were changed above, so these values can only come from Fill.
    EXPECT_TRUE(Page->rbDALIBrightness0->isChecked());
    EXPECT_FALSE(Page->cmbDaliCommand->isEnabled());
    EXPECT_EQ(Page->cmbDaliCommand->currentIndex(), 0);
    EXPECT_EQ(Page->txtDaliBrightness->text(), "254");
}

// Checks the words written to the gateway's register for frames of a free length, not the frames
// on the line. The refused entry at the end must bring its box.
TEST_F(DaliPage, FreeFrames)
{
    struct TCase {
        const char* Option;
        // 0 leaves the count that the option has set.
        int Bits;
        bool Repeat;
        const char* Text;
        // The frame goes low word first: 0x1FFFFFF becomes 0xFFFF, 0x01FF. The bit count stands in
        // the fifth word for a single send and in the sixth for a repeated one, with the other at
        // 0. Bits above the count are cut off, so 0x1FF sent with 8 bits becomes 0x00FF.
        std::vector<uint16_t> Words; // empty: nothing sent
        const char* Line;
    };
    const TCase cases[] = {
        {"rbSendDALI8", 0, false, "0x1FF", {0x00FF, 0, 0, 0, 8, 0}, ":DALI send 8 bit DALI frame:0x000000FF"},
        {"rbSendDALIN", 32, false, "0xFFFFFFFF", {0xFFFF, 0xFFFF, 0, 0, 32, 0}, ":DALI send 32 bit DALI frame:0xFFFFFFFF"},
        {"rbSendDALI25", 0, true, "0x1FFFFFF", {0xFFFF, 0x01FF, 0, 0, 0, 25}, ":DALI send 25 bit DALI frame:0x01FFFFFF"},
        {"rbDALIBrightness0", 0, false, "0x10", {}, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        Page->LogDALI10->clear();
        // Only the writes of this press may be compared.
        Gateway.Unit().ClearWrites();
        Page->findChild<QRadioButton*>(QLatin1String(c.Option))->click();
        if (c.Bits)
            Page->csDALIBits->setValue(c.Bits);
        Page->cbDALIrepeat->setChecked(c.Repeat);
        Page->eDALITxFrame->setText(QLatin1String(c.Text));
        Page->Button41->click();
        std::vector<TFakeDevice::TWrite> expected;
        if (!c.Words.empty())
            expected.push_back({DaliNBitRegister, c.Words});
        std::vector<TFakeDevice::TWrite> writes;
        // Writes to other registers are left out, as the test is only about the frame itself.
        for (const auto& w : Gateway.Unit().Writes())
            if (w.Address == DaliNBitRegister)
                writes.push_back(w);
        EXPECT_EQ(writes, expected);
        EXPECT_EQ(Memo(), c.Line ? QStringList{Stamp + QLatin1String(c.Line)} : QStringList{});
        EXPECT_FALSE(Gateway2.IsOpen());
    }
    TScriptedDialogs dialogs;
    Page->rbSendDALI8->click();
    Page->eDALITxFrame->setText(QStringLiteral("frame"));
    // A text that is not a number brings the box, whereas 0x1FF with 8 bits was cut without
    // asking.
    Page->Button41->click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Need valid value to trans mit DALI frame!");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "VALUE ERROR");
}

// Calls the tick's handler directly, so the outcome does not depend on real time. The last part
// goes through the timer's signal instead, so that the error takes the way it takes in the running
// program.
TEST_F(DaliPage, PulseTicks)
{
    Page->cmbDaliShortAdr->setCurrentIndex(4);
    // A click and not setChecked, since the click's handler is what starts the timer.
    Page->cbDALIPulseSA->click();
    EXPECT_TRUE(Page->DALIPulseTimer->isActive());
    // The two ticks give the level frame twice but the frame that turns all lamps off only once,
    // at the start.
    Page->DALIPulseTimerTimer();
    Page->DALIPulseTimerTimer();
    EXPECT_TRUE(Page->DALIPulseTimer->isActive());
    // ms 15 of the fixed time: level 252.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xFE00), F(0x08FC), F(0x08FC)}));
    EXPECT_FALSE(Gateway2.IsOpen());
    // The group box takes over and clears the lamp box.
    Page->cbDALIPulseGA->click();
    EXPECT_FALSE(Page->cbDALIPulseSA->isChecked());
    // The second click clears the group box, so no pulse is chosen any more. The next tick turns
    // all lamps off, stops the timer and sets the last index back to -1.
    Page->cbDALIPulseGA->click();
    Bus.ClearFrames();
    Page->DALIPulseTimerTimer();
    EXPECT_EQ(Bus.Frames(), TFrames{F(0xFE00)});
    EXPECT_FALSE(Page->DALIPulseTimer->isActive());
    EXPECT_EQ(Page->DaliPulseLastIndex, -1);

    // A tick that cannot reach the gateway leaves the port closed and the pulse stopped.
    Page->cbDALIPulseSA->click();
    // From here on the gateway gives no answer, so the tick fails with an error.
    Gateway.Unit().SetSilent(true);
    TScriptedDialogs dialogs;
    Fire(Page->DALIPulseTimer);
    // One box only: the pulse has to stop on the error, or each later tick would bring another.
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_FALSE(Gateway2.IsOpen());
    EXPECT_FALSE(Page->DALIPulseTimer->isActive());
}

// Follows the monitor through its life: the first tick starts it, later ticks fetch records, and
// StopMonitor undoes the start. Saving and clearing the list are tried while it runs.
TEST_F(DaliPage, MonitorStartsPollsStopsAndSaves)
{
    Page->cbDALIMonitor->setChecked(true);
    // This tick finds the box ticked and starts the monitor. The timer goes from 1000 to 100
    // milliseconds so that records are fetched often enough.
    Page->DALIMonitorTimerTimer();
    EXPECT_EQ(Page->MonitorState, 100);
    EXPECT_EQ(Page->MonitorConverter, &Gateway2);
    EXPECT_TRUE(Gateway2.monitorActive);
    EXPECT_EQ(Page->DALIMonitorTimer->interval(), 100);
    // Two records wait at the source, and one tick must fetch both.
    Source.Push(1, 16, 0xFE00, 10);
    Source.Push(1, 16, 0xFEFE, 20);
    Page->DALIMonitorTimerTimer();
    EXPECT_EQ(Page->MonitorList->Count(), 2);
    // Unlike a send, the monitor keeps the port open between its ticks.
    EXPECT_TRUE(Gateway2.IsOpen());

    // Saved byte for byte; an unwritable path gets its box and no file.
    {
        TScriptedDialogs dialogs;
        const QString path = Dir.filePath(QStringLiteral("monitor.txt"));
        dialogs.ChooseFile(path);
        Page->Button35->click();
        QFile file(path);
        // Opened without the text flag, so that the carriage returns stay in the data and can be
        // checked.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The header, two records and the empty piece behind the last line feed make four.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], "\"TYPE\";\"DATA\";\"ADDRESS\";\"DESCRIPTION\";\"TIMESTAMP\";\"GAP\"\r");
        EXPECT_TRUE(lines[1].endsWith("\r"));
        EXPECT_EQ(lines[3], "");
        // The folder "none" does not exist, so the file cannot be created.
        const QString bad = Dir.filePath(QStringLiteral("none/monitor.txt"));
        dialogs.ChooseFile(bad);
        Page->Button35->click();
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("Cannot save to file ") + bad);
        EXPECT_EQ(dialogs.Boxes[0].Caption, "SAVE ERRROR");
    }

    Page->Button34->click();
    EXPECT_EQ(Page->MonitorList->Count(), 0);
    // Stopping lets go of the gateway but leaves the timer running at its slow pace, so that a
    // later tick can start the monitor again.
    Page->StopMonitor();
    EXPECT_EQ(Page->MonitorState, 0);
    EXPECT_EQ(Page->MonitorConverter, nullptr);
    EXPECT_FALSE(Gateway2.monitorActive);
    EXPECT_FALSE(Gateway2.IsOpen());
    EXPECT_EQ(Page->DALIMonitorTimer->interval(), 1000);
    EXPECT_TRUE(Page->DALIMonitorTimer->isActive());
}

TEST_F(DaliPage, MonitorWithoutAGatewayWaitsForTheNextCheck)
{
    struct TCase {
        bool Root;
        bool Silent;
    };
    // The first case selects the project node, the second a gateway that does not answer. Both
    // must end in the same state.
    for (const TCase c : {TCase{true, false}, TCase{false, true}}) {
        SCOPED_TRACE(c.Root);
        Host.RootSelected = c.Root;
        Gateway.Unit().SetSilent(c.Silent);
        Page->cbDALIMonitor->setChecked(true);
        Page->DALIMonitorTimerTimer();
        // The state is the same 100 as for a running monitor, but without a converter. This is why
        // later ticks do not try again.
        EXPECT_EQ(Page->MonitorState, 100);
        EXPECT_EQ(Page->MonitorConverter, nullptr);
        EXPECT_FALSE(Gateway2.IsOpen());
        // Selecting the gateway now does not start it.
        Host.RootSelected = false;
        Gateway.Unit().SetSilent(false);
        Page->DALIMonitorTimerTimer();
        EXPECT_EQ(Page->MonitorConverter, nullptr);
        EXPECT_TRUE(Page->cbDALIMonitor->isChecked());
        // Takes the state back to 0, without which the second case would not try to start at all.
        Page->StopMonitor();
        EXPECT_EQ(Page->MonitorState, 0);
    }
}

// ShowDali2DeviceState reads for the tab in front only, so the test changes the tab before each
// read. It also checks what stays on screen when the read fails or may not take place.
TEST_F(DaliPage, TestModeFillsTheActiveTabAndKeepsRowsOnAShortRead)
{
    // All 64 lamps start with the values that show as "no ballast"; only the first then gets a
    // level and a status of its own, which shows as "Error".
    std::vector<uint16_t> levels(64, 0xFFFF), states(64, 0x0080);
    levels[0] = 5000;
    states[0] = 0x15;
    Gateway.Unit().SetRegisters(DaliLampLevelRegister, levels);
    Gateway.Unit().SetRegisters(DaliLampStatusRegister, states);
    Gateway.Unit().SetRegister(DaliInstanceRegister + 100 + 2, 0x1A4B);
    Gateway2.SetD20DeviceCfg(1, -1);

    // Must come before the read, as the tab in front decides which list is filled.
    Page->PageDALITest->setCurrentWidget(Page->TabDALILampStatus);
    Page->ShowDali2DeviceState();
    ASSERT_EQ(Page->DaliLampStateList->topLevelItemCount(), 64);
    QTreeWidgetItem* first = Page->DaliLampStateList->topLevelItem(0);
    EXPECT_EQ(first->text(0), "1");
    EXPECT_EQ(first->text(1), "Error");
    EXPECT_EQ(first->text(10), "3x,4x40101,I:40100 3x,4x40201,I:40200");
    EXPECT_EQ(Page->DaliLampStateList->topLevelItem(1)->text(1), "no ballast");
    EXPECT_FALSE(Gateway2.IsOpen());

    // A gateway that stops answering: the status says so and the rows stay.
    QStringList status;
    // The read reports its failure through the status callback, not by a box. Only messages with
    // progress 1000 are kept.
    Gateway2.OnStatus = [&](TBaseConverter*, const QString& text, int progress) {
        if (progress == 1000)
            status << text;
    };
    Gateway.Unit().SetSilent(true);
    Page->ShowDali2DeviceState();
    EXPECT_TRUE(status.contains(QStringLiteral("Error in communication with DALI gateway")));
    // The old rows are still there, so the list is not emptied before a read has succeeded.
    EXPECT_EQ(Page->DaliLampStateList->topLevelItemCount(), 64);
    EXPECT_EQ(Page->DaliLampStateList->topLevelItem(0)->text(1), "Error");
    EXPECT_FALSE(Gateway2.IsOpen());
    Gateway.Unit().SetSilent(false);

    Page->PageDALITest->setCurrentWidget(Page->TabDALI20AFStatus);
    Page->ShowDali2DeviceState();
    ASSERT_EQ(Page->lvD20Instances->topLevelItemCount(), 8);
    // The word set above shows up in row 2, the third of the eight instances.
    EXPECT_EQ(Page->lvD20Instances->topLevelItem(2)->text(1), "0x1A4B - BTN:LP:1,DP:5,SP:1,LONG START,SHORT,PRESSED");
    EXPECT_EQ(Page->lvD20Instances->topLevelItem(0)->text(6), "N/A");

    // With the action flag raised nothing is read and the flag stays.
    Gateway.ClearRequests();
    // Stands for a command in progress. The page must neither read nor lower a flag that it has
    // not raised itself.
    UserActionActive = true;
    Page->ShowDali2DeviceState();
    EXPECT_TRUE(Gateway.Requests().empty());
    EXPECT_TRUE(UserActionActive);
}

TEST_F(DaliPage, TimersKeepOffTheGatewayWhileACommandHoldsIt)
{
    Page->cbDALIMonitor->setChecked(true);
    Page->cmbDaliShortAdr->setCurrentIndex(1);
    // Ticked without a click. The timers are fired by hand below, from within the command.
    Page->cbDALIPulseSA->setChecked(true);
    Page->PageDALITest->setCurrentWidget(Page->TabDALILampStatus);
    // The box of a refused entry runs a message loop in the middle of the command: every timer
    // fires there.
    size_t requestsDuringBox = 0;
    // The hook runs while the command waits for its box. It tries both timers and the refresh,
    // counts the requests they cause and then answers Ok so that the command can end.
    const auto previous = SetMessageBoxHook([&](QWidget*, const TMessageBoxRequest&) {
        // Emptied first, so that the count covers only what the timers and the refresh send.
        Gateway.ClearRequests();
        Fire(Page->DALIMonitorTimer);
        Fire(Page->DALIPulseTimer);
        Page->RefreshValues(Gateway2);
        requestsDuringBox = Gateway.Requests().size();
        return TMsgResult::Ok;
    });
    ChooseRow("OFF");
    Page->cbDALIuseDTR->setChecked(true);
    // 300 does not fit into a byte, which brings up the box in the middle of the command.
    Page->eDALIuseDTR->setText(QStringLiteral("300"));
    Page->Button10->click();
    // The hook refers to variables of this test, so it must be gone before they are.
    SetMessageBoxHook(previous);
    EXPECT_EQ(requestsDuringBox, 0u);
    // Still 0: the monitor's tick did not even begin the start while the command was running.
    EXPECT_EQ(Page->MonitorState, 0);
    EXPECT_EQ(Page->DaliLampStateList->topLevelItemCount(), 0);
    // The command lowers the flag even when it ends early on a refused entry.
    EXPECT_FALSE(UserActionActive);
}

TEST_F(DaliPage, TheShowSetsTheModbusCombosOfEachGateway)
{
    struct TCase {
        int TypeCode;
        uint8_t Address;
        uint32_t Baud;
        uint8_t Parity, Stops;
        const char* BaudItem;
        int ParityIndex, StopIndex;
    };
    // Values without an entry fall back to the first one: speed 12345 gives 300, parity 3 and stop
    // bits 2 give index 0.
    const TCase cases[] = {
        {2, 12, 38400, 2, 1, "38400", 2, 1},     // an older gateway
        {3, 1, 12345, 1, 0, "300", 1, 0},        // a speed not in the list: the first item
        {127, 247, 9600, 3, 2, "9600", 0, 0},    // parity and stop bits out of range
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        TDaliConverter gateway(int16_t(c.TypeCode));
        gateway.modbus_adr = c.Address;
        gateway.modbus_br = c.Baud;
        gateway.modbus_pa = c.Parity;
        gateway.modbus_st = c.Stops;
        Host.Selected = &gateway;
        Page->Fill();
        // The list starts at address 1, so address 12 is at index 11 and 247 at index 246.
        EXPECT_EQ(Page->ModbusCombo(TModbusKind::Adr)->currentIndex(), c.Address - 1);
        EXPECT_EQ(Page->ModbusCombo(TModbusKind::Br)->currentText(), c.BaudItem);
        EXPECT_EQ(Page->ModbusCombo(TModbusKind::Pa)->currentIndex(), c.ParityIndex);
        EXPECT_EQ(Page->ModbusCombo(TModbusKind::St)->currentIndex(), c.StopIndex);
    }
    // The gateways of the loop no longer exist, so the host must point to a living one before the
    // page is used again or taken down.
    Host.Selected = &Gateway2;
}

// ESC released when the status shows the text: a run over the line stops there.
struct TEscAt {
    // The text is captured by value because the hook is called long after the constructor has
    // returned. The match is on the beginning of the status only, as more text may follow.
    explicit TEscAt(const QString& text)
    {
        UiPulse().ShowStatus = [text](const QString& shown, int) {
            if (shown.startsWith(text))
                AbortRequested = true;
        };
    }
    ~TEscAt()
    {
        // Puts back both the hook and the abort flag; a flag left raised would stop the next run
        // at once.
        UiPulse() = {};
        AbortRequested = false;
    }
};

TEST_F(DaliPage, LampStateQueryFillsTheListAndSelectsTheTestAddress)
{
    // Works on the fake clock, so the run does not spend real time waiting for answers.
    Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
    // These are lamps 1, 2 and 4 on the page. Address 2 is left out, so the list must have a gap
    // and no empty row.
    for (uint8_t a : {0, 1, 3})
        Bus.AddGear(a).Status = 0x04;
    // Puts address 3 into the project, which is why row "4" is the only one expected with a check
    // mark.
    Gateway2.lamps->Add(nullptr, 3);
    // Starts from another tab and with an old row, to show that the query brings its own tab to
    // the front and empties the list.
    Page->PageDALITest->setCurrentWidget(Page->TabDALITestBench);
    new QTreeWidgetItem(Page->DaliLampStateList, QStringList{"old"});
    {
        // The blank at the end belongs to the match: without it the text would also fit addresses
        // 50 to 59. Stopping at 5 leaves time for 1 to 4 to be read.
        TEscAt esc(QStringLiteral("Quering state of Dali lamp with address 5 "));
        Page->actDaliLampStateQuery->trigger();
    }

    EXPECT_EQ(Page->PageDALITest->currentWidget(), Page->TabDALILampStatus);
    QTreeWidget* list = Page->DaliLampStateList;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const std::pair<const char*, Qt::CheckState> rows[] = {{"1", Qt::Unchecked}, {"2", Qt::Unchecked}, {"4", Qt::Checked}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->topLevelItem(i)->text(0), rows[i].first);
        EXPECT_EQ(list->topLevelItem(i)->checkState(0), rows[i].second);
        // The mark tells whether the lamp is in the project and is not meant to be changed by the
        // user.
        EXPECT_FALSE(list->topLevelItem(i)->flags() & Qt::ItemIsUserCheckable);
    }
    EXPECT_EQ(list->topLevelItem(0)->text(1), "OK");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "On");
    EXPECT_EQ(list->columnCount(), 12);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(Host.Lines.Lines, (QStringList{"DALI lamp state query", "Read lamp state from short address: 1",
                                             "Read lamp state from short address: 2",
                                             "Read lamp state from short address: 4", "Aborted query at address 5"}));
    EXPECT_FALSE(Gateway2.IsOpen());
    EXPECT_FALSE(Host.Busy);
    EXPECT_FALSE(UserActionActive);
    EXPECT_TRUE(Host.Errors.isEmpty());

    // Rows drawn bold, green for the project's lamp and blue for the others.
    Page->resize(1200, 900);
    Page->show();
    // A selected row is drawn with other colours, which would upset the count of pixels.
    list->clearSelection();
    // The viewport is grabbed and not the list, because visualItemRect counts from the viewport's
    // corner.
    const QImage image = list->viewport()->grab().toImage();
    const QRect project = list->visualItemRect(list->topLevelItem(2));
    const QRect other = list->visualItemRect(list->topLevelItem(0));
    // Each row must contain its own colour and nothing of the other one.
    EXPECT_GT(PixelsOf(image, project, DaliStateRowChecked), 0);
    EXPECT_EQ(PixelsOf(image, project, DaliStateRowUnchecked), 0);
    EXPECT_GT(PixelsOf(image, other, DaliStateRowUnchecked), 0);
    EXPECT_EQ(PixelsOf(image, other, DaliStateRowChecked), 0);

    // A selected row addresses the test bench; several rows can be selected.
    list->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(Page->cmbDaliShortAdr->currentText(), "4");
    // Adds to the selection and does not replace it; the test bench then shows the row just added.
    list->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(Page->cmbDaliShortAdr->currentText(), "2");
    EXPECT_EQ(list->selectedItems().size(), 2);
    // "Device 9" is not a lamp number, so selecting it leaves the address box without a choice.
    auto* stray = new QTreeWidgetItem(Page->lvD20Instances, QStringList{"Device 9"});
    stray->setSelected(true);
    EXPECT_EQ(Page->cmbDaliShortAdr->currentIndex(), -1);
}

TEST_F(DaliPage, LampStateQueryAndSearchOnlyOnTheGatewayOrAFolder)
{
    Bus.AddGear(3);
    // Runs once with the project node and once with a lamp node. Neither command may send
    // anything, but both still log their heading and show the lamp tab.
    for (const bool root : {true, false}) {
        Host.RootSelected = root;
        Host.LampSelected = !root;
        Gateway.ClearRequests();
        Page->actDaliLampStateQuery->trigger();
        Page->actDaliLampSearch->trigger();
        EXPECT_TRUE(Gateway.Requests().empty());
        EXPECT_EQ(Page->PageDALITest->currentWidget(), Page->TabDALILampStatus);
    }
    EXPECT_EQ(Host.Lines.Lines, (QStringList{"DALI lamp state query", "dali lamp search", "DALI lamp state query",
                                             "dali lamp search"}));
    EXPECT_EQ(Gateway2.lamps->Count(), 0);
}

TEST_F(DaliPage, LampSearchTakesInANewLampAndAFailureShowsItsBox)
{
    Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
    // Short address 2 is lamp 3 in the log. The limit of 180 has to arrive in the project as the
    // new lamp's max_value.
    Bus.AddGear(2).MaxLevel = 180;
    {
        // Ends the search after lamps 1 to 3, which is enough to find the one gear.
        TEscAt esc(QStringLiteral("Searching for Dali lamp with address 4 "));
        Page->actDaliLampSearch->trigger();
    }
    ASSERT_EQ(Gateway2.lamps->Count(), 1);
    EXPECT_EQ(Gateway2.lamps->GetLamp(0)->short_address, 2);
    EXPECT_EQ(Gateway2.lamps->GetLamp(0)->max_value, 180);
    EXPECT_TRUE(Host.Lines.Lines.contains("Found lamp with short address: 3"));
    EXPECT_FALSE(Gateway2.IsOpen());

    // A gateway that does not answer: the "Error" box, the error logged, the port closed.
    Gateway.Unit().SetSilent(true);
    // A shorter timeout still, as this search is bound to fail.
    Gateway2.SetFrameTimeout(50);
    TScriptedDialogs boxes;
    boxes.Answer(TMsgResult::Ok);
    Page->actDaliLampSearch->trigger();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
    EXPECT_TRUE(Host.Lines.Lines.last().startsWith("ERROR: "));
    EXPECT_FALSE(Gateway2.IsOpen());
    EXPECT_FALSE(Host.Busy);
    // The lamp found by the first search stays although the second one failed.
    EXPECT_EQ(Gateway2.lamps->Count(), 1);
}

// Does without the fixture, since the fixture builds its page before the test could switch the
// edition.
TEST(DaliPageOlder, HasTheLampListAndItsTestPanelOnly)
{
    // Has to stand before the page, whose constructor decides by the edition which controls to
    // create.
    TScopedEdition older(Edition2020());
    TRecordingPageHost host;
    TDaliPage page(host, nullptr);
    // Neither the test bench's tabs (monitor, pulse, DALI-2 settings and states) nor a timer
    // of theirs, nor the DALI-2 device commands.
    EXPECT_EQ(page.findChild<QTabWidget*>(), nullptr);
    EXPECT_EQ(page.findChild<QTimer*>(), nullptr);
    for (const char* name : {"PageDALITest", "cbDALIMonitor", "cbDALIPulseSA", "grpDALIAutoFunctions",
                             "gD20DeviceConfig", "cbD20DeviceType1", "eDALI10AFPollingPause", "LogDALI10",
                             "actDaliLampInit24New", "actDALI20SearchDevices", "actDaliDeviceStateQuery"})
        EXPECT_EQ(page.findChild<QObject*>(name), nullptr) << name;
    QStringList commands;
    for (QAction* action : page.DaliConverterToolBar->actions())
        commands << action->text();
    EXPECT_EQ(commands, (QStringList{"I&nitialize lamps", "&Search lamps", "&Query lamp states", "&Reorder Lamps",
                                     "&Edit Groups"}));
    ASSERT_TRUE(page.DaliLampStateList);
    ASSERT_TRUE(page.OlderTestPanel);
    // Stopping the monitor, as the shell does on every project change, finds none to stop.
    page.StopMonitor();
    page.Fill();
    // Stopping and filling must not touch the controls that this edition lacks.
    EXPECT_TRUE(host.Errors.isEmpty());
}

TEST_F(DaliPage, Screenshots)
{
    // Takes pictures only if this variable names a folder; an ordinary run skips the test.
    const QByteArray folder = qgetenv("DALI_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    Gateway.Unit().SetRegisters(DaliLampLevelRegister, std::vector<uint16_t>(64, 5000));
    Gateway.Unit().SetRegisters(DaliLampStatusRegister, std::vector<uint16_t>(64, 0x15));
    Page->resize(1200, 900);
    Page->show();
    for (int i = 0; i < Page->PageDALITest->count(); ++i) {
        Page->PageDALITest->setCurrentIndex(i);
        // Only these two tabs show values read from the gateway, so they are filled before the
        // picture is taken.
        if (Page->PageDALITest->currentWidget() == Page->TabDALILampStatus
            || Page->PageDALITest->currentWidget() == Page->TabDALI20AFStatus)
            Page->ShowDali2DeviceState();
        // Each picture gets the object name of its tab, so the names must differ or one file would
        // replace another.
        Page->grab().save(QString::fromLocal8Bit(folder) + "/" + Page->PageDALITest->currentWidget()->objectName() + ".png");
    }
}
