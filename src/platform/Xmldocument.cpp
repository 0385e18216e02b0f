#include "platform/Xmldocument.h"

#include "platform/Diskfile.h"

#include <QFile>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <vector>

TXmlFileWriter::TXmlFileWriter(const QString& comment) : W(&Body)
{
    W.setAutoFormatting(true);
    W.setAutoFormattingIndent(2);
    if (!comment.isEmpty())
        W.writeComment(comment);
}

QByteArray TXmlFileWriter::ToUtf16()
{
    // One pass from the writer's text to the file's bytes: BOM, our declaration (the writer would
    // name the encoding of its QString target), the body without its leading line feeds, a final
    // line feed, every line feed as CR LF, all in UTF-16 LE. A project of many gateways is tens
    // of megabytes, so no intermediate copy of the text is made.
    static const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
    const QChar* begin = Body.constData();
    const QChar* end = begin + Body.size();
    while (begin != end && *begin == QLatin1Char('\n'))
        ++begin;
    // An empty body leaves the declaration's line feed as the last one.
    const bool endsWithLineFeed = begin == end || end[-1] == QLatin1Char('\n');
    // Attribute values carry their line breaks as character references, so every raw line feed
    // left is one of the layout's.
    const qsizetype lineFeeds = std::count(begin, end, QLatin1Char('\n')) + (endsWithLineFeed ? 0 : 1);
    const qsizetype units = 1 + declaration.size() + 1 + (end - begin) + (endsWithLineFeed ? 0 : 1) + lineFeeds;
    QByteArray bytes(2 * units, Qt::Uninitialized);
    char* out = bytes.data();
    const auto put = [&out](char16_t unit) {
        *out++ = char(unit & 0xFF);
        *out++ = char(unit >> 8);
    };
    const auto putText = [&put](const QChar* from, const QChar* to) {
        for (; from != to; ++from) {
            if (*from == QLatin1Char('\n'))
                put(u'\r');
            put(from->unicode());
        }
    };
    put(0xFEFF);
    putText(declaration.constData(), declaration.constData() + declaration.size());
    putText(begin, end);
    if (!endsWithLineFeed)
        putText(declaration.constData() + declaration.size() - 1, declaration.constData() + declaration.size());
    Q_ASSERT(out == bytes.data() + bytes.size());
    return bytes;
}

void TXmlFileWriter::SaveToFile(const QString& path)
{
    QString why;
    if (!WriteFileAtomically(path, ToUtf16(), &why))
        throw EXmlError(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
}

namespace {

// What no reader accepts: a document type declaration (its entities would be expanded) and
// entity references it could not resolve.
void CheckToken(const QXmlStreamReader& r, const std::function<EXmlError(const QString&)>& fail)
{
    if (r.tokenType() == QXmlStreamReader::DTD)
        throw fail(QStringLiteral("document type declarations are not accepted"));
    if (r.tokenType() == QXmlStreamReader::EntityReference)
        throw fail(QStringLiteral("undeclared entity \"%1\"").arg(r.name().toString()));
}

} // namespace

QDomDocument ParseXml(const QByteArray& bytes)
{
    // Checking pass: QDomDocument would take an internal DTD's entities; we accept none.
    QXmlStreamReader r(bytes);
    const std::function<EXmlError(const QString&)> fail = [&](const QString& what) {
        return EXmlError(QStringLiteral("line %1, column %2: %3").arg(r.lineNumber()).arg(r.columnNumber()).arg(what));
    };
    int depth = 0;
    bool root = false;
    while (!r.atEnd()) {
        r.readNext();
        CheckToken(r, fail);
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement:
            root = true;
            if (++depth > XmlMaxDepth)
                throw fail(QStringLiteral("elements nested deeper than %1 levels").arg(XmlMaxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (r.hasError()) {
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            throw fail(root ? QStringLiteral("the file ends before the document is complete")
                            : QStringLiteral("no XML document (no root element)"));
        throw fail(r.errorString());
    }
    if (!root)
        throw EXmlError(QStringLiteral("no XML document (no root element)"));
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, false, &message, &line, &column))
        throw EXmlError(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message));
    return doc;
}

QByteArray ReadXmlFileBytes(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    if (file.size() > maxBytes)
        throw EXmlError(QStringLiteral("the file is too large (%1 bytes, at most %2)").arg(file.size()).arg(maxBytes));
    // Only what the file holds is read: reserving the limit would cost every small file 128 MiB.
    QByteArray bytes = ReadAtMost(file, maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw EXmlError(QStringLiteral("the file is too large (more than %1 bytes)").arg(maxBytes));
    return bytes;
}

QDomDocument LoadXmlFile(const QString& path, qint64 maxBytes) { return ParseXml(ReadXmlFileBytes(path, maxBytes)); }

TXmlChildReader::TXmlChildReader(QByteArray bytes)
    : Bytes(std::move(bytes)), Source(std::make_unique<QBuffer>(&Bytes))
{
    Source->open(QIODevice::ReadOnly);
    Reader = std::make_unique<QXmlStreamReader>(Source.get());
}

EXmlError TXmlChildReader::Fail(const QString& what) const
{
    return EXmlError(QStringLiteral("line %1, column %2: %3").arg(Reader->lineNumber()).arg(Reader->columnNumber()).arg(what));
}


QDomElement TXmlChildReader::ReadRoot()
{
    QXmlStreamReader& r = *Reader;
    const auto fail = [this](const QString& what) { return Fail(what); };
    while (!r.atEnd()) {
        r.readNext();
        CheckToken(r, fail);
        if (r.isStartElement()) {
            QDomElement root = Holder.createElement(r.name().toString());
            for (const QXmlStreamAttribute& a : r.attributes())
                root.setAttribute(a.qualifiedName().toString(), a.value().toString());
            Holder.appendChild(root);
            return root;
        }
    }
    if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        throw Fail(r.errorString());
    throw EXmlError(QStringLiteral("no XML document (no root element)"));
}

QDomElement TXmlChildReader::NextChild()
{
    if (RootDone)
        return {};
    QXmlStreamReader& r = *Reader;
    const auto fail = [this](const QString& what) { return Fail(what); };
    const auto readFailure = [&]() {
        return r.error() == QXmlStreamReader::PrematureEndOfDocumentError
                   ? Fail(QStringLiteral("the file ends before the document is complete"))
                   : Fail(r.errorString());
    };
    // Up to the next child's start tag, or the root's end tag.
    do {
        r.readNext();
        if (r.hasError())
            throw readFailure();
        CheckToken(r, fail);
        if (r.isEndElement()) {
            RootDone = true;
            FinishDocument();
            return {};
        }
    } while (!r.isStartElement());
    // The child with everything inside it, in a small document of its own that goes as soon as
    // the caller drops the element.
    QDomDocument doc;
    Line = r.lineNumber();
    std::vector<QDomElement> open;
    for (;;) {
        if (r.isStartElement()) {
            if (int(open.size()) + 2 > XmlMaxDepth)
                throw Fail(QStringLiteral("elements nested deeper than %1 levels").arg(XmlMaxDepth));
            QDomElement e = doc.createElement(r.name().toString());
            for (const QXmlStreamAttribute& a : r.attributes())
                e.setAttribute(a.qualifiedName().toString(), a.value().toString());
            if (open.empty())
                doc.appendChild(e);
            else
                open.back().appendChild(e);
            open.push_back(e);
        } else if (r.isEndElement()) {
            open.pop_back();
            if (open.empty())
                return doc.documentElement();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            open.back().appendChild(doc.createTextNode(r.text().toString()));
        }
        r.readNext();
        if (r.hasError())
            throw readFailure();
        CheckToken(r, fail);
    }
}

void TXmlChildReader::FinishDocument()
{
    QXmlStreamReader& r = *Reader;
    const auto fail = [this](const QString& what) { return Fail(what); };
    while (!r.atEnd()) {
        r.readNext();
        CheckToken(r, fail);
    }
    if (r.hasError())
        throw Fail(r.errorString());
}

QString XmlWhere(const QDomElement& e)
{
    QString where = QStringLiteral("element \"%1\"").arg(e.tagName());
    if (e.lineNumber() > 0)
        where += QStringLiteral(" (line %1)").arg(e.lineNumber());
    return where;
}

QString XmlRequiredAttribute(const QDomElement& e, const QString& name)
{
    if (!e.hasAttribute(name))
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is missing").arg(XmlWhere(e), name));
    return e.attribute(name);
}
