/*
 * Builds the SQL fragments that accounting statements are assembled from, and runs short lookups
 * on accounts, postings and stored balances. The chart, the period and the path width are read
 * from the program-wide accounting state at the moment a text is built, so a finished fragment
 * does not follow a later change; a few functions take the chart as a parameter instead. Literal
 * values pass through the Sql helpers, while column names, expressions and where texts are
 * inserted as given. Lookups borrow the caller's query and close it before returning, so one query
 * can serve several in turn. The last functions work on account numbers, budget codes and balances
 * in memory, without the database.
 */
#include "payroll/accounting/buhsql.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhtables.h"
#include "platform/currency.h"

namespace {

// The account's parts; an empty account has none.
QStringList AccParts(const QString& acc)
{
    // Splitting an empty string gives one empty part, which would count as a level; hence the
    // separate case.
    return acc.isEmpty() ? QStringList() : acc.split(u'.');
}

// Tells whether the statement returns a row. The query is closed before the answer goes back, so
// the caller can run its next statement on it; callers add LIMIT 1, as only the first row matters.
bool FirstRowExists(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, true, lines);
    const bool found = !query.IsEmpty();
    query.Close();
    return found;
}

} // namespace

QString PlanCond(const QString& column)
{
    return column + u'=' + BuhCurrentPlanSql();
}

// Both limits are taken from BuhValues() now, so the text must be built again after the period
// changes.
QString BuhPeriodCond(const QString& column)
{
    return SqlDateBetween(column, BuhValues().BuhDateBeg, BuhValues().BuhDateEnd);
}

// NULL counts as 0: mode 0 selects rows whose flag is not set, mode 1 those where it is. Any other
// mode means no restriction and gives an empty text, so the caller must not put AND before it
// unchecked.
QString NullFlagCond(int mode, const QString& column)
{
    if (mode == 0)
        return QStringLiteral("COALESCE(") + column + QStringLiteral(",0) = 0");
    if (mode == 1)
        return QStringLiteral("COALESCE(") + column + QStringLiteral(",0) <> 0");
    return QString();
}

// Matches the account and everything below it. The point in the pattern keeps neighbours out:
// 101.1 takes 101.1.2 but not 101.10. The account is escaped so that its own characters cannot act
// as LIKE wildcards, and the outer brackets keep the OR together when more conditions follow.
QString AccTreeCond(const QString& column, const QString& acc)
{
    return u'(' + column + u'=' + SqlStr(acc) + QStringLiteral(" OR ") + column
           + SqlLikeTailCaseless(SqlEscapeLike(acc) + QStringLiteral(".%")) + u')';
}

// The same tree as AccTreeCond, but found by comparing the beginning of the column instead of
// LIKE, so nothing needs escaping. For 101.04 the head is "101.04." and the first 7 characters are
// compared. The prefix, such as AND, stays outside the brackets.
QString AccTreeCondPat(const QString& prefix, const QString& column, const QString& acc)
{
    const QString head = acc + u'.';
    return prefix + QStringLiteral(" (") + column + u'=' + SqlStr(acc) + QStringLiteral(" OR left(") + column + u','
           + SqlInt(int(head.size())) + QStringLiteral(")=") + SqlStr(head) + u')';
}

// Here the parent account is itself an SQL expression, so its length is computed by the server for
// each row. Only accounts below it match: the extra character compared must be the point, which
// the account itself lacks. The expression is inserted twice without brackets, so one with
// operators needs its own.
QString AccSubColCond(const QString& column, const QString& expr)
{
    return QStringLiteral("left(") + column + QStringLiteral(",length(") + expr + QStringLiteral(")+1)=") + expr
           + QStringLiteral("||'.'");
}

// Gives one row for each higher account of a path, in the column Head of the alias. Every position
// from 2 on that holds a point ends a head: 101.04.1 gives 101 and 101.04. With withSelf the
// series runs one past the end, where substr returns '', and so adds 101.04.1 itself. Being a
// CROSS JOIN, it drops source rows that have no heads, such as a one-level path without withSelf.
QString AccHeadsLateral(const QString& path, const QString& alias, bool withSelf)
{
    return QStringLiteral(" CROSS JOIN LATERAL (SELECT left(") + path
           + QStringLiteral(",H.N-1) AS Head FROM generate_series(2,length(") + path
           + (withSelf ? QStringLiteral(")+1) H(N) WHERE substr(") : QStringLiteral(")) H(N) WHERE substr(")) + path
           + QStringLiteral(",H.N,1) IN ('.','')) ") + alias;
}

QString AccTreeColCond(const QString& column, const QString& expr)
{
    return u'(' + column + u'=' + expr + QStringLiteral(" OR ") + AccSubColCond(column, expr) + u')';
}

void AddAccTreeColCondPat(QStringList& lines, const QString& prefix, const QString& column, const QString& expr)
{
    lines << prefix + u' ' + AccTreeColCond(column, expr);
}

QString PathReplaceExpr(const QString& column, const QString& newAcc, const QString& oldAcc)
{
    return SqlStr(newAcc) + QStringLiteral("||SUBSTRING(") + column + u',' + SqlInt(int(oldAcc.size()) + 1) + u','
           + SqlInt(PathWidth()) + u')';
}

void AddDocWhere(QStringList& lines, const QString& tableId, int docId)
{
    lines << QStringLiteral("WHERE Table_Id=") + SqlStr(tableId) << QStringLiteral("AND Doc_ID=") + SqlInt(docId);
}

// A nonzero hDocId selects by the head document, and tableId and docId are then ignored; with 0
// the document's own pair is used.
QString DocCond(const QString& hTableId, int hDocId, const QString& tableId, int docId)
{
    if (hDocId != 0)
        return QStringLiteral("HTable_ID=") + SqlStr(hTableId) + QStringLiteral(" AND HDoc_ID=") + SqlInt(hDocId);
    return QStringLiteral("Table_Id=") + SqlStr(tableId) + QStringLiteral(" AND Doc_ID=") + SqlInt(docId);
}

// Restricts a code column to the codes listed for the account's first two levels: 401.20.1 is
// looked up as 401.20. An empty account gives an empty text, that is, no restriction.
QString CosguByPlanCond(const QString& plan, const QString& acc, const QString& codeColumn)
{
    if (acc.isEmpty())
        return QString();
    return codeColumn + QStringLiteral(" IN (SELECT DISTINCT TTT.COSGU FROM BuhCOSGUByPlan TTT WHERE TTT.Path=")
           + SqlStr(AccHead2(acc)) + QStringLiteral(" AND TTT.Plan_Id=") + SqlStr(plan) + u')';
}

// Column definitions for a balances table, without the surrounding brackets, which the CREATE
// statement must supply. Path takes its width from buhplan.Path so that account numbers fit, and
// the text columns need the collation ci in the database.
QString BuhOstColumns()
{
    const QStringList columns{
        QStringLiteral("OstNN smallint NULL DEFAULT 0"),
        QStringLiteral("Code int NULL"),
        QStringLiteral("Path varchar(%1) COLLATE ci NULL").arg(PathWidth()),
        QStringLiteral("Shifr char(8) COLLATE ci NULL"),
        QStringLiteral("BudCode int NULL"),
        QStringLiteral("SrcFin int NULL"),
        QStringLiteral("IsReg smallint NULL DEFAULT 0"),
        QStringLiteral("Reg int NULL"),
        QStringLiteral("ByCosgu smallint NULL"),
        QStringLiteral("IsCBC smallint NULL DEFAULT 0"),
        QStringLiteral("CBC varchar(20) COLLATE ci NULL"),
        QStringLiteral("Name varchar(70) COLLATE ci NULL"),
        QStringLiteral("RptDel smallint NULL"),
        QStringLiteral("TypeSub smallint NULL"),
        QStringLiteral("TypeBalance smallint NULL"),
        QStringLiteral("TypeSaldo smallint NULL"),
        QStringLiteral("DbBeg numeric(19,4) NULL"),
        QStringLiteral("CrBeg numeric(19,4) NULL"),
        QStringLiteral("DbObor numeric(19,4) NULL"),
        QStringLiteral("CrObor numeric(19,4) NULL"),
        QStringLiteral("DbEnd numeric(19,4) NULL"),
        QStringLiteral("CrEnd numeric(19,4) NULL"),
    };
    return columns.join(QStringLiteral(",\n"));
}

// The debit side of a balance. Type 0 carries the whole net, even a negative one, and type 1 has
// nothing here. For other types typeSaldo decides: 0 shows the net only when positive, anything
// else leaves the debit amount unreduced. With debit 100 and credit 30 that is 70, 0, 70 and 100;
// with 30 and 100 it is -70, 0, 0 and 30.
QString DebSaldoExpr(const QString& typeBalance, const QString& typeSaldo, const QString& db, const QString& cr)
{
    const QString net = QStringLiteral("COALESCE(%1,0)-COALESCE(%2,0)").arg(db, cr);
    // All four texts go into one arg call, which replaces the marks in a single pass; chained
    // calls could replace a mark inside a text already inserted.
    return QStringLiteral("CASE %1 WHEN 0 THEN %3 WHEN 1 THEN 0 ELSE CASE %2 WHEN 0 THEN CASE WHEN %3>0 THEN %3"
                          " ELSE 0 END ELSE %4 END END")
        .arg(typeBalance, typeSaldo, net, db);
}

// The mirror of DebSaldoExpr, with the net taken as credit minus debit and type 1 carrying it
// whole. The two must be changed together, or the sides of a row no longer differ by the same net.
QString CreSaldoExpr(const QString& typeBalance, const QString& typeSaldo, const QString& db, const QString& cr)
{
    const QString net = QStringLiteral("-COALESCE(%1,0)+COALESCE(%2,0)").arg(db, cr);
    return QStringLiteral("CASE %1 WHEN 0 THEN 0 WHEN 1 THEN %3 ELSE CASE %2 WHEN 0 THEN CASE WHEN %3>0 THEN %3"
                          " ELSE 0 END ELSE %4 END END")
        .arg(typeBalance, typeSaldo, net, cr);
}

void NetSaldo(TLwQuery& query, const QString& table, const QString& typeBalance, const QString& typeSaldo,
              const QString& dbBeg, const QString& crBeg, const QString& dbEnd, const QString& crEnd,
              const QString& where)
{
    RunQueryLines(&query, false, NetSaldoLines(table, typeBalance, typeSaldo, dbBeg, crBeg, dbEnd, crEnd, where));
}

// Nets the opening and closing pairs and leaves turnovers alone. Running it again on the same rows
// changes nothing, since a netted pair nets to itself. An empty where covers the whole table.
QStringList NetSaldoLines(const QString& table, const QString& typeBalance, const QString& typeSaldo,
                          const QString& dbBeg, const QString& crBeg, const QString& dbEnd, const QString& crEnd,
                          const QString& where)
{
    // An UPDATE computes every assignment from the row as it was, so the
    // four columns are netted from the values before it.
    QStringList lines{QStringLiteral("UPDATE ") + table + QStringLiteral(" SET"),
                      dbBeg + u'=' + DebSaldoExpr(typeBalance, typeSaldo, dbBeg, crBeg) + u',',
                      crBeg + u'=' + CreSaldoExpr(typeBalance, typeSaldo, dbBeg, crBeg) + u',',
                      dbEnd + u'=' + DebSaldoExpr(typeBalance, typeSaldo, dbEnd, crEnd) + u',',
                      crEnd + u'=' + CreSaldoExpr(typeBalance, typeSaldo, dbEnd, crEnd)};
    if (!where.isEmpty())
        lines << QStringLiteral("WHERE ") + where;
    return lines;
}

// Deletes rows in which all six amounts are zero or NULL, so a row with zero balances but some
// turnover stays. Without clear the statement is appended to the lines already there, and it ends
// without a semicolon. An empty keyColumn drops the key restriction; a keyValue of 0 does not.
void AddDeleteZeroRows(QStringList& lines, bool clear, const QString& table, const QString& c1, const QString& c2,
                       const QString& c3, const QString& c4, const QString& c5, const QString& c6,
                       const QString& keyColumn, int keyValue)
{
    if (clear)
        lines.clear();
    const auto zero = [](const QString& c) { return QStringLiteral("COALESCE(") + c + QStringLiteral(",0)=0"); };
    lines << QStringLiteral("DELETE FROM ") + table
          << QStringLiteral("WHERE ") + zero(c1) + QStringLiteral(" AND ") + zero(c2)
          << QStringLiteral("AND ") + zero(c3) + QStringLiteral(" AND ") + zero(c4)
          << QStringLiteral("AND ") + zero(c5) + QStringLiteral(" AND ") + zero(c6);
    if (!keyColumn.isEmpty())
        lines << QStringLiteral("AND ") + keyColumn + u'=' + SqlInt(keyValue);
}

// Each update needs both its source and its target column and is skipped when either name is
// empty. Both end with a semicolon, so they can run as one batch. The one-letter texts are padded
// to the three characters of the others.
void AddAccMarkUpdates(QStringList& lines, const QString& table, const QString& flagColumn, const QString& typeColumn,
                       const QString& markColumn, const QString& textColumn)
{
    if (!flagColumn.isEmpty() && !markColumn.isEmpty())
        lines << QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + markColumn + QStringLiteral("= CASE ")
                     + flagColumn + QStringLiteral(" WHEN 1 THEN '*' ELSE '' END;");
    if (!typeColumn.isEmpty() && !textColumn.isEmpty())
        lines << QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + textColumn + QStringLiteral("= CASE ")
                     + typeColumn
                     + QStringLiteral(
                         " WHEN 0 THEN ' А ' WHEN 1 THEN ' П ' WHEN 2 THEN 'А/П' WHEN 3 THEN 'ЗАБ' ELSE '' END;");
}

// Shortens paths deeper than two levels, with posColumn as working storage. For 101.04.1 the steps
// set 4, then 3+4=7, then keep the first 6 characters, 101.04. The first step also takes rows with
// a leftover nonzero position, which would otherwise be cut at a stale place; for 101.04 the
// second step sets it to 0 and the path stays.
void CutPathToLevel2(TLwQuery& query, const QString& table, const QString& where, const QString& pathColumn,
                     const QString& posColumn)
{
    // The condition is joined by AND in all three statements, so an OR in it needs brackets, and
    // it must not test posColumn, which changes between them.
    const QString extra = where.isEmpty() ? QString() : QStringLiteral(" AND ") + where;
    // The position of the first point, then of the second; the path is cut
    // before the second.
    RunQueryLines(&query, false,
                  {QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + posColumn + QStringLiteral("=strpos(")
                       + pathColumn + QStringLiteral(",'.') WHERE (strpos(") + pathColumn
                       + QStringLiteral(",'.')>0 AND strpos(substr(") + pathColumn + QStringLiteral(",strpos(")
                       + pathColumn + QStringLiteral(",'.')+1),'.')>0 OR COALESCE(") + posColumn
                       + QStringLiteral(",0)<>0)") + extra + u';',
                   QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + posColumn
                       + QStringLiteral("=CASE WHEN strpos(substr(") + pathColumn + u',' + posColumn
                       + QStringLiteral("+1),'.')=0 THEN 0 ELSE strpos(substr(") + pathColumn + u',' + posColumn
                       + QStringLiteral("+1),'.')+") + posColumn + QStringLiteral(" END WHERE ") + posColumn
                       + QStringLiteral("<>0") + extra + u';',
                   QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + pathColumn + QStringLiteral("=substr(")
                       + pathColumn + QStringLiteral(",1,") + posColumn + QStringLiteral("-1) WHERE ") + posColumn
                       + QStringLiteral("<>0") + extra + u';'});
}

std::unique_ptr<TLwQuery> NewBuhQuery()
{
    return std::make_unique<TLwQuery>(BuhDatabaseName());
}

// MAX returns a row even when the chart has no stored balances; its value is then NULL, and the
// result is whatever the field converts that to.
TDateTime LastOstDate(TLwQuery& query)
{
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT MAX(DateClose) FROM buhost WHERE Plan_Id=") + BuhCurrentPlanSql()});
    const TDateTime date = query.IsEmpty() ? TDateTime() : query.Field(0).AsDateTime();
    query.Close();
    return date;
}

// A zero date is answered without asking the database.
bool OstDateExists(TLwQuery& query, TDateTime date)
{
    if (date.IsZero())
        return false;
    return FirstRowExists(query,
                          {QStringLiteral("SELECT Plan_Id FROM buhost WHERE Plan_Id=") + BuhCurrentPlanSql()
                           + QStringLiteral(" AND DateClose=") + SqlDateTime(date) + QStringLiteral(" LIMIT 1")});
}

// Looks for the account or anything below it, first on the debit side and then on the credit side,
// stopping at the first hit.
bool PostingsExist(TLwQuery& query, const QString& acc)
{
    for (const char* side : {"Deb", "Cre"}) {
        if (FirstRowExists(query, {QStringLiteral("SELECT KeyProv FROM BUHPROV"),
                                   QStringLiteral("WHERE Plan_Id=") + BuhCurrentPlanSql() + QStringLiteral(" AND ")
                                       + AccTreeCond(QString::fromLatin1(side), acc),
                                   QStringLiteral("LIMIT 1")}))
            return true;
    }
    return false;
}

// The code names the account being checked, so that its own row does not count as a clash. A code
// no row has checks the whole chart.
bool AccPathTaken(TLwQuery& query, const QString& path, int code)
{
    return FirstRowExists(query, {QStringLiteral("SELECT 1 FROM buhplan WHERE Plan_Id=") + BuhCurrentPlanSql()
                                  + QStringLiteral(" AND Path=") + SqlStr(path) + QStringLiteral(" AND Code<>")
                                  + SqlInt(code) + QStringLiteral(" LIMIT 1")});
}

bool HasSubAccounts(TLwQuery& query, const QString& path)
{
    return FirstRowExists(
        query,
        {QStringLiteral("SELECT 1 FROM buhplan WHERE Plan_Id=") + BuhCurrentPlanSql() + QStringLiteral(" AND Path")
         + SqlLikeTailCaseless(SqlEscapeLike(path) + QStringLiteral(".%")) + QStringLiteral(" LIMIT 1")});
}

// Loads the account into the record by its Code and returns what Read answers. When the path is
// not in the chart, the record is instead prepared for a new account with that path, and the
// answer is false.
bool ReadAccByPath(TPlanRec& rec, const QString& path)
{
    TLwQuery& query = rec.Query();
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Code FROM buhplan WHERE Plan_Id=") + BuhCurrentPlanSql()
                   + QStringLiteral(" AND Path=") + SqlStr(path) + QStringLiteral(" LIMIT 1")});
    const bool found = !query.IsEmpty();
    const int code = found ? query.Field(0).AsInteger() : 0;
    // The query belongs to the record, so the code is copied out and the query closed before the
    // record is cleared and read.
    query.Close();
    rec.Clear();
    if (found) {
        rec.FieldByName(QStringLiteral("Code"))->SetAsInteger(code);
        return rec.Read();
    }
    rec.FieldByName(QStringLiteral("Path"))->SetAsString(path);
    // The last part of the path: 101.04.1 gives 1. Without a point lastIndexOf returns -1, so the
    // whole path is taken.
    rec.FieldByName(QStringLiteral("Shifr"))->SetAsString(path.mid(path.lastIndexOf(u'.') + 1));
    // Comes after the two fields are filled, so the saved state includes them.
    rec.SaveState();
    return false;
}

// The flag is read from the second-level account, whatever the depth of the one given. An account
// with fewer than two levels, or whose second level is not in the chart, answers false.
bool AccByCosgu(TLwQuery& query, const QString& acc)
{
    const QString head = AccLevel2Of(acc);
    if (head.isEmpty())
        return false;
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ByCosgu FROM buhplan WHERE Plan_Id=") + BuhCurrentPlanSql()
                   + QStringLiteral(" AND Path=") + SqlStr(head)});
    const bool on = !query.IsEmpty() && query.Field(0).AsInteger() != 0;
    query.Close();
    return on;
}

// Finds the codes marked '*' for the debit and credit sides in the given chart, which need not be
// the current one. Both results are cleared first, so a side without a mark comes back empty. Rows
// come by Id and later ones overwrite, so the last mark on a side wins; one row may serve both
// sides.
void DefaultCosgu(TLwQuery& query, const QString& plan, const QString& acc, QString& debCosgu, QString& creCosgu)
{
    debCosgu.clear();
    creCosgu.clear();
    if (acc.isEmpty())
        return;
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COSGU,Deb,Cre FROM BuhCOSGUByPlan WHERE Path=") + SqlStr(AccHead2(acc))
                   + QStringLiteral(" AND Plan_Id=") + SqlStr(plan)
                   + QStringLiteral(" AND (Deb='*' OR Cre='*') ORDER BY Id")});
    for (query.First(); !query.Eof(); query.Next()) {
        if (query.FieldByName(QStringLiteral("Deb")).AsString() == QStringLiteral("*"))
            debCosgu = query.FieldByName(QStringLiteral("COSGU")).AsString();
        if (query.FieldByName(QStringLiteral("Cre")).AsString() == QStringLiteral("*"))
            creCosgu = query.FieldByName(QStringLiteral("COSGU")).AsString();
    }
    query.Close();
}

// Counts points, so an empty account also answers 1.
int AccLevel(const QString& acc)
{
    return int(acc.count(u'.')) + 1;
}

// Gives an empty text when there are fewer than two levels, which callers can test, unlike
// AccHead2.
QString AccLevel2Of(const QString& acc)
{
    const QStringList parts = AccParts(acc);
    return parts.size() >= 2 ? parts[0] + u'.' + parts[1] : QString();
}

// Absent parts read as empty and the point is always written: 101.04.1 gives 101.04, 101 gives
// "101." and an empty account gives ".".
QString AccHead2(const QString& acc)
{
    const QStringList parts = AccParts(acc);
    return parts.value(0) + u'.' + parts.value(1);
}

// Moves the third part to the front and joins the nonempty pieces with hyphens: prefix 02, account
// 101.04.1 and suffix 310 give 02-1.101.04-310. Parts after the third keep their order, and
// shorter accounts are not rearranged.
QString AccFullNumber(const QString& prefix, const QString& acc, const QString& suffix)
{
    QStringList parts = AccParts(acc);
    if (parts.size() >= 3)
        parts.prepend(parts.takeAt(2));
    QStringList pieces;
    for (const QString& piece : {prefix, parts.join(u'.'), suffix}) {
        if (!piece.isEmpty())
            pieces << piece;
    }
    return pieces.join(u'-');
}

// This and the next three functions cut a code into consecutive pieces of 3, 4, 10 and 3
// characters, 20 in all. A shorter code gives shortened or empty pieces, not an error.
QString CbcAdmin(const QString& cbc)
{
    return cbc.mid(0, 3);
}

QString CbcSection(const QString& cbc)
{
    return cbc.mid(3, 4);
}

QString CbcArticle(const QString& cbc)
{
    return cbc.mid(7, 10);
}

QString CbcKind(const QString& cbc)
{
    return cbc.mid(17, 3);
}

// The in-memory form of the netting in DebSaldoExpr and CreSaldoExpr, without the typeSaldo case:
// other types always go to the side with the surplus. Debit 30 and credit 100 become debit -70 for
// type 0 and credit 70 otherwise.
void SplitSaldo(Currency& deb, Currency& cre, int typeBalance)
{
    const Currency net = deb - cre;
    deb = Currency();
    cre = Currency();
    if (typeBalance == 0)
        deb = net;
    else if (typeBalance == 1)
        cre = -net;
    else if (net > Currency())
        deb = net;
    else
        cre = -net;
}

// Nets the record's opening amounts in place. The record must have both DebBeg and CreBeg, as the
// fields are used without a check.
void SplitSaldoRec(TFldsRec& rec, int typeBalance)
{
    TFldRec* deb = rec.FieldByName(QStringLiteral("DebBeg"));
    TFldRec* cre = rec.FieldByName(QStringLiteral("CreBeg"));
    Currency d = deb->GetAsCurrency();
    Currency c = cre->GetAsCurrency();
    SplitSaldo(d, c, typeBalance);
    deb->SetAsCurrency(d);
    cre->SetAsCurrency(c);
}
