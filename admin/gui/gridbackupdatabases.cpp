/*
 * Lists the server's databases and lets an administrator create, drop, back up and restore them.
 * The constructor decides once, from the current connection, which operations the list offers.
 * After that the current row matters: a system database blocks dropping, saving and restoring.
 * ExecuteOperation handles viewing, deleting and adding itself and passes other codes to the base
 * class. The creation card does its work while it is being saved, so it is accepted only after the
 * database has been created.
 */
#include "admin/gui/gridbackupdatabases.h"

#include "admin/backupdatabases.h"
#include "admin/gui/admlists.h"
#include "admin/gui/formbackupsave.h"
#include "admin/gui/usersguihelp.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolBar>

TGridDatabases::TGridDatabases(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDatabases"));
    SetBaseCaption(QStringLiteral("Базы данных"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Name"));
    // The key is the database name, so it must not be handled as a number.
    SetNonIntegerKey(true);
    DefaultOrderBy = QStringLiteral("Name");
    GetFilter()->Title = QStringLiteral("Фильтр баз данных");
    AddAdmFilterFields(*this, {{TAdmFlt::String, "Name", u"Наименование", "FltName"}});
    GrantAllRights(*this);
    // The server's own databases stand apart below the organisation's, in
    // grey: nothing of the list's work applies to them.
    Grid()->OnRowColor = [this](int row, QColor& colour) {
        // The name is looked up by the row being coloured, which need not be the current one.
        if (IsSystemDatabase(NameAt(row)))
            colour = palette().color(QPalette::Disabled, QPalette::Text);
    };
    // Without a current database the list gets the same reduced set of operations as for a user
    // who isn't an administrator.
    const TLwDatabase* db = CurDatabase();
    admin_ = db && db->IsAdmin;
    if (admin_) {
        SetOperations(ActionSetOf({kOpAdd, kOpDelete, kOpView, kOpFilter, kOpSort, kOpRefresh}));
        // New actions are inserted before this one, so they stand in the order of the calls: save,
        // then restore.
        QAction* select = Button(QStringLiteral("BtnSelect"));
        const auto add = [&](const char* name, const char16_t* caption, const char16_t* hint, int image) {
            auto* action = new QAction(QString::fromUtf16(caption), this);
            action->setObjectName(QLatin1String(name));
            action->setToolTip(QString::fromUtf16(hint));
            DMBmp().SetItemImage(action, image);
            ButtonBar()->insertAction(select, action);
            return action;
        };
        btnSave_ = add("BtnSave", u"Сохранить", u"Создание резервной копии", kSaveImage);
        btnLoad_ = add("BtnLoad", u"Восстановить", u"Восстановление базы данных", kRestoreImage);
        connect(btnSave_, &QAction::triggered, this, [this] { ShowBaseSave(CurrentName()); });
        connect(btnLoad_, &QAction::triggered, this, [this] {
            // The restore renames databases under the list: it opens again
            // on the database restored, not on its first row.
            const QString name = CurrentName();
            if (ShowBaseLoad(name)) {
                SetKeyValue(name);
                Reopen();
            }
        });
        // The state of the two added buttons depends on the current row, so it is worked out again
        // on each move.
        connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
    } else {
        SetOperations(ActionSetOf({kOpView, kOpFilter, kOpSort, kOpRefresh}));
    }
    resize(520, 420);
}

QString TGridDatabases::CurrentName() const
{
    const TLwDataSet* data = GetDataSet();
    return data && HasRows() ? NameAt(data->CurrentRow()) : QString();
}

// Reads the value without moving the current row. A row below 0 or not less than the row count
// gives an empty name, as does a list without data.
QString TGridDatabases::NameAt(int row) const
{
    const TLwDataSet* data = GetDataSet();
    if (!data || row < 0 || row >= data->RowCount())
        return QString();
    return data->RowValue(row, data->FieldIndex(QStringLiteral("Name"))).toString();
}

void TGridDatabases::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Set after the base class has prepared the query, so that this statement, with the list's
    // filter and order, is the one that stays.
    qSelect()->SetSql(DatabasesSql(GetWhereClause(), GetOrderByClause()));
}

void TGridDatabases::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Наименование;Name;15")};
}

void TGridDatabases::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    // The remainder keeps the last three digits of the tag: 2003 would give 3.
    const int code = ActionTag(action) % 1000;
    // This can only switch an action off; one that the base class has disabled stays disabled.
    if (enabled && (code == kOpDelete || code == kOpChange) && IsSystemDatabase(CurrentName()))
        enabled = false;
}

void TGridDatabases::UpdateActions(bool enabled)
{
    TGridTools::UpdateActions(enabled);
    const bool userDatabase = enabled && HasRows() && !IsSystemDatabase(CurrentName());
    // Both pointers are null when the user isn't an administrator, and also until the constructor
    // has made the buttons.
    for (QAction* action : {btnSave_, btnLoad_})
        if (action)
            action->setEnabled(userDatabase);
}

bool TGridDatabases::ExecuteOperation(int code)
{
    if (code == kOpView) {
        if (!HasRows())
            return false;
        TLwQuery query(qSelect()->DatabaseName());
        ShowMessage(DatabaseSizeText(query, CurrentName()));
        // Viewing changes no rows, so the result is false even though the size was shown.
        return false;
    }
    if (code == kOpDelete) {
        // Repeats the test behind the button state, so a system database isn't dropped when the
        // operation comes by another way than the button.
        if (!HasRows() || IsSystemDatabase(CurrentName()))
            return false;
        const TLwDatabase* db = CurDatabase();
        TLwQuery query(qSelect()->DatabaseName());
        return DropDatabase(query, CurrentName(), db ? db->DbName : QString());
    }
    if (code == kOpAdd) {
        TFormDbAdd card;
        card.InitCard(kOpChange, nullptr);
        if (RunModal(card) != QDialog::Accepted)
            return false;
        // The name is trimmed as CanSave does before creating the database; otherwise the key
        // would not match the new row. The list is reopened here, before false is returned.
        SetKeyValue(card.EName()->text().trimmed());
        Reopen();
        return false;
    }
    return TGridTools::ExecuteOperation(code);
}

TFormDbAdd::TFormDbAdd(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDbAdd"));
    DbBound = false;
    auto* form = new QFormLayout(Body());
    // The field takes at most 31 characters, because a Cyrillic letter needs two bytes in UTF-8:
    // 31 of them make 62.
    eName_ = new QLineEdit(Body());
    eName_->setObjectName(QStringLiteral("EName"));
    // The server's limit of a name: 63 bytes.
    eName_->setMaxLength(31);
    form->addRow(QStringLiteral("Наименование"), eName_);
    resize(420, 100);
}

QString TFormDbAdd::GetBaseCaption() const
{
    return QStringLiteral("Создание базы данных");
}

QString TFormDbAdd::GetModeCaption() const
{
    return QString();
}

QString TFormDbAdd::GetOkCaption() const
{
    return QStringLiteral("Создать");
}

bool TFormDbAdd::CanSave()
{
    const QString name = eName_->text().trimmed();
    if (name.isEmpty()) {
        eName_->setFocus();
        ShowMessage(QStringLiteral("Определите наименование базы данных"));
        return false;
    }
    // The database is created while the card is still open. A failure returns false, so the user
    // can correct the name and try again.
    try {
        TLwQuery query;
        CreateDatabase(query, name);
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    ShowMessage(QStringLiteral("Создание базы данных завершено"));
    return true;
}
