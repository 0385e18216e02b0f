// Import of group addresses from the project tool's CSV export: the field splitter, the file's
// encodings, the sections of small hand-made exports with their questions, the datatypes a size
// text offers, and the import of a section into the gateway.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <vector>

#include "knx/Eibconverter.h"
#include "knx/Eibimport.h"
#include "platform/Exception.h"

namespace {

// The folder macro is joined to its neighbours while compiling, so it has to expand to a string
// literal.
QString Fixture(const char* name) { return QStringLiteral(BRIMLET_FIXTURES_DIR "/eib/") + QLatin1String(name); }

// One line of the export: the used fields filled, the others empty, every field quoted.
QString ExportLine(const QString& address, const QString& name, const QString& size,
                   const QString& key = QStringLiteral("Ground floor"))
{
    // The positions below are fixed by the export's layout of 46 fields: 43 holds the address, 44
    // its name, and 45, the last one, the size text.
    QStringList fields(TEibImport::FieldCount);
    fields[3] = QStringLiteral("Villa Nord");
    fields[34] = QStringLiteral("Lighting");
    fields[38] = key;
    fields[39] = QStringLiteral("Switching");
    fields[43] = address;
    fields[44] = name;
    fields[45] = size;
    // A quote inside a quoted field is doubled, so a name such as Lamp "big" comes back whole from
    // the splitter.
    for (QString& field : fields)
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return fields.join(u',');
}

// Runs an import with scripted answers to its questions and keeps what it asked and told.
class TImportRun {
public:
    // The callbacks below capture this object's address, so an instance has to stay where it was
    // made. A copy would still write to the lists of the first one.
    explicit TImportRun(std::vector<bool> answers = {}) : Answers(std::move(answers))
    {
        Import.Prompts.Ask = [this](const QString& text) {
            Questions << text;
            // Without a scripted answer left the reply is no, but the question has been recorded
            // by then, so an unexpected one shows up when a test compares Questions.
            if (Answers.empty())
                return false;
            const bool answer = Answers.front();
            // Answers are used up from the front. A test can then check that none is left over,
            // which would mean that an expected question was never asked.
            Answers.erase(Answers.begin());
            return answer;
        };
        Import.Prompts.Refuse = [this](const QString& text) { Refusals << text; };
        Import.Prompts.Report = [this](const QString& text) { Reports << text; };
    }
    // The rows of the shown section, "line address name" joined by " | ".
    QString Section() const
    {
        QStringList rows;
        for (const TEibImportRow& row : Import.Rows)
            rows << row.Line + u' ' + row.Address + u' ' + row.Name;
        return rows.join(QStringLiteral(" | "));
    }
    // Every section of the file, ignoring each.
    QStringList Walk()
    {
        QStringList sections;
        // Each call replaces Rows with those of the next section, so they have to be put into text
        // before the call after it.
        while (Import.ReadNextSection())
            sections << Section();
        return sections;
    }

    // Declared before Import, so the gateway is destroyed after the import that was prepared with
    // it.
    TEibConverter Gateway{5};
    TEibImport Import;
    std::vector<bool> Answers;
    QStringList Questions, Refusals, Reports;
};

} // namespace

// ---- the splitter and the file ------------------------------------------------------------------

TEST(EibImport, SplitsFieldsOfALine)
{
    // In the first case the blank parts a from b, the quoted field keeps its comma and turns the
    // doubled quote into one, two commas in a row enclose an empty field, and the comma at the end
    // adds another. The literal with \x01 is split in two because the c after it would otherwise
    // be read as a further hex digit.
    const struct {
        const char* Line;
        QStringList Fields;
    } cases[] = {
        {"a b,\"c,\"\"d\",,e,", {"a", "b", "c,\"d", "", "e", ""}},
        {"", {}},
        {"  \t ", {}},
        {"a", {"a"}},
        {",", {"", ""}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},                           // only a comma at the very end adds a field
        {"a ,  b", {"a", "b"}},
        {"a\tb\x01" "c", {"a", "b", "c"}},          // control characters separate as blanks do
        {"\"x y\"", {"x y"}},
        {"\"\"", {""}},
        {"\"a\"b", {"a", "b"}},                    // text after a closing quote is a field of its own
        {"\"open, to the end", {"open, to the end"}},
        {"\"a\"\"\"", {"a\""}},
        {"x,\"\",y", {"x", "", "y"}},
        {"<b>1</b>,&amp;", {"<b>1</b>", "&amp;"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitEibExportLine(QString::fromUtf8(c.Line)), c.Fields) << c.Line;
}

TEST(EibImport, ReadsTheEncodingsOfAnExport)
{
    // The euro sign tells Windows-1252 from Latin-1: it is byte 0x80 in the former, where the
    // latter has a control character.
    const struct {
        const char* File;
        const char* SecondName;
    } cases[] = {
        {"utf16le.csv", "Flur \u2211"},
        {"utf16be.csv", "Flur \u20ac"},
        {"windows1252.csv", "Flur \u20ac"},
        {"three-lines.csv", "Kitchen wall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const QStringList lines = ReadEibExportLines(Fixture(c.File));
        // The two lines are indexed below, so a shorter result has to end the test here.
        ASSERT_GE(lines.size(), 2);
        const QStringList first = SplitEibExportLine(lines[0]);
        const QStringList second = SplitEibExportLine(lines[1]);
        ASSERT_EQ(second.size(), TEibImport::FieldCount);
        EXPECT_EQ(second[44], QString::fromUtf8(c.SecondName));
        // The three encoding samples share a first line with German letters; three-lines.csv has
        // other text there.
        if (QString(QLatin1String(c.File)) != "three-lines.csv") {
            EXPECT_EQ(first[38], QString::fromUtf8("Erdgescho\u00df"));
            EXPECT_EQ(first[44], QString::fromUtf8("K\u00fcche Decke"));
        }
    }
    // An empty file is no error: it gives no lines, while an unreadable one raises, as the next
    // test shows.
    EXPECT_TRUE(ReadEibExportLines(Fixture("empty.csv")).isEmpty());
}

TEST(EibImport, UnreadableFilesRaise)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The second name is a directory: it exists but cannot be read as a file, and it must raise
    // the same error as a missing one.
    for (const QString& name : {dir.filePath("missing.csv"), dir.path()}) {
        try {
            ReadEibExportLines(name);
            ADD_FAILURE() << name.toStdString();
        } catch (const Exception& e) {
            // The text after the line break is not compared; the name must appear with the
            // platform's own separators.
            EXPECT_TRUE(e.Message().startsWith("The file " + QDir::toNativeSeparators(name) + " cannot be read:\n"))
                << e.Message().toStdString();
        }
    }
}

// ---- sections -------------------------------------------------------------------------------------

TEST(EibImport, SectionsOfHandMadeExports)
{
    // The number in the question counts the missing addresses: between 1/1/1 and 1/1/5 these are
    // 1/1/2, 1/1/3 and 1/1/4.
    const QString fill3 = QStringLiteral("There is a gap of 3 between last row (1/1/1) and current row (1/1/5)\n\n"
                                         "Do you wish to fill the gap?\nOtherwise a new section is started!");
    const QString emptySize = QStringLiteral("Datatype of group address 2/0/2 (Dimmer hall) is empty!\n\n"
                                             "Do you wish to assign datatype \"1B\" of the previous group address?\n"
                                             "Otherwise a new section is started!");
    const struct {
        const char* File;
        std::vector<bool> Answers;
        QStringList Sections;
        QStringList Questions;
    } cases[] = {
        {"three-lines.csv", {}, {"1 1/1/1 Kitchen ceiling | 2 1/1/2 Kitchen wall | 3 1/1/3 Hall"}, {}},
        {"gap-one.csv", {}, {"1 1/1/1 Kitchen ceiling | -- 1/1/2 -- unused  -- | 2 1/1/3 Hall"}, {}},
        {"gap-three.csv",
         {true},
         {"1 1/1/1 Kitchen ceiling | -- 1/1/2 -- unused  -- | -- 1/1/3 -- unused  -- | -- 1/1/4 -- unused  -- | 2 1/1/5 Hall"},
         {fill3}},
        {"gap-three.csv", {false}, {"1 1/1/1 Kitchen ceiling", "2 1/1/5 Hall"}, {fill3}},
        {"empty-size.csv", {true}, {"1 2/0/1 Dimmer kitchen | 2 2/0/2 Dimmer hall"}, {emptySize}},
        {"empty-size.csv", {false}, {"1 2/0/1 Dimmer kitchen", "2 2/0/2 Dimmer hall"}, {emptySize}},
        {"new-key.csv", {}, {"1 1/1/1 Kitchen ceiling", "2 1/1/2 Bedroom"}, {}},
        {"descending.csv", {}, {"1 1/1/5 Five | 2 1/1/6 Six", "3 1/1/3 Three | 4 1/1/4 Four"}, {}},
        {"header-short-blank.csv",
         {},
         {"2 1/1/1 Kitchen ceiling | 3 1/1/2 Kitchen wall", "5 1/1/3 Hall", "7 1/1/4 Stairs"},
         {}},
        {"names-quotes.csv", {}, {"1 3/2/1 Lamp, \"big\" | 2 3/2/2 <b>Pump</b>"}, {}},
        {"two-sections.csv",
         {},
         {"1 1/1/1 Kitchen ceiling | 2 1/1/2 Kitchen wall", "3 5/0/10 Outside temperature | 4 5/0/11 Wind speed"},
         {}},
        {"empty.csv", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TImportRun run(c.Answers);
        run.Import.Prepare(Fixture(c.File), run.Gateway);
        EXPECT_EQ(run.Walk(), c.Sections);
        EXPECT_EQ(run.Questions, c.Questions);
        // An answer left over would mean that the file led to fewer questions than scripted.
        EXPECT_TRUE(run.Answers.empty());
    }
}

TEST(EibImport, ASectionShowsItsCaptionLabelsAndGroup)
{
    TImportRun run;
    run.Import.Prepare(Fixture("two-sections.csv"), run.Gateway);
    ASSERT_TRUE(run.Import.ReadNextSection());
    EXPECT_EQ(run.Import.Project, "Villa Nord");
    EXPECT_EQ(run.Import.GroupName, "Ground floor - Lighting / Switching");
    EXPECT_EQ(run.Import.DatatypeText, "1b");
    // The import has one section group and refills it for each section, so this reference shows
    // the second section after the next read.
    const TEibGroup& group = run.Import.SectionGroup;
    EXPECT_EQ(group.Caption, "Ground floor - Lighting / Switching");
    EXPECT_EQ(group.StartAddress, 2305);
    // The names come from the file and replace the defaults that SetCount gives.
    EXPECT_EQ(group.AddressNames, QStringList({"Kitchen ceiling", "Kitchen wall"}));
    EXPECT_TRUE(run.Import.ImportEnabled);

    ASSERT_TRUE(run.Import.ReadNextSection());
    EXPECT_EQ(run.Import.GroupName, "Weather - Sensors / Values");
    EXPECT_EQ(run.Import.DatatypeText, "2B");
    // 5/0/10 packs to 5 * 2048 + 0 * 256 + 10 = 10250.
    EXPECT_EQ(group.StartAddress, 5 * 2048 + 10);
    EXPECT_EQ(group.Count, 2);
    EXPECT_EQ(group.AddressNames, QStringList({"Outside temperature", "Wind speed"}));

    // Running past the end also empties the rows, so the last section is no longer on show.
    EXPECT_FALSE(run.Import.ReadNextSection());
    EXPECT_TRUE(run.Import.Rows.empty());
    EXPECT_TRUE(run.Reports.isEmpty());
}

TEST(EibImport, SkippedLinesAreReportedOnceWhenTheFileIsDone)
{
    TImportRun run;
    run.Import.Prepare(Fixture("header-short-blank.csv"), run.Gateway);
    ASSERT_TRUE(run.Import.ReadNextSection());
    ASSERT_TRUE(run.Import.ReadNextSection());
    ASSERT_TRUE(run.Import.ReadNextSection());
    // The third section is the last one, yet the report waits for the read that finds nothing
    // more. A user who stops earlier does not get it.
    EXPECT_TRUE(run.Reports.isEmpty());
    EXPECT_FALSE(run.Import.ReadNextSection());
    // Reading again at the end must neither fail nor repeat the report.
    EXPECT_FALSE(run.Import.ReadNextSection());
    ASSERT_EQ(run.Reports.size(), 1);
    EXPECT_EQ(run.Reports[0], "These lines of the file hold no group address and were skipped:\n\n"
                              "line 1: \"Address\" is no group address\n"
                              "line 4: 4 fields, a group address has 46\n"
                              "line 6: \"1/8/0\" is no group address");
}

// Quoted names may hold any byte, and a broken UTF-16 export half a surrogate pair; the project
// file can carry neither, so each such character becomes the mark and the report names its line.
TEST(EibImport, CharactersNoProjectFileCarriesAreMarkedAndTheirLinesReported)
{
    // U+FFFD, Unicode's replacement character, is itself allowed in XML, so a marked name can be
    // saved.
    const QString mark(QChar(0xFFFD));
    const QString head = "These lines of the file hold characters that a project file cannot keep; each was replaced by \""
                         + mark + "\":\n\n";
    const struct {
        const char* File;
        QStringList Names;
        QString Report;
    } cases[] = {
        {"control-names.csv",
         {"Kitchen" + mark + "ceiling", "Kitchen wall", "Hall" + mark + "light", "Bell" + mark},
         head + "line 1: \"Kitchen" + mark + "ceiling\"\nline 3: \"Hall" + mark + "light\"\nline 4: \"Bell" + mark + "\""},
        {"utf16-lone-surrogate.csv",
         {"Flur " + mark + " oben", "Flur unten", "Keller " + mark + "x"},
         head + "line 1: \"Flur " + mark + " oben\"\nline 3: \"Keller " + mark + "x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TImportRun run;
        run.Import.Prepare(Fixture(c.File), run.Gateway);
        ASSERT_TRUE(run.Import.ReadNextSection());
        QStringList rowNames;
        for (const TEibImportRow& row : run.Import.Rows)
            rowNames << row.Name;
        EXPECT_EQ(rowNames, c.Names);
        // ImportSection refuses a section without a checked datatype, so one is checked by hand
        // here.
        run.Import.ClickCheck(1, true);
        ASSERT_TRUE(run.Import.ImportSection());
        // The group gets the marked names, not the raw ones, so what is stored matches what the
        // rows showed.
        EXPECT_EQ(run.Gateway.Groups.Get(0)->AddressNames, c.Names);
        EXPECT_FALSE(run.Import.ReadNextSection());
        EXPECT_EQ(run.Reports, QStringList{c.Report});
    }
}

TEST(EibImport, ASectionBeyond256AddressesGoesOnInTheNext)
{
    QStringList lines;
    // The addresses run from 0 to 299 without a gap, so the limit of 256 is the one thing that can
    // end the section. Number 255 is 0/0/255 and number 256 is 0/1/0.
    for (int a = 0; a < 300; ++a)
        lines << ExportLine(TEibGroup::FormatGroupAddress(uint16_t(a)), QStringLiteral("n%1").arg(a), "2B");
    TImportRun run;
    // Set by hand before the read, to show that the failing read leaves the flag alone; the next
    // successful one turns it on.
    run.Import.ImportEnabled = false;
    run.Import.Prepare(lines, run.Gateway);
    try {
        run.Import.ReadNextSection();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Max. address count is limited to 256!");
    }
    // The grid shows the row that did not fit; the group keeps 256; the button stays as it was.
    EXPECT_EQ(run.Import.Rows.size(), 257u);
    EXPECT_EQ(run.Import.Rows.back().Address, "0/1/0");
    EXPECT_EQ(run.Import.SectionGroup.Count, 256);
    EXPECT_FALSE(run.Import.ImportEnabled);
    run.Import.ClickCheck(4, true);
    // The refused row does not spoil the section: the 256 addresses that fit can be imported after
    // the error.
    ASSERT_TRUE(run.Import.ImportSection());
    ASSERT_EQ(run.Gateway.Groups.Count(), 1);
    EXPECT_EQ(run.Gateway.Groups.Get(0)->Count, 256);
    EXPECT_EQ(run.Gateway.Groups.Get(0)->AddressNames.last(), "n255");

    ASSERT_TRUE(run.Import.ReadNextSection());
    EXPECT_EQ(run.Import.Rows.size(), 44u);
    EXPECT_EQ(run.Import.Rows.front().Line, "257");
    EXPECT_EQ(run.Import.SectionGroup.StartAddress, 256);
    EXPECT_TRUE(run.Import.ImportEnabled);
}

// ---- datatypes --------------------------------------------------------------------------------------

TEST(EibImport, SizeTextsOfferDatatypes)
{
    using Set = std::vector<int>;
    const Set all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // Both lists hold Datatype values. Item 0, the "[empty]" entry, is in none of the expected
    // sets, so a size text never offers it.
    const Set before{4, 7, 11}; // what "2B" left
    const struct {
        const char* Size;
        bool Result;
        Set Enabled;
        Set Checked;
        int Current;
    } cases[] = {
        {"1b", true, {1}, {1}, 1},
        {"6b", true, {1}, {1}, 1},
        {"1bit", true, {1}, {1}, 1},
        {"1B", true, {2, 3, 6, 12, 13}, {}, 2},
        {"2B", true, {4, 7, 11}, {}, 4},
        {"3B", true, {9, 10}, {}, 9},
        {"4B", true, {5, 8, 14}, {}, 5},
        {"0B", true, {}, {}, 4},
        {"-2B", true, {}, {}, 4},
        {"", true, all, {}, 4},
        {"1 B", false, {}, {}, 4},
        {"8b", false, {}, {}, 4},
        {"7b", false, {}, {}, 4},
        {"5B", false, {}, {}, 4},
        {"4x", false, {}, {}, 4},
        {"B", false, before, {}, 4},       // no number: the list stays as it was
        {"12", false, before, {}, 4},      // no letter after the number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        TEibImport import;
        // Each case starts from the state that "2B" leaves: 4, 7 and 11 enabled, 4 current and
        // nothing checked. That makes an untouched list differ from a cleared one.
        ASSERT_TRUE(import.OfferDatatypes("2B"));
        // The result alone does not tell what is on offer: "0B" and "-2B" are accepted but enable
        // nothing, "1 B" is refused and clears the list, and "B" is refused and leaves it. A type
        // is checked by itself where it is the only one offered, as with "1b".
        EXPECT_EQ(import.OfferDatatypes(QString::fromUtf8(c.Size)), c.Result);
        Set enabled, checked;
        for (int k = 0; k < TEibImport::DatatypeCount; ++k) {
            if (import.Items[k].Enabled)
                enabled.push_back(k);
            if (import.Items[k].Checked)
                checked.push_back(k);
        }
        EXPECT_EQ(enabled, c.Enabled);
        EXPECT_EQ(checked, c.Checked);
        EXPECT_EQ(import.CurrentItem, c.Current);
    }
}

TEST(EibImport, AtMostOneDatatypeIsChecked)
{
    // The empty size text below enables all the types from 1 to 14, so both 3 and 7 can be checked
    // in turn.
    TEibImport import;
    import.OfferDatatypes("");
    import.ClickCheck(3, true);
    import.ClickCheck(7, true);
    EXPECT_EQ(import.CurrentItem, 7);
    for (int k = 0; k < TEibImport::DatatypeCount; ++k)
        EXPECT_EQ(import.Items[k].Checked, k == 7) << k;
    import.ClickCheck(7, false);
    // Unlike a radio button, the checked type can be taken back, which leaves the section without
    // any.
    for (int k = 0; k < TEibImport::DatatypeCount; ++k)
        EXPECT_FALSE(import.Items[k].Checked) << k;
}

// ---- importing a section ----------------------------------------------------------------------------

TEST(EibImport, ImportAddsReplacesOrKeepsGroups)
{
    // The question names both groups with start and count, the old one first.
    const QString replace = QStringLiteral(
        "Group with same starting address allready exists.\nDo you wish to replace\n\n"
        "Old lights (address: 1/1/1, count: 2)\n\nwith\n\nGround floor - Lighting / Switching (address: 1/1/1, count: 3)?");
    const struct {
        const char* Name;
        bool Existing;             // a group "Old lights" at 1/1/1 with 2 addresses first
        std::vector<bool> Answers;
        int Groups;
        QStringList Questions;
        int ImportedAt;            // the group that holds the section afterwards
    } cases[] = {
        {"new", false, {}, 1, {}, 0},
        {"replaced", true, {true}, 1, {replace}, 0},
        {"added beside", true, {false}, 2, {replace}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TImportRun run(c.Answers);
        if (c.Existing) {
            TEibGroup* old = run.Gateway.Groups.AddGroup(nullptr);
            old->SetCaption("Old lights");
            // 2305 is 1/1/1, the first address of the file below. An equal start is what brings up
            // the question; the counts of 2 and 3 differ.
            old->StartAddress = 2305;
            old->Datatype = 1;
            old->SetCount(2);
        }
        run.Import.Prepare(Fixture("three-lines.csv"), run.Gateway);
        ASSERT_TRUE(run.Import.ReadNextSection());
        ASSERT_TRUE(run.Import.ImportSection());
        EXPECT_EQ(run.Questions, c.Questions);
        ASSERT_EQ(run.Gateway.Groups.Count(), c.Groups);
        // A replaced group keeps its place in the list, index 0, while one added beside the old
        // lands behind it.
        const TEibGroup& group = *run.Gateway.Groups.Get(c.ImportedAt);
        EXPECT_EQ(group.Caption, "Ground floor - Lighting / Switching");
        EXPECT_EQ(group.Datatype, 1);
        EXPECT_EQ(group.StartAddress, 2305);
        EXPECT_EQ(group.AddressNames, QStringList({"Kitchen ceiling", "Kitchen wall", "Hall"}));

        // The same section once more changes nothing and asks nothing.
        run.Questions.clear();
        ASSERT_TRUE(run.Import.ImportSection());
        EXPECT_EQ(run.Gateway.Groups.Count(), c.Groups);
        // The case with both groups is left out: the old one with the same start still stands, so
        // a question may come again, and with the script used up it is answered no.
        // Answers.front() is reached only where a group existed, which in this table means that
        // there is an answer.
        if (!c.Existing || c.Answers.front()) {
            EXPECT_TRUE(run.Questions.isEmpty());
        }
    }
}

TEST(EibImport, ImportWithoutDatatypeOrSectionChangesNothing)
{
    TImportRun run;
    run.Import.Prepare(Fixture("two-sections.csv"), run.Gateway);
    // Before the first section this returns false without a message, unlike the missing datatype
    // below, which is refused with a text.
    EXPECT_FALSE(run.Import.ImportSection()); // nothing shown yet
    EXPECT_TRUE(run.Refusals.isEmpty());
    ASSERT_TRUE(run.Import.ReadNextSection());
    ASSERT_TRUE(run.Import.ReadNextSection()); // "2B": nothing checked
    EXPECT_FALSE(run.Import.ImportSection());
    EXPECT_EQ(run.Refusals, QStringList{"Please select a datapoint type!"});
    EXPECT_EQ(run.Gateway.Groups.Count(), 0);

    // The refusal keeps the section, so a datatype can still be picked and the same section
    // imported.
    run.Import.ClickCheck(11, true);
    ASSERT_TRUE(run.Import.ImportSection());
    ASSERT_EQ(run.Gateway.Groups.Count(), 1);
    EXPECT_EQ(run.Gateway.Groups.Get(0)->Datatype, 11);

    TImportRun empty;
    empty.Import.Prepare(Fixture("empty.csv"), empty.Gateway);
    EXPECT_FALSE(empty.Import.ReadNextSection());
    EXPECT_FALSE(empty.Import.ImportSection());
    EXPECT_EQ(empty.Gateway.Groups.Count(), 0);
}

TEST(EibImport, AFullGatewayRefusesTheSection)
{
    TImportRun run;
    // The groups start at 1, away from 1/1/1 in the file. Otherwise the import would ask about
    // replacing one and would not reach the full list.
    for (int i = 0; i < TEibConverter::MaxGroups; ++i)
        run.Gateway.Groups.AddGroup(nullptr)->StartAddress = 1;
    run.Import.Prepare(Fixture("three-lines.csv"), run.Gateway);
    ASSERT_TRUE(run.Import.ReadNextSection());
    try {
        run.Import.ImportSection();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "There are no more meters allowed for this device!");
    }
    EXPECT_EQ(run.Gateway.Groups.Count(), TEibConverter::MaxGroups);
    // The error leaves the rows in place, so the user can still ignore the section or abort.
    EXPECT_EQ(run.Import.Rows.size(), 3u); // still on the section
}
