#include "payroll/accounting/reports/pivotreports.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"

#include <QRegularExpression>
#include <QScopeGuard>

namespace {

const QString kOrvRows = QStringLiteral("RptOrvRows");
const QString kOrvEnd = QStringLiteral("RptOrvEnd");
const QString kShaRows = QStringLiteral("RptShaRows");
const QString kDayRows = QStringLiteral("RptDayRows");
// The posting's columns of the journal-order rows by posting and operation.
const QString kOrvPostingNames = QStringLiteral(",keyprov,datereg,numdoc,comm,table_id,doc_id");
const QString kOrvPostingColumns =
    QStringLiteral(",keyprov int NULL,datereg timestamp(0) NULL,numdoc char(10) COLLATE ci NULL,"
                   "comm varchar(140) COLLATE ci NULL,table_id varchar(30) COLLATE ci NULL,doc_id int NULL");

QString PathPart(const QString& column, int n)
{
    return QStringLiteral("split_part(") + column + QStringLiteral(" COLLATE \"C.utf8\",'.',") + QString::number(n)
           + u')';
}

// The place and user of the postings, each when given.
QString PlaceUserCond(const QString& place, const QString& user)
{
    QString sql;
    if (!place.trimmed().isEmpty())
        sql += QStringLiteral(" AND Prv.Place=") + SqlStr(place.trimmed());
    if (!user.trimmed().isEmpty())
        sql += QStringLiteral(" AND Prv.Shuser=") + SqlStr(user.trimmed());
    return sql;
}

// A posting of the RUZ on either side; code 0: the user's own restriction
// on either side (nothing for a user who sees all).
QString EitherSideRegCond(bool exact, int code)
{
    if (exact)
        return QStringLiteral(" AND (Prv.DebReg=") + SqlInt(code) + QStringLiteral(" OR Prv.CreReg=") + SqlInt(code)
               + u')';
    const QString deb = MakeCouWhere(QString(), code, nullptr, QStringLiteral("Prv.DebReg"));
    if (deb.isEmpty())
        return QString();
    return QStringLiteral(" AND ((") + deb + QStringLiteral(") OR (")
           + MakeCouWhere(QString(), code, nullptr, QStringLiteral("Prv.CreReg")) + QStringLiteral("))");
}

// Neither side is an account marked to stay out of reports. The chart is
// not joined: its few marked accounts are read once, where a join would
// look up both accounts of every posting in the case-blind collation.
QString NeitherSideLeftOut(const TAccReportCond& cond)
{
    return RptDelPathCond(cond, QStringLiteral("Prv.Deb")) + RptDelPathCond(cond, QStringLiteral("Prv.Cre"));
}

QString ZhoCond(int zhoCode)
{
    return zhoCode != 0 ? QStringLiteral(" AND Prv.ZhoCode=") + SqlInt(zhoCode) : QString();
}

// "VALUES (0,'101'),(1,'101.1')": the accounts with their place in the list.
QString AccountValues(const QStringList& accounts)
{
    QStringList rows;
    for (int i = 0; i < accounts.size(); ++i)
        rows << u'(' + SqlInt(i) + u',' + SqlStr(accounts.at(i)) + QStringLiteral("::varchar)");
    return QStringLiteral("(VALUES ") + rows.join(u',') + u')';
}

// Either side falls under one of the accounts.
QString EitherSideAccounts(const QStringList& accounts)
{
    QStringList any;
    for (const QString& acc : accounts)
        any << AccTreeCond(QStringLiteral("Prv.Deb"), acc) << AccTreeCond(QStringLiteral("Prv.Cre"), acc);
    return any.isEmpty() ? QString() : QStringLiteral(" AND (") + any.join(QStringLiteral(" OR ")) + u')';
}

// Either side falls under an account of one of the groups (or groups below
// them). EXISTS, not a join: a posting under two accounts of the groups is
// one posting still.
QString EitherSideGroups(const TAccReportCond& cond, const QStringList& groups)
{
    if (groups.isEmpty())
        return QString();
    QStringList codes;
    for (const QString& g : groups)
        codes << RptGroupCodeCond(g, QStringLiteral("Grp.Grp"));
    const auto side = [&](const QString& column) {
        return QStringLiteral("EXISTS (SELECT 1 FROM BuhAccGrp Grp WHERE Grp.Plan_Id=") + SqlStr(cond.Plan)
               + QStringLiteral(" AND (") + codes.join(QStringLiteral(" OR ")) + QStringLiteral(") AND ")
               + AccTreeColCond(column, QStringLiteral("Grp.Acc")) + u')';
    };
    return QStringLiteral(" AND (") + side(QStringLiteral("Prv.Deb")) + QStringLiteral(" OR ")
           + side(QStringLiteral("Prv.Cre")) + u')';
}

} // namespace

// --- the pivot engine ---

QStringList PivotKeys(TLwQuery& query, const QString& table, const QString& keyExpr, const QString& orderExpr,
                      const QString& where, const QStringList& before, bool keepPlans)
{
    const QString order = orderExpr.isEmpty() ? QStringLiteral("1") : orderExpr;
    // Made once: a pattern compiled for every report cost more of the
    // client than the rest of the keys' statement.
    static const QRegularExpression direction(QStringLiteral(" (DESC|ASC)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    const bool keptBefore = query.KeepPlan;
    query.KeepPlan = keepPlans;
    const auto restore = qScopeGuard([&] { query.KeepPlan = keptBefore; });
    RunQueryLines(&query, true,
                  before
                      + QStringList{QStringLiteral("SELECT ") + keyExpr + QStringLiteral(" FROM ") + table
                                    + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
                                    + QStringLiteral(" GROUP BY ") + keyExpr
                                    + (orderExpr.isEmpty() ? QString() : u',' + QString(orderExpr).remove(direction))
                                    + QStringLiteral(" ORDER BY ") + order});
    QStringList keys;
    for (query.First(); !query.Eof(); query.Next())
        keys << query.Field(0).AsString();
    query.Close();
    // A work table holds at most 1 600 columns: more keys than that are
    // refused in words before the server refuses them in its own.
    if (keys.size() > kPivotColumnLimit)
        throw EBuhException(QStringLiteral("Слишком много колонок в отчете: %1 (не более %2). Уточните фильтр.")
                                .arg(keys.size())
                                .arg(kPivotColumnLimit));
    return keys;
}

QString PivotKeyJoin(const QStringList& keys, const QString& keyExpr)
{
    if (keys.isEmpty())
        return QString();
    // Each row finds its key once, by a hash of the keys: a filter per
    // column would compare every row with every key in the collation. The
    // keys are written into the one string, made large enough at once.
    qsizetype size = 0;
    for (const QString& key : keys)
        size += key.size() + 16;
    QString sql;
    sql.reserve(size + keyExpr.size() + 64);
    sql.append(QLatin1String(" LEFT JOIN (VALUES "));
    for (int i = 0; i < keys.size(); ++i) {
        sql.append(i == 0 ? QLatin1String("(") : QLatin1String(",(")).append(QString::number(i)).append(u',');
        AppendSqlStr(sql, keys.at(i));
        sql.append(u')');
    }
    return sql.append(QLatin1String(") PivotCol(PivotNo,PivotKey) ON PivotCol.PivotKey=")).append(keyExpr);
}

QString PivotSums(int count, const QString& amount, const QString& prefix, int first, const QString& cast)
{
    // A report of many columns spreads into some kilobytes of text: it is
    // written into one string made large enough at once, where a string
    // per piece, each copied on, would cost the client more than the
    // server's planning of it.
    const QLatin1String filter(") FILTER (WHERE PivotCol.PivotNo=");
    QString sql;
    sql.reserve(qsizetype(count) * (amount.size() + filter.size() + cast.size() + prefix.size() + 32));
    for (int i = first; i < first + count; ++i) {
        const QString n = QString::number(i);
        sql.append(QLatin1String(",SUM(")).append(amount).append(filter).append(n).append(u')');
        sql.append(cast).append(u' ').append(prefix).append(n);
    }
    return sql;
}

QString PivotColumns(int count, const QString& prefix, int first)
{
    QString sql;
    for (int i = 0; i < count; ++i)
        sql += u',' + prefix + QString::number(first + i) + QStringLiteral(" numeric(19,4) NULL");
    return sql;
}

QString PeriodStartExpr(int level, const QString& column)
{
    const QString day = QStringLiteral("date_trunc('day',") + column + u')';
    switch (level) {
    case 4:
        // Weeks start on Monday, as the server's ISO weeks do.
        return QStringLiteral("date_trunc('week',") + column + u')';
    case 5:
        return QStringLiteral("(date_trunc('month',") + column + QStringLiteral(")+CASE WHEN EXTRACT(DAY FROM ")
               + column + QStringLiteral(")<11 THEN interval '0 day' WHEN EXTRACT(DAY FROM ") + column
               + QStringLiteral(")<21 THEN interval '10 day' ELSE interval '20 day' END)");
    case 6:
        return QStringLiteral("date_trunc('month',") + column + u')';
    case 7:
        return QStringLiteral("date_trunc('quarter',") + column + u')';
    case 8:
        return QStringLiteral("date_trunc('year',") + column + u')';
    default:
        return day;
    }
}

QString PeriodEndExpr(int level, const QString& column)
{
    switch (level) {
    case 4:
        return u'(' + column + QStringLiteral("+interval '6 day')");
    case 5:
        // The third decade runs to the month's end, whatever its length.
        return QStringLiteral("(CASE WHEN EXTRACT(DAY FROM ") + column + QStringLiteral(")=21 THEN date_trunc('month',")
               + column + QStringLiteral(")+interval '1 month'-interval '1 day' ELSE ") + column
               + QStringLiteral("+interval '9 day' END)");
    case 6:
        return u'(' + column + QStringLiteral("+interval '1 month'-interval '1 day')");
    case 7:
        return u'(' + column + QStringLiteral("+interval '3 month'-interval '1 day')");
    case 8:
        return u'(' + column + QStringLiteral("+interval '1 year'-interval '1 day')");
    default:
        return QStringLiteral("NULL::timestamp");
    }
}

QString AccountTopExpr(const QString& column)
{
    return u'(' + PathPart(column, 1) + QStringLiteral(") COLLATE ci");
}

QString AccountLevel2Expr(const QString& column)
{
    return QStringLiteral("(CASE WHEN ") + PathPart(column, 3) + QStringLiteral("<>'' THEN ") + PathPart(column, 1)
           + QStringLiteral("||'.'||") + PathPart(column, 2) + QStringLiteral(" ELSE ") + column
           + QStringLiteral(" END) COLLATE ci");
}

// --- journal-orders and statements ---

QStringList OrvLevelNames()
{
    return {QStringLiteral("Счет"),  QStringLiteral("Проводка"), QStringLiteral("Операция"),
            QStringLiteral("День"),  QStringLiteral("Неделя"),   QStringLiteral("Декада"),
            QStringLiteral("Месяц"), QStringLiteral("Квартал"),  QStringLiteral("Год")};
}

QStringList OrvAccounts(const QString& filter)
{
    QStringList accounts;
    for (const QString& item : filter.split(u','))
        if (!item.trimmed().isEmpty())
            accounts << item.trimmed();
    return accounts;
}

QStringList BuildOrvReport(TLwQuery& query, const TAccReportCond& cond, const TOrvOptions& options)
{
    const int w = PathWidth();
    const int level = options.Level >= 0 && options.Level <= 8 ? options.Level : 0;
    const bool journal = options.Kind == TOrvKind::JournalOrder;
    const QString baseSide = journal ? QStringLiteral("Prv.Cre") : QStringLiteral("Prv.Deb");
    const QString korrSide = journal ? QStringLiteral("Prv.Deb") : QStringLiteral("Prv.Cre");
    const QString acc = QStringLiteral("varchar(%1) COLLATE ci NULL").arg(w);

    // The postings per chosen account, grouped to the level's rows, made as
    // a table of their own (see RptTempTableAs) of the columns' own types.
    QString rowColumns;
    QString rowSelect;
    QString rowGroup;
    if (level == 1 || level == 2) {
        rowColumns = kOrvPostingColumns;
        rowSelect = QStringLiteral(",Prv.KeyProv AS keyprov,date_trunc('day',Prv.DateReg)::timestamp(0) AS datereg,"
                                   "Prv.NumDoc AS numdoc,Prv.Comm AS comm,Prv.Table_Id AS table_id,"
                                   "Prv.Doc_Id AS doc_id");
        rowGroup = QStringLiteral(",Prv.KeyProv,date_trunc('day',Prv.DateReg),Prv.NumDoc,Prv.Comm,Prv.Table_Id,"
                                  "Prv.Doc_Id");
    } else if (level >= 3) {
        rowColumns = QStringLiteral(",datereg timestamp(0) NULL");
        rowGroup = u',' + PeriodStartExpr(level, QStringLiteral("Prv.DateReg"));
        rowSelect = rowGroup + QStringLiteral("::timestamp(0) AS datereg");
    }
    const QString accType = QStringLiteral("::varchar(%1) COLLATE ci").arg(w);
    const QString korr = u'(' + AccountTopExpr(korrSide) + u')' + accType;
    // No account chosen: the rows' table stands empty.
    QStringList lines =
        options.Accounts.isEmpty()
            ? QStringList{RptTempTable(kOrvRows, QStringLiteral("base ") + acc + QStringLiteral(",korr ") + acc
                                                     + rowColumns + QStringLiteral(",sumprv numeric(19,4) NULL"))
                          + u';'}
            : QStringList{RptTempTableAs(kOrvRows),
                          QStringLiteral("SELECT A.acc") + accType + QStringLiteral(" AS base,") + korr
                              + QStringLiteral(" AS korr") + rowSelect
                              + QStringLiteral(",SUM(Prv.SumPrv)::numeric(19,4) AS sumprv"),
                          QStringLiteral("FROM BUHPROV Prv JOIN ") + AccountValues(options.Accounts)
                              + QStringLiteral(" A(n,acc) ON ") + AccTreeColCond(baseSide, QStringLiteral("A.acc")),
                          QStringLiteral("WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
                              + ZhoCond(options.ZhoCode) + RptPeriodCond(cond, QStringLiteral("Prv.DateReg"))
                              + PlaceUserCond(options.Place, options.User) + NeitherSideLeftOut(cond)
                              + EitherSideRegCond(options.WithReg, options.RegCode)
                              + RptBudgetCond(cond, QStringLiteral("Prv.BudCode")),
                          QStringLiteral("GROUP BY A.n,A.acc,") + korr + rowGroup + u';'};

    // Level 0 spreads the chosen accounts into the columns, the others the
    // correspondents.
    const QString columnKey = level == 0 ? QStringLiteral("base") : QStringLiteral("korr");
    const QStringList keys = PivotKeys(query, kOrvRows, columnKey, {}, {}, lines);
    QString endRow;
    if (level == 1 || level == 2)
        endRow = kOrvPostingColumns;
    else if (level >= 3)
        endRow = QStringLiteral(",datereg timestamp(0) NULL,dateend timestamp(0) NULL");
    const QString sums = PivotSums(int(keys.size()), QStringLiteral("sumprv"), QStringLiteral("Sum"));
    const QString rowsWithKeys = kOrvRows + PivotKeyJoin(keys, columnKey);
    QStringList names;
    for (int i = 0; i < keys.size(); ++i)
        names << QStringLiteral("Sum") + QString::number(i);
    const QString sumNames = names.isEmpty() ? QString() : u',' + names.join(u',');
    lines = QStringList{RptTempTable(kOrvEnd, QStringLiteral("no smallint NULL,base ") + acc
                                                  + QStringLiteral(",nobase smallint NULL,Acc ") + acc + endRow
                                                  + PivotColumns(keys.size(), QStringLiteral("Sum"))
                                                  + QStringLiteral(",SumAll numeric(19,4) NULL"))
                        + u';'};
    if (level == 0) {
        lines << QStringLiteral("INSERT INTO ") + kOrvEnd + QStringLiteral("(no,base,nobase,Acc") + sumNames
                     + QStringLiteral(",SumAll)")
              << QStringLiteral("SELECT GROUPING(korr),korr,CASE WHEN GROUPING(korr)=0 THEN 1 END,"
                                "CASE WHEN GROUPING(korr)=0 THEN korr ELSE ")
                     + SqlStr(QStringLiteral("Итого")) + QStringLiteral(" END") + sums
                     + QStringLiteral(",SUM(sumprv) FROM ") + rowsWithKeys
                     + QStringLiteral(" GROUP BY GROUPING SETS ((korr),())") + u';';
    } else {
        QString rows;
        QString group;
        QString select;
        if (level == 1 || level == 2) {
            // An operation shows the number and text of its first posting.
            rows = kOrvPostingNames;
            select = QStringLiteral(",MIN(keyprov),datereg,(array_agg(numdoc ORDER BY keyprov))[1],"
                                    "(array_agg(comm ORDER BY keyprov))[1],table_id,doc_id");
            group = level == 1 ? QStringLiteral("base,keyprov,datereg,table_id,doc_id")
                               : QStringLiteral("base,datereg,table_id,doc_id");
        } else {
            rows = QStringLiteral(",datereg,dateend");
            select = QStringLiteral(",datereg,") + PeriodEndExpr(level, QStringLiteral("datereg"));
            group = QStringLiteral("base,datereg");
        }
        // Detail rows, the subtotal "Всего" of each account and the total:
        // one pass over the rows.
        lines << QStringLiteral("INSERT INTO ") + kOrvEnd + QStringLiteral("(no,base,nobase,Acc") + rows + sumNames
                     + QStringLiteral(",SumAll)")
              << QStringLiteral("SELECT G.* FROM (SELECT GROUPING(base),base,CASE WHEN GROUPING(base)=1 THEN NULL"
                                " WHEN GROUPING(datereg)=1 THEN 2 ELSE 1 END,CASE WHEN GROUPING(base)=1 THEN ")
                     + SqlStr(QStringLiteral("Итого")) + QStringLiteral(" WHEN GROUPING(datereg)=1 THEN ")
                     + SqlStr(QStringLiteral("Всего")) + QStringLiteral(" END") + select + sums
                     + QStringLiteral(",SUM(sumprv) FROM ") + rowsWithKeys
                     + QStringLiteral(" GROUP BY GROUPING SETS ((") + group + QStringLiteral("),(base),())) G") + u';'
              << QStringLiteral("INSERT INTO ") + kOrvEnd
                     + QStringLiteral("(no,base,nobase,Acc) SELECT 0,base,0,base FROM ") + kOrvEnd
                     + QStringLiteral(" WHERE nobase=2;");
        // The grouped pass writes the row columns of the totals as NULL; the
        // key of a detail row is a posting's, which a total has not.
        if (level == 1 || level == 2)
            lines << QStringLiteral("UPDATE ") + kOrvEnd
                         + QStringLiteral(" SET keyprov=NULL,numdoc=NULL,comm=NULL WHERE COALESCE(nobase,0)<>1;");
        if (level >= 4)
            lines << QStringLiteral("UPDATE ") + kOrvEnd + QStringLiteral(" SET dateend=NULL WHERE datereg IS NULL;");
    }
    RptRunLines(query, lines);
    return keys;
}

QStringList OrvSelect(int level)
{
    QString order = QStringLiteral("ORDER BY no,base,nobase NULLS FIRST");
    if (level >= 1 && level <= 8)
        order += QStringLiteral(",datereg NULLS FIRST");
    if (level == 1 || level == 2)
        order += QStringLiteral(",keyprov NULLS FIRST");
    return {QStringLiteral("SELECT * FROM ") + kOrvEnd, order + QStringLiteral(",Acc")};
}

// --- the chess sheet ---

QStringList BuildChessSheet(TLwQuery& query, const TAccReportCond& cond, const TShaOptions& options)
{
    const QString acc = QStringLiteral("varchar(%1) COLLATE ci NULL").arg(PathWidth());
    // An account keeps its full path when "С субсчетами" is on and it falls
    // under a chosen account; every other one is cut to two levels.
    const auto axis = [&](const QString& column) {
        const QString cut = AccountLevel2Expr(column);
        if (!options.WithSub || options.Accounts.isEmpty())
            return cut;
        QStringList chosen;
        for (const QString& a : options.Accounts)
            chosen << AccTreeCond(column, a);
        return QStringLiteral("(CASE WHEN ") + chosen.join(QStringLiteral(" OR ")) + QStringLiteral(" THEN ") + column
               + QStringLiteral(" ELSE ") + cut + QStringLiteral(" END)");
    };
    const QString deb = axis(QStringLiteral("Prv.Deb"));
    const QString cre = axis(QStringLiteral("Prv.Cre"));
    // The rows' table is the session's: a run makes no table of its own.
    const QStringList rows{RptSessionTable(kShaRows, QStringLiteral("deb ") + acc + QStringLiteral(",cre ") + acc
                                                         + QStringLiteral(",sumprv numeric(19,4) NULL"))
                               + u';',
                           QStringLiteral("INSERT INTO ") + kShaRows + QStringLiteral("(deb,cre,sumprv)"),
                           QStringLiteral("SELECT ") + deb + u',' + cre + QStringLiteral(",SUM(Prv.SumPrv)"),
                           QStringLiteral("FROM BUHPROV Prv"),
                           QStringLiteral("WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
                               + RptPeriodCond(cond, QStringLiteral("Prv.DateReg"))
                               + PlaceUserCond(options.Place, options.User) + ZhoCond(options.ZhoCode)
                               + EitherSideAccounts(options.Accounts) + EitherSideGroups(cond, options.Groups)
                               + RptBudgetCond(cond, QStringLiteral("Prv.BudCode")) + NeitherSideLeftOut(cond)
                               + EitherSideRegCond(false, options.RegCode),
                           QStringLiteral("GROUP BY 1,2;")};
    return PivotKeys(query, kShaRows, QStringLiteral("cre"), {}, {}, rows, true);
}

QStringList ChessSelect(const QStringList& columns)
{
    // The total row comes of the empty grouping set: it is there also when
    // the period has no postings.
    const QString amount = QStringLiteral("::numeric(19,4)");
    // The columns' parts are lines of their own (see DayOborSelect).
    return {QStringLiteral("SELECT GROUPING(deb)::smallint AS no,(CASE WHEN GROUPING(deb)=1 THEN ")
                + SqlStr(QStringLiteral("Итого")) + QStringLiteral(" ELSE ") + SqlStr(QStringLiteral("Дб."))
                + QStringLiteral("||deb END)::varchar(%1) COLLATE ci AS path").arg(PathWidth() + 3),
            PivotSums(int(columns.size()), QStringLiteral("sumprv"), QStringLiteral("Sum"), 0, amount),
            QStringLiteral(",SUM(sumprv)") + amount + QStringLiteral(" AS SumAll FROM ") + kShaRows,
            PivotKeyJoin(columns, QStringLiteral("cre")),
            QStringLiteral(" GROUP BY GROUPING SETS ((deb),())"),
            QStringLiteral("ORDER BY no,path")};
}

// --- the day turnover sheet ---

namespace {
// A correspondent's key among the sheet's rows: its side, then its account.
const QString kDayKey = QStringLiteral("IsCre||';'||Korr");
} // namespace

QList<TDayObKorr> BuildDayObor(TLwQuery& query, const TAccReportCond& cond)
{
    // Both turnovers in one pass over the period's postings, each posting
    // unfolded into its two sides and kept on the side that falls under
    // the sheet's account: the debit turnover (IsCre 1) split by the
    // credited correspondents, the credit turnover by the debited ones. RUZ
    // and account are of the sheet's side, the source and the report mark
    // of the correspondent's. Only the postings with a side under the
    // account are unfolded; the chart is joined for the correspondent's
    // source only (see NeitherSideLeftOut). The rows go to a table of fixed
    // columns made once in a session (see RptSessionTable): a run makes and
    // drops no table, and the sheet is spread into its columns, and its
    // opening balance reckoned, by the select that reads it.
    const QString acc = QStringLiteral("varchar(%1) COLLATE ci NULL").arg(PathWidth());
    QStringList rows{
        RptSessionTable(kDayRows, QStringLiteral("DateReg timestamp(0) NULL,Korr ") + acc
                                      + QStringLiteral(",IsCre smallint NULL,CBC varchar(28) COLLATE ci NULL,"
                                                       "CosGU char(3) COLLATE ci NULL,SumPrv numeric NULL"))
            + u';',
        QStringLiteral("INSERT INTO ") + kDayRows + QStringLiteral("(DateReg,Korr,IsCre,CBC,CosGU,SumPrv)"),
        QStringLiteral("SELECT DateReg,Korr,IsCre,CBC,CosGU,SUM(SumPrv) FROM ("),
        QStringLiteral("SELECT date_trunc('day',Prv.DateReg)::timestamp(0) DateReg,")
            + AccountLevel2Expr(QStringLiteral("S.Korr"))
            + QStringLiteral(" Korr,S.IsCre,COALESCE(S.CBC,'') CBC,COALESCE(S.CosGU,'') CosGU,"
                             "ROUND(Prv.SumPrv,2) SumPrv FROM BUHPROV Prv"
                             " CROSS JOIN LATERAL (VALUES (1,Prv.Deb,Prv.Cre,Prv.DebCBC,Prv.DebCOSGU,Prv.DebReg),"
                             "(0,Prv.Cre,Prv.Deb,Prv.CreCBC,Prv.CreCOSGU,Prv.CreReg)) S(IsCre,Own,Korr,CBC,CosGU,Reg)")
            + RptSideChartJoin(cond, QStringLiteral("S.Korr"), QStringLiteral("Acc"))
            + RptSideWhere(cond, QStringLiteral("S.Own"), QStringLiteral("S.Reg"), QStringLiteral("S.Korr"),
                           QStringLiteral("Acc")),
        QStringLiteral(") T GROUP BY DateReg,Korr,IsCre,CBC,CosGU;")};

    // The columns: the debit turnover's correspondents, then the credit's.
    QList<TDayObKorr> korrs;
    const QStringList keys = PivotKeys(query, kDayRows, kDayKey, QStringLiteral("IsCre DESC,Korr"), {}, rows, true);
    for (const QString& k : keys) {
        // The side is a number, so the key's first ";" ends it.
        const qsizetype cut = k.indexOf(u';');
        TDayObKorr korr;
        korr.IsCre = QStringView(k).left(cut) == u"1";
        korr.Korr = k.mid(cut + 1);
        korr.Field = (korr.IsCre ? QStringLiteral("DSUM") : QStringLiteral("CSUM")) + QString::number(korrs.size());
        korrs << korr;
    }
    return korrs;
}

QStringList DayOborSelect(const TAccReportCond& cond, const QList<TDayObKorr>& korrs, bool byCbc)
{
    // The account or the group's accounts, read where they are used.
    const QString accounts = u'(' + RptAccountsSelect(cond) + u')';
    // A passive account counts its balance credit minus debit; a group
    // does when all its accounts are passive.
    QString passive;
    if (cond.GroupsMode())
        passive = QStringLiteral("(SELECT COALESCE(bool_and(Acc.TypeBalance=1),false) FROM buhplan Acc JOIN ")
                  + accounts + QStringLiteral(" A ON A.Path=Acc.Path WHERE Acc.Plan_Id=") + SqlStr(cond.Plan) + u')';
    else
        passive = QStringLiteral("COALESCE((SELECT Acc.TypeBalance=1 FROM buhplan Acc WHERE Acc.Plan_Id=")
                  + SqlStr(cond.Plan) + QStringLiteral(" AND Acc.Path=") + SqlStr(cond.BaseAcc.trimmed())
                  + QStringLiteral(" LIMIT 1),false)");
    // The debit turnover's keys come first: a key's index is its column's.
    QStringList keys;
    int debCount = 0;
    for (const TDayObKorr& k : korrs) {
        keys << (k.IsCre ? QStringLiteral("1;") : QStringLiteral("0;")) + k.Korr;
        debCount += k.IsCre ? 1 : 0;
    }
    const int creCount = int(korrs.size()) - debCount;
    const QString amount = QStringLiteral("::numeric(19,4)");
    const QString sums = PivotSums(debCount, QStringLiteral("SumPrv"), QStringLiteral("DSUM"), 0, amount)
                         + QStringLiteral(",SUM(SumPrv) FILTER (WHERE IsCre=1)") + amount + QStringLiteral(" SumDeb")
                         + PivotSums(creCount, QStringLiteral("SumPrv"), QStringLiteral("CSUM"), debCount, amount)
                         + QStringLiteral(",SUM(SumPrv) FILTER (WHERE IsCre=0)") + amount + QStringLiteral(" SumCre");
    QString names;
    names.reserve(korrs.size() * 8 + 16);
    for (const TDayObKorr& k : korrs)
        if (k.IsCre)
            names.append(u',').append(k.Field);
    names.append(QLatin1String(",SumDeb"));
    for (const TDayObKorr& k : korrs)
        if (!k.IsCre)
            names.append(u',').append(k.Field);
    names.append(QLatin1String(",SumCre"));
    const QString null = QStringLiteral(",NULL") + amount;
    const QString nulls = null.repeated(korrs.size() + 2);
    QString sets = QStringLiteral("(DateReg),()");
    if (byCbc)
        sets += QStringLiteral(",(DateReg,CBC,CosGU)");
    const QString open = QStringLiteral("O");
    // The balance rows' empty cells are of the columns' types: a column of
    // the union keeps its type's size only where every branch has it.
    const QString none = QStringLiteral("NULL::timestamp(0),NULL::smallint,NULL::varchar(28) COLLATE ci,"
                                        "NULL::varchar(3) COLLATE ci");
    // The opening balance of the account or of the group's accounts (see
    // ReportOpeningNet), with the sign it is shown by, reckoned once; the
    // days, their КБК rows and the totals of the period in one pass, each
    // day with its running balance from the opening one and the period with
    // its change (a КБК row has no balance of its own); then the opening
    // (no 0) and closing (no 3) balances.
    // The long parts are lines of their own: the query joins the lines,
    // and the text is not copied on for every part added.
    return {
        QStringLiteral("WITH O AS (SELECT S.s,(S.s*") + ReportOpeningNet(cond, accounts, cond.SrcFin)
            + QStringLiteral(")::numeric(19,4) AS b FROM (SELECT CASE WHEN ") + passive
            + QStringLiteral(" THEN -1 ELSE 1 END::smallint AS s) S),"),
        QStringLiteral("G AS (SELECT CASE WHEN GROUPING(DateReg)=1 THEN 2 ELSE 1 END AS no,DateReg,")
            + (byCbc ? QStringLiteral("CASE WHEN GROUPING(CBC)=0 THEN 1 END AS IsCBC,CASE WHEN GROUPING(CBC)=0 THEN CBC"
                                      " END AS CBC,CASE WHEN GROUPING(CosGU)=0 THEN CosGU END AS CosGU")
                     : QStringLiteral("NULL::smallint AS IsCBC,NULL AS CBC,NULL AS CosGU")),
        sums,
        QStringLiteral(" FROM ") + kDayRows,
        PivotKeyJoin(keys, kDayKey),
        QStringLiteral(" GROUP BY GROUPING SETS (") + sets + QStringLiteral(")),"),
        QStringLiteral("R AS (SELECT G.*,CASE WHEN G.no=2 THEN O.s*(COALESCE(G.SumDeb,0)-COALESCE(G.SumCre,0))"
                       " WHEN G.IsCBC IS NULL THEN O.s*SUM(COALESCE(G.SumDeb,0)-COALESCE(G.SumCre,0))"
                       " OVER (PARTITION BY G.no,G.IsCBC ORDER BY G.DateReg)+O.b END AS SumRest FROM G CROSS JOIN ")
            + open + QStringLiteral(" O)"),
        QStringLiteral("SELECT no::smallint AS no,DateReg,IsCBC::smallint AS IsCBC,CBC::varchar(28) COLLATE ci AS CBC,"
                       "CosGU::varchar(3) COLLATE ci AS CosGU"),
        names,
        QStringLiteral(",SumRest::numeric(19,4) AS SumRest FROM R"),
        QStringLiteral("UNION ALL SELECT 0::smallint,") + none,
        nulls,
        QStringLiteral(",b::numeric(19,4) FROM ") + open,
        QStringLiteral("UNION ALL SELECT 3::smallint,") + none,
        nulls,
        QStringLiteral(",(O.b+R.SumRest)::numeric(19,4) FROM R CROSS JOIN ") + open + QStringLiteral(" O WHERE R.no=2"),
        QStringLiteral("ORDER BY no,DateReg,IsCBC NULLS FIRST,CBC,CosGU")};
}
