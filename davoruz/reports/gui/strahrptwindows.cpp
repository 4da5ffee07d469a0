/*
 * Shows and computes the monthly figures of advance insurance payments, which are held in
 * TStrahRptLst. The page TGridSRptMonth owns one such list and paints its two grids from it; for
 * the distribution by bands it opens TGridStrRptClc on a copy of the lines and takes them back
 * only if that window answers non-zero. A recalculation there collects the persons, shows them in
 * TGridRecalcStrah and computes the lines after the clerk applies them. The card passes branch and
 * period to the page, while TGridStrahRptMonth::CalcMonth loads, computes and saves a month
 * without opening these windows.
 */
#include "davoruz/reports/gui/strahrptwindows.h"

#include "davoruz/core/gui/numericgrid.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/records/operationcodes.h"
#include "libmain/util/periods.h"
#include "libmain/util/protocol.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>

#include <cmath>

namespace {

// An amount as accountants read it ("1 234 567,89", blank for zero).
void SetStrahAmount(TNumericGrid* grid, int column, int row, Currency value)
{
    // The order matters: the second call reads back the text the first one put into the cell and
    // replaces it with the display form.
    grid->SetValue(column, row, value);
    grid->SetCell(column, row, TNumericGrid::DisplayAmount(grid->Cell(column, row)));
}

// Titles and widths run in parallel, so there must be at least one width for each title. The row
// count includes the title row: 5 means four lines of figures. The titles are ordinary cells of
// row 0, which is why Qt's own headers are hidden.
void SetupStrahGrid(TNumericGrid* grid, const QStringList& titles, const QList<int>& widths, int rows)
{
    grid->setColumnCount(int(titles.size()));
    grid->setRowCount(rows);
    grid->FixedRows = 1;
    grid->FixedColumns = 2;
    for (int c = 0; c < titles.size(); ++c) {
        grid->SetCell(c, 0, titles.at(c));
        grid->setColumnWidth(c, widths.at(c));
    }
    grid->verticalHeader()->setDefaultSectionSize(45);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->hide();
    grid->OnMultiLineDraw = [](TMultiStringGrid&, int, int, bool& multiLine) { multiLine = true; };
}

} // namespace

// ---------------------------------------------------------------------------

TGridStrRptClc::TGridStrRptClc(QWidget* parent)
    : TGridRptClc("GridStrRptClc", std::make_unique<TStrahRptLst>(), 7, {2, 6}, parent)
{
    resize(1000, 360);
}

TGridStrRptClc::~TGridStrRptClc() = default;

// The cast holds because the constructor gives the base class a TStrahRptLst. The method is const,
// yet the list it returns can be changed.
TStrahRptLst& TGridStrRptClc::List() const
{
    return static_cast<TStrahRptLst&>(BaseList());
}

QString TGridStrRptClc::LineCaption(int code) const
{
    if (List().Limit2 <= Currency())
        return code == 100 ? QStringLiteral("До 415 000 руб.") : QString();
    switch (code) {
    case 100:
        return QStringLiteral("До 280 000 руб.");
    case 200:
        return QStringLiteral("От 280 001 до 600 000 руб. (стр.210 + стр.220)");
    case 210:
        return QStringLiteral("280 000 руб.");
    case 220:
        return QStringLiteral("Свыше 280 000 руб.");
    case 300:
        return QStringLiteral("Свыше 600 000 руб.");
    case 400:
        return QStringLiteral("ИТОГО: (стр.100+стр.200+стр.300)");
    default:
        return QString();
    }
}

// The codes follow the grid's rows 0 to 5 in the order StrahLineCode gives them.
QList<int> TGridStrRptClc::LineCodes() const
{
    QList<int> codes;
    for (int row = 0; row < 6; ++row)
        codes << StrahLineCode(row);
    return codes;
}

QString TGridStrRptClc::FigureText(int code, int column) const
{
    // Columns are counted from F0. Columns 2 and 6 are the same pair that the constructor names to
    // the base class as head counts, so both places must change together. Their value is rounded
    // to the nearest whole number: 11.6 becomes 12.
    const Currency figure = List().Figure(code, column);
    // "Численность, с нач.года": whole persons.
    if (column == 2 || column == 6)
        return TRptLst::CountText(std::llround(figure.ToDouble()));
    return TRptLst::FigureText(figure);
}

void TGridStrRptClc::SetFigure(int code, int column, Currency amount)
{
    List().SetFigure(code, column, amount);
}

bool TGridStrRptClc::IsFigureReadOnly(int code, int) const
{
    // The total adds up the bands.
    return code == 400;
}

// The carriage returns split the caption into lines. A cumulative list names its quarter period,
// another list its month; a year of 0 is left out.
void TGridStrRptClc::UpdateCaption()
{
    QString caption =
        QStringLiteral("Расчет по авансовым платежам по страховым взносам\rдля заполнения строк 0100, 0300 и 0400\r");
    if (List().Cumulative)
        caption += GetQuarterPeriodName(List().PeriodQuarter());
    else
        caption += QStringLiteral("за ") + MonthName(List().PeriodMonth());
    if (List().PeriodYear() != 0)
        caption += QStringLiteral(" ") + QString::number(List().PeriodYear()) + QStringLiteral(" г.");
    setWindowTitle(caption);
}

// Two descriptive columns come first, then F0 to F6, whose number is the column that FigureText
// and SetFigure receive. F0 is therefore the third column of the grid, index 2, which the header
// groups in RebuildColumns count on.
void TGridStrRptClc::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Наименование;Caption;50"),
             QStringLiteral("Код строки;Code;8"),
             QStringLiteral("База для страховых взносов;F0;14"),
             QStringLiteral("Страховая часть;F1;14"),
             QStringLiteral("Численность, с нач.года;F2;10"),
             QStringLiteral("База для страховых взносов;F3;14"),
             QStringLiteral("Страховая часть;F4;14"),
             QStringLiteral("Накопительная часть;F5;14"),
             QStringLiteral("Численность, с нач.года;F6;10")};
}

void TGridStrRptClc::RebuildColumns()
{
    // The groups are added here so that each rebuild of the columns brings them back. Each takes
    // its first column and a number of columns: 2 and 3 cover F0 to F2, 5 and 4 cover F3 to F6.
    // Adding or moving a column means changing these numbers.
    TGridRptClc::RebuildColumns();
    AddHeaderGroup(QStringLiteral("Для лиц 1966 года рождения и старше"), 2, 3);
    AddHeaderGroup(QStringLiteral("Для лиц 1967 года рождения и моложе"), 5, 4);
}

// Stops without computing if the persons cannot be collected or the clerk does not apply them.
// CalcStrahReport then works on the same persons that were shown, and the protocol is taken from
// them after the computation.
void TGridStrRptClc::RecalcFromCards()
{
    QList<TStrahPerson> persons;
    if (!FillStrahEmpTable(List(), persons))
        return;
    TGridRecalcStrah recalc(persons);
    if (!RunRecalcWindow(recalc))
        return;
    CalcStrahReport(List(), persons);
    if (const QStringList protocol = StrahProtocol(persons); !protocol.isEmpty())
        ShowProtocol(protocol);
}

// ---------------------------------------------------------------------------

namespace {

// Texts and amounts carry no names, only positions: they must stand in the order in which
// TGridRecalcStrah lists its text and money fields. Swapping two amounts here would put them under
// each other's titles. Of the person, the row keeps only the TRptPerson part.
QList<TGridRecalcRpt::TRow> StrahRecalcRows(const QList<TStrahPerson>& persons)
{
    QList<TGridRecalcRpt::TRow> rows;
    for (const TStrahPerson& p : persons)
        rows.append({p,
                     {p.BirthDay.isValid() ? p.BirthDay.toString(QStringLiteral("dd.MM.yyyy")) : QString()},
                     {p.SumBaseG, p.SumBase, p.SumStrah, p.SumNakop}});
    return rows;
}

} // namespace

// The field names given here are the ones GetColumnDefs refers to, so the columns may be shown in
// another order than they are stored. BirthDay has size 10, the length of a date written as
// dd.MM.yyyy.
TGridRecalcStrah::TGridRecalcStrah(const QList<TStrahPerson>& persons, QWidget* parent)
    : TGridRecalcRpt(
        "GridRecalcStrah", {{"BirthDay", 10}},
        {QStringLiteral("SumBaseG"), QStringLiteral("SumBase"), QStringLiteral("SumStrah"), QStringLiteral("SumNakop")},
        StrahRecalcRows(persons), 1200, parent)
{}

void TGridRecalcStrah::GetColumnDefs(QStringList& lines)
{
    // The window as wide as its columns: with a name of 50 characters in
    // 900 pixels the contributions stood beyond the window's right edge, and
    // the titles, measured in bold as the header draws them, leave the name
    // 24 characters on the narrowest screen.
    lines = {QStringLiteral("Таб№;TabNum;10"),
             QStringLiteral("ФИО;FIO;24"),
             QStringLiteral("№ страхового свидетельства;StNom;14"),
             QStringLiteral("Дата рождения;BirthDay;10"),
             QStringLiteral("База с нач.года;SumBaseG;14"),
             QStringLiteral("База для ФБ;SumBase;14"),
             QStringLiteral("Страховая часть;SumStrah;15"),
             QStringLiteral("Накопительная часть;SumNakop;15")};
}

// ---------------------------------------------------------------------------

TGridSRptMonth::TGridSRptMonth(QWidget* parent) : TChildFormAvto(parent), list_(std::make_unique<TStrahRptLst>())
{
    setObjectName(QStringLiteral("GridSRptMonth"));
    SetBaseCaption(QStringLiteral("Расчет об авансовых платежах по страховым взносам"));
    DbBound = false;
    PanelBtn()->hide();
    auto* layout = new QVBoxLayout(Body());
    grid_ = new TNumericGrid(Body());
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->Editing = false;
    SetupStrahGrid(grid_,
                   {QStringLiteral("Наименование показателя"), QStringLiteral("Код\r\nстроки"),
                    QStringLiteral("Для лиц 1966 года рождения и старше"),
                    QStringLiteral("Для лиц 1967 года рождения и моложе"), QStringLiteral("ВСЕГО")},
                   {220, 50, 160, 120, 110}, 5);
    static const char* const names[] = {"База для начисления страховых взносов",
                                        "Начислено авансовых платежей по страховым взносам",
                                        "Начислено авансовых платежей на страховую часть трудовой пенсии",
                                        "Начислено авансовых платежей на накопительную часть трудовой пенсии"};
    for (int row = 1; row <= 4; ++row) {
        grid_->SetCell(0, row, QString::fromUtf8(names[row - 1]));
        // The printed code is the row times 100, padded with zeros to four digits: row 3 gives
        // "0300".
        grid_->SetCell(1, row, QStringLiteral("%1").arg(row * 100, 4, 10, QLatin1Char('0')));
    }
    // All rows fit without scrolling: 5 rows of 45 + 2 pixels make 235. The 45 repeats the row
    // height from SetupStrahGrid and must follow it. The remaining height goes to the reference
    // box, which has the stretch factor.
    grid_->setFixedHeight(grid_->rowCount() * (45 + 2));
    layout->addWidget(grid_);
    auto* bottom = new QHBoxLayout;
    btnClc_ = new QPushButton(QStringLiteral("Расчет"), Body());
    btnClc_->setObjectName(QStringLiteral("BtnClc"));
    btnClc_->setToolTip(QStringLiteral("Расчет для заполнения строк 0100, 0300 и 0400"));
    // Hidden until SetCalcAllowed(true) is called.
    btnClc_->hide();
    bottom->addWidget(btnClc_);
    bottom->addStretch();
    layout->addLayout(bottom);
    auto* reference = new QGroupBox(QStringLiteral("Справочно"), Body());
    auto* referenceLayout = new QVBoxLayout(reference);
    gridPay_ = new TNumericGrid(reference);
    gridPay_->setObjectName(QStringLiteral("GridPay"));
    SetupStrahGrid(gridPay_,
                   {QString(), QStringLiteral("Код\r\nстроки"), QStringLiteral("Всего"),
                    QStringLiteral("на страховую часть трудовой пенсии"),
                    QStringLiteral("на накопительную часть трудовой пенсии")},
                   {350, 50, 110, 100, 110}, 3);
    // The payments' captions and the column titles take four lines.
    gridPay_->verticalHeader()->setDefaultSectionSize(60);
    gridPay_->SetCell(0, 1,
                      QStringLiteral("Уплачено авансовых платежей по страховым взносам на обязательное пенсионное "
                                     "страхование"));
    gridPay_->SetCell(1, 1, QStringLiteral("10"));
    gridPay_->SetCell(0, 2,
                      QStringLiteral("Разница между уплаченными суммами авансовых платежей и суммой авансовых "
                                     "платежей по страховым взносам, подлежащей уплате"));
    gridPay_->SetCell(1, 2, QStringLiteral("15"));
    // The total and the difference are computed by the list.
    gridPay_->SetClosedRows({2});
    // With row 2 and column 2 closed, only the two parts of the payment, columns 3 and 4 of row 1,
    // can be typed in.
    gridPay_->SetClosedColumns({2});
    referenceLayout->addWidget(gridPay_);
    layout->addWidget(reference, 1);
    // Both grids are painted from the list, but only the payments grid writes back to it. The
    // handlers capture this page, which as the owner of the grids' parent widget lives as long as
    // they do.
    grid_->OnFillGrid = [this] { FillGrid(); };
    gridPay_->OnFillGrid = [this] { FillGridPay(); };
    gridPay_->OnSaveGrid = [this] { SaveGridPay(); };
    connect(btnClc_, &QPushButton::clicked, this, &TGridSRptMonth::Calc);
}

TGridSRptMonth::~TGridSRptMonth() = default;

// Repaints at once, so branch and cumulative mode should be set on the list before this call.
void TGridSRptMonth::SetPeriod(const QDate& date)
{
    list_->SetPeriod(date);
    FillGrid();
}

// Besides showing the button, the flag decides whether the distribution window opened by Calc can
// be edited.
void TGridSRptMonth::SetCalcAllowed(bool on)
{
    calcAllowed_ = on;
    btnClc_->setVisible(on);
}

void TGridSRptMonth::OpenWith(int mode, TTableRec* rec)
{
    TChildFormAvto::OpenWith(mode, rec);
    if (mode != kOpDelete && mode != kOpView)
        grid_->setFocus();
}

void TGridSRptMonth::FillGrid()
{
    static const int lines[] = {100, 200, 210, 220};
    for (int row = 1; row <= 4; ++row)
        for (int type = 0; type <= 2; ++type)
            SetStrahAmount(grid_, type + 2, row, list_->ReportLine(lines[row - 1], type));
    FillGridPay();
}

void TGridSRptMonth::FillGridPay()
{
    // For these two lines type 0 is the total and types 1 and 2 are the insurance and accumulative
    // parts, unlike in the upper grid, where the total comes last.
    static const int lines[] = {300, 400};
    for (int row = 1; row <= 2; ++row)
        for (int type = 0; type <= 2; ++type)
            SetStrahAmount(gridPay_, type + 2, row, list_->ReportLine(lines[row - 1], type));
}

// Only row 1 is read, since row 2 is computed. Closed cells are skipped, so the total in column 2
// is never stored; columns 3 and 4 go to the list as types 1 and 2.
void TGridSRptMonth::SaveGridPay()
{
    for (int column = 2; column <= 4; ++column)
        if (!gridPay_->IsClosedCell(column, 1))
            list_->SetPaid(100, column - 2, gridPay_->Value(column, 1));
}

// The distribution works on a list of its own with the same branch, mode and period. Until it
// answers non-zero the page's list is untouched, so closing the window without saving drops typed
// and recalculated figures alike.
void TGridSRptMonth::Calc()
{
    TGridStrRptClc distribution;
    distribution.SetAllowEdit(calcAllowed_);
    distribution.List().Reg = list_->Reg;
    distribution.List().Cumulative = list_->Cumulative;
    distribution.List().SetPeriod(list_->Period());
    CopyRptLines(distribution.List(), *list_);
    if (distribution.Execute() == 0)
        return;
    // The first argument receives the lines: the call above filled the window's list, this one
    // brings the result back. The repaint then shows the new sums in both grids.
    CopyRptLines(*list_, distribution.List());
    FillGrid();
}

// ---------------------------------------------------------------------------

namespace davoruz {

TFormStrahRptMonth::TFormStrahRptMonth(QWidget* parent) : TRptMonthCard(parent)
{
    setObjectName(QStringLiteral("FormStrahRptMonth"));
    SetBaseCaption(QStringLiteral("Расчет по авансовым платежам по страховым взносам"));
}

// Null while the page has not been created, so callers have to check the result.
TGridSRptMonth* TFormStrahRptMonth::Page()
{
    return qobject_cast<TGridSRptMonth*>(ExistingPageForm(0));
}

// The pointer leads into the page's own list and is valid only as long as the page exists.
TRptLst* TFormStrahRptMonth::PageList()
{
    TGridSRptMonth* page = Page();
    return page ? &page->List() : nullptr;
}

// A page not yet created misses nothing: SetupPageForm gives it the period when it is set up.
void TFormStrahRptMonth::PeriodChanged()
{
    if (TGridSRptMonth* page = Page())
        page->SetPeriod(PeriodDate());
}

// The card has a single page, index 0. The function returned creates it with the given owner as Qt
// parent, which then deletes it.
TPageFormClass TFormStrahRptMonth::PageFormClass(int index) const
{
    if (index != 0)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridSRptMonth(owner); };
}

// SetPeriod comes last because it repaints the grids, and by then the list must have its branch
// and its monthly, not cumulative, mode. The calculation button appears only in the editing modes.
void TFormStrahRptMonth::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    if (auto* page = qobject_cast<TGridSRptMonth*>(form)) {
        page->SetCalcAllowed(InModeSet(mode, TModeSet::Edit));
        page->List().Cumulative = false;
        page->List().Reg = Reg;
        page->SetPeriod(PeriodDate());
    }
    TChildFormAvto::SetupPageForm(form, index, rec, mode);
}

TGridStrahRptMonth::TGridStrahRptMonth(QWidget* parent) : TGridEsnRptMonth(parent)
{
    setObjectName(QStringLiteral("GridStrahRptMonth"));
    SetBaseCaption(QStringLiteral("Расчет по авансовым платежам по страховым взносам"));
    setWindowTitle(BaseCaption());
    TableName = QStringLiteral("IncStrahRptLst");
    // Names the card that belongs to this list, so the rows of the table are opened in
    // TFormStrahRptMonth.
    CardClass = CardClassOf<TFormStrahRptMonth>();
}

// Computes one month, given by its first day, on a temporary list. The steps stop at the first
// failure, so a list that could not be loaded is not computed and a failed computation is not
// saved. The protocol is shown only after the save has succeeded; a month with messages still
// counts as done.
bool TGridStrahRptMonth::CalcMonth(int year, int month, int reg)
{
    TStrahRptLst list;
    list.AutoReload = false;
    list.Reg = reg;
    list.SetPeriod(QDate(year, month, 1));
    QStringList protocol;
    if (!list.Load() || !CalcStrahMonth(list, &protocol) || !list.Save())
        return false;
    if (!protocol.isEmpty())
        ShowProtocol(protocol);
    return true;
}

} // namespace davoruz
