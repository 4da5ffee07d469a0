/*
 * Defines a grouped reference book over one table, makes it known by number and offers a filter
 * choice on it. RegisterSbdRef ties the number to the table and the class; SbdRef later asks the
 * current list for the book by that same number, and AddFltSbd takes its selection mode from the
 * book found. CreateRec supplies the record for the table, and AfterInit repairs missing paths
 * once the base set-up is done.
 */
#include "libmain/books/sbdref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselect.h"
#include "libmain/records/doublekey.h"
#include "libmain/refs/refeventers.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"

namespace {

const QString kSbdTable = QStringLiteral("subdivision");

} // namespace

TSbdRefClass::TSbdRefClass(TRefListClass* list) : TGrpRefClass(list)
{
    TreeFormClass = QStringLiteral("TGridTreePath");
    ListFormClass = QStringLiteral("TGridSbd");
    CardFormClass = QStringLiteral("TFormSbd");
    MultiSelect = true;
    SetAllowDuplicates(false);
}

TTableRec* TSbdRefClass::CreateRec()
{
    return new TDblKeyRec(GetDatabaseName(), kSbdTable, QStringLiteral("keysbd"), QStringLiteral("ikey"));
}

void TSbdRefClass::SetupColumns()
{
    TGrpRefClass::SetupColumns();
    MapColumn(QStringLiteral("shifr"), QStringLiteral("shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Код"));
    Alias = QStringLiteral("Sbd");
}

void TSbdRefClass::AfterInit()
{
    TGrpRefClass::AfterInit();
    // Without groups no tree is built on the paths, so the rows are left as they are.
    if (!HasGroups())
        return;
    TLwQuery query(GetDatabaseName());
    // COALESCE treats a NULL path like an empty one, and the C++ escape yields a single backslash
    // in the SQL. Rows that have a path are not touched, so running this each time the book is
    // made changes nothing further.
    RunQueryLines(&query, false,
                  {QStringLiteral("UPDATE ") + kSbdTable + QStringLiteral(" SET"), QStringLiteral("path='\\'"),
                   QStringLiteral("WHERE COALESCE(path,'')=''")});
    query.Close();
}

TCustomRef* SbdRef()
{
    // Shared by all callers; it starts null and is filled through CachedRef, so the result can
    // still be null when no book is found.
    static TCustomRef* book = nullptr;
    CachedRef(CurRefList(), book, kSbdRefNumber);
    return book;
}

TFltSelect* AddFltSbd(TDBFlt& filter, TFltField* parent, int index, const QString& field, const QString& ident)
{
    const TCustomRef* book = SbdRef();
    // When the book is missing, the null check makes this a single choice instead of failing.
    TFltSelect* select = AddFltSelect(&filter, parent, index, QString(), book && book->MultiSelect, kSbdRefNumber,
                                      field, QString(), QStringLiteral("Подразделение"), ident);
    if (select)
        select->ByPath = true;
    return select;
}

void RegisterSbdRef()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kSbdRefNumber, kSbdTable, QStringLiteral("Список подразделений"));
    registry.SetRefClass(RefClassOf<TSbdRefClass>(), kSbdRefNumber);
}

QObject* TSbdRefClass::CreateEventer(QObject* editor)
{
    return MakeRefEventer(kSbdEventerKind, editor);
}
