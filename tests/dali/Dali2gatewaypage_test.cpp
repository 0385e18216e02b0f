// The DALI-2 parts of the gateway page on a recording host: the General tab's settings commands
// and slot buttons, and the DALI-2 device search and state query of the tool bar, against the
// simulated line.
#include <gtest/gtest.h>

#include "comm/Commflags.h"
#include "comm/ui/Useraction.h"
#include "dali/Dali2settings.h"
#include "dali/ui/Dalipage.h"
#include "platform/ui/Dialogs.h"
#include "support/FakeClock.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "Dali2line.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <memory>

namespace {

using TWrite = TFakeDevice::TWrite;
const QString CommunicationError = QStringLiteral("Error in communication with DALI gateway");

// The level is a plain field because the commands of the gateway page depend on it: the state
// query runs at level 1 but not at level 2.
class TFolderNode : public TConverterNode {
public:
    int Level() const override { return Depth; }
    int Depth = 1;
};

// The platform's unhandled-error box, as the shell shows it; the node's level is the test's.
class THost : public TErrorBoxPageHost {
public:
    TTreeNode* SelectedNode() override { return &Level; }
    TFolderNode Level;
};

// The gateway takes no write at these addresses (it does not answer them).
class TRefusingWrites : public TFakeDeviceBehaviour {
public:
    explicit TRefusingWrites(int address) : Address(address) {}
    bool Answers(TFakeDevice&, const TFakeRequest& request) override
    {
        // Functions 6 and 16 are the Modbus writes of one and of several registers. Reads of the
        // same address are still answered, so the gateway can be opened and the failure falls on
        // the write. The comparison uses the start address of a request.
        return !((request.Function == 6 || request.Function == 16) && request.Address == Address);
    }
    int Address;
};

class Dali2GatewayPage : public ::testing::Test {
protected:
    // The converter is selected before the page is built and filled, since both the fill and the
    // settings lists work on it. The two global flags are cleared last, so each test starts with
    // no action running and no abort pending.
    Dali2GatewayPage()
    {
        Host.Selected = &Line.Converter;
        Page = std::make_unique<TDaliPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->show();
        Page->Fill();
        Page->ShowDeviceSettings(Line.Converter);
        UserActionActive = false;
        AbortRequested = false;
    }
    // The monitor is stopped while the page still exists, and the page is destroyed before the
    // flags are cleared, so nothing it does on its way out can leave them set for the next test.
    ~Dali2GatewayPage() override
    {
        Page->StopMonitor();
        Page.reset();
        UserActionActive = false;
        AbortRequested = false;
    }
    // Keeps the writes that start in registers 40080 to 40099, in the order they arrived. Writes
    // elsewhere, such as those that carry DALI traffic, would otherwise disturb the exact
    // comparisons.
    std::vector<TWrite> SettingsWrites()
    {
        std::vector<TWrite> writes;
        for (const TWrite& w : Line.Gateway.Unit().Writes())
            if (w.Address >= 40080 && w.Address <= 40099)
                writes.push_back(w);
        return writes;
    }

    // The page is declared last and so destroyed first if the destructor has not released it
    // already; it refers to the host, which points to the converter in Line.
    TDali2Line Line;
    TFakeClock Clock;
    THost Host;
    std::unique_ptr<TDaliPage> Page;
};

} // namespace

TEST_F(Dali2GatewayPage, GeneralTabCaptions)
{
    EXPECT_EQ(Page->grpDALIAutoFunctions->title(), "DALI automatic functions");
    EXPECT_EQ(Page->grpDALIWatchdogTimer->title(), "DALI Bus error handling");
    EXPECT_EQ(Page->gD20DeviceConfig->title(), "DALI 2.0 device configuration");
    EXPECT_EQ(Page->cbDALI10AFLampLevel->text(), "DALI 1.0 cyclic polling of lamp brightness");
    EXPECT_EQ(Page->cbDALIAutoFunctionsRun->text(), "Automatic functions are running");
    // The ampersand marks the shortcut letter and is part of the text that Qt returns.
    EXPECT_EQ(Page->btnDALIAFSet->text(), "&Set");
    EXPECT_EQ(Page->Button71->text(), "&Write settings...");
    EXPECT_EQ(Page->Button69->text(), "&Write device types...");
    EXPECT_EQ(Page->Button70->text(), "&Read device types...");
}

TEST_F(Dali2GatewayPage, PollingPausesAndAutoFunctionBits)
{
    // The limits 0 and 65535 are those of a 16-bit register. With both fields empty the DALI10
    // message appears, so the first field is checked first and one box is enough.
    const struct {
        const char* Dali10;
        const char* Dali20;
        const char* Error;   // nullptr: written
    } cases[] = {
        {"0", "65535", nullptr},
        {"65536", "1", "DALI10 AF Polling pause must be between 0 and 65535!"},
        {"-1", "1", "DALI10 AF Polling pause must be between 0 and 65535!"},
        {"", "", "DALI10 AF Polling pause must be between 0 and 65535!"},
        {"5", "", "DALI20 AF Polling pause must be between 0 and 65535!"},
        {"5", "65536", "DALI20 AF Polling pause must be between 0 and 65535!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Dali10) + "/" + c.Dali20);
        // The writes of the case before are dropped, so an empty list after an error shows that
        // nothing was sent for this one.
        Line.Gateway.Unit().ClearWrites();
        TScriptedDialogs dialogs;
        Page->eDALI10AFPollingPause->setText(c.Dali10);
        Page->eDALI20AFPollingPause->setText(c.Dali20);
        // The boxes are bits 0, 1 and 2 of the register in this order. With the first and third
        // ticked the value is 1 + 4 = 5.
        Page->cbDALI10AFLampLevel->setChecked(true);
        Page->cbDALI10AFLampStatus->setChecked(false);
        Page->cbDALI20AFInstancePolling->setChecked(true);
        QTest::mouseClick(Page->btnDALIAFSet, Qt::LeftButton);
        if (c.Error) {
            ASSERT_EQ(dialogs.Boxes.size(), 1u);
            EXPECT_EQ(dialogs.Boxes[0].Text, c.Error);
            // Both pauses are checked before the first write. With "5" and an empty second field,
            // the valid first pause is not written either.
            EXPECT_TRUE(SettingsWrites().empty());
            continue;
        }
        EXPECT_TRUE(dialogs.Boxes.empty());
        // The two pauses are written before the function bits, so the functions are switched on
        // with their new pauses already in place.
        EXPECT_EQ(SettingsWrites(), (std::vector<TWrite>{{40096, {0}}, {40097, {65535}}, {40099, {5}}}));
        EXPECT_EQ(Line.Converter.auto_functions, 5);
        // Three writes divide the progress range of 1000 into steps of 333 with the fraction
        // dropped, and the last step lands on 1000.
        EXPECT_EQ(Line.Progress("Set auto function in DALI gateway"), (std::vector<int>{0, 333, 666, 1000}));
        EXPECT_FALSE(UserActionActive);
    }
    // All boxes cleared write 0; bit 0 and bit 7 of the register are the first and no box.
    Line.Gateway.Unit().ClearWrites();
    Page->eDALI10AFPollingPause->setText("1");
    Page->eDALI20AFPollingPause->setText("2");
    for (QCheckBox* b : {Page->cbDALI10AFLampLevel, Page->cbDALI10AFLampStatus, Page->cbDALI20AFInstancePolling})
        b->setChecked(false);
    QTest::mouseClick(Page->btnDALIAFSet, Qt::LeftButton);
    EXPECT_EQ(SettingsWrites().back(), (TWrite{40099, {0}}));
    for (QCheckBox* b : {Page->cbDALI10AFLampLevel, Page->cbDALI10AFLampStatus, Page->cbDALI20AFInstancePolling})
        b->setChecked(true);
    QTest::mouseClick(Page->btnDALIAFSet, Qt::LeftButton);
    // All three boxes give 1 + 2 + 4 = 7. The bits go out in the last write of the command, so
    // back() picks it.
    EXPECT_EQ(SettingsWrites().back(), (TWrite{40099, {7}}));
}

TEST_F(Dali2GatewayPage, ARefusedWriteStopsTheCommand)
{
    Line.Gateway.Unit().AddBehaviour<TRefusingWrites>(DaliDali20PauseRegister);
    // The opening reads the gateway's bits back; the refused command stores none of its own.
    Line.Gateway.Unit().SetRegister(DaliAutoFunctionsRegister, 2);
    Page->eDALI10AFPollingPause->setText("10");
    Page->eDALI20AFPollingPause->setText("20");
    QTest::mouseClick(Page->btnDALIAFSet, Qt::LeftButton);
    // The second write is refused, so the list ends with the first pause. The function bits are
    // not sent after a failure, and the pause already written stays in the gateway.
    EXPECT_EQ(SettingsWrites(), (std::vector<TWrite>{{40096, {10}}}));
    EXPECT_EQ(Line.Converter.auto_functions, 2);
    EXPECT_EQ(Line.LastStatus(), std::make_pair(CommunicationError, 1000));
    EXPECT_FALSE(Line.Converter.IsOpen());
    // The flag has to be released on the failure path too, or the page would count as busy after
    // the command has ended.
    EXPECT_FALSE(UserActionActive);

    // Pause refused: the box and the converter keep their state.
    TDali2Line refusing;
    // The second part runs on a line of its own, free of the first refusal and its recorded
    // writes. The page picks it up because it asks the host for the selected converter when the
    // button is clicked.
    Host.Selected = &refusing.Converter;
    refusing.Gateway.Unit().AddBehaviour<TRefusingWrites>(DaliAutoFunctionsRunRegister);
    // The register starts at 1, so a converter that took over the refused 0 can be told from one
    // that kept its state.
    refusing.Gateway.Unit().SetRegister(DaliAutoFunctionsRunRegister, 1);
    Page->cbDALIAutoFunctionsRun->setChecked(true);
    QTest::mouseClick(Page->btnD20PauseAF, Qt::LeftButton);
    EXPECT_TRUE(Page->cbDALIAutoFunctionsRun->isChecked());
    EXPECT_EQ(refusing.Converter.auto_functions_run, 1);
    EXPECT_EQ(refusing.LastStatus(), std::make_pair(CommunicationError, 1000));
    EXPECT_FALSE(UserActionActive);
}

TEST_F(Dali2GatewayPage, PauseAndContinue)
{
    Page->cbDALIAutoFunctionsRun->setChecked(true);
    QTest::mouseClick(Page->btnD20PauseAF, Qt::LeftButton);
    EXPECT_FALSE(Page->cbDALIAutoFunctionsRun->isChecked());
    EXPECT_EQ(Line.Converter.auto_functions_run, 0);
    QTest::mouseClick(Page->btnD20ContinueAF, Qt::LeftButton);
    EXPECT_TRUE(Page->cbDALIAutoFunctionsRun->isChecked());
    EXPECT_EQ(Line.Converter.auto_functions_run, 1);
    // Pausing writes 0 and continuing writes 1 to the same register. Each command is one write,
    // which is why its progress jumps straight to 1000.
    EXPECT_EQ(SettingsWrites(), (std::vector<TWrite>{{40098, {0}}, {40098, {1}}}));
    EXPECT_EQ(Line.Progress("Pause automatic functions in DALI gateway"), std::vector<int>{1000});
    EXPECT_EQ(Line.Progress("Continue automatic functions in DALI gateway"), std::vector<int>{1000});
}

TEST_F(Dali2GatewayPage, WatchdogFromTheLists)
{
    // The time is entered with a decimal point, so the default locale is set to C; under a locale
    // with a decimal comma the same text could be read differently.
    QLocale::setDefault(QLocale::c());
    // The register counts tenths of a second, so 6553.4 becomes 65534, the largest time accepted.
    Page->eDALIWDTime->setText("6553.4");
    Page->cbDALIWDTCmdAdr[0]->setCurrentIndex(1);
    Page->cbDALIWDTCmdCmd[0]->setCurrentIndex(3);
    Page->cbDALIWDTCmdAdr[1]->setCurrentIndex(17);
    Page->cbDALIWDTCmdCmd[1]->setCurrentIndex(4);
    Page->cbDALIWDTCmdAdr[2]->setCurrentIndex(81);
    Page->cbDALIWDTCmdCmd[2]->setCurrentIndex(1);
    Page->cbDALIWDTCmdBrightness[2]->setCurrentIndex(200);
    Page->cbDALIWDTCmdAdr[3]->setCurrentIndex(0);
    Page->cbDALIWDTCmdCmd[3]->setCurrentIndex(2);
    QTest::mouseClick(Page->Button71, Qt::LeftButton);
    // One write carries the time and four pairs of command word and brightness. The word has the
    // address in its high byte and the command in the low one: address index 17 with command 4
    // gives 0x4F04, index 81 with command 1 gives 0xBF01. Address index 0 gives 0xFFFF, whatever
    // command is chosen.
    EXPECT_EQ(SettingsWrites(), (std::vector<TWrite>{{40080, {65534, 0x0003, 0, 0x4F04, 0, 0xBF01, 200, 0xFFFF, 0}}}));
    EXPECT_EQ(Line.Converter.WD_time, 65534);

    Line.Gateway.Unit().ClearWrites();
    // This would be 65535, one more than is accepted. The command sends nothing and ends with the
    // same status as a failed write.
    Page->eDALIWDTime->setText("6553.5");
    QTest::mouseClick(Page->Button71, Qt::LeftButton);
    EXPECT_TRUE(SettingsWrites().empty());
    EXPECT_EQ(Line.LastStatus(), std::make_pair(CommunicationError, 1000));
}

TEST_F(Dali2GatewayPage, SlotButtonsWriteAndReadTheTable)
{
    Line.AddEntry(0x100, {"INR0:4 Lux 10...2000 lx"});
    // The lists were filled in the constructor, before the entry existed, so they are filled
    // again. Each then has two lines: the new entry at index 0 and one more at index 1.
    Page->ShowDeviceSettings(Line.Converter);
    ASSERT_EQ(Page->cbD20DeviceType[0]->count(), 2);
    Page->cbD20DeviceType[2]->setCurrentIndex(0);
    QTest::mouseClick(Page->Button69, Qt::LeftButton);
    const auto table = Line.Bus.DeviceTypeTable();
    ASSERT_EQ(table.size(), 8u);
    // The first ten characters of a table row are the type number in hexadecimal, enough to
    // identify the entry in slot 2.
    EXPECT_EQ(table[2].substr(0, 10), "0x00000100");
    // The lists show the read, not the converter (which changes only on opening).
    for (QComboBox* c : Page->cbD20DeviceType)
        c->setCurrentIndex(1);
    QTest::mouseClick(Page->Button70, Qt::LeftButton);
    EXPECT_EQ(Page->cbD20DeviceType[2]->currentIndex(), 0);
    EXPECT_EQ(Page->cbD20DeviceType[3]->currentIndex(), 1);
}

TEST_F(Dali2GatewayPage, SearchFindsDevicesOnlyOnADali2Gateway)
{
    Line.Bus.AddDevice(3).AddInstance(1);
    Host.Level.Depth = 2;
    Page->actDALI20SearchDevices->trigger();
    ASSERT_EQ(Line.Converter.devices->Count(), 1);
    EXPECT_EQ(Line.Converter.devices->GetDevice(0)->short_address, 3);
    EXPECT_TRUE(Host.Lines.Lines.contains("dali device search"));
    // The message counts addresses from 1, so the device stored with address 3 is reported as 4.
    EXPECT_TRUE(Host.Lines.Lines.contains("Found DALI 2.0 device with short address: 4"));
    EXPECT_FALSE(Line.Converter.IsOpen());
    EXPECT_FALSE(Host.Busy);
    EXPECT_FALSE(Line.Bus.Device(0).Status & 0x02);   // quiescence left

    // An older gateway has no DALI-2 folder: nothing is searched.
    TDali2Line older(TFakeLink::ModbusTcp, 3);
    // The older line has a device that could answer, so an empty list and no frames prove that the
    // search did not start.
    older.Bus.AddDevice(3);
    Host.Selected = &older.Converter;
    Page->actDALI20SearchDevices->trigger();
    EXPECT_EQ(older.Converter.devices->Count(), 0);
    EXPECT_TRUE(older.Bus.Frames().empty());
}

TEST_F(Dali2GatewayPage, DeviceStateQueryListsTheAnsweringAddresses)
{
    Line.Bus.AddDevice(0).AddInstance(3);
    Line.Bus.AddDevice(9);
    Page->PageDALITest->setCurrentIndex(0);
    // The clock is read before the query because earlier calls may have slept already. The
    // difference must cover at least 100 ms for each of the 64 addresses, or 6400 ms in total.
    const unsigned slept = Clock.SleptMs();
    Page->actDaliDeviceStateQuery->trigger();
    EXPECT_EQ(Page->PageDALITest->currentWidget(), Page->TabDALIDeviceStatus);
    ASSERT_EQ(Page->DaliDeviceStateList->topLevelItemCount(), 2);
    // Rows show addresses counted from 1, so the devices at 0 and 9 appear as 1 and 10. Addresses
    // without an answer get no row.
    EXPECT_EQ(Page->DaliDeviceStateList->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(Page->DaliDeviceStateList->topLevelItem(1)->text(0), "10");
    EXPECT_EQ(Host.Lines.Lines.filter("Read device state from short address").size(), 2);
    EXPECT_EQ(Line.LastStatus(), std::make_pair(QStringLiteral("Finished query of Dali device states!"), 1000));
    EXPECT_GE(Clock.SleptMs() - slept, 64u * 100);

    // With a folder node selected: the log line and the tab switch only.
    Page->PageDALITest->setCurrentIndex(0);
    Host.Level.Depth = 2;
    Line.Bus.ClearFrames();
    Page->actDaliDeviceStateQuery->trigger();
    EXPECT_EQ(Page->PageDALITest->currentWidget(), Page->TabDALIDeviceStatus);
    // The two rows are those of the first query: a query that does not run must not clear the
    // list. The log line, however, is written both times.
    EXPECT_EQ(Page->DaliDeviceStateList->topLevelItemCount(), 2);
    EXPECT_TRUE(Line.Bus.Frames().empty());
    EXPECT_EQ(Host.Lines.Lines.filter("DALI device state query").size(), 2);
}

TEST_F(Dali2GatewayPage, EscStopsTheDeviceStateQuery)
{
    Line.Bus.AddDevice(1);
    // This handler replaces the one that records statuses, so it has to add them to the list
    // itself; LastStatus below depends on it.
    Line.Converter.OnStatus = [&](TBaseConverter*, const QString& text, int progress) {
        Line.Statuses.emplace_back(text, progress);
        // The space after the 6 keeps addresses 60 to 63 from matching. It also leaves out the
        // final "Aborted query at address 6", which would otherwise set the flag again after the
        // command had cleared it.
        if (text.contains("address 6 "))
            AbortRequested = true;
    };
    Page->actDaliDeviceStateQuery->trigger();
    EXPECT_EQ(Line.LastStatus(), std::make_pair(QStringLiteral("Aborted query at address 6"), 0));
    EXPECT_TRUE(Host.Lines.Lines.contains("Aborted query at address 6"));
    // The command clears the request it has obeyed, so the next one is not stopped at its start.
    // The connection is closed on this path as well.
    EXPECT_FALSE(AbortRequested);
    EXPECT_FALSE(Line.Converter.IsOpen());
}

TEST_F(Dali2GatewayPage, TabChangesTouchNothing)
{
    // Building and filling the page may have caused traffic, so both records are emptied before
    // the tabs are changed.
    Line.Bus.ClearFrames();
    Line.Gateway.Unit().ClearWrites();
    for (int i = 0; i < Page->PageDALITest->count(); ++i)
        Page->PageDALITest->setCurrentIndex(i);
    // The handler is also called directly, so the check covers it even when the index has not
    // changed.
    Page->PageDALITestChange();
    EXPECT_TRUE(Line.Bus.Frames().empty());
    EXPECT_TRUE(Line.Gateway.Unit().Writes().empty());
    EXPECT_TRUE(Host.Errors.isEmpty());
}
