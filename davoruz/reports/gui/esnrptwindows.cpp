/*
 * Lets the user compute, view, correct, delete and print the advance-payment reports, one month or
 * one quarter at a time. TGridEsnRptMonth lists the stored months of a year and branch; adding a
 * month computes and saves it first and then opens its card. The card hosts one TGridEsnRpt and
 * saves through that grid's list instead of a database record. TFormEsnRptQuarter hosts four
 * read-only grids, the year to date and three months, and merges the months into the total when
 * the total page is refreshed. In both forms the branch and the cumulative flag are put into a
 * list before its period.
 */
#include "davoruz/reports/gui/esnrptwindows.h"

#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/core/gui/yearregpanel.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incrights.h"
#include "davoruz/reports/esncalc.h"
#include "davoruz/reports/gui/esnprintform.h"
#include "davoruz/reports/gui/esnrptgrids.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/records/operationcodes.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace davoruz {

namespace {

// Empties a month list: saved, it removes the month's lines.
void ClearRptLines(TRptLst& list)
{
    // The walk goes from the end and tests the count again at each step, so it stays within range
    // if setting a line to zero makes the list shorter.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (i < list.Count())
            list.SetValue(list.Item(i).Shifr, Currency());
}

} // namespace

// ---------------------------------------------------------------------------

TGridEsnRptMonth::TGridEsnRptMonth(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridEsnRptMonth"));
    SetBaseCaption(QStringLiteral("Расчеты авансовых платежей по ЕСН (по месяцам)"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("iMonth"));
    TableName = QStringLiteral("IncEsnRptLst");
    DefaultOrderBy = QStringLiteral("EndMY");
    StoreLayout = true;
    CardClass = CardClassOf<TFormEsnRptMonth>();
    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpSort}));
    // A copy makes a month's report anew, as adding does: the same right.
    SetRights(EsnAdvanceRights(ActionSetOf({kOpSort}), ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpCopy})));

    year_ = IncCurrentYear();
    auto* panel = new TYearRegPanel(this);
    yearSpinEdit_ = panel->AddYear("YearSpinEdit", 1990, 2100);
    // Kept for the settings that name it; hidden, it takes no room.
    eDistr_ = panel->AddCheck("EDistr", QStringLiteral("Распределенный"));
    eDistr_->hide();
    eBegYear_ = panel->AddCheck("EBegYear", QStringLiteral("Пересчет с начала года"));
    eReg_ = panel->AddBranch(CurCou());
    connect(yearSpinEdit_, &QSpinBox::valueChanged, this, [this](int year) { SetYear(year); });
    connect(eReg_, &QComboBox::currentIndexChanged, this, [this] {
        // A choice made while the window is still being built or is hidden must not run the query.
        // The current month is kept as the key, so that the same month can be found again in the
        // other branch.
        if (eReg_->isVisible()) {
            SetKeyValue(GetRecordKey());
            Reopen();
        }
    });
    resize(520, 460);
}

void TGridEsnRptMonth::SetYear(int year)
{
    // Ends the round trip when the spinner, which calls this method, already shows the year of the
    // list.
    if (year == year_)
        return;
    year_ = year;
    // Setting the spinner would otherwise emit valueChanged and call this method again.
    const QSignalBlocker quiet(yearSpinEdit_);
    yearSpinEdit_->setValue(year);
    if (isVisible())
        Reopen();
}

int TGridEsnRptMonth::ChosenReg() const
{
    return eReg_->currentData().toInt();
}

void TGridEsnRptMonth::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Месяц;Month;30")};
}

void TGridEsnRptMonth::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList months;
    // The names must go in calendar order, because the query picks one by month number from an
    // array that PostgreSQL counts from 1: month 3 takes the third name.
    for (int m = 1; m <= 12; ++m)
        months << SqlQuoteStr(MonthName(m).toLower());
    // A month is stored as many lines, and DISTINCT folds them into one row. The date is selected
    // as EndMY, since that is the column the default order names.
    QStringList lines{
        QStringLiteral("SELECT DISTINCT LstMY EndMY, EXTRACT(MONTH FROM LstMY)::int iMonth,"),
        QStringLiteral("(ARRAY[") + months.join(u',') + QStringLiteral("])[EXTRACT(MONTH FROM LstMY)::int] AS Month"),
        QStringLiteral("FROM ") + TableName, QStringLiteral("WHERE EXTRACT(YEAR FROM LstMY)=") + SqlInt(year_)};
    const int reg = ChosenReg();
    // Branch 0 also stands for lines stored with no branch at all, which a plain comparison with
    // NULL would miss.
    lines << (reg == 0 ? QStringLiteral("AND COALESCE(Reg,0)=0") : QStringLiteral("AND Reg=") + SqlInt(reg));
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines << order;
    qSelect()->SetSql(lines);
}

QVariant TGridEsnRptMonth::GetRecordKey() const
{
    TLwDataSet* rows = GetDataSet();
    // Zero means that there is no current month; real keys are 1 to 12.
    if (!rows || !rows->Active() || rows->IsEmpty())
        return 0;
    return rows->FieldValue(QStringLiteral("iMonth")).toInt();
}

bool TGridEsnRptMonth::Operation(int code)
{
    if (code != kOpAdd) {
        // The month is remembered here for InitCardForm, which runs later, when the card is being
        // opened. With no current row the operation is refused.
        cardMonth_ = GetRecordKey().toInt();
        if (cardMonth_ == 0)
            return false;
        return TGridTools::Operation(code);
    }
    int year = year_;
    int month = IncMainParams().Month > 0 ? IncMainParams().Month : 1;
    if (!SelectPeriod(year, month, false, this))
        return false;
    // The year chosen is the list's from now on, and the spinner says so.
    SetYear(year);
    const bool computed = CalcMonths(year, month, eBegYear_->isChecked());
    // The key is set before the list is reopened, so that the list can stand on the month just
    // computed.
    SetKeyValue(month);
    Reopen();
    // A month that failed was told and left as it was stored: its card
    // would show the old figures as if they were the computation's.
    if (!computed)
        return false;
    cardMonth_ = month;
    return TGridTools::Operation(code);
}

bool TGridEsnRptMonth::CalcMonths(int year, int month, bool fromJanuary)
{
    // With fromJanuary, month 5 computes months 1 to 5 in order; without it, month 5 alone. The
    // first failure stops the run, and the months saved before it stay saved.
    for (int m = fromJanuary ? 1 : month; m <= month; ++m)
        if (!CalcMonth(year, m, ChosenReg()))
            return false;
    return true;
}

bool TGridEsnRptMonth::CalcMonth(int year, int month, int reg)
{
    TEsnRptLst list;
    // Automatic reloading is switched off so that the load happens once, explicitly, below, where
    // its result decides whether anything is computed or saved.
    list.AutoReload = false;
    list.Reg = reg;
    list.SetPeriod(QDate(year, month, 1));
    // The stored month is read first, so that its lines not computed here
    // (payments, refunds) stay, and a save by another user since is noticed.
    return list.Load() && CalcEsnMonth(list) && list.Save();
}

void TGridEsnRptMonth::InitCardForm(int code, QDialog* card)
{
    TGridTools::InitCardForm(code, card);
    if (auto* month = qobject_cast<TRptMonthCard*>(card)) {
        month->Reg = ChosenReg();
        // The card starts from the month that Operation remembered; the clamp keeps the date valid
        // if none was set.
        month->SetPeriodDate(QDate(year_, std::clamp(cardMonth_, 1, 12), 1));
    }
}

bool TGridEsnRptMonth::RunCard(int code, QDialog* card)
{
    // A modal card reports success only when it was accepted; non-modal cards follow the base
    // class.
    if (card && !CardsNonModal)
        return RunModal(*card) == QDialog::Accepted;
    return TGridTools::RunCard(code, card);
}

// ---------------------------------------------------------------------------

TRptMonthCard::TRptMonthCard(QWidget* parent) : TChildFormAvto(parent)
{
    // The card has no database record of its own: what it stores is the list on its page, written
    // in ApplyRec.
    DbBound = false;
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QWidget(Body());
    auto* form = new QFormLayout(top);
    month_ = new QComboBox(top);
    month_->setObjectName(QStringLiteral("Month"));
    for (int m = 1; m <= 12; ++m)
        month_->addItem(MonthName(m));
    form->addRow(QStringLiteral("Месяц"), month_);
    layout->addWidget(top);
    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("Pages"));
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("PageTax"));
    pages->addTab(sheet, QStringLiteral("Расчет налогов"));
    layout->addWidget(pages, 1);
    SetPageControl(pages);
    // The page is created with the card, because ApplyRec finds its list through a page form that
    // already exists.
    PreloadPageList = {0};
    // Connected after the months are added, since the first item put into an empty combo box
    // changes its current index and would fire the signal.
    connect(month_, &QComboBox::currentIndexChanged, this, &TRptMonthCard::MonthChanged);
    resize(900, 620);
}

void TRptMonthCard::SetPeriodDate(const QDate& date)
{
    if (date == period_)
        return;
    period_ = date;
    // Only the display is brought in line here. The page gets the date in SetupPageForm, so
    // MonthChanged must not run as if the user had chosen a month.
    const QSignalBlocker quiet(month_);
    month_->setCurrentIndex(date.month() - 1);
}

void TRptMonthCard::MonthChanged(int index)
{
    if (index < 0 || !period_.isValid())
        return;
    // The year stays and the index, counted from 0, becomes the month: index 4 is May.
    period_ = QDate(period_.year(), index + 1, 1);
    PeriodChanged();
}

bool TRptMonthCard::ApplyRec(int state, TTableRec* rec)
{
    TRptLst* list = PageList();
    if (!list)
        return TChildFormAvto::ApplyRec(state, rec);
    // Deleting goes through the same save as editing: the list is emptied first, and saving it
    // then removes the stored lines.
    if (InModeSet(state, TModeSet::Delete))
        ClearRptLines(*list);
    // When saving fails, false is returned before the base class can finish the operation.
    if (!list->Save())
        return false;
    return TChildFormAvto::ApplyRec(state, rec);
}

TFormEsnRptMonth::TFormEsnRptMonth(QWidget* parent) : TRptMonthCard(parent)
{
    setObjectName(QStringLiteral("FormEsnRptMonth"));
    SetBaseCaption(QStringLiteral("Расчет авансовых платежей по ЕСН"));
}

TGridEsnRpt* TFormEsnRptMonth::Grid()
{
    // Gives null until the page has been created, which is why the callers test it.
    return qobject_cast<TGridEsnRpt*>(ExistingPageForm(0));
}

TRptLst* TFormEsnRptMonth::PageList()
{
    TGridEsnRpt* grid = Grid();
    return grid ? &grid->List() : nullptr;
}

void TFormEsnRptMonth::PeriodChanged()
{
    if (TGridEsnRpt* grid = Grid())
        grid->SetPeriod(PeriodDate());
}

TPageFormClass TFormEsnRptMonth::PageFormClass(int index) const
{
    if (index != 0)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridEsnRpt(owner); };
}

void TFormEsnRptMonth::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    if (auto* grid = qobject_cast<TGridEsnRpt*>(form)) {
        grid->SetAllowEdit(InModeSet(mode, TModeSet::Edit));
        // The flag and the branch come first, so the period is set on a list that already knows
        // what it is to hold.
        grid->List().Cumulative = false;
        grid->List().Reg = Reg;
        grid->SetPeriod(PeriodDate());
    }
    TChildFormAvto::SetupPageForm(form, index, rec, mode);
}

// ---------------------------------------------------------------------------

TFormEsnRptQuarter::TFormEsnRptQuarter(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormEsnRptQuarter"));
    DbBound = false;
    FixedCaptions = true;
    auto* layout = new QVBoxLayout(Body());
    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("Pages"));
    for (const QString& name :
         {QStringLiteral("С начала года"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        auto* sheet = new QWidget(pages);
        pages->addTab(sheet, name);
    }
    layout->addWidget(pages, 1);
    SetPageControl(pages);
    // All four pages are created at once: the total needs the three month pages for its merge and
    // its last-quarter rows, and printing reads them too.
    PreloadPageList = {0, 1, 2, 3};
    btnPrint_ = new QPushButton(QStringLiteral("Печать"), PanelBtn());
    btnPrint_->setObjectName(QStringLiteral("BtnPrint"));
    if (auto* row = qobject_cast<QBoxLayout*>(PanelBtn()->layout()))
        row->insertWidget(0, btnPrint_);
    connect(btnPrint_, &QPushButton::clicked, this, &TFormEsnRptQuarter::Print);
    resize(900, 660);
}

QString TFormEsnRptQuarter::GetBaseCaption() const
{
    QString caption = QStringLiteral("Расчет авансовых платежей по ЕСН ") + GetQuarterPeriodName(Period);
    if (Year != 0)
        caption += QStringLiteral(" ") + QString::number(Year) + QStringLiteral(" г.");
    return caption;
}

TGridEsnRpt* TFormEsnRptQuarter::PageGrid(int index)
{
    return qobject_cast<TGridEsnRpt*>(ExistingPageForm(index));
}

TPageFormClass TFormEsnRptQuarter::PageFormClass(int index) const
{
    if (index < 0 || index > 3)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridEsnRpt(owner); };
}

void TFormEsnRptQuarter::PrepareRec()
{
    TChildFormAvto::PrepareRec();
    setWindowTitle(GetBaseCaption());
    // Done here and not in the constructor, because Period is assigned after the form is created.
    // Period 2 names the tabs from 6 - 3 + 1 = 4 to 6, April to June.
    for (int m = 1; m <= 3; ++m)
        PageControl()->setTabText(m, MonthName(std::clamp(Period * 3 - 3 + m, 1, 12)));
}

void TFormEsnRptQuarter::SetupPageForm(QWidget* form, int index, TTableRec* rec, int)
{
    if (auto* grid = qobject_cast<TGridEsnRpt*>(form)) {
        grid->SetAllowEdit(false);
        grid->List().Reg = Reg;
        grid->List().Cumulative = index == 0;
        // The total runs to the last month of the quarter, and page n is that quarter's n-th
        // month: for Period 3 page 0 takes month 9 and page 2 takes 9 - 3 + 2 = 8.
        const int month = index == 0 ? Period * 3 : Period * 3 - 3 + index;
        grid->SetPeriod(QDate(Year, std::clamp(month, 1, 12), 1));
        if (index == 0)
            grid->MonthPage = [this](int page) -> const TEsnRptLst* {
                // The page is looked up at each call, so a month grid created after the total is
                // still found.
                TGridEsnRpt* monthGrid = PageGrid(page);
                return monthGrid ? &monthGrid->List() : nullptr;
            };
    }
    TChildFormAvto::SetupPageForm(form, index, rec, kOpView);
}

void TFormEsnRptQuarter::RefreshPage(int index)
{
    // The base class refreshes the page before the merge, so that the months go into the total as
    // just refreshed. A refresh of a month page ends at the test below.
    TChildFormAvto::RefreshPage(index);
    TGridEsnRpt* total = PageGrid(0);
    if (index != 0 || !total)
        return;
    // The year to date takes each month as its page holds it.
    for (int page = 1; page <= 3; ++page)
        if (TGridEsnRpt* month = PageGrid(page))
            total->List().MergeMonth(month->List());
    total->Repaint();
}

void TFormEsnRptQuarter::Print()
{
    TGridEsnRpt* total = PageGrid(0);
    if (!total)
        return;
    // One print window is kept as a child of this form and used again, with new figures put in at
    // each click.
    TFormEsnList* form = findChild<TFormEsnList*>();
    if (!form) {
        form = new TFormEsnList(this);
        form->setWindowFlag(Qt::Window);
    }
    auto month = [this](int page) -> const TEsnRptLst* {
        TGridEsnRpt* grid = PageGrid(page);
        return grid ? &grid->List() : nullptr;
    };
    form->SetEsnPrintData(total->List(), month(1), month(2), month(3));
    // show() alone would leave a minimized window minimized.
    if (form->isMinimized())
        form->showNormal();
    form->show();
    form->raise();
}

} // namespace davoruz
