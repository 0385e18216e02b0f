// The lamp commissioning dialog on the simulated line: runs in random-address and physical
// selection mode, manual and automatic, its start frames, the programming check, and the ways a
// run ends (no lamp left, programming failed, Stop, closing, a lost gateway, no address left).
#include "Dalicommissioning.h"

#include "dali/ui/Initdalilamps.h"
#include "platform/ui/Radiogroup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace dalitest;

namespace {

// Stands for the window title and for the caption of the message boxes, so the tests hold the two
// to the same wording.
const QString Caption = QStringLiteral("Initialise new Dali lamps");
const QString NoLampBox = QStringLiteral("No random address found!\nSearch terminated!");

// The default type code 128 hangs found lamps below the first child of the gateway's node. The
// tests change the simulated gear and the dialog's controls first, then drive the run, and last
// compare frames, trace, boxes and the converter's lamp list.
class InitDaliLamps : public TCommissioningDialogFixture<TwinInitDaliLamp> {
protected:
    explicit InitDaliLamps(int typeCode = 128) : TCommissioningDialogFixture(typeCode) {}

    // The short address 255 means that the gear has none yet. Fixing the value its next RANDOMISE
    // yields makes the order in which the search finds several lamps predictable.
    TDaliBus::TGear& NewGear(uint32_t random, uint8_t shortAddress = 255)
    {
        auto& gear = Bus.AddGear(shortAddress);
        gear.NextRandom = {random};
        return gear;
    }
    // Splitting an empty string in Qt gives a list with one empty entry, so an empty log is turned
    // into an empty list here.
    QStringList Memo() const
    {
        const QString text = Dialog.Log->toPlainText();
        return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
    }
    // Comparing this whole list with the expected one also proves the number and order of the
    // boxes, so an unexpected extra box fails the test.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const auto& box : Dialogs.Boxes)
            texts << box.Text;
        return texts;
    }
};

// Type code 2 is the variant without the intermediate node: its lamps are children of the
// gateway's own node.
class InitDaliLampsOlder : public InitDaliLamps {
protected:
    InitDaliLampsOlder() : InitDaliLamps(2) {}
};

} // namespace

TEST_F(InitDaliLamps, EmptyLineEndsTheRunWithItsBox)
{
    EXPECT_EQ(Dialog.windowTitle(), Caption);
    EXPECT_EQ(Dialog.labStatus->text(), QStringLiteral("Ready..."));
    Dialog.btnStart->click();
    // These three hold straight after the click, before a timer step: the run has begun, the line
    // is open and the user action flag is raised. The end of the run must take back all three.
    EXPECT_TRUE(Dialog.Running());
    EXPECT_TRUE(Converter.IsOpen());
    EXPECT_TRUE(UserActionActive);
    Run();
    EXPECT_FALSE(Dialog.Running());
    ASSERT_EQ(BoxTexts(), QStringList{NoLampBox});
    EXPECT_EQ(Dialogs.Boxes[0].Caption, Caption);
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Information);
    EXPECT_FALSE(Converter.IsOpen());
    EXPECT_FALSE(UserActionActive);
    EXPECT_TRUE(Dialog.btnStart->isEnabled());
    EXPECT_FALSE(Dialog.btnStop->isEnabled());
    EXPECT_EQ(Dialog.labStatus->text(), QStringLiteral("Stopped Search!"));
    // Quiescence on, TERMINATE, half level, the gear without address initialised, randomised,
    // one COMPARE; at the end TERMINATE, RECALL MIN LEVEL and quiescence off.
    EXPECT_EQ(Count(0xFFFE1D, 24), 2);
    // 0xFE addresses all gear with a direct level and 0x7F is 127, half of the highest level 254,
    // which the trace calls 50%.
    EXPECT_EQ(Count(0xFE7F), 1);
    // DALI accepts INITIALISE and RANDOMISE only when the frame arrives twice in quick succession,
    // so a count of 2 is one command. COMPARE is a query and goes out once; its silence is enough
    // to end the search here.
    EXPECT_EQ(Count(0xA5FF), 2);
    EXPECT_EQ(Count(0xA700), 2);
    EXPECT_EQ(Count(0xA900), 1);
    const TFrames frames = Bus.Frames();
    // Without this guard the subtraction below would step in front of the first frame when fewer
    // than four were sent.
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(TFrames(frames.end() - 4, frames.end()),
              (TFrames{F(0xA100), F(0xFF06), F(0xFFFE1E, 24), F(0xFFFE1E, 24)}));
    const QStringList trace = TraceTexts();
    // The lines are looked up one by one, so their order and other lines in between don't matter.
    for (const char* line : {"FormShow:InitDALI...", "btnStart:DALI open", "DALI:0xA100:TERMINATE", "DALI:0xFE7F:LAMPS 50%",
                             "DALI:0xA700:RANDOMIZE:100ms", "Searching for random address...", "No new lamp on DALI bus",
                             "FindRandomAdr finished with -1", "Search finished!", "isTerminate", "StopSearch:DALI close"})
        EXPECT_TRUE(trace.contains(QLatin1String(line))) << line;
    EXPECT_EQ(Converter.lamps->Count(), 0);
}

TEST_F(InitDaliLamps, ThreeLampsInAutoModeGetTheFirstFreeAddressesAndNames)
{
    // The gear is added out of order on purpose, and the maximum levels follow the order of the
    // random addresses. 0x30 is lowest and carries 200, 0x5000 carries 201 and 0x700000 carries
    // 202, so a level read from the wrong lamp shows up.
    NewGear(0x5000).MaxLevel = 201;
    NewGear(0x30).MaxLevel = 200;
    NewGear(0x700000).MaxLevel = 202;
    Dialog.cbAuto->setChecked(true);
    Dialog.btnStart->click();
    Run();
    ASSERT_FALSE(Dialog.Running());
    EXPECT_EQ(BoxTexts(), QStringList{NoLampBox});
    ASSERT_EQ(Converter.lamps->Count(), 3);
    // The lowest random address is found first.
    const uint8_t expectedGearAddress[] = {1, 0, 2};
    // The second gear has the lowest random address, 0x30, and gets short address 0; the first,
    // with 0x5000, gets 1; the third gets 2.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Bus.Gear(i).ShortAddress, expectedGearAddress[i]);
    // Lamps enter the list as they are found and take the lowest free address, so index and short
    // address agree. Names count from 1: address 0 is "Lamp 1".
    for (int i = 0; i < 3; ++i) {
        const TDaliLamp* lamp = Converter.lamps->GetLamp(i);
        EXPECT_EQ(lamp->short_address, i);
        EXPECT_EQ(lamp->caption, QStringLiteral("Lamp %1").arg(i + 1));
        EXPECT_EQ(lamp->GetTreeNode()->Text(), lamp->caption);
        EXPECT_EQ(lamp->GetTreeNode()->Parent(), Node()->Item(0));
        EXPECT_EQ(lamp->max_value, 200 + int(i == 0 ? 0 : i == 1 ? 1 : 2));
        // A command to one lamp carries the address times two plus one in the high byte, and
        // command 0 is OFF. For address 2 that gives 0x0500.
        EXPECT_EQ(Count(uint32_t((2 * i + 1) << 8)), 1); // OFF after the read
    }
    // The memo has the newest entry on top and shows addresses counted from 1, while the log lines
    // below run oldest first and give the address as it is on the bus, from 0.
    EXPECT_EQ(Memo(), (QStringList{Stamp + ":Found short address 3 with name Lamp 3",
                                   Stamp + ":Found short address 2 with name Lamp 2",
                                   Stamp + ":Found short address 1 with name Lamp 1"}));
    EXPECT_EQ(Log.Lines, (QStringList{"Added Lamp with short address: 0", "Added Lamp with short address: 1",
                                      "Added Lamp with short address: 2"}));
    // Found lamps are withdrawn, not randomised again.
    EXPECT_EQ(Count(0xA700), 2);
    // One WITHDRAW for each lamp takes it out of the comparison, so the next search finds the next
    // higher random address. The two RANDOMISE frames above are the single command of the start.
    EXPECT_EQ(Count(0xAB00), 3);
    EXPECT_EQ(Count(0xB77F), 0); // no temporary address in auto mode
}

TEST_F(InitDaliLampsOlder, LampsGoBelowTheGatewayItself)
{
    NewGear(0x77);
    Dialog.cbAuto->setChecked(true);
    Dialog.btnStart->click();
    Run();
    ASSERT_EQ(Converter.lamps->Count(), 1);
    // With type code 128 the parent would be the first child of this node.
    EXPECT_EQ(Converter.lamps->GetLamp(0)->GetTreeNode()->Parent(), Node());
    EXPECT_EQ(Converter.lamps->GetLamp(0)->caption, QStringLiteral("Lamp 1"));
}

TEST_F(InitDaliLamps, ManualModeShowsTheLampAt63ThenTakesTheChosenAddressAndName)
{
    NewGear(0x1234).MaxLevel = 230;
    Dialog.btnStart->click();
    Run();
    ASSERT_TRUE(Dialog.Running());
    // In state 5 the run waits for the user to choose an address. Until then the lamp holds the
    // temporary address 63 and shines at its own maximum, 230, so that the user can see which one
    // was found.
    EXPECT_EQ(Dialog.SearchState, 5);
    EXPECT_EQ(Bus.Gear(0).ShortAddress, 63);
    EXPECT_EQ(Bus.Gear(0).ActualLevel, 230);
    // Programming a short address carries the address times two plus one: 63 gives 0x7F. The frame
    // is sent twice.
    EXPECT_EQ(Count(0xB77F), 2);
    EXPECT_TRUE(Dialog.AvailableAddresses->isEnabled());
    EXPECT_EQ(Dialog.AvailableAddresses->count(), 64);
    EXPECT_EQ(Dialog.AvailableAddresses->currentRow(), 0);
    EXPECT_TRUE(Dialog.btnContinue->isEnabled());
    EXPECT_EQ(Dialog.labStatus->text(), QStringLiteral("Please select a short address..."));

    // Rows count from 0 and are the bus addresses, while names and messages count from 1. Row 4
    // therefore becomes short address 4, "Lamp 5" and "short address 5".
    Dialog.AvailableAddresses->setCurrentRow(4);
    Dialog.btnContinue->click();
    // The proposed name is filled in by the click itself, before the address has been programmed;
    // the field is checked as enabled in state 9.
    EXPECT_EQ(Dialog.txtName->text(), QStringLiteral("Lamp 5"));
    Run();
    ASSERT_EQ(Dialog.SearchState, 9);
    EXPECT_EQ(Dialog.labStatus->text(), QStringLiteral("Enter a name for lamp 5..."));
    EXPECT_TRUE(Dialog.txtName->isEnabled());
    EXPECT_EQ(Bus.Gear(0).ShortAddress, 4);
    EXPECT_EQ(Bus.Gear(0).ActualLevel, 230);
    // The lamp joins the list before its name is confirmed, under the default name, and the next
    // Continue merely renames it. A run stopped at this prompt therefore still has the lamp.
    ASSERT_EQ(Converter.lamps->Count(), 1);
    EXPECT_EQ(Converter.lamps->GetLamp(0)->caption, QStringLiteral("Lamp 5")); // as added

    Dialog.txtName->setText(QStringLiteral("Desk"));
    Dialog.btnContinue->click();
    Run();
    EXPECT_FALSE(Dialog.Running());
    EXPECT_EQ(Converter.lamps->GetLamp(0)->caption, QStringLiteral("Desk"));
    EXPECT_EQ(Converter.lamps->GetLamp(0)->short_address, 4);
    EXPECT_EQ(Converter.lamps->GetLamp(0)->max_value, 230);
    // The memo entry carries the name given by the user, not the default one under which the lamp
    // was added.
    EXPECT_EQ(Memo(), QStringList{Stamp + ":Found short address 5 with name Desk"});
    const QStringList trace = TraceTexts();
    // 0x0009 is the address in its bus form: 4 times two plus one. The two lines about the
    // temporary address show the plain 63, while those about the final address show 5 for address
    // 4.
    for (const char* line : {"Program short address 63 to new lamp", "Dim up 63 to maximum",
                             "Programming short address 5 to new lamp", "Check of short address 5 was successful:0x0009"})
        EXPECT_TRUE(trace.contains(QLatin1String(line))) << line;
}

TEST_F(InitDaliLamps, ContinueWithoutAnAddressAsksForOne)
{
    NewGear(0x1234);
    Dialog.btnStart->click();
    Run();
    ASSERT_EQ(Dialog.SearchState, 5);
    // In Qt, clearing the selection leaves the current row where it was, at 0. The dialog must
    // therefore judge by the selection, otherwise it would program address 0 without having been
    // told to.
    Dialog.AvailableAddresses->clearSelection();
    Dialog.btnContinue->click();
    ASSERT_EQ(BoxTexts(), QStringList{QStringLiteral("Please select a short address!")});
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Error);
    // The refusal changes nothing: the run stays in state 5 with its timer at rest, so the user
    // can choose an address and press Continue again.
    EXPECT_EQ(Dialog.SearchState, 5);
    EXPECT_FALSE(Dialog.UpdateTimer->isActive());
}

TEST_F(InitDaliLamps, PhysicalSelectionPreselectsTheLampsPresentAddress)
{
    struct TCase {
        uint8_t GearAddress;
        int Target;              // 1 with the gear's address chosen, 2 without short address
        uint16_t Initialise;
        QString Preselected;     // empty: none
    };
    // Gear address 5 is initialised with 5 times two plus one, 0x0B, and shows up in the list as
    // "6". Gear without an address is reached through 0xFF and has nothing to preselect.
    const TCase cases[] = {
        {5, 1, 0xA50B, QStringLiteral("6")},
        {255, 2, 0xA5FF, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.GearAddress);
        // Each case has its own line and dialog, so frame counts start at zero and the gear of the
        // previous case can't answer.
        TDaliLineFixture line;
        line.Bus.AddGear(c.GearAddress);
        TwinInitDaliLamp dialog;
        dialog.SetConverter(&line.Converter);
        dialog.show();
        dialog.InitModeSelection->SetItemIndex(1);
        dialog.InitTargetSelection->SetItemIndex(c.Target);
        dialog.cmbShortAddress->setCurrentIndex(c.GearAddress == 255 ? 0 : c.GearAddress);
        dialog.btnStart->click();
        // Six steps take the run past its start frames into state 4, where it goes on asking, as
        // the two or more 0xBB00 queries show, while PHYSICAL SELECTION itself is sent once.
        for (int i = 0; i < 6; ++i)
            dialog.UpdateTimerTimer();
        ASSERT_EQ(dialog.SearchState, 4);  // asks until a lamp is taken out
        EXPECT_EQ(line.Count(c.Initialise), 2);
        EXPECT_EQ(line.Count(0xBD00), 1);
        EXPECT_GE(line.Count(0xBB00), 2);
        // Marks the gear with index 0 as physically selected, so the next query gets an answer and
        // a single step leads to the address prompt.
        line.Bus.SelectPhysically(0);
        dialog.UpdateTimerTimer();
        ASSERT_EQ(dialog.SearchState, 5);
        const QListWidgetItem* chosen = dialog.AvailableAddresses->currentItem();
        // A list may have a current item that isn't selected, so both a missing and an unselected
        // item count as no preselection.
        if (c.Preselected.isEmpty())
            EXPECT_TRUE(!chosen || !chosen->isSelected());
        else
            ASSERT_TRUE(chosen && chosen->isSelected() && chosen->text() == c.Preselected);
        // The selected lamp takes the address chosen, and the next selection round begins.
        dialog.AvailableAddresses->setCurrentRow(9);
        dialog.btnContinue->click();
        // The bound of 20 steps keeps a run that doesn't reach the name prompt from looping
        // forever; the checks that follow then fail.
        for (int i = 0; i < 20 && dialog.SearchState != 9; ++i)
            dialog.UpdateTimerTimer();
        EXPECT_EQ(line.Bus.Gear(0).ShortAddress, 9);
        EXPECT_EQ(line.Count(0xAB00), 0); // nothing to withdraw from a search
        // Confirming the name doesn't end a physical selection run: it returns to state 3 for the
        // next lamp, so the test has to stop it.
        dialog.btnContinue->click();
        dialog.UpdateTimerTimer();
        EXPECT_EQ(dialog.SearchState, 3);
        dialog.btnStop->click();
        EXPECT_FALSE(line.Converter.IsOpen());
        dialog.hide();
    }
}

TEST_F(InitDaliLamps, StartFramesByTarget)
{
    struct TCase {
        int Target;
        int Combo;
        bool SwitchOff;
        TFrames Expected;   // after the TERMINATE, wait and half level of every start
    };
    TFrames switchOff;
    // An address byte with its low bit clear is followed by a level, here 0. Addresses 0 to 62
    // give 63 frames from 0x0000 to 0x7C00, the last being the one looked up in the trace below.
    for (uint32_t a = 0; a < 63; ++a)
        switchOff.push_back(F(a << 9));
    TFrames offThenUnaddressed = switchOff;
    for (const auto& f : {F(0xA100), F(0xA5FF), F(0xA5FF)})
        offThenUnaddressed.push_back(f);
    // For all lamps, 0xA3FF puts 255 into the DTR and 0xFF80, sent twice, stores it as everyone's
    // short address, which erases the addresses before INITIALISE for all goes out. Combo entry 4
    // gives 4 times two plus one, 0x09.
    const TCase cases[] = {
        {0, 0, false, {F(0xA100), F(0xA3FF), F(0xFF80), F(0xFF80), F(0xA100), F(0xA500), F(0xA500)}},
        {1, 4, false, {F(0xA100), F(0xA509), F(0xA509)}},
        {2, 0, false, {F(0xA100), F(0xA5FF), F(0xA5FF)}},
        {2, 0, true, offThenUnaddressed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Target * 10 + c.SwitchOff);
        // The cases share one dialog and line, so the closing frames that Stop sent in the
        // previous case must be dropped first.
        Bus.ClearFrames();
        Dialogs.Answer(TMsgResult::Yes); // "all" asks first
        Dialog.InitTargetSelection->SetItemIndex(c.Target);
        Dialog.cmbShortAddress->setCurrentIndex(c.Combo);
        Dialog.cbSwitchOff->setChecked(c.SwitchOff);
        Dialog.btnStart->click();
        Dialog.UpdateTimerTimer(); // state 0
        const TFrames frames = Bus.Frames();
        TFrames expected{F(0xFFFE1D, 24), F(0xFFFE1D, 24), F(0xA100), F(0xFE7F)};
        expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
        // Comparing the complete list fixes the order and the repeats too. RANDOMISE is not among
        // the frames, so it belongs to a later step.
        EXPECT_EQ(frames, expected);
        Dialog.btnStop->click();
    }
    EXPECT_TRUE(TraceTexts().contains(QStringLiteral("DALI:0x7C00:SWITCH OFF")));
    EXPECT_TRUE(TraceTexts().contains(QStringLiteral("DALI:0xFF80:STORE DTR AS SHORT ADDRESS:100ms")));
}

TEST_F(InitDaliLamps, AllLampsNeedsAYes)
{
    Dialog.InitTargetSelection->SetItemIndex(0);
    // The box is answered while the click is being handled, so the reply has to be set beforehand.
    Dialogs.Answer(TMsgResult::No);
    Dialog.btnStart->click();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Initialising all lamps removes the short addresses from all ballasts!\nDo you want to continue?"));
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Question);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, Caption);
    // The question comes before anything is touched: after a No there is no run, no frame and no
    // open line, so no lamp loses its address.
    EXPECT_FALSE(Dialog.Running());
    EXPECT_TRUE(Bus.Frames().empty());
    EXPECT_FALSE(Converter.IsOpen());
}

TEST_F(InitDaliLamps, ProgrammingThatNoSingleLampConfirmsFailsAfterFiveTries)
{
    struct TCase {
        const char* Name;
        bool SecondGearAnswers;  // else the gear leaves its initialisation state
    };
    // A gear out of its initialisation state ignores programming and verification, so nobody
    // answers. Two gears with the same random address answer together, which must not count as a
    // confirmation either.
    for (const TCase c : {TCase{"silent", false}, TCase{"collision", true}}) {
        SCOPED_TRACE(c.Name);
        TDaliLineFixture line;
        line.Bus.AddGear(255).NextRandom = {0x99};
        TwinInitDaliLamp dialog;
        dialog.SetConverter(&line.Converter);
        dialog.show();
        dialog.btnStart->click();
        for (int i = 0; i < 50 && dialog.UpdateTimer->isActive(); ++i)
            dialog.UpdateTimerTimer();
        ASSERT_EQ(dialog.SearchState, 5);
        // The second gear joins after the search has reached the address prompt, so it can't
        // disturb the search. Its search address equals its random address, which makes it a
        // target of the programming frames alongside the first.
        if (c.SecondGearAnswers) {
            // A second gear answering the same queries: the check sees a collision.
            auto& other = line.Bus.AddGear(255);
            other.Initialising = true;
            other.RandomAddress = other.SearchAddress = 0x99;
        } else {
            line.Bus.EditGear(0, [](TDaliBus::TGear& g) { g.Initialising = false; });
        }
        dialog.btnContinue->click();
        for (int i = 0; i < 50 && dialog.Running() && dialog.UpdateTimer->isActive(); ++i)
            dialog.UpdateTimerTimer();
        EXPECT_FALSE(dialog.Running());
        // Five tries with two frames each make 10. The frame is 0xB701 because the preselected row
        // 0 is address 0, and 0 times two plus one is 1.
        EXPECT_EQ(line.Count(0xB701), 10);
        EXPECT_EQ(line.Converter.lamps->Count(), 0);
        ASSERT_EQ(line.Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(line.Dialogs.Boxes[0].Text, QStringLiteral("Cannot program short address!\nSearch terminated!"));
        const QStringList trace = line.TraceTexts();
        // Four failed checks are followed by another try and traced as such; the fifth gives up
        // and writes the error line instead. The lamp list stays empty, as no lamp was confirmed.
        EXPECT_EQ(trace.filter(QStringLiteral("was NOT successful!")).size(), 4);
        EXPECT_TRUE(trace.contains(QStringLiteral("Error in programming of short address 1")));
        EXPECT_FALSE(line.Converter.IsOpen());
        dialog.hide();
    }
}

TEST_F(InitDaliLamps, StopAtTheNamePromptKeepsTheLampAndLeavesTheLine)
{
    NewGear(0x4321);
    Dialog.btnStart->click();
    Run();
    Dialog.btnContinue->click();
    Run();
    ASSERT_EQ(Dialog.SearchState, 9);
    // With the earlier frames gone, the comparison below covers just what Stop sends: the same
    // four frames that close a run ending by itself.
    Bus.ClearFrames();
    Dialog.btnStop->click();
    EXPECT_FALSE(Dialog.Running());
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xA100), F(0xFF06), F(0xFFFE1E, 24), F(0xFFFE1E, 24)}));
    EXPECT_FALSE(Converter.IsOpen());
    ASSERT_EQ(Converter.lamps->Count(), 1);
    EXPECT_EQ(Converter.lamps->GetLamp(0)->caption, QStringLiteral("Lamp 1"));
    EXPECT_FALSE(Dialog.btnContinue->isEnabled());
    EXPECT_TRUE(TraceTexts().contains(QStringLiteral("btnStop:StopSearch")));
}

TEST_F(InitDaliLamps, ClosingTheDialogStopsTheRun)
{
    NewGear(0x4321);
    Dialog.btnStart->click();
    Run();
    ASSERT_EQ(Dialog.SearchState, 5);
    // Hiding the dialog must give back the line and the user action flag just as Stop does, and
    // the next showing starts with a fresh status and an empty log.
    Dialog.hide();
    EXPECT_FALSE(Dialog.Running());
    EXPECT_FALSE(Converter.IsOpen());
    EXPECT_FALSE(UserActionActive);
    Dialog.show();
    EXPECT_EQ(Dialog.labStatus->text(), QStringLiteral("Ready..."));
    EXPECT_TRUE(Dialog.Log->toPlainText().isEmpty());
}

TEST_F(InitDaliLamps, ConverterIsKeptWhileShown)
{
    TDaliConverter other(128);
    // A change of converter is ignored while the dialog is visible, so a run can't have its line
    // exchanged under it; once hidden, the dialog takes the new one.
    Dialog.SetConverter(&other);
    EXPECT_EQ(Dialog.Converter, &Converter);
    Dialog.hide();
    Dialog.SetConverter(&other);
    EXPECT_EQ(Dialog.Converter, &other);
}

TEST_F(InitDaliLamps, ALostGatewayEndsTheRunKeepingTheLampsFound)
{
    NewGear(0x10);
    NewGear(0x20);
    Dialog.cbAuto->setChecked(true);
    Dialog.btnStart->click();
    // Steps the run by hand up to the moment the first lamp is listed, so the gateway falls silent
    // with the second lamp still to be found.
    for (int i = 0; i < 400 && Converter.lamps->Count() < 1; ++i)
        Dialog.UpdateTimerTimer();
    ASSERT_EQ(Converter.lamps->Count(), 1);
    Gateway.SetSilent(true);
    Run();
    EXPECT_FALSE(Dialog.Running());
    EXPECT_FALSE(Converter.IsOpen());
    EXPECT_EQ(Converter.lamps->Count(), 1);
    // An error in the middle of a run goes to the trace and shows no box, unlike a failure at the
    // start, which shows one. The closing must succeed although the gateway no longer answers.
    EXPECT_FALSE(TraceTexts().filter(QStringLiteral("StopSearch while exception:")).isEmpty());
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(InitDaliLamps, AutoModeWithEveryAddressTakenEndsTheRunCleanly)
{
    // These lamps exist in the converter's list alone, with no gear behind them; that suffices to
    // leave the new gear without a free address from 0 to 63.
    for (int a = 0; a < 64; ++a)
        Converter.lamps->Add(Converter.LampParentNode(), uint8_t(a));
    NewGear(0x10);
    Dialog.cbAuto->setChecked(true);
    Dialog.btnStart->click();
    Run();
    EXPECT_FALSE(Dialog.Running());
    EXPECT_EQ(Converter.lamps->Count(), 64);
    // Adding lamp 65 raises an exception, which ends the run on the same path as a lost gateway,
    // and the list keeps its 64 entries.
    EXPECT_TRUE(TraceTexts().contains(
        QStringLiteral("StopSearch while exception:There are no more DALI 1.0 lamps allowed for this device!")));
    EXPECT_FALSE(Converter.IsOpen());
}

TEST_F(InitDaliLamps, StartFailureIsShownLoggedAndClosed)
{
    Gateway.SetSilent(true);
    Dialog.btnStart->click();
    // The failure happens within the click, so no timer step is needed: box, log entry and closing
    // of the line are complete when it returns.
    EXPECT_FALSE(Dialog.Running());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, QStringLiteral("Error"));
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Error);
    ASSERT_EQ(Log.Lines.size(), 1);
    EXPECT_TRUE(Log.Lines[0].startsWith(QStringLiteral("ERROR: ")));
    EXPECT_FALSE(Converter.IsOpen());
    EXPECT_FALSE(UserActionActive);
    EXPECT_TRUE(TraceTexts().contains(QStringLiteral("btnStart:DALI close")));
    EXPECT_TRUE(Dialog.btnStart->isEnabled());
}

TEST_F(InitDaliLamps, RunsOnItsOwnTimer)
{
    NewGear(0x10);
    Dialog.cbAuto->setChecked(true);
    // Here the dialog's own 25 ms timer drives the run, instead of steps called by the test; the
    // wait below keeps the event loop going and gives up after 60 seconds.
    QTest::mouseClick(Dialog.btnStart, Qt::LeftButton);
    EXPECT_TRUE(Dialog.UpdateTimer->isActive());
    EXPECT_EQ(Dialog.UpdateTimer->interval(), 25);
    QTRY_VERIFY_WITH_TIMEOUT(!Dialog.Running(), 60000);
    ASSERT_EQ(Converter.lamps->Count(), 1);
    EXPECT_EQ(Converter.lamps->GetLamp(0)->caption, QStringLiteral("Lamp 1"));
    EXPECT_EQ(BoxTexts(), QStringList{NoLampBox});
}
