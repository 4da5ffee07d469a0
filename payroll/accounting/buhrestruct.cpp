/*
 * Renumbers, moves and merges accounts of the current chart, and opens sub-levels, carrying
 * balances and the stored mentions of the number along. ChangeAccount and AddSubLevelTx are the
 * entries that check for other users, open the transaction and commit. MoveAccountTx then chooses
 * between renaming, merging and opening a sub-level, calling itself for sub-accounts and for
 * targets that must be one level deeper. Each of these paths ends in ReplaceAccEverywhere, which
 * walks the column table kAccColumns. The inner functions open no transaction and report trouble
 * by exceptions, so they must run inside the caller's. They share one query object, so each result
 * is read out and closed before the next statement.
 */
#include "payroll/accounting/buhrestruct.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhmatcards.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QSet>

#include <algorithm>

namespace {

// For statements that return no rows; the reading ones call RunQueryLines with true.
void ExecLines(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, false, lines);
}

// The account's TypeSub; false when the chart has no such account.
bool AccInfo(TLwQuery& query, const QString& acc, int& typeSub)
{
    // The answer tells a missing account from one without sub-accounts: both set typeSub to 0, but
    // the first returns false. A NULL TypeSub counts as 0.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COALESCE(TypeSub,0) FROM buhplan WHERE Plan_Id=") + BuhCurrentPlanSql()
                   + QStringLiteral(" AND Path=") + SqlStr(acc)});
    const bool found = !query.IsEmpty();
    typeSub = found ? query.Field(0).AsInteger() : 0;
    query.Close();
    return found;
}

bool AccExists(TLwQuery& query, const QString& acc)
{
    int typeSub = 0;
    return AccInfo(query, acc, typeSub);
}

// "20.1.5" gives "20.1"; an account of the top level gives an empty text, which callers take as
// having no parent.
QString ParentOf(const QString& acc)
{
    const qsizetype point = acc.lastIndexOf(u'.');
    return point < 0 ? QString() : acc.left(point);
}

// "20.1" gives "1" and "20" gives "20", because a missing dot is found at -1 and the cut then
// starts at 0. "20." gives an empty text, which ChangeAccount refuses.
QString OwnNumber(const QString& acc)
{
    return acc.mid(acc.lastIndexOf(u'.') + 1).trimmed();
}

// The dot is part of the comparison, so 20.1 is in the tree of 20 and 201 is not. It serves the
// values cut out of comma lists, which an SQL condition on the column cannot reach.
bool IsInTree(const QString& value, const QString& acc)
{
    return value.compare(acc, Qt::CaseInsensitive) == 0 || value.startsWith(acc + u'.', Qt::CaseInsensitive);
}

// A table column that keeps account numbers, and whether its rows belong to
// a chart.
struct TAccColumn {
    const char* Table;
    const char* Column;
    // When true, the update is limited to the current Plan_Id. When false, the table's rows are
    // changed whatever chart is current.
    bool Chart;
};

// In the order the replacement runs. BuhPrvInvalid is here too: a forbidden
// pair left on a number that no longer exists would stop forbidding.
const TAccColumn kAccColumns[] = {
    {"BUHPROV", "Deb", true},
    {"BUHPROV", "Cre", true},
    {"buhhoper", "BaseAcc", true},
    {"buhdoper", "Deb", true},
    {"buhdoper", "Cre", true},
    {"buhoperref", "Account", true},
    {"BuhOperDoc", "Deb", true},
    {"BuhOperDoc", "Cre", true},
    {"BuhShz", "Account", false},
    {"BuhCOSGUByPlan", "Path", true},
    {"BuhSetAnIspBud", "Acc201_01", true},
    {"BuhSetAnIspBud", "Acc201_34", true},
    {"BuhSetAnIspBud", "Acc304_04", true},
    {"BuhSetAnIspBud", "Acc304_04_3", true},
    {"BuhSetAnIspBud", "Acc304_04_7", true},
    {"BuhSetAnIspBud", "Acc304_05", true},
    {"BuhSetAnIspBud", "Acc304_05_1", true},
    {"BuhSetAnIspBud", "Acc304_05_2", true},
    {"BuhSetAnIspBud", "Acc304_06", true},
    {"BuhSetAnIspBud", "Acc501_03", true},
    {"BuhSetAnIspBud", "Acc_501_12", true},
    {"BuhSetAnIspBud", "Acc_503_12", true},
    {"BuhSetAnIspBud", "Acc501_05", true},
    {"BuhSetAnIspBud", "Acc502_01", true},
    {"BuhSetAnIspBud", "Acc502_12", true},
    {"BuhSetAnIspBud", "Acc401", true},
    {"BuhSetAnIspBud", "Acc40101", true},
    {"BuhSetAnIspBud", "Acc503_03", true},
    {"BuhSetAnIspBud", "Acc503_05", true},
    {"BuhSetAnIspBud", "Acc210_2", true},
    {"BuhSetAnIspBud", "Acc_999", true},
    {"BuhSetAnIspBud", "Acc_501_14", true},
    {"BuhSetAnIspBud", "Acc_503_14", true},
    {"BuhSetAnIspBud", "Acc304_04_5", true},
    {"BuhSetAnIspBud", "Acc502_17", true},
    {"BuhSetAnIspBud", "Acc106", true},
    {"BuhSetAnIspBud", "SpisAcc_999", true},
    {"BuhSetAnIspBud", "Acc_304_izv", true},
    {"BuhSetAnIspBud", "Acc304_062", true},
    {"BuhSetAnIspBud", "AccZabDt", true},
    {"BuhSetAnIspBud", "AccZabDtR", true},
    {"BuhSetAnIspBud", "AccZabKt", true},
    {"BuhPrvRule", "Deb", true},
    {"BuhPrvRule", "Cre", true},
    {"BuhPrvInvalid", "Deb", true},
    {"BuhPrvInvalid", "Cre", true},
    {"UmcCard", "Account", false},
    {"UmcDoc", "AccSrc", false},
    {"UmcDoc", "AccDst", false},
    {"UmcDocDef", "DefAccS", false},
    {"UmcDocDef", "DefAccD", false},
    {"UmcLsn", "AccSrc", false},
    {"UmcLsn", "AccDst", false},
    {"ZpCfgProv", "Deb", false},
    {"ZpCfgProv", "Cre", false},
    {"MFCard", "Account", false},
    {"MFCard", "AccLoss", false},
    {"MfMove", "DbAccount", false},
    {"MfMove", "KrAccount", false},
    {"MfMove", "DbAccLoss", false},
    {"MfMove", "KrAccLoss", false},
    {"MfLoss", "Account", false},
    {"MfLoss", "AccLoss", false},
};

// Both parts are lower case to match what ExistingColumns reads, since the table above mixes
// cases.
QString Key(const QString& table, const QString& column)
{
    return table.toLower() + u'.' + column.toLower();
}

// The "table.column" pairs of kAccColumns (and of the КБК account lists)
// this database has, lower case, read in one statement.
QSet<QString> ExistingColumns(TLwQuery& query)
{
    QSet<QString> tables;
    for (const TAccColumn& c : kAccColumns)
        tables.insert(QString::fromLatin1(c.Table).toLower());
    // Not in kAccColumns because its column holds lists and needs its own replacement, but its
    // presence has to be known too.
    tables.insert(QStringLiteral("buhsetcbcacc"));
    // Reads the system catalog: attnum above 0 leaves out system columns, attisdropped the removed
    // ones, and relkind keeps ordinary and partitioned tables but not views. The current schema
    // alone is searched. All columns of the named tables come back, not just the listed ones.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT lower(c.relname::text), lower(a.attname::text) FROM pg_attribute a"),
         QStringLiteral("JOIN pg_class c ON c.oid=a.attrelid"),
         QStringLiteral("WHERE a.attnum>0 AND NOT a.attisdropped AND c.relkind IN ('r','p')"),
         QStringLiteral("AND c.relnamespace=to_regnamespace(current_schema())"),
         QStringLiteral("AND lower(c.relname::text)") + SqlInList(QStringList(tables.begin(), tables.end()))});
    QSet<QString> found;
    for (query.First(); !query.Eof(); query.Next())
        found.insert(query.Field(0).AsString() + u'.' + query.Field(1).AsString());
    query.Close();
    return found;
}

// The comma lists of accounts whose postings carry a КБК: each element in
// the tree of OldAcc is replaced; a list that changed is written back in
// account order.
void ReplaceInCbcLists(TLwQuery& query, const QString& newAcc, const QString& oldAcc, bool whole)
{
    // The lists are read to the end and kept in memory first, because the same query then runs the
    // updates.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Id,Acc FROM BuhSetCbcAcc WHERE Plan_Id=") + BuhCurrentPlanSql()
                   + QStringLiteral(" ORDER BY Id")});
    QList<QPair<int, QString>> lists;
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList items;
        bool changed = false;
        for (const QString& part : query.Field(1).AsString().split(u',')) {
            const QString item = part.trimmed();
            // Empty elements, as in "20,,21", are dropped, but this reaches the table only if the
            // list changes for another reason.
            if (item.isEmpty())
                continue;
            if (IsInTree(item, oldAcc)) {
                // With whole, the element becomes newAcc itself. Otherwise its tail is kept: for
                // old "20.1" and new "21", the element "20.1.5" becomes "21" plus ".5", that is
                // "21.5".
                items << (whole ? newAcc : newAcc + item.mid(oldAcc.size()));
                changed = true;
            } else {
                items << item;
            }
        }
        if (!changed)
            continue;
        // The order is that of text and not of numbers, so 20.10 comes before 20.2.
        std::sort(items.begin(), items.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        lists.append({query.Field(0).AsInteger(), items.join(u',')});
    }
    query.Close();
    // The updates are appended to the query's text, which still holds the SELECT, so it is emptied
    // first.
    query.ClearSql();
    for (const auto& [id, list] : lists)
        AppendSqlToBatch(&query, QStringLiteral("UPDATE BuhSetCbcAcc SET Acc=") + SqlStr(list)
                                     + QStringLiteral(" WHERE Id=") + SqlInt(id) + u';');
    // With no changed list the text is empty and there is nothing to run.
    if (!query.SqlText().trimmed().isEmpty())
        RunQuery(&query, false);
}

} // namespace

// Names the user whose lock on a posting of the account's tree is the oldest, with the workstation
// in brackets, or gives an empty text when there is none. A lock counts only while its server
// process is alive. The start time is compared as well, because process numbers are reused, and a
// lock left by an ended session would otherwise block the change. The caller's own session is left
// out.
QString PostingHolder(TLwQuery& query, const QString& acc)
{
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT l.UsrID, l.ArmID FROM BUHPROV p"),
                   QStringLiteral("JOIN LwDocLocks l ON l.TableName='BUHPROV' AND l.DocId=p.KeyProv::text"),
                   QStringLiteral("JOIN LwLiveProcesses() a ON a.pid=l.SpId AND a.backend_start=l.BackendStart"),
                   QStringLiteral("WHERE p.Plan_Id=") + BuhCurrentPlanSql() + QStringLiteral(" AND (")
                       + AccTreeCond(QStringLiteral("p.Deb"), acc) + QStringLiteral(" OR ")
                       + AccTreeCond(QStringLiteral("p.Cre"), acc) + u')',
                   QStringLiteral("AND NOT (l.SpId=pg_backend_pid() AND l.BackendStart=LwBackendStart())"),
                   QStringLiteral("ORDER BY l.LockDate LIMIT 1")});
    QString holder;
    if (!query.IsEmpty()) {
        holder = query.Field(0).AsString().trimmed();
        const QString workstation = query.Field(1).AsString().trimmed();
        if (!workstation.isEmpty())
            holder += QStringLiteral(" (") + workstation + u')';
    }
    query.Close();
    return holder;
}

namespace {

// Refuses, after the message, while another user's card holds a posting of
// the account's tree.
bool NoOtherCardOnPostings(TLwQuery& query, const QString& acc)
{
    // The answer holds for the moment of asking; ChartTakenForChange is what keeps others from
    // writing afterwards.
    const QString holder = PostingHolder(query, acc);
    if (holder.isEmpty())
        return true;
    ShowMessage(QStringLiteral("Проводку по счету ") + acc + QStringLiteral(" редактирует пользователь ") + holder
                + QStringLiteral("\r\nИзменение счета невозможно"));
    return false;
}

// Makes the chart this transaction's own until it ends, so that no posting
// is written meanwhile from accounts read before the change; refuses, after
// the message, while another user writes postings.
bool ChartTakenForChange(TLwQuery& query)
{
    // Has to be called inside an open transaction, since the hold lasts until that transaction
    // ends. An empty or NULL answer means the chart was taken; otherwise the answer names the user
    // who is writing.
    RunQueryLines(&query, true, {QStringLiteral("SELECT BuhChartRestructureBegin()")});
    const QString holder = query.Field(0).IsNull() ? QString() : query.Field(0).AsString();
    query.Close();
    if (holder.isEmpty())
        return true;
    ShowMessage(QStringLiteral("Проводки записывает пользователь ") + holder
                + QStringLiteral("\r\nИзменение плана счетов невозможно, повторите позже"));
    return false;
}

} // namespace

// Runs the checks that need no hold on the chart first, each with its own message, then the change
// in one transaction. True means the move was committed; a refusal gives false, and a database
// error comes out as an exception.
bool ChangeAccount(const QString& newAccText, const QString& newName, const QString& oldAccText, bool askMerge)
{
    const QString newAcc = newAccText.trimmed();
    const QString oldAcc = oldAccText.trimmed();
    const auto query = NewBuhQuery();
    if (newAcc.isEmpty()) {
        ShowMessage(QStringLiteral("Нет номера нового счета"));
        return false;
    }
    // With the number unchanged there is nothing to move. A given name is still stored, although
    // the answer is false.
    if (newAcc.compare(oldAcc, Qt::CaseInsensitive) == 0) {
        if (!newName.isEmpty())
            ExecLines(*query,
                      {QStringLiteral("UPDATE buhplan SET Name=") + SqlStr(newName) + QStringLiteral(" WHERE Plan_Id=")
                       + BuhCurrentPlanSql() + QStringLiteral(" AND Path=") + SqlStr(oldAcc)});
        ShowMessage(QStringLiteral("Одинаковые номера счетов"));
        return false;
    }
    // Moving 20 to 20.1 would put the tree inside itself, and its numbers would still match the
    // old tree after the change.
    if (newAcc.startsWith(oldAcc + u'.', Qt::CaseInsensitive)) {
        ShowMessage(QStringLiteral("Нельзя перевести счет в свой субсчет"));
        return false;
    }
    const QString parent = ParentOf(newAcc);
    if (OwnNumber(newAcc).isEmpty()) {
        ShowMessage(QStringLiteral("Неправильный счет: ") + newAcc);
        return false;
    }
    int typeSub = 0;
    if (!AccInfo(*query, oldAcc, typeSub)) {
        ShowMessage(QStringLiteral("Нет счета: ") + oldAcc);
        return false;
    }
    const int width = PathWidth();
    // The longest path of the tree after the change must fit the column.
    int longest = int(oldAcc.size());
    // Sub-accounts matter only when the number grows. If it stays as long or gets shorter, no path
    // in the tree becomes longer, and checking the new number itself is enough.
    if (typeSub != 0 && newAcc.size() > oldAcc.size()) {
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT MAX(length(Path)) FROM buhplan WHERE Plan_Id=") + BuhCurrentPlanSql()
                       + QStringLiteral(" AND Path") + SqlLikeTail(SqlEscapeLike(oldAcc) + QStringLiteral(".%"))});
        longest = std::max(longest, query->Field(0).AsInteger());
        query->Close();
    }
    // Each path grows by the difference of the two numbers. From "20.1" to "20.100" with the
    // longest sub-account "20.1.15", the result needs 6+7-4=9 characters. With a column of 20 the
    // message would allow 4+20-7=17 for the new number.
    if (width < newAcc.size() + longest - oldAcc.size()) {
        ShowMessage(QStringLiteral("Длина счета не может превышать ") + QString::number(oldAcc.size() + width - longest)
                    + QStringLiteral(" символов!"));
        return false;
    }
    // The parent must exist already; it is not created on the way. A number of the top level has
    // none to check.
    if (!parent.isEmpty() && !AccExists(*query, parent)) {
        ShowMessage(QStringLiteral("Нет счета: ") + parent);
        return false;
    }
    // An existing target means a merge, which cannot be told apart afterwards, hence the question.
    // With askMerge false the merge goes ahead unasked.
    if (askMerge && AccExists(*query, newAcc)
        && Dialogs().MessageDlg(QStringLiteral("Счет ") + newAcc + QStringLiteral(" уже есть! Перевести в него?"),
                                TMsgDlgType::Confirmation, mbYes | mbNo)
               != mrYes)
        return false;
    // Asked before the transaction is opened, so this refusal has nothing to roll back.
    if (!NoOtherCardOnPostings(*query, oldAcc))
        return false;
    // Any error rolls the whole change back; the scope does it on the way out.
    PgTransaction tx(query->Database()->Connection());
    // Leaving here without Commit ends the transaction by rollback, which also gives up the hold
    // on the chart.
    if (!ChartTakenForChange(*query))
        return false;
    MoveAccountTx(*query, newAcc, newName, oldAcc);
    tx.Commit();
    return true;
}

// Chooses by what exists. A free number is a plain rename, once its parent can have sub-accounts.
// An existing number is a merge: sub-account by sub-account if the old account has any, into
// newAcc.0 if just the target has them, and directly if neither does. The new name is used in the
// rename alone; a merge keeps the target's name.
void MoveAccountTx(TLwQuery& query, const QString& newAcc, const QString& newName, const QString& oldAcc)
{
    int oldSub = 0;
    // The exception passes through the caller's transaction scope, so steps already done are
    // undone with it.
    if (!AccInfo(query, oldAcc, oldSub))
        throw EBuhException(QStringLiteral("Нет счета ") + oldAcc);
    int newSub = 0;
    if (AccInfo(query, newAcc, newSub)) {
        if (oldSub != 0) {
            // The target has to become a parent before it can receive the old sub-accounts; what
            // it held itself moves to its sub-account 0.
            if (newSub == 0)
                AddSubLevel(query, newAcc, QStringLiteral("0"));
            // Also removes the old account from the chart, so no separate delete follows in this
            // branch.
            MoveSubAccounts(query, newAcc, oldAcc);
            // The account's own stored rows go with it: left behind they
            // would open any account later given the old number.
            MergeAccBalances(query, newAcc, oldAcc);
            ReplaceAccEverywhere(query, newAcc, oldAcc, false);
        } else if (newSub != 0) {
            // An account with sub-accounts takes no postings directly, so a plain account goes one
            // level down: 20 moved into 21 becomes 21.0, or is merged with 21.0 if that exists.
            // The empty name lets a renamed account keep its own.
            MoveAccountTx(query, newAcc + QStringLiteral(".0"), QString(), oldAcc);
        } else {
            MergeAccBalances(query, newAcc, oldAcc);
            DeletePlanAccTree(query, oldAcc);
            ReplaceAccEverywhere(query, newAcc, oldAcc, false);
        }
        return;
    }
    const QString parent = ParentOf(newAcc);
    if (!parent.isEmpty()) {
        int parentSub = 0;
        if (!AccInfo(query, parent, parentSub))
            throw EBuhException(QStringLiteral("Нет счета ") + parent);
        // A parent that was a plain account first passes its contents to its sub-account 0. The
        // move then starts over because the chart has changed: for newAcc "20.0" the number now
        // exists, and the move becomes a merge. AddSubLevel has set TypeSub, so this branch is not
        // taken again for that parent.
        if (parentSub == 0) {
            AddSubLevel(query, parent, QStringLiteral("0"));
            MoveAccountTx(query, newAcc, newName, oldAcc);
            return;
        }
    }
    RenameAccountTree(query, newAcc, newName, oldAcc);
}

// Turns a plain account into a parent: for "20" and "0" it creates 20.0 as a copy, copies the
// balances to it and points all mentions of 20 there. The account must have no sub-accounts yet,
// because the replacement below sends the whole tree to the one new number.
void AddSubLevel(TLwQuery& query, const QString& acc, const QString& subShifr)
{
    const QString sub = acc + u'.' + subShifr;
    if (PathWidth() < sub.size())
        throw EBuhException(QStringLiteral("Длина счета ") + sub + QStringLiteral(" больше ")
                            + QString::number(PathWidth()));
    const QString where =
        QStringLiteral(" WHERE Path=") + SqlStr(acc) + QStringLiteral(" AND Plan_Id=") + BuhCurrentPlanSql();
    // Used in both the column list and the SELECT of the balances, so the two stay in step whether
    // or not the database has the column.
    const QString cosgu = BuhSchema().HasCosgu ? QStringLiteral("COSGU,") : QString();
    // The new account takes the name, balance type and funding source of its parent, with 0 for
    // TypeSub and TypeSaldo. The parent's own balance rows stay where they are; buhost is not
    // among kAccColumns, so the replacement does not touch it either.
    ExecLines(query,
              {QStringLiteral("UPDATE buhplan SET TypeSub=1") + where + u';',
               QStringLiteral("INSERT INTO buhplan(Plan_Id,Name,TypeBalance,SrcFin,Path,Shifr,TypeSub,TypeSaldo)"),
               QStringLiteral("SELECT Plan_Id,Name,TypeBalance,SrcFin,") + SqlStr(sub) + u',' + SqlStr(subShifr)
                   + QStringLiteral(",0,0 FROM buhplan") + where + u';',
               QStringLiteral("INSERT INTO buhost(Plan_Id,Path,DateClose,") + cosgu
                   + QStringLiteral("BudCode,CBC,Reg,DebBeg,debobor,CreBeg,creobor)"),
               QStringLiteral("SELECT Plan_Id,") + SqlStr(sub) + QStringLiteral(",DateClose,") + cosgu
                   + QStringLiteral("BudCode,CBC,Reg,DebBeg,debobor,CreBeg,creobor FROM buhost") + where + u';'});
    ReplaceAccEverywhere(query, sub, acc, true);
}

// The entry for opening a sub-level on its own, with the same two checks as ChangeAccount. False
// means another user was in the way and nothing was changed; a number that is too long comes out
// as an exception.
bool AddSubLevelTx(TLwQuery& query, const QString& acc, const QString& subShifr)
{
    if (!NoOtherCardOnPostings(query, acc))
        return false;
    PgTransaction tx(query.Database()->Connection());
    if (!ChartTakenForChange(query))
        return false;
    AddSubLevel(query, acc, subShifr);
    tx.Commit();
    return true;
}

// Expects newAcc to be free in the chart, which MoveAccountTx has checked; the statements do not
// look for an existing account.
void RenameAccountTree(TLwQuery& query, const QString& newAcc, const QString& newName, const QString& oldAcc)
{
    const QString path = QStringLiteral("Path");
    QString set = QStringLiteral("UPDATE buhplan SET Path=") + SqlStr(newAcc) + QStringLiteral(",Shifr=")
                  + SqlStr(OwnNumber(newAcc));
    if (!newName.isEmpty())
        set += QStringLiteral(",Name=") + SqlStr(newName);
    // The account itself goes first, since its Shifr and name change too. After that, the second
    // statement finds just the sub-accounts under the old number and replaces their beginning:
    // from 20 to 21, 20.1.5 becomes 21.1.5. Their Shifr stays right, because the last part of the
    // number does not change.
    ExecLines(query, {set + QStringLiteral(" WHERE Plan_Id=") + BuhCurrentPlanSql() + QStringLiteral(" AND Path=")
                          + SqlStr(oldAcc) + u';',
                      QStringLiteral("UPDATE buhplan SET Path=") + PathReplaceExpr(path, newAcc, oldAcc)
                          + QStringLiteral(" WHERE Plan_Id=") + BuhCurrentPlanSql() + QStringLiteral(" AND ")
                          + AccTreeCond(path, oldAcc) + u';',
                      QStringLiteral("UPDATE buhost SET Path=") + PathReplaceExpr(path, newAcc, oldAcc)
                          + QStringLiteral(" WHERE Plan_Id=") + BuhCurrentPlanSql() + QStringLiteral(" AND ")
                          + AccTreeCond(path, oldAcc) + u';'});
    ReplaceAccEverywhere(query, newAcc, oldAcc, false);
}

void MergeAccBalances(TLwQuery& query, const QString& newAcc, const QString& oldAcc)
{
    // Balances kept by КОСГУ go to the new account's rows of the same КОСГУ
    // (or become such rows), never into rows without one.
    const bool byCosgu = BuhSchema().HasCosgu;
    // The old rows are grouped under the path they will have, so they can be compared directly
    // with the rows of the new account.
    const QString pathExpr = PathReplaceExpr(QStringLiteral("Path"), newAcc, oldAcc);
    const QString cosguCol = byCosgu ? QStringLiteral("COSGU,") : QString();
    // NULL and an empty text are treated as the same value here and in the comparison, otherwise
    // such rows would not find each other.
    const QString cosguSel = byCosgu ? QStringLiteral("COALESCE(COSGU,''),") : QString();
    const QString cosguEq = byCosgu ? QStringLiteral(" AND COALESCE(Dst.COSGU,'')=COALESCE(Src.COSGU,'')") : QString();
    // Used by both the UPDATE and the NOT EXISTS of the INSERT, so that each collected row is
    // either added to an existing one or inserted. A change to one use alone would lose or double
    // balances.
    const QString same =
        QStringLiteral("Dst.Plan_Id=") + BuhCurrentPlanSql()
        + QStringLiteral(" AND Dst.Path=Src.Path AND Dst.BudCode=Src.BudCode"
                         " AND COALESCE(Dst.CBC,'')=COALESCE(Src.CBC,'')"
                         " AND COALESCE(Dst.Reg,0)=COALESCE(Src.Reg,0) AND Dst.DateClose=Src.DateClose")
        + cosguEq;
    const QString inTree = QStringLiteral("Plan_Id=") + BuhCurrentPlanSql() + QStringLiteral(" AND ")
                           + AccTreeCond(QStringLiteral("Path"), oldAcc);
    // A temporary table lives as long as the session, and one move can merge several accounts in
    // turn, so a table left from before is dropped first.
    ExecLines(query,
              {QStringLiteral("DROP TABLE IF EXISTS OstRemove;"),
               QStringLiteral("CREATE TEMP TABLE OstRemove(Path varchar(%1) COLLATE ci NULL, BudCode int NULL,"
                              " CBC varchar(20) COLLATE ci NULL, COSGU char(3) COLLATE ci NULL, Reg int NULL,"
                              " DateClose timestamp(0) NULL, DebBeg numeric(19,4) NULL, CreBeg numeric(19,4) NULL);")
                   .arg(PathWidth())});
    try {
        // The order matters: collect, add to matching rows, insert the rest, delete the old tree.
        // Inserting before adding would count the inserted rows twice. SUM with GROUP BY leaves
        // one source row per target, because UPDATE FROM applies a single matching row. An old
        // balance of 100 and a new one of 50 on the same keys end as one row of 150.
        ExecLines(query,
                  {QStringLiteral("INSERT INTO OstRemove(Path,BudCode,CBC,") + cosguCol
                       + QStringLiteral("Reg,DateClose,DebBeg,CreBeg)"),
                   QStringLiteral("SELECT ") + pathExpr + QStringLiteral(",BudCode,COALESCE(CBC,''),") + cosguSel
                       + QStringLiteral("COALESCE(Reg,0),DateClose,SUM(DebBeg),SUM(CreBeg) FROM buhost WHERE ")
                       + inTree,
                   QStringLiteral("GROUP BY ") + pathExpr + QStringLiteral(",BudCode,COALESCE(CBC,''),") + cosguSel
                       + QStringLiteral("COALESCE(Reg,0),DateClose;"),
                   QStringLiteral("UPDATE buhost Dst SET DebBeg=COALESCE(Dst.DebBeg,0)+COALESCE(Src.DebBeg,0),"
                                  " CreBeg=COALESCE(Dst.CreBeg,0)+COALESCE(Src.CreBeg,0)"),
                   QStringLiteral("FROM OstRemove Src WHERE ") + same + u';',
                   QStringLiteral("INSERT INTO buhost(Plan_Id,Path,BudCode,CBC,") + cosguCol
                       + QStringLiteral("Reg,DateClose,DebBeg,CreBeg)"),
                   QStringLiteral("SELECT ") + BuhCurrentPlanSql() + QStringLiteral(",Src.Path,Src.BudCode,Src.CBC,")
                       + (byCosgu ? QStringLiteral("NULLIF(Src.COSGU,''),") : QString())
                       + QStringLiteral("Src.Reg,Src.DateClose,Src.DebBeg,Src.CreBeg FROM OstRemove Src"),
                   QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM buhost Dst WHERE ") + same + QStringLiteral(");"),
                   QStringLiteral("DELETE FROM buhost WHERE ") + inTree + u';'});
    } catch (...) {
        // In a failed transaction the drop cannot run; the rollback drops it.
        try {
            // An error of the drop is swallowed, so that the first error is the one passed on.
            ExecLines(query, {QStringLiteral("DROP TABLE IF EXISTS OstRemove;")});
        } catch (...) {
        }
        throw;
    }
    ExecLines(query, {QStringLiteral("DROP TABLE IF EXISTS OstRemove;")});
}

void MoveSubAccounts(TLwQuery& query, const QString& newAcc, const QString& oldAcc)
{
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Path FROM buhplan WHERE Plan_Id=") + BuhCurrentPlanSql()
                   + QStringLiteral(" AND Path") + SqlLikeTail(SqlEscapeLike(oldAcc) + QStringLiteral(".%"))
                   + QStringLiteral(" ORDER BY Path")});
    // Collected before any move, because each move runs its own statements on the same query.
    QStringList direct;
    for (query.First(); !query.Eof(); query.Next()) {
        const QString path = query.Field(0).AsString().trimmed();
        // Keeps the direct children; deeper accounts travel with them inside MoveAccountTx. For
        // oldAcc "20", the rest of "20.1.5" is "1.5", whose dot excludes it.
        if (!path.mid(oldAcc.size() + 1).contains(u'.'))
            direct << path;
    }
    query.Close();
    // 20.1 goes to 21.1 and is merged there if 21.1 exists already. The empty name leaves a
    // renamed account its own.
    for (const QString& path : direct)
        MoveAccountTx(query, newAcc + u'.' + OwnNumber(path), QString(), path);
    DeletePlanAccTree(query, oldAcc);
}

// Removes the accounts from the chart alone. Balances and mentions in other tables are left, so
// the caller has to move them itself.
void DeletePlanAccTree(TLwQuery& query, const QString& acc)
{
    ExecLines(query, {QStringLiteral("DELETE FROM buhplan WHERE Plan_Id=") + BuhCurrentPlanSql()
                      + QStringLiteral(" AND ") + AccTreeCond(QStringLiteral("Path"), acc)});
}

// With whole false, the beginning of each number is replaced and its tail kept; with whole true,
// every number in the tree becomes newAcc itself, which AddSubLevel needs. Balances are not
// handled here.
void ReplaceAccEverywhere(TLwQuery& query, const QString& newAcc, const QString& oldAcc, bool whole)
{
    const QSet<QString> existing = ExistingColumns(query);
    const auto replaceIn = [&](const TAccColumn& c) {
        const QString table = QString::fromLatin1(c.Table);
        const QString column = QString::fromLatin1(c.Column);
        // Databases differ in the tables they have; an absent table or column is passed over
        // instead of failing the whole transaction.
        if (!existing.contains(Key(table, column)))
            return;
        const QString value = whole ? SqlStr(newAcc) : PathReplaceExpr(column, newAcc, oldAcc);
        QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column + u'=' + value
                      + QStringLiteral(" WHERE ") + AccTreeCond(column, oldAcc);
        if (c.Chart)
            sql += QStringLiteral(" AND Plan_Id=") + BuhCurrentPlanSql();
        ExecLines(query, {sql});
    };
    // The two extra steps hang on particular rows of the table and run once because each condition
    // fits one row. A second BuhCOSGUByPlan column would repeat the list replacement, and moving
    // UmcLsn.AccDst would change when cards are merged: it must follow the updates of the card,
    // document and UmcLsn accounts.
    for (const TAccColumn& c : kAccColumns) {
        replaceIn(c);
        // The КБК account lists take their turn after the КОСГУ rows.
        if (QLatin1StringView(c.Table) == QLatin1StringView("BuhCOSGUByPlan")
            && existing.contains(QStringLiteral("buhsetcbcacc.acc")))
            ReplaceInCbcLists(query, newAcc, oldAcc, whole);
        // Material cards that differed only by the account are one card now.
        if (QLatin1StringView(c.Table) == QLatin1StringView("UmcLsn")
            && QLatin1StringView(c.Column) == QLatin1StringView("AccDst")
            && existing.contains(QStringLiteral("umccard.account")))
            MergeDupMatCards(query);
    }
}

// Tells whether postings or cards use the account or any of its sub-accounts. Templates, rules and
// settings are not looked at, so false does not mean that the number is mentioned nowhere.
bool AccountUsed(TLwQuery& query, const QString& acc)
{
    const QSet<QString> existing = ExistingColumns(query);
    const TAccColumn used[] = {{"BUHPROV", "Deb", true},
                               {"BUHPROV", "Cre", true},
                               {"UmcCard", "Account", false},
                               {"MFCard", "Account", false}};
    for (const TAccColumn& c : used) {
        const QString table = QString::fromLatin1(c.Table);
        const QString column = QString::fromLatin1(c.Column);
        if (!existing.contains(Key(table, column)))
            continue;
        QString sql = QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") + AccTreeCond(column, acc);
        if (c.Chart)
            sql += QStringLiteral(" AND Plan_Id=") + BuhCurrentPlanSql();
        // One row is enough for the answer, and the first table with a hit ends the search.
        RunQueryLines(&query, true, {sql + QStringLiteral(" LIMIT 1")});
        const bool found = !query.IsEmpty();
        query.Close();
        if (found)
            return true;
    }
    return false;
}
