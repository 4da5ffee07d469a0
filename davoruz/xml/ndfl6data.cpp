/*
 * Selects and sums the monthly records behind the quarterly return. The period number is first
 * brought to an index from 1 to 4, which gives the period code and the month bounds.
 * Ndfl6LatestRecords turns two months and a branch into a FROM item that both readers join, so the
 * summary and the payments rest on the same choice of corrections. SplitFio stands apart and works
 * on text alone.
 */
#include "davoruz/xml/ndfl6data.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"

#include <QRegularExpression>

namespace {

// Numbers outside 1 to 3, zero and negatives included, count as the whole year, so the result is
// from 1 to 4 and can index the code table below.
int PeriodIndex(int period)
{
    return period >= 1 && period <= 3 ? period : 4;
}

QString MonthStart(int year, int month)
{
    return SqlDate(TDateTime::FromDate(year, month, 1));
}

} // namespace

QString Ndfl6PeriodCode(int period)
{
    static const char* const codes[] = {"21", "31", "33", "34"};
    return QString::fromLatin1(codes[PeriodIndex(period) - 1]);
}

int Ndfl6LastMonth(int period)
{
    return PeriodIndex(period) * 3;
}

int Ndfl6QuarterFirstMonth(int period)
{
    return PeriodIndex(period) * 3 - 2;
}

QString Ndfl6RegCondition(int reg)
{
    return MakeCouWhere(QStringLiteral(" AND"), reg, nullptr, QStringLiteral("Nd.Reg"));
}

// DISTINCT ON keeps the first row of each month and branch, so the sort decides which one: highest
// Korr, then latest DateSend, then highest ID, with empty values of the first two last. A NULL
// branch and branch 0 are one group. Both bounds are first days of months, so CalcMY has to hold
// the first day for the last month to be included.
QString Ndfl6LatestRecords(int year, int firstMonth, int lastMonth, int reg)
{
    return QStringLiteral("(SELECT DISTINCT ON (Nd.CalcMY, COALESCE(Nd.Reg,0)) Nd.* FROM IncNdfl6 Nd"
                          " WHERE COALESCE(Nd.Del,0)=0 AND Nd.CalcMY BETWEEN ")
           + MonthStart(year, firstMonth) + QStringLiteral(" AND ") + MonthStart(year, lastMonth)
           + Ndfl6RegCondition(reg)
           + QStringLiteral(
               " ORDER BY Nd.CalcMY, COALESCE(Nd.Reg,0), Nd.Korr DESC NULLS LAST, Nd.DateSend DESC NULLS LAST,"
               " Nd.ID DESC) Nd");
}

TNdfl6Totals ReadNdfl6Totals(int period, int year, int reg)
{
    // The selection is used twice, for the sums and for the count of persons. With period 2 the
    // sums take January to June, while the filter takes Korr from April to June only.
    const QString toDate = Ndfl6LatestRecords(year, 1, Ndfl6LastMonth(period), reg);
    TLwQuery query;
    query.SetSql(
        {QStringLiteral("SELECT COALESCE(SUM(Nd.SumDox),0), COALESCE(SUM(Nd.SumDed),0), COALESCE(SUM(Nd.SumTax),0),"),
         QStringLiteral("COALESCE(MAX(Nd.Korr) FILTER (WHERE Nd.CalcMY>=")
             + MonthStart(year, Ndfl6QuarterFirstMonth(period)) + QStringLiteral("),0),"),
         QStringLiteral("(SELECT COUNT(*) FROM (SELECT DISTINCT Emp.MainSpr, Emp.MainCode FROM IncNdfl6Emp Emp"),
         QStringLiteral("JOIN ") + toDate
             + QStringLiteral(" ON Nd.ID=Emp.HdrCode WHERE COALESCE(Emp.MainCode,0)<>0) Persons)"),
         QStringLiteral("FROM ") + toDate});
    // Aggregates without GROUP BY give one row even when no record matches, so the fields are read
    // without an Eof check and come out as zeros.
    RunQuery(&query, true);
    TNdfl6Totals totals;
    totals.SumDox = query.Field(0).AsCurrency();
    totals.SumDed = query.Field(1).AsCurrency();
    totals.SumTax = query.Field(2).AsCurrency();
    totals.TaxWithheld = totals.SumTax;
    totals.Korr = query.Field(3).AsInteger();
    totals.Cnt = query.Field(4).AsInteger();
    query.Close();
    return totals;
}

QList<TNdfl6Payment> ReadNdfl6Payments(int period, int year, int reg)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT Lst.DateDox, Lst.DateUd, Lst.DatePer, SUM(Lst.SumDox), SUM(Lst.SumTax)"),
                  QStringLiteral("FROM IncNdfl6Lst Lst"),
                  QStringLiteral("JOIN ")
                      + Ndfl6LatestRecords(year, Ndfl6QuarterFirstMonth(period), Ndfl6LastMonth(period), reg)
                      + QStringLiteral(" ON Nd.ID=Lst.HdrCode"),
                  QStringLiteral("GROUP BY Lst.DateDox, Lst.DateUd, Lst.DatePer"),
                  QStringLiteral("ORDER BY Lst.DateDox NULLS FIRST, Lst.DateUd, Lst.DatePer")});
    RunQuery(&query, true);
    QList<TNdfl6Payment> payments;
    for (; !query.Eof(); query.Next())
        payments.append({query.Field(0).AsDateTime(), query.Field(1).AsDateTime(), query.Field(2).AsDateTime(),
                         query.Field(3).AsCurrency(), query.Field(4).AsCurrency()});
    query.Close();
    return payments;
}

TNdfl6Fio SplitFio(const QString& text)
{
    TNdfl6Fio fio;
    const QString trimmed = text.trimmed();
    if (trimmed.contains(u'.')) {
        fio.Family = trimmed;
        return fio;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
    if (!words.isEmpty())
        fio.Family = words.at(0);
    if (words.size() > 1)
        fio.Name = words.at(1);
    // Everything from the third word on goes here, joined by single blanks: "A B C D" gives "C D".
    if (words.size() > 2)
        fio.Patronymic = words.mid(2).join(u' ');
    return fio;
}
