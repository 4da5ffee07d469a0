#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The codes of one view of an employee's results: per code its running
// total and the first and last of its rows. Codes are found in an open
// table: no allocation per code, and Clear keeps the memory for the next
// employee (it starts a new generation instead of emptying every slot).
class TResultCodeIndex {
public:
    struct Entry {
        double Total = 0;
        int First = -1; // the code's first row; -1 none
        int Last = -1;
    };

    // The code's entry; a new, empty one when the code has none.
    Entry& Get(int code);
    // The code's entry, or null.
    const Entry* Find(int code) const;
    // Forgets every code.
    void Clear();

private:
    struct Slot {
        int Code = 0;
        unsigned Generation = 0; // the slot holds a code of this generation
        Entry Value;
    };
    std::size_t Home(int code) const;
    void Grow();
    // The sieve's word and bit of a code (its last seven bits).
    static std::size_t SieveWord(int code) { return (static_cast<unsigned>(code) >> 6) & 1u; }
    static std::uint64_t SieveBit(int code) { return std::uint64_t(1) << (static_cast<unsigned>(code) & 63u); }

    std::vector<Slot> slots_; // a power of two, at most half used
    unsigned generation_ = 1;
    std::size_t count_ = 0;
    // A bit for every code held, by its last seven bits: a month holds some
    // twenty codes and is asked for every code of a summation list of
    // hundreds, most of which the sieve turns away without a probe.
    std::uint64_t sieve_[2] = {0, 0};
};
