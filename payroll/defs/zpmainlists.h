#pragma once

class TCouSqlTStrings;
class TSqlTStrings;

// The organisation's settings lists, held while the program runs: the
// branch's "ZpMainPars" (the organisation record's texts), "Бухгалтерия"
// (the cash order codes), "Печать перечислений", "Отч_Надбавки" and
// "Отч_ВозрКат". Loading them again reads the database anew.
void LoadZpMainSettings();
// Reads the branch's "ZpMainPars" again (the current place's branch) into
// the organisation record, e.g. after the organisation settings were edited.
void ReloadZpMainSettings();
void FreeZpMainSettings();

// nullptr before LoadZpMainSettings and after FreeZpMainSettings.
TCouSqlTStrings* ZpMainParsList();
TSqlTStrings* ZpAccountingList();
TSqlTStrings* ZpTransferPrintList();
TSqlTStrings* ZpAllowanceReportList();
TSqlTStrings* ZpAgeReportList();
