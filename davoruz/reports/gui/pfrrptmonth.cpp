/*
 * Lists the months of one year and branch that have stored report lines, and computes, copies,
 * changes or deletes a month's report. The list window reads distinct months by SQL, while the
 * lines themselves travel through a TRptLst: the branch is set, SetPeriod loads the month, the
 * lines are altered, Save writes them. The month card shares this scheme, working on the BaseList
 * of its grid and saving it in ApplyRec. Derived classes supply the line list, the calculation and
 * the card, so a further report needs just those three and a table name. After a compute, copy or
 * card the list is reopened on the month concerned.
 */
#include "davoruz/reports/gui/pfrrptmonth.h"

#include "davoruz/cards/payrollimport.h"
#include "davoruz/core/gui/yearregpanel.h"
#include "davoruz/core/incarm.h"
#include "davoruz/reports/gui/pfrrpt.h"
#include "davoruz/reports/pfrcalc.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives the rights for the full set of operations. The constructor intersects them with what the
// particular list offers, so a list built without kOpCopy gets no right to copy.
TActionSet PfrMonthRights()
{
    // Copying writes a month as computing does, so it asks the same level.
    return EsnAdvanceRights(ActionSetOf({kOpSort}), ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpCopy}));
}

// Builds an SQL CASE that turns the month number of LstMY into its name with a small first letter;
// month 3 adds "WHEN 3 THEN" and the quoted name. MonthName must give a non-empty text for 1 to
// 12, because the first character is accessed unconditionally.
QString PfrMonthCase()
{
    QStringList cases{QStringLiteral("CASE EXTRACT(MONTH FROM LstMY)::int")};
    for (int month = 1; month <= 12; ++month) {
        QString name = MonthName(month);
        name[0] = name.at(0).toLower();
        cases << QStringLiteral("WHEN ") + SqlInt(month) + QStringLiteral(" THEN ") + SqlStr(name);
    }
    cases << QStringLiteral("END");
    return cases.join(u' ');
}

} // namespace

void ClearRptList(TRptLst& list)
{
    // The codes are gathered before anything is changed, so the walk by index does not depend on
    // what SetValue does to the list's items.
    QStringList keys;
    for (int i = 0; i < list.Count(); ++i)
        keys << list.Item(i).Shifr;
    // A code that stands on several items is set to zero once.
    keys.removeDuplicates();
    for (const QString& key : keys)
        list.SetValue(key, Currency());
}

// Clearing first makes codes that exist just in the target end at zero: a target of A=5, B=7 and a
// source of A=3 give A=3, B=0. The two must be different lists, or the clearing would empty the
// source as well. Branch and period are not copied, so the target is saved under its own.
void CopyRptList(const TRptLst& source, TRptLst& target)
{
    ClearRptList(target);
    for (int i = 0; i < source.Count(); ++i)
        target.SetValue(source.Item(i).Shifr, source.Value(source.Item(i).Shifr));
}

// ---------------------------------------------------------------------------
// TGridPfrRptMonth

TGridRptMonth::TGridRptMonth(const QString& caption, const QString& tableName, const TActionSet& operations,
                             QWidget* parent)
    : TGridTools(parent), tableName_(tableName)
{
    SetBaseCaption(caption);
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("iMonth"));
    DefaultOrderBy = QStringLiteral("EndMY");
    SetOperations(operations);
    TActionSet rights = PfrMonthRights();
    rights &= operations;
    SetRights(rights);

    auto* panel = new TYearRegPanel(this);
    yearEdit_ = panel->AddYear("YearSpinEdit", 1900, 2900);
    begYear_ = panel->AddCheck("EBegYear", QStringLiteral("Пересчет с начала года"));
    reg_ = panel->AddBranch(CurCou());

    // Takes over the spinner's starting year before its signal is connected. The window is not
    // visible yet, so no query runs.
    SetYear(yearEdit_->value());
    connect(yearEdit_, &QSpinBox::valueChanged, this, [this](int year) { SetYear(year); });
    connect(reg_, &QComboBox::currentIndexChanged, this, [this] {
        if (!isVisible())
            return;
        // The month number is kept as the key so that the same month can be found again among the
        // other branch's rows.
        SetKeyValue(CurrentMonth());
        Reopen();
    });
}

// The spinner and the period dialog both come through here. An unchanged year returns at once
// without reading, which is why kOpAdd calls Reopen itself. While the window is hidden the year is
// just stored, and PrepareQuery uses it at the next opening.
void TGridRptMonth::SetYear(int year)
{
    if (year == year_)
        return;
    year_ = year;
    // The spinner always shows the list's year, also when it came from the
    // period dialog.
    const QSignalBlocker quiet(yearEdit_);
    yearEdit_->setValue(year);
    if (isVisible())
        Reopen();
}

int TGridRptMonth::Reg() const
{
    return reg_->currentIndex() < 0 ? 0 : reg_->currentData().toInt();
}

// The table holds many lines per month, and DISTINCT folds them into one row per month and branch.
// The table name goes into the SQL unquoted, so it must be a fixed identifier given by the derived
// class.
void TGridRptMonth::PrepareQuery()
{
    TGridTools::PrepareQuery();
    const int reg = Reg();
    QStringList lines{QStringLiteral("SELECT DISTINCT LstMY EndMY, EXTRACT(MONTH FROM LstMY)::int iMonth,"),
                      QStringLiteral("COALESCE(Reg,0) Reg, COALESCE(Reg,0) RegName,"),
                      PfrMonthCase() + QStringLiteral(" AS Month"), QStringLiteral("FROM ") + tableName_,
                      QStringLiteral("WHERE EXTRACT(YEAR FROM LstMY)=") + SqlInt(year_)};
    // Branch 0 stands for lines whose Reg is 0 or NULL; any other branch gets its condition from
    // MakeCouWhere.
    lines << (reg == 0 ? QStringLiteral("AND COALESCE(Reg,0)=0")
                       : MakeCouWhere(QStringLiteral("AND"), reg, nullptr, QStringLiteral("Reg")));
    const QString order = GetOrderBy();
    if (!order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + order;
    qSelect()->SetSql(lines);
}

void TGridRptMonth::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Месяц;Month;30"), QStringLiteral("RUZ;RegName;15")};
}

// The query returns the branch number again as RegName, and this handler shows it as the branch's
// name. Where the text is not for display the plain number stays.
void TGridRptMonth::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        query->SetOnGetText(QStringLiteral("RegName"), [](const TLwField& field, QString& text, bool displayText) {
            text = displayText ? FormatCouName(field.AsInteger()) : field.AsString();
        });
}

QVariant TGridRptMonth::GetRecordKey() const
{
    return CurrentMonth();
}

// Returns 0 when there is no open data set or no current row. Callers take 0 as "no month" and
// must not build a date from it.
int TGridRptMonth::CurrentMonth() const
{
    TLwDataSet* data = GetDataSet();
    if (!data || !data->Active() || data->CurrentRow() < 0)
        return 0;
    return data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("iMonth"))).toInt();
}

// The result of adding and copying is that of the card opened at the end. The month is stored
// before the card appears, so false can also mean that it was computed or copied and the card then
// left without saving.
bool TGridRptMonth::Operation(int code)
{
    switch (code) {
    case kOpAdd: {
        // A head-branch user computes for a branch he names.
        if (reg_->currentText().trimmed().isEmpty() && CurCou() == kRegionHeadCou)
            return false;
        int year = year_;
        // The dialog starts at the month of the main parameters, or at January when none is set
        // there.
        int month = IncMainParams().Month > 0 ? IncMainParams().Month : 1;
        TPayrollImportDialogs& dialogs = PayrollImportDialogs();
        if (!dialogs.SelectPeriod || !dialogs.SelectPeriod(year, month, false))
            return false;
        // The year must be set before the loop, since ComputeMonth builds its dates from year_.
        SetYear(year);
        // With the check box on, month 4 computes 1, 2, 3 and 4; with it off, just 4. The first
        // failure ends the loop, and the months saved before it stay stored.
        for (int m = begYear_->isChecked() ? 1 : month; m <= month; ++m)
            if (!ComputeMonth(m))
                break;
        SetKeyValue(month);
        Reopen();
        return OpenMonth(kOpChange, month);
    }
    case kOpCopy: {
        const int from = CurrentMonth();
        if (from == 0)
            return false;
        int year = year_;
        // The target starts as the source month, so confirming the dialog unchanged counts as a
        // cancel.
        int to = from;
        TPayrollImportDialogs& dialogs = PayrollImportDialogs();
        if (!dialogs.SelectPeriod || !dialogs.SelectPeriod(year, to, true) || to == from)
            return false;
        if (!CopyMonth(from, to))
            return false;
        SetKeyValue(to);
        Reopen();
        return OpenMonth(kOpChange, to);
    }
    case kOpChange:
    case kOpView:
    case kOpDelete: {
        const int month = CurrentMonth();
        // Deleting also goes through the card: it is opened in delete mode, and the lines are
        // emptied when the card is applied.
        return month != 0 && OpenMonth(code, month);
    }
    default:
        return TGridTools::Operation(code);
    }
}

bool TGridRptMonth::ComputeMonth(int month)
{
    // The branch has to be on the list before SetPeriod, which loads the stored lines for month
    // and branch together.
    const std::unique_ptr<TRptLst> list = MakeList();
    list->Reg = Reg();
    // The stored month is read for its version: a save by another user
    // meanwhile is refused, never overwritten unseen.
    if (!list->SetPeriod(QDate(year_, month, 1)))
        return false;
    // The loaded amounts are dropped, so a code that the calculation no longer yields does not get
    // stored again with its old value.
    ClearRptList(*list);
    return CalcList(*list) && list->Save();
}

// Both months belong to the list's year and branch. The target is loaded although its lines are
// replaced, because Save needs the version that was read, as in ComputeMonth.
bool TGridRptMonth::CopyMonth(int from, int to)
{
    const std::unique_ptr<TRptLst> source = MakeList();
    source->Reg = Reg();
    const std::unique_ptr<TRptLst> target = MakeList();
    target->Reg = Reg();
    if (!source->SetPeriod(QDate(year_, from, 1)) || !target->SetPeriod(QDate(year_, to, 1)))
        return false;
    CopyRptList(*source, *target);
    return target->Save();
}

bool TGridRptMonth::OpenMonth(int mode, int month)
{
    // An operation the user has no right to falls back to viewing, so the card still opens but
    // cannot change anything.
    if (mode != kOpView && !GetRightsOperations().test(size_t(mode)))
        mode = kOpView;
    const std::unique_ptr<TChildFormAvto> card = MakeCard(mode, QDate(year_, month, 1));
    const bool saved = RunModal(*card) == QDialog::Accepted;
    SetKeyValue(month);
    Reopen();
    return saved;
}

// ---------------------------------------------------------------------------
// TFormPfrRptMonth

TFormRptMonth::TFormRptMonth(TGridRptSection* grid, int mode, int reg, const QDate& period, QWidget* parent)
    : TChildFormAvto(parent), grid_(grid)
{
    SetBaseCaption(QStringLiteral("Расчет страховых взносов по ПФР"));
    // The card has no table record of its own; its lines are saved through the grid's list in
    // ApplyRec.
    DbBound = false;
    SetMode(mode);
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Месяц"), Body()));
    month_ = new QComboBox(Body());
    month_->setObjectName(QStringLiteral("Month"));
    // Months are added in order, so an item's index is its month minus 1. SetPeriodDate and the
    // change handler rely on this.
    for (int m = 1; m <= 12; ++m)
        month_->addItem(MonthName(m), m);
    top->addWidget(month_);
    top->addStretch();
    layout->addLayout(top);
    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("PageControl"));
    auto* page = new QWidget(pages);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pages->addTab(page, QStringLiteral("Расчет налогов"));
    layout->addWidget(pages, 1);
    grid_->Dock(page);
    // Adding the grid to the layout makes it a child of the page, so Qt deletes it together with
    // the card. The caller that created the grid must not delete it.
    pageLayout->addWidget(grid_);
    // These settings come before SetPeriodDate, which loads the lines.
    grid_->BaseList().Reg = reg;
    grid_->BaseList().Cumulative = false;
    grid_->SetAllowEdit(InModeSet(mode, TModeSet::Edit) && mode != kOpDelete);
    // Another month is chosen only while the clerk may change the report.
    month_->setEnabled(InModeSet(mode, TModeSet::Edit) && mode != kOpDelete);
    // period_ is still an invalid date here, so this first call cannot be mistaken for an
    // unchanged month and does load. It runs before the combo box is connected.
    SetPeriodDate(period);
    grid_->Execute();
    connect(month_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            SetPeriodDate(QDate(period_.year(), index + 1, 1));
    });
    resize(1040, 380);
}

void TFormRptMonth::SetPeriodDate(const QDate& date)
{
    // Any day is brought to the first of its month, so 17 May and 1 May are the same period and
    // cause no second load.
    const QDate month(date.year(), date.month(), 1);
    if (month == period_)
        return;
    period_ = month;
    {
        const QSignalBlocker quiet(month_);
        month_->setCurrentIndex(month.month() - 1);
    }
    grid_->SetPeriod(month);
    setWindowTitle(GetBaseCaption() + QStringLiteral(" за ") + MonthName(month.month()) + u' '
                   + QString::number(month.year()));
}

// A delete is a save of the emptied list. Viewing skips the save, and a refused save returns false
// before the base class does its part.
bool TFormRptMonth::ApplyRec(int state, TTableRec* rec)
{
    if (InModeSet(Mode(), TModeSet::Delete))
        ClearRptList(grid_->BaseList());
    if ((InModeSet(Mode(), TModeSet::Edit) || InModeSet(Mode(), TModeSet::Delete)) && !grid_->BaseList().Save())
        return false;
    return TChildFormAvto::ApplyRec(state, rec);
}

// ---------------------------------------------------------------------------
// The pension-fund report

TGridPfrRptMonth::TGridPfrRptMonth(QWidget* parent)
    : TGridRptMonth(QStringLiteral("Расчеты платежей по ПФР (по месяцам)"), QStringLiteral("IncPfrRptLst"),
                    ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpSort}), parent)
{
    setObjectName(QStringLiteral("GridPfrRptMonth"));
}

std::unique_ptr<TRptLst> TGridPfrRptMonth::MakeList() const
{
    return std::make_unique<TPfrRptLst>();
}

bool TGridPfrRptMonth::CalcList(TRptLst& list)
{
    // The cast holds because the list comes from MakeList of this same class. If one of the two is
    // changed to another list type, the other must follow.
    return CalcPfrMonth(static_cast<TPfrRptLst&>(list));
}

std::unique_ptr<TChildFormAvto> TGridPfrRptMonth::MakeCard(int mode, const QDate& period)
{
    // The list window is the card's Qt parent, yet the returned pointer owns the card. Deleting
    // the card takes it off its parent, so it is not deleted twice.
    return std::make_unique<TFormPfrRptMonth>(mode, Reg(), period, this);
}

TFormPfrRptMonth::TFormPfrRptMonth(int mode, int reg, const QDate& period, QWidget* parent)
    : TFormRptMonth(new TGridPfrRpt(), mode, reg, period, parent)
{
    setObjectName(QStringLiteral("FormPfrRptMonth"));
}

TGridPfrRpt* TFormPfrRptMonth::Grid() const
{
    // The constructor passes a TGridPfrRpt to the base class, so the section is known to be of
    // that type.
    return static_cast<TGridPfrRpt*>(Section());
}
