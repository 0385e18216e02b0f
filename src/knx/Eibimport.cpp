/*
 * Turns a text export of group addresses into groups of a TEibConverter. Prepare takes the text,
 * cuts it into lines and resets the state. ReadNextSection then gathers the next run of matching
 * lines into SectionGroup and Rows and offers the datatypes that fit its size text; ClickCheck
 * picks one, and ImportSection replaces a group of the converter or appends a copy. Lines and
 * Fields are views into buffers the import keeps, so the text must outlive them. LineIndex is the
 * one cursor: a line that ends a section stays there to begin the next. Questions and messages go
 * through Prompts, whose callbacks may be unset.
 */
#include "knx/Eibimport.h"

#include "platform/Exception.h"
#include "platform/Textfile.h"
#include "platform/Xmlvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

// Columns of the export.
constexpr int ProjectField = 3;
constexpr int MiddleCaptionField = 34;
// Successive lines with the same text here can share a section; a different text starts a new one.
constexpr int KeyField = 38;
constexpr int LastCaptionField = 39;
constexpr int AddressField = 43;
constexpr int NameField = 44;
// Compared as text between lines to hold a section together, and parsed only once the section is
// complete.
constexpr int SizeField = 45;

// What a size text offers: for N and the letter after it, the datatypes enabled, the one checked
// and the one made current (-1: none).
struct TSizeOffer {
    // Both bounds are inclusive.
    int MinN;
    int MaxN;
    char Letter;
    // Positions in Items, which are also row indexes of TEibGroup::Datatypes(): ImportSection
    // stores the checked position as the group's Datatype.
    std::array<int8_t, 5> Enabled; // -1 ends the list
    int8_t Checked;
    int8_t Current;
};

// No two rows match the same number and letter, so their order does not matter. "4B" finds the row
// that enables 5, 8 and 14 and makes 5 current without checking it, so the user still has to
// choose; "1b" checks 1 at once. "7b" and "5B" find no row.
constexpr TSizeOffer SizeOffers[] = {
    {INT32_MIN, 6, 'b', {1, -1, -1, -1, -1}, 1, 1},
    {1, 1, 'B', {2, 3, 6, 12, 13}, -1, 2},
    {2, 2, 'B', {4, 7, 11, -1, -1}, -1, 4},
    {3, 3, 'B', {9, 10, -1, -1, -1}, -1, 9},
    {4, 4, 'B', {5, 8, 14, -1, -1}, -1, 5},
    {INT32_MIN, 0, 'B', {-1, -1, -1, -1, -1}, -1, -1},
};

// The letter is case-sensitive: 'b' and 'B' lead to different rows. Returns null when no row fits.
const TSizeOffer* FindSizeOffer(long long n, QChar letter)
{
    const auto it = std::ranges::find_if(SizeOffers, [&](const TSizeOffer& row) {
        return letter == QLatin1Char(row.Letter) && n >= row.MinN && n <= row.MaxN;
    });
    return it == std::end(SizeOffers) ? nullptr : &*it;
}

// A decimal integer (blanks and a sign may lead) and the character right after it, as a
// scanf("%d%c") reads them. A number too long for the range reads as a large one.
bool ReadSizeText(const QString& size, long long& n, QChar& letter)
{
    qsizetype i = 0;
    while (i < size.size() && size.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < size.size() && (size.at(i) == u'+' || size.at(i) == u'-')) {
        negative = size.at(i) == u'-';
        ++i;
    }
    const qsizetype digits = i;
    long long value = 0;
    while (i < size.size() && size.at(i) >= u'0' && size.at(i) <= u'9') {
        // The cap keeps value * 10 within long long however many digits follow. Capped numbers,
        // 2^40 or its negative, lie outside the bounds of every row, INT32_MIN included, so they
        // get no offer.
        value = std::min(value * 10 + (size.at(i).unicode() - u'0'), 1LL << 40);
        ++i;
    }
    // At least one digit and one character after it are required: "4B" gives 4 and 'B', while "4"
    // and "B" fail and leave n and letter untouched.
    if (i == digits || i >= size.size())
        return false;
    n = negative ? -value : value;
    letter = size.at(i);
    return true;
}

const QString& UnusedName()
{
    static const QString name = QStringLiteral("-- unused  --");
    return name;
}

constexpr int ReportShown = 20; // lines named in each part of the report

} // namespace

// ---- the file -------------------------------------------------------------------------------

void SplitEibExportLine(QStringView line, std::vector<QStringView>& fields, std::vector<char16_t>& unescaped)
{
    fields.clear();
    unescaped.clear();
    // The fields with doubled quotes are views into this buffer, so it must not reallocate while
    // they are added. Each character of the line is copied at most once, so the line's length is
    // always enough room. The caller has to keep both the line and this buffer as long as it uses
    // the fields.
    unescaped.reserve(size_t(line.size()));
    const char16_t* const text = line.utf16();
    const qsizetype n = line.size();
    const auto blank = [text](qsizetype at) { return text[at] >= 1 && text[at] <= 32; };
    qsizetype p = 0;
    while (p < n && blank(p))
        ++p;
    while (p < n) {
        if (text[p] == u'"') {
            // A quoted field; an unclosed one runs to the end of the line. Without "" inside it
            // is a view of the line; with one it is written out once.
            const qsizetype start = ++p;
            qsizetype end = n;
            bool doubled = false;
            while (p < n) {
                if (text[p] == u'"') {
                    // A doubled quote stands for one quote character and does not close the field.
                    if (p + 1 < n && text[p + 1] == u'"') {
                        doubled = true;
                        p += 2;
                        continue;
                    }
                    end = p++;
                    break;
                }
                ++p;
            }
            if (!doubled) {
                fields.emplace_back(text + start, end - start);
            } else {
                const size_t from = unescaped.size();
                // Copies the first quote of each pair and steps over the second: a""b becomes a"b.
                for (qsizetype i = start; i < end; ++i) {
                    unescaped.push_back(text[i]);
                    if (text[i] == u'"')
                        ++i;
                }
                fields.emplace_back(unescaped.data() + from, qsizetype(unescaped.size() - from));
            }
        } else {
            const qsizetype start = p;
            // A blank ends an unquoted field just as a comma does, so a b,c gives three fields. A
            // comma right at the start gives an empty field, which is how a,,b keeps its three.
            while (p < n && !blank(p) && text[p] != u',')
                ++p;
            fields.emplace_back(text + start, p - start);
        }
        while (p < n && blank(p))
            ++p;
        if (p < n && text[p] == u',') {
            // The outer loop stops at the end of the line, so the empty field after a final comma
            // is added here: "a," gives two fields.
            if (p + 1 == n)
                fields.emplace_back();
            ++p;
            while (p < n && blank(p))
                ++p;
        }
    }
}

// Returns copies, since the views may point into the local buffer, which goes when this function
// returns.
QStringList SplitEibExportLine(const QString& line)
{
    std::vector<QStringView> views;
    std::vector<char16_t> unescaped;
    SplitEibExportLine(line, views, unescaped);
    QStringList fields;
    fields.reserve(qsizetype(views.size()));
    for (const QStringView field : views)
        fields << field.toString();
    return fields;
}

// Gives the whole text or raises an Exception naming the file and the reason. A UTF-16 mark
// decides the decoding first; a file without one goes to DecodeText, less its UTF-8 mark if it has
// one.
QString ReadEibExportText(const QString& fileName)
{
    const auto fail = [&](const QString& why) {
        throw Exception(QStringLiteral("The file %1 cannot be read:\n%2").arg(QDir::toNativeSeparators(fileName), why));
    };
    if (QFileInfo(fileName).isDir())
        fail(QStringLiteral("It is a folder."));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    const QByteArray read = file.readAll();
    // readAll() cannot report a failure itself; without this check a read broken off midway would
    // pass for a shorter file.
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
    const QByteArrayView bytes = read;

    struct TUtf16Mark {
        const char* Bom;
        QStringConverter::Encoding Encoding;
    };
    static constexpr TUtf16Mark utf16Marks[] = {
        {"\xFF\xFE", QStringConverter::Utf16LE},
        {"\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const TUtf16Mark& mark : utf16Marks) {
        if (!bytes.startsWith(mark.Bom))
            continue;
        // Stateless makes an incomplete unit at the end, such as an odd last byte, an error
        // instead of something held back for a next call.
        QStringDecoder decoder(mark.Encoding, QStringDecoder::Flag::Stateless);
        // decode() does its work only when its result is turned into a QString, so the text has to
        // be stored before hasError() is asked.
        QString text = decoder.decode(bytes.sliced(2));
        if (decoder.hasError())
            fail(QStringLiteral("It is no valid UTF-16 text."));
        return text;
    }
    // A UTF-8 mark says UTF-8; what follows it that is not is read as the code page, without it.
    return DecodeText(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes);
}

QStringList ReadEibExportLines(const QString& fileName)
{
    const QString text = ReadEibExportText(fileName);
    QStringList lines;
    for (const QStringView line : TextLineViews(text))
        lines << line.toString();
    return lines;
}

// ---- the import -------------------------------------------------------------------------------

void TEibImport::Prepare(const QString& fileName, TEibConverter& converter)
{
    Load(ReadEibExportText(fileName));
    Start(converter);
}

void TEibImport::Prepare(const QStringList& lines, TEibConverter& converter)
{
    // The lines one after the other in one text, each line a view of its part.
    QString text;
    text.reserve(std::accumulate(lines.begin(), lines.end(), qsizetype(0),
                                 [](qsizetype n, const QString& line) { return n + line.size(); }));
    for (const QString& line : lines)
        text += line;
    // The text moves into the member before any view is taken, so that the views point at the
    // buffer that stays. No separators are needed, since each view carries its own length.
    Text = std::move(text);
    Lines.clear();
    Lines.reserve(size_t(lines.size()));
    qsizetype at = 0;
    for (const QString& line : lines) {
        Lines.emplace_back(Text.constData() + at, line.size());
        at += line.size();
    }
    Start(converter);
}

void TEibImport::Load(QString text)
{
    Text = std::move(text);
    // The views must be made from the member, not from the parameter, whose content has been moved
    // away.
    Lines = TextLineViews(Text);
}

void TEibImport::Start(TEibConverter& converter)
{
    Fields.clear();
    // -1 matches no line index, so the first ReadLine splits its line instead of trusting fields
    // left from an earlier text.
    FieldsOfLine = -1;
    LineIndex = 0;
    // Only the address is kept: the converter must live until Clear or the next Prepare.
    Converter = &converter;
    Rows.clear();
    // Keeps ImportSection from importing a section of the previous file before ReadNextSection has
    // found one in this file.
    SectionShown = false;
    Skipped.clear();
    Changed.clear();
    ReportedLines = 0;
    // Reported line numbers begin at 1, so 0 stands for no line yet.
    LastChangedLine = 0;
}

void TEibImport::Clear()
{
    // The views go before the text they point into. With no lines left, ReadNextSection returns
    // false, and with no converter ImportSection does too.
    Lines.clear();
    Fields.clear();
    FieldsOfLine = -1;
    Text.clear();
    Converter = nullptr;
    Skipped.clear();
    Changed.clear();
    ReportedLines = 0;
    LastChangedLine = 0;
}

bool TEibImport::IsBlank(int index) const
{
    // An empty line counts as blank, as all_of holds for an empty range.
    return std::ranges::all_of(Lines[size_t(index)], [](QChar c) { return c.unicode() <= 32; });
}

void TEibImport::SkipBlankLines()
{
    while (LineIndex < int(Lines.size()) && IsBlank(LineIndex))
        ++LineIndex;
}

// Returns an empty string for a usable line and otherwise the reason it is not, worded for the
// report. The address is written only on success.
QString TEibImport::ReadLine(uint16_t& address)
{
    // The line that ended one section is read again as the start of the next; the remembered index
    // spares splitting it twice.
    if (FieldsOfLine != LineIndex) {
        SplitEibExportLine(Lines[size_t(LineIndex)], Fields, Unescaped);
        FieldsOfLine = LineIndex;
    }
    const int number = LineIndex + 1;
    if (Fields.size() < size_t(FieldCount))
        return QStringLiteral("line %1: %2 fields, a group address has %3").arg(number).arg(Fields.size()).arg(FieldCount);
    try {
        address = TEibGroup::ParseGroupAddress(Fields[AddressField]);
    } catch (const Exception&) {
        return QStringLiteral("line %1: \"%2\" is no group address").arg(number).arg(Fields[AddressField]);
    }
    return QString();
}

bool TEibImport::ReadNextSection()
{
    Rows.clear();
    uint16_t start = 0;
    // Lines that can begin no section (a header line, a short line, a foreign address) are left
    // out and named once the file is done.
    for (;;) {
        SkipBlankLines();
        if (LineIndex >= int(Lines.size())) {
            ReportLines();
            return false;
        }
        const QString reason = ReadLine(start);
        if (reason.isEmpty())
            break;
        Skipped << reason;
        ++LineIndex;
    }
    // Copies, because Fields is filled anew for each line that follows, while these two are
    // compared with all of them.
    const QString size = Field(SizeField);
    const QString key = Field(KeyField);

    // Drops the names of the previous section, so that AddAddressRow appends from index 0, the
    // name of the new start address.
    SectionGroup.SetCount(0);
    SectionGroup.StartAddress = start;
    SectionGroup.SetCaption(TextOf(KeyField) + QStringLiteral(" - ") + TextOf(MiddleCaptionField) + QStringLiteral(" / ")
                            + TextOf(LastCaptionField));
    Project = TextOf(ProjectField);
    GroupName = SectionGroup.Caption;
    DatatypeText = size;
    SectionShown = true;
    AddAddressRow(start, true);
    uint16_t last = start;

    // Extends the section while key and size stay the same and the addresses ascend. Every break
    // leaves LineIndex on the line that did not fit, so the next call starts with it.
    for (;;) {
        ++LineIndex;
        SkipBlankLines();
        if (LineIndex >= int(Lines.size()))
            break;
        uint16_t a = 0;
        // A line that cannot be part of a section ends this one; the next reading leaves it out.
        if (!ReadLine(a).isEmpty())
            break;
        if (Fields[KeyField] != key)
            break;
        if (Fields[SizeField].isEmpty() && !size.isEmpty()) {
            const QString question = QStringLiteral("Datatype of group address ") + Field(AddressField)
                                     + QStringLiteral(" (") + Field(NameField) + QStringLiteral(") is empty!\n\n")
                                     + QStringLiteral("Do you wish to assign datatype \"") + size
                                     + QStringLiteral("\" of the previous group address?\n")
                                     + QStringLiteral("Otherwise a new section is started!");
            // Without an Ask callback the answer is no, here and for the gap below.
            if (!Prompts.Ask || !Prompts.Ask(question))
                break;
            // The line's fields now hold a view of this section's size text, kept as long as they
            // are: read again, should it begin the next section, the line is split anew.
            AssignedSize = size;
            Fields[SizeField] = AssignedSize;
            FieldsOfLine = -1;
        }
        if (Fields[SizeField] != size)
            break;
        // Names are kept by position from the start address: an address that does not ascend
        // would put every later name on the wrong address, so it begins a section of its own.
        if (a <= last)
            break;
        if (a != last + 1) {
            // After 1/0/5, the address 1/0/7 leaves a gap of 1, which is filled without asking;
            // 1/0/9 leaves a gap of 3, so the user decides.
            const int gap = a - last - 1;
            if (gap >= 2) {
                const QString question =
                    QStringLiteral("There is a gap of %1 between last row (%2) and current row (%3)\n\n")
                        .arg(gap)
                        .arg(TEibGroup::FormatGroupAddress(last), TEibGroup::FormatGroupAddress(a))
                    + QStringLiteral("Do you wish to fill the gap?\nOtherwise a new section is started!");
                if (!Prompts.Ask || !Prompts.Ask(question))
                    break;
            }
            // Fillers keep the names in step with the addresses: name k has to belong to
            // StartAddress + k.
            for (int x = last + 1; x < a; ++x)
                AddAddressRow(uint16_t(x), false);
        }
        AddAddressRow(a, true);
        last = a;
    }
    ImportEnabled = OfferDatatypes(size);
    return true;
}

QString TEibImport::TextOf(int index)
{
    QString text = Field(index);
    // An export may quote any byte into a name, and the project file has no room for some.
    if (ReplaceNonXmlCharacters(text) && LastChangedLine != LineIndex + 1) {
        LastChangedLine = LineIndex + 1;
        Changed << QStringLiteral("line %1: \"%2\"").arg(QString::number(LastChangedLine), text);
    }
    return text;
}

void TEibImport::ReportLines()
{
    // Both lists only grow after Start, so an unchanged total means there is nothing new, and
    // calling ReadNextSection again at the end of the file does not repeat the message.
    if (int(Skipped.size() + Changed.size()) <= ReportedLines || !Prompts.Report)
        return;
    const auto listed = [](const QString& head, const QStringList& lines) {
        QString text = head + QStringLiteral("\n\n") + QStringList(lines.mid(0, ReportShown)).join(u'\n');
        if (lines.size() > ReportShown)
            text += QStringLiteral("\n... and %1 more.").arg(lines.size() - ReportShown);
        return text;
    };
    QStringList parts;
    if (!Skipped.isEmpty())
        parts << listed(QStringLiteral("These lines of the file hold no group address and were skipped:"), Skipped);
    if (!Changed.isEmpty())
        parts << listed(QStringLiteral("These lines of the file hold characters that a project file cannot keep; "
                                       "each was replaced by \"%1\":")
                            .arg(QChar(NonXmlMark)),
                        Changed);
    ReportedLines = int(Skipped.size() + Changed.size());
    Prompts.Report(parts.join(QStringLiteral("\n\n")));
}

void TEibImport::AddAddressRow(uint16_t address, bool used)
{
    // For a used address LineIndex and Fields must still be at its line, since number and name
    // come from there; a filler takes nothing from the line.
    TEibImportRow row = used ? TEibImportRow{QString::number(LineIndex + 1), TEibGroup::FormatGroupAddress(address),
                                             Fields.size() > size_t(NameField) ? TextOf(NameField) : QString()}
                             : TEibImportRow{QStringLiteral("--"), TEibGroup::FormatGroupAddress(address), UnusedName()};
    Rows.push_back(row);
    // The row shows even when the group cannot take it: the grid tells where the section broke.
    SectionGroup.AddAddress(row.Name);
}

// The result becomes ImportEnabled. An empty size text allows every datatype but 0, "[empty]", and
// checks none.
bool TEibImport::OfferDatatypes(const QString& size)
{
    if (size.isEmpty()) {
        for (int k = 0; k < DatatypeCount; ++k)
            Items[k] = {k != 0, false};
        return true;
    }
    long long n = 0;
    QChar letter;
    if (!ReadSizeText(size, n, letter))
        return false;
    // Clears the previous section's choice before the new offer is entered, so a size without a
    // matching row ends with nothing enabled or checked.
    for (TEibDatatypeItem& item : Items)
        item = {false, false};
    const TSizeOffer* offer = FindSizeOffer(n, letter);
    if (!offer)
        return false;
    for (int8_t k : offer->Enabled)
        if (k >= 0)
            Items[k].Enabled = true;
    if (offer->Checked >= 0)
        Items[offer->Checked].Checked = true;
    if (offer->Current >= 0)
        CurrentItem = offer->Current;
    return true;
}

// Keeps at most one item checked. Unchecking the current one leaves none, and ImportSection then
// asks for a selection.
void TEibImport::ClickCheck(int index, bool checked)
{
    if (index < 0 || index >= DatatypeCount)
        return;
    CurrentItem = index;
    Items[index].Checked = checked;
    for (int k = 0; k < DatatypeCount; ++k)
        if (k != index)
            Items[k].Checked = false;
}

// True means the section is dealt with, also when nothing had to change; false means no section,
// no converter or no datatype checked.
bool TEibImport::ImportSection()
{
    if (!SectionShown || !Converter)
        return false;
    const auto checked = std::ranges::find_if(Items, [](const TEibDatatypeItem& item) { return item.Checked; });
    if (checked == Items.end()) {
        if (Prompts.Refuse)
            Prompts.Refuse(QStringLiteral("Please select a datapoint type!"));
        return false;
    }
    SectionGroup.Datatype = uint8_t(checked - Items.begin());
    for (int i = 0; i < Converter->Groups.Count(); ++i) {
        TEibGroup& group = *Converter->Groups.Get(i);
        if (group.StartAddress != SectionGroup.StartAddress)
            continue;
        // Start, count and datatype decide whether the group is already there; caption and names
        // are not compared.
        if (group.Count == SectionGroup.Count && group.Datatype == SectionGroup.Datatype)
            return true;
        const QString question =
            QStringLiteral("Group with same starting address allready exists.\nDo you wish to replace\n\n") + group.Caption
            + QStringLiteral(" (address: %1, count: %2)\n").arg(TEibGroup::FormatGroupAddress(group.StartAddress)).arg(group.Count)
            + QStringLiteral("\nwith\n\n") + SectionGroup.Caption
            + QStringLiteral(" (address: %1, count: %2)?")
                  .arg(TEibGroup::FormatGroupAddress(SectionGroup.StartAddress))
                  .arg(SectionGroup.Count);
        if (Prompts.Ask && Prompts.Ask(question)) {
            // Assign leaves the group's place in the list, its node and its offsets alone; the
            // offsets follow with the next RecalcOffsets.
            group.Assign(SectionGroup);
            return true;
        }
    }
    // Also reached when the user declines every replacement, so the list can then hold several
    // groups with the same start address. A full list raises instead of adding.
    Converter->Groups.AddCopy(Converter->GetTreeNode(), SectionGroup);
    return true;
}
