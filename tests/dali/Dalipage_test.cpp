// The DALI gateway page on a recording host against the fake gateway with a simulated DALI line:
// the test bench's sends, free frames and pulse, the bus monitor and its log file, the test-mode
// lists, and the page's timers kept off the gateway while a command holds it.
#include <gtest/gtest.h>

#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "dali/ui/Dalipage.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"
#include "platform/ui/Dialogs.h"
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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

using TFrames = std::vector<TDaliBus::TFrame>;
TDaliBus::TFrame F(uint32_t value, int bits = 16) { return {bits, value}; }

const QDateTime Now(QDate(2026, 3, 7), QTime(9, 5, 3, 15));
const QString Stamp = QStringLiteral("09:05:03 07.03.2026");

class TRootNode : public TConverterNode {
public:
    int Level() const override { return 0; }
};

// The platform's unhandled-error box, as the shell shows it; the project node can be selected.
class THost : public TRecordingPageHost {
public:
    void Failed(const std::exception& e) override { ShowErrorBox(nullptr, ExceptionText(e), QStringLiteral("Brimlet")); }
    TTreeNode* SelectedNode() override { return RootSelected ? static_cast<TTreeNode*>(&Root) : &Node; }
    bool RootSelected = false;
    TRootNode Root;
};

// A timer's tick as its event delivers it.
void Fire(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); }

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
    DaliPage()
        : Time([] { return Now; }), Bus(Gateway.Unit().AddBehaviour<TDaliBus>()),
          Source(Gateway.Unit().AddBehaviour<TDaliMonitorSource>()), Gateway2(127)
    {
        Previous = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        Gateway.Unit().SetModel(127, 0x5000);
        TCommSettings settings;
        settings.Address = uint8_t(Gateway.Unit().UnitAddress());
        Gateway.Unit().SetCommSettings(settings);
        Gateway.Attach(Gateway2);
        Gateway2.SetFrameTimeout(200);
        Bus.SetMonitor(&Source);
        for (int slot = 1; slot <= 8; ++slot)
            Bus.SetDeviceTypeReply(slot, "#1,ERR:NO DALI20 DEVICE DATA");
        lastMonitorSequence = 0xFFFF;
        Host.Selected = &Gateway2;
        Page = std::make_unique<TDaliPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
        UserActionActive = false;
    }
    ~DaliPage() override
    {
        Page->StopMonitor();
        Page.reset();
        UserActionActive = false;
        QDir::setCurrent(Previous);
    }
    QStringList Memo() const
    {
        const QString text = Page->LogDALI10->toPlainText();
        return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
    }
    void ChooseRow(const char* name)
    {
        Page->rbDALIExecCmd->click();
        Page->cmbDaliCommand->setCurrentIndex(Index(name));
        emit Page->cmbDaliCommand->activated(Index(name));
    }

    QTemporaryDir Dir;
    QString Previous;
    TFakeClock Clock;
    TScopedLocalTime Time;
    TFakeGateway Gateway;
    TDaliBus& Bus;
    TDaliMonitorSource& Source;
    TDaliConverter Gateway2;
    THost Host;
    std::unique_ptr<TDaliPage> Page;
};

} // namespace

TEST_F(DaliPage, SendsFromTheThreeButtons)
{
    QLocale::setDefault(QLocale::c());
    Bus.AddGear(4).Status = 0;
    struct TCase {
        const char* Option;     // radio button
        const char* Level;      // entry text for the value option
        const char* Row;        // command row
        QPushButton* TDaliPage::*Button;
        TFrames Frames;
        QStringList Lines;      // newest first
    };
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
        Bus.ClearFrames();
        Page->LogDALI10->clear();
        Page->cmbDaliShortAdr->setCurrentIndex(4);
        Page->cmbDaliGroupAdr->setCurrentIndex(2);
        if (*c.Row)
            ChooseRow(c.Row);
        Page->findChild<QRadioButton*>(QLatin1String(c.Option))->click();
        Page->txtDaliBrightness->setText(QLatin1String(c.Level));
        (Page.get()->*c.Button)->click();
        EXPECT_EQ(Bus.Frames(), c.Frames);
        QStringList expected;
        for (const QString& line : c.Lines)
            expected << Stamp + line;
        EXPECT_EQ(Memo(), expected);
        EXPECT_FALSE(Gateway2.IsOpen());
        EXPECT_FALSE(Host.Busy);
    }
    EXPECT_TRUE(Host.Lines.Lines.isEmpty()); // a successful send logs nothing
    QLocale::setDefault(QLocale::system());
}

TEST_F(DaliPage, BadEntriesGetTheirBoxBeforeAnythingOpens)
{
    struct TCase {
        const char* Option;
        const char* Level;
        const char* Row;
        const char* Box;
        const char* Caption;
        QCheckBox* TDaliPage::*Dtr;
        QLineEdit* TDaliPage::*Entry;
        const char* EntryText;
    };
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
        TScriptedDialogs dialogs;
        Gateway.ClearRequests();
        if (*c.Row)
            ChooseRow(c.Row);
        Page->findChild<QRadioButton*>(QLatin1String(c.Option))->click();
        Page->txtDaliBrightness->setText(QLatin1String(c.Level));
        if (c.Dtr) {
            Page->cbDALIuseDTR->setChecked(false);
            Page->cbDALIuseDTR1->setChecked(false);
            Page->cbDALIuseDTR2->setChecked(false);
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
    Page->cmbDaliCommand->setCurrentIndex(-1);
    Page->Button12->click();
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_TRUE(Bus.Frames().empty());
}

TEST_F(DaliPage, EnablingRuleRowPresetsAndTheAddressByte)
{
    struct TCase {
        const char* Option;
        bool Brightness, Command, Frame;
        int Bits; // after the click; 0: unchanged
    };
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
        for (QWidget* w : std::initializer_list<QWidget*>{Page->cmbDaliCommand, Page->cbDALIuseDTR2, Page->eDALIuseDTR,
                                                          Page->eDALIShortAddress, Page->eDALI8BitValue, Page->DALIResult})
            EXPECT_EQ(w->isEnabled(), c.Command) << w->objectName().toStdString();
        EXPECT_EQ(Page->eDALITxFrame->isEnabled(), c.Frame);
        EXPECT_EQ(Page->csDALIBits->isEnabled(), c.Frame);
        EXPECT_EQ(Page->cbDALIrepeat->isEnabled(), c.Frame);
        if (c.Bits)
            EXPECT_EQ(Page->csDALIBits->value(), c.Bits);
    }
    ChooseRow("STORE THE DTR AS MAX LEVEL");
    EXPECT_TRUE(Page->cbDALIuseDTR->isChecked());
    EXPECT_FALSE(Page->cbDALIuseDTR1->isChecked());
    EXPECT_FALSE(Page->cbDALIuseDTR2->isChecked());
    EXPECT_FALSE(Page->eDALIShortAddress->isEnabled());
    EXPECT_FALSE(Page->DALIResult->isEnabled());
    ChooseRow("QUERY STATUS");
    EXPECT_TRUE(Page->DALIResult->isEnabled());
    EXPECT_FALSE(Page->cbDALIuseDTR->isChecked());
    Page->rbDALIExecCmd->click();
    EXPECT_TRUE(Page->eDALIShortAddress->isEnabled());

    Page->eDALIShortAddress->setValue(64);
    EXPECT_EQ(Page->eDALI8BitValue->text(), "0x7F");
    Page->eDALIShortAddress->setValue(1);
    EXPECT_EQ(Page->eDALI8BitValue->text(), "0x01");
    Page->eDALI8BitValue->setText(QStringLiteral("0x33"));
    Page->csDALIBits->setValue(12);
    EXPECT_EQ(Page->eDALI8BitValue->text(), "0x01");

    // Showing the page again resets the choices without presetting a row.
    Page->Fill();
    EXPECT_TRUE(Page->rbDALIBrightness0->isChecked());
    EXPECT_FALSE(Page->cmbDaliCommand->isEnabled());
    EXPECT_EQ(Page->cmbDaliCommand->currentIndex(), 0);
    EXPECT_EQ(Page->txtDaliBrightness->text(), "254");
}

TEST_F(DaliPage, FreeFrames)
{
    struct TCase {
        const char* Option;
        int Bits;
        bool Repeat;
        const char* Text;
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
    Page->Button41->click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Need valid value to trans mit DALI frame!");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "VALUE ERROR");
}

TEST_F(DaliPage, PulseTicks)
{
    Page->cmbDaliShortAdr->setCurrentIndex(4);
    Page->cbDALIPulseSA->click();
    EXPECT_TRUE(Page->DALIPulseTimer->isActive());
    Page->DALIPulseTimerTimer();
    Page->DALIPulseTimerTimer();
    EXPECT_TRUE(Page->DALIPulseTimer->isActive());
    // ms 15 of the fixed time: level 252.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xFE00), F(0x08FC), F(0x08FC)}));
    EXPECT_FALSE(Gateway2.IsOpen());
    // The group box takes over and clears the lamp box.
    Page->cbDALIPulseGA->click();
    EXPECT_FALSE(Page->cbDALIPulseSA->isChecked());
    Page->cbDALIPulseGA->click();
    Bus.ClearFrames();
    Page->DALIPulseTimerTimer();
    EXPECT_EQ(Bus.Frames(), TFrames{F(0xFE00)});
    EXPECT_FALSE(Page->DALIPulseTimer->isActive());
    EXPECT_EQ(Page->DaliPulseLastIndex, -1);

    // A tick that cannot reach the gateway leaves the port closed and the pulse stopped.
    Page->cbDALIPulseSA->click();
    Gateway.Unit().SetSilent(true);
    TScriptedDialogs dialogs;
    Fire(Page->DALIPulseTimer);
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_FALSE(Gateway2.IsOpen());
    EXPECT_FALSE(Page->DALIPulseTimer->isActive());
}

TEST_F(DaliPage, MonitorStartsPollsStopsAndSaves)
{
    Page->cbDALIMonitor->setChecked(true);
    Page->DALIMonitorTimerTimer();
    EXPECT_EQ(Page->MonitorState, 100);
    EXPECT_EQ(Page->MonitorConverter, &Gateway2);
    EXPECT_TRUE(Gateway2.monitorActive);
    EXPECT_EQ(Page->DALIMonitorTimer->interval(), 100);
    Source.Push(1, 16, 0xFE00, 10);
    Source.Push(1, 16, 0xFEFE, 20);
    Page->DALIMonitorTimerTimer();
    EXPECT_EQ(Page->MonitorList->Count(), 2);
    EXPECT_TRUE(Gateway2.IsOpen());

    // Saved byte for byte; an unwritable path gets its box and no file.
    {
        TScriptedDialogs dialogs;
        const QString path = Dir.filePath(QStringLiteral("monitor.txt"));
        dialogs.ChooseFile(path);
        Page->Button35->click();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], "\"TYPE\";\"DATA\";\"ADDRESS\";\"DESCRIPTION\";\"TIMESTAMP\";\"GAP\"\r");
        EXPECT_TRUE(lines[1].endsWith("\r"));
        EXPECT_EQ(lines[3], "");
        const QString bad = Dir.filePath(QStringLiteral("none/monitor.txt"));
        dialogs.ChooseFile(bad);
        Page->Button35->click();
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("Cannot save to file ") + bad);
        EXPECT_EQ(dialogs.Boxes[0].Caption, "SAVE ERRROR");
    }

    Page->Button34->click();
    EXPECT_EQ(Page->MonitorList->Count(), 0);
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
    for (const TCase c : {TCase{true, false}, TCase{false, true}}) {
        SCOPED_TRACE(c.Root);
        Host.RootSelected = c.Root;
        Gateway.Unit().SetSilent(c.Silent);
        Page->cbDALIMonitor->setChecked(true);
        Page->DALIMonitorTimerTimer();
        EXPECT_EQ(Page->MonitorState, 100);
        EXPECT_EQ(Page->MonitorConverter, nullptr);
        EXPECT_FALSE(Gateway2.IsOpen());
        // Selecting the gateway now does not start it.
        Host.RootSelected = false;
        Gateway.Unit().SetSilent(false);
        Page->DALIMonitorTimerTimer();
        EXPECT_EQ(Page->MonitorConverter, nullptr);
        EXPECT_TRUE(Page->cbDALIMonitor->isChecked());
        Page->StopMonitor();
        EXPECT_EQ(Page->MonitorState, 0);
    }
}

TEST_F(DaliPage, TestModeFillsTheActiveTabAndKeepsRowsOnAShortRead)
{
    std::vector<uint16_t> levels(64, 0xFFFF), states(64, 0x0080);
    levels[0] = 5000;
    states[0] = 0x15;
    Gateway.Unit().SetRegisters(DaliLampLevelRegister, levels);
    Gateway.Unit().SetRegisters(DaliLampStatusRegister, states);
    Gateway.Unit().SetRegister(DaliInstanceRegister + 100 + 2, 0x1A4B);
    Gateway2.SetD20DeviceCfg(1, -1);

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
    Gateway2.OnStatus = [&](TBaseConverter*, const QString& text, int progress) {
        if (progress == 1000)
            status << text;
    };
    Gateway.Unit().SetSilent(true);
    Page->ShowDali2DeviceState();
    EXPECT_TRUE(status.contains(QStringLiteral("Error in communication with DALI gateway")));
    EXPECT_EQ(Page->DaliLampStateList->topLevelItemCount(), 64);
    EXPECT_EQ(Page->DaliLampStateList->topLevelItem(0)->text(1), "Error");
    EXPECT_FALSE(Gateway2.IsOpen());
    Gateway.Unit().SetSilent(false);

    Page->PageDALITest->setCurrentWidget(Page->TabDALI20AFStatus);
    Page->ShowDali2DeviceState();
    ASSERT_EQ(Page->lvD20Instances->topLevelItemCount(), 8);
    EXPECT_EQ(Page->lvD20Instances->topLevelItem(2)->text(1), "0x1A4B - BTN:LP:1,DP:5,SP:1,LONG START,SHORT,PRESSED");
    EXPECT_EQ(Page->lvD20Instances->topLevelItem(0)->text(6), "N/A");

    // With the action flag raised nothing is read and the flag stays.
    Gateway.ClearRequests();
    UserActionActive = true;
    Page->ShowDali2DeviceState();
    EXPECT_TRUE(Gateway.Requests().empty());
    EXPECT_TRUE(UserActionActive);
}

TEST_F(DaliPage, TimersKeepOffTheGatewayWhileACommandHoldsIt)
{
    Page->cbDALIMonitor->setChecked(true);
    Page->cmbDaliShortAdr->setCurrentIndex(1);
    Page->cbDALIPulseSA->setChecked(true);
    Page->PageDALITest->setCurrentWidget(Page->TabDALILampStatus);
    // The box of a refused entry runs a message loop in the middle of the command: every timer
    // fires there.
    size_t requestsDuringBox = 0;
    const auto previous = SetMessageBoxHook([&](QWidget*, const TMessageBoxRequest&) {
        Gateway.ClearRequests();
        Fire(Page->DALIMonitorTimer);
        Fire(Page->DALIPulseTimer);
        Page->RefreshValues(Gateway2);
        requestsDuringBox = Gateway.Requests().size();
        return TMsgResult::Ok;
    });
    ChooseRow("OFF");
    Page->cbDALIuseDTR->setChecked(true);
    Page->eDALIuseDTR->setText(QStringLiteral("300"));
    Page->Button10->click();
    SetMessageBoxHook(previous);
    EXPECT_EQ(requestsDuringBox, 0u);
    EXPECT_EQ(Page->MonitorState, 0);
    EXPECT_EQ(Page->DaliLampStateList->topLevelItemCount(), 0);
    EXPECT_FALSE(UserActionActive);
}

TEST(DaliPageOlder, HasNeitherMonitorNorPulse)
{
    TScopedEdition older(Edition2020());
    TRecordingPageHost host;
    TDaliPage page(host, nullptr);
    EXPECT_EQ(page.PageDALITest->indexOf(page.tsDALIMonitor), -1);
    EXPECT_FALSE(page.DALIMonitorTimer->isActive());
    EXPECT_TRUE(page.cbDALIPulseSA->isHidden());
    page.cbDALIMonitor->setChecked(true);
    page.DALIMonitorTimerTimer();
    page.DALIPulseTimerTimer();
    EXPECT_FALSE(page.DALIMonitorTimer->isActive());
    EXPECT_FALSE(page.DALIPulseTimer->isActive());
    EXPECT_TRUE(host.Errors.isEmpty());
}

TEST_F(DaliPage, Screenshots)
{
    const QByteArray folder = qgetenv("DALI_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    Gateway.Unit().SetRegisters(DaliLampLevelRegister, std::vector<uint16_t>(64, 5000));
    Gateway.Unit().SetRegisters(DaliLampStatusRegister, std::vector<uint16_t>(64, 0x15));
    Page->resize(1200, 900);
    Page->show();
    for (int i = 0; i < Page->PageDALITest->count(); ++i) {
        Page->PageDALITest->setCurrentIndex(i);
        if (Page->PageDALITest->currentWidget() == Page->TabDALILampStatus
            || Page->PageDALITest->currentWidget() == Page->TabDALI20AFStatus)
            Page->ShowDali2DeviceState();
        Page->grab().save(QString::fromLocal8Bit(folder) + "/" + Page->PageDALITest->currentWidget()->objectName() + ".png");
    }
}
