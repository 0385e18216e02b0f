/*
 * Turns an ini file's lines into sections of raw text with parsed keys and values, and back into
 * lines. Reload reads the file and Parse fills the sections; two indexes then map folded names to
 * list positions. The typed readers go through ReadString and FindEntry, and the typed writers end
 * in WriteString, which changes raw line, value and index together. Because the indexes hold plain
 * positions, an edit that shifts lines or sections must renew them before the next lookup. Edits
 * stay in memory until UpdateFile.
 */
#include "platform/Inifile.h"

#include "platform/Textfile.h"

#include <QLocale>

#include <limits>

namespace {

// Section and key names are trimmed when a file is read and when a value is written, so a
// name asked for is trimmed as well: " S" finds what was written under " S". Two names are the
// same when their folded forms are: Qt's case-blind comparison folds character by character
// the same way.
QString NameKey(const QString& name) { return QStringView(name).trimmed().toString().toCaseFolded(); }

bool HasLineBreak(const QString& s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

QString OneLine(QString value)
{
    // The pair goes first, so "a\r\nb" becomes "a b" with one blank and not two. The final trim
    // makes the stored value equal to what a reload would parse.
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value.trimmed();
}

bool IsBlank(const QString& line) { return line.trimmed().isEmpty(); }

} // namespace

TIniFile::TIniFile(const QString& fileName) : FileName_(fileName), Encoding_(EncodingUtf8)
{
    Reload();
}

bool TIniFile::Reload()
{
    Sections_.clear();
    SectionIndex_.clear();
    LoadError_.clear();
    TTextFileContent content;
    const bool ok = ReadTextLines(FileName_, content, &LoadError_);
    Encoding_ = content.Encoding;
    Parse(content.Lines);
    return ok;
}

// Expects Sections_ to be empty, as Reload leaves it. The headerless section then sits at index 0,
// and Sections_.last() exists from the first line on.
void TIniFile::Parse(const QStringList& lines)
{
    Sections_.append(TSection{});   // lines before the first header
    for (const QString& raw : lines) {
        const QString t = raw.trimmed();
        // "[name]", possibly followed by a comment, as Windows reads it.
        const qsizetype close = t.startsWith(u'[') ? t.indexOf(u']') : -1;
        // "[Main] ; x" gives the name "Main" and keeps the whole line for writing back. A "["
        // without "]" gives -1, and the line is handled like any other.
        if (close > 0) {
            TSection section;
            section.Name = t.mid(1, close - 1).trimmed();
            section.HasHeader = true;
            section.HeaderRaw = raw;
            Sections_.append(section);
            continue;
        }
        TLine line{raw, {}, {}};
        const qsizetype eq = t.indexOf(u'=');
        // The first "=" splits, so "a = b=c" gives key "a" and value "b=c". With "=" at position 0
        // there is no key, and the line is kept as raw text only.
        if (!t.startsWith(u';') && eq > 0) {
            line.Key = t.left(eq).trimmed();
            line.Value = t.mid(eq + 1).trimmed();
        }
        Sections_.last().Lines.append(line);
    }
    for (TSection& section : Sections_)
        IndexKeys(section);
    IndexSections();
}

void TIniFile::IndexKeys(TSection& section)
{
    section.KeyLines.clear();
    // Backwards, so that the first of a key's entries is the one that stays.
    for (qsizetype i = section.Lines.size() - 1; i >= 0; --i) {
        const QString& key = section.Lines.at(i).Key;
        if (!key.isEmpty())
            section.KeyLines.insert(NameKey(key), i);
    }
}

void TIniFile::IndexSections()
{
    SectionIndex_.clear();
    // Backwards as in IndexKeys, since insert replaces: of two sections "[A]" the earlier is the
    // one found. The later one is still written by ToLines.
    for (qsizetype i = Sections_.size() - 1; i >= 0; --i) {
        if (Sections_.at(i).HasHeader)
            SectionIndex_.insert(NameKey(Sections_.at(i).Name), i);
    }
}

// The pointer leads into Sections_ and is good only until that list changes.
TIniFile::TSection* TIniFile::FindSection(const QString& section)
{
    const auto at = SectionIndex_.constFind(NameKey(section));
    return at == SectionIndex_.cend() ? nullptr : &Sections_[*at];
}

const TIniFile::TSection* TIniFile::FindSection(const QString& section) const
{
    return const_cast<TIniFile*>(this)->FindSection(section);
}

const TIniFile::TLine* TIniFile::FindEntry(const QString& section, const QString& key) const
{
    const TSection* s = FindSection(section);
    if (!s)
        return nullptr;
    const auto at = s->KeyLines.constFind(NameKey(key));
    return at == s->KeyLines.cend() ? nullptr : &s->Lines.at(*at);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TLine* line = FindEntry(section, key);
    return line ? line->Value : defaultValue;
}

// Checks both names before touching anything, so a refusal leaves the store as it was. Then it
// finds or appends the section, and replaces the key's first entry or inserts a new line.
bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    // A "]" would end the header early at the next read: "[a]b]" comes back as "a".
    if (sectionName.isEmpty() || sectionName.contains(u']') || HasLineBreak(sectionName))
        return false;
    // These keys would not read back as written: "a=b" becomes key "a", ";a" a comment, and "[a"
    // may become a header.
    if (keyName.isEmpty() || keyName.contains(u'=') || keyName.startsWith(u';')
        || keyName.startsWith(u'[') || HasLineBreak(keyName))
        return false;
    const QString text = OneLine(value);

    TSection* s = FindSection(sectionName);
    if (!s) {
        TSection added;
        added.Name = sectionName;
        added.HasHeader = true;
        added.HeaderRaw = u'[' + sectionName + u']';
        Sections_.append(added);
        SectionIndex_.insert(NameKey(sectionName), Sections_.size() - 1);
        // Taken after the append, which may move the sections in memory.
        s = &Sections_.last();
    }
    const QString name = NameKey(keyName);
    if (const auto found = s->KeyLines.constFind(name); found != s->KeyLines.cend()) {
        TLine& line = s->Lines[*found];
        line.Value = text;
        // Blanks around "=" are not kept: writing 9 over "Speed = 5" gives "Speed=9".
        line.Raw = line.Key + u'=' + text;   // the key keeps the spelling of the file
        return true;
    }
    // A new key follows the section's last non-blank line, so blank lines that separate it from
    // the next section stay where they are. Only blank lines move, and they hold no key.
    qsizetype at = s->Lines.size();
    // With the lines "a=1", "b=2" and "", the loop stops at 2: the new entry takes index 2 and the
    // blank line moves to 3, so the positions in KeyLines stay right.
    while (at > 0 && IsBlank(s->Lines.at(at - 1).Raw))
        --at;
    s->Lines.insert(at, TLine{keyName + u'=' + text, keyName, text});
    s->KeyLines.insert(name, at);
    return true;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    QString s = ReadString(section, key).trimmed();
    if (s.isEmpty())
        return defaultValue;
    bool negative = false;
    // The sign comes off before the prefix is looked for, so "-0x10" gives -16.
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    // toLongLong accepts a sign of its own; without this check "--5" would read as 5.
    if (s.isEmpty() || s.startsWith(u'-') || s.startsWith(u'+'))
        return defaultValue;
    bool ok = false;
    const qlonglong magnitude = s.toLongLong(&ok, base);
    if (!ok)
        return defaultValue;
    // The wide type holds 2147483648, so "-2147483648" still gives the smallest int. "0xFFFFFFFF"
    // is 4294967295, outside the range, and gives the default.
    const qlonglong v = negative ? -magnitude : magnitude;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return defaultValue;
    return int(v);
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default passes through as 1 or 0, so the text "yes" returns it, while "-2" is true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(ReadString(section, key).trimmed(), &ok);
    return ok ? v : defaultValue;
}

bool TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    // The shortest digits that read back as the same double: 0.1 is written "0.1".
    return WriteString(section, key, c.toString(value, 'g', QLocale::FloatingPointShortest));
}

QDateTime TIniFile::ReadDateTime(const QString& section, const QString& key, const QDateTime& defaultValue) const
{
    const QString s = ReadString(section, key).trimmed();
    if (s.isEmpty())
        return defaultValue;
    QDateTime v = QDateTime::fromString(s, Qt::ISODate);
    if (v.isValid())
        return v;
    // Tried before the locale's form, so a text that fits one of these does not depend on the
    // user's settings. "07.03.2026" gives midnight on 7 March.
    static const char* const kForms[] = {"yyyy-MM-dd HH:mm:ss", "dd.MM.yyyy HH:mm:ss",
                                         "dd.MM.yyyy HH:mm", "dd.MM.yyyy"};
    for (const char* form : kForms) {
        v = QDateTime::fromString(s, QLatin1String(form));
        if (v.isValid())
            return v;
    }
    v = QLocale().toDateTime(s, QLocale::ShortFormat);
    return v.isValid() ? v : defaultValue;
}

bool TIniFile::WriteDateTime(const QString& section, const QString& key, const QDateTime& value)
{
    // An invalid time is stored as "0", which fits neither ISO 8601 nor the fixed forms of
    // ReadDateTime. Milliseconds are dropped.
    return WriteString(section, key, value.isValid() ? value.toString(Qt::ISODate) : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindEntry(section, key) != nullptr;
}

QStringList TIniFile::Sections() const
{
    QStringList names;
    for (qsizetype i = 0; i < Sections_.size(); ++i) {
        const TSection& s = Sections_.at(i);
        // Only the section the index points to is listed, which leaves out later duplicates.
        if (s.HasHeader && SectionIndex_.value(NameKey(s.Name), -1) == i)
            names.append(s.Name);
    }
    return names;
}

QStringList TIniFile::Keys(const QString& section) const
{
    QStringList keys;
    if (const TSection* s = FindSection(section)) {
        for (qsizetype i = 0; i < s->Lines.size(); ++i) {
            const QString& key = s->Lines.at(i).Key;
            if (!key.isEmpty() && s->KeyLines.value(NameKey(key), -1) == i)
                keys.append(key);
        }
    }
    return keys;
}

void TIniFile::EraseSection(const QString& section)
{
    const QString name = NameKey(section);
    // Removes every section of that name, as a remaining duplicate would otherwise come into view.
    // The headerless lines stay, even for an empty name.
    const auto erased = Sections_.removeIf([&name](const TSection& s) { return s.HasHeader && NameKey(s.Name) == name; });
    if (erased > 0)
        IndexSections();
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    TSection* s = FindSection(section);
    // A missing section and a missing key both end as -1.
    const qsizetype at = s ? s->KeyLines.value(NameKey(key), -1) : -1;
    if (at < 0)
        return;
    s->Lines.removeAt(at);
    // The lines behind it move up, and a later entry of the same key becomes its first.
    IndexKeys(*s);
}

void TIniFile::Clear()
{
    Sections_.clear();
    SectionIndex_.clear();
    // Lookups aside, the store again looks as Parse starts it, with the headerless section at
    // index 0. File name and encoding are kept for UpdateFile.
    Sections_.append(TSection{});
}

QStringList TIniFile::ToLines() const
{
    QStringList lines;
    for (const TSection& s : Sections_) {
        if (s.HasHeader)
            lines.append(s.HeaderRaw);
        for (const TLine& line : s.Lines)
            lines.append(line.Raw);
    }
    return lines;
}

bool TIniFile::UpdateFile(QString* error) const
{
    return WriteTextLines(FileName_, ToLines(), Encoding_, error);
}
