#pragma once

#include "payroll/sheets/registryfiles/registrydata.h"
#include "platform/datetime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class PgConnection;

// What the registries printed from spreadsheet templates are filled with:
// named values ("{RegNum}" in a cell) and the rows of the lines band.
struct TRegistryWorkbookData {
    QList<QPair<QString, QVariant>> Params;
    QStringList Fields;
    QList<QVariantList> Rows;

    // The value of a parameter (case ignored); invalid when there is none.
    QVariant Param(const QString& name) const;
};

// The signatures and the month of the registry for crediting money.
struct TRegistryExcelChoice {
    TDateTime Period; // any day of the month
    QString Dol1;
    QString Signat1;
    QString Dol2;
    QString Signat2;
};

// "Реестр для зачисления денежных средств": RegNum, RegDate ("05 марта
// 2012г."), ItogSum (the sum of all lines, a number), Period ("Март 2012"),
// Dol1, Dol2, Signat1, Signat2; lines (band "QLst") with id, EmpCode, FIO,
// TabNum, VedNum, VedKey, Account, BankSum, in the order of the registry
// lines list (orderBy as LoadRegistryLines takes it). In link mode a line's
// VedNum lists the numbers of its sheets and VedKey counts them; otherwise
// they are the one sheet's number and key, and VedCode is there too.
// Throws Exception "Реестр не найден" for an unknown registry.
TRegistryWorkbookData RegistryExcelData(PgConnection& connection, int id, const TRegistryExcelChoice& choice,
                                        bool linkMode, const QString& orderBy);

// The registry form of the bank: RegNum, RegDate and RegDateStr, CurDate
// (today, a date), CliName, CliINN, CliAccount (the organisation), PPNum,
// PPDate and PPDateStr (the payment order), LstCount, BnkRegNum, BnkRegDate
// and BnkRegDateStr (the salary agreement), SumAll and SumAllStr (in words
// with roubles and kopecks). Dates "dd.mm.yyyy", their Str forms "05 марта
// 2012г.". Count and sum are those of all the registry's lines, as its lines
// band (Num from 1, SumAll, FIO, Account) lists them, by personnel number
// and name. Throws Exception "Реестр не найден" for an unknown registry.
TRegistryWorkbookData AlfaBankData(PgConnection& connection, int id, const TOrgRequisites& org, TDateTime today);

// The file of the bank's additional workbook: the organisation's short
// name, "_", the registry date as ddmmyy, "-", the number (each separator
// only where both sides are there), blanks, "\" and "/" made "_", then the
// extension: "Школа_№5_050312-15.xlsx".
QString AlfaAdditionalFileName(const QString& shortName, TDateTime regDate, const QString& regNum,
                               const QString& extension);
