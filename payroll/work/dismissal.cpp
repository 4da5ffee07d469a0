/*
 * Checks and writes a dismissal as one unit of work. Write takes the date from the order's
 * BegDate, and the order writer then calls back with the new order's key inside its transaction.
 * There the employee's card is locked, read and checked before its end date is set. The gathered
 * tasks are then put back into the session's table, and one batch dates the tax card and copies
 * the tasks to the order.
 */
#include "payroll/work/dismissal.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/orderchars.h"
#include "payroll/work/ordertemplates.h"
#include "payroll/work/sessiontasks.h"
#include "platform/exception.h"

#include <QDate>

namespace {

QString DayText(TDateTime day)
{
    return day.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// A missing or NULL field gives the zero date, which the refusal check takes as no date at all.
TDateTime DateOf(const TTableRec& emp, const char* name)
{
    const TFldRec* field = emp.FindField(QString::fromLatin1(name));
    return field && !field->IsNull() ? field->GetAsDateTime() : TDateTime();
}

} // namespace

QString DismissalRefusal(const TTableRec& emp, TDateTime end)
{
    const TDateTime dismissed = DateOf(emp, "EndDate");
    if (!dismissed.IsZero())
        return QStringLiteral("Работник уже уволен: дата увольнения ") + DayText(dismissed);
    const TDateTime hired = DateOf(emp, "BegDate");
    if (!hired.IsZero() && end.ToQDate() < hired.ToQDate())
        return QStringLiteral("Дата увольнения раньше даты приема на работу (") + DayText(hired) + u')';
    return QString();
}

TDismissal::TDismissal(TTableRec& order) : order_(order)
{}

void TDismissal::Write(TLwQuery& query)
{
    const TDateTime end = order_.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime();
    WriteOrderInTransaction(order_, [&](int ord) {
        // The card stays locked to the end: another clerk's dismissal of it
        // waits and then finds it dismissed.
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE KeyEmp=") + SqlInt(EmpKey)
                       + QStringLiteral(" FOR UPDATE")});
        // The answer is taken before Close, because the same query object runs the later
        // statements.
        const bool found = !query.IsEmpty();
        query.Close();
        TZpEmpRec emp(query.DatabaseName());
        // The record is read only after the lock is held, so the check below sees what a clerk who
        // held the card earlier has committed.
        if (!found || !emp.ReadByKey(EmpKey))
            throw Exception(QStringLiteral("Работник не найден"));
        const QString refusal = DismissalRefusal(emp, end);
        if (!refusal.isEmpty())
            throw Exception(refusal);
        emp.FieldByName(QStringLiteral("EndDate"))->SetAsDateTime(end);
        // The record has shown why it could not be written.
        if (!emp.Update())
            throw EAbort();

        // The table has to be prepared before Restore puts the gathered rows into it, and both
        // come before the copy below reads it.
        PrepareTmpZdnTable(query);
        if (Gathered)
            Gathered->Restore(query);
        // Only the rows gathered for this employee are his final tasks; the
        // copied rows leave the session's table with the order.
        QStringList lines{
            QStringLiteral("UPDATE IncCards SET EndDate=") + SqlDate(end),
            QStringLiteral("WHERE MainCode=") + SqlInt(emp.FieldByName(QStringLiteral("MainCode"))->GetAsInteger())
                + QStringLiteral(" AND MainSpr=") + SqlInt(emp.FieldByName(QStringLiteral("MainSpr"))->GetAsInteger())
                + QStringLiteral(" AND iYear=") + SqlInt(end.ToQDate().year()) + u';'};
        // The tax card statement ends with a semicolon so that the copy can follow it in the same
        // batch.
        lines << SessionTaskCopySql(query.DatabaseName(), EmpKey, ord);
        query.SetSql(lines);
        RunQuery(&query, false);
    });
}
