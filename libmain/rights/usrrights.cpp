/*
 * Builds a user's tree of rights from DefRights and UsrRights and turns single rights into sets of
 * allowed actions. A connection drives it through the hooks: the load hook deactivates the tree,
 * stores the connection's database name and user codes, and activates it again, which runs the
 * query, places the rows in the tree and then calls the registered handlers. Readers look rights
 * up by path and name, and must hold node pointers no longer than the current activation.
 */
#include "libmain/rights/usrrights.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

namespace {

// Splits "A\B\C" into the parent path "A\B" and the last name "C"; a path
// without "\" is all name.
void SplitRightPath(const QString& path, QString& parentPath, QString& lastName)
{
    const int at = path.lastIndexOf(u'\\');
    parentPath = at < 0 ? QString() : path.left(at);
    lastName = path.mid(at + 1);
}

// Goes down one path level per call and looks for the name once the path is used up. For path
// "A\B" and name "C" it finds A here, then B among A's rights with an empty rest, then C among B's
// rights.
TUsrRight* FindInList(const TUsrRightsList& list, QString path, const QString& name)
{
    if (path.isEmpty())
        return list.FindByName(name);
    if (path.startsWith(u'\\'))
        path.remove(0, 1);
    const int at = path.indexOf(u'\\');
    const QString head = at < 0 ? path : path.left(at);
    const QString rest = at < 0 ? QString() : path.mid(at + 1);
    const TUsrRight* node = list.FindByName(head);
    return node ? FindInList(node->Rights(), rest, name) : nullptr;
}

// The rights attach themselves to the connections of every program that
// links them (this file or usrright.cpp): the connection layer below knows
// only the hooks.
[[maybe_unused]] const bool g_rightsAttached = AttachRightsToConnections();

} // namespace

// Repeats are not merged: a method registered twice for one object is called twice and takes two
// removals.
void TURNotifyList::Add(const QByteArray& method, const void* object, TRightsNotify call)
{
    entries_.append({method, object, std::move(call)});
}

void TURNotifyList::Remove(const QByteArray& method, const void* object)
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).object == object && entries_.at(i).method == method) {
            entries_.removeAt(i);
            return;
        }
    }
}

void TURNotifyList::NotifyAll(TUsrRights& rights) const
{
    // By index over the live list, each call on a copy: a handler may remove
    // itself or others, or register new ones, while the list is walked.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const TRightsNotify call = entries_.at(i).call;
        try {
            call(rights);
        } catch (...) {
            // A failing reader must not keep the others from their rights.
        }
    }
}

TUsrRights::TUsrRights(TLwVirtualDatabase* database) : database_(database), query_(std::make_unique<TLwQuery>(database))
{}

TUsrRights::~TUsrRights()
{
    query_.reset();
    Clear();
}

// The setters call this first, so the name and the codes cannot drift from the rows already
// loaded.
void TUsrRights::CheckInactive() const
{
    if (active_)
        throw Exception(QStringLiteral("Rights is active"));
}

void TUsrRights::SetDatabaseName(const QString& name)
{
    CheckInactive();
    databaseName_ = name;
}

void TUsrRights::SetUsrExist(bool on)
{
    CheckInactive();
    usrExist_ = on;
}

void TUsrRights::SetUsrCode(int code)
{
    CheckInactive();
    usrCode_ = code;
}

void TUsrRights::SetIsGrp(bool on)
{
    CheckInactive();
    isGrp_ = on;
}

void TUsrRights::SetGrpCode(int code)
{
    CheckInactive();
    grpCode_ = code;
}

void TUsrRights::SetActive(bool on)
{
    if (on == active_)
        return;
    // Deactivation frees the nodes without calling the handlers, so a pointer from FindRight must
    // not outlive it.
    if (!on) {
        Clear();
        active_ = false;
        return;
    }
    if (databaseName_.isEmpty())
        throw Exception(QStringLiteral("Не определено наименование базы данных"));
    if (!DatabaseList().FindByName(databaseName_))
        throw Exception(QStringLiteral("Не найдена база данных \"%1\"").arg(databaseName_));
    Load();
    // Set after the load, so that an exception leaves the tree inactive, and before the handlers
    // run, so that they see Active as true.
    active_ = true;
    notifiers_.NotifyAll(*this);
}

void TUsrRights::MeasureWidths()
{
    // The condition 1=0 yields no rows; the statement runs for the description of its columns,
    // which gives the declared widths.
    RunQueryLines(query_.get(), true,
                  {QStringLiteral("SELECT"), QStringLiteral("Def.VarLst,Def.DefVal,Usr.Value"),
                   QStringLiteral("FROM DefRights Def,UsrRights Usr"), QStringLiteral("WHERE 1=0"),
                   QStringLiteral("AND Usr.defcode=Def.rkey")});
    varLstWidth_ = query_->FieldByName(QStringLiteral("VarLst")).Width();
    defValWidth_ = query_->FieldByName(QStringLiteral("DefVal")).Width();
    valueWidth_ = query_->FieldByName(QStringLiteral("Value")).Width();
    query_->Close();
}

QStringList TUsrRights::LoadSql() const
{
    // One statement: the user's own value joined to every definition, the
    // group's non-blank value (if any applies) taking the default's place.
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("Def.rkey,Def.name,Def.path,Def.kind,Def.varlst,")};
    // A NULL or blank group value fails the TRIM test, so COALESCE falls to the default: group
    // value '2' over default '0' gives '2', a blank one gives '0'. Of several non-blank group rows
    // the lowest urkey wins. The result keeps the column name defval, so both forms of the
    // statement are read alike.
    if (!isGrp_ && grpCode_ > 0)
        sql << QStringLiteral("COALESCE((SELECT Grp.value FROM UsrRights Grp")
            << QStringLiteral("  WHERE Grp.usr=%1 AND Grp.defcode=Def.rkey").arg(SqlInt(grpCode_))
            << QStringLiteral("  AND TRIM(Grp.value)<>''")
            << QStringLiteral("  ORDER BY Grp.urkey LIMIT 1),Def.defval) AS defval,");
    else
        sql << QStringLiteral("Def.defval,");
    // The user test stands in the ON clause because in a WHERE clause it would drop the
    // definitions for which the user has no row. Two user rows for one definition would give two
    // nodes of one name, the lower urkey first, and FindByName returns the first.
    sql << QStringLiteral("Def.isgrp,") << QStringLiteral("Usr.urkey,Usr.value") << QStringLiteral("FROM DefRights Def")
        << QStringLiteral("LEFT OUTER JOIN UsrRights Usr ON Usr.defcode=Def.rkey AND Usr.usr=%1").arg(SqlInt(usrCode_))
        // Groups first, and a path before its extensions: a node's parent
        // group is always placed before the node.
        << QStringLiteral("ORDER BY Def.isgrp DESC,COALESCE(Def.path,''),Def.name,Usr.urkey");
    return sql;
}

void TUsrRights::Load()
{
    if (!database_)
        query_->SetDatabaseName(databaseName_);
    Clear();
    try {
        MeasureWidths();
        RunQueryLines(query_.get(), true, LoadSql());
        for (; !query_->Eof(); query_->Next()) {
            const int kind = query_->FieldByName(QStringLiteral("Kind")).AsInteger();
            const QString path = query_->FieldByName(QStringLiteral("Path")).AsString();
            TUsrRightsList* list = this;
            // The path names the parent group in full: "A\B" is split into "A" and "B", and the
            // right goes into B's list. An empty path means the top level.
            if (!path.isEmpty()) {
                QString parentPath;
                QString lastName;
                SplitRightPath(path, parentPath, lastName);
                TUsrRight* parent = FindRight(parentPath, lastName);
                // A row whose group is not in the tree is left out, and so are the rows below it,
                // as their own parent is then not found. A group of unknown kind has the same
                // effect, since no node is made for it.
                if (!parent)
                    continue;
                list = &parent->Rights();
            }
            if (TUsrRight* right = AddRightOfKind(*list, kind))
                right->LoadFromQuery(*query_);
        }
    } catch (...) {
        query_->Close();
        Clear();
        throw;
    }
    query_->Close();
}

TUsrRight* TUsrRights::FindRight(const QString& path, const QString& name) const
{
    return FindInList(*this, path, name);
}

TUsrRight* TUsrRights::RightByName(const QString& path, const QString& name) const
{
    TUsrRight* r = FindRight(path, name);
    if (!r)
        throw ERightsExcept(QStringLiteral("Нет описателя права доступа: ") + name);
    return r;
}

// A right that does not exist is no error here, unlike in RightByName: actions simply stay as they
// are.
void TUsrRights::GetNamedActions(TActionSet& actions, const QString& path, const QString& name,
                                 const QStringList& elements, const QList<int>& codes) const
{
    AddNamedActions(FindRight(path, name), actions, elements, codes);
}

void TUsrRights::AddNotifyEntry(const QByteArray& method, const void* object, TRightsNotify call)
{
    notifiers_.Add(method, object, call);
    if (!active_)
        return;
    try {
        call(*this);
    } catch (...) {
        // As in NotifyAll: the registration stands whatever the reader does.
    }
}

void AddNamedActions(const TUsrRight* right, TActionSet& actions, const QStringList& elements, const QList<int>& codes)
{
    const auto* set = dynamic_cast<const TSetOfRight*>(right);
    if (!set)
        return;
    // The shorter list ends the pairing, and a code outside the range of the action set is passed
    // over.
    for (qsizetype i = 0; i < elements.size() && i < codes.size(); ++i)
        if (set->IsValue(elements.at(i)) && codes.at(i) >= 0 && codes.at(i) < int(actions.size()))
            actions.set(size_t(codes.at(i)));
}

void RightToActions(const TUsrRight* right, TActionSet& actions)
{
    actions.reset();
    if (!right)
        return;
    if (dynamic_cast<const TSetOfRight*>(right)) {
        AddNamedActions(right, actions,
                        {QStringLiteral("Просмотр"), QStringLiteral("Добавление"), QStringLiteral("Изменение"),
                         QStringLiteral("Удаление"), QStringLiteral("Импорт"), QStringLiteral("Экспорт"),
                         QStringLiteral("Печать")},
                        {4, 1, 2, 3, 15, 14, 6});
    } else {
        // The levels build on one another: level 2 gives codes 4 and 1, level 3 adds 2. A boolean
        // right reaches at most level 1, which is code 4 alone.
        const int level = right->GetOrdValue();
        actions.set(4, level > 0);
        actions.set(1, level > 1);
        actions.set(2, level > 2);
        actions.set(3, level > 3);
    }
    // Placed after both branches, so that code 1 brings 8 whether it came from an element or from
    // a level.
    if (actions.test(1))
        actions.set(8);
}

TActionSet RightToActions(const TUsrRight* right)
{
    TActionSet actions;
    RightToActions(right, actions);
    return actions;
}

bool AttachRightsToConnections()
{
    static const bool attached = [] {
        TConnectionRightsHooks hooks;
        hooks.Make = [](TLwVirtualDatabase* database) -> TUsrRights* { return new TUsrRights(database); };
        hooks.Free = [](TUsrRights* rights) { delete rights; };
        hooks.Load = [](TUsrRights& rights, const TLwDatabase& database) {
            // The setters throw while the tree is active. This also makes a repeated load read the
            // database again, as SetActive(true) on an active tree does nothing.
            rights.SetActive(false);
            rights.SetDatabaseName(database.DatabaseName());
            rights.SetUsrExist(database.UsrExist);
            rights.SetUsrCode(database.UserCode());
            rights.SetIsGrp(database.IsGrp);
            rights.SetGrpCode(database.GrpCode);
            rights.SetActive(true);
        };
        hooks.Deactivate = [](TUsrRights& rights) { rights.SetActive(false); };
        TLwVirtualDatabase::RightsHooks = hooks;
        return true;
    }();
    return attached;
}

TUsrRights* CurrentRights()
{
    TLwVirtualDatabase* db = FindDatabase(QString());
    // The connection keeps ownership of the tree; the pointer is borrowed and ends with it.
    return db ? db->Rights.get() : nullptr;
}
