/*
 * Shows a month's contribution report as a grid of lines by columns, and behind it the same
 * month's figures by code. Amounts live in a TRptLst; the in-memory tables only display them, so
 * after a change to the list Refresh has to copy its values into the cells again. A recalculation
 * passes two confirmations: "Применить" in the persons window puts the result into a working copy
 * of the list, and "Сохранить" in the figures window lets ShowDistribution copy that over the
 * section's own list. The general grid classes leave the list type, the codes and the calculation
 * to the pension-fund classes at the end.
 */
#include "davoruz/reports/gui/pfrrpt.h"

#include "davoruz/reports/gui/pfrrptmonth.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/memtable/mtablefield.h"
#include "libmain/util/periods.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// The rows of the section in display order. A number added here also needs a caption in
// PfrLineCaption, which returns an empty string for one it does not know, and keeps typed input
// only if CellEdited accepts it.
const int kPfrLines[] = {100, 110, 120, 130, 140, 150};

// A typed figure as a number: "," and "." alike, blanks between thousands
// ignored; 0 when it is not one.
Currency PfrTypedAmount(const QVariant& value)
{
    QString text = value.toString().trimmed();
    // Both the ordinary and the non-breaking space go, so "1 234,50" reaches the parser as
    // "1234.50".
    text.remove(u' ').remove(QChar(0xA0)).replace(u',', u'.');
    Currency amount;
    if (!Currency::TryParse(text, amount))
        return Currency();
    return amount;
}

// Puts an empty button row above the grid. The panel owns the bar as its Qt parent; the bar gets
// the top place only when the panel's layout is a box layout.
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
    // The cast relies on the bar coming from PfrButtonBar, which gives it a QHBoxLayout. Buttons
    // are appended in call order, and callers add the stretch after the last one, which keeps them
    // together at the left.
    static_cast<QHBoxLayout*>(bar->layout())->insertWidget(bar->layout()->count(), button);
    return button;
}

} // namespace

QString RptMoneyFormat()
{
    // The sections are for positive, negative and zero values; the last holds just a space, which
    // blanks a zero.
    return QStringLiteral("#,##0.00;-#,##0.00; ");
}

void TPfrRptTable::SetRowValue(int row, int field, const QVariant& value)
{
    // With OnEdit set the table stores nothing itself: the cell changes only if the owner calls
    // ShowValue. Without a handler, as in TGridRptFigures, the value goes straight into the table.
    if (OnEdit)
        OnEdit(row, field, value);
    else
        TMTable::SetRowValue(row, field, value);
}

void TPfrRptTable::ShowValue(int row, int field, const QVariant& value)
{
    // Calling the base version directly bypasses OnEdit, so the owner can write cells from inside
    // its own edit handler without calling itself again.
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
    // Codes from 300 up mirror those from 200 up for the disabled, so they share the captions
    // below after 100 is taken off: 310 becomes 210 and gets the suffix. Code 2 also counts as
    // disabled but has a caption of its own, so it is not shifted. The age group lines take no
    // suffix: 301 reads the same as 201.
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
// TGridRptSection

TGridRptSection::TGridRptSection(std::unique_ptr<TRptLst> list, const QList<QPair<int, QString>>& columns,
                                 QWidget* parent)
    : TGridData(parent), list_(std::move(list)), columns_(columns)
{
    SetBaseCaption(QStringLiteral("Расчет страховых взносов по ПФР"));
    setWindowTitle(BaseCaption());
    // From here on SetPeriod on this list brings in the month's stored values, which is what the
    // section shows.
    list_->AutoReload = true;
    table_.AddField(QStringLiteral("Caption"), TFieldType::ftString, 100);
    table_.AddField(QStringLiteral("Code"), TFieldType::ftInteger);
    // The number in a field name is the report-line type: type 3 gives field F3. GetColumnDefs and
    // Refresh build the same name, and CellEdited reads the type back out of it, so the pattern
    // must change in all four places together.
    for (const auto& column : columns_) {
        const QString name = QStringLiteral("F%1").arg(column.first);
        table_.AddField(name, TFieldType::ftFloat);
        table_.SetDisplayFormat(name, RptMoneyFormat());
    }
    table_.SetDisplayFormat(QStringLiteral("Code"), QStringLiteral("0000"));
    // Typed values are routed to CellEdited, since the list and not the table is where they are
    // kept.
    table_.OnEdit = [this](int row, int field, const QVariant& value) { CellEdited(row, field, value); };
    SetKeyFieldName(QStringLiteral("Code"));
    SetDataSet(&table_);
    QWidget* bar = PfrButtonBar(PanelGrid());
    btnDistr_ = PfrButton(bar, "BtnDistr", QStringLiteral("Распределение"));
    btnDistr_->setToolTip(QStringLiteral("Распределение налоговой базы (строка 0100)"));
    static_cast<QHBoxLayout*>(bar->layout())->addStretch();
    connect(btnDistr_, &QPushButton::clicked, this, [this] {
        ShowDistribution();
        // Runs whether or not the clerk saved; after a cancelled window it simply shows the
        // unchanged list again.
        Refresh();
    });
}

void TGridRptSection::ShowDistribution()
{
    // The figures work on a copy: a recalculation the clerk does not save
    // leaves the month as it was.
    const std::unique_ptr<TRptLst> copy = NewList();
    // Reloading is turned off before the branch and period are set, because the copy's contents
    // come from CopyRptList and must include amounts typed in the section that may not be stored
    // yet.
    copy->AutoReload = false;
    copy->Reg = list_->Reg;
    copy->SetPeriod(list_->Period());
    CopyRptList(*list_, *copy);
    // The window keeps a reference to the copy. It is declared after the copy and is therefore
    // destroyed first, an order that must be kept.
    const std::unique_ptr<TGridRptFigures> window = MakeFigures(*copy);
    // Figures are never typed in this window, whatever the section allows. The section's own edit
    // right decides only whether the two buttons appear; without them the window is a plain view.
    window->SetAllowEdit(false);
    window->BtnRecalc()->setVisible(GetAllowEdit());
    window->BtnSave()->setVisible(GetAllowEdit());
    window->Execute();
    // "Сохранить" is connected to accept, so the result tells a save from a mere close. The first
    // argument is the source: the copy overwrites the section's list.
    if (window->result() == QDialog::Accepted && GetAllowEdit())
        CopyRptList(*copy, *list_);
}

void TGridRptSection::SetPeriod(const QDate& date)
{
    list_->SetPeriod(date);
    // Does nothing while the table is closed; DoAfterOpen then fills the amounts from the period
    // already set.
    Refresh();
}

void TGridRptSection::GetColumnDefs(QStringList& lines)
{
    // The caption and the code must stay the first two columns, since IsCellReadOnly locks columns
    // by an index below 2. Each line reads "caption;field;width", for example "Страховая
    // часть;F3;15".
    lines = QStringList{QStringLiteral("Наименование показателя;Caption;50"), QStringLiteral("Код строки;Code;8")};
    for (const auto& column : columns_)
        lines << QStringLiteral("%1;F%2;15").arg(column.second).arg(column.first);
}

void TGridRptSection::DoAfterOpen()
{
    // The rows are made once, with only caption and code; reopening a filled table adds no
    // duplicates. The amounts come from Refresh, which runs before the base class finishes
    // opening.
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

void TGridRptSection::Refresh()
{
    if (!table_.Active())
        return;
    const int code = table_.FieldIndex(QStringLiteral("Code"));
    for (int row = 0; row < table_.RowCount(); ++row) {
        // The line number is read from the row itself rather than derived from its position, so
        // the amounts do not depend on the row order. ShowValue is used so that these writes are
        // not taken for typing.
        const int line = table_.RowValue(row, code).toInt();
        for (const auto& column : columns_)
            table_.ShowValue(row, table_.FieldIndex(QStringLiteral("F%1").arg(column.first)),
                             list_->ReportLine(line, column.first).ToDouble());
    }
    Grid()->viewport()->update();
}

void TGridRptSection::CellEdited(int row, int field, const QVariant& value)
{
    const QString name = table_.FieldDefs().value(field).name;
    if (name.size() >= 2 && name.at(0) == u'F') {
        const int line = table_.RowValue(row, table_.FieldIndex(QStringLiteral("Code"))).toInt();
        // Only the typed lines keep what is typed; the others are computed.
        if (line == 100 || line == 120 || line == 140)
            list_->SetReportLine(line, name.mid(1).toInt(), PfrTypedAmount(value));
    }
    // The grid is still closing its editor on the cell: the figures show
    // again once it has.
    table_.ShowValue(row, field, value);
    // Queued, so it runs from the event loop after the editor has closed. With this grid as the
    // context object, Qt drops the call if the grid is destroyed before then.
    QMetaObject::invokeMethod(
        this, [this] { Refresh(); }, Qt::QueuedConnection);
}

bool TGridRptSection::IsCellReadOnly(int column, int) const
{
    // The caption and the code; every amount may be typed, but only the
    // typed lines keep it.
    return column < 2;
}

// ---------------------------------------------------------------------------
// TGridRptFigures

TGridRptFigures::TGridRptFigures(TRptLst& list, const QList<int>& codes, std::function<Currency(int)> figure,
                                 std::function<QString(int)> caption, const QString& title, QWidget* parent)
    : TGridData(parent),
      list_(list),
      codes_(codes),
      figure_(std::move(figure)),
      caption_(std::move(caption)),
      title_(title)
{
    table_.AddField(QStringLiteral("Caption"), TFieldType::ftString, 100);
    table_.AddField(QStringLiteral("Code"), TFieldType::ftInteger);
    table_.AddField(QStringLiteral("F1"), TFieldType::ftFloat);
    table_.SetDisplayFormat(QStringLiteral("F1"), RptMoneyFormat());
    table_.SetDisplayFormat(QStringLiteral("Code"), QStringLiteral("000"));
    SetKeyFieldName(QStringLiteral("Code"));
    SetDataSet(&table_);
    // Viewing is the one right granted; the figures change through "Пересчитать" alone.
    SetRights(ActionSetOf({kOpView}));
    QWidget* bar = PfrButtonBar(PanelGrid());
    btnRecalc_ = PfrButton(bar, "BtnRecalc", QStringLiteral("Пересчитать"));
    btnSave_ = PfrButton(bar, "BtnSave", QStringLiteral("Сохранить"));
    static_cast<QHBoxLayout*>(bar->layout())->addStretch();
    // Only closes the window with an accepted result; copying the figures back is up to the code
    // that opened it.
    connect(btnSave_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnRecalc_, &QPushButton::clicked, this, [this] {
        if (Recalculate())
            Refresh();
    });
    // Needs the list's period to be set already, since the caption is built from it. Being called
    // from a constructor, it runs this class's version even if a derived class overrides it.
    UpdateCaption();
    resize(720, 640);
}

void TGridRptFigures::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Наименование;Caption;50"), QStringLiteral("Код строки;Code;8"),
                        QStringLiteral("за месяц;F1;15")};
}

void TGridRptFigures::UpdateCaption()
{
    // Indexed by quarter minus one, so the quarter must be 1 to 4. A month in May 2012 falls in
    // quarter 2 and gives "полугодие 2012г."; the fourth entry is empty, leaving only the year.
    // The period is checked first because an unset one has no quarter to look up.
    static const char* const quarters[] = {"1-й квартал ", "полугодие ", "9 месяцев ", ""};
    QString caption = title_ + QStringLiteral(" за ");
    if (list_.Period().isValid())
        caption += QString::fromUtf8(quarters[list_.PeriodQuarter() - 1]) + QString::number(list_.PeriodYear())
                   + QStringLiteral("г.");
    setWindowTitle(caption);
}

QString TGridRptFigures::RecalcCaption() const
{
    return QStringLiteral("Данные перерасчета за ") + MonthName(list_.PeriodMonth()) + u' '
           + QString::number(list_.PeriodYear());
}

void TGridRptFigures::DoAfterOpen()
{
    // As in the section, rows are created only for an empty table; the codes and their order are
    // those passed to the constructor.
    if (table_.Active() && table_.IsEmpty()) {
        for (int code : codes_) {
            table_.Append();
            table_.FieldByName(QStringLiteral("Caption")).SetValue(caption_(code));
            table_.FieldByName(QStringLiteral("Code")).SetValue(code);
            table_.Post();
        }
        table_.First();
    }
    Refresh();
    TGridData::DoAfterOpen();
}

void TGridRptFigures::Refresh()
{
    if (!table_.Active())
        return;
    const int code = table_.FieldIndex(QStringLiteral("Code"));
    const int f1 = table_.FieldIndex(QStringLiteral("F1"));
    // The figure is asked for by code on each refresh and never cached here, so a result just
    // applied to the list shows at once.
    for (int row = 0; row < table_.RowCount(); ++row)
        table_.ShowValue(row, f1, figure_(table_.RowValue(row, code).toInt()).ToDouble());
    Grid()->viewport()->update();
}

// ---------------------------------------------------------------------------
// TGridRecalcRows

TGridRecalcRows::TGridRecalcRows(const QString& caption, const QStringList& columns, const QList<QVariantMap>& rows,
                                 QWidget* parent)
    : TGridMTable(parent), columns_(columns)
{
    SetBaseCaption(caption);
    setWindowTitle(caption);
    table_.AddField(QStringLiteral("NN"), TFieldType::ftInteger);
    // Column types are taken from the first row's values, so later rows must hold the same type
    // under each key. With no rows every sample is invalid and the columns become text, which does
    // no harm in an empty table.
    const QVariantMap first = rows.value(0);
    for (const QString& line : columns_) {
        // The second part of a column line is the field name: "Таб№;TabNum;8" gives TabNum. It
        // must equal a key of the row maps, or the column stays empty.
        const QString field = line.section(u';', 1, 1);
        const QVariant sample = first.value(field);
        if (sample.metaType() == QMetaType::fromType<Currency>()) {
            table_.AddField(field, TFieldType::ftFloat);
            table_.SetDisplayFormat(field, RptMoneyFormat());
        } else if (sample.metaType() == QMetaType::fromType<QDate>()) {
            table_.AddField(field, TFieldType::ftDate);
        } else if (sample.metaType() == QMetaType::fromType<int>()) {
            table_.AddField(field, TFieldType::ftInteger);
        } else {
            table_.AddField(field, TFieldType::ftString, 100);
        }
    }
    table_.Open();
    int nn = 0;
    for (const QVariantMap& row : rows) {
        table_.Append();
        table_.FieldByName(QStringLiteral("NN")).SetValue(++nn);
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // A row may carry values that no column asks for; they are skipped.
            if (table_.FieldIndex(it.key()) < 0)
                continue;
            // Money columns were declared as ftFloat, so a Currency is converted to double before
            // it is stored.
            const QVariant value = it.value().metaType() == QMetaType::fromType<Currency>()
                                       ? QVariant(it.value().value<Currency>().ToDouble())
                                       : it.value();
            table_.FieldByName(it.key()).SetValue(value);
        }
        table_.Post();
    }
    table_.First();
    // Locked only after the rows are in, because the loop above writes through the same table.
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

QStringList TGridRecalcRows::PersonColumns(const QStringList& own)
{
    return QStringList{QStringLiteral("Таб№;TabNum;8"),
                       QStringLiteral("Инвалид;Inv;5"),
                       QStringLiteral("ФИО;FIO;30"),
                       QStringLiteral("№ страхового свидетельства;StNom;14"),
                       QStringLiteral("Дата рождения;BirthDay;10"),
                       QStringLiteral("Начислено;SumAll;15"),
                       QStringLiteral("Начислено с нач года;SumAllG;15"),
                       QStringLiteral("Налоговая база с нач.года;SumBaseG;14"),
                       QStringLiteral("Налоговая база;SumBase;8")}
           + own;
}

bool TGridRecalcRows::DoAction(int code)
{
    // The rows are the computation's: nothing to open or change.
    if (code == kOpChange || code == kOpView || code == kOpAdd || code == kOpDelete)
        return true;
    return TGridMTable::DoAction(code);
}

// ---------------------------------------------------------------------------
// The pension-fund report

TGridPfrRpt::TGridPfrRpt(QWidget* parent)
    : TGridRptSection(std::make_unique<TPfrRptLst>(),
                      {{3, QStringLiteral("Страховая часть")},
                       {4, QStringLiteral("Накопительная часть")},
                       {5, QStringLiteral("ФФОМС")},
                       {6, QStringLiteral("ТФОМС")}},
                      parent)
{
    setObjectName(QStringLiteral("GridPfrRpt"));
}

std::unique_ptr<TRptLst> TGridPfrRpt::NewList() const
{
    // Must be the same type as the list made in the constructor, because List and MakeFigures cast
    // to TPfrRptLst without a check.
    return std::make_unique<TPfrRptLst>();
}

std::unique_ptr<TGridRptFigures> TGridPfrRpt::MakeFigures(TRptLst& list)
{
    return std::make_unique<TGridPfrRptClc>(static_cast<TPfrRptLst&>(list), this);
}

TGridPfrRptClc::TGridPfrRptClc(TPfrRptLst& list, QWidget* parent)
    : TGridRptFigures(
        list, TPfrRptLst::GridCodes(), [&list](int code) { return list.Figure(code); }, &PfrCodeCaption,
        QStringLiteral("Сраховые взносы в ПФР и ФОМС"), parent)
{
    setObjectName(QStringLiteral("GridPfrRptClc"));
}

// Computes into a separate result, shows its persons and applies it only on confirmation. False
// covers both a failed computation and a window closed without "Применить"; the caller then skips
// its refresh.
bool TGridPfrRptClc::Recalculate()
{
    auto& list = static_cast<TPfrRptLst&>(list_);
    TPfrCalcResult result;
    if (!ComputePfrMonth(list, result))
        return false;
    TGridRecalcPfr persons(result, RecalcCaption(), this);
    // "Применить" accepts the dialog, which gives a nonzero code; 0 means it was dismissed, and
    // the result is dropped.
    if (persons.Execute() == 0)
        return false;
    ApplyPfrResult(list, result);
    return true;
}

namespace {

QList<QVariantMap> PfrRecalcRows(const TPfrCalcResult& result)
{
    QList<QVariantMap> rows;
    for (const TPfrPerson& p : result.Persons) {
        QVariantMap row = TGridRecalcRows::PersonRow(p);
        // Amounts are wrapped as Currency and not as plain numbers, since TGridRecalcRows
        // recognises money columns by that type. The keys must match the field names in the
        // TGridRecalcPfr column lines.
        row.insert({{QStringLiteral("SumStrah"), QVariant::fromValue(p.SumStrah)},
                    {QStringLiteral("SumNakop"), QVariant::fromValue(p.SumNakop)},
                    {QStringLiteral("SumFFOMS"), QVariant::fromValue(p.SumFFOMS)},
                    {QStringLiteral("SumTFOMS"), QVariant::fromValue(p.SumTFOMS)},
                    {QStringLiteral("SumNoTax_1"), QVariant::fromValue(p.SumNoTax_1)},
                    {QStringLiteral("SumNoTax_2"), QVariant::fromValue(p.SumNoTax_2)}});
        rows << row;
    }
    return rows;
}

} // namespace

TGridRecalcPfr::TGridRecalcPfr(const TPfrCalcResult& result, const QString& caption, QWidget* parent)
    : TGridRecalcRows(caption,
                      PersonColumns({QStringLiteral("Начислено страховая часть;SumStrah;15"),
                                     QStringLiteral("Начислено накопительная;SumNakop;20"),
                                     QStringLiteral("Начислено платежей в ФФОМС;SumFFOMS;10"),
                                     QStringLiteral("Начислено платежей в ТФОМС;SumTFOMS;10"),
                                     QStringLiteral("Необлагаемые суммы;SumNoTax_1;10"),
                                     QStringLiteral("Необлагаемые инвалидов;SumNoTax_2;10")}),
                      PfrRecalcRows(result), parent)
{
    setObjectName(QStringLiteral("GridRecalcPfr"));
}
