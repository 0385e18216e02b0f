/*
 * Checks the table of user-visible texts: its names, the exact wording of selected entries, lookup
 * by constant and by name, the filling of placeholders, and translation through Qt. The wording is
 * compared letter by letter, so correcting a spelling in the table fails here until ExactTexts
 * follows.
 */
#include "catalogue/Reconst.h"

#include <QCoreApplication>
#include <QSet>
#include <QTranslator>
#include <gtest/gtest.h>

TEST(Reconst, NamesAreUniqueAndFollowTheNamingRule)
{
    QSet<QString> names;
    for (const TResourceString& entry : ResourceStrings()) {
        const QString name = QString::fromLatin1(entry.Name);
        // The length is tested first because at(1) needs a second character.
        EXPECT_TRUE(name.size() > 1 && name.at(0) == u'S' && name.at(1).isUpper()) << entry.Name;
        EXPECT_FALSE(names.contains(name)) << entry.Name;
        EXPECT_FALSE(QString::fromUtf8(entry.Text).isEmpty()) << entry.Name;
        names.insert(name);
    }
    // Adding or removing a text means changing this count too.
    EXPECT_EQ(names.size(), 160);
}

struct NamedText {
    const char* Name;
    const char* Text;
};

// Texts that users and peers see verbatim, spelling slips included.
constexpr NamedText ExactTexts[] = {
    {"SSInt16", "16 bit signed binary"},
    {"SInvFloat32", "32 bit IEEE floating point inverse"},
    {"SDateTime32", "32 bit date & time"},
    {"SCantOpenPort", "Could not open %s!"},
    {"SCantConnect", "Could not connect to %s!"},
    {"SWrongConvType",
     "Device type doesn't match the configured one! Please check your configuration!"},
    {"SError", "Error"},
    {"SDataSource", "Data source"},
    {"STitel", "TULK's Brimlet"},
    {"SCumulMaxPower", "culul. count max power"},
    {"SConfigCheckFailed", "To much datapoints configured for this device!"},
    {"SDMXStart", "Starting DMX communcation..."},
    {"SDMXReadDataOK", "Success in reading DMX data to converter!"},
    {"SDMXSetLength", "Setting DMX communication length to "},
    {"SQuerySlave", "Searching for %s with address %d (hit [ESC] to cancel)..."},
    {"SNotSupported", "-- not supported by converter --"},
    {"SReserved", "Reserved!"},
    {"SBusFault", "bus fault"},
};

TEST(Reconst, LooksUpTextsByName)
{
    for (const NamedText& row : ExactTexts) {
        // Stops at a missing name, as LoadResString would answer with the name itself and hide the
        // cause.
        ASSERT_NE(FindResourceString(row.Name), nullptr) << row.Name;
        EXPECT_EQ(LoadResString(std::string_view(row.Name)), QString::fromUtf8(row.Text)) << row.Name;
    }
    EXPECT_EQ(LoadResString(SWrongConvType), LoadResString(std::string_view("SWrongConvType")));
    EXPECT_EQ(FindResourceString("SNoSuchText"), nullptr);
    // An unknown name comes back unchanged, where FindResourceString returns null.
    EXPECT_EQ(LoadResString(std::string_view("SNoSuchText")), "SNoSuchText");
}

TEST(Reconst, FormatsPlaceHoldersInOrder)
{
    EXPECT_EQ(LoadResFormat(SCantOpenPort, {"COM7"}), "Could not open COM7!");
    EXPECT_EQ(LoadResFormat(SQueryAborted, {"primary", "12"}), "Aborted search at primary address 12.");
    EXPECT_EQ(FormatText("100%% of %s", {"x"}), "100% of x");
    // A placeholder without an argument stays as it is, and so does a lone percent sign at the
    // end.
    EXPECT_EQ(FormatText("%s and %s", {"a"}), "a and %s");
    EXPECT_EQ(FormatText("ends with %", {}), "ends with %");
}

namespace {
// Stands in for a loaded translation file: it answers in upper case for the context "Reconst" and
// with a null string, Qt's sign for no translation, for others.
class UpperCaseTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return qstrcmp(context, "Reconst") == 0 ? QString::fromUtf8(source).toUpper() : QString();
    }
    // A QTranslator that has loaded nothing reports itself empty; this one does have texts to
    // give.
    bool isEmpty() const override { return false; }
};
} // namespace

TEST(Reconst, AnInstalledTranslationReplacesTheTexts)
{
    UpperCaseTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(LoadResString(SError), "ERROR");
    // The original text returns at once, so a lookup must ask Qt afresh and not keep an earlier
    // translation.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(LoadResString(SError), "Error");
}
