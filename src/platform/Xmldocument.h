#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QAnyStringView>
#include <QString>
#include <QXmlStreamWriter>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Exception.h"

// XML files of our own (the project file, the meter library): written with QXmlStreamWriter, so
// attributes keep the order they are written in (QDomDocument hashes them), and read with expat
// into element views of our own, refusing document type declarations (no entity of any kind is
// expanded), deep nesting, oversized files and anything not well-formed. Reading costs the same
// per byte whatever the shape of the file: an element of thousands of attributes reads as fast as
// thousands of small elements (Qt's stream reader compares each attribute's name with every
// earlier one of its element). Neither side lets a lone surrogate through (an older writer left
// them in UTF-16 files, and QXmlStreamWriter writes one as it stands): it becomes NonXmlMark
// (platform/Xmlvalues.h), and so does every other character that XML 1.0 cannot carry on its way
// out (TXmlWriter).

// A malformed document or attribute. The text says what and where ("line 3, column 7: ...",
// "element "meter" (line 12): attribute "caption" is missing").
class EXmlError : public Exception {
public:
    using Exception::Exception;
};

constexpr qint64 XmlMaxFileBytes = 128 * 1024 * 1024;
constexpr int XmlMaxDepth = 64;

class TXmlTokenReader;
class TXmlPullParser;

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
    // `atLeast` characters. Raises EXmlError naming the file.
    void Flush(qsizetype atLeast = 0);
    // Writes through a temporary file that replaces the target only once complete, so a failed
    // save leaves the old file as it was. Raises EXmlError naming the file.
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
    EXmlError WriteFailure(const QString& why) const;

    QString Body;
    TXmlWriter W;
    std::unique_ptr<QSaveFile> File;
    QString FilePath;
    qint64 Written = 0;
    TBodyState State;
    QByteArray Chunk;
};

// What a log line says of an item (`item` names it) whose texts held characters that XML 1.0
// cannot carry, when a writer has written it.
QString NonXmlTextNote(const QString& item);

// Writes text content the way TXmlWriter::writeCharacters does, except that tabs, line
// feeds and carriage returns go out as character references: a reader turns a raw carriage
// return into a line feed, and the file's layout turns every raw line feed into CR LF.
void WriteXmlText(TXmlWriter& w, QStringView text);

// Opens a file of at most maxBytes bytes for reading; raises EXmlError without the file name.
std::unique_ptr<QFile> OpenXmlFile(const QString& path, qint64 maxBytes = XmlMaxFileBytes);
// Reads a file of at most maxBytes bytes; raises EXmlError without the file name.
QByteArray ReadXmlFileBytes(const QString& path, qint64 maxBytes = XmlMaxFileBytes);

class TXmlTree;

// A read-only view of one node of a parsed element: an element (tag name, attributes in the
// order of the file, child nodes, line and column of its start tag) or a text inside one. Text
// that is only white space is layout, and not kept, where it stands beside other content; as
// all an element holds (a name of blanks) it is kept. The view is valid while the reader or document that
// produced it keeps that element; a default view is null.
class TXmlElement {
public:
    TXmlElement() = default;

    bool isNull() const { return !Tree; }
    bool isElement() const;
    bool isText() const;
    // The tag name of an element; empty for a text.
    QStringView tagName() const;
    qint64 lineNumber() const;
    qint64 columnNumber() const;
    // Whether errors about this element name its line (XmlWhere): those of a whole parsed
    // document do; the caller of a child reader names the line of each child itself.
    bool errorsNameLine() const;

    int attributeCount() const;
    QStringView attributeName(int index) const;
    QStringView attributeValue(int index) const;
    bool hasAttribute(QAnyStringView name) const;
    std::optional<QStringView> findAttribute(QAnyStringView name) const;
    QString attribute(QAnyStringView name, const QString& fallback = QString()) const;

    // Child elements (of the given name, any name when it is empty) and child nodes of any kind.
    TXmlElement firstChildElement(QAnyStringView name = {}) const;
    TXmlElement nextSiblingElement(QAnyStringView name = {}) const;
    TXmlElement firstChild() const;
    TXmlElement nextSibling() const;
    int childNodeCount() const;
    // A text's content; for an element, the texts inside it at any depth, joined.
    QString text() const;

private:
    friend class TXmlTree;
    TXmlElement(const TXmlTree* tree, int index) : Tree(tree), Index(index) {}

    const TXmlTree* Tree = nullptr;
    int Index = -1;
};

// Storage of the parsed nodes of one element and everything inside it, in document order;
// attributes and characters lie in flat arrays. Clearing keeps the capacity, so a reader that
// fills it element after element stops allocating once it has grown to the largest element.
class TXmlTree {
public:
    explicit TXmlTree(bool errorsNameLines = false) : ErrorsNameLines(errorsNameLines) {}
    void Clear();
    // In place of what the tree held: the start tag the parser has just returned, alone.
    TXmlElement ReadStartTag(const TXmlPullParser& parser);
    // In place of what the tree held: the element whose start tag the parser has just returned,
    // with everything inside it, up to and including its end tag. Raises EXmlError for what the
    // parser refuses or finds malformed.
    TXmlElement ReadElement(TXmlPullParser& parser);

private:
    friend class TXmlElement;
    struct TNode {
        qsizetype Chars = 0; // the tag name of an element, the content of a text
        qsizetype CharCount = 0;
        int FirstAttribute = 0;
        int AttributeCount = 0;
        int FirstChild = -1;
        int NextSibling = -1;
        int End = 0; // one past the last node inside this one
        bool IsText = false;
        qint64 Line = 0;
        qint64 Column = 0;
        // Attribute lookups: where the next one tries first (readers ask in file order, a name at a
        // time, often twice), and the element's name index in Slots once a lookup has missed
        // there (-1 before).
        mutable int Cursor = 0;
        mutable int SlotsAt = -1;
    };
    struct TAttribute {
        qsizetype Name = 0;
        qsizetype NameCount = 0;
        qsizetype Value = 0;
        qsizetype ValueCount = 0;
    };

    qsizetype AddChars(QStringView text);
    QStringView Chars(qsizetype at, qsizetype count) const { return QStringView(Text.data() + at, count); }
    int AddNode(int parent, int& lastChild, TNode node);
    int AddStartTag(const TXmlPullParser& parser, int parent, int& lastChild);
    TXmlElement Element(int index) const { return TXmlElement(this, index); }
    // The index of the element's attribute of that name, or -1; same cost per lookup however
    // many attributes the element has.
    int FindAttribute(int node, QAnyStringView name) const;
    void BuildSlots(const TNode& node) const;

    bool ErrorsNameLines = false;
    std::vector<TNode> Nodes;
    std::vector<TAttribute> Attributes;
    std::vector<char16_t> Text;
    // Per element that has been searched by name: an open-addressed table of its attribute
    // numbers, a power of two long, -1 where free.
    mutable std::vector<int> Slots;
    // Per open element while reading: the node, its last child so far and, while its children
    // so far are only blank texts, the first of them (-1 otherwise).
    struct TOpen {
        int Node = -1;
        int LastChild = -1;
        int FirstBlank = -1;
    };
    void AddText(const TXmlPullParser& parser);
    void DropLeadingBlanks(TOpen& open);
    std::vector<TOpen> Open;
};

// A whole parsed document: its root element with everything inside it (the storage goes with
// this object).
class TXmlDocument : public TXmlElement {
public:
    TXmlDocument(std::unique_ptr<TXmlTree> tree, TXmlElement root);
    TXmlDocument(TXmlDocument&&) = default;
    TXmlDocument& operator=(TXmlDocument&&) = default;
    const TXmlElement& documentElement() const { return *this; }

private:
    std::unique_ptr<TXmlTree> Storage;
};

// Parses a whole document with the checks below (no document type declaration, no entity,
// nesting limit, well-formed). Raises EXmlError ("line 3, column 7: ...").
TXmlDocument ParseXml(const QByteArray& bytes);

// Reads a document one child of the root at a time, so that a large file never stands in memory
// as a whole: each child is read into the same storage, which the next one replaces. Same
// checks as ParseXml.
class TXmlChildReader {
public:
    explicit TXmlChildReader(QByteArray bytes);
    // Reads straight from an open file (OpenXmlFile), block by block, so the file's bytes never
    // stand in memory as a whole either; a file that grows past maxBytes while it is read is
    // refused like a large one.
    explicit TXmlChildReader(std::unique_ptr<QFile> file, qint64 maxBytes = XmlMaxFileBytes);
    ~TXmlChildReader();
    TXmlChildReader(const TXmlChildReader&) = delete;
    TXmlChildReader& operator=(const TXmlChildReader&) = delete;

    // The root element with its attributes and no children. Raises EXmlError.
    TXmlElement ReadRoot();
    // The next child element of the root with everything inside it, or a null element after the
    // root's end tag (the rest of the document has then been checked too). The element returned
    // before is gone. Raises EXmlError.
    TXmlElement NextChild();
    // Line and column of the element that NextChild returned last.
    qint64 ChildLine() const { return Line; }
    qint64 ChildColumn() const { return Column; }

private:
    std::unique_ptr<TXmlPullParser> Parser;
    std::unique_ptr<QIODevice> Source; // the file the parser reads, if it reads one
    TXmlTree RootTree;
    TXmlTree ChildTree;
    qint64 Line = 0;
    qint64 Column = 0;
    bool RootDone = false;
};

// What a token reader returns.
enum class TXmlToken { StartElement, EndElement, Characters, Comment, ProcessingInstruction, EndDocument };

// Reads a document token by token straight from an open file (OpenXmlFile), with the checks of
// ParseXml: for a copy that streams, so that a large file is read once and never stands in
// memory as a whole. The texts of a token stay valid until the next call of Next.
class TXmlTokenReader {
public:
    explicit TXmlTokenReader(std::unique_ptr<QFile> file, qint64 maxBytes = XmlMaxFileBytes);
    ~TXmlTokenReader();
    TXmlTokenReader(const TXmlTokenReader&) = delete;
    TXmlTokenReader& operator=(const TXmlTokenReader&) = delete;

    // The next token, EndDocument after the last. Raises EXmlError ("line 3, column 7: ...") for
    // a document type declaration, an entity reference, nesting past XmlMaxDepth, a file that
    // grows past maxBytes and anything not well-formed. Character data between two other tokens
    // comes as one token, a CDATA section as one of its own.
    TXmlToken Next();
    TXmlToken Type() const;
    // Elements open after the token returned last (its own start tag counted, its end tag not).
    int Depth() const { return OpenElements; }

    // Of the token returned last: the name of an element, the target of a processing
    // instruction.
    QStringView Name() const;
    int AttributeCount() const;
    QStringView AttributeName(int index) const;
    QStringView AttributeValue(int index) const;
    std::optional<QStringView> FindAttribute(QAnyStringView name) const;
    // Character data, a comment's text, a processing instruction's data.
    QStringView Text() const;
    bool IsCdata() const;
    // Character data that is only blanks (a CDATA section never is).
    bool IsWhitespace() const;

private:
    std::unique_ptr<TXmlPullParser> Parser;
    std::unique_ptr<QIODevice> Source;
    int OpenElements = 0;
    bool EndPending = false;
};

// Attribute readers for parsed elements (number forms: platform/Xmlvalues.h); failures raise
// EXmlError naming the element and, for a parsed whole document, its line.
QString XmlWhere(const TXmlElement& element);
QString XmlRequiredAttribute(const TXmlElement& element, QAnyStringView name);
// The same as a view into the element's storage (no copy).
QStringView XmlRequiredAttributeView(const TXmlElement& element, QAnyStringView name);
// Child elements in document order.
template <class F> void ForEachChildElement(const TXmlElement& parent, F&& f)
{
    for (TXmlElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        f(e);
}
