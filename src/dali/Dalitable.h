#pragma once

#include "platform/Modelbudget.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>

// A fixed-size table of a DALI record (a DALI-2 device's values of its 32 instances, a memory
// bank, a lamp's scene colours) that holds memory only while its cells differ. Most records hold
// one value in every cell of most tables (a device that was never read, or whose few instances
// leave the rest unknown; a lamp without colour), and a project of thousands of records would
// otherwise hold kilobytes of copies of that value for each. A read of a cell never allocates;
// the first write of a value other than the one all cells hold does, and a whole-table fill or
// Compact gives the memory back.
template <class T, size_t N> class TDaliTable {
    using TCells = std::array<T, N>;

public:
    using value_type = T;

    // A cell of a table that may be written: reads as its value, writes through to the table.
    class TCell {
    public:
        operator T() const { return Table->Get(Index); }
        TCell& operator=(T value)
        {
            Table->Set(Index, value);
            return *this;
        }
        TCell& operator=(const TCell& other) { return *this = T(other); }

    private:
        friend class TDaliTable;
        TCell(TDaliTable* table, size_t index) : Table(table), Index(index) {}
        TDaliTable* Table;
        size_t Index;
    };

    // The cells' values in order (a table compares and prints as the array it stands for).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;

        const_iterator() = default;
        T operator*() const { return Table->Get(Index); }
        const_iterator& operator++()
        {
            ++Index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++Index;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class TDaliTable;
        const_iterator(const TDaliTable* table, size_t index) : Table(table), Index(index) {}
        const TDaliTable* Table = nullptr;
        size_t Index = 0;
    };

    // Every cell T() or `fill`.
    TDaliTable() : Fill() {}
    explicit TDaliTable(T fill) : Fill(fill) {}
    TDaliTable(const TDaliTable& other) : Fill(other.Fill), Cells(other.Cells ? std::make_unique<TCells>(*other.Cells) : nullptr) {}
    TDaliTable(TDaliTable&&) noexcept = default;
    TDaliTable& operator=(const TDaliTable& other)
    {
        if (this != &other)
            *this = TDaliTable(other);
        return *this;
    }
    TDaliTable& operator=(TDaliTable&&) noexcept = default;

    static constexpr size_t size() { return N; }
    T Get(size_t index) const { return Cells ? (*Cells)[index] : Fill; }
    void Set(size_t index, T value)
    {
        if (!Cells) {
            if (value == Fill)
                return;
            Cells = std::make_unique<TCells>();
            Cells->fill(Fill);
        }
        (*Cells)[index] = value;
    }
    T operator[](size_t index) const { return Get(index); }
    TCell operator[](size_t index) { return TCell(this, index); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, N); }

    void fill(T value)
    {
        Cells.reset();
        Fill = value;
    }
    // Gives the memory back when every cell holds the same value (after a read that wrote them
    // one by one).
    void Compact()
    {
        if (!Cells)
            return;
        const T first = (*Cells)[0];
        for (const T& cell : *Cells)
            if (!(cell == first))
                return;
        fill(first);
    }
    bool Allocated() const { return bool(Cells); }
    // What the table holds on the heap.
    qint64 HeapBytes() const { return Cells ? HeapBlock(qint64(sizeof(TCells))) : 0; }

    bool operator==(const TDaliTable& other) const
    {
        if (!Cells && !other.Cells)
            return Fill == other.Fill;
        for (size_t i = 0; i < N; ++i)
            if (!(Get(i) == other.Get(i)))
                return false;
        return true;
    }
    bool operator==(const std::array<T, N>& cells) const
    {
        for (size_t i = 0; i < N; ++i)
            if (!(Get(i) == cells[i]))
                return false;
        return true;
    }

private:
    T Fill;
    std::unique_ptr<TCells> Cells;
};
