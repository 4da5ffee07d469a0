/*
 * Builds the main book in one work table by a series of SQL statements and then reads it back. The
 * listed accounts go in first, CalcReportBalances works on that table, and one UPDATE per journal
 * and side then fills the journal columns. Rows without figures are deleted next, and the total is
 * added last. The list from MainBookJournals sets the column numbers, so it has to be read before
 * BuildMainBook. MainBookAmountColumns and MainBookSelect read the finished table, so they come
 * after it.
 */
#include "payroll/accounting/reports/mainbook.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/progress.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"

namespace {

const QString kMainBookTable = QStringLiteral("RptMainBook");

void MainBookProgress(const TMainBookOptions& options, const QString& text)
{
    if (options.ShowProgress)
        ShowProgressMessage(text);
}

// For statements whose rows nobody reads: the reading functions below pass true instead and close
// the query themselves after taking the fields.
void RunMainBookLines(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, false, lines);
    query.Close();
}

// The one source of the journal column names, with n counted from 1: debit and 2 give DbSum2. The
// table's definition, the updates, the total and MainBookAmountColumns all have to agree on them.
QString JournalColumn(bool debit, int n)
{
    return (debit ? QStringLiteral("DbSum") : QStringLiteral("CrSum")) + QString::number(n);
}

// Accounts compare without regard to case, which LIKE cannot do; the levels
// are counted by the dots, which have no case.
QString InPattern(const QString& column, const QString& pattern)
{
    return u'(' + column + QStringLiteral(" COLLATE \"C\") LIKE ") + SqlStr(pattern);
}

// Exactly one dot: 302.11 passes, 302 fails the first pattern and 302.11.1 is thrown out by the
// second.
QString SecondLevel(const QString& column)
{
    return u'(' + InPattern(column, QStringLiteral("%.%")) + QStringLiteral(" AND NOT ")
           + InPattern(column, QStringLiteral("%.%.%")) + u')';
}

// Groups mode is tested first, so a group wins over a base account that is also set; BuildMainBook
// decides on the total row by the same precedence.
QString MainBookAccountRows(const TAccReportCond& cond)
{
    QString which;
    if (cond.GroupsMode()) {
        which = QStringLiteral("EXISTS (SELECT 1 FROM BuhAccGrp Grp WHERE Grp.Plan_Id=Acc.Plan_Id AND Grp.Acc=Acc.Path"
                               " AND ")
                + RptGroupCodeCond(cond.Group, QStringLiteral("Grp.Grp")) + QStringLiteral(") AND ")
                + SecondLevel(QStringLiteral("Acc.Path"));
    } else if (const QString acc = cond.BaseAcc.trimmed(); !acc.isEmpty()) {
        // The account itself and its direct children, whose path is the base, a dot and their own
        // Shifr. With base 302, Shifr 11 gives 302.11, which is taken; 302.11.1 with Shifr 1 would
        // have to equal 302.1 and stays out.
        which = QStringLiteral("(Acc.Path=") + SqlStr(acc) + QStringLiteral(" OR Acc.Path=") + SqlStr(acc + u'.')
                + QStringLiteral("||rtrim(Acc.Shifr))");
    } else {
        // A path equal to its own Shifr has no parent in front of it, which makes it a first-level
        // account.
        which = QStringLiteral("(Acc.Path=rtrim(Acc.Shifr) OR ") + SecondLevel(QStringLiteral("Acc.Path")) + u')';
    }
    return QStringLiteral("INSERT INTO ") + kMainBookTable
           + QStringLiteral("(NN,Path,BudCode) SELECT DISTINCT 0,Acc.Path,") + SqlInt(cond.BudCode)
           + QStringLiteral(" FROM buhplan Acc WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Acc.Plan_Id"))
           + QStringLiteral(" AND ") + which + RptSrcFinCond(cond.SrcFin, QStringLiteral("Acc"))
           + RptDelCond(QStringLiteral("Acc"));
}

// The journal's turnover on one side into its column: of the account rows,
// or (branch) of the rows per RUZ, each posting counted by the RUZ of that
// side. A posting counts for every listed account that it or its
// sub-accounts touch.
QString JournalTurnover(const TAccReportCond& cond, int journalId, const QString& column, bool debit, bool branch)
{
    const QString side = QStringLiteral("p.") + (debit ? QStringLiteral("Deb") : QStringLiteral("Cre"));
    // A posting without a RUZ counts as RUZ 0, and so does a row whose Reg is null; a plain
    // comparison of two nulls would lose it.
    const QString reg = QStringLiteral("COALESCE(") + side + QStringLiteral("Reg,0)");
    QString sources;
    // The alias SF exists only when sources are chosen, so the condition on SF below relies on
    // RptSrcFinCond adding nothing for an empty list.
    if (!cond.SrcFin.isEmpty())
        sources = QStringLiteral(" LEFT OUTER JOIN buhplan SF ON SF.Plan_Id=p.Plan_Id AND SF.Path=") + side;
    // WithObor only goes from 0 to 1: a later journal with a zero sum keeps the mark an earlier
    // one set. An account without postings in this journal is not updated and keeps NULL in the
    // column. The IsReg tests are needed inside and outside, because an account and its RUZ rows
    // share one Path: with three RUZ rows, a posting of 100 grouped by Path alone would come out
    // as 400.
    return QStringLiteral("UPDATE ") + kMainBookTable + QStringLiteral(" Dst SET ") + column
           + QStringLiteral("=Prv.SumPrv,WithObor=CASE WHEN COALESCE(Dst.WithObor,0)<>0 OR COALESCE(Prv.SumPrv,0)<>0"
                            " THEN 1 ELSE 0 END FROM (SELECT D.Path,")
           + (branch ? QStringLiteral("COALESCE(D.Reg,0) Reg,") : QString())
           + QStringLiteral("SUM(p.SumPrv) SumPrv FROM ") + kMainBookTable + QStringLiteral(" D JOIN BUHPROV p ON ")
           + AccTreeColCond(side, QStringLiteral("D.Path")) + sources + QStringLiteral(" WHERE D.NN=0")
           + RptPlanCond(cond, QStringLiteral("p.Plan_Id")) + RptPeriodCond(cond, QStringLiteral("p.DateReg"))
           + QStringLiteral(" AND p.ZhoCode=") + SqlInt(journalId) + RptBudgetCond(cond, QStringLiteral("p.BudCode"))
           + RptSrcFinCond(cond.SrcFin, QStringLiteral("SF"))
           + (branch ? QStringLiteral(" AND COALESCE(D.IsReg,0)<>0 AND ") + reg + QStringLiteral("=COALESCE(D.Reg,0)")
                     : QStringLiteral(" AND COALESCE(D.IsReg,0)=0"))
           + MakeCouWhere(QStringLiteral(" AND"), cond.Reg, cond.RegChoice, side + QStringLiteral("Reg"))
           + QStringLiteral(" GROUP BY D.Path") + (branch ? QStringLiteral(",COALESCE(D.Reg,0)") : QString())
           + QStringLiteral(") Prv WHERE Dst.NN=0 AND Dst.Path=Prv.Path")
           + (branch ? QStringLiteral(" AND COALESCE(Dst.IsReg,0)<>0 AND COALESCE(Dst.Reg,0)=Prv.Reg")
                     : QStringLiteral(" AND COALESCE(Dst.IsReg,0)=0"));
}

} // namespace

const QString kMainBookTotalName = QStringLiteral("ИТОГО");

// Id settles the order of journals with equal Shifr, so the column numbers do not depend on the
// order in which the server returns them.
QList<TMainBookJournal> MainBookJournals(TLwQuery& query, const QString& plan)
{
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Id,Shifr FROM BUHZHO WHERE Plan_Id=") + SqlStr(plan),
                   QStringLiteral("ORDER BY Shifr,Id")});
    QList<TMainBookJournal> journals;
    for (query.First(); !query.Eof(); query.Next())
        journals.append({query.Field(0).AsInteger(), query.Field(1).AsString().trimmed()});
    query.Close();
    return journals;
}

void BuildMainBook(TLwQuery& query, const TAccReportCond& cond, const QList<TMainBookJournal>& journals,
                   const TMainBookOptions& options)
{
    // The default 0 makes a row inserted without NN an ordinary book row, which the NN=0
    // conditions of the turnovers and the total count on.
    QString columns = QStringLiteral("WithObor smallint NULL, NN smallint NULL DEFAULT 0, ") + BuhOstColumns();
    for (int n = 1; n <= journals.size(); ++n)
        columns += u',' + JournalColumn(true, n) + QStringLiteral(" numeric(19,4) NULL,") + JournalColumn(false, n)
                   + QStringLiteral(" numeric(19,4) NULL");
    MainBookProgress(options, QStringLiteral("Считываем счета по фильтру"));
    RunMainBookLines(query, {RptTempTable(kMainBookTable, columns) + u';',
                             QStringLiteral("CREATE INDEX ON ") + kMainBookTable + QStringLiteral("(Path);"),
                             MainBookAccountRows(cond)});
    TRptCalcOptions calc;
    calc.SrcFin = cond.SrcFin;
    calc.ByReg = options.ByBranch;
    calc.ShowProgress = options.ShowProgress;
    // This has to come before the turnovers: no statement in this file inserts rows per RUZ, and
    // the branch updates fill only rows that are already there.
    CalcReportBalances(cond, kMainBookTable, calc);

    MainBookProgress(options, QStringLiteral("Обороты по колонкам"));
    QStringList lines;
    // Two updates per journal, four with the RUZ breakdown: three journals then make twelve
    // statements, sent in one run with the clean-up and the total.
    for (int n = 1; n <= journals.size(); ++n) {
        for (const bool debit : {true, false}) {
            lines << JournalTurnover(cond, journals.at(n - 1).Id, JournalColumn(debit, n), debit, false) + u';';
            if (options.ByBranch)
                lines << JournalTurnover(cond, journals.at(n - 1).Id, JournalColumn(debit, n), debit, true) + u';';
        }
    }
    // Runs after every turnover, when WithObor is final. The mark keeps a row whose journals
    // cancel out: debits of 50 in one and -50 in another may leave DbObor at 0, yet both columns
    // have something to show.
    lines << QStringLiteral("DELETE FROM ") + kMainBookTable
                 + QStringLiteral(" WHERE COALESCE(WithObor,0)=0 AND COALESCE(DbBeg,0)=0 AND COALESCE(CrBeg,0)=0"
                                  " AND COALESCE(DbObor,0)=0 AND COALESCE(CrObor,0)=0;");
    if (cond.BaseAcc.trimmed().isEmpty() || cond.GroupsMode()) {
        // The total takes the first-level accounts (in groups mode every
        // listed account), never a row per RUZ: a sub-account's sums are in
        // its parent's already.
        QStringList sums;
        QStringList names;
        for (int n = 1; n <= journals.size(); ++n)
            names << JournalColumn(true, n) << JournalColumn(false, n);
        // The same list gives the INSERT its columns and the SELECT its sums, so the two stay in
        // step when a column is added.
        names << QStringLiteral("DbBeg") << QStringLiteral("CrBeg") << QStringLiteral("DbObor")
              << QStringLiteral("CrObor") << QStringLiteral("DbEnd") << QStringLiteral("CrEnd");
        for (const QString& name : names)
            sums << QStringLiteral("SUM(") + name + u')';
        // If 302 and its only sub-account 302.11 both show 100, the total takes 100, not 200. The
        // sums have no GROUP BY, so an empty book still gets its total row, with NULL amounts.
        lines << QStringLiteral("INSERT INTO ") + kMainBookTable + QStringLiteral("(NN,Name,") + names.join(u',')
                     + QStringLiteral(") SELECT 1,") + SqlStr(kMainBookTotalName) + u',' + sums.join(u',')
                     + QStringLiteral(" FROM ") + kMainBookTable + QStringLiteral(" WHERE NN=0")
                     + (cond.GroupsMode()
                            ? QString()
                            : QStringLiteral(" AND NOT ") + InPattern(QStringLiteral("Path"), QStringLiteral("%.%")))
                     + QStringLiteral(" AND COALESCE(IsReg,0)=0;");
    }
    RunMainBookLines(query, lines);
    MainBookProgress(options, QStringLiteral("Расчет закончен"));
}

// Asks about all the columns in one pass, which returns a single row of flags. bool_or skips nulls
// and gives NULL when it finds no value at all, hence the COALESCE to false.
QStringList MainBookAmountColumns(TLwQuery& query, int journalCount)
{
    QStringList names;
    QStringList any;
    for (int n = 1; n <= journalCount; ++n)
        for (const bool debit : {true, false}) {
            names << JournalColumn(debit, n);
            any << QStringLiteral("COALESCE(bool_or(") + names.last() + QStringLiteral("<>0),false)");
        }
    if (names.isEmpty())
        return names;
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ") + any.join(u',') + QStringLiteral(" FROM ") + kMainBookTable});
    QStringList shown;
    // Field i answers for names[i], since both lists were filled in the same loop.
    for (int i = 0; i < names.size(); ++i)
        if (query.Field(i).AsBoolean())
            shown << names.at(i);
    query.Close();
    return shown;
}

// NN comes first so that the total, with NN 1, follows the accounts; Path then puts a parent
// before its sub-accounts. The star brings along however many journal columns BuildMainBook made.
QStringList MainBookSelect()
{
    return {QStringLiteral("SELECT * FROM ") + kMainBookTable,
            QStringLiteral("ORDER BY NN,Path,IsReg,Reg NULLS FIRST")};
}
