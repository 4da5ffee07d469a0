/*
 * Builds the journal of operations in a work table and supplies the query that reads it.
 * BuildJournalOps groups the chosen postings into lines, fills in texts and correspondents from
 * the source documents, assigns each line to an account group, and adds balances, group headers
 * and totals. NN tells the kinds of rows apart: 1 for lines and group headers, 2 for totals by
 * account pair, 3 for the grand total, and 10 and 11 for balances that are deleted at the end. The
 * build must run before the query of JournalOpsSelect. SplitAccountList and LoadJournalAccounts
 * prepare the accounts of a journal, and JournalOpsGroup finds a line's group outside SQL.
 */
#include "payroll/accounting/reports/journalops.h"

#include "libmain/books/budgetref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/refs/coubranches.h"

#include <algorithm>

namespace {

// The first table holds the balances of the account groups, the second the grouped postings before
// they are copied into the result table.
const QString kJoOstTable = QStringLiteral("RptJoOst");
const QString kJoLinesTable = QStringLiteral("RptJoLines");

// The documents of other modules whose content a line shows: what each
// kind takes, from which tables (all of them must exist in this database;
// the modules that own them are not always installed).
struct TJoContent {
    // Compared with HTable_Id of a line to select the lines the statement applies to.
    const char* Kind;
    // "table.column" of every column the statement reads.
    QStringList Columns;
    // The target columns stand without the Dst prefix, because PostgreSQL does not accept a table
    // name before a column being set.
    QString Set;
    // Dst must not be used in the join conditions here: in an UPDATE the target table is not
    // visible inside the joins of FROM.
    QString From;
    // This ties the source row to Dst. Without it each line would be paired with every source row
    // and get the text of an arbitrary one.
    QString Where;
};

// The entries are applied in this order. "border" has two on purpose: the comment needs only the
// order's own table, while the date and PlpCode also need the payment table, so the comment is
// still filled where that table is absent. Outer joins to the name tables keep the comment when no
// name is found. For "rspdoc", a CodeType above 0 takes the type's name and 0 takes the document's
// own comment.
QList<TJoContent> JoContents()
{
    return {
        {"korder",
         {QStringLiteral("kassorder.code"), QStringLiteral("kassorder.osnov")},
         QStringLiteral("Comm=Ord.Osnov"),
         QStringLiteral("KASSORDER Ord"),
         QStringLiteral("Ord.Code=Dst.HDoc_Id")},
        {"border",
         {QStringLiteral("bankdorder.code"), QStringLiteral("bankdorder.comm")},
         QStringLiteral("Comm=bnk.Comm"),
         QStringLiteral("BANKDORDER bnk"),
         QStringLiteral("bnk.Code=Dst.HDoc_Id")},
        {"border",
         {QStringLiteral("bankdorder.code"), QStringLiteral("bankdorder.plpcode"), QStringLiteral("plp.keyplp"),
          QStringLiteral("plp.datereg")},
         QStringLiteral("DateDoc=plp.DateReg, PlpCode=plp.KeyPlp"),
         QStringLiteral("BANKDORDER bnk JOIN plp plp ON plp.KeyPlp=bnk.plpcode"),
         QStringLiteral("bnk.Code=Dst.HDoc_Id AND plp.KeyPlp>0")},
        {"rspdoc",
         {QStringLiteral("rspdoc.code"), QStringLiteral("rspdoc.codetype"), QStringLiteral("rspdoc.comm"),
          QStringLiteral("reference.code"), QStringLiteral("reference.name")},
         QStringLiteral("Comm=CASE WHEN rsp.CodeType>0 THEN tp.Name ELSE rsp.Comm END"),
         QStringLiteral("RSPDOC rsp LEFT OUTER JOIN reference tp ON tp.Code=rsp.CodeType"),
         QStringLiteral("rsp.Code=Dst.HDoc_Id")},
        {"Bill",
         {QStringLiteral("bill.keybill"), QStringLiteral("bill.comm")},
         QStringLiteral("Comm=bil.Comm"),
         QStringLiteral("Bill bil"),
         QStringLiteral("bil.KeyBill=Dst.HDoc_Id")},
        {"UmcDoc",
         {QStringLiteral("umcdoc.keydoc"), QStringLiteral("umcdoc.comm"), QStringLiteral("umcdoc.defcode"),
          QStringLiteral("umcdocdef.keydoc"), QStringLiteral("umcdocdef.name")},
         QStringLiteral("Comm=bil.Comm, NameDoc=left(ddd.Name,50)"),
         QStringLiteral("UmcDoc bil LEFT OUTER JOIN UmcDocDef ddd ON ddd.KeyDoc=bil.DefCode"),
         QStringLiteral("bil.KeyDoc=Dst.HDoc_Id")},
        {"MfMove",
         {QStringLiteral("mfmove.i_key"), QStringLiteral("mfmove.doccode"), QStringLiteral("mfmovedoc.i_key"),
          QStringLiteral("mfmovedoc.comm"), QStringLiteral("mfmovedoc.mtcode"), QStringLiteral("reference.type"),
          QStringLiteral("reference.code"), QStringLiteral("reference.name")},
         QStringLiteral("Comm=mf.Comm, NameDoc=left(doc.Name,50)"),
         QStringLiteral("MfMove dv JOIN MfMoveDoc mf ON mf.i_key=dv.DocCode LEFT OUTER JOIN reference doc ON "
                        "doc.type='ДВИЖ ОС' AND mf.MTCode=doc.code"),
         QStringLiteral("dv.i_key=Dst.HDoc_Id")},
    };
}

// Checked apart from JoContents, because the steps that use these columns come later in the build
// and are skipped on their own.
const QStringList kJoPayeeColumns{QStringLiteral("plp.keyplp"), QStringLiteral("plp.name_rec")};
const QStringList kJoMoveColumns{QStringLiteral("mfmove.i_key"), QStringLiteral("mfmove.doccode")};

// Which of the "table.column" this database has (lower-case), in one
// statement: the documents' modules are not always installed, and a table
// of the same name may belong to another module.
QSet<QString> ExistingColumns(TLwQuery& query, const QStringList& columns)
{
    // Each table is looked up once, however many of its columns are asked for.
    QStringList tables;
    for (const QString& column : columns)
        if (const QString table = column.section(u'.', 0, 0); !tables.contains(table))
            tables << table;
    // to_regclass gives NULL for a table that does not exist, where a cast to regclass would fail
    // the whole statement. It also resolves the name by the search path, so a table of the same
    // name in a schema outside that path does not count.
    QStringList values;
    for (const QString& table : tables)
        values << QStringLiteral("to_regclass(") + SqlStr(table) + u')';
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT lower(c.relname::text)||'.'||lower(a.attname::text) FROM pg_attribute a"
                                  " JOIN pg_class c ON c.oid=a.attrelid WHERE a.attnum>0 AND NOT a.attisdropped"
                                  " AND c.oid = ANY(ARRAY[")
                   + values.join(u',') + QStringLiteral("]::oid[])")});
    // The names come back in lower case and the set compares exactly, so the lists of wanted
    // columns must be written in lower case too.
    QSet<QString> found;
    for (query.First(); !query.Eof(); query.Next())
        found.insert(query.Field(0).AsString());
    query.Close();
    return found;
}

void RunJoLines(TLwQuery& query, const QStringList& lines)
{
    RptRunLines(query, lines);
}

// The side's account is one of the accounts or below one.
QString AnyAccountCond(const QString& column, const QStringList& accounts)
{
    // The result has no brackets around it, so callers must add them before joining it with AND or
    // NOT. An empty list gives an empty text, which callers take as no restriction.
    QStringList parts;
    for (const QString& acc : accounts)
        parts << AccTreeCond(column, acc);
    return parts.join(QStringLiteral(" OR "));
}

// The group of the side's account: the deepest asked account of the second
// level or below that holds it, else the account at the second level.
QString GroupExpr(const QString& column, const QStringList& asked)
{
    // Accounts of the first level are left out, as they are too broad to be a group. If 302 and
    // 302.11.730 are asked, a line on 302.11.730 goes to that account and a line on 302.21.730
    // goes to 302.21.
    QStringList deep;
    for (const QString& acc : asked)
        if (AccLevel(acc) >= 2)
            deep << u'(' + SqlStr(acc) + u')';
    // A VALUES list without rows is not valid SQL, so the plain second-level expression is
    // returned.
    if (deep.isEmpty())
        return RptLevel2Expr(column);
    // All asked accounts that hold the line's account are beginnings of the same path, so the
    // longest is the deepest. COALESCE covers a line that none of them holds.
    return QStringLiteral("COALESCE((SELECT L.Acc FROM (VALUES ") + deep.join(u',') + QStringLiteral(") L(Acc) WHERE ")
           + AccTreeColCond(column, QStringLiteral("L.Acc")) + QStringLiteral(" ORDER BY length(L.Acc) DESC LIMIT 1),")
           + RptLevel2Expr(column) + u')';
}

// The same text is used in the INSERT, SELECT and GROUP BY lists, which keeps their columns in one
// order. A column added here must also exist in TableColumns and in the grouped posting table.
const QString kLineColumns = QStringLiteral("Deb,DebCBC,DebCOSGU,Cre,CreCBC,CreCOSGU");

// The marked rows (nn1 100) merged into posting lines and removed.
QStringList MergeMarked(bool withInd)
{
    // The correspondent joins the key only once it has been filled. The first merge runs before
    // that and leaves it out.
    const QString ind = withInd ? QStringLiteral("Ind,") : QString();
    return {QStringLiteral("INSERT INTO ") + kJournalOpsTable
                + QStringLiteral("(NN,nn1,KeyProv,HTable_Id,NameDoc,HDoc_Id,DateDoc,NumDoc,DateReg,") + ind
                + kLineColumns + QStringLiteral(",Comm,SumPrv)"),
            QStringLiteral("SELECT 1,1,MIN(KeyProv),HTable_Id,NameDoc,HDoc_Id,DateDoc,NumDoc,DateReg,") + ind
                + kLineColumns + QStringLiteral(",Comm,SUM(SumPrv) FROM ") + kJournalOpsTable
                + QStringLiteral(" WHERE NN=1 AND nn1=100"),
            QStringLiteral("GROUP BY HTable_Id,NameDoc,HDoc_Id,DateDoc,NumDoc,DateReg,") + ind + kLineColumns
                + QStringLiteral(",Comm;"),
            QStringLiteral("DELETE FROM ") + kJournalOpsTable + QStringLiteral(" WHERE nn1=100;")};
}

QString TableColumns()
{
    // The three account columns follow the width of the chart's path. One arg call replaces every
    // %1 in the text.
    const int w = PathWidth();
    return QStringLiteral("NN smallint, nn1 smallint, KeyProv int, PlpCode int,"
                          " HTable_Id varchar(30) COLLATE ci, NameDoc varchar(50) COLLATE ci, HDoc_Id int,"
                          " DateDoc timestamp(0), NumDoc char(10) COLLATE ci, DateReg timestamp(0),"
                          " Acc varchar(%1) COLLATE ci, Cbc varchar(25) COLLATE ci,"
                          " Deb varchar(%1) COLLATE ci, DebCBC varchar(25) COLLATE ci, DebCOSGU char(3) COLLATE ci,"
                          " Cre varchar(%1) COLLATE ci, CreCBC varchar(25) COLLATE ci, CreCOSGU char(3) COLLATE ci,"
                          " SumPrv numeric(19,4), SumDebBeg numeric(19,4), SumCreBeg numeric(19,4),"
                          " SumDebEnd numeric(19,4), SumCreEnd numeric(19,4),"
                          " Ind varchar(255) COLLATE ci, Comm varchar(512) COLLATE ci")
        .arg(w);
}

// The account texts of the condition: on the debit, on the credit, and
// (journal list) both joined.
struct TJoAccountTexts {
    // These texts refer to the posting as Prv; BuildJournalOps later rewrites them for the result
    // table.
    QString Debit;
    QString Credit;
    QString Combined;
};

TJoAccountTexts AccountTexts(const TJournalOpsOptions& options)
{
    TJoAccountTexts texts;
    // With a journal's accounts, a posting qualifies when either side is on one of them. An empty
    // list leaves Combined empty, so no dangling OR gets into the condition.
    if (options.ByJournalAccounts) {
        texts.Debit = AnyAccountCond(QStringLiteral("Prv.Deb"), options.JournalAccounts);
        texts.Credit = AnyAccountCond(QStringLiteral("Prv.Cre"), options.JournalAccounts);
        if (!texts.Debit.isEmpty())
            texts.Combined = texts.Debit + QStringLiteral(" OR ") + texts.Credit;
        return texts;
    }
    // This return also keeps an empty list from becoming "NOT ()", which is not valid SQL.
    if (options.Accounts.isEmpty())
        return texts;
    texts.Debit = AnyAccountCond(QStringLiteral("Prv.Deb"), options.Accounts);
    texts.Credit = AnyAccountCond(QStringLiteral("Prv.Cre"), options.Accounts);
    // Each side is negated separately, and JoWhere then joins them with AND instead of OR, so a
    // posting stays only when neither side is on a listed account.
    if (options.AccountsNot) {
        texts.Debit = QStringLiteral("NOT (") + texts.Debit + u')';
        texts.Credit = QStringLiteral("NOT (") + texts.Credit + u')';
    }
    return texts;
}

QString JoWhere(const TAccReportCond& cond, const TJournalOpsOptions& options, const TJoAccountTexts& texts)
{
    // The condition helpers return text to be appended after another condition. The first five
    // characters, the length of " AND ", are cut because AppendAnd puts in the joining word
    // itself.
    QString where = RptPeriodCond(cond, QStringLiteral("Prv.DateReg")).mid(5);
    AppendAnd(where, RptBudgetCond(cond, QStringLiteral("Prv.BudCode")).mid(5));
    AppendAnd(where, RptPlanCond(cond, QStringLiteral("Prv.Plan_Id")).mid(5));
    // In the mode by journal accounts the journal number does not restrict the postings; the
    // accounts choose them instead.
    if (!options.ByJournalAccounts && !options.Journals.isEmpty())
        AppendAnd(where, QStringLiteral("Prv.ZhoCode = ANY(") + SqlIntArrayText(options.Journals) + u')');
    if (!texts.Combined.isEmpty())
        AppendAnd(where, u'(' + texts.Combined + u')');
    // Combined already covers the mode by journal accounts, so this applies to the plain list
    // only. The inner brackets are needed because either text may itself contain OR.
    if (!options.ByJournalAccounts && !texts.Debit.isEmpty())
        AppendAnd(where, QStringLiteral("((") + texts.Debit
                             + (options.AccountsNot ? QStringLiteral(") AND (") : QStringLiteral(") OR ("))
                             + texts.Credit + QStringLiteral("))"));
    // Both conditions are joined with AND, so the debit account and the credit account must each
    // meet the choice of sources.
    if (options.SrcFinOn) {
        const QString deb = SrcFinSql(options.SrcFin, QStringLiteral("Deb.SrcFin"));
        const QString cre = SrcFinSql(options.SrcFin, QStringLiteral("Cre.SrcFin"));
        AppendAnd(where, deb);
        AppendAnd(where, cre);
    }
    AppendAnd(where, RptDelCond(QStringLiteral("Deb")).mid(5));
    AppendAnd(where, RptDelCond(QStringLiteral("Cre")).mid(5));
    // A posting belongs to the chosen RUZ when either side does. An empty text for the debit side
    // means no restriction by RUZ, so the credit side is not asked for.
    const QString debReg = MakeCouWhere(QString(), cond.Reg, nullptr, QStringLiteral("Prv.DebReg"));
    if (!debReg.isEmpty())
        AppendAnd(where, u'(' + debReg + QStringLiteral(" OR ")
                             + MakeCouWhere(QString(), cond.Reg, nullptr, QStringLiteral("Prv.CreReg")) + u')');
    return where;
}

} // namespace

const QString kJournalOpsTable = QStringLiteral("RptJo");
// Written into the Cre column of the grand total row, NN 3.
const QString kJournalOpsTotalText = QStringLiteral("Итого");
// Written into the Ind column of the pair totals, NN 2.
const QString kJournalOpsPairText = QStringLiteral("Итого по счетам");

// Spaces and one pair of enclosing quotes are removed, and empty and repeated entries are dropped,
// with the first order kept. The text "302.11", 303, 302.11 gives 302.11 and 303.
QStringList SplitAccountList(const QString& text)
{
    QStringList parts;
    SplitToStrings(text, parts, QStringLiteral(","), true);
    QStringList accounts;
    for (const QString& part : parts) {
        QString acc = part.trimmed();
        // The length check keeps a lone quote mark from being taken as both the opening and the
        // closing one.
        if (acc.size() >= 2 && acc.startsWith(u'"') && acc.endsWith(u'"'))
            acc = acc.mid(1, acc.size() - 2).trimmed();
        if (!acc.isEmpty() && !accounts.contains(acc))
            accounts << acc;
    }
    return accounts;
}

// Returns the message for the user, or an empty text on success. The list is cleared first, so
// after a refusal it holds nothing from an earlier call.
QString LoadJournalAccounts(TLwQuery& query, const QList<int>& journals, QStringList& accounts)
{
    accounts.clear();
    if (journals.size() > 1)
        return QStringLiteral("Можно только по одному журналу");
    if (journals.isEmpty())
        return QStringLiteral("Нет счетов для журнала");
    RunQueryLines(&query, true, {QStringLiteral("SELECT Acc FROM BUHZHO WHERE Id=") + SqlInt(journals.first())});
    // A journal that is not found and one without accounts both end as an empty text, and so give
    // the same message.
    const QString text = query.IsEmpty() ? QString() : query.Field(0).AsString().trimmed();
    query.Close();
    accounts = SplitAccountList(text);
    return accounts.isEmpty() ? QStringLiteral("Нет счетов для журнала") : QString();
}

// Follows the same rule as GroupExpr, so the two must be changed together. For account 302.11.730,
// asking 302 and 302.11 gives 302.11, and asking only 302 also gives 302.11, this time from the
// first two parts of the account.
QString JournalOpsGroup(const QString& account, const QStringList& asked)
{
    QString best;
    // The dot in the comparison keeps 302.1 from holding 302.11.
    for (const QString& acc : asked)
        if (AccLevel(acc) >= 2
            && (account.compare(acc, Qt::CaseInsensitive) == 0 || account.startsWith(acc + u'.', Qt::CaseInsensitive))
            && acc.size() > best.size())
            best = acc;
    if (!best.isEmpty())
        return best;
    const QStringList parts = account.split(u'.');
    // An account of a single part has no second level and is its own group.
    return parts.size() < 2 ? account : parts.at(0) + u'.' + parts.at(1);
}

// The order of the steps matters. Documents are looked up by the original HDoc_Id before movement
// lines are merged, and lines must be final before they get a group. The pair totals and the grand
// total add up the NN 1 lines, so they are taken before the group headers, which have NN 1 as
// well, are inserted; otherwise amounts would count twice.
void BuildJournalOps(TLwQuery& query, const TAccReportCond& cond, const TJournalOpsOptions& options)
{
    const TJoAccountTexts texts = AccountTexts(options);
    const QString where = JoWhere(cond, options, texts);
    const QString t = kJournalOpsTable;
    const QString plan = SqlStr(cond.Plan);

    // The posting lines, grouped into a table of their own first (see
    // RptTempTableAs).
    const QString lineKeys =
        QStringLiteral("HTable_Id,HDoc_Id,DateDoc,NumDoc,DateReg,") + kLineColumns + QStringLiteral(",Comm");
    // Postings that agree in document, dates, both accounts with their codes and comment make one
    // line, with KeyProv from the lowest of them. The posting's own comment takes part in this, so
    // lines can stay apart even if the document later gives them the same text.
    QStringList lines{RptTempTableAs(kJoLinesTable),
                      QStringLiteral("SELECT MIN(Prv.KeyProv) AS KeyProv,Prv.HTable_Id,Prv.HDoc_Id,Prv.DateDoc,"
                                     "Prv.NumDoc,Prv.DateReg,Prv.Deb,Prv.DebCBC,Prv.DebCOSGU,Prv.Cre,Prv.CreCBC,"
                                     "Prv.CreCOSGU,Prv.Comm,SUM(Prv.SumPrv) AS SumPrv"),
                      QStringLiteral("FROM BUHPROV Prv"),
                      QStringLiteral("LEFT OUTER JOIN buhplan Deb ON Deb.Path=Prv.Deb AND Prv.Plan_Id=Deb.Plan_Id"),
                      QStringLiteral("LEFT OUTER JOIN buhplan Cre ON Cre.Path=Prv.Cre AND Prv.Plan_Id=Cre.Plan_Id"),
                      QStringLiteral("WHERE ") + where,
                      QStringLiteral("GROUP BY Prv.HTable_Id,Prv.HDoc_Id,Prv.DateDoc,Prv.NumDoc,Prv.DateReg,Prv.Deb,"
                                     "Prv.DebCBC,Prv.DebCOSGU,Prv.Cre,Prv.CreCBC,Prv.CreCOSGU,Prv.Comm;"),
                      RptTempTable(t, TableColumns()) + u';',
                      QStringLiteral("INSERT INTO ") + t + QStringLiteral("(NN,nn1,KeyProv,") + lineKeys
                          + QStringLiteral(",SumPrv) SELECT 1,1,KeyProv,") + lineKeys + QStringLiteral(",SumPrv FROM ")
                          + kJoLinesTable + u';'};

    // The content of the lines from their documents, where this database
    // has the documents' tables.
    QStringList names;
    // All the wanted names are collected first, so one catalogue query answers for every later
    // step.
    for (const TJoContent& content : JoContents())
        names << content.Columns;
    names << kJoPayeeColumns << kJoMoveColumns;
    names.removeDuplicates();
    RunJoLines(query, lines);
    const QSet<QString> present = ExistingColumns(query, names);
    // All columns must be present, because a single unknown name would make the whole UPDATE fail.
    const auto have = [&present](const QStringList& columns) {
        return std::all_of(columns.begin(), columns.end(),
                           [&present](const QString& n) { return present.contains(n); });
    };
    lines.clear();
    for (const TJoContent& content : JoContents())
        if (have(content.Columns))
            lines << QStringLiteral("UPDATE ") + t + QStringLiteral(" Dst SET ") + content.Set
                         + QStringLiteral(" FROM ") + content.From + QStringLiteral(" WHERE ") + content.Where
                         + QStringLiteral(" AND Dst.HTable_Id=") + SqlStr(QString::fromLatin1(content.Kind)) + u';';

    // Collapsing: debit sides below an account become that account.
    if (!options.Collapse.isEmpty()) {
        QStringList values;
        for (const QString& acc : options.Collapse)
            values << u'(' + SqlStr(acc) + u')';
        // The mark 100 selects these rows for merging. Giving them the account's name as comment
        // makes lines of one document equal: with 302.11 collapsed, debits on 302.11.1 and
        // 302.11.2 become one line on 302.11, unless their КБК, КОСГУ or credit side differ. An
        // account missing from the chart leaves the line's comment as it was.
        lines << QStringLiteral("UPDATE ") + t
                     + QStringLiteral(" Dst SET nn1=100, Comm=COALESCE(A.Name,Dst.Comm), Deb=L.Acc FROM (VALUES ")
                     + values.join(u',')
                     + QStringLiteral(") L(Acc) LEFT OUTER JOIN buhplan A ON A.Path=L.Acc AND A.Plan_Id=") + plan
                     + QStringLiteral(" WHERE ") + AccTreeColCond(QStringLiteral("Dst.Deb"), QStringLiteral("L.Acc"))
                     + u';';
        // Merged at once, so that no marks are left for the movement step further down, which uses
        // the same number.
        lines << MergeMarked(false);
    }
    // Run now, because the next query reads the kinds of document from the finished lines.
    RunJoLines(query, lines);

    // Correspondents from the documents; a bank order shows the payee of
    // its payment order.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT DISTINCT HTable_Id FROM ") + t + QStringLiteral(" WHERE HTable_Id<>''")});
    QStringList kinds;
    for (query.First(); !query.Eof(); query.Next())
        kinds << query.Field(0).AsString().trimmed();
    // Closed before the loop, since the same query object is handed on to FillDocCounterparty.
    query.Close();
    for (const QString& kind : kinds)
        FillDocCounterparty(&query, kind, t, QStringLiteral("HTable_Id"), QStringLiteral("HDoc_Id"),
                            QStringLiteral("Ind"));
    query.Close();
    lines.clear();
    // The correspondent is emptied first and then taken from the payment order that the second
    // "border" entry of JoContents stored in PlpCode. An order without a payment, or a database
    // without that table, keeps the empty text.
    if (kinds.contains(QStringLiteral("border"), Qt::CaseInsensitive)) {
        lines << QStringLiteral("UPDATE ") + t + QStringLiteral(" SET Ind='' WHERE HTable_Id='border';");
        if (have(kJoPayeeColumns))
            lines << QStringLiteral("UPDATE ") + t
                         + QStringLiteral(
                             " Dst SET Ind=left(plp.Name_Rec,255) FROM plp plp WHERE plp.KeyPlp=Dst.PlpCode"
                             " AND Dst.HTable_Id='border' AND plp.KeyPlp>0;");
    }
    // Fixed-asset movements: one line per movement document.
    if (have(kJoMoveColumns)) {
        // HDoc_Id changes here from the movement to its document, so anything that looks a
        // movement up by its own key must come earlier. Movements 71 and 72 of document 9 both get
        // 9 and merge into one line if their other keys, the correspondent included, agree.
        lines << QStringLiteral("UPDATE ") + t
                     + QStringLiteral(" Dst SET nn1=100, HDoc_Id=dv.DocCode FROM MfMove dv WHERE dv.i_key=Dst.HDoc_Id"
                                      " AND Dst.HTable_Id='MfMove';");
        lines << MergeMarked(true);
    }

    // The group of every line: its debit account when the debit matches,
    // else its credit account.
    const QStringList asked = options.ByJournalAccounts ? options.JournalAccounts : options.Accounts;
    // The same account conditions are used again on the result table, so only the alias changes.
    const QString debText = QString(texts.Debit).replace(QStringLiteral("Prv."), QStringLiteral("Dst."));
    const QString creText = QString(texts.Credit).replace(QStringLiteral("Prv."), QStringLiteral("Dst."));
    // Without asked accounts both texts are empty, Acc stays unset, and the report has no group
    // headers or balances.
    if (!debText.isEmpty())
        lines << QStringLiteral("UPDATE ") + t + QStringLiteral(" Dst SET Acc=")
                     + GroupExpr(QStringLiteral("Dst.Deb"), asked) + QStringLiteral(", Cbc=Dst.DebCBC WHERE NN=1 AND (")
                     + debText + QStringLiteral(");");
    // Only lines still without a group are taken, so a posting that matches on both sides counts
    // once, under its debit account.
    if (!creText.isEmpty())
        lines << QStringLiteral("UPDATE ") + t + QStringLiteral(" Dst SET Acc=")
                     + GroupExpr(QStringLiteral("Dst.Cre"), asked) + QStringLiteral(", Cbc=Dst.CreCBC WHERE NN=1 AND (")
                     + creText + QStringLiteral(") AND COALESCE(Dst.Acc,'')='';");

    // One total for each combination of debit and credit accounts with their codes.
    if (options.PairTotals)
        lines << QStringLiteral("INSERT INTO ") + t + QStringLiteral("(NN,Ind,") + kLineColumns
                     + QStringLiteral(",SumPrv) SELECT 2,") + SqlStr(kJournalOpsPairText) + u',' + kLineColumns
                     + QStringLiteral(",SUM(SumPrv) FROM ") + t + QStringLiteral(" WHERE NN=1 GROUP BY ") + kLineColumns
                     + u';';

    // The balances of the groups (and of the journal's accounts without
    // lines), per КБК too.
    const QString bud = SqlInt(cond.BudCode);
    // Each group goes in once with the budget code; the amounts are added by CalcReportBalances.
    lines << RptTempTable(kJoOstTable, BuhOstColumns()) + u';'
          << QStringLiteral("INSERT INTO ") + kJoOstTable
                 + QStringLiteral("(OstNN,Path,BudCode) SELECT DISTINCT 0,Acc,") + bud + QStringLiteral(" FROM ") + t
                 + QStringLiteral(" WHERE COALESCE(Acc,'')<>'';");
    // Accounts of the journal without postings still have balances to show. Each chart account
    // under them is turned into its group, and the join to the chart drops groups that do not
    // exist there. NOT EXISTS skips those already entered, because a second row would double the
    // balance when the rows are summed.
    if (options.ByJournalAccounts && !options.JournalAccounts.isEmpty()) {
        QStringList values;
        for (const QString& acc : options.JournalAccounts)
            values << u'(' + SqlStr(acc) + u')';
        lines << QStringLiteral("INSERT INTO ") + kJoOstTable
                     + QStringLiteral("(OstNN,Path,BudCode) SELECT DISTINCT 0,G.Path,") + bud
                     + QStringLiteral(" FROM (SELECT ") + GroupExpr(QStringLiteral("A.Path"), options.JournalAccounts)
                     + QStringLiteral(" AS Path FROM buhplan A JOIN (VALUES ") + values.join(u',')
                     + QStringLiteral(") L(Acc) ON ")
                     + AccTreeColCond(QStringLiteral("A.Path"), QStringLiteral("L.Acc"))
                     + QStringLiteral(" WHERE A.Plan_Id=") + plan
                     + QStringLiteral(") G JOIN buhplan P ON P.Path=G.Path AND P.Plan_Id=") + plan
                     + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + kJoOstTable
                     + QStringLiteral(" O WHERE O.Path=G.Path);");
    }
    // The balance table must exist and hold its groups before CalcReportBalances is given its
    // name.
    RunJoLines(query, lines);

    TRptCalcOptions calc;
    // A set of sources left over in the options is ignored unless the restriction is switched on.
    calc.SrcFin = options.SrcFinOn ? options.SrcFin : QSet<int>();
    calc.ByCbc = BuhSchema().HasCbc;
    // The amounts are then netted per account: an opening debit of 100 and credit of 130 give -30,
    // which is stored as debit 0 and credit 30. The grand total uses only the account rows, NN 11,
    // because the КБК rows, NN 10, repeat the same money in more detail.
    CalcReportBalances(cond, kJoOstTable, calc);

    // Each balance as one signed debit amount: NN 11 of the account, NN 10
    // of a КБК; a negative one then shows as a credit balance.
    RunJoLines(
        query,
        {QStringLiteral("INSERT INTO ") + t + QStringLiteral("(NN,nn1,Acc,Cbc,SumDebBeg,SumDebEnd)"),
         QStringLiteral("SELECT CASE WHEN COALESCE(IsCBC,0)=0 THEN 11 ELSE 10 END,1,Path,"
                        "CASE WHEN COALESCE(IsCBC,0)=0 THEN NULL ELSE CBC END,"
                        "COALESCE(SUM(DbBeg),0)-COALESCE(SUM(CrBeg),0),COALESCE(SUM(DbEnd),0)-COALESCE(SUM(CrEnd),0)"),
         QStringLiteral("FROM ") + kJoOstTable
             + QStringLiteral(" WHERE COALESCE(IsReg,0)=0 AND (COALESCE(IsCBC,0)=0 OR COALESCE(CBC,'')<>'')"),
         QStringLiteral("GROUP BY Path,COALESCE(IsCBC,0),CASE WHEN COALESCE(IsCBC,0)=0 THEN NULL ELSE CBC END;"),
         QStringLiteral("UPDATE ") + t + QStringLiteral(" SET SumCreBeg=-SumDebBeg, SumDebBeg=0 WHERE SumDebBeg<0;"),
         QStringLiteral("UPDATE ") + t + QStringLiteral(" SET SumCreEnd=-SumDebEnd, SumDebEnd=0 WHERE SumDebEnd<0;"),
         // The total: the lines and the groups' balances.
         QStringLiteral("INSERT INTO ") + t + QStringLiteral("(NN,Cre,SumPrv,SumDebBeg,SumDebEnd,SumCreBeg,SumCreEnd)"),
         QStringLiteral("SELECT 3,") + SqlStr(kJournalOpsTotalText)
             + QStringLiteral(",SUM(CASE WHEN NN=1 THEN SumPrv END),SUM(CASE WHEN NN=11 THEN SumDebBeg END),"
                              "SUM(CASE WHEN NN=11 THEN SumDebEnd END),SUM(CASE WHEN NN=11 THEN SumCreBeg END),"
                              "SUM(CASE WHEN NN=11 THEN SumCreEnd END) FROM ")
             + t + QStringLiteral(" WHERE NN IN (1,11);"),
         // Per group and КБК, then per group.
         QStringLiteral("INSERT INTO ") + t
             + QStringLiteral("(NN,nn1,Acc,Cbc,SumPrv,SumDebBeg,SumDebEnd,SumCreBeg,SumCreEnd)"),
         QStringLiteral(
             "SELECT 1,0,Acc,Cbc,SUM(SumPrv),SUM(SumDebBeg),SUM(SumDebEnd),SUM(SumCreBeg),SUM(SumCreEnd) FROM ")
             + t
             + QStringLiteral(" WHERE NN IN (1,10) AND COALESCE(Acc,'')<>'' AND COALESCE(Cbc,'')<>'' GROUP BY Acc,Cbc"
                              " UNION ALL "
                              "SELECT 1,0,Acc,NULL,SUM(SumPrv),SUM(SumDebBeg),SUM(SumDebEnd),SUM(SumCreBeg),"
                              "SUM(SumCreEnd) FROM ")
             + t + QStringLiteral(" WHERE NN IN (1,11) AND nn1=1 AND COALESCE(Acc,'')<>'' GROUP BY Acc;"),
         QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE NN IN (10,11)")});
}

// Empty values sort first, so a group opens with its account header, followed by each КБК header
// and its lines; nn1 0 puts a header before lines with nn1 1. NN places the pair totals and the
// grand total after all groups. Document numbers are compared right-aligned to the column's 10
// characters, so that 9 comes before 10.
QStringList JournalOpsSelect()
{
    return {QStringLiteral("SELECT Acc,Cbc,NN,nn1,KeyProv,DateDoc,NumDoc,HTable_Id,NameDoc,HDoc_Id,Ind,DateReg,"),
            QStringLiteral("Comm,SumDebBeg,SumCreBeg,Deb,DebCBC,DebCOSGU,Cre,CreCBC,CreCOSGU,"),
            QStringLiteral("SumPrv,SumDebEnd,SumCreEnd,PlpCode FROM ") + kJournalOpsTable,
            QStringLiteral("ORDER BY NN,Acc NULLS FIRST,Cbc NULLS FIRST,nn1,DateDoc NULLS FIRST,")
                + SqlRightAlign(QStringLiteral("NumDoc"), 10) + QStringLiteral(",DateReg,Deb,Cre")};
}
