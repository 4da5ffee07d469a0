/*
 * Gives employee lists a month selector with a check box and a history window for the current row.
 * A change made by the user goes through PeriodChanged, which rereads an open list, refreshes the
 * actions, tells the owner and sets the history range; changes made by code are held back by
 * settingPeriod_. Rows can be edited only in the current calculation month. For history,
 * BuildHistorySql makes the statement, ShowHistory tries it out, and TGridEmpHistory shows it
 * limited to the range, which is static and so shared by the lists and their history windows.
 */
#include "payroll/work/gui/gridempbase.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/gui/zpplacewindows.h"
#include "payroll/work/gui/formdateflt.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Reduces a date to its month: 17.05.2024 gives 01.05.2024. An invalid date gives a null one, so
// two periods can be compared without regard to the day.
QDate FirstOfMonth(TDateTime date)
{
    const QDate d = date.ToQDate();
    return d.isValid() ? QDate(d.year(), d.month(), 1) : QDate();
}

// Gives an invalid value when there is no data set, no current row or no such column.
// BuildHistorySql uses this to tell a missing EmpCode column from a value.
QVariant CurrentValue(TLwDataSet* data, const QString& field)
{
    if (!data || data->CurrentRow() < 0)
        return QVariant();
    const int column = data->FieldIndex(field);
    return column < 0 ? QVariant() : data->RowValue(data->CurrentRow(), column);
}

} // namespace

TGridEmpBase::TGridEmpBase(QWidget* parent) : TGridTools(parent)
{
    frame_ = new QWidget(PanelGrid());
    frame_->setObjectName(QStringLiteral("frPeriod"));
    auto* row = new QHBoxLayout(frame_);
    row->setContentsMargins(2, 2, 2, 2);
    label_ = new QLabel(QStringLiteral("Период"), frame_);
    period_ = new TMonthYearEdit(frame_);
    period_->setObjectName(QStringLiteral("ePeriod"));
    period_->SetLabelControl(label_);
    checkBox_ = new QCheckBox(QStringLiteral("Без накопителей"), frame_);
    checkBox_->setObjectName(QStringLiteral("cbCheck"));
    checkBox_->setChecked(true);
    row->addWidget(label_);
    row->addWidget(period_);
    row->addWidget(checkBox_);
    row->addStretch();
    // Puts the period frame above the grid, as the first item of the panel's layout.
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelGrid()->layout()))
        layout->insertWidget(0, frame_);
    frame_->setFixedHeight(frame_->sizeHint().height());
    // The starting month is set before OnChange is assigned, so building the list does not set off
    // PeriodChanged.
    SetPeriodDate(ZpCurrent().CurCalcMY);
    period_->OnChange = [this](QObject*) {
        if (!settingPeriod_)
            PeriodChanged();
    };
    connect(checkBox_, &QCheckBox::toggled, this, [this] {
        if (!settingPeriod_)
            PeriodChanged();
    });
    QAction* history = ButtonBar()->addAction(QStringLiteral("История"));
    history->setObjectName(QStringLiteral("BtnHistory"));
    history->setToolTip(QStringLiteral("История"));
    DMBmp().SetItemImage(history, 59);
    history->setData(2000);
    connect(history, &QAction::triggered, this, [this] { ShowHistory(); });
}

TGridEmpBase::~TGridEmpBase() = default;

// One value for the whole program, returned by reference so that PeriodChanged and the history
// window can write it.
TDateTime& TGridEmpBase::HistoryStart()
{
    static TDateTime start;
    return start;
}

TDateTime& TGridEmpBase::HistoryEnd()
{
    static TDateTime end;
    return end;
}

// Covers whole months through an open upper bound. A start of 01.01.2024 and an end anywhere in
// May 2024 give cm>= 1 January and cm< 1 June; an end in December moves on to 1 January of the
// next year. The name cm is the column alias from BuildHistorySql, so the condition fits only
// around that statement.
QString TGridEmpBase::HistoryFilter()
{
    const QDate end = HistoryEnd().ToQDate().addMonths(1);
    return QStringLiteral("cm>=") + SqlDate(HistoryStart()) + QStringLiteral(" AND cm<")
           + SqlDate(TDateTime::FromDate(end.year(), end.month(), 1));
}

int TGridEmpBase::GetPeriodYear() const
{
    return period_->GetDate().ToQDate().year();
}

int TGridEmpBase::GetPeriodMonth() const
{
    return period_->GetDate().ToQDate().month();
}

// Sets the month from code without PeriodChanged: nothing is reread here and OnPeriodChange is not
// called. The list is marked Stale instead. A year or month that is not positive, or the month
// already shown, changes nothing.
void TGridEmpBase::SetPeriod(int year, int month)
{
    if (year <= 0 || month <= 0)
        return;
    const TDateTime date = TDateTime::FromDate(year, month, 1);
    if (FirstOfMonth(period_->GetDate()) == date.ToQDate())
        return;
    settingPeriod_ = true;
    period_->SetDate(date);
    settingPeriod_ = false;
    // A list hidden meanwhile reads its rows when it shows again.
    Stale = true;
}

void TGridEmpBase::SetPeriodYear(int year)
{
    // A selector without a valid date reports month 0; January is taken then, as SetPeriod would
    // ignore the call otherwise.
    SetPeriod(year, qMax(GetPeriodMonth(), 1));
}

void TGridEmpBase::SetPeriodMonth(int month)
{
    SetPeriod(GetPeriodYear(), month);
}

bool TGridEmpBase::GetCheckFlag() const
{
    return checkBox_->isChecked();
}

// Like SetPeriod, works silently, but does not mark the list as Stale.
void TGridEmpBase::SetCheckFlag(bool on)
{
    settingPeriod_ = true;
    checkBox_->setChecked(on);
    settingPeriod_ = false;
}

// The first day of the chosen month, or a zero date when the selector holds no valid one.
TDateTime TGridEmpBase::GetPeriodDate() const
{
    const QDate d = FirstOfMonth(period_->GetDate());
    return d.isValid() ? TDateTime::FromDate(d.year(), d.month(), 1) : TDateTime();
}

void TGridEmpBase::SetPeriodDate(TDateTime date)
{
    const QDate d = date.ToQDate();
    if (d.isValid())
        SetPeriod(d.year(), d.month());
}

// With the period frame hidden the list has no month of its own to compare, so it counts as
// current and its rows stay editable.
bool TGridEmpBase::IsCurrentPeriod() const
{
    if (frame_->isHidden())
        return true;
    return GetPeriodDate().ToQDate() == FirstOfMonth(ZpCurrent().CurCalcMY);
}

void TGridEmpBase::SetDataSetActive(bool active)
{
    // Opening reads the rows for the month now chosen, so the mark left by SetPeriod is dropped.
    if (active)
        Stale = false;
    TGridTools::SetDataSetActive(active);
}

void TGridEmpBase::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    ColumnsChanged();
}

// The edit actions depend on the period, so they are worked out again together with the menus.
void TGridEmpBase::UpdateMenus()
{
    TGridTools::UpdateMenus();
    UpdateActions(true);
}

void TGridEmpBase::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    // Rows are written in the current calculation month only.
    const QString name = action->objectName();
    if (name == QStringLiteral("BtnAdd") || name == QStringLiteral("BtnCopy") || name == QStringLiteral("BtnChange")
        || name == QStringLiteral("BtnDelete"))
        enabled = IsCurrentPeriod();
}

// Rows are reread only if the list is open; a closed one will read them when it opens. The owner
// is told after that, so it finds the new rows in place.
void TGridEmpBase::PeriodChanged()
{
    if (GetDataSet() && GetDataSet()->Active())
        Reopen();
    UpdateActions(true);
    const TDateTime period = GetPeriodDate();
    if (OnPeriodChange)
        OnPeriodChange(this, GetCheckFlag(), period);
    const QDate d = period.ToQDate();
    // History starts as the year up to the chosen month: May 2024 gives 01.01.2024 to 01.05.2024.
    // An invalid period keeps the earlier range.
    if (d.isValid()) {
        HistoryStart() = TDateTime::FromDate(d.year(), 1, 1);
        HistoryEnd() = period;
    }
}

// Builds the history of one code for one employee from the current row. The statement stays empty
// when there is no record or no current row, or when the table is neither ZpRez nor ZpZdn;
// ShowHistory takes that as nothing to show. Each caption is written as alias=title, and the alias
// must be one the SELECT returns.
void TGridEmpBase::BuildHistorySql(QStringList& sql, QStringList& captions, QString& title)
{
    captions = QStringList{QStringLiteral("cm=В месяце"), QStringLiteral("ClcName=Расчет"),
                           QStringLiteral("SbdName=Подразделение"), QStringLiteral("zm=За период"),
                           QStringLiteral("calced=Вручную")};
    TTableRec* rec = DataRec();
    TLwDataSet* data = GetDataSet();
    if (!rec || !data || data->CurrentRow() < 0)
        return;
    const QString table = rec->TableName();
    const int code = CurrentValue(data, QStringLiteral("NuCode")).toInt();
    QString extra;
    if (table.compare(QStringLiteral("ZpRez"), Qt::CaseInsensitive) == 0) {
        title = QStringLiteral("Результаты ");
        captions << QStringLiteral("rez=Результат");
        extra = QStringLiteral("r.rez,");
    } else if (table.compare(QStringLiteral("ZpZdn"), Qt::CaseInsensitive) == 0) {
        title = QStringLiteral("Задания ");
        // The titles of the three task parameters depend on the code's format and type, so they
        // are looked up. If the code is not found, the parameters are still selected but get no
        // captions, and so no columns.
        TLwQuery nu;
        nu.SetSql({QStringLiteral("SELECT NuType, ZdFmt FROM ZpNu WHERE Code=") + SqlInt(code)});
        RunQuery(&nu, true);
        if (!nu.IsEmpty()) {
            QString t1, t2, t3;
            NuParamList().GetNuParamTitles(nu.FieldByName(QStringLiteral("ZdFmt")).AsInteger(),
                                           nu.FieldByName(QStringLiteral("NuType")).AsInteger() == 3, true, t1, t2, t3);
            captions << QStringLiteral("pPrc=") + t1 << QStringLiteral("pDays=") + t2 << QStringLiteral("pSum=") + t3;
        }
        extra = QStringLiteral("r.pPrc,r.pDays,r.pSum,");
    } else {
        return;
    }
    title += QStringLiteral("с кодом ") + QString::number(code);
    // Lists differ in what they call the employee's key: EmpCode is tried first, then KeyEmp.
    QVariant emp = CurrentValue(data, QStringLiteral("EmpCode"));
    if (!emp.isValid())
        emp = CurrentValue(data, QStringLiteral("KeyEmp"));
    TLwQuery fio;
    fio.SetSql({QStringLiteral("SELECT Fio FROM ZpEmp WHERE KeyEmp=") + SqlInt(emp.toInt())});
    RunQuery(&fio, true);
    if (!fio.IsEmpty())
        title += QStringLiteral(". ") + fio.FieldByName(QStringLiteral("Fio")).AsString().trimmed();
    // The extra columns stand between others, which is why their text ends with a comma. The outer
    // joins keep rows whose calculation or subdivision is not found.
    sql = QStringList{
        QStringLiteral("SELECT"),
        QStringLiteral("r.") + rec->PrimaryFields() + u',',
        QStringLiteral("r.CalcMY AS cm,Clc.Name ClcName,"),
        QStringLiteral("Sbd.name SbdName,"),
        extra,
        QStringLiteral("(CASE r.calced WHEN 0 THEN '' ELSE '*' end) AS calced,"),
        QStringLiteral("r.RepMY AS zm"),
        QStringLiteral("FROM ") + table + QStringLiteral(" r"),
        QStringLiteral("LEFT OUTER JOIN ZpNu nu ON nu.Code = r.nucode"),
        QStringLiteral("LEFT OUTER JOIN ZpCalcs Clc ON Clc.ID = r.ClcID"),
        QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.keysbd = r.podr"),
        QStringLiteral("WHERE r.nucode=") + SqlInt(code),
        QStringLiteral("AND r.empcode=") + SqlInt(emp.toInt()),
        QStringLiteral("ORDER BY r.CalcMY,r.RepMY"),
    };
}

// Returns the opened window, or null when there is no history to build or the statement fails. The
// window deletes itself on closing, so the pointer must not be kept beyond that.
QWidget* TGridEmpBase::ShowHistory()
{
    QStringList sql;
    QStringList captions;
    QString title;
    BuildHistorySql(sql, captions, title);
    if (sql.isEmpty())
        return nullptr;
    // The statement is run once before any window is made, so a failing one opens nothing. The
    // window gets the text from the probe and not from sql, because PrepareHistoryQuery is given
    // the query and may change it.
    TLwQuery probe;
    probe.SetSql(sql);
    PrepareHistoryQuery(probe);
    if (!TryRunQuery(&probe, true))
        return nullptr;
    auto* history = new TGridEmpHistory(probe.Sql(), captions, title, this);
    history->setAttribute(Qt::WA_DeleteOnClose);
    // The window has this list as its parent and is destroyed with it at the latest; the flag
    // makes it stand on its own instead of inside the list.
    history->setWindowFlag(Qt::Window, true);
    history->IsChild = true;
    history->Execute();
    return history;
}

// --- the history window ---

TGridEmpHistory::TGridEmpHistory(const QStringList& sql, const QStringList& captions, const QString& title,
                                 QWidget* parent)
    : TGridTools(parent), sql_(sql), captions_(captions), title_(title)
{
    setObjectName(QStringLiteral("GridEmpHistory"));
    QAction* filter = ButtonBar()->addAction(QStringLiteral("Фильтр"));
    filter->setObjectName(QStringLiteral("BtnHistoryFilter"));
    connect(filter, &QAction::triggered, this, &TGridEmpHistory::AskHistoryPeriod);
}

// The statement becomes a subquery because its alias cm cannot be named in a WHERE at its own
// level. The range is read afresh each time, so Reopen is enough to apply a new one.
void TGridEmpHistory::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(QStringList{QStringLiteral("SELECT * FROM (")} + sql_
                      + QStringList{QStringLiteral(") h WHERE ") + TGridEmpBase::HistoryFilter()});
    qSelect()->SetOnGetText(QStringLiteral("cm"), [](const TLwField& field, QString& text, bool) {
        text = field.IsNull() ? QString() : FormatCalcMonth(field.AsDateTime().ToQDate());
    });
    qSelect()->SetOnGetText(QStringLiteral("zm"), [](const TLwField& field, QString& text, bool) {
        text = field.IsNull() ? QString() : FormatCalcMonth(field.AsDateTime().ToQDate());
    });
}

// Turns "cm=В месяце" into the column line "В месяце;cm;15". The split is at the first equals
// sign, so a title may contain others.
void TGridEmpHistory::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    for (const QString& item : captions_) {
        const int eq = item.indexOf(u'=');
        lines << item.mid(eq + 1) + u';' + item.left(eq) + QStringLiteral(";15");
    }
}

void TGridEmpHistory::UpdateCaption()
{
    setWindowTitle(title_);
}

// The dialog works on copies, so cancelling leaves the shared range as it was. An accepted range
// also holds for history opened from other lists, until a period change there replaces it.
void TGridEmpHistory::AskHistoryPeriod()
{
    TDateTime start = TGridEmpBase::HistoryStart();
    TDateTime end = TGridEmpBase::HistoryEnd();
    if (!AskDateRange(start, end))
        return;
    TGridEmpBase::HistoryStart() = start;
    TGridEmpBase::HistoryEnd() = end;
    Reopen();
}
