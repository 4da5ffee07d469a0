/*
 * Reads the protocol figures of one pack of IncIndSved4 and builds the SQL that compares the packs
 * with the tax cards. ReadIndSved4Protocol runs several statements one after another on the same
 * query object, closing it after each, and all of them draw on the same subquery of the pack's
 * records. IndSved4ReconcileSql runs nothing and only returns the text. The two count quarters
 * differently: the first from 1, the second from 0.
 */
#include "davoruz/records/indsved4.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"

namespace {

QString Sved4Date(const QDate& date)
{
    return SqlDate(TDateTime::FromQDate(date));
}

// Takes the first column of every row in the order the SQL gives. It borrows the caller's query,
// which must be closed beforehand and is closed again on return.
QStringList Sved4Names(TLwQuery& query, const QStringList& sql)
{
    query.SetSql(sql);
    RunQuery(&query, true);
    QStringList names;
    for (; !query.Eof(); query.Next())
        names << query.Field(0).AsString().trimmed();
    query.Close();
    return names;
}

} // namespace

TIndSved4Protocol ReadIndSved4Protocol(int year, int quarter, int reg, int pack)
{
    TIndSved4Protocol p;
    // The table keeps quarters from 0, so quarter 2 looks for Kvart 1. A NULL quarter counts as
    // the first and a NULL branch as 0. The alias i is what the statements below refer to.
    const QString records = QStringLiteral("(SELECT * FROM IncIndSved4 WHERE iYear=") + SqlInt(year)
                            + QStringLiteral(" AND COALESCE(Kvart,0)=") + SqlInt(quarter - 1)
                            + QStringLiteral(" AND PackNum=") + SqlInt(pack) + QStringLiteral(" AND COALESCE(Reg,0)=")
                            + SqlInt(reg) + QStringLiteral(") i");
    TLwQuery query;
    // An aggregate without GROUP BY gives one row even for an empty pack, and COALESCE makes its
    // sums 0, so the fields are read without testing Eof.
    query.SetSql({QStringLiteral("SELECT COALESCE(SUM(i.AllSum),0), COALESCE(SUM(i.BaseSum),0) FROM ") + records});
    RunQuery(&query, true);
    p.AllSum = query.Field(0).AsCurrency();
    p.BaseSum = query.Field(1).AsCurrency();
    query.Close();

    // An inner join: records without month lines take no part in the names and month sums.
    const QString lines = QStringLiteral(" JOIN IncIndSvedLst4 Svl ON Svl.HdrCode=i.ID");
    // DISTINCT works on the surname, so namesakes appear once.
    const auto names = [&](const QString& cond) {
        return Sved4Names(query, {QStringLiteral("SELECT DISTINCT i.iFamily FROM ") + records + lines,
                                  QStringLiteral("WHERE ") + cond, QStringLiteral("ORDER BY i.iFamily")});
    };
    p.Negative = names(QStringLiteral("COALESCE(Svl.AllSum,0)<0 OR COALESCE(Svl.BaseSum,0)<0"));
    // A missing sum counts as 0, so a line with a base of 100 and no payments is listed.
    p.BelowBase = names(QStringLiteral("COALESCE(Svl.AllSum,0)<COALESCE(Svl.BaseSum,0)"));

    const int firstMonth = quarter * 3 - 2;
    QStringList insured;
    for (int m = 0; m < 3; ++m) {
        const QDate first(year, firstMonth + m, 1);
        // A record counts in each month it touches: it begins by the month's last day and ends no
        // earlier than its first. One from 10 February to 20 March counts in both months. The last
        // day is found as the next month's first less one, which gives 29 February in a leap year.
        // COUNT yields a bigint, hence the cast.
        insured << QStringLiteral("COUNT(*) FILTER (WHERE i.BegDate<=") + Sved4Date(first.addMonths(1).addDays(-1))
                       + QStringLiteral(" AND i.EndDate>=") + Sved4Date(first) + QStringLiteral(")::int");
    }
    query.SetSql({QStringLiteral("SELECT ") + insured.join(u',') + QStringLiteral(" FROM ") + records});
    RunQuery(&query, true);
    for (int m = 0; m < 3; ++m)
        p.Insured[m] = query.Field(m).AsInteger();
    query.Close();

    // Each month's sums go to that month, never to a place in the result.
    query.SetSql({QStringLiteral("SELECT Svl.iMonth, SUM(Svl.AllSum), SUM(Svl.BaseSum), SUM(Svl.PrevSum) FROM ")
                      + records + lines,
                  QStringLiteral("WHERE Svl.iMonth BETWEEN ") + SqlInt(firstMonth) + QStringLiteral(" AND ")
                      + SqlInt(firstMonth + 2),
                  QStringLiteral("GROUP BY Svl.iMonth")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next()) {
        // The BETWEEN above keeps this index within 0 to 2: in quarter 2, month 5 gives 1. A month
        // without lines has no row, and its HasSums stays false.
        const int m = query.Field(0).AsInteger() - firstMonth;
        p.HasSums[m] = true;
        p.MonthAll[m] = query.Field(1).AsCurrency();
        p.MonthBase[m] = query.Field(2).AsCurrency();
        p.MonthPrev[m] = query.Field(3).AsCurrency();
    }
    query.Close();
    return p;
}

QStringList IndSved4ReconcileSql(int year, int kvart, const QString& regCond)
{
    // Quarter 1, the second one, starts at month 4.
    const int first = kvart * 3 + 1;
    // The brackets keep an OR inside the condition from loosening the other conditions.
    const QString branch = regCond.trimmed().isEmpty() ? QString() : QStringLiteral(" AND (") + regCond + u')';
    // Gives NULL when a person has no line of that code in the month, so the later steps use
    // COALESCE.
    const auto sum = [](const char* shifr) {
        return QStringLiteral("SUM(Lst.LstSum) FILTER (WHERE Inc.Shifr=") + SqlStr(QString::fromLatin1(shifr)) + u')';
    };
    // Step c turns the card lines into one row per card and month, with a column for each code;
    // the branch condition belongs there, where Lst is IncLst, while in the final SELECT Lst is
    // IncIndSvedLst4. Step d works out the payments to compare: 1000 under code 01 less 200 under
    // 15 gives 800, but 0 if the base under 08 is zero or missing. The joins to the record and its
    // month line are inner, so a row needs both sides.
    return {QStringLiteral("WITH c AS (SELECT Lst.CardCode, Lst.iMonth AS Mes, ") + sum("01")
                + QStringLiteral(" AS SumAll, ") + sum("08") + QStringLiteral(" AS SumBase, ") + sum("15")
                + QStringLiteral(" AS SumAtt"),
            QStringLiteral("  FROM IncLst Lst JOIN IncCards Card ON Lst.CardCode=Card.CardKey"),
            QStringLiteral("  JOIN IncTypes Inc ON Lst.IncCode=Inc.IncKey AND Inc.Kind=10"),
            QStringLiteral("  WHERE Card.iYear=") + SqlInt(year) + QStringLiteral(" AND Lst.iMonth BETWEEN ")
                + SqlInt(first) + QStringLiteral(" AND ") + SqlInt(first + 2)
                + QStringLiteral(" AND Inc.Shifr IN ('01','08','15')") + branch,
            QStringLiteral("  GROUP BY Lst.CardCode, Lst.iMonth),"),
            QStringLiteral("d AS (SELECT CardCode, Mes, CASE WHEN COALESCE(SumBase,0)=0 THEN 0"
                           " ELSE COALESCE(SumAll,0)-COALESCE(SumAtt,0) END::numeric(19,4) AS SumAll,"
                           " SumBase::numeric(19,4) AS SumBase FROM c)"),
            QStringLiteral("SELECT Card.iFamily AS \"Фамилия\", d.Mes AS \"месяц\", d.SumAll AS \"РСВ\","
                           " Lst.AllSum AS \"Пачка\", d.SumBase AS \"База_РСВ\", Lst.BaseSum AS \"База_Пачка\","
                           " inc.PackNum AS \"Пачка№\", inc.Num AS \"№\", inc.StNom AS \"Страховой\""),
            QStringLiteral("FROM d LEFT OUTER JOIN IncCards Card ON d.CardCode=Card.CardKey"),
            QStringLiteral("JOIN IncIndSved4 inc ON inc.CardCode=d.CardCode AND inc.iYear=") + SqlInt(year)
                + QStringLiteral(" AND inc.Kvart=") + SqlInt(kvart),
            QStringLiteral("JOIN IncIndSvedLst4 Lst ON Lst.HdrCode=inc.ID AND Lst.iMonth=d.Mes"),
            QStringLiteral(
                "WHERE COALESCE(d.SumAll,0)<>COALESCE(Lst.AllSum,0) OR COALESCE(d.SumBase,0)<>COALESCE(Lst.BaseSum,0)"),
            QStringLiteral("ORDER BY 1, 2, inc.PackNum, inc.Num")};
}
