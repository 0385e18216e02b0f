// The older build's DALI lamp levels and scenes (byte levels held in order by the setters), its
// lamp settings read and write against the simulated DALI line, and the DALI gateway's value-grid
// captions; each against the current build where the builds differ.

#include "comm/Devicesession.h"
#include "comm/Uipulse.h"
#include "dali/Daliconverter.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "support/DaliAnswerWait.h"
#include "support/Converterxml.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TGear = TDaliBus::TGear;

// The order of the fields is the order of the numbers in the braces of every expectation below:
// physical minimum, minimum, maximum, power-on level, failure level.
struct TLevels {
    int PhysicalMin, Min, Max, PowerOn, Failure;
};

TLevels LevelsOf(const TDaliLamp& l)
{
    return {l.physical_min, l.min_value, l.max_value, l.startup_value, l.bus_fault_value};
}

// Comparing field by field lets a failure name the level that is off.
void ExpectLevels(const TDaliLamp& lamp, const TLevels& e)
{
    const TLevels a = LevelsOf(lamp);
    EXPECT_EQ(a.PhysicalMin, e.PhysicalMin);
    EXPECT_EQ(a.Min, e.Min);
    EXPECT_EQ(a.Max, e.Max);
    EXPECT_EQ(a.PowerOn, e.PowerOn);
    EXPECT_EQ(a.Failure, e.Failure);
}

constexpr uint8_t Address = 9;

// The order of the members matters. The edition is switched before the converter is built, the
// gateway exists before the reference to its bus is bound, and the clock and gateway outlive the
// converter, since members are destroyed in reverse order.
struct TOlderLine {
    TScopedEdition Older{Edition2020()};
    QTemporaryDir Dir;
    QString Previous = QDir::currentPath();
    TFakeClock Clock;
    TFakeGateway Gateway;
    TDaliBus& Bus;
    TDaliConverter Converter{2};
    std::unique_ptr<TDeviceSession> Session;

    explicit TOlderLine(TFakeLink link = TFakeLink::ModbusTcp)
        : Gateway(link), Bus(Gateway.Unit().AddBehaviour<TDaliBus>())
    {
        // The previous directory was stored by its member initialiser before this line runs, so
        // the destructor can return to it. Relative paths now lead into the temporary directory.
        QDir::setCurrent(Dir.path());
        Gateway.Unit().SetModelAddressingItself(2, 0x4000);
        Gateway.Attach(Converter);
        Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
        // The session is created once the gateway is attached and before the line is opened.
        Session = std::make_unique<TDeviceSession>(Converter);
        Converter.Open();
    }
    // The session refers to the converter and so goes first. Leaving the temporary directory here,
    // before the members are destroyed, matters because some systems refuse to remove a current
    // directory.
    ~TOlderLine()
    {
        Session.reset();
        QDir::setCurrent(Previous);
    }
    // Adds the lamp on the first call and returns the same one afterwards, so a test may call it
    // repeatedly without filling the list.
    TDaliLamp& Lamp() { return Converter.lamps->Count() ? *Converter.lamps->GetLamp(0) : *Converter.lamps->Add(nullptr, Address); }
};

} // namespace

TEST(OlderDaliLamp, NewLampAndTheSettersOfBothBuilds)
{
    {
        // The inner block ends this edition before the older one is set, so the two don't overlap.
        TScopedEdition current(Edition2025());
        TDaliLamp lamp;
        EXPECT_EQ(lamp.GetScene(0), -1);
        lamp.SetPhysicalMin(100);
        // In the current build the physical minimum leaves the minimum at 0; in the older one it
        // would lift it to 100.
        ExpectLevels(lamp, {100, 0, 254, 128, 192});
        lamp.SetDimmingTime(0x35);
        EXPECT_EQ(lamp.dimming_time, 0x35);
    }
    TScopedEdition older(Edition2020());
    TDaliLamp lamp;
    ExpectLevels(lamp, {0, 0, 254, 128, 192});
    EXPECT_EQ(lamp.dimming_time, 1);
    EXPECT_EQ(lamp.dimming_rate, 1);
    for (uint32_t s = 0; s < 16; ++s)
        EXPECT_EQ(lamp.GetSceneLevel(s), 255);
    // The older setters keep the low four bits: 0x35 becomes 5 and 0xF2 becomes 2, whereas the
    // current build stored 0x35 whole.
    lamp.SetDimmingTime(0x35);
    lamp.SetDimmingRate(0xF2);
    EXPECT_EQ(lamp.dimming_time, 5);
    EXPECT_EQ(lamp.dimming_rate, 2);
}

TEST(OlderDaliLamp, PhysicalMinimumLiftsTheOtherLevels)
{
    TScopedEdition older(Edition2020());
    struct TCase {
        const char* Name;
        std::function<void(TDaliLamp&)> Prepare;
        int PhysicalMin;
        TLevels Expected;
        std::vector<std::pair<uint32_t, int>> Scenes; // scene, expected level
    };
    // With 200 over a maximum of 150 the minimum ends at 150, as it is limited by the maximum
    // still in force, and the maximum is lifted to 200 after that. In the same way 255 on a new
    // lamp leaves the minimum at the old maximum, 254.
    const TCase cases[] = {
        {"new lamp, 100", [](TDaliLamp&) {}, 100, {100, 100, 254, 128, 192}, {{0, 255}}},
        {"150 lifts power-on and a scene",
         [](TDaliLamp& l) {
             // Scene 3 lies below the new physical minimum of 150 and is lifted to it, scene 4
             // sits exactly on it and stays, and the untouched scene 5 keeps its 255.
             l.SetSceneLevel(3, 100);
             l.SetSceneLevel(4, 150);
         },
         150, {150, 150, 254, 150, 192}, {{3, 150}, {4, 150}, {5, 255}}},
        {"200 above the maximum", [](TDaliLamp& l) { l.SetMaxValue(150); }, 200, {200, 150, 200, 200, 200}, {}},
        {"255 on a new lamp", [](TDaliLamp&) {}, 255, {255, 254, 255, 255, 255}, {{0, 255}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDaliLamp lamp;
        c.Prepare(lamp);
        lamp.SetPhysicalMin(c.PhysicalMin);
        ExpectLevels(lamp, c.Expected);
        for (const auto& [scene, level] : c.Scenes)
            EXPECT_EQ(lamp.GetSceneLevel(scene), level) << scene;
    }
    // After a physical minimum above the maximum the minimum is set again by its caller.
    TDaliLamp lamp;
    // The physical minimum has raised the maximum to 200 by now, so a second call for the minimum
    // is no longer held at 150.
    lamp.SetMaxValue(150);
    lamp.SetPhysicalMin(200);
    lamp.SetMinValue(200);
    EXPECT_EQ(lamp.min_value, 200);
}

TEST(OlderDaliLamp, MinimumAndMaximumStayWithinTheirBounds)
{
    TScopedEdition older(Edition2020());
    // Between a physical minimum of 40 and a maximum of 200, 10 is lifted to 40 and 250 cut to
    // 200, while 200 and 120 are stored as given.
    const std::pair<int, int> minCases[] = {{10, 40}, {250, 200}, {200, 200}, {120, 120}};
    for (const auto& [value, stored] : minCases) {
        TDaliLamp lamp;
        lamp.SetPhysicalMin(40);
        lamp.SetMaxValue(200);
        lamp.SetMinValue(value);
        EXPECT_EQ(lamp.min_value, stored) << value;
    }
    TDaliLamp upsideDown;
    // Writing the fields directly bypasses the setters and creates bounds that contradict each
    // other. 50 is lifted to 100 and then cut to 80, so the maximum is applied last and wins.
    upsideDown.physical_min = 100;
    upsideDown.max_value = 80;
    upsideDown.SetMinValue(50);
    EXPECT_EQ(upsideDown.min_value, 80);
    // The maximum is the largest of the value, the physical minimum and the minimum.
    TDaliLamp lamp;
    lamp.SetPhysicalMin(30);
    lamp.SetMinValue(60);
    // With physical minimum 30 and minimum 60, the values 20 and 50 both end at 60; from 61 on the
    // value itself is the largest.
    for (const auto& [value, stored] : {std::pair{20, 60}, std::pair{50, 60}, std::pair{61, 61}, std::pair{254, 254}}) {
        lamp.SetMaxValue(value);
        EXPECT_EQ(lamp.max_value, stored) << value;
    }
    // Scene levels compare with nothing.
    lamp.SetPhysicalMin(100);
    // Raising the physical minimum lifts scenes already stored, but a scene set afterwards is
    // taken as it is: 0 stays 0 below a physical minimum of 100.
    lamp.SetSceneLevel(5, 0);
    EXPECT_EQ(lamp.GetSceneLevel(5), 0);
}

TEST(OlderDaliLamp, SceneNumbersOutsideTheSixteenRaiseAndChangeNothing)
{
    TScopedEdition older(Edition2020());
    TDaliLamp lamp;
    // Scene 15 is the last valid one. Giving it a value other than the default lets the final
    // comparison notice a stray write there.
    lamp.SetSceneLevel(15, 7);
    const auto before = lamp.scene;
    // The index is unsigned, so -1 arrives as 4294967295 and one upper bound check covers it
    // together with 16, the first number too high.
    for (const uint32_t scene : {16u, uint32_t(-1), 1000u}) {
        try {
            lamp.GetSceneLevel(scene);
            ADD_FAILURE() << scene;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Index out of Range!");
        }
        EXPECT_THROW(lamp.SetSceneLevel(scene, 0), Exception);
    }
    EXPECT_EQ(lamp.scene, before);
}

TEST(OlderDaliLamp, CopySaveAndLoadGoThroughTheSettersInOrder)
{
    TScopedEdition older(Edition2020());
    TDaliLamp source;
    source.SetCaption("Hall");
    source.SetShortAddress(12);
    source.SetLongAddress(0xABCDEF);
    // The setters check against the values held at that moment, so the bounds come first: physical
    // minimum, then maximum, then minimum.
    source.SetPhysicalMin(20);
    source.SetMaxValue(230);
    source.SetMinValue(40);
    source.SetStartupValue(100);
    source.SetBusFaultValue(90);
    source.SetDimmingTime(3);
    source.SetDimmingRate(11);
    source.SetSceneLevel(2, 77);
    source.SetGroups(0x8001);

    TDaliLamp copy;
    copy.Assign(source);
    const QString text = WriteElement("dalilamp", [&](TXmlWriter& w) { source.SaveToXML(w); });
    // The order of the attributes is part of the file format, so the test compares the sequence
    // and not just the set of names.
    EXPECT_EQ(AttributeNamesInOrder(text),
              QStringList({"caption", "short_address", "long_address", "physical_min", "min_value", "max_value",
                           "startup_value", "bus_fault_value", "dimming_time", "dimming_rate", "groups", "scene0",
                           "scene1", "scene2", "scene3", "scene4", "scene5", "scene6", "scene7", "scene8", "scene9",
                           "scene10", "scene11", "scene12", "scene13", "scene14", "scene15"}));
    TDaliLamp loaded;
    loaded.LoadFromXML(ParseElement(text));
    // Copying and loading must lead to the same lamp, including scene 3, which was not set and
    // keeps its 255.
    for (const TDaliLamp* l : {&copy, &loaded}) {
        EXPECT_EQ(l->caption, "Hall");
        EXPECT_EQ(l->short_address, 12);
        EXPECT_EQ(l->long_address, 0xABCDEFu);
        ExpectLevels(*l, {20, 40, 230, 100, 90});
        EXPECT_EQ(l->dimming_time, 3);
        EXPECT_EQ(l->dimming_rate, 11);
        EXPECT_EQ(l->GetSceneLevel(2), 77);
        EXPECT_EQ(l->GetSceneLevel(3), 255);
        EXPECT_EQ(l->groups, 0x8001);
    }

    // A file whose minimum lies below its physical minimum: the setters lift it.
    QString low = text;
    // The text has a minimum of 5 with a physical minimum of 20, which a lamp filled through its
    // setters would not hold; loading gives 20.
    low.replace("min_value=\"40\"", "min_value=\"5\"");
    TDaliLamp lifted;
    lifted.LoadFromXML(ParseElement(low));
    EXPECT_EQ(lifted.min_value, 20);
    // Levels outside 0..255 are refused.
    for (const char* bad : {"max_value=\"256\"", "max_value=\"-1\"", "max_value=\"x\""}) {
        // Each round starts again from the intact text, so one bad value is tested at a time: one
        // too large, one negative and one that isn't a number.
        QString broken = text;
        broken.replace("max_value=\"230\"", QLatin1String(bad));
        TDaliLamp refused;
        EXPECT_ANY_THROW(refused.LoadFromXML(ParseElement(broken))) << bad;
    }
}

TEST(OlderDaliLamp, QueryLampValueOnTheLine)
{
    TOlderLine line;
    TGear& gear = line.Bus.AddGear(Address);
    // The gear's answer to query 154 becomes 0, which lets the test tell a real zero from silence.
    gear.PhysicalMin = 0;
    uint8_t answer = 0x55;
    // Silence for the whole poll time.
    try {
        // No gear has address 10, so the query runs out of time and raises. The marker 0x55 set
        // above must survive, as the output is written only after an answer.
        line.Converter.QueryLampValue(Address + 1, 154, answer);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Lamp did not answer to request!");
    }
    EXPECT_EQ(answer, 0x55);
    // Of the scripted 0x1234 the low byte, 0x34, is the lamp's answer; the high byte is dropped.
    line.Bus.ScriptNextAnswer(0x1234);
    line.Converter.QueryLampValue(Address, 154, answer);
    EXPECT_EQ(answer, 0x34);
    line.Converter.QueryLampValue(Address, 154, answer);
    EXPECT_EQ(answer, 0); // an answer of 0 is an answer
    const auto writes = line.Gateway.Unit().Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().Address, 511);
    // The request holds the plain short address in the high byte and the command in the low one: 9
    // and 154 give 0x099A. The address is not shifted here, unlike in a frame on the DALI line.
    EXPECT_EQ(writes.back().Values, std::vector<uint16_t>{uint16_t(Address << 8 | 154)});
}

TEST(OlderDaliLamp, ReadStopsAtTheFirstSilentQueryKeepingWhatWasRead)
{
    TOlderLine line;
    TGear& gear = line.Bus.AddGear(Address);
    gear.PhysicalMin = 10;
    gear.MaxLevel = 200;
    gear.MinLevel = 30;
    gear.PowerOnLevel = 150;
    gear.SystemFailureLevel = 90;
    // The level queries come before the fade query, so the five levels are already in the lamp
    // when the exception leaves the read.
    gear.Unanswered = {165};  // silent from the fade query on
    TDaliLamp& lamp = line.Lamp();
    // Scene and groups get values that differ from the gear's, so a read that went on after the
    // silent query would be seen to overwrite them.
    lamp.SetSceneLevel(1, 44);
    lamp.SetGroups(3);
    try {
        line.Converter.ReadLampSettings(0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Lamp did not answer to request!");
    }
    ExpectLevels(lamp, {10, 30, 200, 150, 90});
    EXPECT_EQ(lamp.dimming_time, 1);
    EXPECT_EQ(lamp.GetSceneLevel(1), 44);
    EXPECT_EQ(lamp.groups, 3);

    // A lamp that answers nothing keeps only the reset bounds.
    TOlderLine silent;
    TDaliLamp& none = silent.Lamp();
    // Physical minimum, minimum and maximum are reset to 0, 0 and 254 before the first query, so
    // they are lost even if nothing answers. The power-on level isn't reset and stays at 60.
    none.SetPhysicalMin(50);
    none.SetStartupValue(60);
    EXPECT_THROW(silent.Converter.ReadLampSettings(0), Exception);
    ExpectLevels(none, {0, 0, 254, 60, 192});
}

TEST(OlderDaliLamp, WrittenSettingsReadBackFromTheLine)
{
    TOlderLine line;
    line.Bus.AddGear(Address);
    TDaliLamp& lamp = line.Lamp();
    // The physical minimum is set to 0 and the maximum before the minimum, so that no setter
    // alters the values to be written.
    lamp.SetPhysicalMin(0);
    lamp.SetMaxValue(240);
    lamp.SetMinValue(12);
    lamp.SetStartupValue(150);
    lamp.SetBusFaultValue(90);
    lamp.SetDimmingTime(2);
    lamp.SetDimmingRate(9);
    lamp.SetSceneLevel(4, 123);
    lamp.SetGroups(0x0A05);
    line.Bus.ClearFrames();
    line.Converter.WriteLampSettings(0);
    const auto frames = line.Bus.Frames();
    // Each value: DTR0 twice, its store command twice; then 16 group commands twice.
    ASSERT_EQ(frames.size(), size_t((6 + 16) * 4 + 16 * 2));
    // The maximum is written first: 240 is 0xF0 in the DTR0 frame. Frames 0 and 1 are that frame
    // and its repeat, so frame 2 is the store command, 42 to address 9, or 0x132A.
    EXPECT_EQ(frames[0].Value, 0xA3F0u);
    EXPECT_EQ(frames[2].Value, uint32_t(((Address << 1) | 1) << 8 | 42));
    const TGear gear = line.Bus.Gear(0);
    EXPECT_EQ(gear.MaxLevel, 240);
    EXPECT_EQ(gear.MinLevel, 12);
    EXPECT_EQ(gear.PowerOnLevel, 150);
    EXPECT_EQ(gear.SystemFailureLevel, 90);
    EXPECT_EQ(gear.FadeTime, 2);
    EXPECT_EQ(gear.FadeRate, 9);
    EXPECT_EQ(gear.Scene[4], 123);
    EXPECT_EQ(gear.Scene[5], 255);
    // 0x0A05 stands for groups 0, 2, 9 and 11. As there is a command for each of the 16 groups,
    // the lamp also leaves groups whose bit is clear.
    EXPECT_EQ(gear.Groups, 0x0A05);

    // A second list entry for the same address starts from the defaults, so what it holds
    // afterwards came over the line. The physical minimum belongs to the gear and isn't among the
    // values written, hence the comparison with the gear's own.
    TDaliLamp& back = *line.Converter.lamps->Add(nullptr, Address);
    line.Converter.ReadLampSettings(1);
    ExpectLevels(back, {gear.PhysicalMin, 12, 240, 150, 90});
    EXPECT_EQ(back.GetSceneLevel(4), 123);
    EXPECT_EQ(back.groups, 0x0A05);
}

TEST(OlderDaliGrid, CaptionsOnlyInTheOlderBuild)
{
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older" : "current");
        TScopedEdition edition(older ? Edition2020() : Edition2025());
        TDaliConverter dali(2);
        TStringGrid grid;
        // The grid has one column more than the four the gateway uses; its "x" must survive in
        // both builds.
        grid.SetColCount(5);
        grid.SetRowCount(2);
        for (int col = 0; col < 5; ++col)
            grid.SetCell(col, 1, QStringLiteral("x"));
        dali.SetupValueGrid(grid, false);
        // The older build empties these cells of row 1, while the current one leaves the "x" in
        // place, so being empty has to equal the build flag.
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(grid.Cell(col, 1).isEmpty(), older) << col;
        EXPECT_EQ(grid.Cell(4, 1), "x");
        // The call is made twice because preparing the same grid again must not change the result.
        dali.SetupValueGrid(grid, true);
        dali.SetupValueGrid(grid, true);
        const QStringList heads{"Modbus register", "Datatype", "Content", "Data source"};
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(grid.Cell(col, 0), older ? heads[col] : QString()) << col;
        EXPECT_EQ(dali.GetRegisterCount(), 0);
    }
}

#include "dali/ui/Dalioldlampcombos.h"

#include <QComboBox>

TEST(OlderDaliLampLists, ItemsShowTheLevelsAndChoicesGoThroughTheSetters)
{
    TScopedEdition older(Edition2020());
    TDaliLamp lamp;
    lamp.SetPhysicalMin(40);
    lamp.SetMaxValue(200);
    lamp.SetSceneLevel(6, 17);
    bool filling = false;
    // The lists fetch the lamp and the filling flag through these functions whenever they need
    // them, so changing the local flag below takes effect at once.
    TDaliOldLampCombos lists([&] { return &lamp; }, [&] { return filling; }, nullptr);
    // The index of an entry is the level itself. The minimum offers 0 to 254, which makes 255
    // entries; a scene has one more, 255, shown as "deactivated".
    ASSERT_EQ(lists.cmbDaliMinValue->count(), 255);
    EXPECT_EQ(lists.cmbDaliMinValue->itemText(254), "254");
    ASSERT_EQ(lists.cmbDaliScene[15]->count(), 256);
    EXPECT_EQ(lists.cmbDaliScene[15]->objectName(), "cmbDaliScene15");
    EXPECT_EQ(lists.cmbDaliScene[0]->itemText(255), "deactivated");

    // While the flag is up, index changes caused by filling the lists aren't passed on to the
    // lamp's setters. The minimum shows 40 because the physical minimum lifted it from 0.
    filling = true;
    lists.ShowLamp(lamp);
    filling = false;
    EXPECT_EQ(lists.cmbDaliMinValue->currentIndex(), 40);
    EXPECT_EQ(lists.cmbDaliScene[6]->currentIndex(), 17);
    EXPECT_EQ(lists.cmbDaliScene[7]->currentIndex(), 255);
    EXPECT_EQ(lamp.min_value, 40); // the filler's selection changed nothing

    // The choice goes through the setter, which keeps the result between 40 and 200: entry 10
    // stores 40, and entry 250 stores 200.
    lists.cmbDaliMinValue->setCurrentIndex(10);   // below the physical minimum
    EXPECT_EQ(lamp.min_value, 40);
    lists.cmbDaliMinValue->setCurrentIndex(250);  // above the maximum
    EXPECT_EQ(lamp.min_value, 200);
    lists.cmbDaliScene[3]->setCurrentIndex(255);
    EXPECT_EQ(lamp.GetSceneLevel(3), 255);
    lists.cmbDaliScene[3]->setCurrentIndex(5);    // scenes compare with nothing
    EXPECT_EQ(lamp.GetSceneLevel(3), 5);
}
