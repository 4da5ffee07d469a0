/*
 * Prints one certificate from three queries that feed the template as Hdr, Lst and Mat. Print
 * opens them by Key, registers them with Engine, runs the base print and releases them again.
 * RunSumFoBolReport creates the report for a single call and turns a standard exception into a
 * shown message and false.
 */
#include "payroll/absence/gui/repsumfobol.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

namespace {

// The caller owns the query. If running it throws, the unique_ptr frees it and the exception
// travels through Print to RunSumFoBolReport.
std::unique_ptr<TLwQuery> Opened(const QStringList& lines)
{
    auto query = std::make_unique<TLwQuery>(QString());
    RunQueryLines(query.get(), true, lines);
    return query;
}

} // namespace

TRepSrFoCalcBol::TRepSrFoCalcBol()
{
    Arm = QStringLiteral("Wgbk");
    SetReportName(QStringLiteral("Печать справки о ср.дн."));
    Comm = QStringLiteral("Справка о среднедневном заработке");
}

// Defined here because the header only declares TLwQuery, and deleting through unique_ptr needs
// the complete type.
TRepSrFoCalcBol::~TRepSrFoCalcBol() = default;

bool TRepSrFoCalcBol::Print(bool toPrinter, bool showDialog)
{
    Engine.Clear();
    const QString key = SqlInt(Key);
    // FlgMain=1 picks the main one of the person's employee rows. As it stands in WHERE and not in
    // the join, a certificate whose person has no main row yields no Hdr row.
    hdr_ = Opened({QStringLiteral("SELECT fs.ID, fs.RegDate, fs.cMSum1, fs.cMSum2, fs.cYear1, fs.cYear2, fs.MidSum,"
                                  " fs.MidSumDeti, fs.cOtherSum1, fs.cOtherSum2, Emp.Fio, Emp.TabNum,"
                                  " CURRENT_DATE AS PrDate, fs.Nerab1, fs.NeRab2"),
                   QStringLiteral("FROM ZpSumFoBol fs"),
                   QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.MainSpr=fs.MainSpr AND Emp.MainCode=fs.MainCode"),
                   QStringLiteral("WHERE fs.ID=") + key + QStringLiteral(" AND Emp.FlgMain=1")});
    // Shared by the two line queries. It ends inside the WHERE clause, so whatever follows must
    // begin with AND.
    const QStringList from{QStringLiteral("FROM ZpSumFoBolLst Lst"),
                           QStringLiteral("LEFT OUTER JOIN ZpNu Nu ON Lst.NuCode=Nu.Code"),
                           QStringLiteral("WHERE Lst.HdrCode=") + key};
    // A line without a TypeCode counts as an amount: NULL becomes 0, which passes the <>2 test
    // here and fails the =2 test of mat_. Each line of the certificate thus falls into exactly one
    // of the two sources.
    lst_ = Opened(
        QStringList{QStringLiteral("SELECT Lst.ID, Lst.EmpCode, Lst.NuCode, COALESCE(Lst.cSum1,0) AS cSum1,"
                                   " COALESCE(Lst.cSum2,0) AS cSum2, Nu.Name AS NuName, Lst.NeRab1,"
                                   " Lst.NeRab2")}
        + from
        + QStringList{QStringLiteral("AND COALESCE(Lst.TypeCode,0)<>2"), QStringLiteral("ORDER BY Nu.Code, Lst.ID")});
    mat_ = Opened(
        QStringList{QStringLiteral("SELECT Lst.ID, Lst.EmpCode, Lst.NuCode, Nu.Name AS NuName, Lst.NeRab1,"
                                   " Lst.NeRab2")}
        + from
        + QStringList{QStringLiteral("AND COALESCE(Lst.TypeCode,0)=2"), QStringLiteral("ORDER BY Nu.Code, Lst.ID")});
    Engine.AddDataSource(QStringLiteral("Hdr"), QString(), hdr_.get());
    Engine.AddDataSource(QStringLiteral("Lst"), QStringLiteral("Lst_range"), lst_.get());
    Engine.AddDataSource(QStringLiteral("Mat"), QStringLiteral("Mat_range"), mat_.get());
    const bool printed = TXLObjectSimple::Print(toPrinter, showDialog);
    // Engine was given plain pointers to the queries, so it is emptied before they are destroyed.
    Engine.Clear();
    hdr_.reset();
    lst_.reset();
    mat_.reset();
    return printed;
}

bool RunSumFoBolReport(int key, int kind)
{
    TRepSrFoCalcBol report;
    report.Key = key;
    try {
        return RunXLSimpleReport(report, kind);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}
