/*
 * Builds the SQL that works out incomes by age group and staff kind in temporary tables on the
 * server, then hands out the SELECT and the column captions that show the result. Results are
 * first gathered per subdivision, employee and staff kind, next turned into employee rows, and
 * from those into subdivision and grand totals, so each stage reads what the one before it
 * inserted. The list can be queried only after a fill on the same connection, because the tables
 * are temporary. Field aliases in the SELECT and in the caption definitions have to agree.
 */
#include "payroll/reports/incbyage.h"

#include "libmain/books/sbdref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/customref.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"

namespace {

const QString kIncomes = QStringLiteral("IncByAge");

// A result without a category is compared as 0. CollectLines puts this same text into both the
// SELECT and the GROUP BY, which keeps the grouped query valid.
QString StagerCase(int stagerKat)
{
    return QStringLiteral("CASE COALESCE(Res.Kat,0) WHEN ") + SqlInt(stagerKat) + QStringLiteral(" THEN 1 ELSE 0 END");
}

// One type's results per subdivision, birth year, employee and staff kind.
QStringList CollectLines(int nn, const QString& amount, const QString& where, int stagerKat, bool withCodes)
{
    // The amount argument is the text put before the bracket, "SUM" or "-SUM", so deductions are
    // stored negative and a later plain sum nets them: 1000 of income and 200 of deductions give
    // rows of 1000 and -200, in total 800. Amounts under the excess code go to Rez1216 and are
    // left out of Rez. The ZpNu join is added only when the condition refers to NU.
    const QString code = SqlInt(kExcessCode);
    return {QStringLiteral("INSERT INTO ") + kIncomes + QStringLiteral("(NN,Podr,Is66,EmpCode,IsStager,Rez,Rez1216)"),
            QStringLiteral(" SELECT ") + SqlInt(nn)
                + QStringLiteral(",Res.Podr,CASE WHEN EXTRACT(YEAR FROM Emp.BirthDay)<=1966 THEN 1 ELSE 0 END,"
                                 "Res.EmpCode,")
                + StagerCase(stagerKat) + u',' + amount + QStringLiteral("(CASE WHEN Res.NuCode<>") + code
                + QStringLiteral(" THEN COALESCE(Res.Rez,0) ELSE 0 END),SUM(CASE WHEN Res.NuCode=") + code
                + QStringLiteral(" THEN COALESCE(Res.Rez,0) ELSE 0 END)"),
            QStringLiteral(" FROM ZpRez Res LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Res.EmpCode"),
            // Only months paid through a payment sheet count.
            u' '
                + MakeClcEmpJoinByAlias(QStringLiteral("JOIN"), QStringLiteral("Res"), QStringLiteral("Clc"),
                                        QStringLiteral("AND Clc.VedCode>0")),
            QStringLiteral(" LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"
                           " LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
            withCodes ? QStringLiteral(" LEFT OUTER JOIN ZpNu NU ON Res.NuCode=NU.Code") : QString(),
            QStringLiteral(" WHERE ") + where,
            QStringLiteral(" GROUP BY Res.Podr,EXTRACT(YEAR FROM Emp.BirthDay),Res.EmpCode,") + StagerCase(stagerKat)
                + u';'};
}

// The fallback covers both a missing subdivision book and a book that names no column. Either way
// the text refers to the alias Sbd, which the caller has to join.
QString SbdNameColumn()
{
    QString text;
    if (const TCustomRef* book = SbdRef())
        book->GetNameColumn(QStringLiteral("Sbd"), text);
    return text.isEmpty() ? QStringLiteral("Sbd.name") : text;
}

QString Sum(const QString& field)
{
    return QStringLiteral("SUM(Res.") + field + QStringLiteral(") ") + field;
}

// The share is taken of the group's sum and rounded once, not per employee. Two shares rounded
// apart need not add up to the share of their joint percentage: of 10.03, 6 % is 0.60 and 14 % is
// 1.40, together 2.00, while 20 % is 2.01.
QString Share(const QString& field, int percent, const QString& as)
{
    // Money, as the amounts it is taken of.
    return QStringLiteral("CAST(ROUND(SUM(Res.") + field + QStringLiteral(")*") + SqlInt(percent)
           + QStringLiteral("/100,2) AS numeric(19,4)) ") + as;
}

} // namespace

// The explicit IS NULL is needed because NOT (NULL IN (...)) is NULL in SQL and would drop the
// row. The birthday test matters to CollectLines as well: its CASE would send an employee without
// a birthday to the ELSE branch, that is to the younger group.
QString IncByAgeFixedWhere(int katV_S, int katMlN_S)
{
    // A result without a category is no command category.
    return QStringLiteral(
               "Emp.BirthDay IS NOT NULL AND COALESCE(Res.Podr,0)<>0 AND (Res.Kat IS NULL OR NOT Res.Kat IN (")
           + SqlInt(katV_S) + u',' + SqlInt(katMlN_S) + QStringLiteral("))");
}

TIncByAgeCounts FillIncByAge(TLwQuery& query, const TIncByAgeParams& p)
{
    const QString rows = kIncByAgeRows;
    // The tables outlive a single fill within the session, so a second run on the same connection
    // has to drop them before creating them again.
    QStringList lines{
        QStringLiteral("DROP TABLE IF EXISTS ") + rows + u',' + kIncomes + u';',
        QStringLiteral("CREATE TEMP TABLE ") + rows
            + QStringLiteral("(NN smallint NULL, AllNN smallint NULL, Podr int NULL, EmpCode int NULL,"
                             " Stager66 numeric(19,4) NULL, Volno66 numeric(19,4) NULL, Stager67 numeric(19,4) NULL,"
                             " Volno67 numeric(19,4) NULL, Rez1216 numeric(19,4) NULL, Cnt1216 int NULL,"
                             " Cnt int NULL);"),
        QStringLiteral("CREATE TEMP TABLE ") + kIncomes
            + QStringLiteral("(NN smallint NULL, IsStager smallint NULL, Podr int NULL, EmpCode int NULL,"
                             " Is66 smallint NULL, Rez numeric(19,4) NULL, Rez1216 numeric(19,4) NULL);"),
    };
    // The accruals, and the codes the fields add to them.
    QStringList codes;
    for (const QString& cond : {p.ExtraWhere, p.ExcessWhere})
        if (!cond.isEmpty())
            codes << cond;
    codes << QStringLiteral("NU.NuType=1");
    // The alternatives are bracketed before the list's condition is added, since AND binds tighter
    // than OR: without the brackets that condition would restrict only the last alternative, the
    // accrual type, and the extra codes would come in for everybody.
    QString incomes = u'(' + codes.join(QStringLiteral(" OR ")) + u')';
    AppendAnd(incomes, p.Where);
    lines << CollectLines(1, QStringLiteral("SUM"), incomes, p.StagerKat, true);
    if (!p.DeductWhere.isEmpty()) {
        QString deductions = p.DeductWhere;
        AppendAnd(deductions, p.Where);
        lines << CollectLines(2, QStringLiteral("-SUM"), deductions, p.StagerKat, false);
    }
    // Subdivisions are lifted to their top level before any employee rows are made. An employee
    // with results in two departments of one top subdivision therefore gets a single row there
    // instead of two.
    lines << QStringLiteral("UPDATE ") + kIncomes + QStringLiteral(" SET Podr=")
                 + MakeSbdTopCodeSql(QStringLiteral("Podr")) + u';';
    // Employee rows of either group; both types are summed, so the
    // deductions reduce the incomes.
    for (const auto& [is66, suffix] : {std::pair{1, QStringLiteral("66")}, std::pair{0, QStringLiteral("67")}})
        lines << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(NN,AllNN,EmpCode,Podr,Stager") + suffix
                     + QStringLiteral(",Volno") + suffix + QStringLiteral(",Rez1216)")
              << QStringLiteral(" SELECT 1,0,EmpCode,Podr,SUM(CASE IsStager WHEN 1 THEN Rez ELSE 0 END),"
                                "SUM(CASE IsStager WHEN 1 THEN 0 ELSE Rez END),SUM(Rez1216) FROM ")
                     + kIncomes + QStringLiteral(" WHERE Is66=") + SqlInt(is66)
                     + QStringLiteral(" GROUP BY EmpCode,Podr;");
    // The subdivision totals take number 2 by names, where they follow the employees, and 0
    // otherwise, where they are the list's only subdivision rows. They are summed from the
    // employee rows, so those must already be there.
    const QString totalNN = p.ByNames ? QStringLiteral("2") : QStringLiteral("0");
    lines << QStringLiteral("INSERT INTO ") + rows
                 + QStringLiteral("(NN,AllNN,Podr,Stager66,Stager67,Volno66,Volno67,Rez1216)")
          << QStringLiteral(" SELECT ") + totalNN
                 + QStringLiteral(",0,Podr,SUM(Stager66),SUM(Stager67),SUM(Volno66),SUM(Volno67),SUM(Rez1216) FROM ")
                 + rows + QStringLiteral(" WHERE NN=1 GROUP BY Podr;");
    // By names, a heading without sums is added for each total just made. Without names the
    // employee rows have served their purpose and go, but only now, after the totals were computed
    // from them.
    if (p.ByNames)
        lines << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(NN,AllNN,Podr) SELECT 0,0,Podr FROM ") + rows
                     + QStringLiteral(" WHERE NN=2;");
    else
        lines << QStringLiteral("DELETE FROM ") + rows + QStringLiteral(" WHERE NN=1;");
    // The grand total reads just the subdivision rows under totalNN. Summing the whole table would
    // count each amount twice by names, once from the employee and once from his subdivision.
    lines << QStringLiteral("INSERT INTO ") + rows
                 + QStringLiteral("(NN,AllNN,Stager66,Stager67,Volno66,Volno67,Rez1216)")
          << QStringLiteral(" SELECT 4,4,SUM(Stager66),SUM(Stager67),SUM(Volno66),SUM(Volno67),SUM(Rez1216) FROM ")
                 + rows + QStringLiteral(" WHERE NN=") + totalNN + u';'
          << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(NN,AllNN) VALUES (3,3)");
    RunQueryLines(&query, false, lines);

    TIncByAgeCounts counts;
    // The inner DISTINCT counts an employee once per group however many subdivisions paid him,
    // while one with results of both staff kinds counts in each. Only income rows are read, so a
    // deduction alone adds nobody.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT IsStager,Is66,COUNT(*) AS Cnt FROM (SELECT DISTINCT EmpCode,IsStager,Is66 FROM ")
         + kIncomes + QStringLiteral(" WHERE NN=1) Emps GROUP BY IsStager,Is66")});
    for (query.First(); !query.Eof(); query.Next()) {
        const bool stager = query.FieldByName(QStringLiteral("IsStager")).AsInteger() == 1;
        const bool older = query.FieldByName(QStringLiteral("Is66")).AsInteger() == 1;
        // Groups without employees return no row and keep the zero from the structure's default.
        const int count = query.FieldByName(QStringLiteral("Cnt")).AsInteger();
        (stager ? (older ? counts.Stager66 : counts.Stager67) : (older ? counts.Volno66 : counts.Volno67)) = count;
    }
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT COUNT(*) AS Cnt FROM ") + kIncomes + QStringLiteral(" Res WHERE Res.Rez1216<>0")});
    // COUNT without grouping returns exactly one row, so no end-of-data check is needed.
    counts.Excess = query.FieldByName(QStringLiteral("Cnt")).AsInteger();
    CloseQuery(&query);
    return counts;
}

void DropIncByAge(TLwQuery& query)
{
    DropTable(&query, kIncByAgeRows);
    DropTable(&query, kIncomes);
}

QString IncByAgeListSql(int mode, int p, bool byNames)
{
    // The SUMs join the employee rows of both age groups; columns a row never filled are NULL and
    // are ignored. The aliases ending in 4, 10 and 14 are fixed names, not percentages: with p = 6
    // the field Stager67Prc4 holds 6 % and Stager67Prc10 holds 14 %.
    const QString sbdName = SbdNameColumn();
    QStringList columns;
    if (mode == 2)
        columns = {Sum(QStringLiteral("Stager66")),
                   Share(QStringLiteral("Stager66"), 20, QStringLiteral("Stager66Prc14")),
                   Sum(QStringLiteral("Volno66")),
                   Share(QStringLiteral("Volno66"), 20, QStringLiteral("Volno66Prc14")),
                   Sum(QStringLiteral("Stager67")),
                   Share(QStringLiteral("Stager67"), p, QStringLiteral("Stager67Prc4")),
                   Share(QStringLiteral("Stager67"), 20 - p, QStringLiteral("Stager67Prc10")),
                   Sum(QStringLiteral("Volno67")),
                   Share(QStringLiteral("Volno67"), p, QStringLiteral("Volno67Prc4")),
                   Share(QStringLiteral("Volno67"), 20 - p, QStringLiteral("Volno67Prc10"))};
    else
        columns = {Sum(QStringLiteral("Stager66")), Sum(QStringLiteral("Volno66")), Sum(QStringLiteral("Stager67")),
                   Sum(QStringLiteral("Volno67")), Sum(QStringLiteral("Rez1216"))};
    QString select = QStringLiteral("SELECT Res.AllNN,Res.NN,Res.Podr,") + sbdName + QStringLiteral(" AS SbdName,")
                     + columns.join(u',');
    QString from = QStringLiteral(" FROM ") + kIncByAgeRows + QStringLiteral(" Res ")
                   + MakeSbdJoin(QStringLiteral("Sbd"), QStringLiteral("Res.Podr"));
    QString group = QStringLiteral(" GROUP BY Res.AllNN,Res.NN,Res.Podr,") + sbdName;
    // AllNN keeps the count row and the grand total at the end. Within a subdivision's name, NN
    // then gives heading 0, employees 1, total 2.
    QString order = QStringLiteral(" ORDER BY Res.AllNN,SbdName,Res.NN");
    if (byNames) {
        select += QStringLiteral(",Res.EmpCode,Emp.Fio AS EmpName");
        from += QStringLiteral(" LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Res.EmpCode");
        group += QStringLiteral(",Res.EmpCode,Emp.Fio");
        order += QStringLiteral(",EmpName");
    }
    return select + from + group + order;
}

// Columns are tied to the SELECT by field name, not position: civilian staff come first here
// although the SELECT starts with trainees. A field renamed on one side has to be renamed on the
// other.
QStringList IncByAgeColumnDefs(int mode, int p)
{
    const QString civil = QStringLiteral("Волнонаемные\n");
    const QString trainees = QStringLiteral("Стажеры\n");
    const QString older = QStringLiteral("1966 года рождения и старше");
    const QString younger = QStringLiteral("1967 года рождения и моложе");
    const QString subdivision = QStringLiteral("Подразделение;SbdName;30");
    if (mode != 2)
        return {subdivision,
                civil + older + QStringLiteral(";Volno66;12"),
                civil + younger + QStringLiteral(";Volno67;12"),
                trainees + older + QStringLiteral(";Stager66;12"),
                trainees + younger + QStringLiteral(";Stager67;12"),
                QStringLiteral("Превышение;Rez1216;12")};
    const QString incomes = QStringLiteral("\nДоходы;");
    const QString insurance20 = QStringLiteral("\nСтраховая часть (20%);");
    const QString funded = QStringLiteral("\nНакопительная часть(") + QString::number(p) + QStringLiteral("%) ;");
    const QString insurance = QStringLiteral("\nСтраховая часть(") + QString::number(20 - p) + QStringLiteral("%) ;");
    QStringList lines{subdivision};
    // The kind is also the prefix of the field names, so "Volno" yields Volno66, Volno66Prc14,
    // Volno67, Volno67Prc4 and Volno67Prc10, the aliases the list gives them in mode 2.
    for (const QString& kind : {QStringLiteral("Volno"), QStringLiteral("Stager")}) {
        const QString group = kind == QStringLiteral("Volno") ? civil : trainees;
        lines << group + older + incomes + kind + QStringLiteral("66;12")
              << group + older + insurance20 + kind + QStringLiteral("66Prc14;12")
              << group + younger + incomes + kind + QStringLiteral("67;12")
              << group + younger + funded + kind + QStringLiteral("67Prc4;12")
              << group + younger + insurance + kind + QStringLiteral("67Prc10;12");
    }
    return lines;
}
