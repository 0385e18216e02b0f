/*
 * Parses written XML text back so that tests can check it.
 */
#include "support/Converterxml.h"

#include <QXmlStreamReader>

QStringList AttributeNamesInOrder(const QString& elementText)
{
    QStringList names;
    QXmlStreamReader r(elementText);
    while (!r.atEnd()) {
        // Only the first start element counts; its children are not read, and text without one
        // gives an empty list.
        if (r.readNext() == QXmlStreamReader::StartElement) {
            for (const auto& a : r.attributes())
                names << a.name().toString();
            break;
        }
    }
    return names;
}

QDomElement TParsedElement::DomOf(const QString& text)
{
    QDomDocument document;
    document.setContent(text);
    return document.documentElement();
}
