/*
 * Resolves the names in formulas through the program's shared dictionaries and tells when earlier
 * results may be out of date. Lookups read the dictionaries as they stand; only
 * DictionaryChangeNumber refreshes them, so it has to be called before names are resolved.
 */
#include "payroll/calc/zpsysparsedata.h"

#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"

#include <algorithm>

// The pointer is borrowed: FreeZpSysData must not run while this object is in use.
TZpSysParseData::TZpSysParseData() : sysData_(&EnsureZpSysData())
{}

const TZpPrzItem* TZpSysParseData::FindCharacteristic(QStringView name)
{
    return sysData_->Characteristics().FindByShifr(name);
}

const TNuList* TZpSysParseData::FindSumList(QStringView name)
{
    return sysData_->SumLists().FindCodes(name, ListDate);
}

const TGradeTable* TZpSysParseData::FindGradeTable(QStringView name)
{
    return sysData_->GradeTables().FindTable(name);
}

bool TZpSysParseData::ResolvesLike(const TParseData& other) const
{
    if (&other == this)
        return true;
    const auto* o = dynamic_cast<const TZpSysParseData*>(&other);
    // A negative generation means that DictionaryChangeNumber has not run yet, so two fresh
    // objects do not count as alike.
    if (!o || o->sysData_ != sysData_ || o->lastGeneration_ != lastGeneration_ || o->lastGeneration_ < 0
        || o->lastParamsMark_ != lastParamsMark_ || o->ListDate.Value() != ListDate.Value())
        return false;
    const auto& mine = TaskParamNames.Names();
    const auto& theirs = o->TaskParamNames.Names();
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                      [](const auto& a, const auto& b) { return a.Slot == b.Slot && a.Name == b.Name; });
}

int TZpSysParseData::DictionaryChangeNumber()
{
    sysData_->Refresh();
    TNuParamList& catalogue = NuParamList();
    catalogue.Refresh();
    // The starting values -1 and -2 differ from a real generation, so the first call fills the
    // names and returns 1. The number counts for this object alone.
    if (sysData_->Generation() != lastGeneration_ || catalogue.ChangeMark != lastParamsMark_) {
        lastGeneration_ = sysData_->Generation();
        lastParamsMark_ = catalogue.ChangeMark;
        std::vector<TTaskParamNames::Entry> names;
        for (int i = 0; i < catalogue.Count(); ++i) {
            const TNuFmtRec& e = catalogue.Items(i);
            // Entries without an index or a formula name cannot be named in a formula and are left
            // out.
            if (e.ParIndex != 0 && !e.NameInFrml.isEmpty())
                names.push_back({e.NameInFrml, e.ParNum});
        }
        TaskParamNames.SetCatalogue(names);
        ++number_;
    }
    return number_;
}
