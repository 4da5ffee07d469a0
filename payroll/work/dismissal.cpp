#include "payroll/work/dismissal.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/ordertemplates.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QScopeGuard>

TDismissal::TDismissal(TTableRec& order) : order_(order)
{
}

void TDismissal::Write(TLwQuery& query)
{
    TFldRec* id = order_.FieldByName(QStringLiteral("ID"));
    const QVariant orderKey = id->IsNull() ? QVariant() : id->GetValue();
    bool committed = false;
    const auto restore = qScopeGuard([&] {
        if (committed)
            return;
        if (orderKey.isValid())
            id->SetAsVariant(orderKey);
        else
            id->SetNull();
    });
    const TDateTime end = order_.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime();
    PgTransaction transaction(order_.GetDatabase()->Connection());
    if (auto* logged = dynamic_cast<TLogRecCustom*>(&order_))
        logged->Stamping = true;
    // The record has shown why it could not be written.
    if (!order_.Insert())
        throw EAbort();
    const QString ord = SqlInt(id->GetAsInteger());
    const QString key = SqlInt(EmpKey);

    TZpEmpRec emp(query.DatabaseName());
    if (!emp.ReadByKey(EmpKey))
        throw Exception(QStringLiteral("Работник не найден"));
    emp.FieldByName(QStringLiteral("EndDate"))->SetAsDateTime(end);
    if (!emp.Update())
        throw EAbort();

    const QString tmp = TempTableName(QStringLiteral("#TmpZdnTable"));
    TZpZdnRec tasks(query.DatabaseName());
    const QString columns = tasks.GetFieldListExcept(QStringLiteral("KeyZdn"), QString());
    PrepareTmpZdnTable(query);
    // Only the rows gathered for this employee are his final tasks; the
    // copied rows leave the session's table with the order.
    query.SetSql({QStringLiteral("UPDATE IncCards SET EndDate=") + SqlDate(end),
                  QStringLiteral("WHERE MainCode=") + SqlInt(emp.FieldByName(QStringLiteral("MainCode"))->GetAsInteger())
                      + QStringLiteral(" AND MainSpr=")
                      + SqlInt(emp.FieldByName(QStringLiteral("MainSpr"))->GetAsInteger())
                      + QStringLiteral(" AND iYear=") + SqlInt(end.ToQDate().year()) + u';',
                  QStringLiteral("UPDATE ") + tmp + QStringLiteral(" SET OrdCode=") + ord + QStringLiteral(" WHERE EmpCode=")
                      + key + u';',
                  QStringLiteral("INSERT INTO ZpZdn(") + columns + QStringLiteral(") SELECT ") + columns
                      + QStringLiteral(" FROM ") + tmp + QStringLiteral(" WHERE EmpCode=") + key + u';',
                  QStringLiteral("DELETE FROM ") + tmp + QStringLiteral(" WHERE EmpCode=") + key + u';'});
    RunQuery(&query, false);
    transaction.Commit();
    committed = true;
}
