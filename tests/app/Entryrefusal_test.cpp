// Every numeric or address entry of the family pages refuses what its field cannot hold: the
// "Error" box names the field and what it takes, the value that stands stays in the converter
// and comes back into the edit. Nothing is wrapped, masked or cut to fit.

#include "comm/ui/Entryfields.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "knx/ui/Knxpages.h"
#include "mbus/Mbusconverter.h"
#include "mbus/ui/Mbuspage.h"
#include "platform/Edition.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A text the entry takes, and how the edit shows it once left: what the converter then holds.
struct TShown {
    const char* Text;
    const char* Shown;
};

// One entry: the converter and page it sits on, the edit, the value it holds before, how the
// converter keeps it, the texts it must refuse and what the refusal says it takes in each build,
// and texts it takes in both builds.
struct TEntryCase {
    const char* Edit;
    int TypeCode;
    const char* Field;        // how the box names it
    const char* Standing;     // the edit's text for the value set before
    std::function<void(TBaseConverter&)> SetBefore;
    std::function<int64_t(const TBaseConverter&)> Stored;
    std::vector<const char*> Refused;
    const char* Takes;        // the current build's words
    const char* OlderTakes;   // the older build's
    std::vector<TShown> Accepted;
};

template <class T> T& As(TBaseConverter& c) { return dynamic_cast<T&>(c); }
template <class T> const T& As(const TBaseConverter& c) { return dynamic_cast<const T&>(c); }

const std::vector<const char*> SixteenBits = {"70000", "65536", "-1", "99999999999", "4294967296"};
const std::vector<const char*> PhysicalAddresses = {"1.2.300", "16.0.0", "1.16.1", "a.b.c", "1.2", "-1.0.0", "abc"};
// A text that is no number stands for the unset value, and the edit says so.
const std::vector<TShown> Timeouts = {{"abc", "65535"}, {"", "65535"}, {" 12", "12"}, {"+7", "7"}, {"65535", "65535"}};
const std::vector<TShown> Addresses = {{"1.01.5", "1.1.5"}, {"15.15.255", "15.15.255"}};
constexpr const char* kWord = "a whole number from 0 to 65535";
constexpr const char* kAddress = "an address from 0.0.0 to 15.15.255";

const TEntryCase kCases[] = {
    {"txtMBusTimeout", 118, "M-Bus timeout", "300", [](TBaseConverter& c) { As<TMBusConverter>(c).SetMBusTimeout(300); },
     [](const TBaseConverter& c) { return int64_t(As<TMBusConverter>(c).MBusTimeout); }, SixteenBits, kWord,
     "a whole number from 1 to 65535", Timeouts},
    {"txtMBusPollTimeout", 118, "M-Bus poll timeout", "12", [](TBaseConverter& c) { As<TMBusConverter>(c).SetMBusPollTimeout(12); },
     [](const TBaseConverter& c) { return int64_t(As<TMBusConverter>(c).MBusPollTimeout); }, SixteenBits, kWord, kWord,
     Timeouts},
    {"txtMBusTimeout", 0, "M-Bus timeout", "300", [](TBaseConverter& c) { As<TMBusConverter>(c).SetMBusTimeout(300); },
     [](const TBaseConverter& c) { return int64_t(As<TMBusConverter>(c).MBusTimeout); }, SixteenBits, kWord,
     "a whole number from 1 to 65535", Timeouts},
    {"tbKNXAddress", 16, "KNX physical address", "1.1.20", [](TBaseConverter& c) { As<TKNXConverter>(c).SetPhysicalAddress("1.1.20"); },
     [](const TBaseConverter& c) { return int64_t(As<TKNXConverter>(c).KnxPhysicalAddress); }, PhysicalAddresses, kAddress,
     kAddress, Addresses},
    {"tbKNX_MBMASTERAddress", 18, "KNX physical address", "1.1.20",
     [](TBaseConverter& c) { As<TKNXMBMASTERConverter>(c).SetPhysicalAddress("1.1.20"); },
     [](const TBaseConverter& c) { return int64_t(As<TKNXMBMASTERConverter>(c).KnxPhysicalAddress); }, PhysicalAddresses,
     kAddress, kAddress, Addresses},
};

std::unique_ptr<TConverterFamilyPage> PageFor(int typeCode, TPageHost& host)
{
    if (typeCode == 16)
        return std::make_unique<TKNXPage>(host, nullptr);
    if (typeCode == 18)
        return std::make_unique<TKNXMBMASTERPage>(host, nullptr);
    return std::make_unique<TMBusPage>(host, nullptr);
}

std::unique_ptr<TBaseConverter> ConverterFor(int typeCode)
{
    if (typeCode == 16)
        return std::make_unique<TKNXConverter>(int16_t(typeCode));
    if (typeCode == 18)
        return std::make_unique<TKNXMBMASTERConverter>(int16_t(typeCode));
    return std::make_unique<TMBusConverter>(int16_t(typeCode));
}

class EntryRefusal : public ::testing::TestWithParam<bool> {
protected:
    TScopedEdition Scope{GetParam() ? Edition2020() : Edition2025()};
};

// The page of the case around its converter, the edit typed into and left.
struct TEntryBench {
    explicit TEntryBench(const TEntryCase& c) : Converter(ConverterFor(c.TypeCode))
    {
        c.SetBefore(*Converter);
        Host.Selected = Converter.get();
        Page = PageFor(c.TypeCode, Host);
        Host.Shown = Page.get();
        Edit = Page->widget()->findChild<QLineEdit*>(QLatin1String(c.Edit));
    }
    void Leave(const char* text)
    {
        Edit->setText(QLatin1String(text));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(Edit, &out);
    }
    std::unique_ptr<TBaseConverter> Converter;
    TRecordingPageHost Host;
    std::unique_ptr<TConverterFamilyPage> Page;
    QLineEdit* Edit = nullptr;
};

} // namespace

TEST_P(EntryRefusal, EveryEntryRefusesWhatItCannotHold)
{
    for (const TEntryCase& c : kCases) {
        for (const char* text : c.Refused) {
            SCOPED_TRACE(std::string(c.Edit) + " <- " + text);
            TEntryBench bench(c);
            ASSERT_NE(bench.Edit, nullptr);
            const int64_t before = c.Stored(*bench.Converter);
            TScriptedDialogs dialogs;
            bench.Leave(text);

            EXPECT_EQ(c.Stored(*bench.Converter), before);
            EXPECT_EQ(bench.Edit->text(), QLatin1String(c.Standing));
            ASSERT_EQ(dialogs.Boxes.size(), 1u);
            EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
            EXPECT_EQ(dialogs.Boxes[0].Icon, TMsgIcon::Error);
            // The range named is what this build takes, no more.
            EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("%1: '%2' does not fit. Enter %3.")
                                                 .arg(QLatin1String(c.Field), QLatin1String(text).trimmed(),
                                                      QLatin1String(GetParam() ? c.OlderTakes : c.Takes)));
            EXPECT_TRUE(bench.Host.Errors.isEmpty());
        }
    }
}

// A text taken is stored, and the edit shows the value that now stands, not the text typed.
TEST_P(EntryRefusal, EveryEntryLeftShowsTheValueThatStands)
{
    for (const TEntryCase& c : kCases) {
        for (const TShown& accepted : c.Accepted) {
            SCOPED_TRACE(std::string(c.Edit) + " <- '" + accepted.Text + "'");
            TEntryBench bench(c);
            ASSERT_NE(bench.Edit, nullptr);
            TScriptedDialogs dialogs;
            bench.Leave(accepted.Text);

            EXPECT_TRUE(dialogs.Boxes.empty());
            EXPECT_EQ(bench.Edit->text(), QLatin1String(accepted.Shown));
            // What shows is what the page shows again when the converter is selected anew.
            bench.Edit->clear();
            bench.Page->Fill();
            EXPECT_EQ(bench.Edit->text(), QLatin1String(accepted.Shown));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, EntryRefusal, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Older" : "Current"; });

// The reading of a number field: a text that is no number takes the field's own value where it
// has one, and is refused otherwise; a number is never wrapped into the range.
TEST(EntryFields, NumbersAreReadWholeOrRefused)
{
    const TNumberField unset{QStringLiteral("Timeout"), 0, 65535, 65535};
    const TNumberField plain{QStringLiteral("Count"), 1, 255};
    const TNumberField older{QStringLiteral("Timeout"), 0, 65535, 65535, true};
    const struct {
        const TNumberField* Field;
        const char* Text;
        std::optional<int64_t> Value;
    } cases[] = {
        {&unset, "70000", std::nullopt}, {&unset, "65536", std::nullopt}, {&unset, "-1", std::nullopt},
        {&unset, "99999999999999999999999", std::nullopt}, {&unset, "abc", 65535}, {&unset, "", 65535},
        {&unset, "$10", 65535}, {&unset, " 42 ", 42}, {&unset, "+7", 7}, {&unset, "0", 0},
        {&plain, "abc", std::nullopt}, {&plain, "", std::nullopt}, {&plain, "0", std::nullopt},
        {&plain, "256", std::nullopt}, {&plain, "255", 255}, {&plain, "12x", std::nullopt},
        {&older, "$10", 16}, {&older, "0x10", 16}, {&older, "70000", std::nullopt}, {&older, "12 ", 65535},
        {&older, "99999999999", std::nullopt}, {&older, "$FFFF", 65535}, {&older, "$10000", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldNumber(QLatin1String(c.Text), *c.Field), c.Value) << c.Field->Name.toStdString() << " " << c.Text;
}

TEST(EntryFields, ARefusedEditShowsTheValueThatStands)
{
    TScriptedDialogs dialogs;
    QLineEdit edit;
    edit.setText(QStringLiteral("300"));
    EXPECT_EQ(EditNumber(nullptr, &edit, {QStringLiteral("Length"), 1, 250}, QStringLiteral("8")), std::nullopt);
    EXPECT_EQ(edit.text(), "8");
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Length: '300' does not fit. Enter a whole number from 1 to 250.");
    edit.setText(QStringLiteral("250"));
    EXPECT_EQ(EditNumber(nullptr, &edit, {QStringLiteral("Length"), 1, 250}, QStringLiteral("8")), 250);
    EXPECT_EQ(edit.text(), "250");
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
}
