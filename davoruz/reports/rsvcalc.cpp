/*
 * Computes one month's lines of the quarterly contribution calculation in SQL and puts them into a
 * report list. Temporary working sets are built in turn: certificates, then card sums, then
 * persons (rsv_emp). A single aggregate row over rsv_emp gives the report lines. Two tables drive
 * the statements, one for the sums of a person and one for the report lines, and results are
 * matched to them by position. The list and the optional person list change only after the
 * transaction has committed, and storing the lines is left to the caller.
 */
#include "davoruz/reports/rsvcalc.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incmoney.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/datetime.h"
#include "platform/pg/pgconnection.h"

namespace {

// The contribution rates: pension insurance on the base, on the amounts
// over its limit, and medical insurance.
const char* const kRatePension = "0.22";
// The rates are text because they are pasted into the SQL, where the server multiplies them as
// exact decimals.
const char* const kRateOverLimit = "0.1";
const char* const kRateMedical = "0.051";

// A sum of a month value over the lines that pass the filter; a rate gives
// the contribution on it, on the money grid.
QString RsvSumSql(const QString& value, const QString& filter, const char* rate = nullptr)
{
    QString sum = QStringLiteral("SUM(") + value + u')';
    // FILTER belongs to the aggregate, so it must be attached before ROUND wraps the expression.
    // When no row passes, the sum is NULL, not 0.
    if (!filter.isEmpty())
        sum += QStringLiteral(" FILTER (WHERE ") + filter + u')';
    // The whole sum is multiplied and then rounded once, so month amounts gather no rounding
    // errors: a base of 1000.01 at 0.051 gives 51.00051, kept as 51.0005.
    if (rate)
        sum = QStringLiteral("ROUND(") + QString::fromLatin1(rate) + u'*' + sum + QStringLiteral(",4)");
    return sum;
}

struct TRsvSumColumn {
    const char* name;
    const char* value;
    bool monthOnly; // the report month alone, else January to it
    int pack;       // 0 initial records, 1 additional ones, -1 any
    const char* rate;
};

// The sums of a person, in the order the working set keeps them.
const TRsvSumColumn kRsvSums[] = {
    {"SumAllG", "l.AllSum", false, 0, nullptr},
    {"SumAll", "l.AllSum", true, 0, nullptr},
    {"SumPrevG", "l.PrevSum", false, -1, nullptr},
    {"SumPrev", "l.PrevSum", true, -1, nullptr},
    {"SumBaseG", "l.BaseSum", false, -1, nullptr},
    {"SumBase", "l.BaseSum", true, -1, nullptr},
    {"SumStrahG", "l.BaseSum", false, 0, kRatePension},
    {"SumStrah", "l.BaseSum", true, 0, kRatePension},
    {"SumStrahGDop", "l.BaseSum", true, 1, kRatePension},
    {"SumFFOMSGDop", "l.BaseSum", true, 1, kRateMedical},
    {"SumStrahPrevG", "l.PrevSum", false, -1, kRateOverLimit},
    {"SumStrahPrev", "l.PrevSum", true, -1, kRateOverLimit},
    {"SumFFOMSG", "l.BaseSum", false, 0, kRateMedical},
    {"SumFFOMS", "l.BaseSum", true, 0, kRateMedical},
    {"SumNoTax_1G", "COALESCE(l.AllSum,0)-COALESCE(l.BaseSum,0)-COALESCE(l.PrevSum,0)", false, -1, nullptr},
    {"SumNoTax_1", "COALESCE(l.AllSum,0)-COALESCE(l.BaseSum,0)-COALESCE(l.PrevSum,0)", true, -1, nullptr},
};

struct TRsvLine {
    const char* shifr;
    // Null marks a head count, for which RsvLinesSql writes a COUNT instead of a sum.
    const char* value;
    bool invalid; // persons with a certificate
};

// The order is shared: RsvLinesSql emits one column per entry and CalcRsvMonth stores column i
// under key i. A key must match the catalogue exactly, underscores included, or SetValue drops its
// value.
const TRsvLine kRsvLines[] = {
    {"AllSum____", "SUM(SumAll)", false},
    {"SumPred___", "SUM(SumPrev)", false},
    {"NoTax1____", "SUM(SumNoTax_1)", false},
    {"Base______", "SUM(SumBase)", false},
    {"All_______", "SUM(SumStrah)", false},
    {"AllPred___", "SUM(SumStrahPrev)", false},
    {"Med_______", "SUM(SumFFOMS)", false},
    {"DopAll____", "SUM(SumStrahGDop)", false},
    {"DopMed____", "SUM(SumFFOMSGDop)", false},
    {"AllCnt____", nullptr, false},
    {"AllCntPrev", nullptr, false},
    {"AllSumI___", "SUM(SumAll)", true},
    {"NoTax1I___", "SUM(SumNoTax_1)", true},
    {"BaseI_____", "SUM(SumBase)", true},
    {"AllI______", "SUM(SumStrah)", true},
    {"MedI______", "SUM(SumFFOMS)", true},
    {"AllCntI___", nullptr, true},
};

// The statements must run in this order, as the cards refer to rsv_inv and the persons to
// rsv_cards.
QStringList RsvWorkingSetSql(const TRsvRptLst& list)
{
    const int year = list.PeriodYear();
    const int month = list.PeriodMonth();
    const QString m = SqlInt(month);
    QStringList sql{ContribCertificatesSql(QStringLiteral("rsv_inv"), QDate(year, month, 1))};

    // A card's sums with and without a certificate.
    QStringList sums;
    // For March, SumStrahGDop gets "l.Pack=1 AND l.iMonth=3", while SumPrevG gets no filter and
    // takes all rows up to March.
    for (const TRsvSumColumn& c : kRsvSums) {
        QStringList filter;
        if (c.pack >= 0)
            filter << QStringLiteral("l.Pack=") + SqlInt(c.pack);
        if (c.monthOnly)
            filter << QStringLiteral("l.iMonth=") + m;
        sums << RsvSumSql(QString::fromLatin1(c.value), filter.join(QStringLiteral(" AND ")), c.rate)
                    + QStringLiteral(" AS ") + QString::fromLatin1(c.name);
    }
    // The year-to-date sums have no month filter of their own and rely on the iMonth limit in this
    // WHERE. A NULL PackType is read as 0, so such records count as initial ones. The month number
    // runs on over the year's end: December 2014 is 24180, January 2015 is 24181.
    sql << ContribCardsSql(
        QStringLiteral("rsv_cards"), sums, QStringLiteral("rsv_inv"), QStringLiteral("Hdr.CardCode"),
        QStringLiteral("Hdr.iYear*12+Lst.iMonth"),
        QStringLiteral("Lst.iMonth, COALESCE(Hdr.PackType,0) AS Pack, Lst.AllSum, Lst.BaseSum, Lst.PrevSum"),
        {QStringLiteral(" FROM IncIndSvedLst4 Lst JOIN IncIndSved4 Hdr ON Hdr.ID=Lst.HdrCode"),
         QStringLiteral(" WHERE Hdr.iYear=") + SqlInt(year) + QStringLiteral(" AND Lst.iMonth<=") + m
             + MakeCouWhere(QStringLiteral(" AND"), list.Reg, nullptr, QStringLiteral("Hdr.Reg"))});

    QStringList names;
    for (const TRsvSumColumn& c : kRsvSums)
        names << QString::fromLatin1(c.name);
    sql << ContribPersonsSql(QStringLiteral("rsv_emp"), QStringLiteral("rsv_cards"), names);
    return sql;
}

// Without GROUP BY the query returns exactly one row even when rsv_emp is empty, with NULL sums
// and zero counts.
QString RsvLinesSql()
{
    QStringList values;
    for (const TRsvLine& line : kRsvLines) {
        const QString persons =
            line.invalid ? QStringLiteral("COALESCE(Inv,0)<>0") : QStringLiteral("COALESCE(Inv,0)=0");
        // Head counts test the year-to-date sum, so a person paid in January but not in March
        // still counts in March. Amounts up to 0.1 do not count.
        if (line.value)
            values << QString::fromLatin1(line.value) + QStringLiteral(" FILTER (WHERE ") + persons + u')';
        else
            values << QStringLiteral("COUNT(*) FILTER (WHERE ")
                          + (QString::fromLatin1(line.shifr) == QLatin1String("AllCntPrev")
                                 ? QStringLiteral("COALESCE(SumPrevG,0)>0.1")
                                 : QStringLiteral("COALESCE(SumAllG,0)>0.1"))
                          + QStringLiteral(" AND ") + persons + u')';
    }
    return QStringLiteral("SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM rsv_emp");
}

void ReadRsvPersons(TLwQuery& query, QList<TRsvPerson>& persons)
{
    for (query.First(); !query.Eof(); query.Next()) {
        TRsvPerson p;
        p.Read(query);
        // These pointers must stay in the order of kRsvSums, since the loop pairs them by index; a
        // swapped pair would compile and put amounts into the wrong fields.
        Currency* const sums[] = {&p.SumAllG,      &p.SumAll,       &p.SumPrevG,      &p.SumPrev,
                                  &p.SumBaseG,     &p.SumBase,      &p.SumStrahG,     &p.SumStrah,
                                  &p.SumStrahGDop, &p.SumFFOMSGDop, &p.SumStrahPrevG, &p.SumStrahPrev,
                                  &p.SumFFOMSG,    &p.SumFFOMS,     &p.SumNoTax1G,    &p.SumNoTax1};
        for (int i = 0; i < int(std::size(kRsvSums)); ++i)
            *sums[i] = query.FieldByName(QString::fromLatin1(kRsvSums[i].name)).AsCurrency();
        persons.append(p);
    }
}

} // namespace

// Settings that fail to load, or an empty or non-numeric value, mean no rounding.
bool RsvRoundsToRoubles()
{
    TSqlTStrings settings(QStringLiteral("ZpIniFile"), QStringLiteral("Отч_РасчПоАвПлат"));
    if (!settings.Load())
        return false;
    return settings.GetValue(QStringLiteral("Отч_ОкрДоРуб")).trimmed().toInt() != 0;
}

bool CalcRsvMonth(TRsvRptLst& list, QList<TRsvPerson>* persons)
{
    if (!list.Period().isValid())
        return false;
    const bool roubles = RsvRoundsToRoubles();
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        return false;
    // Results wait here until the commit, so a failed statement leaves the caller's list and
    // persons untouched.
    QList<Currency> values;
    QList<TRsvPerson> found;
    {
        // The working sets go with the transaction, also after an error, so
        // that windows on one connection never meet each other's tables.
        PgTransaction transaction(database->Connection());
        query.SetSql(RsvWorkingSetSql(list));
        if (!TryRunQuery(&query, false))
            return false;
        query.SetSql({RsvLinesSql()});
        if (!TryRunQuery(&query, true))
            return false;
        for (int i = 0; i < int(std::size(kRsvLines)); ++i)
            values.append(query.Field(i).AsCurrency());
        query.Close();
        if (persons) {
            // Sorting by Inv last keeps a person's rows with and without a certificate together.
            query.SetSql({QStringLiteral("SELECT * FROM rsv_emp ORDER BY iFamily, iName, iPatronymic, TabNum, Inv")});
            if (!TryRunQuery(&query, true))
                return false;
            ReadRsvPersons(query, found);
            query.Close();
        }
        transaction.Commit();
    }
    // Each line is rounded by itself, so rounded parts need not add up to a rounded total. An
    // amount that becomes zero removes its line, and a month without records thus clears all these
    // keys. The persons keep their unrounded sums.
    for (int i = 0; i < int(std::size(kRsvLines)); ++i)
        list.SetValue(QString::fromLatin1(kRsvLines[i].shifr), roubles ? RoundToRoubles(values.at(i)) : values.at(i));
    if (persons)
        *persons = found;
    return true;
}
