/*
 * Computes a summary sheet in a temporary base table and leaves the grouped result open in the
 * caller's query. Run creates the table through FillBase, which inserts the grouped sums of each
 * column with a statement from FillStatement and then replaces codes by readable names. TQGroups
 * builds the final query over that table, and once it is open the temporary tables are dropped.
 * The table belongs to the database session, so the steps have to share one connection. The
 * functions at the end word the report's caption from the same parameters that steer the SQL.
 */
#include "payroll/reports/svodrun.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/reports/qgroups.h"

#include <QRegularExpression>

const QString TSvodRun::kBaseTable = QStringLiteral("SvTmp");

namespace {

// The numbers by which CurRefOf finds the reference books that supply names for the code columns.
// A book that isn't found leaves its name column empty; only the places have a fallback join, in
// PlaceJoin.
constexpr int kPlacesBook = 229;
constexpr int kCouBook = 799;
constexpr int kPostBook = 236;
constexpr int kKatBook = 212;
constexpr int kGroupsBook = 213;
constexpr int kVidOplBook = 211;
constexpr int kBudgetBook = 31;

QString T()
{
    return TSvodRun::kBaseTable;
}

} // namespace

// The join that brings in a place under the given alias, as the places book defines it. Without
// the book, or when it gives no join, ZpPlace is joined directly by its key: for EmpPlc and
// Emp.Place that is ZpPlace EmpPlc ON EmpPlc.KeyPlc=Emp.Place. FillStatement reads Reg through
// this alias, so the alias must reach the SQL unchanged.
QString PlaceJoin(const QString& alias, const QString& key)
{
    QString join;
    if (TCustomRef* book = CurRefOf(kPlacesBook))
        book->GetJoinSql(alias, key, join);
    if (join.isEmpty())
        join = QStringLiteral("LEFT OUTER JOIN ZpPlace ") + alias + QStringLiteral(" ON ") + alias
               + QStringLiteral(".KeyPlc=") + key;
    return join;
}

namespace {

// The name of the book's rows into column by the key column of the base
// table, through the book's own join; nothing without the book.
void UpdateName(TLwQuery& q, int number, const QString& column, const QString& key)
{
    TCustomRef* book = CurRefOf(number);
    if (!book)
        return;
    QString join, name;
    book->GetJoinSql(QStringLiteral("Src"), QStringLiteral("K.k"), join);
    book->GetNameColumn(QStringLiteral("Src"), name);
    if (join.isEmpty() || name.isEmpty())
        return;
    // Names are looked up once for each distinct key, not for each row of the base table. MAX with
    // the GROUP BY leaves one name a key even if the book's join finds several rows. A NULL key
    // matches nothing, so when FillStatement skipped the key column, the update changes no row.
    q.SetSql({QStringLiteral("UPDATE ") + T() + QStringLiteral(" Dst SET ") + column + QStringLiteral("=N.n"),
              QStringLiteral("FROM (SELECT K.k, MAX(") + name + QStringLiteral(") n FROM (SELECT DISTINCT ") + key
                  + QStringLiteral(" k FROM ") + T() + QStringLiteral(") K"),
              join, QStringLiteral("GROUP BY K.k) N"),
              QStringLiteral("WHERE N.k=Dst.") + key + QStringLiteral(" AND Dst.NN=0")});
    RunQuery(&q, false);
}

void RunSql(TLwQuery& q, const QStringList& lines)
{
    q.SetSql(lines);
    RunQuery(&q, false);
}

} // namespace

// Builds the INSERT that adds up sum column k over the results of the period. With only vPlace
// needed and GrpType not 1, column 0 becomes INSERT INTO SvTmp(NN,Place,Rez0) SELECT
// 0,Emp.Place,SUM(Res.Rez), grouped by Emp.Place. Each statement adds rows of its own in which the
// Rez fields of the other columns stay NULL, so one group may have a row for each sum column.
QStringList TSvodRun::FillStatement(int k, const TSvodLstItem& column, const TSvodRunParams& params)
{
    // GrpType 1 takes place, subdivision, category and the like from the result itself, any other
    // value from the employee's card. The two differ when the card holds other values than the
    // result.
    const QString A = params.GrpType == 1 ? QStringLiteral("Res") : QStringLiteral("Emp");
    const QString APlc = params.GrpType == 1 ? QStringLiteral("ResPlc") : QStringLiteral("EmpPlc");
    // MYType 1 selects by the month a result is for, any other value by the month it was
    // calculated in: a March payment calculated in April falls into March by RepMY and into April
    // by CalcMY.
    const QString D = params.MYType == 1 ? QStringLiteral("RepMY") : QStringLiteral("CalcMY");
    QString where = QStringLiteral("Res.") + D + QStringLiteral(" BETWEEN ") + SqlDate(params.BegPer)
                    + QStringLiteral(" AND ") + SqlDate(params.EndPer);
    // Throws on a bad code list. By then FillBase has created the table, and the handler in Run
    // drops it.
    AppendAnd(where, SvodColumnCondition(column));
    AppendAnd(where, params.FilterSql);
    AppendAnd(where, params.CouWhere);
    // Each base-table column, what fills it, what it is grouped by and the
    // attribute that shows it. Columns no shown attribute needs stay empty
    // and group nothing: the sums of the shown groups are the same.
    struct Column {
        QString target;
        QString select;
        QString group;
        QString attribute;
    };
    const QList<Column> all{
        {QStringLiteral("CalcMY"), QStringLiteral("Res.CalcMY"), QStringLiteral("Res.CalcMY"), QStringLiteral("cm")},
        {QStringLiteral("RepMY"), QStringLiteral("Res.RepMY"), QStringLiteral("Res.RepMY"), QStringLiteral("zm")},
        {QStringLiteral("vNuCode"), QStringLiteral("CAST(Res.NuCode AS varchar)"), QStringLiteral("Res.NuCode"),
         QStringLiteral("vNuCode")},
        // The name goes with the code, which is grouped already: read once a
        // group, it leaves the grouping to the narrow keys (grouped by the
        // name as well, the server sorted every result by it).
        {QStringLiteral("NuName"), QStringLiteral("(SELECT NuN.Name FROM ZpNu NuN WHERE NuN.Code=Res.NuCode)"),
         QString(), QStringLiteral("vNuCode")},
        {QStringLiteral("NuType"), QStringLiteral("Nu.NuType"), QStringLiteral("Nu.NuType"), QStringLiteral("vNuType")},
        {QStringLiteral("vClcID"), QStringLiteral("Calc.Name"), QStringLiteral("Calc.Name"), QStringLiteral("vClcID")},
        {QStringLiteral("LSName"),
         QStringLiteral("COALESCE('№ '||LSHdr.VedNum,'')||COALESCE(' от '||to_char(LSHdr.VedDate,'DD.MM.YYYY'),'')"),
         QStringLiteral("LSHdr.VedNum,LSHdr.VedDate"), QStringLiteral("LSName")},
        {QStringLiteral("TabNum"), QStringLiteral("Emp.TabNum"), QStringLiteral("Emp.TabNum"),
         QStringLiteral("TabNum")},
        {QStringLiteral("Fio"), QStringLiteral("Emp.Fio"), QStringLiteral("Emp.Fio"), QStringLiteral("FIO")},
        {QStringLiteral("Place"), A + QStringLiteral(".Place"), A + QStringLiteral(".Place"), QStringLiteral("vPlace")},
        {QStringLiteral("Podr"), A + QStringLiteral(".Podr"), A + QStringLiteral(".Podr"), QStringLiteral("vPodr")},
        {QStringLiteral("Kat"), A + QStringLiteral(".Kat"), A + QStringLiteral(".Kat"), QStringLiteral("vKat")},
        {QStringLiteral("PostCode"), QStringLiteral("Emp.PostCode"), QStringLiteral("Emp.PostCode"),
         QStringLiteral("vPost")},
        {QStringLiteral("GrpCode"), A + QStringLiteral(".GrpCode"), A + QStringLiteral(".GrpCode"),
         QStringLiteral("vGrpCode")},
        {QStringLiteral("Reg"), APlc + QStringLiteral(".Reg"), APlc + QStringLiteral(".Reg"), QStringLiteral("vReg")},
        {QStringLiteral("OrdCode"), QStringLiteral("COALESCE(Zdn.OrdCode,0)"),
         QStringLiteral("COALESCE(Zdn.OrdCode,0)"), QStringLiteral("vOrder")},
        {QStringLiteral("VidOpl"), QStringLiteral("COALESCE(") + A + QStringLiteral(".VidOpl,0)"),
         QStringLiteral("COALESCE(") + A + QStringLiteral(".VidOpl,0)"), QStringLiteral("vVidOpl")},
        {QStringLiteral("Bud"), A + QStringLiteral(".Bud"), A + QStringLiteral(".Bud"), QStringLiteral("vBUD")},
        {QStringLiteral("ShzName"), QStringLiteral("Shz.Name"), QStringLiteral("Shz.Name"), QStringLiteral("ShzName")},
    };
    // Targets and selects are matched by position, so each column has to be added to both. NN is 0
    // in every row inserted here, and the name updates pick their rows by it.
    QStringList targets{QStringLiteral("NN")};
    QStringList selects{QStringLiteral("0")};
    QStringList groups;
    for (const Column& c : all) {
        // An empty Needed means every column. Run doesn't pass it empty: it fills in the visible
        // fields, or "-", which matches no attribute.
        if (!params.Needed.isEmpty() && !params.Needed.contains(c.attribute, Qt::CaseInsensitive))
            continue;
        targets << c.target;
        selects << c.select;
        if (!c.group.isEmpty())
            groups << c.group;
    }
    targets << QStringLiteral("Rez") + QString::number(k);
    selects << QStringLiteral("SUM(Res.Rez)");
    // A join no shown column and no condition reads is left out: the
    // results are many, the joins' rows never change the sums.
    auto uses = [&](const QStringList& aliases, const QStringList& attributes) {
        for (const QString& alias : aliases)
            if (where.contains(QRegularExpression(QStringLiteral("\\b") + alias + QStringLiteral("\\."),
                                                  QRegularExpression::CaseInsensitiveOption)))
                return true;
        for (const QString& attribute : attributes)
            if (params.Needed.isEmpty() || params.Needed.contains(attribute, Qt::CaseInsensitive))
                return true;
        return false;
    };
    const bool byResult = params.GrpType == 1;
    // Nu and Emp are joined without asking uses: the column's condition reads Nu, and the
    // employee's place is joined through Emp, which therefore has to come before the optional
    // joins.
    QStringList lines{QStringLiteral("INSERT INTO ") + T() + u'(' + targets.join(u',') + u')',
                      QStringLiteral("SELECT ") + selects.join(u','), QStringLiteral("FROM ZpRez Res"),
                      QStringLiteral("LEFT OUTER JOIN ZpNu Nu ON Nu.Code=Res.NuCode"),
                      QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Res.EmpCode")};
    if (uses({QStringLiteral("Calc")}, {QStringLiteral("vClcID")}))
        lines << QStringLiteral("LEFT OUTER JOIN ZpCalcs Calc ON Calc.ID=Res.ClcID");
    // The sheet's header is reached only through ce.VedCode, so the two joins come together and in
    // this order.
    if (uses({QStringLiteral("ce"), QStringLiteral("LSHdr")}, {QStringLiteral("LSName")}))
        lines << MakeClcEmpJoinByAlias(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("Res"), QStringLiteral("ce"),
                                       QString())
              << QStringLiteral("LEFT OUTER JOIN LSHPVed LSHdr ON LSHdr.VedKey=ce.VedCode");
    if (uses({QStringLiteral("Zdn")}, {QStringLiteral("vOrder")}))
        lines << QStringLiteral("LEFT OUTER JOIN ZpZdn Zdn ON Zdn.KeyZdn=Res.ZdCode");
    // Of the attributes only vReg needs a place, and GrpType decides which one. The other place is
    // joined just when a condition mentions it, so a filter on EmpPlc still works while grouping
    // by result.
    if (uses({QStringLiteral("EmpPlc")}, byResult ? QStringList() : QStringList{QStringLiteral("vReg")}))
        lines << PlaceJoin(QStringLiteral("EmpPlc"), QStringLiteral("Emp.Place"));
    if (uses({QStringLiteral("ResPlc")}, byResult ? QStringList{QStringLiteral("vReg")} : QStringList()))
        lines << PlaceJoin(QStringLiteral("ResPlc"), QStringLiteral("Res.Place"));
    if (uses({QStringLiteral("Shz")}, {QStringLiteral("ShzName")}))
        lines << QStringLiteral("LEFT OUTER JOIN ZpShz Shz ON Shz.ID=Res.ShzCode");
    lines << QStringLiteral("WHERE ") + where;
    // With nothing to group by, the aggregate gives a single row with the whole sum.
    if (!groups.isEmpty())
        lines << QStringLiteral("GROUP BY ") + groups.join(u',');
    return lines;
}

// Creates the base table, fills it and then gives the codes their names. The order matters in two
// places. Podr is raised to the top subdivision before vPodr is made from it, otherwise the name
// would be the sub-unit's. The code in vNuCode is padded and joined with its name last, and just
// once, because the update overwrites the code it reads: with codes 7 and 120 the longest has 3
// characters, so 7 gets two leading blanks and sorts before 120 as text.
void TSvodRun::FillBase(TLwQuery& q, const QList<TSvodLstItem>& columns, const TSvodRunParams& params)
{
    // The pg_temp prefix limits the DROP to the session's own table, so a permanent one of that
    // name is left alone. PostgreSQL raises an error when a text is too long for its varchar
    // column, which is why the updates below cut vPodr to 150 and vNuCode to 200 characters; a new
    // width has to be changed in both places.
    QStringList create{QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + T() + u';',
                       QStringLiteral("CREATE TEMP TABLE ") + T() + u'(',
                       QStringLiteral("NN smallint NULL,"),
                       QStringLiteral("vNuCode varchar(200) COLLATE ci NULL,"),
                       QStringLiteral("NuType smallint NULL,"),
                       QStringLiteral("vNuType varchar(20) COLLATE ci NULL,"),
                       QStringLiteral("NuName varchar(150) COLLATE ci NULL,"),
                       QStringLiteral("TabNum varchar(10) COLLATE ci NULL,"),
                       QStringLiteral("Fio varchar(100) COLLATE ci NULL,"),
                       QStringLiteral("LSName varchar(40) COLLATE ci NULL,")};
    // Each pair is a code column, filled by the INSERT, and the column for its name, filled by the
    // updates afterwards.
    for (const char* pair : {"Place,vPlace", "Reg,vReg", "OrdCode,vOrder", "Podr,vPodr", "PostCode,vPost", "Kat,vKat",
                             "GrpCode,vGrpCode", "VidOpl,vVidOpl", "Bud,vBud"}) {
        const QStringList names = QString::fromLatin1(pair).split(u',');
        create << names[0] + QStringLiteral(" int NULL,")
               << names[1] + QStringLiteral(" varchar(150) COLLATE ci NULL,");
    }
    create << QStringLiteral("vClcID varchar(100) COLLATE ci NULL,") << QStringLiteral("CalcMY date NULL,")
           << QStringLiteral("RepMY date NULL,") << QStringLiteral("zm varchar(20) NULL,")
           << QStringLiteral("cm varchar(20) NULL,") << QStringLiteral("ShzName varchar(100) COLLATE ci NULL");
    // Each Rez column brings its own leading comma, as the fixed part ends without one; so the
    // statement is also valid for a sheet without columns.
    for (int k = 0; k < columns.size(); ++k)
        create << QStringLiteral(",Rez") + QString::number(k) + QStringLiteral(" numeric(28,3) NULL");
    create << QStringLiteral(")");
    RunSql(q, create);

    // The index ties it together: column k was created as Rez<k> above and is filled as Rez<k>
    // here.
    for (int k = 0; k < columns.size(); ++k)
        RunSql(q, FillStatement(k, columns[k], params));

    // Names of what the rows were grouped by.
    const QString where = QStringLiteral(" WHERE NN=0");
    // March 2024 becomes 03.2024. A date or type that wasn't filled is NULL and its text stays
    // NULL.
    RunSql(q, {QStringLiteral("UPDATE ") + T()
               + QStringLiteral(" SET vNuType=CASE NuType WHEN 1 THEN 'Начисление' WHEN 2 THEN 'Удержание'"
                                " WHEN 3 THEN 'Перечисление' WHEN 4 THEN 'Прочее' WHEN 5 THEN 'Системный' END,")
               + QStringLiteral("cm=to_char(CalcMY,'MM.YYYY'),zm=to_char(RepMY,'MM.YYYY')") + where});
    UpdateName(q, kPlacesBook, QStringLiteral("vPlace"), QStringLiteral("Place"));
    UpdateName(q, kCouBook, QStringLiteral("vReg"), QStringLiteral("Reg"));
    // OrdCode is 0 for a result whose task has no order, so those rows are passed over and keep
    // vOrder empty. The others read like "15 от 05-03-2024".
    RunSql(q, {QStringLiteral("UPDATE ") + T()
                   + QStringLiteral(" Dst SET vOrder=Doc.RegNum||' от '||"
                                    "to_char(Doc.RegDate,'DD-MM-YYYY')"),
               QStringLiteral("FROM ZpDocs Doc WHERE Doc.Id=Dst.OrdCode AND Dst.OrdCode>0 AND Dst.NN=0")});
    // Sub-units are reported under their top subdivision.
    RunSql(q, {QStringLiteral("UPDATE ") + T() + QStringLiteral(" SET Podr=")
                   + MakeSbdTopCodeSql(QStringLiteral("Podr")) + where,
               QStringLiteral(";UPDATE ") + T() + QStringLiteral(" SET vPodr=LEFT(")
                   + MakeSbdFullNameSql(QStringLiteral("Podr")) + QStringLiteral(",150)") + where});
    UpdateName(q, kPostBook, QStringLiteral("vPost"), QStringLiteral("PostCode"));
    UpdateName(q, kKatBook, QStringLiteral("vKat"), QStringLiteral("Kat"));
    UpdateName(q, kGroupsBook, QStringLiteral("vGrpCode"), QStringLiteral("GrpCode"));
    UpdateName(q, kVidOplBook, QStringLiteral("vVidOpl"), QStringLiteral("VidOpl"));
    UpdateName(q, kBudgetBook, QStringLiteral("vBud"), QStringLiteral("Bud"));

    // "Вид оплаты" reads and sorts as the code right-aligned to the longest
    // one and its name; the personnel number is right-aligned too.
    RunSql(q, {QStringLiteral("UPDATE ") + T()
                   + QStringLiteral(" Dst SET vNuCode=LEFT(repeat(' ',W.w-length(Dst.vNuCode))"
                                    "||Dst.vNuCode||' '||COALESCE(Dst.NuName,''),200),"),
               QStringLiteral("TabNum=") + SqlRightAlign(QStringLiteral("Dst.TabNum"), 10),
               QStringLiteral("FROM (SELECT MAX(length(vNuCode)) w FROM ") + T() + QStringLiteral(") W")});
}

// Drops the base table and the work table of TQGroups. It uses a query of its own on the same
// database, because the one passed in may hold the open result and a new SQL text would replace
// it. Errors are swallowed: Run calls this while handling an exception, and a failed DROP must not
// take the place of the error that caused it.
void TSvodRun::DropBase(TLwQuery& query)
{
    TLwQuery drop(query.DatabaseName());
    drop.SetSql({QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + T()
                 + QStringLiteral(";DROP TABLE IF EXISTS pg_temp.") + TQGroups::kWorkTable});
    try {
        RunQuery(&drop, false);
    } catch (...) {
    }
}

void TSvodRun::Run(TLwQuery& query, TQGroups& groups, const QList<TSvodLstItem>& columns, const TSvodRunParams& params)
{
    try {
        query.Close();
        // The parameters are constant, so the attributes to fill are added to a copy.
        TSvodRunParams own = params;
        if (own.Needed.isEmpty()) {
            // Only shown attributes are filled and grouped by, which keeps the base table small.
            // Hidden ones stay NULL, so a field made visible later needs a new run.
            for (const TQGrouped* item : groups.GrpFields.Visible())
                own.Needed << item->FieldName;
            // Nothing shown: one empty group is still all that is needed.
            if (own.Needed.isEmpty())
                own.Needed << QStringLiteral("-");
        }
        FillBase(query, columns, own);
        // FillBase leaves its last UPDATE in the query. The text is emptied and the base table
        // named before Prepare, which builds the final query from them.
        query.ClearSql();
        groups.BaseTable = kBaseTable;
        groups.Prepare(query);
        RunQueryBatch(&query, true);
    } catch (...) {
        // The result is closed before its tables are dropped, then the original exception goes on
        // to the caller.
        query.Close();
        DropBase(query);
        throw;
    }
    // The tables are dropped once the result is open, and AfterOpen comes last, since it works on
    // that open result.
    DropBase(query);
    groups.AfterOpen(query);
}

// The name of month 1 to 12, in the genitive for the start of a period ("с Января") or in the
// nominative for its end. Any other number gives an empty text instead of reading past the arrays.
QString SvodMonthName(int month, bool genitive)
{
    static const char16_t* const plain[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                            u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    static const char16_t* const of[] = {u"Января", u"Февраля", u"Марта",    u"Апреля",  u"Мая",    u"Июня",
                                         u"Июля",   u"Августа", u"Сентября", u"Октября", u"Ноября", u"Декабря"};
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(genitive ? of[month - 1] : plain[month - 1]);
}

QString SvodMYTypeText(int myType)
{
    // Must agree with FillStatement, where 1 selects by RepMY and any other value by CalcMY;
    // otherwise the caption would describe another period than the one summed.
    return myType == 1 ? QStringLiteral("За период") : QStringLiteral("В периоде");
}

QString SvodGrpTypeText(int grpType)
{
    // Follows the same test as FillStatement: 1 groups by the result's own attributes, any other
    // value by the employee's.
    return grpType == 1 ? QStringLiteral("Результатам") : QStringLiteral("Работнику");
}

QString SvodReportCaption(const QString& name, const TSvodRunParams& params, const QString& filterText,
                          const QString& organisation)
{
    const QDate from = params.BegPer.ToQDate();
    const QDate to = params.EndPer.ToQDate();
    // For January to March 2024 and MYType 1 the second line reads "За период: с Января 2024г.  По
    // Март 2024г.". Only months and years are shown, though the SQL compares whole dates, so a
    // period that starts or ends inside a month looks like full months here.
    QStringList lines{name,
                      SvodMYTypeText(params.MYType) + QStringLiteral(": с ") + SvodMonthName(from.month(), true) + u' '
                          + QString::number(from.year()) + QStringLiteral("г.  По ") + SvodMonthName(to.month(), false)
                          + u' ' + QString::number(to.year()) + QStringLiteral("г."),
                      QStringLiteral("с группировкой по: ") + SvodGrpTypeText(params.GrpType)};
    if (!filterText.isEmpty())
        lines << QStringLiteral("Фильтр: ") + filterText;
    if (!organisation.isEmpty())
        lines << u'(' + organisation + u')';
    // The lines are separated by a carriage return alone, without a line feed; the filter and the
    // organisation add a line only when given.
    return lines.join(u'\r');
}
