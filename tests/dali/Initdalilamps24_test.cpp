// The DALI-2 device commissioning dialog on the simulated line: 24-bit frames, the devices'
// folder, the check by VERIFY SHORT ADDRESS, and the gateways without DALI-2 devices.
#include "Dalicommissioning.h"

#include "dali/ui/Initdalilamps24.h"
#include "platform/ui/Radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace dalitest;

namespace {

// Runs the commissioning dialog for control devices, by default on a gateway of type code 128,
// which supports them; the derived fixture passes a type that does not.
class InitDaliDevices : public TCommissioningDialogFixture<TwinInitDaliLamp24> {
protected:
    explicit InitDaliDevices(int typeCode = 128) : TCommissioningDialogFixture(typeCode) {}
    // Adds a device without a short address (255) that takes the given random address at the next
    // RANDOMISE, which makes the order of finding predictable.
    TDaliBus::TControlDevice& NewDevice(uint32_t random)
    {
        auto& device = Bus.AddDevice(255);
        device.NextRandom = {random};
        return device;
    }
    // Counts 16-bit frames, the size used for lamps; commissioning devices must send none.
    int Sixteen() const { return CountIf([](const TDaliBus::TFrame& f) { return f.Bits == 16; }); }
};

class InitDaliDevicesOlder : public InitDaliDevices {
protected:
    InitDaliDevicesOlder() : InitDaliDevices(2) {}
};

} // namespace

TEST_F(InitDaliDevices, ControlsOfTheDeviceDialog)
{
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Initialise new DALI 2.0 devices (DALI24)"));
    EXPECT_EQ(Dialog.InitModeSelection->Count(), 1);
    EXPECT_EQ(Dialog.InitTargetSelection->ItemText(0), QStringLiteral("all control devices"));
    // The preselected target takes only devices without a short address: the automatic run below
    // sends INITIALISE with 0x7F for it.
    EXPECT_EQ(Dialog.InitTargetSelection->ItemIndex(), 2);
    EXPECT_EQ(Dialog.findChild<QLineEdit*>(QStringLiteral("eDeviceNames"))->text(), QStringLiteral("Device"));
    EXPECT_NE(Dialog.findChild<QLineEdit*>(QStringLiteral("txtDeviceName")), nullptr);
    // This variant of the dialog has neither control, so both pointers stay null and shared code
    // must test them before use.
    EXPECT_EQ(Dialog.cbSwitchOff, nullptr);
    EXPECT_EQ(Dialog.HelpButton, nullptr);
}

TEST_F(InitDaliDevices, ThreeDevicesInAutoModeGoIntoTheDeviceFolder)
{
    NewDevice(0x800000);
    NewDevice(0x22);
    NewDevice(0x456);
    Dialog.cbAuto->setChecked(true);
    Dialog.btnStart->click();
    Run();
    ASSERT_FALSE(Dialog.Running());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("No random address found!\nSearch terminated!"));
    ASSERT_EQ(Converter.devices->Count(), 3);
    // The search finds the lowest random address first and hands out short addresses from 0: 0x22
    // gets 0, 0x456 gets 1 and 0x800000 gets 2, listed here in the order the devices were added.
    const uint8_t expected[] = {2, 0, 1};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Bus.Device(i).ShortAddress, expected[i]);
    for (int i = 0; i < 3; ++i) {
        const TDaliDevice* device = Converter.devices->GetDevice(i);
        EXPECT_EQ(device->short_address, i);
        // Captions count from 1 and short addresses from 0.
        EXPECT_EQ(device->caption, QStringLiteral("Device %1").arg(i + 1));
        EXPECT_EQ(device->GetTreeNode()->Parent(), Node()->Item(1));
    }
    EXPECT_EQ(Log.Lines, (QStringList{"Added control device with short address: 0", "Added control device with short address: 1",
                                      "Added control device with short address: 2"}));
    EXPECT_EQ(Sixteen(), 0);
    // Each device found is withdrawn once, so that it no longer answers and the search can reach
    // the next one.
    EXPECT_EQ(Count(0xC10400, 24), 3); // WITHDRAW
    // DALI accepts RANDOMISE only when it arrives twice within 100 ms, so one command makes two
    // frames.
    EXPECT_EQ(Count(0xC10200, 24), 2); // RANDOMISE once, twice over
    const QStringList trace = TraceTexts();
    for (const char* line : {"DALI24:0xC10000:TERMINATE", "DALI24:0xC1017F:INITIALIZE:100ms",
                             "DALI24:0xC10200:RANDOMIZE:100ms", "DALI24:0xC10800:PROGRAM SHORT ADDRESS",
                             "DALI24:0xC10900:VERIFY SHORT ADDRESS", "Check of short address 1 was successful!",
                             "DALI24:0xC10400:WITHDRAW", "Search finished!"})
        EXPECT_TRUE(trace.contains(QLatin1String(line))) << line;
    for (const char* line : {"FormShow:InitDALI...", "btnStart:DALI open", "isTerminate", "StopSearch:DALI close"})
        EXPECT_FALSE(trace.contains(QLatin1String(line))) << line;
}

TEST_F(InitDaliDevices, ManualModeProgramsTheTemporaryAddressFirst)
{
    NewDevice(0x22);
    Dialog.btnStart->click();
    Run();
    // State 5 waits for the user to choose an address; state 9, further down, waits for a name.
    ASSERT_EQ(Dialog.SearchState, 5);
    // Until the choice is made the device is given short address 63 (0x3F), the command being sent
    // twice.
    EXPECT_EQ(Count(0xC1083F, 24), 2);
    EXPECT_EQ(Bus.Device(0).ShortAddress, 63);
    // Row 6 is short address 6, which the texts show as device 7.
    Dialog.AvailableAddresses->setCurrentRow(6);
    Dialog.btnContinue->click();
    Run();
    ASSERT_EQ(Dialog.SearchState, 9);
    EXPECT_EQ(Dialog.labStatus->text(), QStringLiteral("Enter a name for lampcontrol device 7..."));
    EXPECT_EQ(Dialog.txtName->text(), QStringLiteral("Device 7"));
    Dialog.txtName->setText(QStringLiteral("Hall switch"));
    Dialog.btnContinue->click();
    Run();
    EXPECT_FALSE(Dialog.Running());
    ASSERT_EQ(Converter.devices->Count(), 1);
    EXPECT_EQ(Converter.devices->GetDevice(0)->caption, QStringLiteral("Hall switch"));
    EXPECT_EQ(Bus.Device(0).ShortAddress, 6);
    EXPECT_EQ(Sixteen(), 0); // nothing switched
    // The end leaves the line out of initialisation and quiescence.
    const TFrames frames = Bus.Frames();
    EXPECT_EQ(TFrames(frames.end() - 3, frames.end()),
              (TFrames{F(0xC10000, 24), F(0xFFFE1E, 24), F(0xFFFE1E, 24)}));
}

TEST_F(InitDaliDevices, SpecificAndAllTargets)
{
    Dialog.InitTargetSelection->SetItemIndex(1);
    // Index 4 is short address 4, the low byte of the INITIALISE frame counted below.
    Dialog.cmbShortAddress->setCurrentIndex(4);
    Dialog.btnStart->click();
    // Calling the timer handler runs one step of the search without waiting for the timer.
    Dialog.UpdateTimerTimer();
    EXPECT_EQ(Count(0xC10104, 24), 2);
    Dialog.btnStop->click();
    Bus.ClearFrames();
    Dialog.InitTargetSelection->SetItemIndex(0);
    // Addressing all devices anew asks for confirmation first, so the answer must be ready before
    // the click.
    Dialogs.Answer(TMsgResult::Yes);
    Dialog.btnStart->click();
    Dialog.UpdateTimerTimer();
    // Quiescent mode is started first, so that devices do not send on their own during the search.
    // DTR0 = 255 followed by SET SHORT ADDRESS to all then deletes every short address, and
    // INITIALISE with 0xFF takes in all devices. Commands that need repeating appear twice.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xFFFE1D, 24), F(0xFFFE1D, 24), F(0xC10000, 24), F(0xC10000, 24),
                                     F(0xC130FF, 24), F(0xFFFE14, 24), F(0xFFFE14, 24), F(0xC10000, 24),
                                     F(0xC101FF, 24), F(0xC101FF, 24)}));
    Dialog.btnStop->click();
}

TEST_F(InitDaliDevices, AnEvenRandomAddressIsFoundOneUpAndProgrammed)
{
    // Whatever address the search settles on, this device must end up programmed with short
    // address 0 and entered in the list.
    NewDevice(0x400);
    Dialog.cbAuto->setChecked(true);
    Dialog.btnStart->click();
    Run();
    ASSERT_EQ(Converter.devices->Count(), 1);
    EXPECT_EQ(Bus.Device(0).ShortAddress, 0);
    EXPECT_TRUE(TraceTexts().contains(QStringLiteral("NO1:0x8000")));
}

TEST_F(InitDaliDevices, StopWhileWaitingForANameTerminates)
{
    NewDevice(0x22);
    Dialog.btnStart->click();
    Run();
    Dialog.btnContinue->click();
    Run();
    ASSERT_EQ(Dialog.SearchState, 9);
    Bus.ClearFrames();
    ClearTrace();
    Dialog.btnStop->click();
    // Stopping must still end initialisation and quiescent mode, or the devices would stay silent
    // after the dialog is done.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xC10000, 24), F(0xFFFE1E, 24), F(0xFFFE1E, 24)}));
    // Of these three frames only TERMINATE is traced with this prefix.
    EXPECT_EQ(TraceTexts().filter(QStringLiteral("DALI24:")), QStringList{QStringLiteral("DALI24:0xC10000:TERMINATE")});
    EXPECT_FALSE(Converter.IsOpen());
    // The device was programmed and entered before its name was asked for, so stopping here keeps
    // it.
    EXPECT_EQ(Converter.devices->Count(), 1);
}

TEST_F(InitDaliDevices, ACollisionDoesNotConfirmTheProgramming)
{
    NewDevice(0x22);
    Dialog.btnStart->click();
    Run();
    ASSERT_EQ(Dialog.SearchState, 5);
    // A device already at the chosen address 1 answers VERIFY SHORT ADDRESS as well.
    Bus.AddDevice(0).Initialising = true;
    Dialog.btnContinue->click();
    Run();
    EXPECT_FALSE(Dialog.Running());
    EXPECT_EQ(Converter.devices->Count(), 0);
    // Five attempts, each sending PROGRAM SHORT ADDRESS twice and VERIFY once, give 10 and 5
    // frames; then the search ends without entering a device.
    EXPECT_EQ(Count(0xC10800, 24), 10);
    EXPECT_EQ(Count(0xC10900, 24), 5);
}

TEST_F(InitDaliDevicesOlder, AGatewayWithoutDevicesIsRefused)
{
    Dialog.btnStart->click();
    EXPECT_FALSE(Dialog.Running());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(Dialogs.Boxes[0].Text.endsWith(QStringLiteral("has no DALI 2.0 devices!")));
    // The refusal comes before anything is sent, and the line is not left open.
    EXPECT_TRUE(Bus.Frames().empty());
    EXPECT_FALSE(Converter.IsOpen());
}
