/*
 * Stores records of recSize_ bytes back to back in one byte block, so record Index starts at Index
 * * recSize_. Add grows the block when it is full, counts the new record, then copies into it
 * through the index check.
 */
#include "libmain/containers/recslist.h"

#include "libmain/containers/growarray.h"
#include "platform/exception.h"

#include <cstring>

TRecsList::TRecsList(int RecSize) : recSize_(RecSize)
{}

void TRecsList::Clear()
{
    data_ = std::vector<unsigned char>();
    count_ = 0;
    capacity_ = 0;
}

void* TRecsList::GetData()
{
    return data_.empty() ? nullptr : data_.data();
}

void* TRecsList::GetRec(int Index)
{
    CheckIndex(Index);
    return data_.data() + size_t(Index) * size_t(recSize_);
}

void TRecsList::SetRec(int Index, const void* Rec)
{
    std::memcpy(GetRec(Index), Rec, size_t(recSize_));
}

int TRecsList::Add(const void* Rec)
{
    Grow();
    // The record is counted before SetRec, whose index check would otherwise reject it.
    const int index = count_++;
    if (Rec)
        SetRec(index, Rec);
    return index;
}

void TRecsList::RaiseIndexError()
{
    throw Exception(QStringLiteral("Ошибка индекса в EmpList"));
}

void TRecsList::Grow()
{
    if (count_ < capacity_)
        return;
    capacity_ = GrowCapacity(count_);
    // A full list of 8 records gets room for 16; resizing may move the block.
    data_.resize(size_t(capacity_) * size_t(recSize_), 0);
}

void TRecsList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= count_)
        RaiseIndexError();
}
