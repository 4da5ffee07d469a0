/*
 * Implements three grids of access rights: the catalogue with its defaults, the values of one user
 * or group, and one right across users. Their base reads rows by field name, works out which rows
 * an action covers and runs writes under a guard. A change goes from the chosen rows through the
 * value card into Write. The permission read in the base constructor decides which buttons and
 * operations a grid offers. SetUser and SetRight supply the key that PrepareQuery puts into the
 * SQL, so they come before opening.
 */
#include "admin/gui/rightslists.h"

#include "admin/gui/admlists.h"
#include "admin/gui/rightscard.h"
#include "admin/gui/usersguihelp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// For the card's name field: 3 chosen rows give "*** 3 записей ***", while a single one gives its
// own name.
QString MarkedName(int count, const QString& name)
{
    return count > 1 ? QStringLiteral("*** ") + QString::number(count) + QStringLiteral(" записей ***") : name;
}

} // namespace

TGridRightsBase::TGridRightsBase(QWidget* parent) : TGridTools(parent)
{
    // Asked once, before the derived constructors run, since they build their buttons and
    // operations from it. A permission changed later is seen by a newly created grid.
    canManage_ = SessionFact(qSelect()->DatabaseName(), QStringLiteral("SELECT LwMayManageRights(session_user::text)"));
    Grid()->SetMultiSelected(true);
    // Group rows are printed in bold. If the query has no IsGrp field, RowText gives an empty
    // text, which counts as 0, and the font stays plain.
    Grid()->OnRowFont = [this](int row, QFont& font) {
        if (RowText(row, QStringLiteral("IsGrp")).toInt() != 0)
            font.setBold(true);
    };
    // A list of values (the possible ones, and a set right's value) shows
    // one value a line: on one line the lists of a book's operations or of
    // the city's branches ran far past the frame's edge.
    Grid()->OnCellText = [this](int row, int column, QString& text) {
        // Just the displayed text is split; RowText reads the data set, so the card still receives
        // the value with its semicolons.
        const TLwDBGridColumn* shown = Grid()->GridModel()->Column(column);
        if (shown && ShowsValueList(row, shown->fieldName))
            text.replace(u';', u'\n');
    };
}

bool TGridRightsBase::ShowsValueList(int row, const QString& field) const
{
    if (field.compare(QStringLiteral("VarLst"), Qt::CaseInsensitive) == 0)
        return true;
    // Other kinds' values are one value each, a text's semicolons its own.
    static const QStringList kValues{QStringLiteral("DefVal"), QStringLiteral("Value"), QStringLiteral("UrValue")};
    // The kind is taken from the row itself, so one column can hold set values split by lines next
    // to texts left whole.
    return kValues.contains(field, Qt::CaseInsensitive) && RowText(row, QStringLiteral("Kind")).toInt() == rkSetOf;
}

// Gives -1 both without a data set and with an empty one, so callers need a single test for "no
// row".
int TGridRightsBase::CurrentRow() const
{
    const TLwDataSet* data = GetDataSet();
    return data && data->RowCount() > 0 ? data->CurrentRow() : -1;
}

// A missing data set, a row out of range and an unknown field all give an empty string. Callers
// rely on this: toInt then yields 0, which reads as "not a group".
QString TGridRightsBase::RowText(int row, const QString& field) const
{
    const TLwDataSet* data = GetDataSet();
    if (!data || row < 0 || row >= data->RowCount())
        return QString();
    const int index = data->FieldIndex(field);
    return index < 0 ? QString() : data->RowValue(row, index).toString();
}

// The values are positional and must follow the order TRightRow expects. valueField names the
// column holding the value being edited: "DefVal" in the catalogue, "Value" for a user.
TRightRow TGridRightsBase::RowRight(int row, const QString& valueField) const
{
    return {RowText(row, QStringLiteral("RKey")).toInt(),
            RowText(row, QStringLiteral("Kind")).toInt(),
            RowText(row, QStringLiteral("VarLst")),
            RowText(row, QStringLiteral("DefVal")),
            RowText(row, valueField),
            RowText(row, QStringLiteral("IsGrp")).toInt() != 0};
}

QList<int> TGridRightsBase::ChosenRows() const
{
    const TLwDataSet* data = GetDataSet();
    QList<int> rows;
    if (!data)
        return rows;
    // Marks count from two up. With rows 2 and 5 marked and row 7 current the result is 2 and 5;
    // with row 2 alone marked it is 7, the current row. Marks that no longer lead to a row are
    // skipped, and if none is left the current row is used.
    if (Grid()->Marks().size() > 1)
        for (int mark : Grid()->Marks())
            if (const int row = data->BookmarkRow(mark); row >= 0)
                rows << row;
    if (rows.isEmpty() && CurrentRow() >= 0)
        rows << CurrentRow();
    return rows;
}

// Opens the card on the current row and, once confirmed, fills keys and value for the caller to
// write. Both stay untouched when the result is false.
bool TGridRightsBase::AskChosenRights(bool view, const QString& valueField, QList<int>& keys, QString& value)
{
    const int current = CurrentRow();
    if (current < 0)
        return false;
    const QList<int> rows = ChosenRows();
    // The card takes its kind, list and starting value from the current row, even when that row is
    // not among the marked ones.
    const TRightRow right = RowRight(current, valueField);
    // A group row is only looked at.
    view = view || right.IsGrp;
    TFormDefRigh card(this);
    card.SetRight(RowText(current, QStringLiteral("Path")),
                  MarkedName(rows.size(), RowText(current, QStringLiteral("Name"))), right);
    card.InitCard(view ? kOpView : kOpChange, nullptr);
    // A viewing card gives false however it is closed, so callers can pass view through and still
    // write nothing.
    if (RunModal(card) != QDialog::Accepted || view)
        return false;
    QList<TRightRow> chosen;
    for (int row : rows)
        chosen << RowRight(row, valueField);
    // For several rows KeysLike picks the keys by the kind and value list of the current right,
    // since the one value entered was made for that kind and list. For one row its own key is used
    // directly.
    keys = rows.size() > 1 ? KeysLike(chosen, right.Kind, right.VarLst) : QList<int>{right.Key};
    value = card.Value();
    return true;
}

// Runs a change with a fresh query on the grid's own database. The query is created inside the
// guard, so an error in making it is handled like an error in the change.
bool TGridRightsBase::Write(const std::function<void(TLwQuery& query)>& change)
{
    if (!RunGuarded([&] {
            TLwQuery query(qSelect()->DatabaseName());
            change(query);
        }))
        return false;
    // Reached after success alone: a failed write leaves the marks, and the user can repeat the
    // action on the same rows.
    Grid()->ClearMarks();
    return true;
}

// The catalogue.

TGridDefRight::TGridDefRight(QWidget* parent) : TGridRightsBase(parent)
{
    setObjectName(QStringLiteral("GridDefRight"));
    SetBaseCaption(QStringLiteral("Доступы по умолчанию"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("RKey"));
    // IsGrp in descending order puts a group's own row above the rights that share its path.
    DefaultOrderBy = QStringLiteral("Path,IsGrp DESC,Name");
    GetFilter()->Title = QStringLiteral("Фильтр доступов");
    // The expressions use the alias R, so the select that PrepareQuery builds has to provide it.
    AddAdmFilterFields(*this, {{TAdmFlt::String, "R.Path", u"Группа", "FltPath"},
                               {TAdmFlt::String, "R.Name", u"Доступ", "FltName"},
                               {TAdmFlt::String, "R.DefVal", u"Значение", "FltDefVal"},
                               {TAdmFlt::String, "R.VarLst", u"Возможные значения", "FltVarLst"}});
    btnRightUsr_ =
        AddBarButton(*this, "BtnRightUsr", QStringLiteral("Изм.доступ"), QStringLiteral("Изменить права доступа"), 59);
    btnScript_ =
        AddBarButton(*this, "BtnScript", QStringLiteral("Текст"), QStringLiteral("Создать SQL-текст доступов"), 45);
    connect(btnRightUsr_, &QAction::triggered, this, [this] { ShowRightByUsers(); });
    connect(btnScript_, &QAction::triggered, this, [this] { ShowScript(); });
    btnRightUsr_->setVisible(canManage_);
    btnScript_->setVisible(canManage_);
    GrantAllRights(*this);
    // Adding is left out even for those who may manage rights; without that permission changing
    // and deleting go too, in step with the hidden buttons.
    SetOperations(canManage_ ? ActionSetOf({kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort, kOpRefresh})
                             : ActionSetOf({kOpView, kOpFilter, kOpSort, kOpRefresh}));
    resize(1000, 480);
}

void TGridDefRight::PrepareQuery()
{
    // The base prepares first and the SQL is set after it. Filter and order are read at each call,
    // so reopening picks up their current state.
    TGridTools::PrepareQuery();
    qSelect()->SetSql(DefRightsSelectSql(GetWhereClause(), GetOrderByClause()));
}

void TGridDefRight::GetColumnDefs(QStringList& lines)
{
    // A right's name runs to some 26 characters, a value to some 50 (the
    // operations of a book), a list of values to some 75 (the short names
    // of the city's branches): their columns show them whole.
    lines = QStringList{QStringLiteral("Группа;Path;20"), QStringLiteral("Доступ;Name;26"),
                        QStringLiteral("Значение;DefVal;50"), QStringLiteral("Возможные значения;VarLst;75")};
}

// The permission is checked here as well as in the set of operations: without it a change opens
// the card for viewing and a deletion is refused.
bool TGridDefRight::ExecuteOperation(int code)
{
    switch (code) {
    case kOpChange:
        return ChangeDefault(!canManage_);
    case kOpView:
        return ChangeDefault(true);
    case kOpDelete:
        return canManage_ && DeleteRight();
    default:
        return TGridTools::ExecuteOperation(code);
    }
}

// One value is written as the default of all the keys collected. In view mode AskChosenRights
// returns false and the method ends before the write.
bool TGridDefRight::ChangeDefault(bool view)
{
    QList<int> keys;
    QString value;
    if (!AskChosenRights(view, QStringLiteral("DefVal"), keys, value))
        return false;
    return Write([&](TLwQuery& query) { SetDefRights(query, keys, value); });
}

bool TGridDefRight::DeleteRight()
{
    // Works on the current row and ignores marks; a group row is refused before any question is
    // asked.
    const int current = CurrentRow();
    if (current < 0 || RowText(current, QStringLiteral("IsGrp")).toInt() != 0)
        return false;
    if (Dialogs().MessageDlg(QStringLiteral("Удалить доступ \"") + RowText(current, QStringLiteral("Name"))
                                 + QStringLiteral("\" и значения пользователей?"),
                             TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Удаление"))
        != mrYes)
        return false;
    const int key = RowText(current, QStringLiteral("RKey")).toInt();
    return Write([&](TLwQuery& query) { DeleteRightDef(query, key); });
}

bool TGridDefRight::ShowRightByUsers()
{
    const int current = CurrentRow();
    if (current < 0)
        return false;
    const TRightRow right = RowRight(current, QStringLiteral("DefVal"));
    if (right.IsGrp) {
        ShowMessage(RowText(current, QStringLiteral("Path")) + QStringLiteral(" - группа"));
        return false;
    }
    // One window is reused while it exists. Closing destroys it, and the next call builds another
    // once rightUsr_ is empty.
    if (!rightUsr_) {
        rightUsr_ = new TGridRightUsr(nullptr);
        rightUsr_->setAttribute(Qt::WA_DeleteOnClose);
        rightUsr_->IsChild = true;
        // The window has no parent, so this connection is what removes it together with the
        // catalogue. If it is closed earlier, Qt drops the connection along with it.
        connect(this, &QObject::destroyed, rightUsr_.data(), &QObject::deleteLater);
    }
    // Must come before Reopen or Execute, because both rows and caption fields depend on the right
    // stored here.
    rightUsr_->SetRight(right, RowText(current, QStringLiteral("Path")), RowText(current, QStringLiteral("Name")));
    // An open window is read again in place for the new right; one not yet shown goes through the
    // full opening.
    if (rightUsr_->isVisible())
        rightUsr_->Reopen();
    else
        rightUsr_->Execute();
    return true;
}

void TGridDefRight::ShowScript()
{
    TLwQuery query(qSelect()->DatabaseName());
    QString script;
    // The script is built in full before the console appears, so a failure while reading the
    // catalogue opens nothing.
    if (!RunGuarded([&] { script = RightsCatalogueScript(query); }))
        return;
    ShowSqlConsole(qSelect()->DatabaseName(), QString(), false, script.split(u'\n'));
}

// The values of one user or group.

TGridUsrRight::TGridUsrRight(QWidget* parent) : TGridRightsBase(parent)
{
    setObjectName(QStringLiteral("GridUsrRight"));
    SetBaseCaption(QStringLiteral("Доступы пользователя"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("RKey"));
    DefaultOrderBy = QStringLiteral("Path,Name");
    GetFilter()->Title = QStringLiteral("Фильтр доступов");
    AddAdmFilterFields(*this, {{TAdmFlt::String, "R.Path", u"Группа", "FltPath"},
                               {TAdmFlt::String, "R.Name", u"Доступ", "FltName"},
                               {TAdmFlt::String, "R.Value", u"Значение", "FltValue"},
                               {TAdmFlt::String, "R.DefVal", u"Значение по умолчанию", "FltDefVal"},
                               {TAdmFlt::String, "R.VarLst", u"Возможные значения", "FltVarLst"}});
    btnDefault_ = AddBarButton(*this, "BtnDefault", QStringLiteral("По умолчанию"),
                               QStringLiteral("Установить значение по умолчанию"), 12);
    // The button does not pass through ExecuteOperation, so it reopens the grid itself, and does
    // so just after a successful write. The two utility items below work the same way.
    connect(btnDefault_, &QAction::triggered, this, [this] {
        if (SetDefault())
            Reopen();
    });
    QMenu* utilities = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utilities->setObjectName(QStringLiteral("nUtil"));
    utilities->setToolTipsVisible(true);
    itemMax_ = utilities->addAction(QStringLiteral("Максимальные значения"));
    itemMax_->setObjectName(QStringLiteral("nMax"));
    itemMax_->setToolTip(QStringLiteral("Максимальные значения доступов по выделенным"));
    itemMin_ = utilities->addAction(QStringLiteral("Минимальные значения"));
    itemMin_->setObjectName(QStringLiteral("nMin"));
    itemMin_->setToolTip(QStringLiteral("Минимальные значения доступов по выделенным"));
    connect(itemMax_, &QAction::triggered, this, [this] {
        if (SetExtremes(true))
            Reopen();
    });
    connect(itemMin_, &QAction::triggered, this, [this] {
        if (SetExtremes(false))
            Reopen();
    });
    btnDefault_->setVisible(canManage_);
    // Hiding the menu's own action takes the whole menu off the bar, both items included.
    utilities->menuAction()->setVisible(canManage_);
    GrantAllRights(*this);
    SetOperations(canManage_ ? ActionSetOf({kOpChange, kOpView, kOpFilter, kOpSort, kOpRefresh})
                             : ActionSetOf({kOpView, kOpFilter, kOpSort, kOpRefresh}));
    resize(1000, 480);
}

// Stores the code and sets the captions without reading anything; the rows change when the grid is
// next opened or reopened.
void TGridUsrRight::SetUser(int code, const QString& name)
{
    code_ = code;
    SetBaseCaption(QStringLiteral("Доступы пользователя: ") + name);
    setWindowTitle(BaseCaption());
}

void TGridUsrRight::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(UserRightsSelectSql(code_, GetWhereClause(), GetOrderByClause()));
}

// The default order here has no IsGrp term, unlike the catalogue's. GroupRowsFirst is applied to
// whatever order the base returns, so a sort chosen by the user goes through it too.
QString TGridUsrRight::GetOrderBy()
{
    return GroupRowsFirst(TGridTools::GetOrderBy());
}

void TGridUsrRight::GetColumnDefs(QStringList& lines)
{
    // As wide as the catalogue's columns of the same texts.
    lines = QStringList{QStringLiteral("Группа доступов;Path;20"), QStringLiteral("Доступ;Name;26"),
                        QStringLiteral("Значение;Value;50"), QStringLiteral("Значение по умолчанию;DefVal;50"),
                        QStringLiteral("Возможные значения;VarLst;75")};
}

bool TGridUsrRight::ExecuteOperation(int code)
{
    switch (code) {
    case kOpChange:
        return Change(!canManage_);
    case kOpView:
        return Change(true);
    default:
        return TGridTools::ExecuteOperation(code);
    }
}

bool TGridUsrRight::Change(bool view)
{
    QList<int> keys;
    QString value;
    if (!AskChosenRights(view, QStringLiteral("Value"), keys, value))
        return false;
    // One user, many rights: SetUserRights takes a list on both sides, and the grid of one right
    // calls it the other way round, with many users and one key.
    return Write([&](TLwQuery& query) { SetUserRights(query, {code_}, keys, value); });
}

bool TGridUsrRight::SetDefault()
{
    QList<int> keys;
    // Group rows are passed over, so a selection of a group and rights 11 and 12 resets 11 and 12.
    // If nothing but groups is chosen, the method returns false without a write.
    for (int row : ChosenRows())
        if (RowText(row, QStringLiteral("IsGrp")).toInt() == 0)
            keys << RowText(row, QStringLiteral("RKey")).toInt();
    if (keys.isEmpty())
        return false;
    return Write([&](TLwQuery& query) { ResetUserRights(query, {code_}, keys); });
}

// Passes the chosen rights with their kinds and lists to SetExtremeRights, which sets the greatest
// or least value for this user. No card is shown, as there is no value to enter.
bool TGridUsrRight::SetExtremes(bool greatest)
{
    // The current row counts as marked too.
    QList<int> rows;
    const TLwDataSet* data = GetDataSet();
    if (!data)
        return false;
    // Differs from ChosenRows: a single mark counts, and the current row is added to the marks.
    // With rows 2 and 5 marked and 7 current it takes 2, 5 and 7, where ChosenRows would take 2
    // and 5. The contains test keeps a marked current row from being listed twice.
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            rows << row;
    if (CurrentRow() >= 0 && !rows.contains(CurrentRow()))
        rows << CurrentRow();
    // Group rows are not filtered out as in SetDefault; they go along with their IsGrp flag set.
    QList<TRightRow> rights;
    for (int row : rows)
        rights << RowRight(row, QStringLiteral("Value"));
    return Write([&](TLwQuery& query) { SetExtremeRights(query, code_, rights, greatest); });
}

// One right for every user.

TGridRightUsr::TGridRightUsr(QWidget* parent) : TGridRightsBase(parent)
{
    setObjectName(QStringLiteral("GridRightUsr"));
    SetBaseCaption(QStringLiteral("Доступ по пользователям"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("UsrCode"));
    DefaultOrderBy = QStringLiteral("Usl.UsrName,Usl.UrValue");
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelRight"));
    auto* form = new QFormLayout(panel);
    ePath_ = new QLineEdit(panel);
    ePath_->setObjectName(QStringLiteral("EPath"));
    eName_ = new QLineEdit(panel);
    eName_->setObjectName(QStringLiteral("EName"));
    eDefVal_ = new QLineEdit(panel);
    eDefVal_->setObjectName(QStringLiteral("EDefVal"));
    for (QLineEdit* edit : {ePath_, eName_, eDefVal_})
        edit->setReadOnly(true);
    form->addRow(QStringLiteral("Группа доступа"), ePath_);
    form->addRow(QStringLiteral("Наименование"), eName_);
    form->addRow(QStringLiteral("По умолчанию"), eDefVal_);
    // The cast is unchecked and relies on the grid panel being laid out by a QVBoxLayout; a
    // different layout there would break it. Position 0 puts the right's details above the grid.
    static_cast<QVBoxLayout*>(PanelGrid()->layout())->insertWidget(0, panel);
    GetFilter()->Title = QStringLiteral("Фильтр пользователей");
    // COALESCE turns a missing login or group into an empty text, because a comparison with NULL
    // is not true in SQL and such users would drop out of the filter.
    AddAdmFilterFields(*this, {{TAdmFlt::String, "Usl.ShrName", u"Кор.имя", "FltShrName"},
                               {TAdmFlt::String, "Usl.UsrName", u"Пользователь", "FltUsrName"},
                               {TAdmFlt::String, "COALESCE(Usl.LogName,'')", u"Вх.идентификатор", "FltLogName"},
                               {TAdmFlt::String, "COALESCE(Usl.GrpName,'')", u"Группа", "FltGrpName"},
                               {TAdmFlt::String, "Usl.UrValue", u"Доступ", "FltUrValue"}});
    loginFilter_ = AddLoginFilter(*this, QStringLiteral("Usl.LogName"));
    btnDefault_ = AddBarButton(*this, "BtnDefault", QStringLiteral("По умолчанию"),
                               QStringLiteral("Установить значение по умолчанию"), 12);
    connect(btnDefault_, &QAction::triggered, this, [this] {
        if (SetDefault())
            Reopen();
    });
    btnDefault_->setVisible(canManage_);
    GrantAllRights(*this);
    SetOperations(canManage_ ? ActionSetOf({kOpChange, kOpView, kOpFilter, kOpSort, kOpRefresh})
                             : ActionSetOf({kOpView, kOpFilter, kOpSort, kOpRefresh}));
    resize(1000, 520);
}

// Keeps a copy of the right, so a default changed in the catalogue afterwards shows here when
// SetRight is called again.
void TGridRightUsr::SetRight(const TRightRow& right, const QString& path, const QString& name)
{
    right_ = right;
    path_ = path;
    name_ = name;
    ePath_->setText(path);
    eName_->setText(name);
    eDefVal_->setText(right.DefVal);
}

void TGridRightUsr::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Just the key goes into the query; the rest of right_ serves the card and the panel.
    qSelect()->SetSql(RightByUsersSelectSql(right_.Key, GetWhereClause(), GetOrderByClause()));
}

void TGridRightUsr::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Сотрудник;Comm;20"),       QStringLiteral("Кор.имя;ShrName;10"),
                        QStringLiteral("Пользователь;UsrName;20"), QStringLiteral("Вх.идентификатор;LogName;20"),
                        QStringLiteral("Группа;GrpName;20"),       QStringLiteral("Доступ;UrValue;30")};
}

bool TGridRightUsr::ExecuteOperation(int code)
{
    switch (code) {
    case kOpChange:
        return Change(!canManage_);
    case kOpView:
        return Change(true);
    default:
        return TGridTools::ExecuteOperation(code);
    }
}

// Follows the rule of ChosenRows, with rows being users here, and is empty when the grid has no
// rows.
QList<int> TGridRightUsr::ChosenCodes() const
{
    QList<int> codes;
    for (int row : ChosenRows())
        codes << RowText(row, QStringLiteral("UsrCode")).toInt();
    return codes;
}

// Edits the one right for all chosen users. The card starts from the current user's value, and the
// confirmed value replaces the value of each: with users 3 and 8 marked, "Да" is written for both.
bool TGridRightUsr::Change(bool view)
{
    const int current = CurrentRow();
    if (current < 0)
        return false;
    // The kind and list come from the stored right and the value from the current row. A copy is
    // changed, so right_ stays as SetRight left it.
    TRightRow right = right_;
    right.Value = RowText(current, QStringLiteral("UrValue"));
    TFormDefRigh card(this);
    card.SetRight(path_, name_, right);
    card.InitCard(view ? kOpView : kOpChange, nullptr);
    if (RunModal(card) != QDialog::Accepted || view)
        return false;
    const QString value = card.Value();
    const QList<int> codes = ChosenCodes();
    // KeysLike is not needed here, since all the rows concern the same right and the value suits
    // each of them.
    return Write([&](TLwQuery& query) { SetUserRights(query, codes, {right_.Key}, value); });
}

// The counterpart of the user grid's reset: many users and one key. An empty grid gives false, so
// the button does not reopen it.
bool TGridRightUsr::SetDefault()
{
    const QList<int> codes = ChosenCodes();
    if (codes.isEmpty())
        return false;
    return Write([&](TLwQuery& query) { ResetUserRights(query, codes, {right_.Key}); });
}
