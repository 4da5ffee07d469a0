/*
 * Builds the list and card windows of two reference books, the budget classification codes and the
 * budgets, on top of the general reference list and card. Each list extends the base's SELECT and
 * its grid columns in step, so a column is shown only if it was also selected. The code list adds
 * its own filters, a menu of operations on the marked rows and a load from a file; these work on
 * the keys gathered from the grid and reopen the list to show the result. The cards append editors
 * below the standard ones and bind them once the record exists. The registration at the end ties
 * the four windows to their class names.
 */
#include "libmain/books/gui/cbcwindows.h"

#include "libmain/books/budgetref.h"

#include "libmain/books/cbcloader.h"
#include "libmain/books/cbcref.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/forms/formdate.h"
#include "libmain/forms/sellstform.h"
#include "libmain/print/gui/dbfexportform.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/dates.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString kLoadCaption = QStringLiteral("Загрузка справочника КВК");

} // namespace

// Creates the menu actions once and keeps their pointers, because UpdateMenus later shows or hides
// two of them according to the list's buttons.
TGridCbcRef::TGridCbcRef(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridCbcRef"));
    QMenu* util = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    util->setObjectName(QStringLiteral("nUtilMenu"));
    util->menuAction()->setObjectName(QStringLiteral("nUtil"));
    auto item = [util](const char* name, int tag, const QString& caption) {
        QAction* action = util->addAction(caption);
        action->setObjectName(QLatin1String(name));
        SetActionTag(action, tag);
        return action;
    };
    nCreFlt_ = item("nCreFlt", 0, QStringLiteral("Создать фильтр по выделенным записям"));
    nSetEndDate_ = item("nSetEndDAte", 2000, QStringLiteral("Поставить дату окончания по выделенным"));
    util->addSeparator();
    // A new organisation's first load is into an empty book: the item is
    // there whenever the list is open, rows or none.
    nZagrCbc_ = item("nZagrCbc", 1000, QStringLiteral("Загрузить справочник КВК из файла "));
    connect(nCreFlt_, &QAction::triggered, this, &TGridCbcRef::CreateUserFilter);
    connect(nSetEndDate_, &QAction::triggered, this, &TGridCbcRef::SetEndDateOfChosen);
    connect(nZagrCbc_, &QAction::triggered, this, &TGridCbcRef::LoadFromFile);
}

// The extra columns are appended with a leading comma, which relies on the base text ending inside
// its select list, before any FROM.
QString TGridCbcRef::GetSelectSql()
{
    const QString p = Book()->AliasPrefix();
    return TGridSpr::GetSelectSql() + u',' + p + QStringLiteral("UsrName,") + p + QStringLiteral("BegDate,") + p
           + QStringLiteral("EndDate");
}

// Each line reads title;field;width, so "Кор.имя" shows UsrName at width 20. The fields must be
// the ones GetSelectSql adds, with the same alias prefix.
void TGridCbcRef::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    const QString p = Book()->AliasPrefix();
    lines << QStringLiteral("Кор.имя;") + p + QStringLiteral("UsrName;20")
          << QStringLiteral("Начало действия;") + p + QStringLiteral("BegDate;15")
          << QStringLiteral("Конец действия;") + p + QStringLiteral("EndDate;15");
}

void TGridCbcRef::CheckEmptyFilter()
{
    // A filter that already has fields is left alone; without this test a second call would add
    // the three fields again.
    if (GetFilter()->Count() > 0)
        return;
    TGridSpr::CheckEmptyFilter();
    auto* begDate = new TFltDate(this);
    begDate->SetName(QStringLiteral("FltBegDate"));
    begDate->SetTitle(QStringLiteral("Дата начала действия"));
    begDate->SetFieldName(Book()->AliasPrefix() + QStringLiteral("BegDate"));
    begDate->SetFilter(GetFilter());
    fltActual_ = new TFltBoolean(this);
    fltActual_->SetName(QStringLiteral("FltActual"));
    fltActual_->SetTitle(QStringLiteral("Действующие "));
    // Validity depends on a condition built by CbcActualCond, not on one column compared with a
    // value, so this field names no column and GetWhereSql writes its SQL.
    fltActual_->ToSQL = false;
    fltActual_->SetRowText(0, QStringLiteral("Да"));
    fltActual_->SetIsOn(true);
    fltActual_->SetFilter(GetFilter());
    fltUsr_ = new TFltBoolean(this);
    fltUsr_->SetName(QStringLiteral("FltUsr"));
    fltUsr_->SetTitle(QStringLiteral("Пользовательский"));
    fltUsr_->SetFieldName(QStringLiteral("ID"));
    fltUsr_->ToSQL = false;
    fltUsr_->SetRowText(0, QStringLiteral("Да"));
    // The user's subset starts switched off, so the list first opens without that restriction.
    fltUsr_->SetIsOn(false);
    fltUsr_->SetFilter(GetFilter());
}

// Joins the two conditions that the filter fields do not write themselves. The subset counts only
// when its field is on and set to yes. The validity field has three outcomes: on with yes gives
// codes in force, on with no gives only expired ones, and off adds no condition, so both kinds are
// listed.
QString TGridCbcRef::GetWhereSql()
{
    QString where = TGridSpr::GetWhereSql();
    if (fltUsr_ && fltUsr_->IsOn() && fltUsr_->Value())
        AppendAnd(where, CbcUserSubsetCond());
    if (fltActual_ && fltActual_->IsOn())
        AppendAnd(where, CbcActualCond(Book()->AliasPrefix(), fltActual_->Value()));
    return where;
}

// The items follow the visibility of the standard buttons: loading goes with adding, setting the
// end date with changing. The base call comes first because it may update those buttons. A missing
// button hides its item.
void TGridCbcRef::UpdateMenus()
{
    TGridSpr::UpdateMenus();
    const QAction* add = Button(QStringLiteral("BtnAdd"));
    const QAction* change = Button(QStringLiteral("BtnChange"));
    nZagrCbc_->setVisible(add && add->isVisible());
    nSetEndDate_->setVisible(change && change->isVisible());
}

// Answers the keys an operation applies to: the marked rows, or the current row when none is
// marked, or nothing for an empty list. With three rows marked the result has three keys, in the
// grid's selection order.
QList<int> TGridCbcRef::ChosenKeys()
{
    QList<int> keys;
    ILwDBGrid* grid = GetGrid();
    TLwDataSet* data = GetDataSet();
    if (!grid || !HasRows())
        return keys;
    const int count = grid->GetSelectedCount();
    if (count == 0) {
        keys << ReadKeyFromDataSet().toInt();
        return keys;
    }
    // Keys can be read only from the current row, so the cursor visits each marked row and is then
    // put back where the user left it.
    const TBookmark position = data->GetBookmark();
    for (int i = 0; i < count; ++i) {
        data->GotoBookmark(grid->GetSelectedBookmark(i));
        keys << ReadKeyFromDataSet().toInt();
    }
    data->GotoBookmark(position);
    return keys;
}

// Takes over deletion only when two or more rows are marked; a single row goes on through the
// usual operation with its code unchanged.
void TGridCbcRef::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    ILwDBGrid* grid = GetGrid();
    if (code != kOpDelete || !grid || grid->GetSelectedCount() <= 1)
        return;
    // Several marked rows: their deletion marks are turned over together.
    code = 0;
    const QList<int> keys = ChosenKeys();
    if (!AskYesNo(QStringLiteral("Удалить %1 запись(и,ей)?").arg(keys.size()), QStringLiteral("Удаление списком"),
                  true))
        return;
    TLwQuery query(GetDatabase() ? GetDatabase()->DatabaseName() : QString());
    // Marks are flipped row by row, not set: of three chosen rows with one already marked, that
    // one loses its mark and the other two get it.
    ToggleDelMarks(query, QString::fromLatin1(kCbcTable), GetKeyFieldName().trimmed(), keys);
    Reopen();
    DoChange();
}

// The keys are collected before the dialog opens, and no dialog appears when there are none. The
// date starts at today and is changed by the dialog in place.
void TGridCbcRef::SetEndDateOfChosen()
{
    const QList<int> keys = ChosenKeys();
    TDateTime date = Today();
    if (!keys.isEmpty() && InputDateDialog(QStringLiteral("Дата окончания действия КВК "), date, true)) {
        TLwQuery query(GetDatabase() ? GetDatabase()->DatabaseName() : QString());
        // The result is not tested because SetCbcEndDate shows the server's error itself; the list
        // is reopened either way.
        SetCbcEndDate(query, keys, date);
    }
    Reopen();
}

void TGridCbcRef::LoadFromFile()
{
    // The file and its code page in one dialog, the one every dBase file
    // is chosen in; the switch starts off (the OEM page of such files).
    TFormDbfExport dialog(this);
    dialog.setWindowTitle(kLoadCaption);
    dialog.SetLoadMode(true);
    dialog.SetWinFormat(false);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // A load that did not go through leaves the codes as they were, so the list is reopened only
    // after success.
    if (LoadCbcFile(dialog.FileName().trimmed(), dialog.WinFormat()))
        Reopen();
}

// Lets the user pick the subset that the "Пользовательский" filter field applies. Saving it does
// not switch that field on; the reopened list changes only if the field is already on and set to
// yes.
void TGridCbcRef::CreateUserFilter()
{
    QString codes = CbcUserSubset();
    TLstTempl templ;
    templ.KeyField = QStringLiteral("Id");
    templ.NameField = QStringLiteral("Name");
    // The dialog starts from the stored keys and returns the new choice in the same string;
    // cancelling keeps the stored subset. The query has no condition, so expired codes can be
    // picked too. COALESCE matters because joining a NULL UsrName would make the whole caption
    // NULL and hide the shifr.
    if (!SelectFromListDialog(true, templ, codes, nullptr,
                              {QStringLiteral("SELECT Id, Shifr||' '||COALESCE(UsrName,'') AS Name FROM CBCRef"),
                               QStringLiteral("ORDER BY Shifr")},
                              QStringLiteral("Коды бюджетной классификации")))
        return;
    SetCbcUserSubset(codes);
    Reopen();
}

// Puts the short name and both validity dates in one row under the standard editors. None is
// required, so a code may be saved without an end date, which the list treats as still in force.
TFormCbcRef::TFormCbcRef(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormCbcRef"));
    auto* row = new QWidget(Body());
    row->setObjectName(QStringLiteral("pCbc"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto add = [&](const char* name, const QString& caption, const QString& field) {
        auto* label = new QLabel(caption, row);
        auto* edit = new TRefFieldEdit(row);
        edit->setObjectName(QLatin1String(name));
        edit->FieldName = field;
        edit->Required = false;
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit, 1);
        return edit;
    };
    eUsrName_ = add("EUsrNAme", QStringLiteral("Краткое название"), QStringLiteral("UsrNAme"));
    eBegDate_ = add("EBegDAte", QStringLiteral("Действует с "), QStringLiteral("BegDAte"));
    eEndDate_ = add("EEndDate", QStringLiteral("по"), QStringLiteral("EndDate"));
    // The row is placed only if the body uses a box layout; the cast gives null for any other
    // kind.
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(row);
}

// Binding waits until here because the constructor has no record to bind to yet.
void TFormCbcRef::SetupControls()
{
    TFormRef::SetupControls();
    for (TRefFieldEdit* edit : {eUsrName_, eBegDate_, eEndDate_})
        edit->BindTableRec(GetRec());
}

// The base's checks come first and their refusal is final. The shifr is tested only in the modes
// of TModeSet::Edit; a refused one shows the reason and returns the focus to its editor so the
// user can correct it.
bool TFormCbcRef::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    const QString error = CbcShifrError(EShifr()->text());
    if (error.isEmpty())
        return true;
    ShowMessage(error);
    EShifr()->setFocus();
    return false;
}

TGridBudget::TGridBudget(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridBudget"));
}

// False also when the list has no book or one of another class. A true answer therefore guarantees
// that Book() is not null, which the two methods below rely on.
bool TGridBudget::HasDateClose() const
{
    const auto* book = dynamic_cast<const TBudgetRef*>(Book());
    return book && book->HasDateClose();
}

QString TGridBudget::GetSelectSql()
{
    QString sql = TGridSpr::GetSelectSql();
    if (HasDateClose())
        sql += u',' + Book()->AliasPrefix() + QStringLiteral("DateClose");
    return sql;
}

// Uses the same test as GetSelectSql, so the grid never names a DateClose column that was not
// selected.
void TGridBudget::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    if (HasDateClose())
        lines << QStringLiteral("Закрытие;") + Book()->AliasPrefix() + QStringLiteral("DateClose;10");
}

TFormBudget::TFormBudget(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormBudget"));
    pDateClose_ = new QWidget(Body());
    pDateClose_->setObjectName(QStringLiteral("PDateClose"));
    auto* layout = new QHBoxLayout(pDateClose_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Дата закрытия"), pDateClose_);
    eDateClose_ = new TRefFieldEdit(pDateClose_);
    eDateClose_->setObjectName(QStringLiteral("EDateClose"));
    eDateClose_->FieldName = QStringLiteral("DateClose");
    eDateClose_->Required = false;
    label->setBuddy(eDateClose_);
    layout->addWidget(label);
    layout->addWidget(eDateClose_, 1);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(pDateClose_);
}

// Asks the record itself whether it has DateClose. When it does not, or there is no record, the
// whole row is hidden with its caption and the editor is bound to nothing.
void TFormBudget::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    const bool has = rec && rec->FindField(QStringLiteral("DateClose"));
    pDateClose_->setVisible(has);
    eDateClose_->BindTableRec(has ? rec : nullptr);
}

// Each registration stores a maker under a class name; a window is created only when its maker is
// called, with the given owner as its Qt parent. The names are look-up keys, so renaming a class
// here must not change its string alone.
void RegisterCbcWindows()
{
    RegisterRefListClass(QStringLiteral("TGridBudget"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridBudget(owner); });
    RegisterRefCardClass(QStringLiteral("TFormBudget"),
                         [](QWidget* owner) -> TFormRef* { return new TFormBudget(owner); });
    RegisterRefListClass(QStringLiteral("TGridCbcRef"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridCbcRef(owner); });
    RegisterRefCardClass(QStringLiteral("TFormCbcRef"),
                         [](QWidget* owner) -> TFormRef* { return new TFormCbcRef(owner); });
}
