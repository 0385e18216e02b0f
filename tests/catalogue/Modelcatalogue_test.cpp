/*
 * Pins down the model catalogue: its row layout, the lookups that lead from an identification pair
 * or a stored type name back to a row, the shorter list under the older edition, and the help
 * topics. Rows 0 to 280 are the current models, 281 is their end row, 282 to 338 hold the old list
 * and 339 ends that. A row number of the current list is also the model's type code, so moving a
 * row changes what a code means. Much of the checking concerns names and pairs that occur more
 * than once, where the lookup has to choose.
 */
#include "catalogue/Modelcatalogue.h"
#include "platform/Edition.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct RowCase {
    // Index into the whole catalogue, old list included; the test uses it unchecked, so it must
    // stay within 0 to 339.
    int Row;
    quint32 Family;
    quint32 Variant;
    const char* Name;
};

// First and last rows of every block, and rows the readers single out.
const RowCase kRowCases[] = {
    {0, 0x0, 0x2, "TULK-MBUS-MODBUS"},
    {1, 0x0, 0x1, "TULK-MBUS2-MODBUS"},
    {3, 0x1, 0x2, "TULK-DALI-ASCII"},
    {4, 0x4, 0x0, "TULK-ZORVA-12DI8RO-40A"},
    {5, 0x5, 0x0, "xTULK-KNX-MODBUS"},
    {8, 0x0, 0x4, "TULK-MBUST-MODBUS"},
    {9, 0x0, 0x3, "TULK-MBUS3-MODBUS"},
    {10, 0x0, 0x5, "TULK-MBUS4-MODBUS"},
    {11, 0x5, 0x1, "xTULK-KNX-ASCII"},
    {18, 0x8, 0x3, "TULK-KNX-MBMASTER"},
    {36, 0x11, 0x2, "TULK-1S0-ASCII"},
    {37, 0x1000, 0x1, "TULK-16DI8RO-SIO-OLD"},
    {60, 0x1000, 0x18, "TULK-8COBI-ASCII"},
    {61, 0x2000, 0x1, "TULK-MBUST-ETH"},
    {65, 0x2000, 0x5, "TULK-MBUS4-ETH"},
    {66, 0x2000, 0xA, "TULK-KNX-ETH old"},
    {67, 0x2000, 0x14, "TULK-ENOCEAN-ETH"},
    {68, 0x2000, 0x15, "TULK-ENOCEANUS-ETH"},
    {70, 0x12, 0x2, "TULK-2S0-ASCII"},
    {71, 0x2000, 0x14, "TULK-2RTD-ETH OLD"},
    {77, 0x1000, 0x1E, "TULK-20DI8SB-ASCII"},
    {87, 0x1000, 0x22, "TULK-4SB-SIO"},
    {88, 0x2000, 0x1000, "TULK-2RTD-SIO"},
    {99, 0x2005, 0x2000, "TULK-2SSR-ETH"},
    {105, 0x2082, 0x2000, "TULK-2AIU2AOU-ETH"},
    {108, 0x1000, 0x23, "TULK-10SSR-SIO"},
    {114, 0x2130, 0x2000, "TULK-ENO-ETH"},
    {116, 0x1000, 0x25, "TULK-S8PO-SIO"},
    {117, 0x2140, 0x1000, "TULK-MBUS2-SIO"},
    {121, 0x2140, 0x1004, "TULK-MBUS64-SIO"},
    {122, 0x2140, 0x2000, "TULK-MBUS2-ETH"},
    {126, 0x2140, 0x2004, "TULK-MBUS64-ETH"},
    {128, 0x2150, 0x2000, "TULK-DALI-ETH"},
    {134, 0x2006, 0x2000, "TULK-4DO-ETH"},
    {135, 0x4000, 0x1, "TULK-14RI-ETH"},
    {179, 0x4000, 0x2D, "TULK-xxWSLED-ETH"},
    {205, 0x4000, 0x47, "TULK-64DI30DO12RO8AIOX-ETH"},
    {206, 0x4000, 0x8001, "TULK-14RI-SIO"},
    {249, 0x4000, 0x802C, "TULK-4LED-SIO"},
    {276, 0x4000, 0x8047, "TULK-64DI30DO12RO8AIOX-SIO"},
    {277, 0x2160, 0x1000, "TULK-SMI8-SIO"},
    {280, 0x2161, 0x2000, "TULK-SMI16-ETH"},
    {281, 0xFFFFFFFF, 0xFFFFFFFF, "TULK-GENERIC"},
    {282, 0x0, 0x2, "TULK-MBUS-MODBUS"},
    {292, 0x5, 0x1, "xTULK-KNX-ASCII"},
    {303, 0xB, 0x1, "TULK-4AI-MODBUS"},
    {314, 0x10, 0x2, "TULK-1EGY-ASCII"},
    {315, 0x1000, 0x1, "TULK-16DI8RO-MODBUS"},
    {338, 0x1000, 0x18, "TULK-8COBI-ASCII"},
    {339, 0xFFFFFFFF, 0xFFFFFFFF, "TULK-GENERIC"},
};

// Indexes the rows directly, so the caller must pass a valid row. ModelName, in contrast, answers
// an empty text for a row outside the catalogue.
QString NameOf(int row) { return QString::fromLatin1(ModelCatalogue::Rows()[row].Name); }

} // namespace

TEST(ModelCatalogue, HasTheCurrentListItsEndRowAndTheOldList)
{
    const auto rows = ModelCatalogue::Rows();
    // 281 current models, an end row, 57 old models and another end row make 340. This is an
    // ASSERT because the checks after it make sense only for the full layout.
    ASSERT_EQ(rows.size(), 340u);
    int endRows = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // An end row has all bits set in both numbers. A third one would be a stray end marker
        // inside a list, and the name search stops at an end row.
        if (rows[i].FamilyId == 0xFFFFFFFF && rows[i].VariantId == 0xFFFFFFFF)
            ++endRows;
    }
    EXPECT_EQ(endRows, 2);
    EXPECT_EQ(ModelCatalogue::CurrentEndRow, 281);
    EXPECT_EQ(ModelCatalogue::OldListFirstRow, 282);
    EXPECT_EQ(ModelCatalogue::OldEndRow, 339);
}

TEST(ModelCatalogue, SampleRowsReadAsListed)
{
    const auto rows = ModelCatalogue::Rows();
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.Row);
        EXPECT_EQ(rows[c.Row].FamilyId, c.Family);
        EXPECT_EQ(rows[c.Row].VariantId, c.Variant);
        // Name is a plain character pointer, so EXPECT_EQ would compare addresses instead of the
        // letters.
        EXPECT_STREQ(rows[c.Row].Name, c.Name);
    }
}

// Rows 135 to 205 and rows 206 to 276 list the same 71 models in the same order, first with the
// Ethernet ending and then with the serial one. A model added to one block needs its twin at the
// same offset in the other.
TEST(ModelCatalogue, SerialBigIoRowsTwinTheEthernetRows)
{
    const auto rows = ModelCatalogue::Rows();
    for (int k = 0; k <= 70; ++k) {
        SCOPED_TRACE(k);
        const auto& eth = rows[135 + k];
        const auto& sio = rows[206 + k];
        EXPECT_EQ(eth.FamilyId, 0x4000u);
        EXPECT_EQ(sio.FamilyId, 0x4000u);
        EXPECT_EQ(eth.VariantId, quint32(k + 1));
        // The serial variant is the Ethernet variant plus 0x8000. For k = 43, row 178 has 0x2C and
        // row 249 has 0x802C.
        EXPECT_EQ(sio.VariantId, quint32(0x8000 + k + 1));
        QString name = QString::fromLatin1(eth.Name);
        // Must hold before the chop below, which drops four characters whatever they are.
        ASSERT_TRUE(name.endsWith("-ETH"));
        name.chop(4);
        EXPECT_EQ(QString::fromLatin1(sio.Name), name + "-SIO");
    }
}

TEST(ModelCatalogue, SeventeenNamesOccurTwiceAndOnePairTwice)
{
    // In each pair the lower row is at most 116 and the higher one at least 122. The older edition
    // ends at 116, which is why names are unique there.
    const QMap<QString, QPair<int, int>> expected{
        {"TULK-4LED-SIO", {39, 249}},   {"TULK-8RTD-SIO", {41, 251}},   {"TULK-32DI-SIO", {43, 209}},
        {"TULK-12AIU-SIO", {45, 247}},  {"TULK-12AOU-SIO", {49, 248}},  {"TULK-14RI-SIO", {53, 206}},
        {"TULK-30DO-SIO", {55, 212}},   {"TULK-8CO-SIO", {57, 216}},    {"TULK-8COBI-SIO", {59, 217}},
        {"TULK-MBUS2-ETH", {63, 122}},  {"TULK-48RI-SIO", {72, 207}},   {"TULK-64DI-SIO", {74, 210}},
        {"TULK-60DO-SIO", {84, 213}},   {"TULK-8SB-SIO", {85, 235}},    {"TULK-4SB-SIO", {87, 234}},
        {"TULK-S16DI8PO-SIO", {115, 254}}, {"TULK-S8PO-SIO", {116, 253}},
    };
    QMap<QString, QList<int>> byName;
    QMap<QPair<quint32, quint32>, QList<int>> byPair;
    // Stops before the end row and the old list, because the old list repeats many current names
    // and would swamp the result.
    for (int row = 0; row <= 280; ++row) {
        byName[NameOf(row)].append(row);
        byPair[{ModelCatalogue::Rows()[row].FamilyId, ModelCatalogue::Rows()[row].VariantId}].append(row);
    }
    QMap<QString, QPair<int, int>> twice;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        // A third row with the same name would not fit the pair of rows stored below, so it ends
        // the test here.
        ASSERT_LE(it.value().size(), 2) << it.key().toStdString();
        // Rows were appended in ascending order, so the first element is the lower row.
        if (it.value().size() == 2)
            twice.insert(it.key(), {it.value()[0], it.value()[1]});
    }
    EXPECT_EQ(twice, expected);
    QList<QList<int>> pairsTwice;
    for (const auto& rows : byPair) {
        if (rows.size() > 1)
            pairsTwice.append(rows);
    }
    // Rows 67 and 71 share 0x2000/0x14, which makes row 71 unreachable by identification.
    EXPECT_EQ(pairsTwice, (QList<QList<int>>{{67, 71}}));
}

// Accounts for all 57 old numbers: each either has a counterpart in the current list, at a shift
// that grows along the way, or has a name that the current list lacks.
TEST(ModelCatalogue, OldListMapsOntoTheCurrentList)
{
    auto oldName = [](int n) { return ModelCatalogue::OldModelName(n); };
    // Demands that name and both identification numbers agree. Old number n is found at catalogue
    // row 282 + n, so old 10 is row 292.
    auto same = [&](int oldCode, int current) {
        SCOPED_TRACE(oldCode);
        const auto& o = ModelCatalogue::Rows()[282 + oldCode];
        const auto& c = ModelCatalogue::Rows()[current];
        EXPECT_EQ(oldName(oldCode), NameOf(current));
        EXPECT_EQ(o.FamilyId, c.FamilyId);
        EXPECT_EQ(o.VariantId, c.VariantId);
    };
    for (int n = 0; n <= 9; ++n)
        same(n, n);
    // Current row 10 has no old counterpart, so from here the shift is one.
    same(10, 11);
    for (int n = 11; n <= 16; ++n)
        same(n, n + 1);
    // Current row 18 is skipped as well, which raises the shift to two.
    for (int n = 17; n <= 20; ++n)
        same(n, n + 2);
    for (int n = 27; n <= 32; ++n)
        same(n, n + 2);
    // Even numbers from 34 on sit four rows further in the current list: old 34 is row 38 and old
    // 56 is row 60. Only the names are compared here.
    for (int n = 34; n <= 56; n += 2)
        EXPECT_EQ(oldName(n), NameOf(38 + (n - 34))) << n;
    // Collects current names alone, so that the checks below prove an old model has no row to move
    // to under its own name.
    QSet<QString> current;
    for (int row = 0; row <= 280; ++row)
        current.insert(NameOf(row));
    for (int n = 21; n <= 26; ++n)
        EXPECT_FALSE(current.contains(oldName(n))) << n;
    for (int n = 33; n <= 55; n += 2)
        EXPECT_FALSE(current.contains(oldName(n))) << n;
    EXPECT_EQ(oldName(21), "TULK-4AI-MODBUS");
    // Old number 57 would land on the end row 339, but OldModelName treats it as outside the list
    // and does not answer TULK-GENERIC.
    EXPECT_EQ(oldName(57), "");
    EXPECT_EQ(oldName(-1), "");
}

TEST(ModelCatalogue, ModelNameOfRows)
{
    // ModelName accepts rows of both lists and both end rows; just outside, at -1 and 340, the
    // answer is empty.
    const std::pair<int, const char*> cases[] = {
        {0, "TULK-MBUS-MODBUS"}, {66, "TULK-KNX-ETH old"}, {280, "TULK-SMI16-ETH"},
        {281, "TULK-GENERIC"},   {282 + 21, "TULK-4AI-MODBUS"}, {339, "TULK-GENERIC"},
        {-1, ""},                {340, ""},
    };
    for (const auto& [row, name] : cases)
        EXPECT_EQ(ModelCatalogue::ModelName(row), QString::fromLatin1(name)) << row;
}

struct IdentCase {
    quint32 Family, Variant;
    // The row to be found. A pair that no model has leads to the generic code, not to a negative
    // number.
    int Expected;
};

TEST(ModelCatalogue, FindByIdentification)
{
    // 0xFFFF/0xFFFF is how the all-ones pair looks in 16-bit registers, and it ends at the generic
    // row just as the 32-bit form and the unknown pairs do.
    const IdentCase cases[] = {
        {0x0, 0x2, 0},         {0x0, 0x1, 1},        {0x4, 0x0, 4},          {0x2000, 0x14, 67},
        {0x2000, 0xA, 66},     {0x1000, 0x23, 108},  {0x2140, 0x2000, 122},  {0x4000, 0x802C, 249},
        {0x4000, 0x1, 135},    {0x2161, 0x2000, 280}, {0xFFFF, 0xFFFF, 281},  {0xFFFFFFFF, 0xFFFFFFFF, 281},
        {0x9999, 0x1, 281},    {0x0, 0x0, 281},
    };
    for (const IdentCase& c : cases)
        EXPECT_EQ(ModelCatalogue::FindByIdentification(c.Family, c.Variant), c.Expected)
            << std::hex << c.Family << "/" << c.Variant;
    EXPECT_EQ(ModelCatalogue::ModelName(ModelCatalogue::FindByIdentification(0xFFFF, 0xFFFF)), "TULK-GENERIC");

    // Every model is found by its own pair, except the row whose pair an earlier row has.
    for (int row = 0; row <= 280; ++row) {
        const auto& e = ModelCatalogue::Rows()[row];
        // The search takes the first match, so the pair of row 71 leads to row 67.
        EXPECT_EQ(ModelCatalogue::FindByIdentification(e.FamilyId, e.VariantId), row == 71 ? 67 : row) << row;
    }
}

struct NameCase {
    const char* Name;
    // The type code stored beside the name; it matters just for names that occur twice.
    std::optional<int> Expected;
    // The row expected back, or -1 if the name leads to none.
    int Result;
};

TEST(ModelCatalogue, FindByTypeName)
{
    // For a name with two rows the stored type picks between them: 249 and 39 both return
    // themselves for TULK-4LED-SIO, no type gives the first row, and 7, which is neither, gives
    // -1. Upper and lower case count, and a leading blank is not trimmed.
    const NameCase cases[] = {
        {"TULK-4LED-SIO", 249, 249},
        {"TULK-4LED-SIO", 39, 39},
        {"TULK-4LED-SIO", std::nullopt, 39},
        {"TULK-4LED-SIO", 7, -1},
        {"TULK-MBUS2-ETH", 122, 122},
        {"TULK-MBUS2-ETH", 63, 63},
        {"TULK-MBUS2-ETH", 64, -1},
        {"TULK-MBUS2-ETH", std::nullopt, 63},
        {"TULK-S8PO-SIO", 253, 253},
        {"TULK-MBUS-MODBUS", 5, 0},          // a name of one row ignores the stored type
        {"TULK-KNX-ETH", std::nullopt, 112},
        {"TULK-KNX-ETH old", 112, 66},
        {"TULK-KNX-ETH OLD", std::nullopt, -1},
        {"tulk-knx-eth", std::nullopt, -1},
        {"TULK-2RTD-ETH OLD", 71, 71},
        {"xTULK-KNX-ASCII", std::nullopt, 11},
        {"TULK-KNX-ASCII", std::nullopt, 17},
        {"TULK-4AI-MODBUS", std::nullopt, -1},   // old list only
        {"TULK-16DI8RO-MODBUS", 33, -1},
        {"TULK-GENERIC", 281, -1},               // the end row stops the search
        {"TULK-SMI16-ETH", std::nullopt, 280},
        {"", std::nullopt, -1},
        {" TULK-MBUS-MODBUS", std::nullopt, -1},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(ModelCatalogue::FindByTypeName(QString::fromLatin1(c.Name), c.Expected), c.Result)
            << c.Name << " expected " << c.Expected.value_or(-99);
    // The euro sign does not exist in Latin-1, so the name must miss and not match through a lossy
    // conversion.
    EXPECT_EQ(ModelCatalogue::FindByTypeName(QStringLiteral("TULK-MBUS-MODBUS\u20AC")), -1);

    // A project file written by this catalogue reads back to the same rows.
    for (int row = 0; row <= 280; ++row)
        EXPECT_EQ(ModelCatalogue::FindByTypeName(NameOf(row), row), row) << row;
}

TEST(ModelCatalogue, EntryOfTypeCodes)
{
    EXPECT_STREQ(ModelCatalogue::Entry(4).Name, "TULK-ZORVA-12DI8RO-40A");
    EXPECT_EQ(ModelCatalogue::Entry(281).FamilyId, 0xFFFFFFFFu);
    EXPECT_EQ(ModelCatalogue::Entry(-3).FamilyId, 0xFFFFFFFFu);
    // Row 300 exists, but in the old list. Entry takes type codes, not rows, so it answers with
    // the end row, as it does for a negative code.
    EXPECT_EQ(ModelCatalogue::Entry(300).FamilyId, 0xFFFFFFFFu);
    EXPECT_EQ(ModelCatalogue::GenericTypeCode(), 281);
    EXPECT_TRUE(ModelCatalogue::IsModelTypeCode(280));
    EXPECT_FALSE(ModelCatalogue::IsModelTypeCode(281));
}

TEST(ModelCatalogue, OlderBuildSeesTypeCodesUpTo116)
{
    // Holds for this test's scope; other tests in the same program expect the full list.
    TScopedEdition older(Edition2020());
    EXPECT_EQ(ModelCatalogue::LastTypeCode(), 116);
    // The generic code is one past the last model, so 117 means generic here, while the full list
    // has TULK-MBUS2-SIO at 117. A type code can be read only together with its edition.
    EXPECT_EQ(ModelCatalogue::GenericTypeCode(), 117);
    EXPECT_TRUE(ModelCatalogue::IsModelTypeCode(116));
    EXPECT_FALSE(ModelCatalogue::IsModelTypeCode(117));

    // Rows above 117 turn empty, yet the old list stays reachable at its usual place: 282 + 10
    // still has its name.
    const std::pair<int, const char*> names[] = {
        {4, "TULK-ZORVA-12DI8RO-40A"}, {116, "TULK-S8PO-SIO"}, {117, "TULK-GENERIC"},
        {200, ""}, {280, ""}, {282 + 10, "xTULK-KNX-ASCII"},
    };
    for (const auto& [row, name] : names)
        EXPECT_EQ(ModelCatalogue::ModelName(row), QString::fromLatin1(name)) << row;

    // Pairs of models beyond row 116 count as unknown. 0x2140/0x1000 gives 117 in both editions,
    // here as the generic code and in the full list as the model itself.
    const IdentCase idents[] = {
        {0x1000, 0x25, 116}, {0x2000, 0x14, 67}, {0x2140, 0x1000, 117}, {0x4000, 0x802C, 117},
        {0x2161, 0x2000, 117}, {0xFFFF, 0xFFFF, 117},
    };
    for (const IdentCase& c : idents)
        EXPECT_EQ(ModelCatalogue::FindByIdentification(c.Family, c.Variant), c.Expected)
            << std::hex << c.Family << "/" << c.Variant;

    // Within the older list every name is unique, so the stored type does not decide.
    const NameCase byName[] = {
        {"TULK-4LED-SIO", 249, 39}, {"TULK-MBUS2-ETH", 122, 63}, {"TULK-S8PO-SIO", 253, 116},
        {"TULK-MBUS2-SIO", 117, -1}, {"TULK-SMI16-ETH", std::nullopt, -1}, {"TULK-GENERIC", 117, -1},
    };
    // A stored type from the full list is ignored, since the name has one row here: 249 for
    // TULK-4LED-SIO still leads to 39. Names that start after row 116 are not found.
    for (const NameCase& c : byName)
        EXPECT_EQ(ModelCatalogue::FindByTypeName(QString::fromLatin1(c.Name), c.Expected), c.Result) << c.Name;
    EXPECT_EQ(ModelCatalogue::Entry(117).FamilyId, 0xFFFFFFFFu);
    EXPECT_EQ(ModelCatalogue::Entry(122).FamilyId, 0xFFFFFFFFu);
}

namespace {

// The topics of the HELP buttons by model as the older build's help pages list them: the button
// of the family page, then the one of the page below it (meter, lamp). The EnOcean gateways
// have a topic of their own, and the 4DI page opens its topic for all four 4DI models.
struct HelpCase {
    // Copying an initializer_list does not copy its elements. They live as long as this
    // namespace-scope table, so a list taken from a shorter-lived HelpCase would dangle.
    std::initializer_list<int> TypeCodes;
    const char* Page;
    // Null where the family page has no page with a topic below it.
    const char* Item;
};
const HelpCase kHelpCases[] = {
    {{0, 1, 8, 9}, "MBUS-MODBUS", "MBUS-MODBUS-METER"},
    {{61, 62, 63, 64}, "MBUS-ETH", "MBUS-MODBUS-METER"},
    {{2, 3}, "DALI", "DALI-LAMP"},
    {{6, 7}, "DMX", nullptr},
    {{12, 13, 90, 91}, "2RI", nullptr},
    {{16, 17, 66, 111, 112}, "KNX", nullptr},
    {{14, 15, 67, 113, 114}, "ENOCEAN", nullptr},
    {{21, 22, 94, 95}, "1RO", nullptr},
    {{31, 32, 106, 107}, "1LED", nullptr},
    {{29, 30, 71, 88, 89}, "2RTD", nullptr},
    {{37, 38}, "16DI8RO", nullptr},
    {{39, 40}, "4LED", nullptr},
    {{41, 42}, "8RTD", nullptr},
    {{43, 44}, "32DI", nullptr},
    {{53, 54}, "14RI", nullptr},
    {{55}, "30DO", nullptr},
    {{57, 58}, "8CO", nullptr},
    {{72}, "48RI", nullptr},
    {{74}, "64DI", nullptr},
    {{115, 116}, "S16DI8RO", nullptr},
    {{18}, "KNX-MBMASTER", nullptr},
    {{82, 83, 92, 93}, "4DI", nullptr},
    {{96, 97}, "2RO", nullptr},
    {{98, 99}, "2SSR", nullptr},
};

// Makes the comparison one of text and not of addresses, and gives a null topic a readable form,
// since a std::string must not be built from a null pointer.
std::string TopicText(const char* topic) { return topic ? topic : "(none)"; }

} // namespace

TEST(ModelCatalogue, HelpTopicsOfEveryRow)
{
    // Turns the table round, from type code to case. The pointers stay valid because kHelpCases is
    // static; a code listed twice would silently keep its later case.
    QMap<int, const HelpCase*> expected;
    for (const HelpCase& c : kHelpCases)
        for (int code : c.TypeCodes)
            expected.insert(code, &c);
    const auto rows = ModelCatalogue::Rows();
    for (int row = 0; row < int(rows.size()); ++row) {
        // A row missing from the table must have no topic at all. That includes both end rows and
        // the old list, so a new topic needs an entry above.
        const HelpCase* c = expected.value(row, nullptr);
        EXPECT_EQ(TopicText(rows[size_t(row)].Help.Page), TopicText(c ? c->Page : nullptr)) << "row " << row;
        EXPECT_EQ(TopicText(rows[size_t(row)].Help.Item), TopicText(c ? c->Item : nullptr)) << "row " << row;
    }
}
