/*
 * Maintains the chart of accounts and the balances and КОСГУ settings tied to it. Accounts form a
 * tree through Path, whose levels are joined by points, so work on a subtree is a match on the
 * path. One query object from the caller serves all steps of an operation, which is why results
 * are copied out and the query closed before the next statement. Most multi-step operations open
 * their own transaction; RecalcCbcRows and ApplyAccountSave do not, so keeping their statements
 * together is up to the caller.
 */
#include "payroll/accounting/buhchart.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhrestruct.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "platform/pg/pgconnection.h"

namespace {

// Starts with the WHERE itself, so further conditions are appended with AND. Paths are looked up
// within one chart; a statement that left this out would also reach accounts of the same number in
// other charts.
QString ChartWhere()
{
    return QStringLiteral(" WHERE Plan_Id=") + BuhCurrentPlanSql();
}

void Exec(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, false, lines);
}

// The column of the sub-accounts of acc (any depth), escaped.
QString BelowCond(const QString& column, const QString& acc)
{
    // The point before the percent sign keeps out the account itself and its neighbours: 201
    // matches 201.11 and 201.11.1, but neither 201 nor 2010. The escaping keeps a % or _ in the
    // account from acting as a wildcard.
    return column + SqlLikeTail(SqlEscapeLike(acc) + QStringLiteral(".%"));
}

struct TAccRow {
    bool Found = false;
    QString Path;
    int TypeSub = 0;
    int TypeBalance = 0;
    int TypeSaldo = 0;
};

// Finds the account by code within the current chart. A missing account gives Found false with all
// types 0, and a NULL type is also read as 0, so callers have to test Found before they trust a
// zero.
TAccRow ReadAcc(TLwQuery& query, int code)
{
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Path,COALESCE(TypeSub,0),COALESCE(TypeBalance,0),COALESCE(TypeSaldo,0)"
                                  " FROM buhplan")
                   + ChartWhere() + QStringLiteral(" AND Code=") + SqlInt(code)});
    TAccRow row;
    if (!query.IsEmpty()) {
        row.Found = true;
        row.Path = query.Field(0).AsString().trimmed();
        row.TypeSub = query.Field(1).AsInteger();
        row.TypeBalance = query.Field(2).AsInteger();
        row.TypeSaldo = query.Field(3).AsInteger();
    }
    query.Close();
    return row;
}

// Gives 0 when no row comes back, which lets MoveBalanceToUvo read 0 as "no such balance".
int ScalarInt(TLwQuery& query, const QString& sql)
{
    RunQueryLines(&query, true, {sql});
    const int value = query.IsEmpty() ? 0 : query.Field(0).AsInteger();
    query.Close();
    return value;
}

PgConnection& Connection(TLwQuery& query)
{
    return query.Database()->Connection();
}

} // namespace

// Cuts at the last point: 201.11.1 gives 201.11, and a top account such as 201 gives an empty
// string.
QString AccParent(const QString& acc)
{
    const qsizetype point = acc.lastIndexOf(u'.');
    return point < 0 ? QString() : acc.left(point);
}

QString ChartTreeCond(const QString& zoom, bool expanded)
{
    // The expanded view needs no condition without a zoom, because the whole chart is shown then.
    if (expanded)
        return zoom.isEmpty() ? QString() : AccTreeCond(QStringLiteral("Acc.Path"), zoom);
    // At the top level the path consists of the account's own Shifr alone; deeper accounts have
    // the parent's path in front and fail the comparison.
    if (zoom.isEmpty())
        return QStringLiteral("Acc.Path=btrim(Acc.Shifr)");
    // The zoomed account and its direct children only. With zoom 201, path 201.11 with Shifr 11
    // equals '201.'||'11' and passes, while 201.11.1 with Shifr 1 does not.
    return QStringLiteral("(Acc.Path=") + SqlStr(zoom) + QStringLiteral(" OR Acc.Path=") + SqlStr(zoom + u'.')
           + QStringLiteral("||btrim(Acc.Shifr))");
}

// Proposes one more than the largest numeric Shifr among the direct children of parent, or among
// the top accounts when parent is empty. Children 01, 02 and A1 give 3: the letters are passed
// over and leading zeros are not carried on. Gaps in the numbering are not filled, and nothing is
// reserved, so two callers may be offered the same number.
QString NextAccShifr(TLwQuery& query, const QString& parent)
{
    const QString own = parent.isEmpty()
                            ? QStringLiteral("Path=btrim(Shifr)")
                            : QStringLiteral("Path=") + SqlStr(parent + u'.') + QStringLiteral("||btrim(Shifr)");
    qint64 next = 1;
    // Only numbers proper: no sign, point or comma, below the largest int.
    const QString digits = QStringLiteral("btrim(Shifr) COLLATE \"C\" ~ '^[0-9]{1,10}$'");
    try {
        // The CASE makes the pattern test run before the cast, so a Shifr with letters becomes
        // NULL instead of failing the query. Ten digits can exceed an int, hence bigint, and the
        // outer limit leaves room for adding 1.
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT MAX(n) FROM (SELECT CASE WHEN ") + digits
                       + QStringLiteral(" THEN btrim(Shifr)::bigint END n FROM buhplan") + ChartWhere()
                       + QStringLiteral(" AND ") + own + QStringLiteral(") s WHERE n<2147483647")});
        // MAX over no rows still returns a row, holding NULL; next then stays 1.
        if (!query.IsEmpty() && !query.Field(0).IsNull())
            next = query.Field(0).AsLargeInt() + 1;
        query.Close();
    } catch (const std::exception&) {
        // A failed read is not passed on; the proposal falls back to 1.
        query.Close();
        next = 1;
    }
    return QString::number(next);
}

void ToggleAccFlag(TLwQuery& query, int code, const QString& column)
{
    // The column name goes into the SQL as text and cannot be quoted like a value, so only these
    // three names are let through; any other name changes nothing.
    static const QStringList allowed{QStringLiteral("Del"), QStringLiteral("CouDel"), QStringLiteral("RptDel")};
    if (!allowed.contains(column, Qt::CaseInsensitive))
        return;
    // The flip is done inside the UPDATE, so it works on the value the row holds at that moment.
    // NULL counts as 0 and becomes 1.
    Exec(query,
         {QStringLiteral("UPDATE buhplan SET ") + column + QStringLiteral("=CASE WHEN COALESCE(") + column
          + QStringLiteral(",0)=0 THEN 1 ELSE 0 END") + ChartWhere() + QStringLiteral(" AND Code=") + SqlInt(code)});
}

// Turns an account with sub-accounts into a plain one that carries their balances. Returns false,
// with nothing written, when the account is missing or has no sub-accounts by its TypeSub.
bool FoldSubAccounts(TLwQuery& query, int code)
{
    const TAccRow acc = ReadAcc(query, code);
    if (!acc.Found || acc.TypeSub == 0)
        return false;
    const QString a = acc.Path;
    const QString cosgu = BuhSchema().HasCosgu ? QStringLiteral("COSGU,") : QString();
    const QString groupCosgu = BuhSchema().HasCosgu ? QStringLiteral(",COSGU") : QString();
    PgTransaction tx(Connection(query));
    // The order matters: the account's own balances go first so they are not added to the new
    // ones, the sums are inserted while the rows below still exist, and only then are those rows
    // and accounts deleted. All closing dates are folded. Two sub-accounts with debits 100 and 50
    // under the same date, budget, codes and RUZ become one row of 150.
    Exec(query,
         {QStringLiteral("DELETE FROM buhost") + ChartWhere() + QStringLiteral(" AND Path=") + SqlStr(a) + u';',
          QStringLiteral("INSERT INTO buhost(Plan_Id,Path,DateClose,BudCode,CBC,") + cosgu
              + QStringLiteral("Reg,DebBeg,CreBeg)"),
          QStringLiteral("SELECT ") + BuhCurrentPlanSql() + u',' + SqlStr(a) + QStringLiteral(",DateClose,BudCode,CBC,")
              + cosgu + QStringLiteral("Reg,SUM(DebBeg),SUM(CreBeg) FROM buhost") + ChartWhere()
              + QStringLiteral(" AND ") + BelowCond(QStringLiteral("Path"), a)
              + QStringLiteral(" GROUP BY DateClose,BudCode,CBC") + groupCosgu + QStringLiteral(",Reg;"),
          QStringLiteral("UPDATE buhplan SET TypeSub=0") + ChartWhere() + QStringLiteral(" AND Code=") + SqlInt(code)
              + u';',
          QStringLiteral("DELETE FROM buhost") + ChartWhere() + QStringLiteral(" AND ")
              + BelowCond(QStringLiteral("Path"), a) + u';',
          QStringLiteral("DELETE FROM buhplan") + ChartWhere() + QStringLiteral(" AND ")
              + BelowCond(QStringLiteral("Path"), a) + u';'});
    // The references below the account name the account itself; the
    // account's own references stay as they are.
    ReplaceAccEverywhere(query, a, a, true);
    tx.Commit();
    return true;
}

bool ChangeAccKind(TLwQuery& query, int code, int kind, TDateTime balanceDate)
{
    const TAccRow acc = ReadAcc(query, code);
    // An account that already has this kind is left alone, so its balances are not folded a second
    // time.
    if (!acc.Found || acc.TypeBalance == kind)
        return false;
    PgTransaction tx(Connection(query));
    QStringList lines{QStringLiteral("UPDATE buhplan SET TypeBalance=") + SqlInt(kind) + ChartWhere()
                      + QStringLiteral(" AND Code=") + SqlInt(code) + u';'};
    // Only an account without sub-accounts has its own balances refolded, and only on the given
    // balance date; balances of other dates keep their amounts.
    if (acc.TypeSub == 0) {
        // Folded by the kind the account has from now on.
        const QString k = SqlInt(kind);
        const QString s = SqlInt(acc.TypeSaldo);
        lines << QStringLiteral("UPDATE buhost SET DebBeg=")
                     + DebSaldoExpr(k, s, QStringLiteral("DebBeg"), QStringLiteral("CreBeg"))
                     + QStringLiteral(",CreBeg=")
                     + CreSaldoExpr(k, s, QStringLiteral("DebBeg"), QStringLiteral("CreBeg")) + ChartWhere()
                     + QStringLiteral(" AND Path=") + SqlStr(acc.Path) + QStringLiteral(" AND DateClose=")
                     + SqlDate(balanceDate) + u';';
    }
    Exec(query, lines);
    tx.Commit();
    return true;
}

void DeleteAccountTree(TLwQuery& query, const QStringList& accounts)
{
    QStringList conds;
    // Blank entries are dropped. If none remain, the function ends before any DELETE is built.
    for (const QString& acc : accounts)
        if (!acc.trimmed().isEmpty())
            conds << AccTreeCond(QStringLiteral("Path"), acc.trimmed());
    if (conds.isEmpty())
        return;
    // The parentheses are essential: AND binds tighter than OR, so without them the chart
    // condition would cover only the first account and the others would be deleted from every
    // chart.
    const QString match = u'(' + conds.join(QStringLiteral(" OR ")) + u')';
    PgTransaction tx(Connection(query));
    Exec(query, {QStringLiteral("DELETE FROM buhplan") + ChartWhere() + QStringLiteral(" AND ") + match + u';',
                 QStringLiteral("DELETE FROM buhost") + ChartWhere() + QStringLiteral(" AND ") + match + u';'});
    tx.Commit();
}

// Tests whether the sub-accounts of one account can be copied under another and writes nothing.
// The first failing test decides the message; Field tells which input it concerns, 1 the old
// account and 2 the new one. NewSrcFin is filled once the new account has been read and stays 0 if
// it was not found.
TCopySubCheck CheckCopySubAccounts(TLwQuery& query, const QString& oldText, const QString& newText)
{
    const QString oldAcc = oldText.trimmed();
    const QString newAcc = newText.trimmed();
    TCopySubCheck check;
    const auto fail = [&check](const char* message, int field) {
        check.Message = QString::fromUtf8(message);
        check.Field = field;
        return check;
    };
    const QString read = QStringLiteral("SELECT COALESCE(TypeSub,0),COALESCE(SrcFin,0) FROM buhplan") + ChartWhere()
                         + QStringLiteral(" AND Path=");
    RunQueryLines(&query, true, {read + SqlStr(oldAcc)});
    const bool oldFound = !query.IsEmpty() && !oldAcc.isEmpty();
    const int oldSub = oldFound ? query.Field(0).AsInteger() : 0;
    query.Close();
    if (!oldFound)
        return fail("Не могу считать старый счет", 1);
    if (oldSub == 0)
        return fail("У старого счета нет субсчетов", 1);
    if (newAcc.isEmpty())
        return fail("Введите номер счета", 2);
    if (newAcc.compare(oldAcc, Qt::CaseInsensitive) == 0)
        return fail("Одинаковые счета", 2);
    RunQueryLines(&query, true, {read + SqlStr(newAcc)});
    const bool newFound = !query.IsEmpty();
    const int newSub = newFound ? query.Field(0).AsInteger() : 0;
    check.NewSrcFin = newFound ? query.Field(1).AsInteger() : 0;
    query.Close();
    if (!newFound)
        return fail("Не могу считать новый счет", 2);
    if (newSub == 0)
        return fail("У нового счета не может быть субсчетов", 2);
    // The copy only inserts, so existing sub-accounts of the target could end up with the same
    // paths as the copies.
    if (ScalarInt(query, QStringLiteral("SELECT COUNT(*) FROM buhplan") + ChartWhere() + QStringLiteral(" AND ")
                             + BelowCond(QStringLiteral("Path"), newAcc))
        != 0)
        return fail("У нового счета уже есть субсчета", 2);
    // Copied paths grow by the difference in length of the two accounts, so only a longer new
    // account can overflow. With an old account of 3 characters, a longest path of 9 and a width
    // of 20, the new account may have 3 + 20 - 9 = 14 characters.
    if (newAcc.size() > oldAcc.size()) {
        const int longest = ScalarInt(query, QStringLiteral("SELECT MAX(length(Path)) FROM buhplan") + ChartWhere()
                                                 + QStringLiteral(" AND ") + BelowCond(QStringLiteral("Path"), oldAcc));
        const int width = PathWidth();
        if (width < newAcc.size() + longest - oldAcc.size()) {
            check.Message = QStringLiteral("Длина счета не может превышать ")
                            + QString::number(oldAcc.size() + width - longest) + QStringLiteral(" символов!");
            check.Field = 2;
            return check;
        }
    }
    return check;
}

// Copies the accounts below oldText, at any depth, under newText. Balances are not copied. None of
// the tests of CheckCopySubAccounts is repeated here, so that check belongs before this call.
void CopySubAccounts(TLwQuery& query, const QString& oldText, const QString& newText, int newSrcFin)
{
    const QString oldAcc = oldText.trimmed();
    const QString newAcc = newText.trimmed();
    QString marks;
    if (BuhSchema().HasDel)
        marks += QStringLiteral(",Del");
    if (BuhSchema().HasRptDel)
        marks += QStringLiteral(",RptDel");
    // 0 keeps each copied account's own SrcFin; any other value is given to all the copies.
    const QString srcFin = newSrcFin == 0 ? QStringLiteral("SrcFin") : SqlInt(newSrcFin);
    PgTransaction tx(Connection(query));
    // The new path is the new account followed by the old path from the character after the old
    // account. For 201 to 304, substr('201.11',4) is '.11' and the result 304.11. Shifr can be
    // copied as it is, being only the last level.
    Exec(query, {QStringLiteral("INSERT INTO buhplan(Plan_Id,Path,Shifr,Name,TypeSub,TypeBalance,TypeSaldo,SrcFin")
                     + marks + u')',
                 QStringLiteral("SELECT Plan_Id,") + SqlStr(newAcc) + QStringLiteral("||substr(Path,")
                     + SqlInt(int(oldAcc.size()) + 1) + QStringLiteral("),Shifr,Name,TypeSub,TypeBalance,TypeSaldo,")
                     + srcFin + marks + QStringLiteral(" FROM buhplan") + ChartWhere() + QStringLiteral(" AND ")
                     + BelowCond(QStringLiteral("Path"), oldAcc)});
    tx.Commit();
}

void ClearAccBalances(TLwQuery& query, const QString& acc, TDateTime balanceDate)
{
    PgTransaction tx(Connection(query));
    // The rows stay and only their amounts become 0, so the budget, КБК and RUZ breakdown remains.
    Exec(query,
         {QStringLiteral("UPDATE buhost SET DebBeg=0,CreBeg=0") + ChartWhere() + QStringLiteral(" AND ")
          + AccTreeCond(QStringLiteral("Path"), acc) + QStringLiteral(" AND DateClose=") + SqlDate(balanceDate)});
    tx.Commit();
}

// Brings the КБК rows of an account (those with an empty COSGU) into line with the sums of their
// КОСГУ rows on the balance date. КОСГУ rows of 100 and 30 debit give a КБК row of 130. Rows
// without a budget take no part. The caller lists in emptied the keys whose КОСГУ rows may have
// disappeared.
void RecalcCbcRows(TLwQuery& query, const QString& acc, TDateTime balanceDate, const QList<TBalanceKey>& emptied)
{
    // Without both columns there are no two levels of rows to reconcile.
    if (!BuhSchema().HasCbc || !BuhSchema().HasCosgu)
        return;
    const QString own = ChartWhere() + QStringLiteral(" AND Path=") + SqlStr(acc) + QStringLiteral(" AND DateClose=")
                        + SqlDate(balanceDate) + QStringLiteral(" AND COALESCE(BudCode,0)<>0");
    // The sums of the КОСГУ rows per budget, RUZ and КБК (deleted budgets
    // count only where they still hold amounts).
    const QString sums =
        QStringLiteral("SELECT o.Reg,o.BudCode,COALESCE(o.CBC,'') CBC,SUM(o.DebBeg) DebBeg,SUM(o.CreBeg) CreBeg"
                       " FROM buhost o LEFT OUTER JOIN BuhSrcFin Bud ON Bud.Id=o.BudCode WHERE o.Plan_Id=")
        + BuhCurrentPlanSql() + QStringLiteral(" AND o.Path=") + SqlStr(acc) + QStringLiteral(" AND o.DateClose=")
        + SqlDate(balanceDate)
        + QStringLiteral(" AND COALESCE(o.BudCode,0)<>0 AND (COALESCE(Bud.Del,0)=0 OR COALESCE(o.DebBeg,0)<>0"
                         " OR COALESCE(o.CreBeg,0)<>0) AND COALESCE(o.COSGU,'')<>'' GROUP BY o.Reg,o.BudCode,"
                         "COALESCE(o.CBC,'')");
    // Reg is compared so that two NULLs count as equal; a plain = would miss such a row, and the
    // INSERT would then add another one at each recalculation.
    const QString match = QStringLiteral("Dst.Reg IS NOT DISTINCT FROM Src.Reg AND Dst.BudCode=Src.BudCode"
                                         " AND COALESCE(Dst.CBC,'')=Src.CBC");
    // The UPDATE corrects existing КБК rows and skips those whose amounts already agree. The
    // INSERT then adds a row only where the key has none.
    Exec(query,
         {
             QStringLiteral("UPDATE buhost Dst SET DebBeg=Src.DebBeg,CreBeg=Src.CreBeg FROM (") + sums
                 + QStringLiteral(") Src WHERE ") + match + QStringLiteral(" AND Dst.Plan_Id=") + BuhCurrentPlanSql()
                 + QStringLiteral(" AND Dst.Path=") + SqlStr(acc) + QStringLiteral(" AND Dst.DateClose=")
                 + SqlDate(balanceDate)
                 + QStringLiteral(" AND COALESCE(Dst.COSGU,'')='' AND (COALESCE(Dst.DebBeg,0)<>COALESCE(Src.DebBeg,0)"
                                  " OR COALESCE(Dst.CreBeg,0)<>COALESCE(Src.CreBeg,0));"),
             QStringLiteral("INSERT INTO buhost(Plan_Id,Path,BudCode,Reg,CBC,COSGU,DateClose,DebBeg,CreBeg) SELECT ")
                 + BuhCurrentPlanSql() + u',' + SqlStr(acc) + QStringLiteral(",Src.BudCode,Src.Reg,Src.CBC,'',")
                 + SqlDate(balanceDate) + QStringLiteral(",Src.DebBeg,Src.CreBeg FROM (") + sums
                 + QStringLiteral(") Src WHERE NOT EXISTS (SELECT 1 FROM buhost Dst WHERE ") + match
                 + QStringLiteral(" AND Dst.Plan_Id=") + BuhCurrentPlanSql() + QStringLiteral(" AND Dst.Path=")
                 + SqlStr(acc) + QStringLiteral(" AND Dst.DateClose=") + SqlDate(balanceDate)
                 + QStringLiteral(" AND COALESCE(Dst.COSGU,'')='');"),
         });
    // A КБК row whose КОСГУ rows are all gone would otherwise keep its last
    // amounts.
    QStringList gone;
    // The sums hold no line for a key without КОСГУ rows, so the UPDATE cannot reach its КБК row.
    // The NOT EXISTS keeps a listed key that still has such rows.
    for (const TBalanceKey& key : emptied)
        gone << QStringLiteral("DELETE FROM buhost Dst") + own + QStringLiteral(" AND BudCode=") + SqlInt(key.BudCode)
                    + QStringLiteral(" AND Reg=") + SqlInt(key.Reg) + QStringLiteral(" AND COALESCE(CBC,'')=")
                    + SqlStr(key.Cbc)
                    + QStringLiteral(" AND COALESCE(COSGU,'')='' AND NOT EXISTS (SELECT 1 FROM buhost Src WHERE"
                                     " Src.Plan_Id=Dst.Plan_Id AND Src.Path=Dst.Path AND Src.DateClose=Dst.DateClose"
                                     " AND Src.BudCode=Dst.BudCode AND Src.Reg=Dst.Reg"
                                     " AND COALESCE(Src.CBC,'')=COALESCE(Dst.CBC,'') AND COALESCE(Src.COSGU,'')<>'');");
    if (!gone.isEmpty())
        Exec(query, gone);
}

// Moves one balance row to RUZ 100, merging it with the row already there under the same path,
// date, КБК and КОСГУ. Returns false when the row no longer exists; leaving before Commit then
// changes nothing.
bool MoveBalanceToUvo(TLwQuery& query, int id)
{
    // The row is read under its lock: a clerk moving or deleting it at the
    // same time waits, and what is moved is what the row then holds.
    PgTransaction tx(Connection(query));
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Path,Reg,COALESCE(CBC,''),COALESCE(COSGU,''),DateClose,COALESCE(DebBeg,0),"
                                  "COALESCE(CreBeg,0) FROM buhost WHERE Id=")
                       + SqlInt(id),
                   QStringLiteral("FOR UPDATE")});
    if (query.IsEmpty()) {
        query.Close();
        return false;
    }
    const QString path = query.Field(0).AsString().trimmed();
    const int reg = query.Field(1).AsInteger();
    const QString cbc = query.Field(2).AsString();
    const QString cosgu = query.Field(3).AsString();
    const TDateTime date = query.Field(4).AsDateTime();
    query.Close();
    const QString same = ChartWhere() + QStringLiteral(" AND Path=") + SqlStr(path) + QStringLiteral(" AND DateClose=")
                         + SqlDate(date) + QStringLiteral(" AND COALESCE(CBC,'')=") + SqlStr(cbc);
    // Looks for the row to merge with; the row being moved is excluded by its Id.
    const int found = ScalarInt(query, QStringLiteral("SELECT Id FROM buhost") + same
                                           + QStringLiteral(" AND Reg=100 AND COALESCE(COSGU,'')=") + SqlStr(cosgu)
                                           + QStringLiteral(" AND Id<>") + SqlInt(id) + QStringLiteral(" LIMIT 1"));
    // The moved row keeps its Id and takes up the other row's amounts: 100 moved onto 40 leaves
    // one row of 140. The UPDATE reads the found row through subqueries, so the DELETE has to come
    // after it.
    if (found != 0)
        Exec(query,
             {QStringLiteral("UPDATE buhost SET Reg=100,DebBeg=COALESCE(DebBeg,0)+COALESCE((SELECT DebBeg FROM"
                             " buhost WHERE Id=")
                  + SqlInt(found)
                  + QStringLiteral("),0),CreBeg=COALESCE(CreBeg,0)+COALESCE((SELECT CreBeg FROM buhost WHERE Id=")
                  + SqlInt(found) + QStringLiteral("),0) WHERE Id=") + SqlInt(id) + u';',
              QStringLiteral("DELETE FROM buhost WHERE Id=") + SqlInt(found) + u';'});
    else
        Exec(query, {QStringLiteral("UPDATE buhost SET Reg=100 WHERE Id=") + SqlInt(id)});
    // If the move took the last КОСГУ row of this КБК from the old RUZ, its КБК row is removed
    // here, because the recalculation below is given no emptied keys and would leave it with its
    // former amounts.
    Exec(query,
         {QStringLiteral("DELETE FROM buhost") + same + QStringLiteral(" AND Reg=") + SqlInt(reg)
          + QStringLiteral(" AND COALESCE(COSGU,'')='' AND NOT EXISTS (SELECT 1 FROM buhost o WHERE o.Plan_Id=")
          + BuhCurrentPlanSql() + QStringLiteral(" AND o.Path=") + SqlStr(path) + QStringLiteral(" AND o.DateClose=")
          + SqlDate(date) + QStringLiteral(" AND COALESCE(o.CBC,'')=") + SqlStr(cbc) + QStringLiteral(" AND o.Reg=")
          + SqlInt(reg) + QStringLiteral(" AND COALESCE(o.COSGU,'')<>'')")});
    // Runs before the Commit, so the move and the new КБК sums of both RUZ become visible
    // together.
    RecalcCbcRows(query, path, date);
    tx.Commit();
    return true;
}

void AddAccCosgu(TLwQuery& query, const QString& acc2, const QString& cosgu)
{
    const QString where =
        ChartWhere() + QStringLiteral(" AND Path=") + SqlStr(acc2) + QStringLiteral(" AND COSGU=") + SqlStr(cosgu);
    PgTransaction tx(Connection(query));
    // Deleting first keeps a code from being listed twice for the account. Adding a code that is
    // already there therefore resets both its marks to blank.
    Exec(query, {QStringLiteral("DELETE FROM BuhCOSGUByPlan") + where + u';',
                 QStringLiteral("INSERT INTO BuhCOSGUByPlan(Plan_Id,Path,COSGU,Deb,Cre) VALUES (") + BuhCurrentPlanSql()
                     + u',' + SqlStr(acc2) + u',' + SqlStr(cosgu) + QStringLiteral(",' ',' ');")});
    tx.Commit();
}

void DeleteAccCosgu(TLwQuery& query, const QString& acc2, const QString& cosgu)
{
    Exec(query, {QStringLiteral("DELETE FROM BuhCOSGUByPlan") + ChartWhere() + QStringLiteral(" AND Path=")
                 + SqlStr(acc2) + QStringLiteral(" AND COSGU=") + SqlStr(cosgu)});
}

// Reads the present mark and has SetAccCosguMark store the opposite. A side other than Cre is read
// as Deb here, but SetAccCosguMark then refuses a name that is neither, so nothing is written.
void ToggleAccCosguMark(TLwQuery& query, const QString& acc2, const QString& cosgu, const QString& side)
{
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COALESCE(")
                   + (side.compare(QStringLiteral("Cre"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Cre")
                                                                                    : QStringLiteral("Deb"))
                   + QStringLiteral(",'') FROM BuhCOSGUByPlan") + ChartWhere() + QStringLiteral(" AND Path=")
                   + SqlStr(acc2) + QStringLiteral(" AND COSGU=") + SqlStr(cosgu)});
    const bool marked = !query.IsEmpty() && query.Field(0).AsString().trimmed() == QStringLiteral("*");
    query.Close();
    SetAccCosguMark(query, acc2, cosgu, side, !marked);
}

// Sets or clears the mark of a КОСГУ code on one side, debit or credit, of an account. At most one
// code per side is meant to be marked, so setting one clears the side's other codes, while
// clearing touches just the code itself.
void SetAccCosguMark(TLwQuery& query, const QString& acc2, const QString& cosgu, const QString& side, bool on)
{
    // side is used as a column name in the SQL below, so nothing but the two known names may pass.
    if (side.compare(QStringLiteral("Deb"), Qt::CaseInsensitive) != 0
        && side.compare(QStringLiteral("Cre"), Qt::CaseInsensitive) != 0)
        return;
    const QString where = ChartWhere() + QStringLiteral(" AND Path=") + SqlStr(acc2);
    QStringList lines;
    if (on)
        lines << QStringLiteral("UPDATE BuhCOSGUByPlan SET ") + side + QStringLiteral("=' '") + where
                     + QStringLiteral(" AND COSGU<>") + SqlStr(cosgu) + u';';
    lines << QStringLiteral("UPDATE BuhCOSGUByPlan SET ") + side + u'='
                 + SqlStr(on ? QStringLiteral("*") : QStringLiteral(" ")) + where + QStringLiteral(" AND COSGU=")
                 + SqlStr(cosgu) + u';';
    // Both updates are committed together, so the side is never seen with its old mark gone and
    // the new one not yet set.
    PgTransaction tx(Connection(query));
    Exec(query, lines);
    tx.Commit();
}

void ApplyAccountSave(TLwQuery& query, const TAccountSave& save, TDateTime balanceDate)
{
    QStringList lines;
    // An account that has just got a sub-account gives up its own balances on this date; other
    // dates are not touched.
    if (save.SubAdded)
        lines << QStringLiteral("DELETE FROM buhost") + ChartWhere() + QStringLiteral(" AND Path=") + SqlStr(save.Path)
                     + QStringLiteral(" AND DateClose=") + SqlDate(balanceDate) + u';';
    // The new SrcFin is handed down to sub-accounts of every depth, replacing whatever they had. A
    // value of 0 is not handed down.
    if (save.SrcFinChanged && save.HasSub && save.SrcFin != 0)
        lines << QStringLiteral("UPDATE buhplan SET SrcFin=") + SqlInt(save.SrcFin) + ChartWhere()
                     + QStringLiteral(" AND ") + BelowCond(QStringLiteral("Path"), save.Path) + u';';
    if (!lines.isEmpty())
        Exec(query, lines);
}

namespace {

// The INSERT of the current row of the query into the table, every column
// but the key.
QString InsertOfRow(const TLwQuery& query, const QString& table, const QString& key)
{
    QStringList columns;
    QStringList values;
    for (int c = 0; c < query.FieldCount(); ++c) {
        // The key is left out so that the database where the script runs assigns its own and no
        // key from here can collide with one there.
        if (query.FieldName(c).compare(key, Qt::CaseInsensitive) == 0)
            continue;
        columns << query.FieldName(c);
        values << SqlValue(query.ValueAt(c));
    }
    return QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(") VALUES (")
           + values.join(u',') + QStringLiteral(");");
}

// A dollar quote the body does not hold.
QString DollarTag(const QString& body)
{
    // Tries $acc$, then $acc1$, $acc2$ and so on. A tag that occurred in the body, for example
    // within an account name, would end the quoted block too early.
    QString tag = QStringLiteral("$acc$");
    for (int n = 1; body.contains(tag); ++n)
        tag = QStringLiteral("$acc%1$").arg(n);
    return tag;
}

} // namespace

// Builds a script that adds an account and its sub-accounts, with their КОСГУ rows, to another
// database. Each account gets a DO block of its own that does nothing if the path already exists
// in that chart, so the script can be run again. The chart is the one passed in plan, not the
// current one. No matching account gives an empty string.
QString AccountAddScript(TLwQuery& query, const QString& plan, const QString& acc)
{
    const QString chart = QStringLiteral("Plan_Id=") + SqlStr(plan);
    // Descending byte order puts longer paths ahead of their beginnings, so 201.11 comes before
    // its parent 201.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Code,Path FROM buhplan WHERE ") + chart + QStringLiteral(" AND ")
                       + AccTreeCond(QStringLiteral("Path"), acc),
                   QStringLiteral("ORDER BY Path COLLATE \"C\" DESC")});
    // The list is gathered completely first, because the loop below uses the same query object for
    // each account's rows.
    QList<QPair<int, QString>> accounts;
    for (query.First(); !query.Eof(); query.Next())
        accounts.append({query.ValueAt(0).toInt(), query.ValueAt(1).toString().trimmed()});
    query.Close();
    QStringList script;
    for (const auto& [code, path] : accounts) {
        // The existence test covers the КОСГУ rows too: for an account that is already there,
        // neither the account nor its settings are added or altered.
        QStringList body{QStringLiteral("BEGIN"), QStringLiteral("  IF NOT EXISTS(SELECT Code FROM buhplan WHERE ")
                                                      + chart + QStringLiteral(" AND Path=") + SqlStr(path)
                                                      + QStringLiteral(") THEN")};
        RunQueryLines(&query, true, {QStringLiteral("SELECT * FROM buhplan WHERE Code=") + SqlInt(code)});
        if (!query.IsEmpty())
            body << QStringLiteral("    ") + InsertOfRow(query, QStringLiteral("buhplan"), QStringLiteral("Code"));
        query.Close();
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT * FROM BuhCOSGUByPlan WHERE ") + chart + QStringLiteral(" AND Path=")
                       + SqlStr(path) + QStringLiteral(" ORDER BY COSGU")});
        for (query.First(); !query.Eof(); query.Next())
            body << QStringLiteral("    ") + InsertOfRow(query, QStringLiteral("BuhCOSGUByPlan"), QStringLiteral("Id"));
        query.Close();
        body << QStringLiteral("  END IF;") << QStringLiteral("END");
        const QString text = body.join(u'\n');
        // The tag is chosen once the body is complete, since it must not occur anywhere in it.
        const QString tag = DollarTag(text);
        script << QStringLiteral("DO ") + tag << text << tag + u';';
    }
    return script.isEmpty() ? QString() : script.join(u'\n') + u'\n';
}
