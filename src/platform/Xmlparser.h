#pragma once

#include "platform/Xmlreader.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringDecoder>

#include <limits>
#include <optional>
#include <vector>

#include <expat.h>

// The pull parser behind every reader of platform/Xmlreader.h; not for use outside the XML layer.

// How the bytes arrive, told by the first four: expat reads UTF-8, UTF-16 and single-byte
// encodings itself; UTF-16 is checked for lone surrogates on the way in, and UTF-32, which
// expat does not know, reaches it as UTF-16.
enum class TInputForm { Plain, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// expat behind a pull interface: the handlers put what they are handed into a queue of tokens,
// block by block, and Next hands them out one at a time. Character data between two other
// tokens becomes one token, as a reader expects it.
class TXmlPullParser {
public:
    explicit TXmlPullParser(QByteArray bytes) : Bytes(std::move(bytes)) {}
    // A file is held to the size limit of its encoding (FileByteLimit).
    explicit TXmlPullParser(QIODevice* device) : Device(device) {}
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
    qsizetype Add(const XML_Char* s, qsizetype count);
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
    qint64 MaxBytes = std::numeric_limits<qint64>::max();
    qint64 BytesRead = 0;
    qsizetype BlockBytes = 64 * 1024;
    bool LastFed = false;  // the last block has gone to expat
    bool Suspended = false; // expat stopped with the rest of a block unparsed: the queue was full
    bool SuspendAsked = false;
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

// Text that is only blanks (layout between elements).
bool IsBlank(QStringView text);
EXmlError TooLarge(qint64 maxBytes);
// How the bytes arrive, told by the first four.
TInputForm InputFormOf(const QByteArray& head);
// The largest file of that form the readers take (XmlLimits).
qint64 FileByteLimit(TInputForm form);
