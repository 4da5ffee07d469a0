/*
 * Holds the codes of ZpNu in memory and answers questions about them by code. Load fills the base
 * collection, then builds two parallel vectors in code order, one of item pointers and one of bare
 * codes; lookups by code bisect the second and take the item from the first. Whatever changes one
 * vector must change the other at the same position.
 */
#include "payroll/calc/zpnulist.h"

#include "libmain/db/lwquery.h"
#include "payroll/core/nuparamlist.h"
#include "platform/variant.h"

#include <algorithm>

// Fields are taken by position, so the SELECT in PrepareQuery, FieldNames and the list built in
// AddCode must keep this order.
void TZpNuItem::ReadFields(const QVariantList& FieldList)
{
    Code = VarToIntOrZero(FieldList.value(0));
    NuType = VarToIntOrZero(FieldList.value(1));
    ZdFmt = VarToIntOrZero(FieldList.value(2));
    Prz = VarToIntOrZero(FieldList.value(3));
    cRound = VarToIntOrZero(FieldList.value(4));
    BrkOkr = VarToIntOrZero(FieldList.value(5));
    SetKeyInt(Code);
}

TZpNuList::TZpNuList() : TDataCollection([] { return std::make_unique<TZpNuItem>(); })
{
    FieldNames = QStringLiteral("Code;NuType;ZdFmt;Prz;cRound;BrkOkr");
}

void TZpNuList::PrepareQuery()
{
    Query().SetSql(
        {QStringLiteral("SELECT Code,NuType,ZdFmt,Prz,cRound,BrkOkr FROM ZpNu"), QStringLiteral("ORDER BY Code")});
}

bool TZpNuList::Load()
{
    // Emptied before the base reads again, so that no pointer to an item of the previous load
    // remains in the index.
    index_.clear();
    codes_.clear();
    last_ = -1;
    const bool ok = TDataCollection::Load();
    index_.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        index_.push_back(static_cast<TZpNuItem*>(GetItem(i)));
    // The server orders by its own rules; the bisection needs number order.
    std::sort(index_.begin(), index_.end(), [](const TZpNuItem* a, const TZpNuItem* b) { return a->Code < b->Code; });
    codes_.reserve(index_.size());
    for (const TZpNuItem* item : index_)
        codes_.push_back(item->Code);
    return ok;
}

TZpNuItem* TZpNuList::AddCode(int code, int nuType, int prz, int zdFmt, int cRound, int brkOkr)
{
    // Follows the order of ReadFields, with zdFmt before prz, which is not the order of the
    // parameters.
    FieldList = {code, nuType, zdFmt, prz, cRound, brkOkr};
    if (TZpNuItem* existing = FindByCode(code)) {
        // The item is refilled in place, so pointers to it already handed out show the new values.
        existing->ReadFields(FieldList);
        return existing;
    }
    auto* item = static_cast<TZpNuItem*>(AddItem());
    auto at = std::lower_bound(codes_.begin(), codes_.end(), code);
    // The offset is taken from codes_ before that vector changes, as its insert invalidates the
    // iterator. Adding 30 to 10, 20, 40 puts both entries at position 2.
    index_.insert(index_.begin() + (at - codes_.begin()), item);
    codes_.insert(at, code);
    last_ = -1;
    return item;
}

int TZpNuList::IndexOf(int code) const
{
    // The remembered position is checked against the bounds and the code itself, so a stale one
    // costs a bisection but never gives a wrong item.
    const int last = last_;
    if (last >= 0 && last < int(codes_.size()) && codes_[size_t(last)] == code)
        return last;
    auto it = std::lower_bound(codes_.begin(), codes_.end(), code);
    if (it == codes_.end() || *it != code)
        return -1;
    last_ = int(it - codes_.begin());
    return last_;
}

TZpNuItem* TZpNuList::FindByCode(int code) const
{
    const int i = IndexOf(code);
    return i < 0 ? nullptr : index_[size_t(i)];
}

// An unknown code gives the same 0 as an accrual; a caller that must tell them apart needs
// FindByCode.
int TZpNuList::CodeType(int code) const
{
    const TZpNuItem* item = FindByCode(code);
    return item ? item->NuType - 1 : 0;
}

std::vector<int> TZpNuList::CodesOfType(int type) const
{
    std::vector<int> codes;
    for (const TZpNuItem* item : index_) {
        if (item->NuType == type + 1)
            codes.push_back(item->Code);
    }
    return codes;
}

bool TZpNuList::HasFlag(int code, int bits) const
{
    const TZpNuItem* item = FindByCode(code);
    // One common bit is enough: flags 6 and bits 3 share bit 2, so the answer is true.
    return item && (item->Prz & bits) != 0;
}

void TZpNuList::GetParamNames(int code, bool fixed, bool full, QString& name1, QString& name2, QString& name3) const
{
    const TZpNuItem* item = FindByCode(code);
    if (!item)
        return;
    NuParamList().GetNuParamTitles(item->ZdFmt, fixed, full, name1, name2, name3);
}
