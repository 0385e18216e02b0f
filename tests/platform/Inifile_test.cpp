/*
 * Puts exact bytes into files in a temporary folder, loads them with TIniFile and checks what
 * lookups return, how edits change the lines in memory and which bytes UpdateFile writes. Edits
 * stay in memory until UpdateFile, so tests that compare bytes or open a second TIniFile on the
 * same path call it first. The same path is followed for line ends, repeated names, numbers,
 * dates, code pages and files that cannot be read or written. Two further tests cover splitting
 * bytes into text lines and redirecting the program folder for the length of a scope.
 */
#include "platform/Inifile.h"
#include "platform/Programfolder.h"
#include "platform/Textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison tells a
// missing file from an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opening without the Text flag keeps line ends exactly as given, and WriteOnly replaces what the
// file held. ASSERT_TRUE leaves only this helper, so after a failure the calling test is marked as
// failed but runs on. The file is closed when f goes out of scope, before the test loads it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A communication ini file as users and programs on Windows leave them: comments, blank lines,
// mixed case, blanks around "=", backslashes, ";" and "," and "%" inside values, a key before the
// first section.
const QByteArray kCommunication =
    "orphan=1\n"
    "; scan settings\n"
    "[BAUDRATE]\n"
    "BR_9600=1\n"
    "BR_19200 = 0\n"
    "\n"
    "[Project]\n"
    "LoadLastPrj=1\n"
    "PRJFILE=C:\\Users\\me\\Desktop\\plant; hall 2,3 (100%).bpj\n"
    "Quoted=\"a b\"\n"
    "Spaced Key=x\n"
    "no equals sign here\n"
    "\n"
    "[SEARCH] ; first and last address\n"
    "START=1\n"
    "END=247";

// Gives each test its own folder, which QTemporaryDir removes afterwards. Path is just a name in
// it: no file exists there until the test writes one, so a TIniFile made on it straight away
// starts empty.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Temp.isValid()); Path = Temp.filePath("TULK_COMMUNICATION.ini"); }
    QTemporaryDir Temp;
    QString Path;
};

} // namespace

TEST_F(IniFile, RoundTripKeepsEveryLineAndEndsThemWithCrLf)
{
    WriteFile(Path, kCommunication);
    TIniFile ini(Path);
    EXPECT_TRUE(ini.LoadError().isEmpty());
    ASSERT_TRUE(ini.UpdateFile());
    // The input has bare LF line ends and none after "END=247", so the expected bytes need both
    // the replacement and one more CRLF at the end.
    QByteArray expected = kCommunication;
    expected.replace("\n", "\r\n");
    expected += "\r\n";
    EXPECT_EQ(ReadAll(Path), expected);
}

TEST_F(IniFile, LooksUpCaseInsensitivelyAndReadsRawValues)
{
    WriteFile(Path, kCommunication);
    const TIniFile ini(Path);
    // Only the blanks around "=" are dropped: "BR_19200 = 0" reads as "0". Quotes, semicolons,
    // commas and percent signs inside a value belong to it and come back as they stand.
    const struct { const char* Section; const char* Key; const char* Value; } cases[] = {
        {"baudrate", "br_9600", "1"},
        {"BAUDRATE", "BR_19200", "0"},
        {"PROJECT", "loadlastprj", "1"},
        {"project", "PrjFile", "C:\\Users\\me\\Desktop\\plant; hall 2,3 (100%).bpj"},
        {"Project", "Quoted", "\"a b\""},
        {"Project", "spaced key", "x"},
        {"Search", "End", "247"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "?"), QString::fromLatin1(c.Value)) << c.Section << "/" << c.Key;
    // A line without "=" is no key and yields the default, though the round trip above keeps it in
    // the file.
    EXPECT_EQ(ini.ReadString("Project", "no equals sign here", "?"), "?");
    EXPECT_EQ(ini.ReadString("", "orphan", "?"), "?");       // keys before any section belong to none
    EXPECT_EQ(ini.ReadString("Missing", "START", "?"), "?");
    // The header "[SEARCH] ; first and last address" gives the name SEARCH; text after the bracket
    // is not part of it. Sections and Keys return names in the file's order and spelling, whatever
    // case the caller asks with.
    EXPECT_EQ(ini.Sections(), (QStringList{"BAUDRATE", "Project", "SEARCH"}));
    EXPECT_EQ(ini.Keys("project"), (QStringList{"LoadLastPrj", "PRJFILE", "Quoted", "Spaced Key"}));
    EXPECT_TRUE(ini.SectionExists("search"));
    EXPECT_TRUE(ini.ValueExists("SEARCH", "start"));
    EXPECT_FALSE(ini.ValueExists("SEARCH", "STOP"));
}

// Names are trimmed when written and when read, so every operation finds what another wrote.
TEST_F(IniFile, BlanksAroundNamesFollowOneRuleForWritingAndReading)
{
    TIniFile ini(Path);
    ASSERT_TRUE(ini.WriteString(" S", " K ", "v"));
    EXPECT_EQ(ini.ReadString(" S", " K ", "?"), "v");
    EXPECT_EQ(ini.ReadString("S", "K", "?"), "v");
    EXPECT_EQ(ini.ReadString("s ", "\tk", "?"), "v");
    EXPECT_TRUE(ini.SectionExists(" S"));
    EXPECT_TRUE(ini.ValueExists(" S ", " K"));
    EXPECT_EQ(ini.Keys(" S"), QStringList{"K"});
    ASSERT_TRUE(ini.WriteString("S", "K", "w"));
    EXPECT_EQ(ini.ReadString(" S", " K ", "?"), "w");
    // The second object below reads from disk, so the edits have to be written first. The
    // deletions after it touch only the lines held by ini.
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(Path), "[S]\r\nK=w\r\n");

    const TIniFile reread(Path);
    EXPECT_EQ(reread.ReadString(" S", " K ", "?"), "w");
    ini.DeleteKey(" S", " K");
    EXPECT_FALSE(ini.ValueExists("S", "K"));
    ini.EraseSection(" S ");
    EXPECT_FALSE(ini.SectionExists("S"));
}

TEST_F(IniFile, WritesChangeValuesInPlaceAndAddNewKeysAtTheEndOfTheirSection)
{
    WriteFile(Path, kCommunication);
    TIniFile ini(Path);
    ini.WriteString("baudrate", "br_19200", "1");             // existing: keeps spelling and place
    ini.WriteInteger("BAUDRATE", "BR_38400", 1);              // new: before the blank line
    ini.WriteString("PORTS", "COM1", "1");                    // new section at the end
    ini.WriteBool("Project", "LoadLastPrj", false);
    ini.DeleteKey("project", "quoted");
    // Removes the header together with its keys. PORTS was added after "END=247", so once SEARCH
    // is gone it follows the blank line that closed Project; a new section brings no blank line of
    // its own.
    ini.EraseSection("search");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(Path), QByteArray(
        "orphan=1\r\n"
        "; scan settings\r\n"
        "[BAUDRATE]\r\n"
        "BR_9600=1\r\n"
        "BR_19200=1\r\n"
        "BR_38400=1\r\n"
        "\r\n"
        "[Project]\r\n"
        "LoadLastPrj=0\r\n"
        "PRJFILE=C:\\Users\\me\\Desktop\\plant; hall 2,3 (100%).bpj\r\n"
        "Spaced Key=x\r\n"
        "no equals sign here\r\n"
        "\r\n"
        "[PORTS]\r\n"
        "COM1=1\r\n"));
    const TIniFile again(Path);
    EXPECT_EQ(again.Sections(), (QStringList{"BAUDRATE", "Project", "PORTS"}));
    EXPECT_EQ(again.Keys("BAUDRATE"), (QStringList{"BR_9600", "BR_19200", "BR_38400"}));
}

// A key that comes twice, in any case, is the first one for every operation; the later ones stay
// in the file untouched and become the first when that one is deleted.
TEST_F(IniFile, TheFirstOfKeysSpeltInDifferentCaseIsTheKey)
{
    // Two sections differ only in case, and the first of them holds the same key twice, so both
    // kinds of repetition are covered. The key in Other shows that equal key names in different
    // sections stay apart.
    WriteFile(Path, "[Ports]\r\nCom3=a\r\nCOM3=b\r\n[ports]\r\ncom3=c\r\nCOM4=d\r\n[Other]\r\ncOm3=e\r\n");
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("PORTS", "com3", "?"), "a");
    EXPECT_EQ(ini.ReadString("ports", "COM4", "?"), "?") << "a repeated section is not read";
    EXPECT_EQ(ini.ReadString("other", "COM3", "?"), "e");
    EXPECT_EQ(ini.Keys("ports"), QStringList{"Com3"});
    EXPECT_EQ(ini.Sections(), (QStringList{"Ports", "Other"}));

    // Changes the line "Com3=a" only. "COM3=b" stays behind it, which the read after the first
    // deletion shows.
    ASSERT_TRUE(ini.WriteString("PORTS", "COM3", "x"));
    EXPECT_EQ(ini.ReadString("Ports", "Com3", "?"), "x");
    ini.DeleteKey("ports", "cOm3");
    EXPECT_EQ(ini.ReadString("Ports", "com3", "?"), "b");
    EXPECT_EQ(ini.Keys("Ports"), QStringList{"COM3"});
    ini.DeleteKey("ports", "com3");
    EXPECT_FALSE(ini.ValueExists("Ports", "COM3"));
    ASSERT_TRUE(ini.WriteString("ports", "com3", "y"));   // new again: in the first section
    ASSERT_TRUE(ini.UpdateFile());
    // Both keys of the first section are gone and the new one stands under its header, while the
    // repeated section still has its two lines as they were loaded.
    EXPECT_EQ(ReadAll(Path), QByteArray("[Ports]\r\ncom3=y\r\n[ports]\r\ncom3=c\r\nCOM4=d\r\n[Other]\r\ncOm3=e\r\n"));

    // Names fold as Qt's case-blind comparison does: letter by letter, "ß" is not "SS".
    WriteFile(Path, QString::fromUtf8("[Ärger]\r\nÖl=1\r\nStraße=2\r\n").toUtf8());
    const TIniFile folded(Path);
    EXPECT_EQ(folded.ReadString(QString::fromUtf8("äRGER"), QString::fromUtf8("öL"), "?"), "1");
    EXPECT_EQ(folded.ReadString(QString::fromUtf8("ärger"), QString::fromUtf8("STRAßE"), "?"), "2");
    EXPECT_EQ(folded.ReadString(QString::fromUtf8("ärger"), "STRASSE", "?"), "?");
}

// Every edit leaves each key found where it now is: a series of edits, each followed by what every
// key then reads and the file's lines.
TEST_F(IniFile, LookupsFollowEveryEdit)
{
    WriteFile(Path, "[A]\r\nk1=1\r\n; note\r\nk2=2\r\n\r\n\r\n[B]\r\nk1=b1\r\n");
    TIniFile ini(Path);
    // Without a read before the first edit, a lookup that remembers old line positions could go
    // unnoticed in the steps below.
    ASSERT_EQ(ini.ReadString("A", "k2", "?"), "2");   // looked up before the edits
    // The steps run in order on one object, so each starts from the lines the previous one left.
    // The first puts K3 after "k2=2" and ahead of the two blank lines, which stay at the section's
    // end. No step calls UpdateFile, so Reload brings back the text written at the start.
    const struct TStep {
        std::function<void(TIniFile&)> Edit;
        // Holds just the four values, parted by blanks, with "?" for a key that is not found: "? 2
        // 3 b1" means that A/k1 is gone and the others still read.
        const char* Reads;   // "section/key=value" for A/k1, A/k2, A/k3, B/k1
        QStringList Lines;
    } steps[] = {
        {[](TIniFile& f) { f.WriteString("a", "K3", "3"); }, "1 2 3 b1",
         {"[A]", "k1=1", "; note", "k2=2", "K3=3", "", "", "[B]", "k1=b1"}},
        {[](TIniFile& f) { f.DeleteKey("A", "K1"); }, "? 2 3 b1",
         {"[A]", "; note", "k2=2", "K3=3", "", "", "[B]", "k1=b1"}},
        {[](TIniFile& f) { f.WriteString("A", "k1", "new"); }, "new 2 3 b1",
         {"[A]", "; note", "k2=2", "K3=3", "k1=new", "", "", "[B]", "k1=b1"}},
        {[](TIniFile& f) { f.WriteString("A", "k2", "two"); }, "new two 3 b1",
         {"[A]", "; note", "k2=two", "K3=3", "k1=new", "", "", "[B]", "k1=b1"}},
        {[](TIniFile& f) { f.EraseSection("a"); }, "? ? ? b1", {"[B]", "k1=b1"}},
        {[](TIniFile& f) { f.WriteString("A", "k3", "x"); }, "? ? x b1", {"[B]", "k1=b1", "[A]", "k3=x"}},
        {[](TIniFile& f) { f.Reload(); }, "1 2 ? b1",
         {"[A]", "k1=1", "; note", "k2=2", "", "", "[B]", "k1=b1"}},
        {[](TIniFile& f) { f.Clear(); f.WriteString("B", "K1", "c"); }, "? ? ? c", {"[B]", "K1=c"}},
    };
    int n = 0;
    for (const TStep& step : steps) {
        SCOPED_TRACE(++n);
        step.Edit(ini);
        const QString reads = QStringList{ini.ReadString("A", "k1", "?"), ini.ReadString("A", "k2", "?"),
                                          ini.ReadString("A", "k3", "?"), ini.ReadString("B", "k1", "?")}
                                  .join(' ');
        EXPECT_EQ(reads, QString::fromLatin1(step.Reads));
        // The lookups alone could agree while the lines are in the wrong place, so the whole text
        // is compared after each step too.
        EXPECT_EQ(ini.ToLines(), step.Lines);
    }
}

TEST_F(IniFile, DaliGroupFileFromScratch)
{
    TIniFile ini(Temp.filePath("groups.ini"));
    for (int i = 0; i < 3; ++i)
        ini.WriteInteger("TULK", QStringLiteral("DESIREDGROUP%1").arg(i), i * 5);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(Temp.filePath("groups.ini")),
              QByteArray("[TULK]\r\nDESIREDGROUP0=0\r\nDESIREDGROUP1=5\r\nDESIREDGROUP2=10\r\n"));
    // Hidden files are listed as well, so this also proves that saving leaves no helper file
    // beside the ini file.
    EXPECT_EQ(QDir(Temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"groups.ini"});
}

TEST_F(IniFile, LineBreaksAndSeparatorsCannotInjectEntries)
{
    TIniFile ini(Path);
    // A value with line breaks is accepted, but each CRLF becomes one blank, so "[SEARCH]" and
    // "START=5" stay inside the value and never start lines of their own.
    EXPECT_TRUE(ini.WriteString("PROJECT", "PRJFILE", "a.bpj\r\n[SEARCH]\r\nSTART=5"));
    // Names are refused rather than altered: "=" or a line break in a key, "]" in a section, or an
    // empty name makes WriteString return false. The Sections and Keys checks below show that a
    // refused call adds nothing.
    EXPECT_FALSE(ini.WriteString("PROJECT", "A=B", "1"));
    EXPECT_FALSE(ini.WriteString("PROJECT", "", "1"));
    EXPECT_FALSE(ini.WriteString("PROJECT", "x\ny", "1"));
    EXPECT_FALSE(ini.WriteString("A]B", "k", "1"));
    EXPECT_FALSE(ini.WriteString("", "k", "1"));
    ASSERT_TRUE(ini.UpdateFile());
    const TIniFile again(Path);
    EXPECT_EQ(again.Sections(), QStringList{"PROJECT"});
    EXPECT_EQ(again.ReadString("PROJECT", "PRJFILE"), "a.bpj [SEARCH] START=5");
    EXPECT_EQ(again.Keys("PROJECT"), QStringList{"PRJFILE"});
}

TEST_F(IniFile, NumbersBooleansAndFloats)
{
    WriteFile(Path, "[N]\nA=12\nB= -5 \nC=0x1F\nD=$10\nE=abc\nF=\nG=99999999999\nH=1.5\nI=2\nJ=yes\nK=-0x10\nL=--3\n");
    const TIniFile ini(Path);
    // The default passed is 7, so a 7 here means that the text was not accepted: no digits (E),
    // empty (F), too large for a 32-bit int (G), a fraction (H), two signs (L) or no such key.
    // Both 0x and $ mark hexadecimal, so 0x1F is 16 + 15 = 31 and $10 is 16, and a minus may stand
    // before the prefix.
    const struct { const char* Key; int Value; } ints[] = {
        {"A", 12}, {"B", -5}, {"C", 31}, {"D", 16}, {"E", 7}, {"F", 7}, {"G", 7}, {"H", 7},
        {"K", -16}, {"L", 7}, {"Missing", 7},
    };
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger("n", c.Key, 7), c.Value) << c.Key;
    // Numbers other than 0 count as true, here 12 and 2. "yes" is not read as a boolean, so the
    // caller's default comes back; asking for J with both defaults shows that.
    EXPECT_TRUE(ini.ReadBool("N", "A", false));
    EXPECT_TRUE(ini.ReadBool("N", "I", false));
    EXPECT_FALSE(ini.ReadBool("N", "J", false));
    EXPECT_TRUE(ini.ReadBool("N", "J", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "H", 0), 1.5);
}

TEST_F(IniFile, FloatsUseAPointWhateverTheLocale)
{
    // A default-constructed QLocale takes the current default, so this keeps it for the end of the
    // test. The default holds for the whole process and would otherwise reach later tests. The
    // checks in between are EXPECT, not ASSERT, so a failing one does not skip the restoring.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TIniFile ini(Path);
    ini.WriteFloat("F", "Factor", 1234.5);
    // German formatting would give a decimal comma; the file has to read the same under each
    // locale.
    EXPECT_EQ(ini.ReadString("F", "Factor"), "1234.5");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "Factor", 0), 1234.5);
    QLocale::setDefault(previous);
}

TEST_F(IniFile, DateTimes)
{
    WriteFile(Path, "[D]\nGerman=07.03.2026 14:05:09\nShort=07.03.2026\nBad=soon\nZero=0\n");
    TIniFile ini(Path);
    // In the dotted form the day comes first, so 07.03.2026 is 7 March. A date without a time
    // means midnight, and text that is no date, "0" included, gives an invalid QDateTime.
    EXPECT_EQ(ini.ReadDateTime("D", "German"), QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)));
    EXPECT_EQ(ini.ReadDateTime("D", "Short"), QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    EXPECT_FALSE(ini.ReadDateTime("D", "Bad").isValid());
    EXPECT_FALSE(ini.ReadDateTime("D", "Zero").isValid());
    const QDateTime local(QDate(2026, 3, 7), QTime(14, 5, 9));
    ini.WriteDateTime("D", "Local", local);
    // Writing uses the ISO form with the year first, while reading takes both this and the dotted
    // form.
    EXPECT_EQ(ini.ReadString("D", "Local"), "2026-03-07T14:05:09");
    EXPECT_EQ(ini.ReadDateTime("D", "Local"), local);
}

TEST_F(IniFile, Windows1252FilesAreReadAndWrittenBackInTheirCodePage)
{
    // In Windows-1252 these bytes are ü, € and ß. FC never occurs in valid UTF-8, so the file
    // cannot be taken for that encoding.
    const QByteArray ansi = "[TULK]\r\nName=M\xFCller \x80 Stra\xDF" "e\r\n";
    WriteFile(Path, ansi);
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("tulk", "name"), QString::fromUtf8("Müller € Straße"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(Path), ansi);

    // A character the code page lacks turns the file into UTF-8 rather than losing it.
    ini.WriteString("TULK", "Greek", QString::fromUtf8("Ω"));
    ASSERT_TRUE(ini.UpdateFile());
    // The whole file changes its encoding, not just the new line: ü goes from the single byte FC
    // to C3 BC and € from 80 to E2 82 AC. No BOM is added.
    EXPECT_EQ(ReadAll(Path), QByteArray("[TULK]\r\nName=M\xC3\xBCller \xE2\x82\xAC Stra\xC3\x9F" "e\r\nGreek=\xCE\xA9\r\n"));
    EXPECT_EQ(TIniFile(Path).ReadString("TULK", "Greek"), QString::fromUtf8("Ω"));
}

TEST_F(IniFile, Utf8FilesKeepTheirEncodingAndBom)
{
    const QByteArray utf8 = "\xEF\xBB\xBF[TULK]\r\nName=M\xC3\xBCller\r\n";
    WriteFile(Path, utf8);
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("TULK", "Name"), QString::fromUtf8("Müller"));
    // The BOM is not part of the first line; otherwise "[TULK]" would not begin with its bracket
    // and no section would be found. It is still written back.
    EXPECT_EQ(ini.Sections(), QStringList{"TULK"});
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(Path), utf8);
}

// Bytes that begin like UTF-8 with a BOM but are not UTF-8: every byte is a character of the
// code page, the BOM's too, and the file goes back unchanged.
TEST_F(IniFile, ABomBeforeWindowsTextIsReadAndWrittenAsText)
{
    const QByteArray bytes = "\xEF\xBB\xBF[TULK]\r\nName=M\xFCller\r\n";
    WriteFile(Path, bytes);
    TIniFile ini(Path);
    // The three characters before "[" keep the first line from being a header, so the Name line
    // belongs to no section either.
    EXPECT_EQ(ini.Sections(), QStringList());
    EXPECT_EQ(ini.ToLines().first(), QString::fromUtf8("ï»¿[TULK]"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(Path), bytes);
    EXPECT_EQ(TIniFile(Path).Sections(), QStringList());
}

TEST_F(IniFile, MissingUnreadableAndUnwritableFiles)
{
    TIniFile missing(Temp.filePath("none.ini"));
    // A file that does not exist is no load error: the object starts empty, which lets other tests
    // build a file from nothing.
    EXPECT_TRUE(missing.LoadError().isEmpty());
    EXPECT_TRUE(missing.Sections().isEmpty());

    // A folder under the ini file's name does exist but cannot be read as a file, so unlike the
    // missing file it sets LoadError.
    QDir().mkpath(Temp.filePath("folder.ini"));
    TIniFile folder(Temp.filePath("folder.ini"));
    EXPECT_FALSE(folder.LoadError().isEmpty());
    EXPECT_TRUE(folder.Sections().isEmpty());

    // Neither loading nor WriteString needs the folder to exist. The failure shows in UpdateFile,
    // which returns false, fills the error text and does not create the missing folders.
    TIniFile nowhere(Temp.filePath("no/such/folder/x.ini"));
    nowhere.WriteString("A", "B", "C");
    QString error;
    EXPECT_FALSE(nowhere.UpdateFile(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(Temp.filePath("no/such/folder/x.ini")));
}

TEST(TextFile, DecodesLineEndsOfEveryKind)
{
    // A line end closes a line and does not open another: "a\r\n" is one line, "\r\n" is one empty
    // line and no bytes give no lines. CRLF counts as a single end, a lone CR or LF as one each.
    const struct { QByteArray Bytes; QStringList Lines; } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"\r\n", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeTextLines(c.Bytes).Lines, c.Lines) << c.Bytes.toStdString();
    // Plain ASCII counts as UTF-8. A lone E4 would begin a longer UTF-8 sequence that never
    // follows, so the bytes are read as Windows-1252.
    EXPECT_EQ(DecodeTextLines("abc").Encoding, QByteArray(EncodingUtf8));
    EXPECT_EQ(DecodeTextLines("\xE4").Encoding, QByteArray(EncodingWindows1252));
    EXPECT_EQ(EncodeTextLines({"a", "b"}, EncodingUtf8), QByteArray("a\r\nb\r\n"));
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessTestsPointItElsewhere)
{
    // Without a redirection the answers come from the running executable, so the names below hold
    // only while the test program is called test_platform.
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(ProgramBaseName(), "test_platform");
    EXPECT_TRUE(UserDataFolder().endsWith("/test_platform"));
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    {
        // The redirection lasts as long as this object, which is why it has a block of its own;
        // the check after the block sees the real folder again.
        TScopedProgramFolders folders(temp.path(), temp.filePath("user"), "Brimlet2020");
        EXPECT_EQ(ProgramFolder(), temp.path());
        EXPECT_EQ(ProgramBaseName(), "Brimlet2020");
        // The redirected folder can be written to, so the writable folder is the program folder
        // itself. A folder that does not exist counts as not writable.
        EXPECT_EQ(WritableProgramFolder(), temp.path());
        EXPECT_TRUE(IsFolderWritable(temp.path()));
        EXPECT_FALSE(IsFolderWritable(temp.filePath("missing")));
        EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());   // probe removed
    }
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
}
