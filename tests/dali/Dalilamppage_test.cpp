// The lamp page on a recording host: what it shows of a lamp, what its edits write back, and its
// commands against the fake gateway with simulated control gear.

#include <gtest/gtest.h>

#include "comm/Projectitem.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Dalilamppage.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/LayoutCheck.h"
#include "support/RecordingPageHost.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "dali/Lamphost.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the lamp page against a converter whose gateway is a fake one with a simulated DALI line
// behind it, and checks label and edit texts, the lamp's own fields and the frames on that line.
// The page finds its converter and lamp through the recording host, so Select must put a lamp into
// the host's node before a test looks at anything lamp-specific. From there a test either changes
// the lamp's fields and calls ShowDaliLamp to redraw, or clicks and triggers as a user would and
// looks at what came of it. Dialog answers are queued before the click that opens the dialog.
class DaliLampPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C locale gives a decimal point in numbers formatted by the default locale, so texts
        // such as "0.50000" do not depend on the machine's settings.
        QLocale::setDefault(QLocale::c());
        Previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Dir.path()));
        // GatewayType() is virtual and is called here, not in a constructor or member initialiser,
        // so that a derived fixture's override is the one used.
        Converter = std::make_unique<TDaliConverter>(GatewayType());
        Gateway.Unit().SetModelAddressingItself(GatewayType(), 0x4000);
        Gateway.Attach(*Converter);
        Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
        Host.Selected = Converter.get();
        Page = std::make_unique<TDaliLampPage>(Host, nullptr);
    }
    void TearDown() override
    {
        // Leave the temporary directory before Dir's destructor removes it; some platforms refuse
        // to delete a process's current directory.
        QDir::setCurrent(Previous);
        QLocale::setDefault(QLocale::system());
    }
    // Adds a lamp without a tree node of its own, makes it the host's lamp and fills the page from
    // it. A second call moves the page on to the new lamp, while the earlier one stays in the
    // converter's list.
    TDaliLamp& Select(uint8_t address)
    {
        TDaliLamp* lamp = Converter->lamps->Add(nullptr, address);
        Host.LampNode.Item = lamp;
        Page->Fill();
        return *lamp;
    }
    // The name is the widget's object name and must exist with this widget type, because the
    // result of findChild is used at once.
    QString Text(const char* name) const { return Page->findChild<QLabel*>(QLatin1String(name))->text(); }
    QString Edit(const char* name) const { return Page->findChild<QLineEdit*>(QLatin1String(name))->text(); }
    // Returns a copy: two calls give two separate vectors, so iterators that belong together must
    // come from one stored result.
    std::vector<TDaliBus::TFrame> Frames() const { return Bus.Frames(); }
    // Asks isHidden, not isVisible: most tests do not show the page, and a child of an unshown
    // window is not visible even when the page wants it there.
    bool Shown(QTabWidget* control) const { return !control->isHidden(); }

    QTemporaryDir Dir;
    QString Previous;
    TFakeClock Clock;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    // Initialised through Gateway, so it has to stay declared after it.
    TDaliBus& Bus = Gateway.Unit().AddBehaviour<TDaliBus>();
    virtual int GatewayType() const { return 127; }
    std::unique_ptr<TDaliConverter> Converter;
    TLampHost Host;
    TScriptedDialogs Dialogs;
    // Declared last and therefore destroyed first, while the host and converter it was built on
    // still exist.
    std::unique_ptr<TDaliLampPage> Page;
};

}  // namespace

TEST_F(DaliLampPage, DeviceTypePagesAndPlainValues)
{
    TDaliLamp& lamp = Select(5);
    EXPECT_EQ(Page->cmbDaliShortAdr->currentIndex(), 5);
    EXPECT_EQ(Page->cmbDaliShortAdr->count(), 64);
    EXPECT_EQ(Text("stDALIactBrightness"), "????");
    EXPECT_EQ(Edit("eDaliMax"), TDaliLamp::ParameterText(0, 254, 8));
    // The boxes are indexed from 0 but labelled from 1: index 3 is group "4".
    EXPECT_EQ(Page->DaliGroupChecks[3]->text(), "4");
    struct Case { int Type; bool Dt1, Dt6, Dt8; };
    // Types 0 and 7 have no page of their own. As one lamp goes through all the cases, each step
    // also proves that the page of the type before was hidden again.
    const Case cases[] = {{0, false, false, false}, {1, true, false, false}, {6, false, true, false},
                          {8, false, false, true}, {7, false, false, false}};
    for (const Case& c : cases) {
        lamp.device_type = c.Type;
        Page->ShowDaliLamp(lamp);
        EXPECT_EQ(Shown(Page->PageControlDALI_DT1), c.Dt1) << c.Type;
        EXPECT_EQ(Shown(Page->PageControlDALI_DT6), c.Dt6) << c.Type;
        EXPECT_EQ(Shown(Page->PageControlDALI_DT8), c.Dt8) << c.Type;
        EXPECT_TRUE(Text("labDaliDeviceType").startsWith(QString::number(c.Type) + ":"));
    }
    lamp.actual_level = 128;
    Page->ShowDaliLamp(lamp);
    // Decimal, then four hex digits: 128 is 0x0080. The colour patch beside it takes the level for
    // red, green and blue alike, giving a mid grey.
    EXPECT_EQ(Text("stDALIactBrightness"), "128,0x0080");
    EXPECT_EQ(Page->stDALIactBrightnessRGB->palette().color(QPalette::Window), QColor(128, 128, 128));
}

TEST_F(DaliLampPage, DeviceType6ReadAndNeverRead)
{
    TDaliLamp& lamp = Select(5);
    lamp.device_type = 6;
    // A stray entry that must be gone after the redraw: a list that was added to and not rebuilt
    // would hold more than the 28 entries expected below.
    Page->cbDT6FadeTime->addItem("x");
    Page->ShowDaliLamp(lamp);
    for (const char* name : {"stDT6GearType", "stDT6GearType4", "stDT6Features8", "stDT6OperatingMode5",
                             "stDT6FastFadeTime1", "stDT6FastMinFadeTime1"})
        EXPECT_EQ(Text(name), "????") << name;
    EXPECT_EQ(Page->cbDT6FadeTime->count(), 28);
    EXPECT_EQ(Page->cbDT6MinFadeTime->count(), 28);
    EXPECT_TRUE(Page->cbDT6MinFadeTime->isHidden());

    lamp.DT6_GearType = 5;
    lamp.DT6_FailureStatus = 0;
    // Stands for a choice the user has made; the redraws in the loop below must leave it at 9.
    Page->cbDT6FadeTime->setCurrentIndex(9);
    // The values count steps of 25 ms: 27 * 25 = 675 ms is the longest, 0 reads as below 25 ms,
    // and 28 is past the end. Valid values 0 to 27 match the 28 entries of the combo boxes.
    const struct { int32_t Fast, Min; const char* FastText; const char* MinText; } fades[] = {
        {0, 27, "Fast fade time is <25ms", "Minimum fast fade time is 675ms"},
        {27, 28, "Fast fade time is 675ms", "Minimum fast fade time is invalid!"},
        {28, 0, "Fast fade time is invalid!", "Minimum fast fade time is <25ms"},
    };
    for (const auto& f : fades) {
        lamp.DT6_FastFadeTime = f.Fast;
        lamp.DT6_MinFastFadeTime = f.Min;
        Page->ShowDaliLamp(lamp);
        EXPECT_EQ(Text("stDT6FastFadeTime1"), f.FastText);
        EXPECT_EQ(Text("stDT6FastMinFadeTime1"), f.MinText);
    }
    EXPECT_EQ(Page->cbDT6FadeTime->currentIndex(), 9);
    EXPECT_EQ(Text("stDT6GearType"), "5,0x05");
    // Label n shows bit n - 1. A gear type of 5 is binary 101, so bit 0 is set; a failure status
    // of 0 leaves bit 7, shown by label 8, clear.
    EXPECT_EQ(Text("stDT6GearType1"), "Bit 0:1:Integrated LED power supply is supported");
    EXPECT_EQ(Text("stDT6FailureStatus8"), "Bit 7:0:Reference measurement was ok");
}

TEST_F(DaliLampPage, DeviceType8StatusColourScenesAndInit)
{
    TDaliLamp& lamp = Select(5);
    lamp.device_type = 8;
    Page->ShowDaliLamp(lamp);
    EXPECT_EQ(Text("stDT8GearFeatures"), "????");
    EXPECT_EQ(Text("stDT8RGBWAFControl7"), "????");
    EXPECT_EQ(Text("stDT8actXcoord"), "????");
    EXPECT_EQ(Text("stDT8actTc"), "????");

    lamp.DT8_GearFeatures = 0;
    // The channel count sits in bits 5 to 7: 6 << 5 is 0xC0, which leaves the lower feature bits
    // clear.
    lamp.DT8_ColourTypeFeatures = 6 << 5;
    // In 8-bit mode 255 is MASK, meaning no value. Index 1 is y, where 127 of 254 gives 0.5. Index
    // 2 is Tc, where 1 stands for the high byte of a 16-bit value: 256 mirek, and 1000000 / 256 =
    // 3906.25 K. Index 9 is red.
    lamp.DT8_ActualColour[0] = 255;
    lamp.DT8_ActualColour[1] = 127;
    lamp.DT8_ActualColour[2] = 1;
    lamp.DT8_ActualColour[9] = 254;
    Page->ShowDaliLamp(lamp);
    EXPECT_EQ(Text("stDT8GearFeatures"), "0,0x00");
    EXPECT_EQ(Text("stDT8GearFeatures1"), "Bits 0-1:0:16-bit data mode enabled+16 bit data mode supported");
    EXPECT_EQ(Text("stDT8ColourTypeFeatures4"), "Bit 5-7:6:Number of RGBWAF channels:6->RGBWAF");
    EXPECT_EQ(Text("stDT8actXcoord"), "255,0xFF->MASK");
    EXPECT_EQ(Text("stDT8actYcoord"), "127,0x7F->0.50000");
    EXPECT_EQ(Text("stDT8actTc"), "1,0x01->3906.25K");
    EXPECT_EQ(Text("stDT8actCH0red"), "254,0xFE");
    EXPECT_EQ(Text("stDT8actCH1green"), "????");
    // The highest level, 254, is drawn as full red, 255, with the other two channels at zero.
    EXPECT_EQ(Page->findChild<QLabel*>("stDT8actCH0redRGB")->palette().color(QPalette::Window), QColor(255, 0, 0));

    // Seven is the largest count three bits can hold and one more than the six named channels, yet
    // it still gets a text.
    lamp.DT8_ColourTypeFeatures = 7 << 5;
    // With 16-bit data MASK moves from 255 to 0xFFFF, and the control value 0x3F is printed with
    // four hex digits.
    lamp.DT8_DataMode = 16;
    lamp.DT8_ActualColour[0] = 0xFFFF;
    lamp.DT8_ActualColour[15] = 0x3F;
    // Scene index 2, colour index 9 (red), value 200, 8 bits wide. It lands in the row labelled
    // "3" and in column 10, "R".
    lamp.SetSceneColour(2, 9, 200, 8);
    lamp.DT8_PowerOn_Tc = {370, 16};
    Page->ShowDaliLamp(lamp);
    EXPECT_EQ(Text("stDT8ColourTypeFeatures4"), "Bit 5-7:7:Number of RGBWAF channels:7->RGBWAF1");
    EXPECT_EQ(Text("stDT8actXcoord"), "65535,0xFFFF->MASK");
    EXPECT_EQ(Text("stDT8actRGBWAFcontrol"), "63,0x003F");
    // The scene grid: the scene number in its own first column, colour index n in column n + 1.
    QTableWidget* grid = Page->lDALI_DT8Scenes;
    EXPECT_EQ(grid->rowCount(), 16);
    const QStringList columns = {"Scene", "X", "Y", "Tc", "N Ch 0", "N Ch 1", "N Ch 2", "N Ch 3",
                                 "N Ch 4", "N Ch 5", "R", "G", "B", "W", "A", "F"};
    // Stops the test on a wrong column count, since the loop below uses each header item without
    // checking that it exists.
    ASSERT_EQ(grid->columnCount(), columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), columns[c]) << c;
        EXPECT_EQ(grid->columnWidth(c), c == 0 ? 55 : 67) << c;
    }
    EXPECT_TRUE(grid->verticalHeader()->isHidden());
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(grid->item(s, 0)->text(), QString::number(s + 1)) << s;
    EXPECT_EQ(grid->item(2, 10)->text(), lamp.SceneColourText(2, 9, false));
    EXPECT_EQ(Edit("eTcPowerOn"), TDaliLamp::ColourValueText(2, 370, 16));
    EXPECT_EQ(Edit("eRGBWAFPowerOnF"), TDaliLamp::ColourValueText(14, -1, 8));
}

TEST_F(DaliLampPage, FillingWritesNothingBackAGroupClickDoes)
{
    TDaliLamp& lamp = Select(5);
    // Bits 0 and 15, the two ends of the mask. Ticking the boxes from code must not run the
    // handler that a click runs, or filling the page could alter the lamp.
    lamp.SetGroups(0x8001);
    Page->ShowDaliLamp(lamp);
    EXPECT_TRUE(Page->DaliGroupChecks[0]->isChecked());
    EXPECT_TRUE(Page->DaliGroupChecks[15]->isChecked());
    EXPECT_EQ(lamp.groups, 0x8001);
    // Box index 2 is bit 2, so 0x8001 becomes 0x8005. The change stays in the lamp's data; no
    // frame goes out.
    Page->DaliGroupChecks[2]->click();
    EXPECT_EQ(lamp.groups, 0x8005);
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(lamp.short_address, 5);

    // A picked address is taken; one the lamp refuses is put back with an error box.
    Page->cmbDaliShortAdr->setCurrentIndex(9);
    EXPECT_EQ(lamp.short_address, 9);
    // Queued before the index changes, because the error box opens and wants its answer inside
    // setCurrentIndex.
    Dialogs.Answer(TMsgResult::Ok);
    // Index -1 is "nothing selected", which is no valid address. The lamp keeps 9, the combo box
    // goes back to 9, and doing so must not raise a second box.
    Page->cmbDaliShortAdr->setCurrentIndex(-1);
    EXPECT_EQ(lamp.short_address, 9);
    EXPECT_EQ(Page->cmbDaliShortAdr->currentIndex(), 9);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Short address must be a value between 0 and 63!");
}

TEST_F(DaliLampPage, ReadSwitchAndFastFadeOnTheLine)
{
    TDaliBus::TGear& gear = Bus.AddGear(5);
    gear.MaxLevel = 200;
    gear.MinLevel = 20;
    gear.DeviceType = 6;
    TDaliLamp& lamp = Select(5);
    Page->actReadDaliLampSettings->trigger();
    EXPECT_EQ(lamp.max_value, 200);
    EXPECT_EQ(lamp.min_value, 20);
    EXPECT_EQ(Edit("eDaliMax"), TDaliLamp::ParameterText(0, 200, 8));
    EXPECT_EQ(Host.Status.back(), std::make_pair(QStringLiteral("Finished reading of Dali lamp settings!"), 1000));

    struct Case { QAction* Action; uint16_t Frame; };
    // The first byte addresses the lamp: short address 5 shifted left by one, plus 1 for a
    // command, is 0x0B. The second is the DALI command: 0x05 recall maximum, 0x06 recall minimum,
    // 0x00 off.
    const Case switches[] = {{Page->DALISwitchOn, 0x0B05}, {Page->DALISwitchMIN, 0x0B06}, {Page->DALISwitchOff, 0x0B00}};
    for (const Case& c : switches) {
        Bus.ClearFrames();
        c.Action->trigger();
        ASSERT_FALSE(Frames().empty());
        // Other frames may come ahead of the switch command, but it must be the last one and be
        // sent once.
        EXPECT_EQ(Frames().back(), (TDaliBus::TFrame{16, c.Frame}));
        EXPECT_EQ(std::ranges::count(Frames(), TDaliBus::TFrame{16, c.Frame}), 1);
    }

    lamp.device_type = 6;
    Page->ShowDaliLamp(lamp);
    Page->cbDT6FadeTime->setCurrentIndex(12);
    Bus.ClearFrames();
    QTest::mouseClick(Page->Button38, Qt::LeftButton);
    // The order matters: 0xA30C puts 12, the chosen index, into the gear's data register, 0xC106
    // enables device type 6 for the command that follows, and 0x0BE4 stores the register as the
    // fast fade time at address 5. DALI gear acts on such a configuration command only when it
    // comes twice in a row.
    const std::vector<TDaliBus::TFrame> tail = {{16, 0xA30C}, {16, 0xC106}, {16, 0x0BE4}, {16, 0x0BE4}};
    const std::vector<TDaliBus::TFrame> frames = Frames();
    // Guards the step back of four frames from the end just below.
    ASSERT_GE(frames.size(), tail.size());
    EXPECT_EQ(std::vector<TDaliBus::TFrame>(frames.end() - 4, frames.end()), tail);
    EXPECT_TRUE(Host.Errors.isEmpty()) << Host.Errors.join("|").toStdString();
}

// Reading and writing a lamp's settings log their own line, without the gateway's name.
TEST_F(DaliLampPage, SettingsCommandsLogTheirLineAsItStands)
{
    Bus.AddGear(5);
    Select(5);
    const struct { QAction* Action; const char* Line; } cases[] = {
        {Page->actReadDaliLampSettings, "read dali lamp settings"},
        {Page->actWriteLampSettings, "write dali lamp settings"},
    };
    for (const auto& c : cases) {
        // Cleared for each action, so the comparison covers the whole log and an additional line
        // would fail it too.
        Host.Lines.Lines.clear();
        c.Action->trigger();
        EXPECT_EQ(Host.Lines.Lines, QStringList{QString::fromLatin1(c.Line)});
    }
    EXPECT_TRUE(Host.Errors.isEmpty()) << Host.Errors.join("|").toStdString();
}

TEST_F(DaliLampPage, QueryBrightness)
{
    Bus.AddGear(5).ActualLevel = 100;
    TDaliLamp& lamp = Select(5);
    QTest::mouseClick(Page->Button36, Qt::LeftButton);
    EXPECT_EQ(lamp.actual_level, 100);
    EXPECT_EQ(Text("stDALIactBrightness"), "100,0x0064");
    // No gear at 7: a silent lamp shows no value.
    TDaliLamp& silent = Select(7);
    // A stale level planted on purpose: the unanswered query has to replace it with -1, not leave
    // the old value standing.
    silent.actual_level = 3;
    QTest::mouseClick(Page->Button36, Qt::LeftButton);
    EXPECT_EQ(silent.actual_level, -1);
    EXPECT_EQ(Text("stDALIactBrightness"), "????");
}

TEST_F(DaliLampPage, ManualDeviceType)
{
    TDaliLamp& lamp = Select(5);
    // Type is what the lamp holds after the answer. The cases share one lamp and build on each
    // other: "6" is taken, then the out-of-range and empty answers leave 6 without a word, "abc"
    // leaves it with an error box, and "8" replaces it.
    const struct { const char* Answer; int32_t Type; bool Error; } cases[] = {
        {"6", 6, false}, {"256", 6, false}, {"-1", 6, false}, {"", 6, false}, {"abc", 6, true}, {"8", 8, false},
    };
    for (const auto& c : cases) {
        Dialogs.EnterText(QString::fromLatin1(c.Answer));
        if (c.Error)
            Dialogs.Answer(TMsgResult::Ok);
        // Boxes add up over the cases, so each one is judged by how many its own click added.
        const size_t boxes = Dialogs.Boxes.size();
        QTest::mouseClick(Page->Button37, Qt::LeftButton);
        EXPECT_EQ(lamp.device_type, c.Type) << c.Answer;
        EXPECT_EQ(Dialogs.Boxes.size(), boxes + (c.Error ? 1 : 0)) << c.Answer;
        EXPECT_EQ(!Page->PageControlDALI_DT6->isHidden(), c.Type == 6) << c.Answer;
    }
    ASSERT_FALSE(Dialogs.InputBoxes.empty());
    EXPECT_EQ(Dialogs.InputBoxes[0].Caption, "SET MANUAL DEVICE TYPE");
    EXPECT_EQ(Dialogs.InputBoxes[0].Prompt, "Enter a new device type between 0 and 255");
    EXPECT_FALSE(Page->PageControlDALI_DT8->isHidden());
    // Cancelling keeps the 8 from the last case. Setting the type by hand changes the lamp's data
    // alone, so the line stays silent throughout.
    Dialogs.CancelInput();
    QTest::mouseClick(Page->Button37, Qt::LeftButton);
    EXPECT_EQ(lamp.device_type, 8);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(DaliLampPage, SetNewParameters)
{
    TDaliLamp& lamp = Select(5);
    // Text with a decimal point is taken as a percentage of 254: 50.0 gives 127 and 100.0 gives
    // 254. The 300 for power up is above 255 and is refused, which must not hold back the two good
    // values.
    Page->eDaliMin->setText("50.0");
    Page->eDaliMax->setText("100.0");
    Page->eDaliPowerUp->setText("300");
    Dialogs.Answer(TMsgResult::Ok);
    QTest::mouseClick(Page->Button66, Qt::LeftButton);
    EXPECT_EQ(lamp.min_value, 127);
    EXPECT_EQ(lamp.max_value, 254);
    EXPECT_EQ(lamp.startup_value, 128);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "VALUE ERROR");
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Enter a valid value between 0 and 255 or 0x00 and 0xFF for Power up");
    // The edits are written again from the lamp, so the refused 300 gives way to the value the
    // lamp holds.
    EXPECT_EQ(Edit("eDaliMin"), TDaliLamp::ParameterText(0, 127, 8));
    EXPECT_EQ(Edit("eDaliPowerUp"), TDaliLamp::ParameterText(0, 128, 8));
    EXPECT_TRUE(Frames().empty());
}

// The older build's lamp has no device type, value widths or colours: the page shows none of
// them, and the lamp commands put the same frames on the line.
class DaliLampPageOlder : public DaliLampPage {
protected:
    int GatewayType() const override { return 2; }
    // Constructed with the fixture, before SetUp runs, so the converter and the page are already
    // built under the older edition.
    TScopedEdition Older{Edition2020()};
};

TEST_F(DaliLampPageOlder, NoDeviceTypePagesAndTheSameCommands)
{
    TDaliBus::TGear& gear = Bus.AddGear(5);
    gear.MaxLevel = 200;
    TDaliLamp& lamp = Select(5);
    // These are the types that bring up a page in the newer build; here each must leave all three
    // hidden.
    for (const int type : {1, 6, 8}) {
        lamp.device_type = type;
        Page->ShowDaliLamp(lamp);
        for (QTabWidget* control : {Page->PageControlDALI_DT1, Page->PageControlDALI_DT6, Page->PageControlDALI_DT8})
            EXPECT_TRUE(control->isHidden()) << type;
    }
    EXPECT_TRUE(Page->labDaliDeviceType->isHidden());
    EXPECT_TRUE(Page->Button37->isHidden());
    EXPECT_TRUE(Page->stDALIactBrightnessRGB->isHidden());
    EXPECT_FALSE(Page->Button36->isHidden());

    Page->actReadDaliLampSettings->trigger();
    EXPECT_EQ(lamp.max_value, 200);
    EXPECT_EQ(Host.Status.back(), std::make_pair(QStringLiteral("Finished reading of Dali lamp settings!"), 1000));
    // Differs from the 200 just read, so the gear can only hold 180 if the write reached it.
    lamp.max_value = 180;
    Page->actWriteLampSettings->trigger();
    EXPECT_EQ(Host.Status.back(), std::make_pair(QStringLiteral("Finished writing of Dali lamp settings!"), 1000));
    // Gear(0) is the first gear added to the bus, the one at short address 5; the argument is not
    // the address.
    EXPECT_EQ(Bus.Gear(0).MaxLevel, 180);
    const std::pair<QAction*, uint16_t> switches[] = {
        {Page->DALISwitchOn, 0x0B05}, {Page->DALISwitchMIN, 0x0B06}, {Page->DALISwitchOff, 0x0B00}};
    for (const auto& [action, frame] : switches) {
        Bus.ClearFrames();
        action->trigger();
        // Compares everything sent, so here the switch command must go out alone, with no frame
        // before or after it.
        EXPECT_EQ(Frames(), (std::vector<TDaliBus::TFrame>{{16, frame}}));
    }
    EXPECT_TRUE(Host.Errors.isEmpty()) << Host.Errors.join("|").toStdString();
}

// Each device type's page of either build at the main page's size in a 1280x800 and a 1600x1000
// window and in a small one: nothing is drawn over anything else.
TEST_F(DaliLampPage, NothingOverlapsForAnyDeviceType)
{
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    TDaliLamp& lamp = Select(5);
    Page->show();
    // Layouts get their real geometry once the window is up, so measuring waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
    for (const QSize size : {QSize(1000, 610), QSize(1320, 810), QSize(640, 420)})
        for (const int type : {0, 1, 6, 8}) {
            lamp.device_type = type;
            Page->ShowDaliLamp(lamp);
            Page->resize(size);
            // Changing the type and the size queues layout work; it has to run before positions
            // are compared or a picture is taken.
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1x%2 type %3").arg(size.width()).arg(size.height()).arg(type);
            const QStringList faults = LayoutFaults(*Page->widget());
            EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << "\n" << faults.join('\n').toStdString();
            shots.Take(*Page, QStringLiteral("lamp-%1-%2x%3-type%4")
                                  .arg(GatewayType())
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(type));
        }
}

// The three device-type pages lie in one place at one size: a device-type 1 lamp's "DT1 status"
// page, which shows nothing of its own, takes the room of the others, not a sliver.
TEST_F(DaliLampPage, DeviceTypePagesShareOneSize)
{
    TDaliLamp& lamp = Select(5);
    Page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
    for (const QSize size : {QSize(825, 700), QSize(1000, 610)}) {
        Page->resize(size);
        // Started afresh for each window size, since places are comparable only within one size.
        std::vector<std::pair<int, QRect>> places;
        for (const int type : {1, 6, 8}) {
            lamp.device_type = type;
            Page->ShowDaliLamp(lamp);
            QCoreApplication::processEvents();
            QTabWidget* shown = type == 1 ? Page->PageControlDALI_DT1
                                : type == 6 ? Page->PageControlDALI_DT6
                                            : Page->PageControlDALI_DT8;
            // The window is up in this test, so isVisible is meaningful here and also covers the
            // parents.
            ASSERT_TRUE(shown->isVisible()) << type;
            places.emplace_back(type, shown->geometry());
            // The tab's own page is more than a line of text high.
            EXPECT_GT(shown->currentWidget()->height(), 10 * shown->fontMetrics().height()) << type;
        }
        // Type 8, stored last, is the reference the others are held against.
        for (const auto& [type, place] : places)
            EXPECT_EQ(place, places.back().second)
                << size.width() << "x" << size.height() << ": device type " << type << " vs 8";
    }
}

TEST_F(DaliLampPageOlder, NothingOverlaps)
{
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    // One lamp of whatever type it starts with is enough, as this build shows no device-type pages
    // that could change the layout.
    Select(5);
    Page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
    for (const QSize size : {QSize(1000, 610), QSize(1320, 810), QSize(640, 420)}) {
        Page->resize(size);
        QCoreApplication::processEvents();
        const QStringList faults = LayoutFaults(*Page->widget());
        EXPECT_TRUE(faults.isEmpty()) << size.width() << "x" << size.height() << "\n" << faults.join('\n').toStdString();
        shots.Take(*Page, QStringLiteral("lamp-older-%1x%2").arg(size.width()).arg(size.height()));
    }
}
