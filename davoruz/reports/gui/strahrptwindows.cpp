#include "davoruz/reports/gui/strahrptwindows.h"

#include "davoruz/core/gui/numericgrid.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/records/operationcodes.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/periods.h"
#include "libmain/util/protocol.h"
#include "platform/datetime.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QToolBar>

namespace {

const QString kStrahCodeField = QStringLiteral("Code");
const QString kStrahCaptionField = QStringLiteral("Caption");

// An amount as accountants read it ("1 234 567,89", blank for zero).
void SetStrahAmount(TNumericGrid* grid, int column, int row, Currency value)
{
    grid->SetValue(column, row, value);
    grid->SetCell(column, row, TNumericGrid::DisplayAmount(grid->Cell(column, row)));
}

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

TGridStrRptClc::TGridStrRptClc(QWidget* parent) : TRptLineGrid(parent), list_(std::make_unique<TStrahRptLst>())
{
    setObjectName(QStringLiteral("GridStrRptClc"));
    list_->AutoReload = false;
    table_.AddField(kStrahCaptionField, ftString, 100)->SetDisplayLabel(QStringLiteral("Наименование"));
    table_.AddField(kStrahCodeField, ftInteger)->SetDisplayLabel(QStringLiteral("Код строки"));
    for (int column = 0; column <= 6; ++column)
        table_.AddField(QStringLiteral("F%1").arg(column), column == 2 || column == 6 ? ftFloat : ftCurrency);
    table_.Text = [this](int row, const QString& field) -> QString {
        const int code = table_.RowCode(row);
        if (field == kStrahCaptionField)
            return LineCaption(code);
        if (field == kStrahCodeField)
            return QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
        const int column = RptFieldColumn(field);
        return column < 0 ? QString() : TRptLst::FigureText(list_->Figure(code, column));
    };
    table_.Input = [this](int row, const QString& field, const QString& text) {
        const int column = RptFieldColumn(field);
        if (column < 0)
            return;
        list_->SetFigure(table_.RowCode(row), column, ParseRptAmount(text));
        Repaint();
    };
    QAction* exit = Button(QStringLiteral("BtnExit"));
    btnSave_ = AddRptButton(*this, "BtnSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить"), 24, exit);
    btnRecalc_ =
        AddRptButton(*this, "BtnRecalc", QStringLiteral("Пересчитать"), QStringLiteral("Пересчитать"), 12, btnSave_);
    connect(btnSave_, &QAction::triggered, this, [this] { done(QDialog::Accepted); });
    connect(btnRecalc_, &QAction::triggered, this, &TGridStrRptClc::Recalc);
    resize(1000, 360);
}

TGridStrRptClc::~TGridStrRptClc() = default;

QString TGridStrRptClc::LineCaption(int code) const
{
    if (list_->Limit2 <= Currency())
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

int TGridStrRptClc::Execute()
{
    QList<int> codes;
    for (int row = 0; row < 6; ++row)
        codes << StrahLineCode(row);
    FillCodes(codes);
    UpdateCaption();
    return TRptLineGrid::Execute();
}

void TGridStrRptClc::UpdateCaption()
{
    QString caption =
        QStringLiteral("Расчет по авансовым платежам по страховым взносам\rдля заполнения строк 0100, 0300 и 0400\r");
    if (list_->Cumulative)
        caption += GetQuarterPeriodName(list_->PeriodQuarter());
    else
        caption += QStringLiteral("за ") + MonthName(list_->PeriodMonth());
    if (list_->PeriodYear() != 0)
        caption += QStringLiteral(" ") + QString::number(list_->PeriodYear()) + QStringLiteral(" г.");
    setWindowTitle(caption);
}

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
    TRptLineGrid::RebuildColumns();
    AddHeaderGroup(QStringLiteral("Для лиц 1966 года рождения и старше"), 2, 3);
    AddHeaderGroup(QStringLiteral("Для лиц 1967 года рождения и моложе"), 5, 4);
}

void TGridStrRptClc::SetAllowEdit(bool on)
{
    TRptLineGrid::SetAllowEdit(on);
    if (btnSave_)
        btnSave_->setVisible(on);
    if (btnRecalc_)
        btnRecalc_->setVisible(on);
}

bool TGridStrRptClc::IsCellReadOnly(int column, int row) const
{
    return RptFieldColumn(ColumnField(column)) < 0 || !GetAllowEdit() || table_.RowCode(row) == 400;
}

void TGridStrRptClc::Recalc()
{
    if (!AskYesNo(QStringLiteral("Пересчитать отчет ?"), QStringLiteral("Пересчитать")))
        return;
    QList<TStrahPerson> persons;
    if (!FillStrahEmpTable(*list_, persons))
        return;
    TGridRecalcStrah recalc(persons);
    recalc.setWindowTitle(QStringLiteral("Данные перерасчета за ")
                          + MonthYearStr(TDateTime::FromQDate(list_->Period())));
    if (recalc.Execute() == 0)
        return;
    CalcStrahReport(*list_, persons);
    if (const QStringList protocol = StrahProtocol(persons); !protocol.isEmpty())
        ShowProtocol(protocol);
    Repaint();
}

// ---------------------------------------------------------------------------

TGridRecalcStrah::TGridRecalcStrah(const QList<TStrahPerson>& persons, QWidget* parent) : TGridMTable(parent)
{
    setObjectName(QStringLiteral("GridRecalcStrah"));
    SetNonIntegerKey(true);
    table_.AddField(QStringLiteral("TabNum"), ftString, 10);
    table_.AddField(QStringLiteral("FIO"), ftString, 100);
    table_.AddField(QStringLiteral("StNom"), ftString, 14);
    table_.AddField(QStringLiteral("BirthDay"), ftString, 10);
    for (const char* sum : {"SumBaseG", "SumBase", "SumStrah", "SumNakop"})
        table_.AddField(QString::fromLatin1(sum), ftCurrency);
    table_.Open();
    for (const TStrahPerson& p : persons) {
        table_.Append();
        table_.FieldByName(QStringLiteral("TabNum")).SetValue(p.TabNum);
        table_.FieldByName(QStringLiteral("FIO"))
            .SetValue(p.iFamily.trimmed() + u' ' + p.iName.trimmed() + u' ' + p.iPatronymic.trimmed());
        table_.FieldByName(QStringLiteral("StNom")).SetValue(p.StNom);
        table_.FieldByName(QStringLiteral("BirthDay"))
            .SetValue(p.BirthDay.isValid() ? p.BirthDay.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        table_.FieldByName(QStringLiteral("SumBaseG")).SetValue(QVariant::fromValue(p.SumBaseG));
        table_.FieldByName(QStringLiteral("SumBase")).SetValue(QVariant::fromValue(p.SumBase));
        table_.FieldByName(QStringLiteral("SumStrah")).SetValue(QVariant::fromValue(p.SumStrah));
        table_.FieldByName(QStringLiteral("SumNakop")).SetValue(QVariant::fromValue(p.SumNakop));
        table_.Post();
    }
    table_.First();
    SetDataSet(&table_);
    SetOperations(ActionSetOf({kOpSelect, kOpSort}));
    SetRights(ActionSetOf({kOpView, kOpSelect, kOpSort}));
    if (QAction* select = Button(QStringLiteral("BtnSelect")))
        select->setText(QStringLiteral("Применить"));
    resize(900, 480);
}

TGridRecalcStrah::~TGridRecalcStrah()
{
    SetDataSet(nullptr);
}

void TGridRecalcStrah::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Таб№;TabNum;10"),
             QStringLiteral("ФИО;FIO;50"),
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
                   {220, 40, 160, 120, 80}, 5);
    static const char* const names[] = {"База для начисления страховых взносов",
                                        "Начислено авансовых платежей по страховым взносам",
                                        "Начислено авансовых платежей на страховую часть трудовой пенсии",
                                        "Начислено авансовых платежей на накопительную часть трудовой пенсии"};
    for (int row = 1; row <= 4; ++row) {
        grid_->SetCell(0, row, QString::fromUtf8(names[row - 1]));
        grid_->SetCell(1, row, QStringLiteral("%1").arg(row * 100, 4, 10, QLatin1Char('0')));
    }
    grid_->setFixedHeight(grid_->rowCount() * (45 + 2));
    layout->addWidget(grid_);
    auto* bottom = new QHBoxLayout;
    btnClc_ = new QPushButton(QStringLiteral("Расчет"), Body());
    btnClc_->setObjectName(QStringLiteral("BtnClc"));
    btnClc_->setToolTip(QStringLiteral("Расчет для заполнения строк 0100, 0300 и 0400"));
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
                   {400, 40, 80, 100, 100}, 3);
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
    gridPay_->SetClosedColumns({2});
    referenceLayout->addWidget(gridPay_);
    layout->addWidget(reference, 1);
    grid_->OnFillGrid = [this] { FillGrid(); };
    gridPay_->OnFillGrid = [this] { FillGridPay(); };
    gridPay_->OnSaveGrid = [this] { SaveGridPay(); };
    connect(btnClc_, &QPushButton::clicked, this, &TGridSRptMonth::Calc);
}

TGridSRptMonth::~TGridSRptMonth() = default;

void TGridSRptMonth::SetPeriod(const QDate& date)
{
    list_->SetPeriod(date);
    FillGrid();
}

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
    static const int lines[] = {300, 400};
    for (int row = 1; row <= 2; ++row)
        for (int type = 0; type <= 2; ++type)
            SetStrahAmount(gridPay_, type + 2, row, list_->ReportLine(lines[row - 1], type));
}

void TGridSRptMonth::SaveGridPay()
{
    for (int column = 2; column <= 4; ++column)
        if (!gridPay_->IsClosedCell(column, 1))
            list_->SetPaid(100, column - 2, gridPay_->Value(column, 1));
}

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

TGridSRptMonth* TFormStrahRptMonth::Page()
{
    return qobject_cast<TGridSRptMonth*>(ExistingPageForm(0));
}

TRptLst* TFormStrahRptMonth::PageList()
{
    TGridSRptMonth* page = Page();
    return page ? &page->List() : nullptr;
}

void TFormStrahRptMonth::PeriodChanged()
{
    if (TGridSRptMonth* page = Page())
        page->SetPeriod(PeriodDate());
}

TPageFormClass TFormStrahRptMonth::PageFormClass(int index) const
{
    if (index != 0)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridSRptMonth(owner); };
}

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
    CardClass = CardClassOf<TFormStrahRptMonth>();
}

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
