/*
 * Keeps small lookups of sums and calculation keys. TPSumList and TChildCalcData hold sorted data
 * for binary search, so Assign and Load must run before FindByCode and IsChild can match.
 * TPeriodSums scans its entries one by one and keeps the order of insertion.
 */
#include "payroll/calc/periodsums.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

#include <algorithm>

void TPSumList::Assign(std::vector<TPSumItem> items, std::vector<int> cardKeys)
{
    // FindByCode depends on this order.
    std::sort(items.begin(), items.end(), [](const TPSumItem& a, const TPSumItem& b) { return a.NuCode < b.NuCode; });
    items_ = std::move(items);
    cards_ = std::move(cardKeys);
}

const TPSumItem* TPSumList::FindByCode(int nuCode) const
{
    const auto it = std::lower_bound(items_.begin(), items_.end(), nuCode,
                                     [](const TPSumItem& i, int code) { return i.NuCode < code; });
    return it != items_.end() && it->NuCode == nuCode ? &*it : nullptr;
}

void TPSumList::Clear()
{
    items_.clear();
    cards_.clear();
}

void TChildCalcData::Load(TLwQuery& query)
{
    // ORDER BY gives IsChild the ascending ids its binary search needs; DISTINCT drops the repeats
    // of a calculation linked more than once.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT DISTINCT"), QStringLiteral("  Clc.ID"), QStringLiteral("FROM ZpCalcs Clc"),
                   QStringLiteral("JOIN TblToTbl Tbl ON Tbl.DstID=Clc.ID AND"),
                   QStringLiteral("  Tbl.DstTbl=") + SqlStr(QStringLiteral("ZpCalcs"))
                       + QStringLiteral(" AND Tbl.SrcTbl=") + SqlStr(QStringLiteral("ZpCalcs")),
                   QStringLiteral("ORDER BY Clc.ID")});
    ids_.clear();
    for (query.First(); !query.Eof(); query.Next())
        ids_.push_back(query.Field(0).AsInteger());
    query.Close();
}

bool TChildCalcData::IsChild(int clcID) const
{
    return std::binary_search(ids_.begin(), ids_.end(), clcID);
}

void TPeriodSums::Add(int key1, int key2, double sum, int key3, TDateTime month)
{
    // Month and all three keys must match: adding 100 and then 50 under the same four leaves one
    // entry of 150, while a different key3 appends another.
    for (Entry& e : entries_)
        if (e.Month == month && e.Key1 == key1 && e.Key2 == key2 && e.Key3 == key3) {
            e.Sum += sum;
            return;
        }
    entries_.push_back(Entry{month, key1, key2, key3, sum});
}
