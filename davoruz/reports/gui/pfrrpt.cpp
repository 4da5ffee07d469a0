#include "davoruz/reports/gui/pfrrpt.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/memtable/mtablefield.h"
#include "libmain/util/periods.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Amounts as accountants read them; a zero shows blank.
const char* const kPfrMoneyFormat = "#,##0.00;-#,##0.00; ";

const int kPfrLines[] = {100, 110, 120, 130, 140, 150};

// A typed figure as a number: "," and "." alike, blanks between thousands
// ignored; 0 when it is not one.
Currency PfrTypedAmount(const QVariant& value)
{
    QString text = value.toString().trimmed();
    text.remove(u' ').remove(QChar(0xA0)).replace(u',', u'.');
    Currency amount;
    if (!Currency::TryParse(text, amount))
        return Currency();
    return amount;
}

QWidget* PfrButtonBar(QWidget* panelGrid)
{
    auto* bar = new QWidget(panelGrid);
    bar->setObjectName(QStringLiteral("PanelTop"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    if (auto* box = qobject_cast<QBoxLayout*>(panelGrid->layout()))
        box->insertWidget(0, bar);
    return bar;
}

QPushButton* PfrButton(QWidget* bar, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, bar);
    button->setObjectName(QString::fromLatin1(name));
    static_cast<QHBoxLayout*>(bar->layout())->insertWidget(bar->layout()->count(), button);
    return button;
}

} // namespace

void TPfrRptTable::SetRowValue(int row, int field, const QVariant& value)
{
    if (OnEdit)
        OnEdit(row, field, value);
    else
        TMTable::SetRowValue(row, field, value);
}

void TPfrRptTable::ShowValue(int row, int field, const QVariant& value)
{
    TMTable::SetRowValue(row, field, value);
}

QString PfrLineCaption(int line)
{
    switch (line) {
    case 100:
        return QStringLiteral("Остаток взносов, подлежащих уплате");
    case 110:
        return QStringLiteral("Начислено страховых взносов");
    case 120:
        return QStringLiteral("Доначислено");
    case 130:
        return QStringLiteral("Всего к уплате");
    case 140:
        return QStringLiteral("Уплачено");
    case 150:
        return QStringLiteral("На конец");
    default:
        return QString();
    }
}

QString PfrCodeCaption(int code)
{
    const bool invalid = code >= 300 || code == 2;
    const QString suffix = invalid ? QStringLiteral("  инвалидов") : QString();
    switch (invalid && code >= 300 ? code - 100 : code) {
    case 1:
        return QStringLiteral("Численность");
    case 2:
        return QStringLiteral("Численность инвалидов");
    case 200:
        return invalid ? QStringLiteral("Сумма выплат всего  инвалидов") : QStringLiteral("Сумма выплат всего");
    case 201:
    case 211:
    case 217:
        return QStringLiteral("    для лиц 1966г и старше");
    case 202:
    case 212:
    case 218:
        return QStringLiteral("    для лиц 1967г и моложе");
    case 210:
        return QStringLiteral("Суммы, не облагаемые по п.1,2.ст.9") + suffix;
    case 214:
        return QStringLiteral("  по п.3.ст.9 для лиц 66 и старше");
    case 215:
        return QStringLiteral("  по п.3.ст.9 для лиц 67 и моложе");
    case 216:
        return QStringLiteral("Суммы превышающие 415000") + suffix;
    case 220:
        return QStringLiteral("База для лиц 1966г и старше") + suffix;
    case 221:
        return QStringLiteral("База для лиц 1967г и моложе") + suffix;
    case 230:
        return QStringLiteral("База ФОМС") + suffix;
    case 241:
        return QStringLiteral("Страховая часть") + suffix;
    case 242:
        return QStringLiteral("Накопительная часть") + suffix;
    case 243:
        return QStringLiteral("ФФОМС") + suffix;
    case 244:
        return QStringLiteral("ТФОМС") + suffix;
    default:
        return QString();
    }
}

// ---------------------------------------------------------------------------
// TGridPfrRpt

TGridPfrRpt::TGridPfrRpt(QWidget* parent) : TGridData(parent)
{
    setObjectName(QStringLiteral("GridPfrRpt"));
    SetBaseCaption(QStringLiteral("Расчет страховых взносов по ПФР"));
    setWindowTitle(BaseCaption());
    list_.AutoReload = true;
    table_.AddField(QStringLiteral("Caption"), TFieldType::ftString, 100);
    table_.AddField(QStringLiteral("Code"), TFieldType::ftInteger);
    for (const char* name : {"F3", "F4", "F5", "F6"}) {
        table_.AddField(QString::fromLatin1(name), TFieldType::ftFloat);
        table_.SetDisplayFormat(QString::fromLatin1(name), QString::fromLatin1(kPfrMoneyFormat));
    }
    table_.SetDisplayFormat(QStringLiteral("Code"), QStringLiteral("0000"));
    table_.OnEdit = [this](int row, int field, const QVariant& value) { CellEdited(row, field, value); };
    SetKeyFieldName(QStringLiteral("Code"));
    SetDataSet(&table_);
    QWidget* bar = PfrButtonBar(PanelGrid());
    btnDistr_ = PfrButton(bar, "BtnDistr", QStringLiteral("Распределение"));
    btnDistr_->setToolTip(QStringLiteral("Распределение налоговой базы (строка 0100)"));
    static_cast<QHBoxLayout*>(bar->layout())->addStretch();
    connect(btnDistr_, &QPushButton::clicked, this, &TGridPfrRpt::ShowDistribution);
}

void TGridPfrRpt::SetPeriod(const QDate& date)
{
    list_.SetPeriod(date);
    Refresh();
}

void TGridPfrRpt::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Наименование показателя;Caption;50"),
                        QStringLiteral("Код строки;Code;8"),
                        QStringLiteral("Страховая часть;F3;15"),
                        QStringLiteral("Накопительная часть;F4;15"),
                        QStringLiteral("ФФОМС;F5;15"),
                        QStringLiteral("ТФОМС;F6;15")};
}

void TGridPfrRpt::DoAfterOpen()
{
    if (table_.Active() && table_.IsEmpty()) {
        for (int line : kPfrLines) {
            table_.Append();
            table_.FieldByName(QStringLiteral("Caption")).SetValue(PfrLineCaption(line));
            table_.FieldByName(QStringLiteral("Code")).SetValue(line);
            table_.Post();
        }
        table_.First();
    }
    Refresh();
    TGridData::DoAfterOpen();
}

void TGridPfrRpt::Refresh()
{
    if (!table_.Active())
        return;
    const int code = table_.FieldIndex(QStringLiteral("Code"));
    for (int row = 0; row < table_.RowCount(); ++row) {
        const int line = table_.RowValue(row, code).toInt();
        for (int type = 3; type <= 6; ++type)
            table_.ShowValue(row, table_.FieldIndex(QStringLiteral("F%1").arg(type)),
                             list_.ReportLine(line, type).ToDouble());
    }
    Grid()->viewport()->update();
}

void TGridPfrRpt::CellEdited(int row, int field, const QVariant& value)
{
    const QString name = table_.FieldDefs().value(field).name;
    if (name.size() == 2 && name.at(0) == u'F') {
        const int line = table_.RowValue(row, table_.FieldIndex(QStringLiteral("Code"))).toInt();
        // Only the typed lines keep what is typed; the others are computed.
        if (line == 100 || line == 120 || line == 140)
            list_.SetReportLine(line, name.mid(1).toInt(), PfrTypedAmount(value));
    }
    // The grid is still closing its editor on the cell: the figures show
    // again once it has.
    table_.ShowValue(row, field, value);
    QMetaObject::invokeMethod(
        this, [this] { Refresh(); }, Qt::QueuedConnection);
}

bool TGridPfrRpt::IsCellReadOnly(int column, int) const
{
    // The caption and the code; every amount may be typed, but only the
    // typed lines keep it.
    return column < 2;
}

void TGridPfrRpt::ShowDistribution()
{
    TGridPfrRptClc window(list_, this);
    window.SetAllowEdit(false);
    window.Execute();
    Refresh();
}

// ---------------------------------------------------------------------------
// TGridPfrRptClc

TGridPfrRptClc::TGridPfrRptClc(TPfrRptLst& list, QWidget* parent) : TGridData(parent), list_(list)
{
    setObjectName(QStringLiteral("GridPfrRptClc"));
    table_.AddField(QStringLiteral("Caption"), TFieldType::ftString, 100);
    table_.AddField(QStringLiteral("Code"), TFieldType::ftInteger);
    table_.AddField(QStringLiteral("F1"), TFieldType::ftFloat);
    table_.SetDisplayFormat(QStringLiteral("F1"), QString::fromLatin1(kPfrMoneyFormat));
    table_.SetDisplayFormat(QStringLiteral("Code"), QStringLiteral("000"));
    SetKeyFieldName(QStringLiteral("Code"));
    SetDataSet(&table_);
    SetRights(ActionSetOf({kOpView}));
    QWidget* bar = PfrButtonBar(PanelGrid());
    btnRecalc_ = PfrButton(bar, "BtnRecalc", QStringLiteral("Пересчитать"));
    static_cast<QHBoxLayout*>(bar->layout())->addStretch();
    connect(btnRecalc_, &QPushButton::clicked, this, [this] { Recalculate(); });
    UpdateCaption();
    resize(720, 640);
}

void TGridPfrRptClc::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Наименование;Caption;50"), QStringLiteral("Код строки;Code;8"),
                        QStringLiteral("за месяц;F1;15")};
}

void TGridPfrRptClc::UpdateCaption()
{
    static const char* const quarters[] = {"1-й квартал ", "полугодие ", "9 месяцев ", ""};
    QString caption = QStringLiteral("Сраховые взносы в ПФР и ФОМС за ");
    if (list_.Period().isValid())
        caption += QString::fromUtf8(quarters[list_.PeriodQuarter() - 1]) + QString::number(list_.PeriodYear())
                   + QStringLiteral("г.");
    setWindowTitle(caption);
}

void TGridPfrRptClc::DoAfterOpen()
{
    if (table_.Active() && table_.IsEmpty()) {
        for (int code : TPfrRptLst::GridCodes()) {
            table_.Append();
            table_.FieldByName(QStringLiteral("Caption")).SetValue(PfrCodeCaption(code));
            table_.FieldByName(QStringLiteral("Code")).SetValue(code);
            table_.Post();
        }
        table_.First();
    }
    Refresh();
    TGridData::DoAfterOpen();
}

void TGridPfrRptClc::Refresh()
{
    if (!table_.Active())
        return;
    const int code = table_.FieldIndex(QStringLiteral("Code"));
    const int f1 = table_.FieldIndex(QStringLiteral("F1"));
    for (int row = 0; row < table_.RowCount(); ++row)
        table_.ShowValue(row, f1, list_.Figure(table_.RowValue(row, code).toInt()).ToDouble());
    Grid()->viewport()->update();
}

bool TGridPfrRptClc::Recalculate()
{
    TPfrCalcResult result;
    if (!ComputePfrMonth(list_, result))
        return false;
    const QString caption = QStringLiteral("Данные перерасчета за ") + MonthName(list_.PeriodMonth()) + u' '
                            + QString::number(list_.PeriodYear());
    TGridRecalcPfr persons(result, caption, this);
    if (persons.Execute() == 0)
        return false;
    ApplyPfrResult(list_, result);
    Refresh();
    return true;
}

// ---------------------------------------------------------------------------
// TGridRecalcPfr

TGridRecalcPfr::TGridRecalcPfr(const TPfrCalcResult& result, const QString& caption, QWidget* parent)
    : TGridMTable(parent)
{
    setObjectName(QStringLiteral("GridRecalcPfr"));
    SetBaseCaption(caption);
    setWindowTitle(caption);
    table_.AddField(QStringLiteral("NN"), TFieldType::ftInteger);
    for (const char* name : {"TabNum", "FIO", "StNom"})
        table_.AddField(QString::fromLatin1(name), TFieldType::ftString, 100);
    table_.AddField(QStringLiteral("Inv"), TFieldType::ftInteger);
    table_.AddField(QStringLiteral("BirthDay"), TFieldType::ftDate);
    static const char* const sums[] = {"SumAll",   "SumAllG",  "SumBaseG", "SumBase",    "SumStrah",
                                       "SumNakop", "SumFFOMS", "SumTFOMS", "SumNoTax_1", "SumNoTax_2"};
    for (const char* name : sums) {
        table_.AddField(QString::fromLatin1(name), TFieldType::ftFloat);
        table_.SetDisplayFormat(QString::fromLatin1(name), QString::fromLatin1(kPfrMoneyFormat));
    }
    table_.Open();
    int nn = 0;
    for (const TPfrPerson& p : result.Persons) {
        table_.Append();
        const auto set = [this](const char* name, const QVariant& value) {
            table_.FieldByName(QString::fromLatin1(name)).SetValue(value);
        };
        set("NN", ++nn);
        set("TabNum", p.TabNum);
        set("FIO", QStringList{p.iFamily, p.iName, p.iPatronymic}.join(u' '));
        set("StNom", p.StNom);
        set("Inv", p.Inv);
        set("BirthDay", p.BirthDay.isValid() ? QVariant(p.BirthDay) : QVariant());
        const Currency values[] = {p.SumAll,   p.SumAllG,  p.SumBaseG, p.SumBase,    p.SumStrah,
                                   p.SumNakop, p.SumFFOMS, p.SumTFOMS, p.SumNoTax_1, p.SumNoTax_2};
        for (int i = 0; i < int(std::size(sums)); ++i)
            set(sums[i], values[i].ToDouble());
        table_.Post();
    }
    table_.First();
    table_.SetReadOnly(true);
    SetKeyFieldName(QStringLiteral("NN"));
    SetDataSet(&table_);
    SetOperations(ActionSetOf({kOpView, kOpSort}));
    SetRights(ActionSetOf({kOpView, kOpSort}));
    QWidget* bar = PfrButtonBar(PanelGrid());
    btnApply_ = PfrButton(bar, "BtnApply", QStringLiteral("Применить"));
    static_cast<QHBoxLayout*>(bar->layout())->addStretch();
    connect(btnApply_, &QPushButton::clicked, this, &QDialog::accept);
    resize(1100, 360);
}

void TGridRecalcPfr::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Таб№;TabNum;8"),
                        QStringLiteral("Инвалид;Inv;5"),
                        QStringLiteral("ФИО;FIO;30"),
                        QStringLiteral("№ страхового свидетельства;StNom;14"),
                        QStringLiteral("Дата рождения;BirthDay;10"),
                        QStringLiteral("Начислено;SumAll;15"),
                        QStringLiteral("Начислено с нач года;SumAllG;15"),
                        QStringLiteral("Налоговая база с нач.года;SumBaseG;14"),
                        QStringLiteral("Налоговая база;SumBase;8"),
                        QStringLiteral("Начислено страховая часть;SumStrah;15"),
                        QStringLiteral("Начислено накопительная;SumNakop;20"),
                        QStringLiteral("Начислено платежей в ФФОМС;SumFFOMS;10"),
                        QStringLiteral("Начислено платежей в ТФОМС;SumTFOMS;10"),
                        QStringLiteral("Необлагаемые суммы;SumNoTax_1;10"),
                        QStringLiteral("Необлагаемые инвалидов;SumNoTax_2;10")};
}

bool TGridRecalcPfr::DoAction(int code)
{
    // The rows are the computation's: nothing to open or change.
    if (code == kOpChange || code == kOpView || code == kOpAdd || code == kOpDelete)
        return true;
    return TGridMTable::DoAction(code);
}
