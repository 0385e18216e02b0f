#pragma once

// Texts that a person reads in a message or a log: names quoted at a length that can be read, and
// lists of problems that stay short however many problems a file holds.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

// The longest name a message quotes whole; a longer one is cut there and ends with "…".
inline constexpr qsizetype QuotedNameMaxChars = 60;

// The name in double quotes, cut to QuotedNameMaxChars: a file may hold a name of megabytes, and
// every message that quotes it would hold it again.
QString QuotedName(QStringView name);

// What the line that counts the problems past the bound says of them: "… and 19,900 more meters
// skipped" from {"meter skipped", "meters skipped"}.
struct TProblemKind {
    const char* One;
    const char* Many;
};
inline constexpr TProblemKind OtherProblems{"problem", "problems"};

// Problem lines for a person to read: the first MaxLines in full, then one line per kind that
// counts the rest, so that a file of a million bad parts costs a hundred lines, not a million.
// Read like a QStringList (the counting lines last); it grows only through Add and Append.
class TProblemList : private QStringList {
public:
    static constexpr int MaxLines = 100;

    // A problem of the kind; `line` makes its text, and is only called while lines are still
    // kept in full.
    void Add(const TProblemKind& kind, const std::function<QString()>& line);
    // The problems of another list, as if each had been added here.
    void Append(const TProblemList& other);

    // The counting lines are made when the list is read, not for every problem counted.
    const QStringList& Lines() const { return Counted(); }
    // What the lines take in memory (a counting line taken as kCountingBytes).
    qint64 Bytes() const { return qint64(capacity()) * qint64(sizeof(QString)) + LineBytes; }
    const QString& at(qsizetype i) const { return Counted().at(i); }
    QStringList::const_iterator begin() const { return Counted().begin(); }
    QStringList::const_iterator end() const { return Counted().end(); }
    QStringList::const_iterator cbegin() const { return Counted().cbegin(); }
    QStringList::const_iterator cend() const { return Counted().cend(); }
    bool contains(const QString& line) const { return Counted().contains(line); }
    bool isEmpty() const { return QStringList::isEmpty(); }
    QString join(QChar separator) const { return Counted().join(separator); }
    QString join(const QString& separator) const { return Counted().join(separator); }
    qsizetype size() const { return QStringList::size(); }
    QString value(qsizetype i) const { return Counted().value(i); }
    const QString& operator[](qsizetype i) const { return at(i); }

private:
    struct TMore {
        const TProblemKind* Kind;
        qint64 Count;
    };
    void AddMore(const TProblemKind& kind, qint64 count);
    const QStringList& Counted() const;
    static constexpr qint64 kCountingBytes = 128;

    std::vector<const TProblemKind*> FullKinds; // of the lines kept in full
    std::vector<TMore> More;                    // the counted ones, each with its line after the full ones
    qint64 LineBytes = 0;                       // the lines' characters
    mutable bool Recount = false;               // a counting line is behind its count
};
