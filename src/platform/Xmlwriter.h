#pragma once

#include <QSaveFile>
#include <QString>
#include <QXmlStreamWriter>
#include <functional>
#include <memory>

#include "platform/Xmlreader.h"

// Writing XML files of our own with QXmlStreamWriter, so attributes keep the order they are
// written in (QDomDocument hashes them). No lone surrogate goes out (QXmlStreamWriter writes one
// as it stands): it becomes NonXmlMark (platform/Xmlvalues.h), and so does every other character
// that XML 1.0 cannot carry (TXmlWriter).

// The writer every element of our files is written through: QXmlStreamWriter's operations, except
// that each text (attribute value, character data, comment) goes out with NonXmlMark
// (platform/Xmlvalues.h) in place of every character that XML 1.0 cannot carry. QXmlStreamWriter
// itself would leave control characters, U+FFFE and U+FFFF out of the file: a name typed with one
// would come back shorter. Here each keeps its place and count, as in every text the program
// reads. A lone surrogate, which QXmlStreamWriter writes as it stands, becomes the mark in the
// bytes that TXmlFileWriter writes out. Texts without such characters are written as
// QXmlStreamWriter writes them, byte for byte.
class TXmlWriter {
public:
    explicit TXmlWriter(QString* target) : W(target) {}

    void setAutoFormatting(bool enable) { W.setAutoFormatting(enable); }
    void setAutoFormattingIndent(int spaces) { W.setAutoFormattingIndent(spaces); }
    void writeStartDocument() { W.writeStartDocument(); }
    void writeEndDocument() { W.writeEndDocument(); }
    void writeStartElement(const QString& name) { W.writeStartElement(name); }
    void writeEmptyElement(const QString& name) { W.writeEmptyElement(name); }
    void writeEndElement() { W.writeEndElement(); }
    void writeEntityReference(const QString& name) { W.writeEntityReference(name); }
    void writeAttribute(const QString& name, const QString& value);
    void writeCharacters(const QString& text);
    void writeTextElement(const QString& name, const QString& text);
    void writeComment(const QString& text);
    void writeCDATA(QStringView text) { W.writeCDATA(text.toString()); }
    // The token a token reader returned last (a parsed file holds no control characters).
    void writeCurrentToken(const TXmlTokenReader& reader);
    bool hasError() const { return W.hasError(); }
    // How many texts this writer has written with marks so far (lone surrogates not counted).
    qint64 MarkedTexts() const { return Marked; }

private:
    // The text as it goes out: itself, or a marked copy in `fit`.
    const QString& Fit(const QString& text, QString& fit);

    QXmlStreamWriter W;
    qint64 Marked = 0;
};

// Builds a whole document: the declaration <?xml version="1.0" encoding="UTF-16"?>, an optional
// comment, then what the caller writes through Writer() (elements indented by two blanks per
// level); CRLF line ends, UTF-16 LE with a byte order mark.
class TXmlFileWriter {
public:
    explicit TXmlFileWriter(const QString& comment = QString());
    ~TXmlFileWriter();
    TXmlFileWriter(const TXmlFileWriter&) = delete;
    TXmlFileWriter& operator=(const TXmlFileWriter&) = delete;

    TXmlWriter& Writer() { return W; }
    // The whole document's bytes (for a writer that has not begun a file).
    QByteArray ToUtf16();
    // Writes the document to the file as it is produced: the bytes go to a temporary file beside
    // the target, which replaces it only in SaveToFile, once complete; a writer dropped before
    // that leaves the old file as it was. Raises EXmlError naming the file.
    void BeginFile(const QString& path);
    // With a file begun: writes what the writer has produced so far once it holds at least
    // `atLeast` characters, or once what it holds could take the file past XmlMaxWrittenBytes
    // (the file is then refused as SaveToFile refuses it). Raises EXmlError naming the file.
    void Flush(qsizetype atLeast = 0);
    // With a file begun: refuses the file as Flush does when what was written, what the writer
    // holds and `more` characters would pass XmlMaxWrittenBytes, before they are made.
    void Room(qint64 more);
    // Text content as WriteXmlText writes it, in pieces, each written to the begun file before
    // the next is escaped: a long text never stands escaped in memory whole.
    void WriteText(QStringView text);
    // The token a token reader returned last, as TXmlWriter::writeCurrentToken writes it, except
    // that character data goes as WriteText writes it (a CDATA section as sections of a piece
    // each), and that a start tag, comment or processing instruction that would take the file
    // past XmlMaxWrittenBytes is refused before it is escaped.
    void CopyToken(const TXmlTokenReader& reader);
    // While a copy reads `reader`: what the writer holds (its text, the bytes of a part, the
    // escaped copy of a value) is charged to that read's budget, and a part that would pass it is
    // refused as one past the size limit is. nullptr ends it, before the reader goes.
    void ChargeTo(const TXmlTokenReader* reader);
    // Writes through a temporary file that replaces the target only once complete, so a failed
    // save leaves the old file as it was. Raises EXmlError naming the file, also for a document
    // past XmlMaxWrittenBytes, which the readers would refuse.
    void SaveToFile(const QString& path);
    // Writes one part of the document (an item of the file) through `write`, which is handed the
    // writer; true when the part held characters that XML 1.0 cannot carry (platform/Xmlvalues.h),
    // which went into the file as NonXmlMark. The caller says so in the log, naming the item.
    bool WritePart(const std::function<void(TXmlWriter&)>& write);

private:
    // Where the encoding of the body stands: leading line feeds are dropped, a final one added.
    struct TBodyState {
        bool Started = false;
        bool EndsWithLineFeed = true;
    };
    static void AppendHead(QByteArray& out);
    static void AppendBody(const QChar* begin, const QChar* end, TBodyState& state, QByteArray& out);
    static void AppendTail(const TBodyState& state, QByteArray& out);
    void WriteOut(const QByteArray& bytes);
    // Drops the begun file and raises.
    [[noreturn]] void Refuse(const QString& why);
    bool PastLimit(qint64 more) const;
    void Hold(qint64 more);
    // Writes the text in pieces through `write`, flushing after each.
    void WritePieces(QStringView text, void (*write)(TXmlWriter&, QStringView));
    EXmlError WriteFailure(const QString& why) const;

    QString Body;
    TXmlWriter W;
    std::unique_ptr<QSaveFile> File;
    QString FilePath;
    qint64 Written = 0;
    TBodyState State;
    QByteArray Chunk;
    const TXmlTokenReader* Reading = nullptr;
};

// What a log line says of an item (`item` names it) whose texts held characters that XML 1.0
// cannot carry, when a writer has written it.
QString NonXmlTextNote(const QString& item);

// How many characters the text takes once the writer has escaped it (as an attribute value, or
// as text content written by WriteXmlText), counted without making the escaped text.
qint64 XmlEscapedChars(QStringView text);

// Writes text content the way TXmlWriter::writeCharacters does, except that tabs, line
// feeds and carriage returns go out as character references: a reader turns a raw carriage
// return into a line feed, and the file's layout turns every raw line feed into CR LF.
void WriteXmlText(TXmlWriter& w, QStringView text);

