#include "libmain/refs/reflist.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refreglist.h"

namespace {

// TVirtualArm::RefByNumber asks the list of the database it picked.
void InstallRefLookup()
{
    static const bool installed = [] {
        SetRefLookup([](TLwDatabase* db, int number) -> TCustomRef* {
            return db && db->RefList ? db->RefList->RefByNumber(number) : nullptr;
        });
        return true;
    }();
    (void)installed;
}

TCustomRef* MakeRef(TRefListClass* list, const TRefRegItem* item)
{
    if (!item || !item->RefClass)
        return nullptr;
    TCustomRef* book = item->RefClass(list, item->Name, item->Caption);
    if (book && (book->Number == 0 || book->Number == 4))
        book->Number = item->Number;
    return book;
}

// The books attach themselves to the connections of every program that
// links them: the connection layer below knows only the hooks.
[[maybe_unused]] const bool g_refListsAttached = AttachRefListsToConnections();

} // namespace

bool AttachRefListsToConnections()
{
    static const bool attached = [] {
        TConnectionRefListHooks hooks;
        hooks.Make = [](TLwVirtualDatabase* database) { return new TRefListClass(database); };
        hooks.Free = [](TRefListClass* list) { delete list; };
        TLwVirtualDatabase::RefListHooks = hooks;
        return true;
    }();
    return attached;
}

TRefListClass::TRefListClass(TLwVirtualDatabase* database) : database_(database)
{
    InstallRefLookup();
}

TRefListClass::~TRefListClass()
{
    Clear();
}

QString TRefListClass::DatabaseName() const
{
    return database_ ? database_->DatabaseName() : QString();
}

void TRefListClass::Clear()
{
    while (!items_.isEmpty())
        FreeRef(items_.last()); // the book leaves the list as it goes
}

TCustomRef* TRefListClass::FindByNumber(int number) const
{
    if (number == 0)
        return nullptr;
    for (TCustomRef* book : items_)
        if (book->Number == number)
            return book;
    return nullptr;
}

TCustomRef* TRefListClass::FindByName(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (TCustomRef* book : items_)
        if (book->Name.compare(name, Qt::CaseInsensitive) == 0)
            return book;
    return nullptr;
}

TCustomRef* TRefListClass::RefByNumber(int number)
{
    if (TCustomRef* book = FindByNumber(number))
        return book;
    return MakeRef(this, RefRegList().FindByNumber(number));
}

TCustomRef* TRefListClass::RefByName(const QString& name)
{
    if (TCustomRef* book = FindByName(name))
        return book;
    return MakeRef(this, RefRegList().FindByName(name));
}

TRefListClass* CurRefList()
{
    TVirtualArm* arm = Arm();
    TLwDatabase* db = arm ? arm->GetArmDatabase() : nullptr;
    return db ? db->RefList : nullptr;
}

TCustomRef* RefByNumber(int number)
{
    TVirtualArm* arm = Arm();
    return arm ? arm->RefByNumber(number) : nullptr;
}

void CheckCachedRef(TRefListClass* list, TCustomRef*& book)
{
    // A book of another session may be gone with it: it is looked for by
    // address among the list's books, never read.
    if (book && (!list || list->IndexOf(book) < 0))
        book = nullptr;
}

void CachedRef(TRefListClass* list, TCustomRef*& book, int number)
{
    // Compared by address, never read: a book freed with its session, whose
    // address may serve another book since, is replaced.
    if (!list)
        book = nullptr;
    else if (!book || list->FindByNumber(number) != book)
        book = list->RefByNumber(number);
}

TCustomRef* CurRefOf(int number)
{
    TRefListClass* list = CurRefList();
    return list ? list->RefByNumber(number) : nullptr;
}

bool GetRefNameCaption(TRefListClass* list, int number, QString& name, QString& caption)
{
    if (const TRefRegItem* item = RefRegList().FindByNumber(number)) {
        name = item->Name;
        caption = item->Caption;
        return true;
    }
    if (const TCustomRef* book = list ? list->FindByNumber(number) : nullptr) {
        name = book->Name;
        caption = book->GetCaption();
        return true;
    }
    return false;
}
