// The reorder dialog on the simulated line: moving a lamp to a free address, swapping two lamps
// through a free address, no free address, deleting an address, the pulse, and the gateway held
// while the dialog is shown.
#include "Dalicommissioning.h"

#include "dali/ui/Reorderdalilamps.h"
#include "platform/ui/Radiogroup.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace dalitest;

namespace {

// Gives each test a fresh simulated line and dialog. Tests call Timer1Timer themselves instead of
// waiting for the timer, then compare bus frames, gear addresses and dialog texts. List indexes
// are short addresses from 0 while the texts count from 1, so index 4 reads as short address 5.
class ReorderDaliLamps : public ::testing::Test, public TDaliLineFixture {
protected:
    ReorderDaliLamps()
    {
        Dialog.SetConverter(&Converter);
    }
    void Show()
    {
        // Showing the dialog sends frames of its own; they are cleared so that a test's expected
        // frames begin with its own action.
        Dialog.show();
        Bus.ClearFrames();
    }
    // The tick that carries out the step the buttons recorded.
    void Reorder(int from, int to)
    {
        Dialog.rgShortAdr->SetItemIndex(from);
        Dialog.rgNewShortAdr->SetItemIndex(to);
        Dialog.Reorder->click();
        Dialog.Timer1Timer();
    }
    QStringList Memo() const
    {
        const QString text = Dialog.Log->toPlainText();
        return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
    }
    std::vector<int> Addresses() const
    {
        std::vector<int> out;
        // No count bounds this loop: it ends when Bus.Gear throws for an index past the last gear,
        // and the addresses gathered so far are returned.
        for (size_t i = 0;; ++i) {
            try {
                out.push_back(Bus.Gear(i).ShortAddress);
            } catch (...) {
                return out;
            }
        }
    }
    // Members are destroyed before base classes, so the converter held by TDaliLineFixture
    // outlives the dialog that was given it.
    TwinReorderDaliLamps Dialog;
};

} // namespace

TEST_F(ReorderDaliLamps, ShownItHoldsTheGatewayAndSwitchesAllOff)
{
    Bus.AddGear(0);
    Dialog.show();
    EXPECT_TRUE(Converter.IsOpen());
    EXPECT_TRUE(UserActionActive);
    EXPECT_TRUE(Dialog.Timer1->isActive());
    EXPECT_EQ(Dialog.Timer1->interval(), 250);
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xA100), F(0xFE00)}));
    EXPECT_EQ(Clock.SleptMs() >= 500, true);
    Bus.ClearFrames();
    Dialog.hide();
    EXPECT_FALSE(Converter.IsOpen());
    EXPECT_FALSE(UserActionActive);
    EXPECT_FALSE(Dialog.Timer1->isActive());
    EXPECT_EQ(Bus.Frames(), TFrames{F(0xFE00)});
    // A box of its own does not close the gateway: only hiding the dialog does.
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Reorder DALI Lamps"));
}

TEST_F(ReorderDaliLamps, PulsesTheSelectedLampAndSwitchesAllOffOnANewSelection)
{
    Bus.AddGear(4);
    Show();
    // With no address pulsed yet, the first tick takes index 4 as a new selection and sends all
    // off before its pulse. The second tick finds it unchanged and sends only 0x08FC (4 * 2 =
    // 0x08, 252 = 0xFC).
    LastPulsedAddress = -1;
    Dialog.rgShortAdr->SetItemIndex(4);
    Dialog.Timer1Timer();
    Dialog.Timer1Timer();
    Dialog.rgShortAdr->SetItemIndex(5);
    Dialog.Timer1Timer();
    // 09:05:03.015: level 254 - 1.5 = 252.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xFE00), F(0x08FC), F(0x08FC), F(0xFE00), F(0x0AFC)}));
    EXPECT_EQ(Dialog.labStatus->text(), QStringLiteral("Pulsing short address 6 with 252"));
    EXPECT_EQ(LastPulsedAddress, 5);
    // The all off sent on the move to index 5 put this lamp out; the pulse after it went to
    // address 5.
    EXPECT_EQ(Bus.Gear(0).ActualLevel, 0);
    EXPECT_TRUE(Dialog.Timer1->isActive());
}

TEST_F(ReorderDaliLamps, MovesALampToAFreeAddress)
{
    Bus.AddGear(4);
    Show();
    Reorder(4, 8);
    // Address 8 is queried as 8 * 2 + 1 = 0x11, and five queries without an answer mark it as
    // free. Then 0xA311 loads 0x11 into the data register, and 0x0980 tells the lamp at 4 (4 * 2 +
    // 1 = 0x09) to store it as its address. Gear obeys that store command only when it arrives
    // twice.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0x1190), F(0x1190), F(0x1190), F(0x1190), F(0x1190), F(0xA311), F(0xA311),
                                     F(0x0980), F(0x0980)}));
    EXPECT_EQ(Addresses(), std::vector<int>{8});
    EXPECT_TRUE(Dialog.rgShortAdr->ItemText(8).endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(Dialog.rgNewShortAdr->ItemText(8).endsWith(QStringLiteral(" *")));
    EXPECT_EQ(Dialog.rgShortAdr->ItemIndex(), 8);
    EXPECT_EQ(Dialog.PendingStep, 0);
    EXPECT_EQ(Memo(), QStringList{Stamp + ":Reorder short address 5 to short address 9"});
    // A second click does not mark twice.
    Dialog.Reorder->click();
    EXPECT_EQ(Dialog.rgShortAdr->ItemText(8), QStringLiteral("9 *"));
    Dialog.Button4->click();
    EXPECT_EQ(Dialog.rgShortAdr->ItemText(8), QStringLiteral("9"));
    EXPECT_EQ(Dialog.rgShortAdr->ItemIndex(), 0);
}

TEST_F(ReorderDaliLamps, SwapsWithALampThereThroughAFreeAddress)
{
    struct TCase {
        // After lists the addresses in the order the gears were added: {4, 8} becoming {8, 4}
        // means that each lamp took the other's address.
        std::vector<uint8_t> Gears;
        int From, To;
        std::vector<int> After;
    };
    const TCase cases[] = {
        {{4, 8}, 4, 8, {8, 4}},
        // A lamp already at 63: the parked lamp goes elsewhere and nobody shares an address.
        {{4, 8, 63}, 4, 8, {8, 4, 63}},
        // 63 is one of the two.
        {{63, 8}, 63, 8, {8, 63}},
        {{4, 63}, 4, 63, {63, 4}},
        // To its own address: parked and back.
        {{4}, 4, 4, {4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.From * 100 + c.To);
        TDaliLineFixture line;
        for (const uint8_t a : c.Gears)
            line.Bus.AddGear(a);
        TwinReorderDaliLamps dialog;
        dialog.SetConverter(&line.Converter);
        dialog.show();
        dialog.rgShortAdr->SetItemIndex(c.From);
        dialog.rgNewShortAdr->SetItemIndex(c.To);
        dialog.Reorder->click();
        dialog.Timer1Timer();
        std::vector<int> after;
        for (size_t i = 0; i < c.Gears.size(); ++i)
            after.push_back(line.Bus.Gear(i).ShortAddress);
        EXPECT_EQ(after, c.After);
        EXPECT_TRUE(dialog.Log->toPlainText().contains(QStringLiteral("Destination short address exists - lamps changed")));
        dialog.hide();
    }
}

TEST_F(ReorderDaliLamps, WithoutAFreeAddressNothingChanges)
{
    for (int a = 0; a < 64; ++a)
        Bus.AddGear(uint8_t(a));
    Show();
    Reorder(4, 8);
    for (int a = 0; a < 64; ++a)
        EXPECT_EQ(Bus.Gear(size_t(a)).ShortAddress, a);
    // No store command reached address 4 or 8, so the refusal comes before either lamp is touched.
    EXPECT_EQ(Count(0x0980), 0);
    EXPECT_EQ(Count(0x1180), 0);
    EXPECT_EQ(Memo().first(), Stamp + ":No free short address to swap through");
    EXPECT_EQ(Dialog.rgShortAdr->ItemIndex(), 4);
}

TEST_F(ReorderDaliLamps, DeletesAShortAddress)
{
    Bus.AddGear(0);
    Show();
    Dialog.rgShortAdr->SetItemIndex(0);
    Dialog.Button2->click();
    Dialog.Timer1Timer();
    // 0xFF in the data register stands for no address, so storing it leaves the gear at 255.
    // Address 0 is commanded as 0 * 2 + 1 = 0x01.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xA3FF), F(0xA3FF), F(0x0180), F(0x0180)}));
    EXPECT_EQ(Bus.Gear(0).ShortAddress, 255);
    EXPECT_EQ(Dialog.labStatus->text(), QStringLiteral("Delete short address 1"));
    EXPECT_EQ(Dialog.PendingStep, 0);
}

TEST_F(ReorderDaliLamps, AFailedStepIsShownOnceAndNotRepeated)
{
    Bus.AddGear(0);
    Show();
    Dialog.Button2->click();
    // Silenced only after the dialog is shown and the step recorded, so that the failure falls on
    // the step and not on opening.
    Gateway.SetSilent(true);
    Dialog.Timer1Timer();
    // The step is cleared although it failed, and the timer is stopped below, so no later tick
    // repeats the error box.
    EXPECT_EQ(Dialog.PendingStep, 0);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, QStringLiteral("Error"));
    EXPECT_FALSE(Dialog.Timer1->isActive());
    Dialog.hide();
    EXPECT_FALSE(Converter.IsOpen());
}

TEST_F(ReorderDaliLamps, CopyAndClearLog)
{
    Show();
    Dialog.rgShortAdr->SetItemIndex(12);
    Dialog.Button3->click();
    EXPECT_EQ(Dialog.rgNewShortAdr->ItemIndex(), 12);
    Dialog.Log->setPlainText(QStringLiteral("x"));
    Dialog.Button1->click();
    EXPECT_TRUE(Dialog.Log->toPlainText().isEmpty());
    // A child of a hidden window is never visible, so this check means something only because Show
    // ran first.
    EXPECT_FALSE(Dialog.Button5->isVisible());
    EXPECT_EQ(Dialog.Button2->toolTip(), QStringLiteral("Delete short address from lamp"));
}
