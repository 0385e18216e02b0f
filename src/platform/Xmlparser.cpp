#include "platform/Xmlparser.h"

#include "platform/Xmlvalues.h"

#include <QStringDecoder>

#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace {

constexpr qsizetype kBlockBytes = 64 * 1024;
// expat parses a token that a block leaves unfinished again from its start with the next block:
// while a block brings no token out (one start tag of a very large element), the next one is
// twice as large, so a token is read a few times in all and not once per block it spans.
constexpr qsizetype kLargestBlockBytes = 64 * 1024 * 1024;
// What the queue holds before expat is stopped for the reader to catch up (a few hundred
// kilobytes of tokens).
constexpr size_t kQueuedTokens = 4096;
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

EXmlError TooLarge(qint64 maxBytes)
{
    return EXmlError(QStringLiteral("the file is too large (more than %1 bytes)").arg(maxBytes));
}

qsizetype TXmlPullParser::Add(const XML_Char* s, qsizetype count)
{
    const qsizetype at = qsizetype(Store.size());
    AppendUtf16(s, count, Store);
    return at;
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
    if (Device)
        MaxBytes = FileByteLimit(Form);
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
    const size_t before = Tokens.size() + Store.size();
    XML_Status status = XML_STATUS_OK;
    SuspendAsked = false;
    if (Suspended) {
        status = XML_ResumeParser(Parser);
    } else {
        QByteArray block;
        try {
            block = ReadBlock(LastFed);
            if (!Parser)
                Begin(block);
            if (BytesRead > MaxBytes)
                throw TooLarge(MaxBytes);
            Filter(block, LastFed);
        } catch (const EXmlError& e) {
            Failure = e;
            Finished = true;
            return;
        }
        status = XML_Parse(Parser, block.constData(), int(block.size()), LastFed ? XML_TRUE : XML_FALSE);
    }
    Suspended = status == XML_STATUS_SUSPENDED;
    if (!Suspended)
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
    if (status == XML_STATUS_ERROR || (LastFed && !Suspended))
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

