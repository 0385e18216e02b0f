#include "platform/Xmldocument.h"

#include "platform/Diskfile.h"
#include "platform/Xmlvalues.h"

#include <QFile>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <vector>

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

namespace {

// What no reader accepts: a document type declaration (its entities would be expanded) and
// entity references it could not resolve.
void CheckToken(const QXmlStreamReader& r, const std::function<EXmlError(const QString&)>& fail)
{
    if (r.tokenType() == QXmlStreamReader::DTD)
        throw fail(QStringLiteral("document type declarations are not accepted"));
    if (r.tokenType() == QXmlStreamReader::EntityReference)
        throw fail(QStringLiteral("undeclared entity \"%1\"").arg(r.name().toString()));
}

} // namespace

// ---- Parsed elements ---------------------------------------------------------------------------

namespace {

EXmlError ReadFailure(const QXmlStreamReader& r, const std::function<EXmlError(const QString&)>& fail)
{
    return r.error() == QXmlStreamReader::PrematureEndOfDocumentError
               ? fail(QStringLiteral("the file ends before the document is complete"))
               : fail(r.errorString());
}

} // namespace

void TXmlTree::Clear()
{
    Nodes.clear();
    Attributes.clear();
    Text.clear();
    Open.clear();
}

qsizetype TXmlTree::AddChars(QStringView text)
{
    const qsizetype at = qsizetype(Text.size());
    Text.insert(Text.end(), text.utf16(), text.utf16() + text.size());
    // The reader lets a lone surrogate through from a UTF-16 file (one that an older writer or a
    // broken export left there): it enters the program as the mark, as text from any file does.
    ReplaceNonXmlCharacters(std::span<char16_t>(Text.data() + at, size_t(text.size())));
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

int TXmlTree::AddStartTag(const QXmlStreamReader& r, int parent, int& lastChild)
{
    TNode node;
    node.Chars = AddChars(r.name());
    node.CharCount = r.name().size();
    node.Line = r.lineNumber();
    node.Column = r.columnNumber();
    node.FirstAttribute = int(Attributes.size());
    const QXmlStreamAttributes attributes = r.attributes();
    for (const QXmlStreamAttribute& a : attributes) {
        TAttribute attribute;
        attribute.NameCount = a.qualifiedName().size();
        attribute.Name = AddChars(a.qualifiedName());
        attribute.ValueCount = a.value().size();
        attribute.Value = AddChars(a.value());
        Attributes.push_back(attribute);
    }
    node.AttributeCount = int(Attributes.size()) - node.FirstAttribute;
    node.End = int(Nodes.size()) + 1;
    return AddNode(parent, lastChild, node);
}

void TXmlTree::AddText(const QXmlStreamReader& r)
{
    TOpen& open = Open.back();
    // Blanks are kept while they are all the element holds so far; beside anything else they
    // are layout.
    if (r.isWhitespace()) {
        if (open.LastChild >= 0 && open.FirstBlank < 0)
            return;
        if (open.LastChild < 0)
            open.FirstBlank = int(Nodes.size());
    } else {
        DropLeadingBlanks(open);
    }
    TNode node;
    node.IsText = true;
    node.CharCount = r.text().size();
    node.Chars = AddChars(r.text());
    node.Line = r.lineNumber();
    node.Column = r.columnNumber();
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

TXmlElement TXmlTree::ReadStartTag(const QXmlStreamReader& reader)
{
    Clear();
    int lastChild = -1;
    return Element(AddStartTag(reader, -1, lastChild));
}

TXmlElement TXmlTree::ReadElement(QXmlStreamReader& r, int depth, const std::function<EXmlError(const QString&)>& fail)
{
    Clear();
    int top = -1;
    for (;;) {
        if (r.isStartElement()) {
            if (depth + int(Open.size()) + 1 > XmlMaxDepth)
                throw fail(QStringLiteral("elements nested deeper than %1 levels").arg(XmlMaxDepth));
            int index = 0;
            if (Open.empty()) {
                index = AddStartTag(r, -1, top);
            } else {
                DropLeadingBlanks(Open.back());
                index = AddStartTag(r, Open.back().Node, Open.back().LastChild);
            }
            Open.push_back(TOpen{index, -1, -1});
        } else if (r.isEndElement()) {
            const int index = Open.back().Node;
            Nodes[size_t(index)].End = int(Nodes.size());
            Open.pop_back();
            if (Open.empty())
                return Element(index);
        } else if (r.isCharacters()) {
            AddText(r);
        }
        r.readNext();
        if (r.hasError())
            throw ReadFailure(r, fail);
        CheckToken(r, fail);
    }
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
    const int count = attributeCount();
    for (int i = 0; i < count; ++i)
        if (QAnyStringView::equal(attributeName(i), name))
            return attributeValue(i);
    return std::nullopt;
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
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&source);
    const std::function<EXmlError(const QString&)> fail = [&](const QString& what) {
        return EXmlError(QStringLiteral("line %1, column %2: %3").arg(r.lineNumber()).arg(r.columnNumber()).arg(what));
    };
    auto tree = std::make_unique<TXmlTree>(true);
    TXmlElement root;
    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError())
            break;
        CheckToken(r, fail);
        if (r.isStartElement())
            root = tree->ReadElement(r, 0, fail);
    }
    if (r.hasError()) {
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            throw fail(!root.isNull() ? QStringLiteral("the file ends before the document is complete")
                                      : QStringLiteral("no XML document (no root element)"));
        throw fail(r.errorString());
    }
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

namespace {

EXmlError TooLarge(qint64 maxBytes)
{
    return EXmlError(QStringLiteral("the file is too large (more than %1 bytes)").arg(maxBytes));
}

} // namespace

QByteArray ReadXmlFileBytes(const QString& path, qint64 maxBytes)
{
    const std::unique_ptr<QFile> file = OpenXmlFile(path, maxBytes);
    // Only what the file holds is read: reserving the limit would cost every small file 128 MiB.
    QByteArray bytes = ReadAtMost(*file, maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw TooLarge(maxBytes);
    return bytes;
}

TXmlChildReader::TXmlChildReader(QByteArray bytes)
    : Bytes(std::move(bytes)), Source(std::make_unique<QBuffer>(&Bytes))
{
    Source->open(QIODevice::ReadOnly);
    Reader = std::make_unique<QXmlStreamReader>(Source.get());
}

TXmlChildReader::TXmlChildReader(std::unique_ptr<QFile> file, qint64 maxBytes)
    : Source(std::move(file)), MaxBytes(maxBytes), Reader(std::make_unique<QXmlStreamReader>(Source.get()))
{
}

EXmlError TXmlChildReader::Fail(const QString& what) const
{
    return EXmlError(QStringLiteral("line %1, column %2: %3").arg(Reader->lineNumber()).arg(Reader->columnNumber()).arg(what));
}

TXmlElement TXmlChildReader::ReadRoot()
{
    QXmlStreamReader& r = *Reader;
    const auto fail = [this](const QString& what) { return Fail(what); };
    while (!r.atEnd()) {
        r.readNext();
        CheckToken(r, fail);
        if (r.isStartElement())
            return RootTree.ReadStartTag(r);
    }
    if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        throw Fail(r.errorString());
    throw EXmlError(QStringLiteral("no XML document (no root element)"));
}

TXmlElement TXmlChildReader::NextChild()
{
    if (RootDone)
        return {};
    QXmlStreamReader& r = *Reader;
    const std::function<EXmlError(const QString&)> fail = [this](const QString& what) { return Fail(what); };
    // Up to the next child's start tag, or the root's end tag.
    do {
        r.readNext();
        if (r.hasError())
            throw ReadFailure(r, fail);
        CheckToken(r, fail);
        if (r.isEndElement()) {
            RootDone = true;
            FinishDocument();
            return {};
        }
    } while (!r.isStartElement());
    Line = r.lineNumber();
    Column = r.columnNumber();
    const TXmlElement child = ChildTree.ReadElement(r, 1, fail);
    if (Source->pos() > MaxBytes)
        throw TooLarge(MaxBytes);
    return child;
}

void TXmlChildReader::FinishDocument()
{
    QXmlStreamReader& r = *Reader;
    const auto fail = [this](const QString& what) { return Fail(what); };
    while (!r.atEnd()) {
        r.readNext();
        CheckToken(r, fail);
    }
    if (r.hasError())
        throw Fail(r.errorString());
}

TXmlTokenReader::TXmlTokenReader(std::unique_ptr<QFile> file, qint64 maxBytes)
    : Source(std::move(file)), MaxBytes(maxBytes), R(std::make_unique<QXmlStreamReader>(Source.get()))
{
}

EXmlError TXmlTokenReader::Fail(const QString& what) const
{
    return EXmlError(QStringLiteral("line %1, column %2: %3").arg(R->lineNumber()).arg(R->columnNumber()).arg(what));
}

QXmlStreamReader::TokenType TXmlTokenReader::Next()
{
    QXmlStreamReader& r = *R;
    if (r.isEndElement())
        --OpenElements;
    const QXmlStreamReader::TokenType token = r.readNext();
    // The failure's text is made only on the way out: this runs once per token of a large file.
    if (r.hasError() || token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
        const std::function<EXmlError(const QString&)> fail = [this](const QString& what) { return Fail(what); };
        if (r.hasError())
            throw ReadFailure(r, fail);
        CheckToken(r, fail);
    }
    if (token == QXmlStreamReader::StartElement && ++OpenElements > XmlMaxDepth)
        throw Fail(QStringLiteral("elements nested deeper than %1 levels").arg(XmlMaxDepth));
    if (Source->pos() > MaxBytes)
        throw TooLarge(MaxBytes);
    return token;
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
