#include "payroll/calc/zpsysparsedata.h"

#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"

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

int TZpSysParseData::DictionaryChangeNumber()
{
    sysData_->Refresh();
    TNuParamList& catalogue = NuParamList();
    catalogue.Refresh();
    if (sysData_->Generation() != lastGeneration_ || catalogue.ChangeMark != lastParamsMark_) {
        lastGeneration_ = sysData_->Generation();
        lastParamsMark_ = catalogue.ChangeMark;
        std::vector<TTaskParamNames::Entry> names;
        for (int i = 0; i < catalogue.Count(); ++i) {
            const TNuFmtRec& e = catalogue.Items(i);
            if (e.ParIndex != 0 && !e.NameInFrml.isEmpty())
                names.push_back({e.NameInFrml, e.ParNum});
        }
        TaskParamNames.SetCatalogue(names);
        ++number_;
    }
    return number_;
}
