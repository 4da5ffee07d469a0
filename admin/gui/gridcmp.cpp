/*
 * Provides the list and card of compositions, where modules contain installations, and the list
 * and cards of settings, where sections contain values. In both, the group mark "*" stands for the
 * upper level, and the depth of the path decides which mark a new entry gets. The card of an
 * installation also shows a list of users with check boxes, which is saved in one transaction with
 * the record. The function at the end registers windows under the names by which they are looked
 * up.
 */
#include "admin/gui/gridcmp.h"

#include "admin/admawp.h"
#include "admin/gui/usersguihelp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refroles.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The group mark of the list's current row; empty without rows.
QString CurrentGroupMark(const TGridSpr& list)
{
    const TLwDataSet* data = list.GetDataSet();
    const TCustomRef* book = list.Book();
    if (!book || !data || !data->Active() || data->IsEmpty())
        return QString();
    // The column is found through its role in the book. A missing column gives an empty mark, and
    // so does the space stored for a lower-level entry, since the value is trimmed.
    const int column = data->FieldIndex(book->ColumnName(kRoleFlgGrp));
    return column < 0 ? QString() : data->RowValue(data->CurrentRow(), column).toString().trimmed();
}

// Returns 0 without a book, open data, a row or a code column, so the caller can't tell these
// cases apart.
int CurrentCode(const TGridSpr& list)
{
    const TLwDataSet* data = list.GetDataSet();
    const TCustomRef* book = list.Book();
    if (!book || !data || !data->Active() || data->IsEmpty())
        return 0;
    const int column = data->FieldIndex(book->ColumnName(kRoleCode));
    return column < 0 ? 0 : data->RowValue(data->CurrentRow(), column).toInt();
}

// The path of the card's record; the root for none.
QString RecPath(const TFormRef& card)
{
    const TTableRec* rec = card.GetRec();
    const TFldRec* path = rec && card.Book ? rec->FindField(card.Book->ColumnName(kRolePath)) : nullptr;
    return path ? path->GetAsString().trimmed() : QString();
}

} // namespace

// --- the composition list ---

TGridCmp::TGridCmp(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridCmp"));
    btnExtSet_ =
        AddBarButton(*this, "BtnExtSet", QStringLiteral("Скрипт"), QStringLiteral("Создать скрипт"), kScriptImage);
    connect(btnExtSet_, &QAction::triggered, this, [this] {
        // Only a module makes a script. On other rows UpdateMenus gives the button another caption
        // and disables it.
        if (CurrentGroupMark(*this) == QLatin1String("*"))
            MakeScript();
    });
    // The button depends on the current row, which can change both by a move and by opening the
    // data, so both signals are used.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateMenus(); });
    connect(DataSource(), &TLwDataSource::opened, this, [this] { UpdateMenus(); });
}

void TGridCmp::UpdateCaption()
{
    if (!Book())
        return;
    // A group path of size 0 or 1 is the top level and lists modules; a longer one lies inside a
    // module and lists installations.
    setWindowTitle(Book()->GetListCaption()
                   + (GroupPath().size() <= 1 ? QStringLiteral(" (Модули)") : QStringLiteral(" (Установки)")));
}

void TGridCmp::UpdateMenus()
{
    TGridSpr::UpdateMenus();
    QAction* change = FindActionByOperation(kOpChange);
    // The button follows the change operation: it is hidden along with it and, on a module,
    // enabled only along with it.
    btnExtSet_->setVisible(change && change->isVisible());
    if (CurrentGroupMark(*this) == QLatin1String("*")) {
        btnExtSet_->setText(QStringLiteral("Скрипт"));
        btnExtSet_->setToolTip(QStringLiteral("Создать скрипт"));
        btnExtSet_->setEnabled(change && change->isEnabled() && HasRows());
    } else {
        // An empty list also comes here, because its mark is empty.
        btnExtSet_->setText(QStringLiteral("Настройка"));
        btnExtSet_->setToolTip(QStringLiteral("Расширенная настройка установки"));
        btnExtSet_->setEnabled(false);
    }
}

bool TGridCmp::MakeScript()
{
    const int key = CurrentCode(*this);
    QStringList lines;
    bool made = false;
    try {
        TLwQuery query(qSelect()->DatabaseName());
        const TLwVirtualDatabase* db = GetDatabase();
        made = BuildAwpScript(query, key, db ? db->ServerName : QString(), db ? db->DbName : QString(), lines);
    } catch (const std::exception&) {
        // An exception counts as a false result, so both end in the message below and no console
        // is opened.
        made = false;
    }
    if (!made) {
        ShowMessage(QStringLiteral("Ошибка создания скрипта"));
        return false;
    }
    ShowSqlConsole(qSelect()->DatabaseName(), QString(), false, lines);
    return true;
}

// --- the card with users ---

TFormDostSpr::TFormDostSpr(QWidget* parent) : TFormRef(parent)
{
    lUsers_ = new QLabel(QStringLiteral("Доступ пользователей"), Body());
    lUsers_->setObjectName(QStringLiteral("LUsers"));
    lView_ = new QTreeWidget(Body());
    lView_->setObjectName(QStringLiteral("LView"));
    lView_->setColumnCount(1);
    lView_->setHeaderHidden(true);
    lView_->setRootIsDecorated(false);
    lView_->header()->setStretchLastSection(true);
    // The label and the list are placed only in a box layout; the stretch of 1 gives the list the
    // free height.
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout())) {
        body->addWidget(lUsers_);
        body->addWidget(lView_, 1);
    }
    lUsers_->hide();
    lView_->hide();
}

// Switching the list on reads it from the database again, so a repeated call discards check marks
// that haven't been saved.
void TFormDostSpr::SetUsersUsed(bool on)
{
    usersUsed_ = on;
    lUsers_->setVisible(on);
    lView_->setVisible(on);
    if (on)
        LoadUsers();
}

void TFormDostSpr::SetRef(TCustomRef* book)
{
    // The test below reads Book, so the base class has to receive the book first.
    TFormRef::SetRef(book);
    // A book without groups keeps users on every entry.
    if (Book && (!Book->HasColumn(kRolePath) || !Book->HasColumn(kRoleFlgGrp)))
        SetUsersUsed(true);
}

// The suffix gives the card with the user list a settings name of its own, apart from the card
// without it.
QString TFormDostSpr::GetSettingsSubType() const
{
    return TFormRef::GetSettingsSubType() + (usersUsed_ ? QStringLiteral("_Lst") : QString());
}

void TFormDostSpr::LoadUsers()
{
    lView_->clear();
    TTableRec* rec = GetRec();
    if (!Book || !rec)
        return;
    const TFldRec* key = rec->FindField(Book->ColumnName(kRoleCode));
    // A new entry may have no code yet, and a copy must not be read under the code of its source,
    // so both use 0.
    const int code = key && !key->IsNull() && Mode() != kOpCopy ? key->GetAsInteger() : 0;
    TLwQuery query(rec->DatabaseName());
    for (const TCmpUser& user : ReadCmpUsers(query, code)) {
        auto* item = new QTreeWidgetItem(lView_);
        item->setText(0, user.UsrName + QStringLiteral(" ( ") + user.ShrName + QStringLiteral(" )"));
        // ApplyRec reads the user's code back from this role when it collects the checked items.
        item->setData(0, Qt::UserRole, user.UsrCode);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, user.Member ? Qt::Checked : Qt::Unchecked);
    }
}

bool TFormDostSpr::ApplyRec(int state, TTableRec* rec)
{
    // Without a bound record, a book or the user list there are no marks to write, so the base
    // class saves alone.
    if (!DbBound || !rec || !usersUsed_ || !Book)
        return TFormRef::ApplyRec(state, rec);
    // The entry and its users are one change: a failure leaves neither.
    PgTransaction transaction(rec->GetDatabase()->Connection());
    try {
        // A refusal here and an exception below both leave before Commit, so the transaction
        // object goes out of scope uncommitted.
        if (!TFormRef::ApplyRec(state, rec))
            return false;
        QList<int> codes;
        // On deletion the checks are ignored and the list of codes stays empty, so the entry is
        // written with no users.
        if (Mode() != kOpDelete)
            for (int i = 0; i < lView_->topLevelItemCount(); ++i)
                if (lView_->topLevelItem(i)->checkState(0) == Qt::Checked)
                    codes.append(lView_->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        // Read after the base class has saved the record, so that a code assigned during saving is
        // the one used for the users.
        const int key = rec->FieldByName(Book->ColumnName(kRoleCode))->GetAsInteger();
        TLwQuery query(rec->DatabaseName());
        WriteCmpUsers(query, key, codes);
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// --- the composition card ---

TFormCmp::TFormCmp(QWidget* parent) : TFormDostSpr(parent)
{
    setObjectName(QStringLiteral("FormCmp"));
    setMinimumSize(420, 380);
}

QString TFormCmp::GetBaseCaption() const
{
    const QString caption = Book ? Book->GetCaption() : TFormDostSpr::GetBaseCaption();
    return caption
           + (RecPath(*this) == QLatin1String("\\") ? QStringLiteral(" (Модули)") : QStringLiteral(" (Установки)"));
}

void TFormCmp::SetRef(TCustomRef* book)
{
    TFormDostSpr::SetRef(book);
    // For a book without a path or a group column the base class has already switched the user
    // list on, and there are no levels to tell apart.
    if (!Book || !Book->HasColumn(kRolePath) || !Book->HasColumn(kRoleFlgGrp))
        return;
    // Users belong to installations: a path of "\" has size 1 and hides the list, a longer one
    // shows it.
    SetUsersUsed(RecPath(*this).size() > 1);
    setWindowTitle(GetBaseCaption() + QStringLiteral(": ") + GetModeCaption());
}

void TFormCmp::SetupGroupControls()
{
    // The level decides: a module at the top, an installation inside one.
    EFlgGrp()->hide();
    EFlgGrp()->setEnabled(false);
    TTableRec* rec = GetRec();
    TFldRec* flag = rec && Book ? rec->FindField(Book->ColumnName(kRoleFlgGrp)) : nullptr;
    // The flag is written only in the editing modes, so viewing leaves the record alone. A path of
    // "\" has size 1 and gives "*", while "\12\" has size 4 and gives a space.
    if (flag && InModeSet(Mode(), TModeSet::Edit))
        flag->SetAsString(RecPath(*this).size() <= 1 ? QStringLiteral("*") : QStringLiteral(" "));
}

// --- the sections and values ---

TGridDefIni::TGridDefIni(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridDefIni"));
}

void TGridDefIni::BeforeOperation(int& code, QVariant& key)
{
    // The base class receives the code by reference and may change it, so the code is tested only
    // afterwards.
    TGridSpr::BeforeOperation(code, key);
    if (code != kOpAdd || !Book() || !DataRec())
        return;
    // At the top a section, inside a section one of its values.
    if (TFldRec* flag = DataRec()->FindField(Book()->ColumnName(kRoleFlgGrp)))
        flag->SetAsString(GroupPath().size() < 2 ? QStringLiteral("*") : QStringLiteral(" "));
}

void TGridDefIni::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    // A description is a phrase, not a word.
    lines << QStringLiteral("Описание;Descr;30");
}

QString TGridDefIni::GetSelectSql()
{
    // The column is added at the end of the text, so the base statement must stop at its column
    // list, before any FROM.
    return TGridSpr::GetSelectSql() + QStringLiteral(",Descr");
}

void TGridDefIni::GetOrderItems(QStringList& items)
{
    TGridSpr::GetOrderItems(items);
    AddOrderItem(items, QStringLiteral("Описание"), QStringLiteral("Descr"));
}

TCardClass TGridDefIni::GetCardClass(int code) const
{
    // A new entry has no row to look at, so its level comes from the group path, by the same limit
    // as in BeforeOperation. For an existing entry the mark of the current row decides.
    const bool section = code == kOpAdd ? GroupPath().size() < 2 : CurrentGroupMark(*this) == QLatin1String("*");
    if (section)
        return [](QWidget* owner) -> QDialog* { return new TFormAWPSect(owner); };
    return [](QWidget* owner) -> QDialog* { return new TFormAWPDef(owner); };
}

TFormAWPSect::TFormAWPSect(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormAWPSect"));
    SetBaseCaption(QStringLiteral("Настройка"));
    FixedCaptions = true;
    eDescr_ = new TRefFieldEdit(Body());
    eDescr_->FieldName = QStringLiteral("Descr");
    AddField(QStringLiteral("Описание"), eDescr_, "EDescr");
    setMinimumWidth(480);
}

QWidget* TFormAWPSect::AddField(const QString& label, TRefFieldEdit* editor, const char* objectName)
{
    auto* panel = new QWidget(Body());
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, panel);
    // The editor was made as a child of the body; moving it to the panel keeps it in one row with
    // its label.
    editor->setParent(panel);
    editor->setObjectName(QString::fromLatin1(objectName));
    caption->setBuddy(editor);
    layout->addWidget(caption);
    layout->addWidget(editor, 1);
    // With another kind of layout the panel is still made and returned, but not placed.
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(panel);
    return panel;
}

void TFormAWPSect::SetupControls()
{
    // The base class sets up its controls first, so that the captions given here are the ones that
    // remain.
    TFormRef::SetupControls();
    LShifr()->setText(QStringLiteral("Секция"));
    LName()->setText(QStringLiteral("Название"));
    // The constructor only names the field; the record is bound here, when the card is set up.
    eDescr_->BindTableRec(GetRec());
}

void TFormAWPSect::SetupGroupControls()
{
    // The level is already fixed by the mark that the list sets before adding, so the user gets no
    // control to change it.
    EFlgGrp()->hide();
    EFlgGrp()->setEnabled(false);
}

TFormAWPDef::TFormAWPDef(QWidget* parent) : TFormAWPSect(parent)
{
    setObjectName(QStringLiteral("FormAWPDef"));
    eDefVal_ = new TRefFieldEdit(Body());
    eDefVal_->FieldName = QStringLiteral("DefVal");
    // A constant may be saved without a default value.
    eDefVal_->Required = false;
    AddField(QStringLiteral("Значение по умолчанию"), eDefVal_, "EDefVal");
}

void TFormAWPDef::SetupControls()
{
    TFormAWPSect::SetupControls();
    // Replaces the "Секция" that the inherited setup has just written into this label, so it must
    // come after that call.
    LShifr()->setText(QStringLiteral("Константа"));
    eDefVal_->BindTableRec(GetRec());
}

void RegisterAdmWorkstationWindows()
{
    RegisterRefListClass(QStringLiteral("TGridCmp"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridCmp(owner); });
    RegisterRefCardClass(QStringLiteral("TFormCmp"), [](QWidget* owner) -> TFormRef* { return new TFormCmp(owner); });
    RegisterRefListClass(QStringLiteral("TGridDefIni"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridDefIni(owner); });
    // A card asked for by this name is the section card; the card for values is made directly in
    // TGridDefIni::GetCardClass.
    RegisterRefCardClass(QStringLiteral("TFormAWPSect"),
                         [](QWidget* owner) -> TFormRef* { return new TFormAWPSect(owner); });
}
