/*
 * Takes, tests and releases document locks through server functions and mirrors the held ones in
 * one list for the whole process. LockDoc and UnlockDoc change the list only after the server has
 * answered, and RetakeDocLocks replays its entries on a new session. The lookups read the list
 * alone and send nothing to the server. An entry is found by the place of its database, the table
 * name and the document id.
 */
#include "libmain/db/doclocks.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

QString DocLockPlace(const TLwVirtualDatabase* database)
{
    if (!database)
        return QString();
    // The parameters the connection opens with, not its DatabaseName: two
    // objects of one name may stand on two databases, and two of different
    // names on one. A socket folder names its server as a host does.
    const PgParams& params = database->Params();
    // Host db1, port 5432 and dbname main give "db1:5432/main".
    return params.value(QStringLiteral("host")) + u':' + params.value(QStringLiteral("port")) + u'/'
           + params.value(QStringLiteral("dbname"));
}

int TLwLockList::IndexOf(const QString& place, const QString& tableName, const QString& docId) const
{
    for (int i = 0; i < items_.size(); ++i) {
        const TLwLockItem& it = items_.at(i);
        if (it.Place == place && it.TableName.compare(tableName, Qt::CaseInsensitive) == 0
            && it.DocId.compare(docId, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TLwLockList::Add(const TLwLockItem& item)
{
    // An entry already there is kept as it is; its description, user and workstation are not
    // refreshed.
    if (IndexOf(item.Place, item.TableName, item.DocId) < 0)
        items_.append(item);
}

void TLwLockList::Remove(const QString& place, const QString& tableName, const QString& docId)
{
    int i = IndexOf(place, tableName, docId);
    if (i >= 0)
        items_.removeAt(i);
}

TLwLockList& LockList()
{
    static TLwLockList list;
    return list;
}

const TLwLockItem* FindLockItem(const TLwVirtualDatabase* database, const QString& tableName, const QString& docId)
{
    int i = LockList().IndexOf(DocLockPlace(database), tableName, docId);
    return i < 0 ? nullptr : &LockList().Items(i);
}

bool IsDocLockedHere(const TLwVirtualDatabase* database, const QString& tableName, const QString& docId)
{
    return FindLockItem(database, tableName, docId) != nullptr;
}

const TLwLockItem* FindLockItem(const QString& tableName, const QString& docId)
{
    return FindLockItem(FindDatabase(QString()), tableName, docId);
}

bool IsDocLockedHere(const QString& tableName, const QString& docId)
{
    return FindLockItem(tableName, docId) != nullptr;
}

TLockDocResult LockDoc(TLwQuery* query, const QString& tableName, const QString& docId, const QString& description,
                       bool lock, QString& user, QString& workstation, TDateTime& lockDate)
{
    // Reset before the first return, so that no failure path leaves the caller an old date.
    lockDate = TDateTime();
    if (!query)
        return ldLockFailed;
    // The three-argument arg replaces all the markers in one pass, so a document id such as "A%2"
    // is not itself expanded.
    query->SetSql({QStringLiteral("SELECT IsLock, UsrID, ArmID, LockDate"),
                   QStringLiteral("FROM LwLockDoc(%1,%2,%3)")
                       .arg(SqlValueList({tableName, docId, description, lock ? 1 : 0}), SqlQuoteStr(user),
                            SqlQuoteStr(workstation))});
    if (!TryRunQuery(query, true))
        return ldLockFailed;
    // Exactly one row is expected; none or several count as a failure, not as a free document.
    if (query->RecordCount() != 1) {
        query->Close();
        return ldLockFailed;
    }
    bool byOther = query->FieldByName(QStringLiteral("IsLock")).AsInteger() != 0;
    user = query->FieldByName(QStringLiteral("UsrID")).AsString();
    workstation = query->FieldByName(QStringLiteral("ArmID")).AsString();
    lockDate = query->FieldByName(QStringLiteral("LockDate")).AsDateTime();
    query->Close();
    if (byOther)
        return ldLockedByOther;
    // A mere test also ends in ldNotLocked but lists nothing.
    if (lock) {
        LockList().Add(TLwLockItem{tableName, docId, query->DatabaseName(), description, user, workstation,
                                   DocLockPlace(query->Database())});
    }
    return ldNotLocked;
}

bool UnlockDoc(TLwQuery* query, const QString& tableName, const QString& docId)
{
    if (!query)
        return false;
    query->SetSql({QStringLiteral("SELECT LwUnlockDoc(%1)").arg(SqlValueList({tableName, docId}))});
    if (!TryRunQuery(query, false))
        return false;
    // Removing a pair that is not listed does nothing, so releasing such a document still answers
    // true.
    LockList().Remove(DocLockPlace(query->Database()), tableName, docId);
    return true;
}

QStringList RetakeDocLocks(TLwVirtualDatabase& database)
{
    QStringList taken;
    QList<TLwLockItem> mine;
    const QString place = DocLockPlace(&database);
    for (int i = 0; i < LockList().Count(); ++i) {
        const TLwLockItem& item = LockList().Items(i);
        // Entries taken through a connection object of another name are left out, even at the same
        // place. The matches are copied because the loop below removes from the list, which would
        // shift the indexes and invalidate references.
        if (item.Place == place && item.DatabaseName.compare(database.DatabaseName(), Qt::CaseInsensitive) == 0)
            mine.append(item);
    }
    TLwQuery query(&database);
    for (const TLwLockItem& item : mine) {
        // Copies, because LockDoc overwrites both with the holder's values.
        QString user = item.User;
        QString workstation = item.Workstation;
        TDateTime date;
        // When the lock is regained, Add finds the pair already listed and changes nothing. After
        // ldLockFailed the entry also stays, and it is not named in the answer.
        if (LockDoc(&query, item.TableName, item.DocId, item.Description, true, user, workstation, date)
            == ldLockedByOther) {
            LockList().Remove(place, item.TableName, item.DocId);
            const QString what = item.Description.isEmpty() ? item.TableName : item.Description;
            // A document described as "Invoice" with id 17, now held by anna, gives "Invoice 17:
            // anna".
            taken << QStringLiteral("%1 %2: %3").arg(what, item.DocId, user);
        }
    }
    return taken;
}
