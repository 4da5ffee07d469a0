/*
 * Builds the ordered list of calculation steps and ties each step to the formulas of its code. A
 * load reads the steps, then the formulas, and links the two last, since a link is a plain index
 * into the formula list and goes stale when either side is read again. To answer a task, a step
 * hands its first index to the formula list, which does the matching. A change marker decides
 * whether a refresh has to read at all.
 */
#include "payroll/calc/zprange.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/calc/zpsysdata.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <algorithm>

namespace {

QString JoinCodes(const std::vector<int>& codes)
{
    QStringList parts;
    for (int c : codes)
        parts << QString::number(c);
    return parts.join(u',');
}

} // namespace

void TZpRangeItem::ReadFields(const QVariantList& FieldList)
{
    Num = VarToIntOrZero(FieldList.value(0));
    RzCode = VarToIntOrZero(FieldList.value(1));
    ZdCodes.clear();
    // Parts that are no number are dropped and the order written is kept: "12, x,,7" gives 12 and
    // 7.
    for (const QString& part : FieldList.value(2).toString().split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok)
            ZdCodes.push_back(code);
    }
    NuType = VarToIntOrZero(FieldList.value(3)) - 1;
    Prz = VarToIntOrZero(FieldList.value(4));
    cRound = VarToIntOrZero(FieldList.value(5));
    BrkOkr = VarToIntOrZero(FieldList.value(6));
    SetKeyInt(RzCode);
}

QString TZpRangeItem::FindFormula(const TFormulaSelectors& task) const
{
    if (FirstFormula < 0 || !Formulas)
        return QString();
    return Formulas->FindFormula(FirstFormula, RzCode, task);
}

TZpRange::TZpRange() : TDataCollection([] { return std::make_unique<TZpRangeItem>(); })
{
    FieldNames = QStringLiteral("Num;RzCode;ZdCodes;NuType;Prz;cRound;BrkOkr");
    Sorted = false;
}

void TZpRange::PrepareQuery()
{
    // The inner join leaves out a step whose code is absent from ZpNu. The order of columns must
    // match the indexes in ReadFields.
    QStringList sql{QStringLiteral("SELECT"),
                    QStringLiteral("  r.Num,r.RzCode,r.ZdCodes,n.NuType,n.Prz,n.cRound,n.BrkOkr"),
                    QStringLiteral("FROM ZpRange r"), QStringLiteral("JOIN ZpNu n on (n.Code=r.RzCode)")};
    // Without a restriction there is no WHERE, as an empty IN list is not valid SQL; codes 10 and
    // 12 give IN (10,12).
    if (!RestrictCodes.empty())
        sql << QStringLiteral("WHERE r.RzCode IN (%1)").arg(JoinCodes(RestrictCodes));
    sql << QStringLiteral("ORDER BY r.Num,r.RzCode");
    Query().SetSql(sql);
}

bool TZpRange::Load()
{
    // The old pairs go before the read, so an exception cannot leave indexes of steps that are
    // gone.
    byCode_.clear();
    CurrentIndex = 0;
    const bool ok = TDataCollection::Load();
    for (int i = 0; i < Count(); ++i)
        byCode_.emplace_back(Items(i)->RzCode, i);
    std::sort(byCode_.begin(), byCode_.end());
    return ok;
}

TZpRangeItem* TZpRange::Current()
{
    if (Count() == 0)
        return nullptr;
    if (CurrentIndex < 0 || CurrentIndex >= Count())
        CurrentIndex = 0;
    return Items(CurrentIndex);
}

TZpRangeItem* TZpRange::FindByCode(int code) const
{
    // Index -1 sorts before every real index, so the search lands on the first step of the code:
    // among (10,0), (10,2), (12,1), code 10 finds index 0.
    auto it = std::lower_bound(byCode_.begin(), byCode_.end(), std::make_pair(code, -1));
    if (it == byCode_.end() || it->first != code)
        return nullptr;
    return Items(it->second);
}

void TZpRange::LinkFormulas(const TZpFrmsList& formulas)
{
    // Formulas come ordered by code: one pass finds the first of each.
    std::vector<std::pair<int, int>> firsts;
    for (int i = 0; i < formulas.Count(); ++i) {
        // Codes 5, 5, 8 give the pairs (5,0) and (8,2).
        if (i == 0 || formulas.Items(i).NuCode != formulas.Items(i - 1).NuCode)
            firsts.emplace_back(formulas.Items(i).NuCode, i);
    }
    std::sort(firsts.begin(), firsts.end());
    for (int i = 0; i < Count(); ++i) {
        TZpRangeItem* step = Items(i);
        auto it = std::lower_bound(firsts.begin(), firsts.end(), std::make_pair(step->RzCode, -1));
        step->FirstFormula = (it != firsts.end() && it->first == step->RzCode) ? it->second : -1;
        // The step only borrows the list, which has to outlive it.
        step->Formulas = &formulas;
    }
}

TZpRngFrms::TZpRngFrms() = default;

bool TZpRngFrms::Load()
{
    // The trees are borrowed from the program's dictionaries; when none exist, the formula list
    // keeps the pointers it had.
    if (TZpSysData* sys = ZpSysData()) {
        Formulas.Categories = &sys->EmpAttr().Categories;
        Formulas.Subdivisions = &sys->EmpAttr().Subdivisions;
    }
    bool ranged = false;
    try {
        ranged = Range.Load();
    } catch (const std::exception& e) {
        // The exception is shown here and then counts as a plain failed read, so the general
        // message follows it.
        ShowQueryError(e);
        ranged = false;
    }
    if (!ranged) {
        ShowMessage(QStringLiteral("Ошибка чтения порядка расчетов"));
        return false;
    }
    if (!Formulas.Load()) {
        ShowMessage(QStringLiteral("Ошибка чтения формул"));
        return false;
    }
    Range.LinkFormulas(Formulas);
    return true;
}

bool TZpRngFrms::LoadForCodes(const std::vector<int>& codes)
{
    // Set before Load, because PrepareQuery builds its condition from it.
    Range.RestrictCodes = codes;
    const bool ok = Load();
    if (ok)
        Range.RestrictCodes.clear();
    return ok;
}

bool TZpRngFrms::Refresh()
{
    TLwQuery query;
    // The call below overwrites the local marker, so the old value is kept to recognise a first
    // load (-1). Marker itself moves only after a successful load: with 40 in memory and 42 read,
    // a failed load leaves 40 and the next refresh tries again.
    const qint64 before = Marker;
    qint64 marker = Marker;
    if (IsMarkerCurrent(query,
                        {QStringLiteral("ZpFrms"), QStringLiteral("ZpRange"), QStringLiteral("ZpNu"),
                         QStringLiteral("RefWithC"), QStringLiteral("subdivision")},
                        marker)
        && before >= 0)
        return true;
    // The marker is taken before reading: a change made meanwhile is read at
    // the next refresh.
    if (!Load())
        return false;
    Marker = marker;
    return true;
}
