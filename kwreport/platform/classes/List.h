#pragma once

#include "platform/core/Exceptions.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

namespace kw {

// A list of object pointers that does not own them. Indices outside the list raise
// EListError ("List index out of bounds (%d)").
template <class T = void>
class TList {
public:
    int Count() const { return int(m_items.size()); }
    T* Items(int Index) const { return m_items[checked(Index)]; }
    T* operator[](int Index) const { return Items(Index); }
    void SetItems(int Index, T* Item) { m_items[checked(Index)] = Item; }

    int Add(T* Item) {
        m_items.push_back(Item);
        return Count() - 1;
    }
    void Insert(int Index, T* Item) {
        if (Index < 0 || Index > Count())
            error(Index);
        m_items.insert(m_items.begin() + Index, Item);
    }
    void Delete(int Index) { m_items.erase(m_items.begin() + checked(Index)); }
    // Removes the first occurrence; returns its former index or -1.
    int Remove(T* Item) {
        const int index = IndexOf(Item);
        if (index >= 0)
            Delete(index);
        return index;
    }
    T* Extract(T* Item) { return Remove(Item) >= 0 ? Item : nullptr; }
    int IndexOf(T* Item) const {
        const auto it = std::find(m_items.begin(), m_items.end(), Item);
        return it == m_items.end() ? -1 : int(it - m_items.begin());
    }
    void Clear() { m_items.clear(); }
    void Exchange(int Index1, int Index2) {
        std::swap(m_items[checked(Index1)], m_items[checked(Index2)]);
    }
    void Move(int CurIndex, int NewIndex) {
        if (CurIndex == NewIndex)
            return;
        T* item = Items(CurIndex);
        checked(NewIndex);
        m_items.erase(m_items.begin() + CurIndex);
        m_items.insert(m_items.begin() + NewIndex, item);
    }
    // Removes the nullptr entries.
    void Pack() {
        m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
    }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }
    // Sorts with a comparison returning negative, zero or positive; equal items keep
    // their order.
    void Sort(const std::function<int(T*, T*)>& Compare) {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [&](T* a, T* b) { return Compare(a, b) < 0; });
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::size_t checked(int Index) const {
        if (Index < 0 || Index >= Count())
            error(Index);
        return std::size_t(Index);
    }
    [[noreturn]] static void error(int Index) {
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    }

    std::vector<T*> m_items;
};

} // namespace kw
