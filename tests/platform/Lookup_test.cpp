/*
 * Checks the table lookups CodeText, FindRow, FindRowIf and FindRange on small constant tables,
 * first at compile time and then in run-time cases. The tables hold a repeated code and
 * overlapping ranges, so a lookup that did not stop at the first matching row would fail here.
 * Most results are compared by address, which means a lookup must give a pointer into the table
 * itself and nullptr on a miss.
 */
#include "platform/Lookup.h"

#include <QString>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

// Code 2 stands twice: the checks expect "WRITE", so the order of the rows decides.
constexpr TCodeText Directions[] = {{1, "READ"}, {2, "WRITE"}, {3, "READ-WRITE"}, {2, "DUPLICATE"}};

enum class TKind { Alpha, Beta, Gamma };
struct TKindRow {
    TKind Kind;
    std::string_view Name;
    int Registers;
};
// Gamma has no row, which makes it the key for the miss.
constexpr TKindRow Kinds[] = {{TKind::Alpha, "ALPHA", 1}, {TKind::Beta, "BETA", 2}};

struct TRangeRow {
    uint8_t First;
    uint8_t Last;
    const char* Text;
};
// Both bounds belong to a range. 0x0C to 0x0F lie in "low" and "overlap", and 0x10 in "one" and
// "overlap"; as the earlier row wins, "overlap" is first reached at 0x11.
constexpr TRangeRow Ranges[] = {{0x00, 0x0F, "low"}, {0x10, 0x10, "one"}, {0x0C, 0x1F, "overlap"}};

struct TLowHighRow {
    int Low;
    int High;
};
constexpr std::array<TLowHighRow, 2> LowHigh{{{10, 19}, {30, 39}}};

// The lookups work at compile time, so a table can be checked where it is declared.
static_assert(std::string_view(CodeText(Directions, 2, "ERR")) == "WRITE");
static_assert(std::string_view(CodeText(Directions, 9, "ERR")) == "ERR");
static_assert(FindRow(Kinds, TKind::Beta, &TKindRow::Kind)->Registers == 2);
static_assert(FindRow(Kinds, TKind::Gamma, &TKindRow::Kind) == nullptr);
static_assert(std::string_view(FindRange(Ranges, 0x10)->Text) == "one");
static_assert(FindRange(Ranges, 0x20) == nullptr);

} // namespace

TEST(Lookup, CodeTextGivesTheFirstRowsTextOrTheFallback)
{
    struct TCase {
        int Code;
        std::string_view Text;
    };
    const TCase cases[] = {{1, "READ"}, {2, "WRITE"}, {3, "READ-WRITE"}, {0, "ERR"}, {-1, "ERR"}, {4, "ERR"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(std::string_view(CodeText(Directions, c.Code, "ERR")), c.Text);
    }
}

TEST(Lookup, FindRowTakesAMemberOrAnyProjectionAsItsKey)
{
    EXPECT_EQ(FindRow(Directions, 3), &Directions[2]);
    EXPECT_EQ(FindRow(Kinds, TKind::Alpha, &TKindRow::Kind), &Kinds[0]);
    // A text key, as the project files name their codes.
    const auto byText = [](const QString& text) {
        // The projection turns each row's text into a QString, so key and row are compared as
        // strings and not as pointers.
        return FindRow(Directions, text, [](const TCodeText& row) { return QString::fromLatin1(row.Text); });
    };
    EXPECT_EQ(byText(QStringLiteral("WRITE")), &Directions[1]);
    EXPECT_EQ(byText(QStringLiteral("write")), nullptr) << "exact, case-sensitive";
    // Spans and std::array are tables as well.
    const std::span<const TCodeText> span(Directions);
    EXPECT_EQ(FindRow(span, 2), &Directions[1]);
    // The shortened span holds just the row of code 1, so code 2 is not found although the full
    // table has it.
    EXPECT_EQ(FindRow(span.first(1), 2), nullptr);
}

TEST(Lookup, FindRowIfGivesTheFirstRowThePredicateHoldsFor)
{
    // Rows found by two columns, as a command that names a code within a class.
    const auto inKindWithRegisters = [](int registers) {
        // One register is enough for both rows, so the first is given; two leave only Beta, and
        // three leave none.
        return FindRowIf(Kinds, [registers](const TKindRow& row) { return row.Registers >= registers; });
    };
    EXPECT_EQ(inKindWithRegisters(1), &Kinds[0]);
    EXPECT_EQ(inKindWithRegisters(2), &Kinds[1]);
    EXPECT_EQ(inKindWithRegisters(3), nullptr);
    static_assert(FindRowIf(Directions, [](const TCodeText& row) { return row.Code > 2; }) == &Directions[2]);
}

TEST(Lookup, FindRangeGivesTheFirstRowWhoseBoundsHoldTheCode)
{
    struct TCase {
        int Code;
        const char* Text; // nullptr: no row
    };
    const TCase cases[] = {{0x00, "low"}, {0x0C, "low"}, {0x0F, "low"}, {0x10, "one"},
                           {0x11, "overlap"}, {0x1F, "overlap"}, {0x20, nullptr}, {-1, nullptr}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        const TRangeRow* row = FindRange(Ranges, c.Code);
        if (!c.Text) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        // Stops the test here on a miss, since the next line reads through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->Text, c.Text);
    }
    // These rows have no First and Last, so the bounds are passed as members. 35 lies in 30 to 39,
    // while 20 falls in the gap after 19.
    EXPECT_EQ(FindRange(LowHigh, 35, &TLowHighRow::Low, &TLowHighRow::High), &LowHigh[1]);
    EXPECT_EQ(FindRange(LowHigh, 20, &TLowHighRow::Low, &TLowHighRow::High), nullptr);
}
