#pragma once

#include <memory>
#include <vector>

// Throws Exception "Индекс списка вне границ (<Index>)": the index error of
// the framework's plain lists.
[[noreturn]] void RaiseListIndexError(int Index);

// A list that owns its objects: Clear and destruction free every object.
template <class T>
class TObjList {
public:
    TObjList() = default;
    TObjList(const TObjList&) = delete;
    TObjList& operator=(const TObjList&) = delete;

    int Count() const { return int(items_.size()); }

    // Takes ownership of Item; returns its index.
    int Add(T* Item)
    {
        items_.emplace_back(Item);
        return Count() - 1;
    }

    T* GetItem(int Index) const
    {
        CheckIndex(Index);
        return items_[size_t(Index)].get();
    }
    T* operator[](int Index) const { return GetItem(Index); }

    int IndexOf(const T* Item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (items_[size_t(i)].get() == Item)
                return i;
        return -1;
    }

    // Frees the object at Index and removes it.
    void Delete(int Index)
    {
        CheckIndex(Index);
        items_.erase(items_.begin() + Index);
    }

    // Frees every object, then empties the list.
    void Clear() { items_.clear(); }

private:
    void CheckIndex(int Index) const
    {
        if (Index < 0 || Index >= Count())
            RaiseListIndexError(Index);
    }

    std::vector<std::unique_ptr<T>> items_;
};
