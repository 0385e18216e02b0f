#pragma once

#include "platform/Xmlreader.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>

#include <limits>
#include <optional>
#include <vector>

#include <expat.h>

// The pull parser behind every reader of platform/Xmlreader.h; not for use outside the XML layer.

// How the bytes arrive, told by the first four: UTF-16 and UTF-32 by their byte order mark or the
// first "<", everything else (UTF-8 and the encodings an XML declaration names) plain.
enum class TInputForm { Plain, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// What expat is handed: the file as it stands (UTF-8, or an encoding expat knows by the name the
// declaration gives), or UTF-16. UTF-16 is checked for lone surrogates on the way in; UTF-32 and
// every encoding that a declaration names and expat does not know reach it as UTF-16 LE, decoded
// as Qt's reader decoded them, save that bytes the encoding does not have are refused where Qt's
// reader put U+FFFD in their place.
enum class TExpatInput { Utf8, Latin1, Utf16LE, Utf16BE };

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
    // expat's place: of the current event, or of the error it stopped at.
    qint64 ExpatLine() const { return qint64(XML_GetCurrentLineNumber(Parser)); }
    qint64 ExpatColumn() const { return qint64(XML_GetCurrentColumnNumber(Parser)) + 1; }
    // What expat refused, at the place of the fault and with its name: expat points at a start tag
    // for a fault inside it that only the whole tag shows (a reference in an attribute value, a
    // prefix, two names of one namespace); the fault is found from there in its input.
    EXmlError Refusal(XML_Error code) const;
    // The namespaces bound where expat stopped, by prefix.
    QHash<QString, QString> Scope() const;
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
    // Decides from the head of the input (its byte order mark or first bytes, and the encoding its
    // XML declaration names) what expat is handed, and makes the parser for it.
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
    static void OnNamespaceEnd(void* self, const XML_Char* prefix);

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
    TExpatInput Input = TExpatInput::Utf8;
    // The byte order mark's bytes, which expat is not handed: it would count a column for them.
    qsizetype Mark = 0;
    // UTF-32, or the encoding a declaration names where expat does not know it, decoded to UTF-16.
    std::optional<QStringDecoder> Decoder;
    QString DecoderName;
    bool Utf32 = false;
    qint64 DecodedBytes = 0;
    QByteArray Carry; // UTF-16 bytes held back for the next block: half a unit or a high surrogate
    bool Finished = false;
    std::optional<EXmlError> Failure; // raised once the tokens before it are handed out
    int Depth = 0;
    bool SawRoot = false;
    int DeclaredFrom = -1; // the first namespace declaration of the coming start tag
    // The namespaces in scope, innermost last: prefix and namespace, each ended by a zero byte, one
    // binding after the other (as compact as the declarations in the file), and where each begins.
    QByteArray Bindings;
    std::vector<qsizetype> BindingStarts;
    int Unstarted = 0; // bindings of a start tag whose element has not begun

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
