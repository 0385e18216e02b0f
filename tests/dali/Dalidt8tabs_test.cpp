// The lamp page's colour controls, scene levels, scene colours and power-on colours against the
// fake gateway with a simulated colour lamp: slider moves and entries, the raw frames of the
// step buttons, the device operations of the read and write buttons, and the set buttons.

#include <gtest/gtest.h>

#include "comm/Projectitem.h"
#include "dali/Daliconverter.h"
#include "dali/Dalidt8controls.h"
#include "dali/Dalilampcolours.h"
#include "dali/ui/Dalidt8tabs.h"
#include "dali/ui/Dalilamppage.h"
#include "platform/Exception.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/LayoutCheck.h"
#include "support/LocalTcpServer.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "dali/Lamphost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TGear = TDaliBus::TGear;
using TFrame = TDaliBus::TFrame;

// x/y, Tc, six primaries and six RGBWAF channels.
constexpr uint8_t AllColourFeatures = 0x01 | 0x02 | (6 << 2) | (6 << 5);
// In a frame the short address sits in the upper byte, doubled: 5 gives 5 * 512 = 0x0A00 for a
// direct level, and with the command bit 0x100 added it gives 0x0B00 plus the command.
constexpr uint8_t LampAddress = 5;

// A click in a test ends in up to three places that can be checked: the frames on Bus, the fields
// of Lamp, and what Host and Dialogs recorded. GearRef is the simulated device at address 5 while
// Lamp is the program's picture of it, so the two need not agree before a read or a write has run.
class DaliDt8Tabs : public ::testing::Test {
protected:
    // The C locale comes first because the expected texts hold a decimal point. The lamp must be
    // typed as 8 and hung on the host's node before Fill(), which is given no lamp of its own.
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        Previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Dir.path()));
        Gateway.Unit().SetModelAddressingItself(127, 0x4000);
        Gateway.Attach(Converter);
        // Takes the address of Clock, which is declared above Gateway and therefore destroyed
        // after it.
        Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
        Host.Selected = &Converter;
        Page = std::make_unique<TDaliLampPage>(Host, nullptr);
        TGear& gear = Bus.AddGear(LampAddress);
        // Tests change the simulated device through this pointer; Gear() returns a copy, so
        // writing to its result would have no effect on the line.
        GearRef = &gear;
        gear.DeviceType = 8;
        // 1 + 2 + 24 + 192 = 219, which still fits the byte.
        gear.ColourTypeFeatures = AllColourFeatures;
        gear.GearFeatures = 0x21;
        Lamp = Converter.lamps->Add(nullptr, LampAddress);
        Lamp->device_type = 8;
        Host.LampNode.Item = Lamp;
        Page->Fill();
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // directory by the time Dir removes it.
    void TearDown() override
    {
        QDir::setCurrent(Previous);
        QLocale::setDefault(QLocale::system());
    }
    // findChild searches the whole tree below the page, so controls on tabs that are not in front
    // are found too. A wrong name is reported with the name itself, since the test would otherwise
    // not tell which widget is absent.
    template <typename T>
    T* Find(const char* name) const
    {
        T* widget = Page->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QSlider* Slider(const char* name) const { return Find<QSlider>(name); }
    QString Text(const char* name) const { return Find<QLabel>(name)->text(); }
    // Reads the palette's Window role, so a swatch has to be coloured through its palette for the
    // tests to see it.
    QColor SwatchColour(const char* name) const { return Find<QLabel>(name)->palette().color(QPalette::Window); }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    // click() emits the signal directly and needs no visible window, but it does nothing on a
    // disabled button.
    void Click(const char* name) const { Find<QPushButton>(name)->click(); }
    // A label has no click signal, so real mouse events are sent to it.
    void DoubleClick(const char* name) const { QTest::mouseDClick(Find<QLabel>(name), Qt::LeftButton); }
    // Index 0 is the first device added to the line, not a short address.
    TGear Gear() const { return Bus.Gear(0); }
    // The frames of DTR0 (0xA3xx) sent since the last clear.
    std::vector<int> Dtr0Values() const
    {
        std::vector<int> values;
        // The length is tested as well because the mask looks at bits 8 to 15 alone: a 24-bit
        // frame such as 0x0CA305 would otherwise count as DTR0 = 5.
        for (const TFrame& f : Bus.Frames())
            if (f.Bits == 16 && (f.Value & 0xFF00) == 0xA300)
                values.push_back(int(f.Value & 0xFF));
        return values;
    }

    QTemporaryDir Dir;
    QString Previous;
    TFakeClock Clock;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    // A reference to the behaviour created inside Gateway's unit, so Gateway has to be declared
    // before it.
    TDaliBus& Bus = Gateway.Unit().AddBehaviour<TDaliBus>();
    TDaliConverter Converter{127};
    TLampHost Host;
    TScriptedDialogs Dialogs;
    // Declared after Host, Converter and Dialogs and so destroyed before them; built in SetUp once
    // the converter is attached.
    std::unique_ptr<TDaliLampPage> Page;
    TDaliLamp* Lamp = nullptr;
    TGear* GearRef = nullptr;
};

// The lowest byte is red, then green, then blue: 0xFEFE becomes red 254, green 254, blue 0.
QColor Colour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

// A value text is written when its slider changes position. At the start no slider has moved, so
// the texts are empty although the positions are valid zeros, and a later refill of the page must
// not bring either back to that state.
TEST_F(DaliDt8Tabs, SlidersStartAtZeroWithEmptyTextsAndKeepTheirPlaceOverRefills)
{
    for (const TDt8SliderRow& row : Dt8SliderRows()) {
        EXPECT_EQ(Slider(row.Slider)->value(), 0) << row.Slider;
        EXPECT_EQ(Slider(row.Slider)->maximum(), row.Maximum) << row.Slider;
        EXPECT_EQ(Slider(row.Slider)->orientation(), Qt::Horizontal);
        EXPECT_TRUE(Text(row.ValueText).isEmpty()) << row.Slider;
    }
    Slider("stDT8sliderCH4amber")->setValue(100);
    // End takes the keyboard path to the maximum, 100000 K, shown with its mirek value: 1000000 /
    // 100000 = 10. The amber text below follows from 100 / 254 = 39.4 %.
    QTest::keyClick(Slider("stDT8sliderTc"), Qt::Key_End);
    Page->ShowDaliLamp(*Lamp);
    Page->Fill();
    EXPECT_EQ(Slider("stDT8sliderCH4amber")->value(), 100);
    EXPECT_EQ(Text("stDT8newTcValue"), "10->100000K");
    EXPECT_EQ(Text("stDT8newCH4amberValue"), "100->39.4%");
}

TEST_F(DaliDt8Tabs, SliderMovesShowValueAndSwatch)
{
    // A null Swatch marks a slider whose colour is not checked; its Colour of 0 is then unused.
    struct Case {
        const char* Slider;
        int Position;
        const char* ValueText;
        const char* Text;
        const char* Swatch;
        uint32_t Colour;
    };
    // The rows sit on the borders of the ranges. For the primaries 65279 (0xFEFF) is 100 % and the
    // next position is MASK; for x, 65534 / 65536 = 0.99997 and 65535 is MASK. The Tc slider
    // counts in kelvin and shows mirek first: 1000000 / 16 = 62500, while 15 K would give 66666
    // and is held at 65534. Position 0 shows the same 65534, with the colour of 1 K.
    const Case cases[] = {
        {"stDT8sliderCH0red", 255, "stDT8newCH0redValue", "255->MASK", "stDT8newCH0redRGB", DaliColourFuchsia},
        {"stDT8sliderPNCH0", 65279, "stDT8newPNCH0Value", "65279->100.00%", "stDT8newPNCH0RGB", 0xFEFE},
        {"stDT8sliderPNCH0", 65280, "stDT8newPNCH0Value", "65280->MASK", "stDT8newPNCH0RGB", DaliColourFuchsia},
        {"stDT8sliderX", 65534, "stDT8newXValue", "65534->0.99997", nullptr, 0},
        {"stDT8sliderX", 65535, "stDT8newXValue", "65535->MASK", nullptr, 0},
        {"stDT8sliderTc", 2700, "stDT8newTcValue", "370->2700K", "stDT8newTcRGB", ColourTemperatureToRgb(2700, 100).Colour},
        {"stDT8sliderTc", 16, "stDT8newTcValue", "62500->16K", "stDT8newTcRGB", ColourTemperatureToRgb(16, 100).Colour},
        {"stDT8sliderTc", 15, "stDT8newTcValue", "65534->15K", "stDT8newTcRGB", ColourTemperatureToRgb(15, 100).Colour},
        {"stDT8sliderTc", 0, "stDT8newTcValue", "65534->0K", "stDT8newTcRGB", ColourTemperatureToRgb(1, 100).Colour},
        {"stDALIsliderBrightness", 127, "stDALInewBrightness", "127->50.0%", "stDALInewBrightnessRGB", 0x7F7F7F},
    };
    for (const Case& c : cases) {
        // Consecutive rows for one slider use different positions, because setValue() with the
        // current position emits no change and would leave the old text standing.
        Slider(c.Slider)->setValue(c.Position);
        EXPECT_EQ(Text(c.ValueText), QString::fromLatin1(c.Text)) << c.Slider << " " << c.Position;
        if (c.Swatch) {
            EXPECT_EQ(SwatchColour(c.Swatch), Colour(c.Colour)) << c.Slider << " " << c.Position;
            EXPECT_TRUE(Text(c.Swatch).isEmpty());
        }
    }
}

// The mixed swatch is computed from all three sliders at once. A channel at 255 means MASK and
// counts as 0 in the mix, while its own swatch turns fuchsia.
TEST_F(DaliDt8Tabs, RgbMixLeavesOutMaskedChannelsWhicheverSliderMoved)
{
    Slider("stDT8sliderCH0red")->setValue(255);
    EXPECT_EQ(SwatchColour("stDT8newCH012RGB"), QColor(0, 0, 0));
    EXPECT_EQ(SwatchColour("stDT8newCH0redRGB"), Colour(DaliColourFuchsia));
    // The order is rotated so that red, green and blue are each the last to move once; the mix
    // must not depend on which handler ran last.
    const char* order[][3] = {{"stDT8sliderCH0red", "stDT8sliderCH1green", "stDT8sliderCH2blue"},
                              {"stDT8sliderCH1green", "stDT8sliderCH2blue", "stDT8sliderCH0red"},
                              {"stDT8sliderCH2blue", "stDT8sliderCH0red", "stDT8sliderCH1green"}};
    const std::map<QString, int> positions{{"stDT8sliderCH0red", 10}, {"stDT8sliderCH1green", 255},
                                           {"stDT8sliderCH2blue", 20}};
    for (const auto& sliders : order) {
        // Position 1 differs from 10, 255 and 20, so all three moves that follow are real changes
        // in every round.
        for (const TDt8SliderRow& row : Dt8SliderRows())
            if (row.Kind == TDt8SliderKind::Channel && row.Channel < 3)
                Slider(row.Slider)->setValue(1);
        for (const char* name : sliders)
            Slider(name)->setValue(positions.at(QLatin1String(name)));
        // Green stands at 255 and drops out: the result is (10, 0, 20), not (10, 255, 20).
        EXPECT_EQ(SwatchColour("stDT8newCH012RGB"), QColor(10, 0, 20)) << sliders[2];
    }
}

TEST_F(DaliDt8Tabs, DoubleClickEntries)
{
    // Every value text asks with its own caption and prompt; Cancel changes nothing.
    for (const TDt8SliderRow& row : Dt8SliderRows()) {
        // Answers are queued before the double click, since the input box opens and closes inside
        // that call.
        Dialogs.CancelInput();
        DoubleClick(row.ValueText);
        ASSERT_FALSE(Dialogs.InputBoxes.empty());
        EXPECT_EQ(Dialogs.InputBoxes.back().Caption, QString::fromLatin1(row.Caption));
        EXPECT_EQ(Dialogs.InputBoxes.back().Prompt, QString::fromLatin1(row.Prompt));
        EXPECT_TRUE(Dialogs.InputBoxes.back().Text.isEmpty());
        EXPECT_EQ(Slider(row.Slider)->value(), 0);
    }
    struct Case {
        const char* Answer;
        int Position;
        const char* Text;
    };
    // Entries outside the range are brought to the nearest end: 150000 becomes 100000 and -5
    // becomes 0. The empty entry follows directly on the first row, so it has a position other
    // than 0 to keep.
    const Case cases[] = {
        {"150000", 100000, "10->100000K"},
        {"", 100000, "10->100000K"},
        {"2700", 2700, "370->2700K"},
        {"-5", 0, "65534->0K"},
    };
    for (const Case& c : cases) {
        Dialogs.EnterText(QString::fromLatin1(c.Answer));
        DoubleClick("stDT8newTcValue");
        EXPECT_EQ(Slider("stDT8sliderTc")->value(), c.Position) << c.Answer;
        EXPECT_EQ(Text("stDT8newTcValue"), QString::fromLatin1(c.Text)) << c.Answer;
    }
    // The current position again: the change handler does not run.
    Find<QLabel>("stDT8newTcValue")->setText("untouched");
    // The slider already stands at 0 after the "-5" row, so this entry is accepted but moves
    // nothing, and the marker text survives.
    Dialogs.EnterText("0");
    DoubleClick("stDT8newTcValue");
    EXPECT_EQ(Text("stDT8newTcValue"), "untouched");
    // No whole number: a clear error, the slider stays.
    Slider("stDT8sliderCH1green")->setValue(7);
    Dialogs.EnterText("12a");
    // Queued for the error box, which comes up during the same double click as the input box.
    Dialogs.Answer(TMsgResult::Ok);
    DoubleClick("stDT8newCH1greenValue");
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "'12a' is not a valid integer value");
    EXPECT_EQ(Slider("stDT8sliderCH1green")->value(), 7);
}

TEST_F(DaliDt8Tabs, StepButtonsAndSetBrightnessSendTheirFramesOnce)
{
    Slider("stDALIsliderBrightness")->setValue(200);
    // 0xC108 enables device type 8 for the command that follows it, so each colour step is a pair
    // in exactly this order. For "Tc +" the second frame is 0x0A00 + 0x1E9 = 0x0BE9. The
    // brightness is a plain direct level, 0x0A00 + 200 = 0x0AC8, and needs no enabling frame.
    const std::pair<const char*, std::vector<TFrame>> cases[] = {
        {"Button22", {{16, 0xC108}, {16, 5 * 512 + 0x1E9}}},
        {"Button23", {{16, 0xC108}, {16, 5 * 512 + 0x1E8}}},
        {"Button30", {{16, 0xC108}, {16, 5 * 512 + 0x1E3}}},
        {"Button31", {{16, 0xC108}, {16, 5 * 512 + 0x1E4}}},
        {"Button33", {{16, 0xC108}, {16, 5 * 512 + 0x1E5}}},
        {"Button32", {{16, 0xC108}, {16, 5 * 512 + 0x1E6}}},
        {"Button16", {{16, 5 * 512 + 200}}},
    };
    const QString captions[] = {"Tc +", "Tc -", "X+", "X-", "Y+", "Y-", "Set brightness"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& [button, frames] = cases[i];
        EXPECT_EQ(Find<QPushButton>(button)->text(), captions[i]);
        // Cleared for each button, so that the comparison also catches a frame sent twice or left
        // over from the button before.
        Bus.ClearFrames();
        Click(button);
        EXPECT_EQ(Bus.Frames(), frames) << button;
    }
    // One lowering per click, seven in all. These buttons also leave no log line and no status,
    // unlike the operations that run in a frame of their own, and the gateway is closed again
    // afterwards.
    EXPECT_EQ(Host.AbortLowered, int(std::size(cases)));
    EXPECT_TRUE(Host.Lines.Lines.isEmpty());
    EXPECT_TRUE(Host.Status.empty());
    EXPECT_TRUE(Host.Errors.isEmpty());
    EXPECT_FALSE(Converter.IsOpen());
}

TEST_F(DaliDt8Tabs, ColourSetButtonsSendTheSliderPositions)
{
    // 255 is the MASK position. It is sent as it stands and not left out, which is why 255 turns
    // up among the DTR0 values.
    Slider("stDT8sliderCH0red")->setValue(255);
    Slider("stDT8sliderCH1green")->setValue(100);
    Slider("stDT8sliderCH2blue")->setValue(3);
    Bus.ClearFrames();
    Click("Button18");
    // Green 100 and blue 3 do not appear here because Dtr0Values() collects DTR0 alone.
    EXPECT_EQ(Dtr0Values(), std::vector<int>({1, 255}));   // data mode 8 bit, then red
    Slider("stDT8sliderPNCH0")->setValue(65280);
    Click("Button21");
    // The simulated colour holds x at index 0, y at 1, Tc at 2 and the first primary at 3.
    EXPECT_EQ(Gear().ActualColour[3], 65280);
    Slider("stDT8sliderX")->setValue(30000);
    Slider("stDT8sliderY")->setValue(20000);
    Click("Button29");
    EXPECT_EQ(Gear().ActualColour[0], 30000);
    EXPECT_EQ(Gear().ActualColour[1], 20000);
    Slider("stDT8sliderTc")->setValue(2700);
    Click("btnDT8setTc16");
    // The slider's kelvin are sent as mirek: 1000000 / 2700 = 370.
    EXPECT_EQ(Gear().ActualColour[2], 370);
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// Walks the operation table, so a row added there is tested without a change here. For every row
// the log line comes first, then the running status with 500 and the success status with 1000.
TEST_F(DaliDt8Tabs, EveryDeviceButtonRunsItsOperationInItsFrame)
{
    // A gear without colour values keeps the colour reads short.
    GearRef->ColourTypeFeatures = 0;
    for (const TDt8OperationRow& row : Dt8OperationRows()) {
        QPushButton* button = Find<QPushButton>(row.Button);
        EXPECT_EQ(button->text(), QString::fromLatin1(row.Caption));
        EXPECT_EQ(button->isHidden(), row.Hidden) << row.Button;
        Host.Lines.Lines.clear();
        Host.Status.clear();
        // Preset to the opposite of the width the operation should leave behind; otherwise a row
        // that forgot to set the mode would pass on the value of the row before.
        Lamp->DT8_DataMode = row.Wide ? 8 : 16;
        Lamp->physical_min = 77;   // shown only when the page is filled again
        button->click();
        ASSERT_FALSE(Host.Lines.Lines.isEmpty()) << row.Button;
        EXPECT_EQ(Host.Lines.Lines.front(), QString::fromLatin1(row.Log)) << row.Button;
        const std::vector<std::pair<QString, int>> status{{QString::fromLatin1(row.Running), 500},
                                                          {QString::fromLatin1(row.Success), 1000}};
        std::vector<std::pair<QString, int>> frame;
        // Operations may report progress with other numbers in between, so just the two statuses
        // of the surrounding frame are kept for the comparison.
        std::ranges::copy_if(Host.Status, std::back_inserter(frame),
                             [](const auto& s) { return s.second == 500 || s.second == 1000; });
        EXPECT_EQ(frame, status) << row.Button;
        EXPECT_EQ(Lamp->DT8_DataMode, row.Wide ? 16 : 8) << row.Button;
        EXPECT_EQ(Page->labDaliPhysicalMin->text(), "77") << row.Button;
        // The label must lose its 77 again, or the next row would pass without having refilled the
        // page.
        Lamp->physical_min = 0;
        Page->ShowDaliLamp(*Lamp);
        EXPECT_FALSE(Host.Busy);
        EXPECT_FALSE(Converter.IsOpen());
    }
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_TRUE(Host.Errors.isEmpty());
    // The texts as they stand, spellings included.
    EXPECT_EQ(Find<QPushButton>("Button67")->text(), "Set physical && logical Tc limits");
    EXPECT_EQ(Find<QPushButton>("Button29")->text(), "XY");
}

// The read buttons alone bring device values into Lamp. The first read finds the untouched colour,
// 65535 for x; after the set button a second read is needed before Lamp holds 1000000 / 5000 =
// 200, which is 0x00C8.
TEST_F(DaliDt8Tabs, ReadColoursShowsWhatTheLampHolds)
{
    Click("btnDT8ReadColour16Bit");
    EXPECT_EQ(Lamp->DT8_ActualColour[0], 65535);
    Slider("stDT8sliderTc")->setValue(5000);
    Click("btnDT8setTc16");
    Click("btnDT8ReadColour16Bit");
    EXPECT_EQ(Lamp->DT8_ActualColour[2], 200);
    EXPECT_TRUE(Text("stDT8actTc").startsWith("200,0x00C8->"));
}

// The three buttons stand for a read, a colour set and a scene write. In each case the failed open
// must end with one error box, the row's error status and a page that shows the lamp again.
TEST_F(DaliDt8Tabs, AnUnreachableGatewayReportsAndRefills)
{
    // No listener exists on this port, so the connection fails when the operation opens the
    // gateway.
    Converter.SetPort(QString::number(TLocalTcpServer::UnusedPort()));
    for (const char* button : {"btnDT8ReadColour8Bit", "Button18", "Button43"}) {
        const TDt8OperationRow& row = *FindDt8Operation(QLatin1String(button));
        Host.Lines.Lines.clear();
        Host.Status.clear();
        Dialogs.Boxes.clear();
        Lamp->physical_min = 77;
        // The lamp holds 100 while the edit gets "20", so the checks below can tell a stored entry
        // from one that was dropped.
        Lamp->SetScene(0, 100, 8);
        Page->eDaliScene[0]->setText("20");
        Dialogs.Answer(TMsgResult::Ok);
        Click(button);
        ASSERT_EQ(Dialogs.Boxes.size(), 1u) << button;
        EXPECT_EQ(Dialogs.Boxes[0].Caption, "Error");
        EXPECT_FALSE(Dialogs.Boxes[0].Text.isEmpty());
        EXPECT_EQ(Host.Status.back(), (std::pair<QString, int>{QString::fromLatin1(row.Error), 0})) << button;
        EXPECT_EQ(Host.Lines.Lines.front(), QString::fromLatin1(row.Log));
        EXPECT_TRUE(Host.Lines.Lines.back().startsWith("ERROR: ")) << button;
        EXPECT_EQ(Page->labDaliPhysicalMin->text(), "77") << button;
        EXPECT_FALSE(Host.Busy);
        // The levels change only once the gateway is open.
        EXPECT_EQ(Lamp->GetScene(0), 100) << button;
        // The refill has replaced the typed "20" with the text of the stored level.
        EXPECT_EQ(Page->eDaliScene[0]->text(), Lamp->SceneText(0, true));
    }
}

TEST_F(DaliDt8Tabs, WriteAllScenesStoresAndSendsTheTypedLevels)
{
    // 77 is typed nowhere, so a scene that still holds it was not written.
    GearRef->Scene.fill(77);
    // A decimal point makes an entry a percentage: 50.0 % of 254 is 127. MASK is 255 and 0x40 is
    // 64. The twelve entries not listed are null and become empty edits, which are stored as -1
    // and not sent.
    const char* texts[16] = {"50.0", "MASK", "0x40", "200"};
    for (int s = 0; s < 16; ++s)
        Page->eDaliScene[size_t(s)]->setText(QString::fromLatin1(texts[s] ? texts[s] : ""));
    Click("Button43");
    const uint8_t expected[16] = {127, 255, 64, 200, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77};
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(Gear().Scene[size_t(s)], expected[s]) << s;
        EXPECT_EQ(Lamp->GetScene(s), s < 4 ? expected[s] : -1) << s;
        EXPECT_EQ(Lamp->GetSceneDt(s), 8) << s;
    }
    EXPECT_EQ(Page->eDaliScene[4]->text(), Lamp->SceneText(4, true));
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// All sixteen edits are checked before the first one is stored or sent, so one bad entry keeps the
// good ones back too.
TEST_F(DaliDt8Tabs, ARefusedSceneLevelStopsTheWriteBeforeAnything)
{
    struct Case {
        const char* Button;
        int Scene;
        const char* Text;
        const char* Title;
        const char* Message;
    };
    // Messages count scenes from 1, so index 2 is reported as scene 3. The form of the entry picks
    // the message: "100.5" has a point and is judged as a percentage, "256" as a number. The range
    // depends on the button, with 65535 as the upper end for the 16-bit write.
    const Case cases[] = {
        {"Button43", 2, "100.5", "PERCENTAGE ERROR", "Enter a valid percentage between 0.0 and 100.0 for scene 3"},
        {"Button43", 15, "256", "VALUE ERROR", "Enter a valid value between 0 and 255 or 0x00 and 0xFF for scene 16"},
        {"Button46", 0, "70000", "VALUE ERROR",
         "Enter a valid value between 0 and 65535 or 0x0000 and 0xFFFF for scene 1"},
    };
    for (const Case& c : cases) {
        // Puts the lamp's own texts back over what the previous case typed; a refused write leaves
        // the typed texts in place so that they can be corrected.
        Page->ShowDaliLamp(*Lamp);
        Host.Lines.Lines.clear();
        Host.Status.clear();
        Dialogs.Boxes.clear();
        Bus.ClearFrames();
        Page->eDaliScene[0]->setText("10");
        Page->eDaliScene[size_t(c.Scene)]->setText(QString::fromLatin1(c.Text));
        Dialogs.Answer(TMsgResult::Ok);
        Click(c.Button);
        ASSERT_EQ(Dialogs.Boxes.size(), 1u) << c.Text;
        EXPECT_EQ(Dialogs.Boxes[0].Caption, QString::fromLatin1(c.Title));
        EXPECT_EQ(Dialogs.Boxes[0].Text, QString::fromLatin1(c.Message));
        // The log line is written before the check, the first status after it, so a refusal shows
        // the one without the other.
        EXPECT_EQ(Host.Lines.Lines, QStringList{QString::fromLatin1(FindDt8Operation(c.Button)->Log)});
        EXPECT_TRUE(Host.Status.empty());
        EXPECT_TRUE(Bus.Frames().empty());
        // The valid "10" was typed into scene 1, yet the lamp still has no level there.
        EXPECT_EQ(Lamp->GetScene(0), -1);
        EXPECT_EQ(Page->eDaliScene[size_t(c.Scene)]->text(), QString::fromLatin1(c.Text));
    }
    // The 16-bit write takes 256.
    Page->ShowDaliLamp(*Lamp);
    Page->eDaliScene[15]->setText("256");
    Click("Button46");
    EXPECT_EQ(Lamp->GetScene(15), 256);
    EXPECT_EQ(Lamp->GetSceneDt(15), 16);
}

// Read, then write without retyping: the lamp gets the levels it had, also where the decimal
// separator is "." and the page's texts hold a point.
TEST_F(DaliDt8Tabs, ScenesReadThenWrittenUnchangedStayAsTheyWere)
{
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        const uint8_t levels[16] = {127, 200, 0, 254, 255, 1, 64, 128, 10, 20, 30, 40, 50, 60, 70, 80};
        std::ranges::copy(levels, GearRef->Scene.begin());
        // 176 is the query for the level of the first scene, and the scene index is added to it.
        GearRef->Unanswered = {176 + 5};   // scene 6 does not answer
        Click("Button44");
        EXPECT_EQ(Lamp->GetScene(5), -1);
        EXPECT_EQ(Page->eDaliScene[5]->text(), "-1->????");
        EXPECT_EQ(Page->eDaliScene[0]->text(), locale == QLocale::c() ? "127->50.0%" : "127->50,0%");
        GearRef->Unanswered.clear();
        // The device already holds these levels, so comparing them after the write proves little;
        // the frames collected from here on show what was really sent.
        Bus.ClearFrames();
        // The edits still hold display texts such as "127->50,0%", which must be taken back as 127
        // in both locales.
        Click("Button43");
        EXPECT_TRUE(Dialogs.Boxes.empty());
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(Gear().Scene[size_t(s)], levels[s]) << s;
        // Every answered scene went out again with its own level; the unanswered one did not.
        std::vector<int> stored = Dtr0Values();
        for (int s = 0; s < 16; ++s)
            if (s != 5) {
                EXPECT_NE(std::ranges::find(stored, levels[s]), stored.end()) << s;
            }
        EXPECT_EQ(Lamp->GetScene(5), -1);
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(DaliDt8Tabs, GridClickFillsTheEditsOfTheScene)
{
    // Fifteen different values, 10 to 24, so that an edit filled from the wrong column is noticed.
    for (int k = 0; k < 15; ++k)
        Lamp->SetSceneColour(4, k, 10 + k, 16);
    Page->ShowDaliLamp(*Lamp);
    // Checked beforehand to show that a click on another row takes this check away.
    Find<QCheckBox>("cbDT8ActSceneS1")->setChecked(true);
    QTableWidget* grid = Page->lDALI_DT8Scenes;
    Page->PageControlDALI_DT8->show();
    Page->PageControlDALI_DT8->setCurrentWidget(Find<QWidget>("TabDT8Scenes"));
    // Large enough for the fifth row to lie inside the grid's visible part; the page must also be
    // exposed, as the cell's rectangle is needed for a real click.
    Page->resize(1400, 1800);
    Page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
    const QRect cell = grid->visualRect(grid->model()->index(4, 1));
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(Edit(Dt8SceneEdits[size_t(k)])->text(), Lamp->SceneColourText(4, k, true)) << k;
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(Find<QCheckBox>(QStringLiteral("cbDT8ActSceneS%1").arg(s).toLatin1())->isChecked(), s == 4) << s;
    // A refill leaves the checks and edits alone.
    Edit("eDT8ActSceneTc")->setText("typed");
    Page->ShowDaliLamp(*Lamp);
    EXPECT_EQ(Edit("eDT8ActSceneTc")->text(), "typed");
    EXPECT_TRUE(Find<QCheckBox>("cbDT8ActSceneS4")->isChecked());
    // No row selected: every box unchecked, the edits kept.
    grid->clearSelection();
    // Clearing the selection is not a click, so the handler is called directly.
    Page->Dt8Tabs->lDALI_DT8ScenesClick();
    for (QCheckBox* check : Page->Dt8Tabs->SceneChecks)
        EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(Edit("eDT8ActSceneTc")->text(), "typed");
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// Read the scene colours, copy one scene's colour to others, write them: the lamp gets the
// same raw values in the other scenes.
TEST_F(DaliDt8Tabs, SceneColoursCopiedAndWritten)
{
    for (QCheckBox* check : Page->Dt8Tabs->SceneChecks)
        check->setChecked(false);
    GearRef->ColourTypeFeatures = 0x03;   // x/y and Tc keep the scene reads short
    // Every value not set below stays MASK.
    TGear::TColour colour = TGear::MaskColour();
    colour[0] = 30000;
    colour[1] = 20000;
    colour[2] = 370;
    GearRef->SceneColour[0] = colour;
    GearRef->Scene[0] = 100;
    GearRef->Scene[2] = 101;
    Click("Button42");
    ASSERT_EQ(Lamp->GetSceneColour(0, 2), 370);
    Page->lDALI_DT8Scenes->selectRow(0);
    // selectRow() alone sends no mouse click. The handler loads the first scene's colour into the
    // edits and checks that scene's box; the third scene is then checked in addition.
    Page->Dt8Tabs->lDALI_DT8ScenesClick();
    Find<QCheckBox>("cbDT8ActSceneS2")->setChecked(true);
    // These two buttons put the edits into Lamp for the checked scenes. The device is looked at
    // after Button51, which writes the stored colours out.
    Click("Button49");
    Click("Button50");
    EXPECT_EQ(Lamp->GetSceneColour(2, 2), 370);
    EXPECT_EQ(Lamp->GetSceneColour(2, 0), 30000);
    EXPECT_EQ(Lamp->GetSceneColourDt(2, 2), 16);
    Click("Button51");
    EXPECT_EQ(Gear().SceneColour[2][2], 370);
    EXPECT_EQ(Gear().SceneColour[2][0], 30000);
    EXPECT_EQ(Gear().SceneColour[2][1], 20000);
    EXPECT_TRUE(Dialogs.Boxes.empty());

    // "Set RGBWAF" with no scene checked stores nothing and fills the page again.
    for (QCheckBox* check : Page->Dt8Tabs->SceneChecks)
        check->setChecked(false);
    // Copies the colour part of the lamp alone, so the change of physical_min below does not
    // disturb the comparison.
    const TDaliLampColour before = *Lamp;
    Edit("eDT8ActSceneR")->setText("10");
    Lamp->physical_min = 77;
    Click("Button47");
    EXPECT_TRUE(static_cast<const TDaliLampColour&>(*Lamp) == before);
    EXPECT_EQ(Page->labDaliPhysicalMin->text(), "77");
}

TEST_F(DaliDt8Tabs, TcLimitsEnteredAfterAnEightBitReadAreNotSent)
{
    Click("Button55");
    ASSERT_EQ(Lamp->DT8_DataMode, 8);
    Edit("eTcCoolest")->setText("250");
    Click("Button67");
    // The entry takes its width from the mode of the last read, here 8 bits. It is stored, but the
    // write leaves it out and the device keeps 0xFFFF; after the 16-bit read below, the same 250
    // gets width 16 and is sent.
    EXPECT_EQ(Lamp->DT8_TcCoolest, (DaliValueWidth{250, 8}));
    Click("Button68");
    EXPECT_EQ(Gear().TcCoolest, 0xFFFF);

    Click("Button61");
    ASSERT_EQ(Lamp->DT8_DataMode, 16);
    Edit("eTcCoolest")->setText("250");
    Click("Button67");
    EXPECT_EQ(Lamp->DT8_TcCoolest, (DaliValueWidth{250, 16}));
    Click("Button68");
    EXPECT_EQ(Gear().TcCoolest, 250);
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(DaliDt8Tabs, PowerOnCoordinateEntry)
{
    Click("Button52");
    ASSERT_EQ(Lamp->DT8_DataMode, 16);
    // Coordinates are fractions of 65536: 0.5 * 65536 = 32768. An entry of 1.0 would need 65536,
    // which no longer fits 16 bits.
    Edit("eXYPowerOnY")->setText("0.5");
    Click("Button54");
    EXPECT_EQ(Lamp->DT8_PowerOn_Y, (DaliValueWidth{32768, 16}));
    EXPECT_EQ(Edit("eXYPowerOnY")->text(), TDaliLamp::ColourValueText(1, 32768, 16));
    Edit("eXYPowerOnY")->setText("1.0");
    Dialogs.Answer(TMsgResult::Ok);
    Click("Button54");
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "XY COORDINATE ERROR");
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Enter a valid XY coordinate value between 0.0 and 0.99997 for Y coordinate");
    // The refused entry leaves the earlier value in place.
    EXPECT_EQ(Lamp->DT8_PowerOn_Y, (DaliValueWidth{32768, 16}));
    // Written with the lamp settings, together with the power-on level.
    Click("Button58");
    EXPECT_TRUE(Page->eDaliPowerUp->text() == TDaliLamp::ParameterText(0, Lamp->startup_value, Lamp->startup_value_dt));
}

// Pictures of the colour tabs for a look by eye (run under a display with DALI_DT8_SHOTS set to
// a folder).
TEST_F(DaliDt8Tabs, Screenshots)
{
    const QByteArray folder = qgetenv("DALI_DT8_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    for (int k = 0; k < 15; ++k)
        Lamp->SetSceneColour(2, k, 1000 + k, 16);
    Lamp->SetScene(0, 127, 8);
    Page->ShowDaliLamp(*Lamp);
    Slider("stDT8sliderTc")->setValue(2700);
    Slider("stDT8sliderCH0red")->setValue(255);
    Slider("stDT8sliderPNCH0")->setValue(65279);
    Slider("stDT8sliderX")->setValue(32768);
    Slider("stDALIsliderBrightness")->setValue(127);
    Page->resize(1400, 1900);
    Page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
    for (const char* tab : {"Colour", "TabDT8Scenes", "TabDT8InitLevels"}) {
        Page->PageControlDALI_DT8->setCurrentWidget(Find<QWidget>(tab));
        // Gives the newly raised tab time to lay itself out and paint before the picture is taken.
        QTest::qWait(50);
        Page->widget()->grab().save(QString::fromLocal8Bit(folder) + "/" + tab + ".png");
    }
}

// The page of a colour lamp at the main page's size in a 1280x800 and a 1600x1000 window and in a
// small one: on every tab nothing is drawn over anything else; what does not fit scrolls.
TEST_F(DaliDt8Tabs, NothingOverlapsOnAnyTabAndThePageScrolls)
{
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    Page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
    const QSize sizes[] = {{1000, 610}, {1320, 810}, {640, 420}};
    QTabWidget* tabs = Page->PageControlDALI_DT8;
    for (const QSize& size : sizes) {
        Page->resize(size);
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            // Layout changes after a resize or a tab change are delivered as events, so they must
            // be handled before anything is measured.
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(tabs->tabText(t));
            const QStringList faults = LayoutFaults(*Page->widget());
            EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << "\n" << faults.join('\n').toStdString();
            // In a small window the scrolled widget keeps its minimum height rather than being
            // squeezed to the view.
            EXPECT_GE(Page->widget()->height(), Page->widget()->minimumSizeHint().height()) << where.toStdString();
            // The tab's own controls get the room they ask for, below the page's top part.
            EXPECT_GE(tabs->currentWidget()->height(), tabs->currentWidget()->minimumSizeHint().height())
                << where.toStdString();
            shots.Take(*Page->widget(), QStringLiteral("dt8-%1x%2-tab%3").arg(size.width()).arg(size.height()).arg(t));
        }
    }
    // Too small for the page: it scrolls to the scene grid's last rows and the boxes below it.
    EXPECT_TRUE(Page->verticalScrollBar()->maximum() > 0);
}
