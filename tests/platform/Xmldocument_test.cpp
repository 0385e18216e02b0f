// Our XML files: the bytes of a saved document (BOM, declaration, CR LF line ends, UTF-16 LE), written
// whole or as it is produced, the element views the readers give, and reading every form a file
// may come in.
#include <gtest/gtest.h>

#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <fontconfig/fontconfig.h>
#include <functional>
#include <memory>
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

// ---- Parsed element views -------------------------------------------------------------------

namespace {

// One node as a line of text: elements with their attributes in file order and the line and
// column where their start tag begins (a non-BMP character is one column), texts quoted;
// children indented below.
void Describe(const TXmlElement& node, int level, QStringList& lines)
{
    QString line(2 * level, QLatin1Char(' '));
    if (node.isText()) {
        lines << line + QLatin1Char('"') + node.text() + QLatin1Char('"');
        return;
    }
    line += node.tagName().toString();
    for (int i = 0; i < node.attributeCount(); ++i)
        line += QStringLiteral(" %1=%2").arg(node.attributeName(i).toString(), node.attributeValue(i).toString());
    lines << line + QStringLiteral(" @%1:%2").arg(node.lineNumber()).arg(node.columnNumber());
    for (TXmlElement c = node.firstChild(); !c.isNull(); c = c.nextSibling())
        Describe(c, level + 1, lines);
}

QStringList Described(const TXmlElement& node)
{
    QStringList lines;
    Describe(node, 0, lines);
    return lines;
}

QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EXmlError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// Every child of the root through the child reader, each described while it is the current one.
QStringList ChildrenRead(const QByteArray& bytes, QString* rootLine = nullptr)
{
    TXmlChildReader reader(bytes);
    const TXmlElement root = reader.ReadRoot();
    QStringList lines;
    for (TXmlElement child = reader.NextChild(); !child.isNull(); child = reader.NextChild()) {
        lines << Described(child);
        EXPECT_EQ(reader.ChildLine(), child.lineNumber());
        EXPECT_EQ(reader.ChildColumn(), child.columnNumber());
    }
    if (rootLine)
        *rootLine = Described(root).join(QLatin1Char('\n'));
    return lines;
}

} // namespace

TEST(XmlElement, ViewsOfParsedElements)
{
    struct TCase {
        const char* Name;
        QByteArray Xml;
        QStringList Lines;
    } cases[] = {
        {"attributes in file order, escaped values", R"(<r z="1" a="x &amp; &lt;y&gt;" m=""/>)",
         {R"(r z=1 a=x & <y> m= @1:1)"}},
        {"children, texts and white space",
         "<r>\n  <a k=\"v\">one</a>\n  <b/>\n  text <![CDATA[<c>]]>\n</r>",
         {"r @1:1", "  a k=v @2:3", "    \"one\"", "  b @3:3", "  \"\n  text \"", "  \"<c>\""}},
        {"line and column of multi-line tags", "<r>\n\n<deep\n  x=\"1\"><d2/></deep></r>",
         {"r @1:1", "  deep x=1 @3:1", "    d2 @4:9"}},
        {"non-ASCII names and values", "<r \u00e4=\"\u20ac \U0001F600\"><\u00fc/></r>",
         {QStringLiteral("r \u00e4=\u20ac \U0001F600 @1:1"), QStringLiteral("  \u00fc @1:12")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TXmlDocument document = ParseXml(c.Xml);
        EXPECT_EQ(Described(document.documentElement()), c.Lines);
    }
}

TEST(XmlElement, LookupsByName)
{
    const TXmlDocument d = ParseXml(R"(<r a="1" b="" c="3"><x n="1"/>t<y/><x n="2"/><x n="3">u<z>v</z>w</x></r>)");
    EXPECT_TRUE(d.hasAttribute(u"b"));
    EXPECT_TRUE(d.hasAttribute("c"));
    EXPECT_FALSE(d.hasAttribute(QLatin1String("d")));
    EXPECT_EQ(d.attribute(u"b", QStringLiteral("fallback")), QString());
    EXPECT_EQ(d.attribute(u"d", QStringLiteral("fallback")), "fallback");
    EXPECT_EQ(d.attribute(QStringLiteral("c")), "3");
    QStringList xs;
    for (TXmlElement x = d.firstChildElement(u"x"); !x.isNull(); x = x.nextSiblingElement(u"x"))
        xs << x.attribute(u"n");
    EXPECT_EQ(xs, (QStringList{"1", "2", "3"}));
    QStringList all;
    ForEachChildElement(d, [&](const TXmlElement& e) { all << e.tagName().toString(); });
    EXPECT_EQ(all, (QStringList{"x", "y", "x", "x"}));
    EXPECT_EQ(d.childNodeCount(), 5);
    EXPECT_TRUE(d.firstChildElement(u"nothing").isNull());
    // An element's text joins the texts inside it at any depth, as a DOM element's does.
    const TXmlElement third = d.firstChildElement(u"x").nextSiblingElement(u"x").nextSiblingElement(u"x");
    EXPECT_EQ(third.text(), "uvw");
    EXPECT_EQ(d.text(), "tuvw");
    EXPECT_TRUE(TXmlElement().firstChildElement().isNull());
    EXPECT_EQ(TXmlElement().attribute(u"a"), QString());
}

// The child reader gives every child as the whole-document parser does, while the storage of one
// child is used again for the next: a large child followed by small ones, and the other way round.
TEST(XmlElement, ChildReaderReusesItsStorage)
{
    QByteArray big = "<big";
    for (int i = 0; i < 50; ++i)
        big += QStringLiteral(" a%1=\"value %1\"").arg(i).toUtf8();
    big += ">";
    for (int i = 0; i < 50; ++i)
        big += QStringLiteral("<v i=\"%1\">text %1</v>").arg(i).toUtf8();
    big += "</big>";
    const QByteArray small = "<s k=\"1\"><t/></s>";
    const QByteArray xml = "<root caption=\"c\">\n" + small + big + small + "\n" + big + "<!-- note -->" + small + "</root>";
    const TXmlDocument whole = ParseXml(xml);
    QStringList expected;
    for (TXmlElement c = whole.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        expected << Described(c);
    QString root;
    EXPECT_EQ(ChildrenRead(xml, &root), expected);
    EXPECT_EQ(root, "root caption=c @1:1");
}

// Element errors name the element with its own line and column, whichever reader built it: an
// element deep inside a child of the root is not found by its ancestor's line.
TEST(XmlElement, ErrorsNameTheElement)
{
    const QByteArray xml = "<root>\n<item a=\"x\">\n  <inner/></item>\n</root>";
    const TXmlDocument whole = ParseXml(xml);
    EXPECT_EQ(ErrorOf([&] { XmlRequiredAttribute(whole.firstChildElement(), u"b"); }),
              "element \"item\" (line 2, column 1): attribute \"b\" is missing");
    TXmlChildReader reader(xml);
    reader.ReadRoot();
    const TXmlElement item = reader.NextChild();
    EXPECT_EQ(ErrorOf([&] { XmlRequiredAttribute(item, u"b"); }), "element \"item\" (line 2, column 1): attribute \"b\" is missing");
    EXPECT_EQ(ErrorOf([&] { XmlRequiredAttribute(item.firstChildElement(), u"b"); }),
              "element \"inner\" (line 3, column 3): attribute \"b\" is missing");
    EXPECT_EQ(XmlRequiredAttribute(item, "a"), "x");
}

// Both readers refuse the same documents with the same texts.
TEST(XmlElement, MalformedDocumentsAreRefused)
{
    const auto nested = [](int depth) {
        return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    };
    struct TCase {
        const char* Name;
        QByteArray Xml;
        const char* Error; // part of the message
    } cases[] = {
        {"document type", "<!DOCTYPE r [<!ENTITY e \"x\">]><r><c>&e;</c></r>", "line 1, column 13: document type declarations are not accepted"},
        {"undeclared entity in a child", "<r><c>&e;</c></r>", "line 1, column 7: undefined entity"},
        {"nesting one too deep", nested(XmlMaxDepth + 1), "line 1, column 193: elements nested deeper than 64 levels"},
        {"truncated child", "<r><c><d></d>", "line 1, column 14: the file ends before the document is complete"},
        {"mismatched tag", "<r><c></d></r>", "line 1, column 9: mismatched tag"},
        {"two roots", "<r><c/></r><r/>", "line 1, column 12: junk after document element"},
        {"no root", "<!-- nothing -->", "no XML document (no root element)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString whole = ErrorOf([&] { ParseXml(c.Xml); });
        EXPECT_TRUE(whole.contains(QString::fromUtf8(c.Error))) << whole.toStdString();
        const QString byChild = ErrorOf([&] { ChildrenRead(c.Xml); });
        EXPECT_TRUE(byChild.contains(QString::fromUtf8(c.Error))) << byChild.toStdString();
    }
    // The deepest nesting allowed reads.
    EXPECT_NO_THROW(ParseXml(nested(XmlMaxDepth)));
    EXPECT_NO_THROW(ChildrenRead(nested(XmlMaxDepth)));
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

// ---- Characters that XML 1.0 cannot carry ----------------------------------------------------------

namespace {

QString U(std::u16string_view text) { return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())); }

// UTF-16 LE with a byte order mark, unit by unit: an encoder may not pass a lone surrogate on.
QByteArray RawUtf16(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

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

// A lone surrogate that a UTF-16 file holds (an older writer let it through) reads as the mark.
TEST(XmlElement, ALoneSurrogateOfTheFileReadsAsTheMark)
{
    const TXmlDocument d = ParseXml(RawUtf16(U(u"<r a=\"x\xDC00\">t\xD800</r>")));
    EXPECT_EQ(d.attribute(u"a"), QStringLiteral("x\uFFFD"));
    EXPECT_EQ(d.text(), QStringLiteral("t\uFFFD"));
}

// ---- Reading: every encoding a file may come in, attribute lookups on elements of any size, the
// refusals with their places, and documents that cross the reader's blocks ---------------------

namespace {

// UTF-16 code units as they stand, in either byte order, after a byte order mark.
QByteArray RawUtf16(std::u16string_view text, bool bigEndian)
{
    QByteArray bytes;
    const auto put = [&](char16_t u) {
        bytes += char(bigEndian ? u >> 8 : u & 0xFF);
        bytes += char(bigEndian ? u & 0xFF : u >> 8);
    };
    put(u'\xFEFF');
    for (char16_t u : text)
        put(u);
    return bytes;
}

// The root's attributes and text, described as Qt's own reader sees the same bytes: what our
// reader must agree with for every encoding a file may come in.
QString DescribedByQt(const QByteArray& bytes)
{
    QXmlStreamReader r(bytes);
    QString described;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement())
            for (const QXmlStreamAttribute& a : r.attributes())
                described += a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString() + QLatin1Char(';');
        else if (r.isCharacters())
            described += r.text();
    }
    return r.hasError() ? QStringLiteral("error: ") + r.errorString() : described;
}

QString DescribedByUs(const QByteArray& bytes)
{
    const TXmlDocument d = ParseXml(bytes);
    QString described;
    for (int i = 0; i < d.attributeCount(); ++i)
        described += d.attributeName(i).toString() + QLatin1Char('=') + d.attributeValue(i).toString() + QLatin1Char(';');
    return described + d.text();
}

QByteArray Encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    const QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << encoding;
    return bytes;
}

} // namespace

// Every encoding that a file may come in reads to the same texts as Qt's own reader gives.
TEST(XmlReading, EveryEncodingReadsAsQtReadsIt)
{
    const QString body = QStringLiteral("<r name=\"Z\u00e4hler \u00fc\u00df\" x=\"&lt;1&gt;\">caf\u00e9 &amp; more</r>");
    const QString wide = QStringLiteral("<r name=\"\u20ac \u4e2d \U0001F600\">\u65e5\u672c</r>");
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"UTF-8 without declaration", body.toUtf8()},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + body.toUtf8()},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + wide.toUtf8()},
        {"UTF-16 LE with BOM", Encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + wide, "UTF-16LE").prepend("\xFF\xFE")},
        {"UTF-16 LE without BOM", Encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + wide, "UTF-16LE")},
        {"UTF-16 BE with BOM", Encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + wide, "UTF-16BE").prepend("\xFE\xFF")},
        {"UTF-16 BE without BOM", Encoded(wide, "UTF-16BE")},
        {"UTF-32 LE with BOM", Encoded(QString(QChar(0xFEFF)) + "<?xml version=\"1.0\" encoding=\"UTF-32\"?>" + wide, "UTF-32LE")},
        {"UTF-32 BE with BOM", Encoded(QString(QChar(0xFEFF)) + wide, "UTF-32BE")},
        {"ISO-8859-1", Encoded("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body, "ISO-8859-1")},
        {"windows-1252", Encoded("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\u20ac \u2013 \u00e4\">\u201cq\u201d</r>", "windows-1252")},
        {"Shift_JIS", Encoded("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r a=\"\u65e5\u672c\">\u30c6\u30b9\u30c8 x</r>", "Shift_JIS")},
        {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r a=\"&#228;\">plain</r>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString qt = DescribedByQt(c.Bytes);
        ASSERT_FALSE(qt.startsWith(QStringLiteral("error"))) << qt.toStdString();
        EXPECT_EQ(DescribedByUs(c.Bytes), qt);
    }
}

// What a file does not hold in the encoding it names, and an encoding nobody knows, are refused.
TEST(XmlReading, AnEncodingTheFileDoesNotHaveIsRefused)
{
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Says;
    } cases[] = {
        {"UTF-8 bytes declared UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", "line 1"},
        {"no such encoding", "<?xml version=\"1.0\" encoding=\"x-no-such-thing\"?><r/>", "line 1"},
        {"broken UTF-8", "<r a=\"\xC3\x28\"/>", "line 1"},
        {"a control character", "<r a=\"\x01\"/>", "line 1"},
        {"a reference to a control character", "<r a=\"&#1;\"/>", "line 1"},
        {"U+FFFF in UTF-16", RawUtf16(u"<r a=\"\xFFFF\"/>", false), "line 1"},
        {"an undeclared namespace prefix", "<r><x:c/></r>", "line 1, column 4"},
        {"a repeated attribute", "<r a=\"1\" b=\"2\" a=\"3\"/>", "line 1"},
        {"a repeated attribute by its namespace", "<r xmlns:p=\"u\" xmlns:q=\"u\" p:a=\"1\" q:a=\"2\"/>", "line 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ErrorOf([&] { ParseXml(c.Bytes); }).contains(QString::fromUtf8(c.Says))) << ErrorOf([&] { ParseXml(c.Bytes); }).toStdString();
    }
}

// Names keep the form the file gives them, namespace declarations included: a copy writes the
// file back as it was.
TEST(XmlReading, NamesAreAsTheFileWritesThem)
{
    const TXmlDocument d = ParseXml("<p:r xmlns:p=\"urn:a\" xmlns=\"urn:b\" p:x=\"1\" y=\"2\"><c/></p:r>");
    EXPECT_EQ(d.tagName(), QStringLiteral("p:r"));
    QStringList names;
    for (int i = 0; i < d.attributeCount(); ++i)
        names << d.attributeName(i).toString() + QLatin1Char('=') + d.attributeValue(i).toString();
    EXPECT_EQ(names, (QStringList{"xmlns:p=urn:a", "xmlns=urn:b", "p:x=1", "y=2"}));
    EXPECT_EQ(d.firstChildElement().tagName(), QStringLiteral("c"));
    EXPECT_EQ(d.attribute(u"p:x"), "1");
}

// A lookup gives what a search from the first attribute gives, in any order, in any form of the
// name, for a missing name too, on small and large elements.
TEST(XmlReading, LookupsAnswerAsASearchFromTheFirstAttribute)
{
    for (const int count : {1, 3, 8, 9, 100, 5000}) {
        SCOPED_TRACE(count);
        QByteArray xml = "<r";
        for (int i = 0; i < count; ++i)
            xml += QStringLiteral(" a%1=\"v%1\"").arg(i).toUtf8();
        xml += "/>";
        const TXmlDocument d = ParseXml(xml);
        ASSERT_EQ(d.attributeCount(), count);
        const auto search = [&](const QString& name) -> QString {
            for (int i = 0; i < d.attributeCount(); ++i)
                if (d.attributeName(i) == name)
                    return d.attributeValue(i).toString();
            return QStringLiteral("(missing)");
        };
        const auto lookup = [&](const QString& name) { return d.attribute(name, QStringLiteral("(missing)")); };
        // In file order, backwards, every other one, names that are not there, and again.
        QStringList order;
        for (int i = 0; i < count; ++i)
            order << QStringLiteral("a%1").arg(i);
        for (int i = count - 1; i >= 0; --i)
            order << QStringLiteral("a%1").arg(i) << QStringLiteral("b%1").arg(i);
        for (int i = 0; i < count; i += 2)
            order << QStringLiteral("a%1").arg(i) << QStringLiteral("a%1").arg(i) << QString() << QStringLiteral("A%1").arg(i);
        for (const QString& name : order)
            ASSERT_EQ(lookup(name), search(name)) << name.toStdString();
        // Every form a name may be asked in.
        const QByteArray last = QStringLiteral("a%1").arg(count - 1).toLatin1();
        EXPECT_EQ(d.attribute(QLatin1String(last)), search(QString::fromLatin1(last)));
        EXPECT_EQ(d.attribute(QUtf8StringView(last)), search(QString::fromLatin1(last)));
        EXPECT_FALSE(d.hasAttribute(QLatin1String("a")));
    }
    // Names a file chose to share one slot under an unseeded hash (FNV-1a over UTF-16, which an
    // earlier index used): found as any others, and so are the names that are not there.
    {
        const auto fnv = [](const QString& name) {
            quint64 h = 14695981039346656037ull;
            for (QChar c : name)
                h = (h ^ c.unicode()) * 1099511628211ull;
            return h;
        };
        QStringList names;
        for (int i = 0; names.size() < 1000; ++i) {
            const QString name = QStringLiteral("n%1").arg(i, 0, 36);
            if ((fnv(name) & 2047) == 0)
                names << name;
        }
        QByteArray xml = "<r";
        for (int i = 0; i < names.size(); ++i)
            xml += QStringLiteral(" %1=\"%2\"").arg(names[i]).arg(i).toUtf8();
        const TXmlDocument d = ParseXml(xml + "/>");
        for (int i = names.size() - 1; i >= 0; --i) {
            ASSERT_EQ(d.attribute(names[i]), QString::number(i));
            ASSERT_FALSE(d.hasAttribute(names[i] + u'x'));
        }
    }
    // Names beyond ASCII, asked for in each form.
    const TXmlDocument d = ParseXml(QStringLiteral("<r \u00e4=\"1\" \u4e2d=\"2\" b0=\"0\" b1=\"1\" b2=\"2\" b3=\"3\" b4=\"4\" b5=\"5\" b6=\"6\" b7=\"7\"/>").toUtf8());
    EXPECT_EQ(d.attribute(QStringLiteral("\u4e2d")), "2");
    EXPECT_EQ(d.attribute(QUtf8StringView("\xE4\xB8\xAD")), "2");
    EXPECT_EQ(d.attribute(QLatin1String("\xE4")), "1");
    EXPECT_EQ(d.attribute(QStringLiteral("\u00e4")), "1");
}

// A lone surrogate of a UTF-16 file reads as the mark wherever it stands, in either byte order;
// a pair reads as a pair, also where it falls across two of the reader's blocks.
TEST(XmlReading, LoneSurrogatesReadAsTheMarkAndPairsStayWhole)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        const TXmlDocument d = ParseXml(RawUtf16(u"<r a=\"x\xDC00\" b=\"\xD800\xD800\xDC00\">t\xD800</r>", big));
        EXPECT_EQ(d.attribute(u"a"), QStringLiteral("x\uFFFD"));
        EXPECT_EQ(d.attribute(u"b"), QStringLiteral("\uFFFD\U00010000"));
        EXPECT_EQ(d.text(), QStringLiteral("t\uFFFD"));
        // A high surrogate as the very last unit of the file, inside a text.
        EXPECT_TRUE(ErrorOf([&] { ParseXml(RawUtf16(u"<r>\xD800", big)); }).contains(QLatin1String("ends before")));
    }
    // The reader takes 64 KiB at a time: 32,768 units, the byte order mark and "<r a=\"" first.
    // The pair, then the lone high surrogate, lands on the first block's last unit.
    for (qsizetype shift = -4; shift <= 2; ++shift) {
        SCOPED_TRACE(shift);
        std::u16string text = u"<r a=\"";
        text.append(size_t(32768 - 1 - 6 - 1 + shift), u'x');
        const std::u16string tail = u"\xD83D\xDE00 \xD800y\">t</r>";
        const TXmlDocument d = ParseXml(RawUtf16(text + tail, false));
        const QString a = d.attribute(u"a");
        EXPECT_TRUE(a.endsWith(QStringLiteral("\U0001F600 \uFFFDy"))) << a.right(6).toStdString();
        EXPECT_EQ(d.text(), "t");
    }
}

// One element of very many attributes, and texts and tags that cross the reader's blocks, read
// as a whole, from bytes and from a file alike.
TEST(XmlReading, LargeElementsAndBlockCrossingsReadWhole)
{
    QByteArray xml = "<root>\n<big";
    for (int i = 0; i < 100000; ++i)
        xml += " x" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    xml += ">" + QByteArray(200000, 'T') + "<![CDATA[" + QByteArray(70000, 'C') + "]]></big>\n<small a=\"1\"/>\n</root>";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("large.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(xml), xml.size());
    }
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "bytes");
        std::unique_ptr<TXmlChildReader> reader =
            fromFile ? std::make_unique<TXmlChildReader>(OpenXmlFile(path)) : std::make_unique<TXmlChildReader>(xml);
        reader->ReadRoot();
        const TXmlElement big = reader->NextChild();
        ASSERT_EQ(big.attributeCount(), 100000);
        EXPECT_EQ(big.attribute(u"x99999"), "99999");
        EXPECT_EQ(big.attribute(u"x0"), "0");
        EXPECT_EQ(big.attribute(u"x50000"), "50000");
        EXPECT_EQ(big.childNodeCount(), 2);
        EXPECT_EQ(big.firstChild().text(), QString(200000, QLatin1Char('T')));
        EXPECT_EQ(big.firstChild().nextSibling().text(), QString(70000, QLatin1Char('C')));
        EXPECT_EQ(reader->ChildLine(), 2);
        const TXmlElement small = reader->NextChild();
        EXPECT_EQ(small.tagName(), QStringLiteral("small"));
        EXPECT_EQ(reader->ChildLine(), 3);
        EXPECT_TRUE(reader->NextChild().isNull());
    }
    // The same element with one name twice, far apart, is refused.
    QByteArray twice = xml;
    twice.replace(" x99999=", " x1=");
    EXPECT_TRUE(ErrorOf([&] { ParseXml(twice); }).contains(QLatin1String("duplicate attribute")));
}

// The token reader gives a copy everything the file holds: comments, instructions, CDATA, texts
// with references, each text between two other tokens as one; and its depth.
TEST(XmlReading, TokensOfAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tokens.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<!-- head --><r a=\"1\">one &amp; two&#10;three<?pi data?><![CDATA[<x>]]><e/>  </r>");
    }
    TXmlTokenReader reader(OpenXmlFile(path));
    QStringList tokens;
    for (TXmlToken t = reader.Next(); t != TXmlToken::EndDocument; t = reader.Next()) {
        switch (t) {
        case TXmlToken::StartElement:
            tokens << QStringLiteral("start %1 %2 depth %3").arg(reader.Name()).arg(reader.AttributeCount()).arg(reader.Depth());
            break;
        case TXmlToken::EndElement:
            tokens << QStringLiteral("end %1 depth %2").arg(reader.Name()).arg(reader.Depth());
            break;
        case TXmlToken::Characters:
            tokens << QStringLiteral("text [%1]%2%3").arg(reader.Text(), reader.IsCdata() ? " cdata" : "", reader.IsWhitespace() ? " blank" : "");
            break;
        case TXmlToken::Comment:
            tokens << QStringLiteral("comment [%1]").arg(reader.Text());
            break;
        case TXmlToken::ProcessingInstruction:
            tokens << QStringLiteral("pi %1 [%2]").arg(reader.Name(), reader.Text());
            break;
        case TXmlToken::EndDocument:
            break;
        }
    }
    EXPECT_EQ(tokens, (QStringList{"comment [ head ]", "start r 1 depth 1", "text [one & two\nthree]", "pi pi [data]",
                                   "text [<x>] cdata", "start e 0 depth 2", "end e depth 2", "text [  ] blank",
                                   "end r depth 1"}));
}

// The desktop's own libraries read their XML with expat too, in the same process: fontconfig
// still reads its configuration once our files have been read (two builds of expat export the
// same names, and the first one loaded serves both).
TEST(XmlReading, TheDesktopsLibrariesStillReadTheirXml)
{
    EXPECT_EQ(ParseXml("<r a=\"1\"/>").attribute(u"a"), "1");
    FcConfig* config = FcConfigCreate();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(
        "<?xml version=\"1.0\"?><fontconfig><dir>/nowhere</dir></fontconfig>"), FcTrue));
    FcStrList* dirs = FcConfigGetFontDirs(config);
    FcChar8* dir = FcStrListNext(dirs);
    EXPECT_STREQ(reinterpret_cast<const char*>(dir), "/nowhere");
    FcStrListDone(dirs);
    FcConfigDestroy(config);
}
