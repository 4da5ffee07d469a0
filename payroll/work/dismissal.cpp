#include "payroll/work/dismissal.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/orderchars.h"
#include "payroll/work/ordertemplates.h"
#include "platform/exception.h"

#include <QDate>

TDismissal::TDismissal(TTableRec& order) : order_(order)
{
}

void TDismissal::Write(TLwQuery& query)
{
    const TDateTime end = order_.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime();
    WriteOrderInTransaction(order_, [&](int ord) {
        TZpEmpRec emp(query.DatabaseName());
        if (!emp.ReadByKey(EmpKey))
            throw Exception(QStringLiteral("Работник не найден"));
        emp.FieldByName(QStringLiteral("EndDate"))->SetAsDateTime(end);
        // The record has shown why it could not be written.
        if (!emp.Update())
            throw EAbort();

        PrepareTmpZdnTable(query);
        // Only the rows gathered for this employee are his final tasks; the
        // copied rows leave the session's table with the order.
        QStringList lines{QStringLiteral("UPDATE IncCards SET EndDate=") + SqlDate(end),
                          QStringLiteral("WHERE MainCode=")
                              + SqlInt(emp.FieldByName(QStringLiteral("MainCode"))->GetAsInteger())
                              + QStringLiteral(" AND MainSpr=")
                              + SqlInt(emp.FieldByName(QStringLiteral("MainSpr"))->GetAsInteger())
                              + QStringLiteral(" AND iYear=") + SqlInt(end.ToQDate().year()) + u';'};
        lines << SessionTaskCopySql(query.DatabaseName(), EmpKey, ord);
        query.SetSql(lines);
        RunQuery(&query, false);
    });
}
