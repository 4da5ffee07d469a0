/*
 * Holds the lines of one certificate in memory while they are edited, and supplies the codes they
 * may use and the totals they add up to. TCertLines::Load fills the two lists, OrderOf and
 * TaxOrder give display orders as positions in them, MergeNegative changes them, and Save replaces
 * the stored lines with them. CertificateTotalsOf works on the lines in memory, so totals can be
 * shown before anything is saved; PutCertificateTotals then carries them into the record.
 * Positions taken before a change to the lists must be asked for again after it.
 */
#include "davoruz/certs/certlines.h"

#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/docset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"

#include <algorithm>

namespace {

// A code or month of 0 is stored as none.
QString NullableCode(int code)
{
    // The counterpart of the COALESCE in Load, which reads NULL as 0: an unset code survives a
    // load and a save unchanged.
    return code == 0 ? QStringLiteral("NULL") : SqlInt(code);
}

// The condition follows an AND, so it cannot be empty; a caller without a restriction passes TRUE.
QList<TCertChoice> CertChoicesWhere(int kind, const QString& condition)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT IncKey,Shifr,Name,COALESCE(SubKind,0) FROM IncTypes"),
                  QStringLiteral("WHERE Kind=") + SqlInt(kind) + QStringLiteral(" AND ") + condition,
                  QStringLiteral("ORDER BY Shifr")});
    RunQuery(&query, true);
    QList<TCertChoice> choices;
    for (; !query.Eof(); query.Next())
        choices << TCertChoice{query.Field(0).AsInteger(), query.Field(1).AsString().trimmed(),
                               query.Field(2).AsString().trimmed(), query.Field(3).AsInteger()};
    return choices;
}

} // namespace

QList<TCertChoice> CertIncomeChoices()
{
    return CertChoicesWhere(0, DocSetGroupCondition(QStringLiteral("SovIncSums"), QStringLiteral("IncKey")));
}

// Without an income code there is nothing to narrow by, and the whole list of deductions is
// offered. Otherwise the choice is limited to the codes IncTypeLst lists under that income.
QList<TCertChoice> CertIncomeDeductionChoices(int incomeKey)
{
    if (incomeKey == 0)
        return CertChoicesWhere(2, QStringLiteral("TRUE"));
    return CertChoicesWhere(2,
                            QStringLiteral("IncKey IN (SELECT DISTINCT Tmp.Code FROM IncTypeLst Tmp WHERE Tmp.HdrCode=")
                                + SqlInt(incomeKey) + u')');
}

QList<TCertChoice> CertStdDeductionChoices()
{
    return CertChoicesWhere(2, DocSetGroupCondition(QStringLiteral("StDeduct__"), QStringLiteral("IncKey")));
}

// Follows the same rules as TCertLineSums and SetCertificateTotals, which work from the database;
// a change to one must be made to the other, or the totals shown and those computed from the
// stored lines will differ.
TCertTotals CertificateTotalsOf(const QList<TCertLine>& lines)
{
    TCertTotals totals;
    Currency incomeDeductions;
    for (const TCertLine& line : lines) {
        if (line.Kind == kCertLineIncome) {
            totals.BasicInc += line.LstSum;
            incomeDeductions += line.DedSum;
        } else if (line.Kind == kCertLineDeduction) {
            // The type is taken from the line, not looked up by DedCode, so whoever changes a
            // line's deduction code must set DedSubKind along with it.
            if (line.DedSubKind == 1)
                totals.AllSumDedStd += line.DedSum;
            else if (line.DedSubKind == 3)
                totals.AllSumDedProp += line.DedSum;
        }
    }
    // Income 5000 with 500 deducted on its line, and a standard deduction of 1400, gives a base of
    // 3100 and a tax of 403.
    totals.BasicTaxBase = totals.BasicInc - incomeDeductions - totals.AllSumDedStd - totals.AllSumDedProp;
    totals.TaxCalc = CertificateTaxCalc(totals.BasicTaxBase);
    return totals;
}

void PutCertificateTotals(TTableRec& doc, const TCertTotals& totals)
{
    doc.FieldByName(QStringLiteral("BasicInc"))->SetAsCurrency(totals.BasicInc);
    doc.FieldByName(QStringLiteral("BasicTaxBase"))->SetAsCurrency(totals.BasicTaxBase);
    doc.FieldByName(QStringLiteral("AllSumDedStd"))->SetAsCurrency(totals.AllSumDedStd);
    doc.FieldByName(QStringLiteral("AllSumDedProp"))->SetAsCurrency(totals.AllSumDedProp);
    doc.FieldByName(QStringLiteral("TaxCalc"))->SetAsCurrency(totals.TaxCalc);
}

void TCertLines::Load(int docKey)
{
    // Cleared before the key is looked at, so key 0 leaves an empty certificate and not the lines
    // of the one loaded before.
    Lines.clear();
    TaxLines.clear();
    if (docKey == 0)
        return;
    TLwQuery query;
    // Outer joins keep a line whose income or deduction code is unset or not in IncTypes; its code
    // text then comes out empty.
    query.SetSql({QStringLiteral("SELECT Lst.Id,COALESCE(Lst.Kind,0),COALESCE(Lst.iMonth,0),COALESCE(Lst.IncCode,0),"
                                 "Inc.Shifr,COALESCE(Lst.LstSum,0),COALESCE(Lst.DedCode,0),Ded.Shifr,"
                                 "COALESCE(Ded.SubKind,0),COALESCE(Lst.DedSum,0)"),
                  QStringLiteral("FROM IncDocLst Lst"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes Inc ON Inc.IncKey=Lst.IncCode"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes Ded ON Ded.IncKey=Lst.DedCode"),
                  QStringLiteral("WHERE Lst.DocCode=") + SqlInt(docKey), QStringLiteral("ORDER BY Lst.Id")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next()) {
        TCertLine line;
        line.Id = query.Field(0).AsInteger();
        line.Kind = query.Field(1).AsInteger();
        line.Month = query.Field(2).AsInteger();
        line.IncCode = query.Field(3).AsInteger();
        line.IncShifr = query.Field(4).AsString().trimmed();
        line.LstSum = query.Field(5).AsCurrency();
        line.DedCode = query.Field(6).AsInteger();
        line.DedShifr = query.Field(7).AsString().trimmed();
        line.DedSubKind = query.Field(8).AsInteger();
        line.DedSum = query.Field(9).AsCurrency();
        Lines << line;
    }
    query.Close();
    query.SetSql({QStringLiteral("SELECT Id,OKATO,CBC,COALESCE(LstSum,0) FROM IncDocLst1 WHERE DocCode=")
                  + SqlInt(docKey) + QStringLiteral(" ORDER BY Id")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        TaxLines << TCertTaxLine{query.Field(0).AsInteger(), query.Field(1).AsString().trimmed(),
                                 query.Field(2).AsString().trimmed(), query.Field(3).AsCurrency()};
    query.Close();
}

// Returns positions in Lines and leaves the lines where they are, so a row on display leads back
// to its line.
QList<int> TCertLines::OrderOf(int kind) const
{
    QList<int> order;
    for (int i = 0; i < Lines.size(); ++i)
        if (Lines.at(i).Kind == kind)
            order << i;
    // Ordered by month, then income code, then deduction code, the codes without regard to case.
    // The sort is stable: lines equal in all three keep their order in Lines, so rows do not jump
    // about between calls.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const TCertLine& x = Lines.at(a);
        const TCertLine& y = Lines.at(b);
        if (x.Month != y.Month)
            return x.Month < y.Month;
        if (const int c = x.IncShifr.compare(y.IncShifr, Qt::CaseInsensitive); c != 0)
            return c < 0;
        return x.DedShifr.compare(y.DedShifr, Qt::CaseInsensitive) < 0;
    });
    return order;
}

QList<int> TCertLines::TaxOrder() const
{
    QList<int> order;
    for (int i = 0; i < TaxLines.size(); ++i)
        order << i;
    // Stable for the same reason as in OrderOf.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const TCertTaxLine& x = TaxLines.at(a);
        const TCertTaxLine& y = TaxLines.at(b);
        if (const int c = x.Okato.compare(y.Okato, Qt::CaseInsensitive); c != 0)
            return c < 0;
        return x.Cbc.compare(y.Cbc, Qt::CaseInsensitive) < 0;
    });
    return order;
}

// Folds two lines of one income code into one, for a negative amount that has to be set off
// against another. An empty result means done, otherwise it is the message to show and the lines
// are untouched. marked holds positions in Lines, which must be valid; kept receives the position
// of the remaining line, or -1 when there is none.
QString TCertLines::MergeNegative(const QList<int>& marked, int* kept)
{
    if (kept)
        *kept = -1;
    if (marked.size() != 2 || marked.at(0) == marked.at(1))
        return QStringLiteral("Нужно выделить две строки");
    const int a = marked.at(0);
    const int b = marked.at(1);
    TCertLine& first = Lines[a];
    const TCertLine& second = Lines.at(b);
    if (first.IncCode != second.IncCode)
        return QStringLiteral("Нужно выделить две строки с одинаковым кодом дохода");
    // Zero is not positive, so a line of zero can be merged with a positive one.
    if (first.LstSum > Currency() && second.LstSum > Currency())
        return QStringLiteral("Обе суммы положительные");
    // Both sums are taken before any removal, since first and second refer into Lines and do not
    // outlive a change of its elements.
    const Currency sum = first.LstSum + second.LstSum;
    const Currency ded = first.DedSum + second.DedSum;
    if (sum == Currency()) {
        // Amounts of 500 and -500 leave nothing to keep. The higher position goes first, because
        // removing the lower one would shift it.
        Lines.removeAt(std::max(a, b));
        Lines.removeAt(std::min(a, b));
        return QString();
    }
    // The positive line stays, with its own month and codes; if neither is positive, the second
    // marked one does.
    const int stays = first.LstSum > Currency() ? a : b;
    const int goes = stays == a ? b : a;
    Lines[stays].LstSum = sum;
    Lines[stays].DedSum = ded;
    Lines.removeAt(goes);
    // Removing an earlier line moves the kept one up: with 1000 at position 5 and -300 at position
    // 2, the line of 700 ends at position 4.
    if (kept)
        *kept = stays > goes ? stays - 1 : stays;
    return QString();
}

// Rewrites the lines whole instead of comparing them with the stored ones: deletes come first,
// then an insert per line, sent as one text through the caller's query. Ids are not written, so
// those held in memory do not identify the new rows; Load reads the current ones.
void TCertLines::Save(TLwQuery& query, int docKey) const
{
    const QString doc = SqlInt(docKey);
    QStringList sql{QStringLiteral("DELETE FROM IncDocLst WHERE DocCode=") + doc + u';',
                    QStringLiteral("DELETE FROM IncDocLst1 WHERE DocCode=") + doc + u';'};
    for (const TCertLine& line : Lines)
        sql << QStringLiteral("INSERT INTO IncDocLst(DocCode,Kind,iMonth,IncCode,LstSum,DedCode,DedSum) VALUES (") + doc
                   + u',' + SqlInt(line.Kind) + u',' + NullableCode(line.Month) + u',' + NullableCode(line.IncCode)
                   + u',' + SqlCurr(line.LstSum) + u',' + NullableCode(line.DedCode) + u',' + SqlCurr(line.DedSum)
                   + QStringLiteral(");");
    // Longer codes are cut to 11 and 20 characters before they are quoted, so the cut cannot split
    // an escaped quote.
    for (const TCertTaxLine& line : TaxLines)
        sql << QStringLiteral("INSERT INTO IncDocLst1(DocCode,OKATO,CBC,LstSum) VALUES (") + doc + u','
                   + SqlQuoteStr(line.Okato.left(11)) + u',' + SqlQuoteStr(line.Cbc.left(20)) + u','
                   + SqlCurr(line.LstSum) + QStringLiteral(");");
    query.SetSql(sql);
    RunQuery(&query, false);
}

// One value for the whole process, returned by reference so that callers can read it and set it.
// It starts at 1 and lasts until the program ends.
int& CertLineMonth()
{
    static int month = 1;
    return month;
}
