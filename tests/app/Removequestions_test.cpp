// The removal questions of the project tree, one row per model group as the user reads them.

#include "app/Addmodel.h"
#include "app/Removequestions.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Compares the texts asked before a removal with literal copies kept in two tables. The first test
// goes straight from a converter's type code to its question and ends by checking that each model
// in the add menu has a row. The second takes two steps, from type code, tree level and parent
// image to a kind of item, and from that kind to its question. A null question is a result in its
// own right: it means that nothing is removed.
struct TConverterRow {
    // All type codes that share one question, from a single code up to the eighteen of the M-Bus
    // converters.
    std::vector<int> Codes;
    const char* Question;
    const char* Caption;
};

// The texts are written out in full instead of being built from the model name, because the two
// differ in places: the question says "MBUS" where the caption says "M-BUS". A code may stand in
// one row only, as every row has a different question and a second entry would fail. Converters
// and modules also differ in the last word of both texts.
const TConverterRow kConverterRows[] = {
    {{0, 1, 8, 9, 61, 62, 63, 64, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126},
     "Do you really want to delete this MBUS converter ?", "REMOVE M-BUS CONVERTER"},
    {{2, 3, 127, 128},
     "Do you really want to delete this DALI converter ?", "REMOVE DALI CONVERTER"},
    {{5, 11, 16, 17, 18, 66, 111, 112},
     "Do you really want to delete this KNX converter ?", "REMOVE KNX CONVERTER"},
    {{6, 7, 109, 110},
     "Do you really want to delete this DMX converter ?", "REMOVE DMX CONVERTER"},
    {{12, 13, 90, 91},
     "Do you really want to delete this 2RI converter ?", "REMOVE 2RI CONVERTER"},
    {{14, 15, 67, 113, 114},
     "Do you really want to delete this ENOCEAN converter ?", "REMOVE ENOCEAN CONVERTER"},
    {{21, 22, 94, 95},
     "Do you really want to delete this 1RO converter ?", "REMOVE 1RO CONVERTER"},
    {{29, 30, 71, 88, 89},
     "Do you really want to delete this 2RTD converter ?", "REMOVE 2RTD CONVERTER"},
    {{31, 32, 106, 107},
     "Do you really want to delete this 1LED converter ?", "REMOVE 1LED CONVERTER"},
    {{82, 83, 92, 93},
     "Do you really want to delete this 4DI converter ?", "REMOVE 4DI CONVERTER"},
    {{96, 97},
     "Do you really want to delete this 2RO converter ?", "REMOVE 2RO CONVERTER"},
    {{98, 99},
     "Do you really want to delete this 2SSR converter ?", "REMOVE 2SSR CONVERTER"},
    {{100, 101},
     "Do you really want to delete this 4AIU converter ?", "REMOVE 4AIU CONVERTER"},
    {{102, 103},
     "Do you really want to delete this 4AOU converter ?", "REMOVE 4AOU CONVERTER"},
    {{104, 105},
     "Do you really want to delete this 2AIU2AOU converter ?", "REMOVE 2AIU2AOU CONVERTER"},
    {{129, 130},
     "Do you really want to delete this 1S0 converter ?", "REMOVE 1S0 CONVERTER"},
    {{131, 132},
     "Do you really want to delete this 2S0 converter ?", "REMOVE 2S0 CONVERTER"},
    {{133, 134},
     "Do you really want to delete this 4DO converter ?", "REMOVE 4DO CONVERTER"},
    {{37, 38},
     "Do you really want to delete this 16DI8RO module ?", "REMOVE 16DI8RO MODULE"},
    {{39, 40, 178, 249},
     "Do you really want to delete this 4LED module ?", "REMOVE 4LED MODULE"},
    {{41, 42, 180, 251},
     "Do you really want to delete this 8RTD module ?", "REMOVE 8RTD MODULE"},
    {{181, 252},
     "Do you really want to delete this 8RTD2 module ?", "REMOVE 8RTD2 MODULE"},
    {{43, 44, 138},
     "Do you really want to delete this 32DI module ?", "REMOVE 32DI MODULE"},
    {{45, 176},
     "Do you really want to delete this 12AIU module ?", "REMOVE 12AIU MODULE"},
    {{49, 177},
     "Do you really want to delete this 12AOU module ?", "REMOVE 12AOU MODULE"},
    {{53, 54, 135},
     "Do you really want to delete this 14RI module ?", "REMOVE 14RI MODULE"},
    {{55, 141},
     "Do you really want to delete this 30DO module ?", "REMOVE 30DO MODULE"},
    {{57, 58, 145},
     "Do you really want to delete this 8CO module ?", "REMOVE 8CO MODULE"},
    {{72, 136},
     "Do you really want to delete this 48RI module ?", "REMOVE 48RI MODULE"},
    {{74, 139},
     "Do you really want to delete this 64DI module ?", "REMOVE 64DI MODULE"},
    {{84, 142},
     "Do you really want to delete this 60DO module ?", "REMOVE 60DO MODULE"},
    {{108},
     "Do you really want to delete this 10SSR module ?", "REMOVE 10SSR MODULE"},
    {{115},
     "Do you really want to delete this 16DI8PO module ?", "REMOVE 16DI8PO MODULE"},
    {{116},
     "Do you really want to delete this 8PO module ?", "REMOVE 8PO MODULE"},
    {{151},
     "Do you really want to delete this 10SSR-1A module ?", "REMOVE 10SSR-1A MODULE"},
    {{152},
     "Do you really want to delete this 10SSR-3A module ?", "REMOVE 10SSR-3A MODULE"},
    {{153},
     "Do you really want to delete this 10SSR-6A module ?", "REMOVE 10SSR-6A MODULE"},
};

TEST(RemoveQuestions, EveryConverterModelAsksItsOwnQuestion)
{
    // Gathers the codes that passed through the table, for the add menu check at the end. A model
    // offered there without a row here fails with its menu caption in the message, so a new model
    // needs its row in the table too.
    std::set<int> asked;
    for (const TConverterRow& row : kConverterRows)
        for (int code : row.Codes) {
            // Puts the type code into each failure message, since the row alone would not tell
            // which of its codes went wrong.
            SCOPED_TRACE(code);
            const TRemoveQuestion* question = ConverterRemoveQuestion(code);
            // Guards the reads below. A null here ends the test at once, so later codes and the
            // add menu check are not reached.
            ASSERT_NE(question, nullptr);
            EXPECT_STREQ(question->Question, row.Question);
            EXPECT_STREQ(question->Caption, row.Caption);
            asked.insert(code);
        }
    // Codes of no model in the table ask nothing, so nothing is removed.
    for (int code : {4, 10, 19, 20, 281})
        EXPECT_EQ(ConverterRemoveQuestion(code), nullptr) << code;
    // Whatever the add menu creates can be removed again.
    for (const TAddModelItem& item : AddModelItems())
        EXPECT_TRUE(asked.count(item.TypeCode)) << item.Caption;
}

// The other test of project items has a struct of the same name with other fields. Both sit in
// unnamed namespaces, which keeps the two definitions apart when the tests are linked into one
// program.
struct TItemRow {
    int TypeCode;
    // Counted from the project root at 0: a converter is at 1, its direct children at 2, and
    // whatever lies under a DALI folder at 3.
    int Level;
    // Image index of the parent node. It decides the outcome only for level 3 of the DALI-2
    // gateways, where 3 leads to a lamp and 4 to a device.
    int ParentImage;
    TRemovableItem Item;
    const char* Question;   // null: nothing is asked
    const char* Caption;
    const char* LogTag;
};

// The rows that yield None are near misses of those that yield an item. Level 3 under image 3 is a
// lamp for 127 but nothing for 2, whose lamps hang directly under the converter. Level 2 is a
// meter for 0 but only a folder for 127.
const TItemRow kItemRows[] = {
    {0, 2, 0, TRemovableItem::MBusMeter, "Do you really want to delete this MBUS meter ?", "REMOVE M-BUS METER", "Removing m-bus meter"},
    {64, 2, 0, TRemovableItem::MBusMeter, "Do you really want to delete this MBUS meter ?", "REMOVE M-BUS METER", "Removing m-bus meter"},
    {126, 2, 0, TRemovableItem::MBusMeter, "Do you really want to delete this MBUS meter ?", "REMOVE M-BUS METER", "Removing m-bus meter"},
    {3, 2, 0, TRemovableItem::DaliLamp, "Do you really want to delete this DALI lamp ?", "REMOVE DALI LAMP", "Removing dali lamp"},
    {11, 2, 0, TRemovableItem::KnxGroup, "Do you really want to delete this EIB/KNX group ?", "REMOVE KNX GROUP", "Removing knx group"},
    {127, 3, 3, TRemovableItem::Dali10Lamp, "Do you really want to delete this DALI 1.0 lamp ?", "REMOVE DALI 1.0 LAMP", "Removing dali 1.0 lamp"},
    {128, 3, 4, TRemovableItem::Dali20Device, "Do you really want to delete this DALI 2.0 device ?", "REMOVE DALI 2.0 DEVICE", "Removing dali 2.0 device"},
    // The DALI-2 gateways' folders, the items of other models and deeper nodes stay.
    {127, 2, 0, TRemovableItem::None, nullptr, nullptr, nullptr},
    {16, 2, 0, TRemovableItem::None, nullptr, nullptr, nullptr},
    {0, 3, 0, TRemovableItem::None, nullptr, nullptr, nullptr},
    {2, 3, 3, TRemovableItem::None, nullptr, nullptr, nullptr},
};

TEST(RemoveQuestions, ItemsByModelLevelAndFolder)
{
    for (const TItemRow& row : kItemRows) {
        // The code alone would be ambiguous, as 0 and 127 each appear at two levels; "127/3" and
        // "127/2" name their rows clearly.
        SCOPED_TRACE(std::to_string(row.TypeCode) + "/" + std::to_string(row.Level));
        const TRemovableItem item = RemovableItemOf(row.TypeCode, row.Level, row.ParentImage);
        EXPECT_EQ(item, row.Item);
        // Passes on the item just found, not the one expected by the row, so the two lookups are
        // tested as a chain: 11 at level 2 gives KnxGroup, which gives the EIB/KNX question.
        const TRemoveQuestion* question = ItemRemoveQuestion(item);
        if (!row.Question) {
            EXPECT_EQ(question, nullptr);
            // Nothing is left to compare for None, and going on would read through the null
            // question.
            continue;
        }
        ASSERT_NE(question, nullptr);
        // Compares the characters; a plain comparison of two char pointers would only compare
        // addresses.
        EXPECT_STREQ(question->Question, row.Question);
        EXPECT_STREQ(question->Caption, row.Caption);
        EXPECT_STREQ(question->LogTag, row.LogTag);
    }
}

} // namespace
