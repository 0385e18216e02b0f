#pragma once

#include "platform/Xmlreader.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>

#include <array>
#include <limits>
#include <optional>
#include <string_view>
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

// The namespace rules that expat checks when it processes namespaces, checked here on the names as
// the file writes them: expat reads without processing namespaces, since it would build every
// prefixed name with its namespace name in front, and a namespace name of a megabyte would make
// each use of a prefix cost a megabyte. Here a use costs the bytes of its own prefix and name.
// What the bindings in scope hold is charged to the read's budget.
class TXmlNamespaces {
public:
    explicit TXmlNamespaces(TXmlBudget& budget) : Charge(&budget) {}

    // What is wrong with a start tag's names, as expat names it: in the element's name
    // (Attribute -1) or an attribute's (by its number in the file's order), at a byte of the name
    // (At, for a name that is no prefix and local name), or one attribute the same as an earlier
    // one by namespace and local name. XML_ERROR_NO_MEMORY: the bindings passed the budget.
    struct TFault {
        XML_Error Code = XML_ERROR_NONE;
        int Attribute = -1;
        qsizetype At = -1;
        int Earlier = -1;
    };
    // Checks the tag of an element at `depth` (the root's 1) and binds what it declares, in scope
    // until End at that depth. expat's names and values, in the file's order.
    TFault Check(const XML_Char* element, const XML_Char** attributes, int depth);
    // The element at `depth` has ended: its declarations go out of scope.
    void End(int depth);

private:
    static constexpr qint32 kFree = -1;
    static constexpr qint32 kFreed = -2;
    // The prefix "xml", bound in every document.
    static constexpr qint32 kXmlBinding = -3;
    struct TBinding {
        size_t Text = 0; // the prefix and the namespace name in Text, one after the other
        qint32 PrefixSize = 0;
        qint32 UriSize = 0;
        size_t UriHash = 0;
        qint32 Shadowed = -1; // the binding of the same prefix that this one hides
        qint32 Depth = 0;
    };
    // A prefixed attribute's namespace and local name, while a tag's are compared.
    struct TSeen {
        size_t Key = 0;
        qint32 Attribute = -1;
        qint32 Binding = 0;
    };

    std::string_view Prefix(qint32 binding) const;
    std::string_view Uri(qint32 binding) const;
    size_t UriHash(qint32 binding) const;
    // The slot of a prefix in Slots: its binding's, or the free one it would take.
    size_t Slot(std::string_view prefix) const;
    qint32 Find(std::string_view prefix) const;
    bool Bind(std::string_view prefix, std::string_view uri, int depth);
    bool Rehash();
    qint64 Holding(size_t slotCount, size_t seen) const;
    TFault Duplicates(const XML_Char** attributes, int prefixed);

    TXmlCharge Charge;
    std::vector<char> Text;
    std::vector<TBinding> Bindings; // innermost last
    // By prefix, the innermost binding in scope: open-addressed under the process's random seed,
    // a power of two long, kFree or kFreed where no binding is.
    std::vector<qint32> Slots;
    qsizetype UsedSlots = 0; // bound or freed
    std::vector<TSeen> Seen;
};

// expat behind a pull interface: the handlers put what they are handed into a queue of tokens,
// block by block, and Next hands them out one at a time. Character data between two other
// tokens becomes one token, as a reader expects it. Everything the parser holds, expat's own
// memory included, is charged to the read's budget, which the parser's owner keeps alive longer
// than the parser.
class TXmlPullParser {
public:
    // What the queue holds before expat is stopped for the reader to catch up (a few hundred
    // kilobytes of tokens).
    static constexpr size_t kQueuedTokens = 4096;

    TXmlPullParser(QByteArray bytes, TXmlBudget& budget) : Budget(budget), Bytes(std::move(bytes)) {}
    // A file is held to the size limit of its encoding (FileByteLimit).
    TXmlPullParser(QIODevice* device, TXmlBudget& budget) : Budget(budget), Device(device) {}
    ~TXmlPullParser();
    TXmlPullParser(const TXmlPullParser&) = delete;
    TXmlPullParser& operator=(const TXmlPullParser&) = delete;

    // Comments and processing instructions come as tokens only for a reader that copies them:
    // the element readers pass over them, and the parser then keeps nothing of them.
    void KeepNotes(bool keep) { Notes = keep; }
    // While the reader passes over the element whose start tag it returned last: the parser
    // keeps no names, attributes or texts inside it, only the start and end tags, which the
    // reader counts to find its end.
    void PassOverCurrent();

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

    // The read's budget, for what a reader keeps besides the parser's own.
    TXmlBudget& ReadBudget() const { return Budget; }
    // A refusal of the read's budget at the place of the token returned last.
    EXmlError OverBudget() const { return At(Line(), Column(), Budget.Refusal(QString())); }

    // What the tests of the parser's resource rules count: the blocks read, and the most tokens
    // the queue held at once.
    qint64 BlocksRead() const { return Blocks; }
    size_t MostQueued() const { return PeakQueued; }

private:
    // Offsets and counts in the store fit 32 bits, as do lines and columns: a read's budget keeps
    // the store far below 4 Gi units, and a file the readers take has fewer lines and columns.
    // The queue holds thousands of tokens, so each is kept small.
    using TUnits = quint32;
    struct TToken {
        quint32 Line = 0;
        quint32 Column = 0;
        TUnits Name = 0;
        TUnits NameCount = 0;
        TUnits Text = 0;
        TUnits TextCount = 0;
        qint32 FirstAttribute = 0;
        qint32 AttributeCount = 0;
        qint64 Serial = 0; // of a start tag: how many came before it, and 1
        TXmlToken Type = TXmlToken::EndDocument;
        qint8 Depth = 0; // of a start tag: its element's, the root's 1
        bool Cdata = false;
        bool Open = false; // character data that the next handler call may still continue
    };
    struct TAttribute {
        TUnits Name = 0;
        TUnits NameCount = 0;
        TUnits Value = 0;
        TUnits ValueCount = 0;
    };

    static EXmlError At(qint64 line, qint64 column, const QString& what) { return XmlErrorAt(line, column, what); }
    // expat's place: of the current event, or of the error it stopped at.
    qint64 ExpatLine() const { return qint64(XML_GetCurrentLineNumber(Parser)); }
    qint64 ExpatColumn() const { return qint64(XML_GetCurrentColumnNumber(Parser)) + 1; }
    // What expat refused, at the place of the fault and with its name: expat points at a start tag
    // for a fault inside it that only the whole tag shows (a reference in an attribute value); the
    // fault is found from there in its input.
    EXmlError Refusal(XML_Error code) const;
    // A fault of the names of the start tag a handler has been handed, at its place in the input.
    EXmlError NamespaceRefusal(const TXmlNamespaces::TFault& fault, const XML_Char* element, const XML_Char** attributes) const;
    const TToken& Current() const { return Head < Tokens.size() ? Tokens[Head] : End; }
    QStringView Chars(TUnits at, TUnits count) const { return QStringView(Store.data() + at, qsizetype(count)); }
    TUnits Add(const XML_Char* s, qsizetype count);
    // The units added since `at`.
    TUnits Since(TUnits at) const { return TUnits(Store.size()) - at; }
    // Room in the queue for a handler's tokens, attributes and units (a UTF-8 byte is a unit at
    // the most), within the budget; false, with the parser stopped and the refusal kept, when it
    // does not fit, and then the handler adds nothing.
    bool Room(size_t tokens, size_t attributes, size_t units);
    TToken& Push(TXmlToken type);
    void CloseText()
    {
        if (!Tokens.empty())
            Tokens.back().Open = false;
    }
    // A name's bytes, and whether it takes part in namespaces (has a colon, or is "xmlns").
    struct TName {
        qint32 Size = 0;
        bool Namespaced = false;
    };
    static TName Measured(const XML_Char* name);
    // Counts a name of an element or attribute the first time it comes; false, with the parser
    // stopped and the refusal kept, past XmlMaxNames or the budget.
    bool CountName(const XML_Char* name, const TName& measured);
    // An attribute's name: expat hands the same copy of it for every use, kept for the whole read,
    // so a name is measured and counted the first time its copy comes and known by the copy after.
    bool AttributeName(const XML_Char* name, TName& measured);
    // The table of the names counted has grown past half full: both rooms are charged while it
    // moves.
    bool GrowNames();
    // Inside an element passed over (its end tag included): nothing of it is kept.
    bool Passing() const { return PassDepth <= Depth && OpenSerials[size_t(PassDepth)] == PassSerial; }
    // Stops the parser for good with a failure of ours at the place of the current event.
    void Abort(const QString& what);
    void Abort(const EXmlError& failure);
    // Decides from the head of the input (its byte order mark or first bytes, and the encoding its
    // XML declaration names) what expat is handed, and makes the parser for it.
    void Begin(const QByteArray& head);
    void Feed();
    void CountUnits(const QByteArray& head, QStringDecoder counter);
    // The next block of the input, after `carry` (bytes held back from the block before).
    QByteArray ReadBlock(bool& last, const QByteArray& carry = QByteArray());
    // The block as expat takes it, decoded where it must be; the block's own bytes go when it is
    // decoded.
    void Filter(QByteArray& block, bool last);
    void Decode(QByteArray& block, bool last);

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes);
    static void OnEnd(void* self, const XML_Char* name);
    static void OnCharacters(void* self, const XML_Char* s, int count);
    static void OnStartCdata(void* self);
    static void OnEndCdata(void* self);
    static void OnComment(void* self, const XML_Char* text);
    static void OnInstruction(void* self, const XML_Char* target, const XML_Char* data);
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int);

    TXmlBudget& Budget;
    QByteArray Bytes;
    qsizetype BytesAt = 0;
    QIODevice* Device = nullptr;
    qint64 MaxBytes = std::numeric_limits<qint64>::max();
    qint64 BytesRead = 0;
    qint64 UnitsRead = 0; // of what a decoder made of the bytes
    qsizetype BlockBytes = 64 * 1024;
    qint64 Blocks = 0;
    qint64 Events = 0;     // handler calls, kept or not: what shows expat going on
    bool LastFed = false;  // the last block has gone to expat
    bool Suspended = false; // expat stopped with the rest of a block unparsed: the queue was full
    bool SuspendAsked = false;
    bool Notes = true;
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
    TXmlCharge BlockCharge{&Budget}; // the block expat is handed, while it is
    bool Finished = false;
    std::optional<EXmlError> Failure; // raised once the tokens before it are handed out
    int Depth = 0;
    // The element passed over: its depth and the number of its start tag, counted from the first.
    // Each open element's number stands at its depth: an element is passed over while the number
    // at its depth is still its own.
    int PassDepth = 0;
    qint64 PassSerial = -1;
    qint64 Serials = 0;
    std::array<qint64, XmlMaxDepth + 2> OpenSerials{};
    bool SawRoot = false;
    TXmlNamespaces Namespaces{Budget};

    std::vector<TToken> Tokens;
    size_t Head = 0;
    bool Started = false;
    std::vector<TAttribute> Attributes;
    std::vector<char16_t> Store;
    TXmlCharge QueueCharge{&Budget}; // Tokens, Attributes and Store
    // The names counted so far, as a table of their hashes (0 where free, a power of two long).
    std::vector<quint64> Names;
    qsizetype NameCount = 0;
    // expat's copies of attribute names met so far, by address (null where free, a power of two
    // long), at most one for each name counted.
    struct TCopy {
        const XML_Char* Copy = nullptr;
        TName Name;
    };
    std::vector<TCopy> Copies;
    qsizetype CopyCount = 0;
    TXmlCharge NamesCharge{&Budget}; // Names and Copies
    size_t PeakQueued = 0;
    TToken End;
};

// Text that is only blanks (layout between elements).
bool IsBlank(QStringView text);
EXmlError TooLarge(qint64 maxBytes);

// How the bytes arrive, told by the first four.
TInputForm InputFormOf(const QByteArray& head);
// The largest file of that form the readers take (XmlLimits).
qint64 FileByteLimit(TInputForm form);
