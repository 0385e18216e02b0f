#include "platform/Xmldocument.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QXmlStreamReader>

TXmlFileWriter::TXmlFileWriter(const QString& comment) : W(&Body)
{
    W.setAutoFormatting(true);
    W.setAutoFormattingIndent(2);
    if (!comment.isEmpty())
        W.writeComment(comment);
}

QByteArray TXmlFileWriter::ToUtf16()
{
    // The declaration is ours: the writer would name the encoding of its QString target.
    QString text = Body;
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    text.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"));
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    // Attribute values carry their line breaks as character references, so every raw line
    // feed left is one of the layout's.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

void TXmlFileWriter::SaveToFile(const QString& path)
{
    const QByteArray bytes = ToUtf16();
    QSaveFile file(path);
    auto failed = [&](const QString& why) {
        return EXmlError(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw failed(why);
    }
    if (!file.commit())
        throw failed(file.errorString());
}

QDomDocument ParseXml(const QByteArray& bytes)
{
    // Checking pass: QDomDocument would take an internal DTD's entities; we accept none.
    QXmlStreamReader r(bytes);
    auto fail = [&](const QString& what) {
        return EXmlError(QStringLiteral("line %1, column %2: %3").arg(r.lineNumber()).arg(r.columnNumber()).arg(what));
    };
    int depth = 0;
    bool root = false;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            throw fail(QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            throw fail(QStringLiteral("undeclared entity \"%1\"").arg(r.name().toString()));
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

QDomDocument LoadXmlFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    if (file.size() > maxBytes)
        throw EXmlError(QStringLiteral("the file is too large (%1 bytes, at most %2)").arg(file.size()).arg(maxBytes));
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw EXmlError(QStringLiteral("the file is too large (more than %1 bytes)").arg(maxBytes));
    return ParseXml(bytes);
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

qint64 XmlIntAttribute(const QDomElement& e, const QString& name, qint64 min, qint64 max)
{
    const QString text = XmlRequiredAttribute(e, name);
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is not a number: \"%3\"").arg(XmlWhere(e), name, text.left(40)));
    if (value < min || value > max)
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is out of range (%3 to %4): %5")
                            .arg(XmlWhere(e), name).arg(min).arg(max).arg(value));
    return value;
}

qint64 XmlIntAttributeOr(const QDomElement& e, const QString& name, qint64 fallback, qint64 min, qint64 max)
{
    return e.hasAttribute(name) ? XmlIntAttribute(e, name, min, max) : fallback;
}
