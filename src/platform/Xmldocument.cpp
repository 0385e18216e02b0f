#include "platform/Xmldocument.h"

#include "platform/Diskfile.h"
#include "platform/Xmlvalues.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

// expat's plain build: the one the desktop's own libraries (fontconfig) load too. Its UTF-16
// build exports the same names, and the first one loaded would serve both.
#include <expat.h>
static_assert(sizeof(XML_Char) == 1, "expat hands its texts over as UTF-8");

const QString& TXmlWriter::Fit(const QString& text, QString& fit)
{
    if (FindNonXmlCharacter(text) < 0)
        return text;
    // What QXmlStreamWriter would leave out. A lone surrogate goes on to the file writer, which
    // marks it in the bytes it writes: a pair that two texts write half by half stays whole.
    fit = text;
    bool marked = false;
    for (QChar& c : fit)
        if (IsNonXmlCodeUnit(c.unicode())) {
            c = QChar(NonXmlMark);
            marked = true;
        }
    if (!marked)
        return text;
    ++Marked;
    return fit;
}

void TXmlWriter::writeAttribute(const QString& name, const QString& value)
{
    QString fit;
    W.writeAttribute(name, Fit(value, fit));
}

void TXmlWriter::writeCharacters(const QString& text)
{
    QString fit;
    W.writeCharacters(Fit(text, fit));
}

void TXmlWriter::writeTextElement(const QString& name, const QString& text)
{
    QString fit;
    W.writeTextElement(name, Fit(text, fit));
}

void TXmlWriter::writeComment(const QString& text)
{
    QString fit;
    W.writeComment(Fit(text, fit));
}

TXmlFileWriter::TXmlFileWriter(const QString& comment) : W(&Body)
{
    W.setAutoFormatting(true);
    W.setAutoFormattingIndent(2);
    if (!comment.isEmpty())
        W.writeComment(comment);
}

TXmlFileWriter::~TXmlFileWriter()
{
    if (File)
        File->cancelWriting();
}

namespace {

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");

// UTF-16 LE of the text with every line feed as CR LF, appended to out in one pass. Attribute
// values carry their line breaks as character references, so every raw line feed is one of the
// layout's.
void AppendCrLfUtf16(const QChar* begin, const QChar* end, QByteArray& out)
{
    const qsizetype lineFeeds = std::count(begin, end, QLatin1Char('\n'));
    const qsizetype at = out.size();
    out.resize(at + 2 * ((end - begin) + lineFeeds));
    char* o = out.data() + at;
    const auto put = [&o](char16_t unit) {
        *o++ = char(unit & 0xFF);
        *o++ = char(unit >> 8);
    };
    for (; begin != end; ++begin) {
        if (*begin == QLatin1Char('\n'))
            put(u'\r');
        put(begin->unicode());
    }
}

} // namespace

// BOM and our declaration (the writer would name the encoding of its QString target).
void TXmlFileWriter::AppendHead(QByteArray& out)
{
    const QChar bom(0xFEFF);
    AppendCrLfUtf16(&bom, &bom + 1, out);
    AppendCrLfUtf16(kDeclaration.constData(), kDeclaration.constData() + kDeclaration.size(), out);
}

void TXmlFileWriter::AppendBody(const QChar* begin, const QChar* end, TBodyState& state, QByteArray& out)
{
    if (!state.Started) {
        while (begin != end && *begin == QLatin1Char('\n'))
            ++begin;
        if (begin == end)
            return;
        state.Started = true;
    }
    if (begin == end)
        return;
    if (FindNonXmlCharacter(QStringView(begin, end)) >= 0) {
        // QXmlStreamWriter leaves control characters out but lets a lone surrogate through;
        // written as it stands it would make the whole file invalid UTF-16.
        QString fit(begin, end - begin);
        ReplaceNonXmlCharacters(fit);
        AppendCrLfUtf16(fit.constData(), fit.constData() + fit.size(), out);
    } else {
        AppendCrLfUtf16(begin, end, out);
    }
    state.EndsWithLineFeed = end[-1] == QLatin1Char('\n');
}

// An empty body leaves the declaration's line feed as the last one.
void TXmlFileWriter::AppendTail(const TBodyState& state, QByteArray& out)
{
    if (!state.EndsWithLineFeed) {
        const QChar lineFeed(u'\n');
        AppendCrLfUtf16(&lineFeed, &lineFeed + 1, out);
    }
}

QByteArray TXmlFileWriter::ToUtf16()
{
    // The document goes from the writer's text to the file's bytes in one pass; a project of many
    // gateways is tens of megabytes, so no intermediate copy of the text is made.
    TBodyState state;
    QByteArray bytes;
    bytes.reserve(2 * (1 + kDeclaration.size() + Body.size()) + 2 * Body.size() / 16);
    AppendHead(bytes);
    AppendBody(Body.constData(), Body.constData() + Body.size(), state, bytes);
    AppendTail(state, bytes);
    return bytes;
}

EXmlError TXmlFileWriter::WriteFailure(const QString& why) const
{
    return EXmlError(QStringLiteral("Cannot write \"%1\": %2").arg(FilePath, why));
}

void TXmlFileWriter::BeginFile(const QString& path)
{
    FilePath = path;
    File = std::make_unique<QSaveFile>(path);
    if (!File->open(QIODevice::WriteOnly)) {
        const QString why = File->errorString();
        File.reset();
        throw WriteFailure(why);
    }
    Written = 0;
    State = TBodyState();
    Chunk.resize(0);
    AppendHead(Chunk);
    WriteOut(Chunk);
}

void TXmlFileWriter::WriteOut(const QByteArray& bytes)
{
    QString why;
    if (!WriteAllBytes(*File, bytes.constData(), bytes.size(), &why)) {
        File->cancelWriting();
        File.reset();
        throw WriteFailure(why);
    }
    Written += bytes.size();
}

void TXmlFileWriter::Flush(qsizetype atLeast)
{
    if (!File || Body.size() < atLeast || Body.isEmpty())
        return;
    // A high surrogate at the end waits for the next part, which may hold its other half.
    const bool keepLast = Body.back().isHighSurrogate();
    const qsizetype count = Body.size() - (keepLast ? 1 : 0);
    Chunk.resize(0);
    AppendBody(Body.constData(), Body.constData() + count, State, Chunk);
    // The writer appends to its string; emptied, it keeps its capacity for the next part.
    const QChar last = Body.back();
    Body.resize(0);
    if (keepLast)
        Body += last;
    WriteOut(Chunk);
}

bool TXmlFileWriter::WritePart(const std::function<void(TXmlWriter&)>& write)
{
    const qint64 markedBefore = W.MarkedTexts();
    const qsizetype from = Body.size();
    write(W);
    // A lone surrogate of a token copied from a file is marked only in the bytes written out.
    return W.MarkedTexts() != markedBefore || FindNonXmlCharacter(QStringView(Body).sliced(from)) >= 0;
}

void TXmlFileWriter::SaveToFile(const QString& path)
{
    if (!File || FilePath != path) {
        QString why;
        if (!WriteFileAtomically(path, ToUtf16(), &why))
            throw EXmlError(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
        return;
    }
    Flush();
    // What Flush kept back: a high surrogate that ends the document, alone.
    Chunk.resize(0);
    AppendBody(Body.constData(), Body.constData() + Body.size(), State, Chunk);
    Body.resize(0);
    AppendTail(State, Chunk);
    if (!Chunk.isEmpty())
        WriteOut(Chunk);
    QString why;
    if (!FinishWriting(*File, Written, &why)) {
        File->cancelWriting();
        File.reset();
        throw WriteFailure(why);
    }
    const bool committed = File->commit();
    const QString error = File->errorString();
    File.reset();
    if (!committed)
        throw WriteFailure(error);
}

QString NonXmlTextNote(const QString& item)
{
    QString note = QStringLiteral("%1 holds characters that an XML file cannot carry; the file has \"%2\" in their place")
                       .arg(item, QChar(NonXmlMark));
    // The item's name may hold them too, and the log is a text file of lines.
    ReplaceNonXmlCharacters(note);
    return note;
}

void WriteXmlText(TXmlWriter& w, QStringView text)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        if (i > from)
            w.writeCharacters(text.sliced(from, i - from).toString());
        w.writeEntityReference(c == u'\t' ? QStringLiteral("#9") : c == u'\n' ? QStringLiteral("#10") : QStringLiteral("#13"));
        from = i + 1;
    }
    // An empty text still ends the start tag, as writeCharacters does ("<a></a>", not "<a/>").
    if (from < text.size() || text.isEmpty())
        w.writeCharacters(text.sliced(from).toString());
}

// ---- The parser ---------------------------------------------------------------------------------

namespace {

constexpr qsizetype kBlockBytes = 64 * 1024;
// expat parses a token that a block leaves unfinished again from its start with the next block:
// while a block brings no token out (one start tag of a very large element), the next one is
// twice as large, so a token is read a few times in all and not once per block it spans.
constexpr qsizetype kLargestBlockBytes = 64 * 1024 * 1024;
// Between a name's namespace, local part and prefix; no XML name or namespace name holds it.
constexpr XML_Char kNameSeparator = 0x01;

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

bool IsBlank(QStringView text)
{
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

EXmlError TooLarge(qint64 maxBytes)
{
    return EXmlError(QStringLiteral("the file is too large (more than %1 bytes)").arg(maxBytes));
}

// How the bytes arrive, told by the first four: expat reads UTF-8, UTF-16 and single-byte
// encodings itself; UTF-16 is checked for lone surrogates on the way in, and UTF-32, which
// expat does not know, reaches it as UTF-16.
enum class TInputForm { Plain, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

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

// An encoding that a file declares and expat does not know: taken from Qt's decoders, byte by
// byte for a single-byte code page, sequence by sequence for a multi-byte one.
struct TDeclaredEncoding {
    QStringDecoder Decoder;
    int Lengths[256] = {};

    // The character that one sequence stands for, or -1.
    int Decode(const char* bytes, int count)
    {
        Decoder.resetState();
        const QString s = Decoder.decode(QByteArrayView(bytes, count));
        if (Decoder.hasError() || s.isEmpty())
            return -1;
        if (s.size() == 1 && !s[0].isSurrogate())
            return s[0].unicode();
        if (s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
            return int(QChar::surrogateToUcs4(s[0], s[1]));
        return -1;
    }
};

int ConvertDeclared(void* data, const char* s)
{
    auto* encoding = static_cast<TDeclaredEncoding*>(data);
    return encoding->Decode(s, encoding->Lengths[uchar(*s)]);
}

void ReleaseDeclared(void* data) { delete static_cast<TDeclaredEncoding*>(data); }

int OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    auto encoding = std::make_unique<TDeclaredEncoding>();
    encoding->Decoder = QStringDecoder(name);
    if (!encoding->Decoder.isValid())
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        char sequence[4] = {char(b), 0, 0, 0};
        const int single = encoding->Decode(sequence, 1);
        info->map[b] = single >= 0 && single < 0x10000 ? single : -1;
        if (single >= 0)
            continue;
        // A lead byte: the length of the sequences it begins, found by the trail bytes that
        // complete one.
        for (int length = 2; length <= 4 && info->map[b] == -1; ++length)
            for (int trail = 0x30; trail <= 0xFE && info->map[b] == -1; ++trail) {
                for (int i = 1; i < length; ++i)
                    sequence[i] = char(trail);
                if (encoding->Decode(sequence, length) >= 0)
                    info->map[b] = -length;
            }
        encoding->Lengths[b] = -info->map[b];
    }
    info->data = encoding.release();
    info->convert = ConvertDeclared;
    info->release = ReleaseDeclared;
    return XML_STATUS_OK;
}

} // namespace

// expat behind a pull interface: the handlers put what they are handed into a queue of tokens,
// block by block, and Next hands them out one at a time. Character data between two other
// tokens becomes one token, as a reader expects it.
class TXmlPullParser {
public:
    explicit TXmlPullParser(QByteArray bytes) : Bytes(std::move(bytes)), MaxBytes(std::numeric_limits<qint64>::max()) {}
    TXmlPullParser(QIODevice* device, qint64 maxBytes) : Device(device), MaxBytes(maxBytes) {}
    ~TXmlPullParser()
    {
        if (Parser)
            XML_ParserFree(Parser);
    }
    TXmlPullParser(const TXmlPullParser&) = delete;
    TXmlPullParser& operator=(const TXmlPullParser&) = delete;

    TXmlToken Next();

    // Of the token returned last.
    TXmlToken Type() const { return Current().Type; }
    qint64 Line() const { return Current().Line; }
    qint64 Column() const { return Current().Column; }
    QStringView Name() const { return Chars(Current().Name, Current().NameCount); }
    QStringView Text() const { return Chars(Current().Text, Current().TextCount); }
    bool IsCdata() const { return Current().Cdata; }
    int AttributeCount() const { return Current().AttributeCount; }
    QStringView AttributeName(int i) const
    {
        const TAttribute& a = Attributes[size_t(Current().FirstAttribute + i)];
        return Chars(a.Name, a.NameCount);
    }
    QStringView AttributeValue(int i) const
    {
        const TAttribute& a = Attributes[size_t(Current().FirstAttribute + i)];
        return Chars(a.Value, a.ValueCount);
    }

private:
    struct TToken {
        TXmlToken Type = TXmlToken::EndDocument;
        qint64 Line = 0;
        qint64 Column = 0;
        qsizetype Name = 0;
        qsizetype NameCount = 0;
        qsizetype Text = 0;
        qsizetype TextCount = 0;
        int FirstAttribute = 0;
        int AttributeCount = 0;
        bool Cdata = false;
        bool Open = false; // character data that the next handler call may still continue
    };
    struct TAttribute {
        qsizetype Name = 0;
        qsizetype NameCount = 0;
        qsizetype Value = 0;
        qsizetype ValueCount = 0;
    };

    static EXmlError At(qint64 line, qint64 column, const QString& what)
    {
        return EXmlError(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(what));
    }
    const TToken& Current() const { return Head < Tokens.size() ? Tokens[Head] : End; }
    QStringView Chars(qsizetype at, qsizetype count) const { return QStringView(Store.data() + at, count); }
    qsizetype Add(const XML_Char* s, qsizetype count)
    {
        const qsizetype at = qsizetype(Store.size());
        AppendUtf16(s, count, Store);
        return at;
    }
    // The units added since `at`.
    qsizetype Since(qsizetype at) const { return qsizetype(Store.size()) - at; }
    TToken& Push(TXmlToken type);
    void CloseText()
    {
        if (!Tokens.empty())
            Tokens.back().Open = false;
    }
    void AddName(qsizetype& at, qsizetype& count, const XML_Char* name);
    // Stops the parser for good with a failure of ours at the place of the current event.
    void Abort(const QString& what);
    void Begin(const QByteArray& head);
    void Feed();
    QByteArray ReadBlock(bool& last);
    void Filter(QByteArray& block, bool last);

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes);
    static void OnEnd(void* self, const XML_Char* name);
    static void OnCharacters(void* self, const XML_Char* s, int count);
    static void OnStartCdata(void* self);
    static void OnEndCdata(void* self);
    static void OnComment(void* self, const XML_Char* text);
    static void OnInstruction(void* self, const XML_Char* target, const XML_Char* data);
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int);
    static void OnNamespace(void* self, const XML_Char* prefix, const XML_Char* uri);

    QByteArray Bytes;
    qsizetype BytesAt = 0;
    QIODevice* Device = nullptr;
    qint64 MaxBytes;
    qint64 BytesRead = 0;
    qsizetype BlockBytes = kBlockBytes;
    XML_Parser Parser = nullptr;
    TInputForm Form = TInputForm::Plain;
    std::optional<QStringDecoder> Utf32;
    QByteArray Carry; // UTF-16 bytes held back for the next block: half a unit or a high surrogate
    bool Finished = false;
    std::optional<EXmlError> Failure; // raised once the tokens before it are handed out
    int Depth = 0;
    bool SawRoot = false;
    int DeclaredFrom = -1; // the first namespace declaration of the coming start tag

    std::vector<TToken> Tokens;
    size_t Head = 0;
    bool Started = false;
    std::vector<TAttribute> Attributes;
    std::vector<char16_t> Store;
    TToken End;
};

TXmlPullParser::TToken& TXmlPullParser::Push(TXmlToken type)
{
    CloseText();
    TToken& token = Tokens.emplace_back();
    token.Type = type;
    token.Line = qint64(XML_GetCurrentLineNumber(Parser));
    token.Column = qint64(XML_GetCurrentColumnNumber(Parser)) + 1;
    return token;
}

// With a namespace bound, expat names an element or attribute "namespace<sep>local<sep>prefix";
// readers and copies go by the name as the file writes it.
void TXmlPullParser::AddName(qsizetype& at, qsizetype& count, const XML_Char* name)
{
    const std::string_view whole(name);
    const size_t first = whole.find(kNameSeparator);
    at = qsizetype(Store.size());
    if (first == std::string_view::npos) {
        Add(whole.data(), qsizetype(whole.size()));
    } else {
        std::string_view local = whole.substr(first + 1);
        const size_t second = local.find(kNameSeparator);
        if (second != std::string_view::npos) {
            const std::string_view prefix = local.substr(second + 1);
            local = local.substr(0, second);
            Add(prefix.data(), qsizetype(prefix.size()));
            Add(":", 1);
        }
        Add(local.data(), qsizetype(local.size()));
    }
    count = Since(at);
}

// A namespace declaration comes before its element's start tag: it goes ahead of the element's
// attributes, as the file has it.
void TXmlPullParser::OnNamespace(void* self, const XML_Char* prefix, const XML_Char* uri)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    if (p.DeclaredFrom < 0)
        p.DeclaredFrom = int(p.Attributes.size());
    TAttribute& a = p.Attributes.emplace_back();
    a.Name = p.Add("xmlns", 5);
    if (prefix) {
        p.Add(":", 1);
        p.Add(prefix, Length(prefix));
    }
    a.NameCount = p.Since(a.Name);
    a.Value = p.Add(uri ? uri : "", uri ? Length(uri) : 0);
    a.ValueCount = p.Since(a.Value);
}

void TXmlPullParser::Abort(const QString& what)
{
    if (!Failure)
        Failure = At(qint64(XML_GetCurrentLineNumber(Parser)), qint64(XML_GetCurrentColumnNumber(Parser)) + 1, what);
    XML_StopParser(Parser, XML_FALSE);
}

void TXmlPullParser::OnStart(void* self, const XML_Char* name, const XML_Char** attributes)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    if (++p.Depth > XmlMaxDepth) {
        p.Abort(QStringLiteral("elements nested deeper than %1 levels").arg(XmlMaxDepth));
        return;
    }
    p.SawRoot = true;
    TToken& token = p.Push(TXmlToken::StartElement);
    p.AddName(token.Name, token.NameCount, name);
    token.FirstAttribute = p.DeclaredFrom >= 0 ? p.DeclaredFrom : int(p.Attributes.size());
    p.DeclaredFrom = -1;
    for (; *attributes; attributes += 2) {
        TAttribute& a = p.Attributes.emplace_back();
        p.AddName(a.Name, a.NameCount, attributes[0]);
        a.Value = p.Add(attributes[1], Length(attributes[1]));
        a.ValueCount = p.Since(a.Value);
    }
    token.AttributeCount = int(p.Attributes.size()) - token.FirstAttribute;
}

void TXmlPullParser::OnEnd(void* self, const XML_Char* name)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    --p.Depth;
    TToken& token = p.Push(TXmlToken::EndElement);
    p.AddName(token.Name, token.NameCount, name);
}

void TXmlPullParser::OnCharacters(void* self, const XML_Char* s, int count)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    // expat hands text over in pieces (a line, a reference, what one block holds); the piece
    // continues the text so far, whose characters are the newest in the store.
    if (p.Tokens.empty() || !p.Tokens.back().Open) {
        TToken& token = p.Push(TXmlToken::Characters);
        token.Text = qsizetype(p.Store.size());
        token.Open = true;
    }
    const qsizetype at = p.Add(s, count);
    p.Tokens.back().TextCount += p.Since(at);
}

void TXmlPullParser::OnStartCdata(void* self)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    TToken& token = p.Push(TXmlToken::Characters);
    token.Text = qsizetype(p.Store.size());
    token.Cdata = true;
    token.Open = true;
}

void TXmlPullParser::OnEndCdata(void* self) { static_cast<TXmlPullParser*>(self)->CloseText(); }

void TXmlPullParser::OnComment(void* self, const XML_Char* text)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    TToken& token = p.Push(TXmlToken::Comment);
    token.Text = p.Add(text, Length(text));
    token.TextCount = p.Since(token.Text);
}

void TXmlPullParser::OnInstruction(void* self, const XML_Char* target, const XML_Char* data)
{
    auto& p = *static_cast<TXmlPullParser*>(self);
    TToken& token = p.Push(TXmlToken::ProcessingInstruction);
    token.Name = p.Add(target, Length(target));
    token.NameCount = p.Since(token.Name);
    token.Text = p.Add(data, Length(data));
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
    if (Form == TInputForm::Utf32LE || Form == TInputForm::Utf32BE)
        Utf32.emplace(Form == TInputForm::Utf32LE ? QStringConverter::Utf32LE : QStringConverter::Utf32BE);
    // What reaches expat of a UTF-32 file is UTF-16 LE; the file's declaration names UTF-32.
    Parser = XML_ParserCreateNS(Utf32 ? "UTF-16LE" : nullptr, kNameSeparator);
    if (!Parser)
        throw std::bad_alloc();
    XML_SetReturnNSTriplet(Parser, 1);
    XML_SetUserData(Parser, this);
    XML_SetElementHandler(Parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(Parser, OnCharacters);
    XML_SetCdataSectionHandler(Parser, OnStartCdata, OnEndCdata);
    XML_SetCommentHandler(Parser, OnComment);
    XML_SetProcessingInstructionHandler(Parser, OnInstruction);
    XML_SetStartDoctypeDeclHandler(Parser, OnDoctype);
    XML_SetStartNamespaceDeclHandler(Parser, OnNamespace);
    XML_SetUnknownEncodingHandler(Parser, OnUnknownEncoding, nullptr);
    XML_SetParamEntityParsing(Parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

QByteArray TXmlPullParser::ReadBlock(bool& last)
{
    QByteArray block;
    if (!Device) {
        block = Bytes.mid(BytesAt, BlockBytes);
        BytesAt += block.size();
        last = BytesAt >= Bytes.size();
        return block;
    }
    block.resize(BlockBytes);
    const qint64 n = Device->read(block.data(), BlockBytes);
    if (n < 0)
        throw EXmlError(QStringLiteral("cannot be read: %1").arg(Device->errorString()));
    block.resize(n);
    last = n == 0;
    BytesRead += n;
    if (BytesRead > MaxBytes)
        throw TooLarge(MaxBytes);
    return block;
}

// UTF-16 as expat takes it: a surrogate that is not half of a pair (an older writer let them
// through) becomes the mark, as it would in a text typed in.
void TXmlPullParser::Filter(QByteArray& block, bool last)
{
    if (Utf32) {
        const QString text = Utf32->decode(block);
        block = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            for (qsizetype i = 0; i + 1 < block.size(); i += 2)
                std::swap(block[i], block[i + 1]);
    }
    if (Form == TInputForm::Plain)
        return;
    if (!Carry.isEmpty()) {
        block.prepend(Carry);
        Carry.clear();
    }
    // A UTF-32 file arrives here as UTF-16 LE.
    const bool big = Form == TInputForm::Utf16BE;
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
    bool last = false;
    QByteArray block;
    try {
        block = ReadBlock(last);
        if (!Parser)
            Begin(block);
        Filter(block, last);
    } catch (const EXmlError& e) {
        Failure = e;
        Finished = true;
        return;
    }
    const size_t before = Tokens.size() + Store.size();
    const XML_Status status = XML_Parse(Parser, block.constData(), int(block.size()), last ? XML_TRUE : XML_FALSE);
    BlockBytes = Tokens.size() + Store.size() != before ? kBlockBytes : std::min(2 * BlockBytes, kLargestBlockBytes);
    if (status == XML_STATUS_ERROR && !Failure) {
        const XML_Error code = XML_GetErrorCode(Parser);
        const qint64 line = qint64(XML_GetCurrentLineNumber(Parser));
        const qint64 column = qint64(XML_GetCurrentColumnNumber(Parser)) + 1;
        switch (code) {
        case XML_ERROR_NO_ELEMENTS:
        case XML_ERROR_UNCLOSED_TOKEN:
        case XML_ERROR_PARTIAL_CHAR:
        case XML_ERROR_UNCLOSED_CDATA_SECTION:
            Failure = SawRoot ? At(line, column, QStringLiteral("the file ends before the document is complete"))
                              : EXmlError(QStringLiteral("no XML document (no root element)"));
            break;
        default:
            Failure = At(line, column, QString::fromUtf8(reinterpret_cast<const char*>(XML_ErrorString(code))));
        }
    }
    if (status == XML_STATUS_ERROR || last)
        Finished = true;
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

// ---- Parsed elements ---------------------------------------------------------------------------

void TXmlTree::Clear()
{
    Nodes.clear();
    Attributes.clear();
    Text.clear();
    Slots.clear();
    Open.clear();
}

qsizetype TXmlTree::AddChars(QStringView text)
{
    const qsizetype at = qsizetype(Text.size());
    Text.insert(Text.end(), text.utf16(), text.utf16() + text.size());
    return at;
}

int TXmlTree::AddNode(int parent, int& lastChild, TNode node)
{
    const int index = int(Nodes.size());
    Nodes.push_back(node);
    if (lastChild >= 0)
        Nodes[size_t(lastChild)].NextSibling = index;
    else if (parent >= 0)
        Nodes[size_t(parent)].FirstChild = index;
    lastChild = index;
    return index;
}

int TXmlTree::AddStartTag(const TXmlPullParser& p, int parent, int& lastChild)
{
    TNode node;
    node.CharCount = p.Name().size();
    node.Chars = AddChars(p.Name());
    node.Line = p.Line();
    node.Column = p.Column();
    node.FirstAttribute = int(Attributes.size());
    const int count = p.AttributeCount();
    for (int i = 0; i < count; ++i) {
        TAttribute attribute;
        attribute.NameCount = p.AttributeName(i).size();
        attribute.Name = AddChars(p.AttributeName(i));
        attribute.ValueCount = p.AttributeValue(i).size();
        attribute.Value = AddChars(p.AttributeValue(i));
        Attributes.push_back(attribute);
    }
    node.AttributeCount = count;
    node.End = int(Nodes.size()) + 1;
    return AddNode(parent, lastChild, node);
}

void TXmlTree::AddText(const TXmlPullParser& p)
{
    TOpen& open = Open.back();
    // Blanks are kept while they are all the element holds so far; beside anything else they
    // are layout.
    if (!p.IsCdata() && IsBlank(p.Text())) {
        if (open.LastChild >= 0 && open.FirstBlank < 0)
            return;
        if (open.LastChild < 0)
            open.FirstBlank = int(Nodes.size());
    } else {
        DropLeadingBlanks(open);
    }
    TNode node;
    node.IsText = true;
    node.CharCount = p.Text().size();
    node.Chars = AddChars(p.Text());
    node.Line = p.Line();
    node.Column = p.Column();
    node.End = int(Nodes.size()) + 1;
    AddNode(open.Node, open.LastChild, node);
}

// The blank texts an element holds before its first other child: the newest nodes, so they go
// from the end of the storage.
void TXmlTree::DropLeadingBlanks(TOpen& open)
{
    if (open.FirstBlank < 0)
        return;
    Text.resize(size_t(Nodes[size_t(open.FirstBlank)].Chars));
    Nodes.resize(size_t(open.FirstBlank));
    Nodes[size_t(open.Node)].FirstChild = -1;
    open.LastChild = -1;
    open.FirstBlank = -1;
}

TXmlElement TXmlTree::ReadStartTag(const TXmlPullParser& parser)
{
    Clear();
    int lastChild = -1;
    return Element(AddStartTag(parser, -1, lastChild));
}

TXmlElement TXmlTree::ReadElement(TXmlPullParser& p)
{
    Clear();
    int top = -1;
    for (;;) {
        switch (p.Type()) {
        case TXmlToken::StartElement: {
            int index = 0;
            if (Open.empty()) {
                index = AddStartTag(p, -1, top);
            } else {
                DropLeadingBlanks(Open.back());
                index = AddStartTag(p, Open.back().Node, Open.back().LastChild);
            }
            Open.push_back(TOpen{index, -1, -1});
            break;
        }
        case TXmlToken::EndElement: {
            const int index = Open.back().Node;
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
            for (char c : view)
                f(char16_t(uchar(c)));
        } else {
            for (QChar c : view.toString())
                f(c.unicode());
        }
    });
}

size_t NameHash(QAnyStringView name)
{
    size_t h = 14695981039346656037ull;
    ForEachUnit(name, [&](char16_t u) { h = (h ^ u) * 1099511628211ull; });
    return h;
}

// Elements up to this many attributes are searched from end to end.
constexpr int kSearchedAttributes = 8;

// The length of an element's name table: a power of two, at most half of it taken.
size_t SlotCount(int attributes)
{
    size_t size = 16;
    while (size < size_t(2 * attributes))
        size *= 2;
    return size;
}

} // namespace

void TXmlTree::BuildSlots(const TNode& node) const
{
    const size_t size = SlotCount(node.AttributeCount);
    node.SlotsAt = int(Slots.size());
    Slots.resize(Slots.size() + size, -1);
    int* table = Slots.data() + node.SlotsAt;
    for (int i = 0; i < node.AttributeCount; ++i) {
        const TAttribute& a = Attributes[size_t(node.FirstAttribute + i)];
        for (size_t s = NameHash(Chars(a.Name, a.NameCount)) & (size - 1);; s = (s + 1) & (size - 1))
            if (table[s] < 0) {
                table[s] = i;
                break;
            }
    }
}

int TXmlTree::FindAttribute(int index, QAnyStringView name) const
{
    const TNode& node = Nodes[size_t(index)];
    const auto matches = [&](int i) {
        const TAttribute& a = Attributes[size_t(node.FirstAttribute + i)];
        return QAnyStringView::equal(Chars(a.Name, a.NameCount), name);
    };
    if (node.Cursor < node.AttributeCount && matches(node.Cursor))
        return node.Cursor++;
    // The name found last, asked again ("is it there?", then "what is it?").
    if (node.Cursor > 0 && matches(node.Cursor - 1))
        return node.Cursor - 1;
    if (node.AttributeCount <= kSearchedAttributes) {
        for (int i = 0; i < node.AttributeCount; ++i)
            if (matches(i)) {
                node.Cursor = i + 1;
                return i;
            }
        return -1;
    }
    if (node.SlotsAt < 0)
        BuildSlots(node);
    const size_t size = SlotCount(node.AttributeCount);
    const int* table = Slots.data() + node.SlotsAt;
    for (size_t s = NameHash(name) & (size - 1); table[s] >= 0; s = (s + 1) & (size - 1))
        if (matches(table[s])) {
            node.Cursor = table[s] + 1;
            return table[s];
        }
    return -1;
}

bool TXmlElement::isElement() const { return Tree && !Tree->Nodes[size_t(Index)].IsText; }

bool TXmlElement::isText() const { return Tree && Tree->Nodes[size_t(Index)].IsText; }

QStringView TXmlElement::tagName() const
{
    if (!isElement())
        return {};
    const TXmlTree::TNode& n = Tree->Nodes[size_t(Index)];
    return Tree->Chars(n.Chars, n.CharCount);
}

qint64 TXmlElement::lineNumber() const { return Tree ? Tree->Nodes[size_t(Index)].Line : 0; }

qint64 TXmlElement::columnNumber() const { return Tree ? Tree->Nodes[size_t(Index)].Column : 0; }

bool TXmlElement::errorsNameLine() const { return Tree && Tree->ErrorsNameLines; }

int TXmlElement::attributeCount() const { return Tree ? Tree->Nodes[size_t(Index)].AttributeCount : 0; }

QStringView TXmlElement::attributeName(int index) const
{
    const TXmlTree::TAttribute& a = Tree->Attributes[size_t(Tree->Nodes[size_t(Index)].FirstAttribute + index)];
    return Tree->Chars(a.Name, a.NameCount);
}

QStringView TXmlElement::attributeValue(int index) const
{
    const TXmlTree::TAttribute& a = Tree->Attributes[size_t(Tree->Nodes[size_t(Index)].FirstAttribute + index)];
    return Tree->Chars(a.Value, a.ValueCount);
}

std::optional<QStringView> TXmlElement::findAttribute(QAnyStringView name) const
{
    if (!Tree)
        return std::nullopt;
    const int i = Tree->FindAttribute(Index, name);
    if (i < 0)
        return std::nullopt;
    return attributeValue(i);
}

bool TXmlElement::hasAttribute(QAnyStringView name) const { return findAttribute(name).has_value(); }

QString TXmlElement::attribute(QAnyStringView name, const QString& fallback) const
{
    const std::optional<QStringView> value = findAttribute(name);
    return value ? value->toString() : fallback;
}

TXmlElement TXmlElement::firstChild() const
{
    if (!Tree)
        return {};
    const int child = Tree->Nodes[size_t(Index)].FirstChild;
    return child >= 0 ? TXmlElement(Tree, child) : TXmlElement();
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
    if (n.IsText)
        return Tree->Chars(n.Chars, n.CharCount).toString();
    QString text;
    for (int i = Index + 1; i < n.End; ++i) {
        const TXmlTree::TNode& inner = Tree->Nodes[size_t(i)];
        if (inner.IsText)
            text += Tree->Chars(inner.Chars, inner.CharCount);
    }
    return text;
}

TXmlDocument::TXmlDocument(std::unique_ptr<TXmlTree> tree, TXmlElement root)
    : TXmlElement(root), Storage(std::move(tree))
{
}

// ---- Reading whole documents and documents child by child ---------------------------------------

TXmlDocument ParseXml(const QByteArray& bytes)
{
    TXmlPullParser p(bytes);
    auto tree = std::make_unique<TXmlTree>(true);
    TXmlElement root;
    for (TXmlToken t = p.Next(); t != TXmlToken::EndDocument; t = p.Next())
        if (t == TXmlToken::StartElement)
            root = tree->ReadElement(p);
    if (root.isNull())
        throw EXmlError(QStringLiteral("no XML document (no root element)"));
    return TXmlDocument(std::move(tree), root);
}

std::unique_ptr<QFile> OpenXmlFile(const QString& path, qint64 maxBytes)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("cannot be read: %1").arg(file->errorString()));
    if (file->size() > maxBytes)
        throw EXmlError(QStringLiteral("the file is too large (%1 bytes, at most %2)").arg(file->size()).arg(maxBytes));
    return file;
}

QByteArray ReadXmlFileBytes(const QString& path, qint64 maxBytes)
{
    const std::unique_ptr<QFile> file = OpenXmlFile(path, maxBytes);
    // Only what the file holds is read: reserving the limit would cost every small file 128 MiB.
    QByteArray bytes = ReadAtMost(*file, maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw TooLarge(maxBytes);
    return bytes;
}

TXmlChildReader::TXmlChildReader(QByteArray bytes) : Parser(std::make_unique<TXmlPullParser>(std::move(bytes))) {}

// The parser reads the file through the reader's own handle, which lives as long as it does.
TXmlChildReader::TXmlChildReader(std::unique_ptr<QFile> file, qint64 maxBytes)
    : Parser(std::make_unique<TXmlPullParser>(file.get(), maxBytes)), Source(std::move(file))
{
}

TXmlChildReader::~TXmlChildReader() = default;

TXmlElement TXmlChildReader::ReadRoot()
{
    for (TXmlToken t = Parser->Next(); t != TXmlToken::EndDocument; t = Parser->Next())
        if (t == TXmlToken::StartElement)
            return RootTree.ReadStartTag(*Parser);
    throw EXmlError(QStringLiteral("no XML document (no root element)"));
}

TXmlElement TXmlChildReader::NextChild()
{
    if (RootDone)
        return {};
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
    Line = Parser->Line();
    Column = Parser->Column();
    return ChildTree.ReadElement(*Parser);
}

TXmlTokenReader::TXmlTokenReader(std::unique_ptr<QFile> file, qint64 maxBytes)
    : Parser(std::make_unique<TXmlPullParser>(file.get(), maxBytes)), Source(std::move(file))
{
}

TXmlTokenReader::~TXmlTokenReader() = default;

TXmlToken TXmlTokenReader::Next()
{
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
bool TXmlTokenReader::IsWhitespace() const { return Parser->Type() == TXmlToken::Characters && !Parser->IsCdata() && IsBlank(Parser->Text()); }

std::optional<QStringView> TXmlTokenReader::FindAttribute(QAnyStringView name) const
{
    for (int i = 0; i < AttributeCount(); ++i)
        if (QAnyStringView::equal(AttributeName(i), name))
            return AttributeValue(i);
    return std::nullopt;
}

TXmlToken TXmlTokenReader::Type() const { return Parser->Type(); }

void TXmlWriter::writeCurrentToken(const TXmlTokenReader& r)
{
    switch (r.Type()) {
    case TXmlToken::StartElement:
        W.writeStartElement(r.Name().toString());
        for (int i = 0; i < r.AttributeCount(); ++i)
            W.writeAttribute(r.AttributeName(i).toString(), r.AttributeValue(i).toString());
        break;
    case TXmlToken::EndElement:
        W.writeEndElement();
        break;
    case TXmlToken::Characters:
        if (r.IsCdata())
            W.writeCDATA(r.Text().toString());
        else
            W.writeCharacters(r.Text().toString());
        break;
    case TXmlToken::Comment:
        W.writeComment(r.Text().toString());
        break;
    case TXmlToken::ProcessingInstruction:
        W.writeProcessingInstruction(r.Name().toString(), r.Text().toString());
        break;
    case TXmlToken::EndDocument:
        break;
    }
}

QString XmlWhere(const TXmlElement& e)
{
    QString where = QStringLiteral("element \"%1\"").arg(e.tagName());
    if (e.errorsNameLine())
        where += QStringLiteral(" (line %1)").arg(e.lineNumber());
    return where;
}

QStringView XmlRequiredAttributeView(const TXmlElement& e, QAnyStringView name)
{
    const std::optional<QStringView> value = e.findAttribute(name);
    if (!value)
        throw EXmlError(QStringLiteral("%1: attribute \"%2\" is missing").arg(XmlWhere(e), name.toString()));
    return *value;
}

QString XmlRequiredAttribute(const TXmlElement& e, QAnyStringView name)
{
    return XmlRequiredAttributeView(e, name).toString();
}
