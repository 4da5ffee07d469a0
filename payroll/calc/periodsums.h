#pragma once

#include "platform/datetime.h"

#include <vector>

class TLwQuery;

// The sum of an accumulator code over the employee's other cards in their
// place's current month (never later than the calculation month).
struct TPSumItem {
    int NuCode = 0;
    TDateTime CalcMY;
    double Val = 0;
};

// The accumulator sums of the other cards, and the keys of those cards.
class TPSumList {
public:
    void Assign(std::vector<TPSumItem> items, std::vector<int> cardKeys);
    const TPSumItem* FindByCode(int nuCode) const;
    const std::vector<TPSumItem>& Items() const { return items_; }
    const std::vector<int>& CardKeys() const { return cards_; }
    void Clear();

private:
    std::vector<TPSumItem> items_;
    std::vector<int> cards_;
};

// The calculations that are some calculation's child, ascending.
class TChildCalcData {
public:
    // One statement.
    void Load(TLwQuery& query);
    bool IsChild(int clcID) const;
    const std::vector<int>& Ids() const { return ids_; }

private:
    std::vector<int> ids_;
};

// Sums by month and three keys, in the order first added.
class TPeriodSums {
public:
    struct Entry {
        TDateTime Month;
        int Key1 = 0, Key2 = 0, Key3 = 0;
        double Sum = 0;
    };
    // Adds to the entry of the month and keys, or appends a new one.
    void Add(int key1, int key2, double sum, int key3, TDateTime month);
    int Count() const { return static_cast<int>(entries_.size()); }
    Entry Get(int index) const { return entries_[index]; }
    void Clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};
