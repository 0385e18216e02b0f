/*
 * Shortens long names for quoting and keeps a problem list with a counted tail. Add stores full
 * lines up to the bound, AddMore then raises a count per kind, and Counted writes the counting
 * texts on reading.
 */
#include "platform/Messagetext.h"

#include <QLocale>

#include <algorithm>

QString QuotedName(QStringView name)
{
    if (name.size() <= QuotedNameMaxChars)
        return u'"' + name.toString() + u'"';
    qsizetype cut = QuotedNameMaxChars;
    // A character of two code units stays whole or goes whole.
    if (name[cut - 1].isHighSurrogate())
        --cut;
    return u'"' + name.first(cut).toString() + QStringLiteral("…\"");
}

void TProblemList::Add(const TProblemKind& kind, const std::function<QString()>& line)
{
    // Once a counting line exists, no full line may follow: Counted expects the line of More[i] at
    // FullKinds.size() + i.
    if (size() < MaxLines && More.empty()) {
        append(line());
        LineBytes += 2 * qint64(back().capacity());
        FullKinds.push_back(&kind);
        return;
    }
    AddMore(kind, 1);
}

void TProblemList::AddMore(const TProblemKind& kind, qint64 count)
{
    // Kinds are compared by address, so equal texts in two objects get two lines, and a kind must
    // outlive the list.
    auto it = std::find_if(More.begin(), More.end(), [&](const TMore& m) { return m.Kind == &kind; });
    if (it == More.end()) {
        it = More.insert(More.end(), TMore{&kind, 0});
        // An empty placeholder, filled by Counted.
        append(QString());
        LineBytes += kCountingBytes;
    }
    it->Count += count;
    Recount = true;
}

const QStringList& TProblemList::Counted() const
{
    if (Recount) {
        auto& lines = const_cast<TProblemList&>(*this);
        for (size_t i = 0; i < More.size(); ++i)
            lines.QStringList::operator[](qsizetype(FullKinds.size() + i)) =
                QStringLiteral("… and %1 more %2")
                    .arg(QLocale().toString(More[i].Count), QString::fromUtf8(More[i].Count == 1 ? More[i].Kind->One : More[i].Kind->Many));
        Recount = false;
    }
    return *this;
}

void TProblemList::Append(const TProblemList& other)
{
    for (size_t i = 0; i < other.FullKinds.size(); ++i)
        Add(*other.FullKinds[i], [&] { return other.at(qsizetype(i)); });
    for (const TMore& more : other.More)
        AddMore(*more.Kind, more.Count);
}
