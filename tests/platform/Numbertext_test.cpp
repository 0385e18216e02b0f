// The number conversions of the entry boxes: what they take and the exact refusal texts.

#include "platform/Exception.h"
#include "platform/Numbertext.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(Numbertext, StrToIntTakesDecimalAndHexadecimal)
{
    // Hexadecimal fills all 32 bits, so $FFFFFFFF comes out as -1, whereas decimal ends at
    // INT32_MAX. A leading blank is taken.
    const struct {
        const char* Text;
        int32_t Value;
    } cases[] = {{"0x0FFF", 0x0FFF}, {"$10", 16},  {"X1a", 26},       {" -5", -5},       {"+7", 7},
                 {"0", 0},           {"65535", 65535}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
                 {"$FFFFFFFF", -1},  {"0XaB", 0xAB}};
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(QString::fromLatin1(c.Text)), c.Value) << c.Text;
}

TEST(Numbertext, StrToIntRefusesWithTheConversionText)
{
    // A trailing blank is refused, unlike a leading one. 2147483648 is one past INT32_MAX, and
    // $100000000 needs a 33rd bit.
    for (const char* text : {"5 ", "0x", "", "2147483648", "abc", "-", "1.5", "$", "12a", "-2147483649", "$100000000"}) {
        try {
            StrToInt(QString::fromLatin1(text));
            // Reached only when no exception came, so a text wrongly taken cannot pass unnoticed.
            ADD_FAILURE() << text << " was taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(text)));
        }
    }
}

TEST(Numbertext, StrToFloatUsesTheUsersDecimalSeparator)
{
    // A default-constructed QLocale copies the current default. It has to be taken before the
    // first setDefault, because the default holds for the whole process and later tests would
    // otherwise run with the German one.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1.5")), 1.5);
    EXPECT_THROW(StrToFloat(QStringLiteral("1,5x")), Exception);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1,5")), 1.5);
    try {
        StrToFloat(QStringLiteral("abc"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
    QLocale::setDefault(previous);
}
