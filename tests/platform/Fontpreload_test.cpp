#include "platform/ui/Fontpreload.h"

#include <QFontDatabase>
#include <QStringList>
#include <gtest/gtest.h>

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
