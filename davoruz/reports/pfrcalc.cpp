/*
 * Sums a month's pension and medical fund contributions in the database and turns them into report
 * lines and a list of persons. The working sets build on each other: pfr_inv holds the
 * certificates, pfr_cards the card month lines and pfr_emp the persons with their sums. One SELECT
 * over pfr_emp gives the report lines, a second one the persons. Two constant tables steer both
 * the SQL text and the reading back, so the order of their entries matters. A computation fills a
 * result of its own; storing it in the list is a separate step.
 */
#include "davoruz/reports/pfrcalc.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incmoney.h"
#include "davoruz/reports/rptlst.h"
#include "davoruz/reports/rsvcalc.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/datetime.h"
#include "platform/pg/pgconnection.h"

namespace {

// A sum of a person: the card month lines of the unified social tax incomes
// with these shifrs, of the report month alone or of January to it.
struct TPfrSumColumn {
    // Serves as the column alias in the working sets and as the field name on reading back.
    // kPfrLines and the UPDATE statements spell the same names as text, so a renamed column must
    // be changed there too.
    const char* name;
    const char* shifrs;
    bool monthOnly;
    Currency TPfrPerson::*member;
};

const TPfrSumColumn kPfrSums[] = {
    {"SumAll", "'01'", true, &TPfrPerson::SumAll},
    {"SumAllG", "'01'", false, &TPfrPerson::SumAllG},
    {"SumBase", "'08'", true, &TPfrPerson::SumBase},
    {"SumBaseG", "'08'", false, &TPfrPerson::SumBaseG},
    {"SumNoTax_1", "'02','04','15'", true, &TPfrPerson::SumNoTax_1},
    {"SumNoTax_1G", "'02','04','15'", false, &TPfrPerson::SumNoTax_1G},
    {"SumNoTax_Att", "'15'", true, &TPfrPerson::SumNoTax_Att},
    {"SumNoTax_AttG", "'15'", false, &TPfrPerson::SumNoTax_AttG},
    {"SumNoTax_2", "'06'", true, &TPfrPerson::SumNoTax_2},
    {"SumNoTax_2G", "'06'", false, &TPfrPerson::SumNoTax_2G},
    {"SumStrah", "'18'", true, &TPfrPerson::SumStrah},
    {"SumStrahG", "'18'", false, &TPfrPerson::SumStrahG},
    {"SumNakop", "'19'", true, &TPfrPerson::SumNakop},
    {"SumNakopG", "'19'", false, &TPfrPerson::SumNakopG},
    {"SumFFOMS", "'11'", true, &TPfrPerson::SumFFOMS},
    {"SumFFOMSG", "'11'", false, &TPfrPerson::SumFFOMSG},
    {"SumTFOMS", "'12'", true, &TPfrPerson::SumTFOMS},
    {"SumTFOMSG", "'12'", false, &TPfrPerson::SumTFOMSG},
};

enum TPfrAge { kPfrAll, kPfrOlder, kPfrYounger };

// A report line: the sum of a column (a head count without one) over the
// persons of an age, without or with a certificate.
struct TPfrLine {
    const char* key;
    // Null makes the line a head count instead of a sum.
    const char* column;
    TPfrAge age;
};

// The order here is the order of the SELECT columns and of the keys. Both loops run through the
// table twice, first without and then with a certificate, so with 14 entries field 0 is
// "AllSum66__" and field 14 is "AllSum66I_".
const TPfrLine kPfrLines[] = {
    {"AllSum66", "SumAll", kPfrOlder},     {"AllSum67", "SumAll", kPfrYounger},
    {"NoTax166", "SumNoTax_1", kPfrOlder}, {"NoTax167", "SumNoTax_1", kPfrYounger},
    {"NoTax266", "SumNoTax_2", kPfrOlder}, {"NoTax267", "SumNoTax_2", kPfrYounger},
    {"Base66", "SumBase", kPfrOlder},      {"Base67", "SumBase", kPfrYounger},
    {"Strah66", "SumStrah", kPfrOlder},    {"Strah67", "SumStrah", kPfrYounger},
    {"Nakop67", "SumNakop", kPfrYounger},  {"FFoms", "SumFFOMS", kPfrAll},
    {"TFoms", "SumTFOMS", kPfrAll},        {"AllCnt", nullptr, kPfrAll},
};

// The key of a line: with a certificate the stem gets an "I"; padded to ten
// with "_".
QString PfrLineKey(const TPfrLine& line, bool invalid)
{
    QString key = QString::fromLatin1(line.key);
    if (invalid)
        key += u'I';
    // The list looks its lines up by the padded key: "AllCnt" becomes "AllCnt____", or
    // "AllCntI___" with a certificate.
    return key.leftJustified(10, u'_');
}

QStringList PfrWorkingSetSql(const TPfrRptLst& list)
{
    const int year = list.PeriodYear();
    const int month = list.PeriodMonth();
    const QString m = SqlInt(month);
    QStringList sql{ContribCertificatesSql(QStringLiteral("pfr_inv"), QDate(year, month, 1))};

    QStringList shifrs;
    QStringList sums;
    for (const TPfrSumColumn& c : kPfrSums) {
        shifrs << QString::fromLatin1(c.shifrs);
        QString filter = QStringLiteral("l.Shifr IN (") + QString::fromLatin1(c.shifrs) + u')';
        // A year sum needs no month condition of its own, because the card lines are already
        // limited to January up to the report month.
        if (c.monthOnly)
            filter += QStringLiteral(" AND l.iMonth=") + m;
        sums << QStringLiteral("SUM(l.LstSum) FILTER (WHERE ") + filter + QStringLiteral(") AS ")
                    + QString::fromLatin1(c.name);
    }
    // Month and year columns name the same shifrs, so each list comes up twice. Whole lists are
    // compared, so '15' stays beside '02','04','15', which does no harm inside IN.
    shifrs.removeDuplicates();
    // The month expression numbers months continuously across years: March 2012 is 2012*12+3 =
    // 24147.
    sql << ContribCardsSql(
        QStringLiteral("pfr_cards"), sums, QStringLiteral("pfr_inv"), QStringLiteral("Lst.CardCode"),
        QStringLiteral("Card.iYear*12+Lst.iMonth"), QStringLiteral("Lst.iMonth, Inc.Shifr, Lst.LstSum"),
        {QStringLiteral(" FROM IncLst Lst JOIN IncCards Card ON Lst.CardCode=Card.CardKey"),
         QStringLiteral(" JOIN IncTypes Inc ON Lst.IncCode=Inc.IncKey AND Inc.Kind=") + SqlInt(kIncKindEsnIncome),
         QStringLiteral(" WHERE Card.iYear=") + SqlInt(year) + QStringLiteral(" AND Lst.iMonth<=") + m
             + QStringLiteral(" AND Inc.Shifr IN (") + shifrs.join(u',') + u')'
             + MakeCouWhere(QStringLiteral(" AND"), list.Reg, nullptr, QStringLiteral("Lst.Reg"))});

    QStringList names;
    for (const TPfrSumColumn& c : kPfrSums)
        names << QString::fromLatin1(c.name);
    // The UPDATE statements below correct this set in place. With payments of 1000 and non-taxed
    // sums of 300, 100 of them "15", they leave 900 and 200. Zeroing the "15" sums in the same
    // statement is fine, since SQL computes the right-hand sides from the old values.
    sql << ContribPersonsSql(QStringLiteral("pfr_emp"), QStringLiteral("pfr_cards"), names);
    // The "15" sums leave both the payments and the non-taxed sums.
    sql << QStringLiteral("UPDATE pfr_emp SET SumAll=COALESCE(SumAll,0)-COALESCE(SumNoTax_Att,0),")
        << QStringLiteral(" SumAllG=COALESCE(SumAllG,0)-COALESCE(SumNoTax_AttG,0),")
        << QStringLiteral(" SumNoTax_1=COALESCE(SumNoTax_1,0)-COALESCE(SumNoTax_Att,0),")
        << QStringLiteral(" SumNoTax_1G=COALESCE(SumNoTax_1G,0)-COALESCE(SumNoTax_AttG,0),")
        << QStringLiteral(" SumNoTax_Att=0, SumNoTax_AttG=0;");
    // A person without any base has no payments in the report; his
    // contributions stay.
    sql << QStringLiteral("UPDATE pfr_emp SET SumAll=0, SumNoTax_1=0, SumNoTax_2=0, SumAllG=0, SumNoTax_1G=0,")
        << QStringLiteral(" SumNoTax_2G=0, SumNoTax_Att=0, SumNoTax_AttG=0")
        << QStringLiteral("WHERE COALESCE(SumBaseG,0)=0 AND COALESCE(SumBase,0)=0;");
    return sql;
}

QString PfrLinesSql()
{
    const QString born = SqlDate(TDateTime::FromQDate(QDate(1967, 1, 1)));
    QStringList values;
    for (const bool invalid : {false, true})
        for (const TPfrLine& line : kPfrLines) {
            // A row without a BirthDay fails both age comparisons, so it enters just the lines for
            // all ages.
            QStringList conditions;
            if (line.age == kPfrOlder)
                conditions << QStringLiteral("BirthDay<") + born;
            else if (line.age == kPfrYounger)
                conditions << QStringLiteral("BirthDay>=") + born;
            // The count goes by the payments since January, not by those of the month. ABS lets a
            // negative balance count as well, and the threshold of 0.1 leaves out persons whose
            // payments cancel out.
            if (!line.column)
                conditions << QStringLiteral("ABS(COALESCE(SumAllG,0)-COALESCE(SumNoTax_AttG,0))>0.1");
            conditions << (invalid ? QStringLiteral("COALESCE(Inv,0)<>0") : QStringLiteral("COALESCE(Inv,0)=0"));
            const QString value = line.column ? QStringLiteral("SUM(") + QString::fromLatin1(line.column) + u')'
                                              : QStringLiteral("COUNT(*)");
            values << value + QStringLiteral(" FILTER (WHERE ") + conditions.join(QStringLiteral(" AND ")) + u')';
        }
    return QStringLiteral("SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM pfr_emp");
}

void ReadPfrPersons(TLwQuery& query, QList<TPfrPerson>& persons)
{
    for (query.First(); !query.Eof(); query.Next()) {
        TPfrPerson p;
        p.Read(query);
        // The table that produced the columns also says which member takes each of them.
        for (const TPfrSumColumn& c : kPfrSums)
            p.*c.member = query.FieldByName(QString::fromLatin1(c.name)).AsCurrency();
        persons.append(p);
    }
}

} // namespace

QStringList PfrCalcKeys()
{
    // Must nest the loops just as PfrLinesSql does, because ComputePfrMonth pairs keys and fields
    // by position.
    QStringList keys;
    for (const bool invalid : {false, true})
        for (const TPfrLine& line : kPfrLines)
            keys << PfrLineKey(line, invalid);
    return keys;
}

bool ComputePfrMonth(const TPfrRptLst& list, TPfrCalcResult& result)
{
    result = TPfrCalcResult();
    if (!list.Period().isValid())
        return false;
    const bool roubles = RsvRoundsToRoubles();
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        return false;
    // Filled aside and handed over after the commit, so a statement failing halfway leaves the
    // caller an empty result and not half of one.
    TPfrCalcResult found;
    {
        // The working sets go with the transaction, also after an error, so
        // that windows on one connection never meet each other's tables.
        PgTransaction transaction(database->Connection());
        query.SetSql(PfrWorkingSetSql(list));
        if (!TryRunQuery(&query, false))
            return false;
        query.SetSql({PfrLinesSql()});
        if (!TryRunQuery(&query, true))
            return false;
        const QStringList keys = PfrCalcKeys();
        for (int i = 0; i < keys.size(); ++i) {
            // Lines are rounded one by one while the persons keep their kopecks, so the persons'
            // sums can differ slightly from a rounded line.
            const Currency value = query.Field(i).AsCurrency();
            found.Lines.append({keys.at(i), roubles ? RoundToRoubles(value) : value});
        }
        query.Close();
        // Inv comes last in the order, so the rows of one person without and with a certificate
        // stand next to each other.
        query.SetSql({QStringLiteral("SELECT * FROM pfr_emp ORDER BY iFamily, iName, iPatronymic, TabNum, Inv")});
        if (!TryRunQuery(&query, true))
            return false;
        ReadPfrPersons(query, found.Persons);
        query.Close();
        transaction.Commit();
    }
    result = found;
    return true;
}

void ApplyPfrResult(TPfrRptLst& list, const TPfrCalcResult& result)
{
    // A computed zero removes the stored line, so a recalculation also clears figures that no
    // longer arise.
    for (const auto& [key, value] : result.Lines)
        list.SetValue(key, value);
}

bool CalcPfrMonth(TPfrRptLst& list, QList<TPfrPerson>* persons)
{
    TPfrCalcResult result;
    // On failure both the list and the caller's persons keep what they held before.
    if (!ComputePfrMonth(list, result))
        return false;
    ApplyPfrResult(list, result);
    if (persons)
        *persons = result.Persons;
    return true;
}
