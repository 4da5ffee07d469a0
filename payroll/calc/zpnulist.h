#pragma once

#include "libmain/containers/datacollection.h"

#include <vector>

// An accrual or deduction code as the calculator sees it.
class TZpNuItem : public TDataItem {
public:
    int Code = 0;
    // 1 accrual, 2 deduction, 3 transfer, 4 other, 5 system.
    int NuType = 0;
    // Task format: three 4-bit indexes into the task-parameter catalogue.
    int ZdFmt = 0;
    // Flag bits (libmain-independent values in payroll/core/zpnutypes.h).
    int Prz = 0;
    // Digits after the point a result is rounded to (negative: before it).
    int cRound = 0;
    // 1: truncate instead of rounding.
    int BrkOkr = 0;

    void ReadFields(const QVariantList& FieldList) override;
};

// Every row of ZpNu, ordered by code. Lookups by code are bisections over a
// compact index with the last hit tried first: the calculator asks them for
// every task and result.
class TZpNuList : public TDataCollection {
public:
    TZpNuList();

    void PrepareQuery() override;
    bool Load() override;

    TZpNuItem* Items(int index) const { return index_[size_t(index)]; }
    // Adds a code held in memory only (a calculation without a database, a
    // benchmark); a code already there is replaced.
    TZpNuItem* AddCode(int code, int nuType, int prz = 0, int zdFmt = 0, int cRound = 2, int brkOkr = 0);
    // The item of the code, or null.
    TZpNuItem* FindByCode(int code) const;
    // NuType - 1 (0 accrual, 1 deduction, 2 transfer ...); 0 for an unknown code.
    int CodeType(int code) const;
    // The codes whose NuType is type + 1, ascending.
    std::vector<int> CodesOfType(int type) const;
    // Whether the code's flags have any of bits; false for an unknown code.
    bool HasFlag(int code, int bits) const;
    // The titles (full) or short names of the code's three task parameters;
    // fixed gives "%", "-", "сумма" (transfers). Nothing is set for an unknown
    // code or when an entry of its format is missing from the catalogue.
    void GetParamNames(int code, bool fixed, bool full, QString& name1, QString& name2, QString& name3) const;

    // The change marker of ZpNu when the codes were last read; -1 never.
    qint64 Marker = -1;

private:
    int IndexOf(int code) const;
    std::vector<TZpNuItem*> index_;
    // The codes of index_, side by side: the bisection touches no item.
    std::vector<int> codes_;
    mutable int last_ = -1;
};
