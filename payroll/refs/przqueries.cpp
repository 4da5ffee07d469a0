/*
 * Builds and runs the SQL that reads dated characteristic values from ZpValPrz with their
 * definitions from ZpDefPrz, and turns lengths of service into text and back into dates. In a
 * single read, bit 1 of the definition's Prz ties a value to its own month and bit 2 to its own
 * year. A period is gathered in two calls: one creates a session table, the next runs a script of
 * batches that fills it. The service routines share one mask, so the text one of them writes has
 * its digits where another looks for them.
 */
#include "payroll/refs/przqueries.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpsections.h"
#include "platform/exception.h"

#include <array>

namespace {

// The editor mask of a length of service; "99" marks each two-digit number.
const QString kServiceMask = QStringLiteral("99л 99м 99д;1;_");

// Cuts the mask at its first semicolon, leaving "99л 99м 99д"; the editor's settings after it must
// not get into a displayed text.
QString ServicePattern()
{
    return kServiceMask.section(u';', 0, 0);
}

// base AND own, prefixed by "WHERE ".
QString WhereOf(const QString& base, const QString& own)
{
    // The base goes in without parentheses, so one with an OR at its top level must bring its own;
    // otherwise the AND would bind only to its last part.
    return QStringLiteral("WHERE ") + (base.isEmpty() ? own : base + QStringLiteral(" AND ") + own);
}

} // namespace

QString GetPrzTypeCaption(int fmt)
{
    // The position in the array is the type code, so the order of the names must not change.
    static const std::array<const char16_t*, 6> names{u"Числовой",  u"Дата",    u"Логический",
                                                      u"Строковый", u"Выслуга", u"Справочник"};
    if (fmt < 0 || fmt >= int(names.size()))
        return QString();
    return QString::fromUtf16(names[size_t(fmt)]);
}

// Only scope 1 looks at singular; scopes 2 and 3 read the same in both forms.
QString GetPrzScopeCaption(int scope, bool singular)
{
    switch (scope) {
    case 1:
        return singular ? QStringLiteral("Общая") : QStringLiteral("Общие");
    case 2:
        return QStringLiteral("Подразделений");
    case 3:
        return QStringLiteral("Работников");
    default:
        return QString();
    }
}

// The WHERE clause leaves the values that may hold on the date, the sorting puts the newest first
// and LIMIT 1 takes it. The left join keeps a value whose definition row is absent; COALESCE then
// reads its flags as 0.
void ReadPrzValue(TLwQuery& query, int defCode, int recCode, const QString& condition, const QString& join,
                  const QString& columns, TDateTime date)
{
    QStringList sql{QStringLiteral("SELECT"), columns.isEmpty() ? QStringLiteral("Val.*") : columns,
                    QStringLiteral("FROM ZpValPrz Val"),
                    QStringLiteral("LEFT OUTER JOIN ZpDefPrz Def ON Def.ID=Val.DefCode")};
    // The extra join comes after Def, so its ON condition may refer to both Val and Def.
    if (!join.isEmpty())
        sql << join;
    // For 15.03.2007 an ordinary definition takes values begun up to that day, while a monthly one
    // takes those begun from 01.03 to 31.03, so a value begun on 20.03 already counts. The monthly
    // branch compares BegDate without COALESCE, so a value with no begin date does not match it.
    // Record code 0 also finds values stored with a null RecCode.
    sql << QStringLiteral("WHERE Val.DefCode=") + SqlInt(defCode)
        << QStringLiteral("AND COALESCE(Val.RecCode,0)=") + SqlInt(recCode) << QStringLiteral("AND (")
        << QStringLiteral("(") << QStringLiteral("COALESCE(Def.Prz,0)&1=0")
        << QStringLiteral("AND COALESCE(Val.BegDate,DATE '1900-01-01')<=") + SqlDate(date) << QStringLiteral(")")
        << QStringLiteral("OR") << QStringLiteral("(") << QStringLiteral("COALESCE(Def.Prz,0)&1<>0")
        << QStringLiteral("AND Val.BegDate>=") + SqlDate(FirstDayOfMonth(date))
        << QStringLiteral("AND Val.BegDate<=") + SqlDate(LastDayOfMonth(date)) << QStringLiteral(")")
        << QStringLiteral(")");
    // A value that ends with its year does not hold in a later one.
    sql << QStringLiteral("AND (COALESCE(Def.Prz,0)&2=0 OR Val.BegDate>=") + SqlDate(FirstDayOfYear(date))
               + QStringLiteral(")");
    // The condition is added without parentheses, so a top-level OR in it needs its own.
    if (!condition.isEmpty())
        sql << QStringLiteral("AND ") + condition;
    // A value without a begin date is the oldest, as it would sort below
    // every date.
    sql << QStringLiteral("ORDER BY Val.BegDate DESC NULLS LAST, Val.ID DESC") << QStringLiteral("LIMIT 1");
    query.SetSql(sql);
    RunQuery(&query, true);
}

void CreatePrzTempTable(TLwQuery& query, const QString& table)
{
    // The table must exist in the session before it is filled. BegDate may be null because a
    // carried value keeps its missing date, and Prz is copied in so that the last deletion can
    // test the flag without joining the definitions.
    RunQueryLines(&query, false,
                  {QStringLiteral("CREATE TEMP TABLE ") + table + QStringLiteral("("),
                   QStringLiteral("NN SMALLINT NULL,"), QStringLiteral("ID INT NULL,"),
                   QStringLiteral("BegDate TIMESTAMP NULL,"), QStringLiteral("RecCode INT NULL,"),
                   QStringLiteral("DefCode INT NULL,"), QStringLiteral("Prz INT NULL"), QStringLiteral(")")});
}

// The batches rely on their order and on a table that starts empty. For March 2007 and values
// begun on 10.01, 05.02 and 15.03, the first batch finds the date 05.02, the second stores that
// value's ID with NN=2, and the later insert adds 15.03 with NN=0. Service taken off is deleted
// before that insert, so a removal begun inside the period keeps its row.
QString PrzTempTableSql(const QString& t, const QString& base, TDateTime periodStart, TDateTime periodEnd)
{
    // Both ends widen to whole months: 10.02 to 05.03 becomes 01.02 to 31.03.
    const QString first = SqlDate(FirstDayOfMonth(periodStart));
    const QString last = SqlDate(LastDayOfMonth(periodEnd));
    // Stands for a missing begin date. The first two batches must use the same literal, or a value
    // with a null BegDate would not be matched to the row made for it.
    const QString noDate = QStringLiteral("DATE '1900-01-01'");
    QStringList sql;
    // The date of the last value before the period, per record and definition.
    sql << QStringLiteral("INSERT INTO ") + t + QStringLiteral("(") << QStringLiteral("NN,BegDate,RecCode,DefCode,Prz")
        << QStringLiteral(") SELECT")
        << QStringLiteral("1,MAX(COALESCE(Val.BegDate,") + noDate
               + QStringLiteral(")),COALESCE(Val.RecCode,0),Val.DefCode,Def.Prz")
        << QStringLiteral("FROM ZpValPrz Val") << QStringLiteral("JOIN ZpDefPrz Def ON Val.DefCode=Def.ID")
        << WhereOf(base, QStringLiteral("COALESCE(Val.BegDate,") + noDate + QStringLiteral(") < ") + first)
        << QStringLiteral("GROUP BY COALESCE(Val.RecCode,0),Val.DefCode,Def.Prz") << QStringLiteral("GO");
    // The value of that date with the highest key.
    sql << QStringLiteral("INSERT INTO ") + t + QStringLiteral("(")
        << QStringLiteral("NN,BegDate,RecCode,DefCode,ID,Prz") << QStringLiteral(") SELECT")
        << QStringLiteral("2,Val.BegDate,COALESCE(Val.RecCode,0),Val.DefCode,MAX(Val.ID),Def.Prz")
        << QStringLiteral("FROM ") + t + QStringLiteral(" Tmp, ZpValPrz Val")
        << QStringLiteral("JOIN ZpDefPrz Def ON Val.DefCode=Def.ID")
        << WhereOf(base, QStringLiteral("Tmp.NN=1 AND Tmp.BegDate=COALESCE(Val.BegDate,") + noDate
                             + QStringLiteral(") AND Tmp.RecCode=COALESCE(Val.RecCode,0) AND Tmp.DefCode=Val.DefCode"))
        << QStringLiteral("GROUP BY COALESCE(Val.RecCode,0),Val.DefCode,Val.BegDate,Def.Prz") << QStringLiteral("GO");
    // The NN=1 rows hold a date but no ID and served only to find the NN=2 rows.
    sql << QStringLiteral("DELETE FROM ") + t << QStringLiteral("WHERE NN=1") << QStringLiteral("GO");
    // Lengths of service taken off hold nothing.
    sql << QStringLiteral("DELETE FROM ") + t + QStringLiteral(" Tmp") << QStringLiteral("USING ZpValPrz Val")
        << QStringLiteral("JOIN ZpDefPrz Def ON Val.DefCode=Def.ID") << QStringLiteral("WHERE Val.ID=Tmp.ID")
        << QStringLiteral("AND Def.Fmt=4 AND Val.DateVal IS NULL") << QStringLiteral("GO");
    // Every value that begins in the period.
    sql << QStringLiteral("INSERT INTO ") + t + QStringLiteral("(")
        << QStringLiteral("NN,ID,BegDate,RecCode,DefCode,Prz") << QStringLiteral(") SELECT")
        << QStringLiteral("0,Val.ID,Val.BegDate,COALESCE(Val.RecCode,0),Val.DefCode,Def.Prz")
        << QStringLiteral("FROM ZpValPrz Val") << QStringLiteral("JOIN ZpDefPrz Def ON Val.DefCode=Def.ID")
        << WhereOf(base, QStringLiteral("Val.BegDate>=") + first + QStringLiteral(" AND Val.BegDate<=") + last)
        << QStringLiteral("GO");
    // A value begun on the period's first day replaces the carried one.
    sql << QStringLiteral("DELETE FROM ") + t + QStringLiteral(" Dst")
        << QStringLiteral("USING ") + t + QStringLiteral(" Src") << QStringLiteral("WHERE Src.DefCode=Dst.DefCode")
        << QStringLiteral("AND Src.RecCode=Dst.RecCode") << QStringLiteral("AND Src.BegDate=") + first
        << QStringLiteral("AND Src.NN=0") << QStringLiteral("AND Dst.NN<>0") << QStringLiteral("GO");
    // Values that end with their year do not carry into a later one.
    sql << QStringLiteral("DELETE FROM ") + t << QStringLiteral("WHERE COALESCE(Prz,0) & 2<>0")
        << QStringLiteral("AND EXTRACT(YEAR FROM BegDate)<EXTRACT(YEAR FROM ") + SqlDate(periodStart)
               + QStringLiteral("::timestamp)");
    // Joining by line breaks puts each GO on a line of its own; the last batch needs none after
    // it.
    return sql.join(u'\n');
}

void FillPrzTempTable(TLwQuery& query, const QString& table, const QString& baseCondition, TDateTime periodStart,
                      TDateTime periodEnd)
{
    query.SetSqlText(PrzTempTableSql(table, baseCondition, periodStart, periodEnd));
    RunQueryBatch(&query, false);
}

QString MakeGetValPrzSql(const QString& defExpr, const QString& recExpr, const QString& dateExpr)
{
    // The arguments are SQL expressions inserted as they are, so a date must already be written as
    // SQL.
    return QStringLiteral("ZpGetValPrz(") + defExpr + u',' + recExpr + u',' + dateExpr + u')';
}

int RankPrzDefCode()
{
    // The option is looked up on each call; without the section or the field the code is 0.
    TPrzSection* section = GetPrzSection();
    TFldRec* field = section ? section->FieldByName(QStringLiteral("Rank")) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

QString MakeValPrzStrSql(const QString& recExpr, const QString& dateExpr)
{
    // The rank code is written into the text as a number, so SQL built earlier keeps the old code
    // if the option changes.
    return QStringLiteral("ZpValPrzStr(") + MakeGetValPrzSql(SqlInt(RankPrzDefCode()), recExpr, dateExpr) + u')';
}

// The numbers take the places of the "99" marks from left to right: 5, 3 and 0 give "05л 03м 00д".
QString FormatServiceMask(int years, int months, int days)
{
    QString text = ServicePattern();
    const int values[] = {years, months, days};
    for (int value : values) {
        const int at = int(text.indexOf(QStringLiteral("99")));
        if (at < 0)
            break;
        text.replace(at, 2, QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')));
    }
    return text;
}

QString FormatServiceLength(TDateTime first, TDateTime second)
{
    int years = 0, months = 0, days = 0;
    DateDiffYMD(first, second, years, months, days);
    return FormatServiceMask(years, months, days) + QStringLiteral(" на ") + DateToStrDMY(second);
}

// The digits are read at the places of the marks in the pattern, positions 0, 4 and 8. "05л 03м
// 10д" as of 15.03.2007 gives year 2002, month 0, day 5, which is 05.12.2001.
TDateTime ServiceStartDate(const QString& text, bool allowEmpty, TDateTime asOf)
{
    const QString pattern = ServicePattern();
    int parts[3] = {0, 0, 0};
    bool allEmpty = true;
    int from = 0;
    for (int& part : parts) {
        const int at = int(pattern.indexOf(QStringLiteral("99"), from));
        if (at < 0)
            break;
        from = at + 2;
        const QString digits = text.mid(at, 2).trimmed();
        // A pair left blank counts as 0 and as not typed, whereas "00" counts as typed.
        if (digits.isEmpty() || digits == QStringLiteral("__"))
            continue;
        allEmpty = false;
        bool ok = false;
        // A half-filled pair such as "5_" or "_5" reads as 5.
        part = QString(digits).remove(u'_').toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Неправильное значение выслуги!"));
    }
    // Returns before the check of asOf, so an allowed empty text needs no date. When empty is not
    // allowed, blanks go on as zeros and the result is the day of asOf itself.
    if (allEmpty && allowEmpty)
        return TDateTime(0);
    // 12 months and 31 days are still accepted; the years have no limit beyond their two digits.
    if (parts[1] > 12 || parts[2] >= 32)
        throw Exception(QStringLiteral("Неправильное значение выслуги!"));
    if (asOf.Value() == 0)
        throw Exception(QStringLiteral("Не задана дата выслуги!"));
    int y = 0, m = 0, d = 0;
    asOf.Decode(y, m, d);
    // Months below 1 borrow from the years; the days count from the first
    // of the month.
    return MakeDate(y - parts[0], m - parts[1], d - parts[2]);
}
