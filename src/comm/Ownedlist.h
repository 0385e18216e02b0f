#pragma once

#include "comm/Projectitem.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// Raises "List index out of bounds (<index>)": what every owning list says of an index outside it.
[[noreturn]] void ThrowListIndexError(int index);

// The items of a converter (meters, lamps, DALI-2 devices, groups) or of a meter (datapoints):
// owned by the list, at most Capacity() of them. Items shown in the project tree have their nodes
// in list order below one parent node, node i showing item i; so an item with a node is only
// ever appended, and whoever deletes item i deletes node i too.
template <class T> class TOwnedList {
public:
    // The list's own message when it is full, read when it is raised.
    using TFullText = QString (*)();
    using TItems = std::vector<std::unique_ptr<T>>;

    explicit TOwnedList(int32_t capacity = std::numeric_limits<int32_t>::max(), TFullText fullText = nullptr)
        : Limit(capacity), FullText(fullText)
    {
    }
    virtual ~TOwnedList() { Clear(); }
    TOwnedList(const TOwnedList&) = delete;
    TOwnedList& operator=(const TOwnedList&) = delete;

    int Count() const { return int(Items.size()); }
    // The item pointers the list has room for (what its own storage takes, for ModelBytes).
    size_t Room() const { return Items.capacity(); }
    int32_t Capacity() const { return Limit; }
    bool Full() const { return Count() >= Limit; }
    // Raises the list's message when no further item fits.
    void RequireRoom() const
    {
        if (Full())
            throw Exception(FullText ? FullText() : QStringLiteral("The list is full!"));
    }

    // Raises the list-index error for an index outside 0..Count()-1.
    T* At(int index) const
    {
        if (index < 0 || index >= Count())
            ThrowListIndexError(index);
        return Items[size_t(index)].get();
    }
    // Position of the item in the list; -1 when it is not in it.
    int IndexOf(const TProjectItem* item) const
    {
        for (size_t i = 0; i < Items.size(); ++i)
            if (static_cast<const TProjectItem*>(Items[i].get()) == item)
                return int(i);
        return -1;
    }

    // Appends the item (raising when the list is full); with a parent node the item gets its
    // node as the parent's last child.
    T* Add(std::unique_ptr<T> item, TTreeNode* parent = nullptr)
    {
        RequireRoom();
        Adopt(*item);
        Items.push_back(std::move(item));
        T* added = Items.back().get();
        if (parent)
            added->ShowUnder(*parent);
        return added;
    }
    // Inserts an item without node at index 0..Count().
    T* Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0 || index > Count())
            ThrowListIndexError(index);
        RequireRoom();
        Adopt(*item);
        return Items.insert(Items.begin() + index, std::move(item))->get();
    }
    // Appends a copy of the source (its Clone) with its node below parent; a full list raises
    // before anything is copied.
    T* AddCopy(TTreeNode* parent, const T& source)
    {
        RequireRoom();
        return Add(CloneOf(source), parent);
    }
    // Copies of the source's items in their order. The source may be this very list: the copy
    // stops at the items it had.
    void AddCopies(TTreeNode* parent, const TOwnedList& source)
    {
        const int n = source.Count();
        for (int i = 0; i < n; ++i)
            AddCopy(parent, *source.At(i));
    }

    // Frees item index (its node keeps no object) and removes it; the caller deletes the node.
    void Delete(int index)
    {
        At(index);
        const std::unique_ptr<T> gone = std::move(Items[size_t(index)]);
        Items.erase(Items.begin() + index);
    }
    // Frees every item, first to last.
    void Clear()
    {
        TItems gone;
        gone.swap(Items);
        for (auto& item : gone)
            item.reset();
    }

    void GetCaptions(QStringList& list) const
    {
        list.clear();
        for (const auto& item : Items)
            list << item->GetCaption();
    }
    // Drops every item's link to its node (before the tree drops its nodes).
    void UnlinkTreeNodes()
    {
        for (const auto& item : Items)
            item->UnlinkTreeNode();
    }

    typename TItems::const_iterator begin() const { return Items.begin(); }
    typename TItems::const_iterator end() const { return Items.end(); }

protected:
    // Called for every item the list takes, before its node is made.
    virtual void Adopt(T&) {}

private:
    TItems Items;
    int32_t Limit;
    TFullText FullText;
};
