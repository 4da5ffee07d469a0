/*
 * Fills a pay certificate's record and code lines from the employee's card, his dated
 * characteristics and a month's results, and turns a stored certificate into named parameters and
 * row sets for a printed form. The fill functions write to the record's fields without posting it;
 * the line fill writes straight to the database. Most functions run on a query object passed in
 * and replace its SQL, so values have to be read before the next call on the same query. The
 * report is built in that manner too: header values are copied out first, then the code lines, the
 * budget form's debts and the extra allowances follow.
 */
#include "payroll/reports/moneycert.h"

#include "libmain/books/budgetref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/dates.h"
#include "libmain/util/numwords.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/simplebooks.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <cmath>

namespace {

// Read and Write address the stored lists by these keys, so changing one would cut off the values
// already saved under it.
const QString kNachDel = QStringLiteral("Отч_НачНет");
const QString kUdAdd = QStringLiteral("Отч_УдДа");
const QString kEdPosob = QStringLiteral("Отч_ЕдРособ");

// The helpers below accept a record that lacks the field: readers answer zero or an empty date,
// writers do nothing. A misspelt field name therefore raises no error.
TFldRec* Field(TTableRec& rec, const char* name)
{
    return rec.FindField(QString::fromLatin1(name));
}

int IntOf(TTableRec& rec, const char* name)
{
    TFldRec* f = Field(rec, name);
    return f ? f->GetAsInteger() : 0;
}

TDateTime DateOf(TTableRec& rec, const char* name)
{
    TFldRec* f = Field(rec, name);
    return f && !f->IsNull() ? f->GetAsDateTime() : TDateTime();
}

void SetInt(TTableRec& rec, const char* name, int value)
{
    if (TFldRec* f = Field(rec, name))
        f->SetAsInteger(value);
}

// An empty date is stored as NULL, so that it reads back as absent and not as the calendar's zero
// day.
void SetDate(TTableRec& rec, const char* name, TDateTime value)
{
    if (TFldRec* f = Field(rec, name)) {
        if (value.IsZero())
            f->SetNull();
        else
            f->SetAsDateTime(value);
    }
}

void SetText(TTableRec& rec, const char* name, const QString& value)
{
    if (TFldRec* f = Field(rec, name))
        f->SetAsString(value);
}

void SetMoney(TTableRec& rec, const char* name, Currency value)
{
    if (TFldRec* f = Field(rec, name))
        f->SetAsCurrency(value);
}

void SetNumber(TTableRec& rec, const char* name, double value)
{
    if (TFldRec* f = Field(rec, name))
        f->SetAsFloat(value);
}

// An empty list gives an empty string, and "IN ()" is a syntax error in PostgreSQL, so callers
// test the list before using this.
QString CodeList(const QList<int>& codes)
{
    QStringList items;
    for (int code : codes)
        items << SqlInt(code);
    return items.join(u',');
}

// Translates a role into the id of the characteristic that the settings section assigns to it. A
// missing field and an exception both end as 0, which ReadRole takes as "not set up", so an
// incomplete setup leaves values blank instead of stopping the fill.
int PrzRole(const char* role)
{
    try {
        const TFldRec* field = GetPrzSection()->FieldByName(QString::fromLatin1(role));
        return field ? field->GetAsInteger() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// The same lookup for accrual codes; 0 makes FillDenAttMonth skip its query.
int NuRole(const char* role)
{
    try {
        const TFldRec* field = GetNUSection()->FieldByName(QString::fromLatin1(role));
        return field ? field->GetAsInteger() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Opens the query on the employee's newest value of the characteristic of
// the role by the date; false (and the query closed) without the role or
// without a date. A value of a characteristic that holds for months only
// counts in its month.
bool ReadRole(TLwQuery& query, const char* role, int empCode, TDateTime date, const QString& columns,
              const QString& join, const QString& condition)
{
    // The earlier result is closed before the early exits, so that a caller can't go on reading
    // the previous role's row. After true the query stays open on the found row, and its fields
    // must be read before the next call.
    query.Close();
    const int def = PrzRole(role);
    if (def == 0 || date.IsZero())
        return false;
    QStringList sql{QStringLiteral("SELECT ") + columns, QStringLiteral("FROM ZpValPrz Val"),
                    QStringLiteral("LEFT OUTER JOIN ZpDefPrz Def ON Def.ID=Val.DefCode")};
    if (!join.isEmpty())
        sql << join;
    // Bit 1 of Def.Prz chooses the rule. Clear, a value holds from its start date on, and one
    // without a start date counts as very old. Set, the start date must lie in the calendar month
    // of the date, even after the day itself: for 15 March a value starting on 20 March is found
    // with the bit set and ignored with it clear. A value whose definition row is absent follows
    // the first rule.
    sql << QStringLiteral("WHERE Val.DefCode=") + SqlInt(def)
        << QStringLiteral("AND COALESCE(Val.RecCode,0)=") + SqlInt(empCode)
        << QStringLiteral("AND ((COALESCE(Def.Prz,0)&1=0 AND COALESCE(Val.BegDate,DATE '1900-01-01')<=") + SqlDate(date)
               + QStringLiteral(")")
        << QStringLiteral("OR (COALESCE(Def.Prz,0)&1<>0 AND Val.BegDate>=") + SqlDate(FirstDayOfMonth(date))
               + QStringLiteral(" AND Val.BegDate<=") + SqlDate(LastDayOfMonth(date)) + QStringLiteral("))");
    if (!condition.isEmpty())
        sql << QStringLiteral("AND ") + condition;
    // Values without a start date come last, so a dated one is preferred. Of two values starting
    // on the same day the one with the higher ID wins.
    sql << QStringLiteral("ORDER BY Val.BegDate DESC NULLS LAST, Val.ID DESC") << QStringLiteral("LIMIT 1");
    query.SetSql(sql);
    RunQuery(&query, true);
    return !query.Eof();
}

// A left join, so that a value entered without an order is still found, with an empty order number
// and date.
QString OrderJoin()
{
    return SqlLeftJoin(QStringLiteral("ZpDocs Doc"), QStringLiteral("Doc.ID=Val.OrdCode"));
}

// The join of a numbered book under the alias on the column and its name
// column as alias+"Name"; without the book the name is empty.
void JoinBook(int number, const QString& alias, const QString& column, QStringList& joins, QStringList& names)
{
    // Exactly one entry is added to the names in either case, while the joins grow only when the
    // book exists. BuildDenAttReport relies on this when it replaces the first name by its index.
    const TCustomRef* book = RefByNumber(number);
    if (!book) {
        names << QStringLiteral("CAST(NULL AS varchar) ") + alias + QStringLiteral("Name");
        return;
    }
    QString join, name;
    book->GetJoinSql(alias, column, join);
    book->GetNameColumn(alias, name);
    joins << join;
    names << name + u' ' + alias + QStringLiteral("Name");
}

// NULL counts as zero. A value already held as Currency is returned as it is, without a detour
// through double that could disturb its last digits.
Currency MoneyOf(const QVariant& v)
{
    if (VarIsEmptyOrNull(v))
        return Currency();
    if (VarHolds<Currency>(v))
        return v.value<Currency>();
    return Currency::FromDoubleRounded(VarToNumber(v));
}

QString DocDate(TDateTime d)
{
    return d.IsZero() ? QString() : DateToDocStr(d);
}

QString ShortDate(TDateTime d)
{
    return d.IsZero() ? QString() : DateToStrDMY(d);
}

// Copies the whole result, with the cells in the order of the field names, so the query can be
// reused at once. It leaves the query past the last row; whoever still needs the current row must
// call First again.
TDenAttSource SourceOf(TLwQuery& query, const QString& alias, const QString& range)
{
    TDenAttSource source{alias, range, {}, {}};
    for (int c = 0; c < query.FieldCount(); ++c)
        source.Fields << query.FieldName(c);
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList row;
        for (int c = 0; c < query.FieldCount(); ++c)
            row << query.FieldByName(source.Fields[c]).Value();
        source.Rows << row;
    }
    return source;
}

} // namespace

TDenAttSettings TDenAttSettings::Read()
{
    TSqlTStrings& list = GetZpRepSection()->GetDenAttSettings();
    return {list.GetValue(kNachDel), list.GetValue(kUdAdd), list.GetValue(kEdPosob)};
}

void TDenAttSettings::Write() const
{
    // All three values are put into the list before the single Save.
    TSqlTStrings& list = GetZpRepSection()->GetDenAttSettings();
    list.SetValue(kNachDel, NachDel.trimmed());
    list.SetValue(kUdAdd, UdAdd.trimmed());
    list.SetValue(kEdPosob, EdPosob.trimmed());
    list.Save();
}

// Blanks around a code are allowed, and parts that aren't whole numbers are dropped without a
// message: "12, x,,7" gives 12 and 7. Only integers can thus reach the SQL text built from the
// result.
QList<int> DenAttCodes(const QString& list)
{
    QList<int> codes;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok)
            codes << code;
    }
    return codes;
}

// Found is set only when a row was read; otherwise the record comes back with its initial values.
// The query is left open on the employee's row, to be replaced by the caller's next statement.
TDenAttEmployee ReadDenAttEmployee(TLwQuery& query, int empCode)
{
    TDenAttEmployee e;
    query.SetSql({QStringLiteral("SELECT PostCode, Podr, Bud, BirthDay, EndDate, PersNum, Fio FROM ZpEmp WHERE KeyEmp=")
                  + SqlInt(empCode)});
    RunQuery(&query, true);
    if (query.Eof())
        return e;
    e.Found = true;
    e.PostCode = query.FieldByName(QStringLiteral("PostCode")).AsInteger();
    e.Podr = query.FieldByName(QStringLiteral("Podr")).AsInteger();
    e.Bud = query.FieldByName(QStringLiteral("Bud")).AsInteger();
    e.BirthDay = query.FieldByName(QStringLiteral("BirthDay")).AsDateTime();
    e.EndDate = query.FieldByName(QStringLiteral("EndDate")).AsDateTime();
    e.PersNum = query.FieldByName(QStringLiteral("PersNum")).AsString();
    e.Fio = query.FieldByName(QStringLiteral("Fio")).AsString();
    return e;
}

// For a dismissed employee the values are taken as of the day before the dismissal date, whatever
// the certificate's own date: with an end date of 15 March they are those of 14 March. For others
// this is the registration date, which may be empty, and callers have to allow for that.
TDateTime DenAttValuesDate(const TDenAttEmployee& employee, TDateTime regDate)
{
    if (!employee.EndDate.IsZero())
        return employee.EndDate - 1;
    return regDate;
}

// Unlike the date for the characteristics, this one keeps the dismissal date itself. An employee
// still in service is covered to the end of the calculation month.
TDateTime DenAttOkDate(const TDenAttEmployee& employee, TDateTime calcMY)
{
    return employee.EndDate.IsZero() ? LastDayOfMonth(calcMY) : employee.EndDate;
}

Currency DenAttRankSum(TLwQuery& query, int rankCode, TDateTime date)
{
    if (rankCode == 0)
        return Currency();
    // The settings name the pay table by its code, and the amount comes from the band that
    // encloses the rank's user code, both ends included: a band from 10 to 19 serves user code 12.
    // No rank, no configured table or no matching band gives zero.
    const QString table = GetZpRepSection()->GetRankTableSettings().GetValue(QStringLiteral("ДоплЗаЗван")).trimmed();
    if (table.isEmpty())
        return Currency();
    QString rankJoin;
    if (const TCustomRef* ranks = RefByNumber(kRankRefNumber)) {
        // The rank code is passed where a column is expected, so the join compares the book's key
        // with a constant.
        ranks->GetJoinSql(QStringLiteral("Rank"), SqlInt(rankCode), rankJoin);
        // Only the rank itself: the band is looked up by its user code.
        rankJoin.replace(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("JOIN"));
    } else {
        rankJoin = QStringLiteral("JOIN RefWithC Rank ON Rank.Code=") + SqlInt(rankCode);
    }
    QStringList sql{QStringLiteral("SELECT Lst.FixSum"),
                    QStringLiteral("FROM ZPLTab Lst"),
                    QStringLiteral("JOIN ZPHTab Hdr ON Lst.HdrCode=Hdr.ID"),
                    rankJoin,
                    QStringLiteral("WHERE Hdr.Shifr=:Shifr"),
                    QStringLiteral("AND Rank.UsrCode>=Lst.MinSum"),
                    QStringLiteral("AND Rank.UsrCode<=Lst.MaxSum")};
    // A table without a start date is always eligible but sorts last, so it serves only when no
    // dated one qualifies. With an empty date there is no upper limit and the newest table is
    // taken.
    if (!date.IsZero())
        sql << QStringLiteral("AND (Hdr.InpDate IS NULL OR Hdr.InpDate<=") + SqlDate(date) + QStringLiteral(")");
    sql << QStringLiteral("ORDER BY Hdr.InpDate DESC NULLS LAST") << QStringLiteral("LIMIT 1");
    query.SetSql(sql);
    query.SetParam(QStringLiteral("Shifr"), table);
    RunQuery(&query, true);
    const Currency sum = query.Eof() ? Currency() : query.FieldByName(QStringLiteral("FixSum")).AsCurrency();
    query.Close();
    // The query belongs to the caller, who goes on with other SQL, so the parameter of this
    // statement is removed from it.
    query.Parameters().clear();
    return sum;
}

Currency DenAttFeeSum(TLwQuery& query, int hdrId)
{
    // Only codes of the accrual type are summed; a line whose code has no ZpNu row gets type 0 and
    // is left out. The aggregate returns one row even for a certificate without lines.
    query.SetSql({QStringLiteral("SELECT SUM(Lst.AllSum) AS S"), QStringLiteral("FROM ZpDenAttLst Lst"),
                  QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code=Lst.NuCode"),
                  QStringLiteral("WHERE Lst.HdrCode=") + SqlInt(hdrId), QStringLiteral("AND COALESCE(NU.NuType,0)=1")});
    RunQuery(&query, true);
    return query.FieldByName(QStringLiteral("S")).AsCurrency();
}

bool DenAttHasRankOrg(TLwQuery& query)
{
    // BuildDenAttReport asks this first, because naming a column the table doesn't have would fail
    // its whole SELECT. Only schemas on the search path are looked at, so a table of the same name
    // elsewhere in the database isn't mistaken for this one.
    query.SetSql({QStringLiteral("SELECT 1 FROM information_schema.COLUMNS"),
                  QStringLiteral("WHERE lower(COLUMN_NAME)='rankorg' AND lower(TABLE_NAME)='zpdenatthdr'"),
                  QStringLiteral("AND table_schema = ANY (current_schemas(false))")});
    RunQuery(&query, true);
    return !query.Eof();
}

// The order of steps matters: the rank's code must be in the record before the rank salary is
// computed from it. A characteristic that isn't found has its fields blanked, so filling again
// after a change of employee leaves nothing of the previous one behind. For the allowance
// percentages the role's name is at the same time the record's field name.
TDenAttFill FillDenAttFromEmployee(TTableRec& rec)
{
    TLwQuery query(rec.DatabaseName());
    const int emp = IntOf(rec, "EmpCode");
    const TDenAttEmployee e = ReadDenAttEmployee(query, emp);
    // 1. The employee's row.
    SetInt(rec, "PostCode", e.PostCode);
    SetInt(rec, "Podr", e.Podr);
    SetInt(rec, "Bud", e.Bud);
    SetDate(rec, "BirthDay", e.BirthDay);
    SetText(rec, "PersNum", e.PersNum);
    const TDateTime regDate = DateOf(rec, "RegDate");
    const TDateTime date = DenAttValuesDate(e, regDate);
    if (date.IsZero()) {
        // Without any date every characteristic would read as absent and
        // blank what the clerk may have typed: the month's fields only.
        FillDenAttMonth(rec);
        // The rank salary is worked out here from the rank code already in the record, since the
        // characteristics aren't read on this path.
        FillDenAttRankSum(rec);
        return TDenAttFill::NoValuesDate;
    }
    // 2. Rank and the order that conferred it.
    if (ReadRole(query, "Rank", emp, date, QStringLiteral("Val.IntVal,Val.BegDate,Doc.RegNum,Doc.RegDate"), OrderJoin(),
                 QString())) {
        SetInt(rec, "RankCode", query.FieldByName(QStringLiteral("IntVal")).AsInteger());
        SetText(rec, "RankNum", query.FieldByName(QStringLiteral("RegNum")).AsString());
        SetDate(rec, "RankDate", query.FieldByName(QStringLiteral("RegDate")).AsDateTime());
    } else {
        // Number and date belong to the order that conferred the rank, so they are cleared
        // together with it.
        SetInt(rec, "RankCode", 0);
        SetText(rec, "RankNum", QString());
        SetDate(rec, "RankDate", TDateTime());
    }
    // 3. Post salary.
    SetMoney(rec, "PostSum",
             ReadRole(query, "OKL", emp, date, QStringLiteral("Val.NumVal"), QString(), QString())
                 ? Currency::FromDoubleRounded(query.FieldByName(QStringLiteral("NumVal")).AsFloat())
                 : Currency());
    // 4. Allowance percentages.
    for (const char* role : {"NadbZaSlozhPrc", "NadbJurPrc", "NadbZaGosTainuPrc", "DoplZaClassPrc"})
        SetNumber(rec, role,
                  ReadRole(query, role, emp, date, QStringLiteral("Val.NumVal"), QString(), QString())
                      ? query.FieldByName(QStringLiteral("NumVal")).AsFloat()
                      : 0.0);
    // 5, 6 and 8: the month's fields and the rank salary.
    FillDenAttMonth(rec);
    // Runs after the rank step because it takes RankCode from the record. Both fill functions open
    // queries of their own and leave the one used here alone.
    FillDenAttRankSum(rec);
    // 7. Length of service, counted to 1 January of the certificate's year
    // (of the dismissal year for one dismissed before it) unless the value
    // fixes its own date.
    if (ReadRole(query, "YMD", emp, date, QStringLiteral("Val.BegDate,Val.DateVal,Val.YMDDate,Doc.RegNum,Doc.RegDate"),
                 OrderJoin(), QStringLiteral("Val.DateVal IS NOT NULL"))) {
        // A count date stored with the value is used as it stands; the rule below applies only
        // when there is none.
        TDateTime onDate = query.FieldByName(QStringLiteral("YMDDate")).AsDateTime();
        if (onDate.IsZero()) {
            // With an empty registration date the date used comes from the dismissal, since
            // otherwise the function would have returned above. Example: for a certificate of 10
            // February the count runs to 1 January of that year. If the employee left on 20
            // December before it, the count goes to 1 January of the year he left; if he left on 5
            // January, the first date stands.
            onDate = FirstDayOfYear(regDate.IsZero() ? date : regDate);
            if (!e.EndDate.IsZero() && e.EndDate < onDate)
                onDate = FirstDayOfYear(e.EndDate);
        }
        SetDate(rec, "AgeOnDate", onDate);
        SetText(rec, "AgeNum", query.FieldByName(QStringLiteral("RegNum")).AsString());
        SetDate(rec, "AgeDate", query.FieldByName(QStringLiteral("RegDate")).AsDateTime());
        const TDateTime from = query.FieldByName(QStringLiteral("DateVal")).AsDateTime();
        int years = 0, months = 0, days = 0;
        // An empty starting date leaves years, months and days at zero.
        if (!from.IsZero())
            DateDiffYMD(from, onDate, years, months, days);
        SetInt(rec, "AgeYear", years);
        SetInt(rec, "AgeMonth", months);
        SetInt(rec, "AgeDay", days);
    } else {
        SetDate(rec, "AgeOnDate", TDateTime());
        SetText(rec, "AgeNum", QString());
        SetDate(rec, "AgeDate", TDateTime());
        SetInt(rec, "AgeYear", 0);
        SetInt(rec, "AgeMonth", 0);
        SetInt(rec, "AgeDay", 0);
    }
    query.Close();
    return TDenAttFill::Filled;
}

void FillDenAttMonth(TTableRec& rec)
{
    // Works on its own query, so a caller may have another one open on the same record's database.
    TLwQuery query(rec.DatabaseName());
    const int emp = IntOf(rec, "EmpCode");
    const TDateTime month = DateOf(rec, "CalcMY");
    const TDenAttEmployee e = ReadDenAttEmployee(query, emp);
    double agePrc = 0;
    // Without an assigned accrual code or without a month the percentage is written as 0.
    // Otherwise it is the largest result of that code in the month, not the sum, so several
    // results of one code aren't added up. Results are looked up by the first day of the month.
    if (const int code = NuRole("AgePrc"); code != 0 && !month.IsZero()) {
        query.SetSql({QStringLiteral("SELECT MAX(Res.Rez) AS Rez"), QStringLiteral("FROM ZpRez Res"),
                      QStringLiteral("WHERE Res.EmpCode=") + SqlInt(emp),
                      QStringLiteral("AND Res.NuCode=") + SqlInt(code),
                      QStringLiteral("AND Res.RepMY=") + SqlDate(FirstDayOfMonth(month))});
        RunQuery(&query, true);
        agePrc = query.FieldByName(QStringLiteral("Rez")).AsFloat();
    }
    SetNumber(rec, "AgePrc", agePrc);
    SetDate(rec, "OkDate", DenAttOkDate(e, month));
}

void FillDenAttRankSum(TTableRec& rec)
{
    TLwQuery query(rec.DatabaseName());
    // The employee is read again so that the date follows from his dismissal and the calculation
    // month, as in FillDenAttMonth, and not from whatever the record's OkDate field holds at the
    // moment.
    const TDenAttEmployee e = ReadDenAttEmployee(query, IntOf(rec, "EmpCode"));
    SetMoney(rec, "RankSum", DenAttRankSum(query, IntOf(rec, "RankCode"), DenAttOkDate(e, DateOf(rec, "CalcMY"))));
}

bool FillDenAttLinesFromResults(TLwQuery& query, int hdrId, int empCode, TDateTime month, bool keep,
                                const TDenAttSettings& settings, Currency& edPosob)
{
    // New lines are collected in a temporary table and only then replace the stored ones. The
    // certificate's lines thus stay untouched until all the sums are known, and a code that comes
    // from several sources ends as one line.
    const QString emp = SqlInt(empCode);
    const QString my = SqlDate(FirstDayOfMonth(month));
    const QList<int> nachDel = DenAttCodes(settings.NachDel);
    const QList<int> udAdd = DenAttCodes(settings.UdAdd);
    const QList<int> edCodes = DenAttCodes(settings.EdPosob);
    PgConnection& connection = query.Database()->Connection();
    // A table of this name may be left in the session, and CREATE would then fail.
    RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS DenAttFill")});
    RunQueryLines(&query, false,
                  {QStringLiteral("CREATE TEMP TABLE DenAttFill(NuCode INT NULL, AllSum numeric(19,4) NULL)")});
    bool edSet = false;
    try {
        // Kept lines have to be copied before the DELETE below. They are merged with the month's
        // results by code: 100 already on the certificate and 1000 from the month become one line
        // of 1100.
        if (keep)
            RunQueryLines(&query, false,
                          {QStringLiteral("INSERT INTO DenAttFill(NuCode,AllSum) SELECT NuCode,SUM(AllSum)"),
                           QStringLiteral("FROM ZpDenAttLst WHERE HdrCode=") + SqlInt(hdrId),
                           QStringLiteral("GROUP BY NuCode")});
        QStringList accruals{QStringLiteral("INSERT INTO DenAttFill(NuCode,AllSum) SELECT Res.NuCode,SUM(Res.Rez)"),
                             QStringLiteral("FROM ZpRez Res JOIN ZpNu NU ON NU.Code=Res.NuCode"),
                             QStringLiteral("WHERE Res.EmpCode=") + emp, QStringLiteral("AND Res.RepMY=") + my,
                             QStringLiteral("AND NU.NuType=1")};
        // The exclusion is added only for a non-empty list; otherwise every accrual of the month
        // is taken.
        if (!nachDel.isEmpty())
            accruals << QStringLiteral("AND (Res.NuCode NOT IN (") + CodeList(nachDel) + QStringLiteral("))");
        accruals << QStringLiteral("GROUP BY Res.NuCode");
        RunQueryLines(&query, false, accruals);
        // These codes are taken by number alone, whatever their type, which is how deductions get
        // onto a certificate that otherwise collects accruals only.
        if (!udAdd.isEmpty())
            RunQueryLines(&query, false,
                          {QStringLiteral("INSERT INTO DenAttFill(NuCode,AllSum) SELECT Res.NuCode,SUM(Res.Rez)"),
                           QStringLiteral("FROM ZpRez Res"), QStringLiteral("WHERE Res.EmpCode=") + emp,
                           QStringLiteral("AND Res.RepMY=") + my,
                           QStringLiteral("AND Res.NuCode IN (") + CodeList(udAdd) + QStringLiteral(")"),
                           QStringLiteral("GROUP BY Res.NuCode")});
        {
            // The DELETE and the INSERT are committed together, so the certificate isn't left
            // without lines between the two.
            PgTransaction transaction(connection);
            RunQueryLines(&query, false, {QStringLiteral("DELETE FROM ZpDenAttLst WHERE HdrCode=") + SqlInt(hdrId)});
            // Codes whose parts cancel out, such as 500 and -500, get no line, and neither do
            // codes with only NULL amounts.
            RunQueryLines(&query, false,
                          {QStringLiteral("INSERT INTO ZpDenAttLst(HdrCode,NuCode,AllSum) SELECT ") + SqlInt(hdrId)
                               + QStringLiteral(",NuCode,SUM(AllSum)"),
                           QStringLiteral("FROM DenAttFill GROUP BY NuCode HAVING SUM(AllSum)<>0")});
            transaction.Commit();
        }
        // The out parameter is written only when codes are configured, and the result says whether
        // it was. On false the caller's value is unchanged and must not be taken for a computed
        // zero.
        if (!edCodes.isEmpty()) {
            query.SetSql({QStringLiteral("SELECT SUM(Res.Rez) AS Rez"), QStringLiteral("FROM ZpRez Res"),
                          QStringLiteral("WHERE Res.EmpCode=") + emp, QStringLiteral("AND Res.RepMY=") + my,
                          QStringLiteral("AND Res.NuCode IN (") + CodeList(edCodes) + QStringLiteral(")")});
            RunQuery(&query, true);
            edPosob = query.FieldByName(QStringLiteral("Rez")).AsCurrency();
            query.Close();
            edSet = true;
        }
    } catch (...) {
        // The temporary table would otherwise stay in the session after a failure. The original
        // exception is then passed on.
        RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS DenAttFill")});
        throw;
    }
    RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS DenAttFill")});
    return edSet;
}

// The parts are cut by position: in "Aaa Bbb Ccc" the first blank is at 3, so the left five
// characters give "Aaa B" and a full stop, and the letter after the next blank makes it "Aaa
// B.C.". Two words give "Aaa B.", and a single word is returned unchanged.
QString DenAttShortName(const QString& fullName)
{
    const QString name = fullName.trimmed();
    const int p = int(name.indexOf(u' '));
    if (p < 0)
        return name;
    // Surname, the blank and the first initial.
    QString result = name.left(p + 2) + u'.';
    const QString rest = name.mid(p + 2);
    const int q = int(rest.indexOf(u' '));
    if (q >= 0 && q + 1 < rest.size())
        result = result.trimmed() + rest.at(q + 1) + u'.';
    return result;
}

// Year 0 means that no leave year was entered, and the sentence is left out altogether. Otherwise
// only the negation differs between the two answers.
QString DenAttPrivUsedText(int otpYear, bool privUsed)
{
    if (otpYear == 0)
        return QString();
    return QStringLiteral("Льготу на проезд на членов семьи в ") + QString::number(otpYear) + QStringLiteral(" году ")
           + (privUsed ? QString() : QStringLiteral("не ")) + QStringLiteral("использовал");
}

// Names are compared without regard to case and the first match wins. An unknown name gives an
// invalid QVariant, which differs from a parameter that is present with empty text.
QVariant TDenAttReport::Param(const QString& name) const
{
    for (const auto& [key, value] : Params)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QVariant();
}

// The pointer leads into the report's own list, so it holds only while that list isn't changed or
// rebuilt. An unknown alias gives null.
const TDenAttSource* TDenAttReport::Source(const QString& alias) const
{
    for (const TDenAttSource& s : Sources)
        if (s.Alias.compare(alias, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool BuildDenAttReport(TLwQuery& query, int id, bool budget, TDenAttReport& report)
{
    // The report is emptied first, so a reused object keeps nothing of the certificate before, and
    // after false it is empty.
    report = TDenAttReport();
    // Asked before the main SELECT, since it runs on the same query.
    const bool rankOrg = DenAttHasRankOrg(query);
    const QString key = SqlInt(id);
    QStringList joins, names;
    // The employee has to be joined first: the fallback below replaces the first name in the list.
    JoinBook(kSimpleEmpRefNumber, QStringLiteral("Emp"), QStringLiteral("Hdr.EmpCode"), joins, names);
    JoinBook(kRankRefNumber, QStringLiteral("Rank"), QStringLiteral("Hdr.RankCode"), joins, names);
    JoinBook(kRankTypeRefNumber, QStringLiteral("RType"), QStringLiteral("Hdr.RankType"), joins, names);
    JoinBook(kIncPostRefNumber, QStringLiteral("Post"), QStringLiteral("Hdr.PostCode"), joins, names);
    JoinBook(kBudgetRefNumber, QStringLiteral("Bud"), QStringLiteral("Hdr.Bud"), joins, names);
    // The simple employee list names its column by the person's name.
    if (!RefByNumber(kSimpleEmpRefNumber)) {
        // Without the employee book JoinBook has put a NULL name in the first place and added no
        // join. The table is joined directly instead, so the certificate still carries the name.
        joins << QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Hdr.EmpCode");
        names[0] = QStringLiteral("Emp.Fio EmpName");
    }
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("Hdr.RegNum,Hdr.RegDate,Hdr.CalcMY,")};
    if (budget)
        sql << QStringLiteral("Hdr.Reserv,");
    sql << QStringLiteral("Hdr.RankDate,Hdr.RankNum,Hdr.BirthDay,Hdr.PersNum,Hdr.PostSum,Hdr.RankSum,")
        << QStringLiteral("Hdr.AgePrc,Hdr.AgeOnDate,Hdr.AgeNum,Hdr.AgeDate,")
        << QStringLiteral("Hdr.AgeYear,Hdr.AgeMonth,Hdr.AgeDay,");
    if (budget)
        sql << QStringLiteral("Hdr.Vilka,Hdr.EdPosob,");
    sql << names.join(u',') + u',' << QStringLiteral("Hdr.Podr,");
    if (rankOrg)
        sql << QStringLiteral("Hdr.RankOrg,");
    sql << QStringLiteral("Hdr.FeeSum,Hdr.OtpYear,Hdr.PrivUsed,Hdr.OkDate,Hdr.Comm,Hdr.Reason,")
        << QStringLiteral("Hdr.NadbZaSlozhPrc,Hdr.NadbJurPrc,")
        << QStringLiteral("Hdr.NadbZaGosTainuPrc,Hdr.DoplZaClassPrc") << QStringLiteral("FROM ZpDenAttHdr Hdr") << joins
        << QStringLiteral("WHERE Hdr.ID=") + key;
    query.SetSql(sql);
    RunQuery(&query, true);
    if (query.Eof())
        return false;
    TDenAttSource title = SourceOf(query, QStringLiteral("QTitle"), QString());
    // Copying the title source has run the query to its end, and the readers below need the
    // current row again.
    query.First();
    const auto text = [&query](const char* f) { return query.FieldByName(QString::fromLatin1(f)).AsString(); };
    const auto date = [&query](const char* f) { return query.FieldByName(QString::fromLatin1(f)).AsDateTime(); };
    const auto number = [&query](const char* f) { return query.FieldByName(QString::fromLatin1(f)).AsFloat(); };
    auto& p = report.Params;
    p << qMakePair(QStringLiteral("RegDate"), QVariant(DocDate(date("RegDate"))));
    if (budget)
        p << qMakePair(QStringLiteral("Reserv"), QVariant(DocDate(date("Reserv"))));
    // Rank and rank type are trimmed before and after they are put together, so a missing half
    // leaves no stray blank next to the separator.
    QString empName = text("EmpName").trimmed();
    AppendSep(empName, QStringLiteral(", "),
              (text("RankName").trimmed() + u' ' + text("RTypeName").trimmed()).trimmed());
    p << qMakePair(QStringLiteral("EmpName"), QVariant(empName));
    // The signature is shortened from the column's own text, not from empName, which by now may
    // carry the rank.
    p << qMakePair(QStringLiteral("EmpPodp"), QVariant(DenAttShortName(text("EmpName"))));
    const int podr = query.FieldByName(QStringLiteral("Podr")).AsInteger();
    p << qMakePair(QStringLiteral("BudName"), QVariant(text("BudName").trimmed()));
    QString rankNum = text("RankNum").trimmed();
    AppendSep(rankNum, QStringLiteral(" от "), ShortDate(date("RankDate")));
    p << qMakePair(QStringLiteral("RankNum"), QVariant(rankNum));
    // On a database without the column the parameter still exists and holds one blank, so the form
    // finds it either way.
    p << qMakePair(QStringLiteral("RankOrg"), QVariant(rankOrg ? text("RankOrg") : QStringLiteral(" ")));
    // The ordinary form gets the length of service as ready sentences, with each part of the order
    // added only when it is filled in. The budget form has a place for each value and gets them
    // separately.
    if (!budget) {
        QString age = QStringLiteral("Выслуга лет");
        if (!date("AgeOnDate").IsZero())
            age += QStringLiteral(" по состоянию на ") + DateToDocStr(date("AgeOnDate"));
        if (!text("AgeNum").trimmed().isEmpty())
            age += QStringLiteral(" приказом ") + text("AgeNum").trimmed();
        if (!date("AgeDate").IsZero())
            age += QStringLiteral(" от ") + ShortDate(date("AgeDate"));
        p << qMakePair(QStringLiteral("Age"), QVariant(age));
        p << qMakePair(QStringLiteral("Days"),
                       QVariant(QStringLiteral("определена ") + QString::number(int(number("AgeYear")))
                                + QStringLiteral(" лет, ") + QString::number(int(number("AgeMonth")))
                                + QStringLiteral(" месяцев, ") + QString::number(int(number("AgeDay")))
                                + QStringLiteral(" дней.")));
    } else {
        p << qMakePair(QStringLiteral("AgeOnDate"), QVariant(DocDate(date("AgeOnDate"))));
        p << qMakePair(QStringLiteral("Prikaz"), QVariant(text("AgeNum")));
        p << qMakePair(QStringLiteral("AgeDate"), QVariant(ShortDate(date("AgeDate"))));
    }
    p << qMakePair(
        QStringLiteral("OkDate"),
        QVariant(date("OkDate").IsZero() ? QString() : QStringLiteral("по ") + DateToDocStr(date("OkDate"))));
    p << qMakePair(QStringLiteral("PrivUsed"),
                   QVariant(DenAttPrivUsedText(query.FieldByName(QStringLiteral("OtpYear")).AsInteger(),
                                               query.FieldByName(QStringLiteral("PrivUsed")).AsBoolean())));
    const TZpMainSettings& org = ZpMainSettings();
    p << qMakePair(QStringLiteral("FirmName"), QVariant(org.Value(QStringLiteral("Название организации")).trimmed()));
    if (!budget) {
        p << qMakePair(QStringLiteral("PodpBuh"), QVariant(org.Value(QStringLiteral("Главный бухгалтер")).trimmed()));
        p << qMakePair(QStringLiteral("PodpRuk"), QVariant(org.Value(QStringLiteral("Руководитель")).trimmed()));
    }
    // The percentages are copied now because the query is closed next and reused, while their rows
    // are built only at the very end.
    const double percents[4] = {number("NadbZaSlozhPrc"), number("NadbJurPrc"), number("NadbZaGosTainuPrc"),
                                number("DoplZaClassPrc")};
    query.Close();
    p << qMakePair(QStringLiteral("SbdName"), QVariant(podr ? GetSbdFullName(podr) : QString()));
    report.Sources << title;

    // The code lines, accruals and the rest apart.
    QString nuJoin = QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code=Lst.NuCode");
    // Codes of the accrual type go to QNach and everything else to QUd, including lines whose code
    // has no ZpNu row, since the missing type is read as 0. Each line therefore appears in exactly
    // one of the two.
    for (const bool accruals : {true, false}) {
        query.SetSql(
            {QStringLiteral("SELECT NU.Name AS NUName, Lst.AllSum"), QStringLiteral("FROM ZpDenAttLst Lst"), nuJoin,
             QStringLiteral("WHERE Lst.HdrCode=") + key,
             accruals ? QStringLiteral("AND COALESCE(NU.NuType,0)=1") : QStringLiteral("AND COALESCE(NU.NuType,0)<>1"),
             QStringLiteral("ORDER BY Lst.NuCode, Lst.ID")});
        RunQuery(&query, true);
        const QString alias = accruals ? QStringLiteral("QNach") : QStringLiteral("QUd");
        report.Sources << SourceOf(query, alias, alias);
        query.Close();
    }

    if (budget) {
        for (const int kind : {2, 1}) {
            const QString alias = kind == 2 ? QStringLiteral("QAlim") : QStringLiteral("QDolg");
            // Long texts are split over two columns: characters 1 to 60 of the name and the next
            // 40, then 1 to 100 of the comment and the next 150. Anything beyond is not selected.
            query.SetSql({QStringLiteral("SELECT DocNum,DocDate,DocSum,Prc,SUBSTRING(Name,1,60) AS Name,"
                                         "SUBSTRING(Name,61,40) AS Name1,"),
                          QStringLiteral("Mes,God,SUBSTRING(Comm,1,100) AS Comm,SUBSTRING(Comm,101,150) AS Comm1"),
                          QStringLiteral("FROM ZpDenAttDolg"), QStringLiteral("WHERE HdrCode=") + key,
                          QStringLiteral("AND Kind=") + SqlInt(kind), QStringLiteral("ORDER BY ID")});
            RunQuery(&query, true);
            TDenAttSource source = SourceOf(query, alias, alias);
            query.Close();
            if (source.Rows.isEmpty()) {
                // One blank row keeps the form's lines.
                QVariantList blank;
                // Numbers and dates empty, texts blank.
                for (const QString& field : source.Fields)
                    blank << (field.startsWith(QLatin1String("Doc"), Qt::CaseInsensitive)
                                      || QStringList{QStringLiteral("Prc"), QStringLiteral("Mes"),
                                                     QStringLiteral("God")}
                                             .contains(field, Qt::CaseInsensitive)
                                  ? QVariant()
                                  : QVariant(QString()));
                source.Rows << blank;
            }
            if (kind == 2) {
                // The alimony sum is printed in words.
                int sum = 0;
                // The column is searched without regard to case because the server returns
                // unquoted names in lower case. The SELECT above must keep DocSum: without it the
                // index would point past the end of each row.
                while (sum < source.Fields.size()
                       && source.Fields[sum].compare(QLatin1String("DocSum"), Qt::CaseInsensitive) != 0)
                    ++sum;
                for (QVariantList& row : source.Rows) {
                    // The number in the cell is replaced by text. On the blank row the empty value
                    // counts as zero, so the words are those for a zero sum.
                    row[sum] = SumInWords(MoneyOf(row[sum]));
                }
            }
            report.Sources << source;
        }
    }

    // Further allowances, numbered after the template's three fixed ones.
    static const char16_t* captions[4] = {u"Процент надбавки за сложность", u"Процент надбавки юристам",
                                          u"Процент надбавки за гостайну", u"Доплата за классность"};
    TDenAttSource dop{QStringLiteral("QDop"),
                      QStringLiteral("QDop"),
                      {QStringLiteral("NN"), QStringLiteral("Caption"), QStringLiteral("Prc")},
                      {}};
    // The number advances only for a percentage that is printed, so the numbering has no gaps: 0,
    // 10, 0 and 5 give row 4 with 10 and row 5 with 5.
    int n = 4;
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(percents[i]) < 1e-10)
            continue;
        // Captions and percentages are matched by index, so both arrays must keep the same order.
        // The value is rounded to three decimals: 12.34567 becomes 12.346.
        dop.Rows << QVariantList{QString::number(n) + u'.', QString::fromUtf16(captions[i]),
                                 std::round(percents[i] * 1000.0) / 1000.0};
        ++n;
    }
    // Added even without rows, so the form finds the source by its alias in any case.
    report.Sources << dop;
    return true;
}
