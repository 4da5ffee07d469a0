/*
 * Maps result codes to entries through a hash table with linear probing. Get inserts while Find
 * only looks, and both rely on at least half the slots being free, which ends each probe. Clear
 * advances the generation number, so slots filled earlier count as free without being wiped.
 */
#include "payroll/calc/resultcodeindex.h"

#include <cstdint>

std::size_t TResultCodeIndex::Home(int code) const
{
    // Codes come close together: a multiplication spreads them.
    std::uint32_t h = static_cast<std::uint32_t>(code) * 2654435761u;
    h ^= h >> 15;
    return h & (slots_.size() - 1);
}

TResultCodeIndex::Entry& TResultCodeIndex::Get(int code)
{
    // With 32 slots the 17th code gives 34 > 32 and the table doubles. Growth moves the entries,
    // so a reference from an earlier Get does not outlive it.
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(code);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.Generation != generation_) {
            sieve_[SieveWord(code)] |= SieveBit(code);
            slot.Code = code;
            slot.Generation = generation_;
            slot.Value = Entry();
            ++count_;
            return slot.Value;
        }
        if (slot.Code == code)
            return slot.Value;
    }
}

const TResultCodeIndex::Entry* TResultCodeIndex::Find(int code) const
{
    // While nothing is held this returns before a mask is taken from a possibly empty table. A set
    // bit is no proof: codes 72 and 200 share word 1, bit 8.
    if (!(sieve_[SieveWord(code)] & SieveBit(code)))
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(code);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.Generation != generation_)
            return nullptr;
        if (slot.Code == code)
            return &slot.Value;
    }
}

void TResultCodeIndex::Clear()
{
    count_ = 0;
    sieve_[0] = sieve_[1] = 0;
    if (++generation_ == 0) {
        // After four thousand million employees: the stamps start anew.
        for (Slot& slot : slots_)
            slot.Generation = 0;
        generation_ = 1;
    }
}

void TResultCodeIndex::Grow()
{
    std::vector<Slot> old(slots_.size() < 16 ? 32 : slots_.size() * 2);
    old.swap(slots_);
    const unsigned live = generation_;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.Generation != live)
            continue;
        // A home depends on the table size, so each live code is placed anew.
        std::size_t i = Home(slot.Code);
        while (slots_[i].Generation == live)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}
