#include "platform/Xmlwriter.h"

#include "platform/Diskfile.h"
#include "platform/Xmlreader.h"
#include "platform/Xmlvalues.h"

#include <QSaveFile>

#include <algorithm>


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

// The readers refuse a file past their limit: what they would refuse is not written, and the old
// file stays as it was.
QString TooLargeToRead()
{
    return QStringLiteral("it would be larger than %1 bytes, the largest file the program opens; nothing was written, "
                          "and what the file held before is still there")
        .arg(XmlMaxWrittenBytes());
}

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

void TXmlFileWriter::Refuse(const QString& why)
{
    File->cancelWriting();
    File.reset();
    throw WriteFailure(why);
}

void TXmlFileWriter::WriteOut(const QByteArray& bytes)
{
    QString why;
    if (Written + bytes.size() > XmlMaxWrittenBytes())
        Refuse(TooLargeToRead());
    if (!WriteAllBytes(*File, bytes.constData(), bytes.size(), &why))
        Refuse(why);
    Written += bytes.size();
}

// Every character held is at least two bytes of the file.
bool TXmlFileWriter::PastLimit(qint64 more) const
{
    return Written + 2 * (qint64(Body.size()) + more) > XmlMaxWrittenBytes();
}

void TXmlFileWriter::Room(qint64 more)
{
    if (File && PastLimit(more))
        Refuse(TooLargeToRead());
    Hold(more);
}

// The text held grows by `more` characters; an escaped copy of them is made on the way (the
// stream writer escapes a value whole), and they go into the bytes of the chunk when flushed.
void TXmlFileWriter::Hold(qint64 more)
{
    if (!Reading)
        return;
    const qint64 held = std::max<qint64>(Body.capacity(), Body.size() + more) * 2 + 2 * more
                        + std::max<qint64>(Chunk.capacity(), 2 * (Body.size() + more));
    try {
        Reading->Keep(held);
    } catch (const EXmlError& e) {
        if (!File)
            throw;
        Refuse(e.Message());
    }
}

void TXmlFileWriter::ChargeTo(const TXmlTokenReader* reader)
{
    if (Reading && !reader)
        Reading->Keep(0);
    Reading = reader;
}

void TXmlFileWriter::Flush(qsizetype atLeast)
{
    // The writer's text is the one buffer that grows with the document: held past the limit, it
    // goes out now, where the exact count refuses it, and never grows on until the end.
    if (!File || Body.isEmpty() || (Body.size() < atLeast && !PastLimit(0)))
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

namespace {

// A piece of a long text: what is escaped and held at once.
constexpr qsizetype kPieceChars = 1 << 16;

} // namespace

void TXmlFileWriter::WritePieces(QStringView text, void (*write)(TXmlWriter&, QStringView))
{
    do {
        qsizetype count = std::min(kPieceChars, text.size());
        // A character of two code units goes into one piece.
        if (count < text.size() && text[count - 1].isHighSurrogate())
            --count;
        Hold(count);
        write(W, text.first(count));
        Flush(kPieceChars);
        text = text.sliced(count);
    } while (!text.isEmpty());
}

void TXmlFileWriter::WriteText(QStringView text)
{
    WritePieces(text, WriteXmlText);
}

void TXmlFileWriter::CopyToken(const TXmlTokenReader& r)
{
    // QXmlStreamWriter escapes a text whole, into a copy, and a value cannot be written in
    // pieces: its size is counted first, and one that would pass the limit is never escaped.
    switch (r.Type()) {
    case TXmlToken::StartElement: {
        qint64 chars = 2 + r.Name().size();
        for (int i = 0; i < r.AttributeCount(); ++i)
            chars += 4 + r.AttributeName(i).size() + XmlEscapedChars(r.AttributeValue(i));
        Room(chars);
        break;
    }
    case TXmlToken::Characters:
        if (r.IsCdata())
            WritePieces(r.Text(), [](TXmlWriter& w, QStringView piece) { w.writeCDATA(piece); });
        else
            WriteText(r.Text());
        return;
    case TXmlToken::Comment:
    case TXmlToken::ProcessingInstruction:
        Room(7 + r.Name().size() + r.Text().size());
        break;
    case TXmlToken::EndElement:
    case TXmlToken::EndDocument:
        break;
    }
    W.writeCurrentToken(r);
    Hold(0);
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
        const QByteArray bytes = ToUtf16();
        if (bytes.size() > XmlMaxWrittenBytes())
            throw EXmlError(QStringLiteral("Cannot write \"%1\": %2").arg(path, TooLargeToRead()));
        QString why;
        if (!WriteFileAtomically(path, bytes, &why))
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

qint64 XmlEscapedChars(QStringView text)
{
    qint64 chars = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            chars += 6; // &quot;
            break;
        case u'&':
        case u'\n':
        case u'\r':
            chars += 5; // &amp; &#10; &#13;
            break;
        case u'<':
        case u'>':
        case u'\t':
            chars += 4; // &lt; &gt; &#9;
            break;
        default:
            ++chars;
        }
    }
    return chars;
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
