#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QXmlStreamWriter>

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
// Raises EXmlError without the file name (callers put it in front).
QDomDocument LoadXmlFile(const QString& path, qint64 maxBytes = XmlMaxFileBytes);

// Attribute readers for parsed elements; failures raise EXmlError naming element and line.
QString XmlWhere(const QDomElement& element);
QString XmlRequiredAttribute(const QDomElement& element, const QString& name);
// Decimal integer that must be present and within [min, max].
qint64 XmlIntAttribute(const QDomElement& element, const QString& name, qint64 min, qint64 max);
// The same; a missing attribute gives the fallback (a malformed one still raises).
qint64 XmlIntAttributeOr(const QDomElement& element, const QString& name, qint64 fallback, qint64 min, qint64 max);
// Child elements in document order.
template <class F> void ForEachChildElement(const QDomElement& parent, F&& f)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        f(e);
}
