#pragma once

#include "platform/Modelbudget.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A gateway's mapping table of N rows, used as an array of N rows by its callers, that holds only
// the rows written. A gateway offers 100 to 150 entries and most use a few, while a project holds
// hundreds of gateways: full arrays took ten to seventeen kilobytes for each gateway whatever its
// file held. A row never written reads as the shared row of defaults (what the array held
// there); writing row i makes that row and the slots up to it. Each row is a block of its own,
// so a reference to a row stays valid while other rows are made.
template <class T, size_t N> class TRowTable {
public:
    TRowTable() = default;
    TRowTable(const TRowTable&) = delete;
    TRowTable& operator=(const TRowTable&) = delete;

    static constexpr size_t size() { return N; }

    const T& operator[](size_t i) const
    {
        Q_ASSERT(i < N);
        return i < Slots.size() && Slots[i] ? *Slots[i] : Defaults();
    }
    // The row to write: made with the defaults on first use.
    T& operator[](size_t i)
    {
        Q_ASSERT(i < N);
        if (i >= Slots.size())
            Grow(i + 1);
        if (!Slots[i])
            Slots[i] = std::make_unique<T>();
        return *Slots[i];
    }

    // Whether row i was made.
    bool Holds(size_t i) const { return i < Slots.size() && Slots[i]; }
    // Row `to` becomes what row `from` reads; a row that then reads the defaults gives back its
    // block.
    void CopyRow(size_t to, size_t from)
    {
        if (to == from)
            return;
        if (Holds(from))
            (*this)[to] = *Slots[from];
        else if (Holds(to))
            Slots[to].reset();
    }
    // Rows 0..count-1 as the source reads them; the rows after them stay as they are.
    void CopyRows(const TRowTable& source, size_t count)
    {
        for (size_t i = 0; i < count && i < N; ++i) {
            if (source.Holds(i))
                (*this)[i] = source[i];
            else if (Holds(i))
                Slots[i].reset();
        }
    }

    // What the table holds on the heap: its slots and its rows, with the text each row keeps in
    // its Comment.
    qint64 HeapBytes() const
    {
        qint64 bytes = HeapBlock(qint64(Slots.capacity() * sizeof(std::unique_ptr<T>)));
        for (const auto& row : Slots)
            if (row)
                bytes += HeapBlock(qint64(sizeof(T))) + ::HeapBytes(row->Comment);
        return bytes;
    }

private:
    static const T& Defaults()
    {
        static const T row{};
        return row;
    }
    // Slots up to `count`, the room grown as a vector grows it but never past N.
    void Grow(size_t count)
    {
        if (count > Slots.capacity())
            Slots.reserve(std::min(N, std::max(count, 2 * Slots.capacity())));
        Slots.resize(count);
    }

    std::vector<std::unique_ptr<T>> Slots;
};

// Gives row i of a mapping table of `count` used rows its defaults (fill(row)) and appends it
// when i == count. Returns i, or -1 (nothing changed) when i lies beyond the table's end or the
// table is full.
template <class T, size_t N, class TFill>
int InitTableRow(TRowTable<T, N>& rows, int32_t& count, int i, TFill fill)
{
    if (i < 0 || i > count || count >= int32_t(N))
        return -1;
    fill(rows[size_t(i)]);
    if (i == count)
        ++count;
    return i;
}

// Removes row i of a mapping table of `count` used rows and closes the gap; the slot that falls
// out of use keeps its old content. Returns the new count (unchanged for an index outside).
template <class T, size_t N> int DeleteTableRow(TRowTable<T, N>& rows, int32_t& count, int i)
{
    if (i < 0 || i >= count)
        return count;
    for (int k = i; k < count - 1; ++k)
        rows.CopyRow(size_t(k), size_t(k + 1));
    return --count;
}
