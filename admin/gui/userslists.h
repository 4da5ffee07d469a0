#pragma once

#include "admin/users.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class TFltExist;
class TGridUsrRight;
class TLwQuery;

// The card "SysLogins": a new login with its password, or a login's new
// password. It writes itself when saved (one server call); a refusal keeps
// it open. An empty login gives "Введите Login!", an empty password
// "Введите пароль!".
class TFormSysLogins : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormSysLogins(QWidget* parent = nullptr);

    // The login to change (empty: a new one).
    void SetLogin(const QString& login);
    QString Login() const;

    QLineEdit* EName() const { return eName_; }
    QLineEdit* EPassword() const { return ePassword_; }

    QString GetBaseCaption() const override;
    void InitCard(int mode, TTableRec* rec) override;
    bool CanSave() override;

private:
    QLineEdit* eName_;
    QLineEdit* ePassword_;
    QString databaseName_;
};

// "SysLogins": the logins of the server, the databases each is a user of and
// whether it is one of this database. Adds a login, changes its password,
// drops it unless it is still a user of a database ("Есть пользователь
// <login> на базе <database>"); "Добавить пользователей по выделенным" makes
// the marked logins users of this database (and, as chosen, of the users'
// list). Administrators only.
class TGridSysLogins : public TGridTools {
    Q_OBJECT

public:
    explicit TGridSysLogins(QWidget* parent = nullptr);

    QAction* ItemAddUsers() const { return itemAddUsers_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;

    bool AddUsersFromMarked();

private:
    bool EditLogin(bool add);
    bool DropMarkedLogin();
    QString RowText(int row, const QString& field) const;

    QAction* itemAddUsers_;
};

// "SysUsers": the users of this database (the logins granted it) with the
// code of their row in the users' list. "Добавить" makes a login chosen
// from those that are no users yet a user; "Удалить" takes the user away
// (the login and the row stay).
class TGridSysUsers : public TGridTools {
    Q_OBJECT

public:
    explicit TGridSysUsers(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;

private:
    bool AddUser();
    bool DropUser();
};

// The card "Создание нового пользователя" ("Новый"), and the login of a
// user's row that has none ("Новый SYS", the name fixed): a login with its
// password, a user of the database, and the row, in one server call.
class TFormUsrGen : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormUsrGen(QWidget* parent = nullptr);

    // For "Новый SYS": the row whose login is made.
    void SetRow(int uslKey, const QString& name);
    // The user whose rights the new one may take ("Копировать доступы <name>").
    void SetRightsSource(int code, const QString& name);
    int NewCode() const { return newCode_; }

    QLineEdit* EUsrName() const { return eUsrName_; }
    QLineEdit* EPassword() const { return ePassword_; }
    QLineEdit* EComm() const { return eComm_; }
    QCheckBox* ECopyRights() const { return eCopyRights_; }

    QString GetBaseCaption() const override;
    void InitCard(int mode, TTableRec* rec) override;
    bool CanSave() override;

private:
    QLineEdit* eUsrName_;
    QLineEdit* ePassword_;
    QLineEdit* eComm_;
    QCheckBox* eCopyRights_;
    QString databaseName_;
    int uslKey_ = 0;
    int sourceCode_ = 0;
    int newCode_ = 0;
};

// "Копировать права доступа": the rights of a user or group replace those of
// the users ticked ("Установить" ticks all, "Сбросить" none); for a tree
// group only its members are listed. Nothing ticked writes nothing.
class TFormCopyRights : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCopyRights(QWidget* parent = nullptr);

    void SetSource(const QString& databaseName, int uslKey);
    QListWidget* EUsers() const { return eUsers_; }
    QLineEdit* ESource() const { return eSource_; }

    QString GetBaseCaption() const override;
    QString GetOkCaption() const override;
    void InitCard(int mode, TTableRec* rec) override;
    bool CanSave() override;

private:
    QLineEdit* eSource_;
    QListWidget* eUsers_;
    QString databaseName_;
    int sourceCode_ = 0;
};

// The user card: the short name, the full name, the group (the server's
// membership follows) and the two permissions "Распределение прав" and
// "Изменение пользователей". Saving refuses a row another administrator
// changed meanwhile ("Пользователь изменен другим администратором").
class TFormUsrList : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormUsrList(QWidget* parent = nullptr);

    // Reads the row; false when it is gone.
    bool SetRow(const QString& databaseName, int uslKey);

    QLineEdit* EShrName() const { return eShrName_; }
    QLineEdit* EUsrName() const { return eUsrName_; }
    QLineEdit* EComm() const { return eComm_; }
    QComboBox* EGroup() const { return eGroup_; }
    QCheckBox* EManageRights() const { return eManageRights_; }
    QCheckBox* ECanModify() const { return eCanModify_; }

    QString GetBaseCaption() const override;
    void InitCard(int mode, TTableRec* rec) override;
    bool CanSave() override;

private:
    QLineEdit* eShrName_;
    QLineEdit* eUsrName_;
    QLineEdit* eComm_;
    QComboBox* eGroup_;
    QCheckBox* eManageRights_;
    QCheckBox* eCanModify_;
    QString databaseName_;
    TUserRow before_;
};

// "Пользователи": the users and groups of the system with their logins. An
// administrator makes a new user ("Новый"), a login for a row without one
// ("Новый SYS"), a group ("Доб.группу"), opens the rights of the row
// ("Изменить доступ", also the double click) and copies them ("Копировать
// доступ"); deleting a row deletes its rights with it, the login stays.
class TGridUsrList : public TGridTools {
    Q_OBJECT

public:
    explicit TGridUsrList(QWidget* parent = nullptr);

    QAction* BtnNew() const { return btnNew_; }
    QAction* BtnNewSys() const { return btnNewSys_; }
    QAction* BtnAddGroup() const { return btnAddGroup_; }
    QAction* BtnRights() const { return btnRights_; }
    QAction* BtnCopyRights() const { return btnCopyRights_; }
    TGridUsrRight* Rights() const { return rights_; }
    // "Есть вх.идентификатор" (administrators only; on at the start).
    TFltExist* LoginFilter() const { return loginFilter_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;

    bool NewUser();
    bool NewSysUser();
    bool AddGroup();
    bool ShowRights();
    bool CopyRights();

protected:
    void GridDblClick() override;

private:
    bool DeleteRow();
    bool ChangeRow(bool view);
    QString Current(const QString& field) const;

    bool admin_ = false;
    TFltExist* loginFilter_ = nullptr;
    QAction* btnNew_ = nullptr;
    QAction* btnNewSys_ = nullptr;
    QAction* btnAddGroup_ = nullptr;
    QAction* btnRights_ = nullptr;
    QAction* btnCopyRights_ = nullptr;
    QPointer<TGridUsrRight> rights_;
};
