/*
 * Runs device commands against a fake gateway and checks the traces they leave: requests and
 * registers at the gateway, calls on the host, message boxes and the log. A recording host takes
 * the main window's place and hands the command its selected converter. Tests first set the model
 * the unit reports, then run a command and compare the outcome. Success or failure, busy must go
 * on and then off, and a selected converter must end closed. The parameterised tests repeat this
 * for every fake link; the last three cover cases where the link does not matter.
 */
#include "comm/ui/Devicecommand.h"

#include "app/Logging.h"
#include "catalogue/Reconst.h"
#include "support/FakeGateway.h"
#include "support/FakeLinkCases.h"
#include "support/ScriptedDialogs.h"
#include "Testfamily.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The main window's side of a device command, recorded.
class TRecordingHost : public TDeviceCommandHost {
public:
    // Kept as a history rather than a flag, so {true, false} proves both the order and that busy
    // was switched off exactly once.
    void SetBusy(bool busy) override { Busy.push_back(busy); }
    // Only the latest status is kept, so tests see what the user is left with at the end of a
    // command.
    void ShowStatus(TBaseConverter* sender, const QString& text, int progress) override
    {
        StatusSender = sender;
        StatusText = text;
        StatusProgress = progress;
    }
    // Throws rather than returning null, so a missing selection reaches the command as an error
    // with its own text.
    TBaseConverter* SelectedConverter() override
    {
        if (!Selected)
            throw Exception(QStringLiteral("No device selected!"));
        return Selected;
    }
    void ShowConverterInfo(TBaseConverter* converter) override { Infos.push_back(converter); }
    void ShowUnitAddress(int address) override { UnitShown = address; }
    // Commands write to the shared log, not to a recorder of this host, so the tests look only at
    // its last line.
    TPageLog* Log() override { return TLogging::Instance(); }

    TBaseConverter* Selected = nullptr;
    std::vector<bool> Busy;
    std::vector<TBaseConverter*> Infos;
    TBaseConverter* StatusSender = nullptr;
    // The start values differ from the empty text and 0 that a failed command leaves, so a cleared
    // status can be told from one never shown.
    QString StatusText = QStringLiteral("<none>");
    int StatusProgress = -1;
    int UnitShown = -1;
};

// Calling last() on an empty list is not allowed, hence the check.
QString LastLogLine() { return TLogging::Instance()->Lines().isEmpty() ? QString() : TLogging::Instance()->Lines().last(); }

bool Identified(const TFakeGateway& gateway)
{
    // A read of the identification block: function 3 at 65200 (0xFEB0) in the request.
    for (const auto& request : gateway.Requests())
        for (size_t i = 0; i + 2 < request.size(); ++i)
            if (request[i] == 3 && request[i + 1] == 0xFE && request[i + 2] == 0xB0)
                return true;
    return false;
}

// A converter of the test family's first model on the fake gateway, selected on a recording
// host, with the boxes scripted; its parts are bound by name in each test.
struct TSelectedConverter {
    // Tests unpack this with a structured binding, which goes by declaration order: gateway,
    // family, converter, host, dialogs. Reordering the members would change what those names mean.
    explicit TSelectedConverter(TFakeLink link) : Gateway(link), Converter(int16_t(Family.TypeCode()))
    {
        Gateway.Attach(Converter);
        // The host keeps the address of a member, so the bench must stay where it was built; tests
        // bind its parts by reference.
        Host.Selected = &Converter;
    }

    TFakeGateway Gateway;
    // Must stay above Converter: members are built in declaration order, and Converter's
    // initialiser asks Family for the type code.
    TScopedTestFamily Family{TestFamily, TestFamilyRows};
    TTestFamily Converter;
    TRecordingHost Host;
    TScriptedDialogs Dialogs;
};

class DeviceCommand : public ::testing::TestWithParam<TFakeLink> {};

} // namespace

TEST_P(DeviceCommand, ConnectionTestSucceeds)
{
    TSelectedConverter bench(GetParam());
    auto& [gateway, family, converter, host, dialogs] = bench;
    gateway.Unit().SetModel(family.TypeCode(), 0x1203);

    EXPECT_TRUE(RunDeviceCommand(host, TestConnectionTag, TestConnectionOperation));

    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_EQ(host.StatusText, "Connection test successful");
    EXPECT_EQ(host.StatusProgress, 1000);
    EXPECT_EQ(host.StatusSender, &converter);
    EXPECT_EQ(host.Busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.Infos, std::vector<TBaseConverter*>{&converter});
    EXPECT_FALSE(converter.IsOpen());
    // This is the 0x1203 set on the unit above, so the version really came from the device.
    EXPECT_EQ(converter.GetVersion(), "1.2.3");
    const QStringList& lines = TLogging::Instance()->Lines();
    EXPECT_TRUE(lines.last().endsWith("} - Testing connection: " + converter.GetCaption())) << lines.last().toStdString();
}

TEST_P(DeviceCommand, ConnectionTestWithAnotherModelShowsTheErrorBox)
{
    TSelectedConverter bench(GetParam());
    auto& [gateway, family, converter, host, dialogs] = bench;
    // The unit answers but reports model 2 instead of the converter's type code, so the link works
    // and the identification fails.
    gateway.Unit().SetModel(2);

    EXPECT_FALSE(RunDeviceCommand(host, TestConnectionTag, TestConnectionOperation));

    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
    EXPECT_EQ(dialogs.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(dialogs.Boxes[0].Text, LoadResString(SWrongConvType));
    // A failure clears the status, where success leaves its text and a progress of 1000.
    EXPECT_EQ(host.StatusText, "");
    EXPECT_EQ(host.StatusProgress, 0);
    EXPECT_EQ(host.Busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(converter.IsOpen());
    EXPECT_TRUE(LastLogLine().endsWith("} - ERROR: " + LoadResString(SWrongConvType))) << LastLogLine().toStdString();
}

TEST_P(DeviceCommand, SilentDeviceFailsAndLeavesTheConverterClosed)
{
    TSelectedConverter bench(GetParam());
    auto& [gateway, family, converter, host, dialogs] = bench;
    gateway.Unit().SetModel(family.TypeCode());
    gateway.SetSilent(true);
    // A short answer wait: the whole default wait of a silent line is the serial line tests' case.
    converter.SetFrameTimeout(300);

    EXPECT_FALSE(RunDeviceCommand(host, DownloadConfigTag, DownloadConfigOperation));

    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
    EXPECT_EQ(dialogs.Boxes[0].Text, LoadResFormat(SCantConnect, {converter.GetCaption()}));
    // The command gave up before the operation could write a register.
    EXPECT_TRUE(gateway.Unit().Writes().empty());
    EXPECT_FALSE(converter.IsOpen());
    EXPECT_EQ(host.Busy, (std::vector<bool>{true, false}));
    // Uses contains, not endsWith, because the converter's caption is formatted into the message.
    EXPECT_TRUE(LastLogLine().contains("} - ERROR: Could not connect to")) << LastLogLine().toStdString();
}

TEST_P(DeviceCommand, DownloadWritesTheConfigurationAndAddressesTheMaster)
{
    TSelectedConverter bench(GetParam());
    auto& [gateway, family, converter, host, dialogs] = bench;
    gateway.Unit().SetModel(family.TypeCode());
    // Starting from 1 makes the 255 below a proven change.
    ASSERT_EQ(converter.GetUnitAddress(), 1);

    EXPECT_TRUE(RunDeviceCommand(host, DownloadConfigTag, DownloadConfigOperation));

    EXPECT_TRUE(dialogs.Boxes.empty());
    // This model's download goes through a full open, which reads the identification block; the
    // next test covers a model that skips it.
    EXPECT_TRUE(Identified(gateway));
    EXPECT_EQ(gateway.Unit().Registers(TTestFamily::DownloadRegister, 3), (std::vector<uint16_t>{11, 22, 33}));
    // The new address must reach both the window and the converter's own settings.
    EXPECT_EQ(host.UnitShown, 255);
    EXPECT_EQ(converter.GetUnitAddress(), 255);
    EXPECT_FALSE(converter.IsOpen());
    const QStringList& lines = TLogging::Instance()->Lines();
    EXPECT_TRUE(lines.last().endsWith("} - Downloading configuration: " + converter.GetCaption()));
}

// The connect-only download belongs to the model, whatever the user named the converter.
TEST_P(DeviceCommand, DownloadPathFollowsTheTypeCodeNotTheName)
{
    // Shared by both halves, which differ in the row they take: 1 connects only, 2 opens fully.
    // Each half has its own gateway, so the recorded requests and writes start afresh.
    TScopedTestFamily family(TestFamily, TestFamilyRows);
    {
        TFakeGateway gateway(GetParam());
        gateway.Unit().SetModel(0); // not a KNX Modbus master: only a full open would notice
        TTestFamily master(int16_t(family.TypeCode(1)));
        master.SetName(QStringLiteral("Hall master"));
        gateway.Attach(master);
        TRecordingHost host;
        host.Selected = &master;
        TScriptedDialogs dialogs;
        EXPECT_TRUE(RunDeviceCommand(host, DownloadConfigTag, DownloadConfigOperation));
        // Model 0 went unnoticed because the block was never read, yet the three registers were
        // written.
        EXPECT_FALSE(Identified(gateway));
        EXPECT_EQ(gateway.Unit().Registers(TTestFamily::DownloadRegister, 3), (std::vector<uint16_t>{11, 22, 33}));
        EXPECT_FALSE(master.IsOpen());
    }
    {
        TFakeGateway gateway(GetParam());
        gateway.Unit().SetModel(0);
        TTestFamily knx(int16_t(family.TypeCode(2)));
        // Were the path chosen by name, this one would skip the identification and the download
        // would go through; by type code it fails on the wrong model before any write.
        knx.SetName(QStringLiteral("TULK-KNX-MBMASTER"));
        gateway.Attach(knx);
        TRecordingHost host;
        host.Selected = &knx;
        TScriptedDialogs dialogs;
        EXPECT_FALSE(RunDeviceCommand(host, DownloadConfigTag, DownloadConfigOperation));
        EXPECT_TRUE(Identified(gateway));
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, LoadResString(SWrongConvType));
        EXPECT_TRUE(gateway.Unit().Writes().empty());
        EXPECT_FALSE(knx.IsOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(Links, DeviceCommand, EveryFakeLink, FakeLinkCaseName);

TEST(DeviceCommandFrame, NoSelectionShowsTheErrorBoxWithoutClosingAnything)
{
    TRecordingHost host;
    TScriptedDialogs dialogs;
    EXPECT_FALSE(RunDeviceCommand(host, TestConnectionTag, TestConnectionOperation));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "No device selected!");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
    // Busy goes on before the selection is asked for, and off again although asking throws.
    EXPECT_EQ(host.Busy, (std::vector<bool>{true, false}));
    // One entry that is null, not an empty list: the info is refreshed even without a converter.
    EXPECT_EQ(host.Infos, std::vector<TBaseConverter*>{nullptr});
}

TEST(DeviceCommandFrame, TransportFailureOnTcpIsShownLikeAnyOther)
{
    TScopedTestFamily family(TestFamily, TestFamilyRows);
    TTestFamily converter(int16_t(family.TypeCode()));
    converter.SetDevice(QStringLiteral("MB/TCP"));
    converter.SetIp(QStringLiteral("127.0.0.1"));
    converter.SetPort(QStringLiteral("1")); // nothing listens there
    TRecordingHost host;
    host.Selected = &converter;
    TScriptedDialogs dialogs;
    EXPECT_FALSE(RunDeviceCommand(host, TestConnectionTag, TestConnectionOperation));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
    // Only the presence of a text is checked, since its wording is left to the transport.
    EXPECT_FALSE(dialogs.Boxes[0].Text.isEmpty());
    EXPECT_FALSE(converter.IsOpen());
}

TEST(DeviceCommandFrame, OtherExceptionsPassAfterTheFinalSteps)
{
    TFakeGateway gateway(TFakeLink::ModbusTcp);
    TScopedTestFamily family(TestFamily, TestFamilyRows);
    gateway.Unit().SetModel(family.TypeCode());
    TTestFamily converter(int16_t(family.TypeCode()));
    gateway.Attach(converter);
    TRecordingHost host;
    host.Selected = &converter;
    TScriptedDialogs dialogs;
    // Throws an int, which is no Exception: the frame must not turn it into a box but let it
    // through, after closing the converter, ending busy and refreshing the info.
    EXPECT_THROW(RunDeviceCommand(host, TestConnectionTag,
                                  [](TDeviceCommandHost&, TBaseConverter& c) {
                                      // Opened first, so that the closed state checked below is
                                      // the frame's doing.
                                      c.Open(false);
                                      throw 42;
                                  }),
                 int);
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_FALSE(converter.IsOpen());
    EXPECT_EQ(host.Busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.Infos.size(), 1u);
}
