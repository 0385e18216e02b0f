#include "platform/Xmldocument.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

TXmlElement::TXmlElement(QString name, int line) : Name_(std::move(name)), Line_(line) {}

void TXmlElement::SetAttribute(const QString& name, const QString& value)
{
    for (auto& a : Attributes_)
        if (a.first == name) {
            a.second = value;
            return;
        }
    Attributes_.emplace_back(name, value);
}

void TXmlElement::SetAttribute(const QString& name, qint64 value)
{
    SetAttribute(name, QString::number(value));
}

bool TXmlElement::HasAttribute(const QString& name) const
{
    for (const auto& a : Attributes_)
        if (a.first == name)
            return true;
    return false;
}

QString TXmlElement::Attribute(const QString& name) const
{
    for (const auto& a : Attributes_)
        if (a.first == name)
            return a.second;
    return {};
}

QString TXmlElement::Where() const
{
    QString w = QStringLiteral("element \"%1\"").arg(Name_);
    if (Line_ > 0)
        w += QStringLiteral(" (line %1)").arg(Line_);
    return w;
}

QString TXmlElement::RequiredAttribute(const QString& name) const
{
    if (!HasAttribute(name))
        throw EXmlError(QStringLiteral("%1 has no attribute \"%2\"").arg(Where(), name));
    return Attribute(name);
}

namespace {

// Decimal as the files carry it: an optional sign and digits, blanks around allowed.
bool ParseDecimal(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

} // namespace

qint64 TXmlElement::IntAttribute(const QString& name, qint64 min, qint64 max) const
{
    const QString text = RequiredAttribute(name);
    qint64 value = 0;
    if (!ParseDecimal(text, value))
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is not a number: \"%3\"")
                            .arg(Where(), name, text.left(40)));
    if (value < min || value > max)
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is out of range (%3 to %4): %5")
                            .arg(Where(), name).arg(min).arg(max).arg(value));
    return value;
}

qint64 TXmlElement::IntAttributeOr(const QString& name, qint64 fallback, qint64 min, qint64 max) const
{
    return HasAttribute(name) ? IntAttribute(name, min, max) : fallback;
}

qint64 TXmlElement::IntAttributeLenient(const QString& name, qint64 fallback, qint64 min, qint64 max) const
{
    qint64 value = 0;
    if (!HasAttribute(name) || !ParseDecimal(Attribute(name), value) || value < min || value > max)
        return fallback;
    return value;
}

TXmlElement& TXmlElement::AppendChild(const QString& name)
{
    Children_.push_back(std::make_unique<TXmlElement>(name));
    return *Children_.back();
}

TXmlElement& TXmlElement::AdoptChild(std::unique_ptr<TXmlElement> child)
{
    Children_.push_back(std::move(child));
    return *Children_.back();
}

TXmlElement& TXmlDocument::SetRoot(const QString& name)
{
    Root = std::make_unique<TXmlElement>(name);
    return *Root;
}

namespace {

void WriteElement(QXmlStreamWriter& w, const TXmlElement& e)
{
    w.writeStartElement(e.Name());
    for (const auto& [name, value] : e.Attributes())
        w.writeAttribute(name, value);
    if (!e.Text().isEmpty())
        w.writeCharacters(e.Text());
    for (const auto& child : e.Children())
        WriteElement(w, *child);
    w.writeEndElement();
}

} // namespace

QByteArray TXmlDocument::ToUtf16() const
{
    QString body;
    {
        QXmlStreamWriter w(&body);
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(2);
        if (!Comment.isEmpty())
            w.writeComment(Comment);
        if (Root)
            WriteElement(w, *Root);
    }
    // The writer starts the comment on a new line when there was no start-document call; the
    // declaration is ours, since the writer would name the encoding of its QString target.
    while (body.startsWith(QLatin1Char('\n')))
        body.remove(0, 1);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + body;
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return enc.encode(text);
}

void TXmlDocument::SaveToFile(const QString& path) const
{
    const QByteArray bytes = ToUtf16();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EXmlError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw EXmlError(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
    }
    if (!file.commit())
        throw EXmlError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
}

TXmlDocument TXmlDocument::Parse(const QByteArray& bytes)
{
    TXmlDocument doc;
    QXmlStreamReader r(bytes);
    // Element stack; the bottom is the root once it has been seen.
    std::vector<TXmlElement*> open;
    auto fail = [&](const QString& what) -> EXmlError {
        return EXmlError(QStringLiteral("line %1, column %2: %3")
                             .arg(r.lineNumber()).arg(r.columnNumber()).arg(what));
    };
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            throw fail(QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            throw fail(QStringLiteral("undeclared entity \"%1\"").arg(r.name().toString()));
        case QXmlStreamReader::Comment:
            if (!doc.Root && doc.Comment.isEmpty())
                doc.Comment = r.text().toString();
            break;
        case QXmlStreamReader::StartElement: {
            if (open.size() >= size_t(MaxDepth))
                throw fail(QStringLiteral("elements nested deeper than %1 levels").arg(MaxDepth));
            auto element = std::make_unique<TXmlElement>(r.name().toString(), int(r.lineNumber()));
            for (const QXmlStreamAttribute& a : r.attributes())
                element->SetAttribute(a.qualifiedName().toString(), a.value().toString());
            TXmlElement* raw = element.get();
            if (open.empty()) {
                if (doc.Root) // QXmlStreamReader reports this itself; kept for clarity
                    throw fail(QStringLiteral("more than one root element"));
                doc.Root = std::move(element);
            } else {
                open.back()->AdoptChild(std::move(element));
            }
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !r.isWhitespace())
                open.back()->SetText(open.back()->Text() + r.text().toString());
            break;
        default:
            break;
        }
    }
    if (r.hasError()) {
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            throw fail(QStringLiteral("the file ends before the document is complete"));
        throw fail(r.errorString());
    }
    if (!doc.Root)
        throw EXmlError(QStringLiteral("no root element"));
    return doc;
}

TXmlDocument TXmlDocument::LoadFromFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    if (file.size() > maxBytes)
        throw EXmlError(QStringLiteral("too large (%1 bytes, at most %2)").arg(file.size()).arg(maxBytes));
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw EXmlError(QStringLiteral("too large (more than %1 bytes)").arg(maxBytes));
    return Parse(bytes);
}
