/*
 * Lists the rows of ZpValPrz with their characteristic, date and value, and lets the user add,
 * change and delete them. TGridValPrz holds the common path: Execute settles the mode from the
 * host, PrepareQuery builds the statement around GetWhere, and SetDataSetActive gathers a month's
 * values in a session table before the list opens. TGridValPrzByDoc adds bulk commands that
 * collect the marked rows, run one statement, tell the card and reopen the list. TGridInpPrz
 * stands alone with its own filters and needs SetOwnerKind before Execute, because its columns,
 * conditions and rights follow the kind.
 */
#include "payroll/work/gui/gridvalprz.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/forms/formdate.h"
#include "libmain/forms/formstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/gui/przwindows.h"
#include "payroll/refs/przqueries.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/formdocs.h"
#include "payroll/work/gui/formvalprz.h"
#include "payroll/work/gui/gridinpprzbyprz.h"
#include "payroll/work/gui/listfilterfields.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>

namespace {

// The session table of the values in force of an employee's month.
const QString kMonthValues = QStringLiteral("TmpValPrzMonth");

// Data value shared by the four actions the order list adds; since it is the same for all of them,
// they are told apart by their pointers and slots, not by this number.
constexpr int kByDocTag = 1000;

} // namespace

// Sets up what every variant of the list shares. The three text helpers are tied to the list's own
// query, so each column they serve must stay in the SELECT of PrepareQuery under the name given
// here.
TGridValPrz::TGridValPrz(QWidget* parent) : TGridEmpBase(parent)
{
    setObjectName(QStringLiteral("GridValPrz"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("ZpValPrz");
    DocLocking = true;
    DefaultOrderBy = QStringLiteral("Def.Name,Def.Fmt,Val.BegDate");
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    CheckBox()->hide();
    fmtText_.SetFieldNames(QStringLiteral("Fmt"));
    fmtText_.SetDataSet(qSelect());
    valText_.SetFieldNames(QStringLiteral("Val"));
    valText_.SetDataSet(qSelect());
    ownerText_.SetFieldNames(QStringLiteral("RecCode"));
    ownerText_.SetDataSet(qSelect());
    // The handler already connected to this object is removed first, so that one click opens only
    // the history of the current row. The row is read at the click, not when the button is wired,
    // and an empty list does nothing.
    if (QAction* history = Button(QStringLiteral("BtnHistory"))) {
        history->disconnect(this);
        connect(history, &QAction::triggered, this, [this] {
            if (!HasRows())
                return;
            TLwDataSet* rows = GetDataSet();
            ShowPrzHistory(rows->FieldValue(QStringLiteral("DefCode")).toInt(),
                           rows->FieldValue(QStringLiteral("RecCode")).toInt(),
                           rows->FieldValue(QStringLiteral("Spr")).toInt(),
                           rows->FieldValue(QStringLiteral("Name")).toString().trimmed());
        });
    }
}

// The helpers are members and so are destroyed before the base part of the grid; they let go of
// the data set here, while qSelect() can still be called.
TGridValPrz::~TGridValPrz()
{
    fmtText_.SetDataSet(nullptr);
    valText_.SetDataSet(nullptr);
    ownerText_.SetDataSet(nullptr);
}

// mode_ starts at -1, so the first call takes effect even for mode 0, and a repeated call with the
// same mode changes nothing. mode_ has to be set before ShowsOwners() is asked, since the answer
// depends on it.
void TGridValPrz::SetMode(int mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    SetSubType(QString::number(mode));
    // The month is chosen only in mode 1, the one mode in which this class gathers its values by
    // GetPeriodDate().
    PeriodFrame()->setVisible(mode == 1);
    // The owner's name is shown where rows of several owners are listed.
    ownerText_.SetDataSet(ShowsOwners() ? qSelect() : nullptr);
}

// Walks up from the parent until the first employee or order card; the nearest one decides the
// mode, and without either the mode is 0. The mode is set before the base runs, so that the query
// and columns built there already follow it.
int TGridValPrz::Execute()
{
    int mode = 0;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<TEmpForm*>(w)) {
            mode = 1;
            break;
        }
        if (qobject_cast<TFormDocs*>(w)) {
            mode = 2;
            break;
        }
    }
    SetMode(mode);
    return TGridEmpBase::Execute();
}

void TGridValPrz::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Характеристики"));
}

std::unique_ptr<TTableRec> TGridValPrz::CreateDataRecord()
{
    return std::make_unique<TValPrzRec>(qSelect()->DatabaseName());
}

// The card is told whether the value is a new one (add or copy) or an existing one; TGridInpPrz
// resets this flag on the same card.
QDialog* TGridValPrz::CreateCardForm(int code)
{
    auto* card = new TFormValPrz(this);
    card->FromValueList = code == kOpAdd || code == kOpCopy;
    return card;
}

bool TGridValPrz::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

void TGridValPrz::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Название;Def.Name;30"), QStringLiteral("С даты;Val.BegDate;10"),
                        QStringLiteral("Тип;Def.Fmt;20"), QStringLiteral("Значение;Val;20")};
    if (mode_ != 1)
        lines << QStringLiteral("Принадлежность;Val.RecCode;20");
}

// Builds the bare condition, without the word WHERE, because it serves two statements: the list's
// own and the one that fills the month's table. With master key 57, mode 1 gives "Val.RecCode=57
// AND Def.Spr=3" and mode 2 gives "Val.OrdCode=57". In mode 0 with no filter set the result is
// empty, and callers must allow for that.
QString TGridValPrz::GetWhere()
{
    QStringList parts;
    if (mode_ == 1)
        parts << QStringLiteral("Val.RecCode=") + SqlInt(GetMasterValue().toInt()) << QStringLiteral("Def.Spr=3");
    else if (mode_ == 2)
        parts << QStringLiteral("Val.OrdCode=") + SqlInt(GetMasterValue().toInt());
    // On the employee card the base's conditions are left out, so there the list depends on the
    // employee and the month alone.
    if (mode_ != 1) {
        const QString own = TGridEmpBase::GetWhere();
        if (!own.isEmpty())
            parts << own;
    }
    return parts.join(QStringLiteral(" AND "));
}

// Builds the statement line by line. TGridInpPrz::PrepareQuery later finds the FROM line by its
// exact text and takes the last line to be ORDER BY, so changing either here means changing it
// there too.
void TGridValPrz::PrepareQuery()
{
    TGridEmpBase::PrepareQuery();
    // The last column, Val, is selected as an empty string: it only makes room for the text that
    // valText_ is attached to, while the stored value comes in IntVal, NumVal, StrVal and DateVal.
    QStringList lines{QStringLiteral("SELECT"), QStringLiteral("Def.Fmt,Def.Name,"),
                      QStringLiteral("Val.ID,Val.DefCode,Val.IntVal,Val.NumVal,Val.StrVal,Val.DateVal,Val.YMDDate,"),
                      QStringLiteral("Val.Spr,Val.RecCode,Val.OrdCode,"),
                      QStringLiteral("Val.BegDate,Ref.Name RefName,Ref.UsrCode,'' Val")};
    lines << QStringLiteral(",Def.Shifr");
    if (ShowsOwners())
        lines << QStringLiteral(",Sbd.Name SbdName,Emp.Fio EmpName");
    lines << QStringLiteral("FROM ZpValPrz Val");
    if (MonthValues())
        lines << QStringLiteral("JOIN ") + kMonthValues + QStringLiteral(" tmp ON tmp.ID=Val.ID");
    // Val.RecCode points to a subdivision or an employee depending on Val.Spr, so the test on Spr
    // stands in each join. At most one of the two names is filled in a row, and the outer joins
    // keep a value whose owner is not found.
    if (ShowsOwners())
        lines << QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.KeySbd=Val.RecCode AND Val.Spr=2")
              << QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Val.RecCode AND Val.Spr=3");
    // Only format 5 takes its name from RefWithC by IntVal. The format is tested in the join
    // rather than in WHERE, so values of other formats stay in the list with an empty RefName.
    lines << QStringLiteral("JOIN ZpDefPrz Def ON Val.DefCode=Def.ID")
          << QStringLiteral("LEFT OUTER JOIN RefWithC Ref ON Def.Fmt=5 AND Ref.Code=Val.IntVal");
    const QString where = GetWhere();
    // For a month's list the condition has already been applied while the session table was
    // filled, and the join with that table does the selecting.
    if (!MonthValues() && !where.isEmpty())
        lines << QStringLiteral("WHERE ") + where;
    const QString order = GetOrderBy();
    lines << QStringLiteral("ORDER BY ") + (order.isEmpty() ? DefaultOrderBy : order);
    qSelect()->SetSql(lines);
}

// Closing the list, or opening one that is not limited to a month, goes straight to the base.
// Otherwise the session table must be filled before the base opens the query, because the
// statement from PrepareQuery joins it.
void TGridValPrz::SetDataSetActive(bool active)
{
    if (!active || !MonthValues()) {
        TGridEmpBase::SetDataSetActive(active);
        return;
    }
    // The values in force in the month are gathered in a session table for
    // the list's statement, and the table goes afterwards in any case.
    TLwQuery work(qSelect()->DatabaseName());
    // A table of the same name may be left from an earlier opening, and creating it again would
    // then fail.
    RunQueryLines(&work, false, {QStringLiteral("DROP TABLE IF EXISTS ") + kMonthValues});
    CreatePrzTempTable(work, kMonthValues);
    // The guard is declared after work and so runs before work is destroyed; it drops the table on
    // a normal return and also when filling or opening throws.
    const auto drop =
        qScopeGuard([&work] { RunQueryLines(&work, false, {QStringLiteral("DROP TABLE IF EXISTS ") + kMonthValues}); });
    const TDateTime month = GetPeriodDate();
    // The same month is given as both ends of the period, so the table covers that single month.
    FillPrzTempTable(work, kMonthValues, GetWhere(), month, month);
    TGridEmpBase::SetDataSetActive(true);
}

// Fills in a new record before its card opens; other operations keep the record as the base left
// it. The mode decides what is known already: the employee in mode 1, the order and its start date
// in mode 2.
void TGridValPrz::BeforeOperation(int& code, QVariant& key)
{
    TGridEmpBase::BeforeOperation(code, key);
    if (code != kOpAdd)
        return;
    TTableRec* rec = DataRec();
    if (!rec)
        return;
    // A field the record does not have is passed over silently.
    const auto set = [rec](const char* name, int value) {
        if (TFldRec* field = rec->FindField(QString::fromLatin1(name)))
            field->SetAsInteger(value);
    };
    if (mode_ == 1) {
        set("Spr", 3);
        set("RecCode", GetMasterValue().toInt());
    } else if (mode_ == 2) {
        set("OrdCode", GetMasterValue().toInt());
        // A value of an order holds from the order's start.
        if (TTableRec* order = MasterRec())
            if (TFldRec* beg = order->FindField(QStringLiteral("BegDate")); beg && !beg->IsNull())
                rec->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(beg->GetAsDateTime());
    }
    // In modes 0 and 2 the host does not say whose value it is, so an owner kind still at 0
    // becomes 3, the kind used for employees.
    if (TFldRec* spr = rec->FindField(QStringLiteral("Spr")); spr && spr->GetAsInteger() == 0)
        spr->SetAsInteger(3);
    // A new value starts as another value of the characteristic under the cursor.
    if (HasRows())
        set("DefCode", GetDataSet()->FieldValue(QStringLiteral("DefCode")).toInt());
}

// Visits the marked rows by bookmark and reads the key and format of each. With nothing marked,
// the current row is marked first, so the result is empty only when there is no grid or no row, or
// when marking takes no effect.
QList<QPair<int, int>> TGridValPrz::MarkedKeysWithFmt()
{
    QList<QPair<int, int>> keys;
    ILwDBGrid* grid = GetGrid();
    TLwDataSet* data = GetDataSet();
    if (!grid || !HasRows())
        return keys;
    if (grid->GetSelectedCount() == 0)
        Grid()->SetCurrentRowMarked(true);
    const TBookmark position = data->GetBookmark();
    data->DisableControls();
    // The loop moves the cursor of the visible list; the guard returns it to the user's row before
    // the controls are enabled again, on every way out.
    const auto restore = qScopeGuard([&] {
        data->GotoBookmark(position);
        data->EnableControls();
    });
    for (int i = 0; i < grid->GetSelectedCount(); ++i) {
        data->GotoBookmark(grid->GetSelectedBookmark(i));
        keys.append({data->FieldValue(QStringLiteral("ID")).toInt(), data->FieldValue(QStringLiteral("Fmt")).toInt()});
    }
    return keys;
}

// The key must be taken before Reopen(), while the current row can still be read. An empty list is
// simply reopened.
void TGridValPrz::ReopenKeepingRow()
{
    if (HasRows())
        SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}

// --- the order's values ---

TGridValPrzByDoc::TGridValPrzByDoc(QWidget* parent) : TGridValPrz(parent)
{
    setObjectName(QStringLiteral("GridValPrzByDoc"));
    Grid()->SetMultiSelected(true);
    btnAddList_ = new QAction(QStringLiteral("Добавить списком"), this);
    btnAddList_->setObjectName(QStringLiteral("BtnAddList"));
    btnAddList_->setData(kByDocTag);
    // The button goes in front of the second action, which makes it second on the bar; with fewer
    // than two actions there, the null position appends it at the end.
    const QList<QAction*> bar = ButtonBar()->actions();
    ButtonBar()->insertAction(bar.size() > 1 ? bar.at(1) : nullptr, btnAddList_);
    connect(btnAddList_, &QAction::triggered, this, &TGridValPrzByDoc::AddByList);
    // Puts one action both in the popup menu and, where the "nSelect" item has a submenu, in that
    // submenu, so its visibility is set once for both places.
    const auto item = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setData(kByDocTag);
        PopupMenu()->addAction(action);
        if (QAction* select = MenuItem(QStringLiteral("nSelect")); select && select->menu())
            select->menu()->addAction(action);
        return action;
    };
    if (QAction* select = MenuItem(QStringLiteral("nSelect")); select && select->menu())
        select->menu()->addSeparator();
    nChgDate_ = item("nChgDate", QStringLiteral("Изменить дату отмеченным"));
    nChgVal_ = item("nChgVal", QStringLiteral("Изменить значение отмеченным"));
    nDelSel_ = item("nDelSel", QStringLiteral("Удалить отмеченные"));
    connect(nChgDate_, &QAction::triggered, this, &TGridValPrzByDoc::ChangeMarkedDates);
    connect(nChgVal_, &QAction::triggered, this, &TGridValPrzByDoc::ChangeMarkedValues);
    connect(nDelSel_, &QAction::triggered, this, &TGridValPrzByDoc::DeleteMarkedValues);
}

TGridValPrzByDoc::~TGridValPrzByDoc() = default;

void TGridValPrzByDoc::UpdateActions(bool enabled)
{
    TGridValPrz::UpdateActions(enabled);
    // nDelSel_ is created last in the constructor, so once it is set the other three actions exist
    // as well; a call made before that leaves them alone.
    if (!nDelSel_)
        return;
    // The bulk commands follow the rights of a change or a delete.
    const auto allowed = [this](int op) { return GetOperations().test(op) && !ReadOnly; };
    for (QAction* action : {btnAddList_, nChgDate_, nChgVal_})
        action->setVisible(allowed(kOpChange));
    nDelSel_->setVisible(allowed(kOpDelete));
}

void TGridValPrzByDoc::Changed()
{
    DoChange();
}

// Opens the entry window for the current order, but only if the host agrees that it can be saved.
// The window is created at the first use and kept, so the master record and the callback are given
// anew each time.
void TGridValPrzByDoc::AddByList()
{
    if (!HostCanSave())
        return;
    if (!input_) {
        input_ = new TGridInpPrzByPrz(parentWidget());
        input_->setWindowFlag(Qt::Window, true);
        input_->IsChild = true;
    }
    input_->SetMasterFieldName(QStringLiteral("ID"));
    input_->SetMasterRecord(MasterRec());
    // Each value written there shows here and locks the order's date.
    input_->OnValueWritten = [this] {
        Changed();
        ReopenKeepingRow();
    };
    input_->Execute();
    ReopenKeepingRow();
}

// Offers the order's start date as the initial value, then writes the confirmed date to all marked
// rows whatever their format. Returns false when the list is empty, the dialog is cancelled or the
// update fails.
bool TGridValPrzByDoc::ChangeMarkedDates()
{
    if (!HasRows())
        return false;
    TDateTime date;
    if (TTableRec* order = MasterRec())
        if (TFldRec* beg = order->FindField(QStringLiteral("BegDate")))
            date = beg->GetAsDateTime();
    if (!InputDateDialog(QStringLiteral("Изменение начала действия"), date, true))
        return false;
    return UpdateMarked(QStringLiteral("BegDate=") + SqlDate(date), false);
}

// Changes all chosen rows in one UPDATE. If rows 12 (Fmt 0) and 15 (Fmt 5) are marked, a call with
// numbersOnly keeps just 12 and ends in "WHERE ID IN (12)"; without it the list is "12,15". The
// assignment goes into the statement as it is, so callers must pass finished SQL.
bool TGridValPrzByDoc::UpdateMarked(const QString& assignment, bool numbersOnly)
{
    QStringList keys;
    for (const auto& [key, fmt] : MarkedKeysWithFmt())
        if (!numbersOnly || fmt == 0)
            keys << QString::number(key);
    // "IN ()" is not valid SQL, so nothing is run when no marked row qualifies.
    if (keys.isEmpty())
        return false;
    TLwQuery query(qSelect()->DatabaseName());
    query.SetSql(
        {QStringLiteral("UPDATE ZpValPrz SET"), assignment, QStringLiteral("WHERE ID IN (") + keys.join(u',') + u')'});
    // The card is told of a change and the list reread only after the update has succeeded.
    if (!TryRunQuery(&query, false))
        return false;
    Changed();
    ReopenKeepingRow();
    return true;
}

bool TGridValPrzByDoc::ChangeMarkedValues()
{
    if (!HasRows())
        return false;
    // The last text entered is shared by all order lists for as long as the program runs. It is
    // stored before it is parsed, so a mistyped number is offered again for correction.
    static QString lastText;
    QString text = lastText;
    if (!EditStringDialog(QStringLiteral("Введите значение"), QStringLiteral("Значение"), nullptr, text, false, 0))
        return false;
    lastText = text;
    double number = 0;
    try {
        number = ParseAmount(text);
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Недопустимое значение: ") + text);
        return false;
    }
    // The number keeps every decimal given.
    return UpdateMarked(QStringLiteral("NumVal=") + SqlFloatExact(number), true);
}

// With nothing marked the current row is marked, so the command always has a row to act on in a
// non-empty list. The card is told only if DeleteMarked reports success.
bool TGridValPrzByDoc::DeleteMarkedValues()
{
    if (HasRows() && GetGrid() && GetGrid()->GetSelectedCount() == 0)
        Grid()->SetCurrentRowMarked(true);
    if (!DeleteMarked(qSelect()))
        return false;
    Changed();
    ReopenKeepingRow();
    return true;
}

// --- the characteristics of the organisation, subdivisions, employees ---

TGridInpPrz::TGridInpPrz(QWidget* parent) : TGridValPrz(parent)
{
    setObjectName(QStringLiteral("GridInpPrz"));
    DefaultOrderBy = QStringLiteral("Def.Shifr, Val.BegDate");
    GetFilter()->Title = QStringLiteral("Характеристики");
    Grid()->SetMultiSelected(true);
    nDelSel_ = new QAction(QStringLiteral("Удалить отмеченные"), this);
    nDelSel_->setObjectName(QStringLiteral("nDelSel"));
    PopupMenu()->addAction(nDelSel_);
    if (QAction* select = MenuItem(QStringLiteral("nSelect")); select && select->menu())
        select->menu()->addAction(nDelSel_);
    connect(nDelSel_, &QAction::triggered, this, &TGridInpPrz::DeleteMarkedValues);
    // The buttons follow the row: another row may be of another branch.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

// Adds the filters and limits the operations that go with the kind. It adds filter fields at each
// call, so it is meant to be called once per list, before Execute.
void TGridInpPrz::SetOwnerKind(int kind)
{
    kind_ = kind;
    SetSubType(QString::number(kind));
    UpdateCaption();
    TDBFlt& filter = *GetFilter();
    fltDefCode_ = AddListFilterField<TFltIntSimple>(this, "FltDefCode", QStringLiteral("Из справочника"),
                                                    QStringLiteral("Val.DefCode"));
    AddListFilterField<TFltString>(this, "FltDefName", QStringLiteral("Наименование"), QStringLiteral("Def.Name"));
    AddListFilterField<TFltDate>(this, "FltPrzBegDate", QStringLiteral("Дата ввода в действие"),
                                 QStringLiteral("Val.BegDate"));
    AddZpPrzFilter(filter, nullptr, QStringLiteral("Def.Prz"));
    AddZpFmtFilter(filter, nullptr, QStringLiteral("Val.Fmt"));
    if (kind == 2)
        fltKeySbd_ = AddListFilterField<TFltIntSimple>(this, "FltKeySbd", QStringLiteral("Подразделение"),
                                                       QStringLiteral("Val.RecCode"));
    if (kind == 3) {
        // The employees' own conditions are written by GetWhere on the
        // values' owners.
        fltEmp_ = TZpEmpFilter::CreateHidden(filter);
        fltEmp_->SetVisible(true);
        // The current subdivision and place are only starting values: they are switched on in
        // visible filters, which the user can change.
        if (const int podr = GetCurrentPodr(); podr != 0) {
            fltEmp_->FltSbd()->SetValue(podr);
            fltEmp_->FltSbd()->SetIsOn(true);
        }
        if (CurCou() == GetHeadCouCode()) {
            fltPlace_ = AddPlaceFilter(filter, nullptr, QStringLiteral("FltPlace"), false, QStringLiteral("Emp.Place"));
            if (const int place = ZpCurrent().CurPlaceCode; place != 0) {
                fltPlace_->SetValue(place);
                fltPlace_->SetIsOn(true);
            }
        }
        // Without a branch of the user's no branch is chosen.
        if (CurCou() != 0)
            fltCou_ = AddCouFilter(filter, QStringLiteral("Plc.Reg"), nullptr, QStringLiteral("FltCou"));
        // The filter must not write its own condition, because GetWhere builds the branch
        // condition from it through MakeCouWhere.
        if (fltCou_)
            fltCou_->ToSQL = false;
    }
    // Outside the head branch the organisation's and subdivisions' values
    // are only read.
    if ((kind == 1 || kind == 2) && CurCou() != GetHeadCouCode()) {
        TActionSet ops = GetOperations();
        for (int op : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
            ops.reset(op);
        SetOperations(ops);
    }
}

// The cast relies on TGridValPrz::CreateCardForm creating a TFormValPrz for every code; a change
// there must keep this true.
QDialog* TGridInpPrz::CreateCardForm(int code)
{
    // The characteristic was chosen before the card opens; only the
    // organisation's may be changed there.
    auto* card = static_cast<TFormValPrz*>(TGridValPrz::CreateCardForm(code));
    card->FromValueList = false;
    return card;
}

// As SetMode is not called on this path, mode_ stays at -1, and MonthValues and ShowsOwners are
// overridden so as not to depend on it.
int TGridInpPrz::Execute()
{
    // The mode of a host does not apply: the list stands alone.
    return TGridEmpBase::Execute();
}

void TGridInpPrz::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Дополнительные характеристики ") + GetPrzScopeCaption(kind_, false));
}

void TGridInpPrz::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Шифр;Def.Shifr;10"), QStringLiteral("Наименование;Def.Name;20"),
                        QStringLiteral("С даты;Val.BegDate;10"), QStringLiteral("Значение;Val;20")};
    if (kind_ == 2)
        lines << QStringLiteral("Подразделение;SbdName;20");
    else if (kind_ == 3)
        lines << QStringLiteral("Работник;EmpName;40");
    if (kind_ == 3 && CurCou() == kCityHeadCou)
        lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
}

// For kinds 1 and 2 the result is the kind and the filters joined by AND. For employees the
// filters move into a subquery over ZpEmp. Outside the head branch, with place 7 and no filters,
// it reads "Def.Spr=3 AND Val.RecCode IN (SELECT Emp.KeyEmp ... WHERE Emp.Place=7)". The subquery
// brings its own Emp and Plc, so the condition does not need the joins that PrepareQuery adds to
// the list.
QString TGridInpPrz::GetWhere()
{
    QStringList parts{QStringLiteral("Def.Spr=") + SqlInt(kind_)};
    const QString own = TGridEmpBase::GetWhere();
    if (kind_ != 3) {
        if (!own.isEmpty())
            parts << own;
        return parts.join(QStringLiteral(" AND "));
    }
    // The conditions on the employee, his place and its branch hold for the
    // value's owner; those on the value and its characteristic refer to the
    // value of the statement around.
    QStringList owner;
    if (!own.isEmpty())
        owner << own;
    // Outside the head branch the current place says the branch as well.
    if (CurCou() == GetHeadCouCode()) {
        const QString cou = MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg"));
        if (!cou.isEmpty())
            owner << cou;
    } else {
        owner << QStringLiteral("Emp.Place=") + SqlInt(ZpCurrent().CurPlaceCode);
    }
    parts << QStringLiteral("Val.RecCode IN (SELECT Emp.KeyEmp FROM ZpEmp Emp"
                            " LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place")
                 + (owner.isEmpty() ? QString() : QStringLiteral(" WHERE ") + owner.join(QStringLiteral(" AND ")))
                 + u')';
    return parts.join(QStringLiteral(" AND "));
}

// Extends the finished statement of the base for employees by inserting lines into it, then sets
// it again.
void TGridInpPrz::PrepareQuery()
{
    TGridValPrz::PrepareQuery();
    if (kind_ != 3)
        return;
    // The employee's place and branch: the row's rights and the columns of
    // the city head.
    QStringList lines = qSelect()->Sql();
    const qsizetype from = lines.indexOf(QStringLiteral("FROM ZpValPrz Val"));
    const qsizetype order = lines.size() - 1;
    if (from < 0)
        return;
    // Both joins go in at the same index, so the one inserted second ends up first: ZpPlace comes
    // before LwReg, whose condition uses Plc.Reg. The columns are inserted last because they stand
    // above the joins and would shift that index. With FROM at 7 and ORDER BY at 13, the joins
    // land at 13 and 14, and the columns then push everything from 7 on down by one.
    lines.insert(order, QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"));
    lines.insert(order, QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"));
    lines.insert(from, QStringLiteral(",Emp.Place,Plc.Name PlcName,Plc.Reg,Reg.Name RegName"));
    qSelect()->SetSql(lines);
}

// Checks the list's operations first, then the user's right on the row's branch, then the place.
// Place and Reg are columns added by PrepareQuery for kind 3, and the place is compared only if
// the statement has that column.
bool TGridInpPrz::RowChangeable() const
{
    TLwDataSet* rows = GetDataSet();
    if (!GetOperations().test(kOpChange) || !HasRows())
        return false;
    if (!HasCouRight(rows->FieldValue(QStringLiteral("Reg")).toInt()))
        return false;
    return rows->FieldIndex(QStringLiteral("Place")) < 0
           || rows->FieldValue(QStringLiteral("Place")).toInt() == ZpCurrent().CurPlaceCode;
}

// Besides the base's calls this also runs at each move of the cursor, through the connection made
// in the constructor. The row itself matters only for kind 3.
void TGridInpPrz::UpdateActions(bool enabled)
{
    TGridValPrz::UpdateActions(enabled);
    if (nDelSel_)
        nDelSel_->setEnabled(enabled && !ReadOnly && HasRows() && GetOperations().test(kOpDelete)
                             && (kind_ != 3 || RowChangeable()));
}

// Narrows what the base allowed and never enables an action the base has disabled. The state of
// nDelSel_ is left to UpdateActions, and adding does not depend on the current row.
void TGridInpPrz::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridValPrz::ActionStateChanging(action, enabled);
    if (action == nDelSel_)
        return;
    if (!enabled || kind_ != 3 || !HasRows())
        return;
    const int op = TagOperation(ActionTag(action));
    if (op == kOpChange || op == kOpDelete || op == kOpCopy)
        enabled = RowChangeable() && GetOperations().test(op);
}

bool TGridInpPrz::DeleteMarkedValues()
{
    if (HasRows() && GetGrid() && GetGrid()->GetSelectedCount() == 0)
        Grid()->SetCurrentRowMarked(true);
    if (!DeleteMarked(qSelect()))
        return false;
    ReopenKeepingRow();
    return true;
}

// Calls TGridEmpBase directly, passing over the TGridValPrz version, which would take the
// characteristic from the row under the cursor. Here it comes from the filter if that is on, or
// else from the book.
void TGridInpPrz::BeforeOperation(int& code, QVariant& key)
{
    TGridEmpBase::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (code != kOpAdd || !rec)
        return;
    // A filter text of "412 " gives 412 and the book is not opened; an empty or non-numeric text
    // gives 0 and leads to the book, as does a filter that is off.
    int defCode = fltDefCode_ && fltDefCode_->IsOn() ? fltDefCode_->GetRowText(0).trimmed().toInt() : 0;
    if (defCode == 0) {
        // The characteristic is chosen from the book of the kind first.
        QVariant chosen;
        TPrzRef* book = GetPrzRefBySpr(kind_);
        if (!book || !book->SelectCode(chosen) || chosen.toInt() == 0) {
            // Leaving the book without a choice cancels the whole operation through code, which is
            // passed by reference, so no record is left without a characteristic.
            code = kOpNone;
            return;
        }
        defCode = chosen.toInt();
    }
    rec->FieldByName(QStringLiteral("DefCode"))->SetAsInteger(defCode);
    rec->FieldByName(QStringLiteral("Spr"))->SetAsInteger(kind_);
    // The subdivision chosen in the filter becomes the owner of the new value; in other cases
    // RecCode is not set here.
    if (fltKeySbd_ && fltKeySbd_->IsOn())
        rec->FieldByName(QStringLiteral("RecCode"))->SetAsInteger(fltKeySbd_->GetRowText(0).trimmed().toInt());
    // The new value begins at the date of the period shown, not at today's date.
    rec->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(GetPeriodDate());
}

// The employee page gets its mode later, when Execute finds the card among its parents. Each menu
// command creates a new window that deletes itself on closing; the kind is captured by value
// because the command outlives the loop.
void RegisterValPrzPages()
{
    TEmpForm::RegisterPage(TEmpForm::PagePrz, [](QWidget* owner) -> QWidget* { return new TGridValPrz(owner); });
    const std::pair<const char*, int> items[] = {{"nPlantPrz", 1}, {"nSbdPrz", 2}, {"nEmplPrz", 3}};
    for (const auto& [item, kind] : items)
        RegisterPayrollCommand(QString::fromLatin1(item), [kind](QWidget* main) {
            auto* list = new TGridInpPrz(main);
            list->IsChild = true;
            list->setAttribute(Qt::WA_DeleteOnClose);
            list->SetOwnerKind(kind);
            list->Execute();
        });
}
