// The 12-input/8-relay module's model: names, output modes with their pair and group rules, tree
// nodes, copies, project-file element, register map, report groups, info text and grid columns.

#include "legacy/Tulkzorva12di8ro.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "support/Converterxml.h"
#include "support/ExceptionOf.h"

#include <gtest/gtest.h>

#include <QDomElement>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace {

using TModes = std::array<int, 8>;
using TCalls = std::vector<std::pair<int, int>>;   // (output, mode) in call order

// Collects all eight modes into one value, so a test compares the whole module at once and a
// change on a neighbouring output can't slip through.
TModes Modes(const TZorva12DI8RO& m)
{
    TModes modes{};
    for (int o = 0; o < 8; ++o)
        modes[size_t(o)] = m.GetOutputType(o);
    return modes;
}

// The order of the calls matters, because setting one output can rewrite its neighbours: the same
// calls in another order may end in other modes.
void Apply(TZorva12DI8RO& m, const TCalls& calls)
{
    for (const auto& [output, mode] : calls)
        m.SetOutputType(output, uint8_t(mode));
}

// SaveToXML doesn't open an element of its own. It writes attributes and children into the one the
// caller has started, which is why WriteElement wraps it here.
QString Saved(TZorva12DI8RO& m)
{
    return WriteElement("converter", [&](TXmlWriter& w) { m.SaveToXML(w); });
}

// A converter element with the base attributes of a new module and the given children.
QString ElementWith(const QString& children)
{
    TZorva12DI8RO fresh(4);
    // The qualified call bypasses virtual dispatch, so only the base part is written: attributes
    // and no input or output children. The element therefore ends in "/>", which the next steps
    // rely on.
    QString text = WriteElement("converter", [&](TXmlWriter& w) { static_cast<TBaseConverter&>(fresh).TBaseConverter::SaveToXML(w); });
    // Reopens the self-closed element: `<converter a="1"/>` is cut before "/>" and becomes
    // `<converter a="1">`, then the children, then the closing tag.
    const int end = text.lastIndexOf(QStringLiteral("/>"));
    return text.left(end) + QStringLiteral(">") + children + QStringLiteral("</converter>");
}

} // namespace

TEST(ZorvaModule, NewModuleHasDefaultNamesNormalOutputsAndNoStates)
{
    TZorva12DI8RO m(4);
    EXPECT_EQ(m.GetName(), "TULK-ZORVA-12DI8RO-40A");
    EXPECT_EQ(m.GetUnitAddress(), 255);
    // Indices count from 0 and the default names from 1, so input 11 is "Digital input 12".
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.GetInputName(i), QStringLiteral("Digital input %1").arg(i + 1));
    for (int o = 0; o < 8; ++o) {
        EXPECT_EQ(m.GetOutputName(o), QStringLiteral("Relay output %1").arg(o + 1));
        EXPECT_EQ(m.GetOutputTypeText(o), "Normal mode");
    }
    EXPECT_EQ(Modes(m), (TModes{0, 0, 0, 0, 0, 0, 0, 0}));
    // Runs past the 12 inputs and 8 outputs on purpose. These three state queries answer false for
    // a bit without a channel, unlike the name and mode accessors, which throw.
    for (int b = 0; b < 16; ++b) {
        EXPECT_FALSE(m.IsInputOn(b));
        EXPECT_FALSE(m.IsOutputOn(b));
        EXPECT_FALSE(m.IsOutputGreyed(b));
    }
}

TEST(ZorvaModule, ModeChangesKeepPairsAndGroupsWhole)
{
    // Mode 0 is normal, 1 a jalousie on an even output and the one after it, 2 a fan coil on three
    // outputs starting at 0 or 4. A mode set on another output changes that output alone, as "fan
    // coil on 3 alone" shows.
    const struct {
        const char* What;
        TCalls Calls;
        // A group that loses a member to a new one is cleaned up only where needed. With {6, 1}
        // then {4, 2}, the fan coil takes 4, 5 and 6, and 7 falls back to 0 because its partner is
        // gone. With {0, 2} then {2, 1}, the pair takes 2 and 3, while 0 and 1 keep mode 2.
        TModes Expected;
    } cases[] = {
        {"fan coil on 0", {{0, 2}}, {2, 2, 2, 0, 0, 0, 0, 0}},
        {"then jalousie on 0", {{0, 2}, {0, 1}}, {1, 1, 0, 0, 0, 0, 0, 0}},
        {"then normal on 0", {{0, 2}, {0, 1}, {0, 0}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"fan coil on 4 over the pair 6/7", {{6, 1}, {4, 2}}, {0, 0, 0, 0, 2, 2, 2, 0}},
        {"fan coil on 0 dissolves the pair 2/3", {{2, 1}, {0, 2}}, {2, 2, 2, 0, 0, 0, 0, 0}},
        {"jalousie on 2 inside a fan-coil group", {{0, 2}, {2, 1}}, {2, 2, 1, 1, 0, 0, 0, 0}},
        {"normal on the follower 1 alone", {{0, 1}, {1, 0}}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"fan coil on 3 alone", {{3, 2}}, {0, 0, 0, 2, 0, 0, 0, 0}},
        {"normal on 4 ends its group", {{4, 2}, {4, 0}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"jalousie on 6", {{6, 1}}, {0, 0, 0, 0, 0, 0, 1, 1}},
        {"a mode outside 0..2 is stored alone", {{0, 1}, {0, 3}}, {3, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from a new module, which is why the "then" cases repeat the calls of
        // the case before them.
        TZorva12DI8RO m(4);
        Apply(m, c.Calls);
        EXPECT_EQ(Modes(m), c.Expected);
    }
}

TEST(ZorvaModule, EveryIndexedAccessorRefusesAnIndexOutsideItsListAndChangesNothing)
{
    TZorva12DI8RO m(4);
    // A pair is set first so that the later comparison isn't between two all-zero arrays: a
    // refused call that still reset or regrouped outputs would show.
    m.SetOutputType(0, 1);
    const TModes before = Modes(m);
    // The table holds each accessor as a std::function, so getters and setters with different
    // signatures run through the same check. The indices are the first one past the end, or -1,
    // and 9 once to go further out.
    const struct {
        int Index;
        std::function<void(TZorva12DI8RO&, int)> Call;
    } cases[] = {
        {12, [](TZorva12DI8RO& z, int i) { z.GetInputName(i); }},
        {-1, [](TZorva12DI8RO& z, int i) { z.SetInputName(i, "x"); }},
        {8, [](TZorva12DI8RO& z, int i) { z.GetOutputName(i); }},
        {-1, [](TZorva12DI8RO& z, int i) { z.SetOutputName(i, "x"); }},
        {8, [](TZorva12DI8RO& z, int i) { z.SetOutputType(i, 2); }},
        {-1, [](TZorva12DI8RO& z, int i) { z.SetOutputType(i, 0); }},
        {8, [](TZorva12DI8RO& z, int i) { z.GetOutputType(i); }},
        {9, [](TZorva12DI8RO& z, int i) { z.GetOutputTypeText(i); }},
        {8, [](TZorva12DI8RO& z, int i) { z.IsOutputTypeEditable(i); }},
        {8, [](TZorva12DI8RO& z, int i) { z.SetOutput(i, true); }},
    };
    for (const auto& c : cases) {
        // The message carries the index that was asked for, so a case also fails if the accessor
        // reports another number than the one passed in.
        EXPECT_EQ(ExceptionOf([&] { c.Call(m, c.Index); }), QStringLiteral("List index out of bounds (%1)").arg(c.Index));
    }
    EXPECT_EQ(Modes(m), before);
    // The last valid index of each list still works and keeps its default, so the bounds are
    // exactly 12 and 8.
    EXPECT_EQ(m.GetInputName(11), "Digital input 12");
    EXPECT_EQ(m.GetOutputName(7), "Relay output 8");
}

TEST(ZorvaModule, ModeTextsOfferedModesAndEditability)
{
    TZorva12DI8RO m(4);
    // Four old entries are more than any output offers, so the size check below fails if the list
    // is appended to or only partly overwritten.
    QStringList list{"old 1", "old 2", "old 3", "old 4"};
    // Offered modes follow the position: 0 and 4 can lead a fan coil and offer three, 2 and 6 can
    // lead only a pair and offer two, and the odd outputs offer normal mode alone.
    const int counts[] = {3, 1, 2, 1, 3, 1, 2, 1};
    for (int o = 0; o < 8; ++o) {
        TZorva12DI8RO::ListOutputTypes(uint8_t(o), list);
        // ASSERT rather than EXPECT, because the loop below reads the list by position and a wrong
        // length would make its comparisons meaningless.
        ASSERT_EQ(list.size(), counts[o]) << o;
        // Positions are mode values, texts those of the mode.
        for (int k = 0; k < list.size(); ++k) {
            TZorva12DI8RO probe(4);
            // SetOutputType doesn't check a mode against the offered list, so output 7 can take
            // each of the values 0 to 2 here just to get its text.
            probe.SetOutputType(7, uint8_t(k));
            EXPECT_EQ(list[k], probe.GetOutputTypeText(7));
        }
    }
    // An unknown mode is stored without complaint, and only asking for its text throws. Reading
    // the mode again afterwards shows that the failed call left it alone.
    m.SetOutputType(5, 3);
    EXPECT_EQ(m.GetOutputType(5), 3);
    EXPECT_EQ(ExceptionOf([&] { m.GetOutputTypeText(5); }), "False output mode!");
    EXPECT_EQ(m.GetOutputType(5), 3);

    // (mode calls) -> editable per output.
    const struct {
        TCalls Calls;
        // An output isn't editable while it follows a leader. With {0, 2} and {6, 1}, outputs 1
        // and 2 follow 0, and 7 follows 6, so these three are locked, while the leaders and the
        // free outputs 3, 4 and 5 stay open.
        std::array<bool, 8> Editable;
    } cases[] = {
        {{}, {true, true, true, true, true, true, true, true}},
        {{{0, 2}, {6, 1}}, {true, false, false, true, true, true, true, false}},
        {{{0, 1}, {2, 1}, {4, 1}}, {true, false, true, false, true, false, true, true}},
        {{{4, 2}}, {true, true, true, true, true, false, false, true}},
    };
    for (const auto& c : cases) {
        TZorva12DI8RO z(4);
        Apply(z, c.Calls);
        for (int o = 0; o < 8; ++o)
            EXPECT_EQ(z.IsOutputTypeEditable(o), c.Editable[size_t(o)]) << o;
    }
}

TEST(ZorvaModule, NamesAreStoredAsGivenAndKeepTheirModes)
{
    TZorva12DI8RO m(4);
    // The pair 2/3 exists before both of its names change, so the last check would catch a rename
    // that resets a mode.
    m.SetOutputType(2, 1);
    m.SetOutputName(2, QString());
    m.SetOutputName(3, QStringLiteral("  Küche ☀ "));
    // A name holding "%1" would be altered if it were ever used as a pattern for QString::arg, so
    // it has to come back unchanged.
    m.SetInputName(0, QStringLiteral("%1 up"));
    EXPECT_EQ(m.GetOutputName(2), "");
    EXPECT_EQ(m.GetOutputName(3), QStringLiteral("  Küche ☀ "));
    EXPECT_EQ(m.GetInputName(0), "%1 up");
    EXPECT_EQ(Modes(m), (TModes{0, 0, 1, 1, 0, 0, 0, 0}));
}

// Pasting hands the new module the copied one: names and modes come along as stored.
TEST(ZorvaModule, AssignFromAModuleCopiesNamesAndModesFromAnyOtherConverterOnlyTheCommonPart)
{
    // The source ends with modes 2, 2, 2, 0, 0, 3, 1, 1: a fan coil, a pair and one value outside
    // the normal range, so the copy is checked against each kind at once.
    TZorva12DI8RO source(4);
    source.SetUnitAddress(17);
    source.SetName("Hall");
    source.SetInputName(4, QStringLiteral("Tür ☀"));
    source.SetOutputName(7, "Fan");
    source.SetOutputType(0, 2);
    source.SetOutputType(6, 1);
    source.SetOutputType(5, 3);   // as a file may carry it

    TZorva12DI8RO copy(4);
    copy.Assign(source);
    EXPECT_EQ(copy.GetUnitAddress(), 17);
    EXPECT_EQ(copy.GetName(), "Hall");
    EXPECT_EQ(copy.GetInputName(4), QStringLiteral("Tür ☀"));
    EXPECT_EQ(copy.GetOutputName(7), "Fan");
    EXPECT_EQ(Modes(copy), Modes(source));

    // A generic converter has no input names or output modes to hand over. The address is taken
    // from it, while the pair set on 0/1 before the call and the default names stay as they were.
    TGenericConverter generic;
    generic.SetUnitAddress(9);
    TZorva12DI8RO scanned(4);
    scanned.SetOutputType(0, 1);
    scanned.Assign(generic);
    EXPECT_EQ(scanned.GetUnitAddress(), 9);
    EXPECT_EQ(Modes(scanned), (TModes{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(scanned.GetInputName(0), "Digital input 1");
}

// ---- project file ----

TEST(ZorvaModuleFile, ANewModuleWritesTwelveInputsAndEightOutputsAfterTheCommonAttributes)
{
    TZorva12DI8RO m(4);
    const TParsedElement e = ParseElement(Saved(m));
    // The attribute order is read from the text, because a DOM doesn't keep attributes in any
    // defined order.
    const QStringList attributes = AttributeNamesInOrder(Saved(m));
    EXPECT_EQ(attributes, (QStringList{"type", "typename", "unit", "device", "baudrate", "parity", "stops", "ip",
                                       "port", "name"}));
    const QDomNodeList children = e.childNodes();
    // Stops here on a wrong count, since the loop takes the first 12 children as inputs and the
    // other 8 as outputs.
    ASSERT_EQ(children.size(), 20);
    for (int i = 0; i < 20; ++i) {
        const QDomElement child = children.at(i).toElement();
        if (i < 12) {
            EXPECT_EQ(child.tagName(), "input");
            EXPECT_EQ(child.attributes().size(), 1);
            EXPECT_EQ(child.attribute("index"), QString::number(i));
            EXPECT_EQ(child.text(), QStringLiteral("Digital input %1").arg(i + 1));
        } else {
            EXPECT_EQ(child.tagName(), "output");
            EXPECT_EQ(child.attributes().size(), 2);
            // Outputs start again at index 0 after the twelve inputs: child 19 has index 19 - 12 =
            // 7 and the name "Relay output 8", from 19 - 11.
            EXPECT_EQ(child.attribute("index"), QString::number(i - 12));
            EXPECT_EQ(child.attribute("type"), "0");
            EXPECT_EQ(child.text(), QStringLiteral("Relay output %1").arg(i - 11));
        }
    }
    // Checks the raw text as well, because the DOM comparison above can't tell in which order
    // "index" and "type" are written.
    EXPECT_TRUE(Saved(m).contains(QStringLiteral("<output index=\"7\" type=\"0\">Relay output 8</output>")));
}

TEST(ZorvaModuleFile, MixedModesAndNamesComeBackExactly)
{
    TZorva12DI8RO m(4);
    m.SetUnitAddress(3);
    m.SetOutputType(0, 1);
    m.SetOutputType(4, 2);
    // Must come after the fan coil on 4, which would otherwise overwrite output 5. The modes end
    // as 1, 1, 0, 0, 2, 255, 2, 0.
    m.SetOutputType(5, 255);   // a mode byte only a file gives; saved as -1
    m.SetInputName(0, QStringLiteral("Küche ☀"));
    m.SetInputName(1, QStringLiteral("%1 up"));
    m.SetInputName(2, QString());
    m.SetOutputName(7, QStringLiteral("Küche ☀"));
    m.SetOutputName(6, QString());
    const QString text = Saved(m);
    EXPECT_TRUE(text.contains(QStringLiteral("<output index=\"5\" type=\"-1\">")));
    // Through the project file's own encoding.
    TXmlFileWriter file;
    // The element is opened by hand here, because SaveToXML needs a started element to put its
    // attributes on.
    file.Writer().writeStartElement("converter");
    m.SaveToXML(file.Writer());
    file.Writer().writeEndElement();
    const TXmlDocument e = ParseXml(file.ToUtf16());

    TZorva12DI8RO back(4);
    back.LoadFromXML(e);
    EXPECT_EQ(back.GetUnitAddress(), 3);
    // Loading applies the outputs one after another, so this also shows that setting the members
    // of a group in ascending order doesn't break up the group that its leader has just made.
    EXPECT_EQ(Modes(back), Modes(m));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back.GetInputName(i), m.GetInputName(i)) << i;
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(back.GetOutputName(o), m.GetOutputName(o)) << o;
}

TEST(ZorvaModuleFile, OutputElementsApplyTheirModesInDocumentOrder)
{
    // Each output element acts like a call of SetOutputType, so a later one can overrule an
    // earlier one. With 0 as fan coil and then 2 as jalousie the result is 2, 2, 1, 1. In the
    // reverse order the fan coil takes output 2 back, output 3 returns to 0, and the result is 2,
    // 2, 2, 0.
    const struct {
        const char* Children;
        // A type is cut to its low byte: 257 is 256 + 1 and makes a jalousie on 4/5, and both -1
        // and 255 end as 255. Tag names are case-sensitive, so "Output" and "INPUT" are skipped
        // without an error.
        TModes Expected;
    } cases[] = {
        {R"(<output index="0" type="2">a</output><output index="2" type="1">b</output>)", {2, 2, 1, 1, 0, 0, 0, 0}},
        {R"(<output index="2" type="1">b</output><output index="0" type="2">a</output>)", {2, 2, 2, 0, 0, 0, 0, 0}},
        {R"(<output index="0" type="0">a</output><output index="1" type="1">b</output>)", {0, 1, 0, 0, 0, 0, 0, 0}},
        {R"(<output index="4" type="257">a</output>)", {0, 0, 0, 0, 1, 1, 0, 0}},
        {R"(<output index="4" type="3">a</output>)", {0, 0, 0, 0, 3, 0, 0, 0}},
        {R"(<output index="1" type="-1">a</output>)", {0, 255, 0, 0, 0, 0, 0, 0}},
        {R"(<output index="1" type="255">a</output>)", {0, 255, 0, 0, 0, 0, 0, 0}},
        {R"(<Output index="0" type="2">a</Output><INPUT index="0">x</INPUT>)", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Children);
        TZorva12DI8RO m(4);
        // The string literals are decoded as UTF-8 and placed in an element that already has the
        // base attributes, so only the children differ between the cases.
        m.LoadFromXML(ParseElement(ElementWith(QString::fromUtf8(c.Children))));
        EXPECT_EQ(Modes(m), c.Expected);
        EXPECT_EQ(m.GetInputName(0), "Digital input 1");
    }
    // A mode the page cannot make survives a save and a second load.
    TZorva12DI8RO odd(4);
    // Output 1 alone in mode 1 is a pair without its leader. It survives because outputs are saved
    // in ascending order: output 0 is loaded as normal first, and output 1 gets its mode after
    // that.
    odd.LoadFromXML(ParseElement(ElementWith(R"(<output index="1" type="1">b</output>)")));
    TZorva12DI8RO again(4);
    again.LoadFromXML(ParseElement(Saved(odd)));
    EXPECT_EQ(Modes(again), (TModes{0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(ZorvaModuleFile, NamesTakeTheLastElementOfTheirIndexInAnyOrder)
{
    TZorva12DI8RO m(4);
    // Inputs may come after outputs and in any order. Index 5 appears twice and the later name
    // wins, while the self-closed element for index 3 sets an empty name instead of leaving the
    // default.
    m.LoadFromXML(ParseElement(ElementWith(R"(<output index="3" type="0">o4</output>)"
                                           R"(<input index="5">first</input><input index="9">nine</input>)"
                                           R"(<input index="5">second</input><input index="3"/>)")));
    EXPECT_EQ(m.GetInputName(5), "second");
    EXPECT_EQ(m.GetInputName(9), "nine");
    EXPECT_EQ(m.GetInputName(3), "");
    EXPECT_EQ(m.GetOutputName(3), "o4");
    EXPECT_EQ(m.GetInputName(0), "Digital input 1");
}

TEST(ZorvaModuleFile, TheFirstBadChildEndsTheLoadAndNamesItWhatCameBeforeStays)
{
    // A failed load isn't rolled back: children before the bad one have taken effect and those
    // after it are not read. In the case without "type", the output already has its name "o" when
    // the error comes, so the name is stored before the type is read.
    const struct {
        const char* Children;
        // The value 4294967296 is 2 to the power of 32, which would become 0 if cut to 32 bits and
        // rename input 0. It has to fail as an attribute error instead. An index of -1 is a proper
        // number, so it passes the parsing and is refused by the list bounds.
        const char* Error;          // the part of the message that names the fault
        const char* Input0;         // input 0's name after the load
        const char* Output0;        // output 0's name after the load
        int Output0Mode;
    } cases[] = {
        {R"(<input index="0">a</input><input index="12">b</input><output index="0" type="1">o</output>)",
         "List index out of bounds (12)", "a", "Relay output 1", 0},
        {R"(<input index="0">a</input><output index="0">o</output><input index="1">c</input>)",
         "attribute \"type\"", "a", "o", 0},
        {R"(<input index="0">a</input><input index="1">b<x/></input>)", "content is not a single text", "a",
         "Relay output 1", 0},
        {R"(<output index="0" type="1">o</output><input>a</input>)", "attribute \"index\"", "Digital input 1", "o", 1},
        {R"(<input index="4294967296">a</input>)", "attribute \"index\"", "Digital input 1", "Relay output 1", 0},
        {R"(<output index="x" type="1">o</output>)", "attribute \"index\"", "Digital input 1", "Relay output 1", 0},
        {R"(<output index="-1" type="1">o</output>)", "List index out of bounds (-1)", "Digital input 1",
         "Relay output 1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Children);
        TZorva12DI8RO m(4);
        const QString error = ExceptionOf([&] { m.LoadFromXML(ParseElement(ElementWith(QString::fromUtf8(c.Children)))); });
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << error.toStdString();
        // Besides the fault, the message has to say which element caused it.
        EXPECT_TRUE(error.contains(QStringLiteral("element \""))) << error.toStdString();
        EXPECT_EQ(m.GetInputName(0), QString::fromUtf8(c.Input0));
        EXPECT_EQ(m.GetOutputName(0), QString::fromUtf8(c.Output0));
        EXPECT_EQ(m.GetOutputType(0), c.Output0Mode);
        // Input 1 keeps its default in all cases, either because its element comes after the bad
        // one or because it is the bad one and fails before its name is stored.
        EXPECT_EQ(m.GetInputName(1), QStringLiteral("Digital input 2"));
    }
}

// ---- register map and report groups ----

namespace {

// One line of the register map, joined from two of the parallel lists so that whole tables can be
// compared and printed.
struct TRow {
    QString Reference;
    QString Content;
    bool operator==(const TRow&) const = default;
};

// Turns the parallel lists of ListRegisters into rows and checks on the way what holds for every
// group: equal lengths and a single datatype.
std::vector<TRow> Rows(const TZorva12DI8RO& m, const QString& group)
{
    // The old entry in each list has to be gone after the call. If ListRegisters appended, "stale"
    // would appear as a first row.
    QStringList registers{"stale"}, types{"stale"}, contents{"stale"};
    m.ListRegisters(group, registers, types, contents);
    // EXPECT is used because the ASSERT macros return without a value and so don't compile in a
    // function that returns one.
    EXPECT_EQ(types.size(), registers.size());
    EXPECT_EQ(contents.size(), registers.size());
    std::vector<TRow> rows;
    for (int k = 0; k < registers.size(); ++k) {
        EXPECT_EQ(types[k], "16 bit unsigned binary");
        rows.push_back({registers[k], contents[k]});
    }
    return rows;
}

// In TRow's own namespace, where the test framework's printer finds it for a failed comparison.
std::ostream& operator<<(std::ostream& os, const TRow& r)
{
    return os << r.Reference.toStdString() << " " << r.Content.toStdString();
}

} // namespace

TEST(ZorvaRegisterMap, NewModuleListsInputsAndOutputsOnly)
{
    TZorva12DI8RO m(4);
    const auto inputs = Rows(m, "Inputs");
    // Twelve inputs plus one register that holds the state of all of them.
    ASSERT_EQ(inputs.size(), 13u);
    EXPECT_EQ(inputs[0], (TRow{"4x00001", "Digital input 1 - { Di1 }"}));
    EXPECT_EQ(inputs[11], (TRow{"4x00012", "Digital input 12 - { Di12 }"}));
    EXPECT_EQ(inputs[12], (TRow{"4x00101", "State of all 12 inputs"}));
    const auto outputs = Rows(m, "Outputs");
    // Eight single outputs, then the common state at position 8, then eight pulsed outputs from
    // position 9, which makes 17.
    ASSERT_EQ(outputs.size(), 17u);
    for (int o = 0; o < 8; ++o) {
        // The number is padded with zeros to five digits: output 0 gives 13 and "4x00013", output
        // 7 gives 20 and "4x00020". The pulsed rows below run from 4x00201 to 4x00208 in the same
        // way.
        EXPECT_EQ(outputs[size_t(o)], (TRow{QStringLiteral("4x%1").arg(13 + o, 5, 10, QChar('0')),
                                           QStringLiteral("Relay output %1 - { Do%1 }").arg(o + 1)}));
        EXPECT_EQ(outputs[size_t(9 + o)], (TRow{QStringLiteral("4x%1").arg(201 + o, 5, 10, QChar('0')),
                                               QStringLiteral("Relay output %1 [pulsed] - { Do%1 }").arg(o + 1)}));
    }
    EXPECT_EQ(outputs[8], (TRow{"4x00102", "State of all 8 outputs"}));
    // A group that no output belongs to gives empty lists, and ReportLines leaves it out.
    EXPECT_TRUE(Rows(m, "Jalousies").empty());
    EXPECT_TRUE(Rows(m, "Fan coils").empty());
    QStringList groups{"stale"};
    m.ReportLines(groups);
    EXPECT_EQ(groups, (QStringList{"Inputs", "Outputs"}));
}

TEST(ZorvaRegisterMap, FanCoilAndPairsListTheirOwnGroups)
{
    TZorva12DI8RO m(4);
    // The fan coil takes outputs 0 to 2 and the two pairs take 4 to 7, so only output 3 stays in
    // normal mode.
    m.SetOutputType(0, 2);
    m.SetOutputType(4, 1);
    m.SetOutputType(6, 1);
    // Names that look like format placeholders, and an empty one, have to reach the content text
    // as they are. The empty name leaves the line starting with the blank before "[up]".
    m.SetOutputName(4, "Blind%s");
    m.SetOutputName(6, QString());
    // Registers belong to the output's position and don't move up when others drop out: output 3
    // stays at 13 + 3 = 16 and, pulsed, at 201 + 3 = 204.
    EXPECT_EQ(Rows(m, "Outputs"), (std::vector<TRow>{{"4x00016", "Relay output 4 - { Do4 }"},
                                                    {"4x00102", "State of all 8 outputs"},
                                                    {"4x00204", "Relay output 4 [pulsed] - { Do4 }"}}));
    // Each pair has three command registers in a row and a status register in a separate block.
    // The pair on 4 has 307 to 309 and 315, the pair on 6 follows with 310 to 312 and 316. The row
    // order is by pair, so the addresses are not ascending.
    EXPECT_EQ(Rows(m, "Jalousies"), (std::vector<TRow>{
                                        {"4x00307", "Blind%s [up] - { Do5, Do6 }"},
                                        {"4x00308", "Blind%s [down] - { Do5, Do6 }"},
                                        {"4x00309", "Blind%s [stop] - { Do5, Do6 }"},
                                        {"4x00315", "Blind%s [status] - { Do5, Do6 }"},
                                        {"4x00310", " [up] - { Do7, Do8 }"},
                                        {"4x00311", " [down] - { Do7, Do8 }"},
                                        {"4x00312", " [stop] - { Do7, Do8 }"},
                                        {"4x00316", " [status] - { Do7, Do8 }"},
                                    }));
    EXPECT_EQ(Rows(m, "Fan coils"), (std::vector<TRow>{{"4x00401", "Relay output 1 [mode] - { Do1, Do2, Do3 }"}}));
    QStringList groups;
    m.ReportLines(groups);
    // The second call on the same list must replace its content, not add to it.
    m.ReportLines(groups);
    EXPECT_EQ(groups, (QStringList{"Inputs", "Outputs", "Jalousies", "Fan coils"}));

    TZorva12DI8RO fans(4);
    fans.SetOutputType(4, 2);
    fans.SetOutputName(4, "%1 %2 up");
    // The fan coil on 4 has register 402 even when there is none on 0, so the address depends on
    // the position and not on how many fan coils exist.
    EXPECT_EQ(Rows(fans, "Fan coils"), (std::vector<TRow>{{"4x00402", "%1 %2 up [mode] - { Do5, Do6, Do7 }"}}));
    fans.ReportLines(groups);
    EXPECT_EQ(groups, (QStringList{"Inputs", "Outputs", "Fan coils"}));
}

TEST(ZorvaRegisterMap, AllJalousiesAndUnknownGroups)
{
    TZorva12DI8RO m(4);
    for (int o : {0, 2, 4, 6})
        m.SetOutputType(o, 1);
    // With every output in a pair no single or pulsed rows are left, but the common state register
    // is still listed.
    EXPECT_EQ(Rows(m, "Outputs"), (std::vector<TRow>{{"4x00102", "State of all 8 outputs"}}));
    const auto jalousies = Rows(m, "Jalousies");
    // Four pairs with four rows each: up, down, stop and status.
    ASSERT_EQ(jalousies.size(), 16u);
    EXPECT_EQ(jalousies[15], (TRow{"4x00316", "Relay output 7 [status] - { Do7, Do8 }"}));
    // Two calls give the same rows, not twice as many.
    EXPECT_EQ(Rows(m, "Jalousies"), jalousies);
    // Group names must match exactly. Another case, a trailing blank, an empty name or the
    // singular gives empty lists and no exception.
    for (const char* group : {"inputs", "Inputs ", "", "Fan coil"})
        EXPECT_TRUE(Rows(m, QString::fromLatin1(group)).empty()) << group;
}

// ---- info text and test-bench grid ----

TEST(ZorvaModule, InfoTextIsTheTwoConnectionLines)
{
    const struct {
        int Unit;
        int Baud;
        QStringList Lines;
    } cases[] = {
        {255, 19200, {"Modbus address: 255", "Modbus baudrate: 19200 bps"}},
        {0, 57600, {"Modbus address: 0", "Modbus baudrate: 57600 bps"}},
    };
    for (const auto& c : cases) {
        TZorva12DI8RO m(4);
        m.SetUnitAddress(uint8_t(c.Unit));
        m.SetBaudRate(c.Baud);
        // The old line and the second call both check that the list is replaced: two lines have to
        // be left, not three or four.
        QStringList lines{"old"};
        m.GetInfoText(lines);
        m.GetInfoText(lines);
        EXPECT_EQ(lines, c.Lines);
    }
}

TEST(ZorvaModule, GridKeepsOnlyCaptionsAndTheDataSourceColumn)
{
    TZorva12DI8RO m(4);
    EXPECT_EQ(m.GetRegisterCount(), 0);
    for (bool header : {true, false}) {
        TStringGrid grid;
        grid.SetColCount(5);
        grid.SetRowCount(3);
        // Each cell gets a text made from its own position, so a cell that is wrongly cleared or
        // left alone can be told apart from the others.
        for (int col = 0; col < 5; ++col)
            for (int row = 0; row < 3; ++row)
                grid.SetCell(col, row, QStringLiteral("c%1r%2").arg(col).arg(row));
        m.SetupValueGrid(grid, header);
        // Without the header the caption cells are emptied too, not left with their old text.
        EXPECT_EQ(grid.Cell(0, 0), header ? "Modbus register" : "");
        EXPECT_EQ(grid.Cell(1, 0), header ? "Datatype" : "");
        EXPECT_EQ(grid.Cell(2, 0), header ? "Content" : "");
        for (int col = 0; col < 3; ++col)
            for (int row = 1; row < 3; ++row)
                EXPECT_EQ(grid.Cell(col, row), "");
        // Column 3 has to keep its content in all rows, including the first, whether or not the
        // header is wanted.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(grid.Cell(3, row), QStringLiteral("c3r%1").arg(row));
        // ReadValues sets the caption of column 4 and empties the cells below it. A second call
        // gives the same result, and the caption appears even when the grid was set up without a
        // header.
        m.ReadValues(grid);
        m.ReadValues(grid);
        EXPECT_EQ(grid.Cell(4, 0), "Current value");
        EXPECT_EQ(grid.Cell(4, 1), "");
        EXPECT_EQ(grid.Cell(4, 2), "");
    }
}
