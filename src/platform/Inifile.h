#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A Windows-style ini file held in memory: read whole on construction, changed in memory,
// written back by UpdateFile. Unlike QSettings it keeps the file as the user wrote it: lines,
// comments, blank lines and the order of sections and keys stay; only changed values are
// rewritten and new keys go to the end of their section. Sections and keys are found
// case-insensitively and without surrounding blanks, by every operation; values are raw text
// (trimmed, no unescaping, no quote handling).
// Files are read as UTF-8, or as Windows-1252 when they are not valid UTF-8, and written back
// in the encoding they were read in (new files: UTF-8), with CRLF line ends.
class TIniFile {
public:
    // Reads fileName; a missing or unreadable file gives an empty store (see LoadError()).
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FileName_; }
    void SetFileName(const QString& fileName) { FileName_ = fileName; }
    // Drops the memory and reads the file again; false (with an empty store) when it exists but
    // cannot be read.
    bool Reload();
    const QString& LoadError() const { return LoadError_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Values cannot hold line breaks: they are stored as blanks. Section names with "]" or a
    // line break, and keys that are empty or hold "=" or a line break, are refused (false).
    bool WriteString(const QString& section, const QString& key, const QString& value);

    // Decimal, or hexadecimal with "0x" or "$"; the default when missing or not a number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool WriteInteger(const QString& section, const QString& key, int value);
    // A number other than 0 is true; the default when missing or not a number. Written "1"/"0".
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool WriteBool(const QString& section, const QString& key, bool value);
    // "." decimal separator whatever the locale.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    bool WriteFloat(const QString& section, const QString& key, double value);
    // Written as ISO 8601 ("2026-03-07T14:05:09"); read as ISO 8601, "dd.MM.yyyy HH:mm:ss",
    // "dd.MM.yyyy HH:mm", "dd.MM.yyyy" or the locale's short form. The default when none fits.
    QDateTime ReadDateTime(const QString& section, const QString& key, const QDateTime& defaultValue = {}) const;
    bool WriteDateTime(const QString& section, const QString& key, const QDateTime& value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // In file order, as spelt in the file; each in one pass over the file or the section.
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;     // first of duplicates only
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    void Clear();

    // The file's text as UpdateFile writes it (lines joined by CRLF, last line ended too).
    QStringList ToLines() const;
    // Writes the file atomically (temporary file, then rename); on failure the old file stays
    // and error, when given, says why.
    bool UpdateFile(QString* error = nullptr) const;

private:
    struct TLine {
        QString Raw;         // the line as read or last written
        QString Key;         // empty for comments, blank and other non-entry lines
        QString Value;
    };
    struct TSection {
        QString Name;        // empty for the lines before the first section header
        bool HasHeader = false;
        QString HeaderRaw;   // the header line as read
        QList<TLine> Lines;
        // The line of each key's first entry, by its folded name; kept with every edit, so
        // that a lookup costs the same however long the section is.
        QHash<QString, qsizetype> KeyLines;
    };

    void Parse(const QStringList& lines);
    static void IndexKeys(TSection& section);
    void IndexSections();
    TSection* FindSection(const QString& section);
    const TSection* FindSection(const QString& section) const;
    const TLine* FindEntry(const QString& section, const QString& key) const;

    QString FileName_;
    QString LoadError_;
    QByteArray Encoding_;    // "UTF-8", "UTF-8-BOM" or "windows-1252"
    QList<TSection> Sections_;
    QHash<QString, qsizetype> SectionIndex_;   // the first section with a header, by folded name
};
