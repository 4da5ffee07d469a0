/*
 * Puts the server's time and the session's user into the stamp columns of a write, then brings the
 * record in line with what was stored. While the base class builds a statement, it asks
 * GetFieldSqlValue for each value and GetReturningColumns for the columns to read back. After
 * success ReadBackStamp fills the user fields and Stamping goes off.
 */
#include "libmain/records/stamprec.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"

namespace {

bool SameStampColumn(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

TLwDatabase* StampDatabase(const TTableRec& rec)
{
    // GetDatabase throws by itself when no such database exists, so a null here means a database
    // of another class.
    auto* db = dynamic_cast<TLwDatabase*>(rec.GetDatabase());
    if (!db)
        throw Exception(QStringLiteral("%1 not TLwDatabase").arg(rec.DatabaseName()));
    return db;
}

} // namespace

QString TLogRecCustom::GetDateColumn() const
{
    return DateColumn.isEmpty() ? QStringLiteral("ChgDate") : DateColumn;
}

QString TLogRecCustom::GetUserIdColumn() const
{
    return UserIdColumn.isEmpty() ? QStringLiteral("UserID") : UserIdColumn;
}

QString TLogRecCustom::GetUserNameColumn() const
{
    return UserNameColumn.isEmpty() ? QStringLiteral("UserName") : UserNameColumn;
}

QString TLogRecCustom::GetFieldSqlValue(const TFldRec& field)
{
    if (Stamping) {
        // The server evaluates this expression, so the client's clock plays no part; the 3 keeps
        // milliseconds.
        if (SameStampColumn(field.FieldName(), GetDateColumn()))
            return QStringLiteral("LOCALTIMESTAMP(3)");
        if (SameStampColumn(field.FieldName(), GetUserIdColumn()))
            return SqlInt(StampDatabase(*this)->UserCode());
        if (SameStampColumn(field.FieldName(), GetUserNameColumn())) {
            const QString name = StampDatabase(*this)->GetUserComm();
            const auto* text = dynamic_cast<const TFldString*>(&field);
            return SqlQuoteStr(text ? text->FitText(name) : name);
        }
    }
    return TTableRec::GetFieldSqlValue(field);
}

QStringList TLogRecCustom::GetReturningColumns(int kind)
{
    QStringList columns = TTableRec::GetReturningColumns(kind);
    TFldRec* date = FindField(GetDateColumn());
    // The date is asked back only when the statement writes it, and server-maintained or
    // calculated fields are not written.
    if (Stamping && date && !date->ServerMaintained && !date->Calculated()
        && (kind == kRecUpdate || (kind == kRecInsert && !SkipReadBack)))
        columns.append(date->FieldName());
    return columns;
}

void TLogRecCustom::ReadBackStamp()
{
    if (TFldRec* f = FindField(GetUserIdColumn()))
        f->SetAsInteger(StampDatabase(*this)->UserCode());
    if (TFldRec* f = FindField(GetUserNameColumn()))
        f->SetAsString(StampDatabase(*this)->GetUserComm());
}

bool TLogRecCustom::DoInsert()
{
    if (!TTableRec::DoInsert())
        return false;
    if (!SkipReadBack) {
        if (Stamping)
            ReadBackStamp();
        Stamping = false;
    }
    return true;
}

bool TLogRecCustom::DoUpdate()
{
    // A failed update leaves before the switch below, so Stamping stays on and a retry is stamped
    // too.
    if (!TTableRec::DoUpdate())
        return false;
    if (Stamping)
        ReadBackStamp();
    Stamping = false;
    return true;
}
