/*
 * The base constructor takes the table and key first; the body then names the stamp columns,
 * before any caller can write.
 */
#include "payroll/defs/zpslstrec.h"

#include "libmain/db/lwdatabaselist.h"

TZpSLstRec::TZpSLstRec(const QString& databaseName)
    : TLogRecCustom(databaseName.isEmpty() ? GetCurDatabaseName() : databaseName, QStringLiteral("ZpSLst"),
                    QStringLiteral("ID"))
{
    UserIdColumn = QStringLiteral("UsrCode");
    DateColumn = QStringLiteral("ChgDate");
    // The table keeps no user name.
    UserNameColumn = QStringLiteral("-");
}
