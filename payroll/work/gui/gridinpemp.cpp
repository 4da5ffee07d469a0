/*
 * Lets one task, named by code, calculation and month, be entered for a whole group of employees.
 * The filter is asked first: fltZdn_ names the task and the values for new ones, fltEmp_ chooses
 * the employees. SetDataSetActive gathers the employees in a temporary table, joins their tasks
 * and copies the result into rows_, which the grid shows and edits. A changed cell goes to
 * SaveRow, which updates the task or inserts it where KeyZdn is 0. Cards, filling and deletion
 * start from the same rows, and most methods read the current row through RowInt, so that row must
 * be set first.
 */
#include "payroll/work/gui/gridinpemp.h"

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
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/sqlexec/resultcopy.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/formfillzdn.h"
#include "payroll/work/gui/formzdn.h"
#include "payroll/work/gui/formzdnsend.h"
#include "payroll/work/gui/gridempres.h"
#include "payroll/work/gui/listfilterfields.h"
#include "payroll/work/zdnrules.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>

namespace {

// The value a field gives while it is on: a choice's code, another
// field's number; 0 when off.
int FieldInt(TFltField* field)
{
    if (!field || !field->IsOn())
        return 0;
    // A choice is asked for its code, as its row text need not be a number.
    if (auto* choice = dynamic_cast<TFltSelect*>(field))
        return choice->SelectedCode().toInt();
    // Text that is not a number also gives 0, so the result alone cannot tell such a field from
    // one that is off.
    return field->GetRowText(0).toInt();
}

} // namespace

TGridInpEmp::TGridInpEmp(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridInpEmp"));
    GetFilter()->Title = QStringLiteral("Фильтр для Ввода по группе работников");
    SetKeyFieldName(QStringLiteral("KeyZdn"));
    TableName = QStringLiteral("ZpZdn");
    // A task typed here waits for another user's card on it.
    DocLocking = true;
    // The filter names the code, calculation and month: it is always asked.
    Filtered = true;
    StoreFiltered = false;
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    // The aliases t and Emp are those that RowsSql gives to TmpInpEmp and ZpEmp; renaming them
    // there means renaming them here.
    DefaultOrderBy = MakeStaffColumnsList(QStringLiteral("t")) + QStringLiteral(",Emp.Fio");

    lTitle_ = new QLabel(PanelGrid());
    lTitle_->setObjectName(QStringLiteral("lTitle"));
    if (auto* box = qobject_cast<QBoxLayout*>(PanelGrid()->layout()))
        box->insertWidget(0, lTitle_);

    // The grid works on a copy in memory, so cells can be typed into while the select itself is
    // closed.
    rows_ = std::make_unique<TMTable>();
    SetDataSet(rows_.get());
    Grid()->SetMultiSelected(true);
    Grid()->SetAllowEdit(true);
    // This can just narrow the answer: a cell the grid has already refused stays refused.
    Grid()->OnCanEditShow = [this](bool& enabled) { enabled = enabled && CanEditCell(); };
    // One changed cell saves its row with that one field. A signal that spans several cells has
    // first != last and saves nothing, and saving_ shuts out the signals SaveRow causes itself.
    connect(Grid()->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                if (!saving_ && first == last && first.isValid())
                    SaveRow(first.row(), {GetDataSet()->FieldName(Grid()->GridModel()->Column(first.column())->field)});
            });
    // Which actions are allowed depends on the current row, so they are worked out again after
    // each move.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });

    // The task filter gives the code, calculation, month and the values of
    // new tasks; it selects nothing itself.
    fltZdn_ = new TZpZdnFilter(*GetFilter());
    fltZdn_->FltNu()->SetTitle(QStringLiteral("Код НУ"));
    // NuCode and ClcID each need one number, so several codes in one field are not allowed. ToSQL
    // is off because RowsSql writes these conditions into its join.
    for (TFltSelect* param : {static_cast<TFltSelect*>(fltZdn_->FltNu()), fltZdn_->FltCalc(), fltZdn_->FltBud()}) {
        param->SetMultiSelected(false);
        param->ToSQL = false;
    }
    for (TFltField* field : {static_cast<TFltField*>(fltZdn_->FltRepMY()), static_cast<TFltField*>(fltZdn_)})
        field->ToSQL = false;
    if (GetCurrentClcID() != 0)
        fltZdn_->FltCalc()->SetValue(GetCurrentClcID());
    fltZdn_->FltRepMY()->SetDateValue(0, MonthOf(ZpCurrent().CurCalcMY));
    fltZdn_->FltRepMY()->SetIsOn(true);
    // The employee filter chooses the rows: by default those not dismissed
    // of the user's subdivision.
    fltEmp_ = new TZpEmpFilter(*GetFilter());
    fltEmp_->FltIsUv()->SetRowText(0, QStringLiteral("Нет"));
    fltEmp_->FltIsUv()->SetIsOn(true);
    // Without a current subdivision this condition is left out, and the list takes in the whole
    // place.
    if (GetCurrentPodr() != 0)
        fltEmp_->FltSbd()->SetValue(GetCurrentPodr());
    // checked is touched only on a refusal, so a verdict reached before this call is kept.
    GetFilter()->OnCheckField = [this](TDBFlt*, TFltField* field, bool& checked, QString& message) {
        const QString refusal = CheckField(field);
        if (!refusal.isEmpty()) {
            checked = false;
            message = refusal;
        }
    };

    nSelExists_ = new QAction(QStringLiteral("Отметить заполненные"), this);
    nSelExists_->setObjectName(QStringLiteral("nSelExists"));
    nFillZdn_ = new QAction(QStringLiteral("Заполнение отмеченных"), this);
    nFillZdn_->setObjectName(QStringLiteral("nFillZdn"));
    nDelSel_ = new QAction(QStringLiteral("Удалить отмеченные"), this);
    nDelSel_->setObjectName(QStringLiteral("nDelSel"));
    // The same action objects go into both menus, so enabling or disabling one works in both
    // places. The select menu may be missing; the popup menu gets them in any case.
    for (QAction* action : {nSelExists_, nFillZdn_, nDelSel_}) {
        if (QAction* select = MenuItem(QStringLiteral("nSelect")); select && select->menu())
            select->menu()->addAction(action);
        PopupMenu()->addAction(action);
    }
    nForml_ = PopupMenu()->addAction(QStringLiteral("Посмотреть формулу"));
    nForml_->setObjectName(QStringLiteral("nForml"));
    connect(nForml_, &QAction::triggered, this, [this] { ShowNuCardView(NuCode(), this); });
    connect(nSelExists_, &QAction::triggered, this, [this] { MarkExisting(); });
    connect(nFillZdn_, &QAction::triggered, this, [this] { FillMarked(); });
    // DeleteMarked takes just the database name from the query passed in. The list is read again
    // only after something was deleted.
    connect(nDelSel_, &QAction::triggered, this, [this] {
        if (DeleteMarked(qSelect()))
            Reopen();
    });
}

// rows_ is destroyed after this body but before the base class, whose grid would otherwise still
// point to it.
TGridInpEmp::~TGridInpEmp()
{
    // The grid lets go of the rows before they go.
    SetDataSet(qSelect());
}

// RowsSql looks for tasks by this month and new tasks are stored with it, so a task entered here
// is found again at the next read. A filter month that is off or empty gives way to the current
// calculation month.
TDateTime TGridInpEmp::ListMonth() const
{
    if (fltZdn_->FltRepMY()->IsOn() && !fltZdn_->FltRepMY()->DateValue(0).IsZero())
        return MonthOf(fltZdn_->FltRepMY()->DateValue(0));
    return MonthOf(ZpCurrent().CurCalcMY);
}

int TGridInpEmp::NuCode() const
{
    return FieldInt(fltZdn_->FltNu());
}

// 0 means both that no calculation is chosen and that the one with ID 0 is. CheckField therefore
// tests IsOn for this field and accepts 0, while for the code it refuses 0.
int TGridInpEmp::ClcID() const
{
    return FieldInt(fltZdn_->FltCalc());
}

// An empty string means the field is accepted, and fields other than the three named here pass
// unchecked. The refusal text goes to the filter through OnCheckField.
QString TGridInpEmp::CheckField(TFltField* field) const
{
    if (field == fltZdn_->FltNu() && (!field->IsOn() || NuCode() == 0))
        return QStringLiteral("Задайте код НУ");
    if (field == fltZdn_->FltCalc() && !field->IsOn())
        return QStringLiteral("Задайте расчет");
    if (field == fltZdn_->FltRepMY() && (!field->IsOn() || fltZdn_->FltRepMY()->DateValue(0).IsZero()))
        return QStringLiteral("Задайте отчетный период");
    return QString();
}

// Whatever is neither the calculation nor the month is treated as the code, so this must be called
// with one of those three fields. If the name cannot be read, the number stands in for it.
QString TGridInpEmp::FieldCaption(TFltField* field) const
{
    if (field == fltZdn_->FltCalc()) {
        if (ClcID() == 0)
            return QStringLiteral("(Вычисляется всегда)");
        TLwQuery query;
        query.SetSql({QStringLiteral("SELECT Name FROM ZpCalcs WHERE ID=") + SqlInt(ClcID())});
        return TryRunQuery(&query, true) && !query.IsEmpty()
                   ? query.FieldByName(QStringLiteral("Name")).AsString().trimmed()
                   : QString::number(ClcID());
    }
    if (field == fltZdn_->FltRepMY())
        return MonthYearStr(ListMonth());
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT Name FROM ZpNu WHERE Code=") + SqlInt(NuCode())});
    return TryRunQuery(&query, true) && !query.IsEmpty()
               ? query.FieldByName(QStringLiteral("Name")).AsString().trimmed()
               : QString::number(NuCode());
}

void TGridInpEmp::ApplyFilterCaption()
{
    lTitle_->setText(fltZdn_->FltNu()->Title() + QStringLiteral(": ") + FieldCaption(fltZdn_->FltNu())
                     + QStringLiteral("; ") + fltZdn_->FltCalc()->Title() + QStringLiteral(": ")
                     + FieldCaption(fltZdn_->FltCalc()) + QStringLiteral("; ") + fltZdn_->FltRepMY()->Title()
                     + QStringLiteral(": ") + FieldCaption(fltZdn_->FltRepMY()));
    // An order opened on the list is named after what it enters.
    TTableRec* order = MasterRec();
    // Goes on only when the record has a Comm field and it is blank, so a text already there is
    // never overwritten.
    if (!order || !order->FindField(QStringLiteral("Comm"))
        || !order->FieldByName(QStringLiteral("Comm"))->GetAsString().trimmed().isEmpty())
        return;
    QString comm = FieldCaption(fltZdn_->FltNu()) + QStringLiteral(" за ") + MonthYearStr(ListMonth()) + u'.';
    // The subdivision's name is added just when the filter comes down to a single one;
    // SingleSbdCode gives 0 otherwise.
    if (const int podr = fltEmp_->SingleSbdCode(); podr != 0) {
        TLwQuery query;
        query.SetSql({QStringLiteral("SELECT ") + MakeSbdFullNameSql(SqlInt(podr))});
        if (TryRunQuery(&query, true) && !query.IsEmpty())
            comm += u' ' + query.Field(0).AsString().trimmed();
    }
    order->FieldByName(QStringLiteral("Comm"))->SetAsString(comm);
}

bool TGridInpEmp::AskFilter()
{
    // The title is built after acceptance, when CheckField has made sure that code, calculation
    // and month are given. After a cancel the old title still fits the rows on screen.
    const bool answer = TGridTools::AskFilter();
    if (answer)
        ApplyFilterCaption();
    return answer;
}

void TGridInpEmp::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Ввод по группе работников. ") + GetPlaceCouCaption(ZpCurrent().CurPlaceCode));
}

QStringList TGridInpEmp::RowsSql() const
{
    const QString code = SqlInt(NuCode());
    const QString clc = SqlInt(ClcID());
    const QString calcMY = SqlDate(MonthOf(ZpCurrent().CurCalcMY));
    // These conditions belong in the ON part of the outer join. In a WHERE they would drop the
    // employees who have no task yet; here such an employee keeps a row whose task columns are
    // NULL, and KeyZdn then reads as 0.
    QString task = QStringLiteral("Zdn.ClcID=") + clc + QStringLiteral(" AND Zdn.NuCode=") + code
                   + QStringLiteral(" AND Zdn.Place=") + SqlInt(ZpCurrent().CurPlaceCode)
                   + QStringLiteral(" AND Zdn.CalcMY=") + calcMY + QStringLiteral(" AND Zdn.RepMY=")
                   + SqlDate(ListMonth());
    // While this filter is on, a task with another Bud is not joined, and its employee appears as
    // one without the task.
    if (fltZdn_->FltBud()->IsOn())
        task += QStringLiteral(" AND Zdn.Bud=") + SqlInt(FieldInt(fltZdn_->FltBud()));
    // For NuType 3 the column pSum carries FixSum, so saving has to put it back there. NU is
    // joined by the code itself and not through the task, which makes NuType and ZdFmt available
    // on rows without a task too. A missing VedCode becomes 0, which RowAllowed reads as not
    // closed.
    QStringList sql{
        QStringLiteral("SELECT Emp.KeyEmp, Emp.TabNum, Emp.Fio, Emp.Podr, Emp.Kat, Emp.GrpCode, Emp.VidOpl, Emp.Bud,"
                       " Child.DstID ChildClc, Parent.SrcID ParentCalc, Zdn.ZdPrz, Plc.Reg, Reg.Name RegName,"),
        QStringLiteral(
            " Zdn.KeyZdn, Zdn.BegDate, Zdn.EndDate, Zdn.Pac_ID, Zdn.PacItem, Zdn.pPrc, Zdn.pDays,"
            " CASE NU.NuType WHEN 3 THEN Zdn.FixSum ELSE Zdn.pSum END pSum, Zdn.cSum, Zdn.Calced, Zdn.PrcPost,"
            " CASE WHEN Zdn.Calced=1 THEN '*' ELSE ' ' END ClcName, Zdn.RepMY, NU.NuType, NU.ZdFmt, NU.Prz,"
            " COALESCE(Clc.VedCode,0) VedCode, Zdn.ClcID, Sbd.Shifr SPodr, Sbd.Path PathPodr, Post.Shifr SPost,"),
        QStringLiteral(" ") + RowVersionSql(QStringLiteral("Zdn"), QString::fromLatin1(kTaskRowVersion)) + u',',
        QStringLiteral(" ") + MakeStaffColumnsList(QStringLiteral("t")),
        QStringLiteral("FROM ZpEmp Emp"),
        QStringLiteral("JOIN TmpInpEmp t ON t.KeyEmp=Emp.KeyEmp"),
        QStringLiteral("LEFT OUTER JOIN ZpZdn Zdn ON Zdn.EmpCode=Emp.KeyEmp AND ") + task,
        QStringLiteral("LEFT OUTER JOIN TblToTbl Child ON Child.SrcID=Zdn.ClcID AND Child.SrcTbl='ZpCalcs' AND"
                       " Child.DstTbl='ZpCalcs'"),
        QStringLiteral("LEFT OUTER JOIN TblToTbl Parent ON Parent.DstID=Zdn.ClcID AND Parent.DstTbl='ZpCalcs' AND"
                       " Parent.SrcTbl='ZpCalcs'"),
        QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Zdn.Place"),
        QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
        QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.KeySbd=Emp.Podr"),
        QStringLiteral("LEFT OUTER JOIN RefWithC Post ON Post.Code=Emp.PostCode"),
        QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code=") + code,
        MakeClcEmpJoin(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("Clc"), QStringLiteral("Emp.KeyEmp"), calcMY,
                       clc, QString()),
    };
    return sql;
}

void TGridInpEmp::SetDataSetActive(bool active)
{
    if (!active) {
        rows_->Close();
        return;
    }
    // An open list is left as it is; to read fresh rows it must be closed first.
    if (rows_->Active())
        return;
    TLwQuery work(qSelect()->DatabaseName());
    // Set up before the table is created, the guard drops it on every way out, an exception
    // included. It uses work, which must therefore be declared above it.
    const auto drop = qScopeGuard([&work] {
        work.SetSql({QStringLiteral("DROP TABLE IF EXISTS TmpInpEmp")});
        TryRunQuery(&work, false);
    });
    // A table left over on this connection would make CREATE fail, so it is dropped in the same
    // batch.
    QStringList create{QStringLiteral("DROP TABLE IF EXISTS TmpInpEmp;"),
                       QStringLiteral("CREATE TEMP TABLE TmpInpEmp (KeyEmp INT NULL,")};
    create << StaffColumnsDdl();
    // The comma joins the staff columns to the ones that follow.
    create.last() += u',';
    create << QStringLiteral("Podr INT NULL, Kat INT NULL, Bud INT NULL, PostCode INT NULL)");
    work.SetSql(create);
    RunQuery(&work, false);
    // The place is a fixed condition, and just the employee filter adds to it. The task filter
    // acts later, in the join.
    QString where = QStringLiteral("WHERE Emp.Place=") + SqlInt(ZpCurrent().CurPlaceCode);
    const QString employees = fltEmp_->GetSql();
    if (!employees.isEmpty())
        where += QStringLiteral(" AND ") + employees;
    work.SetSql({QStringLiteral("INSERT INTO TmpInpEmp(KeyEmp, Podr, Kat, Bud, PostCode)"),
                 QStringLiteral("SELECT Emp.KeyEmp, Emp.Podr, Emp.Kat, Emp.Bud, Emp.PostCode FROM ZpEmp Emp"), where});
    RunQuery(&work, false);
    // Has to run between the insert, which supplies the rows it fills, and the select, which reads
    // and by default sorts by these columns.
    FillStaffColumns(work, QStringLiteral("TmpInpEmp"), QStringLiteral("KeyEmp"), false, fltEmp_->SingleSbdCode());
    QStringList select = RowsSql();
    const QString order = GetOrderBy();
    if (!order.isEmpty())
        select << QStringLiteral("ORDER BY ") + order;
    qSelect()->SetSql(select);
    RunQuery(qSelect(), true);
    // The copy needs the query open; after it the query can be closed, because the grid reads
    // rows_ alone.
    CopyRowsToMTable(*qSelect(), *rows_);
    // Typed values go straight into rows_, so it has to accept writes.
    rows_->SetReadOnly(false);
    CloseQuery(qSelect());
    UpdateActions(true);
}

void TGridInpEmp::GetColumnDefs(QStringList& lines)
{
    QString titles[3] = {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    // NuType and ZdFmt belong to the one code of the filter, so any row gives the right titles.
    // With no rows the three titles stay "-".
    if (HasRows())
        TaskParamTitles(RowInt("NuType"), RowInt("ZdFmt"), false, titles);
    lines = QStringList{QStringLiteral("Таб.№;TabNum;8"),       QStringLiteral("Ф.И.О.;FIO;20"),
                        titles[0] + QStringLiteral(";pprc;12"), titles[1] + QStringLiteral(";pdays;12"),
                        titles[2] + QStringLiteral(";psum;12"), QStringLiteral("Действ.с;BegDate;10"),
                        QStringLiteral("Действ.до;EndDate;10"), QStringLiteral("Выч.вруч.;ClcName;8"),
                        QStringLiteral("Сумма ручн.;csum;12"),  QStringLiteral("За месяц;RepMY;10")};
}

// The titles depend on values that come with the rows, and each opening may bring another code, so
// the columns are rebuilt after the read and not before.
void TGridInpEmp::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    // The parameter titles are those of the code.
    SetRebuildColumns(true);
    RebuildColumnsOnce();
}

// Gives 0 when there is no data set or no current row, and for a NULL field. That makes KeyZdn 0
// the sign of an employee without the task, and callers cannot tell a stored 0 from NULL.
int TGridInpEmp::RowInt(const char* field) const
{
    TLwDataSet* rows = GetDataSet();
    if (!rows || rows->CurrentRow() < 0)
        return 0;
    return rows->FieldValue(QString::fromLatin1(field)).toInt();
}

// Judges the current row: it must not belong to a calculation with a sheet (VedCode not 0), nor be
// one that IsChildVirtual picks out by its parent calculation and ZdPrz. A row without a task can
// pass, which lets a new one be typed in.
bool TGridInpEmp::RowAllowed() const
{
    TZdnRowState state;
    state.KeyZdn = RowInt("KeyZdn");
    state.ParentCalc = RowInt("ParentCalc");
    state.ZdPrz = RowInt("ZdPrz");
    return HasRows() && RowInt("VedCode") == 0 && !IsChildVirtual(state);
}

bool TGridInpEmp::CanEditCell() const
{
    if (!RowAllowed() || !GetOperations().test(kOpChange))
        return false;
    const int field = Grid()->SelectedField();
    if (field < 0)
        return false;
    const QString name = GetDataSet()->FieldName(field).toLower();
    // The manual sum is open just for tasks marked as calculated by hand.
    if (name == QStringLiteral("csum"))
        return RowInt("Calced") == 1;
    // Turns the column into the parameter's index, 0 to 2, and any other column into -1, which is
    // refused.
    const int param = name == QStringLiteral("pprc")    ? 0
                      : name == QStringLiteral("pdays") ? 1
                      : name == QStringLiteral("psum")  ? 2
                                                        : -1;
    if (param < 0)
        return false;
    // With NuType 3, pprc (0) and psum (2) can be edited and pdays (1) cannot. For other types the
    // format decides: a parameter is open when ZdFmtIndex gives it a number other than 0.
    if (RowInt("NuType") == 3)
        return param != 1;
    return ZdFmtIndex(RowInt("ZdFmt"), param) != 0;
}

// Writes one row to the database and returns true only if it was stored. fields limits the update
// of an existing task to the changed columns; a new task takes its values from the row and the
// filter instead.
bool TGridInpEmp::SaveRow(int row, const QStringList& fields)
{
    // RowAllowed and RowInt look at the current row, so it has to be the one being saved.
    rows_->SetCurrentRow(row);
    const auto value = [this, row](const char* name) {
        return rows_->RowValue(row, rows_->FieldIndex(QString::fromLatin1(name)));
    };
    if (!RowAllowed())
        return false;
    const int key = RowInt("KeyZdn");
    TZpZdnRec task(qSelect()->DatabaseName());
    bool locked = false;
    if (key != 0) {
        SetKeyValue(key);
        // The stored task is read again, and the check for a closed calculation below uses its
        // values, not those on screen. If it can no longer be read, nothing is saved.
        if (!task.ReadByKey(key))
            return false;
        // Another user's card on the task keeps it.
        if (!IsDocLockedHere(GetTableName(), QString::number(key))) {
            if (!LockDocument())
                return false;
            // Remembers that the lock was taken here. One that was already held in this program
            // belongs to someone else, such as an open card, and must not be released at the end.
            locked = true;
        }
    } else {
        task.Clear();
        // A value given in the task filter wins, and 0 falls back to the employee's own. With 5 in
        // the filter and 3 in the row the task gets 5; with the filter off it gets 3.
        const auto own = [&value](TFltField* field, const char* column) {
            const int given = FieldInt(field);
            return given != 0 ? given : value(column).toInt();
        };
        task.FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(RowInt("KeyEmp"));
        task.FieldByName(QStringLiteral("Podr"))->SetAsInteger(own(fltZdn_->FltSbd(), "Podr"));
        task.FieldByName(QStringLiteral("Kat"))->SetAsInteger(own(fltZdn_->FltKat(), "Kat"));
        task.FieldByName(QStringLiteral("GrpCode"))->SetAsInteger(own(fltZdn_->FltGrpCode(), "GrpCode"));
        task.FieldByName(QStringLiteral("VidOpl"))->SetAsInteger(own(fltZdn_->FltVidOpl(), "VidOpl"));
        // Here IsOn decides and not the number, because 0 may be meant. With the filter on at 0
        // and the employee's Bud at 2 the task gets 0, where own would have given 2.
        task.FieldByName(QStringLiteral("Bud"))
            ->SetAsInteger(fltZdn_->FltBud()->IsOn() ? FieldInt(fltZdn_->FltBud()) : RowInt("Bud"));
        task.FieldByName(QStringLiteral("Place"))->SetAsInteger(ZpCurrent().CurPlaceCode);
        task.FieldByName(QStringLiteral("RepMY"))->SetAsDateTime(ListMonth());
        task.FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(MonthOf(ZpCurrent().CurCalcMY));
        task.FieldByName(QStringLiteral("OrdCode"))->SetAsInteger(NewOrdCode);
        task.FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(CurDatabase()->UserCode());
        task.FieldByName(QStringLiteral("ClcID"))->SetAsInteger(ClcID());
        task.FieldByName(QStringLiteral("NuCode"))->SetAsInteger(NuCode());
        task.FieldByName(QStringLiteral("ZdPrz"))->SetAsInteger(0);
    }
    // Covers each return below, so a refusal or a failed write does not leave the task locked.
    const auto unlock = qScopeGuard([this, locked] {
        if (locked)
            UnlockDocument();
    });
    // A calculation paid meanwhile keeps its tasks.
    if (ClosedCalcs(task.FieldByName(QStringLiteral("EmpCode"))->GetAsInteger(),
                    task.FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime())
            .contains(task.FieldByName(QStringLiteral("ClcID"))->GetAsInteger())) {
        ShowMessage(QStringLiteral("Расчет работника за этот месяц закрыт"));
        return false;
    }
    const bool transfer = RowInt("NuType") == 3;
    bool saved = false;
    if (key != 0) {
        QString version = value(kTaskRowVersion).toString();
        // Changed and Vanished mean that nothing was written because the stored row is no longer
        // the one shown. The list is then reopened through the event queue, since this method runs
        // inside the grid's change signal and must not replace the rows under it.
        const TRowWriteResult written = UpdateTaskFields(task, version, TaskRowValues(*rows_, row, fields), transfer);
        saved = written == TRowWriteResult::Written;
        if (saved) {
            saving_ = true;
            // The row keeps the version left by this write, so that a second edit is not mistaken
            // for a clash with the first.
            rows_->SetRowValue(row, rows_->FieldIndex(QString::fromLatin1(kTaskRowVersion)), version);
            saving_ = false;
        } else if (written == TRowWriteResult::Changed || written == TRowWriteResult::Vanished) {
            // The list shows what the other user saved.
            QMetaObject::invokeMethod(
                this, [this] { Reopen(); }, Qt::QueuedConnection);
        }
    } else {
        task.FieldByName(QStringLiteral("pPrc"))->SetAsVariant(value("pPrc"));
        task.FieldByName(QStringLiteral("pDays"))->SetAsVariant(value("pDays"));
        // The counterpart of the CASE in RowsSql: for NuType 3 the value shown as pSum is stored
        // in FixSum.
        task.FieldByName(transfer ? QStringLiteral("FixSum") : QStringLiteral("pSum"))->SetAsVariant(value("pSum"));
        const bool manual = RowInt("Calced") == 1;
        task.FieldByName(QStringLiteral("Calced"))->SetAsInteger(manual ? 1 : 0);
        // A sum typed by hand counts only with Calced at 1; otherwise 0 is stored, whatever the
        // row holds.
        task.FieldByName(QStringLiteral("cSum"))->SetAsVariant(manual ? value("cSum") : QVariant(0.0));
        task.Stamping = true;
        saved = task.Insert();
    }
    if (!saved)
        return false;
    // The row now stands for a stored task. With KeyZdn filled in, the next edit of it takes the
    // update path and does not insert a second task, and the version read here is what that update
    // compares with.
    if (key == 0) {
        saving_ = true;
        rows_->SetRowValue(row, rows_->FieldIndex(QStringLiteral("KeyZdn")),
                           task.FieldByName(QStringLiteral("KeyZdn"))->GetAsInteger());
        rows_->SetRowValue(row, rows_->FieldIndex(QStringLiteral("RepMY")),
                           task.FieldByName(QStringLiteral("RepMY"))->GetValue());
        rows_->SetRowValue(row, rows_->FieldIndex(QString::fromLatin1(kTaskRowVersion)), ReadRowVersion(task));
        saving_ = false;
        SetKeyValue(task.FieldByName(QStringLiteral("KeyZdn"))->GetAsInteger());
    }
    DoChange();
    UpdateActions(true);
    return true;
}

void TGridInpEmp::MarkExisting()
{
    TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active())
        return;
    const int current = rows->CurrentRow();
    const int key = rows->FieldIndex(QStringLiteral("KeyZdn"));
    // ToggleRowMark would take the mark off a marked row, so those are passed over. Marks the user
    // set on rows without a task stay as well.
    for (int row = 0; row < rows->RowCount(); ++row)
        if (rows->RowValue(row, key).toInt() != 0 && !Grid()->IsRowMarked(row))
            Grid()->ToggleRowMark(row);
    rows->SetCurrentRow(current);
}

bool TGridInpEmp::FillMarked()
{
    // The new tasks get the same place, months, code and calculation that RowsSql joins by, so
    // they show up when the list is reopened.
    TFillCaller caller;
    caller.Place = ZpCurrent().CurPlaceCode;
    caller.CalcMY = MonthOf(ZpCurrent().CurCalcMY);
    caller.UsrCode = CurDatabase()->UserCode();
    caller.NuCode = NuCode();
    caller.ClcID = ClcID();
    caller.OrdCode = NewOrdCode;
    caller.RepMY = ListMonth();
    if (!FillMarkedTasks(this, caller))
        return false;
    DoChange();
    Reopen();
    return true;
}

bool TGridInpEmp::DeleteMarked(TLwQuery* query)
{
    if (!HasRows())
        return false;
    TLwDataSet* rows = GetDataSet();
    const int current = rows->CurrentRow();
    // Describes the current row, so the loop below has to move to each marked row before calling
    // it.
    const auto state = [this] {
        TZdnRowState s;
        s.KeyZdn = RowInt("KeyZdn");
        s.VedCode = RowInt("VedCode");
        s.ParentCalc = RowInt("ParentCalc");
        s.ZdPrz = RowInt("ZdPrz");
        s.Reg = RowInt("Reg");
        return s;
    };
    QList<TZdnRowState> marked;
    for (int row = 0; row < rows->RowCount(); ++row)
        if (Grid()->IsRowMarked(row)) {
            rows->SetCurrentRow(row);
            marked.append(state());
        }
    // The user's row must be current again before state() is called once more below, where it
    // describes that row and not the last marked one.
    rows->SetCurrentRow(current);
    TZdnEditContext context;
    context.CurPlace = ZpCurrent().CurPlaceCode;
    // A separate query leaves the statement of the one passed in, which may be the list's own
    // select, untouched.
    TLwQuery own(query->DatabaseName());
    const bool deleted = DeleteMarkedTasks(&own, marked, state(), context);
    // After a refusal the marks stay, so the user need not choose the rows again.
    if (deleted)
        Grid()->ClearMarks();
    return deleted;
}

std::unique_ptr<TTableRec> TGridInpEmp::CreateDataRecord()
{
    auto rec = std::make_unique<TZpZdnRec>(qSelect()->DatabaseName());
    rec->SkipReadBack = true;
    return rec;
}

void TGridInpEmp::BeforeOperation(int& code, QVariant& key)
{
    // Change becomes add here, so the same command works on every row whether or not the task
    // exists. Anything else, such as delete or view, is cancelled through kOpNone.
    if (RowInt("KeyZdn") == 0) {
        // An employee without the task: only adding it makes sense.
        if (code != kOpAdd && code != kOpChange) {
            code = kOpNone;
            return;
        }
        code = kOpAdd;
    }
    // Called once change has become add, and before the record is filled, so that its own
    // preparation cannot overwrite the values set below.
    TGridTools::BeforeOperation(code, key);
    TZdnRowState state;
    state.ParentCalc = RowInt("ParentCalc");
    state.ZdPrz = RowInt("ZdPrz");
    // Tasks that IsChildVirtual recognises can be looked at but not changed, deleted or copied.
    if (IsChildVirtual(state) && (code == kOpChange || code == kOpDelete || code == kOpCopy))
        code = kOpView;
    TTableRec* rec = DataRec();
    if (code != kOpAdd || !rec)
        return;
    const auto own = [this](TFltField* field, const char* column) {
        const int given = FieldInt(field);
        return given != 0 ? given : RowInt(column);
    };
    // The same set of fields that SaveRow gives a new task, so a change to one list belongs in the
    // other too. The difference is Calced, which starts at 0 here and comes from the row there.
    rec->FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(RowInt("KeyEmp"));
    rec->FieldByName(QStringLiteral("Podr"))->SetAsInteger(own(fltZdn_->FltSbd(), "Podr"));
    rec->FieldByName(QStringLiteral("Kat"))->SetAsInteger(own(fltZdn_->FltKat(), "Kat"));
    rec->FieldByName(QStringLiteral("GrpCode"))->SetAsInteger(own(fltZdn_->FltGrpCode(), "GrpCode"));
    rec->FieldByName(QStringLiteral("VidOpl"))->SetAsInteger(own(fltZdn_->FltVidOpl(), "VidOpl"));
    rec->FieldByName(QStringLiteral("Bud"))
        ->SetAsInteger(fltZdn_->FltBud()->IsOn() ? FieldInt(fltZdn_->FltBud()) : RowInt("Bud"));
    rec->FieldByName(QStringLiteral("Place"))->SetAsInteger(ZpCurrent().CurPlaceCode);
    rec->FieldByName(QStringLiteral("RepMY"))->SetAsDateTime(ListMonth());
    rec->FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(MonthOf(ZpCurrent().CurCalcMY));
    rec->FieldByName(QStringLiteral("OrdCode"))->SetAsInteger(NewOrdCode);
    rec->FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(CurDatabase()->UserCode());
    rec->FieldByName(QStringLiteral("ClcID"))->SetAsInteger(ClcID());
    rec->FieldByName(QStringLiteral("NuCode"))->SetAsInteger(NuCode());
    rec->FieldByName(QStringLiteral("ZdPrz"))->SetAsInteger(0);
    rec->FieldByName(QStringLiteral("Calced"))->SetAsInteger(0);
}

QDialog* TGridInpEmp::CreateCardForm(int code)
{
    Q_UNUSED(code);
    // NuType is known for an employee without a task as well, so adding opens the right form too.
    if (RowInt("NuType") == 3)
        return new TFormZdnSend();
    return new TFormZdn();
}

bool TGridInpEmp::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

void TGridInpEmp::ActionStateChanging(QAction* action, bool& enabled)
{
    // The base class decides first, and an action it has disabled is never enabled again here.
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    // These three work on marked or on all rows, so they need rows but do not depend on what the
    // current one allows.
    if (action == nFillZdn_ || action == nDelSel_ || action == nSelExists_) {
        enabled = HasRows();
        return;
    }
    const bool hasTask = HasRows() && RowInt("KeyZdn") != 0;
    switch (TagOperation(ActionTag(action))) {
    case kOpAdd:
        // Adding asks for no existing task, unlike changing, copying and deleting.
        enabled = RowAllowed();
        break;
    case kOpChange:
    case kOpCopy:
    case kOpDelete:
        enabled = RowAllowed() && hasTask;
        break;
    case kOpView:
        // Viewing leaves RowAllowed out, so a task of a closed calculation can still be looked at.
        enabled = hasTask;
        break;
    default:
        break;
    }
}

void ShowGroupInput(QWidget* mainForm)
{
    auto* list = new TGridInpEmp(mainForm);
    list->IsChild = true;
    // Deletes the window when it closes. A window that was never shown does not get that far, so
    // it is deleted separately below.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
    // Refused at its filter, the window never showed.
    if (!list->isVisible())
        list->deleteLater();
}

void RegisterGroupInputCommands()
{
    // Each call of the command makes a new window, so several lists can be open side by side.
    RegisterPayrollCommand(QStringLiteral("nGrpEmpZdn"), [](QWidget* main) { ShowGroupInput(main); });
}
