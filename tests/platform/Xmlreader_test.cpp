// Reading our XML files: the element views the readers give, and reading every form a file may
// come in, with the refusals and their places.
#include <gtest/gtest.h>

#include "platform/Xmlloops.h"
#include "platform/Xmlparser.h"
#include "platform/Xmlreader.h"
#include "platform/Xmlvalues.h"
#include "platform/Xmlwriter.h"
#include "support/ExceptionOf.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <string_view>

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
    TLoopBound bound("the child nodes of an element", 1000000);
    for (TXmlElement c = node.firstChild(); !c.isNull() && bound.Go(); c = c.nextSibling())
        Describe(c, level + 1, lines);
}

QStringList Described(const TXmlElement& node)
{
    QStringList lines;
    Describe(node, 0, lines);
    return lines;
}

// Every child of the root through the child reader, each described while it is the current one.
QStringList ChildrenRead(const QByteArray& bytes, QString* rootLine = nullptr)
{
    TXmlChildReader reader(bytes);
    const TXmlElement root = reader.ReadRoot();
    QStringList lines;
    TLoopBound bound("the children of the root", bytes.size());
    for (TXmlElement child = reader.NextChild(); !child.isNull() && bound.Go(); child = reader.NextChild()) {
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
    TLoopBound bound("the children named x", 100);
    for (TXmlElement x = d.firstChildElement(u"x"); !x.isNull() && bound.Go(); x = x.nextSiblingElement(u"x"))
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
    TLoopBound bound("the children of the document", xml.size());
    for (TXmlElement c = whole.firstChildElement(); !c.isNull() && bound.Go(); c = c.nextSiblingElement())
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
    EXPECT_EQ(ExceptionOf([&] { XmlRequiredAttribute(whole.firstChildElement(), u"b"); }),
              "element \"item\" (line 2, column 1): attribute \"b\" is missing");
    TXmlChildReader reader(xml);
    reader.ReadRoot();
    const TXmlElement item = reader.NextChild();
    EXPECT_EQ(ExceptionOf([&] { XmlRequiredAttribute(item, u"b"); }), "element \"item\" (line 2, column 1): attribute \"b\" is missing");
    EXPECT_EQ(ExceptionOf([&] { XmlRequiredAttribute(item.firstChildElement(), u"b"); }),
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
        const QString whole = ExceptionOf([&] { ParseXml(c.Xml); });
        EXPECT_TRUE(whole.contains(QString::fromUtf8(c.Error))) << whole.toStdString();
        const QString byChild = ExceptionOf([&] { ChildrenRead(c.Xml); });
        EXPECT_TRUE(byChild.contains(QString::fromUtf8(c.Error))) << byChild.toStdString();
    }
    // The deepest nesting allowed reads.
    EXPECT_NO_THROW(ParseXml(nested(XmlMaxDepth)));
    EXPECT_NO_THROW(ChildrenRead(nested(XmlMaxDepth)));
}

namespace {

// UTF-16 code units as they stand (an encoder may not pass a lone surrogate on), in either byte
// order, after a byte order mark or without one.
QByteArray RawUtf16(std::u16string_view text, bool bigEndian, bool mark = true)
{
    QByteArray bytes;
    const auto put = [&](char16_t u) {
        bytes += char(bigEndian ? u >> 8 : u & 0xFF);
        bytes += char(bigEndian ? u & 0xFF : u >> 8);
    };
    if (mark)
        put(u'\xFEFF');
    for (char16_t u : text)
        put(u);
    return bytes;
}

} // namespace

// A lone surrogate that a UTF-16 file holds (an older writer let it through) reads as the mark.
TEST(XmlElement, ALoneSurrogateOfTheFileReadsAsTheMark)
{
    const TXmlDocument d = ParseXml(RawUtf16(u"<r a=\"x\xDC00\">t\xD800</r>", false));
    EXPECT_EQ(d.attribute(u"a"), QStringLiteral("x\uFFFD"));
    EXPECT_EQ(d.text(), QStringLiteral("t\uFFFD"));
}

// ---- Reading: every encoding a file may come in, attribute lookups on elements of any size, the
// refusals with their places, and documents that cross the reader's blocks ---------------------

namespace {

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
        EXPECT_TRUE(ExceptionOf([&] { ParseXml(c.Bytes); }).contains(QString::fromUtf8(c.Says))) << ExceptionOf([&] { ParseXml(c.Bytes); }).toStdString();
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

// The namespace rules hold as expat holds them when it processes namespaces, each refusal at the
// fault's place: a binding is in scope in its element and those inside it, an inner one hides an
// outer one, "xml" is always bound and "xmlns" never, the reserved namespaces and an undeclared
// prefix are refused, a name has one prefix and a local name that begins a name, and so has an
// instruction's target none.
TEST(XmlReading, NamespaceRulesAreHeldOnTheNamesAsTheFileWritesThem)
{
    const struct {
        const char* Xml;
        const char* Says; // "read" for a document that reads
    } cases[] = {
        {"<r xmlns:p=\"u\"><p:x p:a=\"1\"/><p:y></p:y></r>", "read"},
        {"<r><a xmlns:p=\"u\"/><p:b/></r>", "line 1, column 20: unbound prefix \"p\" of element \"p:b\""},
        {"<r xmlns:p=\"u\"><a xmlns:p=\"v\"/><p:b/></r>", "read"},
        {"<r xmlns:p=\"u\">\n <p:x\n   a=\"1\"\n   y:z=\"2\"/></r>", "line 4, column 4: unbound prefix \"y\" of attribute \"y:z\""},
        {"<r xmlns:p=\"u\"><s xmlns:q=\"u\" p:a=\"1\" x=\"\" q:a=\"2\"/></r>",
         "line 1, column 44: duplicate attribute \"q:a\" (the same namespace and name as \"p:a\")"},
        {"<r xmlns:p=\"u\" xmlns:q=\"v\" p:a=\"1\" q:a=\"2\"/>", "read"},
        {"<xml:r xml:lang=\"de\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>", "read"},
        {"<xmlns:r/>", "line 1, column 1: unbound prefix \"xmlns\" of element \"xmlns:r\""},
        {"<r xmlns=\"\"/>", "read"},
        {"<r xmlns:xml=\"u\"/>", "line 1, column 4: reserved prefix (xml) must not be undeclared or bound to another namespace name (\"xmlns:xml\")"},
        {"<r a=\"1\" xmlns:xmlns=\"u\"/>", "line 1, column 10: reserved prefix (xmlns) must not be declared or undeclared (\"xmlns:xmlns\")"},
        {"<r xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>", "line 1, column 4: prefix must not be bound to one of the reserved namespace names (\"xmlns:p\")"},
        {"<r xmlns=\"http://www.w3.org/2000/xmlns/\"/>", "line 1, column 4: prefix must not be bound to one of the reserved namespace names (\"xmlns\")"},
        {"<r a:b:c=\"1\"/>", "line 1, column 7: not well-formed (invalid token)"},
        {"<r xmlns:a=\"u\" a:1b=\"1\"/>", "line 1, column 18: not well-formed (invalid token)"},
        {"<:a/>", "line 1, column 2: not well-formed (invalid token)"},
        {"<a:/>", "line 1, column 4: not well-formed (invalid token)"},
        {"<r xmlns:\xc3\xa4=\"u\"><\xc3\xa4:x \xc3\xa4:y:z=\"1\"/></r>", "line 1, column 24: not well-formed (invalid token)"},
        {"<r><?a:b x?></r>", "line 1, column 7: not well-formed (invalid token)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Xml);
        const QString whole = ExceptionOf([&] { ParseXml(c.Xml); });
        EXPECT_EQ(whole, c.Says == std::string_view("read") ? QStringLiteral("(nothing raised)") : QString::fromUtf8(c.Says));
        EXPECT_EQ(ExceptionOf([&] { ChildrenRead(c.Xml); }), whole);
    }
    // Names and values keep the order of the file, declarations among them.
    const TXmlDocument d = ParseXml("<r a=\"1\" xmlns:p=\"u\" p:b=\"2\"/>");
    EXPECT_EQ(Described(d), QStringList{"r a=1 xmlns:p=u p:b=2 @1:1"});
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

// An element's index of names goes with the element: a second child of more than eight attributes,
// read into the storage of a first one whose index a missed name built, answers from its own
// names, asked in any order, and not from the first one's.
TEST(XmlReading, ANameIsLookedUpInASecondElementOfManyAttributes)
{
    const auto element = [](char letter) {
        QByteArray xml = QByteArray("<") + letter;
        for (int i = 0; i < 12; ++i)
            xml += QStringLiteral(" %1%2=\"%3\"").arg(QLatin1Char(letter)).arg(i).arg(i * 10).toUtf8();
        return xml + "/>";
    };
    const QByteArray xml = "<r>" + element('a') + element('b') + "</r>";
    TXmlChildReader reader(xml);
    reader.ReadRoot();
    const TXmlElement first = reader.NextChild();
    EXPECT_EQ(first.attribute(u"a11"), "110");
    EXPECT_FALSE(first.hasAttribute(u"b3"));
    EXPECT_EQ(first.attribute(u"a2"), "20");
    const TXmlElement second = reader.NextChild();
    ASSERT_EQ(second.tagName(), QStringLiteral("b"));
    for (int i = 11; i >= 0; i -= 3)
        EXPECT_EQ(second.attribute(QStringLiteral("b%1").arg(i)), QString::number(i * 10)) << i;
    EXPECT_FALSE(second.hasAttribute(u"a11"));
    EXPECT_FALSE(second.hasAttribute(u"a2"));
    EXPECT_TRUE(reader.NextChild().isNull());
}

// A lone surrogate of a UTF-16 file reads as the mark wherever it stands, in either byte order,
// with a byte order mark or without; a pair reads as a pair, also where it falls across two of the
// reader's blocks.
TEST(XmlReading, LoneSurrogatesReadAsTheMarkAndPairsStayWhole)
{
    for (const bool big : {false, true})
        for (const bool mark : {true, false}) {
            SCOPED_TRACE(big ? "big endian" : "little endian");
            SCOPED_TRACE(mark ? "byte order mark" : "no byte order mark");
            const TXmlDocument d = ParseXml(RawUtf16(u"<r a=\"x\xDC00\" b=\"\xD800\xD800\xDC00\">t\xD800</r>", big, mark));
            EXPECT_EQ(d.attribute(u"a"), QStringLiteral("x\uFFFD"));
            EXPECT_EQ(d.attribute(u"b"), QStringLiteral("\uFFFD\U00010000"));
            EXPECT_EQ(d.text(), QStringLiteral("t\uFFFD"));
            // A high surrogate as the very last unit of the file, inside a text.
            EXPECT_TRUE(ExceptionOf([&] { ParseXml(RawUtf16(u"<r>\xD800", big, mark)); }).contains(QLatin1String("ends before")));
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
    EXPECT_TRUE(ExceptionOf([&] { ParseXml(twice); }).contains(QLatin1String("duplicate attribute")));
}

namespace {

QString WrittenTo(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

// Every token of a file through the token reader, a text as its length and its first and last
// characters.
QStringList TokensOf(const QString& path)
{
    TXmlTokenReader reader(OpenXmlFile(path));
    QStringList tokens;
    TLoopBound bound("the tokens of a file", QFileInfo(path).size() + 2);
    for (TXmlToken t = reader.Next(); t != TXmlToken::EndDocument && bound.Go(); t = reader.Next())
        if (t == TXmlToken::Characters)
            tokens << QStringLiteral("text %1 %2%3").arg(reader.Text().size()).arg(reader.Text().first(1)).arg(reader.Text().last(1));
        else
            tokens << QStringLiteral("%1 %2").arg(t == TXmlToken::StartElement ? "start" : "other", reader.Name());
    return tokens;
}

} // namespace

// A text that the reader's 64 KiB blocks split is one node and one token wherever the split falls:
// behind a start tag of three bytes, texts of 65,533 to 65,536 characters end at the first block's
// last byte and one to three bytes past it (and shorter ones before it), for each of the readers.
TEST(XmlReading, ATextThatTwoBlocksSplitIsOneNodeAndOneToken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (qsizetype n = 65526; n <= 65536; ++n) {
        SCOPED_TRACE(n);
        QString text;
        for (qsizetype i = 0; i < n; ++i)
            text += QChar(char16_t(u'a' + i % 26));
        const QByteArray root = "<r>" + text.toLatin1() + "</r>";
        const TXmlDocument whole = ParseXml(root);
        EXPECT_EQ(whole.childNodeCount(), 1);
        EXPECT_EQ(whole.firstChild().text(), text);

        const QString path = WrittenTo(dir.filePath(QStringLiteral("text%1.xml").arg(n)), root);
        EXPECT_EQ(TokensOf(path), (QStringList{"start r", QStringLiteral("text %1 a%2").arg(n).arg(text.back()), "other r"}));

        TXmlChildReader reader("<r><c>" + text.toLatin1() + "</c></r>");
        reader.ReadRoot();
        const TXmlElement child = reader.NextChild();
        EXPECT_EQ(child.childNodeCount(), 1);
        EXPECT_EQ(child.firstChild().text(), text);
        EXPECT_TRUE(reader.NextChild().isNull());
    }
}

// A declared encoding's sequences of two, three and four bytes read whole where the reader's
// blocks split them, from bytes and from a file alike.
TEST(XmlReading, SequencesThatTwoBlocksSplitReadWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* Encoding;
        QString Piece; // of 1 + 2 + 4 bytes in GB18030, 1 + 2 + 3 in EUC-JP and 1 + 2 in Shift_JIS
    } cases[] = {
        {"GB18030", QStringLiteral("a\u4e2d\u00e4")},
        {"GB18030", QStringLiteral("a\u4e2d\U0001F600")},
        {"EUC-JP", QStringLiteral("a\u65e5\u00e4")},
        {"Shift_JIS", QStringLiteral("a\u65e5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Encoding);
        // Enough pieces that the blocks' ends fall on every byte of a piece.
        const QString text = c.Piece.repeated(8 * 65536 / c.Piece.size());
        QStringEncoder encoder(c.Encoding);
        const QByteArray bytes =
            encoder.encode(QStringLiteral("<?xml version='1.0' encoding='%1'?><r a=\"%2\">%2</r>").arg(QLatin1String(c.Encoding), text));
        const QString path = WrittenTo(dir.filePath(QStringLiteral("%1.xml").arg(QLatin1String(c.Encoding))), bytes);
        for (const bool fromFile : {false, true}) {
            std::unique_ptr<TXmlChildReader> reader = fromFile ? std::make_unique<TXmlChildReader>(OpenXmlFile(path)) : std::make_unique<TXmlChildReader>(bytes);
            const TXmlElement root = reader->ReadRoot();
            ASSERT_EQ(root.attribute(u"a"), text);
            EXPECT_TRUE(reader->NextChild().isNull());
        }
        EXPECT_EQ(ParseXml(bytes).text(), text);
    }
}

// The encoding is found in a declaration of any form expat takes: in single quotes, after a
// line break, beside "standalone", behind more blanks than one block holds; and what it names is
// refused at the name.
TEST(XmlReading, TheDeclaredEncodingIsFoundInAnyFormOfTheDeclaration)
{
    const QString text = QStringLiteral("\u00c4\u00e4 \u20ac");
    const struct {
        const char* Name;
        QByteArray Declaration;
    } cases[] = {
        {"single quotes", "<?xml version='1.0' encoding='windows-1252'?>"},
        {"line breaks and blanks", "<?xml\r\n\tversion = \"1.0\"\r\n  encoding\n=\r\n 'windows-1252' standalone='yes' ?>"},
        {"more blanks than a block holds", "<?xml version=\"1.0\"" + QByteArray(3 * 65536, ' ') + "encoding=\"windows-1252\"?>"},
    };
    QStringEncoder encoder("windows-1252");
    const QByteArray body = encoder.encode(QStringLiteral("\n<r a=\"%1\">%1</r>").arg(text));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TXmlDocument d = ParseXml(c.Declaration + body);
        EXPECT_EQ(d.attribute(u"a"), text);
        EXPECT_EQ(d.text(), text);
    }
    EXPECT_EQ(ExceptionOf([] { ParseXml("<?xml version=\"1.0\"\r\n   encoding='x-none'?><r/>"); }), "line 2, column 14: unknown encoding \"x-none\"");
    EXPECT_EQ(ExceptionOf([] { ParseXml("<?xml version=\"1.0\"" + QByteArray(70000, ' ') + "encoding=\"x-none\"?><r/>"); }),
              "line 1, column 70030: unknown encoding \"x-none\"");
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
    TLoopBound bound("the tokens of a file", QFileInfo(path).size() + 2);
    for (TXmlToken t = reader.Next(); t != TXmlToken::EndDocument && bound.Go(); t = reader.Next()) {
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

// ---- What a read takes --------------------------------------------------------------------------

namespace {

// Every token of a document through the pull parser; the parser is handed back for what it counted.
std::unique_ptr<TXmlPullParser> Pulled(const QByteArray& bytes, TXmlBudget& budget)
{
    auto parser = std::make_unique<TXmlPullParser>(bytes, budget);
    TLoopBound bound("the tokens of a document", bytes.size() + 2);
    while (parser->Next() != TXmlToken::EndDocument && bound.Go()) {
    }
    return parser;
}

} // namespace

// One start tag of a megabyte makes the blocks grow: expat parses an unfinished token again from
// its start with every block, so blocks of one size would read it once per 64 KiB of it. The
// tiny nodes after it come in one grown block, and expat stops for the reader every few thousand
// tokens of it, so the queue never holds the block's hundreds of thousands.
TEST(XmlReading, ALargeStartTagGrowsTheBlocksAndTinyNodesAfterItWaitInASmallQueue)
{
    const QByteArray tag = "<r a=\"" + QByteArray(4 * 1024 * 1024, 'v') + "\">";
    const QByteArray tiny = QByteArray("a<x/>").repeated(200000);
    TXmlBudget budget(tag.size() + tiny.size());
    std::unique_ptr<TXmlPullParser> parser = Pulled(tag + tiny + "</r>", budget);
    // 64 KiB, 128 KiB, ... 8 MiB: eight blocks take the tag and the rest; one size would take 80.
    EXPECT_LE(parser->BlocksRead(), 10);
    // The token that made expat stop, and one that continues the text the queue began with.
    EXPECT_LE(parser->MostQueued(), TXmlPullParser::kQueuedTokens + 2);
    EXPECT_LE(budget.Peak(), budget.Limit());
    parser.reset();
    EXPECT_EQ(budget.Used(), 0);

    // The same for a declaration that holds four megabytes of blanks, which is read whole before
    // anything else.
    const QByteArray declaration = "<?xml version=\"1.0\"" + QByteArray(4 * 1024 * 1024, ' ') + "encoding=\"UTF-8\"?><r/>";
    TXmlBudget blanks(declaration.size());
    EXPECT_LE(Pulled(declaration, blanks)->BlocksRead(), 10);
}

// Everything a read holds is given back to its budget as it goes, expat's own memory included;
// a budget too small for what expat alone needs refuses the read at the place expat had reached.
TEST(XmlReading, ExpatsOwnMemoryIsChargedToTheRead)
{
    QByteArray names = "<r>";
    for (int i = 0; i < 20000; ++i)
        names += "<n" + QByteArray::number(i) + "/>";
    names += "</r>";
    {
        TXmlBudget budget(names.size());
        { Pulled(names, budget); }
        EXPECT_GT(budget.Peak(), 20000 * 8); // each distinct name stays in expat's pools
        EXPECT_EQ(budget.Used(), 0);
    }
    const TXmlLimitsScope limits(TXmlLimits{XmlLimits().FileUnits, 0, 4});
    const QString refused = ExceptionOf([&] {
        TXmlChildReader reader(names);
        reader.ReadRoot();
        TLoopBound bound("the children named z", names.size());
        while (!reader.NextChild(u"z").isNull() && bound.Go()) {
        }
    });
    EXPECT_TRUE(refused.contains(QRegularExpression("^line 1, column [0-9]+: reading the file needs more than the reader takes in memory "
                                                    "for a file of [0-9]+ bytes")))
        << refused.toStdString();
}

// The writers write up to the largest file the readers open, and not a byte more: a document of
// exactly that size is written and read back whole, one character more is refused and leaves the
// file as it was.
TEST(XmlReading, AFileOfTheLargestSizeTheWriterWritesOpens)
{
    const TXmlLimitsScope limits(TXmlLimits{16 * 1024, XmlLimits().BudgetBytes, 4});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("largest.xml");
    const auto write = [&](qsizetype chars) {
        TXmlFileWriter file;
        file.BeginFile(path);
        file.Writer().writeTextElement(QStringLiteral("r"), QString(chars, u'x'));
        file.SaveToFile(path);
        return QFileInfo(path).size();
    };
    const qint64 empty = write(0);
    // Each character is two bytes of UTF-16.
    const qsizetype chars = qsizetype((XmlMaxWrittenBytes() - empty) / 2);
    ASSERT_EQ(write(chars), XmlMaxWrittenBytes());
    TXmlChildReader reader(OpenXmlFile(path));
    EXPECT_EQ(reader.ReadRoot().tagName(), QStringLiteral("r"));
    EXPECT_TRUE(reader.NextChild().isNull());
    TXmlTokenReader tokens(OpenXmlFile(path));
    qsizetype read = 0;
    TLoopBound bound("the tokens of the largest file", XmlMaxWrittenBytes() + 2);
    for (TXmlToken t = tokens.Next(); t != TXmlToken::EndDocument && bound.Go(); t = tokens.Next())
        if (t == TXmlToken::Characters)
            read += tokens.Text().size();
    EXPECT_EQ(read, chars);

    const QByteArray largest = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(ExceptionOf([&] { write(chars + 1); }).contains(QLatin1String("the largest file the program opens")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), largest);
}

// A child the reader passes over is checked as it goes but nothing of it is kept: a megabyte of
// text in it costs the read a block, where the same child read costs the text twice over.
TEST(XmlReading, AChildPassedOverKeepsNothing)
{
    const QByteArray text(1024 * 1024, 'x');
    const QByteArray xml = "<r><skip a=\"1\">" + text + "<inner>" + text + "</inner>" + text + "</skip><c/></r>";
    const auto peak = [&](QAnyStringView name) {
        TXmlChildReader reader(xml);
        reader.ReadRoot();
        int read = 0;
        TLoopBound bound("the children of the root", xml.size());
        for (TXmlElement child = reader.NextChild(name); !child.isNull() && bound.Go(); child = reader.NextChild(name))
            ++read;
        EXPECT_EQ(read, name.isEmpty() ? 2 : 1);
        return reader.ReadBudget().Peak();
    };
    EXPECT_LT(peak(u"c"), 1024 * 1024);
    EXPECT_GT(peak({}), 4 * 1024 * 1024);
}

// Near the budget's limit an array that can no longer double takes a share of the room that is
// left, not just the next item's: a child of 150,000 tiny nodes, whose tree's 300,000 nodes (32
// bytes each) outgrow 8 MiB where 16 MiB and the 8 it moves from would pass the budget, is built
// in a few steps, where growing item by item would take from the budget, and move the whole
// array, for every node.
TEST(XmlReading, NearTheBudgetAnElementStillGrowsInFewSteps)
{
    const QByteArray xml = "<r><c>" + QByteArray("a<x/>").repeated(150000) + "</c></r>";
    const TXmlLimitsScope limits(TXmlLimits{XmlLimits().FileUnits, 19 * 1024 * 1024, 4});
    TXmlChildReader reader(xml);
    reader.ReadRoot();
    const TXmlElement c = reader.NextChild();
    ASSERT_EQ(c.childNodeCount(), 300000);
    EXPECT_GT(reader.ReadBudget().Peak(), 16 * 1024 * 1024);
    EXPECT_LT(reader.ReadBudget().Takes(), 200);
}

// expat keeps every name of an element or attribute for the whole read, and a file of new names
// takes it many times as long as one of the same bytes that repeats its names: a file may use
// 200,000 different names (XmlMaxNames), in elements passed over too, and one more is refused at
// its place.
TEST(XmlReading, AFileUsesABoundedNumberOfDifferentNames)
{
    constexpr int kMostNames = 200000;
    // `count` names in all: "r", "skip", "last", "a" and as many others.
    const auto names = [](int count, const QByteArray& repeated) {
        QByteArray xml = "<r>\n<skip>";
        for (int i = 0; i < count - 4; ++i)
            xml += "<n" + QByteArray::number(i, 36) + "/>" + repeated;
        return xml + "</skip>\n<last a=\"1\"/>\n</r>";
    };
    const QByteArray most = names(kMostNames, "<n0/>");
    TXmlChildReader reader(most);
    reader.ReadRoot();
    EXPECT_EQ(reader.NextChild(u"last").attribute(u"a"), "1");
    EXPECT_TRUE(reader.NextChild().isNull());

    const QString refused = ExceptionOf([&] {
        TXmlChildReader past(names(kMostNames + 1, QByteArray()));
        past.ReadRoot();
        TLoopBound bound("the children named last", 10);
        while (!past.NextChild(u"last").isNull() && bound.Go()) {
        }
    });
    EXPECT_EQ(refused, QStringLiteral("line 3, column 1: the file uses more than %1 different names of elements and attributes").arg(kMostNames))
        << refused.toStdString();
}

// A file whose encoding makes more units than it has bytes is held to the units it decodes to
// before any of it is read: one whose expanding part comes last is refused before its first
// element, not after everything before that part was built.
TEST(XmlReading, AFileIsHeldToTheUnitsItDecodesToBeforeItIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wide = QString::fromUcs4(std::u32string(60000, U'\U0001F600').data(), 60000);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"SCSU\"?><r>");
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("<c n=\"%1\"/>").arg(i);
    text += "<c n=\"" + wide + "\"/></r>";
    const QByteArray bytes = QStringEncoder("SCSU").encode(text);
    const TXmlLimitsScope limits(TXmlLimits{bytes.size() + 1000, XmlLimits().BudgetBytes, 4});
    ASSERT_GT(text.size(), XmlLimits().FileUnits);
    const QString path = WrittenTo(dir.filePath("scsu.xml"), bytes);
    int read = 0;
    const QString refused = ExceptionOf([&] {
        TXmlChildReader reader(OpenXmlFile(path));
        reader.ReadRoot();
        TLoopBound bound("the children of the root", bytes.size());
        while (!reader.NextChild().isNull() && bound.Go())
            ++read;
    });
    EXPECT_EQ(refused, QStringLiteral("the file is too large (it decodes to more than %1 characters)").arg(XmlLimits().FileUnits));
    EXPECT_EQ(read, 0);
}
