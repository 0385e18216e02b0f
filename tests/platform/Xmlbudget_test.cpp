// What a read holds is charged to its budget, structure by structure: each charge held from below
// by a file that needs it, and what a read must not keep kept by none.
#include <gtest/gtest.h>

#include "platform/Xmlloops.h"
#include "platform/Xmlreader.h"
#include "support/ExceptionOf.h"
#include "support/HeapInUse.h"

#include <QRegularExpression>

#include <functional>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Reads every child of the root of that name (any name when it is empty); the others are passed
// over.
int ReadChildren(const QByteArray& xml, QAnyStringView name = {})
{
    TXmlChildReader reader(xml);
    reader.ReadRoot();
    TLoopBound bound("the children of the root", xml.size());
    int read = 0;
    while (!reader.NextChild(name).isNull() && bound.Go())
        ++read;
    return read;
}

// `count` different names of elements inside a child nobody reads, then a child that is read.
QByteArray NamesPassedOver(int count)
{
    QByteArray xml = "<r><skip>";
    for (int i = 0; i < count; ++i)
        xml += "<n" + QByteArray::number(i, 36) + "/>";
    return xml + "</skip><c/></r>";
}

// One element of `count` different attribute names, inside a child nobody reads.
QByteArray AttributeNamesPassedOver(int count)
{
    QByteArray xml = "<r><skip><e";
    for (int i = 0; i < count; ++i)
        xml += " a" + QByteArray::number(i, 36) + "=\"\"";
    return xml + "/></skip><c/></r>";
}

// An element of nine attributes, `count` times under the root: each asked for a name it does not
// have, so each gets its index of names.
QByteArray ManyNineAttributeElements(int count)
{
    return "<r>" + QByteArray("<x a=\"\" b=\"\" c=\"\" d=\"\" e=\"\" f=\"\" g=\"\" h=\"\" i=\"\"/>").repeated(count) + "</r>";
}

void AskEveryChildForAMissingName(const QByteArray& xml)
{
    const TXmlDocument d = ParseXml(xml);
    TLoopBound bound("the children of the document", xml.size());
    for (TXmlElement e = d.firstChildElement(); !e.isNull() && bound.Go(); e = e.nextSiblingElement())
        EXPECT_FALSE(e.hasAttribute(u"z"));
}

// A file of empty comments in an encoding the reader decodes: expat brings no event for them, so
// the blocks grow, and each is decoded whole to twice its bytes.
QByteArray CommentsToDecode(qint64 bytes)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>";
    const QByteArray tail = "<c/></r>";
    return head + QByteArray("<!---->").repeated((bytes - head.size() - tail.size()) / 7) + tail;
}

QByteArray LongDeclaration(qint64 blanks)
{
    return "<?xml version=\"1.0\"" + QByteArray(blanks, ' ') + "encoding=\"UTF-8\"?><r><c/></r>";
}

// The problem list a reader of the file keeps beside its elements (a meter library's notes).
void KeepAProblemListOf(qint64 bytes)
{
    TXmlChildReader reader(QByteArray("<r>\n  <c/>\n</r>"));
    reader.ReadRoot();
    ASSERT_FALSE(reader.NextChild().isNull());
    reader.Keep(bytes);
    EXPECT_TRUE(reader.NextChild().isNull());
}

} // namespace

// Each structure of a read is charged before it grows, so a file whose reading needs it is refused
// where it would pass the budget. Each file makes one structure large, and is read under a budget
// set between what the read needs with that structure's charge and without it (the figures of each
// row, measured once with the charge and once with it taken out): with the charge the read is
// refused at its place, and it reads without it. Every read, read or refused, gives back all
// it took.
TEST(XmlBudget, EveryChargeOfAReadIsHeldFromBelow)
{
    const qint64 n = 4 * kMiB;
    const QByteArray blocks = NamesPassedOver(50000);
    const QByteArray longName = "<r><skip><" + QByteArray(n, 'n') + "/></skip><c/></r>";
    const QByteArray declaration = LongDeclaration(n);
    const QByteArray decoded = CommentsToDecode(4000 * 1024);
    const QByteArray binding = "<r><skip><inner xmlns:p=\"" + QByteArray(n, 'u') + "\"/></skip><c/></r>";
    const QByteArray names = NamesPassedOver(120000);
    const QByteArray copies = AttributeNamesPassedOver(120000);
    const QByteArray indexes = ManyNineAttributeElements(65536);
    const QByteArray nodes = "<r><c>" + QByteArray("<x/>").repeated(262144) + "</c></r>";
    const QString budgetRefusal = QStringLiteral("reading the file needs more than the reader takes in memory for a file of");
    const struct {
        const char* Structure;
        std::function<void()> Read;
        qint64 Budget;
        QString Refusal; // a pattern
    } cases[] = {
        // 5.95 MB with the chunk's header and rounding of expat's small blocks, 4.74 MB without.
        {"expat's blocks as the heap takes them", [&] { ReadChildren(blocks, u"c"); }, 15 * blocks.size(),
         "^line 1, column [0-9]+: " + budgetRefusal},
        // expat grows its copies of a name of 4 MiB with realloc: 6.0 n with the growth, 3.5 n without.
        {"expat's blocks that realloc grows", [&] { ReadChildren(longName, u"c"); }, 5 * n, "^line 1, column 10: " + budgetRefusal},
        // The declaration is decoded alone (four bytes a byte) while its blocks, each holding the
        // one before, are read: 6.0 n with both, 4.0 n without either.
        {"the declaration's decoding", [&] { ReadChildren(declaration); }, 5 * n, "^line 1, column 1: " + budgetRefusal},
        {"the bytes carried from block to block", [&] { ReadChildren(declaration); }, 5 * n, "^line 1, column 1: " + budgetRefusal},
        // 4.38 times the file with the decoded block, 2.82 without.
        {"the decoded block", [&] { ReadChildren(decoded, u"c"); }, 7 * decoded.size() / 2, "^line 1, column [0-9]+: " + budgetRefusal},
        // A namespace name of 4 MiB bound inside a child passed over: 5.0 n with the binding, 4.0 n without.
        {"the namespace bindings", [&] { ReadChildren(binding, u"c"); }, 9 * n / 2, "^line 1, column 10: " + budgetRefusal},
        // 108 bytes a name with the table of names counted, 91 without.
        {"the table of names counted", [&] { ReadChildren(names, u"c"); }, 100 * 120000, "^line 1, column [0-9]+: " + budgetRefusal},
        // 188 bytes an attribute name with the table of expat's copies, 119 without.
        {"the table of attribute names by expat's copy", [&] { ReadChildren(copies, u"c"); }, 150 * 120000,
         "^line 1, column 10: " + budgetRefusal},
        // 426 bytes an element with its index of names, 272 without.
        {"an element's index of names", [&] { AskEveryChildForAMissingName(indexes); }, 350 * 65536,
         "^element \"x\" \\(line 1, column [0-9]+\\) with its index of names holds more than the reader takes"},
        // The tree's nodes move from 262,144 (8 MiB) to more: 19 MB with both rooms, 11 without.
        // Doubling fits up to there (15 MB), so the array is as large as that whatever the budget.
        {"both rooms of an array that moves", [&] { ReadChildren(nodes); }, 65 * 262144,
         "^line 1, column 1048579: element \"c\" \\(line 1, column 4\\) holds more than the reader takes"},
        {"the problem list a reader keeps", [&] { KeepAProblemListOf(2 * kMiB); }, kMiB, "^line 2, column 7: " + budgetRefusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Structure);
        EXPECT_EQ(ExceptionOf(c.Read), "(nothing raised)");
        EXPECT_EQ(TXmlBudget::LastEnded().Held, 0);
        const TXmlLimitsScope limits(TXmlLimits{XmlLimits().FileUnits, c.Budget, 0});
        const QString refusal = ExceptionOf(c.Read);
        EXPECT_TRUE(refusal.contains(QRegularExpression(c.Refusal))) << refusal.toStdString();
        EXPECT_EQ(TXmlBudget::LastEnded().Held, 0);
    }
}

// expat's many small blocks are charged as the C library's heap takes them, with each chunk's
// header and rounding: the budget holds at least what the heap gives the read.
TEST(XmlBudget, ExpatsBlocksAreChargedAsTheHeapTakesThem)
{
    if (!HeapInUseCounts())
        GTEST_SKIP() << "the sanitizer's allocator does not count the heap";
    const QByteArray xml = NamesPassedOver(50000);
    const qint64 before = HeapInUse();
    TXmlChildReader reader(xml);
    reader.ReadRoot();
    EXPECT_FALSE(reader.NextChild(u"c").isNull());
    const qint64 heap = HeapInUse() - before;
    EXPECT_GT(heap, 4 * kMiB);
    EXPECT_GE(reader.ReadBudget().Used(), heap * 98 / 100);
}

// A comment or a processing instruction between two children of the root is read whole and kept by
// no element reader: the read holds it as expat holds any token it reads whole (a start tag of a
// child passed over holds it four times over, for its attribute's text), within five times its
// size, where keeping it would take ten.
TEST(XmlBudget, ACommentOrInstructionBetweenChildrenIsNotKept)
{
    const QByteArray text(4 * kMiB, 'c');
    for (const QByteArray& note : {"<!--" + text + "-->", "<?note " + text + "?>"}) {
        SCOPED_TRACE(note.left(6).toStdString());
        EXPECT_EQ(ReadChildren("<r><a/>" + note + "<b/></r>"), 2);
        EXPECT_LT(TXmlBudget::LastEnded().Peak, 5 * text.size());
    }
}

// A start tag that expat refuses as a whole is walked to the attribute at fault keeping nothing of
// what it passes, so a tag of any number of attributes is refused with its own fault and place,
// even under the least budget its reading takes.
TEST(XmlBudget, ATagOfAnyNumberOfAttributesIsRefusedAtItsFault)
{
    for (const int count : {19, 30, 100000}) {
        SCOPED_TRACE(count);
        QByteArray xml = "<r";
        for (int i = 0; i < count - 1; ++i)
            xml += " a" + QByteArray::number(i) + "=\"\"";
        const qint64 column = xml.size() + 2;
        xml += " x:b=\"\"/>";
        const QString expected = QStringLiteral("line 1, column %1: unbound prefix \"x\" of attribute \"x:b\"").arg(column);
        EXPECT_EQ(ExceptionOf([&] { ReadChildren(xml); }), expected);
        const TXmlLimitsScope limits(TXmlLimits{XmlLimits().FileUnits, TXmlBudget::LastEnded().Peak, 0});
        EXPECT_EQ(ExceptionOf([&] { ReadChildren(xml); }), expected);
    }
}
