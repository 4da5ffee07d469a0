/*
 * Gives income certificates their numbers, builds the SQL conditions a generation filters by, and
 * checks and totals a certificate's record. Taking a number ends in DocNumRegsUnderLock, which
 * picks from a single read of IncDocs, so the next-code lock has to be held before that read and
 * the rows inserted in the same transaction. Totals go from the lines through TCertLineSums::Add
 * to SetCertificateTotals, which derives the base and gets the tax from CertificateTaxCalc. Those
 * totals are put into the record's fields; saving the record is left to the caller.
 */
#include "davoruz/certs/certdocs.h"

#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/incmoney.h"
#include "davoruz/core/increcords.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/exception.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// The proposal and the taking of numbers share this condition, so both look at the same series:
// each direction has its own numbers in each year.
QString NumRegWhere(int direction, int year)
{
    return QStringLiteral("WHERE (FlgDir=") + SqlInt(direction) + QStringLiteral(")AND(iYear=") + SqlInt(year) + u')';
}

int MaxNumReg(TLwQuery& query, int direction, int year)
{
    query.SetSql({QStringLiteral("SELECT MAX(NumReg) FROM IncDocs"), NumRegWhere(direction, year)});
    RunQuery(&query, true);
    // MAX over no rows is NULL, which reads as 0 and makes the first number 1.
    const int max = query.Field(0).AsInteger();
    query.Close();
    return max;
}

} // namespace

int NextDocNumReg(int direction, int year)
{
    TLwQuery query;
    return MaxNumReg(query, direction, year) + 1;
}

int TakeDocNumReg(TLwQuery& query, int direction, int year, int wanted)
{
    return TakeDocNumRegs(query, direction, year, wanted, 1).constFirst();
}

QList<int> TakeDocNumRegs(TLwQuery& query, int direction, int year, int wanted, int count)
{
    // The lock must come before the numbers are read: two transactions reading first could see the
    // same maximum and both write the number after it.
    BeginNextCode(&query, QStringLiteral("IncDocs"));
    return DocNumRegsUnderLock(query, direction, year, wanted, count);
}

// A single read serves the whole count: the maximum, and which numbers from wanted to wanted +
// count - 1 are taken.
QList<int> DocNumRegsUnderLock(TLwQuery& query, int direction, int year, int wanted, int count)
{
    // Numbers given one by one rise, and after the first taken one they
    // stand above every number there is: only the wanted ones can be taken.
    query.SetSql({QStringLiteral("SELECT MAX(NumReg), string_agg(DISTINCT NumReg::text, ',')")
                      + QStringLiteral(" FILTER (WHERE NumReg>=") + SqlInt(wanted) + QStringLiteral(" AND NumReg<")
                      + SqlInt(wanted + count) + QStringLiteral(") FROM IncDocs"),
                  NumRegWhere(direction, year)});
    RunQuery(&query, true);
    int max = query.Field(0).AsInteger();
    QSet<int> taken;
    // With none of them taken the aggregate is NULL; SkipEmptyParts lets an empty text yield no
    // numbers instead of a 0.
    for (const QString& number : query.Field(1).AsString().split(u',', Qt::SkipEmptyParts))
        taken.insert(number.toInt());
    query.Close();
    QList<int> numbers;
    numbers.reserve(count);
    // With wanted 5, count 3, number 6 taken and a maximum of 20 the result is 5, 21, 22: 6 is
    // refused, 21 follows the maximum, and 22 is above every existing number. A wanted number of 0
    // or less goes straight to the maximum + 1. Since max follows the numbers given, none is given
    // twice.
    for (int next = wanted; numbers.size() < count;) {
        const int number = next > 0 && !taken.contains(next) ? next : max + 1;
        numbers.append(number);
        max = std::max(max, number);
        next = number + 1;
    }
    return numbers;
}

bool IncDocsHasColumn(const QString& name)
{
    TIncDocRec rec;
    return rec.FindField(name) != nullptr;
}

// The sum has no year condition: it covers whatever incoming certificates refer to the card.
Currency CardIncomingBasicIncome(TLwQuery& query, int cardKey)
{
    query.SetSql({QStringLiteral("SELECT"), QStringLiteral("SUM(BasicInc)"), QStringLiteral("FROM IncDocs"),
                  QStringLiteral("WHERE CardCode=") + SqlInt(cardKey), QStringLiteral("AND FlgDir="),
                  QStringLiteral("1")});
    RunQuery(&query, true);
    const Currency sum = query.Field(0).AsCurrency();
    query.Close();
    return sum;
}

QString MonthRangeCondition(const QString& alias, const TNewDocsParams& params)
{
    if (params.BegMonth == 0 && params.EndMonth == 0)
        return QString();
    const QString column = (alias.isEmpty() ? QString() : alias + u'.') + QStringLiteral("iMonth");
    QStringList parts;
    if (params.BegMonth > 0)
        parts << column + QStringLiteral(" >=") + SqlInt(params.BegMonth);
    if (params.EndMonth > 0)
        parts << column + QStringLiteral(" <=") + SqlInt(params.EndMonth);
    // The leading AND lets the result be appended to an existing WHERE: alias Lst with months 3 to
    // 6 gives " AND Lst.iMonth >=3 AND Lst.iMonth <=6".
    return parts.isEmpty() ? QString() : QStringLiteral(" AND ") + parts.join(QStringLiteral(" AND "));
}

QString CheckedKeyList(const QString& list)
{
    // The list goes into an IN (...) as it stands, so the whole text must match: " 12, -3 ,4"
    // comes out as "12,-3,4", while an empty text or a trailing comma throws.
    static const QRegularExpression keys(QStringLiteral("^\\s*-?\\d+\\s*(,\\s*-?\\d+\\s*)*$"));
    if (!keys.match(list).hasMatch())
        throw Exception(QStringLiteral("Список ключей \"%1\" содержит не только числа").arg(list));
    return list.simplified().remove(u' ');
}

QString CouCondition(const QString& prefix, const QString& column, const QString& list)
{
    QString cond;
    // Outside the head branch the list is not even read, so it cannot widen the selection beyond
    // the user's own branch.
    if (CurCou() != GetHeadCouCode())
        cond = column + u'=' + SqlInt(CurCou());
    else if (!list.trimmed().isEmpty())
        cond = column + QStringLiteral(" IN (") + CheckedKeyList(list) + u')';
    return cond.isEmpty() ? cond : prefix + u' ' + cond;
}

Currency CertificateTaxCalc(Currency taxBase)
{
    // 13 % on the money grid (halves away from zero), as the amount is
    // rounded after every step; then the 0.0001 that lifts an exact half.
    const std::int64_t product = taxBase.Raw() * 13;
    // Integer division truncates toward zero and the rest keeps the product's sign, hence the two
    // tests below: a raw 4 gives 52 and becomes 1, a raw -4 gives -52 and becomes -1.
    std::int64_t grid = product / 100;
    const std::int64_t rest = product % 100;
    if (rest >= 50)
        ++grid;
    else if (rest <= -50)
        --grid;
    // A base of 50.00 gives 6.5000, lifted to 6.5001 and rounded to 7; without the lift the half
    // would go to the even 6.
    return RoundToRoubles(Currency::FromRaw(grid + 1), true);
}

QStringList CheckCertificateFields(const TTableRec& doc)
{
    struct Check {
        const char* field;
        const char* caption;
        enum { Text, Number, Date } kind;
    };
    // The order here is the order of the messages, and the kind decides what counts as empty:
    // blank text, the number 0 or a zero date.
    static const Check checks[] = {
        {"iFamily", "Фамилия", Check::Text},
        {"iName", "Имя", Check::Text},
        {"iPatronymic", "Отчество", Check::Text},
        {"EmpStatus", "Статус", Check::Number},
        {"Sex", "Пол", Check::Number},
        {"EmpDocCode", "Вид документа", Check::Number},
        {"EmpDoc", "Серия, номер", Check::Text},
        {"EmpBirthDay", "Дата рождения", Check::Date},
        {"CountryCode", "Гражданство (код страны)", Check::Text},
        {"Ind", "Индекс", Check::Text},
        {"RegCode", "Код региона", Check::Text},
    };
    QStringList gaps;
    for (const Check& check : checks) {
        const TFldRec* field = doc.FindField(QString::fromLatin1(check.field));
        // A column the record lacks is reported like an empty one, and the typed reads below run
        // only on a value that is there.
        bool empty = !field || field->IsNull();
        if (!empty) {
            switch (check.kind) {
            case Check::Text:
                empty = field->GetAsString().trimmed().isEmpty();
                break;
            case Check::Number:
                empty = field->GetAsInteger() == 0;
                break;
            case Check::Date:
                empty = field->GetAsDateTime().IsZero();
                break;
            }
        }
        if (empty)
            gaps << QStringLiteral("Не заполнен \"") + QString::fromUtf8(check.caption) + u'"';
    }
    return gaps;
}

// Plain addition, so single lines and sums grouped by kind and type give the same totals. Other
// kinds, and deduction lines of other types, add nothing.
void TCertLineSums::Add(int kind, int subKind, Currency lstSum, Currency dedSum)
{
    if (kind == 0) {
        Income += lstSum;
        IncomeDeductions += dedSum;
    } else if (kind == 2) {
        if (subKind == 1)
            Standard += dedSum;
        else if (subKind == 3)
            Property += dedSum;
    }
}

void SetCertificateTotals(TTableRec& doc, const TCertLineSums& sums)
{
    // Income 10000 with income deductions 4000 and standard ones 1400 leaves a base of 4600 and a
    // tax of 598. The base is not held at 0: deductions above the income make it negative.
    const Currency base = sums.Income - sums.IncomeDeductions - sums.Standard - sums.Property;
    doc.FieldByName(QStringLiteral("BasicInc"))->SetAsCurrency(sums.Income);
    doc.FieldByName(QStringLiteral("BasicTaxBase"))->SetAsCurrency(base);
    doc.FieldByName(QStringLiteral("AllSumDedStd"))->SetAsCurrency(sums.Standard);
    doc.FieldByName(QStringLiteral("AllSumDedProp"))->SetAsCurrency(sums.Property);
    doc.FieldByName(QStringLiteral("TaxCalc"))->SetAsCurrency(CertificateTaxCalc(base));
}

void ComputeCertificateTotals(TTableRec& doc)
{
    TLwQuery query(doc.DatabaseName());
    const int key = doc.FieldByName(QStringLiteral("DocKey"))->GetAsInteger();
    // The outer join keeps lines without a deduction, under type 0; an inner join would lose their
    // income.
    query.SetSql(
        {QStringLiteral("SELECT"), QStringLiteral("Lst.Kind,SUM(Lst.LstSum),SUM(Lst.DedSum),COALESCE(Ded.SubKind,0)"),
         QStringLiteral("FROM IncDocLst Lst"), QStringLiteral("LEFT OUTER JOIN IncTypes Ded ON Ded.IncKey=Lst.DedCode"),
         QStringLiteral("WHERE Lst.DocCode=") + SqlInt(key),
         QStringLiteral("GROUP BY Lst.Kind,COALESCE(Ded.SubKind,0)")});
    RunQuery(&query, true);
    TCertLineSums sums;
    for (; !query.Eof(); query.Next())
        sums.Add(query.Field(0).AsInteger(), query.Field(3).AsInteger(), query.Field(1).AsCurrency(),
                 query.Field(2).AsCurrency());
    query.Close();
    SetCertificateTotals(doc, sums);
}
