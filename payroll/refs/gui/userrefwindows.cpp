/*
 * Lets users define their own reference books, choose who may open them, and reach them from a
 * menu. The card saves the definition and its list of users in one transaction. After a successful
 * change the list asks the shared TUserRefList to rebuild the menu, which reads the definitions
 * again and creates a book and a menu item for each. That object remembers the menu and the
 * handler from the last BuildMenu, so a refresh needs no arguments.
 */
#include "payroll/refs/gui/userrefwindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

// --- the list ---

TGridUserRef_::TGridUserRef_(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridUserRef"));
}

void TGridUserRef_::AfterCard(bool result, int code)
{
    TGridSpr::AfterCard(result, code);
    // A cancelled card or a mere viewing changes no definition, so the menu is not rebuilt.
    if (result && (code == kOpAdd || code == kOpChange || code == kOpDelete || code == kOpCopy))
        GetUserRefList().RefreshMenu();
}

// --- the card ---

TFormUserRef::TFormUserRef(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormUserRef"));
    setWindowTitle(QStringLiteral("Пользовательский справочник"));
    auto* caption = new QLabel(QStringLiteral("Доступ пользователей"), Body());
    caption->setObjectName(QStringLiteral("LUsers"));
    users_ = new QTreeWidget(Body());
    users_->setObjectName(QStringLiteral("LvUsers"));
    users_->setColumnCount(2);
    users_->setHeaderLabels({QStringLiteral("Пользователь"), QStringLiteral("Краткое имя")});
    users_->setRootIsDecorated(false);
    users_->header()->setStretchLastSection(true);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout())) {
        body->addWidget(caption);
        body->addWidget(users_, 1);
    }
}

void TFormUserRef::SetRef(TCustomRef* book)
{
    TFormRef::SetRef(book);
    // Filling the list needs the record, which may not be there yet when the book is set.
    if (Book && GetRec())
        FillUsers();
}

void TFormUserRef::FillUsers()
{
    users_->clear();
    TTableRec* rec = GetRec();
    TLwQuery query(rec->DatabaseName());
    const TFldRec* key = rec->FindField(QStringLiteral("Code"));
    // A record without a key has no stored grants, so everyone starts unticked. The grants are
    // read into a list first, because the same query is then used for the users.
    const QList<int> granted = key && !key->IsNull() ? UserRefUsers(query, key->GetAsInteger()) : QList<int>();
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT u.UsrCode, u.UsrName, u.ShrName"), QStringLiteral("FROM UsrList u"),
                   QStringLiteral("ORDER BY u.UsrName")});
    TQueryCloser closer(query);
    for (query.First(); !query.Eof(); query.Next()) {
        auto* item = new QTreeWidgetItem(users_);
        item->setText(0, query.Field(1).AsString().trimmed());
        item->setText(1, query.Field(2).AsString().trimmed());
        const int code = query.Field(0).AsInteger();
        // The user's code travels with the item, and CheckedUsers reads it back from there; the
        // order of the rows does not matter.
        item->setData(0, Qt::UserRole, code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, granted.contains(code) ? Qt::Checked : Qt::Unchecked);
    }
}

QList<int> TFormUserRef::CheckedUsers() const
{
    QList<int> codes;
    for (int i = 0; i < users_->topLevelItemCount(); ++i)
        if (users_->topLevelItem(i)->checkState(0) == Qt::Checked)
            codes.append(users_->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return codes;
}

bool TFormUserRef::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (Mode() == kOpDelete && rec) {
        const TFldRec* code = rec->FindField(QStringLiteral("UsrCode"));
        // A definition without a code is not treated as a system one and may be deleted.
        if (code && !code->IsNull() && IsSystemUserRefCode(code->GetAsInteger())) {
            ShowMessage(QStringLiteral("Справочник системный!\r\nУдаление запрещено!"));
            return false;
        }
    }
    return true;
}

bool TFormUserRef::ApplyRec(int state, TTableRec* rec)
{
    // A card not bound to the database leaves the work to the base: no code is taken and no users
    // are written.
    if (!DbBound || !rec)
        return TFormRef::ApplyRec(state, rec);
    // The code, the definition and its users are one change: two users
    // adding at once get two codes, and a failure leaves nothing written.
    PgTransaction transaction(rec->GetDatabase()->Connection());
    TLwQuery query(rec->DatabaseName());
    try {
        const bool adds = Mode() == kOpAdd || Mode() == kOpCopy;
        if (adds) {
            const int code = TakeUserRefCode(query);
            // A negative code means none could be given. This return, like the others before
            // Commit, leaves the transaction uncommitted.
            if (code < 0) {
                ShowMessage(UserRefLimitMessage());
                return false;
            }
            rec->FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(code);
            if (TFldRec* del = rec->FindField(QStringLiteral("Del")); del && del->IsNull())
                del->SetAsInteger(0);
        }
        if (!TFormRef::ApplyRec(state, rec))
            return false;
        // Read after the base has written the record, since a new one may have no key before that.
        const int key = rec->FieldByName(QStringLiteral("Code"))->GetAsInteger();
        const bool keepsUsers = adds || Mode() == kOpChange;
        // The whole set of users is replaced. Deleting passes an empty list, so the grants go
        // together with the definition.
        SetUserRefUsers(query, key, keepsUsers ? CheckedUsers() : QList<int>());
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// --- the books' menu ---

TUserRefList::~TUserRefList()
{
    // The books belong to their sessions, which free them; only the menu
    // items are this list's.
    for (Item& item : items_)
        delete item.menuItem.data();
}

void TUserRefList::FreeItems()
{
    TRefListClass* current = CurRefList();
    for (Item& item : items_) {
        delete item.menuItem.data();
        // The stored list pointer is only compared, not followed, because its session may be gone.
        // A book is freed only if its list is the current one and still holds it.
        if (item.list && item.list == current && current->IndexOf(item.book) >= 0)
            FreeRef(item.book);
    }
    items_.clear();
}

void TUserRefList::Clear()
{
    // Unlike FreeItems alone, this also forgets the menu and handler, so RefreshMenu does nothing
    // until the next BuildMenu.
    FreeItems();
    menu_.clear();
    handler_ = nullptr;
}

void TUserRefList::BuildMenu(QMenu* menu, const THandler& handler)
{
    // FreeItems and not Clear: RefreshMenu passes handler_ itself by reference, and Clear would
    // empty it before it is stored again below.
    FreeItems();
    if (menu)
        for (QAction* action : menu->actions())
            if (qobject_cast<TUserRefMenuItem*>(action))
                delete action;
    // The menu is kept even while there is no book yet, so that the first
    // definition shows at once.
    menu_ = menu;
    handler_ = handler;
    TRefListClass* list = CurRefList();
    TLwDatabase* db = CurDatabase();
    // Without a session list or database the menu stays without user books, but it is remembered,
    // so a later refresh can fill it.
    if (!menu || !list || !db)
        return;
    TLwQuery query(db->DatabaseName());
    for (const TUserRefDef& def : ReadUserRefDefs(query, db->GetShortUserName())) {
        Item item;
        item.def = def;
        item.list = list;
        // A book left under the same number is freed first, so the number leads to the new
        // definition.
        if (TCustomRef* old = list->FindByNumber(def.Number()))
            FreeRef(old);
        item.book = CreateRef<TUserBook>(list, def.RefName(), def.Name);
        item.book->Number = def.Number();
        item.book->SetAllowDuplicates(false);
        item.book->Access = def.CanChange ? TCustomRef::kAccessDelete : TCustomRef::kAccessView;
        auto* action = new TUserRefMenuItem(def.Name, def.Number(), menu);
        action->setObjectName(QStringLiteral("NRef%1").arg(def.Number()));
        // A deleted definition still gets its book and its item; the item is merely hidden.
        action->setVisible(!def.Del);
        // The action is also the context object, so the connection ends with it. handler_ is read
        // at the moment of the click, not copied when the item is made.
        QObject::connect(action, &QAction::triggered, action, [this, action] {
            if (handler_)
                handler_(action);
        });
        menu->addAction(action);
        item.menuItem = action;
        items_.push_back(item);
    }
}

void TUserRefList::RefreshMenu()
{
    if (menu_)
        BuildMenu(menu_, handler_);
}

TUserRefList& GetUserRefList()
{
    // One list for the whole program, created at the first call, so the card's window and the
    // menu's owner work on the same items.
    static TUserRefList list;
    return list;
}

void RegisterUserRefWindows()
{
    RegisterRefListClass(QStringLiteral("TGridUserRef_"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridUserRef_(owner); });
    RegisterRefCardClass(QStringLiteral("TFormUserRef"),
                         [](QWidget* owner) -> TFormRef* { return new TFormUserRef(owner); });
}
