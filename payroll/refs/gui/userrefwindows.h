#pragma once

#include "libmain/comp/lwtbitemref.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "payroll/refs/userrefs.h"

#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QTreeWidget;
class TRefListClass;

// The list of the users' own book definitions: every change made through
// its card builds the books' menu again.
class TGridUserRef_ : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridUserRef_(QWidget* parent = nullptr);
    void AfterCard(bool result, int code) override;
};

// "Пользовательский справочник": the code and name of a definition and the
// users who may change the book's values. A new definition takes its code
// under the next-code lock when it is written; the definition and its users
// are written together or not at all. Definitions of the system (codes 25
// to 49) cannot be deleted.
class TFormUserRef : public TFormRef {
    Q_OBJECT

public:
    explicit TFormUserRef(QWidget* parent = nullptr);

    QTreeWidget* LvUsers() const { return users_; }

    void SetRef(TCustomRef* book) override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    void FillUsers();
    QList<int> CheckedUsers() const;

    QTreeWidget* users_;
};

// The menu item of a defined book.
class TUserRefMenuItem : public TLwTBItemRef {
    Q_OBJECT

public:
    using TLwTBItemRef::TLwTBItemRef;
};

// The books the definitions make for the current user, with their menu
// items: built into the given sub-menu, and built again after a change.
class TUserRefList {
public:
    using THandler = std::function<void(QAction* item)>;

    ~TUserRefList();

    int Count() const { return int(items_.size()); }
    const TUserRefDef& Def(int index) const { return items_.at(size_t(index)).def; }
    TUserBook* Book(int index) const { return items_.at(size_t(index)).book; }

    // Reads the definitions and puts one item per book into the sub-menu
    // (its former items of this list removed); a click runs the handler.
    void BuildMenu(QMenu* menu, const THandler& handler);
    // BuildMenu again with the remembered sub-menu and handler; nothing
    // when none is remembered.
    void RefreshMenu();
    // Forgets the sub-menu and frees the books (a session that ends).
    void Clear();

private:
    struct Item {
        TUserRefDef def;
        TUserBook* book = nullptr;
        TRefListClass* list = nullptr;
        QPointer<QAction> menuItem;
    };
    void FreeItems();

    std::vector<Item> items_;
    QPointer<QMenu> menu_;
    THandler handler_;
};

// The one list of the program.
TUserRefList& GetUserRefList();
// Makes the list and card classes known by name.
void RegisterUserRefWindows();
