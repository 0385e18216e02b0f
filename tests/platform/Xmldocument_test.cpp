// The bytes of a saved document: BOM, declaration, CR LF line ends, UTF-16 LE.
#include <gtest/gtest.h>

#include "platform/Xmldocument.h"

#include <QStringEncoder>

namespace {

// The file form written out the long way: what every saved project holds.
QByteArray Expected(const QString& lines)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + lines;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

TEST(XmlFileWriter, BytesOfTheSavedForm)
{
    {
        TXmlFileWriter file(QStringLiteral("Brimlet Project"));
        QXmlStreamWriter& w = file.Writer();
        w.writeStartElement(QStringLiteral("project"));
        w.writeAttribute(QStringLiteral("name"), QStringLiteral("two\nlines \u00e4\u20ac \U0001F600"));
        w.writeEmptyElement(QStringLiteral("converter"));
        w.writeEndElement();
        EXPECT_EQ(file.ToUtf16(),
                  Expected(QStringLiteral("<!--Brimlet Project-->\n<project name=\"two&#10;lines \u00e4\u20ac "
                                          "\U0001F600\">\n  <converter/>\n</project>\n")));
    }
    {
        TXmlFileWriter empty;
        EXPECT_EQ(empty.ToUtf16(), Expected(QString()));
    }
    {
        // A body without a final line feed gets one.
        TXmlFileWriter file;
        file.Writer().writeStartElement(QStringLiteral("root"));
        file.Writer().writeEndElement();
        EXPECT_EQ(file.ToUtf16(), Expected(QStringLiteral("<root/>\n")));
    }
}
