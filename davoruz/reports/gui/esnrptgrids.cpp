#include "davoruz/reports/gui/esnrptgrids.h"

#include "davoruz/reports/rptlst.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/periods.h"
#include "platform/datetime.h"

#include <QAction>
#include <QSet>
#include <QToolBar>

#include <cmath>

namespace {

const QString kRptCodeField = QStringLiteral("Code");
const QString kRptCaptionField = QStringLiteral("Caption");

QString RptFigureText(const TEsnRptLst& list, int line, int column)
{
    if (TEsnRptLst::IsFigureNotApplicable(line, column))
        return TRptLst::NotApplicableText();
    const Currency value = list.Figure(line, column);
    // Head counts are whole persons.
    if (column >= 7)
        return TRptLst::FigureText(Currency::FromInt(std::llround(value.ToDouble())));
    return TRptLst::FigureText(value);
}

QAction* RptExitButton(const TGridCustomDataSet& grid)
{
    return grid.Button(QStringLiteral("BtnExit"));
}

} // namespace

int RptFieldColumn(const QString& field)
{
    if (field.size() < 2 || field.at(0) != u'F')
        return -1;
    bool ok = false;
    const int column = field.mid(1).toInt(&ok);
    return ok ? column : -1;
}

QAction* AddRptButton(TGridCustomDataSet& grid, const char* name, const QString& caption, const QString& hint,
                      int image, QAction* before)
{
    auto* action = new QAction(caption, &grid);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    DMBmp().SetItemImage(action, image);
    grid.ButtonBar()->insertAction(before, action);
    return action;
}

// ---------------------------------------------------------------------------

QString TRptLineTable::RowText(int row, int column) const
{
    if (Text && column >= 0 && column < FieldCount())
        return Text(row, Field(column)->FieldName());
    return TMTable::RowText(row, column);
}

void TRptLineTable::SetRowValue(int row, int field, const QVariant& value)
{
    if (Input && field >= 0 && field < FieldCount()) {
        Input(row, Field(field)->FieldName(), value.toString());
        return;
    }
    TMTable::SetRowValue(row, field, value);
}

int TRptLineTable::RowCode(int row) const
{
    const TMTableField* code = FindField(kRptCodeField);
    return code ? RowValue(row, code->Index()).toInt() : 0;
}

Currency ParseRptAmount(const QString& text)
{
    QString s = text;
    s.remove(u' ').remove(QChar(0x00A0));
    s.replace(u',', u'.');
    bool ok = false;
    const double value = s.toDouble(&ok);
    return ok && std::isfinite(value) ? Currency::FromDoubleRounded(value) : Currency();
}

void CopyRptLines(TRptLst& to, const TRptLst& from)
{
    to.Reg = from.Reg;
    QSet<QString> keys;
    for (int i = 0; i < to.Count(); ++i)
        keys.insert(to.Item(i).Shifr);
    for (const QString& key : keys)
        to.SetValue(key, Currency());
    keys.clear();
    for (int i = 0; i < from.Count(); ++i)
        keys.insert(from.Item(i).Shifr);
    for (const QString& key : keys)
        to.SetValue(key, from.Value(key));
}

// ---------------------------------------------------------------------------

TRptLineGrid::TRptLineGrid(QWidget* parent) : TGridData(parent)
{
    SetNonIntegerKey(true);
    SetDataSet(&table_);
}

TRptLineGrid::~TRptLineGrid()
{
    SetDataSet(nullptr);
}

void TRptLineGrid::SetDataSetActive(bool active)
{
    // The rows are the window's for its life: reopening only repaints.
    if (active && !table_.Active())
        TGridData::SetDataSetActive(true);
    Repaint();
}

void TRptLineGrid::RebuildColumns()
{
    TGridData::RebuildColumns();
}

QString TRptLineGrid::ColumnField(int column) const
{
    ILwDBGrid* grid = GetGrid();
    if (!grid || column < 0 || column >= grid->GetColumnCount())
        return QString();
    return grid->GetColumnFieldName(grid->GetColumn(column));
}

void TRptLineGrid::Repaint()
{
    Grid()->viewport()->update();
}

void TRptLineGrid::FillCodes(const QList<int>& codes)
{
    if (!table_.Active())
        table_.Open();
    if (!table_.IsEmpty())
        return;
    for (int code : codes) {
        table_.Append();
        table_.FieldByName(kRptCodeField).SetValue(code);
        table_.Post();
    }
    table_.First();
}

// ---------------------------------------------------------------------------

TGridEsnRpt::TGridEsnRpt(QWidget* parent) : TRptLineGrid(parent), list_(std::make_unique<TEsnRptLst>())
{
    setObjectName(QStringLiteral("GridEsnRpt"));
    setWindowTitle(QStringLiteral("Расчет налогов"));
    table_.AddField(kRptCaptionField, ftString, 10)->SetDisplayLabel(QStringLiteral("Наименование показателя"));
    table_.AddField(kRptCodeField, ftInteger)->SetDisplayLabel(QStringLiteral("Код строки"));
    const char* const funds[] = {"ФБ", "ФСС", "ФФОМС", "ТФОМС"};
    for (int fund = 2; fund <= 5; ++fund)
        table_.AddField(QStringLiteral("F%1").arg(fund), ftCurrency)
            ->SetDisplayLabel(QString::fromUtf8(funds[fund - 2]));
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
    list_->SetReportLine(table_.RowCode(row), fund, ParseRptAmount(text));
    Repaint();
}

bool TGridEsnRpt::IsCellReadOnly(int column, int row) const
{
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
    if (!list_->Cumulative)
        TRptLineGrid::GetCellColors(column, row, current, background);
}

void TGridEsnRpt::Distribute()
{
    TGridEsnRptClc distribution;
    distribution.SetAllowEdit(GetAllowEdit());
    distribution.List().Reg = list_->Reg;
    distribution.List().Cumulative = list_->Cumulative;
    distribution.List().SetPeriod(list_->Period());
    distribution.LoadFrom(*list_);
    if (distribution.Execute() == 0)
        return;
    CopyRptLines(*list_, distribution.List());
    Repaint();
}

// ---------------------------------------------------------------------------

TGridEsnRptClc::TGridEsnRptClc(QWidget* parent) : TRptLineGrid(parent), list_(std::make_unique<TEsnRptLst>())
{
    setObjectName(QStringLiteral("GridEsnRptClc"));
    list_->AutoReload = false;
    table_.AddField(kRptCaptionField, ftString, 100)->SetDisplayLabel(QStringLiteral("Наименование"));
    table_.AddField(kRptCodeField, ftInteger)->SetDisplayLabel(QStringLiteral("Код строки"));
    for (int column = 0; column <= 9; ++column)
        table_.AddField(QStringLiteral("F%1").arg(column), column <= 6 ? ftCurrency : ftFloat);
    table_.Text = [this](int row, const QString& field) -> QString {
        const int code = table_.RowCode(row);
        if (field == kRptCaptionField)
            return LineCaption(code);
        if (field == kRptCodeField)
            return QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
        const int column = RptFieldColumn(field);
        return column < 0 ? QString() : RptFigureText(*list_, code, column);
    };
    table_.Input = [this](int row, const QString& field, const QString& text) {
        const int column = RptFieldColumn(field);
        if (column < 0)
            return;
        list_->SetFigure(table_.RowCode(row), column, ParseRptAmount(text));
        Repaint();
    };
    QAction* exit = RptExitButton(*this);
    btnSave_ = AddRptButton(*this, "BtnSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить"), 24, exit);
    btnRecalc_ =
        AddRptButton(*this, "BtnRecalc", QStringLiteral("Пересчитать"), QStringLiteral("Пересчитать"), 12, btnSave_);
    connect(btnSave_, &QAction::triggered, this, &TGridEsnRptClc::Save);
    connect(btnRecalc_, &QAction::triggered, this, &TGridEsnRptClc::Recalc);
    resize(1000, 420);
}

TGridEsnRptClc::~TGridEsnRptClc() = default;

void TGridEsnRptClc::LoadFrom(const TRptLst& other)
{
    CopyRptLines(*list_, other);
}

QString TGridEsnRptClc::LineCaption(int code) const
{
    if (list_->Limit2 <= Currency())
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

int TGridEsnRptClc::Execute()
{
    QList<int> codes;
    for (int row = 0; row < 8; ++row)
        codes << TEsnRptLst::FigureLineOfRow(row);
    FillCodes(codes);
    UpdateCaption();
    return TRptLineGrid::Execute();
}

void TGridEsnRptClc::UpdateCaption()
{
    static const char* const periods[] = {"1-й квартал ", "полугодие ", "9 месяцев "};
    QString caption = QStringLiteral("Распределение налоговой базы (строка 0100) за ");
    const int quarter = list_->PeriodQuarter();
    if (quarter >= 1 && quarter <= 3)
        caption += QString::fromUtf8(periods[quarter - 1]);
    caption += QString::number(list_->PeriodYear()) + QStringLiteral("г.");
    setWindowTitle(caption);
}

void TGridEsnRptClc::GetColumnDefs(QStringList& lines)
{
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
    TRptLineGrid::RebuildColumns();
    AddHeaderGroup(QStringLiteral("Налоговая база для исчисления налога за отчетный период"), 2, 3);
    AddHeaderGroup(QStringLiteral("Начислено авансовых платежей"), 5, 4);
    AddHeaderGroup(QStringLiteral("Численность"), 9, 3);
}

void TGridEsnRptClc::SetAllowEdit(bool on)
{
    TRptLineGrid::SetAllowEdit(on);
    if (btnSave_)
        btnSave_->setVisible(on);
    if (btnRecalc_)
        btnRecalc_->setVisible(on);
}

bool TGridEsnRptClc::IsCellReadOnly(int column, int row) const
{
    const int figure = RptFieldColumn(ColumnField(column));
    return figure < 0 || !GetAllowEdit() || TEsnRptLst::IsFigureReadOnly(table_.RowCode(row), figure);
}

void TGridEsnRptClc::Save()
{
    setResult(QDialog::Accepted);
    done(QDialog::Accepted);
}

void TGridEsnRptClc::Recalc()
{
    if (!AskYesNo(QStringLiteral("Пересчитать отчет ?"), QStringLiteral("Пересчитать")))
        return;
    QList<TEsnPerson> persons;
    if (!FillEsnEmpTable(*list_, persons))
        return;
    TGridRecalcEsn recalc(persons);
    recalc.setWindowTitle(QStringLiteral("Данные перерасчета за ")
                          + MonthYearStr(TDateTime::FromQDate(list_->Period())));
    if (recalc.Execute() == 0)
        return;
    CalcEsnReport(*list_, persons);
    Repaint();
}

// ---------------------------------------------------------------------------

TGridRecalcEsn::TGridRecalcEsn(const QList<TEsnPerson>& persons, QWidget* parent) : TGridMTable(parent)
{
    setObjectName(QStringLiteral("GridRecalcEsn"));
    SetNonIntegerKey(true);
    table_.AddField(QStringLiteral("TabNum"), ftString, 10);
    table_.AddField(QStringLiteral("FIO"), ftString, 100);
    table_.AddField(QStringLiteral("StNom"), ftString, 14);
    const char* const sums[] = {"SumBaseG",    "SumBase",       "SumBaseFSS",   "SumFB",         "SumFSS",
                                "SumFFOMS",    "SumTFOMS",      "SumAdvantage", "SumNoTax_2452", "SumInsurance",
                                "SumSpendFSS", "SumFromProfit", "SumNoTax__238"};
    for (const char* sum : sums)
        table_.AddField(QString::fromLatin1(sum), ftCurrency);
    table_.Open();
    for (const TEsnPerson& p : persons) {
        table_.Append();
        table_.FieldByName(QStringLiteral("TabNum")).SetValue(p.TabNum);
        table_.FieldByName(QStringLiteral("FIO"))
            .SetValue(p.iFamily.trimmed() + u' ' + p.iName.trimmed() + u' ' + p.iPatronymic.trimmed());
        table_.FieldByName(QStringLiteral("StNom")).SetValue(p.StNom);
        const Currency values[] = {p.SumBaseG,    p.SumBase,       p.SumBaseFSS,   p.SumFB,         p.SumFSS,
                                   p.SumFFOMS,    p.SumTFOMS,      p.SumAdvantage, p.SumNoTax_2452, p.SumInsurance,
                                   p.SumSpendFSS, p.SumFromProfit, p.SumNoTax__238};
        for (int i = 0; i < int(std::size(sums)); ++i)
            table_.FieldByName(QString::fromLatin1(sums[i])).SetValue(QVariant::fromValue(values[i]));
        table_.Post();
    }
    table_.First();
    SetDataSet(&table_);
    SetOperations(ActionSetOf({kOpSelect, kOpSort}));
    SetRights(ActionSetOf({kOpView, kOpSelect, kOpSort}));
    if (QAction* select = Button(QStringLiteral("BtnSelect")))
        select->setText(QStringLiteral("Применить"));
    resize(1000, 480);
}

TGridRecalcEsn::~TGridRecalcEsn()
{
    SetDataSet(nullptr);
}

void TGridRecalcEsn::GetColumnDefs(QStringList& lines)
{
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
