/*
 * Reads and writes the rows of zpRlSets that steer the pay slip. Each save opens a transaction,
 * takes the table lock, tests for duplicates or a stale version, writes, and commits last; a
 * refusal returns before the commit. Hour rows are identified by a pair of codes and have their
 * own routine, while reference codes and code lists share SaveKeyedRow with a different key
 * column. All statements go through the one query_, so a result must be read and closed before the
 * next statement starts.
 */
#include "payroll/reports/payslipsettings.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/rowversion.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

// The number is the position in the list, and one outside it gives an empty text. Gaps need
// placeholders: the total captions hold empty texts at 2 and 3 so that role 4 finds "К выдаче".
QString Caption(int n, std::initializer_list<const char16_t*> captions)
{
    if (n < 0 || n >= int(captions.size()))
        return QString();
    return QString::fromUtf16(captions.begin()[n]);
}

QString Kind(int kind)
{
    return QStringLiteral("Kind=") + SqlInt(kind);
}

// The row still has the version read.
QString SameVersion(const QString& version)
{
    // Begins with AND, so it has to follow a WHERE condition. PostgreSQL gives a row a new xmin
    // when another transaction updates it, so a stale version matches no row and the statement
    // touches none.
    return QStringLiteral(" AND xmin::text=") + SqlStr(version);
}

QString UsedCodeMessage(int code)
{
    return QStringLiteral("Код ") + QString::number(code) + QStringLiteral(" уже задействован");
}

} // namespace

// Must stay in step with the non-empty entries of PaySlipTotalCaption.
QList<int> PaySlipTotalRoles()
{
    return {0, 1, 4};
}

QString PaySlipTotalCaption(int role)
{
    return Caption(role, {u"Итого начислено", u"Итого удержано", u"", u"", u"К выдаче"});
}

QString PaySlipColumnCaption(int column)
{
    return Caption(column, {u"Начислено", u"Удержано", u"Часы"});
}

QString PaySlipCodeListCaption(int role)
{
    return Caption(role, {u"Общий облагаемый доход", u"Вычеты на себя", u"Вычеты на детей", u"Имущественные вычеты",
                          u"Выплаченные суммы", u"Вычеты на дополнительные доходы"});
}

QString TPaySlipSettingsStore::RowGoneMessage()
{
    return QStringLiteral("Строка настройки уже изменена или удалена другим пользователем; изменения не сохранены.");
}

// Call it inside an open transaction, before any check: PostgreSQL holds the lock until the
// transaction ends. The mode conflicts with itself and with writes, while plain reads go on.
void TPaySlipSettingsStore::Lock()
{
    // Saves are served one after the other, so the check below sees what
    // another clerk saved a moment ago.
    query_.SetSql({QStringLiteral("LOCK TABLE zpRlSets IN SHARE ROW EXCLUSIVE MODE")});
    RunQuery(&query_, false);
}

// Answers the first field of the first row, whatever the statement computes; TotalCode uses it for
// a MAX. No row counts as 0.
int TPaySlipSettingsStore::Count(const QString& sql)
{
    query_.SetSql({sql});
    RunQuery(&query_, true);
    const int n = query_.RowCount() > 0 ? query_.Field(0).AsInteger() : 0;
    query_.Close();
    return n;
}

int TPaySlipSettingsStore::Exec(const QString& sql)
{
    query_.SetSql({sql});
    RunQuery(&query_, false);
    return int(query_.RowsAffected());
}

int TPaySlipSettingsStore::TotalCode(int role)
{
    return Count(QStringLiteral("SELECT COALESCE(MAX(hCode),0) FROM zpRlSets WHERE ") + Kind(kRlTotals)
                 + QStringLiteral(" AND NuCode=") + SqlInt(role));
}

// Joins the versions of all rows of the role, so two rows might give "812,907". The fixed order by
// hCode keeps the text the same between two reads of unchanged rows.
QString TPaySlipSettingsStore::TotalVersion(int role)
{
    query_.SetSql({QStringLiteral("SELECT string_agg(xmin::text, ',' ORDER BY hCode) FROM zpRlSets WHERE ")
                   + Kind(kRlTotals) + QStringLiteral(" AND NuCode=") + SqlInt(role)});
    RunQuery(&query_, true);
    const QString version = query_.RowCount() > 0 ? query_.Field(0).AsString() : QString();
    query_.Close();
    return version;
}

TRlSaveResult TPaySlipSettingsStore::SetTotalCode(int role, int code, const QString& version)
{
    PgTransaction transaction(query_.Database()->Connection());
    Lock();
    // Compared under the lock, so no other save can come between this test and the delete. A row
    // added since the window read an empty version is noticed too.
    if (TotalVersion(role) != version)
        return TRlSaveResult::Refused(RowChangedMessage(QString()), QString());
    // Clears every row of the role, so at most one remains after the insert. With code 0 nothing
    // is inserted, and TotalCode then answers 0.
    Exec(QStringLiteral("DELETE FROM zpRlSets WHERE ") + Kind(kRlTotals) + QStringLiteral(" AND NuCode=")
         + SqlInt(role));
    if (code > 0)
        Exec(QStringLiteral("INSERT INTO zpRlSets(Kind,NuCode,hCode) VALUES (1,") + SqlInt(role) + u',' + SqlInt(code)
             + u')');
    transaction.Commit();
    return {};
}

// Takes the condition without the version: if a row still matches, only its version differed;
// otherwise the row is gone. It runs under the caller's lock, so the answer still fits the failed
// write.
TRlSaveResult TPaySlipSettingsStore::NotWritten(const QString& where)
{
    return TRlSaveResult::Refused(Count(QStringLiteral("SELECT Count(*) FROM zpRlSets") + where) != 0
                                      ? RowChangedMessage(QString())
                                      : RowGoneMessage(),
                                  QString());
}

TRlSaveResult TPaySlipSettingsStore::SaveHourRow(int mode, int oldSrc, int oldDst, int src, int dst,
                                                 const QString& version)
{
    // An unchanged pair is accepted at once, with no lock or version test; otherwise the duplicate
    // check would find the row itself and refuse it.
    if (mode == kOpChange && src == oldSrc && dst == oldDst)
        return {};
    // Both codes together identify the row. Changing 10/20 to 10/30 first checks that 10/30 is
    // free, then deletes 10/20 and inserts 10/30.
    const auto rowCond = [](int s, int d) {
        return QStringLiteral(" WHERE Kind=2 AND NuCode=") + SqlInt(s) + QStringLiteral(" AND hCode=") + SqlInt(d);
    };
    PgTransaction transaction(query_.Database()->Connection());
    Lock();
    if (mode == kOpAdd || mode == kOpChange) {
        if (Count(QStringLiteral("SELECT Count(*) FROM zpRlSets") + rowCond(src, dst)) != 0)
            return TRlSaveResult::Refused(QStringLiteral("Данные коды уже задействованы"), QString());
    }
    if (mode == kOpChange || mode == kOpDelete) {
        // A delete names its row by the current values, a change by the old ones.
        const int s = mode == kOpDelete ? src : oldSrc;
        const int d = mode == kOpDelete ? dst : oldDst;
        if (Exec(QStringLiteral("DELETE FROM zpRlSets") + rowCond(s, d) + SameVersion(version)) == 0)
            return NotWritten(rowCond(s, d));
    }
    if (mode == kOpAdd || mode == kOpChange)
        Exec(QStringLiteral("INSERT INTO zpRlSets(Kind,NuCode,hCode) VALUES (2,") + SqlInt(src) + u',' + SqlInt(dst)
             + u')');
    transaction.Commit();
    return {};
}

// The caller passes the SET list and the whole INSERT ready made, and the key column tells which
// number must be unique within the kind. focus is used only when the key is already taken.
TRlSaveResult TPaySlipSettingsStore::SaveKeyedRow(int kind, const QString& keyColumn, int mode, int oldKey, int key,
                                                  const QString& focus, const QString& updateSet, const QString& insert,
                                                  const QString& version)
{
    const auto keyCond = [&](int k) {
        return QStringLiteral(" WHERE ") + Kind(kind) + QStringLiteral(" AND ") + keyColumn + u'=' + SqlInt(k);
    };
    PgTransaction transaction(query_.Database()->Connection());
    Lock();
    // A change from 5 to 8 checks 8, but one that keeps 5 skips the check, as it would find its
    // own row.
    const bool newKey = mode == kOpAdd || (mode == kOpChange && key != oldKey);
    if (newKey && Count(QStringLiteral("SELECT Count(*) FROM zpRlSets") + keyCond(key)) != 0)
        return TRlSaveResult::Refused(UsedCodeMessage(key), focus);
    if (mode == kOpChange && key == oldKey) {
        if (Exec(QStringLiteral("UPDATE zpRlSets SET ") + updateSet + keyCond(key) + SameVersion(version)) == 0)
            return NotWritten(keyCond(key));
    } else {
        if (mode == kOpChange || mode == kOpDelete) {
            const int old = mode == kOpDelete ? key : oldKey;
            // The version guards the delete, and a miss returns before the insert, so a stale
            // change can't leave a second row behind.
            if (Exec(QStringLiteral("DELETE FROM zpRlSets") + keyCond(old) + SameVersion(version)) == 0)
                return NotWritten(keyCond(old));
        }
        if (mode != kOpDelete)
            Exec(insert);
    }
    transaction.Commit();
    return {};
}

TRlSaveResult TPaySlipSettingsStore::SaveInfoRow(int mode, int oldCode, int code, int column, bool takeMax,
                                                 const QString& version)
{
    // The key is the code in hCode, and the slip column is plain data in NuCode. A code can thus
    // stand in one slip column only, and moving it to another updates the row in place.
    return SaveKeyedRow(kRlInfo, QStringLiteral("hCode"), mode, oldCode, code, QStringLiteral("ENU"),
                        QStringLiteral("NuCode=") + SqlInt(column) + QStringLiteral(", IsMax=") + SqlBool(takeMax),
                        QStringLiteral("INSERT INTO zpRlSets(Kind,NuCode,hCode,IsMax) VALUES (3,") + SqlInt(column)
                            + u',' + SqlInt(code) + u',' + SqlBool(takeMax) + u')',
                        version);
}

TRlSaveResult TPaySlipSettingsStore::SaveCodeList(int mode, int oldRole, int role, const QString& codes,
                                                  const QString& version)
{
    // Here NuCode is the key, holding the role, so each role has at most one list and editing its
    // codes alone is an update.
    return SaveKeyedRow(kRlLists, QStringLiteral("NuCode"), mode, oldRole, role, QStringLiteral("eNuCode"),
                        QStringLiteral("Codes=") + SqlStr(codes),
                        QStringLiteral("INSERT INTO zpRlSets(Kind,NuCode,Codes) VALUES (4,") + SqlInt(role) + u','
                            + SqlStr(codes) + u')',
                        version);
}

bool TPaySlipSettingsStore::HasCodesColumn()
{
    return ColumnExists(query_.DatabaseName(), QStringLiteral("zpRlSets"), QStringLiteral("Codes"));
}
