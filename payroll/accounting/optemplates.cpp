/*
 * Reads and writes operation templates and the postings of a source document, mostly by building
 * SQL text and running it on the caller's query. DocPostingsCond gives the condition by which a
 * document's postings are found, and the totals, the earliest date, the deletion and the update
 * share it. PostingRowFault judges one posting and CheckPostingRows picks the row to report.
 * ApplyTemplateToDoc works in two phases: it first prepares all postings in memory, then inserts
 * them in one transaction.
 */
#include "payroll/accounting/optemplates.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhpostings.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "platform/pg/pgconnection.h"

#include <memory>
#include <vector>

namespace {

// For queries of one number: reads the first field of the first row, 0 without rows, and closes
// the query so the caller can use it again.
int ScalarIntOf(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, true, lines);
    const int value = query.IsEmpty() ? 0 : query.Field(0).AsInteger();
    query.Close();
    return value;
}

QString Money(Currency sum)
{
    return FormatDisplayNumber(QStringLiteral("#,##0.##"), RoundDigits(sum, 2, false).ToDouble());
}

// The accounts of the list and their sub-accounts, on the column.
QString AccountListCond(const QString& column, const QString& accountList)
{
    // Blank entries are dropped: "20, ,21" gives two conditions, and a list of commas alone gives
    // an empty string. The outer parentheses keep the ORs together when the result is joined to
    // other conditions by AND.
    QStringList parts;
    for (const QString& raw : accountList.split(u',', Qt::SkipEmptyParts)) {
        const QString acc = raw.trimmed();
        if (!acc.isEmpty())
            parts << AccTreeCond(column, acc);
    }
    return parts.isEmpty() ? QString() : u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}

} // namespace

int TemplateLineCount(TLwQuery& query, int code)
{
    return ScalarIntOf(query, {QStringLiteral("SELECT COUNT(*) FROM buhdoper WHERE hcode=") + SqlInt(code)});
}

// The answer is a recount of the target, so it equals the number copied when the target had no
// lines before. Reading in the order of code keeps the lines in their source order on insertion.
int CopyTemplateLines(TLwQuery& query, int source, int target)
{
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO buhdoper (plan_id,hcode,deb,cre,sign,value,ZhoCode,comm,"
                                  "DebCBC,DebCOSGU,CreCBC,CreCOSGU)"),
                   QStringLiteral("SELECT ") + SqlStr(BuhCurrentPlan()) + u',' + SqlInt(target)
                       + QStringLiteral(",deb,cre,sign,value,ZhoCode,comm,DebCBC,DebCOSGU,CreCBC,CreCOSGU"),
                   QStringLiteral("FROM buhdoper WHERE hcode=") + SqlInt(source) + QStringLiteral(" ORDER BY code")});
    return TemplateLineCount(query, target);
}

// Only division is tested: "/" with 0 is refused, while any other sign may have a coefficient of
// 0.
QString TemplateLineError(const QString& sign, double value)
{
    if (sign.trimmed() == QStringLiteral("/") && value == 0)
        return QStringLiteral("Недопустимое значение!");
    return QString();
}

// Bits 5 (1 + 4) give "Бюджет,ЦС и БП"; 0 gives an empty string, and bits above 4 are ignored.
QString SrcFinText(int bits)
{
    QStringList names;
    if (bits & 1)
        names << QStringLiteral("Бюджет");
    if (bits & 2)
        names << QStringLiteral("ПД");
    if (bits & 4)
        names << QStringLiteral("ЦС и БП");
    return names.join(u',');
}

// For cond "x=1" and field "SrcFin", inverted, the result is ((NOT (x=1)) OR
// (COALESCE(SrcFin,0)=0)). The NOT covers cond alone, so templates with a null or 0 source pass in
// both directions.
QString SrcFinTemplateCond(const QString& cond, const QString& field, bool inverted)
{
    if (cond.isEmpty())
        return QString();
    const QString own = inverted ? QStringLiteral("NOT (") + cond + u')' : cond;
    return QStringLiteral("((") + own + QStringLiteral(") OR (COALESCE(") + field + QStringLiteral(",0)=0))");
}

// At least one field must be ticked, else the SET list is empty and the statement is not valid
// SQL; ChangeTemplates checks this with Any() before it calls.
QString TemplateChangeSql(const TTemplateChange& change, int code)
{
    QStringList set;
    if (change.SetBaseAcc)
        set << QStringLiteral("BaseAcc=") + SqlStr(change.BaseAcc);
    if (change.SetSrcFin)
        set << QStringLiteral("SrcFin=") + SqlInt(change.SrcFin);
    if (change.SetShifr)
        set << QStringLiteral("Shifr=") + SqlStr(change.Shifr);
    if (change.SetName)
        set << QStringLiteral("Name=") + SqlStr(change.Name);
    if (change.SetPlace)
        set << QStringLiteral("Place=") + SqlStr(change.Place);
    return QStringLiteral("UPDATE buhhoper SET ") + set.join(u',') + QStringLiteral(" WHERE Code=") + SqlInt(code);
}

void ChangeTemplates(TLwQuery& query, const TTemplateChange& change, const QList<int>& codes)
{
    if (!change.Any() || codes.isEmpty())
        return;
    PgTransaction tx(query.Database()->Connection());
    // The batch is built by appending, so text left in the query from earlier use would otherwise
    // run with it.
    query.ClearSql();
    for (int code : codes)
        AppendSqlToBatch(&query, TemplateChangeSql(change, code) + u';');
    if (!query.Sql().isEmpty())
        RunQuery(&query, false);
    query.ClearSql();
    tx.Commit();
}

// COALESCE makes a null Table_Id equal to an empty one, so a document with an empty TableId also
// finds postings stored with null.
QString DocPostingsCond(const QString& prefix, const TPostingDoc& doc)
{
    return prefix + QStringLiteral("Doc_Id=") + SqlInt(doc.DocId) + QStringLiteral(" AND COALESCE(") + prefix
           + QStringLiteral("Table_Id,'')=") + SqlStr(doc.TableId);
}

TDocPostingTotals DocPostingTotals(TLwQuery& query, const TPostingDoc& doc, const QString& accountList, bool withDeb,
                                   bool withCre)
{
    return PostingTotals(query, DocPostingsCond(QStringLiteral("Prv."), doc), accountList, withDeb, withCre);
}

// The first query takes the count and the sum of all selected postings, the second sums only those
// on the listed accounts. cond goes into the WHERE unwrapped and is followed by AND, so a cond
// with an OR at its top level must bring its own parentheses. Columns prefixed with "Prv." work
// because both queries use that alias.
TDocPostingTotals PostingTotals(TLwQuery& query, const QString& cond, const QString& accountList, bool withDeb,
                                bool withCre)
{
    TDocPostingTotals out;
    const QString where = QStringLiteral("WHERE ") + cond;
    RunQueryLines(&query, true, {QStringLiteral("SELECT SUM(SumPrv),COUNT(*) FROM BUHPROV Prv"), where});
    if (!query.IsEmpty()) {
        out.Total = query.Field(0).AsCurrency();
        out.Count = query.Field(1).AsInteger();
    }
    query.Close();
    QString sides;
    if (withDeb)
        AppendAnd(sides, AccountListCond(QStringLiteral("Deb"), accountList));
    if (withCre)
        AppendAnd(sides, AccountListCond(QStringLiteral("Cre"), accountList));
    // With no side asked or no account in the list there is nothing to narrow, so the second query
    // is spared.
    if (sides.isEmpty()) {
        out.AccountTotal = out.Total;
        return out;
    }
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT SUM(SumPrv) FROM BUHPROV Prv"), where, QStringLiteral("AND ") + sides});
    if (!query.IsEmpty())
        out.AccountTotal = query.Field(0).AsCurrency();
    query.Close();
    return out;
}

// The account part is added only when there is both an account list and a side; withDeb and
// withCre should be the ones the totals were computed with, as the wording follows them and not
// the totals.
QString DocTotalsLine(const TDocPostingTotals& totals, const QString& accountList, bool withDeb, bool withCre)
{
    QString line = QStringLiteral(" Кол-во проводок : ") + QString::number(totals.Count)
                   + QStringLiteral(" на сумму : ") + Money(totals.Total);
    if (accountList.trimmed().isEmpty())
        return line;
    QString suffix;
    if (withDeb && withCre)
        suffix = QStringLiteral(" ; Сумма по дебету и кредиту");
    else if (withDeb)
        suffix = QStringLiteral(" ; Сумма по дебету");
    else if (withCre)
        suffix = QStringLiteral(" ; Сумма по кредиту");
    if (suffix.isEmpty())
        return line;
    return line + suffix + QStringLiteral(" счета ") + accountList + QStringLiteral(" : ") + Money(totals.AccountTotal);
}

// Searches by the source pair even when the document also has a header pair, as DeleteDocPostings
// does.
TDateTime EarliestDateReg(TLwQuery& query, const TPostingDoc& doc)
{
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT MIN(DateReg) FROM BUHPROV WHERE ") + DocPostingsCond(QString(), doc)});
    const TDateTime date = query.IsEmpty() ? TDateTime() : query.Field(0).AsDateTime();
    query.Close();
    return date;
}

int DeleteDocPostings(TLwQuery& query, const TPostingDoc& doc)
{
    RunQueryLines(&query, false, {QStringLiteral("DELETE FROM BUHPROV WHERE ") + DocPostingsCond(QString(), doc)});
    return static_cast<int>(query.RowsAffected());
}

// The columns to set and the rows to find are decided separately: the header pair written falls
// back to the source pair part by part, while the WHERE depends on HDocId alone.
int UpdateDocPostings(TLwQuery& query, const TPostingDoc& doc, const QString& numDoc, TDateTime newDate)
{
    const QString hTable = doc.HTableId.isEmpty() ? doc.TableId : doc.HTableId;
    const int hDoc = doc.HDocId != 0 ? doc.HDocId : doc.DocId;
    QStringList lines{QStringLiteral("UPDATE BUHPROV SET HTable_ID=") + SqlStr(hTable) + QStringLiteral(",HDoc_ID=")
                      + SqlInt(hDoc) + QStringLiteral(",DateDoc=") + SqlDate(newDate) + QStringLiteral(",NumDoc=")
                      + SqlStr(numDoc)};
    // SQL evaluates the right-hand sides on the old row, so DateReg=DateDoc compares with the date
    // before this update although DateDoc is set in the same statement. With closed = 1 April and
    // a new date of 15 April, a posting with both dates 10 April moves to 15 April, and one with
    // both dates 20 March keeps its DateReg. A new date of 31 March leaves the clause out
    // altogether. The closed date itself counts as open.
    const TDateTime closed = ClosedPeriodDate();
    if (!(newDate < closed))
        lines << QStringLiteral(",DateReg=CASE WHEN DateReg=DateDoc AND DateReg>=") + SqlDate(closed)
                     + QStringLiteral(" THEN ") + SqlDate(newDate) + QStringLiteral(" ELSE DateReg END");
    if (doc.HDocId != 0)
        lines << QStringLiteral("WHERE COALESCE(HTable_ID,'')=") + SqlStr(doc.HTableId)
                     + QStringLiteral(" AND HDoc_ID=") + SqlInt(doc.HDocId);
    else
        lines << QStringLiteral("WHERE ") + DocPostingsCond(QString(), doc);
    RunQueryLines(&query, false, lines);
    return static_cast<int>(query.RowsAffected());
}

// The first hit in the table wins, so its order is the ranking: an unknown credit account (3)
// comes before a debit account with sub-accounts (2). A docSrcFin of 0 switches the source tests
// off. debit is written only when a fault is found.
int PostingRowFault(const TPostingRowFacts& row, int docSrcFin, bool& debit)
{
    const struct {
        bool hit;
        int code;
        bool debit;
    } tests[] = {
        {!row.DebKnown, 3, true},
        {!row.CreKnown, 3, false},
        {row.DebKnown && row.DebHasSub, 2, true},
        {row.CreKnown && row.CreHasSub, 2, false},
        {docSrcFin != 0 && row.DebSrcFin != docSrcFin, 1, true},
        {docSrcFin != 0 && row.CreSrcFin != docSrcFin, 1, false},
    };
    for (const auto& t : tests)
        if (t.hit) {
            debit = t.debit;
            return t.code;
        }
    return 0;
}

// Codes 1, 0, 1 by row answer 1 with row = 2, as a later 1 replaces an earlier one; a 2 in a
// fourth row would end the walk and answer 2 with row = 3. debit keeps the caller's value when no
// row has a fault.
int CheckPostingRows(const QList<TPostingRowFacts>& rows, int docSrcFin, bool& debit, int& row)
{
    row = -1;
    int result = 0;
    for (int i = 0; i < rows.size(); ++i) {
        bool side = true;
        const int code = PostingRowFault(rows.at(i), docSrcFin, side);
        if (code >= 2) {
            debit = side;
            row = i;
            return code;
        }
        if (code == 1) {
            debit = side;
            row = i;
            result = 1;
        }
    }
    return result;
}

// An answer of 0 covers every way of writing nothing: no template, a refused date, a cancelled
// card, a template without lines or a failed insert.
int ApplyTemplateToDoc(const TTemplatePosting& args, const TPostingAsk& askCard)
{
    if (args.TemplateCode == 0)
        return 0;
    if (!CheckPostingDate(args.BudCode, QStringLiteral("Дата регистрации"), args.DateReg))
        return 0;
    // Every posting is made and, where it needs the clerk, completed first;
    // only then is anything written, so a cancel leaves nothing behind.
    std::vector<std::unique_ptr<TProvRec>> postings;
    {
        TLwQuery lines(BuhDatabaseName());
        OpenTemplateLines(lines, args.TemplateCode);
        for (lines.First(); !lines.Eof(); lines.Next()) {
            auto rec = std::make_unique<TProvRec>();
            FillTemplatePosting(*rec, lines, args, args.DocId);
            const bool bad = IsBadPostingAcc(rec->FieldByName(QStringLiteral("Deb"))->GetAsString())
                             || IsBadPostingAcc(rec->FieldByName(QStringLiteral("Cre"))->GetAsString());
            // Without an askCard nobody can correct the account, so a bad one ends the call just
            // as a cancel does.
            if (bad && (!askCard || !askCard(*rec)))
                return 0;
            postings.push_back(std::move(rec));
        }
        lines.Close();
    }
    if (postings.empty())
        return 0;
    auto query = NewBuhQuery();
    PgTransaction tx(query->Database()->Connection());
    int docId = args.DocId;
    int first = 0;
    for (auto& rec : postings) {
        // When the document has no id yet, the first posting goes in with 0 and the id its record
        // holds after the insert is given to the rest, which keeps them all under one document.
        rec->FieldByName(QStringLiteral("Doc_Id"))->SetAsInteger(docId);
        // Leaves before Commit, so the postings already inserted in this loop are not kept either.
        if (!rec->Insert())
            return 0;
        if (docId == 0)
            docId = rec->FieldByName(QStringLiteral("Doc_Id"))->GetAsInteger();
        if (first == 0)
            first = rec->FieldByName(QStringLiteral("KeyProv"))->GetAsInteger();
    }
    tx.Commit();
    return first;
}
