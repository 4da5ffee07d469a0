/*
 * Gathers the data of one employee's yearly certificate: header values, orders with the values
 * they set, vacations, transfers and a grid of month sums. CardCertGather runs the queries in turn
 * and ends with CardCertMonthCells, which lets HalfSums and YearRows fill the grid. Single values
 * go into one shared map, where grid cells are keyed "z<column>_<row>"; the writers use different
 * rows or columns, so none overwrites another. The result codes, calculation and grade table it
 * looks for come from settings stored per database, with built-in defaults.
 */
#include "payroll/reports/cardcert.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/variant.h"

#include <QHash>

namespace {

// Both the loading and the saving of the codes use this section name; changing it would cut off
// the values already stored.
const QString kSection = QStringLiteral("Карточка-справка");

// Begins with AND, so it must follow another condition. CalcMY carries no alias here; the query in
// YearRows that joins ZpCalcs writes the condition out with Rez. instead.
QString YearCond(int year)
{
    return QStringLiteral(" AND EXTRACT(YEAR FROM CalcMY)=") + SqlInt(year);
}

// The rows of an open query as a data source.
TCardCertRows Rows(TLwQuery& query)
{
    // Expects a query that is already open and leaves it closed, so the caller can run the next
    // text on it. Cells stand in the order of Fields; a NULL becomes an invalid QVariant and a
    // date becomes text, while other values keep their type.
    TCardCertRows rows;
    for (int i = 0; i < query.FieldCount(); ++i)
        rows.Fields << query.Field(i).FieldName();
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList row;
        for (int i = 0; i < query.FieldCount(); ++i) {
            const TLwField field = query.Field(i);
            if (field.IsNull())
                row << QVariant();
            else if (VarIsDate(field.Value()))
                row << QVariant(DateToStrDMY(field.AsDateTime()));
            else
                row << field.Value();
        }
        rows.Rows << row;
    }
    query.Close();
    return rows;
}

// Month sums by code of one half year: each row adds to its month's total
// and, for a named code, fills that code's cell.
void HalfSums(const QString& databaseName, int empCode, int year, bool second, bool accruals,
              QMap<QString, QVariant>& params)
{
    const QString half = second ? QStringLiteral(" AND EXTRACT(MONTH FROM CalcMY)>=7")
                                : QStringLiteral(" AND EXTRACT(MONTH FROM CalcMY)<7");
    // The test on NU.NuType also drops results whose code has no row in ZpNu, despite the outer
    // join: there the type is NULL and the condition fails.
    const QString types = accruals ? QStringLiteral(" AND NU.NuType=1") : QStringLiteral(" AND NU.NuType IN (2,3)");
    const int named = accruals ? 11 : 7;
    // The second half is the same block moved 24 columns to the right: accrual totals stand in
    // column 2 or 26, and the first accrual code in column 4 or 28.
    const int shift = second ? 24 : 0;
    const int totalColumn = (accruals ? 2 : 15) + shift;
    const int firstCodeColumn = (accruals ? 4 : 17) + shift;
    // Names are told apart by prefix and not by the shifted column. The first accrual code is
    // named under n4 in the first half and under n24 in the second, although its sums there stand
    // in column 28.
    const QString prefix = QString::fromLatin1(accruals ? "n" : "u") + (second ? QStringLiteral("2") : QString());
    const int firstName = accruals ? 4 : 17;

    TLwQuery query(databaseName);
    // Codes are chosen for each half on its own, so the same k may stand for different codes in
    // the two halves.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT DISTINCT Rez.NuCode, NU.Name FROM ZpRez Rez"),
                   QStringLiteral("LEFT OUTER JOIN ZpNu NU ON Rez.NuCode=NU.Code"),
                   QStringLiteral("WHERE Rez.EmpCode=") + SqlInt(empCode) + types + half + YearCond(year),
                   QStringLiteral("ORDER BY Rez.NuCode")});
    QHash<int, int> column; // code → k
    // The lowest codes get the columns. With 13 accrual codes in a half, the first 11 are named
    // and the last two show up only in the month totals.
    for (query.First(); !query.Eof() && column.size() < named; query.Next()) {
        const int k = int(column.size());
        column.insert(query.Field(0).AsInteger(), k);
        params.insert(prefix + QString::number(firstName + k), query.Field(1).AsString().trimmed());
    }
    query.Close();
    // Names left over are set to blank, so the map holds the full set of keys however few codes
    // there are.
    for (int k = int(column.size()); k < named; ++k)
        params.insert(prefix + QString::number(firstName + k), QString());

    // Indexed by the month of the half, 1 to 6; element 0 stays unused.
    double totals[7] = {};
    QMap<std::pair<int, int>, double> cells; // (month of the half, k)
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT EXTRACT(MONTH FROM CalcMY)::int AS mes, Rez.NuCode, SUM(Rez.Rez) AS Rez"),
                   QStringLiteral("FROM ZpRez Rez LEFT OUTER JOIN ZpNu NU ON Rez.NuCode=NU.Code"),
                   QStringLiteral("WHERE Rez.EmpCode=") + SqlInt(empCode) + types + half + YearCond(year),
                   QStringLiteral("GROUP BY EXTRACT(MONTH FROM CalcMY), Rez.NuCode ORDER BY Rez.NuCode")});
    for (query.First(); !query.Eof(); query.Next()) {
        // Folds both halves onto 1 to 6: July gives (7-1)%6+1=1 and December gives 11%6+1=6.
        const int m = (query.Field(0).AsInteger() - 1) % 6 + 1;
        const double sum = query.Field(2).AsFloat();
        // The total is added before the column look-up, so codes without a column still count in
        // it.
        totals[m] += sum;
        const auto it = column.constFind(query.Field(1).AsInteger());
        if (it != column.constEnd())
            cells[{m, *it}] += sum;
    }
    query.Close();
    for (int m = 1; m <= 6; ++m) {
        // A month takes three rows: 3m for accruals, 3m+1 for types 2 and 3, and 3m+2 for
        // YearRows. February uses rows 6, 7 and 8, and August uses the same rows 24 columns
        // further on.
        const int row = accruals ? 3 * m : 3 * m + 1;
        const auto cell = [&](int col) { return QStringLiteral("z%1_%2").arg(col).arg(row); };
        params.insert(cell(totalColumn), CardCertSum(totals[m]));
        // A code without a sum in the month yields 0.0 from the map, so its cell is still written,
        // as nought.
        for (int k = 0; k < named; ++k)
            params.insert(cell(firstCodeColumn + k), CardCertSum(cells.value({m, k})));
    }
}

// The pay-slip totals (roles 0, 1, 4) and the difference of the two codes,
// by month of the whole year, into row 3m + 2 of each half.
void YearRows(const QString& databaseName, int empCode, int year, const TCardCertCodes& codes,
              QMap<QString, QVariant>& params)
{
    // The second index is the calendar month, 1 to 12, with element 0 unused; the split into
    // halves comes only when the cells are written.
    double role[3][13] = {};
    double diff[13] = {};
    TLwQuery query(databaseName);
    // Here RL.NuCode is the role and RL.hCode the result code tied to it, so a code tied to
    // several roles adds to each of them.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT EXTRACT(MONTH FROM CalcMY)::int AS mes, RL.NuCode, SUM(Rez.Rez) AS Rez"),
                   QStringLiteral("FROM ZpRez Rez JOIN zpRlSets RL ON RL.hCode=Rez.NuCode AND RL.Kind=1"),
                   QStringLiteral("WHERE Rez.EmpCode=") + SqlInt(empCode) + YearCond(year),
                   QStringLiteral("GROUP BY EXTRACT(MONTH FROM CalcMY), RL.NuCode ORDER BY RL.NuCode")});
    for (query.First(); !query.Eof(); query.Next()) {
        const int r = query.Field(1).AsInteger();
        // Roles 0, 1 and 4 map to indexes 0, 1 and 2, which end up in columns 2, 15 and 24; rows
        // of other roles are passed over.
        const int index = r == 0 ? 0 : r == 1 ? 1 : r == 4 ? 2 : -1;
        if (index >= 0)
            role[index][query.Field(0).AsInteger()] += query.Field(2).AsFloat();
    }
    query.Close();
    // Only results of calculations with the configured Shifr count here. If such a month has 500
    // under DiffPlus and 120 under DiffMinus, its cell in column 1 shows 380.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT EXTRACT(MONTH FROM Rez.CalcMY)::int AS mes, Rez.NuCode, SUM(Rez.Rez) AS Rez"),
         QStringLiteral("FROM ZpRez Rez JOIN ZpCalcs C ON Rez.ClcID=C.ID"),
         QStringLiteral("WHERE Rez.EmpCode=") + SqlInt(empCode) + QStringLiteral(" AND EXTRACT(YEAR FROM Rez.CalcMY)=")
             + SqlInt(year),
         QStringLiteral("AND Rez.NuCode IN (") + SqlInt(codes.DiffPlus) + u',' + SqlInt(codes.DiffMinus) + u')',
         QStringLiteral("AND C.Shifr=") + SqlQuoteStr(codes.CalcShifr),
         QStringLiteral("GROUP BY EXTRACT(MONTH FROM Rez.CalcMY), Rez.NuCode")});
    for (query.First(); !query.Eof(); query.Next()) {
        const double sum = query.Field(2).AsFloat();
        const int code = query.Field(1).AsInteger();
        // With both codes equal the difference is nought.
        if (code == codes.DiffPlus)
            diff[query.Field(0).AsInteger()] += sum;
        if (code == codes.DiffMinus)
            diff[query.Field(0).AsInteger()] -= sum;
    }
    query.Close();
    // September, for example, gives m=3, a shift of 24 and row 11, so its role 1 total goes to
    // z39_11.
    for (int month = 1; month <= 12; ++month) {
        const int m = (month - 1) % 6 + 1;
        const int shift = month > 6 ? 24 : 0;
        const int row = 3 * m + 2;
        // This lambda adds the shift itself, unlike the one in HalfSums, whose columns are shifted
        // beforehand; pass it first-half columns.
        const auto cell = [&](int col) { return QStringLiteral("z%1_%2").arg(col + shift).arg(row); };
        params.insert(cell(1), CardCertSum(diff[month]));
        params.insert(cell(2), CardCertSum(role[0][month]));
        params.insert(cell(15), CardCertSum(role[1][month]));
        params.insert(cell(24), CardCertSum(role[2][month]));
    }
}

} // namespace

// Each setting falls back on its own: a missing or unreadable one keeps the default from
// TCardCertCodes while the others still apply.
TCardCertCodes CardCertCodesFromSettings(const QString& databaseName)
{
    TCardCertCodes codes;
    TSqlTStrings list(QStringLiteral("ZpIniFile"), databaseName, kSection);
    if (!list.Load())
        return codes;
    const auto number = [&list](const char* key, int& value) {
        bool ok = false;
        // Blank or non-numeric text fails the conversion and leaves the default; a stored 0
        // converts and is taken as a value.
        const int stored = list.GetValue(QString::fromUtf8(key)).trimmed().toInt(&ok);
        if (ok)
            value = stored;
    };
    number("КодПлюс", codes.DiffPlus);
    number("КодМинус", codes.DiffMinus);
    number("КодМакс", codes.MaxCode);
    const QString shifr = list.GetValue(QStringLiteral("ШифрРасчета")).trimmed();
    if (!shifr.isEmpty())
        codes.CalcShifr = shifr;
    const QString table = list.GetValue(QStringLiteral("РазрТабл")).trimmed();
    if (!table.isEmpty())
        codes.GradeTable = table;
    return codes;
}

// The keys must match those read in CardCertCodesFromSettings letter for letter, or a saved value
// is silently replaced by its default on the next load.
void SaveCardCertCodes(const TCardCertCodes& codes, const QString& databaseName)
{
    const TCardCertCodes defaults;
    TSqlTStrings list(QStringLiteral("ZpIniFile"), databaseName, kSection);
    // Loaded first so that the new values are set over what the section already holds. The result
    // is ignored: a load that reports failure does not stop the save.
    list.Load();
    const auto put = [&list](const char* key, const QString& value, const QString& def) {
        // A value equal to the default is stored as blank, which reads back as the default. Such a
        // database therefore follows a later change of the default in the code, and a blank text
        // cannot be kept as a value of its own.
        list.SetValue(QString::fromUtf8(key), value == def ? QString() : value);
    };
    put("КодПлюс", QString::number(codes.DiffPlus), QString::number(defaults.DiffPlus));
    put("КодМинус", QString::number(codes.DiffMinus), QString::number(defaults.DiffMinus));
    put("КодМакс", QString::number(codes.MaxCode), QString::number(defaults.MaxCode));
    put("ШифрРасчета", codes.CalcShifr, defaults.CalcShifr);
    put("РазрТабл", codes.GradeTable, defaults.GradeTable);
    list.Save();
}

QString CardCertMonthGen(int month)
{
    return MonthNameGen(month);
}

// The grid's sums all pass through here, so this one format string decides how HalfSums and
// YearRows show them.
QString CardCertSum(double value)
{
    return FormatDisplayNumber(QStringLiteral("###0.##;;-"), value);
}

void CardCertMonthCells(const QString& databaseName, int empCode, int year, const TCardCertCodes& codes,
                        QMap<QString, QVariant>& params)
{
    // The four passes cover both halves for accruals and deductions; their order is free, as each
    // has its own names and cells.
    for (bool second : {false, true})
        for (bool accruals : {true, false})
            HalfSums(databaseName, empCode, year, second, accruals, params);
    YearRows(databaseName, empCode, year, codes, params);
}

TCardCertData CardCertGather(const QString& databaseName, int empCode, TDateTime month, const TCardCertCodes& codes,
                             const QString& firmName)
{
    TCardCertData data;
    int year = 0, m = 0, day = 0;
    month.Decode(year, m, day);
    // The day of the date passed in is dropped. The first of the month is the cut-off for orders
    // and for the grade table: in a certificate for May an order beginning on 1 May is included,
    // one beginning on 15 May is not.
    const TDateTime first = TDateTime::FromDate(year, m, 1);
    const QString d = SqlDate(first);
    const QString emp = SqlInt(empCode);
    data.Params.insert(QStringLiteral("Day"), QString::number(DaysInMonthOf(year, m)));
    data.Params.insert(QStringLiteral("Mes"), CardCertMonthGen(m));
    data.Params.insert(QStringLiteral("God"), QString::number(year));
    data.Params.insert(QStringLiteral("Inv"), QString());
    data.Params.insert(QStringLiteral("PensDate"), QString());

    TLwQuery query(databaseName);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ") + SqlQuoteStr(firmName)
                       + QStringLiteral(" AS FirmName, Sbd.Name AS Podr, e.Fio, e.TabNum, e.BirthDay AS RDate,"),
                   QStringLiteral("Kat.Name AS Kat, '' AS Obr, e.BegDate AS Stag"), QStringLiteral("FROM ZpEmp e"),
                   QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.KeySbd=e.Podr"),
                   QStringLiteral("LEFT OUTER JOIN RefWithC Kat ON Kat.Code=e.Kat"),
                   QStringLiteral("WHERE e.KeyEmp=") + emp});
    TDateTime hired;
    // Must be read before Rows closes the query. Without an employee row the hiring date keeps its
    // initial value.
    if (!query.IsEmpty())
        hired = query.FieldByName(QStringLiteral("Stag")).AsDateTime();
    data.Title = Rows(query);

    // The characteristics in force at the later of the hiring date and the
    // year's first day: per characteristic the latest value up to then (the
    // newest row of that date); a date-format value without its date from
    // before that day is none, and a value that holds for its year alone
    // does not reach a later year.
    const TDateTime yearStart = TDateTime::FromDate(year, 1, 1);
    // For a certificate of 2023, somebody hired in 2015 is shown as of 1 January 2023, somebody
    // hired on 10 March 2023 as of that day. Values that begin later in the year do not reach
    // these header fields.
    const QString x = SqlDate(hired.Value() > yearStart.Value() ? hired : yearStart);
    // The inner query first picks one row per characteristic, counting a missing begin date as
    // 1900-01-01, and only then do the outer conditions reject rows. A rejected latest value
    // therefore leaves the characteristic out; it does not bring back an older one. Moving those
    // conditions inside would change that.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT Def.Name, Ref.Name AS RefName, MAX(Val.NumVal) AS NumVal FROM ("),
         QStringLiteral("SELECT DISTINCT ON (Val.DefCode) Val.ID, Val.BegDate, Val.DateVal, Def.Fmt, Def.Prz"),
         QStringLiteral("FROM ZpValPrz Val JOIN ZpDefPrz Def ON Def.ID=Val.DefCode"),
         QStringLiteral("WHERE Val.RecCode=") + emp + QStringLiteral(" AND Def.Spr=3"),
         QStringLiteral("AND COALESCE(Val.BegDate, DATE '1900-01-01')<=") + x,
         QStringLiteral("ORDER BY Val.DefCode, COALESCE(Val.BegDate, DATE '1900-01-01') DESC, Val.ID DESC) Cur"),
         QStringLiteral("JOIN ZpValPrz Val ON Val.ID=Cur.ID JOIN ZpDefPrz Def ON Val.DefCode=Def.ID"),
         QStringLiteral("LEFT OUTER JOIN RefWithC Ref ON Def.Fmt=5 AND Ref.Code=Val.IntVal"),
         QStringLiteral("WHERE NOT (Cur.Fmt=4 AND Cur.DateVal IS NULL AND COALESCE(Cur.BegDate, DATE '1900-01-01')<")
             + x + u')',
         QStringLiteral("AND NOT (COALESCE(Cur.Prz,0) & 2<>0 AND EXTRACT(YEAR FROM Cur.BegDate)<EXTRACT(YEAR FROM ") + x
             + QStringLiteral("::date))"),
         QStringLiteral("GROUP BY Def.Name, Ref.Name")});
    // Preset to blank, since the loop below sets only the characteristics it finds.
    for (const char* key : {"Zvan", "Oklad", "Wgbk", "Deti"})
        data.Params.insert(QString::fromLatin1(key), QString());
    for (query.First(); !query.Eof(); query.Next()) {
        const QString name = query.FieldByName(QStringLiteral("Name")).AsString().trimmed();
        const double value = query.FieldByName(QStringLiteral("NumVal")).AsFloat();
        // Characteristics are recognised by their names in ZpDefPrz; renaming one there leaves its
        // field blank here.
        if (name == QStringLiteral("Код звания"))
            data.Params.insert(QStringLiteral("Zvan"),
                               query.FieldByName(QStringLiteral("RefName")).AsString().trimmed());
        else if (name == QStringLiteral("Оклад (тариф)")) {
            const QString text = FormatDisplayNumber(QStringLiteral("#,##0.00;;"), value);
            data.Params.insert(QStringLiteral("Oklad"), text);
            data.Params.insert(QStringLiteral("Wgbk"), text);
        } else if (name == QStringLiteral("Количество иждивенцев"))
            data.Params.insert(QStringLiteral("Deti"), FormatDisplayNumber(QStringLiteral("0.##"), value));
    }
    query.Close();

    // The characteristics orders changed up to the month: names v0 … v7.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT DISTINCT v.DefCode, z.Name FROM ZpDocs d"),
         QStringLiteral("JOIN ZpValPrz v ON v.OrdCode=d.ID LEFT OUTER JOIN ZpDefPrz z ON v.DefCode=z.ID"),
         QStringLiteral("WHERE v.RecCode=") + emp + QStringLiteral(" AND COALESCE(d.BegDate, v.BegDate)<=") + d,
         QStringLiteral("ORDER BY v.DefCode")});
    // The position in this list ties a heading to its column: the characteristic named in v2 has
    // its values in Val2 of the orders query.
    QList<int> changed;
    // At most eight characteristics are taken, lowest DefCode first; further ones get neither a
    // heading nor a column.
    for (query.First(); !query.Eof() && changed.size() < 8; query.Next()) {
        data.Params.insert(QStringLiteral("v") + QString::number(changed.size()), query.Field(1).AsString().trimmed());
        changed << query.Field(0).AsInteger();
    }
    query.Close();
    // Runs up to and including 8, one past the last possible heading, so v8 is present and always
    // blank. With three characteristics, v3 to v8 are blanked.
    for (int i = int(changed.size()); i <= 8; ++i)
        data.Params.insert(QStringLiteral("v") + QString::number(i), QString());

    // The orders with the values they set: the number the order gave, else
    // for a date-format characteristic the largest result of the code of
    // that month, else for a reference value the fixed sum of the grade
    // table's line of the value's user code. An error stops the
    // certificate: it is not printed with part of its data.
    QStringList columns;
    for (int i = 0; i < changed.size(); ++i) {
        const QString c = SqlInt(changed[i]);
        const QString own = QStringLiteral("V.RecCode=") + emp + QStringLiteral(" AND V.DefCode=") + c;
        // A value belongs to an order when it carries the order's ID or, having no order at all,
        // when it begins on the order's date.
        const QString set = QStringLiteral(" AND (V.OrdCode=O.ID OR (V.OrdCode IS NULL AND V.BegDate=O.ODate))");
        // Each branch tests the characteristic's format (0, 4 or 5), and a characteristic has one
        // format, so at most one branch gives a value. NULLIF turns a nought from the first two
        // into NULL, which leaves the cell empty instead of showing 0. The last branch uses the
        // version with the highest ID among those entered by the cut-off; one without an entry
        // date never qualifies.
        columns << QStringLiteral(
                       ", COALESCE(NULLIF((SELECT MAX(V.NumVal) FROM ZpValPrz V JOIN ZpDefPrz Dd ON Dd.ID=V.DefCode"
                       " WHERE ")
                       + own + set + QStringLiteral(" AND Dd.Fmt=0),0),")
                       + QStringLiteral(" NULLIF((SELECT MAX(R.Rez) FROM ZpValPrz V JOIN ZpDefPrz Dd ON Dd.ID=V.DefCode"
                                        " JOIN ZpRez R ON R.EmpCode=V.RecCode AND R.NuCode=")
                       + SqlInt(codes.MaxCode)
                       + QStringLiteral(" AND date_trunc('month', R.CalcMY)=date_trunc('month', V.BegDate) WHERE ")
                       + own + set + QStringLiteral(" AND Dd.Fmt=4),0),")
                       + QStringLiteral(
                           " (SELECT MAX(L.FixSum) FROM ZpValPrz V JOIN ZpDefPrz Dd ON Dd.ID=V.DefCode"
                           " JOIN RefWithC Ref ON Ref.Code=V.IntVal"
                           " JOIN ZpLTab L ON L.MinSum=Ref.UsrCode AND L.HdrCode=(SELECT H.ID FROM ZpHTab H"
                           " WHERE H.InpDate<=")
                       + d + QStringLiteral(" AND H.Shifr=") + SqlQuoteStr(codes.GradeTable)
                       + QStringLiteral(" ORDER BY H.ID DESC LIMIT 1) WHERE ") + own
                       + QStringLiteral(" AND Dd.Fmt=5 AND V.BegDate=O.ODate)) AS Val") + QString::number(i);
    }
    // The columns built above refer to O.ID and O.ODate, so the derived table must keep that alias
    // and both fields. DISTINCT folds an order that set several values into one row; an order
    // without dates of its own takes them from its values and appears once per different date.
    // Department and post are read from the employee's card, and only for orders of Kind 1.
    TLwQuery orders(databaseName);
    RunQueryLines(
        &orders, true,
        {QStringLiteral("SELECT O.ID, O.Kind, O.RegNum, O.RegDate,"),
         QStringLiteral("CASE WHEN O.Kind=1 THEN Sbd.Name END AS Podr, CASE WHEN O.Kind=1 THEN Post.Name END AS Dol")
             + columns.join(QString()),
         QStringLiteral(
             "FROM (SELECT DISTINCT Doc.ID, Doc.Kind, Doc.RegNum, COALESCE(Doc.RegDate, Mov.BegDate) AS RegDate,"),
         QStringLiteral("COALESCE(Doc.BegDate, Doc.RegDate, Mov.BegDate) AS ODate"),
         QStringLiteral("FROM ZpDocs Doc JOIN ZpValPrz Mov ON Mov.OrdCode=Doc.ID"),
         QStringLiteral("WHERE Mov.RecCode=") + emp + QStringLiteral(" AND COALESCE(Doc.BegDate, Mov.BegDate)<=") + d
             + QStringLiteral(") O"),
         QStringLiteral("LEFT OUTER JOIN ZpEmp E ON E.KeyEmp=") + emp,
         QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.KeySbd=E.Podr"),
         QStringLiteral("LEFT OUTER JOIN RefWithC Post ON Post.Code=E.PostCode"),
         QStringLiteral("ORDER BY O.RegDate, O.ID")});
    data.Orders = Rows(orders);

    // A task belongs to the year by its CalcMY, not by its begin date, and counts as a vacation
    // when its code is listed in ZpOtpSet.
    RunQueryLines(
        &query, true,
        {QStringLiteral(
             "SELECT s.NuCode, z.pDays, z.BegDate, z.EndDate FROM ZpOtpSet s JOIN ZpZdn z ON s.NuCode=z.NuCode"),
         QStringLiteral("WHERE z.EmpCode=") + emp + QStringLiteral(" AND EXTRACT(YEAR FROM z.CalcMY)=") + SqlInt(year),
         QStringLiteral("ORDER BY z.BegDate, z.EndDate")});
    data.Vacations = Rows(query);
    // PPrc holds two kinds of value: a task with pPrc 25 shows 25, one with pPrc 0 or NULL shows
    // its FixSum. The payee's MainSpr lets either Flat (2) or Firm (1) join, never both, so the
    // joined text in Adr is an address or an account and not a mix. COALESCE is needed because ||
    // with a NULL gives NULL.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT DISTINCT z.NuCode, Nu.Name AS Ud, z.BegDate, z.EndDate,"),
                   QStringLiteral("CASE WHEN z.pPrc>0 THEN z.pPrc ELSE z.FixSum END AS PPrc,"),
                   QStringLiteral("COALESCE(c.Name,'')||COALESCE(f.Name,'') AS Name,"),
                   QStringLiteral("COALESCE(a.Address,'')||COALESCE(f.Account,'') AS Adr"),
                   QStringLiteral("FROM ZpZdn z"), QStringLiteral("LEFT OUTER JOIN ZpNu Nu ON Nu.Code=z.NuCode"),
                   QStringLiteral("LEFT OUTER JOIN ZpCorr c ON z.PayRec=c.KeyCorr"),
                   QStringLiteral("LEFT OUTER JOIN Flat a ON a.KeyCnt=c.MainCode AND c.MainSpr=2"),
                   QStringLiteral("LEFT OUTER JOIN Firm f ON f.Code=c.MainCode AND c.MainSpr=1"),
                   QStringLiteral("WHERE Nu.NuType=3 AND z.EmpCode=") + emp
                       + QStringLiteral(" AND EXTRACT(YEAR FROM z.CalcMY)=") + SqlInt(year),
                   QStringLiteral("ORDER BY z.BegDate, z.NuCode")});
    data.Transfers = Rows(query);

    // Adds the grid to the same map as the header values; the "z" keys do not meet any of the
    // names set above.
    CardCertMonthCells(databaseName, empCode, year, codes, data.Params);
    return data;
}
