// The DALI test page's command table: its rows by kind, the device-type blocks and the list texts.
#include <gtest/gtest.h>

#include "dali/Dalipagedata.h"

#include <QStringList>

#include <map>

TEST(DaliCommandTable, RowsByKindAndTheEndRow)
{
    const auto table = DaliCommandTable();
    // The last row only marks the end, so the real commands are the first 423, which is also the
    // sum of the four kinds: 255 + 149 + 7 + 12. A new command changes these numbers and the later
    // calls of first(423).
    ASSERT_EQ(table.size(), 424u);
    EXPECT_EQ(table.back().command, -1);
    EXPECT_STREQ(table.back().name, "END");
    std::map<int, int> kinds;
    for (const DaliCommandEntry& row : table.first(423))
        ++kinds[row.kind];
    EXPECT_EQ(kinds, (std::map<int, int>{{0, 255}, {1, 149}, {2, 7}, {3, 12}}));
    // A value is only ever ORed into a special frame; command bytes stay bytes.
    for (const DaliCommandEntry& row : table.first(423)) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.IsSpecial() || (row.command >= 0 && row.command <= 0xFF));
        EXPECT_TRUE(!row.needsValue || row.IsSpecial());
    }
}

TEST(DaliCommandTable, EveryDeviceTypeBlockStartsWithTheFourCommonQueries)
{
    const auto table = DaliCommandTable();
    int blocks = 0;
    for (size_t i = 1; i < table.size(); ++i) {
        // A block starts where a non-zero device type differs from the row before. The rows of one
        // type must therefore stay together: a split block would be counted twice and would need
        // the four queries again.
        if (table[i].deviceType == 0 || table[i].deviceType == table[i - 1].deviceType)
            continue;
        ++blocks;
        SCOPED_TRACE(table[i].deviceType);
        // Keeps the look-ahead of three rows inside the table.
        ASSERT_LT(i + 3, table.size());
        const int codes[] = {0xA6, 0xA7, 0xA8, 0xAA};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(table[i + k].command, codes[k]);
            EXPECT_EQ(table[i + k].kind, 0);
            EXPECT_EQ(table[i + k].answer, 1);
        }
    }
    EXPECT_EQ(blocks, 14); // device types 1 to 9, 15, 16, 17, 20 and 21
}

TEST(DaliCommandTable, ListTexts)
{
    QStringList texts;
    for (const DaliCommandEntry& row : DaliCommandTable().first(423))
        texts << DaliCommandItemText(row);
    // Each text is the code in hex, the name, and the tags in brackets, which are left out when
    // there are none, as in "A300:DTR=". Codes repeat between device types: E0 is listed for DT1
    // here and for DT5 below, and the tag tells them apart.
    const char* const expected[] = {
        "00:OFF",
        "2A:STORE THE DTR AS MAX LEVEL[DTR,REPEAT]",
        "C5:READ MEMORY LOCATION[DTR,DTR1,Answer]",
        "FA:QUERY COLOUR VALUE[DT8,DTR,Answer]",
        "E0:REST[DT1,REPEAT]",
        "FF:QUERY EXTENDED VERSION NUMBER[Answer]",
        "A300:DTR=",
        "A5FF:INITIALIZE(GEARS WITHOUT SHORT ADDRESS)[REPEAT]",
        "C700:WRITE MEMORY LOCATION[DTR,DTR1,REPEAT]",
    };
    for (const char* text : expected)
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(texts.first(), "00:OFF");
    EXPECT_EQ(texts.last(), "C700:WRITE MEMORY LOCATION[DTR,DTR1,REPEAT]");
    EXPECT_TRUE(texts.contains(QString::fromUtf8("E0:SET OUTPUT RANGE TO 1V\u201310V[DT5,REPEAT]")));
}
