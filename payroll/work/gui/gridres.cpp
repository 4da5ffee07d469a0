/*
 * Lists payroll results for a month or a range of months and lets them be added, deleted and moved
 * to another employee. The period editors, the two check boxes and the filter fields hold the
 * state of the list: GetWhere turns it into conditions, PrepareQuery hands those to ResListSql,
 * and most changes to it end in Reopen. What may be done with a row is decided in CanEditRow,
 * which the actions, the utilities menu and ChangeEmployee share. Execute has to set the
 * operations and rights before the base class runs the window, so ForChoice must be set before it
 * is called.
 */
#include "payroll/work/gui/gridres.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/formres.h"
#include "payroll/work/gui/gridempres.h"
#include "payroll/work/gui/listfilterfields.h"
#include "payroll/work/resstore.h"
#include "payroll/work/zdnrules.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

// Zero means that no employee has been remembered yet. The value is one per process, so all result
// lists share it, and the returned reference lets AfterCard write it and BeforeOperation read it.
int& LastResultEmp()
{
    static int emp = 0;
    return emp;
}

TGridRes::TGridRes(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridRes"));
    GetFilter()->Title = QStringLiteral("Фильтр результатов");
    SetKeyFieldName(QStringLiteral("KeyRez"));
    TableName = QStringLiteral("ZpRez");
    // A result changed or deleted in its card is locked for the others.
    DocLocking = true;
    // Personnel numbers are text, so they are padded on the left with blanks to ten characters to
    // sort as numbers: "9" becomes nine blanks and a 9 and comes before "10", which plain text
    // order would put first.
    DefaultOrderBy = QStringLiteral("RIGHT('          '||RTRIM(TabNum),10),NuCode,CalcMY,RepMY");
    Grid()->SetMultiSelected(true);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pPeriod"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(QStringLiteral("Расчетный период"), panel);
    row->addWidget(label);
    eFrom_ = new TMonthYearEdit(panel);
    eFrom_->setObjectName(QStringLiteral("eFrom"));
    row->addWidget(eFrom_);
    row->addWidget(new QLabel(QStringLiteral("-"), panel));
    eTo_ = new TMonthYearEdit(panel);
    eTo_->setObjectName(QStringLiteral("eTo"));
    row->addWidget(eTo_);
    cbPrint_ = new QCheckBox(QStringLiteral("Только в р.л."), panel);
    cbPrint_->setObjectName(QStringLiteral("cbPrint"));
    cbPrint_->setChecked(true);
    row->addWidget(cbPrint_);
    cbSum_ = new QCheckBox(QStringLiteral("Суммировать"), panel);
    cbSum_->setObjectName(QStringLiteral("cbSum"));
    row->addWidget(cbSum_);
    row->addStretch(1);
    if (auto* box = qobject_cast<QBoxLayout*>(PanelGrid()->layout()))
        box->insertWidget(0, panel);

    QMenu* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->menuAction()->setObjectName(QStringLiteral("nUtil"));
    nChgEmp_ = utils->addAction(QStringLiteral("Изменить работника"));
    nChgEmp_->setObjectName(QStringLiteral("nChgEmp"));
    connect(nChgEmp_, &QAction::triggered, this, [this] { ChangeEmployee(); });

    fltCou_ = nullptr;
    // The results group, and the current subdivision chosen in it.
    fltRes_ = new TZpResFilter(*GetFilter());
    // With no current subdivision (0) the filter field is left untouched rather than set to zero.
    if (GetCurrentPodr() != 0)
        fltRes_->FltSbd()->SetValue(GetCurrentPodr());
    fltPac_ =
        AddListFilterField<TFltIntSimple>(this, "FltPac", QStringLiteral("Пачка из задания"), QStringLiteral("Pac_id"));
    // The pack is not an ordinary column condition here: PrepareQuery reads this field itself and
    // passes its number and inversion to ResListSql.
    fltPac_->ToSQL = false;
    auto* fromTask =
        AddListFilterField<TFltExist>(this, "FltZdCode", QStringLiteral("Из задания"), QStringLiteral("res.ZdCode"));
    fromTask->IsNull = true;
    AddListFilterField<TFltExist>(this, "FltVedCode", QStringLiteral("По ведомости"), QStringLiteral("Clc.VedCode"))
        ->IsNull = true;
    fltEmp_ = new TZpEmpFilter(*GetFilter());
    fltPlace_ = AddListFilterField<TFltIntSimple>(this, "FltPlace", QStringLiteral("Место расчета"),
                                                  QStringLiteral("res.Place"));
    // Only the head branch looks into the places of other branches.
    fltPlace_->UsrReadOnly = CurCou() != GetHeadCouCode();
    fltCou_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("Plc.Reg"));
    // The branch condition is built by MakeCouWhere in GetWhere, so the field must not add one of
    // its own. The field may be null, and GetWhere then passes that null on.
    if (fltCou_)
        fltCou_->ToSQL = false;
    AddListFilterField<TFltIntSimple>(this, "FltShzCode", QStringLiteral("Статья расходов"),
                                      QStringLiteral("res.ShzCode"));
    SetPlace(ZpCurrent().CurPlaceCode);

    // The period is set before the handlers below are attached, as the ticked state of cbPrint_
    // was, so building the window does not reopen a list that has not been opened yet.
    SetPeriod(ZpCurrent().CurCalcMY, ZpCurrent().CurCalcMY);
    eFrom_->OnChange = [this](QObject*) { FromChanged(); };
    eTo_->OnChange = [this](QObject*) { ToChanged(); };
    connect(cbPrint_, &QCheckBox::toggled, this, [this] { Reopen(); });
    connect(cbSum_, &QCheckBox::toggled, this, [this] { Reopen(); });
    // Whether a row may be changed depends on its place and branch, so both the standard actions
    // and the utilities item are worked out again on each move to another row.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] {
        UpdateActions(true);
        UpdateUtilities();
    });
}

// The item was added to the menu by hand, so its state is set here and not in ActionStateChanging.
// Only the current row is asked: with the cursor on a row that may not be changed the item is off,
// even if other marked rows could be moved.
void TGridRes::UpdateUtilities()
{
    nChgEmp_->setEnabled(ZpRights().Value(TZpRights::TaskChange) && CanEditRow());
}

// Sets the menu item once the rows are there, so that its state is right for a freshly opened or
// empty list without waiting for a move between rows.
void TGridRes::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    UpdateUtilities();
}

bool TGridRes::Summed() const
{
    return cbSum_->isChecked();
}

// A zero place leaves the filter as it was; it does not switch it off.
void TGridRes::SetPlace(int place)
{
    if (place == 0)
        return;
    fltPlace_->SetRowText(0, QString::number(place));
    fltPlace_->SetIsOn(true);
}

// Both dates are cut to their months before they are compared, so two days of one month give a
// single month. A reversed pair collapses to its start: May to March becomes May alone.
void TGridRes::SetPeriod(TDateTime from, TDateTime to)
{
    from_ = MonthOf(from);
    to_ = MonthOf(to);
    range_ = to_ > from_;
    if (!range_)
        to_ = from_;
    ApplyPeriodEditors();
}

// Writing to the editors can call their OnChange handlers. The flag makes FromChanged and
// ToChanged return at once, otherwise setting the first editor could alter the period and reopen
// the list before the second one is set.
void TGridRes::ApplyPeriodEditors()
{
    settingPeriod_ = true;
    eFrom_->SetDate(from_);
    eTo_->SetDate(to_);
    settingPeriod_ = false;
}

// In single month mode the end follows the start. In a range only the start moves, as long as it
// stays before the end: with January to March, choosing February gives February to March, while
// choosing May gives May alone. An empty date is ignored and the former period stays in force.
void TGridRes::FromChanged()
{
    if (settingPeriod_)
        return;
    const TDateTime from = MonthOf(eFrom_->GetDate());
    if (from.IsZero())
        return;
    from_ = from;
    // A range stays a range while it still runs forward.
    if (!(range_ && from_ < to_)) {
        to_ = from_;
        range_ = false;
    }
    ApplyPeriodEditors();
    Reopen();
}

// The end editor is what turns a single month into a range: with March shown, choosing May gives
// March to May. An end at or before the start pulls the start back with it, so choosing February
// gives February alone.
void TGridRes::ToChanged()
{
    if (settingPeriod_)
        return;
    const TDateTime to = MonthOf(eTo_->GetDate());
    if (to.IsZero())
        return;
    to_ = to;
    if (to_ <= from_) {
        from_ = to_;
        range_ = false;
    } else {
        range_ = true;
    }
    ApplyPeriodEditors();
    Reopen();
}

int TGridRes::Execute()
{
    TActionSet ops;
    ops.set(kOpView);
    if (ForChoice) {
        for (int op : {kOpSelect, kOpFilter, kOpSort})
            ops.set(op);
        SetOperations(ops);
        SetRights(ops);
        return TGridTools::Execute();
    }
    // Changing depends on one right, adding and deleting on another, so a user may have either
    // without the other. The state of a single row is narrowed further in ActionStateChanging.
    if (ZpRights().Value(TZpRights::TaskChange))
        ops.set(kOpChange);
    if (ZpRights().Value(TZpRights::ResultAdd)) {
        ops.set(kOpAdd);
        ops.set(kOpDelete);
    }
    ops.set(kOpFilter);
    ops.set(kOpSort);
    SetOperations(ops);
    SetRights(ops);
    return TGridTools::Execute();
}

void TGridRes::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Просмотр результатов. ") + GetPlaceCouCaption(ZpCurrent().CurPlaceCode));
}

// The period condition is present in both modes, so the joined text never starts with AND. The
// parts are joined without brackets: an ExtraWhere with OR at its top level must bring its own, or
// it would let rows past the other conditions.
QString TGridRes::GetWhere()
{
    QStringList parts;
    if (range_)
        parts << QStringLiteral("res.CalcMY BETWEEN ") + SqlDate(from_) + QStringLiteral(" AND ") + SqlDate(to_);
    else
        parts << QStringLiteral("res.CalcMY=") + SqlDate(from_);
    // Keeps the codes whose Prz has the bit 256 set: 257 & 256 gives 256 and passes, 255 & 256
    // gives 0 and does not. COALESCE makes a missing Prz count as 0, so such rows are left out.
    if (cbPrint_->isChecked())
        parts << QStringLiteral("(COALESCE(nu.Prz,0) & 256)<>0");
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts << own;
    if (!ExtraWhere.isEmpty())
        parts << ExtraWhere;
    const QString cou = MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg"));
    if (!cou.isEmpty())
        parts << cou;
    return parts.join(QStringLiteral(" AND "));
}

void TGridRes::PrepareQuery()
{
    // The base class goes first because the SQL text set at the end has to be the one that stays.
    TGridTools::PrepareQuery();
    TResListQuery query;
    query.Summed = Summed();
    query.Where = GetWhere();
    query.OrderBy = GetOrderBy();
    if (fltPac_->IsOn()) {
        query.Pack = fltPac_->GetRowText(0).toInt();
        query.PackInverted = fltPac_->GetRowInverted(0);
    }
    qSelect()->SetSql(ResListSql(query));
}

void TGridRes::GetColumnDefs(QStringList& lines)
{
    // The sum stands beside whose and what it is: behind the eleven columns
    // of attributes it was out of sight in a window of ordinary width. A
    // code's name and a full name are as wide as they are commonly written.
    lines = QStringList{
        QStringLiteral("Код Н/У;nucode;8"),   QStringLiteral("Наименование;name;25"),
        QStringLiteral("Таб.№;tabnum;8"),     QStringLiteral("Ф.И.О.;fio;30"),
        QStringLiteral("Результат;Rez;10"),   QStringLiteral("Подразделение;spodr;15"),
        QStringLiteral("Расчет;sClcID;15"),   QStringLiteral("Категория;sKat;15"),
        QStringLiteral("Группа;sGrp;15"),     QStringLiteral("Система оплат;sVidOpl;15"),
        QStringLiteral("Бюджет;sBud;15"),     QStringLiteral("Расч. период;CalcMY;20"),
        QStringLiteral("За период;RepMY;20"), QStringLiteral("-;pprc;10"),
        QStringLiteral("-;pdays;10"),         QStringLiteral("-;psum;10"),
        QStringLiteral("Вручную;ClcName;8"),
    };
    if (CurCou() == GetHeadCouCode())
        lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
    lines << QStringLiteral("Статья расходов;ShzName;15");
}

// The offered orders use the names of the list's columns. Place and RUZ are offered under the same
// head branch condition as in GetColumnDefs, so nobody sorts by a column he cannot see.
void TGridRes::GetOrderItems(QStringList& items)
{
    AddOrderItem(items, QStringLiteral("Код Н/У"), QStringLiteral("nucode"));
    AddOrderItem(items, QStringLiteral("Наименование"), QStringLiteral("name"));
    AddOrderItem(items, QStringLiteral("Таб.№"), QStringLiteral("RIGHT('          '||RTRIM(tabnum),10)"));
    AddOrderItem(items, QStringLiteral("Ф.И.О."), QStringLiteral("fio"));
    AddOrderItem(items, QStringLiteral("Подразделение"), QStringLiteral("spodr"));
    AddOrderItem(items, QStringLiteral("Расчет"), QStringLiteral("sClcID"));
    AddOrderItem(items, QStringLiteral("Расч. период"), QStringLiteral("CalcMY"));
    AddOrderItem(items, QStringLiteral("За период"), QStringLiteral("RepMY"));
    AddOrderItem(items, QStringLiteral("Результат"), QStringLiteral("Rez"));
    if (CurCou() == GetHeadCouCode()) {
        AddOrderItem(items, QStringLiteral("Место"), QStringLiteral("PlcName"));
        AddOrderItem(items, QStringLiteral("RUZ"), QStringLiteral("RegName"));
    }
    AddOrderItem(items, QStringLiteral("Статья расходов"), QStringLiteral("ShzName"));
}

void TGridRes::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    // Only the displayed text becomes a month and year; text asked for other purposes and empty
    // dates are left as they came.
    for (const char* name : {"CalcMY", "RepMY"})
        query->SetOnGetText(QString::fromLatin1(name), [](const TLwField& field, QString& text, bool displayText) {
            const TDateTime month = field.AsDateTime();
            if (displayText && !month.IsZero())
                text = MonthYearStr(month);
        });
    SetFieldsDisplayFormat(*query, {QStringLiteral("Rez")}, QStringLiteral("#0.00"));
    SetFieldsDisplayFormat(*query, {QStringLiteral("pPrc"), QStringLiteral("pDays"), QStringLiteral("pSum")},
                           QStringLiteral("#.###;; "));
}

// Reads the current row of the data set, so a caller interested in another row must make it
// current first, as ChangeEmployee does. A summed row stands for several results and is refused
// before its fields are read. A row without a branch (0) needs only the matching place.
bool TGridRes::CanEditRow() const
{
    if (!HasRows() || Summed())
        return false;
    TLwDataSet* rows = GetDataSet();
    if (rows->FieldValue(QStringLiteral("Place")).toInt() != ZpCurrent().CurPlaceCode)
        return false;
    const int reg = rows->FieldValue(QStringLiteral("Reg")).toInt();
    return reg == 0 || HasCouRight(reg);
}

void TGridRes::ActionStateChanging(QAction* action, bool& enabled)
{
    // The base class decides first and this method only narrows its answer: an action it has
    // disabled is not enabled again. Adding is left to the default case, so it does not depend on
    // a current row and works in an empty list.
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    switch (TagOperation(ActionTag(action))) {
    case kOpView:
        // A summed row is no result of its own.
        enabled = HasRows() && !Summed();
        break;
    case kOpChange:
    case kOpDelete:
        enabled = CanEditRow();
        break;
    default:
        break;
    }
}

// Set each time just before the dialog, since cbSum_ may have been switched since the last one.
bool TGridRes::AskFilter()
{
    // A summed list has no tasks to take the pack from.
    fltPac_->UsrReadOnly = Summed();
    return TGridTools::AskFilter();
}

std::unique_ptr<TTableRec> TGridRes::CreateDataRecord()
{
    auto rec = std::make_unique<TZpRezRec>(qSelect()->DatabaseName());
    return rec;
}

// Fills in a new record before its card opens. A copy also gets the current months, calculation
// and place and a zero ZdCode in place of those of its source, but keeps the employee of the
// source; only a plain add takes the remembered one. With the current place written in, the new
// row meets the place check of CanEditRow.
void TGridRes::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || (code != kOpAdd && code != kOpCopy))
        return;
    rec->FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(MonthOf(ZpCurrent().CurCalcMY));
    rec->FieldByName(QStringLiteral("RepMY"))->SetAsDateTime(MonthOf(ZpCurrent().CurCalcMY));
    rec->FieldByName(QStringLiteral("ClcID"))->SetAsInteger(GetCurrentClcID());
    rec->FieldByName(QStringLiteral("Calced"))->SetAsInteger(1);
    rec->FieldByName(QStringLiteral("Place"))->SetAsInteger(ZpCurrent().CurPlaceCode);
    rec->FieldByName(QStringLiteral("ZdCode"))->SetAsInteger(0);
    if (code == kOpAdd && LastResultEmp() != 0) {
        rec->FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(LastResultEmp());
        // The employee code alone is not enough: the attributes that go with it are taken into the
        // record too.
        TakeEmpAttributes(*rec, LastResultEmp());
    }
}

QDialog* TGridRes::CreateCardForm(int code)
{
    Q_UNUSED(code);
    // The form is created without a parent, so no Qt parent will delete it; that is up to whoever
    // receives it.
    return new TFormRes();
}

bool TGridRes::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

void TGridRes::AfterCard(bool result, int code)
{
    // Only an accepted add or copy changes the remembered employee; a cancelled card or an edit of
    // an existing result leaves it. The record is read before the base class finishes the
    // operation.
    if (result && (code == kOpAdd || code == kOpCopy) && DataRec())
        LastResultEmp() = DataRec()->FieldByName(QStringLiteral("EmpCode"))->GetAsInteger();
    TGridTools::AfterCard(result, code);
}

// Works in stages: ask for the employee, collect the rows, lock the employees concerned, move,
// reopen. Each failure before the move ends it with false and leaves the marks in place, so the
// user can try again with the same selection.
bool TGridRes::ChangeEmployee()
{
    if (!HasRows() || Summed())
        return false;
    TLwDataSet* rows = GetDataSet();
    if (rows->FieldValue(QStringLiteral("KeyRez")).toInt() <= 0) {
        ShowMessage(QStringLiteral("Не могу прочитать запись"));
        return false;
    }
    const int current = rows->CurrentRow();
    TFormChgRes dialog(this);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    const int newEmp = dialog.EmpKey();
    // The marked rows, the current one with them; rows the user may not
    // change stay.
    QList<int> keys;
    QList<int> owners;
    // With rows 2 and 5 marked and row 3 current, rows 2, 3 and 5 are looked at. Each is made
    // current because CanEditRow and FieldValue work on the current row.
    for (int row = 0; row < rows->RowCount(); ++row) {
        if (row != current && !Grid()->IsRowMarked(row))
            continue;
        rows->SetCurrentRow(row);
        if (!CanEditRow())
            continue;
        keys.append(rows->FieldValue(QStringLiteral("KeyRez")).toInt());
        const int owner = rows->FieldValue(QStringLiteral("EmpCode")).toInt();
        // Each present owner is noted once, so ten results of one employee ask for one lock on
        // him.
        if (!owners.contains(owner))
            owners.append(owner);
    }
    // The loop has moved the cursor, so it is put back before the key is read; that key brings the
    // user back to his row after the list is reopened.
    rows->SetCurrentRow(current);
    const QVariant key = rows->FieldValue(QStringLiteral("KeyRez"));
    if (keys.isEmpty())
        return false;
    // An employee another user has open keeps his results as they are.
    owners.append(newEmp);
    TLwQuery lockQuery(qSelect()->DatabaseName());
    // All owners and the new employee are tried before anything is moved, so a single one locked
    // by another user stops the whole operation, not just his rows.
    for (int owner : owners) {
        QString user, workstation;
        TDateTime date;
        TZpEmpRec emp(qSelect()->DatabaseName());
        CurrentLockIdentity(&emp, user, workstation);
        if (LockDoc(&lockQuery, QStringLiteral("ZpEmp"), QString::number(owner), QString(), false, user, workstation,
                    date)
            == ldLockedByOther) {
            ShowMessage(LockedByText(QString(), date, user, workstation));
            return false;
        }
    }
    TMoveResults moved;
    try {
        moved = MoveResults(keys, newEmp);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // A refusal is an ordinary answer of MoveResults with a text for the user, apart from the
    // exceptions handled above.
    if (!moved.Refusal.isEmpty()) {
        ShowMessage(moved.Refusal);
        return false;
    }
    Grid()->ClearMarks();
    DoChange();
    SetKeyValue(key);
    Reopen();
    // The list is reopened even if no result was moved, but the caller then gets false.
    return moved.Moved > 0;
}

TGridRes* ShowResultList(QWidget* mainForm)
{
    auto* list = new TGridRes(mainForm);
    list->IsChild = true;
    // The window deletes itself when closed, so the returned pointer must not be used after that.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
    return list;
}

void RegisterResultCommands()
{
    // The returned list can be dropped here because the window frees itself on closing.
    RegisterPayrollCommand(QStringLiteral("nAllRez"), [](QWidget* main) { ShowResultList(main); });
    TEmpForm::RegisterPage(TEmpForm::PageRes, EmpResPageClass());
}
