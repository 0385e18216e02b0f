#include "io/Rowtexts.h"

#include "platform/Modelbudget.h"

#include <map>
#include <utility>

QString TRowTexts::Text(int row) const
{
    if (row < 0 || row >= Rows)
        return QString();
    const auto held = Held.constFind(row);
    return held != Held.cend() ? *held : Default(row);
}

void TRowTexts::SetText(int row, const QString& text)
{
    if (row < 0 || row >= Rows)
        return;
    // A default is made again when it is read: keeping it would hold a text per row for nothing.
    if (text == Default(row)) {
        if (Held.contains(row))
            Held.remove(row);
        return;
    }
    Held.insert(row, text);
}

qint64 TRowTexts::HeapBytes() const
{
    if (Held.isEmpty())
        return 0;
    // The shared map block (reference count and tree header), then a tree node per row: its
    // colour word, three links and the row's number and text.
    constexpr qint64 MapBlock = 16 + qint64(sizeof(std::map<int, QString>));
    constexpr qint64 Node = 4 * qint64(sizeof(void*)) + qint64(sizeof(std::pair<const int, QString>));
    qint64 bytes = HeapBlock(MapBlock) + qint64(Held.size()) * HeapBlock(Node);
    for (const QString& text : Held)
        bytes += ::HeapBytes(text);
    return bytes;
}

bool operator==(const TRowTexts& a, const TRowTexts& b)
{
    if (a.Rows != b.Rows)
        return false;
    if (a.Default == b.Default)
        return a.Held == b.Held;
    for (int row = 0; row < a.Rows; ++row)
        if (a.Text(row) != b.Text(row))
            return false;
    return true;
}
