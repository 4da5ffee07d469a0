/*
 * Shows and edits report lines that live in a TEsnRptLst, the grid rows holding little more than
 * line codes. TGridEsnRpt reads and writes its list cell by cell through two handlers, and in a
 * cumulative view adds up the month pages for the last-quarter rows. Its Distribute method opens
 * TGridEsnRptClc on a copy of the lines and takes them back when the user confirms. That window
 * can in turn recompute its figures from the tax cards, after TGridRecalcEsn has shown the persons
 * involved. The period, branch and cumulative flag belong to the list and have to be set before a
 * grid is executed.
 */
#include "davoruz/reports/gui/esnrptgrids.h"

#include "davoruz/reports/rptlst.h"

#include <QAction>

#include <cmath>

namespace {

const QString kRptCodeField = QStringLiteral("Code");
const QString kRptCaptionField = QStringLiteral("Caption");

// Turns one distribution figure into text. Applicability is tested first, so a cell that has no
// meaning gets its own mark and not a zero amount. Columns 7 and up are rounded to whole numbers,
// the lower ones are shown as amounts.
QString RptFigureText(const TEsnRptLst& list, int line, int column)
{
    if (TEsnRptLst::IsFigureNotApplicable(line, column))
        return TRptLst::NotApplicableText();
    const Currency value = list.Figure(line, column);
    // Head counts are whole persons.
    if (column >= 7)
        return TRptLst::CountText(std::llround(value.ToDouble()));
    return TRptLst::FigureText(value);
}

QAction* RptExitButton(const TGridCustomDataSet& grid)
{
    return grid.Button(QStringLiteral("BtnExit"));
}

} // namespace

TGridEsnRpt::TGridEsnRpt(QWidget* parent) : TRptLineGrid(parent), list_(std::make_unique<TEsnRptLst>())
{
    setObjectName(QStringLiteral("GridEsnRpt"));
    setWindowTitle(QStringLiteral("Расчет налогов"));
    table_.AddField(kRptCaptionField, ftString, 10)->SetDisplayLabel(QStringLiteral("Наименование показателя"));
    table_.AddField(kRptCodeField, ftInteger)->SetDisplayLabel(QStringLiteral("Код строки"));
    // The number in a field name is the column of the list, so the funds start at F2: F2 is "ФБ",
    // funds[0], and F5 is "ТФОМС", funds[3]. CellText and CellInput get that number back with
    // RptFieldColumn.
    const char* const funds[] = {"ФБ", "ФСС", "ФФОМС", "ТФОМС"};
    for (int fund = 2; fund <= 5; ++fund)
        table_.AddField(QStringLiteral("F%1").arg(fund), ftCurrency)
            ->SetDisplayLabel(QString::fromUtf8(funds[fund - 2]));
    // These handlers join the table to the list: nothing typed is kept in the rows, it goes to the
    // list and is read back from there.
    table_.Text = [this](int row, const QString& field) { return CellText(row, field); };
    table_.Input = [this](int row, const QString& field, const QString& text) { CellInput(row, field, text); };
    btnDistr_ = AddRptButton(*this, "BtnDistr", QStringLiteral("Распределение"),
                             QStringLiteral("Распределение налоговой базы (строка 0100)"), 12, RptExitButton(*this));
    btnDistr_->setToolTip(QStringLiteral("Распределение налоговой базы (строка 0100)"));
    connect(btnDistr_, &QAction::triggered, this, &TGridEsnRpt::Distribute);
}

TGridEsnRpt::~TGridEsnRpt() = default;

QString TGridEsnRpt::LineCaption(int code)
{
    // Last-quarter rows have codes that end in 10, such as 110 or 210, and share one caption. The
    // test comes before the switch, which knows just the whole hundreds; other codes give an empty
    // caption.
    if (code % 100 == 10)
        return QStringLiteral("   за последний квартал");
    switch (code) {
    case 100:
        return QStringLiteral("Налоговая база");
    case 200:
        return QStringLiteral("Сумма начисленных авансовых платежей");
    case 300:
        return QStringLiteral("Сумма начисленных авансовых платежей по страховым взносам на обязательное пенсионное "
                              "страхование (налоговый вычет)");
    case 400:
        return QStringLiteral("Сумма налоговых льгот");
    case 500:
        return QStringLiteral("Сумма авансовых платежей по налогу, не подлежащая уплате в связи с применением "
                              "налоговых льгот за отчетный период");
    case 600:
        return QStringLiteral("Начислено авансовых платежей по налогу ");
    case 700:
        return QStringLiteral("Расходы, произведенные на цели государственного социального страхования ");
    case 800:
        return QStringLiteral("Возмещено исполнительным органом ФСС");
    case 900:
        return QStringLiteral("Подлежит начислению в ФСС");
    case 1000:
        return QStringLiteral("Выплаты, не отнесенные к расходам, уменьшающим налоговую базу по налогу на прибыль "
                              "организаций");
    case 1100:
        return QStringLiteral("Суммы не подлежащие налогообложению в соответствии со статьей 238 НК РФ");
    case 1200:
        return QStringLiteral("Суммы не подлежащие налогообложению в соответствии с п.2 статьи 245 НК РФ");
    case 1300:
        return QStringLiteral("Суммы не подлежащие налогообложению в соответствии с п.3  статьи 245 НК РФ");
    default:
        return QString();
    }
}

void TGridEsnRpt::SetPeriod(const QDate& date)
{
    list_->SetPeriod(date);
    Repaint();
}

int TGridEsnRpt::Execute()
{
    QList<int> codes;
    // The cumulative view has 22 rows, the 13 report lines and 9 last-quarter rows, against 13
    // rows for a plain month. FillCodes adds rows only to an empty table, so Cumulative has to be
    // set before the first Execute; a later change would leave the old rows in place.
    const bool split = list_->Cumulative;
    for (int i = 0; i < (split ? 22 : 13); ++i)
        codes << EsnLineCode(i, split);
    FillCodes(codes);
    Repaint();
    return TRptLineGrid::Execute();
}

void TGridEsnRpt::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Наименование показателя;Caption;50"),
             QStringLiteral("Код строки;Code;8"),
             QStringLiteral("ФБ;F2;14"),
             QStringLiteral("ФСС;F3;14"),
             QStringLiteral("ФФОМС;F4;14"),
             QStringLiteral("ТФОМС;F5;14")};
}

// Supplies the text of a cell on demand. Caption and code come from the row's code, a fund column
// from the list, and a field that is none of these gives an empty string.
QString TGridEsnRpt::CellText(int row, const QString& field) const
{
    const int code = table_.RowCode(row);
    if (field == kRptCaptionField)
        return LineCaption(code);
    if (field == kRptCodeField)
        return QString::number(code);
    const int fund = RptFieldColumn(field);
    if (fund < 0)
        return QString();
    // Ordinary lines, and the rows of a single month, come straight from this list.
    if (!list_->Cumulative || code % 100 != 10)
        return list_->IsReportLineNotApplicable(code, fund) ? TRptLst::NotApplicableText()
                                                            : TRptLst::FigureText(list_->ReportLine(code, fund));
    // The last quarter: the three month pages added up, never a difference
    // of year-to-date values.
    if (list_->IsReportLineNotApplicable(code - 10, fund))
        return TRptLst::NotApplicableText();
    Currency sum;
    for (int page = 1; page <= 3; ++page)
        if (const TEsnRptLst* month = MonthPage ? MonthPage(page) : nullptr)
            sum += month->ReportLine(code - 10, fund);
    return TRptLst::FigureText(sum);
}

void TGridEsnRpt::CellInput(int row, const QString& field, const QString& text)
{
    const int fund = RptFieldColumn(field);
    if (fund < 0)
        return;
    // The repaint that follows is needed because other lines may be computed from the one just
    // changed.
    list_->SetReportLine(table_.RowCode(row), fund, ParseRptAmount(text));
    Repaint();
}

bool TGridEsnRpt::IsCellReadOnly(int column, int row) const
{
    // The tests go from the column to the grid to the line: caption and code are never typed, then
    // the edit switch decides, then the list itself. Last-quarter rows stay closed because they
    // are sums of the month pages and have no line of their own to store into.
    const int fund = RptFieldColumn(ColumnField(column));
    if (fund < 0)
        return true;
    if (!GetAllowEdit())
        return true;
    const int code = table_.RowCode(row);
    return code % 100 == 10 || list_->IsReportLineReadOnly(code, fund);
}

void TGridEsnRpt::GetCellColors(int column, int row, bool current, QColor& background) const
{
    // In the cumulative view the background is left as the caller passed it.
    if (!list_->Cumulative)
        TRptLineGrid::GetCellColors(column, row, current, background);
}

void TGridEsnRpt::Distribute()
{
    // The window works on its own list, so closing it without saving leaves this grid's figures as
    // they were. The branch, cumulative flag and period are set first, and then LoadFrom puts in
    // the lines held here, with any edits that are not yet stored.
    TGridEsnRptClc distribution;
    distribution.SetAllowEdit(GetAllowEdit());
    distribution.List().Reg = list_->Reg;
    distribution.List().Cumulative = list_->Cumulative;
    distribution.List().SetPeriod(list_->Period());
    distribution.LoadFrom(*list_);
    if (distribution.Execute() == 0)
        return;
    // The lines come back into memory only; storing them is left to the card that hosts this grid.
    CopyRptLines(*list_, distribution.List());
    Repaint();
}

// ---------------------------------------------------------------------------

TGridEsnRptClc::TGridEsnRptClc(QWidget* parent)
    : TGridRptClc("GridEsnRptClc", std::make_unique<TEsnRptLst>(), 10, {7, 8, 9}, parent)
{
    resize(1000, 420);
}

TGridEsnRptClc::~TGridEsnRptClc() = default;

TEsnRptLst& TGridEsnRptClc::List() const
{
    // The cast holds because the constructor gives the base class a TEsnRptLst and nothing else.
    return static_cast<TEsnRptLst&>(BaseList());
}

void TGridEsnRptClc::LoadFrom(const TRptLst& other)
{
    CopyRptLines(List(), other);
}

QString TGridEsnRptClc::LineCaption(int code) const
{
    // Without a second limit the scale has a single band: code 10 gets its caption and the other
    // codes stay blank. With one, the three-band captions below apply. The sums in the captions
    // are fixed text and do not follow the limits in the list, so a new scale needs new captions
    // here.
    if (List().Limit2 <= Currency())
        return code == 10 ? QStringLiteral("До 415 000 руб.") : QString();
    switch (code) {
    case 10:
        return QStringLiteral("До 280 000 руб.");
    case 20:
        return QStringLiteral("От 280 001 до 600 000 руб.(стр.021+стр.022)");
    case 21:
        return QStringLiteral("280 000 руб.");
    case 22:
        return QStringLiteral("Свыше 280 000 руб.");
    case 30:
        return QStringLiteral("Свыше 600 000 руб. в том числе:");
    case 31:
        return QStringLiteral("600 000 руб.");
    case 32:
        return QStringLiteral("Свыше 600 000 руб.");
    case 40:
        return QStringLiteral("ИТОГО:(стр.10+стр.20+стр.30)");
    default:
        return QString();
    }
}

QList<int> TGridEsnRptClc::LineCodes() const
{
    QList<int> codes;
    // The eight rows are the ones captioned in LineCaption: 10, 20, 21, 22, 30, 31, 32 and 40. The
    // list decides which code stands in which row.
    for (int row = 0; row < 8; ++row)
        codes << TEsnRptLst::FigureLineOfRow(row);
    return codes;
}

QString TGridEsnRptClc::FigureText(int code, int column) const
{
    return RptFigureText(List(), code, column);
}

void TGridEsnRptClc::SetFigure(int code, int column, Currency amount)
{
    List().SetFigure(code, column, amount);
}

bool TGridEsnRptClc::IsFigureReadOnly(int code, int column) const
{
    return TEsnRptLst::IsFigureReadOnly(code, column);
}

// Gathers the persons, shows them for approval and only then computes the report from the same
// persons. If the gathering fails or the user declines, CalcEsnReport is not reached.
void TGridEsnRptClc::RecalcFromCards()
{
    QList<TEsnPerson> persons;
    if (!FillEsnEmpTable(List(), persons))
        return;
    TGridRecalcEsn recalc(persons);
    if (RunRecalcWindow(recalc))
        CalcEsnReport(List(), persons);
}

void TGridEsnRptClc::UpdateCaption()
{
    static const char* const periods[] = {"1-й квартал ", "полугодие ", "9 месяцев "};
    QString caption = QStringLiteral("Распределение налоговой базы (строка 0100) за ");
    const int quarter = List().PeriodQuarter();
    // The periods are counted from January, so quarter 2 reads "полугодие " and quarter 3 "9
    // месяцев ". Quarter 4 has no entry in the array: the caption then goes straight to the year.
    if (quarter >= 1 && quarter <= 3)
        caption += QString::fromUtf8(periods[quarter - 1]);
    caption += QString::number(List().PeriodYear()) + QStringLiteral("г.");
    setWindowTitle(caption);
}

void TGridEsnRptClc::GetColumnDefs(QStringList& lines)
{
    // The order of these columns is relied on by the header groups in RebuildColumns.
    lines = {QStringLiteral("Наименование;Caption;50"),
             QStringLiteral("Код строки;Code;8"),
             QStringLiteral("Федеральный бюджет;F0;14"),
             QStringLiteral("ФСС;F1;14"),
             QStringLiteral("Фонды ОМС;F2;14"),
             QStringLiteral("Федеральный бюджет;F3;14"),
             QStringLiteral("ФСС;F4;14"),
             QStringLiteral("ФФОМС;F5;14"),
             QStringLiteral("ТФОМС;F6;14"),
             QStringLiteral("Федеральный бюджет;F7;10"),
             QStringLiteral("ФСС;F8;10"),
             QStringLiteral("Фонды ОМС;F9;10")};
}

void TGridEsnRptClc::RebuildColumns()
{
    TGridRptClc::RebuildColumns();
    // Each group is given by its first column and its width, counted from 0 with "Caption" as 0
    // and "Code" as 1. So 2 and 3 cover F0 to F2, 5 and 4 cover F3 to F6, and 9 and 3 cover F7 to
    // F9. Adding or moving a column in GetColumnDefs means changing these numbers too.
    AddHeaderGroup(QStringLiteral("Налоговая база для исчисления налога за отчетный период"), 2, 3);
    AddHeaderGroup(QStringLiteral("Начислено авансовых платежей"), 5, 4);
    AddHeaderGroup(QStringLiteral("Численность"), 9, 3);
}

// ---------------------------------------------------------------------------

namespace {

// The thirteen amounts are matched by position with the field names in the TGridRecalcEsn
// constructor. Change both lists together: a swap here would still compile and would show sums
// under the wrong captions.
QList<TGridRecalcRpt::TRow> EsnRecalcRows(const QList<TEsnPerson>& persons)
{
    QList<TGridRecalcRpt::TRow> rows;
    for (const TEsnPerson& p : persons)
        rows.append({p,
                     {},
                     {p.SumBaseG, p.SumBase, p.SumBaseFSS, p.SumFB, p.SumFSS, p.SumFFOMS, p.SumTFOMS, p.SumAdvantage,
                      p.SumNoTax_2452, p.SumInsurance, p.SumSpendFSS, p.SumFromProfit, p.SumNoTax__238}});
    return rows;
}

} // namespace

TGridRecalcEsn::TGridRecalcEsn(const QList<TEsnPerson>& persons, QWidget* parent)
    : TGridRecalcRpt("GridRecalcEsn", {},
                     {QStringLiteral("SumBaseG"), QStringLiteral("SumBase"), QStringLiteral("SumBaseFSS"),
                      QStringLiteral("SumFB"), QStringLiteral("SumFSS"), QStringLiteral("SumFFOMS"),
                      QStringLiteral("SumTFOMS"), QStringLiteral("SumAdvantage"), QStringLiteral("SumNoTax_2452"),
                      QStringLiteral("SumInsurance"), QStringLiteral("SumSpendFSS"), QStringLiteral("SumFromProfit"),
                      QStringLiteral("SumNoTax__238")},
                     EsnRecalcRows(persons), 1000, parent)
{}

void TGridRecalcEsn::GetColumnDefs(QStringList& lines)
{
    // The first three columns identify the person, and the other thirteen name the amount fields
    // given to the base class. Here the fields are found by name, so the order is only that of
    // display.
    lines = {QStringLiteral("Таб№;TabNum;8"),
             QStringLiteral("ФИО;FIO;30"),
             QStringLiteral("№ страхового свидетельства;StNom;14"),
             QStringLiteral("Налоговая база с нач.года;SumBaseG;14"),
             QStringLiteral("Налоговая база для ФБ;SumBase;8"),
             QStringLiteral("Налоговая база для ФСС;SumBaseFSS;14"),
             QStringLiteral("Начислено платежей в ФБ;SumFB;15"),
             QStringLiteral("Начислено платежей в ФСС;SumFSS;20"),
             QStringLiteral("Начислено платежей в ФФОМС;SumFFOMS;10"),
             QStringLiteral("Начислено платежей в ТФОМС;SumTFOMS;10"),
             QStringLiteral("Сумма налоговых льгот (стр.400);SumAdvantage;10"),
             QStringLiteral("Необлагаемые суммы (стр.1200);SumNoTax_2452;10"),
             QStringLiteral("Налоговый вычет (стр.300);SumInsurance;10"),
             QStringLiteral("Расходы на соц. страхование (стр.700);SumSpendFSS;10"),
             QStringLiteral("Выплаты из прибыли (стр.1000);SumFromProfit;10"),
             QStringLiteral("Необлагаемые суммы (стр.1100);SumNoTax__238;10")};
}
