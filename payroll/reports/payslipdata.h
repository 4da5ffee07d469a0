#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// What a run of pay slips is asked for: the month, the calculations, the
// switches of the pay slip dialog and the settings the data depends on.
struct TPaySlipOptions {
    // The slip month M (any day of it; the first is used).
    TDateTime Month;
    // The calculations (ZpRez.ClcID) to take; empty: all.
    QList<int> Calcs;
    // Or the condition of the dialog's calculation field on the results
    // (column Res.ClcID) and on the employees' calculations (clc.ClcID).
    QString ResCalcCondition;
    QString ClcCalcCondition;
    // "Печатать пустые расчетные листки".
    bool PrintEmpty = false;
    // "Группировать по Н/У": results of one code, task and month summed
    // into one line; otherwise every result row stays a line.
    bool GroupByCode = false;
    // "Группировать по расчету" no: each calculation gets its own block of
    // lines with its own totals.
    bool SplitByCalculation = true;
    // "Сортировка": 0 by personnel number, 1 by name.
    int Order = 0;
    // "PrNumVed", "PrNumPP" of section "RaschetList".
    bool PrNumVed = false;
    bool PrNumPP = false;
    // Comma list of the sick-leave and vacation-pay codes, each printed as
    // one line over all its report months.
    QString OnceCodes;
    // The code counting dependants, the code of the long-service allowance
    // percentage and the length-of-service characteristic; 0 for none.
    int ChildCode = 0;
    int AgePrcCode = 0;
    int ServiceDef = 0;

    // Fills the settings part (sheet-number switches, code roles, sick-leave
    // and vacation-pay codes) from the program's settings and the database.
    void ReadProgramSettings(TLwQuery& query);
};

// Builds the data of pay slips in tables of the database session.
//
// The employees are the rows of a session table made by
// CreatePaySlipEmpTable and filled by the caller with KeyEmp. The build puts
// one title row per employee back into that table (who, where, dependants,
// service, sheet numbers, line count) and the slip lines into a detail
// table, then opens the caller's title and detail queries on them in one
// employee order. The lines are read set-based: a fixed number of
// statements per run, whatever the number of employees.
//
// The tables a build uses for itself carry a name of their own per build,
// so builds may nest in one session; they are dropped on the way out,
// whatever happens. A failing statement leaves the build with the query
// wrapper's exception (EQueryException). Missing total codes of the pay
// slip settings are refused before anything is built: Exception naming the
// roles that are not set.
class TPaySlipBuilder {
public:
    TPaySlipBuilder(TLwQuery& work, TPaySlipOptions options);

    // Print way: opens title (one row per employee: KeyEmp, StaffPodr,
    // TabNum, FIO, ZvnName, Account, Clndr, Cnt, Child, AgeDateVal,
    // AgeYMDDate, AgePrc, ClcNums) and detail (KeyEmp, NuCode, NuName, Ord,
    // RepMY, Hour, nSum, uSum, ClcID when split, KeyRez when not grouped).
    void BuildForPrint(const QString& empTable, TLwQuery& title, TLwQuery& detail);
    // Excel way: the finished lines stay in the session table dtlTable
    // (ID, KeyEmp, StaffPodr, NuCode, NuName, Ord, RepMy, TabNum, FIO, ClcID,
    // KeyRez, Hour, nSum, uSum) and the service text in the employee table's
    // Vysl; detail gets the text "SELECT * FROM <dtlTable> ORDER BY ID" (not
    // opened), title is opened on the first employee row.
    void BuildForExcel(const QString& empTable, const QString& dtlTable, TLwQuery& title, TLwQuery& detail);

    // Statements sent by the last build.
    int StatementCount() const { return statements_; }

    // The roles of the total codes that are not set, by caption.
    static QStringList MissingTotalRoles(TLwQuery& query);

private:
    struct Totals {
        int accrued = 0, deducted = 0, toPay = 0;
        QString toPayName;
    };
    void Build(const QString& empTable, const QString& dtlTable, TLwQuery& title, TLwQuery& detail, bool excel);
    Totals ReadTotals();
    void Run(const QString& sql);
    void BuildLines(const QString& emp, const Totals& totals);
    void BuildReferenceLines(const QString& emp);
    // A line of the code for every employee (and calculation) with lines
    // but none of that code.
    void InsertMissingLine(int code, const QString& nameSql);
    void BuildTitleRows(const QString& emp);
    void FillSheetNumbers(const QString& emp);
    QString CalcCondition(const QString& column) const;
    QString OrderList(const QString& staff, bool withLines) const;

    TLwQuery& work_;
    TPaySlipOptions options_;
    QString det_, spr_, clc_, prz_;
    int statements_ = 0;
};

// The length of service of a title row ("05л 03м 00д на 15.03.2007"),
// followed by ", " and the allowance percentage when there is one; empty
// without a length of service.
QString PaySlipServiceText(const TLwQuery& title);
// Creates the session's employee table of a pay slip run (no rows).
void CreatePaySlipEmpTable(TLwQuery& query, const QString& table);
// A session table name of its own: base followed by a number not used
// before in this process.
QString UniquePaySlipTableName(const QString& base);
