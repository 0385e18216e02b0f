/*
 * Turns XML tokens from TXmlPullParser into compact in-memory elements, for a whole document at
 * once, child by child under the root, or token by token. A TXmlTree keeps nodes, attributes and
 * characters in flat arrays that refer to each other by index, and a TXmlElement is a light handle
 * of tree and index. Before a tree's node, attribute or character arrays grow, TXmlCharge asks the
 * read's TXmlBudget for the bytes, and a refusal becomes an error naming the element. A tree is
 * cleared and reused for its next element, so handles and views from the earlier one end there.
 * Lookups change cursors and name tables inside const methods, so one tree must not be queried
 * from two threads at once.
 */
#include "platform/Xmlreader.h"

#include "platform/Xmlparser.h"

#include <QFile>

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <type_traits>

// ---- Limits ---------------------------------------------------------------------------------------

namespace {

// One copy serves the whole process, unlike the per-thread figures further down, so a change
// reaches every thread.
TXmlLimits Limits;

} // namespace

const TXmlLimits& XmlLimits() { return Limits; }

// Scopes nest, each restoring what it found, so they must end in the reverse order of their
// making. A budget works out its ceiling when it is constructed; a scope opened later does not
// change it.
TXmlLimitsScope::TXmlLimitsScope(const TXmlLimits& limits) : Before(Limits) { Limits = limits; }

TXmlLimitsScope::~TXmlLimitsScope() { Limits = Before; }

qint64 XmlMaxWrittenBytes() { return 2 * Limits.FileUnits; }

// ---- The budget of a read ----------------------------------------------------------------------

TXmlBudget::TXmlBudget(qint64 fileBytes)
    : FileBytes(fileBytes), Most(Limits.BudgetFactor * std::max<qint64>(fileBytes, 0) + Limits.BudgetBytes)
{
}

namespace {

// Outlives the budgets themselves, so the figures of a finished read can still be asked for, on
// the thread where its budget was destroyed.
thread_local TXmlBudget::TFigures LastBudget;

} // namespace

TXmlBudget::~TXmlBudget() { LastBudget = TFigures{Most, Highest, Held}; }

TXmlBudget::TFigures TXmlBudget::LastEnded() { return LastBudget; }

bool TXmlBudget::TryTake(qint64 bytes)
{
    // Compared with what is left rather than by adding to Held, so a huge request cannot overflow
    // the sum. A refused request changes nothing but the count of refusals.
    if (bytes > Most - Held) {
        ++Refusals;
        return false;
    }
    Held += bytes;
    Highest = std::max(Highest, Held);
    ++Taken;
    return true;
}

QString TXmlBudget::Refusal(const QString& what) const
{
    // Ceilings under 1 MiB are shown with two decimals, as they would otherwise round to 0 or 1:
    // 524288 bytes read as 0.50 MiB.
    const QString most = QStringLiteral("more than the reader takes in memory for a file of %1 bytes (%2 MiB)")
                             .arg(FileBytes)
                             .arg(double(Most) / (1024 * 1024), 0, 'f', Most >= 1024 * 1024 ? 0 : 2);
    return (what.isEmpty() ? QStringLiteral("reading the file needs ") : what + QStringLiteral(" holds ")) + most
           + QStringLiteral("; nothing of it was kept");
}

// Makes room for More further items in each array, charging the budget before the grow callback
// allocates anything. It first tries doubling, then a tighter size if the budget refuses that. On
// false the arrays have not been touched and the charge is as before.
bool TXmlCharge::Grow(std::span<TArray> arrays, qint64 others, const std::function<void(std::span<const TArray>)>& grow)
{
    // While an array moves, its old and new blocks exist together, so both are counted. An array
    // of 100 items growing to 200 is charged for 300 during the move and for 200 afterwards.
    const auto total = [&](bool moving) {
        qint64 bytes = others;
        for (const TArray& a : arrays)
            bytes += qint64((a.To + (moving && a.To != a.Capacity ? a.Capacity : 0)) * a.Item);
        return bytes;
    };
    size_t growing = 0;
    for (TArray& a : arrays) {
        const size_t need = a.Size + a.More;
        // Doubling stops at the array's Most, but the actual need always wins. With Capacity 100,
        // Size 100 and More 1 the target is 200; with More 150 it is 250.
        a.To = need <= a.Capacity ? a.Capacity : std::max(need, std::min(2 * a.Capacity, a.Most));
        growing += need > a.Capacity ? 1 : 0;
    }
    if (growing == 0)
        return true;
    const qint64 held = Bytes;
    // Only a bound budget can refuse, so the tighter attempt below always has one to ask.
    if (!Set(total(true))) {
        // Back to the bare need, to see whether even that fits. Bytes already charged here count
        // as available, because the new total replaces them.
        for (TArray& a : arrays)
            a.To = std::max(a.Capacity, a.Size + a.More);
        const qint64 room = (Budget ? Budget->Left() + Bytes : 0) - total(true);
        if (room < 0)
            return false;
        // Half the room left: the other structures of the read keep room to grow too, and the
        // next growth of this one takes half of what is left then, so it grows in a few steps all
        // the same.
        for (TArray& a : arrays)
            if (a.Size + a.More > a.Capacity)
                a.To = std::min(a.To + size_t(room / 2 / qint64(growing) / qint64(a.Item)), std::max(a.To, a.Most));
        if (!Set(total(true))) {
            Set(held);
            return false;
        }
    }
    grow(arrays);
    // The old blocks are gone now. This total is never above the one just charged, so it cannot be
    // refused.
    Set(total(false));
    return true;
}

// What the structure holds is charged again, to the new budget, at its next Set.
void TXmlCharge::Bind(TXmlBudget* budget)
{
    // A tree that reads one child after another under the same budget keeps its charge, just as
    // its arrays keep their capacity.
    if (budget == Budget)
        return;
    // Must come before the switch: the bytes go back to the budget they were taken from, which
    // therefore has to be alive still.
    Set(0);
    Budget = budget;
}

// Takes the new total, not an increment, and passes only the difference to the budget: going from
// 200 to 300 takes 100. On refusal the old total stands. Without a budget the figure is merely
// recorded.
bool TXmlCharge::Set(qint64 bytes)
{
    if (Budget) {
        if (bytes > Bytes && !Budget->TryTake(bytes - Bytes))
            return false;
        if (bytes < Bytes)
            Budget->Give(Bytes - bytes);
    }
    Bytes = bytes;
    return true;
}

// ---- Parsed elements ---------------------------------------------------------------------------

namespace {

// Positions are stored in 32 bits. Larger ones stick at 4294967295 instead of wrapping round to a
// small, misleading number.
quint32 Clamp32(qint64 n) { return quint32(std::clamp<qint64>(n, 0, 0xFFFFFFFF)); }

} // namespace

// Every array is of plain values, so clearing it costs nothing, however large an earlier element
// made it.
void TXmlTree::Clear()
{
    Nodes.clear();
    Attributes.clear();
    Text.clear();
    SlotAt.clear();
    Slots.clear();
    Open.clear();
    // Node numbers start at 0 again for the next element, so a cursor left over would be taken for
    // the new node's own.
    CursorNode = -1;
    Cursor = 0;
}

qint64 TXmlTree::Holding(size_t nodes, size_t attributes, size_t chars, size_t open, size_t slotAt, size_t slotCount) const
{
    return qint64(nodes * sizeof(TNode) + attributes * sizeof(TAttribute) + chars * sizeof(char16_t) + open * sizeof(TOpen)
                  + (slotAt + slotCount) * sizeof(int));
}

qint64 TXmlTree::Holding() const
{
    return Holding(Nodes.capacity(), Attributes.capacity(), Text.capacity(), Open.capacity(), SlotAt.capacity(), Slots.capacity());
}

// Called before anything is appended, with the full need of the coming node, so that the appends
// stay within charged capacity. Throws at the parser's position when the budget refuses.
void TXmlTree::Room(const TXmlPullParser& p, qsizetype nodes, qsizetype attributes, qsizetype chars)
{
    TXmlCharge::TArray arrays[] = {
        {Nodes.size(), Nodes.capacity(), size_t(nodes), sizeof(TNode)},
        {Attributes.size(), Attributes.capacity(), size_t(attributes), sizeof(TAttribute)},
        {Text.size(), Text.capacity(), size_t(chars), sizeof(char16_t)},
    };
    // The stack of open elements and the name tables do not grow here, but they belong to the same
    // charge, so their size goes in as the fixed part.
    const bool grown = Charge.Grow(arrays, Holding(0, 0, 0, Open.capacity(), SlotAt.capacity(), Slots.capacity()),
                                   [this](std::span<const TXmlCharge::TArray> to) {
                                       Nodes.reserve(to[0].To);
                                       Attributes.reserve(to[1].To);
                                       Text.reserve(to[2].To);
                                   });
    if (grown)
        return;
    const TNode& top = Nodes.empty() ? TNode() : Nodes.front();
    // Names the tree's outermost element, since it is that element as a whole which does not fit.
    const QString element = Nodes.empty() ? QStringLiteral("the element")
                                          : QStringLiteral("element \"%1\" (line %2, column %3)").arg(Chars(top.Chars, top.CharCount)).arg(top.Line).arg(top.Column);
    throw XmlErrorAt(p.Line(), p.Column(), p.ReadBudget().Refusal(element));
}

// Returns an offset, not a pointer: the storage may move as it grows, and offsets stay right.
quint32 TXmlTree::AddChars(QStringView text)
{
    const quint32 at = quint32(Text.size());
    Text.insert(Text.end(), text.utf16(), text.utf16() + text.size());
    return at;
}

// lastChild is the newest node under the same parent, or -1 if there is none yet. It is updated
// here, so passing the same variable again chains the siblings in order.
int TXmlTree::AddNode(int& lastChild, const TNode& node)
{
    const int index = int(Nodes.size());
    Nodes.push_back(node);
    if (lastChild >= 0)
        Nodes[size_t(lastChild)].NextSibling = index;
    lastChild = index;
    return index;
}

int TXmlTree::AddStartTag(const TXmlPullParser& p, int& lastChild)
{
    const int count = p.AttributeCount();
    qsizetype chars = p.Name().size();
    // Names and values are measured first, so that one call to Room covers the whole tag.
    for (int i = 0; i < count; ++i)
        chars += p.AttributeName(i).size() + p.AttributeValue(i).size();
    Room(p, 1, count, chars);
    TNode node;
    node.CharCount = quint32(p.Name().size());
    node.Chars = AddChars(p.Name());
    node.Line = Clamp32(p.Line());
    node.Column = Clamp32(p.Column());
    node.FirstAttribute = quint32(Attributes.size());
    for (int i = 0; i < count; ++i) {
        TAttribute attribute;
        attribute.NameCount = quint32(p.AttributeName(i).size());
        attribute.Name = AddChars(p.AttributeName(i));
        attribute.ValueCount = quint32(p.AttributeValue(i).size());
        attribute.Value = AddChars(p.AttributeValue(i));
        Attributes.push_back(attribute);
    }
    node.AttributeCount = quint32(count);
    // One past the node's own index means it holds nothing. ReadElement moves it on at the end
    // tag; after ReadStartTag it stays, so that element shows no children.
    node.End = int(Nodes.size()) + 1;
    return AddNode(lastChild, node);
}

void TXmlTree::AddText(const TXmlPullParser& p)
{
    TOpen& open = Open.back();
    // Blanks are kept while they are all the element holds so far; beside anything else they
    // are layout.
    if (!p.IsCdata() && IsBlank(p.Text())) {
        // Other content has already come, so this blank is layout. In <a> <b></b> </a> the first
        // blank is stored and dropped again when b starts, and the second ends here, leaving b as
        // the only child. In <a> </a> the blank stays.
        if (open.LastChild >= 0 && open.FirstBlank < 0)
            return;
        if (open.LastChild < 0)
            open.FirstBlank = int(Nodes.size());
    } else {
        // A CDATA section counts as content even if it is blank, so it too removes the blanks
        // before it.
        DropLeadingBlanks(open);
    }
    Room(p, 1, 0, p.Text().size());
    TNode node;
    node.FirstAttribute = kTextNode;
    node.CharCount = quint32(p.Text().size());
    node.Chars = AddChars(p.Text());
    node.Line = Clamp32(p.Line());
    node.Column = Clamp32(p.Column());
    node.End = int(Nodes.size()) + 1;
    AddNode(open.LastChild, node);
}

// The blank texts an element holds before its first other child: the newest nodes, so they go
// from the end of the storage.
void TXmlTree::DropLeadingBlanks(TOpen& open)
{
    if (open.FirstBlank < 0)
        return;
    // Characters are appended in node order, so everything from the first blank's offset onwards
    // belongs to the nodes being dropped.
    Text.resize(size_t(Nodes[size_t(open.FirstBlank)].Chars));
    Nodes.resize(size_t(open.FirstBlank));
    // All children so far were blanks, so the element is back to having none and no sibling link
    // points at a dropped node.
    open.LastChild = -1;
    open.FirstBlank = -1;
}

TXmlElement TXmlTree::ReadStartTag(TXmlPullParser& parser)
{
    Clear();
    Charge.Bind(&parser.ReadBudget());
    int lastChild = -1;
    return Element(AddStartTag(parser, lastChild));
}

TXmlElement TXmlTree::ReadElement(TXmlPullParser& p)
{
    // The parser must stand on the element's start tag. On return it stands on the matching end
    // tag, so the caller's next call to Next moves past the element.
    Clear();
    Charge.Bind(&p.ReadBudget());
    // The open elements' stack never moves while a node refers to its top.
    Open.reserve(XmlMaxDepth + 1);
    int top = -1;
    for (;;) {
        switch (p.Type()) {
        case TXmlToken::StartElement: {
            int index = 0;
            if (Open.empty()) {
                index = AddStartTag(p, top);
            } else {
                // A child element is content, so blanks stored before it go first; otherwise the
                // child would be linked behind them.
                DropLeadingBlanks(Open.back());
                index = AddStartTag(p, Open.back().LastChild);
            }
            Open.push_back(TOpen{index, -1, -1});
            break;
        }
        case TXmlToken::EndElement: {
            const int index = Open.back().Node;
            // End is one past the last descendant. The nodes from index + 1 up to End are exactly
            // what the element holds, which firstChild and text rely on.
            Nodes[size_t(index)].End = int(Nodes.size());
            Open.pop_back();
            if (Open.empty())
                return Element(index);
            break;
        }
        case TXmlToken::Characters:
            AddText(p);
            break;
        case TXmlToken::EndDocument: // the parser raises first; a reader that goes on past the end
            throw EXmlError(QStringLiteral("the file ends before the document is complete"));
        default:
            break;
        }
        p.Next();
    }
}

namespace {

// The same code units for a name whichever form it comes in: what the lookups hash.
template <class F> void ForEachUnit(QAnyStringView name, F&& f)
{
    name.visit([&](auto view) {
        using T = decltype(view);
        if constexpr (std::is_same_v<T, QStringView>) {
            for (QChar c : view)
                f(c.unicode());
        } else if constexpr (std::is_same_v<T, QLatin1StringView>) {
            // Through uchar, because a plain char may be signed: 0xE9 has to become 0x00E9, not
            // 0xFFE9, to hash like the same letter in UTF-16.
            for (char c : view)
                f(char16_t(uchar(c)));
        } else {
            for (QChar c : view.toString())
                f(c.unicode());
        }
    });
}

// Seeded with the process's random seed (QHashSeed::globalSeed), as Qt's own hash tables are:
// names built to share a slot under one seed are spread under another.
size_t NameHash(QAnyStringView name)
{
    // Names of up to 64 units are gathered on the stack, without an allocation.
    QVarLengthArray<char16_t, 64> units;
    ForEachUnit(name, [&](char16_t u) { units.push_back(u); });
    return qHash(QStringView(units.data(), units.size()), QHashSeed::globalSeed());
}

// Elements up to this many attributes are searched from end to end.
constexpr int kSearchedAttributes = 8;

// The length of an element's name table: a power of two, at most half of it taken.
size_t SlotCount(quint32 attributes)
{
    // Nine attributes need at least 18 slots and get 32; seventeen need 34 and get 64. The free
    // half guarantees that a probe meets an empty slot and ends.
    size_t size = 16;
    while (size < size_t(2) * attributes)
        size *= 2;
    return size;
}

} // namespace

// The element's name table, made when a lookup first misses in it; its memory is the read's, so
// an element whose table would pass the budget is refused.
int TXmlTree::BuildSlots(int index) const
{
    const TNode& node = Nodes[size_t(index)];
    const size_t size = SlotCount(node.AttributeCount);
    // SlotAt is made once, with an entry for every node, so its full size is charged before it is
    // allocated below.
    const size_t slotAt = std::max(SlotAt.capacity(), Nodes.size());
    TXmlCharge::TArray grown[] = {{Slots.size(), Slots.capacity(), size, sizeof(int)}};
    const auto reserve = [this](std::span<const TXmlCharge::TArray> to) { Slots.reserve(to[0].To); };
    if (!Charge.Grow(grown, Holding(Nodes.capacity(), Attributes.capacity(), Text.capacity(), Open.capacity(), slotAt, 0), reserve))
        throw EXmlError(Charge.Charged()->Refusal(XmlWhere(Element(index)) + QStringLiteral(" with its index of names")));
    // Each entry says where that node's table starts in Slots, with -1 for none. The element has
    // been read completely by the time of a lookup, so the number of nodes is final.
    if (SlotAt.empty()) {
        SlotAt.reserve(slotAt);
        SlotAt.assign(Nodes.size(), -1);
    }
    const int at = int(Slots.size());
    Slots.resize(Slots.size() + size, -1);
    // Taken only after the resize, which may have moved the storage.
    int* table = Slots.data() + at;
    for (quint32 i = 0; i < node.AttributeCount; ++i) {
        const TAttribute& a = Attributes[size_t(node.FirstAttribute + i)];
        // The mask replaces a modulo because size is a power of two. A taken slot sends the search
        // on to the next one, wrapping at the end; FindAttribute must probe in the same way.
        for (size_t s = NameHash(Chars(a.Name, a.NameCount)) & (size - 1);; s = (s + 1) & (size - 1))
            if (table[s] < 0) {
                table[s] = int(i);
                break;
            }
    }
    SlotAt[size_t(index)] = at;
    return at;
}

namespace {

thread_local qint64 Lookups = 0;

} // namespace

qint64 XmlAttributeLookups() { return Lookups; }

// Returns the attribute's number within the element, or -1. The cursor is tried first, so a caller
// asking for names in document order needs one comparison for each, however many attributes there
// are.
int TXmlTree::FindAttribute(int index, QAnyStringView name) const
{
    ++Lookups;
    const TNode& node = Nodes[size_t(index)];
    const int count = int(node.AttributeCount);
    const auto matches = [&](int i) {
        const TAttribute& a = Attributes[size_t(node.FirstAttribute) + size_t(i)];
        return QAnyStringView::equal(Chars(a.Name, a.NameCount), name);
    };
    // The cursor serves one node at a time; switching between elements starts it again at the
    // first attribute.
    if (CursorNode != index) {
        CursorNode = index;
        Cursor = 0;
    }
    if (Cursor < count && matches(Cursor))
        return Cursor++;
    // The name found last, asked again ("is it there?", then "what is it?").
    if (Cursor > 0 && matches(Cursor - 1))
        return Cursor - 1;
    if (count <= kSearchedAttributes) {
        for (int i = 0; i < count; ++i)
            if (matches(i)) {
                Cursor = i + 1;
                return i;
            }
        return -1;
    }
    const int at = !SlotAt.empty() && SlotAt[size_t(index)] >= 0 ? SlotAt[size_t(index)] : BuildSlots(index);
    const size_t size = SlotCount(node.AttributeCount);
    const int* numbers = Slots.data() + at;
    // Different names can share a slot, so each candidate is compared in full. An empty slot
    // proves that the name is absent.
    for (size_t s = NameHash(name) & (size - 1); numbers[s] >= 0; s = (s + 1) & (size - 1))
        if (matches(numbers[s])) {
            Cursor = numbers[s] + 1;
            return numbers[s];
        }
    return -1;
}

bool TXmlElement::isElement() const { return Tree && !Tree->Nodes[size_t(Index)].IsText(); }

bool TXmlElement::isText() const { return Tree && Tree->Nodes[size_t(Index)].IsText(); }

// The view points into the tree's character storage and ends when the tree is cleared or
// destroyed. Null handles and text nodes give an empty view.
QStringView TXmlElement::tagName() const
{
    if (!isElement())
        return {};
    const TXmlTree::TNode& n = Tree->Nodes[size_t(Index)];
    return Tree->Chars(n.Chars, n.CharCount);
}

qint64 TXmlElement::lineNumber() const { return Tree ? Tree->Nodes[size_t(Index)].Line : 0; }

qint64 TXmlElement::columnNumber() const { return Tree ? Tree->Nodes[size_t(Index)].Column : 0; }

int TXmlElement::attributeCount() const { return isElement() ? int(Tree->Nodes[size_t(Index)].AttributeCount) : 0; }

// No checks here: the handle must be an element and index must lie from 0 to attributeCount() - 1,
// as a text node has a marker in place of its first attribute.
QStringView TXmlElement::attributeName(int index) const
{
    const TXmlTree::TAttribute& a = Tree->Attributes[size_t(Tree->Nodes[size_t(Index)].FirstAttribute) + size_t(index)];
    return Tree->Chars(a.Name, a.NameCount);
}

QStringView TXmlElement::attributeValue(int index) const
{
    const TXmlTree::TAttribute& a = Tree->Attributes[size_t(Tree->Nodes[size_t(Index)].FirstAttribute) + size_t(index)];
    return Tree->Chars(a.Value, a.ValueCount);
}

std::optional<QStringView> TXmlElement::findAttribute(QAnyStringView name) const
{
    if (!isElement())
        return std::nullopt;
    const int i = Tree->FindAttribute(Index, name);
    if (i < 0)
        return std::nullopt;
    return attributeValue(i);
}

bool TXmlElement::hasAttribute(QAnyStringView name) const { return findAttribute(name).has_value(); }

QString TXmlElement::attribute(QAnyStringView name, const QString& fallback) const
{
    // The fallback stands in for a missing attribute only; one that is present with an empty value
    // gives the empty string.
    const std::optional<QStringView> value = findAttribute(name);
    return value ? value->toString() : fallback;
}

TXmlElement TXmlElement::firstChild() const
{
    if (!Tree)
        return {};
    // Nodes lie in document order: what an element holds follows it.
    return Index + 1 < Tree->Nodes[size_t(Index)].End ? TXmlElement(Tree, Index + 1) : TXmlElement();
}

TXmlElement TXmlElement::nextSibling() const
{
    if (!Tree)
        return {};
    const int next = Tree->Nodes[size_t(Index)].NextSibling;
    return next >= 0 ? TXmlElement(Tree, next) : TXmlElement();
}

namespace {

TXmlElement FirstElementFrom(TXmlElement node, QAnyStringView name)
{
    // The starting node is itself a candidate. Text nodes are skipped, and an empty name accepts
    // any element.
    for (; !node.isNull(); node = node.nextSibling())
        if (node.isElement() && (name.isEmpty() || QAnyStringView::equal(node.tagName(), name)))
            return node;
    return {};
}

} // namespace

TXmlElement TXmlElement::firstChildElement(QAnyStringView name) const { return FirstElementFrom(firstChild(), name); }

TXmlElement TXmlElement::nextSiblingElement(QAnyStringView name) const { return FirstElementFrom(nextSibling(), name); }

int TXmlElement::childNodeCount() const
{
    // Walks the sibling chain on every call and counts text nodes too, so it is better not used as
    // a loop condition.
    int count = 0;
    for (TXmlElement c = firstChild(); !c.isNull(); c = c.nextSibling())
        ++count;
    return count;
}

QString TXmlElement::text() const
{
    if (!Tree)
        return QString();
    const TXmlTree::TNode& n = Tree->Nodes[size_t(Index)];
    if (n.IsText())
        return Tree->Chars(n.Chars, n.CharCount).toString();
    QString text;
    // A flat pass over all descendants, not just the direct children: <a>x<b>y</b>z</a> gives
    // "xyz".
    for (int i = Index + 1; i < n.End; ++i) {
        const TXmlTree::TNode& inner = Tree->Nodes[size_t(i)];
        if (inner.IsText())
            text += Tree->Chars(inner.Chars, inner.CharCount);
    }
    return text;
}

TXmlDocument::TXmlDocument(std::unique_ptr<TXmlBudget> budget, std::unique_ptr<TXmlTree> tree, TXmlElement root)
    : TXmlElement(root), Budget(std::move(budget)), Storage(std::move(tree))
{
}

// ---- Reading whole documents and documents child by child ---------------------------------------

TXmlDocument ParseXml(const QByteArray& bytes)
{
    // Both live on the heap so that their addresses survive the move into the document: the root
    // handle points at the tree, and the tree's charge at the budget.
    auto budget = std::make_unique<TXmlBudget>(bytes.size());
    auto tree = std::make_unique<TXmlTree>();
    TXmlElement root;
    {
        TXmlPullParser p(bytes, *budget);
        p.KeepNotes(false);
        // Goes on to the end of the document after the root has been read, so whatever follows the
        // root passes through the parser as well.
        for (TXmlToken t = p.Next(); t != TXmlToken::EndDocument; t = p.Next())
            if (t == TXmlToken::StartElement)
                root = tree->ReadElement(p);
    }
    if (root.isNull())
        throw EXmlError(QStringLiteral("no XML document (no root element)"));
    return TXmlDocument(std::move(budget), std::move(tree), root);
}

std::unique_ptr<QFile> OpenXmlFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("cannot be read: %1").arg(file->errorString()));
    // The limit depends on the encoding, judged from the first four bytes. peek leaves the file
    // position at the start for the parser.
    const qint64 most = FileByteLimit(InputFormOf(file->peek(4)));
    if (file->size() > most)
        throw EXmlError(QStringLiteral("the file is too large (%1 bytes, at most %2 in its encoding)").arg(file->size()).arg(most));
    return file;
}

TXmlChildReader::TXmlChildReader(QByteArray bytes)
    : Budget(std::make_unique<TXmlBudget>(bytes.size())), Parser(std::make_unique<TXmlPullParser>(std::move(bytes), *Budget))
{
    Parser->KeepNotes(false);
}

// The parser reads the file through the reader's own handle, which lives as long as it does.
TXmlChildReader::TXmlChildReader(std::unique_ptr<QFile> file)
    : Budget(std::make_unique<TXmlBudget>(file->size())), Parser(std::make_unique<TXmlPullParser>(file.get(), *Budget)),
      Source(std::move(file))
{
    Parser->KeepNotes(false);
}

TXmlChildReader::~TXmlChildReader() = default;

// bytes is the caller's whole holding, not an addition: Keep(200) followed by Keep(300) charges
// 300. It draws on the same budget as the parser and the trees.
void TXmlChildReader::Keep(qint64 bytes) const
{
    if (!Kept.Set(bytes))
        throw Parser->OverBudget();
}

// Reads the root's start tag only and leaves its content to NextChild, so it has to be called
// first. The root has a tree of its own and stays usable while children come and go.
TXmlElement TXmlChildReader::ReadRoot()
{
    for (TXmlToken t = Parser->Next(); t != TXmlToken::EndDocument; t = Parser->Next())
        if (t == TXmlToken::StartElement)
            return RootTree.ReadStartTag(*Parser);
    throw EXmlError(QStringLiteral("no XML document (no root element)"));
}

// Returns the next direct child of the root with that name, or any child if the name is empty, and
// null once the root has ended. All children share ChildTree, so each one is valid only until the
// next is read.
TXmlElement TXmlChildReader::NextChild(QAnyStringView name)
{
    if (RootDone)
        return {};
    for (;;) {
        // Up to the next child's start tag, or the root's end tag.
        TXmlToken t = Parser->Next();
        for (; t != TXmlToken::StartElement; t = Parser->Next())
            if (t == TXmlToken::EndElement || t == TXmlToken::EndDocument) {
                RootDone = true;
                // The rest of the document is checked too.
                while (Parser->Next() != TXmlToken::EndDocument) {
                }
                return {};
            }
        if (name.isEmpty() || QAnyStringView::equal(Parser->Name(), name)) {
            // Noted at the start tag, because ReadElement leaves the parser at the child's end
            // tag.
            Line = Parser->Line();
            Column = Parser->Column();
            return ChildTree.ReadElement(*Parser);
        }
        // A child nobody reads is checked as it passes, and the parser keeps nothing of it.
        Parser->PassOverCurrent();
        // Counts the child itself as open. For <c><d></d></c> the count goes 1, 2, 1, 0, and the
        // loop stops at the end tag of c.
        for (int open = 1; open > 0;) {
            t = Parser->Next();
            if (t == TXmlToken::StartElement)
                ++open;
            else if (t == TXmlToken::EndElement)
                --open;
            else if (t == TXmlToken::EndDocument) // the parser raises first
                throw EXmlError(QStringLiteral("the file ends before the document is complete"));
        }
    }
}

TXmlTokenReader::TXmlTokenReader(std::unique_ptr<QFile> file)
    : Budget(std::make_unique<TXmlBudget>(file->size())), Parser(std::make_unique<TXmlPullParser>(file.get(), *Budget)),
      Source(std::move(file))
{
}

TXmlTokenReader::~TXmlTokenReader() = default;

void TXmlTokenReader::Keep(qint64 bytes) const
{
    if (!Kept.Set(bytes))
        throw Parser->OverBudget();
}

TXmlToken TXmlTokenReader::Next()
{
    // An element still counts as open while its end tag is the current token and leaves the count
    // one token later. For <a><b></b></a> the four tokens see 1, 2, 2, 1.
    if (EndPending)
        --OpenElements;
    const TXmlToken token = Parser->Next();
    EndPending = token == TXmlToken::EndElement;
    if (token == TXmlToken::StartElement)
        ++OpenElements;
    return token;
}

QStringView TXmlTokenReader::Name() const { return Parser->Name(); }
int TXmlTokenReader::AttributeCount() const { return Parser->AttributeCount(); }
QStringView TXmlTokenReader::AttributeName(int index) const { return Parser->AttributeName(index); }
QStringView TXmlTokenReader::AttributeValue(int index) const { return Parser->AttributeValue(index); }
QStringView TXmlTokenReader::Text() const { return Parser->Text(); }
bool TXmlTokenReader::IsCdata() const { return Parser->IsCdata(); }
// Blank text inside a CDATA section is not whitespace here, matching how the tree treats it as
// content.
bool TXmlTokenReader::IsWhitespace() const { return Parser->Type() == TXmlToken::Characters && !Parser->IsCdata() && IsBlank(Parser->Text()); }

std::optional<QStringView> TXmlTokenReader::FindAttribute(QAnyStringView name) const
{
    // A plain search of the current tag, with no cursor or name table behind it.
    for (int i = 0; i < AttributeCount(); ++i)
        if (QAnyStringView::equal(AttributeName(i), name))
            return AttributeValue(i);
    return std::nullopt;
}

TXmlToken TXmlTokenReader::Type() const { return Parser->Type(); }

QString XmlWhere(const TXmlElement& e)
{
    return QStringLiteral("element \"%1\" (line %2, column %3)").arg(e.tagName()).arg(e.lineNumber()).arg(e.columnNumber());
}

// An empty value passes; only a missing attribute throws, with the element's name and position.
// The view lasts no longer than the element's tree content.
QStringView XmlRequiredAttributeView(const TXmlElement& e, QAnyStringView name)
{
    const std::optional<QStringView> value = e.findAttribute(name);
    if (!value)
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is missing").arg(XmlWhere(e), name.toString()));
    return *value;
}

QString XmlRequiredAttribute(const TXmlElement& e, QAnyStringView name)
{
    // Copied out, so the result may be kept after the tree moves on to another element.
    return XmlRequiredAttributeView(e, name).toString();
}
