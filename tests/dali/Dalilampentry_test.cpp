// Typed lamp values: the number readers, the entry rules and "Set new parameters".

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <vector>

#include "dali/Daliconverter.h"
#include "dali/Dalilampentry.h"

namespace {

// The defaulted comparison lets a whole list of refusals be checked with one EXPECT_EQ.
struct TRefusal {
    QString Title, Text;
    bool operator==(const TRefusal&) const = default;
};

// The refusals a rule showed, in order.
struct TRefusals {
    std::vector<TRefusal> Shown;
    // The returned function keeps a pointer to this object, so the object must stay in place for
    // as long as the sink is used.
    TDaliRefusalSink Sink()
    {
        return [this](const QString& title, const QString& text) { Shown.push_back({title, text}); };
    }
};

// Both readers must read "." whatever locale the program runs in.
class DaliLampEntry : public ::testing::TestWithParam<const char*> {
protected:
    // Sets Qt's default locale and the C library's, since a number reader could depend on either.
    // setlocale changes nothing where the system lacks the named locale.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        std::setlocale(LC_ALL, GetParam());
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        std::setlocale(LC_ALL, "C");
    }
};

}  // namespace

// The real reader wants a decimal point inside the leading number: "50" fails, and so does
// "127->50.0%", whose point comes later. Text after the number is ignored. The integer reader also
// stops at the first foreign character, takes lower-case "0x" as hex, and caps large input at
// 2147483647. "0X1F" therefore reads as 0, stopping at the X.
TEST_P(DaliLampEntry, Readers)
{
    struct RealCase { const char* Text; bool Ok; double Value; };
    const RealCase reals[] = {
        {"50", false, 0}, {"50.0", true, 50}, {"50%", false, 0}, {"12.5abc", true, 12.5}, {".5", true, 0.5},
        {"1,5", false, 0}, {"  -2.25", true, -2.25}, {"1.5e2", true, 150}, {"abc.", false, 0}, {".", false, 0},
        {"254,0xFE -> 100.00%", false, 0}, {"127->50.0%", false, 0}, {"5.7", true, 5.7},
    };
    for (const RealCase& c : reals) {
        double value = -99;
        EXPECT_EQ(ParseRealValue(QString::fromLatin1(c.Text), value), c.Ok) << c.Text;
        // The output of a failed real read is not checked, unlike that of the integer reader
        // below.
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
        }
    }
    struct IntCase { const char* Text; bool Ok; int32_t Value; };
    const IntCase ints[] = {
        {"0x1F", true, 31}, {"0X1F", true, 0}, {"12abc", true, 12}, {"-3", true, -3}, {"1,5", true, 1},
        {" 42", true, 42}, {"abc", false, 0}, {"", false, 0}, {"0x", true, 0}, {"0xZZ", true, 0},
        {"0xFFFFFFFFFF", true, 2147483647}, {"99999999999", true, 2147483647}, {"254,0xFE -> 100.00%", true, 254},
    };
    for (const IntCase& c : ints) {
        // Starts at -99 so that the failing rows prove the reader writes 0 and doesn't leave the
        // variable alone.
        int32_t value = -99;
        EXPECT_EQ(ParseIntegerValue(QString::fromLatin1(c.Text), value), c.Ok) << c.Text;
        EXPECT_EQ(value, c.Value) << c.Text;
    }
}

// German uses a decimal comma, so a reader that followed the locale would take "1,5" as 1.5 and
// fail the table.
INSTANTIATE_TEST_SUITE_P(Locales, DaliLampEntry, ::testing::Values("C", "de_DE.UTF-8"));

namespace {

using TRule = bool (*)(const QString&, const QString&, const QString&, int32_t&, int, const TDaliRefusalSink&);

// The entry rules share one signature, so a single table can drive them all through a function
// pointer.
struct TRuleCase {
    TRule Rule;
    const char* Text;
    int Width;
    bool Ok;
    int32_t Value;
    const char* Title;   // the refusal shown, or nullptr
};

constexpr char Percent[] = "PERCENTAGE ERROR";
constexpr char Value[] = "VALUE ERROR";

}  // namespace

// A decimal point selects the unit and its absence means a raw value: "50.0" is 50 % of 254 = 127,
// "50" is 50. Conversions round down, as 50 % of 65279 gives 32639. Kelvin becomes mirek: 1000000
// / 2700 gives 370, or 370 / 256 = 1 in 8 bits, capped at 65279 or 254. XY multiplies by 65536 or
// 256. Fade times drop to the step below, so 5.7 and 6.0 both give 7; fade rates run the other
// way, with 357.8 as 1 and slow ones as 15.
TEST(DaliLampEntryRules, TableOfCases)
{
    const TRuleCase cases[] = {
        {ParseLevelEntry, "50.0", 8, true, 127, nullptr},
        {ParseLevelEntry, "50", 8, true, 50, nullptr},
        {ParseLevelEntry, "0xFE", 8, true, 254, nullptr},
        {ParseLevelEntry, "MASK", 8, true, 255, nullptr},
        {ParseLevelEntry, " NO ", 8, true, -1, nullptr},
        {ParseLevelEntry, "no", 8, false, 0, nullptr},
        {ParseLevelEntry, "mask", 8, false, 0, nullptr},
        {ParseLevelEntry, "", 8, false, 0, nullptr},
        {ParseLevelEntry, "100.1", 8, false, 0, Percent},
        {ParseLevelEntry, "256", 8, false, 0, Value},
        {ParseLevelEntry, "-3", 8, false, 0, Value},
        {ParseLevelEntry, "50.0", 16, true, 32639, nullptr},
        {ParseLevelEntry, "100.0", 16, true, 65279, nullptr},
        {ParseLevelEntry, "100.0", 8, true, 254, nullptr},
        {ParseLevelEntry, "MASK", 16, true, 65535, nullptr},
        {ParseLevelEntry, "65536", 16, false, 0, Value},
        {ParseLevelEntry, "50.0", 12, false, 0, nullptr},
        {ParseParameterLevelEntry, "NO", 8, false, 0, nullptr},
        {ParseParameterLevelEntry, "MASK", 8, true, 255, nullptr},
        {ParseKelvinEntry, "2700.0", 16, true, 370, nullptr},
        {ParseKelvinEntry, "1.0", 16, true, 65279, nullptr},
        {ParseKelvinEntry, "1000000.0", 16, true, 1, nullptr},
        {ParseKelvinEntry, "0.5", 16, false, 0, "KELVIN ERROR"},
        {ParseKelvinEntry, "2700", 16, true, 2700, nullptr},
        {ParseKelvinEntry, "2700.0", 8, true, 1, nullptr},
        {ParseKelvinEntry, "1.0", 8, true, 254, nullptr},
        {ParseKelvinEntry, "2700", 8, false, 0, Value},
        {ParseXyEntry, "0.3127", 16, true, 20493, nullptr},
        {ParseXyEntry, "0.3127", 8, true, 80, nullptr},
        {ParseXyEntry, "0.99997", 16, true, 65534, nullptr},
        {ParseXyEntry, "0.999", 8, true, 255, nullptr},
        {ParseXyEntry, "1.0", 16, false, 0, "XY COORDINATE ERROR"},
        {ParseFadeTimeEntry, "0.5", 8, true, 0, nullptr},
        {ParseFadeTimeEntry, "2.5", 8, true, 4, nullptr},
        {ParseFadeTimeEntry, "6.0", 8, true, 7, nullptr},
        {ParseFadeTimeEntry, "5.7", 8, true, 7, nullptr},
        {ParseFadeTimeEntry, "45.3", 8, true, 13, nullptr},
        {ParseFadeTimeEntry, "90.5", 8, true, 15, nullptr},
        {ParseFadeTimeEntry, "100.0", 8, false, 0, "FADE TIME ERROR"},
        {ParseFadeTimeEntry, "7", 8, true, 7, nullptr},
        {ParseFadeTimeEntry, "16", 8, false, 0, Value},
        {ParseFadeTimeEntry, "nO", 8, true, 0, nullptr},
        {ParseFadeTimeEntry, "MASK", 8, false, 0, nullptr},
        {ParseFadeTimeEntry, "2.5", 16, false, 0, nullptr},
        {ParseFadeRateEntry, "1.0", 8, true, 15, nullptr},
        {ParseFadeRateEntry, "45.0", 8, true, 7, nullptr},
        {ParseFadeRateEntry, "44.7", 8, true, 7, nullptr},
        {ParseFadeRateEntry, "253.0", 8, true, 2, nullptr},
        {ParseFadeRateEntry, "357.8", 8, true, 1, nullptr},
        {ParseFadeRateEntry, "400.0", 8, false, 0, "FADE RATE ERROR"},
        {ParseFadeRateEntry, "No", 8, true, 0, nullptr},
    };
    for (const TRuleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Text << " width " << c.Width);
        TRefusals refusals;
        int32_t result = 0;
        // "x" stands for the text the page first showed. It must differ from every typed text, or
        // the rule would take the edit as unchanged and return false.
        EXPECT_EQ(c.Rule(QStringLiteral("Minimum"), QString::fromLatin1(c.Text), QStringLiteral("x"), result, c.Width,
                         refusals.Sink()),
                  c.Ok);
        EXPECT_EQ(result, c.Value);
        // Returning false does not imply a message: empty text, wrong case or an unsupported width
        // fails silently. ASSERT keeps the code below from indexing an empty list.
        ASSERT_EQ(refusals.Shown.size(), c.Title ? 1u : 0u);
        if (c.Title) {
            EXPECT_EQ(refusals.Shown[0].Title, c.Title);
            EXPECT_TRUE(refusals.Shown[0].Text.endsWith(QStringLiteral(" for Minimum"))) << refusals.Shown[0].Text.toStdString();
        }
    }
}

TEST(DaliLampEntryRules, UnchangedTextAndRefusalTexts)
{
    TRefusals refusals;
    int32_t result = 7;
    // An edit left as the page filled it changes nothing, whatever it holds.
    EXPECT_FALSE(ParseLevelEntry("Minimum", "999.0", "999.0", result, 8, refusals.Sink()));
    EXPECT_FALSE(ParseFadeTimeEntry("Fade time", "NO", "NO", result, 8, refusals.Sink()));
    // The start value 7 is still there, so an unchanged edit does not write to the result, not
    // even a zero.
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(refusals.Shown.empty());

    EXPECT_FALSE(ParseFadeRateEntry("Fade rate", "400.0", "", result, 8, refusals.Sink()));
    EXPECT_FALSE(ParseFadeTimeEntry("Fade time", "16", "", result, 8, refusals.Sink()));
    EXPECT_FALSE(ParseLevelEntry("Maximum", "70000", "", result, 16, refusals.Sink()));
    const std::vector<TRefusal> expected = {
        {"FADE RATE ERROR", "Enter a valid fade time between 2.8 and 357.8 for Fade rate"},
        {"VALUE ERROR", "Enter a valid value between 0 and 15 or 0x00 and 0xF for Fade time"},
        {"VALUE ERROR", "Enter a valid value between 0 and 65535 or 0x0000 and 0xFFFF for Maximum"},
    };
    // Compares titles, texts and order together; the limits quoted for a level follow the width,
    // here 65535 for 16 bits.
    EXPECT_EQ(refusals.Shown, expected);
}

// Scenes have no earlier text to compare with. Unlike in ParseLevelEntry, an empty edit is
// accepted here and gives -1, the same as "NO". The scene number ends the refusal text.
TEST(DaliLampEntryRules, SceneLevels)
{
    struct Case { const char* Text; int Width; bool Ok; int32_t Value; const char* Refusal; };
    const Case cases[] = {
        {"MASK", 8, true, 255, nullptr},
        {"MASK", 16, true, 65535, nullptr},
        {"50.0", 8, true, 127, nullptr},
        {"50.0", 16, true, 32639, nullptr},
        {" 12 ", 8, true, 12, nullptr},
        {"", 8, true, -1, nullptr},
        {"NO", 8, true, -1, nullptr},
        {"101.0", 8, false, 0, "Enter a valid percentage between 0.0 and 100.0 for scene 3"},
        {"256", 8, false, 0, "Enter a valid value between 0 and 255 or 0x00 and 0xFF for scene 3"},
        {"65536", 16, false, 0, "Enter a valid value between 0 and 65535 or 0x0000 and 0xFFFF for scene 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TRefusals refusals;
        int32_t result = 0;
        EXPECT_EQ(ParseSceneLevelEntry(3, QString::fromLatin1(c.Text), result, c.Width, refusals.Sink()), c.Ok);
        EXPECT_EQ(result, c.Value);
        ASSERT_EQ(refusals.Shown.size(), c.Refusal ? 1u : 0u);
        if (c.Refusal) {
            EXPECT_EQ(refusals.Shown[0].Text, c.Refusal);
        }
    }
}

// Entries are taken in the order minimum, maximum, bus fault, power up, fade time, fade rate. No
// fixture is used, so the test sets and resets the locale itself.
TEST(DaliLampEntryRules, SetNewParameters)
{
    QLocale::setDefault(QLocale::c());
    TDaliLamp lamp;
    TRefusals refusals;
    // Built from the lamp's current values, these texts match what the page would show, so passing
    // them back counts as no change.
    const QString fadeTime = TDaliLamp::ParameterText(1, lamp.dimming_time, lamp.dimming_time_dt);
    const QString fadeRate = TDaliLamp::ParameterText(2, lamp.dimming_rate, lamp.dimming_rate_dt);
    const QString busFault = TDaliLamp::ParameterText(0, lamp.bus_fault_value, 8);
    ApplyLampParameterEntries(lamp, {"50.0", "100.0", busFault, "101.0", fadeTime, fadeRate}, refusals.Sink());
    EXPECT_EQ(lamp.min_value, 127);
    EXPECT_EQ(lamp.max_value, 254);
    EXPECT_EQ(lamp.bus_fault_value, 192);
    // The refused "101.0" leaves the power-up level as it was, while the minimum and maximum
    // accepted before it stay applied.
    EXPECT_EQ(lamp.startup_value, 128);
    EXPECT_EQ(lamp.min_value_dt, 8);
    ASSERT_EQ(refusals.Shown.size(), 1u);
    EXPECT_EQ(refusals.Shown[0].Text, "Enter a valid percentage between 0.0 and 100.0 for Power up");

    // A 16-bit fade time tag passes the edit over silently; a long-form text typed back reads
    // as its raw value.
    lamp.dimming_time_dt = 16;
    // The sink appends, so the refusal from the first round has to go before the final check for
    // none.
    refusals.Shown.clear();
    // The first text has no point in its leading number, so it is read as the integer 254 and not
    // as a percentage. Empty edits keep the maximum at 254, and the typed fade time 3 is dropped,
    // leaving 1, while the fade rate still becomes 2.
    ApplyLampParameterEntries(lamp, {"254,0xFE -> 100.00%", "", "", "", "3", "2"}, refusals.Sink());
    EXPECT_EQ(lamp.min_value, 254);
    EXPECT_EQ(lamp.max_value, 254);
    EXPECT_EQ(lamp.dimming_time, 1);
    EXPECT_EQ(lamp.dimming_rate, 2);
    EXPECT_TRUE(refusals.Shown.empty());
    QLocale::setDefault(QLocale::system());
}
