/*
 * Builds a report that sets cash spending, accruals and account balances side by side per pair of
 * КБК and КОСГУ, and stores finished quarters of it. BuildAnIspBud gathers raw sums into one
 * temporary work table (NN 0), folds them into a row per pair (NN 1) and adds a total row (NN 2);
 * AnIspBudSelect reads the last two kinds. One list of formulas gives both the SQL of the computed
 * columns and their captions. Build and select must share an open transaction, because the table
 * is dropped at commit. Storing works apart from this: SaveAnIspBud replaces a quarter under a
 * lock, and ReadAnIspBudRows reads it back.
 */
#include "payroll/accounting/reports/anispbud.h"

#include "libmain/books/budgetref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhostcalc.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDir>

// AnIspSideInsert derives the names of its helper tables from this one, RptAnIspBud_Cre and
// RptAnIspBud_Deb, so a change here renames them too.
const QString kAnIspBudTable = QStringLiteral("RptAnIspBud");

namespace {

// Holds the accounts named in the pairs' lists and the balances TBuhOstCalc works out for them. It
// is made only when BuhSetCbcAcc exists.
const QString kAnIspOst = QStringLiteral("RptAnIspOst");

// The amounts of the work table after the four balance columns.
const char* const kAnIspAmounts[] = {
    "Kt304",    "DT20134",  "KT20134",  "S20134",   "DT401",     "KT401",      "S401",       "DT106",
    "KT106",    "S106",     "DT999",    "KT999",    "S999",      "Otklon",     "Vosst",      "DT304izv",
    "KT304izv", "DT304043", "KT304043", "DT304047", "KT304047",  "DT30406",    "KT30406",    "DT304062",
    "KT304062", "Izvesh",   "Izvesh3",  "Izvesh7",  "VPer30406", "VPer304062", "DT210KT304", "Chk"};

// Every amount a row carries: the balances of the pair's accounts and the
// rest.
QStringList AnIspSummed()
{
    // Chk stays out because it is computed last, from finished sums. Formula columns such as S401
    // are in the list although nothing fills them in the NN 0 rows: there they sum to null, and
    // once the formulas have run the same list gives the total row its real figures.
    QStringList columns{QStringLiteral("DT"), QStringLiteral("KT"), QStringLiteral("DTEnd"), QStringLiteral("KTEnd")};
    for (const char* c : kAnIspAmounts)
        if (qstrcmp(c, "Chk") != 0)
            columns << QString::fromLatin1(c);
    return columns;
}

// Turns DT and KT into "SUM(DT),SUM(KT)". The order is kept, so the result lines up by position
// with an INSERT column list joined from the same names.
QString SumsOf(const QStringList& columns)
{
    QStringList sums;
    for (const QString& c : columns)
        sums << QStringLiteral("SUM(") + c + u')';
    return sums.join(u',');
}

// The account and its sub-accounts on a posting's side; "(NOT ...)" for
// NotIn. An empty side column reads as no account.
QString SideCond(const QString& side, const QString& acc)
{
    // An account the settings leave empty reads "Пустой" in the formulas'
    // captions and is no account of the chart: it matches no posting. (As
    // a code it would cost a case-folding match of every posting's side.)
    if (acc == EmptyText(QString()))
        return QStringLiteral("FALSE");
    // The COALESCE matters to NotSide: a null side would make the comparison null and its negation
    // null too, and a posting with no account there would drop out of the sum instead of counting
    // as "not this account".
    return AccTreeCond(QStringLiteral("COALESCE(Prv.") + side + QStringLiteral(",'')"), acc);
}
QString NotSide(const QString& side, const QString& acc)
{
    // For an account left empty in the settings SideCond gives FALSE, so this becomes "(NOT
    // FALSE)": the exclusion falls away and the rest of the condition decides.
    return QStringLiteral("(NOT ") + SideCond(side, acc) + u')';
}
// Any account of a comma-separated list on the side.
QString AnySide(const QString& side, const QString& list)
{
    // Blanks around the commas and empty items are dropped, so "A, ,B" gives two conditions joined
    // by OR. A list without accounts gives FALSE and not an empty text, which would break the SQL
    // around it.
    QStringList conds;
    for (const QString& a : list.split(u',', Qt::SkipEmptyParts))
        if (!a.trimmed().isEmpty())
            conds << SideCond(side, a.trimmed());
    return conds.isEmpty() ? QStringLiteral("FALSE") : u'(' + conds.join(QStringLiteral(" OR ")) + u')';
}

// A posting-sum column: the side whose КБК and КОСГУ it takes, and which
// postings it sums.
struct TAnIspSum {
    // Serves both as the alias in the side's SELECT and as the target of the INSERT, so it must be
    // a column that BuildAnIspBud creates.
    QString Column;
    // Chooses the side a posting is grouped by, which need not be the side Cond tests: DT210KT304
    // tests the debit account but is grouped by the codes of the credit side.
    bool OnCredit = false;
    // SQL over the alias Prv. Unless Cash is set, AnIspSideInsert adds the period's start to it.
    QString Cond;
    // The cash account's turnovers start where the stored balances end,
    // not at the period's start.
    bool Cash = false;
};

// Gives the raw turnovers that the stage 1 formulas net against one another. These conditions, the
// words in AnIspBudFormulas and the sets in AnIspBudDrillFor describe the same postings
// separately, so a change to one has to be carried into the other two.
QList<TAnIspSum> AnIspSums()
{
    const QString deb = QStringLiteral("Deb");
    const QString cre = QStringLiteral("Cre");
    const QString a05 = Acc304_05();
    QList<TAnIspSum> sums{
        {QStringLiteral("KT304"), true, SideCond(cre, a05)},
        {QStringLiteral("DT20134"), false, SideCond(deb, Acc201_34()), true},
        {QStringLiteral("KT20134"), true, SideCond(cre, Acc201_34()), true},
        {QStringLiteral("KT401"), true, SideCond(cre, Acc40101())},
        {QStringLiteral("DT401"), false, SideCond(deb, Acc40101())},
        {QStringLiteral("KT106"), true, SideCond(cre, Acc106())},
        {QStringLiteral("DT106"), false, SideCond(deb, Acc106())},
        {QStringLiteral("KT999"), true, AnySide(cre, SpisAcc_999())},
        {QStringLiteral("DT999"), false, AnySide(deb, SpisAcc_999())},
    };
    // The suffix makes two columns per account, for example KT30406 and DT30406. Postings whose
    // opposite side is a05 stay out of both.
    const struct {
        const char* suffix;
        QString acc;
    } notices[] = {
        {"304izv", Acc_304_izv()}, {"304043", Acc304_04_3()}, {"304047", Acc304_04_7()}, {"30406", Acc304_06()}};
    for (const auto& n : notices) {
        const QString suffix = QString::fromLatin1(n.suffix);
        sums << TAnIspSum{QStringLiteral("KT") + suffix, true,
                          SideCond(cre, n.acc) + QStringLiteral(" AND ") + NotSide(deb, a05)};
        sums << TAnIspSum{QStringLiteral("DT") + suffix, false,
                          SideCond(deb, n.acc) + QStringLiteral(" AND ") + NotSide(cre, a05)};
    }
    sums << TAnIspSum{QStringLiteral("KT304062"), true, SideCond(cre, Acc304_062())};
    sums << TAnIspSum{QStringLiteral("DT304062"), false, SideCond(deb, Acc304_062())};
    // The debit turnover of a05, except against Acc304_04. The Kt304 formula takes it off the
    // credit turnover: 500 on credit with 20 here gives 480.
    sums << TAnIspSum{QStringLiteral("Vosst"), false,
                      SideCond(deb, a05) + QStringLiteral(" AND ") + NotSide(cre, Acc304_04())};
    sums << TAnIspSum{QStringLiteral("DT210KT304"), true, SideCond(deb, Acc210_2())};
    return sums;
}

// The sources of the side's account, the RUZ on either side, the closed
// state of either side's RUZ.
QString AnIspPostingFilters(const TAccReportCond& cond, const TAnIspBudOptions& options)
{
    QString where;
    if (const QString src = SrcFinSql(cond.SrcFin, QStringLiteral("Acc.SrcFin")); !src.isEmpty())
        where += QStringLiteral(" AND ") + src;
    // An empty debit condition is taken to mean no limit by RUZ, so the credit side is then not
    // asked. Otherwise the outer parentheses keep the OR from spreading to the neighbouring
    // conditions.
    const QString debReg = MakeCouWhere(QString(), cond.Reg, nullptr, QStringLiteral("Prv.DebReg"));
    if (!debReg.isEmpty())
        where += QStringLiteral(" AND ((") + debReg + QStringLiteral(") OR (")
                 + MakeCouWhere(QString(), cond.Reg, nullptr, QStringLiteral("Prv.CreReg")) + QStringLiteral("))");
    // Other values of IsClose add no condition. The text relies on the aliases DebReg and CreReg,
    // which the two LwReg joins in AnIspSideInsert provide.
    if (options.IsClose == 0 || options.IsClose == 1)
        where += QStringLiteral(" AND ((") + NullFlagCond(options.IsClose, QStringLiteral("DebReg.IsClose"))
                 + QStringLiteral(") OR (") + NullFlagCond(options.IsClose, QStringLiteral("CreReg.IsClose"))
                 + QStringLiteral("))");
    return where;
}

// The posting sums of one side (the side whose КБК and КОСГУ the columns
// take): one scan, a filtered sum per column. The sums are made by CREATE
// TABLE AS, which the server may spread over its parallel workers (an
// INSERT … SELECT never is), and then added to the work table.
QString AnIspSideInsert(const TAccReportCond& cond, const TAnIspBudOptions& options, bool onCredit,
                        const QList<TAnIspSum>& sums, TDateTime cashFrom)
{
    // A prefix for column names: Cre is the account itself, CreCBC and CreCOSGU are its codes. The
    // chart is joined to the same side, so the filter by sources judges the account that gives the
    // row its codes.
    const QString w = onCredit ? QStringLiteral("Cre") : QStringLiteral("Deb");
    const QString begin = QStringLiteral("Prv.DateReg>=") + SqlDateTime(cond.DateBeg.DatePart());
    QStringList columns;
    QStringList values;
    QStringList any;
    for (const TAnIspSum& s : sums) {
        if (s.OnCredit != onCredit)
            continue;
        columns << s.Column;
        // A cash sum has no lower date of its own and starts at cashFrom in the WHERE below. With
        // balances stored for 01.01 and a period from 01.04 to 30.06, cash turnovers count from
        // 01.01 and the other sums from 01.04.
        const QString when = s.Cash ? s.Cond : u'(' + s.Cond + QStringLiteral(") AND ") + begin;
        values << QStringLiteral("SUM(Prv.SumPrv) FILTER (WHERE ") + when + QStringLiteral(") AS ") + s.Column;
        // The column filters joined by OR become the row filter, so postings that feed no column
        // of this side are not read into groups and leave no empty pairs behind.
        any << u'(' + when + u')';
    }
    // The upper bound is midnight after the last day and is exclusive, so a posting made at some
    // hour of the last day still counts.
    QString where = QStringLiteral("WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
                    + RptBudgetCond(cond, QStringLiteral("Prv.BudCode")) + AnIspPostingFilters(cond, options)
                    + QStringLiteral(" AND Prv.DateReg<") + SqlDateTime(cond.DateEnd.DatePart() + 1);
    // AnIspOstDate returns a date not after the period's start, so this bound cannot cut the sums
    // that begin with the period. With no stored balances it is left out, and cash is summed from
    // the first posting on.
    if (!cashFrom.IsZero())
        where += QStringLiteral(" AND Prv.DateReg>=") + SqlDateTime(cashFrom.DatePart());
    where += QStringLiteral(" AND (") + any.join(QStringLiteral(" OR ")) + u')';
    // Two statements come back as one text. The INSERT reads the helper table with *, by position:
    // NN, the two codes, then the sums in the order of columns, so columns and values must be
    // filled in step. Missing codes become '' because null would match nothing in the later joins.
    const QString sideTable = kAnIspBudTable + u'_' + w;
    return RptTempTableAs(sideTable) + QStringLiteral(" SELECT COALESCE(Prv.") + w
           + QStringLiteral("CBC,'') AS CBC,COALESCE(Prv.") + w + QStringLiteral("COSGU,'') AS COSGU,")
           + values.join(u',')
           + QStringLiteral(" FROM BUHPROV Prv LEFT OUTER JOIN buhplan Acc ON Acc.Plan_Id=Prv.Plan_Id AND Prv.") + w
           + QStringLiteral("=Acc.Path LEFT OUTER JOIN LwReg DebReg ON DebReg.Id=Prv.DebReg"
                            " LEFT OUTER JOIN LwReg CreReg ON CreReg.Id=Prv.CreReg ")
           + where + QStringLiteral(" GROUP BY 1,2;INSERT INTO ") + kAnIspBudTable + QStringLiteral("(NN,CBC,COSGU,")
           + columns.join(u',') + QStringLiteral(") SELECT 0,* FROM ") + sideTable;
}

// The latest closing date of stored balances of the chart not after the
// period's start; zero when none.
TDateTime AnIspOstDate(TLwQuery& query, const TAccReportCond& cond)
{
    // An aggregate without GROUP BY returns one row even when nothing matches, so the field is
    // read without testing for rows; null there means that no balances are stored.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT MAX(DateClose) FROM buhost WHERE Plan_Id=") + SqlStr(cond.Plan)
                   + QStringLiteral(" AND DateClose<=") + SqlDateTime(cond.DateBeg.DatePart())});
    const TDateTime date = query.Field(0).IsNull() ? TDateTime() : query.Field(0).AsDateTime();
    query.Close();
    return date;
}

// The stored cash balances of that date per КБК and КОСГУ, of the accounts
// without sub-accounts (as the balance calculator counts them).
QString AnIspCashBalances(const TAccReportCond& cond, const TAnIspBudOptions& options, TDateTime ostDate)
{
    // The amounts go into the same columns as the cash turnovers, which makes S20134 the cash
    // balance at the period's end: 100 stored on debit, then 50 in and 30 out, give 150 less 30,
    // which is 120. The date must be the one passed to AnIspSideInsert as cashFrom, or turnovers
    // would be missed or counted twice.
    QString where =
        QStringLiteral("WHERE ost.DateClose=") + SqlDateTime(ostDate.DatePart()) + QStringLiteral(" AND ost.Plan_Id=")
        + SqlStr(cond.Plan) + QStringLiteral(" AND COALESCE(ost.COSGU,'')<>'' AND ")
        + AccTreeCond(QStringLiteral("pln.Path"), Acc201_34()) + QStringLiteral(" AND COALESCE(pln.TypeSub,0)=0")
        + MakeCouWhere(QStringLiteral(" AND"), cond.Reg, nullptr, QStringLiteral("ost.Reg"))
        + RptBudgetCond(cond, QStringLiteral("ost.BudCode")) + RptSrcFinCond(cond.SrcFin, QStringLiteral("pln"))
        + RptDelCond(QStringLiteral("pln"));
    if (const QString closed = NullFlagCond(options.IsClose, QStringLiteral("Reg.IsClose")); !closed.isEmpty())
        where += QStringLiteral(" AND ") + closed;
    // GROUP BY 2,3 means the two codes, since position 1 is the constant NN. A column put in front
    // of them would shift the grouping.
    return QStringLiteral("INSERT INTO ") + kAnIspBudTable
           + QStringLiteral("(NN,CBC,COSGU,DT20134,KT20134) SELECT 0,COALESCE(ost.CBC,''),ost.COSGU,"
                            "SUM(ost.DebBeg),SUM(ost.CreBeg) FROM buhost ost"
                            " JOIN buhplan pln ON ost.Path=pln.Path AND pln.Plan_Id=ost.Plan_Id"
                            " LEFT OUTER JOIN LwReg Reg ON Reg.Id=ost.Reg ")
           + where + QStringLiteral(" GROUP BY 2,3");
}

// The pairs' accounts of a comma-separated list, each a row.
QString AnIspListAccounts(const QString& alias)
{
    // The list is split under the collation "C" because PostgreSQL may refuse substring searches
    // under a case-blind, nondeterministic one; callers go back to ci when they compare with Path.
    // A list of two accounts turns its row into two, and an empty list gives none.
    return QStringLiteral("CROSS JOIN LATERAL unnest(string_to_array(") + alias
           + QStringLiteral(".Acc COLLATE \"C\",',')) L(a)");
}

// Needs the NN 0 rows with Acc already set. It adds further NN 0 rows that carry only DT, KT,
// DTEnd and KTEnd under the same CBC, COSGU and Acc as the posting rows, so that the fold into NN
// 1 brings turnovers and balances onto one line.
void AnIspPairBalances(TLwQuery& query, const TAccReportCond& cond, const TAnIspBudOptions& options)
{
    // Accounts are trimmed and made distinct, so one listed by several pairs enters the table
    // once; entered twice, it could match twice in the join that reads the balances. Accounts
    // missing from the chart or outside the chosen sources drop out here.
    RptRunLines(query, {RptTempTable(kAnIspOst, BuhOstColumns()) + u';',
                        QStringLiteral("INSERT INTO ") + kAnIspOst
                            + QStringLiteral("(OstNN,Path,BudCode) SELECT DISTINCT 0,Acc.Path,") + SqlInt(cond.BudCode)
                            + QStringLiteral(" FROM (SELECT DISTINCT btrim(L.a) a FROM ") + kAnIspBudTable
                            + QStringLiteral(" P ") + AnIspListAccounts(QStringLiteral("P"))
                            + QStringLiteral(" WHERE P.NN=0 AND COALESCE(P.Acc,'')<>'') Lst"
                                             " JOIN buhplan Acc ON Acc.Path=(Lst.a COLLATE ci) WHERE Acc.Plan_Id=")
                            + SqlStr(cond.Plan) + RptSrcFinCond(cond.SrcFin, QStringLiteral("Acc"))
                            + RptDelCond(QStringLiteral("Acc")) + u';'});
    // The calculator gets the table by name, and a temporary table exists only in the session that
    // made it, so the calculation has to run on the connection of query.
    TBuhOstCalc calc;
    calc.TableName = kAnIspOst;
    calc.DateFrom = cond.DateBeg.DatePart();
    calc.DateTo = cond.DateEnd.DatePart();
    calc.CouCode = cond.Reg;
    calc.SrcFins = cond.SrcFin;
    // Asks for balances split by КБК; the insert below reads those rows through IsCBC=1.
    calc.ByCbc = true;
    // Values other than 0 and 1 become -1, the same cases in which AnIspPostingFilters adds no
    // condition on closed RUZ.
    calc.CouClosed = options.IsClose == 0 || options.IsClose == 1 ? options.IsClose : -1;
    calc.Parts = 7;
    // The insert that follows needs its DISTINCT: a pair can have three NN 0 rows by now (credit
    // sums, debit sums, stored cash), and joined to each of them a balance of 100 would read 300.
    // Different accounts of one list are added up: 100 and 40 give 140.
    calc.Calc();
    // A pair's row per account of its list: the account's balance for the
    // pair's КБК, repeated on every КОСГУ of that КБК that lists it.
    RptRunLines(query, {QStringLiteral("INSERT INTO ") + kAnIspBudTable
                        + QStringLiteral("(NN,CBC,COSGU,Acc,DT,KT,DTEnd,KTEnd) SELECT 0,P.CBC,P.COSGU,P.Acc,"
                                         "SUM(O.DbBeg),SUM(O.CrBeg),SUM(O.DbEnd),SUM(O.CrEnd) FROM (SELECT DISTINCT "
                                         "CBC,COSGU,Acc FROM ")
                        + kAnIspBudTable + QStringLiteral(" WHERE NN=0 AND COALESCE(Acc,'')<>'') P ")
                        + AnIspListAccounts(QStringLiteral("P")) + QStringLiteral(" JOIN ") + kAnIspOst
                        + QStringLiteral(" O ON O.Path=(btrim(L.a) COLLATE ci) AND O.IsCBC=1 AND COALESCE(O.IsReg,0)=0"
                                         " AND O.CBC=P.CBC GROUP BY P.CBC,P.COSGU,P.Acc")});
}

// The assignments of a stage share one UPDATE, in which the right-hand sides see the row as it was
// before, so a formula that needs another's result must have a later stage. A formula that only
// copies its own column, such as DT210KT304, exists for its caption and is skipped. A stage left
// without assignments would make an invalid SET.
QString FormulaAssignments(const QList<TAnIspBudFormula>& formulas, int stage)
{
    QStringList sets;
    for (const TAnIspBudFormula& f : formulas)
        if (f.Stage == stage && !(f.Terms.size() == 1 && f.Terms[0].Column.compare(f.Column, Qt::CaseInsensitive) == 0))
            sets << f.Column + u'=' + AnIspBudFormulaSql(f);
    return sets.join(u',');
}

TAnIspBudFormula Formula(int stage, const QString& column, const QString& caption, QList<TAnIspBudTerm> terms)
{
    return TAnIspBudFormula{stage, column, caption, std::move(terms)};
}

// Words a term with an exclusion, such as "(КТA кроме ДТB)", matching a SideCond joined with a
// NotSide.
QString Except(const QString& side, const QString& acc, const QString& otherSide, const QString& other)
{
    return u'(' + side + acc + QStringLiteral(" кроме ") + otherSide + other + u')';
}

} // namespace

// Column goes into the SQL and the words only into captions; the accounts in them are read at each
// call. PostgreSQL folds unquoted names to lower case, so Kt304 and KT304 are one column: stage 1
// replaces the raw credit turnover by the net figure, and a second run would subtract Vosst again.
QList<TAnIspBudFormula> AnIspBudFormulas()
{
    const QString dt = QStringLiteral("ДТ");
    const QString kt = QStringLiteral("КТ");
    const QString a05 = Acc304_05();
    // Credit less debit, whereas VPer304062 below is debit less credit. Chk adds the former and
    // subtracts the latter, so both enter the control as credit less debit.
    const auto notice = [&](const QString& column, const QString& caption, const QString& suffix, const QString& acc) {
        return Formula(1, column, caption,
                       {{1, QStringLiteral("KT") + suffix, Except(kt, acc, dt, a05)},
                        {-1, QStringLiteral("DT") + suffix, Except(dt, acc, kt, a05)}});
    };
    // Stage 1 nets the raw sums, stage 2 reads the results of stage 1, and stage 3 runs when the
    // total row exists. Chk is zero when the balances explain the gap between paid and accrued: KT
    // 100, S401 500, Kt304 450 and KTEnd 150, with the rest zero, give 450 + 150 - 100 - 500 = 0.
    return {
        Formula(
            1, QStringLiteral("Kt304"), QStringLiteral("Кассовый расход"),
            {{1, QStringLiteral("KT304"), kt + a05}, {-1, QStringLiteral("Vosst"), Except(dt, a05, kt, Acc304_04())}}),
        Formula(1, QStringLiteral("S401"), QStringLiteral("Начислено расходов"),
                {{1, QStringLiteral("DT401"), dt + Acc40101()}, {-1, QStringLiteral("KT401"), kt + Acc40101()}}),
        Formula(1, QStringLiteral("S106"), QStringLiteral("Перевод м-ов в ОСН"),
                {{1, QStringLiteral("DT106"), dt + Acc106()}, {-1, QStringLiteral("KT106"), kt + Acc106()}}),
        Formula(1, QStringLiteral("S999"), QStringLiteral("Списано/получено через доход"),
                {{1, QStringLiteral("DT999"), dt + u' ' + SpisAcc_999()},
                 {-1, QStringLiteral("KT999"), kt + u' ' + SpisAcc_999()}}),
        Formula(1, QStringLiteral("S20134"), QStringLiteral("Остаток по кассе"),
                {{1, QStringLiteral("DT20134"), dt + Acc201_34()}, {-1, QStringLiteral("KT20134"), kt + Acc201_34()}}),
        notice(QStringLiteral("Izvesh"), QStringLiteral("Извещения"), QStringLiteral("304izv"), Acc_304_izv()),
        notice(QStringLiteral("Izvesh3"), QStringLiteral("Извещения от ZERU"), QStringLiteral("304043"), Acc304_04_3()),
        notice(QStringLiteral("Izvesh7"), QStringLiteral("Извещения от DAZ_AR"), QStringLiteral("304047"),
               Acc304_04_7()),
        notice(QStringLiteral("VPer30406"), QStringLiteral("Перемещения Город"), QStringLiteral("30406"), Acc304_06()),
        Formula(
            1, QStringLiteral("VPer304062"), QStringLiteral("Внутренние перемещения"),
            {{1, QStringLiteral("DT304062"), dt + Acc304_062()}, {-1, QStringLiteral("KT304062"), kt + Acc304_062()}}),
        Formula(1, QStringLiteral("DT210KT304"), QStringLiteral("Деньги прошлого периода"),
                {{1, QStringLiteral("DT210KT304"), dt + Acc210_2() + QStringLiteral(" (КБК и КОСГУ кредита)")}}),
        Formula(2, QStringLiteral("Otklon"), QStringLiteral("Отклонение"),
                {{1, QStringLiteral("Kt304"), QStringLiteral("Кассовый расход")},
                 {-1, QStringLiteral("S401"), QStringLiteral("Начислено расходов")}}),
        Formula(3, QStringLiteral("Chk"), QStringLiteral("Контроль"),
                {{1, QStringLiteral("DT"), QStringLiteral("ДТнач")},
                 {1, QStringLiteral("Kt304"), QStringLiteral("Кассовый расход")},
                 {-1, QStringLiteral("S20134"), QStringLiteral("Остаток по кассе")},
                 {1, QStringLiteral("Izvesh"), QStringLiteral("Извещения")},
                 {1, QStringLiteral("Izvesh3"), QStringLiteral("Извещения ZERU")},
                 {1, QStringLiteral("Izvesh7"), QStringLiteral("Извещения DAZ_AR")},
                 {1, QStringLiteral("VPer30406"), QStringLiteral("Перемещения Город")},
                 {-1, QStringLiteral("VPer304062"), QStringLiteral("Внутр.перем.")},
                 {1, QStringLiteral("KTEnd"), QStringLiteral("КТконец")},
                 {-1, QStringLiteral("KT"), QStringLiteral("КТнач")},
                 {-1, QStringLiteral("S401"), QStringLiteral("Нач.расх")},
                 {1, QStringLiteral("S106"), QStringLiteral("Перевод м-ов в ОСН")},
                 {-1, QStringLiteral("DT210KT304"), QStringLiteral("Деньги прош.пер")},
                 {-1, QStringLiteral("DTEnd"), QStringLiteral("ДТкон")},
                 {-1, QStringLiteral("S999"), QStringLiteral("Списано/получено через доход")}}),
    };
}

QString AnIspBudFormulaText(const TAnIspBudFormula& formula)
{
    // A leading minus sticks to its term while later signs stand between blanks: terms A with -1
    // and B with 1 under the caption X read "X = -A + B".
    QString text = formula.Caption + QStringLiteral(" =");
    for (int i = 0; i < formula.Terms.size(); ++i) {
        const TAnIspBudTerm& t = formula.Terms[i];
        if (i == 0)
            text += t.Sign < 0 ? QStringLiteral(" -") + t.Words : u' ' + t.Words;
        else
            text += (t.Sign < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ")) + t.Words;
    }
    return text;
}

QString AnIspBudFormulaSql(const TAnIspBudFormula& formula)
{
    // Otklon becomes "COALESCE(Kt304,0)-COALESCE(S401,0)". A sum over no postings is null, and
    // without the COALESCE one such term would make the whole result null. The first term gets no
    // plus.
    QString sql;
    for (const TAnIspBudTerm& t : formula.Terms)
        sql += (t.Sign < 0 ? QStringLiteral("-") : (sql.isEmpty() ? QString() : QStringLiteral("+")))
               + QStringLiteral("COALESCE(") + t.Column + QStringLiteral(",0)");
    return sql;
}

// The formula texts are looked up by the exact spelling of Column, letter case included, and a
// name that is not found gives an empty line. The colours for control, links and exclusion mirror
// those AnIspBudRowMark chooses, so the two change together.
QList<TAnIspBudLegendItem> AnIspBudLegend()
{
    QHash<QString, QString> texts;
    for (const TAnIspBudFormula& f : AnIspBudFormulas())
        texts.insert(f.Column, AnIspBudFormulaText(f));
    using C = TAnIspBudLegendColor;
    return {
        {QStringLiteral("Счет берется из настройки КБК")},
        {QStringLiteral("ДТ и КТ на начало и конец только для выбранных счетов")},
        {texts.value(QStringLiteral("Kt304"))},
        {texts.value(QStringLiteral("S401"))},
        {texts.value(QStringLiteral("Otklon"))},
        {texts.value(QStringLiteral("Izvesh"))},
        {texts.value(QStringLiteral("VPer30406"))},
        {texts.value(QStringLiteral("DT210KT304"))},
        {texts.value(QStringLiteral("S999"))},
        {texts.value(QStringLiteral("Chk"))},
        {QStringLiteral("Если Контроль <> 0"), C::Red},
        {QStringLiteral("Если Контроль <> 0 и есть настройка связанных КОСГУ"), C::Magenta},
        {QStringLiteral("Связанные с другими КОСГУ"), C::SkyBlue},
        {QStringLiteral("Не включать в итоги"), C::Lime},
        {texts.value(QStringLiteral("S20134")), C::Lime},
        {texts.value(QStringLiteral("S106"))},
    };
}

// Later tests win: a link gives SkyBlue, a control difference turns that into Magenta or an
// unlinked row into Red, and NotIt overrides them with Lime. The red font does not follow the
// background, so an excluded row without links still shows its difference by the font.
TAnIspBudMark AnIspBudRowMark(const QString& cgs, double chk, int notIt, int cbcOld)
{
    using C = TAnIspBudLegendColor;
    TAnIspBudMark mark;
    const bool linked = !cgs.trimmed().isEmpty();
    // Tested against half a hundredth instead of zero, because the value is a double made from
    // amounts with four decimals: 0.004 counts as balanced, -0.01 as a difference.
    const bool off = qAbs(chk) >= 0.005;
    if (linked)
        mark.Background = C::SkyBlue;
    if (off)
        mark.Background = linked ? C::Magenta : C::Red;
    if (notIt != 0)
        mark.Background = C::Lime;
    mark.Struck = cbcOld != 0;
    mark.RedFont = off && !linked;
    return mark;
}

// The field names have to occur in the list of AnIspBudSelect. Captions that contain an account
// are put together at each call and so follow the current settings.
QList<TAnIspBudColumn> AnIspBudColumns()
{
    return {
        {QStringLiteral("PPP"), QStringLiteral("ППП"), 6},
        {QStringLiteral("FKR"), QStringLiteral("ФКР"), 7},
        {QStringLiteral("KCSR"), QStringLiteral("КЦСР"), 13},
        {QStringLiteral("KVR"), QStringLiteral("КВР"), 6},
        {QStringLiteral("COSGU"), QStringLiteral("КОСГУ"), 8},
        {QStringLiteral("Acc"), QStringLiteral("Счет"), 10},
        {QStringLiteral("DT"), QStringLiteral("ДТ")},
        {QStringLiteral("KT"), QStringLiteral("КТ")},
        {QStringLiteral("Kt304"), QStringLiteral("Кассовый расход")},
        {QStringLiteral("S401"), QStringLiteral("начислено расходов")},
        {QStringLiteral("Otklon"), QStringLiteral("отклонение")},
        {QStringLiteral("Izvesh"), QStringLiteral("Извещения ") + Acc_304_izv()},
        {QStringLiteral("Izvesh3"), QStringLiteral("Извещения от ZERU") + Acc304_04_3()},
        {QStringLiteral("Izvesh7"), QStringLiteral("Извещения от DAZ_AR") + Acc304_04_7()},
        {QStringLiteral("VPer30406"), QStringLiteral("Перемещения Город ") + Acc304_06()},
        {QStringLiteral("VPer304062"), QStringLiteral("Внутренние перемещения ") + Acc304_062()},
        {QStringLiteral("DT210KT304"), QStringLiteral("Деньги прошлого периода")},
        {QStringLiteral("S999"), QStringLiteral("Списано/получено через доход")},
        {QStringLiteral("S106"), QStringLiteral("Перевод материалов в ОСН")},
        {QStringLiteral("DTEnd"), QStringLiteral("ДТ на конец")},
        {QStringLiteral("KTEnd"), QStringLiteral("КТ на конец")},
        {QStringLiteral("S20134"), QStringLiteral("Остаток по кассе")},
        {QStringLiteral("CosGuOsn"), QStringLiteral("Осн КОСГУ"), 5},
        {QStringLiteral("Chk"), QStringLiteral("Контроль")},
    };
}

// Needs an open transaction on query, as tables made ON COMMIT DROP would otherwise be gone before
// the next batch. A second build in the same transaction would fail on tables that already exist.
// Several steps overwrite columns that earlier steps filled, so the order of the statements is
// part of the calculation.
void BuildAnIspBud(TLwQuery& query, const TAccReportCond& cond, const TAnIspBudOptions& options)
{
    QStringList columns{QStringLiteral("NN smallint NULL"),
                        QStringLiteral("Acc varchar(255) COLLATE ci NULL"),
                        QStringLiteral("CosGuStr varchar(255) COLLATE ci NULL"),
                        QStringLiteral("CGS varchar(255) COLLATE ci NULL"),
                        QStringLiteral("CosGuOsn varchar(3) COLLATE ci NULL"),
                        QStringLiteral("DT numeric(19,4) NULL"),
                        QStringLiteral("KT numeric(19,4) NULL"),
                        QStringLiteral("DTEnd numeric(19,4) NULL"),
                        QStringLiteral("KTEnd numeric(19,4) NULL"),
                        QStringLiteral("CBC varchar(20) COLLATE ci NULL"),
                        QStringLiteral("COSGU varchar(3) COLLATE ci NULL")};
    // Chk gets its column here, unlike in AnIspSummed. The sum KT304 needs no entry of its own,
    // because it is Kt304 once the server has folded the names.
    for (const char* c : kAnIspAmounts)
        columns << QString::fromLatin1(c) + QStringLiteral(" numeric(19,4) NULL");
    columns << QStringLiteral("CbcOld smallint NULL") << QStringLiteral("NotIt smallint NULL");
    RptRunLines(query, {RptTempTable(kAnIspBudTable, columns.join(u','))});

    const TDateTime ostDate = AnIspOstDate(query, cond);
    const QList<TAnIspSum> sums = AnIspSums();
    QStringList lines{AnIspSideInsert(cond, options, true, sums, ostDate) + u';',
                      AnIspSideInsert(cond, options, false, sums, ostDate) + u';'};
    if (!ostDate.IsZero())
        lines << AnIspCashBalances(cond, options, ostDate) + u';';
    // Without this table there are no account lists, exclusions or links: Acc ends up as '' and
    // the four balance columns stay null, which Chk counts as zero.
    const bool pairs = TableExists(QStringLiteral("BuhSetCbcAcc"), query.DatabaseName());
    const QString plan = SqlStr(cond.Plan);
    // Ends inside its WHERE so that the three updates using it can append conditions with AND.
    // Their target must carry the alias Dst.
    const QString pairJoin = QStringLiteral(" FROM BuhSetCbcAcc Src WHERE Src.CBC=Dst.CBC AND Src.Cosgu=Dst.COSGU"
                                            " AND Src.Plan_Id=")
                             + plan;
    // Stands last in the batch so that credit, debit and cash rows alike receive the list. The
    // fold groups by Acc, and a row left without it would form a second line for the same pair.
    if (pairs)
        lines << QStringLiteral("UPDATE ") + kAnIspBudTable + QStringLiteral(" Dst SET Acc=Src.Acc") + pairJoin
                     + QStringLiteral(" AND COALESCE(Src.Acc,'')<>'';");
    // Sent before the pair balances are made, because AnIspPairBalances reads the lists of
    // accounts from these rows.
    RptRunLines(query, lines);
    if (pairs)
        AnIspPairBalances(query, cond, options);

    const QStringList summed = AnIspSummed();
    const QList<TAnIspBudFormula> formulas = AnIspBudFormulas();
    // Folds the NN 0 rows of a pair, up to four of them, into one; a null Acc and an empty one
    // fall into the same group. The raw rows remain in the table, which is why the statements
    // after this one name the NN they mean.
    lines = QStringList{QStringLiteral("INSERT INTO ") + kAnIspBudTable + QStringLiteral("(NN,CBC,COSGU,Acc,")
                        + summed.join(u',') + QStringLiteral(") SELECT 1,CBC,COSGU,COALESCE(Acc,''),") + SumsOf(summed)
                        + QStringLiteral(" FROM ") + kAnIspBudTable
                        + QStringLiteral(" WHERE NN=0 GROUP BY CBC,COSGU,COALESCE(Acc,'');")};
    // Two separate updates, because Otklon in stage 2 needs Kt304 and S401 as stage 1 leaves them.
    // In the same statement it would read the raw credit turnover and a null S401.
    for (int stage = 1; stage <= 2; ++stage)
        lines << QStringLiteral("UPDATE ") + kAnIspBudTable + QStringLiteral(" SET ")
                     + FormulaAssignments(formulas, stage) + QStringLiteral(" WHERE NN=1;");
    // Has to come before the total row, whose SELECT passes over the rows marked here.
    if (pairs)
        lines << QStringLiteral("UPDATE ") + kAnIspBudTable + QStringLiteral(" Dst SET NotIt=Src.NotIt") + pairJoin
                     + QStringLiteral(" AND COALESCE(Src.NotIt,0)<>0 AND Dst.NN=1;");
    QStringList totalled = summed;
    totalled << QStringLiteral("Otklon");
    // Otklon is already among the summed columns, and PostgreSQL rejects an INSERT that names a
    // column twice.
    totalled.removeDuplicates();
    // Adds up finished pair rows, so net figures such as Kt304 are summed and not netted again.
    // Without GROUP BY it gives one row even when there are no pairs. Its CBC stays null, which
    // keeps the later joins by КБК away from it.
    lines << QStringLiteral("INSERT INTO ") + kAnIspBudTable + QStringLiteral("(NN,") + totalled.join(u',')
                 + QStringLiteral(") SELECT 2,") + SumsOf(totalled) + QStringLiteral(" FROM ") + kAnIspBudTable
                 + QStringLiteral(" WHERE NN=1 AND COALESCE(NotIt,0)=0;");
    // CosGuStr stays on the row that has the setting, while CGS marks the whole group. If КОСГУ
    // 211 lists "213,226", the row of 213 under the same КБК gets that list as CGS and 211 as
    // CosGuOsn. A row with its own list is not drawn into another group. An empty КОСГУ is ruled
    // out because strpos finds an empty text at position 1.
    if (pairs) {
        lines << QStringLiteral("UPDATE ") + kAnIspBudTable
                     + QStringLiteral(" Dst SET CosGuStr=Src.CosGuStr,CGS=Src.CosGuStr") + pairJoin
                     + QStringLiteral(" AND COALESCE(Src.CosGuStr,'')<>'' AND Dst.NN=1;");
        // The rows of the linked codes take the group and its base code.
        lines << QStringLiteral("UPDATE ") + kAnIspBudTable
                     + QStringLiteral(" Dst SET CGS=Src.CosGuStr,CosGuOsn=Src.COSGU FROM ") + kAnIspBudTable
                     + QStringLiteral(" Src WHERE Src.NN=1 AND Dst.NN=1 AND Src.CBC=Dst.CBC"
                                      " AND COALESCE(Src.CosGuStr,'')<>'' AND COALESCE(Dst.CosGuStr,'')=''"
                                      " AND COALESCE(Dst.COSGU,'')<>''"
                                      " AND strpos(Src.CosGuStr COLLATE \"C\",Dst.COSGU COLLATE \"C\")>0;");
    }
    // Runs after the total row is made, so that row's Chk comes from its own sums. The group step
    // that follows replaces the figures of linked pair rows: 30 and -30 in one group both become
    // 0, so a difference covered by a linked code is not marked.
    lines << QStringLiteral("UPDATE ") + kAnIspBudTable + QStringLiteral(" SET ") + FormulaAssignments(formulas, 3)
                 + QStringLiteral(" WHERE NN IN (1,2);");
    // A linked group is checked as a whole: each of its rows shows the
    // group's control sum.
    lines << QStringLiteral("UPDATE ") + kAnIspBudTable
                 + QStringLiteral(" Dst SET Chk=G.Chk FROM (SELECT CGS,CBC,SUM(Chk) Chk FROM ") + kAnIspBudTable
                 + QStringLiteral(" WHERE NN=1 AND COALESCE(CGS,'')<>'' GROUP BY CGS,CBC) G"
                                  " WHERE Dst.NN=1 AND Dst.CGS=G.CGS AND Dst.CBC=G.CBC;");
    // A КБК ended by the period's start is struck out, and goes when it
    // carries no amount at all.
    lines << QStringLiteral("UPDATE ") + kAnIspBudTable
                 + QStringLiteral(
                     " Dst SET CbcOld=1 FROM CBCRef Cbc WHERE Cbc.Shifr=Dst.CBC AND Dst.NN<>0 AND Cbc.EndDate<=")
                 + SqlDateTime(cond.DateBeg.DatePart()) + u';';
    // Vosst is left out of the test because Kt304 already contains it: payments of 50 with 50
    // returned leave Kt304 at 0, and the row may go. Chk is not tested either, so a group's
    // control figure does not hold back a row without amounts.
    QStringList zero;
    for (const QString& c : summed)
        if (c != QLatin1String("Vosst"))
            zero << QStringLiteral("COALESCE(") + c + QStringLiteral(",0)=0");
    // Deleting after the totals does no harm to them, since the rows that go hold zero in each
    // tested column. The total row never gets CbcOld and therefore stays.
    lines << QStringLiteral("DELETE FROM ") + kAnIspBudTable + QStringLiteral(" WHERE NN<>0 AND CbcOld=1 AND ")
                 + zero.join(QStringLiteral(" AND ")) + u';';
    RptRunLines(query, lines);
}

// Skips the raw NN 0 rows, and sorting by NN first puts the total row after the pairs. PPP, FKR,
// KCSR and KVR come back as empty texts here; ReadAnIspBudRows, by contrast, cuts them out of CBC.
QStringList AnIspBudSelect()
{
    return {QStringLiteral("SELECT '' PPP,'' FKR,'' KCSR,'' KVR,NN,CBC,COSGU,CosGuStr,CGS,CosGuOsn,"
                           "Acc,DT,KT,DTEnd,KTEnd,Kt304,DT20134,KT20134,S20134,DT401,KT401,S401,DT106,KT106,S106,"
                           "Otklon,DT304izv,KT304izv,DT304043,KT304043,DT304047,KT304047,DT30406,KT30406,"
                           "DT304062,KT304062,Izvesh,Izvesh3,Izvesh7,VPer30406,VPer304062,DT210KT304,Chk,CbcOld,NotIt,"
                           "DT999,KT999,S999"),
            QStringLiteral("FROM ") + kAnIspBudTable, QStringLiteral("WHERE NN<>0"),
            QStringLiteral("ORDER BY NN,CBC,COSGU")};
}

// Maps a report column, in whatever letter case, to the postings behind it: first a set for the
// debit side, then one for the credit side. Columns without a case, such as Otklon, Chk and the
// four balances, give a default drill with nothing set.
TAnIspBudDrill AnIspBudDrillFor(const QString& field)
{
    const QString a05 = Acc304_05();
    // The values of a set are, in order, the debit account, the credit account, a further SQL
    // condition and the words for it.
    const auto plain = [](const QString& title, const QString& acc) {
        return TAnIspBudDrill{title, {acc, QString(), QString(), acc}, {QString(), acc, QString(), acc}};
    };
    // Repeats the exclusion of a05 that AnIspSums puts on the notice columns. The condition names
    // the alias Prv, so the query that takes it must call the postings Prv.
    const auto notice = [&](const QString& title, const QString& acc) {
        return TAnIspBudDrill{
            title,
            {acc, QString(), NotSide(QStringLiteral("Cre"), a05), acc + QStringLiteral(" кроме КТ") + a05},
            {QString(), acc, NotSide(QStringLiteral("Deb"), a05), acc + QStringLiteral(" кроме ДТ") + a05}};
    };
    const QString f = field.toLower();
    // The first set holds the postings summed in Vosst and the second those of the raw KT304,
    // which are the two terms of the Kt304 formula.
    if (f == QLatin1String("kt304"))
        return TAnIspBudDrill{QStringLiteral("Кассовый расход"),
                              {a05, QString(), NotSide(QStringLiteral("Cre"), Acc304_04()),
                               a05 + QStringLiteral(" кроме кредита ") + Acc304_04()},
                              {QString(), a05, QString(), a05}};
    if (f == QLatin1String("s20134"))
        return plain(QStringLiteral("Остаток по кассе"), Acc201_34());
    if (f == QLatin1String("s401"))
        return plain(QStringLiteral("Начислено расходов"), Acc40101());
    if (f == QLatin1String("s106"))
        return plain(QStringLiteral("Перевод м-ов в ОСН"), Acc106());
    if (f == QLatin1String("izvesh"))
        return notice(QStringLiteral("Извещения"), Acc_304_izv());
    if (f == QLatin1String("izvesh3"))
        return notice(QStringLiteral("Извещения ZERU"), Acc304_04_3());
    if (f == QLatin1String("izvesh7"))
        return notice(QStringLiteral("Извещения DAZ_AR"), Acc304_04_7());
    if (f == QLatin1String("vper30406"))
        return notice(QStringLiteral("Перемещения Город"), Acc304_06());
    if (f == QLatin1String("vper304062"))
        return plain(QStringLiteral("Внутренние перемещения"), Acc304_062());
    // There is a single set, because the column has a single term. OnCredit repeats the flag this
    // column has in AnIspSums, where the debit account selects the postings and the credit side
    // supplies the codes.
    if (f == QLatin1String("dt210kt304")) {
        TAnIspBudDrill d{QStringLiteral("Деньги прошлого периода"), {Acc210_2(), QString(), QString(), Acc210_2()}, {}};
        d.Upper.OnCredit = true;
        return d;
    }
    if (f == QLatin1String("s999")) {
        // SpisAcc_999 is a comma-separated list, so it goes into the condition through AnySide,
        // and the two account places stay empty.
        const QString spis = SpisAcc_999();
        return TAnIspBudDrill{QStringLiteral("Списано/получено через доход"),
                              {QString(), QString(), AnySide(QStringLiteral("Deb"), spis), spis},
                              {QString(), QString(), AnySide(QStringLiteral("Cre"), spis), spis}};
    }
    return TAnIspBudDrill{};
}

// --- saving a quarter ---

TAnIspBudPeriod CheckAnIspBudPeriod(TDateTime begin, TDateTime end)
{
    // The first rule that fails gives the message, and validity is tested first because the other
    // tests read parts of the dates. The period must run from 1 January to the end of a quarter:
    // 01.01 to 30.06 passes as quarter 2, while 01.01 to 31.05 fails because 5 is not divisible by
    // 3.
    TAnIspBudPeriod p;
    const QDate b = begin.ToQDate();
    const QDate e = end.ToQDate();
    if (!b.isValid() || !e.isValid() || b.year() != e.year())
        p.Message = QStringLiteral("Задайте период в одном году");
    else if (b.day() != 1)
        p.Message = QStringLiteral("Дата начала не с первого числа");
    else if (e.day() != e.daysInMonth())
        p.Message = QStringLiteral("Дата окончания не последнее число месяца");
    else if (b.month() != 1)
        p.Message = QStringLiteral("Дата начала не с начала года");
    else if (e.month() % 3 != 0)
        p.Message = QStringLiteral("Дата окончания не конец квартала");
    else {
        p.Ok = true;
        p.Year = e.year();
        p.Quarter = e.month() / 3;
    }
    return p;
}

QString AnIspBudHdrPath(const QString& folder, int department, int year, int quarter)
{
    QString dir = folder;
    // Adds a slash unless the folder already ends in one or in the platform's own separator, so
    // settings with and without it lead to the same path.
    if (!dir.endsWith(u'/') && !dir.endsWith(QDir::separator()))
        dir += u'/';
    // Department 5, year 2024 and quarter 2 give "A5Y2024M2": the number after M is the quarter
    // and not a month.
    return dir + QStringLiteral("A%1Y%2M%3").arg(department).arg(year).arg(quarter);
}

// Packs the three numbers into one key without collisions: 2024 and quarter 2 make 20242 in the
// upper 32 bits, and the department fills the lower ones. The cast to quint32 keeps a negative
// department from reaching into the upper half.
qint64 AnIspBudLockKey(int year, int quarter, int department)
{
    return qint64(year * 10 + quarter) * (qint64(1) << 32) + quint32(department);
}

// Replaces the stored rows of one department and quarter as a whole and returns true only after
// the commit. An empty list returns false before anything is touched, so it cannot wipe a stored
// quarter.
bool SaveAnIspBud(const QList<TAnIspBudSaveRow>& rows, int department, const QString& departmentName, int quarter,
                  int year, const std::function<bool()>& replace)
{
    if (rows.isEmpty())
        return false;
    auto query = NewBuhQuery();
    PgTransaction tx(query->Database()->Connection());
    // Taken before the rows are counted, so that two users saving the same quarter cannot both
    // find it empty and both insert. A non-empty answer names the user who holds the lock.
    const QString holder = TryWorkLock(*query, kAnIspBudLock, AnIspBudLockKey(year, quarter, department));
    if (!holder.isEmpty()) {
        ShowMessage(QStringLiteral("Отчет отдела ") + QString::number(department)
                    + QStringLiteral(" за этот квартал сейчас сохраняет пользователь ") + holder);
        return false;
    }
    // CMonth holds the quarter's number, 1 to 4, here as well as in ReadAnIspBudRows.
    const QString quarterCond = QStringLiteral(" WHERE CYear=") + SqlInt(year) + QStringLiteral(" AND CMonth=")
                                + SqlInt(quarter) + QStringLiteral(" AND Reg=") + SqlInt(department);
    RunQueryLines(query.get(), true, {QStringLiteral("SELECT COUNT(*) Cnt FROM BuhAnIspBud") + quarterCond});
    const bool stored = query->Field(0).AsInteger() > 0;
    query->Close();
    // The question is put only when rows exist, and it is asked with the lock still held, so the
    // answer applies to what was counted. An empty replace falls back to the dialog. A refusal
    // leaves before the DELETE is sent.
    if (stored && !(replace ? replace() : AskAnIspBudReplace()))
        return false;
    QStringList lines;
    lines << QStringLiteral("DELETE FROM BuhAnIspBud") + quarterCond + u';';
    // The values below follow this column list by position, 18 of each, so a new column must be
    // added at the same place in both.
    const QString head = QStringLiteral("INSERT INTO BuhAnIspBud (Reg,RegName,CYear,CMonth,CBC,COSGU,Acc,DT,KT,DTend,"
                                        "KTend,Kt304,S401,Otklon,Izvesh,VPer,DT210KT304,Chk) VALUES ");
    QStringList values;
    for (const TAnIspBudSaveRow& r : rows) {
        values << u'('
                      + QStringList{SqlInt(department),    SqlStr(departmentName), SqlInt(year),      SqlInt(quarter),
                                    SqlStr(r.Cbc),         SqlStr(r.Cosgu),        SqlStr(r.Acc),     SqlCurr(r.DT),
                                    SqlCurr(r.KT),         SqlCurr(r.DTend),       SqlCurr(r.KTend),  SqlCurr(r.Kt304),
                                    SqlCurr(r.S401),       SqlCurr(r.Otklon),      SqlCurr(r.Izvesh), SqlCurr(r.VPer),
                                    SqlCurr(r.DT210KT304), SqlCurr(r.Chk)}
                            .join(u',')
                      + u')';
    }
    lines << head + values.join(u',') + u';';
    RunQueryLines(query.get(), false, lines);
    query->Close();
    // The DELETE and the INSERT become visible to others together; a failure between them does not
    // reach this point, and the old rows stand.
    tx.Commit();
    return true;
}

bool AskAnIspBudReplace()
{
    // Only the Yes button gives true, so closing the dialog in another way keeps the stored rows.
    return Dialogs().MessageDlg(QStringLiteral("Записи уже есть.Заменить?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                                QStringLiteral("Сохранение отчета"))
           == mrYes;
}

// The order is that of the SELECT in ReadAnIspBudRows, which uses the length of this list as its
// column count. The two must be changed together.
QStringList AnIspBudSheetFields()
{
    return {QStringLiteral("PPP"),  QStringLiteral("FKR"),    QStringLiteral("KCSR"),   QStringLiteral("KVR"),
            QStringLiteral("CBC"),  QStringLiteral("COSGU"),  QStringLiteral("Acc"),    QStringLiteral("DT"),
            QStringLiteral("KT"),   QStringLiteral("DTend"),  QStringLiteral("KTend"),  QStringLiteral("Kass"),
            QStringLiteral("Nach"), QStringLiteral("Otklon"), QStringLiteral("Izvesh"), QStringLiteral("VPer"),
            QStringLiteral("Den"),  QStringLiteral("Chk")};
}

// Cuts the 20 characters of CBC into 3, 4, 10 and 3, at positions 1, 4, 8 and 18. Ordering by Id
// last gives rows with equal codes a steady order.
QList<QVariantList> ReadAnIspBudRows(int department, int year, int quarter)
{
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT substr(CBC,1,3) PPP,substr(CBC,4,4) FKR,substr(CBC,8,10) KCSR,"
                                  "substr(CBC,18,3) KVR,CBC,COSGU,Acc,DT,KT,DTend,KTend,Kt304 Kass,S401 Nach,Otklon,"
                                  "Izvesh,VPer,DT210KT304 Den,Chk FROM BuhAnIspBud"),
                   QStringLiteral("WHERE CYear=") + SqlInt(year) + QStringLiteral(" AND CMonth=") + SqlInt(quarter)
                       + QStringLiteral(" AND Reg=") + SqlInt(department),
                   QStringLiteral("ORDER BY CBC,COSGU,Id")});
    QList<QVariantList> rows;
    const int count = int(AnIspBudSheetFields().size());
    for (query->First(); !query->Eof(); query->Next()) {
        QVariantList row;
        for (int i = 0; i < count; ++i) {
            const TLwField f = query->Field(i);
            // The first seven columns, PPP to Acc, are texts and the amounts start at index 7 with
            // DT. They are passed on as currency values; a null amount goes through Value() like
            // the texts, so it is not turned into a number here.
            if (i >= 7 && !f.IsNull())
                row << QVariant::fromValue(f.AsCurrency());
            else
                row << f.Value();
        }
        rows << row;
    }
    query->Close();
    return rows;
}

// The names are cumulative, because CheckAnIspBudPeriod accepts only periods that start on 1
// January: quarter 3 stands for nine months. A number outside 1 to 4 gives an empty text.
QString AnIspBudPeriodName(int quarter)
{
    switch (quarter) {
    case 1:
        return QStringLiteral("1 квартал");
    case 2:
        return QStringLiteral("1 полугодие");
    case 3:
        return QStringLiteral("9 месяцев");
    case 4:
        return QStringLiteral("год");
    default:
        return QString();
    }
}

void SaveAnIspBudSettings(const QString& folder, int department, const QString& departmentName)
{
    // The values in memory change first and regardless of the settings store, so the running
    // program uses them at once. Without a store they are not written anywhere else.
    TBuhValues& v = BuhValues();
    v.BuhCurPathCbc = folder;
    v.BuhCurReg = department;
    v.BuhCurRegName = departmentName;
    if (auto* ini = ProgramSettings()) {
        const QString section = QStringLiteral("buh");
        ini->WriteString(section, QStringLiteral("CurPathCbc"), folder);
        ini->WriteString(section, QStringLiteral("CurReg"), QString::number(department));
        ini->WriteString(section, QStringLiteral("CurRegName"), departmentName);
    }
}
