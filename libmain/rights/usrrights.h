#pragma once

#include "libmain/rights/actionset.h"
#include "libmain/rights/usrright.h"
#include "platform/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <typeinfo>

class TLwQuery;
class TLwVirtualDatabase;

// A right that a caller asked for by name is not defined.
class ERightsExcept : public Exception {
public:
    using Exception::Exception;
};

using TRightsNotify = std::function<void(TUsrRights&)>;

// The rights-changed handlers of a tree, in registration order. An entry is
// told by its method and the object it belongs to.
class TURNotifyList {
public:
    void Add(const QByteArray& method, const void* object, TRightsNotify call);
    // Removes the first entry of this method and object; absent: nothing.
    void Remove(const QByteArray& method, const void* object);
    int Count() const { return int(entries_.size()); }
    // Calls every handler in order; an exception of one is swallowed and the
    // next one runs. A handler may add or remove entries meanwhile.
    void NotifyAll(TUsrRights& rights) const;

private:
    struct Entry {
        QByteArray method;
        const void* object;
        TRightsNotify call;
    };
    QList<Entry> entries_;
};

// Identifies a member function pointer (with its type) for removal.
template <class M>
QByteArray NotifyMethodKey(M method)
{
    QByteArray key(typeid(M).name());
    key.append(reinterpret_cast<const char*>(&method), sizeof(method));
    return key;
}

// The user's rights for one connection: one node per definition of
// DefRights, each holding the value that applies to the user: the user's own
// value in UsrRights, else the group's (a null or blank group value does not
// count), else the definition's default.
//
// Loading costs two statements whatever the number of rights. Handlers
// registered with AddNotify run after each load (and at once when the tree is
// loaded already); they stay registered across deactivation. Not
// thread-safe: the tree is built and read in the main thread.
class TUsrRights : public TUsrRightsList {
public:
    // With a database, the tree reads through that connection (the
    // connection that owns the tree); without, it binds by DatabaseName.
    explicit TUsrRights(TLwVirtualDatabase* database = nullptr);
    ~TUsrRights() override;

    // Setters throw Exception "Rights is active" while Active.
    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name);
    bool UsrExist() const { return usrExist_; }
    void SetUsrExist(bool on);
    int UsrCode() const { return usrCode_; }
    void SetUsrCode(int code);
    // The user's own row is a group: no group value applies.
    bool IsGrp() const { return isGrp_; }
    void SetIsGrp(bool on);
    // The user's group; 0 or less: none.
    int GrpCode() const { return grpCode_; }
    void SetGrpCode(int code);
    void CheckInactive() const;

    // True loads the tree and calls every handler; throws Exception when
    // DatabaseName is empty or names no connection of DatabaseList, and the
    // query wrapper's exception on a database error (the tree stays empty and
    // inactive). False frees every node. Nothing happens when unchanged.
    bool Active() const { return active_; }
    void SetActive(bool on);

    // The right name in the group path (backslash-separated, one leading "\"
    // ignored; the name itself is never split); names compared without regard
    // to case. nullptr when absent.
    TUsrRight* FindRight(const QString& path, const QString& name) const;
    // As FindRight; throws ERightsExcept "Нет описателя права доступа: <name>".
    TUsrRight* RightByName(const QString& path, const QString& name) const;

    // Adds to actions the codes of those named elements that the right holds
    // (see AddNamedActions).
    void GetNamedActions(TActionSet& actions, const QString& path, const QString& name, const QStringList& elements,
                         const QList<int>& codes) const;

    // Registers object's method as a rights-changed handler; when the tree is
    // loaded it runs at once (its exception ignored). The object removes it
    // before it goes.
    template <class T>
    void AddNotify(void (T::*method)(TUsrRights&), T* object)
    {
        AddNotifyEntry(NotifyMethodKey(method), object, [method, object](TUsrRights& r) { (object->*method)(r); });
    }
    template <class T>
    void RemoveNotify(void (T::*method)(TUsrRights&), T* object)
    {
        notifiers_.Remove(NotifyMethodKey(method), object);
    }
    const TURNotifyList& Notifiers() const { return notifiers_; }

    // Names of rights groups that callers record; the tree does not read it.
    QStringList Groups;

    // Declared widths of DefRights.VarLst, DefRights.DefVal and
    // UsrRights.Value; 255 until the first load measures them.
    int VarLstWidth() const { return varLstWidth_; }
    int DefValWidth() const { return defValWidth_; }
    int ValueWidth() const { return valueWidth_; }

private:
    void AddNotifyEntry(const QByteArray& method, const void* object, TRightsNotify call);
    void Load();
    void MeasureWidths();
    QStringList LoadSql() const;

    bool active_ = false;
    QString databaseName_;
    bool usrExist_ = false;
    int usrCode_ = 0;
    bool isGrp_ = false;
    int grpCode_ = 0;
    TLwVirtualDatabase* database_;
    std::unique_ptr<TLwQuery> query_;
    TURNotifyList notifiers_;
    int varLstWidth_ = 255;
    int defValWidth_ = 255;
    int valueWidth_ = 255;
};

// The actions a right allows; nullptr gives none. A set right gives the codes
// of its elements "Просмотр" 4, "Добавление" 1, "Изменение" 2, "Удаление" 3,
// "Импорт" 15, "Экспорт" 14, "Печать" 6; any other right is read as a level L
// (its ordinal value): L > 0 view, > 1 add, > 2 change, > 3 delete. Add
// brings add as a copy (8).
TActionSet RightToActions(const TUsrRight* right);
void RightToActions(const TUsrRight* right, TActionSet& actions);

// For a set right: adds the code of each element name that the right holds
// (elements[i] ↔ codes[i]); actions is not cleared. Any other right, or
// nullptr, leaves actions unchanged.
void AddNamedActions(const TUsrRight* right, TActionSet& actions, const QStringList& elements, const QList<int>& codes);

// Makes every connection carry the user's rights tree: made with the
// connection, loaded after its connect step, emptied when it closes. Runs
// by itself as the program starts, in every program that uses the rights;
// calling it again does nothing. Returns true.
bool AttachRightsToConnections();

// The rights tree of the program's current database (the first connection
// when none is current); nullptr when there is none. No database is created
// for this.
TUsrRights* CurrentRights();

template <class T>
void AddRightsNotify(void (T::*method)(TUsrRights&), T* object)
{
    if (TUsrRights* r = CurrentRights())
        r->AddNotify(method, object);
}

template <class T>
void RemoveRightsNotify(void (T::*method)(TUsrRights&), T* object)
{
    if (TUsrRights* r = CurrentRights())
        r->RemoveNotify(method, object);
}
