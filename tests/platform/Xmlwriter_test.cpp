// Writing our XML files: the bytes of a saved document (BOM, declaration, CR LF line ends, UTF-16
// LE), written whole or as it is produced, and the characters that XML 1.0 cannot carry.
#include <gtest/gtest.h>

#include "platform/Xmlwriter.h"
#include "platform/Xmlvalues.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <string_view>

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
        TXmlWriter& w = file.Writer();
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

// ---- Writing as the document is produced ----------------------------------------------------

namespace {

// A document of `elements` elements, each with a line break in an attribute and some text; the
// file begun at `path` when given, flushed after every element once `atLeast` characters wait.
QByteArray WriteDocument(TXmlFileWriter& file, int elements, const QString& path, qsizetype atLeast)
{
    if (!path.isEmpty())
        file.BeginFile(path);
    TXmlWriter& w = file.Writer();
    if (elements >= 0)
        w.writeStartElement(QStringLiteral("project"));
    for (int i = 0; i < elements; ++i) {
        w.writeStartElement(QStringLiteral("converter"));
        w.writeAttribute(QStringLiteral("name"), QStringLiteral("line %1\nnext \u20ac").arg(i));
        w.writeTextElement(QStringLiteral("text"), QStringLiteral("t%1").arg(i));
        w.writeEndElement();
        if (!path.isEmpty())
            file.Flush(atLeast);
    }
    if (elements >= 0)
        w.writeEndElement();
    return path.isEmpty() ? file.ToUtf16() : QByteArray();
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

// The file written part by part holds exactly the bytes of the whole document, however the parts
// fall: after every element, now and then, only at the end; with and without a comment; empty.
TEST(XmlFileWriter, WritingAsProducedGivesTheSameBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("streamed.xml"));
    struct TCase {
        const char* Name;
        QString Comment;
        int Elements; // -1: no element at all
        qsizetype AtLeast;
    } cases[] = {
        {"every element", QStringLiteral("Brimlet Project"), 40, 0},
        {"now and then", QStringLiteral("Brimlet Project"), 400, 1000},
        {"only at the end", QString(), 40, 1 << 30},
        {"no comment, every element", QString(), 5, 0},
        {"empty", QString(), -1, 0},
        {"empty with comment", QStringLiteral("c"), -1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXmlFileWriter whole(c.Comment);
        const QByteArray expected = WriteDocument(whole, c.Elements, QString(), 0);
        TXmlFileWriter streamed(c.Comment);
        WriteDocument(streamed, c.Elements, path, c.AtLeast);
        streamed.SaveToFile(path);
        EXPECT_EQ(FileBytes(path), expected);
    }
}

// Until the document is complete the old file stays as it was, and a failed start names the file.
TEST(XmlFileWriter, AnUnfinishedFileLeavesTheOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.xml"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    {
        TXmlFileWriter file;
        WriteDocument(file, 50, path, 0);
        EXPECT_EQ(FileBytes(path), "old");
    }
    EXPECT_EQ(FileBytes(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.xml"});

    TXmlFileWriter nowhere;
    const QString missing = dir.filePath(QStringLiteral("no folder/x.xml"));
    try {
        nowhere.BeginFile(missing);
        ADD_FAILURE() << "began";
    } catch (const EXmlError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot write \"%1\": ").arg(missing))) << e.Message().toStdString();
    }
}

// What the writer holds counts toward the limit as it grows: a document past the limit is refused
// while it is made, once what went to the file and what is held pass it, however rarely the
// caller flushes; the old file stays and no temporary file is left.
TEST(XmlFileWriter, ADocumentPastTheLimitIsRefusedAsItGrows)
{
    const TXmlLimitsScope limits(TXmlLimits{4 * 1024, XmlLimits().BudgetBytes});   // 8 KB written at the most
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grown.xml"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    for (const qsizetype atLeast : {qsizetype(0), qsizetype(1) << 30}) {
        SCOPED_TRACE(atLeast);
        TXmlFileWriter file;
        file.BeginFile(path);
        TXmlWriter& w = file.Writer();
        w.writeStartElement(QStringLiteral("r"));
        // Each element is at least 48 bytes of the file: <e n="0123456789abcdef"/>.
        int elements = 0;
        QString refusal = QStringLiteral("(not refused)");
        try {
            for (; elements < 10000; ++elements) {
                w.writeEmptyElement(QStringLiteral("e"));
                w.writeAttribute(QStringLiteral("n"), QStringLiteral("0123456789abcdef"));
                file.Flush(atLeast);
            }
        } catch (const EXmlError& e) {
            refusal = e.Message();
        }
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Cannot write \"%1\": it would be larger than 8192 bytes").arg(path)))
            << refusal.toStdString();
        EXPECT_LE(elements, 8192 / 48 + 1);
        EXPECT_EQ(FileBytes(path), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"grown.xml"});
    }
}

// ---- Characters that XML 1.0 cannot carry ----------------------------------------------------------

namespace {

// A text unit by unit: a QString literal cannot hold a lone surrogate.
QString U(std::u16string_view text) { return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())); }

} // namespace

TEST(XmlText, WhatXmlCannotCarryBecomesTheMark)
{
    const QString m = QChar(NonXmlMark);
    const struct {
        QString Text;
        QString Fit;
    } cases[] = {
        {U(u""), U(u"")},
        {U(u"a\tb\nc\rd \x7F\x85\xD7FF\xE000\xFFFD"), U(u"a\tb\nc\rd \x7F\x85\xD7FF\xE000\xFFFD")},
        {U(u"\xD83D\xDE00"), U(u"\xD83D\xDE00")},                                     // a pair
        {U(std::u16string_view(u"\0x", 2)), m + "x"},
        {U(u"\x01\x08\x0B\x0C\x0E\x1F"), m + m + m + m + m + m},
        {U(u"\xFFFE" u"z" u"\xFFFF"), m + "z" + m},
        {U(u"a\xD800"), "a" + m},                                                      // high, at the end
        {U(u"\xD800" u"x"), m + "x"},                                                  // high, no low after it
        {U(u"\xDC00"), m},                                                             // low alone
        {U(u"\xDC00\xD800"), m + m},                                                  // the wrong way round
        {U(u"\xD800\xD800\xDC00"), m + U(u"\xD800\xDC00")},                           // a high one, then a pair
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        QString text = c.Text;
        EXPECT_EQ(FindNonXmlCharacter(c.Text) >= 0, c.Text != c.Fit);
        EXPECT_EQ(ReplaceNonXmlCharacters(text), c.Text != c.Fit);
        EXPECT_EQ(text, c.Fit);
    }
}

// Each part that held such characters says so, also after the first; the file holds the mark in
// place of each, a lone surrogate and a control character alike; a pair that a flush falls
// between stays whole.
TEST(XmlFileWriter, PartsWithWhatXmlCannotCarrySaySo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parts.xml"));
    TXmlFileWriter file;
    file.BeginFile(path);
    TXmlWriter& w = file.Writer();
    w.writeStartElement(QStringLiteral("r"));
    const auto part = [&](const QString& name) {
        return file.WritePart([&](TXmlWriter& p) {
            p.writeEmptyElement(QStringLiteral("e"));
            p.writeAttribute(QStringLiteral("n"), name);
        });
    };
    EXPECT_FALSE(part(QStringLiteral("clean \u20ac")));
    EXPECT_TRUE(part(U(u"a\xD800" u"b")));
    EXPECT_TRUE(part(U(u"c\x01" u"d")));
    EXPECT_FALSE(part(QStringLiteral("clean")));
    EXPECT_TRUE(part(U(u"e\x07")));
    w.writeStartElement(QStringLiteral("t"));
    w.writeCharacters(U(u"x\xD83D"));
    file.Flush();
    w.writeCharacters(U(u"\xDE00" u"y"));
    w.writeEndElement();
    w.writeEndElement();
    file.SaveToFile(path);
    EXPECT_EQ(FileBytes(path), Expected(QStringLiteral("<r>\n  <e n=\"clean \u20ac\"/>\n  <e n=\"a\uFFFDb\"/>\n  <e n=\"c\uFFFDd\"/>\n"
                                                       "  <e n=\"clean\"/>\n  <e n=\"e\uFFFD\"/>\n  <t>x\U0001F600y</t>\n</r>\n")));
}

// Every text the writer takes (attribute value, character data, text element, comment) goes out
// with the mark in place of each control character, U+FFFE and U+FFFF, so it keeps its count of
// characters; a lone surrogate is left to the file writer's bytes. A text without them is written
// as QXmlStreamWriter writes it, byte for byte.
TEST(XmlWriter, EveryTextKeepsItsCountOfCharacters)
{
    const QString m = QChar(NonXmlMark);
    const struct {
        QString Text;
        QString Written; // what QXmlStreamWriter is handed in its place
    } cases[] = {
        {U(u"Boiler room \u00e4\u20ac \xD83D\xDE00"), U(u"Boiler room \u00e4\u20ac \xD83D\xDE00")},
        {U(u"a<b&\"c\" \xFFFD"), U(u"a<b&\"c\" \xFFFD")},
        {U(u"Hall\x01" u"1"), "Hall" + m + "1"},
        {U(std::u16string_view(u"\0\x08\x0B\x1F", 4)), m + m + m + m},
        {U(u"x\xFFFE" u"y\xFFFF"), "x" + m + "y" + m},
        {U(u"a\xD800" u"b\x07"), U(u"a\xD800" u"b") + m},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        const bool marks = c.Text != c.Written;
        QString ours;
        TXmlWriter w(&ours);
        w.writeStartElement(QStringLiteral("e"));
        w.writeAttribute(QStringLiteral("name"), c.Text);
        w.writeComment(c.Text);
        w.writeTextElement(QStringLiteral("t"), c.Text);
        w.writeCharacters(c.Text);
        w.writeEndElement();
        EXPECT_EQ(w.MarkedTexts(), marks ? 4 : 0);
        EXPECT_FALSE(w.hasError());

        QString theirs;
        QXmlStreamWriter q(&theirs);
        q.writeStartElement(QStringLiteral("e"));
        q.writeAttribute(QStringLiteral("name"), c.Written);
        q.writeComment(c.Written);
        q.writeTextElement(QStringLiteral("t"), c.Written);
        q.writeCharacters(c.Written);
        q.writeEndElement();
        EXPECT_FALSE(q.hasError()) << "QXmlStreamWriter dropped characters of what it was handed";
        EXPECT_EQ(ours, theirs);
    }
}
