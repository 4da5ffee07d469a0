/*
 * Turns a choice of employees into pay slips: their keys go into a session table, TPaySlipBuilder
 * makes title and detail data from it, and a form prints or previews the result. The two printing
 * ways differ in the WHERE clause that fills the table and then share PrintPaySlips. The Excel way
 * runs no form and keeps its tables, so it guards them by hand instead of using EmpTable.
 */
#include "payroll/reports/payslipprint.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/print/engine/printunits.h"
#include "libmain/util/sqltext.h"
#include "payroll/reports/payslipforms.h"

#include <QScopeGuard>

#include <memory>

namespace {

// A session table of employees filled by the statement's tail, dropped
// when the scope ends.
class EmpTable {
public:
    EmpTable(TLwQuery& work, const QString& name) : work_(work), name_(name) { CreatePaySlipEmpTable(work, name); }
    ~EmpTable() { DropTable(&work_, name_); }
    EmpTable(const EmpTable&) = delete;
    EmpTable& operator=(const EmpTable&) = delete;
    const QString& Name() const { return name_; }
    void Fill(const QString& tail)
    {
        work_.SetSqlText(QStringLiteral("INSERT INTO ") + name_
                         + QStringLiteral("(KeyEmp) SELECT Emp.KeyEmp FROM ZpEmp Emp ") + tail);
        RunQuery(&work_, false);
    }

private:
    TLwQuery& work_;
    QString name_;
};

// Keys 7 and 12 give "7,12". An empty list gives an empty text, and IN () is not valid SQL, so
// callers deal with that case first.
QString KeyList(const QList<int>& keys)
{
    QStringList items;
    for (int key : keys)
        items << SqlInt(key);
    return items.join(u',');
}

} // namespace

QString NoPaySlipLinesMessage()
{
    return QStringLiteral("Нет начислений с такими условиями поиска.");
}

bool PrintPaySlips(TLwQuery& work, const QString& empTable, const TPaySlipRun& run)
{
    // A preview needs no printer, so the check applies to real printing and comes before any data
    // is built.
    if (!run.Preview && CheckPrinter())
        return false;
    std::unique_ptr<TPaySlipForm> form;
    if (run.OneByList)
        form = std::make_unique<TprRLOneForm>();
    else
        form = std::make_unique<TprRasLstForm>();
    form->SlipMonth = run.Options.Month;
    form->SplitByCalculation = run.Options.SplitByCalculation;
    form->PrNumVed = run.Options.PrNumVed;
    form->PrNumPP = run.Options.PrNumPP;
    try {
        TPaySlipBuilder builder(work, run.Options);
        // The builder opens the form's own two queries, so this must succeed before the form runs.
        builder.BuildForPrint(empTable, *form->TitleQR, *form->DetailQR);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // Outside the try above: an exception from the report passes to the caller's catch.
    return RunFormReport(*form, run.Preview);
}

bool PrintPaySlipsOfPlace(TLwQuery& work, int placeCode, const QString& employeeCondition, const TPaySlipRun& run)
{
    try {
        EmpTable emp(work, UniquePaySlipTableName(QStringLiteral("TmpEmp")));
        QString where = QStringLiteral("WHERE Emp.Place=") + SqlInt(placeCode);
        if (!employeeCondition.trimmed().isEmpty())
            where += QStringLiteral(" AND ") + employeeCondition;
        emp.Fill(where);
        // The report finishes before emp goes out of scope, so the table outlives every read of
        // it.
        return PrintPaySlips(work, emp.Name(), run);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

bool PrintPaySlipsOfEmployees(TLwQuery& work, const QList<int>& keys, const TPaySlipRun& run)
{
    if (keys.isEmpty())
        return false;
    try {
        EmpTable emp(work, UniquePaySlipTableName(QStringLiteral("TmpEmp")));
        emp.Fill(QStringLiteral("WHERE Emp.KeyEmp IN (") + KeyList(keys) + u')');
        return PrintPaySlips(work, emp.Name(), run);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

void PreparePaySlipForExcel(TLwQuery& work, const QList<int>& keys, const TPaySlipOptions& options, bool& noLines)
{
    // Set first, so the caller also reads "no lines" when an exception leaves early.
    noLines = true;
    const QString emp = QStringLiteral("TmpEmp");
    const QString dtl = QStringLiteral("Dtl");
    DropTable(&work, dtl);
    DropTable(&work, emp);
    auto dropOnFailure = qScopeGuard([&] {
        DropTable(&work, dtl);
        DropTable(&work, emp);
    });
    CreatePaySlipEmpTable(work, emp);
    // With no keys the condition is IN (NULL), which matches no employee, so both tables are still
    // built, just empty.
    work.SetSqlText(QStringLiteral("INSERT INTO TmpEmp(KeyEmp) SELECT Emp.KeyEmp FROM ZpEmp Emp WHERE Emp.KeyEmp IN (")
                    + (keys.isEmpty() ? QStringLiteral("NULL") : KeyList(keys)) + u')');
    RunQuery(&work, false);
    TLwQuery title(work.DatabaseName());
    TLwQuery detail(work.DatabaseName());
    TPaySlipBuilder builder(work, options);
    builder.BuildForExcel(emp, dtl, title, detail);
    RunQuery(&detail, true);
    noLines = detail.RowCount() == 0;
    // Reached only when everything above succeeded; from here on the tables outlive the call.
    dropOnFailure.dismiss();
}
