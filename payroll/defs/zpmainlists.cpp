/*
 * Holds the payroll settings lists read from sections of one table, in a single static set that
 * owns them. Loading fills the main parameters first and then the other lists, passing the main
 * and accounting ones on to be applied. The accessors lend plain pointers, which are null until
 * the list is first loaded.
 */
#include "payroll/defs/zpmainlists.h"

#include "payroll/core/zpcurrent.h"
#include "payroll/refs/cousqltstrings.h"

#include <memory>

namespace {

const QString kIniTable = QStringLiteral("ZpIniFile");

struct TMainLists {
    std::unique_ptr<TCouSqlTStrings> mainPars;
    std::unique_ptr<TSqlTStrings> accounting;
    std::unique_ptr<TSqlTStrings> transferPrint;
    std::unique_ptr<TSqlTStrings> allowanceReport;
    std::unique_ptr<TSqlTStrings> ageReport;
};

TMainLists& Lists()
{
    static TMainLists lists;
    return lists;
}

void EnsureLoaded(std::unique_ptr<TSqlTStrings>& list, const char* section)
{
    // The object is made once but read anew on each call, so a pointer handed out earlier stays
    // valid across a reload.
    if (!list)
        list = std::make_unique<TSqlTStrings>(kIniTable, QString::fromUtf8(section));
    list->Load();
}

} // namespace

void ReloadZpMainSettings()
{
    TMainLists& lists = Lists();
    if (!lists.mainPars)
        lists.mainPars = std::make_unique<TCouSqlTStrings>(kIniTable, QStringLiteral("ZpMainPars"));
    // The organisation's texts are those of the current place's branch.
    lists.mainPars->Cou = ZpCurrent().CurPlaceReg;
    lists.mainPars->Load();
    ReloadZpMainSettings(*lists.mainPars);
}

void LoadZpMainSettings()
{
    ReloadZpMainSettings();
    TMainLists& lists = Lists();
    EnsureLoaded(lists.accounting, "Бухгалтерия");
    LoadZpAccountingCodes(*lists.accounting);
    EnsureLoaded(lists.transferPrint, "Печать перечислений");
    EnsureLoaded(lists.allowanceReport, "Отч_Надбавки");
    EnsureLoaded(lists.ageReport, "Отч_ВозрКат");
}

void FreeZpMainSettings()
{
    // Assigning an empty set destroys the lists. Pointers taken from the accessors must not be
    // used after this; a later load creates new objects.
    Lists() = TMainLists();
}

TCouSqlTStrings* ZpMainParsList()
{
    return Lists().mainPars.get();
}

TSqlTStrings* ZpAccountingList()
{
    return Lists().accounting.get();
}

TSqlTStrings* ZpTransferPrintList()
{
    return Lists().transferPrint.get();
}

TSqlTStrings* ZpAllowanceReportList()
{
    return Lists().allowanceReport.get();
}

TSqlTStrings* ZpAgeReportList()
{
    return Lists().ageReport.get();
}
