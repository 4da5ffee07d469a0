/*
 * Builds the card's month pages as grids over one TIncLst that they share by pointer. The base
 * page wires the grid's save and fill hooks to the virtual SaveGrid and FillGrid. One family of
 * pages has a row per catalogue kind, another reads and writes its rows through get and set
 * functions, and the tax summary is filled by column and rate group. An edit goes from the cells
 * into the list and back, saving before filling, because a fill overwrites the cells. The opening
 * debts stand outside this cycle and have their own bind and save calls.
 */
#include "davoruz/cards/gui/childcardgrid.h"

#include "davoruz/cards/cardchecks.h"
#include "davoruz/core/gui/numericgrid.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/inclst.h"
#include "davoruz/core/incrights.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Column 0 holds the captions, 1 to 12 the months and 13 the year. Loops over the months alone
// therefore stop with "<", and loops that include the year use "<=".
constexpr int kYearColumn = 13;

} // namespace

// The list is borrowed and not deleted here. It must be usable before a page is built, because the
// derived constructors already fill their grids from it.
TChildCardGrid::TChildCardGrid(TIncLst* list, QWidget* parent) : QWidget(parent), list_(list)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new TNumericGrid(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setColumnCount(kYearColumn + 1);
    grid_->verticalHeader()->setDefaultSectionSize(21);
    grid_->horizontalHeader()->setDefaultSectionSize(58);
    // Both hooks call virtual methods at the moment they fire, so a finished page runs its own
    // override of SaveGrid or FillGrid.
    grid_->OnSaveGrid = [this] { SaveGrid(); };
    grid_->OnFillGrid = [this] { FillGrid(); };
    layout->addWidget(grid_);
}

QString TChildCardGrid::MonthCaption(int month)
{
    return month == kYearColumn ? QStringLiteral("Итого") : MonthName(month);
}

// The answer both locks typing in FillGrid and keeps SaveGrid from writing, so the two cannot
// disagree about the same state. RegFilter 0 closes nothing by itself; with RegFilter 5 and
// UserReg 3 the page is closed.
bool TChildCardGrid::AllClosed() const
{
    if (!Editable || list_->SourceMode == kSourceImported)
        return true;
    // A clerk corrects only his own branch's amounts: another branch's are
    // shown for reading (what he typed there would land in his own).
    if (list_->RegFilter != 0 && list_->RegFilter != list_->UserReg)
        return true;
    return IncMainParams().IsZpPlace && !IncRights().CanChangeZpData();
}

// Drops the closed rows and sets Editing from the current state. An override that closes rows or
// forbids editing must do so after calling this, or its settings are lost.
void TChildCardGrid::FillGrid()
{
    grid_->Editing = !AllClosed();
    grid_->SetClosedRows({});
    grid_->SetClosedColumns({kYearColumn});
    for (int month = 1; month <= kYearColumn; ++month)
        grid_->SetCell(month, 0, MonthCaption(month));
}

void TChildCardGrid::RefreshGrid()
{
    SaveGrid();
    FillGrid();
}

void TChildCardGrid::FitColumns()
{
    FitColumnsOf({grid_});
}

// Gives the column of the same number one width in each grid, so that grids stacked on a page line
// up. The list must hold at least one grid, and the first one's column count is used for all of
// them.
void TChildCardGrid::FitColumnsOf(const QList<TNumericGrid*>& grids)
{
    const int columns = grids.first()->columnCount();
    for (int column = 0; column < columns; ++column) {
        int width = 40;
        for (const TNumericGrid* grid : grids) {
            const QFontMetrics metrics(grid->font());
            // Fixed cells are measured as the text they hold and the rest in their display form,
            // which may be wider than the stored text. 12 pixels are added as a margin: a widest
            // text of 70 gives a column of 82, and one of 20 stays at the minimum of 40.
            for (int row = 0; row < grid->rowCount(); ++row)
                width =
                    qMax(width, metrics.horizontalAdvance(grid->IsFixedCell(column, row)
                                                              ? grid->Cell(column, row)
                                                              : TNumericGrid::DisplayAmount(grid->Cell(column, row)))
                                    + 12);
        }
        for (TNumericGrid* grid : grids)
            grid->setColumnWidth(column, width);
    }
}

TGridIncKinds::TGridIncKinds(TIncLst* list, int kind, const QString& group, const QString& codeCaption, TFooter footer,
                             QWidget* parent)
    : TChildCardGrid(list, parent), kind_(kind), group_(group), footer_(footer)
{
    const TIncCatalogue* catalogue = IncCatalogue();
    const TIncType* kinds = catalogue ? catalogue->List(kind_) : nullptr;
    const QList<int>* members = catalogue ? catalogue->Config.CodesOf(group_) : nullptr;
    // Rows follow the order of the catalogue's list, not that of the group's codes, and a code of
    // the group that the list lacks gets no row. Without a catalogue, a list or a group keys_
    // stays empty.
    if (kinds && members)
        for (int i = 0; i < kinds->Count(); ++i)
            if (members->contains(kinds->Item(i).IncKey))
                keys_.append(kinds->Item(i).IncKey);
    // A caption needs its row: the count first.
    grid_->setRowCount(1 + int(keys_.size()) + FooterRows());
    grid_->SetCell(0, 0, codeCaption);
    // Row i + 1 belongs to keys_[i], and saving and filling rely on the same shift. The lookup
    // finds its item because the keys were taken from this very list.
    for (int i = 0; i < keys_.size(); ++i)
        grid_->SetCell(0, i + 1, kinds->FindByIncKey(keys_.at(i))->Shifr);
    QStringList captions;
    if (footer_ == RunningTotal)
        captions << QStringLiteral("Сумма с н.г");
    else if (footer_ == IncomeLessDeductions)
        captions << QStringLiteral("Доход - вычеты") << QStringLiteral("Доход - вычеты с н.г");
    // FooterRows must not exceed the number of captions gathered above. Both depend on footer_, so
    // a new footer kind has to be added in both places.
    for (int i = 0; i < FooterRows(); ++i)
        grid_->SetCell(0, int(keys_.size()) + 1 + i, captions.at(i));
    FillGrid();
}

int TGridIncKinds::FooterRows() const
{
    if (keys_.isEmpty())
        return 0;
    return footer_ == RunningTotal ? 1 : footer_ == IncomeLessDeductions ? 2 : 0;
}

// Writes the twelve months of every kind, changed or not. The year column and the footer rows are
// left out because they are derived from these sums or read from the list.
void TGridIncKinds::SaveGrid()
{
    if (AllClosed())
        return;
    for (int i = 0; i < keys_.size(); ++i)
        for (int month = 1; month < kYearColumn; ++month)
            list_->SetSum(keys_.at(i), month, grid_->Value(month, i + 1));
}

void TGridIncKinds::FillGrid()
{
    TChildCardGrid::FillGrid();
    // A group without members shows its header only and takes nothing.
    if (keys_.isEmpty())
        grid_->Editing = false;
    // Thirteen elements, so that a month number is its own index from 1 to 12; element 0 stays
    // unused.
    QList<Currency> monthTotals(kYearColumn, Currency());
    for (int i = 0; i < keys_.size(); ++i) {
        // The year is added up here from the months rather than asked of the list: months of 100
        // and 50 with the rest zero show 150 in the last column.
        Currency year;
        for (int month = 1; month < kYearColumn; ++month) {
            const Currency sum = list_->MonthSum(keys_.at(i), month);
            grid_->SetValue(month, i + 1, sum);
            year = year + sum;
            monthTotals[month] = monthTotals[month] + sum;
        }
        grid_->SetValue(kYearColumn, i + 1, year);
    }
    FillFooter(monthTotals);
    FitColumns();
}

void TGridIncKinds::FillFooter(const QList<Currency>& monthTotals)
{
    // The footer starts right after the kinds. With three kinds they take rows 1 to 3, first is 4,
    // and a footer of two rows closes rows 4 and 5.
    const int first = int(keys_.size()) + 1;
    QList<int> closed;
    for (int i = 0; i < FooterRows(); ++i)
        closed << first + i;
    grid_->SetClosedRows(closed);
    if (footer_ == RunningTotal && FooterRows() > 0) {
        // The sum carries on from month to month: totals of 100, 50 and 0 show as 100, 150 and
        // 150. After December it equals the whole year, so the year column takes it as it stands.
        Currency running;
        for (int month = 1; month < kYearColumn; ++month) {
            running = running + monthTotals[month];
            grid_->SetValue(month, first, running);
        }
        grid_->SetValue(kYearColumn, first, running);
    } else if (footer_ == IncomeLessDeductions && FooterRows() > 0) {
        Currency year;
        for (int month = 1; month < kYearColumn; ++month) {
            const Currency left = list_->BaseDiff(month, false);
            grid_->SetValue(month, first, left);
            year = year + left;
            grid_->SetValue(month, first + 1, list_->BaseDiff(month, true));
        }
        grid_->SetValue(kYearColumn, first, year);
        // The second row is already cumulative, so adding its months would count the early ones
        // repeatedly; its year cell is set to zero instead.
        grid_->SetValue(kYearColumn, first + 1, Currency());
    }
}

// The base constructor fills only the upper grid, since a virtual call made there does not reach
// this class. Hence the second FillGrid at the end, once the lower page exists.
TGridDeductBasic::TGridDeductBasic(TIncLst* list, QWidget* parent)
    : TGridIncKinds(list, 2, kGroupBasicDeductions, QStringLiteral("Код вычета"), IncomeLessDeductions, parent)
{
    std_ = new TGridIncKinds(list, 2, kGroupStdDeductions, QStringLiteral("Код вычета"), RunningTotal, this);
    std_->setObjectName(QStringLiteral("PageStd"));
    std_->Grid()->setObjectName(QStringLiteral("GridStd"));
    // What is typed below is stored, then the whole page is shown anew.
    std_->Grid()->OnFillGrid = [this] { FillGrid(); };
    layout()->addWidget(std_);
    FillGrid();
}

TNumericGrid* TGridDeductBasic::GridStd() const
{
    return std_->Grid();
}

void TGridDeductBasic::SaveGrid()
{
    TGridIncKinds::SaveGrid();
    std_->SaveGrid();
}

void TGridDeductBasic::FillGrid()
{
    TGridIncKinds::FillGrid();
    // std_ is null until the constructor has created the lower page, and up to then there is only
    // the upper grid to fill.
    if (!std_)
        return;
    // The lower page decides by its own Editable whether it is closed, so the flag is copied
    // before its fill; otherwise it would keep the mode of an earlier fill.
    std_->Editable = Editable;
    std_->FillGrid();
}

TGridFigureRows::TGridFigureRows(TIncLst* list, const QStringList& captions, const QList<int>& closedRows,
                                 TGetFigure get, TSetFigure set, QWidget* parent)
    : TChildCardGrid(list, parent),
      captions_(captions),
      closedRows_(closedRows),
      get_(std::move(get)),
      set_(std::move(set))
{
    CopyCaptions(grid_);
    FillGrid();
}

// Rows are counted from 1 and captions from 0, so row 3 takes captions_[2]. The row count is set
// first because the captions need their rows.
void TGridFigureRows::CopyCaptions(TNumericGrid* grid) const
{
    grid->setRowCount(1 + int(captions_.size()));
    grid->SetCell(0, 0, QStringLiteral("Показатели"));
    for (int row = 1; row <= captions_.size(); ++row)
        grid->SetCell(0, row, captions_.at(row - 1));
}

// An empty set function makes the page read-only as far as the list is concerned. The year column
// is never written back.
void TGridFigureRows::SaveGrid()
{
    if (AllClosed() || !set_)
        return;
    // Each row is the month list's figure of the same number: what is typed
    // under a caption is stored as that figure and no other.
    for (int row = 1; row <= captions_.size(); ++row)
        if (!closedRows_.contains(row))
            for (int month = 1; month < kYearColumn; ++month)
                set_(*list_, month, row, grid_->Value(month, row));
}

// Unlike the pages of kinds, nothing is added up here: the get function is also called with month
// 13 and must return the year's figure for it.
void TGridFigureRows::FillFigures(TNumericGrid* grid, const TGetFigure& get)
{
    for (int row = 1; row <= captions_.size(); ++row)
        for (int month = 1; month <= kYearColumn; ++month)
            grid->SetValue(month, row, get(*list_, month, row));
}

void TGridFigureRows::FillGrid()
{
    TChildCardGrid::FillGrid();
    grid_->SetClosedRows(closedRows_);
    FillFigures(grid_, get_);
    FitColumns();
}

const QStringList& TGridDivid::RowCaptions()
{
    static const QStringList captions{QStringLiteral("Сумма дивидендов"),
                                      QStringLiteral("Налог исчисленный"),
                                      QStringLiteral("Налог удержанный"),
                                      QStringLiteral("Долг за налогоплат."),
                                      QStringLiteral("Долг за нал. агентом"),
                                      QStringLiteral("Сумма на взыскание"),
                                      QStringLiteral("Возвращено")};
    return captions;
}

// Closed are rows 2, 4 and 5, counted from 1 as in RowCaptions: the calculated tax and the two
// debts. Moving a caption means changing these numbers and the list's row numbering with it.
TGridDivid::TGridDivid(TIncLst* list, QWidget* parent)
    : TGridFigureRows(
        list, RowCaptions(), {2, 4, 5}, [](const TIncLst& l, int month, int row) { return l.DividendRow(month, row); },
        [](TIncLst& l, int month, int row, Currency value) { l.SetDividendRow(month, row, value); }, parent)
{}

const QStringList& TGridProfit::RowCaptions()
{
    static const QStringList captions{
        QStringLiteral("Призы, выигрыши"),     QStringLiteral("Выплаты по страх. договорам"),
        QStringLiteral("Процент по вкладам"),  QStringLiteral("Мат. выгода"),
        QStringLiteral("Вычет, по выигрышам"), QStringLiteral("Налоговая база"),
        QStringLiteral("Исчислено"),           QStringLiteral("Удержано"),
        QStringLiteral("Долг за налогоплат."), QStringLiteral("Долг за нал. агентом"),
        QStringLiteral("Сумма на взыскание"),  QStringLiteral("Возвращено")};
    return captions;
}

// Rows 6, 7, 9 and 10 are closed: the tax base, the calculated tax and the two debts. The
// deduction in row 5 and the withheld tax in row 8 stay open.
TGridProfit::TGridProfit(TIncLst* list, QWidget* parent)
    : TGridFigureRows(
        list, RowCaptions(), {6, 7, 9, 10}, [](const TIncLst& l, int month, int row) { return l.PrizeRow(month, row); },
        [](TIncLst& l, int month, int row, Currency value) { l.SetPrizeRow(month, row, value); }, parent)
{}

namespace {

QStringList BasicTaxCaptions()
{
    QStringList captions;
    for (int row = 1; row <= 7; ++row)
        captions << TIncLst::TaxRowCaption(row);
    return captions;
}

} // namespace

TGridIncTax::TGridIncTax(TIncLst* list, QWidget* parent)
    : TGridFigureRows(
        list, BasicTaxCaptions(), {1, 2, 4, 5},
        [](const TIncLst& l, int month, int row) { return l.BasicRow(month, row, false); },
        [](TIncLst& l, int month, int row, Currency value) { l.SetBasicRow(month, row, value); }, parent)
{
    grid_->SetCell(0, 0, QString());
    gridY_ = new TNumericGrid(this);
    gridY_->setObjectName(QStringLiteral("GridY"));
    gridY_->setColumnCount(kYearColumn + 1);
    gridY_->verticalHeader()->setDefaultSectionSize(21);
    gridY_->Editing = false;
    CopyCaptions(gridY_);
    gridY_->SetCell(0, 0, QStringLiteral("С начала года"));
    // The base fill writes month captions into grid_ only, so the second grid gets its own once,
    // here.
    for (int month = 1; month <= kYearColumn; ++month)
        gridY_->SetCell(month, 0, MonthCaption(month));
    layout()->addWidget(gridY_);
    FillGrid();
}

void TGridIncTax::FillGrid()
{
    TGridFigureRows::FillGrid();
    grid_->SetCell(0, 0, QString());
    if (!gridY_)
        return;
    FillFigures(gridY_, [](const TIncLst& l, int month, int row) { return l.BasicRow(month, row, true); });
    // The base fill has fitted grid_ alone; this second pass widens the columns to suit both
    // grids, so that each month stands under itself.
    FitColumnsOf({grid_, gridY_});
}

const QStringList& TGridTaxItog::ColumnCaptions()
{
    static const QStringList captions{QStringLiteral("Исчислено"),           QStringLiteral("Удержано"),
                                      QStringLiteral("На взыскание"),        QStringLiteral("Возвращено"),
                                      QStringLiteral("Зачтено в тек. году"), QStringLiteral("Долг за налогоплат."),
                                      QStringLiteral("Долг за нал. агентом")};
    return captions;
}

TGridTaxItog::TGridTaxItog(TIncLst* list, QWidget* parent) : TChildCardGrid(list, parent)
{
    Editable = false;
    grid_->setColumnCount(1 + int(ColumnCaptions().size()));
    // One header row and five value rows, matching the five captions below and the groups 1 to 5
    // in FillGrid.
    grid_->setRowCount(6);
    grid_->SetCell(0, 0, QStringLiteral("Показатели"));
    int row = 1;
    for (const char* caption : {"По ставке 6 %", "По ставке 13 %", "По ставке 30 %", "По ставке 35 %", "Итого"})
        grid_->SetCell(0, row++, QString::fromUtf8(caption));
    for (int column = 1; column <= ColumnCaptions().size(); ++column)
        grid_->SetCell(column, 0, ColumnCaptions().at(column - 1));
    FillGrid();
}

// Does not call the base fill, which would put month names over this page's column captions.
void TGridTaxItog::FillGrid()
{
    // The summary is always computed: its editing never opens.
    grid_->Editing = false;
    for (int column = 1; column <= ColumnCaptions().size(); ++column)
        for (int group = 1; group <= 5; ++group)
            grid_->SetValue(column, group, list_->TaxSummary(column, group));
    FitColumns();
}

TGridIncBasic::TGridIncBasic(TIncLst* list, QWidget* parent)
    : TGridIncKinds(list, 0, kGroupBasicIncome, QStringLiteral("Код дохода"), NoFooter, parent)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelDebts"));
    auto* form = new QGridLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    const auto addMoney = [&](int row, const char* name, const QString& caption) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(caption, panel);
        label->setBuddy(edit);
        form->addWidget(label, row, 0);
        form->addWidget(edit, row, 1);
        return edit;
    };
    begDutyOrg_ =
        addMoney(0, "EBegDutyOrg", QStringLiteral("Долг по налогу за налоговым агентом на начало налогового периода"));
    begDutyMen_ =
        addMoney(1, "EBegDutyMen", QStringLiteral("Долг по налогу за налогоплательщиком на начало налогового периода"));
    prevIncome_ = new QLabel(panel);
    prevIncome_->setObjectName(QStringLiteral("LPrevIncome"));
    form->addWidget(
        new QLabel(QStringLiteral("Сумма дохода, облагаемого по ставке 13% с предыдущего места работы"), panel), 2, 0);
    form->addWidget(prevIncome_, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("<b>Доходы, облагаемые по ставке 13% и 30%</b>"), panel), 3, 0, 1, 2);
    form->setColumnStretch(2, 1);
    // The base constructor made this layout a QVBoxLayout, which the cast relies on. Index 0 puts
    // the panel above the grid.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, panel);
}

namespace {

// A zero debt shows as an empty field, and TypedDebt reads an empty field back as zero.
QString DebtText(Currency value)
{
    return value == Currency() ? QString() : TNumericGrid::DisplayAmount(value.ToString());
}

// A typed debt: blanks and thousands separators dropped, "," or "." the
// decimal comma; anything else is no amount and counts as 0.
Currency TypedDebt(const QLineEdit* edit)
{
    QString plain = edit->text().trimmed();
    plain.remove(u' ').remove(QChar(0xA0));
    plain.replace(u',', u'.');
    Currency value;
    if (!plain.isEmpty() && !Currency::TryParse(plain, value))
        return Currency();
    return value;
}

} // namespace

// A balance of 150 fills the person's field and leaves the employer's empty; -80 shows as 80 in
// the employer's field. The debts are set before the query, so a failed query reports its error
// and affects only the income label, which then shows zero.
void TGridIncBasic::BindDebts(int cardKey)
{
    // One balance: a positive debt is the person's, a negative the employer's.
    const Currency duty = list_->Duty(0);
    begDutyMen_->setText(DebtText(duty >= Currency() ? duty : Currency()));
    begDutyOrg_->setText(DebtText(duty < Currency() ? Currency() - duty : Currency()));
    Currency earlier;
    try {
        earlier = EarlierEmployersIncome(cardKey);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    prevIncome_->setText(FormatDisplayNumber(kAmountDisplayFormat, earlier.ToDouble()));
}

// Joins the two fields into one signed balance: 300 for the person and 100 for the employer are
// stored as 200, which the next BindDebts shows in the person's field alone. The list is written
// only if the balance differs. One field is enough for the enabled test, since SetDebtsEditable
// switches both together.
void TGridIncBasic::SaveDebts()
{
    if (!begDutyMen_->isEnabled())
        return;
    const Currency typed = TypedDebt(begDutyMen_) - TypedDebt(begDutyOrg_);
    if (typed != list_->Duty(0))
        list_->SetDuty(0, typed);
}

void TGridIncBasic::SetDebtsEditable(bool on)
{
    begDutyOrg_->setEnabled(on);
    begDutyMen_->setEnabled(on);
}
