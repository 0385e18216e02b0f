// The M-Bus gateway and meter commands in the main window, against the gateway model with its
// simulated bus: the two scans, the meter read by either address, the address change, erase,
// application reset and the LEVEL switch, with their boxes, status texts, log lines, the mode
// register and the restart that end each; the meter page's poll and manufacturer edits. Both
// editions (the older build has the older group only).

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "catalogue/Reconst.h"
#include "comm/Commflags.h"
#include "comm/ui/Familypage.h"
#include "mbus/Mbusconverter.h"
#include "mbus/ui/Mbusmeterpage.h"
#include "mbus/ui/Mbuspage.h"
#include "platform/Edition.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"
#include "support/MbusSamples.h"
#include "support/ScriptedDialogs.h"
#include "support/Windowpages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using namespace MBusSamples;

// TypeCode picks the gateway group; OlderBuild says whether the test runs under the 2020 edition.
// The two vary separately, because the older group exists in both editions.
struct TEditionCase {
    int TypeCode;
    bool OlderBuild;
};

// Gives the suffixes "Newer", "Older" and "OlderOlderBuild". Googletest wants suffixes that are
// unique and hold no blanks or punctuation.
std::string CaseName(const ::testing::TestParamInfo<TEditionCase>& info)
{
    return std::string(info.param.TypeCode == Newer ? "Newer" : "Older") + (info.param.OlderBuild ? "OlderBuild" : "");
}

// Each test starts with a main window holding one selected converter that talks to a simulated
// gateway. Meters are put on the simulated bus through Model, and entries in the project through
// SelectMeter; the two sides are independent, so a test can let them disagree.
class MBusCommands : public ::testing::TestWithParam<TEditionCase> {
protected:
    void SetUp() override
    {
        // The edition must be in place before the window and the device are created, because both
        // are built under it.
        if (GetParam().OlderBuild)
            OlderBuild.emplace(Edition2020());
        ASSERT_TRUE(Dir.isValid());
        Previous = QDir::currentPath();
        // Relative paths now resolve inside the temporary folder. TearDown goes back to Previous
        // before the Dir member removes the folder.
        QDir::setCurrent(Dir.path());
        Window = std::make_unique<TwinMain>(QStringList{});
        Converter = static_cast<TMBusConverter*>(Window->ProjectTree->AddDevice(GetParam().TypeCode));
        Gateway.Unit().SetModel(GetParam().TypeCode, 0x4108);
        // The model gets its group and meter limit from the converter, so both sides agree for
        // whichever type code the test runs with.
        Model = &Gateway.Unit().AddBehaviour<TMBusGatewayModel>(Converter->IsNewerGroup(), Converter->MaxMeters());
        Gateway.Attach(*Converter);
        Converter->MBusBaudCode = 5;
        Window->ProjectTree->Select(Converter->GetTreeNode());
        // The abort flag is global and outlives the fixture. It is cleared here and in TearDown so
        // that one test's abort cannot stop the next test's scan.
        AbortRequested = false;
    }
    void TearDown() override
    {
        // The window goes first, while the gateway, the scripted dialogs and the temporary folder
        // still exist. The project tree goes with it, so Converter must not be used after this
        // line.
        Window.reset();
        AbortRequested = false;
        QDir::setCurrent(Previous);
    }
    TMBusPage& Page() { return *dynamic_cast<TMBusPage*>(Window->FamilyPage(TPageKind::MBus)); }
    TMBusMeterPage& MeterPage() { return *dynamic_cast<TMBusMeterPage*>(Window->NodePage(TNodePageKind::MBusMeter)); }
    // Collects, in order, the first value of the writes that start at the mode register. A write
    // starting at another address is left out, so a test can compare the whole sequence of modes:
    // {2} for a scan, {2, 0} for an application reset.
    std::vector<int> ModesWritten()
    {
        std::vector<int> modes;
        for (const auto& w : Gateway.Unit().Writes())
            if (w.Address == TMBusGatewayModel::ModeRegister)
                modes.push_back(w.Values.front());
        return modes;
    }
    // Returns a null string for an empty log, so a check on its text fails instead of reading past
    // the list.
    QString LastLog() const
    {
        const QStringList& lines = TLogging::Instance()->Lines();
        return lines.isEmpty() ? QString() : lines.last();
    }
    // Looks through the whole log, so a hit does not tell which command or loop pass wrote the
    // line. Use LastLog where the position matters.
    bool Logged(const QString& part) const
    {
        for (const QString& line : TLogging::Instance()->Lines())
            if (line.contains(part))
                return true;
        return false;
    }
    // Adds a project entry and selects it. The caption "Heat", the delay 12 and the single
    // datapoint "old" are markers: a test sees from them what a command replaced and what it left
    // alone. The returned meter belongs to the converter.
    TMBusMeter* SelectMeter(uint8_t primary, uint64_t secondary, uint8_t mode)
    {
        TMBusMeter* meter = Converter->Meters.AddMeter(Converter->GetTreeNode(), primary);
        meter->SecondaryAddress = secondary;
        meter->AddressMode = mode;
        meter->Caption = QStringLiteral("Heat");
        meter->PollPreDelay1 = 12;
        meter->Datapoints.AddDatapoint(40)->Caption = QStringLiteral("old");
        // Selected last, so the meter page is filled from the finished fields.
        Window->ProjectTree->Select(meter->TreeNode);
        return meter;
    }

    // Declared first and therefore destroyed last: the edition stays in place until the other
    // members are gone.
    std::optional<TScopedEdition> OlderBuild;
    TFakeClock Clock;
    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    QString Previous;
    // Declared before Window, so the link is still there while the window and its converter are
    // destroyed.
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    std::unique_ptr<TwinMain> Window;
    TMBusConverter* Converter = nullptr; // owned by the project tree
    // Taken from the reference that AddBehaviour returns; the fixture does not delete it.
    TMBusGatewayModel* Model = nullptr;
};

// The expected text is built from the program's own resource string, so the scan tests do not
// depend on its wording.
QString Done() { return LoadResFormat(SQueryDone, {QStringLiteral("M-Bus meter")}); }

} // namespace

TEST_P(MBusCommands, PageCarriesTheCommandsWithTheirCaptions)
{
    struct TCase {
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    const TCase gateway[] = {
        {"actMBusScan", "Search M-Bus slaves", nullptr},
        {"actMBusScanSerial", "Search M-Bus slaves via serial", "Search M-Bus slaves via serial numbers of the meters"},
        {"actMBUSEraseCfg", "Erase configuration", nullptr},
        {"actMBUSAppReset", "A&pplication Reset", nullptr},
        {"actMBUSActivateLEVEL", "Activate LEVEL converter", nullptr},
        {"actMBUSDeactivateLEVEL", "Deactivate LEVEL converter", nullptr},
        {"actReadMeterData", "Read meter data", "Reads answer frame of this meter"},
        {"actChangePrimAddress", "Change primary address", "Change primary address of meter using secondary address"},
    };
    // findChild sees only objects that already exist below the window, so the pages are visited
    // before the actions are looked up by name.
    ReachEveryPage(*Window);
    for (const TCase& c : gateway) {
        auto* action = Window->findChild<QAction*>(QLatin1String(c.Name));
        ASSERT_TRUE(action) << c.Name;
        EXPECT_EQ(action->text(), QLatin1String(c.Caption));
        // A null Hint means that the tool tip is not checked. QAction derives one from its text
        // when none is set.
        if (c.Hint) {
            EXPECT_EQ(action->toolTip(), QLatin1String(c.Hint));
        }
    }
    // LEVEL only on the newer group.
    EXPECT_EQ(Page().actMBUSActivateLEVEL->isEnabled(), Converter->IsNewerGroup());
}

TEST_P(MBusCommands, PrimaryScanAddsTheMetersAndRestarts)
{
    Model->AddMeter(TSimMeter::Make(3, KamMeter | 3, OneTelegram));
    Model->AddMeter(TSimMeter::Make(12, AbcMeter, TwoTelegrams));
    // The range is entered backwards on purpose. The command has to swap it to 1 .. 20 and write
    // the swapped values back into the edits; otherwise meters 3 and 12 would not be found.
    Page().eMBUSStart->setText(QStringLiteral("20"));
    Page().eMBUSEnd->setText(QStringLiteral("1"));
    Page().actMBusScan->trigger();
    EXPECT_EQ(Page().eMBUSStart->text(), "1");
    EXPECT_EQ(Page().eMBUSEnd->text(), "20");
    ASSERT_EQ(Converter->Meters.Count(), 2);
    // Only the newer group names the manufacturer in the caption: "Meter 12[ABC,12345678,01,07]"
    // against "Meter 12[,12345678,01,07]" on the older one.
    const QString man = Converter->IsNewerGroup() ? QStringLiteral("ABC") : QString();
    EXPECT_EQ(Converter->Meters.GetMeter(1)->Caption, QStringLiteral("Meter 12[%1,12345678,01,07]").arg(man));
    // The three datapoints come from both telegrams of this meter, so the scan must go on reading
    // after the first answer.
    EXPECT_EQ(Converter->Meters.GetMeter(1)->Datapoints.Count(), 3);
    EXPECT_EQ(Converter->GetTreeNode()->Count(), 2);
    EXPECT_EQ(Window->StatusText(), Done());
    EXPECT_EQ(Window->StatusProgress(), 1000);
    // Mode 2 is written once and no other mode follows: a scan leaves it through the restart, not
    // through a write.
    EXPECT_EQ(ModesWritten(), std::vector<int>{2});
    // The command ends on the restart, which gets no answer: the skipped wait may end before
    // the device took it.
    ASSERT_TRUE(Gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
    // The wait above is met by one restart or more; this line makes sure that there was just one.
    EXPECT_EQ(Gateway.Unit().RestartCount(), 1);
    EXPECT_FALSE(Converter->IsOpen());
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_TRUE(Logged(QStringLiteral("m-bus meter search")));
}

TEST_P(MBusCommands, PrimaryScanStopsOnEscWithTheAbortedText)
{
    const QString at17 = LoadResFormat(SQuerySlave, {QStringLiteral("M-Bus meter"), QStringLiteral("17")});
    // The scan runs inside trigger(), so the abort has to come from within it. The status text for
    // address 17 serves as the hook and stops the scan at a known place.
    QObject::connect(Window.get(), &TwinMain::StatusShown, Window.get(), [&](const QString& text, int) {
        if (text == at17)
            AbortRequested = true; // what releasing ESC does
    });
    Page().actMBusScan->trigger();
    // The text names 17, the address being asked when the flag was set: the scan does not move on
    // to 18 first.
    const QString aborted = LoadResFormat(SQueryAborted, {QStringLiteral("M-Bus meter"), QStringLiteral("17")});
    EXPECT_EQ(Window->StatusText(), aborted);
    EXPECT_EQ(Window->StatusProgress(), 0);
    EXPECT_TRUE(LastLog().endsWith(aborted)) << LastLog().toStdString();
    // The command has to clear the flag itself, or the next scan would stop at once.
    EXPECT_FALSE(AbortRequested);
    ASSERT_TRUE(Gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
    // An aborted scan restarts the gateway just as a finished one does.
    EXPECT_EQ(Gateway.Unit().RestartCount(), 1);
}

TEST_P(MBusCommands, ARangeThatIsNoNumberOpensNothing)
{
    Page().eMBUSEnd->setText(QStringLiteral("abc"));
    Page().actMBusScan->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "'abc' is not a valid integer value");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Error");
    // No write and no restart: the range is converted before anything is sent to the gateway, so a
    // bad number leaves the device untouched.
    EXPECT_TRUE(Gateway.Unit().Writes().empty());
    EXPECT_EQ(Gateway.Unit().RestartCount(), 0);
    EXPECT_TRUE(Window->StatusText().isEmpty());
    EXPECT_TRUE(LastLog().contains("ERROR")) << LastLog().toStdString();
}

TEST_P(MBusCommands, SecondaryScanAddsTheMeterInSecondaryMode)
{
    // The meter answers at primary address 0, but the search goes by its serial number, so this
    // address must not end up in the project.
    Model->AddMeter(TSimMeter::Make(0, AbcMeter, OneTelegram));
    Page().actMBusScanSerial->trigger();
    ASSERT_EQ(Converter->Meters.Count(), 1);
    const TMBusMeter* meter = Converter->Meters.GetMeter(0);
    // 253 is the M-Bus address for talking to a slave that was selected by its secondary address.
    // It goes with AddressMode 1, where SecondaryAddress identifies the meter.
    EXPECT_EQ(meter->PrimaryAddress, 253);
    EXPECT_EQ(meter->AddressMode, 1);
    EXPECT_EQ(meter->SecondaryAddress, AbcMeter);
    EXPECT_EQ(Converter->GetTreeNode()->Count(), 1);
    EXPECT_EQ(Window->StatusText(), "Search for serials finished");
    EXPECT_EQ(ModesWritten(), std::vector<int>{2});
    ASSERT_TRUE(Gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
    EXPECT_EQ(Gateway.Unit().RestartCount(), 1);
    EXPECT_TRUE(Logged(QStringLiteral("m-bus meter serial search")));
}

TEST_P(MBusCommands, ReadMeterDataByEitherAddress)
{
    struct TCase {
        uint8_t Mode;
        uint8_t Primary;
    };
    Model->AddMeter(TSimMeter::Make(12, AbcMeter, TwoTelegrams));
    // The bus meter sits at 12. The first pass reads it by that address with no secondary address
    // known. The second has 30 as primary address, which nobody on the bus answers, so it can only
    // succeed through the secondary address.
    for (const TCase& c : {TCase{0, 12}, TCase{1, 30}}) {
        SCOPED_TRACE(int(c.Mode));
        // Writes can be cleared between the passes, while the restart count runs on; hence the
        // base value taken next.
        Gateway.Unit().ClearWrites();
        const int restarts = Gateway.Unit().RestartCount();
        TMBusMeter* meter = SelectMeter(c.Primary, c.Mode ? AbcMeter : 0, c.Mode);
        MeterPage().actReadMeterData->trigger();
        ASSERT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Text.toStdString();
        // The datapoint "old" is replaced, not added to: three values read give three datapoints,
        // not four.
        ASSERT_EQ(meter->Datapoints.Count(), 3);
        EXPECT_EQ(meter->Caption, "Heat");
        // The entry keeps its own primary address: in the second pass it stays 30 although the
        // meter itself is at 12.
        EXPECT_EQ(meter->PrimaryAddress, c.Primary);
        EXPECT_EQ(meter->PollPreDelay1, 12);
        // In the first pass the entry started with 0, so this value was taken from the meter's
        // answer.
        EXPECT_EQ(meter->SecondaryAddress, AbcMeter);
        // The page lists what was read.
        EXPECT_EQ(MeterPage().MeterDatapoints->rowCount(), 3);
        EXPECT_EQ(Window->StatusText(), "Data of meter read successfully!");
        EXPECT_EQ(ModesWritten(), std::vector<int>{2});
        // Also what the next pass counts from.
        ASSERT_TRUE(Gateway.Unit().WaitForRestarts(restarts + 1, 10000)) << "the device never took the restart";
        EXPECT_EQ(Gateway.Unit().RestartCount(), restarts + 1);
        EXPECT_TRUE(Logged(QStringLiteral("reading data from meter")));
    }
}

TEST_P(MBusCommands, AFailedReadShowsTheErrorAndKeepsTheDatapoints)
{
    struct TCase {
        const char* Name;
        uint8_t Mode;
        std::vector<TSimMeter> Bus;
        const char* Text;
    };
    TSimMeter ackOnly = TSimMeter::Make(12, AbcMeter, OneTelegram);
    ackOnly.Fault = TSimMeter::TFault::AckOnly;
    // In the first case two meters share the id number 12345678 and differ in the manufacturer,
    // 0443 against 2C2D; the read by secondary address fails while addressing. In the second the
    // meter is reached by primary address but sends no data, so the other error text is expected.
    const TCase cases[] = {
        {"three collisions", 1,
         {TSimMeter::Make(12, AbcMeter, OneTelegram), TSimMeter::Make(13, KamMeter | 0x12345678, OneTelegram)},
         "Couldn't address meter with secondary address 0701044312345678"},
        {"acknowledge only", 0, {ackOnly}, "Couldn't read data from meter with address 12!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh gateway for each case replaces the fixture's on the converter: its bus holds
        // this case's meters only, and its restart count starts at zero.
        TFakeGateway gateway{TFakeLink::ModbusTcp};
        gateway.Unit().SetModel(GetParam().TypeCode, 0x4108);
        auto& model = gateway.Unit().AddBehaviour<TMBusGatewayModel>(Converter->IsNewerGroup(), Converter->MaxMeters());
        gateway.Attach(*Converter);
        for (const TSimMeter& m : c.Bus)
            model.AddMeter(m);
        // Local to the pass, so the single box expected below belongs to this case.
        TScriptedDialogs dialogs;
        TMBusMeter* meter = SelectMeter(12, AbcMeter, c.Mode);
        MeterPage().actReadMeterData->trigger();
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, QLatin1String(c.Text));
        // The old list may be dropped only after a successful read, so a failure leaves it whole.
        ASSERT_EQ(meter->Datapoints.Count(), 1);
        EXPECT_EQ(meter->Datapoints.GetDatapoint(0)->Caption, "old");
        ASSERT_TRUE(gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
        EXPECT_EQ(gateway.Unit().RestartCount(), 1);
        EXPECT_FALSE(Converter->IsOpen());
        // A failure is reported in the box alone; the status text stays empty.
        EXPECT_TRUE(Window->StatusText().isEmpty());
    }
}

TEST_P(MBusCommands, ReadMeterDataOnTheConverterNodeOnlyLogs)
{
    // The handler is called directly, which works whatever the state of its action. The
    // converter's node is selected, so there is no meter to read: the command writes its log line
    // and stops.
    MeterPage().actReadMeterDataExecute();
    EXPECT_TRUE(Gateway.Unit().Writes().empty());
    EXPECT_TRUE(LastLog().contains("reading data from meter")) << LastLog().toStdString();
}

TEST_P(MBusCommands, ChangePrimaryAddressMovesTheMeter)
{
    Model->AddMeter(TSimMeter::Make(5, AbcMeter, OneTelegram));
    SelectMeter(20, AbcMeter, 1);
    // The meter is found by its secondary address and given the primary address of the project
    // entry: on the bus it moves from 5 to 20.
    MeterPage().actChangePrimAddress->trigger();
    ASSERT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Text.toStdString();
    EXPECT_EQ(Model->Meter(0).Primary, 20);
    EXPECT_EQ(ModesWritten(), std::vector<int>{2});
    ASSERT_TRUE(Gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
    EXPECT_EQ(Gateway.Unit().RestartCount(), 1);
    EXPECT_EQ(Window->StatusText(), "Changed primary address successfully!");

    // A meter that is not on the bus: the failure text, the meter stays, the gateway restarts.
    SelectMeter(21, KamMeter | 0x99, 1);
    MeterPage().actChangePrimAddress->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Couldn't change address of meter with secondary address 07012C2D00000099!");
    EXPECT_EQ(Model->Meter(0).Primary, 20);
    ASSERT_TRUE(Gateway.Unit().WaitForRestarts(2, 10000)) << "the device never took the restart";
    // The count runs on from the first change, so 2 means one restart for the success and one for
    // the failure.
    EXPECT_EQ(Gateway.Unit().RestartCount(), 2);
}

TEST_P(MBusCommands, EraseAddressesTheGatewayWithItsMasterAddress)
{
    // The name of the KNX Modbus-master gateway changes nothing: the gateway is identified.
    Converter->SetName(QStringLiteral("TULK-KNX-MBMASTER"));
    Window->cmbUnit->setCurrentIndex(1);
    Converter->SetUnitAddress(1);
    // Attached again after the unit address has changed to 1.
    Gateway.Attach(*Converter);
    // Answers are queued before the trigger, because the box opens and closes inside it.
    Dialogs.Answer(TMsgResult::No);
    Page().actMBUSEraseCfg->trigger();
    EXPECT_EQ(Model->Erases(), 0);
    EXPECT_TRUE(Gateway.Unit().Writes().empty());

    Dialogs.Answer(TMsgResult::Yes);
    Page().actMBUSEraseCfg->trigger();
    // Two boxes in all: the question refused above and the one just confirmed.
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(Dialogs.Boxes[1].Text, "Do you really want to erase the configration in this MBUS module ?");
    EXPECT_EQ(Dialogs.Boxes[1].Caption, "ERASE CONFIGURATION");
    EXPECT_EQ(Dialogs.Boxes[1].DefaultButton, TMsgResult::No);
    EXPECT_EQ(Model->Erases(), 1);
    const auto requests = Gateway.Requests();
    // The requests are Modbus TCP frames. Bytes 0 to 6 are the header, byte 7 is the function,
    // here 3 for reading holding registers, and bytes 8 and 9 are the start address: 0xFE * 256 +
    // 0xB0 = 65200.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::vector<uint8_t>& r) {
        return r.size() >= 10 && r[7] == 3 && r[8] == 0xFE && r[9] == 0xB0; // identification at 65200
    }));
    // The command itself moved the address from 1 to 255, and the unit list has to follow.
    EXPECT_EQ(Converter->GetUnitAddress(), 255);
    EXPECT_EQ(Window->cmbUnit->currentText(), "255");
    EXPECT_TRUE(Logged(QStringLiteral("Erase configuration: ") + Converter->GetCaption()));
    EXPECT_FALSE(Converter->IsOpen());
}

TEST_P(MBusCommands, ApplicationResetTargetsTheStartAddressAndEndsInMode0)
{
    TSimMeter meter = TSimMeter::Make(254, AbcMeter, OneTelegram);
    Model->AddMeter(meter);
    // An empty start address stands for 254, the M-Bus address that any slave answers; the
    // question box below shows that number.
    Page().eMBUSStart->setText(QString());
    Dialogs.Answer(TMsgResult::Yes);
    Page().actMBUSAppReset->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text,
              "Do you really want to send an application reset telegram to the MBUS module with address 254 ?");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "SEND APPLICATION RESET");
    const auto frames = Model->Frames();
    ASSERT_EQ(frames.size(), 1u);
    // A long frame starts 68 L L 68, then comes the control byte at 4, the address at 5 and the CI
    // field at 6. CI 0x50 is the application reset.
    EXPECT_EQ(frames[0].at(5), 254);
    EXPECT_EQ(frames[0].at(6), 0x50);
    // Unlike the scans, this command writes mode 0 to leave mode 2, so no restart follows.
    EXPECT_EQ(ModesWritten(), (std::vector<int>{2, 0}));
    EXPECT_EQ(Gateway.Unit().RestartCount(), 0);
    EXPECT_TRUE(Logged(QStringLiteral("Sending application reset to : ")));

    // 260 would reach meter 4: refused before the question, nothing sent.
    Page().eMBUSStart->setText(QStringLiteral("260"));
    // 260 is 0x104, whose low byte is 4. No answer is queued, as the error box must come in place
    // of the question.
    Page().actMBUSAppReset->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(Dialogs.Boxes[1].Caption, "Error");
    EXPECT_EQ(Model->Frames().size(), 1u);
    EXPECT_EQ(ModesWritten().size(), 2u);
}

TEST_P(MBusCommands, LevelConverterOnAndOff)
{
    Dialogs.Answer(TMsgResult::Yes);
    // Called directly because the action is disabled on the older group, where trigger() would do
    // nothing.
    Page().actMBUSActivateLEVELExecute();
    ASSERT_GE(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "ACTIVATE LEVEL COPNVERTER");
    EXPECT_TRUE(Logged(QStringLiteral("Activating LEVEL converter : ")));
    // On the older group the question is still asked and the log line written. The refusal comes
    // afterwards as the busy box, with no register touched.
    if (!Converter->IsNewerGroup()) {
        ASSERT_EQ(Dialogs.Boxes.size(), 2u);
        EXPECT_EQ(Dialogs.Boxes[1].Text, LoadResFormat(SConverterBusy, {Converter->GetName()}));
        EXPECT_TRUE(Gateway.Unit().Writes().empty());
        return;
    }
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(ModesWritten(), std::vector<int>{3});
    Dialogs.Answer(TMsgResult::Yes);
    Page().actMBUSDeactivateLEVEL->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(Dialogs.Boxes[1].Caption, "DEACTIVATE LEVEL COPNVERTER");
    // Mode 3 switches the converter on and mode 0 switches it off. The list holds both commands,
    // and neither of them restarts the gateway.
    EXPECT_EQ(ModesWritten(), (std::vector<int>{3, 0}));
    EXPECT_EQ(Gateway.Unit().RestartCount(), 0);
    // The wait goes through the fake clock, so the test sees its length without spending the time.
    // The sum covers both commands.
    EXPECT_GE(Clock.SleptMs(), 2000);
}

TEST_P(MBusCommands, MeterFieldsAreStoredWhenLeft)
{
    TMBusMeter* meter = SelectMeter(5, 0, 0);
    struct TCase {
        QLineEdit* Edit;
        int32_t TMBusMeter::*Field;
        const char* Text;
        int32_t Value;
    };
    TMBusMeterPage& page = MeterPage();
    // The limits are 0 and 65535, both accepted. A number outside them is refused and the field
    // keeps its 7, whereas text that is no number is stored as 65535 without a box.
    const TCase cases[] = {
        {page.txtMBUSPollPreDelay1, &TMBusMeter::PollPreDelay1, "70000", 7},   // refused: 16 bits
        {page.txtMBUSPollPreDelay2, &TMBusMeter::PollPreDelay2, "-1", 7},
        {page.txtMBUSPollPostDelay1, &TMBusMeter::PollPostDelay1, "abc", 65535},
        {page.txtMBUSPollPostDelay2, &TMBusMeter::PollPostDelay2, "0", 0},
        {page.txtMBUSPollRepeats1, &TMBusMeter::PollRepeats1, "3", 3},
        {page.txtMBUSPollRepeats2, &TMBusMeter::PollRepeats2, "65535", 65535},
    };
    // Sends the event straight to the edit, so the test needs neither a visible window nor real
    // keyboard focus.
    const auto leave = [](QWidget* edit) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    };
    for (const TCase& c : cases) {
        // 7 is the value that has to survive a refusal. No case enters 7, so finding it afterwards
        // means that nothing was stored.
        meter->*c.Field = 7;
        TScriptedDialogs dialogs;
        c.Edit->setText(QLatin1String(c.Text));
        leave(c.Edit);
        EXPECT_EQ(meter->*c.Field, c.Value) << c.Text;
        // A refusal names the field and brings the value that stands back into the edit.
        const bool refused = c.Value == 7;
        ASSERT_EQ(dialogs.Boxes.size(), refused ? 1u : 0u) << c.Text;
        if (refused) {
            EXPECT_TRUE(dialogs.Boxes[0].Text.startsWith("Poll pre delay")) << dialogs.Boxes[0].Text.toStdString();
            EXPECT_EQ(c.Edit->text(), "7");
        }
    }
    page.txtMBusMeterManufacturerTxt->setText(QStringLiteral("Kamstrup"));
    leave(page.txtMBusMeterManufacturerTxt);
    EXPECT_EQ(meter->Manufacturer, "Kamstrup");
    // These edits change the project only; the gateway hears nothing of them.
    EXPECT_TRUE(Gateway.Unit().Writes().empty());
}

// The newer group is not paired with the older build, which does not have it.
INSTANTIATE_TEST_SUITE_P(Editions, MBusCommands,
                         ::testing::Values(TEditionCase{Newer, false}, TEditionCase{Older, false}, TEditionCase{Older, true}),
                         CaseName);
