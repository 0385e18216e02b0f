#pragma once

// Project-file elements of single converters and items for the family tests: what a class's
// SaveToXML writes inside one element, and that element parsed back the way the project loader
// parses it.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include "platform/Xmldocument.h"

// The element `name` as `save` fills it (attributes and children), as XML text.
template <class F> QString WriteElement(const QString& name, F&& save)
{
    QString text;
    TXmlWriter w(&text);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(name);
    save(w);
    w.writeEndElement();
    w.writeEndDocument();
    return text;
}

// The document element of an XML text (raises EXmlError for malformed text): looked at as a DOM
// element (what was written, read by a parser independent of ours) and handed to the loaders as
// the element view they take.
class TParsedElement : public QDomElement {
public:
    explicit TParsedElement(const QString& text) : QDomElement(DomOf(text)), Xml(ParseXml(text.toUtf8())) {}
    operator const TXmlElement&() const { return Xml; }

private:
    static QDomElement DomOf(const QString& text);
    TXmlDocument Xml;
};

inline TParsedElement ParseElement(const QString& text) { return TParsedElement(text); }

// The attribute names of an element in document order (QDom hashes them, so read the text).
QStringList AttributeNamesInOrder(const QString& elementText);
