/*
 * Shows payroll tasks in a grid and lets the user add, edit, delete, fill and re-date them.
 * Opening the list joins the conditions from GetWhere into the SQL set by PrepareQuery, and
 * DoAfterOpen then refills the calculation choice. After EnableInGridEdit the rows are copied into
 * a memory table, and the edit methods take a set rows_ as the sign that cells may be edited in
 * place. Buttons, cell edits and deletion are judged from the same pair, a TZdnRowState of the row
 * and a TZdnEditContext of the list. The derived lists vary the conditions, columns and presets of
 * a new task, and successful changes end in reading the list again.
 */
#include "payroll/work/gui/gridzdn.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/sqlexec/resultcopy.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/gui/zpplacewindows.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/formchgzdndate.h"
#include "payroll/work/gui/formfillzdn.h"
#include "payroll/work/gui/formsel.h"
#include "payroll/work/gui/formzdn.h"
#include "payroll/work/gui/formzdnsend.h"
#include "payroll/work/gui/gridinpemp.h"
#include "payroll/work/sessiontasks.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

namespace {

// Reads from the dataset's current row, so the caller must position it first. A null or
// non-numeric value comes back as 0.
int IntValue(const TLwDataSet* rows, const QString& name)
{
    return rows->FieldValue(name).toInt();
}

} // namespace

TGridZdnCustom::TGridZdnCustom(QWidget* parent) : TGridTools(parent)
{
    SetKeyFieldName(QStringLiteral("KeyZdn"));
    TableName = QStringLiteral("ZpZdn");
    // A task changed in a card is locked for the others until it is saved.
    DocLocking = true;
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpFilter, kOpSort, kOpRefresh})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    DefaultOrderBy = QStringLiteral("CalcName,NuCode,ZdName");
    // Taken over raw here; SetPeriodDate at the end of the constructor reduces it to a month and
    // fills the label, which does not exist yet at this point.
    periodDate_ = ZpCurrent().CurCalcMY;

    auto* panel = new QWidget(this);
    pClc_ = panel;
    panel->setObjectName(QStringLiteral("pClc"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    lPeriod_ = new QLabel(panel);
    lPeriod_->setObjectName(QStringLiteral("frPeriod"));
    row->addWidget(lPeriod_);
    eVirtual_ = new QCheckBox(QStringLiteral("Без виртуальных"), panel);
    eVirtual_->setObjectName(QStringLiteral("eVirtual"));
    // Checked before the toggled signal is connected, so building the panel does not start a
    // Reopen.
    eVirtual_->setChecked(true);
    row->addWidget(eVirtual_);
    eClc_ = new QComboBox(panel);
    eClc_->setObjectName(QStringLiteral("eClc"));
    eClc_->setMaxVisibleItems(20);
    row->addWidget(eClc_, 1);
    if (auto* box = qobject_cast<QBoxLayout*>(PanelGrid()->layout()))
        box->insertWidget(0, panel);
    // The buttons follow the current row.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
    connect(eVirtual_, &QCheckBox::toggled, this, [this] { Reopen(); });
    connect(eClc_, &QComboBox::currentIndexChanged, this, &TGridZdnCustom::CalcChoiceChanged);

    nDelSel_ = new QAction(QStringLiteral("Удалить отмеченные"), this);
    nDelSel_->setObjectName(QStringLiteral("nDelSel"));
    // One QAction is shared by the selection submenu and the popup menu, so enabling or disabling
    // it in ActionStateChanging covers both places.
    if (QAction* select = MenuItem(QStringLiteral("nSelect")); select && select->menu())
        select->menu()->addAction(nDelSel_);
    PopupMenu()->addAction(nDelSel_);
    connect(nDelSel_, &QAction::triggered, this, [this] {
        BeforeAction();
        // DeleteMarked clears the marks itself but does not reread the list, so the Reopen belongs
        // here and is skipped when nothing was deleted.
        if (DeleteMarked(qSelect()))
            Reopen();
    });
    nFillZdn_ = new QAction(QStringLiteral("Заполнение отмеченных"), this);
    nFillZdn_->setObjectName(QStringLiteral("nFillZdn"));
    if (QAction* select = MenuItem(QStringLiteral("nSelect")); select && select->menu())
        select->menu()->addAction(nFillZdn_);
    PopupMenu()->addAction(nFillZdn_);
    connect(nFillZdn_, &QAction::triggered, this, [this] {
        BeforeAction();
        TFillCaller caller;
        caller.Place = ZpCurrent().CurPlaceCode;
        caller.CalcMY = MonthOf(ZpCurrent().CurCalcMY);
        caller.UsrCode = CurDatabase()->UserCode();
        // The caller's place, month and user are gathered at the moment of the click, so a change
        // of the current place or month since the list was built is taken into account.
        if (FillMarkedTasks(this, caller)) {
            DoChange();
            Reopen();
        }
    });
    btnChDate_ = new QAction(QStringLiteral("Даты"), this);
    btnChDate_->setObjectName(QStringLiteral("BtnChDAte"));
    DMBmp().SetItemImage(btnChDate_, 35);
    ButtonBar()->addAction(btnChDate_);
    connect(btnChDate_, &QAction::triggered, this, [this] {
        if (ChangeDates())
            Reopen();
    });
    SetPeriodDate(periodDate_);
}

// rows_ is a member and is destroyed after this body but before the TGridTools base. Pointing the
// grid back at qSelect() keeps the base destructor from meeting a dataset that is already gone.
TGridZdnCustom::~TGridZdnCustom()
{
    // The grid lets go of the rows before they go.
    if (rows_)
        SetDataSet(qSelect());
}

// Switches the list to in-place editing. From here on a non-null rows_ makes SetDataSetActive copy
// the query's rows, and lets CanEditCell, ToggleManualSum and the Space key work; a list that does
// not call this shows the query directly.
void TGridZdnCustom::EnableInGridEdit()
{
    rows_ = std::make_unique<TMTable>();
    SetDataSet(rows_.get());
    Grid()->SetAllowEdit(true);
    // The hook can withdraw the grid's permission to edit but cannot grant one the grid has
    // refused.
    Grid()->OnCanEditShow = [this](bool& enabled) { enabled = enabled && CanEditCell(); };
    // A cell the user changed is written at once.
    connect(Grid()->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                // Handles a change of exactly one cell, passing its field name to SaveRow. saving_
                // holds the handler back while ToggleManualSum writes several cells that must go
                // out as one save.
                if (!saving_ && first == last && first.isValid())
                    SaveRow(first.row(), {GetDataSet()->FieldName(Grid()->GridModel()->Column(first.column())->field)});
            });
}

// With a memory table, opening means running the query, copying its rows and closing it again, so
// the list holds no open query while the user edits. Without one the base handles the query
// itself.
void TGridZdnCustom::SetDataSetActive(bool active)
{
    if (!rows_) {
        TGridTools::SetDataSetActive(active);
        return;
    }
    if (!active) {
        rows_->Close();
        return;
    }
    // An open table is left as it is, so fresh rows are read only after it has been closed.
    if (rows_->Active())
        return;
    RunQuery(qSelect(), true);
    CopyRowsToMTable(*qSelect(), *rows_);
    rows_->SetReadOnly(false);
    CloseQuery(qSelect());
    UpdateActions(true);
}

// Decides in two steps: first whether the row may be changed at all, by the same CanEditRow test
// the buttons use, then whether this column is open for the row's kind of task. Columns other than
// the three parameters and the manual sum are refused.
bool TGridZdnCustom::CanEditCell() const
{
    if (!rows_ || ReadOnly || !HasRows() || !CanEditRow(CurrentRowState(), EditContext()))
        return false;
    const int field = Grid()->SelectedField();
    if (field < 0)
        return false;
    const QString name = GetDataSet()->FieldName(field).toLower();
    const int nuType = GetDataSet()->FieldValue(QStringLiteral("NuType")).toInt();
    const int zdFmt = GetDataSet()->FieldValue(QStringLiteral("ZdFmt")).toInt();
    // The manual sum can be typed only while the row carries the manual mark; ToggleManualSum sets
    // that mark.
    if (name == QStringLiteral("csum"))
        return GetDataSet()->FieldValue(QStringLiteral("Calced")).toInt() == 1;
    // Turns the column into a parameter index from 0 to 2, with -1 for a column that is not a
    // parameter. The names are in lower case because the field name was lowered above.
    const int param = name == QStringLiteral("pprc")    ? 0
                      : name == QStringLiteral("pdays") ? 1
                      : name == QStringLiteral("psum")  ? 2
                                                        : -1;
    if (param < 0)
        return false;
    // A transfer takes its percentage and its fixed sum here.
    if (nuType == 3)
        return param != 1;
    // A zero from ZdFmtIndex keeps the cell closed. For a row with NuType 3 this point is not
    // reached: there pDays (1) is refused, while pPrc (0) and pSum (2) are open.
    return ZdFmtIndex(zdFmt, param) != 0;
}

// Flips the mark in memory first and then saves the row once. With Calced at 1 the row gets Calced
// 0, a blank mark and cSum 0, and both fields are saved; with Calced at 0 or null it gets 1 and
// "*", and Calced alone is saved.
bool TGridZdnCustom::ToggleManualSum()
{
    if (!rows_ || ReadOnly || !HasRows() || !CanEditRow(CurrentRowState(), EditContext()))
        return false;
    const int row = rows_->CurrentRow();
    const int calced = rows_->FieldIndex(QStringLiteral("Calced"));
    const int mark = rows_->FieldIndex(QStringLiteral("ClcName"));
    const bool on = rows_->RowValue(row, calced).toInt() != 1;
    // Each SetRowValue may report a changed cell, and without this flag the handler from
    // EnableInGridEdit would save the row halfway through the switch.
    saving_ = true;
    rows_->SetRowValue(row, calced, on ? 1 : 0);
    rows_->SetRowValue(row, mark, on ? QStringLiteral("*") : QStringLiteral(" "));
    // Without the mark the hand-given sum goes.
    if (!on)
        rows_->SetRowValue(row, rows_->FieldIndex(QStringLiteral("cSum")), 0.0);
    saving_ = false;
    return SaveRow(row, on ? QStringList{QStringLiteral("Calced")}
                           : QStringList{QStringLiteral("Calced"), QStringLiteral("cSum")});
}

// Takes over the plain Space key on the ClcName column. The key is swallowed even when
// ToggleManualSum refuses, so it never falls through to the grid there; Space with a modifier or
// in another column goes to the base.
bool TGridZdnCustom::eventFilter(QObject* watched, QEvent* event)
{
    if (rows_ && watched == Grid() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int field = Grid()->SelectedField();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && field >= 0
            && GetDataSet()->FieldName(field).compare(QStringLiteral("ClcName"), Qt::CaseInsensitive) == 0) {
            ToggleManualSum();
            return true;
        }
    }
    return TGridTools::eventFilter(watched, event);
}

// Writes the named fields of one row to its task. The row must pass the edit rules, the task must
// still be readable by key, and a document lock must be held; only then does UpdateTaskFields run
// with the row version the list read. Whatever the outcome, a reread of the list is queued.
bool TGridZdnCustom::SaveRow(int row, const QStringList& fields)
{
    const TZdnRowState state = RowStateAt(row);
    TLwDataSet* rows = GetDataSet();
    const auto value = [rows, row](const char* name) {
        return rows->RowValue(row, rows->FieldIndex(QString::fromLatin1(name)));
    };
    bool saved = false;
    TZpZdnRec task(qSelect()->DatabaseName());
    // The checks run from cheap to dear: the task is read from the database only after the row's
    // own state has allowed a change. An operation that EffectiveTaskOperation turns into
    // something other than a change is refused here.
    if (EffectiveTaskOperation(kOpChange, state) == kOpChange && CanEditRow(state, EditContext())
        && task.ReadByKey(state.KeyZdn)) {
        // Set before locking, because LockDocument is given no key of its own.
        SetKeyValue(state.KeyZdn);
        // Another user's card on the task keeps it; the lock of an edit in
        // progress here is ours already.
        const bool ours = IsDocLockedHere(GetTableName(), QString::number(state.KeyZdn));
        // A lock already held here is reused and left in place afterwards; only a lock taken in
        // this call is released, so an edit still in progress keeps its protection.
        if (ours || LockDocument()) {
            QString version = value(kTaskRowVersion).toString();
            saved = UpdateTaskFields(task, version, TaskRowValues(*rows, row, fields), value("NuType").toInt() == 3)
                    == TRowWriteResult::Written;
            if (!ours)
                UnlockDocument();
        }
    }
    if (saved)
        DoChange();
    // The list shows what the table now holds, the refused edit undone.
    QMetaObject::invokeMethod(
        this, [this] { Reopen(); }, Qt::QueuedConnection);
    // The queued Reopen runs later from the event loop, so the rows are not replaced while the
    // model is still reporting the changed cell that led here.
    return saved;
}

// Stores the month in the form MonthOf gives, which GetWhere and EditContext rely on since they
// compare it by equality. It does not reread the list. Any day of March 2024 gives the label "За
// месяц: 03.2024", and a zero date gives an empty one.
void TGridZdnCustom::SetPeriodDate(TDateTime month)
{
    periodDate_ = MonthOf(month);
    lPeriod_->setText(periodDate_.IsZero()
                          ? QString()
                          : QStringLiteral("За месяц: ") + periodDate_.ToQDate().toString(QStringLiteral("MM.yyyy")));
}

// Call it before the list is opened: PrepareQuery and CreateDataRecord choose the table and record
// type from what is set here. The pointer to kept is stored, so kept must outlive its use by the
// list.
void TGridZdnCustom::UseSessionTasks(TSessionTasks& kept)
{
    sessionTasks_ = true;
    kept_ = &kept;
    DocLocking = false;
    TableName = QStringLiteral("TmpZdnTable");
}

// The record type has to match the table the rows come from, or a card would read and write tasks
// in the other table.
std::unique_ptr<TTableRec> TGridZdnCustom::CreateDataRecord()
{
    if (sessionTasks_)
        return std::make_unique<TTmpZdnRec>(qSelect()->DatabaseName());
    return std::make_unique<TZpZdnRec>(qSelect()->DatabaseName());
}

// Collects the conditions and joins them with AND, leaving out empty ones so that no stray AND
// appears. The order is the base's filter, the derived list's OwnWhere, the month, the virtual
// tasks and the calculation.
QString TGridZdnCustom::GetWhere()
{
    QStringList parts;
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts.append(own);
    const QString list = OwnWhere();
    if (!list.isEmpty())
        parts.append(list);
    parts.append(QStringLiteral("Zdn.CalcMY=") + SqlDate(periodDate_));
    // COALESCE lets a task with null flags count as not virtual; a bare null would make the
    // comparison unknown and drop the row.
    if (eVirtual_->isChecked())
        parts.append(QStringLiteral("(COALESCE(Zdn.ZdPrz,0) & %1)=0").arg(ZdnFlag::Virtual));
    // A filter of -1 adds nothing, 0 gives "COALESCE(Zdn.ClcID,0)=0" and so also finds tasks with
    // a null calculation, and 7 finds the tasks of calculation 7 alone.
    if (clcFilter_ >= 0)
        parts.append(QStringLiteral("COALESCE(Zdn.ClcID,0)=") + SqlInt(clcFilter_));
    return parts.join(QStringLiteral(" AND "));
}

void TGridZdnCustom::PrepareQuery()
{
    // The session's table must hold its rows before the SELECT reads it, so Ensure comes before
    // the query is prepared.
    if (kept_) {
        TLwQuery own(qSelect()->DatabaseName());
        kept_->Ensure(own);
    }
    TGridTools::PrepareQuery();
    // Set after the base call so that this SQL is the one that stays. GetWhere is virtual, so a
    // derived list's replacement takes effect here.
    qSelect()->SetSql(sessionTasks_ ? ZdnRowsSql(GetWhere(), GetOrderBy(), TableName)
                                    : ZdnRowsSql(GetWhere(), GetOrderBy()));
}

// Gives the same look to both kinds of dataset: a memory table gets display functions, a query
// gets formats and a text handler. Which branch runs depends on whether EnableInGridEdit was
// called.
void TGridZdnCustom::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // A task uses one or two of its parameters: the unused zeros stay blank.
    static const QString kParamFormat = QStringLiteral("###0.##;; ");
    const QStringList params{QStringLiteral("pPrc"), QStringLiteral("pDays"), QStringLiteral("pSum"),
                             QStringLiteral("cSum")};
    const auto month = [](const QVariant& value) {
        return VarIsEmptyOrNull(value) ? QString() : FormatCalcMonth(VarToDateTime(value).ToQDate());
    };
    if (auto* table = dynamic_cast<TMTable*>(dataSet)) {
        // The display function outlives this call; it may use kParamFormat without capturing it
        // because that string is static.
        for (const QString& name : params)
            table->SetDisplayText(name, [](const QVariant& value) {
                return VarIsEmptyOrNull(value) ? QString() : FormatDisplayNumber(kParamFormat, value.toDouble());
            });
        table->SetDisplayText(QStringLiteral("RepMY"), month);
    } else if (auto* query = dynamic_cast<TLwQuery*>(dataSet)) {
        SetFieldsDisplayFormat(*query, params, kParamFormat);
        // The month format is applied to the displayed text only; other requests for the field's
        // text still get its plain value.
        if (query->FieldIndex(QStringLiteral("RepMY")) >= 0)
            query->SetOnGetText(QStringLiteral("RepMY"),
                                [month](const TLwField& field, QString& text, bool displayText) {
                                    text = displayText ? month(field.Value()) : field.AsString();
                                });
    }
}

void TGridZdnCustom::DoAfterOpen()
{
    if (kept_) {
        // Every change of the list is followed by reading it again: what it
        // shows now is what the order gathered.
        TLwQuery own(qSelect()->DatabaseName());
        kept_->Take(own);
    }
    TGridTools::DoAfterOpen();
    FillCalcChoice();
    // The parameter columns take the titles of the current row's code.
    UpdateMenus();
}

// Rebuilds the choice at each opening and puts the former selection back. Closed calculations stay
// selectable and only get "*  " in front of the name.
void TGridZdnCustom::FillCalcChoice()
{
    // Clearing and filling the box emits currentIndexChanged. Without the flag CalcChoiceChanged
    // would call Reopen, which leads back to DoAfterOpen and to this method.
    fillingChoice_ = true;
    eClc_->clear();
    eClc_->addItem(QStringLiteral("[Все расчеты]"), -1);
    eClc_->addItem(QStringLiteral("(Вычисляется всегда)"), 0);
    TLwQuery query(qSelect()->DatabaseName());
    query.SetSql({QStringLiteral("SELECT ID, Name FROM ZpCalcs WHERE COALESCE(Del,0)=0 ORDER BY Name")});
    const QList<int> closed = ClosedChoiceCalcs();
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next()) {
            const int id = query.FieldByName(QStringLiteral("ID")).AsInteger();
            eClc_->addItem((closed.contains(id) ? QStringLiteral("*  ") : QString())
                               + query.FieldByName(QStringLiteral("Name")).AsString(),
                           id);
        }
    // Looks the selection up by its stored id, not its position, since the calculations may have
    // changed. With the ids -1, 0, 7, 9 and a filter of 9 the index is 3; an id no longer present
    // gives -1, and the choice falls back to all calculations.
    const int index = eClc_->findData(clcFilter_);
    eClc_->setCurrentIndex(index < 0 ? 0 : index);
    if (index < 0)
        clcFilter_ = -1;
    fillingChoice_ = false;
}

// Ignores signals raised while the box is being filled and an index of -1, which means no
// selection. Picking the value already in force does not reread the list.
void TGridZdnCustom::CalcChoiceChanged(int index)
{
    if (fillingChoice_ || index < 0)
        return;
    const int chosen = eClc_->itemData(index).toInt();
    if (chosen == clcFilter_)
        return;
    clcFilter_ = chosen;
    Reopen();
}

// The fields are read through the current row, so the method moves there for the reading and then
// returns to where it was. The result is a plain copy that stays usable after the cursor moves,
// which DeleteMarked and SaveRow depend on.
TZdnRowState TGridZdnCustom::RowStateAt(int row) const
{
    TLwDataSet* rows = GetDataSet();
    const int current = rows->CurrentRow();
    if (row != current)
        rows->SetCurrentRow(row);
    TZdnRowState state;
    state.KeyZdn = IntValue(rows, QStringLiteral("KeyZdn"));
    state.VedCode = IntValue(rows, QStringLiteral("VedCode"));
    state.ParentCalc = IntValue(rows, QStringLiteral("ParentCalc"));
    state.ZdPrz = IntValue(rows, QStringLiteral("ZdPrz"));
    state.Place = IntValue(rows, QStringLiteral("Place"));
    state.Reg = IntValue(rows, QStringLiteral("Reg"));
    if (row != current)
        rows->SetCurrentRow(current);
    return state;
}

TZdnRowState TGridZdnCustom::CurrentRowState() const
{
    return HasRows() ? RowStateAt(GetDataSet()->CurrentRow()) : TZdnRowState();
}

// The dashes are set first, so an empty list still yields three valid titles for GetColumnDefs.
void TGridZdnCustom::RowParamTitles(QString titles[3]) const
{
    titles[0] = titles[1] = titles[2] = QStringLiteral("-");
    if (HasRows())
        TaskParamTitles(GetDataSet()->FieldValue(QStringLiteral("NuType")).toInt(),
                        GetDataSet()->FieldValue(QStringLiteral("ZdFmt")).toInt(), false, titles);
}

// Built anew at each call, so a change of the current month or place is noticed at once. A zero
// period never counts as the current one, and a row with Reg 0 needs no branch right.
TZdnEditContext TGridZdnCustom::EditContext() const
{
    TZdnEditContext context;
    context.CurrentPeriod = !periodDate_.IsZero() && periodDate_ == MonthOf(ZpCurrent().CurCalcMY);
    context.ChecksPlace = ChecksPlace();
    context.CurPlace = ZpCurrent().CurPlaceCode;
    context.CouRight = [](int reg) { return reg == 0 || HasCouRight(reg); };
    return context;
}

// Can only narrow what the base allows: an action the base has disabled returns at once. The
// list's own three actions are recognised by pointer, while the standard ones are recognised by
// the operation in their tag.
void TGridZdnCustom::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    const int tag = ActionTag(action);
    const int op = TagOperation(tag);
    if (action == nDelSel_ || action == nFillZdn_ || action == btnChDate_) {
        enabled = !ReadOnly && HasRows() && CanEditRow(CurrentRowState(), EditContext());
        return;
    }
    // Viewing, filtering, sorting and refreshing change no task, so they keep the base's answer.
    if (op != kOpAdd && op != kOpChange && op != kOpCopy && op != kOpDelete)
        return;
    // A page of a card that only shows its record changes nothing either.
    if (ReadOnly) {
        enabled = false;
        return;
    }
    // The last argument is true for all calculations (-1) and for the tasks of every calculation
    // (0), and false once one particular calculation is chosen.
    const TZdnButtonStates states = ZdnButtonStates(HasRows(), CurrentRowState(), EditContext(), clcFilter_ <= 0);
    switch (op) {
    case kOpAdd:
        enabled = states.Add;
        break;
    case kOpChange:
        enabled = states.Change;
        break;
    case kOpCopy:
        enabled = states.Copy;
        break;
    default:
        enabled = states.Delete;
    }
}

// Both parameters are references, so an operation replaced by EffectiveTaskOperation also reaches
// the base and the caller. Adding is left alone because it does not depend on the current row.
void TGridZdnCustom::BeforeOperation(int& code, QVariant& key)
{
    if (kept_) {
        TLwQuery own(qSelect()->DatabaseName());
        kept_->Ensure(own);
    }
    if (code != kOpAdd)
        code = EffectiveTaskOperation(code, CurrentRowState());
    TGridTools::BeforeOperation(code, key);
    // The presets follow the base step, and they need a data record to write to.
    if (code == kOpAdd && DataRec())
        PresetNewTask(*DataRec());
}

// RepMY takes the month the list shows and CalcMY the current calculation month, so the two differ
// when another month is on screen. A filter of -1 is not a calculation and is stored as 0.
void TGridZdnCustom::PresetNewTask(TTableRec& task)
{
    task.FieldByName(QStringLiteral("Place"))->SetAsInteger(ZpCurrent().CurPlaceCode);
    task.FieldByName(QStringLiteral("RepMY"))->SetAsDateTime(periodDate_);
    task.FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(MonthOf(ZpCurrent().CurCalcMY));
    task.FieldByName(QStringLiteral("ClcID"))->SetAsInteger(clcFilter_ < 0 ? 0 : clcFilter_);
    task.FieldByName(QStringLiteral("OrdCode"))->SetAsInteger(NewOrdCode);
    task.FieldByName(QStringLiteral("ZdPrz"))->SetAsInteger(0);
    task.FieldByName(QStringLiteral("Calced"))->SetAsInteger(0);
    if (auto* database = dynamic_cast<TLwDatabase*>(task.GetDatabase()))
        task.FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(database->UserCode());
}

// Adding first asks through TFormSel, and cancelling there returns null, which RunCard treats as
// not accepted. Otherwise the kind comes from the row: NuType 3 gives kind 2 and TFormZdnSend,
// while NuType 1 gives 0 and TFormZdn, as does an empty list.
QDialog* TGridZdnCustom::CreateCardForm(int code)
{
    if (code == kOpAdd) {
        TFormSel sel;
        sel.NewEmployee = NewEmployee;
        sel.OwnerForm = this;
        sel.SetMode(kOpAdd);
        // The selection form works on the list's own data record, the same one PresetNewTask has
        // filled.
        sel.SetRec(DataRec());
        sel.PrepareRec();
        if (RunModal(sel) != QDialog::Accepted)
            return nullptr;
        cardKind_ = sel.ResultKind();
    } else {
        cardKind_ = HasRows() ? GetDataSet()->FieldValue(QStringLiteral("NuType")).toInt() - 1 : 0;
    }
    TFormZdnBase* card = cardKind_ == 2 ? static_cast<TFormZdnBase*>(new TFormZdnSend()) : new TFormZdn();
    card->NewEmployee = NewEmployee;
    return card;
}

bool TGridZdnCustom::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

// Gathers the states of the marked rows before anything is deleted, so the deletion does not
// depend on the grid's cursor. The current row is passed along separately, and the marks stay when
// nothing was deleted.
bool TGridZdnCustom::DeleteMarked(TLwQuery* query)
{
    if (!HasRows())
        return false;
    QList<TZdnRowState> marked;
    const int count = GetDataSet()->RowCount();
    for (int row = 0; row < count; ++row)
        if (Grid()->IsRowMarked(row))
            marked.append(RowStateAt(row));
    TLwQuery own(query->DatabaseName());
    if (kept_)
        kept_->Ensure(own);
    const bool deleted = DeleteMarkedTasks(&own, marked, CurrentRowState(), EditContext());
    if (deleted)
        Grid()->ClearMarks();
    return deleted;
}

// Works only on a row with the manual mark (Calced 1) and a positive key; otherwise it returns
// false without showing the dialog. It does not reread the list itself: the button's handler does
// so on true.
bool TGridZdnCustom::ChangeDates()
{
    if (!HasRows() || GetDataSet()->FieldValue(QStringLiteral("Calced")).toInt() != 1)
        return false;
    const TZdnRowState row = CurrentRowState();
    if (row.KeyZdn <= 0)
        return false;
    TLwDataSet* rows = GetDataSet();
    TFormChgZdnDate dialog(row.KeyZdn, EditContext());
    dialog.Label1()->setText(rows->DisplayText(QStringLiteral("TabNum")).trimmed() + QStringLiteral("  ")
                             + rows->DisplayText(QStringLiteral("Fio")));
    dialog.Label2()->setText(rows->DisplayText(QStringLiteral("NuCode")) + QStringLiteral("  ")
                             + rows->DisplayText(QStringLiteral("ZdName")));
    const auto date = [rows](const QString& name) { return VarToDateTime(rows->FieldValue(name)); };
    dialog.SetDates(date(QStringLiteral("BegDate")), date(QStringLiteral("EndDate")));
    SetKeyValue(row.KeyZdn);
    return RunModal(dialog) == QDialog::Accepted;
}

TGridZdn::TGridZdn(QWidget* parent) : TGridZdnCustom(parent)
{
    setObjectName(QStringLiteral("GridZdn"));
    GetFilter()->Title = QStringLiteral("Фильтр списка заданий");
    // The month's tasks of a place are many: the clerk narrows them first.
    Filtered = true;
    Grid()->SetMultiSelected(true);
    // Called in this constructor, so TGridZdnByOrd inherits in-place editing as well, while
    // TGridEmpZdn stays on the plain query.
    EnableInGridEdit();
    fltZdn_ = new TZpZdnFilter(*GetFilter());
    fltEmp_ = new TZpEmpFilter(*GetFilter());
    // Only the head branch looks into the tasks of other places.
    if (CurCou() == GetHeadCouCode()) {
        fltPlace_ =
            AddPlaceFilter(*GetFilter(), nullptr, QStringLiteral("FltPlace"), false, QStringLiteral("Zdn.Place"));
        if (ZpCurrent().CurPlaceCode != 0)
            fltPlace_->SetValue(ZpCurrent().CurPlaceCode);
    }
    // ToSQL is switched off for this filter because OwnWhere turns its value into a condition
    // through MakeCouWhere; otherwise the filter would contribute a condition of its own too.
    fltCou_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("Plc.Reg"));
    if (fltCou_)
        fltCou_->ToSQL = false;
}

// Outside the head branch the list is bound to the current place. In the head branch this
// condition is left out, and the place filter is offered instead.
QString TGridZdn::OwnWhere()
{
    QStringList parts;
    const QString cou = MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg"));
    if (!cou.isEmpty())
        parts.append(cou);
    if (CurCou() != GetHeadCouCode())
        parts.append(QStringLiteral("Zdn.Place=") + SqlInt(ZpCurrent().CurPlaceCode));
    return parts.join(QStringLiteral(" AND "));
}

// Each line is a title, a field and a width, as in "Код Н/У;nucode;6". The three parameter titles
// come from the current row, so the headings depend on where the cursor stands.
void TGridZdn::GetColumnDefs(QStringList& lines)
{
    QString titles[3];
    RowParamTitles(titles);
    lines.clear();
    // The calculation column is useful only while all calculations are shown; under a chosen one
    // it would repeat the same value in each row.
    if (ClcFilter() < 0)
        lines.append(QStringLiteral("Расчет;CalcName;10"));
    // The sums hold amounts of seven figures with their kopecks, as the
    // task lists of one employee show them.
    lines << QStringLiteral("Код Н/У;nucode;6") << QStringLiteral("Наименование;zdname;25")
          << QStringLiteral("Таб.№;TabNum;8") << QStringLiteral("Ф.И.О.;FIO;30")
          << titles[0] + QStringLiteral(";pprc;5") << titles[1] + QStringLiteral(";pdays;5")
          << titles[2] + QStringLiteral(";psum;12") << QStringLiteral("Действ.с;BegDate;10")
          << QStringLiteral("Действ.до;EndDate;10") << QStringLiteral("Выч.вруч.;ClcName;4")
          << QStringLiteral("Сумма ручн.;csum;12") << QStringLiteral("За месяц;RepMY;10");
}

void TGridZdn::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Задания. ") + GetPlaceCouCaption(ZpCurrent().CurPlaceCode));
}

TGridZdnByOrd::TGridZdnByOrd(QWidget* parent) : TGridZdn(parent)
{
    setObjectName(QStringLiteral("GridZdnByOrd"));
    // A document's tasks are few and all of them are shown.
    Filtered = false;
    // GetWhere of this list uses neither the month, the virtual box nor the calculation, so the
    // panel with those controls would have no effect.
    PClc()->hide();
    nAddByGrp_ = new QAction(QStringLiteral("Добавить списком"), this);
    nAddByGrp_->setObjectName(QStringLiteral("nAddByGrp"));
    // Placed before the second button. With fewer than two buttons value(1) is null, and
    // insertAction then appends at the end.
    ButtonBar()->insertAction(ButtonBar()->actions().value(1), nAddByGrp_);
    connect(nAddByGrp_, &QAction::triggered, this, [this] { AddByGroup(); });
}

void TGridZdnByOrd::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridZdn::ActionStateChanging(action, enabled);
    // Set after the base call and without looking at the current row, so tasks can be added by
    // list to a document that has none yet.
    if (action == nAddByGrp_)
        enabled = !ReadOnly && GetOperations().test(kOpAdd);
}

// Reopens the list whatever the outcome, since tasks may have been written before the input window
// was closed.
void TGridZdnByOrd::AddByGroup()
{
    TGridInpEmp input(this);
    input.NewOrdCode = NewOrdCode;
    input.SetMasterRecord(MasterRec());
    // What is typed there belongs to the document as well.
    input.OnChange = [this](TFormDataSet*) { TGridZdnByOrd::DoChange(); };
    input.Execute();
    // Detaches the document's record, which belongs to this list's master and not to the input
    // window, before that window is destroyed.
    input.SetMasterRecord(nullptr);
    Reopen();
}

// Replaces the inherited conditions entirely rather than adding to them, so the order's tasks
// appear whatever their month, place or calculation.
QString TGridZdnByOrd::GetWhere()
{
    return QStringLiteral("Zdn.OrdCode=") + SqlInt(NewOrdCode);
}

// Climbs from the parent widget and marks the nearest enclosing card as changed, then stops, so
// cards further out are not touched from here.
void TGridZdnByOrd::DoChange()
{
    TGridZdn::DoChange();
    // The document card knows that its pages changed.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* card = qobject_cast<TChildFormAvto*>(w)) {
            card->SetPosted(true);
            break;
        }
}

TGridEmpZdn::TGridEmpZdn(QWidget* parent) : TGridZdnCustom(parent)
{
    setObjectName(QStringLiteral("GridEmpZdn"));
    Grid()->SetMultiSelected(true);
}

QString TGridEmpZdn::OwnWhere()
{
    return QStringLiteral("Zdn.EmpCode=") + SqlInt(GetMasterValue().toInt());
}

// A key list overrides the month, virtual and calculation conditions but keeps the employee's.
// Each part is converted to a number before it enters the SQL: "12, 15," becomes IN (12,15), the
// empty tail being skipped.
QString TGridEmpZdn::GetWhere()
{
    if (KeyList.isEmpty())
        return TGridZdnCustom::GetWhere();
    QStringList keys;
    for (const QString& part : KeyList.split(u',', Qt::SkipEmptyParts))
        keys << SqlInt(part.trimmed().toInt());
    return OwnWhere() + QStringLiteral(" AND Zdn.KeyZdn IN (") + keys.join(u',') + u')';
}

// The base presets come first; this list adds the employee, taken from the master value as in
// OwnWhere.
void TGridEmpZdn::PresetNewTask(TTableRec& task)
{
    TGridZdnCustom::PresetNewTask(task);
    task.FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(GetMasterValue().toInt());
}

// Which calculations count as closed depends on both the employee and the month shown, so the
// marks are worked out again whenever the choice is refilled.
QList<int> TGridEmpZdn::ClosedChoiceCalcs() const
{
    return ClosedCalcs(GetMasterValue().toInt(), PeriodDate());
}

// Leaves out the personnel number and name that TGridZdn shows, since all rows belong to one
// employee.
void TGridEmpZdn::GetColumnDefs(QStringList& lines)
{
    QString titles[3];
    RowParamTitles(titles);
    lines.clear();
    if (ClcFilter() < 0)
        lines.append(QStringLiteral("Расчет;CalcName;10"));
    lines << QStringLiteral("Код Н/У;nucode;8") << QStringLiteral("Наименование;zdname;14")
          << titles[0] + QStringLiteral(";pprc;12") << titles[1] + QStringLiteral(";pdays;12")
          << titles[2] + QStringLiteral(";psum;12") << QStringLiteral("Действ.с;BegDate;10")
          << QStringLiteral("Действ.до;EndDate;10") << QStringLiteral("Выч.вруч.;ClcName;8")
          << QStringLiteral("Сумма ручн.;csum;12") << QStringLiteral("За месяц;RepMY;10");
}

void TGridEmpZdn::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Задания"));
}

TPageFormClass EmpZdnPageClass()
{
    // The page is created with the given owner as its Qt parent, so it is destroyed together with
    // that owner.
    return [](QWidget* owner) -> QWidget* { return new TGridEmpZdn(owner); };
}

void ShowTaskList(QWidget* mainForm)
{
    auto* list = new TGridZdn(mainForm);
    list->IsChild = true;
    // Presets the department before Execute, so the filter already holds it when the list opens; 0
    // means no department is selected and leaves the filter empty.
    if (GetCurrentPodr() != 0)
        list->FltEmp()->FltSbd()->SetValue(GetCurrentPodr());
    // This covers a window that was opened and later closed. One that never became visible gets no
    // close event, which is why it is deleted explicitly below.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
    // The clerk cancelled the filter: the list did not open.
    if (!list->isVisible())
        list->deleteLater();
}

// Makes both task lists reachable: the menu command opens the free window, and the registered page
// class lets the employee card create its own task page.
void RegisterTaskCommands()
{
    RegisterPayrollCommand(QStringLiteral("nAllZdn"), [](QWidget* main) { ShowTaskList(main); });
    TEmpForm::RegisterPage(TEmpForm::PageZdn, EmpZdnPageClass());
}
