/*
 * Shows the server's logins, the users of the database and the program's own user rows, with the
 * cards that edit them. A list builds its SQL in PrepareQuery and routes operation codes through
 * ExecuteOperation to its own methods. A card is filled first, then put into its mode by InitCard,
 * which relies on what was filled in, and then run modally. The cards write to the database inside
 * CanSave, so the list has nothing left to save after an accepted card; it sets its key value to
 * find the row again. Writes run under RunGuarded, which shows an error and answers false.
 */
#include "admin/gui/userslists.h"

#include "admin/gui/admlists.h"
#include "admin/gui/rightslists.h"
#include "admin/gui/usersguihelp.h"
#include "admin/users.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QLineEdit* AddEdit(QFormLayout* form, QWidget* parent, const char* name, const QString& caption, bool password = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    form->addRow(caption, edit);
    return edit;
}

// The refusal of the card: the message, the focus on the control, no save.
bool Refuse(QWidget* control, const QString& message)
{
    ShowMessage(message);
    if (control)
        control->setFocus();
    return false;
}

// Gives empty text for a missing data set, a row outside 0 to RowCount()-1 and an unknown field.
// Callers may therefore ask with row -1, and toInt() on the answer gives 0, which they take as no
// row or no flag.
QString RowTextOf(const TLwDataSet* data, int row, const QString& field)
{
    if (!data || row < 0 || row >= data->RowCount())
        return QString();
    const int index = data->FieldIndex(field);
    return index < 0 ? QString() : data->RowValue(row, index).toString();
}

} // namespace

// The login card.

TFormSysLogins::TFormSysLogins(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormSysLogins"));
    // The card is not tied to a table record: the list passes InitCard a null record, and CanSave
    // writes with a query of its own.
    DbBound = false;
    auto* form = new QFormLayout(Body());
    eName_ = AddEdit(form, Body(), "EName", QStringLiteral("Login"));
    eName_->setMaxLength(30);
    ePassword_ = AddEdit(form, Body(), "EPassword", QStringLiteral("Password"), true);
    setMinimumWidth(380);
}

QString TFormSysLogins::GetBaseCaption() const
{
    return QStringLiteral("SysLogins");
}

// The password starts empty for an existing login too, so a change of password has to be typed in
// full.
void TFormSysLogins::SetLogin(const QString& login)
{
    eName_->setText(login);
    ePassword_->clear();
}

QString TFormSysLogins::Login() const
{
    return eName_->text().trimmed();
}

void TFormSysLogins::InitCard(int mode, TTableRec* rec)
{
    TChildFormAvto::InitCard(mode, rec);
    // The name field's own rule follows this call so that it has the last word on that control.
    ApplyModeToControls();
    UpdateButtons();
    // A login's name is not changed: only its password.
    eName_->setEnabled(mode == kOpAdd || mode == kOpCopy);
    (eName_->isEnabled() ? eName_ : ePassword_)->setFocus();
}

// The enabled state of the name field, set by InitCard, chooses the action: enabled creates a
// login, disabled sets the password of the login shown. A card in a mode outside the edit set has
// nothing to write and answers true at once.
bool TFormSysLogins::CanSave()
{
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    eName_->setText(eName_->text().trimmed());
    if (eName_->isEnabled() && eName_->text().isEmpty())
        return Refuse(eName_, QStringLiteral("Введите Login!"));
    // Trimming serves the check alone: a password of blanks is refused, while one with blanks at
    // its ends goes on exactly as typed.
    if (ePassword_->text().trimmed().isEmpty())
        return Refuse(ePassword_, QStringLiteral("Введите пароль!"));
    // The card works on the database of the list that opened it, found through the parent widget;
    // this is why EditLogin makes the card a child of the list.
    auto* list = qobject_cast<TFormDataSet*>(parentWidget());
    const QString database = list ? list->qSelect()->DatabaseName() : QString();
    return RunGuarded([&] {
        TLwQuery query(database);
        if (eName_->isEnabled())
            CreateLogin(query, eName_->text(), ePassword_->text());
        else
            SetLoginPassword(query, eName_->text(), ePassword_->text());
    });
}

// The logins list.

TGridSysLogins::TGridSysLogins(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridSysLogins"));
    SetBaseCaption(QStringLiteral("SysLogins"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Name"));
    // The key is the login's name, a text, so the list must not treat it as a number.
    SetNonIntegerKey(true);
    DefaultOrderBy = QStringLiteral("Name");
    GetFilter()->Title = QStringLiteral("Фильтр имен входа");
    AddAdmFilterFields(*this, {{TAdmFlt::String, "Lg.Name", u"Login", "FltName"}});
    // AddUsersFromMarked works on the marks, so the grid has to allow several marked rows.
    Grid()->SetMultiSelected(true);
    // The list may have no select menu. The action is made in either case and belongs to the list;
    // it is put into the menu when there is one.
    QMenu* select = MenuItem(QStringLiteral("nSelect")) ? MenuItem(QStringLiteral("nSelect"))->menu() : nullptr;
    itemAddUsers_ = new QAction(QStringLiteral("Добавить пользователей по выделенным"), this);
    itemAddUsers_->setObjectName(QStringLiteral("nAddUsers"));
    if (select) {
        select->addSeparator();
        select->addAction(itemAddUsers_);
    }
    // The list is read again when users were really added, since their number stands in the UsrCnt
    // column.
    connect(itemAddUsers_, &QAction::triggered, this, [this] {
        if (AddUsersFromMarked())
            Reopen();
    });
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpFilter, kOpSort, kOpRefresh}));
    resize(700, 420);
}

void TGridSysLogins::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(LoginsSelectSql(GetWhereClause(), GetOrderByClause()));
}

void TGridSysLogins::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Login;Name;15"), QStringLiteral("DBName;DBName;25"),
                        QStringLiteral("Пользователи;UsrCnt;12")};
}

QString TGridSysLogins::RowText(int row, const QString& field) const
{
    return RowTextOf(GetDataSet(), row, field);
}

bool TGridSysLogins::ExecuteOperation(int code)
{
    switch (code) {
    case kOpAdd:
        return EditLogin(true);
    case kOpChange:
        return EditLogin(false);
    case kOpDelete:
        return DropMarkedLogin();
    default:
        return TGridTools::ExecuteOperation(code);
    }
}

// Adding works on an empty list, while changing needs a current row. The card has already created
// the login or set its password by the time RunModal reports it accepted.
bool TGridSysLogins::EditLogin(bool add)
{
    const TLwDataSet* data = GetDataSet();
    if (!add && (!data || data->RowCount() == 0))
        return false;
    TFormSysLogins card(this);
    card.SetLogin(add ? QString() : RowText(data->CurrentRow(), QStringLiteral("Name")));
    card.InitCard(add ? kOpAdd : kOpChange, nullptr);
    if (RunModal(card) != QDialog::Accepted)
        return false;
    // The list finds the login again after the refresh.
    SetKeyValue(card.Login());
    return true;
}

// Works on the current row and does not look at the marks. The reason against dropping is asked
// before the confirmation, so nobody confirms a deletion that is then refused; an empty reason
// means the login may go. An error during that check is shown by RunGuarded and ends the operation
// as well.
bool TGridSysLogins::DropMarkedLogin()
{
    const TLwDataSet* data = GetDataSet();
    if (!data || data->RowCount() == 0)
        return false;
    const QString login = RowText(data->CurrentRow(), QStringLiteral("Name"));
    TLwQuery query(qSelect()->DatabaseName());
    QString refusal;
    if (!RunGuarded([&] { refusal = LoginDropRefusal(query, login); }))
        return false;
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }
    if (!Confirm(QStringLiteral("Удалить имя входа ") + login + QStringLiteral("?")))
        return false;
    return RunGuarded([&] { DropLogin(query, login); });
}

// Creates users for the marked logins that have none. With three marks whose UsrCnt is 0, 2 and 0,
// the first and the third go on and the second is passed over without a message. If none is left,
// the user is told so before any choice is asked.
bool TGridSysLogins::AddUsersFromMarked()
{
    const TLwDataSet* data = GetDataSet();
    if (!data || data->RowCount() == 0 || Grid()->Marks().isEmpty())
        return false;
    QStringList logins;
    // A mark is a bookmark and not a row number, so it is translated first; a negative answer
    // means it has no row in the data now and is skipped.
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0 && RowText(row, QStringLiteral("UsrCnt")).toInt() == 0)
            logins << RowText(row, QStringLiteral("Name"));
    if (logins.isEmpty()) {
        ShowMessage(QStringLiteral("Нечего добавлять"));
        return false;
    }
    const QStringList choices{QStringLiteral("SysUsers"), QStringLiteral("SysUsers+Пользователь")};
    QString choice = choices.first();
    if (!Dialogs().InputChoice(QStringLiteral("Вариант добавления"), QStringLiteral("Вариант добавления"), choices,
                               choice))
        return false;
    // The choice is recognised by its text: the first entry gives false, the last one true, and
    // AddUsersFromLogins receives that flag with the names.
    const bool enter = choice == choices.last();
    if (!RunGuarded([&] {
            TLwQuery query(qSelect()->DatabaseName());
            AddUsersFromLogins(query, logins, enter);
        }))
        return false;
    // The marks are cleared after success; when the change fails they stay, and the same selection
    // can be tried again.
    Grid()->ClearMarks();
    ShowMessage(QStringLiteral("Операция завершена"));
    return true;
}

// The database users.

TGridSysUsers::TGridSysUsers(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridSysUsers"));
    SetBaseCaption(QStringLiteral("SysUsers"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Name"));
    SetNonIntegerKey(true);
    DefaultOrderBy = QStringLiteral("Lg.Name");
    GetFilter()->Title = QStringLiteral("Фильтр пользователей базы");
    AddAdmFilterFields(*this, {{TAdmFlt::String, "Lg.Name", u"name", "FltName"}});
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpAdd, kOpDelete, kOpFilter, kOpSort, kOpRefresh}));
    resize(600, 420);
}

void TGridSysUsers::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The default order and the filter field name the column through the alias Lg, so the SQL made
    // here has to keep that alias.
    qSelect()->SetSql(DbUsersSelectSql(GetWhereClause(), GetOrderByClause()));
}

void TGridSysUsers::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("name;Name;20"), QStringLiteral("Login;SUidName;20"),
                        QStringLiteral("Код;UsrCode;8")};
}

bool TGridSysUsers::ExecuteOperation(int code)
{
    switch (code) {
    case kOpAdd:
        return AddUser();
    case kOpDelete:
        return DropUser();
    default:
        return TGridTools::ExecuteOperation(code);
    }
}

// Offers the logins that have no user in this database, lets one be chosen and creates its user.
// The reading and the writing are guarded apart, so an error while reading ends the operation
// before the dialog opens.
bool TGridSysUsers::AddUser()
{
    TLwQuery query(qSelect()->DatabaseName());
    QStringList logins;
    if (!RunGuarded([&] {
            // Superusers and logins that already have a user here are left out. The names are read
            // from column 0, and ORDER BY 1 sorts by that same column.
            query.SetSql(
                LoginsSelectSql(QStringLiteral("WHERE Lg.UsrCnt=0 AND NOT Lg.IsSuper"), QStringLiteral("ORDER BY 1")));
            RunQuery(&query, true);
            for (query.First(); !query.Eof(); query.Next())
                logins << query.Field(0).AsString();
            // The same query object is used again for the change below, so the read is finished
            // first.
            query.Close();
        }))
        return false;
    if (logins.isEmpty()) {
        ShowMessage(QStringLiteral("Нет имен входа без пользователя в этой базе"));
        return false;
    }
    QString login = logins.first();
    // The answer is compared with the names offered, so a text that is not one of them goes no
    // further. A cancelled dialog ends the same way.
    if (!Dialogs().InputChoice(QStringLiteral("Пользователь базы"), QStringLiteral("Login"), logins, login)
        || !logins.contains(login))
        return false;
    if (!RunGuarded([&] { AddDbUser(query, login); }))
        return false;
    // The list's key is the name, so the login chosen is set as the row to find after the list is
    // read again.
    SetKeyValue(login);
    return true;
}

// Takes the name from the current row before the question is asked, so the name confirmed is the
// very one passed to DropDbUser.
bool TGridSysUsers::DropUser()
{
    const TLwDataSet* data = GetDataSet();
    if (!data || data->RowCount() == 0)
        return false;
    const QString login = RowTextOf(data, data->CurrentRow(), QStringLiteral("Name"));
    if (!Confirm(QStringLiteral("Удалить пользователя ") + login + QStringLiteral(" из базы?")))
        return false;
    return RunGuarded([&] {
        TLwQuery query(qSelect()->DatabaseName());
        DropDbUser(query, login);
    });
}

// The new-user card.

TFormUsrGen::TFormUsrGen(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormUsrGen"));
    DbBound = false;
    auto* layout = new QVBoxLayout(Body());
    auto* form = new QFormLayout;
    layout->addLayout(form);
    eUsrName_ = AddEdit(form, Body(), "EUsrName", QStringLiteral("Пользователь"));
    eUsrName_->setMaxLength(30);
    ePassword_ = AddEdit(form, Body(), "EPassword", QStringLiteral("Пароль"), true);
    eComm_ = AddEdit(form, Body(), "EComm", QStringLiteral("ФИО"));
    eComm_->setMaxLength(100);
    eCopyRights_ = new QCheckBox(Body());
    eCopyRights_->setObjectName(QStringLiteral("ECopyRights"));
    // The box stays hidden and unticked unless SetRightsSource names a user to copy from.
    eCopyRights_->setVisible(false);
    layout->addWidget(eCopyRights_);
    setMinimumWidth(420);
}

QString TFormUsrGen::GetBaseCaption() const
{
    return QStringLiteral("Создание нового пользователя");
}

// A key other than 0 turns the card from creating a user into creating a login for an existing
// row. It has to be set before InitCard, which enables, hides and focuses the controls by it.
void TFormUsrGen::SetRow(int uslKey, const QString& name)
{
    uslKey_ = uslKey;
    eUsrName_->setText(name);
}

// Code 0 means there is no source: the box is hidden and unticked, and CanSave passes 0. With code
// 12 the box appears ticked, and CanSave passes 12 unless the user unticks it.
void TFormUsrGen::SetRightsSource(int code, const QString& name)
{
    sourceCode_ = code;
    eCopyRights_->setText(QStringLiteral("Копировать доступы ") + name);
    eCopyRights_->setChecked(code != 0);
    eCopyRights_->setVisible(code != 0);
}

void TFormUsrGen::InitCard(int mode, TTableRec* rec)
{
    TChildFormAvto::InitCard(mode, rec);
    ApplyModeToControls();
    UpdateButtons();
    // For an existing row the name is fixed and the full name is not asked, because CanSave then
    // sends just the key and the password. These lines follow ApplyModeToControls so that they
    // settle the state of the two fields.
    eUsrName_->setEnabled(uslKey_ == 0);
    eComm_->setVisible(uslKey_ == 0);
    (uslKey_ == 0 ? eUsrName_ : ePassword_)->setFocus();
}

// Checks the input in the order of the fields and stops at the first refusal. The name is checked
// for a new user alone; the password is required in both cases.
bool TFormUsrGen::CanSave()
{
    const QString name = eUsrName_->text().trimmed();
    auto* list = qobject_cast<TFormDataSet*>(parentWidget());
    const QString database = list ? list->qSelect()->DatabaseName() : QString();
    TLwQuery query(database);
    if (uslKey_ == 0) {
        if (name.isEmpty())
            return Refuse(eUsrName_, QStringLiteral("Введите имя пользователя!"));
        bool exists = false;
        // The error of this check has to stop the save by itself: exists would still be false, and
        // the card would go on as if the name were free.
        if (!RunGuarded([&] { exists = UserNameExists(query, name, 0); }))
            return false;
        if (exists)
            return Refuse(eUsrName_, QStringLiteral("Пользователь уже есть!"));
    }
    if (ePassword_->text().trimmed().isEmpty())
        return Refuse(ePassword_, QStringLiteral("Введите пароль!"));
    return RunGuarded([&] {
        if (uslKey_ != 0) {
            CreateLoginForRow(query, uslKey_, ePassword_->text());
            // This leaves the lambda and not CanSave; RunGuarded still answers true, and the steps
            // for a new user are skipped.
            return;
        }
        TNewUser user;
        user.Login = name;
        user.Password = ePassword_->text();
        user.FullName = eComm_->text().trimmed();
        // The source code counts only while the box is ticked; 0 asks for no copy of rights.
        user.CopyRightsFrom = eCopyRights_->isChecked() ? sourceCode_ : 0;
        newCode_ = CreateUser(query, user);
    });
}

// The copy of rights.

TFormCopyRights::TFormCopyRights(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormCopyRights"));
    DbBound = false;
    auto* layout = new QVBoxLayout(Body());
    auto* form = new QFormLayout;
    layout->addLayout(form);
    eSource_ = AddEdit(form, Body(), "ESource", QStringLiteral("Пользователь"));
    eSource_->setEnabled(false);
    eUsers_ = new QListWidget(Body());
    eUsers_->setObjectName(QStringLiteral("EUsers"));
    layout->addWidget(eUsers_, 1);
    auto* buttons = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Установить"), Body());
    all->setObjectName(QStringLiteral("BtnCheckAll"));
    auto* none = new QPushButton(QStringLiteral("Сбросить"), Body());
    none->setObjectName(QStringLiteral("BtnCheckNone"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    const auto checkAll = [this](bool on) {
        for (int i = 0; i < eUsers_->count(); ++i)
            eUsers_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    // Each connection keeps its own copy of the lambda, which holds nothing but the card's
    // pointer, so it remains usable after the constructor has returned.
    connect(all, &QPushButton::clicked, this, [checkAll] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [checkAll] { checkAll(false); });
    resize(460, 420);
}

QString TFormCopyRights::GetBaseCaption() const
{
    return QStringLiteral("Копировать права доступа");
}

QString TFormCopyRights::GetOkCaption() const
{
    return QStringLiteral("Копировать");
}

// Reads the source row by its key, then lists the users who may receive its rights. When no row
// has the key, the method returns early and leaves the list of users as it was. It has to run
// before CanSave, which uses the database name and the source code stored here.
void TFormCopyRights::SetSource(const QString& databaseName, int uslKey)
{
    databaseName_ = databaseName;
    TLwQuery query(databaseName);
    query.SetSql({QStringLiteral("SELECT UsrCode,UsrName,COALESCE(IsGrp,0),COALESCE(flggrp,''),COALESCE(path,''),"
                                 "COALESCE(ShrName,'') FROM UsrList WHERE UslKey=:key")});
    query.SetParam(QStringLiteral("key"), uslKey);
    RunQuery(&query, true);
    if (query.IsEmpty())
        return;
    sourceCode_ = query.Field(0).AsInteger();
    eSource_->setText(query.Field(1).AsString());
    // The cast relies on the constructor having added the form layout to the body's layout first,
    // as item 0. The label comes back as a plain QWidget, so its text is set through the property.
    if (query.Field(2).AsInteger() != 0)
        static_cast<QFormLayout*>(eSource_->parentWidget()->layout()->itemAt(0)->layout())
            ->labelForField(eSource_)
            ->setProperty("text", QStringLiteral("Группа"));
    // A tree group lists its members at any depth, ticked; otherwise every
    // user with a login, unticked.
    const bool tree = query.Field(3).AsString() == QLatin1String("*");
    const QString members = query.Field(4).AsString() + query.Field(5).AsString() + u'\\';
    query.Close();
    // The inner join to pg_roles leaves out users whose name has no role that can log in. Rows
    // marked deleted, groups and the source itself are left out by the conditions. COLLATE "C"
    // makes the names compare byte by byte.
    QStringList sql{QStringLiteral("SELECT Usr.UsrCode,COALESCE(Usr.ShrName,''),COALESCE(Usr.Comm,'')"),
                    QStringLiteral("FROM UsrList Usr"),
                    QStringLiteral("JOIN pg_roles SL ON SL.rolname=Usr.UsrName::text COLLATE \"C\" AND SL.rolcanlogin"),
                    QStringLiteral("WHERE COALESCE(Usr.Del,0)=0 AND COALESCE(Usr.IsGrp,0)=0 AND Usr.UsrCode<>")
                        + SqlInt(sourceCode_)};
    if (tree)
        sql << QStringLiteral("AND Usr.path::text COLLATE \"C\" LIKE ")
                   + SqlStr(QString(members)
                                .replace(u'!', QStringLiteral("!!"))
                                .replace(u'%', QStringLiteral("!%"))
                                .replace(u'_', QStringLiteral("!_"))
                            + u'%')
                   + QStringLiteral(" ESCAPE '!'");
    sql << QStringLiteral("ORDER BY 3,2");
    query.SetSql(sql);
    RunQuery(&query, true);
    // A repeated call starts from an empty list instead of adding the same users twice.
    eUsers_->clear();
    for (query.First(); !query.Eof(); query.Next()) {
        auto* item =
            new QListWidgetItem(query.Field(1).AsString() + QStringLiteral("  ") + query.Field(2).AsString(), eUsers_);
        // The text shows the short and the full name, so the user's code travels in the item's
        // data, from where CanSave reads it.
        item->setData(Qt::UserRole, query.Field(0).AsInteger());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(tree ? Qt::Checked : Qt::Unchecked);
    }
}

void TFormCopyRights::InitCard(int mode, TTableRec* rec)
{
    TChildFormAvto::InitCard(mode, rec);
    ApplyModeToControls();
    UpdateButtons();
    // The source is shown for information, so it is disabled again after the mode has been applied
    // to the controls.
    eSource_->setEnabled(false);
}

// Collects the codes of the ticked users and copies the rights of the source to them in one call.
// With nobody ticked there is nothing to copy, and the card is accepted without touching the
// database.
bool TFormCopyRights::CanSave()
{
    QList<int> codes;
    for (int i = 0; i < eUsers_->count(); ++i)
        if (eUsers_->item(i)->checkState() == Qt::Checked)
            codes << eUsers_->item(i)->data(Qt::UserRole).toInt();
    if (codes.isEmpty())
        return true;
    return RunGuarded([&] {
        TLwQuery query(databaseName_);
        CopyUserRights(query, sourceCode_, codes);
    });
}

// The user card.

TFormUsrList::TFormUsrList(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormUsrList"));
    DbBound = false;
    auto* form = new QFormLayout(Body());
    eShrName_ = AddEdit(form, Body(), "EShrName", QStringLiteral("Кор.имя"));
    eShrName_->setMaxLength(8);
    eUsrName_ = AddEdit(form, Body(), "EUsrName", QStringLiteral("Пользователь"));
    eComm_ = AddEdit(form, Body(), "EComm", QStringLiteral("ФИО"));
    eComm_->setMaxLength(100);
    eGroup_ = new QComboBox(Body());
    eGroup_->setObjectName(QStringLiteral("EGroup"));
    form->addRow(QStringLiteral("Группа"), eGroup_);
    eManageRights_ = new QCheckBox(QStringLiteral("Распределение прав"), Body());
    eManageRights_->setObjectName(QStringLiteral("EManageRights"));
    eCanModify_ = new QCheckBox(QStringLiteral("Изменение пользователей"), Body());
    eCanModify_->setObjectName(QStringLiteral("ECanModify"));
    form->addRow(QString(), eManageRights_);
    form->addRow(QString(), eCanModify_);
    setMinimumWidth(420);
}

QString TFormUsrList::GetBaseCaption() const
{
    return QStringLiteral("Пользователь");
}

// Keeps the row as read in before_, which CanSave later hands over together with the edited one. A
// UslKey of 0 after the read means the row was not found, and the caller then does not open the
// card. It must run before InitCard, which looks at IsGrp and HasLogin of that row.
bool TFormUsrList::SetRow(const QString& databaseName, int uslKey)
{
    databaseName_ = databaseName;
    TLwQuery query(databaseName);
    before_ = ReadUserRow(query, uslKey);
    if (before_.UslKey == 0)
        return false;
    eShrName_->setText(before_.ShrName);
    eUsrName_->setText(before_.UsrName);
    eComm_->setText(before_.Comm);
    eManageRights_->setChecked(before_.ManageRights);
    eCanModify_->setChecked(before_.CanModify);
    eGroup_->clear();
    // The first item, with code 0, stands for no group; the groups follow with their codes as item
    // data.
    eGroup_->addItem(QString(), 0);
    for (const auto& [code, name] : UserGroups(query))
        eGroup_->addItem(name, code);
    // findData answers -1 for a code that is not among the items, and max turns that into 0, the
    // empty item. With groups 5 and 8 in the list, code 8 gives index 2 and code 7 gives index 0.
    eGroup_->setCurrentIndex(std::max(0, eGroup_->findData(before_.GrpCode)));
    return true;
}

void TFormUsrList::InitCard(int mode, TTableRec* rec)
{
    TChildFormAvto::InitCard(mode, rec);
    // The rule for the group below reads isEnabled() as this call has left it, so a control
    // disabled by the mode stays disabled.
    ApplyModeToControls();
    UpdateButtons();
    eUsrName_->setEnabled(false);
    // A group joins no group; a user without a login has no membership.
    eGroup_->setEnabled(eGroup_->isEnabled() && !before_.IsGrp && before_.HasLogin);
    eShrName_->setFocus();
}

bool TFormUsrList::CanSave()
{
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    // Starting from the row as read carries over the values that have no control to edit them,
    // such as the key and the login's name.
    TUserRow after = before_;
    after.ShrName = eShrName_->text();
    after.Comm = eComm_->text();
    after.ManageRights = eManageRights_->isChecked();
    after.CanModify = eCanModify_->isChecked();
    after.GrpCode = eGroup_->currentData().toInt();
    bool saved = false;
    // Two kinds of failure are told apart. An exception has already been shown by RunGuarded, so
    // the method just answers false; a plain false from SaveUserRow comes without a message, and
    // the user is told below to open the card again.
    if (!RunGuarded([&] {
            TLwQuery query(databaseName_);
            saved = SaveUserRow(query, before_, after);
        }))
        return false;
    if (!saved)
        ShowMessage(
            QStringLiteral("Пользователь изменен другим администратором. Закройте карточку и откройте ее снова."));
    return saved;
}

// The users list.

TGridUsrList::TGridUsrList(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridUsrList"));
    SetBaseCaption(QStringLiteral("Пользователи"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("UslKey"));
    DefaultOrderBy = QStringLiteral("Usl.IsGrp DESC,Usl.UsrName");
    GetFilter()->Title = QStringLiteral("Фильтр пользователей");
    AddAdmFilterFields(*this, {{TAdmFlt::String, "Usl.ShrName", u"Кор.имя", "FltShrName"},
                               {TAdmFlt::String, "Usl.UsrName", u"Пользователь", "FltUsrName"},
                               {TAdmFlt::String, "Usl.Comm", u"ФИО", "FltComm"}});
    // Asked once, when the list is built, and the answer decides on the buttons, the login filter,
    // the login column and the operations. A query that fails counts as no, which leaves a list
    // for viewing.
    admin_ = SessionFact(qSelect()->DatabaseName(), QStringLiteral("SELECT COALESCE(LwIsAdmin(), false)"));
    // Groups stand out in bold. The text of IsGrp is empty when it has no value or no row, which
    // converts to 0 and keeps the normal font.
    Grid()->OnRowFont = [this](int row, QFont& font) {
        if (RowTextOf(GetDataSet(), row, QStringLiteral("IsGrp")).toInt() != 0)
            font.setBold(true);
    };
    GrantAllRights(*this);
    if (admin_) {
        // SL is the alias of the role table in PrepareQuery, so the two have to be changed
        // together.
        loginFilter_ = AddLoginFilter(*this, QStringLiteral("SL.rolname"));
        btnNew_ =
            AddBarButton(*this, "BtnNew", QStringLiteral("Новый"), QStringLiteral("Завести нового пользователя"), 1);
        btnNewSys_ = AddBarButton(*this, "BtnNewSys", QStringLiteral("Новый SYS"),
                                  QStringLiteral("Завести системного пользователя"), 59);
        btnAddGroup_ =
            AddBarButton(*this, "BtnAddGroup", QStringLiteral("Доб.группу"), QStringLiteral("Добавить группу"), 1);
        btnRights_ = AddBarButton(*this, "BtnRights", QStringLiteral("Изменить доступ"),
                                  QStringLiteral("Изменить права доступа"), 59);
        btnCopyRights_ = AddBarButton(*this, "BtnCopyRights", QStringLiteral("Копировать доступ"),
                                      QStringLiteral("Копировать права доступа"), 45);
        // Ties a button to a method whose true answer means that the list has to be read again.
        // ShowRights is connected apart from these, because it opens another window and changes no
        // row of this list.
        const auto bind = [this](QAction* action, bool (TGridUsrList::*run)()) {
            connect(action, &QAction::triggered, this, [this, run] {
                if ((this->*run)())
                    Reopen();
            });
        };
        bind(btnNew_, &TGridUsrList::NewUser);
        bind(btnNewSys_, &TGridUsrList::NewSysUser);
        bind(btnAddGroup_, &TGridUsrList::AddGroup);
        bind(btnCopyRights_, &TGridUsrList::CopyRights);
        connect(btnRights_, &QAction::triggered, this, [this] { ShowRights(); });
        SetOperations(ActionSetOf({kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort, kOpRefresh}));
    } else {
        SetOperations(ActionSetOf({kOpView, kOpFilter, kOpSort, kOpRefresh}));
    }
    resize(900, 460);
}

// The outer join keeps users without a login and leaves LogName null for them, which the login
// filter and NewSysUser rely on. The rolcanlogin condition stands in the join and not in WHERE, so
// a user whose role may not log in is still listed, as one without a login.
void TGridUsrList::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{
        QStringLiteral("SELECT Usl.UslKey,Usl.UsrCode,Usl.ShrName,Usl.UsrName,Usl.IsGrp,Usl.Del,Usl.Comm,"),
        QStringLiteral("SL.rolname::varchar(63) LogName"), QStringLiteral("FROM UsrList Usl"),
        QStringLiteral("LEFT OUTER JOIN pg_roles SL ON SL.rolname=Usl.UsrName::text COLLATE \"C\" AND SL.rolcanlogin")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridUsrList::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Кор.имя;ShrName;8"), QStringLiteral("Пользователь;UsrName;15")};
    if (admin_)
        lines << QStringLiteral("Вх.идентификатор;LogName;15");
    // A full name of three words takes some 35 characters.
    lines << QStringLiteral("ФИО;Comm;35");
}

// An empty or missing data set is asked for row -1, so the answer is empty text and callers need
// no check of their own.
QString TGridUsrList::Current(const QString& field) const
{
    const TLwDataSet* data = GetDataSet();
    return RowTextOf(data, data && data->RowCount() > 0 ? data->CurrentRow() : -1, field);
}

// The administrator's right is checked here again, apart from the set of operations: for others a
// delete answers false and a change opens the card for viewing.
bool TGridUsrList::ExecuteOperation(int code)
{
    switch (code) {
    case kOpDelete:
        return admin_ && DeleteRow();
    case kOpChange:
        return ChangeRow(!admin_);
    case kOpView:
        return ChangeRow(true);
    default:
        return TGridTools::ExecuteOperation(code);
    }
}

// The rights button is made for an administrator alone. For anyone else, or while it is hidden or
// disabled, the double click keeps its usual meaning.
void TGridUsrList::GridDblClick()
{
    if (btnRights_ && btnRights_->isVisible() && btnRights_->isEnabled()) {
        ShowRights();
        return;
    }
    TGridTools::GridDblClick();
}

bool TGridUsrList::NewUser()
{
    TFormUsrGen card(this);
    // The current row is offered as the one to copy rights from. On an empty list the code is 0,
    // and the card opens without the offer.
    if (const int code = Current(QStringLiteral("UsrCode")).toInt(); code != 0)
        card.SetRightsSource(code, Current(QStringLiteral("UsrName")));
    card.InitCard(kOpAdd, nullptr);
    if (RunModal(card) != QDialog::Accepted)
        return false;
    return true;
}

// Gives a login to the current row, which already exists without one. A filled LogName means a
// role of that name can already log in, so the card is not opened. SetRow comes before InitCard,
// so the card asks for the password alone.
bool TGridUsrList::NewSysUser()
{
    const int key = Current(QStringLiteral("UslKey")).toInt();
    if (key == 0)
        return false;
    if (!Current(QStringLiteral("LogName")).isEmpty()) {
        ShowMessage(QStringLiteral("Login уже есть!"));
        return false;
    }
    TFormUsrGen card(this);
    card.SetRow(key, Current(QStringLiteral("UsrName")));
    card.InitCard(kOpChange, nullptr);
    if (RunModal(card) != QDialog::Accepted)
        return false;
    SetKeyValue(key);
    return true;
}

// A cancelled dialog and a blank name both end without a change. The answer of RunGuarded goes
// back to the button's handler, so a group that could not be created does not cause a reread.
bool TGridUsrList::AddGroup()
{
    QString name;
    if (!Dialogs().InputQuery(QStringLiteral("Добавить группу"), QStringLiteral("Группа"), name)
        || name.trimmed().isEmpty())
        return false;
    return RunGuarded([&] {
        TLwQuery query(qSelect()->DatabaseName());
        CreateGroup(query, name, ShortUserName(name.trimmed()));
    });
}

// Shows the rights of the current user or group in a separate window, which is kept and used again
// while it is open. Choosing another user switches that window to him instead of opening a second
// one.
bool TGridUsrList::ShowRights()
{
    const int code = Current(QStringLiteral("UsrCode")).toInt();
    if (Current(QStringLiteral("UslKey")).isEmpty())
        return false;
    if (!rights_) {
        rights_ = new TGridUsrRight(nullptr);
        // Closing the window deletes it. The pointer then reads as null, and the next call makes a
        // new window.
        rights_->setAttribute(Qt::WA_DeleteOnClose);
        rights_->IsChild = true;
        // The window has no parent widget that would delete it, so the end of this list is made to
        // delete it as well.
        connect(this, &QObject::destroyed, rights_.data(), &QObject::deleteLater);
    }
    // The user is set before the window is opened or read again, so that its query is built for
    // the new one.
    rights_->SetUser(code, Current(QStringLiteral("UsrName")));
    if (rights_->isVisible())
        rights_->Reopen();
    else
        rights_->Execute();
    return true;
}

// SetSource fills the card before InitCard puts it into its mode. The key is set before the card
// runs, so the list returns to the source row when it is read again.
bool TGridUsrList::CopyRights()
{
    const int key = Current(QStringLiteral("UslKey")).toInt();
    if (key == 0)
        return false;
    TFormCopyRights card(this);
    card.SetSource(qSelect()->DatabaseName(), key);
    card.InitCard(kOpChange, nullptr);
    SetKeyValue(key);
    return RunModal(card) == QDialog::Accepted;
}

// Opens the card unless the row has gone from the database since the list was read, in which case
// SetRow answers false. A viewed card answers false even when accepted, since it has changed
// nothing.
bool TGridUsrList::ChangeRow(bool view)
{
    const int key = Current(QStringLiteral("UslKey")).toInt();
    if (key == 0)
        return false;
    TFormUsrList card(this);
    if (!card.SetRow(qSelect()->DatabaseName(), key))
        return false;
    card.InitCard(view ? kOpView : kOpChange, nullptr);
    SetKeyValue(key);
    return RunModal(card) == QDialog::Accepted && !view;
}

bool TGridUsrList::DeleteRow()
{
    const int key = Current(QStringLiteral("UslKey")).toInt();
    if (key == 0
        || !Confirm(QStringLiteral("Удалить пользователя ") + Current(QStringLiteral("UsrName"))
                    + QStringLiteral(" и его права доступа?")))
        return false;
    // The rights are found by the user's code and the row by its key, so both values are needed
    // for the two deletes.
    const int code = Current(QStringLiteral("UsrCode")).toInt();
    // The row and its rights go together; the login stays.
    return RunGuarded([&] {
        TLwQuery query(qSelect()->DatabaseName());
        PgTransaction transaction(query.Database()->Connection());
        RunQueryLines(&query, false,
                      {QStringLiteral("DELETE FROM UsrRights WHERE Usr=") + SqlInt(code) + u';',
                       QStringLiteral("DELETE FROM UsrList WHERE UslKey=") + SqlInt(key)});
        // The commit comes after both deletes have run; an error in either one jumps past it to
        // RunGuarded, which shows it and answers false.
        transaction.Commit();
    });
}
