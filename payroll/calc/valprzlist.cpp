/*
 * Keeps the dated values of one owner kind in a single sorted vector and answers which value is in
 * force at a date. Load reads the rows through SelectSql and ReadRow and hands them to Assign,
 * which adjusts the dates and sorts; FindValue relies on that order both for its binary search and
 * for its choice of value, and ValueAt turns the row found into a number. The bound owner is
 * compared for kind 2 only, so a list of another kind has to hold the values of one owner.
 */
#include "payroll/calc/valprzlist.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/zpparser.h"

#include <algorithm>

void TValPrzList::Assign(std::vector<TValPrzItem> items, int recCode)
{
    for (TValPrzItem& v : items) {
        // Must precede the sort, which compares BegDate. With flag 1 a value dated 17.03 becomes
        // 01.03 and so is already in force on 05.03.
        if (v.Prz & 1)
            v.BegDate = FirstDayOfMonth(v.BegDate);
        if (spr_ == 2 && Depth)
            v.Depth = Depth(v.RecCode);
    }
    std::stable_sort(items.begin(), items.end(), [](const TValPrzItem& a, const TValPrzItem& b) {
        if (a.DefCode != b.DefCode)
            return a.DefCode < b.DefCode;
        if (a.BegDate != b.BegDate)
            return a.BegDate > b.BegDate;
        if (a.Depth != b.Depth)
            return a.Depth > b.Depth;
        return a.ID > b.ID;
    });
    items_ = std::move(items);
    recCode_ = recCode;
}

// The result points into items_ and is valid until the next Assign; null when no value of the
// characteristic had begun by the date.
const TValPrzItem* TValPrzList::FindValue(int defCode, bool latest, TDateTime date) const
{
    const auto first = std::lower_bound(items_.begin(), items_.end(), defCode,
                                        [](const TValPrzItem& v, int code) { return v.DefCode < code; });
    const TValPrzItem* found = nullptr;
    for (auto it = first; it != items_.end() && it->DefCode == defCode; ++it) {
        if (it->BegDate > date)
            continue;
        if (spr_ == 2) {
            // Without IsUnder only the values of the bound subdivision itself fit, not those of
            // its ancestors.
            const bool under = it->RecCode == recCode_ || (IsUnder && IsUnder(recCode_, it->RecCode));
            if (!under)
                continue;
        }
        // Without latest the walk goes on and each older fitting value replaces the one before, so
        // the oldest is left at the end.
        found = &*it;
        if (latest)
            break;
    }
    return found;
}

double TValPrzList::ItemValue(const TValPrzItem& item)
{
    switch (item.Fmt) {
    case 0:
        return item.NumVal;
    case 1:
        return item.DateVal.Value();
    case 4:
        return item.DateVal.Value() < 0 ? 0 : item.DateVal.Value();
    case 2:
        return item.IntVal;
    case 5:
        return item.RefVal;
    default:
        return 0;
    }
}

double TValPrzList::ValueAt(int defCode, const std::vector<double>& args, TDateTime date) const
{
    if (args.size() > 1)
        throw EZpSyntaxError(QStringLiteral("Для получения значения доп.характеристики можно использовать\n"
                                            "только один параметр (дату)"));
    if (args.size() == 1)
        date = TDateTime(args.front());
    const TValPrzItem* item = FindValue(defCode, true, date);
    if (!item)
        return 0;
    const double value = ItemValue(*item);
    // Only the newest value is tested: one from 01.12.2023 asked for on 10.01.2024 gives 0, and no
    // older value is tried instead.
    if (value != 0 && (item->Prz & 2)) {
        int y1 = 0, y2 = 0, m = 0, d = 0;
        item->BegDate.Decode(y1, m, d);
        date.Decode(y2, m, d);
        if (y1 != y2)
            return 0;
    }
    return value;
}

QString TValPrzList::SelectSql(int spr, const QString& keyList)
{
    QString sql =
        QStringLiteral("SELECT v.RecCode,d.Shifr,d.Spr,v.DefCode,d.Prz,v.IntVal,v.NumVal,v.StrVal,v.DateVal,\n"
                       "  v.YMDDate,Ref.UsrCode RefVal,d.Fmt,v.BegDate,v.ID\n"
                       "FROM ZpValPrz v\n"
                       "JOIN ZpDefPrz d ON v.DefCode=d.ID\n"
                       "LEFT OUTER JOIN RefWithC Ref ON COALESCE(d.Fmt,0)=5 AND Ref.Code=v.IntVal\n"
                       "WHERE d.Spr=")
        + SqlInt(spr);
    // An empty IN () is an SQL syntax error, so an empty key list becomes -1.
    if (spr == 3)
        sql += QStringLiteral(" AND v.RecCode IN (") + (keyList.isEmpty() ? QStringLiteral("-1") : keyList) + u')';
    sql += QStringLiteral("\nORDER BY v.RecCode, v.DefCode, v.BegDate DESC, v.ID DESC");
    return sql;
}

// The field numbers follow the column order of SelectSql; change the two together.
TValPrzItem TValPrzList::ReadRow(const TLwQuery& q)
{
    TValPrzItem v;
    v.RecCode = q.Field(0).AsInteger();
    v.Shifr = q.Field(1).AsString();
    v.Spr = q.Field(2).AsInteger();
    v.DefCode = q.Field(3).AsInteger();
    v.Prz = q.Field(4).AsInteger();
    v.IntVal = q.Field(5).AsInteger();
    v.NumVal = q.Field(6).AsFloat();
    v.StrVal = q.Field(7).AsString();
    v.DateVal = q.Field(8).AsDateTime();
    v.YMDDate = q.Field(9).AsDateTime();
    v.RefVal = q.Field(10).AsInteger();
    v.Fmt = q.Field(11).AsInteger();
    v.BegDate = q.Field(12).AsDateTime();
    v.ID = q.Field(13).AsInteger();
    return v;
}

void TValPrzList::Load(TLwQuery& query)
{
    RunQueryLines(&query, true, {SelectSql(spr_)});
    std::vector<TValPrzItem> items;
    for (query.First(); !query.Eof(); query.Next())
        items.push_back(ReadRow(query));
    query.Close();
    // Passing recCode_ back keeps the owner bound before the load.
    Assign(std::move(items), recCode_);
}
