/*
 * Reads code sets and the calendar assigned to a code from the database. Each read runs on the
 * caller's query, or on the current database's shared one when none is given, and closes it before
 * returning.
 */
#include "payroll/calc/codesets.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpallclndr.h"
#include "platform/exception.h"

#include <QStringList>

namespace {

TLwQuery& QueryOrShared(TLwQuery* query)
{
    // The shared query holds one result at a time, so a caller still reading from it must pass a
    // query of its own.
    if (query)
        return *query;
    TLwVirtualDatabase* db = CurDatabase();
    if (!db)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return db->Query();
}

} // namespace

// Rows 12 and 40 give "12,40", in no promised order; a table without rows gives an empty string.
QString GetCodeSetList(const QString& table, TLwQuery* query)
{
    TLwQuery& q = QueryOrShared(query);
    RunQueryLines(&q, true, {QStringLiteral("SELECT DISTINCT NuCode FROM ") + table});
    QStringList codes;
    for (q.First(); !q.Eof(); q.Next())
        codes << QString::number(q.Field(0).AsInteger());
    q.Close();
    return codes.join(u',');
}

QString GetBolCodes(TLwQuery* query)
{
    return GetCodeSetList(QStringLiteral("ZpBolSet"), query);
}

QString GetOtpCodes(TLwQuery* query)
{
    return GetCodeSetList(QStringLiteral("ZpOtpSet"), query);
}

bool GetOtpCalendar(TLwQuery* query, int code, int& clnd, bool& includeHolidays)
{
    TLwQuery& q = QueryOrShared(query);
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT"), QStringLiteral("Clnd,IncHoliday"), QStringLiteral("FROM ZpOtpSet"),
                   QStringLiteral("WHERE NuCode=") + SqlInt(code)});
    // Both outputs are reset first, so a code without a row yields 0 and false. Only the first row
    // is read.
    clnd = 0;
    includeHolidays = false;
    if (!q.IsEmpty()) {
        clnd = q.FieldByName(QStringLiteral("Clnd")).AsInteger();
        includeHolidays = q.FieldByName(QStringLiteral("IncHoliday")).AsInteger() == 1;
    }
    q.Close();
    return clnd > 0;
}

TZpClndr* GetOtpCalendar(TLwQuery* query, int code, int& clnd, bool& includeHolidays, TZpAllClndr& calendars)
{
    if (!GetOtpCalendar(query, code, clnd, includeHolidays))
        return nullptr;
    // The pointer returned refers to an entry held by calendars, so the caller must not delete it.
    calendars.Refresh();
    return &calendars.FindByCode(clnd);
}
