/*
 * Builds the SQL behind the income-tax reports and runs it in session work tables. A TTaxRunTables
 * object creates the tables for one report shape, keyed by month or by employee, and has to live
 * until the report has been read. A fill function then calls one database procedure per tax
 * column; the rows gathered in rRep are summed per key into rRes, where the base and the tax are
 * computed. For the check report FillTaxCheckEmployees runs first, then FillTaxCheckRows, and
 * TaxCheckSelect supplies the text that reads the result.
 */
#include "payroll/reports/taxreports/taxreportdata.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"

// Column and ListName are passed as text to the database procedures, so Column must match a money
// column of rRep and ListName must match its settings list letter for letter. The order matters
// too, because ColumnCalls marks the first entry. The list is built on the first call and lives
// until the program ends, so the reference may be kept.
const QList<TTaxColumn>& TaxColumns()
{
    static const QList<TTaxColumn> columns = {
        {QStringLiteral("SumAll"), QStringLiteral("Отч_Доход"),
         QStringLiteral("Включаются в доход (помимо начислений)"), QStringLiteral("eAll")},
        {QStringLiteral("SumAllWithMinus"), QStringLiteral("Отч_Доход_С_Минусом"),
         QStringLiteral("в том числе с минусом"), QStringLiteral("EAllWithMinus")},
        {QStringLiteral("SumNeObl"), QStringLiteral("Отч_Необлагаемые"), QStringLiteral("Необлагаемые"),
         QStringLiteral("eNeObl")},
        {QStringLiteral("Sum2000"), QStringLiteral("Отч_Необлагаемые2000"), QStringLiteral("Необлагаемые до 2000"),
         QStringLiteral("e2000")},
        {QStringLiteral("SumVych"), QStringLiteral("Отч_Вычеты"), QStringLiteral("Стандартные вычеты"),
         QStringLiteral("eVych")},
        {QStringLiteral("SumVych2000"), QStringLiteral("Отч_Вычеты2000"), QStringLiteral("Вычеты до 2000"),
         QStringLiteral("eVych2000")},
        {QStringLiteral("NalUd"), QStringLiteral("Отч_УдержанныыйНалог"), QStringLiteral("Удержано налога"),
         QStringLiteral("eNalUd")},
    };
    return columns;
}

QString TaxSettingsSection()
{
    return QStringLiteral("Отч_Налог");
}

namespace {

const QString kMoneyColumns =
    QStringLiteral("SumAll numeric(19,4) NULL, SumAllWithMinus numeric(19,4) NULL, SumNeObl numeric(19,4) NULL,"
                   " Sum2000 numeric(19,4) NULL, SumVych numeric(19,4) NULL, SumVych2000 numeric(19,4) NULL,"
                   " SumBase numeric(19,4) NULL, NalIs numeric(19,4) NULL, NalUd numeric(19,4) NULL");
// SumAllWithMinus is absent here because SumLines folds it into SumNeObl while summing.
const QString kResColumns =
    QStringLiteral("SumAll numeric(19,4) NULL, SumNeObl numeric(19,4) NULL, Sum2000 numeric(19,4) NULL,"
                   " SumVych numeric(19,4) NULL, SumVych2000 numeric(19,4) NULL, SumBase numeric(19,4) NULL,"
                   " NalIs numeric(19,4) NULL, NalUd numeric(19,4) NULL");

// The seven calls of one procedure, income first.
QStringList ColumnCalls(const QString& head)
{
    QStringList lines;
    bool first = true;
    for (const TTaxColumn& c : TaxColumns()) {
        lines << head + SqlStr(c.Column) + u',' + SqlStr(c.ListName) + u',' + SqlInt(first ? 1 : 0)
                     + QStringLiteral(");");
        first = false;
    }
    return lines;
}

// The sums of rRep per key into rRes, then the base and the tax.
QStringList SumLines(const QString& key)
{
    // COALESCE is needed because a column without values sums to NULL, which would turn the whole
    // base into NULL. Example: income 100000, non-taxable 5000, with minus 1000, deductions 2805
    // give SumNeObl 4000, base 93195 and tax 12115 (from 12115.35). The tax needs its own UPDATE
    // after the base, since an UPDATE reads the values from before it and would still see SumBase
    // as 0.
    return {
        QStringLiteral("INSERT INTO rRes(") + key
            + QStringLiteral(",SumAll,SumNeObl,Sum2000,SumVych,SumVych2000,NalUd,SumBase,NalIs) SELECT ") + key
            + QStringLiteral(",COALESCE(SUM(SumAll),0),COALESCE(SUM(SumNeObl),0)-COALESCE(SUM(SumAllWithMinus),0),"
                             "COALESCE(SUM(Sum2000),0),COALESCE(SUM(SumVych),0),COALESCE(SUM(SumVych2000),0),"
                             "COALESCE(SUM(NalUd),0),0,0 FROM rRep GROUP BY ")
            + key + u';',
        // The non-taxable income before 2000 does not enter the base.
        QStringLiteral("UPDATE rRes SET SumBase=SumAll-SumNeObl-SumVych-SumVych2000;"),
        QStringLiteral("UPDATE rRes SET NalIs=ROUND(0.13*SumBase,0);"),
    };
}

} // namespace

// The query is kept by reference and must outlive this object. Dropping first clears tables left
// in the session by an earlier run. The table names are fixed, so two runs cannot share a
// connection at the same time.
TTaxRunTables::TTaxRunTables(TLwQuery& query, bool byEmployee) : query_(query), byEmployee_(byEmployee)
{
    QStringList lines{QStringLiteral("DROP TABLE IF EXISTS rNu, rRep, rRes;"),
                      QStringLiteral("CREATE TEMP TABLE rNu (Code int NULL);")};
    if (byEmployee) {
        lines << QStringLiteral("DROP TABLE IF EXISTS TmpEmp;")
              << QStringLiteral("CREATE TEMP TABLE TmpEmp (KeyEmp int NULL, ") + StaffColumnsDdl().join(u' ')
                     + QStringLiteral(", TabNum varchar(10) NULL, Fio varchar(80) NULL, Podr int NULL, Kat int NULL,"
                                      " PostCode int NULL);")
              << QStringLiteral("CREATE TEMP TABLE rRep (EmpCode int NULL, ") + kMoneyColumns + QStringLiteral(");")
              << QStringLiteral("CREATE TEMP TABLE rRes (EmpCode int NULL, ") + kResColumns + QStringLiteral(");");
    } else {
        lines << QStringLiteral("CREATE TEMP TABLE rRep (CalcMY date NULL, ") + kMoneyColumns + QStringLiteral(");")
              << QStringLiteral("CREATE TEMP TABLE rRes (CalcMY date NULL, ") + kResColumns + QStringLiteral(");");
    }
    RunQueryLines(&query_, false, lines);
}

TTaxRunTables::~TTaxRunTables()
{
    // The query is closed first so that no open result still reads the tables being dropped. An
    // exception must not leave a destructor, as that would end the program.
    try {
        query_.Close();
        QStringList lines{QStringLiteral("DROP TABLE IF EXISTS rNu, rRep, rRes;")};
        // TmpEmp is dropped just when this object made it.
        if (byEmployee_)
            lines << QStringLiteral("DROP TABLE IF EXISTS TmpEmp;");
        RunQueryLines(&query_, false, lines);
    } catch (const std::exception&) {
        // A lost connection took the session's tables with it.
    }
}

// Clearing both tables first lets the function be called again for another employee on the same
// tables without mixing their months.
void FillTaxEmpRows(TLwQuery& query, int empCode, int year)
{
    QStringList lines{QStringLiteral("DELETE FROM rRep;"), QStringLiteral("DELETE FROM rRes;")};
    lines << ColumnCalls(QStringLiteral("SELECT ZpRep_NalogEmpCol(") + SqlInt(empCode) + u',' + SqlInt(year) + u',');
    lines << SumLines(QStringLiteral("CalcMY"));
    RunQueryLines(&query, false, lines);
}

// Needs tables made with byEmployee, as it groups by EmpCode.
void FillTaxCheckRows(TLwQuery& query, int year, bool onlyDifferences)
{
    QStringList lines{QStringLiteral("DELETE FROM rRep;"), QStringLiteral("DELETE FROM rRes;")};
    lines << ColumnCalls(QStringLiteral("SELECT ZpRep_NalogCol(") + SqlInt(year) + u',');
    lines << SumLines(QStringLiteral("EmpCode"));
    // Both sides are non-NULL after SumLines, so the comparison is exact: 12115 computed against
    // 12115.50 withheld keeps the row.
    if (onlyDifferences)
        lines << QStringLiteral("DELETE FROM rRes WHERE NalIs=NalUd;");
    RunQueryLines(&query, false, lines);
}

// The condition is pasted into the WHERE clause after the place test, so it has to begin with AND
// and use the alias Emp. Earlier employees are deleted first.
void FillTaxCheckEmployees(TLwQuery& query, int place, const QString& condition, int topSubdivision)
{
    RunQueryLines(&query, false,
                  {QStringLiteral("DELETE FROM TmpEmp;"),
                   QStringLiteral("INSERT INTO TmpEmp(KeyEmp,TabNum,Fio,Podr,Kat,PostCode)"),
                   QStringLiteral(" SELECT Emp.KeyEmp,Emp.TabNum,Emp.Fio,Emp.Podr,Emp.Kat,Emp.PostCode"),
                   QStringLiteral(" FROM ZpEmp Emp WHERE Emp.Place=") + SqlInt(place) + u' ' + condition});
    // Runs after the insert because it completes rows that must already be in TmpEmp, found by
    // KeyEmp.
    FillStaffColumns(query, QStringLiteral("TmpEmp"), QStringLiteral("KeyEmp"), false, topSubdivision);
}

// The outer join keeps a tax row even when its employee is not in TmpEmp. Run the text while the
// TTaxRunTables object still exists.
QString TaxCheckSelect()
{
    return QStringLiteral("SELECT * FROM rRes r LEFT OUTER JOIN TmpEmp e ON e.KeyEmp=r.EmpCode ORDER BY ")
           + MakeStaffColumnsList(QStringLiteral("e")) + QStringLiteral(", e.Fio");
}
