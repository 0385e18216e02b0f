#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QXmlStreamWriter>
#include <memory>

class QXmlStreamReader;

#include "platform/Exception.h"

// XML files of our own (the project file, the meter library): written with QXmlStreamWriter, so
// attributes keep the order they are written in (QDomDocument hashes them), and read into a
// QDomDocument after a checking pass that refuses document type declarations (no entity of any
// kind is expanded), deep nesting, oversized files and anything not well-formed.

// A malformed document or attribute. The text says what and where ("line 3, column 7: ...",
// "element "meter" (line 12): attribute "caption" is missing").
class EXmlError : public Exception {
public:
    using Exception::Exception;
};

constexpr qint64 XmlMaxFileBytes = 128 * 1024 * 1024;
constexpr int XmlMaxDepth = 64;

// Builds a whole document: the declaration <?xml version="1.0" encoding="UTF-16"?>, an optional
// comment, then what the caller writes through Writer() (elements indented by two blanks per
// level); CRLF line ends, UTF-16 LE with a byte order mark.
class TXmlFileWriter {
public:
    explicit TXmlFileWriter(const QString& comment = QString());
    TXmlFileWriter(const TXmlFileWriter&) = delete;
    TXmlFileWriter& operator=(const TXmlFileWriter&) = delete;

    QXmlStreamWriter& Writer() { return W; }
    QByteArray ToUtf16();
    // Writes through a temporary file that replaces the target only once complete, so a failed
    // save leaves the old file as it was. Raises EXmlError naming the file.
    void SaveToFile(const QString& path);

private:
    QString Body;
    QXmlStreamWriter W;
};

QDomDocument ParseXml(const QByteArray& bytes);
// Reads a file of at most maxBytes bytes; raises EXmlError without the file name.
QByteArray ReadXmlFileBytes(const QString& path, qint64 maxBytes = XmlMaxFileBytes);

// Reads a document one child of the root at a time, each as a small QDomElement of its own, so
// that a large file never stands in memory as one DOM. Same checks as ParseXml; elements built
// here carry no line numbers, so the reader tells the line of each child it returns.
class TXmlChildReader {
public:
    explicit TXmlChildReader(QByteArray bytes);
    TXmlChildReader(const TXmlChildReader&) = delete;
    TXmlChildReader& operator=(const TXmlChildReader&) = delete;

    // The root element with its attributes and no children. Raises EXmlError.
    QDomElement ReadRoot();
    // The next child element of the root with everything inside it, or a null element after the
    // root's end tag (the rest of the document has then been checked too). Raises EXmlError.
    QDomElement NextChild();
    // Line of the element that NextChild returned last.
    qint64 ChildLine() const { return Line; }

private:
    EXmlError Fail(const QString& what) const;
    void FinishDocument();

    QByteArray Bytes;
    // The reader takes the bytes block by block from a device: given the whole array at once it
    // moves the unread rest forward again and again, which grows with the square of the size.
    std::unique_ptr<QBuffer> Source;
    std::unique_ptr<QXmlStreamReader> Reader;
    QDomDocument Holder;
    qint64 Line = 0;
    bool RootDone = false;
};
// Raises EXmlError without the file name (callers put it in front).
QDomDocument LoadXmlFile(const QString& path, qint64 maxBytes = XmlMaxFileBytes);

// Attribute readers for parsed elements (number forms: platform/Xmlvalues.h); failures raise
// EXmlError naming the element and, for a parsed whole document, its line.
QString XmlWhere(const QDomElement& element);
QString XmlRequiredAttribute(const QDomElement& element, const QString& name);
// Child elements in document order.
template <class F> void ForEachChildElement(const QDomElement& parent, F&& f)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        f(e);
}
