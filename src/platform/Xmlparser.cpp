#include "platform/Xmlparser.h"

#include "platform/Xmlvalues.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace {

constexpr qsizetype kBlockBytes = 64 * 1024;
// The largest block a token that spans many blocks makes the parser read at once (Feed).
constexpr qsizetype kLargestBlockBytes = 64 * 1024 * 1024;

qsizetype Length(const XML_Char* s) { return qsizetype(std::strlen(s)); }

// UTF-16 of what expat hands over, appended to `out`: expat's UTF-8 is always well-formed, so
// each sequence is taken by its lead byte alone.
void AppendUtf16(const XML_Char* s, qsizetype count, std::vector<char16_t>& out)
{
    const size_t at = out.size();
    out.resize(at + size_t(count)); // one unit per byte at the most
    char16_t* o = out.data() + at;
    const auto* p = reinterpret_cast<const uchar*>(s);
    const auto* end = p + count;
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            *o++ = c;
            ++p;
        } else if (c < 0xE0) {
            *o++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *o++ = char16_t((c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t u = char32_t((c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
            *o++ = QChar::highSurrogate(u);
            *o++ = QChar::lowSurrogate(u);
            p += 4;
        }
    }
    out.resize(size_t(o - out.data()));
}

// expat's memory, charged to the budget of the read whose parser takes it. The handling suite
// has no context of its own: the budget is the one of the parser that is working on this thread
// (set around every call that may allocate), and each block carries its budget and size before
// it, so that it is given back to the budget it was taken from.
thread_local TXmlBudget* ExpatBudget = nullptr;

struct alignas(std::max_align_t) TExpatBlock {
    TXmlBudget* Budget;
    qint64 Charged;
};

// What the C library's heap takes for a block of `size` bytes with our header: expat allocates
// many small blocks, whose chunk header and rounding would otherwise go uncounted, and large ones
// go whole pages.
qint64 HeapCost(size_t size)
{
    const qint64 chunk = qint64(sizeof(TExpatBlock) + size) + qint64(sizeof(size_t));
    if (chunk >= 128 * 1024)
        return (chunk + 4095) & ~qint64(4095);
    return std::max<qint64>(32, (chunk + 15) & ~qint64(15));
}

void* ExpatMalloc(size_t size)
{
    TXmlBudget* budget = ExpatBudget;
    const qint64 cost = HeapCost(size);
    if (budget && !budget->TryTake(cost))
        return nullptr;
    auto* block = static_cast<TExpatBlock*>(std::malloc(sizeof(TExpatBlock) + size));
    if (!block) {
        if (budget)
            budget->Give(cost);
        return nullptr;
    }
    *block = TExpatBlock{budget, cost};
    return block + 1;
}

void ExpatFree(void* p)
{
    if (!p)
        return;
    TExpatBlock* block = static_cast<TExpatBlock*>(p) - 1;
    if (block->Budget)
        block->Budget->Give(block->Charged);
    std::free(block);
}

void* ExpatRealloc(void* p, size_t size)
{
    if (!p)
        return ExpatMalloc(size);
    TExpatBlock* block = static_cast<TExpatBlock*>(p) - 1;
    TXmlBudget* budget = block->Budget;
    const qint64 cost = HeapCost(size);
    const qint64 more = cost - block->Charged;
    if (budget && more > 0 && !budget->TryTake(more))
        return nullptr; // expat keeps the old block, and fails
    auto* moved = static_cast<TExpatBlock*>(std::realloc(block, sizeof(TExpatBlock) + size));
    if (!moved) {
        if (budget && more > 0)
            budget->Give(more);
        return nullptr;
    }
    if (budget && more < 0)
        budget->Give(-more);
    moved->Charged = cost;
    return moved + 1;
}

const XML_Memory_Handling_Suite kExpatMemory{ExpatMalloc, ExpatRealloc, ExpatFree};

// expat charges this parser's budget while it works.
class TExpatWork {
public:
    explicit TExpatWork(TXmlBudget& budget) : Before(ExpatBudget) { ExpatBudget = &budget; }
    ~TExpatWork() { ExpatBudget = Before; }
    TExpatWork(const TExpatWork&) = delete;
    TExpatWork& operator=(const TExpatWork&) = delete;

private:
    TXmlBudget* Before;
};

constexpr const char* kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The names expat knows an encoding by itself (it compares them as ASCII without case).
bool KnownToExpat(const QString& name)
{
    for (const char* known : {"UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "ISO-8859-1", "US-ASCII"})
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsBlankCharacter(char32_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The encoding the XML declaration at the head of a text names, with the place of the name.
struct TDeclaredName {
    QString Name;
    qint64 Line = 1;
    qint64 Column = 1;
};

// Only the head's characters up to the name matter, and a declaration holds nothing but ASCII
// before it: each unit is a column. A declaration expat would refuse names nothing here.
std::optional<TDeclaredName> DeclaredEncoding(QStringView text)
{
    if (!text.startsWith(u"<?xml") || text.size() < 6 || !IsBlankCharacter(text[5].unicode()))
        return std::nullopt;
    qsizetype i = 5;
    qint64 line = 1;
    qint64 column = 6;
    const auto step = [&] {
        const QChar c = text[i++];
        if (c == u'\r' && i < text.size() && text[i] == u'\n')
            ++i;
        if (c == u'\r' || c == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    };
    const auto skipBlanks = [&] {
        while (i < text.size() && IsBlankCharacter(text[i].unicode()))
            step();
    };
    for (;;) {
        skipBlanks();
        const qsizetype name = i;
        while (i < text.size() && text[i].isLetter())
            step();
        const QStringView pseudo = text.sliced(name, i - name);
        skipBlanks();
        if (pseudo.isEmpty() || i >= text.size() || text[i] != u'=')
            return std::nullopt;
        step();
        skipBlanks();
        if (i >= text.size() || (text[i] != u'"' && text[i] != u'\''))
            return std::nullopt;
        const QChar quote = text[i];
        step();
        const TDeclaredName value{QString(), line, column};
        const qsizetype from = i;
        while (i < text.size() && text[i] != quote)
            step();
        if (i >= text.size())
            return std::nullopt;
        if (pseudo == u"encoding")
            return TDeclaredName{text.sliced(from, i - from).toString(), value.Line, value.Column};
        step();
    }
}

bool HasUtf8Mark(const QByteArray& head) { return head.startsWith("\xEF\xBB\xBF"); }

// The head as text in the form its first bytes show, far enough to read its declaration: plain
// bytes are taken as ASCII, as every encoding a declaration may name writes a declaration.
QString HeadText(const QByteArray& head)
{
    switch (InputFormOf(head)) {
    case TInputForm::Plain:
        return QString::fromLatin1(head.sliced(HasUtf8Mark(head) ? 3 : 0));
    case TInputForm::Utf16LE:
        return QStringDecoder(QStringConverter::Utf16LE).decode(head);
    case TInputForm::Utf16BE:
        return QStringDecoder(QStringConverter::Utf16BE).decode(head);
    case TInputForm::Utf32LE:
        return QStringDecoder(QStringConverter::Utf32LE).decode(head);
    case TInputForm::Utf32BE:
        return QStringDecoder(QStringConverter::Utf32BE).decode(head);
    }
    return QString();
}

bool BeginsWithDeclaration(const QByteArray& head)
{
    return HeadText(head.first(std::min<qsizetype>(head.size(), 24))).startsWith(u"<?xml");
}

// A declared name of the encoding that the first bytes (of a plain file, its UTF-8 byte order
// mark) show, which may name the byte order or not.
bool NamesTheForm(const QString& name, TInputForm form)
{
    const std::optional<QStringConverter::Encoding> e = QStringConverter::encodingForName(name.toLatin1().constData());
    if (!e)
        return false;
    switch (form) {
    case TInputForm::Plain:
        return *e == QStringConverter::Utf8;
    case TInputForm::Utf16LE:
        return *e == QStringConverter::Utf16 || *e == QStringConverter::Utf16LE;
    case TInputForm::Utf16BE:
        return *e == QStringConverter::Utf16 || *e == QStringConverter::Utf16BE;
    case TInputForm::Utf32LE:
        return *e == QStringConverter::Utf32 || *e == QStringConverter::Utf32LE;
    case TInputForm::Utf32BE:
        return *e == QStringConverter::Utf32 || *e == QStringConverter::Utf32BE;
    }
    return false;
}

// What the first bytes show, where they show an encoding.
QString FormName(TInputForm form)
{
    switch (form) {
    case TInputForm::Plain:
        return QStringLiteral("the byte order mark of UTF-8");
    case TInputForm::Utf16LE:
    case TInputForm::Utf16BE:
        return QStringLiteral("UTF-16");
    case TInputForm::Utf32LE:
    case TInputForm::Utf32BE:
        return QStringLiteral("UTF-32");
    }
    return QString();
}

// expat's input from a place on, character by character, with lines and columns counted as expat
// counts them: CR LF, CR and LF each end a line, and every character (a pair of surrogates, a
// sequence of UTF-8) is one column.
class TInputWalk {
public:
    TInputWalk(const char* bytes, qsizetype size, qsizetype at, TExpatInput input, qint64 line, qint64 column)
        : Line(line), Column(column), Bytes(reinterpret_cast<const uchar*>(bytes)), Size(size), At(at), Input(input)
    {
    }
    bool AtEnd() const { return At + Width() > Size; }
    // The character here; 0 past the end.
    char32_t Peek() const
    {
        if (AtEnd())
            return 0;
        const uchar* p = Bytes + At;
        switch (Input) {
        case TExpatInput::Latin1:
            return p[0];
        case TExpatInput::Utf8:
            switch (Width()) {
            case 1:
                return p[0];
            case 2:
                return char32_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
            case 3:
                return char32_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            default:
                return char32_t((p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
            }
        case TExpatInput::Utf16LE:
        case TExpatInput::Utf16BE: {
            const char16_t u = Unit(0);
            return Width() == 4 ? QChar::surrogateToUcs4(u, Unit(1)) : u;
        }
        }
        return 0;
    }
    void Step()
    {
        const char32_t c = Peek();
        At += Width();
        if (c == u'\r' && Peek() == u'\n')
            At += Width();
        if (c == u'\r' || c == u'\n') {
            ++Line;
            Column = 1;
        } else {
            ++Column;
        }
    }
    void SkipBlanks()
    {
        while (!AtEnd() && IsBlankCharacter(Peek()))
            Step();
    }
    // The characters up to a blank, an end or one of `stops`.
    QString Until(std::u32string_view stops)
    {
        QString text;
        for (char32_t c = Peek(); !AtEnd() && !IsBlankCharacter(c) && stops.find(c) == std::u32string_view::npos; c = Peek()) {
            text += QString::fromUcs4(&c, 1);
            Step();
        }
        return text;
    }
    // A name of the start tag here (an element's, an attribute's).
    QString Name() { return Until(kNameStops); }
    void SkipName()
    {
        for (char32_t c = Peek(); !AtEnd() && !IsBlankCharacter(c) && kNameStops.find(c) == std::u32string_view::npos; c = Peek())
            Step();
    }

    qint64 Line;
    qint64 Column;

private:
    static constexpr std::u32string_view kNameStops = U"=/>\"'";
    char16_t Unit(qsizetype i) const
    {
        const uchar* p = Bytes + At + 2 * i;
        return Input == TExpatInput::Utf16BE ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
    }
    qsizetype Width() const
    {
        if (At >= Size)
            return 1;
        switch (Input) {
        case TExpatInput::Latin1:
            return 1;
        case TExpatInput::Utf8: {
            const uchar c = Bytes[At];
            return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        }
        case TExpatInput::Utf16LE:
        case TExpatInput::Utf16BE:
            return At + 4 <= Size && QChar::isHighSurrogate(Unit(0)) && QChar::isLowSurrogate(Unit(1)) ? 4 : 2;
        }
        return 1;
    }

    const uchar* Bytes;
    qsizetype Size;
    qsizetype At;
    TExpatInput Input;
};

struct TPlace {
    qint64 Line = 0;
    qint64 Column = 0;
};

// Walks the attributes of a start tag that expat has read whole (so the walk stays inside it),
// from its "<", keeping nothing of what it passes: `visit` is handed the place of each attribute's
// name, its number and the walk at the first character of its value, until it returns false.
template <class F> void WalkAttributes(TInputWalk w, F&& visit)
{
    w.Step();
    w.Name();
    for (int number = 0;; ++number) {
        w.SkipBlanks();
        if (w.AtEnd() || w.Peek() == u'/' || w.Peek() == u'>')
            return;
        const TPlace place{w.Line, w.Column};
        w.SkipName();
        w.SkipBlanks();
        if (w.Peek() != u'=')
            return;
        w.Step();
        w.SkipBlanks();
        const char32_t quote = w.Peek();
        if (quote != u'"' && quote != u'\'')
            return;
        w.Step();
        if (!visit(place, number, w, quote))
            return;
        while (!w.AtEnd() && w.Peek() != quote)
            w.Step();
        w.Step();
    }
}

// The place of a start tag's attribute by its number in the file's order.
std::optional<TPlace> AttributePlace(const TInputWalk& tag, int attribute)
{
    std::optional<TPlace> found;
    WalkAttributes(tag, [&](const TPlace& place, int number, const TInputWalk&, char32_t) {
        if (number == attribute)
            found = place;
        return number < attribute;
    });
    return found;
}

const QStringList kPredefinedEntities{"lt", "gt", "amp", "quot", "apos"};

// The first reference in a start tag's attribute values to an entity that XML does not predefine
// (no other entity is declared), with its place.
std::optional<std::pair<TPlace, QString>> UndefinedEntity(const TInputWalk& tag)
{
    std::optional<std::pair<TPlace, QString>> found;
    WalkAttributes(tag, [&](const TPlace&, int, TInputWalk value, char32_t quote) {
        while (!found && !value.AtEnd() && value.Peek() != quote) {
            if (value.Peek() != u'&') {
                value.Step();
                continue;
            }
            const TPlace place{value.Line, value.Column};
            value.Step();
            const QString name = value.Until(U";");
            if (!name.startsWith(u'#') && !kPredefinedEntities.contains(name))
                found = {place, name};
        }
        return !found;
    });
    return found;
}

QString ErrorText(XML_Error code) { return QString::fromUtf8(reinterpret_cast<const char*>(XML_ErrorString(code))); }

// The characters of UTF-8 bytes (each a column).
qint64 Characters(std::string_view utf8)
{
    return std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uchar(c) & 0xC0) != 0x80; });
}

} // namespace

bool IsBlank(QStringView text)
{
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

TInputForm InputFormOf(const QByteArray& head)
{
    const auto at = [&](int i) { return i < head.size() ? uchar(head[i]) : 0x100; };
    if ((at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) || (at(0) == '<' && at(1) == 0 && at(2) == 0 && at(3) == 0))
        return TInputForm::Utf32LE;
    if ((at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) || (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) == '<'))
        return TInputForm::Utf32BE;
    if ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == '<' && at(1) == 0))
        return TInputForm::Utf16LE;
    if ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0 && at(1) == '<'))
        return TInputForm::Utf16BE;
    return TInputForm::Plain;
}

qint64 FileByteLimit(TInputForm form)
{
    return XmlLimits().FileUnits * (form == TInputForm::Plain ? 1 : 2);
}

EXmlError XmlErrorAt(qint64 line, qint64 column, const QString& what)
{
    return EXmlError(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(what));
}

TXmlPullParser::~TXmlPullParser()
{
    if (Parser)
        XML_ParserFree(Parser);
}

EXmlError TooLarge(qint64 maxBytes)
{
    return EXmlError(QStringLiteral("the file is too large (more than %1 bytes)").arg(maxBytes));
}

TXmlPullParser::TUnits TXmlPullParser::Add(const XML_Char* s, qsizetype count)
{
    const TUnits at = TUnits(Store.size());
    AppendUtf16(s, count, Store);
    return at;
}

bool TXmlPullParser::Room(size_t tokens, size_t attributes, size_t units)
{
    if (Failure)
        return false;
    // The queue stops doubling a little past the tokens that make expat stop.
    TXmlCharge::TArray arrays[] = {
        {Tokens.size(), Tokens.capacity(), tokens, sizeof(TToken), kQueuedTokens + 8},
        {Attributes.size(), Attributes.capacity(), attributes, sizeof(TAttribute)},
        {Store.size(), Store.capacity(), units, sizeof(char16_t)},
    };
    const bool grown = QueueCharge.Grow(arrays, 0, [this](std::span<const TXmlCharge::TArray> to) {
        Tokens.reserve(to[0].To);
        Attributes.reserve(to[1].To);
        Store.reserve(to[2].To);
    });
    if (!grown)
        Abort(Budget.Refusal(QString()));
    return grown;
}

TXmlPullParser::TToken& TXmlPullParser::Push(TXmlToken type)
{
    CloseText();
    // A block of tiny nodes would queue a token for every few bytes: expat stops once the queue
    // holds enough for the reader to go on with, and takes up the rest of the block from there.
    if (Tokens.size() >= kQueuedTokens && !SuspendAsked && !Failure) {
        SuspendAsked = true;
        XML_StopParser(Parser, XML_TRUE);
    }
    TToken& token = Tokens.emplace_back();
    PeakQueued = std::max(PeakQueued, Tokens.size());
    token.Type = type;
    token.Line = quint32(ExpatLine());
    token.Column = quint32(ExpatColumn());
    return token;
}

// ---- Namespaces ---------------------------------------------------------------------------------

namespace {

constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

size_t HashOf(std::string_view bytes) { return qHash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QHashSeed::globalSeed()); }

bool IsDeclaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// Whether UTF-8 text begins with a character that may begin a name: where a prefix ends, the
// local name must begin with one, though a name may go on with digits, "-", "." and marks.
bool BeginsName(std::string_view text)
{
    const uchar c = uchar(text.front());
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const QString first = QString::fromUtf8(text.data(), qsizetype(std::min<size_t>(text.size(), 4)));
    const char32_t u = first.isEmpty() ? 0 : first.at(0).isHighSurrogate() && first.size() > 1 ? QChar::surrogateToUcs4(first[0], first[1]) : first[0].unicode();
    return QChar::isLetter(u) || QChar::category(u) == QChar::Number_Letter;
}

// Where a name with a colon stops being a prefix and a local name, as expat reads names when it
// processes namespaces: at a colon that begins it or comes second, or behind the colon, where a
// name must begin. -1 for a name that fits.
qsizetype Unqualified(std::string_view name)
{
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return -1;
    if (colon == 0)
        return 0;
    const size_t local = colon + 1;
    if (local >= name.size() || !BeginsName(name.substr(local)))
        return qsizetype(local);
    const size_t second = name.find(':', local);
    return second == std::string_view::npos ? -1 : qsizetype(second);
}

// What expat refuses in a declaration of a prefix (none for the default namespace).
XML_Error DeclarationFault(std::optional<std::string_view> prefix, std::string_view uri)
{
    if (prefix && uri.empty())
        return XML_ERROR_UNDECLARING_PREFIX;
    if (prefix == "xmlns")
        return XML_ERROR_RESERVED_PREFIX_XMLNS;
    const bool mustBeXml = prefix == "xml";
    if (mustBeXml != (uri == kXmlNamespace))
        return mustBeXml ? XML_ERROR_RESERVED_PREFIX_XML : XML_ERROR_RESERVED_NAMESPACE_URI;
    if (uri == kXmlnsNamespace)
        return XML_ERROR_RESERVED_NAMESPACE_URI;
    return XML_ERROR_NONE;
}

std::string_view AttributeNameOf(const XML_Char** attributes, int number) { return attributes[2 * number]; }

} // namespace

TXmlNamespaces::TFault TXmlNamespaces::Check(const XML_Char* element, const XML_Char** attributes, int depth)
{
    // expat reads the whole tag before it looks at what it binds: a name that is no prefix and
    // local name is refused first.
    if (const qsizetype at = Unqualified(element); at >= 0)
        return {XML_ERROR_INVALID_TOKEN, -1, at};
    int count = 0;
    for (const XML_Char** a = attributes; *a; a += 2, ++count)
        if (const qsizetype at = Unqualified(*a); at >= 0)
            return {XML_ERROR_INVALID_TOKEN, count, at};
    int prefixed = 0;
    for (int i = 0; i < count; ++i) {
        const std::string_view name = AttributeNameOf(attributes, i);
        if (!IsDeclaration(name)) {
            prefixed += name.find(':') != std::string_view::npos ? 1 : 0;
            continue;
        }
        const std::optional<std::string_view> prefix = name.size() > 5 ? std::optional(name.substr(6)) : std::nullopt;
        const std::string_view uri = attributes[2 * i + 1];
        if (const XML_Error code = DeclarationFault(prefix, uri); code != XML_ERROR_NONE)
            return {code, i};
        if (prefix && !Bind(*prefix, uri, depth))
            return {XML_ERROR_NO_MEMORY};
    }
    if (const TFault fault = Duplicates(attributes, prefixed); fault.Code != XML_ERROR_NONE)
        return fault;
    const std::string_view name = element;
    const size_t colon = name.find(':');
    if (colon != std::string_view::npos && Find(name.substr(0, colon)) == kFree)
        return {XML_ERROR_UNBOUND_PREFIX};
    return {};
}

// The prefixed attributes in the file's order, each bound, and none the same as an earlier one by
// namespace and local name: each is compared by the hash of its namespace, made once where it
// was declared, and of its local name, so a long namespace name costs nothing here.
TXmlNamespaces::TFault TXmlNamespaces::Duplicates(const XML_Char** attributes, int prefixed)
{
    size_t size = 0;
    if (prefixed >= 2) {
        size = 16;
        while (size < 2 * size_t(prefixed))
            size *= 2;
        if (size > Seen.size()) {
            std::vector<TSeen>().swap(Seen); // nothing of an earlier tag is kept
            if (!Charge.Set(Holding(Slots.size(), size)))
                return {XML_ERROR_NO_MEMORY};
            Seen.resize(size);
        }
        std::fill_n(Seen.begin(), size, TSeen());
    }
    for (int i = 0; attributes[2 * i]; ++i) {
        const std::string_view name = AttributeNameOf(attributes, i);
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos || IsDeclaration(name))
            continue;
        const qint32 binding = Find(name.substr(0, colon));
        if (binding == kFree)
            return {XML_ERROR_UNBOUND_PREFIX, i};
        if (size == 0)
            continue;
        const std::string_view local = name.substr(colon + 1);
        const size_t key = UriHash(binding) ^ (HashOf(local) * 0x9E3779B97F4A7C15ull);
        size_t s = key & (size - 1);
        for (; Seen[s].Attribute >= 0; s = (s + 1) & (size - 1)) {
            const TSeen& earlier = Seen[s];
            const std::string_view earlierName = AttributeNameOf(attributes, earlier.Attribute);
            if (earlier.Key == key && earlierName.substr(earlierName.find(':') + 1) == local && Uri(earlier.Binding) == Uri(binding))
                return {XML_ERROR_DUPLICATE_ATTRIBUTE, i, -1, earlier.Attribute};
        }
        Seen[s] = TSeen{key, i, binding};
    }
    return {};
}

void TXmlNamespaces::End(int depth)
{
    while (!Bindings.empty() && Bindings.back().Depth >= depth) {
        const TBinding& b = Bindings.back();
        Slots[Slot(Prefix(qint32(Bindings.size() - 1)))] = b.Shadowed >= 0 ? b.Shadowed : kFreed;
        Text.resize(b.Text);
        Bindings.pop_back();
    }
}

std::string_view TXmlNamespaces::Prefix(qint32 binding) const
{
    const TBinding& b = Bindings[size_t(binding)];
    return std::string_view(Text.data() + b.Text, size_t(b.PrefixSize));
}

std::string_view TXmlNamespaces::Uri(qint32 binding) const
{
    if (binding == kXmlBinding)
        return kXmlNamespace;
    const TBinding& b = Bindings[size_t(binding)];
    return std::string_view(Text.data() + b.Text + b.PrefixSize, size_t(b.UriSize));
}

size_t TXmlNamespaces::UriHash(qint32 binding) const
{
    return binding == kXmlBinding ? HashOf(kXmlNamespace) : Bindings[size_t(binding)].UriHash;
}

size_t TXmlNamespaces::Slot(std::string_view prefix) const
{
    const size_t mask = Slots.size() - 1;
    size_t freed = SIZE_MAX;
    for (size_t s = HashOf(prefix) & mask;; s = (s + 1) & mask) {
        if (Slots[s] == kFree)
            return freed != SIZE_MAX ? freed : s;
        if (Slots[s] == kFreed) {
            freed = std::min(freed, s);
            continue;
        }
        if (Prefix(Slots[s]) == prefix)
            return s;
    }
}

qint32 TXmlNamespaces::Find(std::string_view prefix) const
{
    if (prefix == "xml")
        return kXmlBinding;
    if (Slots.empty())
        return kFree;
    const qint32 binding = Slots[Slot(prefix)];
    return binding >= 0 ? binding : kFree;
}

qint64 TXmlNamespaces::Holding(size_t slotCount, size_t seen) const
{
    return qint64(Text.capacity() + Bindings.capacity() * sizeof(TBinding) + slotCount * sizeof(qint32) + seen * sizeof(TSeen));
}

bool TXmlNamespaces::Bind(std::string_view prefix, std::string_view uri, int depth)
{
    TXmlCharge::TArray arrays[] = {
        {Text.size(), Text.capacity(), prefix.size() + uri.size()},
        {Bindings.size(), Bindings.capacity(), 1, sizeof(TBinding)},
    };
    const qint64 tables = Holding(Slots.size(), Seen.size()) - Holding(0, 0);
    if (!Charge.Grow(arrays, tables, [this](std::span<const TXmlCharge::TArray> to) {
            Text.reserve(to[0].To);
            Bindings.reserve(to[1].To);
        }))
        return false;
    // At most half the slots taken, bound or freed, so that a search ends at a free one soon.
    if (2 * (UsedSlots + 1) > qsizetype(Slots.size()) && !Rehash())
        return false;
    const size_t s = Slot(prefix);
    UsedSlots += Slots[s] == kFree ? 1 : 0;
    Bindings.push_back(TBinding{Text.size(), qint32(prefix.size()), qint32(uri.size()), HashOf(uri), Slots[s] >= 0 ? Slots[s] : -1, depth});
    Text.insert(Text.end(), prefix.begin(), prefix.end());
    Text.insert(Text.end(), uri.begin(), uri.end());
    Slots[s] = qint32(Bindings.size() - 1);
    return true;
}

// The slots made again for the prefixes bound now, the old ones and the new standing at once
// while they are.
bool TXmlNamespaces::Rehash()
{
    size_t size = 16;
    while (size < 4 * (Bindings.size() + 1))
        size *= 2;
    if (!Charge.Set(Holding(Slots.size() + size, Seen.size())))
        return false;
    std::vector<qint32> old(size, kFree);
    old.swap(Slots);
    UsedSlots = 0;
    // Outermost first: the innermost binding of a prefix is the one its slot keeps.
    for (qint32 b = 0; b < qint32(Bindings.size()); ++b) {
        const size_t s = Slot(Prefix(b));
        UsedSlots += Slots[s] == kFree ? 1 : 0;
        Slots[s] = b;
    }
    old = std::vector<qint32>();
    return Charge.Set(Holding(Slots.size(), Seen.size()));
}

// ---- The parser ---------------------------------------------------------------------------------

TXmlPullParser::TName TXmlPullParser::Measured(const XML_Char* name)
{
    const std::string_view text(name);
    return TName{qint32(text.size()), text.find(':') != std::string_view::npos || text == "xmlns"};
}

void TXmlPullParser::Abort(const QString& what) { Abort(At(ExpatLine(), ExpatColumn(), what)); }

void TXmlPullParser::Abort(const EXmlError& failure)
{
    if (!Failure)
        Failure = failure;
    XML_StopParser(Parser, XML_FALSE);
}

void TXmlPullParser::PassOverCurrent()
{
    // The queue may already hold tokens past this start tag, kept whole; from expat's place on,
    // nothing inside the element is kept, until its end tag, wherever expat is now.
    PassDepth = Current().Depth;
    PassSerial = Current().Serial;
}

namespace {

size_t NameSlot(const std::vector<quint64>& table, quint64 hash)
{
    size_t s = hash & (table.size() - 1);
    while (table[s] && table[s] != hash)
        s = (s + 1) & (table.size() - 1);
    return s;
}

size_t PointerHash(const void* p) { return qHash(quintptr(p), QHashSeed::globalSeed()); }

} // namespace

bool TXmlPullParser::CountName(const XML_Char* name, const TName& measured)
{
    const quint64 hash = std::max<quint64>(1, qHash(QByteArrayView(name, measured.Size), QHashSeed::globalSeed()));
    if (!Names.empty() && Names[NameSlot(Names, hash)] == hash)
        return true;
    // A name seen before is no new name: only a new one past the bound is refused.
    if (NameCount >= XmlMaxNames) {
        Abort(QStringLiteral("the file uses more than %1 different names of elements and attributes").arg(XmlMaxNames));
        return false;
    }
    if (2 * (NameCount + 1) > qsizetype(Names.size()) && !GrowNames())
        return false;
    Names[NameSlot(Names, hash)] = hash;
    ++NameCount;
    return true;
}

bool TXmlPullParser::GrowNames()
{
    const size_t size = std::max<size_t>(64, 2 * Names.size());
    const qint64 copies = qint64(Copies.size() * sizeof(TCopy));
    if (!NamesCharge.Set(qint64((Names.size() + size) * sizeof(quint64)) + copies)) {
        Abort(Budget.Refusal(QString()));
        return false;
    }
    std::vector<quint64> grown(size);
    for (const quint64 h : Names)
        if (h)
            grown[NameSlot(grown, h)] = h;
    Names.swap(grown);
    grown = std::vector<quint64>();
    NamesCharge.Set(qint64(Names.size() * sizeof(quint64)) + copies);
    return true;
}

bool TXmlPullParser::AttributeName(const XML_Char* name, TName& measured)
{
    const auto slot = [](const std::vector<TCopy>& table, const XML_Char* copy) {
        size_t s = PointerHash(copy) & (table.size() - 1);
        while (table[s].Copy && table[s].Copy != copy)
            s = (s + 1) & (table.size() - 1);
        return s;
    };
    if (!Copies.empty()) {
        if (const TCopy& known = Copies[slot(Copies, name)]; known.Copy == name) {
            measured = known.Name;
            return true;
        }
    }
    measured = Measured(name);
    if (!CountName(name, measured))
        return false;
    // Each name has one copy, so a copy is kept for each name counted at the most: were expat to
    // hand a new copy for every use, the table would not grow past the names.
    if (CopyCount >= NameCount)
        return true;
    if (2 * (CopyCount + 1) > qsizetype(Copies.size())) {
        const size_t size = std::max<size_t>(64, 2 * Copies.size());
        const qint64 names = qint64(Names.size() * sizeof(quint64));
        if (!NamesCharge.Set(names + qint64((Copies.size() + size) * sizeof(TCopy)))) {
            Abort(Budget.Refusal(QString()));
            return false;
        }
        std::vector<TCopy> grown(size);
        for (const TCopy& c : Copies)
            if (c.Copy)
                grown[slot(grown, c.Copy)] = c;
        Copies.swap(grown);
        grown = std::vector<TCopy>();
        NamesCharge.Set(names + qint64(Copies.size() * sizeof(TCopy)));
    }
    Copies[slot(Copies, name)] = TCopy{name, measured};
    ++CopyCount;
    return true;
}

void TXmlPullParser::OnStart(void* self, const XML_Char* name, const XML_Char** attributes)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    ++p.Events;
    if (++p.Depth > XmlMaxDepth) {
        p.Abort(QStringLiteral("elements nested deeper than %1 levels").arg(XmlMaxDepth));
        return;
    }
    // One pass over the names: each counted, and the room the tag takes in the queue summed.
    const TName element = Measured(name);
    if (!p.CountName(name, element))
        return;
    bool namespaced = element.Namespaced;
    size_t count = 0;
    size_t units = size_t(element.Size) + 1;
    for (const XML_Char** a = attributes; *a; a += 2, ++count) {
        TName attribute;
        if (!p.AttributeName(a[0], attribute))
            return;
        namespaced = namespaced || attribute.Namespaced;
        units += size_t(attribute.Size) + 1 + size_t(Length(a[1]));
    }
    if (namespaced) {
        const TXmlNamespaces::TFault fault = p.Namespaces.Check(name, attributes, p.Depth);
        if (fault.Code != XML_ERROR_NONE) {
            p.Abort(p.NamespaceRefusal(fault, name, attributes));
            return;
        }
    }
    p.SawRoot = true;
    p.OpenSerials[size_t(p.Depth)] = ++p.Serials;
    if (p.Passing()) {
        // Only the tag itself, for the reader to count.
        if (p.Room(1, 0, 0))
            p.Push(TXmlToken::StartElement);
        return;
    }
    if (!p.Room(1, count, units))
        return;
    TToken& token = p.Push(TXmlToken::StartElement);
    token.Depth = qint8(p.Depth);
    token.Serial = p.Serials;
    token.Name = p.Add(name, element.Size);
    token.NameCount = p.Since(token.Name);
    token.FirstAttribute = int(p.Attributes.size());
    for (; *attributes; attributes += 2) {
        TName known;
        p.AttributeName(attributes[0], known);
        TAttribute& a = p.Attributes.emplace_back();
        a.Name = p.Add(attributes[0], known.Size);
        a.NameCount = p.Since(a.Name);
        a.Value = p.Add(attributes[1], Length(attributes[1]));
        a.ValueCount = p.Since(a.Value);
    }
    token.AttributeCount = int(p.Attributes.size()) - token.FirstAttribute;
}

void TXmlPullParser::OnEnd(void* self, const XML_Char* name)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    ++p.Events;
    // expat ends an empty element whose start tag was refused all the same.
    if (p.Failure)
        return;
    const bool passing = p.Passing();
    p.Namespaces.End(p.Depth);
    --p.Depth;
    if (!p.Room(1, 0, passing ? 0 : size_t(Length(name) + 1)))
        return;
    TToken& token = p.Push(TXmlToken::EndElement);
    if (!passing) {
        token.Name = p.Add(name, Length(name));
        token.NameCount = p.Since(token.Name);
    }
}

void TXmlPullParser::OnCharacters(void* self, const XML_Char* s, int count)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    ++p.Events;
    if (p.Passing())
        return;
    if (!p.Room(1, 0, size_t(count)))
        return;
    // expat hands text over in pieces (a line, a reference, what one block holds); the piece
    // continues the text so far, whose characters are the newest in the store.
    if (p.Tokens.empty() || !p.Tokens.back().Open) {
        TToken& token = p.Push(TXmlToken::Characters);
        token.Text = TUnits(p.Store.size());
        token.Open = true;
    }
    const TUnits at = p.Add(s, count);
    p.Tokens.back().TextCount += p.Since(at);
}

void TXmlPullParser::OnStartCdata(void* self)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    ++p.Events;
    if (p.Passing() || !p.Room(1, 0, 0))
        return;
    TToken& token = p.Push(TXmlToken::Characters);
    token.Text = TUnits(p.Store.size());
    token.Cdata = true;
    token.Open = true;
}

void TXmlPullParser::OnEndCdata(void* self)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    ++p.Events;
    if (!p.Passing())
        p.CloseText();
}

void TXmlPullParser::OnComment(void* self, const XML_Char* text)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    ++p.Events;
    const qsizetype size = Length(text);
    if (p.Passing() || !p.Room(1, 0, size_t(size)))
        return;
    TToken& token = p.Push(TXmlToken::Comment);
    token.Text = p.Add(text, size);
    token.TextCount = p.Since(token.Text);
}

void TXmlPullParser::OnInstruction(void* self, const XML_Char* target, const XML_Char* data)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    ++p.Events;
    // A target is a name without a prefix, as expat reads it when it processes namespaces (and Qt's
    // reader read it): a colon in it is refused where it stands, behind the "<?".
    if (const char* colon = std::strchr(target, ':')) {
        p.Abort(At(p.ExpatLine(), p.ExpatColumn() + 2 + Characters(std::string_view(target, size_t(colon - target))),
                   ErrorText(XML_ERROR_INVALID_TOKEN)));
        return;
    }
    const qsizetype targetSize = Length(target);
    const qsizetype dataSize = Length(data);
    if (!p.Notes || p.Passing() || !p.Room(1, 0, size_t(targetSize + dataSize)))
        return;
    TToken& token = p.Push(TXmlToken::ProcessingInstruction);
    token.Name = p.Add(target, targetSize);
    token.NameCount = p.Since(token.Name);
    token.Text = p.Add(data, dataSize);
    token.TextCount = p.Since(token.Text);
}

// Entities declared there would be expanded; nothing of ours has one.
void TXmlPullParser::OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<TXmlPullParser*>(self)->Abort(QStringLiteral("document type declarations are not accepted"));
}

void TXmlPullParser::Begin(const QByteArray& head)
{
    Form = InputFormOf(head);
    if (Device)
        MaxBytes = FileByteLimit(Form);
    const bool utf8Mark = HasUtf8Mark(head);
    // The declaration, which ends at the first ">", is all that is decoded of the head (the head
    // is held twice while it is).
    const qsizetype end = head.indexOf('>');
    const QByteArray declaration = end < 0 ? head : head.first(std::min(head.size(), end + 4));
    TXmlCharge decoded(&Budget);
    if (!decoded.Set(4 * qint64(declaration.size())))
        throw At(1, 1, Budget.Refusal(QString()));
    const std::optional<TDeclaredName> declared = DeclaredEncoding(HeadText(declaration));
    // A byte order mark, or the first bytes, tell the encoding: a declaration may only name it.
    const bool plain = Form == TInputForm::Plain && !utf8Mark;
    if (declared && !plain && !NamesTheForm(declared->Name, Form))
        throw At(declared->Line, declared->Column,
                 QStringLiteral("the declared encoding \"%1\" is not that of the file, which begins with %2").arg(declared->Name, FormName(Form)));
    // What expat is handed, unless the encoding expat takes from the declaration.
    const char* handed = nullptr;
    constexpr QStringConverter::Flags kDecoding = QStringConverter::Flag::ConvertInvalidToNull;
    switch (Form) {
    case TInputForm::Plain:
        if (utf8Mark) {
            Mark = 3;
            handed = "UTF-8";
        } else if (declared && !KnownToExpat(declared->Name)) {
            // Built in place: a decoder moved into place does not report what it cannot decode.
            Decoder.emplace(declared->Name.toLatin1().constData(), kDecoding);
            if (!Decoder->isValid())
                throw At(declared->Line, declared->Column, QStringLiteral("unknown encoding \"%1\"").arg(declared->Name));
            DecoderName = declared->Name;
            Input = TExpatInput::Utf16LE;
            handed = "UTF-16LE";
        } else if (declared && (declared->Name.compare(u"ISO-8859-1", Qt::CaseInsensitive) == 0
                                || declared->Name.compare(u"US-ASCII", Qt::CaseInsensitive) == 0)) {
            Input = TExpatInput::Latin1;
        }
        break;
    case TInputForm::Utf16LE:
    case TInputForm::Utf16BE: {
        const bool big = Form == TInputForm::Utf16BE;
        Mark = head.startsWith(big ? "\xFE\xFF" : "\xFF\xFE") ? 2 : 0;
        Input = big ? TExpatInput::Utf16BE : TExpatInput::Utf16LE;
        handed = big ? "UTF-16BE" : "UTF-16LE";
        break;
    }
    case TInputForm::Utf32LE:
    case TInputForm::Utf32BE:
        Decoder.emplace(Form == TInputForm::Utf32LE ? QStringConverter::Utf32LE : QStringConverter::Utf32BE, kDecoding);
        DecoderName = QStringLiteral("UTF-32");
        Utf32 = true;
        Input = TExpatInput::Utf16LE;
        handed = "UTF-16LE";
        break;
    }
    if (Decoder && !Utf32)
        CountUnits(head, QStringDecoder(declared->Name.toLatin1().constData(), kDecoding));
    // With the encoding handed to it, expat does not read the declaration's.
    {
        const TExpatWork work(Budget);
        Parser = XML_ParserCreate_MM(handed, &kExpatMemory, nullptr);
    }
    if (!Parser) {
        if (Budget.Refused())
            throw At(1, 1, Budget.Refusal(QString()));
        throw std::bad_alloc();
    }
    XML_SetUserData(Parser, this);
    XML_SetElementHandler(Parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(Parser, OnCharacters);
    XML_SetCdataSectionHandler(Parser, OnStartCdata, OnEndCdata);
    if (Notes)
        XML_SetCommentHandler(Parser, OnComment);
    XML_SetProcessingInstructionHandler(Parser, OnInstruction);
    XML_SetStartDoctypeDeclHandler(Parser, OnDoctype);
    XML_SetParamEntityParsing(Parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

// A file in an encoding that yields more units than it takes bytes would be found too large only
// far into it, with all of it before built: the units it decodes to are counted before it is read,
// in one pass that keeps nothing (the head, then the rest of the file, which is then read again
// from where it was).
void TXmlPullParser::CountUnits(const QByteArray& head, QStringDecoder counter)
{
    if (!Device || Device->isSequential())
        return;
    const qint64 at = Device->pos();
    constexpr qsizetype kSlice = 64 * 1024;
    TXmlCharge buffers(&Budget);
    if (!buffers.Set(kSlice + 2 * counter.requiredSpace(kSlice)))
        throw At(1, 1, Budget.Refusal(QString()));
    QByteArray bytes(kSlice, Qt::Uninitialized);
    std::vector<QChar> units(size_t(counter.requiredSpace(kSlice)));
    qint64 count = 0;
    const auto decode = [&](QByteArrayView slice) {
        for (; !slice.isEmpty(); slice = slice.sliced(std::min(kSlice, slice.size()))) {
            count += counter.appendToBuffer(units.data(), slice.first(std::min(kSlice, slice.size()))) - units.data();
            if (count > XmlLimits().FileUnits)
                throw EXmlError(QStringLiteral("the file is too large (it decodes to more than %1 characters)").arg(XmlLimits().FileUnits));
        }
    };
    decode(head);
    for (qint64 n; (n = Device->read(bytes.data(), kSlice)) > 0;)
        decode(QByteArrayView(bytes.constData(), n));
    if (!Device->seek(at))
        throw EXmlError(QStringLiteral("cannot be read: %1").arg(Device->errorString()));
}

QByteArray TXmlPullParser::ReadBlock(bool& last, const QByteArray& carry)
{
    // No more room than the input has left: a block grown for a large token takes no more
    // memory than the bytes it holds.
    const qint64 left = Device ? (Device->isSequential() ? BlockBytes : std::max<qint64>(Device->size() - Device->pos(), 1))
                               : qint64(Bytes.size() - BytesAt);
    const qsizetype size = qsizetype(std::min<qint64>(BlockBytes, left));
    // The carry stands twice while it is copied into the new block.
    if (!BlockCharge.Set(2 * qint64(carry.size()) + size))
        throw At(Parser ? ExpatLine() : 1, Parser ? ExpatColumn() : 1, Budget.Refusal(QString()));
    ++Blocks;
    QByteArray block(carry.size() + size, Qt::Uninitialized);
    std::memcpy(block.data(), carry.constData(), size_t(carry.size()));
    if (!Device) {
        std::memcpy(block.data() + carry.size(), Bytes.constData() + BytesAt, size_t(size));
        BytesAt += size;
        last = BytesAt >= Bytes.size();
        return block;
    }
    const qint64 n = Device->read(block.data() + carry.size(), size);
    if (n < 0)
        throw EXmlError(QStringLiteral("cannot be read: %1").arg(Device->errorString()));
    block.truncate(carry.size() + qsizetype(n));
    last = n == 0;
    BytesRead += n;
    return block;
}

// What a decoder reads goes through it whole, block by block, a sequence that two blocks split
// included, straight into the UTF-16 that expat is handed; the block's own bytes go as soon as
// they are decoded. The file's limit counts the units it decodes to, so an encoding that yields
// more units than it takes bytes cannot pass it.
void TXmlPullParser::Decode(QByteArray& block, bool last)
{
    DecodedBytes += block.size();
    // A decoder asks room for the most units any bytes could make, several per byte: the block
    // is decoded a slice at a time, and the room grows with what the slices made.
    constexpr qsizetype kSlice = 4096;
    QByteArray out;
    qsizetype made = 0; // bytes of UTF-16
    for (qsizetype at = 0; at < block.size(); at += kSlice) {
        const QByteArrayView slice = QByteArrayView(block).sliced(at, std::min(kSlice, block.size() - at));
        const qsizetype need = made + 2 * Decoder->requiredSpace(slice.size());
        if (need > out.size()) {
            const qsizetype room = std::max(need, std::min<qsizetype>(2 * out.size(), made + 2 * block.size()));
            if (!BlockCharge.Set(qint64(block.size() + room)))
                throw At(Parser ? ExpatLine() : 1, Parser ? ExpatColumn() : 1, Budget.Refusal(QString()));
            out.resize(room);
        }
        auto* begin = reinterpret_cast<QChar*>(out.data());
        made = 2 * (Decoder->appendToBuffer(begin + made / 2, slice) - begin);
    }
    block = QByteArray();
    out.truncate(made);
    UnitsRead += made / 2;
    if (Device && UnitsRead > XmlLimits().FileUnits)
        throw EXmlError(QStringLiteral("the file is too large (it decodes to more than %1 characters)").arg(XmlLimits().FileUnits));
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        for (qsizetype i = 0; i + 1 < out.size(); i += 2)
            std::swap(out[i], out[i + 1]);
    // A file that ends inside a character ends, for expat, inside a unit: it is refused as a
    // UTF-16 file cut there is. A stateful decoder holds the start of such a sequence until
    // what follows shows it broken, as a line feed, which no sequence goes on with, does.
    if (last && (Utf32 ? DecodedBytes % 4 != 0 : QString(Decoder->decode(QByteArrayView("\n"))) != u"\n"))
        out.append('\0');
    block = std::move(out);
    BlockCharge.Set(block.capacity());
}

// UTF-16 as expat takes it: a surrogate that is not half of a pair (an older writer let them
// through) becomes the mark, as it would in a text typed in; half a unit or a high surrogate at
// the end of a block waits for the next.
void TXmlPullParser::Filter(QByteArray& block, bool last)
{
    if (Decoder)
        Decode(block, last);
    if (Input != TExpatInput::Utf16LE && Input != TExpatInput::Utf16BE)
        return;
    if (!Carry.isEmpty()) { // only after a decoder: a file read as UTF-16 brings its carry along
        block.prepend(Carry);
        Carry.clear();
    }
    const bool big = Input == TExpatInput::Utf16BE;
    uchar* b = reinterpret_cast<uchar*>(block.data());
    const qsizetype units = block.size() / 2;
    const auto unit = [&](qsizetype i) { return big ? char16_t(b[2 * i] << 8 | b[2 * i + 1]) : char16_t(b[2 * i + 1] << 8 | b[2 * i]); };
    const auto mark = [&](qsizetype i) {
        b[2 * i + (big ? 0 : 1)] = uchar(NonXmlMark >> 8);
        b[2 * i + (big ? 1 : 0)] = uchar(NonXmlMark & 0xFF);
    };
    qsizetype keep = block.size();
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (QChar::isLowSurrogate(u)) {
            mark(i);
        } else if (QChar::isHighSurrogate(u)) {
            if (i + 1 < units) {
                if (QChar::isLowSurrogate(unit(i + 1)))
                    ++i;
                else
                    mark(i);
            } else if (!last) {
                keep = 2 * i;
            } else {
                mark(i);
            }
        }
    }
    if (!last && keep == block.size() && block.size() % 2)
        keep = block.size() - 1;
    if (keep < block.size()) {
        Carry = block.mid(keep);
        block.truncate(keep);
    }
}

void TXmlPullParser::Feed()
{
    const qint64 before = Events;
    XML_Status status = XML_STATUS_OK;
    SuspendAsked = false;
    const TExpatWork work(Budget);
    if (Suspended) {
        status = XML_ResumeParser(Parser);
    } else {
        QByteArray block;
        try {
            // UTF-16 read as it stands brings what the block before held back along as it is read.
            const bool carried = !Decoder && Parser && (Input == TExpatInput::Utf16LE || Input == TExpatInput::Utf16BE);
            block = ReadBlock(LastFed, carried ? std::exchange(Carry, QByteArray()) : QByteArray());
            if (!Parser) {
                // The declaration decides how everything is read: it is taken whole, however many
                // blanks it holds.
                // Each block read for it is twice the one before, and only its new bytes are
                // searched, so a declaration of any length costs its length.
                for (qsizetype searched = 0; !LastFed && block.indexOf('>', searched) < 0 && BeginsWithDeclaration(block);) {
                    searched = block.size();
                    BlockBytes = std::min(2 * BlockBytes, kLargestBlockBytes);
                    block = ReadBlock(LastFed, block);
                }
                BlockBytes = kBlockBytes;
                Begin(block);
                block.remove(0, Mark);
            }
            if (BytesRead > MaxBytes)
                throw TooLarge(MaxBytes);
            Filter(block, LastFed);
        } catch (const EXmlError& e) {
            Failure = e;
            Finished = true;
            return;
        }
        status = XML_Parse(Parser, block.constData(), int(block.size()), LastFed ? XML_TRUE : XML_FALSE);
        // expat has kept what it has not parsed in its own buffer, charged as its memory.
        block = QByteArray();
        BlockCharge.Set(0);
    }
    Suspended = status == XML_STATUS_SUSPENDED;
    // expat parses a token that a block leaves unfinished again from its start with the next
    // block: while a block brings no event (one start tag of a very large element, one long
    // comment), the next one is twice as large, so a token is read a few times in all and not
    // once per block it spans.
    if (!Suspended)
        BlockBytes = Events != before ? kBlockBytes : std::min(2 * BlockBytes, kLargestBlockBytes);
    if (status == XML_STATUS_ERROR && !Failure)
        Failure = Refusal(XML_GetErrorCode(Parser));
    if (status == XML_STATUS_ERROR || (LastFed && !Suspended))
        Finished = true;
}

EXmlError TXmlPullParser::Refusal(XML_Error code) const
{
    const qint64 line = ExpatLine();
    const qint64 column = ExpatColumn();
    const QString what = ErrorText(code);
    const QString ends = QStringLiteral("the file ends before the document is complete");
    switch (code) {
    case XML_ERROR_NO_MEMORY:
        if (Budget.Refused())
            return At(line, column, Budget.Refusal(QString()));
        break;
    case XML_ERROR_NO_ELEMENTS:
        return At(line, column, SawRoot ? ends : QStringLiteral("no XML document (no root element)"));
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return At(line, column, ends);
    default:
        break;
    }
    int offset = 0;
    int size = 0;
    const char* input = XML_GetInputContext(Parser, &offset, &size);
    if (!input)
        return At(line, column, what);
    TInputWalk here(input, size, offset, Input, line, column);
    switch (code) {
    case XML_ERROR_UNDEFINED_ENTITY:
        // expat points at a reference in a text, and at the start tag for one in an attribute value.
        if (here.Peek() == u'&') {
            here.Step();
            return At(line, column, QStringLiteral("%1 \"%2\"").arg(what, here.Until(U";")));
        }
        if (here.Peek() == u'<') {
            if (const std::optional<std::pair<TPlace, QString>> reference = UndefinedEntity(here))
                return At(reference->first.Line, reference->first.Column, QStringLiteral("%1 \"%2\"").arg(what, reference->second));
        }
        break;
    case XML_ERROR_DUPLICATE_ATTRIBUTE: // expat points at the name written twice
    case XML_ERROR_TAG_MISMATCH:        // at the end tag's name
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING:
        return At(line, column, QStringLiteral("%1 \"%2\"").arg(what, here.Name()));
    case XML_ERROR_INVALID_TOKEN:
        // What the decoder could not read it passes on as U+0000, which XML never holds.
        if (Decoder && Decoder->hasError() && here.Peek() == 0 && !here.AtEnd())
            return At(line, column, QStringLiteral("bytes that are not %1").arg(DecoderName));
        break;
    default:
        break;
    }
    return At(line, column, what);
}

EXmlError TXmlPullParser::NamespaceRefusal(const TXmlNamespaces::TFault& fault, const XML_Char* element, const XML_Char** attributes) const
{
    const qint64 line = ExpatLine();
    const qint64 column = ExpatColumn();
    if (fault.Code == XML_ERROR_NO_MEMORY)
        return At(line, column, Budget.Refusal(QString()));
    const QString what = ErrorText(fault.Code);
    const auto nameOf = [&](int attribute) { return std::string_view(attribute < 0 ? element : attributes[2 * attribute]); };
    // The element's fault is at the tag expat points at, a fault inside its name behind the "<";
    // an attribute's name is found in the input from there.
    TPlace place{line, column + (fault.Code == XML_ERROR_INVALID_TOKEN ? 1 : 0)};
    if (fault.Attribute >= 0) {
        int offset = 0;
        int size = 0;
        const char* input = XML_GetInputContext(Parser, &offset, &size);
        const std::optional<TPlace> found =
            input ? AttributePlace(TInputWalk(input, size, offset, Input, line, column), fault.Attribute) : std::nullopt;
        if (!found)
            return At(line, column, what);
        place = *found;
    }
    const std::string_view name = nameOf(fault.Attribute);
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    switch (fault.Code) {
    case XML_ERROR_INVALID_TOKEN:
        return At(place.Line, place.Column + Characters(name.substr(0, size_t(fault.At))), what);
    case XML_ERROR_UNBOUND_PREFIX:
        return At(place.Line, place.Column,
                  QStringLiteral("%1 \"%2\" of %3 \"%4\"")
                      .arg(what, text.left(text.indexOf(u':')), fault.Attribute < 0 ? QStringLiteral("element") : QStringLiteral("attribute"), text));
    case XML_ERROR_DUPLICATE_ATTRIBUTE: {
        const std::string_view earlier = nameOf(fault.Earlier);
        return At(place.Line, place.Column,
                  QStringLiteral("%1 \"%2\" (the same namespace and name as \"%3\")")
                      .arg(what, text, QString::fromUtf8(earlier.data(), qsizetype(earlier.size()))));
    }
    default: // a declaration
        return At(place.Line, place.Column, QStringLiteral("%1 (\"%2\")").arg(what, text));
    }
}

TXmlToken TXmlPullParser::Next()
{
    if (Started && Head < Tokens.size())
        ++Head;
    Started = true;
    for (;;) {
        // Character data at the end of the queue waits for what follows it, unless nothing does.
        const size_t ready = !Finished && !Tokens.empty() && Tokens.back().Open ? Tokens.size() - 1 : Tokens.size();
        if (Head < ready)
            return Tokens[Head].Type;
        if (Finished) {
            if (Failure)
                throw *Failure;
            return TXmlToken::EndDocument;
        }
        // What was handed out is gone: the storage starts again, with the open text kept.
        if (Head == Tokens.size()) {
            Tokens.clear();
            Store.clear();
        } else {
            TToken open = Tokens.back();
            Store.erase(Store.begin(), Store.begin() + open.Text);
            open.Text = 0;
            Tokens.assign(1, open);
        }
        Attributes.clear();
        Head = 0;
        Feed();
    }
}

