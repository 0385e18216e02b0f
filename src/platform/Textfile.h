#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// Line-based text files (ini files, device lists, group files): 8-bit text with CRLF line ends, as
// such files written on Windows are. Read as UTF-8 when the bytes are valid UTF-8 (a BOM is noted), otherwise as
// Windows-1252, every byte (a leading BOM too) a character; written back in the encoding they
// were read in, replaced atomically, so what was read is what is written back.

inline constexpr char EncodingUtf8[] = "UTF-8";
inline constexpr char EncodingUtf8Bom[] = "UTF-8-BOM";   // UTF-8 that began with a BOM
inline constexpr char EncodingWindows1252[] = "windows-1252";

struct TTextFileContent {
    QStringList Lines;
    QByteArray Encoding;     // one of the Encoding constants above
};

// Decodes bytes into lines (CRLF, LF or CR end a line; a last line without end counts).
TTextFileContent DecodeTextLines(const QByteArray& bytes);
// The same two steps apart: the decoded text (its encoding to *encoding when given), and the
// lines of a text as views into it, for a reader that keeps the text whole.
QString DecodeText(QByteArrayView bytes, QByteArray* encoding = nullptr);
std::vector<QStringView> TextLineViews(QStringView text);

// Reads a file. False with error set when it exists but cannot be read; a missing file gives
// true, no lines and UTF-8 (exists, when given, tells the two apart).
bool ReadTextLines(const QString& fileName, TTextFileContent& content, QString* error = nullptr,
                   bool* exists = nullptr);

// Encodes lines, each ended by CRLF. Windows-1252 falls back to UTF-8 when a line holds a
// character that code page lacks, so nothing is lost.
QByteArray EncodeTextLines(const QStringList& lines, const QByteArray& encoding);

// Replaces the file atomically (WriteFileAtomically): on failure the old file stays and error
// says why (a full disk as such).
bool WriteTextLines(const QString& fileName, const QStringList& lines, const QByteArray& encoding,
                    QString* error = nullptr);
