#pragma once

#include <QByteArray>
#include <QFile>
#include <QAnyStringView>
#include <QString>
#include <memory>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/Exception.h"

// Reading XML files of our own (the project file, the meter library) with expat into element
// views of our own, refusing document type declarations (no entity of any kind is expanded), deep
// nesting, oversized files and anything not well-formed. Reading costs the same per byte whatever
// the shape of the file: an element of thousands of attributes reads as fast as thousands of
// small elements (Qt's stream reader compares each attribute's name with every earlier one of its
// element). A lone surrogate (an older writer left them in UTF-16 files) becomes NonXmlMark
// (platform/Xmlvalues.h). The writer is platform/Xmlwriter.h.

// A malformed document or attribute. The text says what and where ("line 3, column 7: ...",
// "element "meter" (line 12, column 5): attribute "caption" is missing").
class EXmlError : public Exception {
public:
    using Exception::Exception;
};

// A refusal at a place of the file.
EXmlError XmlErrorAt(qint64 line, qint64 column, const QString& what);

constexpr int XmlMaxDepth = 64;
// The different names of elements and attributes a file may use. expat keeps each one for the
// whole read and takes many times longer over a file of new names than over one that repeats its
// names, as every file of ours does (a few hundred names at the most).
constexpr int XmlMaxNames = 200000;

// What the readers take at the most. A file's size is counted in code units, so that the same text
// has the same limit in every encoding: a file in UTF-8 or a one-byte encoding may have FileUnits
// bytes, one in UTF-16 or UTF-32 twice as many, and no file may decode to more than FileUnits
// units, however few bytes it has. The program writes UTF-16, so a file it read in any encoding
// fits when written again unless the writing itself grew it (indentation, CR LF), and the
// writers refuse a file past the limit rather than write one the readers would refuse
// (XmlMaxWrittenBytes). A read holds at once at most BudgetFactor times the file's bytes plus
// BudgetBytes of memory, everything it takes counted (TXmlBudget): an honest file takes a small
// part of that, one crafted to make any of the read's structures large is refused where it
// passes the budget.
struct TXmlLimits {
    qint64 FileUnits = 128 * 1024 * 1024;
    qint64 BudgetBytes = 64 * 1024 * 1024;
    qint64 BudgetFactor = 4;
    // What a load may build of a file (TModelBudget, platform/Modelbudget.h): ModelFactor times its
    // bytes plus ModelBytes.
    qint64 ModelBytes = 64 * 1024 * 1024;
    qint64 ModelFactor = 4;
};
const TXmlLimits& XmlLimits();
// Tests read and write against smaller limits while one of these lives.
class TXmlLimitsScope {
public:
    explicit TXmlLimitsScope(const TXmlLimits& limits);
    ~TXmlLimitsScope();
    TXmlLimitsScope(const TXmlLimitsScope&) = delete;
    TXmlLimitsScope& operator=(const TXmlLimitsScope&) = delete;

private:
    TXmlLimits Before;
};
// The largest file the writers write: the limit of a UTF-16 file.
qint64 XmlMaxWrittenBytes();

// The memory one read may hold at once, and what it holds: the parser's own allocations (expat's
// pools and buffer, through an allocator of ours), the blocks read and decoded, the queue of
// tokens, element trees and their name indexes, a reader's problem list, a copy's output held
// before it is written. Each structure takes before it grows and gives back what it frees, so a
// read past the budget is refused before the memory is taken.
class TXmlBudget {
public:
    // The budget of a read of a file of `fileBytes` bytes (XmlLimits).
    explicit TXmlBudget(qint64 fileBytes);
    ~TXmlBudget();
    TXmlBudget(const TXmlBudget&) = delete;
    TXmlBudget& operator=(const TXmlBudget&) = delete;

    // Takes `bytes` more when they fit; false, and nothing taken, when they do not.
    bool TryTake(qint64 bytes);
    void Give(qint64 bytes) { Held -= bytes; }
    qint64 Limit() const { return Most; }
    qint64 Used() const { return Held; }
    qint64 Left() const { return Most - Held; }
    qint64 Peak() const { return Highest; }
    // Whether something did not fit.
    bool Refused() const { return Refusals > 0; }
    // How often something was taken: growth near the limit must not take a little for every item.
    qint64 Takes() const { return Taken; }
    // What a refusal says after its place, of `what` (an element) or of the file as a whole.
    QString Refusal(const QString& what) const;
    // The limit and the peak of the last budget that ended on this thread: how close honest files
    // come to it, for the benchmarks; and what it still held as it ended, which is nothing unless a
    // structure gave back less than it took.
    struct TFigures {
        qint64 Limit = 0;
        qint64 Peak = 0;
        qint64 Held = 0;
    };
    static TFigures LastEnded();

private:
    qint64 FileBytes;
    qint64 Most;
    qint64 Held = 0;
    qint64 Highest = 0;
    qint64 Refusals = 0;
    qint64 Taken = 0;
};

// One structure's share of a budget: what it holds now, taken and given back as it changes.
class TXmlCharge {
public:
    TXmlCharge() = default;
    explicit TXmlCharge(TXmlBudget* budget) : Budget(budget) {}
    ~TXmlCharge() { Set(0); }
    TXmlCharge(const TXmlCharge&) = delete;
    TXmlCharge& operator=(const TXmlCharge&) = delete;
    // The budget charged from now on; what was held is given back to the one before, and the
    // next Set charges the new one with all the structure holds.
    void Bind(TXmlBudget* budget);
    // The structure holds `bytes` from now on (all of it, not what it adds); false, and nothing
    // changed, when the growth does not fit.
    bool Set(qint64 bytes);
    qint64 Held() const { return Bytes; }
    TXmlBudget* Charged() const { return Budget; }

    // One array of the structure that may grow: its size, its capacity, the items to add, the
    // bytes of an item and the capacity past which it no longer doubles; To is what it grows to.
    struct TArray {
        size_t Size = 0;
        size_t Capacity = 0;
        size_t More = 0;
        size_t Item = 1;
        size_t Most = SIZE_MAX;
        size_t To = 0;
    };
    // The structure holds `others` bytes and the arrays at the capacities they grow to: double
    // where the budget has room for it; where it has not, each array that must grow takes what
    // it needs and a share of half the room that is left, never only what it needs, which would
    // make every later item move the whole array again. An array that grows holds its old and
    // its new room at once while `grow` moves it: that is charged too, until `grow` is done.
    // False, and nothing changed, when not even the needs fit.
    bool Grow(std::span<TArray> arrays, qint64 others, const std::function<void(std::span<const TArray>)>& grow);

private:
    TXmlBudget* Budget = nullptr;
    qint64 Bytes = 0;
};

class TXmlPullParser;

// Opens a file within the size limit for reading; raises EXmlError without the file name.
std::unique_ptr<QFile> OpenXmlFile(const QString& path);

class TXmlTree;

// A read-only view of one node of a parsed element: an element (tag name, attributes in the
// order of the file, child nodes, line and column of its start tag) or a text inside one. Text
// that is only white space is layout, and not kept, where it stands beside other content; as
// all an element holds (a name of blanks) it is kept. The view is valid while the reader or document that
// produced it keeps that element; a default view is null.
class TXmlElement {
public:
    TXmlElement() = default;

    bool isNull() const { return !Tree; }
    bool isElement() const;
    bool isText() const;
    // The tag name of an element; empty for a text.
    QStringView tagName() const;
    qint64 lineNumber() const;
    qint64 columnNumber() const;

    int attributeCount() const;
    QStringView attributeName(int index) const;
    QStringView attributeValue(int index) const;
    bool hasAttribute(QAnyStringView name) const;
    std::optional<QStringView> findAttribute(QAnyStringView name) const;
    QString attribute(QAnyStringView name, const QString& fallback = QString()) const;

    // Child elements (of the given name, any name when it is empty) and child nodes of any kind.
    TXmlElement firstChildElement(QAnyStringView name = {}) const;
    TXmlElement nextSiblingElement(QAnyStringView name = {}) const;
    TXmlElement firstChild() const;
    TXmlElement nextSibling() const;
    int childNodeCount() const;
    // A text's content; for an element, the texts inside it at any depth, joined.
    QString text() const;

private:
    friend class TXmlTree;
    TXmlElement(const TXmlTree* tree, int index) : Tree(tree), Index(index) {}

    const TXmlTree* Tree = nullptr;
    int Index = -1;
};

// Storage of the parsed nodes of one element and everything inside it, in document order;
// attributes and characters lie in flat arrays. Clearing keeps the capacity, so a reader that
// fills it element after element stops allocating once it has grown to the largest element; what
// it holds is charged to the budget of the read that fills it, and nothing it does for an
// element costs in proportion to an earlier, larger one.
class TXmlTree {
public:
    TXmlTree() = default;
    void Clear();
    // In place of what the tree held: the start tag the parser has just returned, alone.
    TXmlElement ReadStartTag(TXmlPullParser& parser);
    // In place of what the tree held: the element whose start tag the parser has just returned,
    // with everything inside it, up to and including its end tag. Raises EXmlError for what the
    // parser refuses or finds malformed, and at the node that would take the read past its
    // budget.
    TXmlElement ReadElement(TXmlPullParser& parser);

private:
    friend class TXmlElement;
    // A node is 32 bytes and an attribute 16: a file of tiny nodes (`a<x/>`, two nodes in five
    // bytes) costs 14 times its size, an honest one about twice. Offsets and counts fit 32 bits
    // since a tree stays within a read's budget, which is far below 4 GiB for any file the
    // readers take.
    static constexpr quint32 kTextNode = 0xFFFFFFFF; // FirstAttribute of a text
    struct TNode {
        quint32 Chars = 0; // the tag name of an element, the content of a text
        quint32 CharCount = 0;
        quint32 FirstAttribute = 0;
        quint32 AttributeCount = 0;
        qint32 NextSibling = -1;
        qint32 End = 0; // one past the last node inside this one: a first child is the next node
        quint32 Line = 0;
        quint32 Column = 0;
        bool IsText() const { return FirstAttribute == kTextNode; }
    };
    struct TAttribute {
        quint32 Name = 0;
        quint32 NameCount = 0;
        quint32 Value = 0;
        quint32 ValueCount = 0;
    };

    quint32 AddChars(QStringView text);
    QStringView Chars(quint32 at, quint32 count) const { return QStringView(Text.data() + at, qsizetype(count)); }
    // A node after the last child so far (`lastChild`, -1 for none), which it then is.
    int AddNode(int& lastChild, const TNode& node);
    int AddStartTag(const TXmlPullParser& parser, int& lastChild);
    // Room for more nodes, attributes and characters, charged to the read's budget; refuses, at
    // the parser's place, a node that would take the read past it.
    void Room(const TXmlPullParser& parser, qsizetype nodes, qsizetype attributes, qsizetype chars);
    // What the tree's arrays hold, in bytes, with the capacities they would have.
    qint64 Holding(size_t nodes, size_t attributes, size_t chars, size_t open, size_t slotAt, size_t slotCount) const;
    qint64 Holding() const;
    TXmlElement Element(int index) const { return TXmlElement(this, index); }
    // The index of the element's attribute of that name, or -1; same cost per lookup however
    // many attributes the element has, whatever their names.
    int FindAttribute(int node, QAnyStringView name) const;
    int BuildSlots(int index) const;

    std::vector<TNode> Nodes;
    std::vector<TAttribute> Attributes;
    std::vector<char16_t> Text;
    mutable TXmlCharge Charge;
    // Attribute lookups: where the next one tries first (readers ask in file order, a name at a
    // time, often twice), for the element asked last.
    mutable int CursorNode = -1;
    mutable int Cursor = 0;
    // Per element of many attributes that a lookup has missed in: where its name index starts in
    // Slots (SlotAt, by node, -1 for none; as long as the nodes only once a lookup needs it), an
    // open-addressed table of its attribute numbers, a power of two long, -1 where free. The
    // names are hashed with the process's random seed, so no file can choose names that share a
    // slot. Both are arrays, so a clear costs nothing whatever an earlier element left in them.
    mutable std::vector<int> SlotAt;
    mutable std::vector<int> Slots;
    // Per open element while reading: the node, its last child so far and, while its children
    // so far are only blank texts, the first of them (-1 otherwise).
    struct TOpen {
        int Node = -1;
        int LastChild = -1;
        int FirstBlank = -1;
    };
    void AddText(const TXmlPullParser& parser);
    void DropLeadingBlanks(TOpen& open);
    std::vector<TOpen> Open;
};

// A whole parsed document: its root element with everything inside it (the storage goes with
// this object).
class TXmlDocument : public TXmlElement {
public:
    TXmlDocument(std::unique_ptr<TXmlBudget> budget, std::unique_ptr<TXmlTree> tree, TXmlElement root);
    TXmlDocument(TXmlDocument&&) = default;
    TXmlDocument& operator=(TXmlDocument&&) = default;
    const TXmlElement& documentElement() const { return *this; }

private:
    // The tree gives back to the budget as it goes: the budget goes last.
    std::unique_ptr<TXmlBudget> Budget;
    std::unique_ptr<TXmlTree> Storage;
};

// Parses a whole document with the checks below (no document type declaration, no entity,
// nesting limit, well-formed). Raises EXmlError ("line 3, column 7: ...").
TXmlDocument ParseXml(const QByteArray& bytes);

// Reads a document one child of the root at a time, so that a large file never stands in memory
// as a whole: each child is read into the same storage, which the next one replaces. Same
// checks as ParseXml.
class TXmlChildReader {
public:
    explicit TXmlChildReader(QByteArray bytes);
    // Reads straight from an open file (OpenXmlFile), block by block, so the file's bytes never
    // stand in memory as a whole either; a file that grows past the size limit while it is read
    // is refused like a large one.
    explicit TXmlChildReader(std::unique_ptr<QFile> file);
    ~TXmlChildReader();
    TXmlChildReader(const TXmlChildReader&) = delete;
    TXmlChildReader& operator=(const TXmlChildReader&) = delete;

    // The root element with its attributes and no children. Raises EXmlError.
    TXmlElement ReadRoot();
    // The next child element of the root with everything inside it, or a null element after the
    // root's end tag (the rest of the document has then been checked too). The element returned
    // before is gone. Raises EXmlError. With a name, children of other names are passed over as
    // they are checked, without being built.
    TXmlElement NextChild(QAnyStringView name = {});
    // Line and column of the element that NextChild returned last.
    qint64 ChildLine() const { return Line; }
    qint64 ChildColumn() const { return Column; }
    // What the caller keeps of the read besides its elements (a list of problems) holds `bytes`
    // from now on, charged to the read's budget; raises EXmlError at the reader's place when
    // that does not fit.
    void Keep(qint64 bytes) const;
    const TXmlBudget& ReadBudget() const { return *Budget; }
    // The read's budget for what the load builds of it besides (TModelBudget), which gives back
    // what it took before the reader ends.
    TXmlBudget& SharedBudget() const { return *Budget; }

private:
    std::unique_ptr<TXmlBudget> Budget; // goes last: everything of the read gives back to it
    mutable TXmlCharge Kept{Budget.get()};
    std::unique_ptr<TXmlPullParser> Parser;
    std::unique_ptr<QIODevice> Source; // the file the parser reads, if it reads one
    TXmlTree RootTree;
    TXmlTree ChildTree;
    qint64 Line = 0;
    qint64 Column = 0;
    bool RootDone = false;
};

// What a token reader returns.
enum class TXmlToken { StartElement, EndElement, Characters, Comment, ProcessingInstruction, EndDocument };

// Reads a document token by token straight from an open file (OpenXmlFile), with the checks of
// ParseXml: for a copy that streams, so that a large file is read once and never stands in
// memory as a whole. The texts of a token stay valid until the next call of Next.
class TXmlTokenReader {
public:
    explicit TXmlTokenReader(std::unique_ptr<QFile> file);
    ~TXmlTokenReader();
    TXmlTokenReader(const TXmlTokenReader&) = delete;
    TXmlTokenReader& operator=(const TXmlTokenReader&) = delete;

    // The next token, EndDocument after the last. Raises EXmlError ("line 3, column 7: ...") for
    // a document type declaration, an entity reference, nesting past XmlMaxDepth, a file that
    // grows past the size limit and anything not well-formed. Character data between two other tokens
    // comes as one token, a CDATA section as one of its own.
    TXmlToken Next();
    TXmlToken Type() const;
    // Elements open after the token returned last (its own start tag counted, its end tag not).
    int Depth() const { return OpenElements; }

    // Of the token returned last: the name of an element, the target of a processing
    // instruction.
    QStringView Name() const;
    int AttributeCount() const;
    QStringView AttributeName(int index) const;
    QStringView AttributeValue(int index) const;
    std::optional<QStringView> FindAttribute(QAnyStringView name) const;
    // Character data, a comment's text, a processing instruction's data.
    QStringView Text() const;
    bool IsCdata() const;
    // Character data that is only blanks (a CDATA section never is).
    bool IsWhitespace() const;
    // What a copy holds of what it read before it is written out: as TXmlChildReader::Keep.
    void Keep(qint64 bytes) const;
    const TXmlBudget& ReadBudget() const { return *Budget; }

private:
    std::unique_ptr<TXmlBudget> Budget;
    mutable TXmlCharge Kept{Budget.get()};
    std::unique_ptr<TXmlPullParser> Parser;
    std::unique_ptr<QIODevice> Source;
    int OpenElements = 0;
    bool EndPending = false;
};

// How many attribute look-ups (hasAttribute, findAttribute, attribute) this thread has made: a
// reader that asks for every name a full element could have, whether the element has it or not,
// shows in it.
qint64 XmlAttributeLookups();

// Attribute readers for parsed elements (number forms: platform/Xmlvalues.h); failures raise
// EXmlError naming the element with its line and column.
QString XmlWhere(const TXmlElement& element);
QString XmlRequiredAttribute(const TXmlElement& element, QAnyStringView name);
// The same as a view into the element's storage (no copy).
QStringView XmlRequiredAttributeView(const TXmlElement& element, QAnyStringView name);
// Child elements in document order.
template <class F> void ForEachChildElement(const TXmlElement& parent, F&& f)
{
    for (TXmlElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        f(e);
}
