#pragma once

// Import of EIB group addresses from the CSV export of the KNX project tool ("Import from ETS3").
// The export has one group address per line, its columns taken by fixed position. The import
// walks the file section by section: a section is a run of lines with the same key (field 38)
// and the same size text (field 45) whose addresses ascend one by one; the user picks a datatype
// for it and imports it as one group of the gateway, or ignores it.
//
// This is the dialog's logic without widgets: the dialog shows the state kept here (labels, the
// address rows, the datatype items, the Import button) and asks the questions through Prompts.

#include "knx/Eibconverter.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Splits a line into its fields: blanks and control characters outside quotes separate fields as
// commas do, a quoted field runs to its closing quote ("" inside stands for one), and a comma at
// the very end of the line adds an empty field.
QStringList SplitEibExportLine(const QString& line);
// The same into views of the line, without a copy: only a quoted field that holds "" is written
// out, into `unescaped`, which the call gives room for the whole line so that no view moves.
// Both stay valid while the line and `unescaped` are left as they are.
void SplitEibExportLine(QStringView line, std::vector<QStringView>& fields, std::vector<char16_t>& unescaped);

// The text of an export file. A byte-order mark decides the encoding (UTF-8, UTF-16 LE or BE);
// without one the text is UTF-8 when it is valid UTF-8, else Windows-1252. Raises when the file
// cannot be read.
QString ReadEibExportText(const QString& fileName);
// Its lines.
QStringList ReadEibExportLines(const QString& fileName);

// One row of the section's address grid.
struct TEibImportRow {
    QString Line;     // the 1-based line number in the file, "--" for a filled gap
    QString Address;  // main/middle/sub
    QString Name;     // field 44, "-- unused  --" for a filled gap
};

// One item of the datatype check list (item k is datatype k).
struct TEibDatatypeItem {
    bool Enabled = true;
    bool Checked = false;
};

// How the import talks to the user.
struct TEibImportPrompts {
    // A Yes/No question; true for Yes.
    std::function<bool(const QString& text)> Ask;
    // A refusal shown as an error (no datatype chosen).
    std::function<void(const QString& text)> Refuse;
    // Once the file is read to its end: the lines that were left out, by number and reason, and
    // the lines whose texts had to change.
    std::function<void(const QString& text)> Report;
};

class TEibImport {
public:
    static constexpr int DatatypeCount = 15;
    // Fields a line must have: up to the size text, field 45.
    static constexpr int FieldCount = 46;

    TEibImportPrompts Prompts;

    // Loads the file's lines for the converter; raises when the file cannot be read.
    void Prepare(const QString& fileName, TEibConverter& converter);
    void Prepare(const QStringList& lines, TEibConverter& converter);
    // Reads and shows the next section; false when no line is left. Raises "Max. address count
    // is limited to 256!" when a section outgrows a group: the rows read so far stay, and the
    // line that did not fit begins the next section.
    bool ReadNextSection();
    // A row of the section: a line of the file (used) or a filled gap.
    void AddAddressRow(uint16_t address, bool used);
    // Enables and checks the datatypes that fit the size text; whether the section can be
    // imported.
    bool OfferDatatypes(const QString& size);
    // The section as a group of the converter; an existing group with the same start replaces
    // its content when the user agrees. False when no datatype is checked or no section is shown.
    // A full converter raises.
    bool ImportSection();
    // The user checked or unchecked an item: it becomes the current one, and at most one stays
    // checked.
    void ClickCheck(int index, bool checked);
    // The dialog closed: the file's lines and what was left out of them are dropped.
    void Clear();

    // What the dialog shows.
    QString Project;        // field 3 of the section's first line
    QString GroupName;      // the section's caption
    QString DatatypeText;   // the size text of the section's first line
    std::vector<TEibImportRow> Rows;
    std::array<TEibDatatypeItem, DatatypeCount> Items{};
    int CurrentItem = -1;
    bool ImportEnabled = true;
    // True once a section is shown (an empty file shows none).
    bool SectionShown = false;
    // The section as the group it becomes; never in a list, no node.
    TEibGroup SectionGroup;
    // The lines left out so far ("line 3: ...").
    QStringList Skipped;
    // The lines whose texts held characters that no project file can carry, each replaced by
    // NonXmlMark (platform/Xmlvalues.h): "line 3: " and the first such text, quoted.
    QStringList Changed;

private:
    // Splits line LineIndex into Fields (once: the line that ends a section begins the next one);
    // the reason when it cannot be part of a section.
    QString ReadLine(uint16_t& address);
    bool IsBlank(int index) const;
    void SkipBlankLines();
    void Load(QString text);
    void Start(TEibConverter& converter);
    QString Field(int index) const { return Fields.at(size_t(index)).toString(); }
    // A field that becomes a name, a caption or a label, fit for the project file; a line whose
    // text had to change is noted in Changed.
    QString TextOf(int index);
    void ReportLines();

    TEibConverter* Converter = nullptr;
    // The file's text, whole, and its lines and the current line's fields as views into it.
    QString Text;
    std::vector<QStringView> Lines;
    std::vector<QStringView> Fields;
    std::vector<char16_t> Unescaped;
    // The size text the user gave a line without one: that line's size field views it.
    QString AssignedSize;
    int FieldsOfLine = -1;  // the line that Fields holds, -1: none
    int LineIndex = 0;
    int ReportedLines = 0;  // Skipped and Changed lines that the report has named
    int LastChangedLine = 0;  // the 1-based line that Changed names last, 0: none
};
