/*
 * Keeps the process-wide register of connection objects and the pointer to the current database.
 * Both live in one Globals object that is built on first use. The list holds plain pointers, so a
 * connection must be removed before it is destroyed. CurDatabase creates the framework's own
 * object on demand, while the name and login getters and FindDatabase only look at what already
 * exists.
 */
#include "libmain/db/lwdatabaselist.h"

#include "libmain/db/lwdatabase.h"
#include "platform/exception.h"

#include <memory>

namespace {

// The list outlives the framework's current database object: members are
// destroyed in reverse order, so the object leaves the list before it goes.
struct Globals {
    TLwDatabaseList list;
    std::unique_ptr<TLwDatabase> ownCurrent;
    TLwDatabase* current = nullptr;
    ~Globals()
    {
        current = nullptr;
        ownCurrent.reset();
    }
};

Globals& G()
{
    static Globals g;
    return g;
}

} // namespace

TLwDatabaseList::~TLwDatabaseList()
{
    CloseAll();
}

void TLwDatabaseList::Add(TLwVirtualDatabase* database)
{
    QMutexLocker lock(&lock_);
    // Null and repeated registrations are ignored, so a connection stands in the list at most
    // once.
    if (database && !items_.contains(database))
        items_.append(database);
}

void TLwDatabaseList::Remove(TLwVirtualDatabase* database)
{
    QMutexLocker lock(&lock_);
    items_.removeAll(database);
}

int TLwDatabaseList::Count() const
{
    QMutexLocker lock(&lock_);
    return static_cast<int>(items_.size());
}

TLwVirtualDatabase* TLwDatabaseList::Items(int index) const
{
    QMutexLocker lock(&lock_);
    // The list may shrink between a caller's Count() and this call, so a stale index gives nullptr
    // instead of an error.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

TLwVirtualDatabase* TLwDatabaseList::First() const
{
    QMutexLocker lock(&lock_);
    return items_.isEmpty() ? nullptr : items_.first();
}

TLwVirtualDatabase* TLwDatabaseList::FindByName(const QString& name) const
{
    QMutexLocker lock(&lock_);
    if (name.isEmpty())
        return items_.isEmpty() ? nullptr : items_.first();
    for (TLwVirtualDatabase* d : items_)
        if (d->DatabaseName().compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

void TLwDatabaseList::CloseAll()
{
    QMutexLocker lock(&lock_);
    // One failed Close is swallowed here so that the remaining connections are still closed.
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        try {
            items_.at(i)->Close();
        } catch (...) {
            // Closing a connection whose server is gone has nothing to save.
        }
    }
}

TLwDatabaseList& DatabaseList()
{
    return G().list;
}

TLwDatabase* CurDatabase()
{
    Globals& g = G();
    // The own object is created once and reused: after SetCurDatabase(nullptr) the next call makes
    // it current again. It is configured before any caller sees it, and nothing here connects it.
    if (!g.current) {
        if (!g.ownCurrent) {
            g.ownCurrent = std::make_unique<TLwDatabase>();
            g.ownCurrent->SetComponentName(QStringLiteral("VarCurDatabase"));
            g.ownCurrent->SetDatabaseName(QStringLiteral("Database"));
            g.ownCurrent->UsrExist = true;
            g.ownCurrent->SetWithRights(true);
        }
        g.current = g.ownCurrent.get();
    }
    return g.current;
}

TLwDatabase* SetCurDatabase(TLwDatabase* database)
{
    // Callers that switch temporarily keep the returned pointer and pass it back to restore the
    // former database.
    TLwDatabase* old = G().current;
    G().current = database;
    return old;
}

void FreeCurDatabase()
{
    G().ownCurrent.reset();
}

void ForgetCurDatabase(const TLwVirtualDatabase* database)
{
    if (G().current == database)
        G().current = nullptr;
}

TLwVirtualDatabase* FindDatabase(const QString& name)
{
    // A current database wins over the list's order here, whereas DatabaseByName with an empty
    // name takes the first of the list.
    if (name.isEmpty() && G().current)
        return G().current;
    return DatabaseList().FindByName(name);
}

TLwDatabase* DatabaseByName(const QString& name)
{
    TLwVirtualDatabase* d = DatabaseList().FindByName(name);
    if (!d)
        return nullptr;
    // The list also holds connections of the base type, so the cast is checked at run time.
    auto* db = dynamic_cast<TLwDatabase*>(d);
    if (!db)
        throw Exception(QStringLiteral("Соединение %1 не является базой данных пользователя").arg(d->DatabaseName()));
    return db;
}

QString GetCurDatabaseName()
{
    return G().current ? G().current->DatabaseName() : QString();
}

QString GetCurAliasName()
{
    return G().current ? G().current->AliasName() : QString();
}

QString CurLoginName()
{
    return G().current ? G().current->LoginName() : QString();
}
