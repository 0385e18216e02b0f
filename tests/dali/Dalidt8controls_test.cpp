// The colour controls' tables without widgets: slider texts and swatches, the scene levels of a
// scene write, and how the set buttons store typed colours in the lamp.

#include <gtest/gtest.h>

#include "dali/Daliconverter.h"
#include "dali/Dalidt8controls.h"
#include "dali/Dalilampcolours.h"

#include <QLocale>

namespace {

// The defaulted comparison lets a test compare a whole list of refusals, so wording, order and
// number must all match.
struct TRefusal {
    QString Title, Text;
    bool operator==(const TRefusal&) const = default;
};

class TRefusals {
public:
    // The returned sink holds a pointer to this object, so the object must stay in place and
    // outlive every use of the sink.
    TDaliRefusalSink Sink()
    {
        return [this](const QString& title, const QString& text) { List.push_back({title, text}); };
    }
    std::vector<TRefusal> List;
};

// Number texts depend on the process-wide default locale. The destructor sets the C locale, not
// the one found at construction, so after an inner scope ends an outer scope's locale is no longer
// in force.
class TLocaleScope {
public:
    explicit TLocaleScope(QLocale locale) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(QLocale::c()); }
};

// Red sits in the lowest byte: Rgb(200, 152, 0) is 200 + 152 * 256 = 39112.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r + (g << 8) + (b << 16); }

}  // namespace

TEST(Dt8Controls, SliderTextsAndSwatches)
{
    TLocaleScope locale(QLocale::c());
    struct Case {
        const char* Slider;
        int Position;
        const char* Text;
        uint32_t Colour;
    };
    // Full scale is 254 for the 8-bit channels and 65279 for the 16-bit ones, so 10 gives 10 / 254
    // = 3.9%, and positions above full scale read MASK. X and Y divide by 65536: 65534 gives
    // 0.99997. The Tc slider stands in kelvin and shows mirek first: 1000000 / 2700 = 370. Below
    // 16 K the quotient would pass 65534 (15 K gives 66666), so it stays at 65534; position 0 has
    // no quotient at all and takes the colour of 1 K.
    const Case cases[] = {
        {"stDT8sliderCH0red", 255, "255->MASK", DaliColourFuchsia},
        {"stDT8sliderCH0red", 127, "127->50.0%", Rgb(127, 0, 0)},
        {"stDT8sliderCH1green", 254, "254->100.0%", Rgb(0, 254, 0)},
        {"stDT8sliderCH2blue", 0, "0->0.0%", Rgb(0, 0, 0)},
        {"stDT8sliderCH3white", 10, "10->3.9%", Rgb(10, 10, 10)},
        {"stDT8sliderCH4amber", 200, "200->78.7%", Rgb(200, 152, 0)},
        {"stDT8sliderCH5freecolour", 100, "100->39.4%", Rgb(100, 100, 0)},
        {"stDT8sliderCH5freecolour", 255, "255->MASK", DaliColourFuchsia},
        {"stDT8sliderPNCH0", 65279, "65279->100.00%", Rgb(254, 254, 0)},
        {"stDT8sliderPNCH3", 65280, "65280->MASK", DaliColourFuchsia},
        {"stDT8sliderPNCH5", 65535, "65535->MASK", DaliColourFuchsia},
        {"stDT8sliderX", 65534, "65534->0.99997", DaliColourFuchsia},
        {"stDT8sliderX", 65535, "65535->MASK", DaliColourFuchsia},
        {"stDT8sliderY", 32768, "32768->0.50000", DaliColourFuchsia},
        {"stDT8sliderTc", 2700, "370->2700K", ColourTemperatureToRgb(2700, 100).Colour},
        {"stDT8sliderTc", 16, "62500->16K", ColourTemperatureToRgb(16, 100).Colour},
        {"stDT8sliderTc", 15, "65534->15K", ColourTemperatureToRgb(15, 100).Colour},
        {"stDT8sliderTc", 0, "65534->0K", ColourTemperatureToRgb(1, 100).Colour},
        {"stDT8sliderTc", 100000, "10->100000K", ColourTemperatureToRgb(100000, 100).Colour},
        {"stDALIsliderBrightness", 254, "254->100.0%", Rgb(254, 254, 254)},
        {"stDALIsliderBrightness", 127, "127->50.0%", Rgb(127, 127, 127)},
    };
    for (const Case& c : cases) {
        const TDt8SliderRow& row = Dt8Slider(c.Slider);
        EXPECT_EQ(Dt8SliderText(row, c.Position), QString::fromLatin1(c.Text)) << c.Slider << " " << c.Position;
        // Rows without a swatch have only their text checked; the Colour given for them in the
        // table is not used.
        if (row.Swatch) {
            EXPECT_EQ(Dt8SliderColour(row, c.Position), c.Colour) << c.Slider << " " << c.Position;
        }
    }
    // Percentages follow the user's separator.
    TLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Dt8SliderText(Dt8Slider("stDT8sliderCH0red"), 127), "127->50,0%");
    EXPECT_EQ(Dt8SliderText(Dt8Slider("stDT8sliderPNCH1"), 65279), "65279->100,00%");
}

TEST(Dt8Controls, RgbMixLeavesOutMaskedChannels)
{
    // 255 means MASK here, not full brightness, so a masked channel adds 0 to the mix while the
    // other two keep their values.
    EXPECT_EQ(Dt8RgbMixColour(255, 0, 0), 0u);
    EXPECT_EQ(Dt8RgbMixColour(10, 255, 20), Rgb(10, 0, 20));
    EXPECT_EQ(Dt8RgbMixColour(1, 2, 3), Rgb(1, 2, 3));
}

TEST(Dt8Controls, DoubleClickAnswers)
{
    // An empty answer is no number rather than an error. Numbers come back without a range check,
    // as 150000 and -5 show, but text that is not a plain decimal integer throws, and so does one
    // too large for 32 bits. Hex is refused here, unlike in the scene edits.
    EXPECT_EQ(Dt8EntryNumber(QString()), std::nullopt);
    EXPECT_EQ(Dt8EntryNumber("150000"), 150000);
    EXPECT_EQ(Dt8EntryNumber("-5"), -5);
    EXPECT_EQ(Dt8EntryNumber(" 12 "), 12);
    for (const char* bad : {"abc", "1.5", "0x10", "99999999999"})
        EXPECT_THROW(Dt8EntryNumber(QString::fromLatin1(bad)), std::exception) << bad;
}

TEST(Dt8Controls, ButtonsOpenAsTheirKindAsks)
{
    // Reads and every scene or power-on button open with the settings read; the colour sets
    // only open.
    for (const TDt8OperationRow& row : Dt8OperationRows()) {
        // Area and operation together decide: a colour row that reads still needs the full open,
        // and so does every row outside the colour area.
        const bool set = row.Area == TDt8Area::Colour && row.Operation != TDt8Operation::ReadColours;
        EXPECT_EQ(row.FullOpen, !set) << row.Button;
    }
    // Checked in both directions: these two buttons must be hidden and every other row must not
    // be, so hiding another button means extending this list.
    const char* hidden[] = {"btnDT8setTc8", "Button65"};
    for (const TDt8OperationRow& row : Dt8OperationRows())
        EXPECT_EQ(row.Hidden, std::ranges::find_if(hidden, [&](const char* h) { return QLatin1String(h) == row.Button; }) !=
                                  std::end(hidden))
            << row.Button;
}

TEST(Dt8Controls, SceneLevelsOfAWrite)
{
    TDaliLamp lamp;
    struct Case {
        int Width;
        std::vector<std::pair<int, const char*>> Texts;   // scene index, text; others empty
        std::vector<std::pair<int, int32_t>> Levels;      // scene index, level; others -1
        const char* Title;
        const char* Refusal;
    };
    // A decimal point makes the text a percentage of full scale, cut to a whole level: 50.0 gives
    // 127 of 254 in 8 bits and 32639 of 65279 in 16 bits. Without a point the text is the raw
    // level, decimal or hex. Scene indexes start at 0 but the messages count from 1, so index 2 is
    // reported as scene 3. The same 256 is refused in width 8 and accepted in width 16, where
    // "abc" leaves its scene at -1 without a refusal.
    const Case cases[] = {
        {8, {{0, "50.0"}, {1, "MASK"}, {2, "0x40"}, {3, "200"}}, {{0, 127}, {1, 255}, {2, 64}, {3, 200}}, nullptr, nullptr},
        {8, {{2, "100.5"}}, {}, "PERCENTAGE ERROR", "Enter a valid percentage between 0.0 and 100.0 for scene 3"},
        {8, {{15, "256"}}, {}, "VALUE ERROR", "Enter a valid value between 0 and 255 or 0x00 and 0xFF for scene 16"},
        {16, {{15, "256"}}, {{15, 256}}, nullptr, nullptr},
        {16, {{0, "50.0"}, {1, "MASK"}, {2, "abc"}}, {{0, 32639}, {1, 65535}}, nullptr, nullptr},
        {16, {{0, "70000"}}, {}, "VALUE ERROR", "Enter a valid value between 0 and 65535 or 0x0000 and 0xFFFF for scene 1"},
    };
    for (const Case& c : cases) {
        std::array<QString, 16> texts;
        for (const auto& [s, text] : c.Texts)
            texts[size_t(s)] = QString::fromLatin1(text);
        std::array<TDt8SceneLevel, 16> levels{};
        TRefusals refusals;
        const bool accepted = Dt8SceneLevels(lamp, texts, c.Width, levels, refusals.Sink());
        // A refused write must report exactly one message. What the levels array then holds is
        // left unchecked, so callers cannot rely on it.
        if (c.Refusal) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(refusals.List, (std::vector<TRefusal>{{c.Title, c.Refusal}}));
            continue;
        }
        ASSERT_TRUE(accepted) << c.Texts.front().second;
        EXPECT_TRUE(refusals.List.empty());
        // Scenes with an empty edit must come out as -1, yet they still carry the width of the
        // write.
        for (int s = 0; s < 16; ++s) {
            const auto found = std::ranges::find(c.Levels, s, &std::pair<int, int32_t>::first);
            EXPECT_EQ(levels[size_t(s)].Level, found == c.Levels.end() ? -1 : found->second) << s;
            EXPECT_EQ(levels[size_t(s)].Width, c.Width) << s;
        }
    }
}

// The page fills the edits with the lamp's long texts; written back untouched they keep every
// scene as it is, also unanswered ones and those never read, whatever the decimal separator.
TEST(Dt8Controls, SceneLevelsWrittenBackAsTheyWereShown)
{
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::German, QLocale::Germany)}) {
        TLocaleScope scope(locale);
        for (int width : {8, 16}) {
            TDaliLamp lamp;
            // The third entry is a scene that gave no answer, the fourth is MASK in the width
            // under test. Scenes 8 to 15 are not set at all, which covers the ones never read.
            const int32_t read[] = {127, 200, -1, width == 8 ? 255 : 65535, 0, 254, 64, 1};
            for (int s = 0; s < int(std::size(read)); ++s)
                lamp.SetScene(s, read[s], width);
            std::array<QString, 16> texts;
            // The long text has to lead back to the exact raw level. A percentage with two
            // decimals could not do that alone: level 1 of 65279 would show as 0.00.
            for (int s = 0; s < 16; ++s)
                texts[size_t(s)] = lamp.SceneText(s, true);
            std::array<TDt8SceneLevel, 16> levels{};
            TRefusals refusals;
            ASSERT_TRUE(Dt8SceneLevels(lamp, texts, width, levels, refusals.Sink())) << width;
            EXPECT_TRUE(refusals.List.empty());
            for (int s = 0; s < 16; ++s) {
                EXPECT_EQ(levels[size_t(s)].Level, lamp.GetScene(s)) << s;
                EXPECT_EQ(levels[size_t(s)].Width, lamp.GetSceneDt(s)) << s;
            }
        }
    }
}

namespace {

// Edits beyond the list stay empty. The copy does not check for room, so the list must not be
// longer than the array.
TDt8EditTexts Texts(std::initializer_list<QString> list)
{
    TDt8EditTexts texts;
    std::ranges::copy(list, texts.begin());
    return texts;
}

// Scene numbers are indexes from 0 to 15; the subscript does not check them.
std::array<bool, 16> Checked(std::initializer_list<int> scenes)
{
    std::array<bool, 16> checked{};
    for (int s : scenes)
        checked[size_t(s)] = true;
    return checked;
}

}  // namespace

TEST(Dt8Controls, SceneColourTemperatureByWidth)
{
    const TDt8SetRow& tc = *FindDt8Set("Button49");
    struct Case {
        int Mode;
        int32_t Mirek;
    };
    // The text with a decimal point is taken as kelvin: 1000000 / 2700 gives 370 mirek. Mode 16
    // stores that whole; mode 8 expects 1, the high byte of 370 (0x172). The mode is stored as the
    // width tag beside the value.
    for (const Case& c : {Case{16, 370}, Case{8, 1}}) {
        TDaliLamp lamp;
        lamp.DT8_DataMode = c.Mode;
        TRefusals refusals;
        ApplyDt8SceneColours(lamp, tc, Checked({4}), Texts({"2700.0"}), refusals.Sink());
        EXPECT_EQ(lamp.GetSceneColour(4, 2), c.Mirek) << c.Mode;
        EXPECT_EQ(lamp.GetSceneColourDt(4, 2), c.Mode);
        // A neighbouring scene that was not checked must stay at -1.
        EXPECT_EQ(lamp.GetSceneColour(3, 2), -1);
    }
    // No scene checked: nothing stored.
    TDaliLamp lamp;
    // The copy takes only the colour base part of the lamp, which is why the comparison below
    // casts the lamp to the same base.
    const TDaliLampColour before = lamp;
    TRefusals refusals;
    ApplyDt8SceneColours(lamp, *FindDt8Set("Button47"), Checked({}), Texts({"10", "20", "30", "40", "50", "60"}),
                         refusals.Sink());
    EXPECT_TRUE(static_cast<const TDaliLampColour&>(lamp) == before);
}

// The clicked scene's long texts copied to other checked scenes keep their raw values, in
// either width and whatever the decimal separator (the texts hold a converted quantity too).
TEST(Dt8Controls, CopiedSceneColoursKeepTheirRawValues)
{
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::German, QLocale::Germany)}) {
        TLocaleScope scope(locale);
        for (int width : {8, 16}) {
            TDaliLamp lamp;
            lamp.DT8_DataMode = width;
            // Slots 0 and 1 hold X and Y, slot 2 the colour temperature in mirek, and the last
            // slot is MASK in the width under test. The raw value 1 and the 0 catch texts that
            // round small values away.
            const int32_t source[15] = {width == 16 ? 32768 : 128, width == 16 ? 20000 : 80, width == 16 ? 370 : 2,
                                        10, 20, 30, 40, 50, 60, 127, 200, 1, 0, 254, width == 16 ? 65535 : 255};
            for (int k = 0; k < 15; ++k)
                lamp.SetSceneColour(0, k, source[k], uint8_t(width));
            // Each scene button covers only some of the 15 values. The checks after the loop need
            // scenes 2 and 9 to hold all of them, so the scene rows together must cover every
            // slot.
            for (const TDt8SetRow& row : Dt8SetRows()) {
                if (row.Area != TDt8Area::Scenes)
                    continue;
                TDt8EditTexts texts;
                for (int e = 0; e < row.EditCount; ++e)
                    texts[size_t(e)] = lamp.SceneColourText(0, row.Edits[size_t(e)].Colour, true);
                TRefusals refusals;
                // Scene 0 is both the source and a target, so writing its own texts back must not
                // change it either.
                ApplyDt8SceneColours(lamp, row, Checked({0, 2, 9}), texts, refusals.Sink());
                EXPECT_TRUE(refusals.List.empty()) << row.Button;
            }
            for (int scene : {0, 2, 9})
                for (int k = 0; k < 15; ++k) {
                    EXPECT_EQ(lamp.GetSceneColour(scene, k), source[k]) << scene << " " << k << " " << width;
                    EXPECT_EQ(lamp.GetSceneColourDt(scene, k), width);
                }
        }
    }
}

TEST(Dt8Controls, InitValuesStoredWithTheDataMode)
{
    const TDt8SetRow& xy = *FindDt8Set("Button54");
    TDaliLamp lamp;
    lamp.DT8_DataMode = 16;
    // The lamp's X has not been read, so this is the text the lamp gives for -1. Passing it back
    // unchanged must keep -1 and only set the width tag to 16, while 0.5 for Y becomes 0.5 * 65536
    // = 32768.
    const QString currentX = TDaliLamp::ColourValueText(0, lamp.DT8_PowerOn_X.Value, lamp.DT8_PowerOn_X.Width);
    TRefusals refusals;
    ApplyDt8InitValues(lamp, xy, Texts({currentX, "0.5"}), refusals.Sink());
    EXPECT_EQ(lamp.DT8_PowerOn_Y, (DaliValueWidth{32768, 16}));
    EXPECT_EQ(lamp.DT8_PowerOn_X, (DaliValueWidth{-1, 16}));
    EXPECT_TRUE(refusals.List.empty());

    // 1.0 would be 65536, one more than 16 bits can hold, so Y is refused and keeps 32768. X is
    // given in hex as a raw value and is stored as 16.
    ApplyDt8InitValues(lamp, xy, Texts({"0x10", "1.0"}), refusals.Sink());
    EXPECT_EQ(refusals.List, (std::vector<TRefusal>{{"XY COORDINATE ERROR",
                                                     "Enter a valid XY coordinate value between 0.0 and 0.99997 for Y coordinate"}}));
    EXPECT_EQ(lamp.DT8_PowerOn_Y, (DaliValueWidth{32768, 16}));
    EXPECT_EQ(lamp.DT8_PowerOn_X, (DaliValueWidth{16, 16}));   // the other value of the click goes on

    // Each init row reaches its own fields, in the row's order, with the mode as tag.
    lamp.DT8_DataMode = 8;
    struct Case {
        const char* Button;
        std::vector<QString> Texts;
        // Returns copies of the fields, so it has to be called after the values have been applied.
        std::function<std::vector<DaliValueWidth>(const TDaliLamp&)> Fields;
        std::vector<int32_t> Values;
    };
    // The numbers within a row all differ, so two swapped fields would show. In 8-bit mode 0.5 and
    // 0.25 become 128 and 64, that is, times 256, and 50.0 becomes 127 of 254. The temperatures
    // have no decimal point here and are therefore stored as raw values, not converted from
    // kelvin.
    const Case cases[] = {
        {"Button62", {"100"}, [](const TDaliLamp& l) { return std::vector{l.DT8_SystemFailure_Tc}; }, {100}},
        {"Button63", {"101"}, [](const TDaliLamp& l) { return std::vector{l.DT8_PowerOn_Tc}; }, {101}},
        {"Button67", {"1", "2", "3", "4"},
         [](const TDaliLamp& l) {
             return std::vector{l.DT8_TcPhysicalCoolest, l.DT8_TcPhysicalWarmest, l.DT8_TcCoolest, l.DT8_TcWarmest};
         },
         {1, 2, 3, 4}},
        {"Button59", {"1", "2", "3", "4", "5", "50.0"},
         [](const TDaliLamp& l) { return std::vector(l.DT8_SystemFailure_RGBWAF.begin(), l.DT8_SystemFailure_RGBWAF.end()); },
         {1, 2, 3, 4, 5, 127}},
        {"Button60", {"6", "7", "8", "9", "10", "MASK"},
         [](const TDaliLamp& l) { return std::vector(l.DT8_PowerOn_RGBWAF.begin(), l.DT8_PowerOn_RGBWAF.end()); },
         {6, 7, 8, 9, 10, 255}},
        {"Button56", {"11", "12", "13", "14", "15", "16"},
         [](const TDaliLamp& l) { return std::vector(l.DT8_SystemFailure_Primary.begin(), l.DT8_SystemFailure_Primary.end()); },
         {11, 12, 13, 14, 15, 16}},
        {"Button57", {"21", "22", "23", "24", "25", "0x1A"},
         [](const TDaliLamp& l) { return std::vector(l.DT8_PowerOn_Primary.begin(), l.DT8_PowerOn_Primary.end()); },
         {21, 22, 23, 24, 25, 26}},
        {"Button53", {"0.5", "0.25"},
         [](const TDaliLamp& l) { return std::vector{l.DT8_SystemFailure_X, l.DT8_SystemFailure_Y}; }, {128, 64}},
    };
    for (const Case& c : cases) {
        // Fresh texts for every row keep the entries of a six-edit row from reaching a shorter
        // one.
        TDt8EditTexts texts;
        std::ranges::copy(c.Texts, texts.begin());
        ApplyDt8InitValues(lamp, *FindDt8Set(QString::fromLatin1(c.Button)), texts, refusals.Sink());
        const std::vector<DaliValueWidth> fields = c.Fields(lamp);
        // The sizes must agree before the loop, because it indexes Values by the number of fields.
        ASSERT_EQ(fields.size(), c.Values.size()) << c.Button;
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i], (DaliValueWidth{c.Values[i], 8})) << c.Button << " " << i;
    }
}
