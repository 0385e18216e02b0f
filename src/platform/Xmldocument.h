#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

#include "platform/Exception.h"
#include <utility>
#include <vector>

// A small XML document of our own for the project file and the meter library. The files keep
// their attributes in a fixed order, which QDomDocument does not (it hashes them), so elements
// hold their attributes in insertion order; reading goes through QXmlStreamReader, which resolves
// no external entities, and a document type declaration is refused outright.

// Raised for malformed documents and for attributes that are missing, not numeric or out of
// range. The text says what is wrong and where ("line 3: ...").
class EXmlError : public Exception {
public:
    explicit EXmlError(const QString& text) : Exception(text) {}
};

class TXmlElement {
public:
    explicit TXmlElement(QString name, int line = 0);
    TXmlElement(const TXmlElement&) = delete;
    TXmlElement& operator=(const TXmlElement&) = delete;

    const QString& Name() const { return Name_; }
    int Line() const { return Line_; } // source line of a parsed element, 0 for a built one

    // Attributes, in the order they were first set; setting an existing one replaces its value.
    void SetAttribute(const QString& name, const QString& value);
    void SetAttribute(const QString& name, const char* value) { SetAttribute(name, QString::fromUtf8(value)); }
    void SetAttribute(const QString& name, qint64 value); // decimal
    void SetAttribute(const QString& name, int value) { SetAttribute(name, qint64(value)); }
    void SetAttribute(const QString& name, unsigned value) { SetAttribute(name, qint64(value)); }
    bool HasAttribute(const QString& name) const;
    const std::vector<std::pair<QString, QString>>& Attributes() const { return Attributes_; }

    // Text attribute: the value, "" when missing.
    QString Attribute(const QString& name) const;
    // Text attribute that must be present (EXmlError otherwise).
    QString RequiredAttribute(const QString& name) const;
    // Decimal integer attribute that must be present, numeric and within [min, max].
    qint64 IntAttribute(const QString& name, qint64 min, qint64 max) const;
    // The same, but a missing attribute gives the default.
    qint64 IntAttributeOr(const QString& name, qint64 fallback, qint64 min, qint64 max) const;
    // Missing, non-numeric or out-of-range values all give the default.
    qint64 IntAttributeLenient(const QString& name, qint64 fallback, qint64 min, qint64 max) const;

    // Child elements in document order; the element owns them.
    TXmlElement& AppendChild(const QString& name);
    const std::vector<std::unique_ptr<TXmlElement>>& Children() const { return Children_; }

    // Character data directly inside the element (whitespace-only text is dropped).
    const QString& Text() const { return Text_; }
    void SetText(const QString& text) { Text_ = text; }

    // Appends a parsed child (used by the reader).
    TXmlElement& AdoptChild(std::unique_ptr<TXmlElement> child);

    // "element "meter" (line 12)" for error texts.
    QString Where() const;

private:
    QString Name_;
    int Line_;
    std::vector<std::pair<QString, QString>> Attributes_;
    std::vector<std::unique_ptr<TXmlElement>> Children_;
    QString Text_;
};

class TXmlDocument {
public:
    TXmlDocument() = default;
    TXmlDocument(TXmlDocument&&) = default;
    TXmlDocument& operator=(TXmlDocument&&) = default;

    QString Comment;                   // one comment before the root element; empty for none
    std::unique_ptr<TXmlElement> Root; // null until set

    TXmlElement& SetRoot(const QString& name);

    // UTF-16 LE with BOM: the declaration <?xml version="1.0" encoding="UTF-16"?>, the comment,
    // then the root element indented by two blanks per level; CRLF line ends.
    QByteArray ToUtf16() const;

    // Writes ToUtf16() through a temporary file that replaces the target only when complete.
    // Raises EXmlError naming the file when it cannot be written.
    void SaveToFile(const QString& path) const;

    // Parses a whole document (any encoding QXmlStreamReader detects). Raises EXmlError.
    static TXmlDocument Parse(const QByteArray& bytes);

    // Reads and parses a file of at most maxBytes bytes. Raises EXmlError (without the file
    // name: callers add it).
    static TXmlDocument LoadFromFile(const QString& path, qint64 maxBytes = DefaultMaxBytes);

    static constexpr qint64 DefaultMaxBytes = 128 * 1024 * 1024;
    static constexpr int MaxDepth = 64;
};
