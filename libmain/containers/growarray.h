#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// Capacity after growing a full array of Count items: small steps (4, or 8
// once past 7 items), one reallocation per step.
inline int GrowCapacity(int Count)
{
    return Count > 7 ? Count + 8 : Count + 4;
}

// A growable array with checked indexes, the common part of TIntArray and
// TDoubleArray. Error is thrown (default-constructed) for an index outside
// 0..Count-1 and leaves the array unchanged. Items beyond Count up to the
// capacity are always 0, so growing never exposes stale or undefined values.
template <class T, class Error>
class TGrowArray {
public:
    int Count() const { return count_; }
    int Capacity() const { return int(items_.size()); }

    T GetItem(int Index) const
    {
        CheckIndex(Index);
        return items_[size_t(Index)];
    }
    T operator[](int Index) const { return GetItem(Index); }

    void SetItem(int Index, T Value)
    {
        CheckIndex(Index);
        items_[size_t(Index)] = Value;
    }

    // Count := N (N >= 0, else Error); items from the old Count on are 0.
    void SetCount(int N)
    {
        if (N < 0)
            RaiseIndexError();
        if (N > Capacity())
            items_.resize(size_t(N), T());
        if (N > count_)
            std::fill(items_.begin() + count_, items_.begin() + N, T());
        count_ = N;
    }

    // Makes room for one more item when Count has reached the capacity.
    void Grow()
    {
        if (count_ >= Capacity())
            items_.resize(size_t(GrowCapacity(count_)), T());
    }

    // Releases the block: Count and Capacity 0.
    void Clear()
    {
        items_ = std::vector<T>();
        count_ = 0;
    }

    [[noreturn]] static void RaiseIndexError() { throw Error(); }

protected:
    void CheckIndex(int Index) const
    {
        if (Index < 0 || Index >= count_)
            RaiseIndexError();
    }

    void Append(T Value)
    {
        Grow();
        items_[size_t(count_++)] = Value;
    }

    std::vector<T> items_; // its size is the capacity
    int count_ = 0;
};
