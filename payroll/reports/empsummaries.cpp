/*
 * Builds two payroll summaries with one row per employee and a row of totals. In both, Fill
 * gathers the figures in session temp tables, ListSql selects from them, and OpenBuilt runs the
 * two in that order and drops the tables once the list is open. The first summary makes its
 * columns from the data: Fill leaves the captions in lists, and a caption's index is the number in
 * its column's name. So ListSql and ColumnDefs there depend on a finished Fill. The second has
 * fixed columns and keeps nothing between calls. Table names are fixed, so builds on one
 * connection must follow one another.
 */
#include "payroll/reports/empsummaries.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/reports/svodrun.h"

namespace {

// Runs the lines as one batch without opening a result; several statements may stand in it, parted
// by semicolons. Errors reach the caller, whose catch block cleans up.
void Exec(TLwQuery& q, const QStringList& lines)
{
    q.SetSql(lines);
    RunQuery(&q, false);
}

// Takes the names joined by commas without spaces. IF EXISTS lets it run before anything was
// created or after part of it was dropped, and the pg_temp prefix keeps it off a permanent table
// of the same name.
void DropTemp(const QString& names)
{
    TLwQuery drop;
    QStringList lines;
    for (const QString& name : names.split(u','))
        lines << QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + name + u';';
    drop.SetSql(lines);
    // An error here is swallowed because the drop also runs inside catch blocks: one thrown from
    // it would replace the error that is about to be rethrown.
    try {
        RunQuery(&drop, false);
    } catch (...) {
    }
}

// Returns the first field of every row as text, in the query's order, and closes the query so that
// the caller can give it the next statement.
QStringList ReadColumn(TLwQuery& q, const QStringList& lines)
{
    q.SetSql(lines);
    RunQuery(&q, true);
    QStringList values;
    for (; !q.Eof(); q.Next())
        values << q.Field(0).AsString();
    q.Close();
    return values;
}

// Takes the starting condition by value, so the caller's text stays as it was. An entry of conds
// may be empty: the registry pass without a place hands one in.
QString Where(QString where, const QStringList& conds)
{
    for (const QString& cond : conds)
        AppendAnd(where, cond);
    return where;
}

// The results' joins every builder reads through.
QStringList ResultJoins()
{
    // The WHERE texts of both builders name these aliases, so renaming one breaks them. LSHdr is
    // joined on ce.VedCode and has to come after ce. The outer joins to the calculation and its
    // sheet keep results that have no sheet yet.
    return {QStringLiteral("FROM ZpRez Res"),
            QStringLiteral("LEFT OUTER JOIN ZpNu Nu ON Nu.Code=Res.NuCode"),
            QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Res.EmpCode"),
            MakeClcEmpJoinByAlias(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("Res"), QStringLiteral("ce"),
                                  QString()),
            QStringLiteral("LEFT OUTER JOIN LSHPVed LSHdr ON LSHdr.VedKey=ce.VedCode"),
            PlaceJoin(QStringLiteral("ResPlc"), QStringLiteral("Res.Place"))};
}

// Fills the builder's tables, opens the list on them and drops them, on
// every path.
template <class Builder>
void OpenBuilt(Builder& builder, TLwQuery& list, const TEmpSummaryConds& conds)
{
    // The list may still be open on an earlier build, so it is closed before Fill drops and
    // recreates the tables. Fill stands outside the try because it drops its own tables when it
    // fails.
    list.Close();
    builder.Fill(conds);
    list.SetSqlText(builder.ListSql());
    try {
        RunQuery(&list, true);
    } catch (...) {
        builder.Drop();
        throw;
    }
    // From here on the list's SQL names tables that no longer exist, so refreshing the list takes
    // a new Build, not a reopen.
    builder.Drop();
}

// SvEmpRep holds the report rows, told apart by Nn: 3 is one code of an employee, 0 the employee's
// finished row, 2 the totals. SvEmpVed holds pairs of employee and pay sheet, SvEmpTmp the raw
// sums. In OborRep, Nn is 0 for a single figure, 1 for the employee's row and 2 for the totals.
const QString kRep = QStringLiteral("SvEmpRep");
const QString kVed = QStringLiteral("SvEmpVed");
const QString kTmp = QStringLiteral("SvEmpTmp");
const QString kORep = QStringLiteral("OborRep");
const QString kOTmp = QStringLiteral("OborTmp");

} // namespace

void TSvVedByEmpBuilder::Build(TLwQuery& list, const TEmpSummaryConds& conds)
{
    OpenBuilt(*this, list, conds);
}

void TSvVedByEmpBuilder::Drop()
{
    DropTemp(kRep + u',' + kVed + u',' + kTmp);
}

// Works in stages that can't be swapped: sums per employee and code, a column for each code, one
// row per employee, then the registry and cash sheet columns, and the totals last. On an error the
// tables are dropped and the exception goes on to the caller.
void TSvVedByEmpBuilder::Fill(const TEmpSummaryConds& c)
{
    // The lists are emptied first because ListSql derives column names from their sizes; entries
    // left from an earlier run would make it select columns the new table lacks.
    Accruals.clear();
    Deductions.clear();
    PayCodes.clear();
    Registries.clear();
    CashSheets.clear();
    // Removes tables an earlier run may have left on this connection, on which CREATE TEMP TABLE
    // would fail.
    Drop();
    TLwQuery q;
    try {
        // Code texts are kept whole: a long name is not cut.
        Exec(q, {QStringLiteral("CREATE TEMP TABLE ") + kRep
                     + QStringLiteral(
                         "(Nn smallint NULL, EmpCode int NULL, Reg int NULL, ncode varchar(250) COLLATE ci NULL,"
                         " Sum0 numeric(28,3) NULL, Sum1 numeric(28,3) NULL, Sum2 numeric(28,3) NULL);"),
                 QStringLiteral("CREATE TEMP TABLE ") + kVed + QStringLiteral("(EmpCode int NULL, VedCode int NULL);"),
                 QStringLiteral("CREATE TEMP TABLE ") + kTmp
                     + QStringLiteral("(vNuCode varchar(250) COLLATE ci NULL, NuName varchar(150) COLLATE ci NULL,"
                                      " EmpCode int NULL, Place int NULL, VedCode int NULL, Rez0 numeric(28,3) NULL,"
                                      " Rez1 numeric(28,3) NULL, Rez2 numeric(28,3) NULL)")});
        const QString period =
            QStringLiteral("Res.CalcMY BETWEEN ") + SqlDate(c.From) + QStringLiteral(" AND ") + SqlDate(c.To);
        // The position here is the digit used throughout: kind 0 goes to Rez0, Sum0 and Accruals,
        // kind 1 to Rez1, Sum1 and Deductions, kind 2 to Rez2, Sum2 and PayCodes. Reordering the
        // array would put sums under the wrong headings.
        const QString kinds[] = {QStringLiteral("Nu.NuType=1"), QStringLiteral("Nu.NuType IN (2,3)"),
                                 QStringLiteral("Nu.Code=9003")};
        // Each pass fills one Rez column and leaves the other two NULL, which SUM skips later.
        // Grouping by VedCode as well splits a code over its sheets; the list of cash sheets is
        // taken from that.
        for (int k = 0; k < 3; ++k) {
            QStringList s{
                QStringLiteral("INSERT INTO ") + kTmp + QStringLiteral("(vNuCode,NuName,EmpCode,Place,VedCode,Rez")
                    + QString::number(k) + u')',
                QStringLiteral(
                    "SELECT CAST(Res.NuCode AS varchar),Nu.Name,Emp.KeyEmp,Emp.Place,ce.VedCode,SUM(Res.Rez)")};
            s << ResultJoins();
            s << QStringLiteral("WHERE ") + Where(period, {c.KatRes, c.Fio, kinds[k], c.CouRes})
              << QStringLiteral("GROUP BY Res.NuCode,Nu.Name,Emp.KeyEmp,Emp.Place,ce.VedCode");
            Exec(q, s);
        }
        // Turns the code into its caption, padded on the left to the longest code so that codes of
        // different length line up for ORDER BY. With 20 and 1008 the width is 4, so 20 gets two
        // leading spaces. COALESCE matters because a NULL name would make the whole text NULL.
        Exec(q, {QStringLiteral("UPDATE ") + kTmp
                     + QStringLiteral(" Dst SET vNuCode=repeat(' ',W.w-length(Dst.vNuCode))||"
                                      "Dst.vNuCode||' '||COALESCE(Dst.NuName,'')"),
                 QStringLiteral("FROM (SELECT MAX(length(vNuCode)) w FROM ") + kTmp + QStringLiteral(") W")});
        // Adds the sheets together again, leaving one row per employee and code. Reg comes from
        // the employee's own place, not from the place of the result. A row stays if at least one
        // of its three sums is neither zero nor NULL.
        Exec(q, {QStringLiteral("INSERT INTO ") + kRep + QStringLiteral("(Nn,EmpCode,Reg,ncode,Sum0,Sum1,Sum2)"),
                 QStringLiteral("SELECT 3,Tmp.EmpCode,Plc.Reg,Tmp.vNuCode,SUM(Tmp.Rez0),SUM(Tmp.Rez1),SUM(Tmp.Rez2)"),
                 QStringLiteral("FROM ") + kTmp + QStringLiteral(" Tmp"),
                 PlaceJoin(QStringLiteral("Plc"), QStringLiteral("Tmp.Place")),
                 QStringLiteral("GROUP BY Tmp.EmpCode,Tmp.vNuCode,Plc.Reg"),
                 QStringLiteral("HAVING SUM(Tmp.Rez0)<>0 OR SUM(Tmp.Rez1)<>0 OR SUM(Tmp.Rez2)<>0")});
        // DISTINCT is needed because the raw table repeats a sheet for every code. The upper bound
        // is the day after the month's end, exclusive: with To at 1 March, VedPer must be before 1
        // April. This has to run before the raw table is dropped below.
        Exec(q, {QStringLiteral("INSERT INTO ") + kVed + QStringLiteral("(EmpCode,VedCode)"),
                 QStringLiteral("SELECT DISTINCT Tmp.EmpCode,Tmp.VedCode FROM ") + kTmp + QStringLiteral(" Tmp"),
                 QStringLiteral("JOIN LSHPVed LSHdr ON LSHdr.VedKey=Tmp.VedCode"),
                 QStringLiteral("JOIN ZpEmp Emp ON Emp.KeyEmp=Tmp.EmpCode"),
                 PlaceJoin(QStringLiteral("Plc"), QStringLiteral("Emp.Place")),
                 QStringLiteral("WHERE ")
                     + Where(QStringLiteral("LSHdr.VedPer>=") + SqlDate(c.From) + QStringLiteral(" AND LSHdr.VedPer<")
                                 + SqlDate(LastDayOfMonth(c.To) + 1),
                             {c.KatEmp, c.Fio})});
        Exec(q, {QStringLiteral("DROP TABLE ") + kTmp});

        QStringList* lists[] = {&Accruals, &Deductions, &PayCodes};
        // A code gets a column only if its sum over all employees is not zero. The order read here
        // fixes the column numbers for the rest of the build.
        for (int k = 0; k < 3; ++k)
            *lists[k] = ReadColumn(q, {QStringLiteral("SELECT ncode FROM ") + kRep + QStringLiteral(" GROUP BY ncode"),
                                       QStringLiteral("HAVING SUM(Sum") + QString::number(k) + QStringLiteral(")<>0"),
                                       QStringLiteral("ORDER BY ncode")});
        QStringList added;
        q.ClearSql();
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < lists[k]->size(); ++i) {
                // Kind 0 and the fourth caption give Sum0_3. The names are also collected in
                // added, because the folding and totals statements must list the same columns.
                const QString column = QStringLiteral("Sum%1_%2").arg(k).arg(i);
                added << column;
                AppendSqlToBatch(&q, QStringLiteral("ALTER TABLE ") + kRep + QStringLiteral(" ADD ") + column
                                         + QStringLiteral(" numeric(28,3) NULL;"));
            }
        // With no codes at all the batch is empty, and there is nothing to run.
        if (!q.Sql().isEmpty())
            RunQuery(&q, false);
        // Copies each row's sum into the column of its code. The first arg call fills both %1
        // marks, so kind 1 and index 4 give SET Sum1_4=Sum1. The new columns must already exist,
        // hence the separate batch before this one.
        q.ClearSql();
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < lists[k]->size(); ++i)
                AppendSqlToBatch(&q, QStringLiteral("UPDATE ") + kRep
                                         + QStringLiteral(" SET Sum%1_%2=Sum%1 WHERE ncode=").arg(k).arg(i)
                                         + SqlStr(lists[k]->at(i)) + u';');
        if (!q.Sql().isEmpty())
            RunQuery(&q, false);
        QString sums;
        for (const QString& column : added)
            sums += QStringLiteral(",SUM(") + column + u')';
        // The leading comma is part of the text, so with no code columns both lists are empty and
        // the INSERT is still valid.
        const QString addedList = added.isEmpty() ? QString() : u',' + added.join(u',');
        // Folds the code rows into one row per employee and then deletes them. Rows with 100 in
        // Sum0_0 and 50 in Sum0_1 become one row with both and Sum0 of 150. This comes before the
        // registry columns, since an amount per employee written to every code row would be
        // counted once per code.
        Exec(q, {QStringLiteral("INSERT INTO ") + kRep + QStringLiteral("(Nn,EmpCode,Reg,Sum0,Sum1,Sum2") + addedList
                     + u')',
                 QStringLiteral("SELECT 0,EmpCode,Reg,SUM(Sum0),SUM(Sum1),SUM(Sum2)") + sums + QStringLiteral(" FROM ")
                     + kRep + QStringLiteral(" GROUP BY EmpCode,Reg;"),
                 QStringLiteral("DELETE FROM ") + kRep + QStringLiteral(" WHERE Nn<>0")});

        // Sheets a registry of the period paid, directly or through its
        // link rows, are no cash payments.
        const QString regPeriod =
            ColumnExists(QString(), QStringLiteral("ZpBankExportHdr"), QStringLiteral("VedPer"))
                ? QStringLiteral("Hdr.VedPer BETWEEN ") + SqlDate(c.From) + QStringLiteral(" AND ") + SqlDate(c.To)
                : QStringLiteral("Hdr.RegDate BETWEEN ") + SqlDate(c.From) + QStringLiteral(" AND ")
                      + SqlDate(LastDayOfMonth(c.To));
        // The first DELETE matches the sheet named in the registry line, the second the sheets
        // tied to it through SvBExpLstVed. Where the registry header has no VedPer column, the
        // period is tested on RegDate up to the last day of the closing month. It must run before
        // the cash sheets are read from this table.
        Exec(q, {QStringLiteral("DELETE FROM ") + kVed
                     + QStringLiteral(" Dst USING ZpBankExportLst Lst, ZpBankExportHdr Hdr"),
                 QStringLiteral("WHERE Lst.EmpCode=Dst.EmpCode AND Lst.VedCode=Dst.VedCode AND Hdr.Id=Lst.HdrCode"),
                 QStringLiteral("AND EXISTS (SELECT 1 FROM ") + kRep
                     + QStringLiteral(" Tmp WHERE Tmp.EmpCode=Lst.EmpCode)"),
                 QStringLiteral("AND ") + regPeriod + u';',
                 QStringLiteral("DELETE FROM ") + kVed
                     + QStringLiteral(" Dst USING ZpBankExportLst Lst, ZpBankExportHdr Hdr, SvBExpLstVed Lnk"),
                 QStringLiteral("WHERE Lst.EmpCode=Dst.EmpCode AND Hdr.Id=Lst.HdrCode AND Lnk.LstCode=Lst.Id"
                                " AND Lnk.VedCode=Dst.VedCode"),
                 QStringLiteral("AND EXISTS (SELECT 1 FROM ") + kRep
                     + QStringLiteral(" Tmp WHERE Tmp.EmpCode=Lst.EmpCode)"),
                 QStringLiteral("AND ") + regPeriod});

        // Registries: those of no place first, then those of a place, each
        // by number as a number.
        struct Column {
            // The key selects the amounts and the number is only a caption, so two documents with
            // the same number still get a column each.
            int key;
            QString number;
        };
        QList<Column> registries;
        for (bool ofPlace : {false, true}) {
            QStringList s{QStringLiteral("SELECT Hdr.ID,Hdr.RegNum FROM ") + kRep + QStringLiteral(" Tmp"),
                          QStringLiteral("JOIN ZpBankExportLst Lst ON Lst.EmpCode=Tmp.EmpCode"),
                          QStringLiteral("JOIN ZpBankExportHdr Hdr ON Hdr.Id=Lst.HdrCode")};
            // The place join is added only in the pass that applies CouPlc; the other pass passes
            // an empty condition instead.
            if (ofPlace)
                s << PlaceJoin(QStringLiteral("Plc"), QStringLiteral("Hdr.Place"));
            s << QStringLiteral("WHERE ") + Where(regPeriod, {ofPlace ? c.CouPlc : QString()})
              << (ofPlace ? QStringLiteral("AND COALESCE(Hdr.Place,0)<>0")
                          : QStringLiteral("AND COALESCE(Hdr.Place,0)=0"))
              << QStringLiteral("GROUP BY Hdr.ID,Hdr.RegNum HAVING SUM(Lst.BankSum)<>0")
              << QStringLiteral("ORDER BY ") + SqlRightAlign(QStringLiteral("Hdr.RegNum"), 10)
                     + QStringLiteral(",Hdr.ID");
            q.SetSql(s);
            RunQuery(&q, true);
            for (; !q.Eof(); q.Next())
                registries.append({q.Field(0).AsInteger(), q.Field(1).AsString()});
            q.Close();
        }
        // Caption and column are added in the same turn, which keeps Registries[i] matched to
        // Ree_i. An employee who is not in the registry gets NULL, not zero.
        for (int i = 0; i < registries.size(); ++i) {
            Registries << registries[i].number;
            const QString column = QStringLiteral("Ree_") + QString::number(i);
            Exec(q, {QStringLiteral("ALTER TABLE ") + kRep + QStringLiteral(" ADD ") + column
                         + QStringLiteral(" numeric(28,3) NULL;"),
                     QStringLiteral("UPDATE ") + kRep + QStringLiteral(" Dst SET ") + column
                         + QStringLiteral(
                             "=(SELECT SUM(Lst.BankSum) FROM ZpBankExportLst Lst WHERE Lst.EmpCode=Dst.EmpCode"
                             " AND Lst.HdrCode=")
                         + SqlInt(registries[i].key) + u')'});
        }
        QList<Column> sheets;
        // Reads what the deletions above left, one row per sheet however many employees share it.
        // Unlike the registries, a sheet is not left out for a zero sum.
        q.SetSql({QStringLiteral("SELECT Ved.VedKey,Ved.VedNum FROM ") + kVed + QStringLiteral(" Tmp"),
                  QStringLiteral("JOIN LSHPVed Ved ON Ved.VedKey=Tmp.VedCode GROUP BY Ved.VedKey,Ved.VedNum"),
                  QStringLiteral("ORDER BY ") + SqlRightAlign(QStringLiteral("Ved.VedNum"), 10)
                      + QStringLiteral(",Ved.VedKey")});
        RunQuery(&q, true);
        for (; !q.Eof(); q.Next())
            sheets.append({q.Field(0).AsInteger(), q.Field(1).AsString()});
        q.Close();
        for (int i = 0; i < sheets.size(); ++i) {
            CashSheets << sheets[i].number;
            const QString column = QStringLiteral("Ved_") + QString::number(i);
            Exec(q, {QStringLiteral("ALTER TABLE ") + kRep + QStringLiteral(" ADD ") + column
                         + QStringLiteral(" numeric(28,3) NULL;"),
                     QStringLiteral("UPDATE ") + kRep + QStringLiteral(" Dst SET ") + column
                         + QStringLiteral("=(SELECT SUM(Lst.SalSum) FROM LSLPVed Lst WHERE Lst.EmpCode=Dst.EmpCode"
                                          " AND Lst.VedCode=")
                         + SqlInt(sheets[i].key) + u')'});
        }
        // Lists every column added during the run, so that the totals row covers codes, registries
        // and sheets alike.
        QStringList all = added;
        for (int i = 0; i < registries.size(); ++i)
            all << QStringLiteral("Ree_") + QString::number(i);
        for (int i = 0; i < sheets.size(); ++i)
            all << QStringLiteral("Ved_") + QString::number(i);
        QString totals;
        for (const QString& column : all)
            totals += QStringLiteral(",SUM(") + column + u')';
        // Only employee rows are in the table at this point, so nothing is counted twice. EmpCode
        // and Reg stay NULL in the totals row. SUM without GROUP BY returns a row even from an
        // empty table, so the totals row exists with no employees too.
        Exec(q, {QStringLiteral("INSERT INTO ") + kRep + QStringLiteral("(Nn,Sum0,Sum1,Sum2")
                     + (all.isEmpty() ? QString() : u',' + all.join(u',')) + u')',
                 QStringLiteral("SELECT 2,SUM(Sum0),SUM(Sum1),SUM(Sum2)") + totals + QStringLiteral(" FROM ") + kRep});
    } catch (...) {
        // Fill leaves no tables behind when it throws; OpenBuilt relies on this and does not drop
        // them itself in that case.
        q.Close();
        Drop();
        throw;
    }
}

// Rebuilds the column names from the list sizes, so the prefixes must stay the same as in Fill.
// The outer join keeps the totals row, which has no employee, and sorting by Nn puts it last.
QString TSvVedByEmpBuilder::ListSql() const
{
    QString select = QStringLiteral("SELECT Tmp.Nn,Emp.FIO,Tmp.EmpCode,Tmp.Reg");
    auto add = [&select](const QString& prefix, int count) {
        for (int i = 0; i < count; ++i)
            select += QStringLiteral(",Tmp.") + prefix + QString::number(i);
    };
    add(QStringLiteral("Sum0_"), int(Accruals.size()));
    select += QStringLiteral(",Tmp.Sum0");
    add(QStringLiteral("Sum1_"), int(Deductions.size()));
    select += QStringLiteral(",Tmp.Sum1");
    add(QStringLiteral("Sum2_"), int(PayCodes.size()));
    select += QStringLiteral(",Tmp.Sum2");
    add(QStringLiteral("Ree_"), int(Registries.size()));
    add(QStringLiteral("Ved_"), int(CashSheets.size()));
    return select + QStringLiteral("\nFROM ") + kRep
           + QStringLiteral(" Tmp LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Tmp.EmpCode\nORDER BY Tmp.Nn,Emp.FIO");
}

// Each line is caption, field and width, in the order of ListSql. Nn, EmpCode and Reg are selected
// there but get no column here.
QStringList TSvVedByEmpBuilder::ColumnDefs() const
{
    // A semicolon inside a code's name would be taken for the separator and shift the field and
    // width, so it becomes a comma. The caption 20 A;B, trimmed of its padding, gives 20
    // A,B;Sum0_0;12.
    auto clean = [](QString caption) { return caption.replace(u';', u','); };
    QStringList lines{QStringLiteral("Работник;FIO;20")};
    auto add = [&](const QStringList& items, const QString& prefix) {
        for (int i = 0; i < items.size(); ++i)
            lines << clean(items[i].trimmed()) + u';' + prefix + QString::number(i) + QStringLiteral(";12");
    };
    add(Accruals, QStringLiteral("Sum0_"));
    lines << QStringLiteral("Всего;Sum0;12");
    add(Deductions, QStringLiteral("Sum1_"));
    lines << QStringLiteral("Всего;Sum1;12") << QStringLiteral("К выдаче;Sum2;12");
    add(Registries, QStringLiteral("Ree_"));
    add(CashSheets, QStringLiteral("Ved_"));
    return lines;
}

// Goes by the start of the field name, so Sum0_3 and the total Sum0 fall under the same heading.
// Fields such as FIO and Sum2 match nothing and get an empty string, meaning no group.
QString TSvVedByEmpBuilder::HeaderGroup(const QString& fieldName)
{
    if (fieldName.startsWith(QLatin1String("Sum0"), Qt::CaseInsensitive))
        return QStringLiteral("Начислено");
    if (fieldName.startsWith(QLatin1String("Sum1"), Qt::CaseInsensitive))
        return QStringLiteral("Удержано");
    if (fieldName.startsWith(QLatin1String("Ree_"), Qt::CaseInsensitive))
        return QStringLiteral("Перечислено в банк");
    if (fieldName.startsWith(QLatin1String("Ved_"), Qt::CaseInsensitive))
        return QStringLiteral("Выдано из кассы");
    return QString();
}

void TOborByEmpBuilder::Build(TLwQuery& list, const TEmpSummaryConds& conds)
{
    OpenBuilt(*this, list, conds);
}

void TOborByEmpBuilder::Drop()
{
    DropTemp(kORep + u',' + kOTmp);
}

// The columns don't depend on the data, so this text is the same for every run. Employee rows have
// Nn 1 and the totals 2, which puts the totals last.
QString TOborByEmpBuilder::ListSql()
{
    return QStringLiteral("SELECT Tmp.Nn,Emp.FIO,Tmp.EmpCode,Tmp.Reg,Tmp.BegYear,Tmp.Nach,Tmp.Vypl,Tmp.Ost\nFROM ")
           + kORep
           + QStringLiteral(" Tmp LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Tmp.EmpCode\nORDER BY Tmp.Nn,Emp.FIO");
}

// Collects each figure as separate rows with Nn 0, one column filled per row, and then folds them
// into one row per employee. Ost is what was owed at the start plus what was accrued, less what
// was paid.
void TOborByEmpBuilder::Fill(const TEmpSummaryConds& c)
{
    Drop();
    TLwQuery q;
    try {
        Exec(q, {QStringLiteral("CREATE TEMP TABLE ") + kORep
                     + QStringLiteral("(Nn smallint NULL, EmpCode int NULL, Reg int NULL, BegYear numeric(28,3) NULL,"
                                      " Nach numeric(28,3) NULL, Vypl numeric(28,3) NULL, Ost numeric(28,3) NULL);"),
                 QStringLiteral("CREATE TEMP TABLE ") + kOTmp
                     + QStringLiteral("(EmpCode int NULL, Place int NULL, Rez numeric(28,3) NULL)")});
        // Adds the rows of one figure: where picks the results, name is the column to fill, and
        // negate stores the sum with a minus. Calls with the same name add up in the later
        // folding.
        auto column = [&](const QString& where, const QString& name, bool negate) {
            // The work table is shared by all the calls; without the TRUNCATE a figure would also
            // include the results of the one before.
            QStringList s{QStringLiteral("TRUNCATE TABLE ") + kOTmp + u';',
                          QStringLiteral("INSERT INTO ") + kOTmp + QStringLiteral("(EmpCode,Place,Rez)"),
                          QStringLiteral("SELECT Emp.KeyEmp,Emp.Place,SUM(Res.Rez)")};
            s << ResultJoins();
            s << QStringLiteral("WHERE ") + Where(where, {c.Fio, c.KatRes, c.Shz, c.NuCodes, c.CouRes})
              << QStringLiteral("GROUP BY Emp.KeyEmp,Emp.Place;")
              << QStringLiteral("INSERT INTO ") + kORep + QStringLiteral("(Nn,EmpCode,Reg,") + name + u')'
              << QStringLiteral("SELECT 0,Tmp.EmpCode,Plc.Reg,") + (negate ? QStringLiteral("-") : QString())
                     + QStringLiteral("SUM(Tmp.Rez) FROM ") + kOTmp + QStringLiteral(" Tmp")
              << PlaceJoin(QStringLiteral("Plc"), QStringLiteral("Tmp.Place"))
              << QStringLiteral("GROUP BY Tmp.EmpCode,Plc.Reg HAVING SUM(Tmp.Rez)<>0");
            Exec(q, s);
        };
        const QString from = SqlDate(c.From);
        // A result counts as paid when its calculation's sheet is closed:
        // sheet-less results have no sheet key.
        column(QStringLiteral("Res.CalcMY < ") + from, QStringLiteral("BegYear"), false);
        // Second half of the opening balance: what was paid before the period is taken off. With
        // 1000 calculated and 800 of it on sheets closed earlier, the rows 1000 and -800 fold into
        // 200. With 500 accrued and 600 paid in the period, Ost is then 100.
        column(QStringLiteral("LSHdr.ClsDate < ") + from + QStringLiteral(" AND LSHdr.VedKey IS NOT NULL"),
               QStringLiteral("BegYear"), true);
        column(QStringLiteral("Res.CalcMY >= ") + from + QStringLiteral(" AND Res.CalcMY <= ") + SqlDate(c.To),
               QStringLiteral("Nach"), false);
        // Payments go by the closing date of the sheet, not by the month calculated, so a result
        // from before the period counts here if its sheet closed within it. Closing dates run to
        // the end of the month: with To at 1 March, up to 31 March.
        column(QStringLiteral("LSHdr.ClsDate >= ") + from + QStringLiteral(" AND LSHdr.ClsDate <= ")
                   + SqlDate(LastDayOfMonth(c.To)) + QStringLiteral(" AND LSHdr.VedKey IS NOT NULL"),
               QStringLiteral("Vypl"), false);
        // The order matters. The single figures are deleted before the totals are summed, or they
        // would count twice, and Ost is set before the totals add it up. COALESCE is needed
        // because a figure the employee lacks is NULL. Empty rows go last, which can't change the
        // totals, and Nn<>2 keeps the totals row even when it is all zero.
        Exec(q, {QStringLiteral("DROP TABLE ") + kOTmp + u';',
                 QStringLiteral("INSERT INTO ") + kORep + QStringLiteral("(Nn,EmpCode,Reg,BegYear,Nach,Vypl)"),
                 QStringLiteral("SELECT 1,EmpCode,Reg,SUM(BegYear),SUM(Nach),SUM(Vypl) FROM ") + kORep
                     + QStringLiteral(" GROUP BY EmpCode,Reg;"),
                 QStringLiteral("DELETE FROM ") + kORep + QStringLiteral(" WHERE Nn=0;"),
                 QStringLiteral("UPDATE ") + kORep
                     + QStringLiteral(" SET Ost=COALESCE(BegYear,0)+COALESCE(Nach,0)-COALESCE(Vypl,0);"),
                 QStringLiteral("INSERT INTO ") + kORep + QStringLiteral("(Nn,BegYear,Nach,Vypl,Ost)"),
                 QStringLiteral("SELECT 2,SUM(BegYear),SUM(Nach),SUM(Vypl),SUM(Ost) FROM ") + kORep + u';',
                 // Only rows with nothing at all go: a rest alone keeps a row.
                 QStringLiteral("DELETE FROM ") + kORep
                     + QStringLiteral(" WHERE COALESCE(BegYear,0)=0 AND COALESCE(Nach,0)=0 AND COALESCE(Vypl,0)=0"
                                      " AND COALESCE(Ost,0)=0 AND Nn<>2")});
    } catch (...) {
        q.Close();
        Drop();
        throw;
    }
}

// The fields named here have to match those of ListSql; the caption for BegYear speaks of the
// period's start, which is the From date and need not be January.
QStringList TOborByEmpBuilder::ColumnDefs()
{
    return {QStringLiteral("Работник;FIO;20"), QStringLiteral("На начало периода;BegYear;12"),
            QStringLiteral("Начислено;Nach;12"), QStringLiteral("Выплачено;Vypl;12"), QStringLiteral("Остаток;Ost;12")};
}
