#include "platform/ui/Fontpreload.h"

#include <QFontDatabase>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>

// Reading the font configuration ahead leaves the font database whole, however often it is asked
// for; waiting without a start, or twice, returns at once.
TEST(FontPreload, LeavesTheFontDatabaseWholeAndWaitsAreSafe)
{
    WaitForFontPreload();
    StartFontPreload();
    StartFontPreload();
    WaitForFontPreload();
    WaitForFontPreload();
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

// A program that ends without waiting (its start-up failed before its first window) still ends
// cleanly.
TEST(FontPreload, AProgramEndingWithoutWaitingEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartFontPreload();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
