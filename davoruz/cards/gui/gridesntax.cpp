/*
 * Shows the unified social tax of a card as a table of months and passes typed corrections back to
 * the card's month list. A stored row holds just its kind and month; every figure is asked from
 * the list when a cell is drawn and written to the list when one is typed, so there is no second
 * copy to keep in step. The grid fills the rows on opening and afterwards merely repaints. The
 * list is held by a plain pointer and is not owned, so it has to outlive the table.
 */
#include "davoruz/cards/gui/gridesntax.h"

#include "davoruz/core/inclst.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"

#include <QHeaderView>

namespace {

// The position fixes the column number: caption n-1 belongs to field F<n>. The shifr table below
// follows the same order, so a caption inserted in the middle needs its shifr at the same place.
const char* const kEsnTaxCaptions[] = {"Выплат всего",
                                       "Выплаты из прибыли",
                                       "Необлаг. во все фонды",
                                       "Договора гражд.- прав. характера",
                                       "База по ЕСН (кроме ФСС)",
                                       "База по ЕСН (ФСС РФ)",
                                       "Льготы инвалидам",
                                       "Льготы аттест.",
                                       "База для исч. ЕСН (кроме ФСС)",
                                       "База для исч. ЕСН (ФСС РФ)",
                                       "Пособий за счет средств ФСС",
                                       "Федер. бюджет",
                                       "ФФОМС",
                                       "ТФОМС",
                                       "ФСС РФ",
                                       "Страховая часть взноса",
                                       "Накопит. часть взноса"};
// This count bounds the fields, the column definitions and the index into the shifr table, which
// must therefore have just as many entries.
constexpr int kEsnTaxColumns = int(std::size(kEsnTaxCaptions));

// The shifr each written column of the table keeps its figure under; the
// two bases (columns 5 and 6) are sums of other figures.
QString EsnTaxShifr(int column)
{
    // Indexed by column - 1: column 3 gives "02", column 12 gives "10". A column out of range
    // gives an empty text, which IsEditableCell takes as "not written".
    static const char* const shifrs[] = {"01", "17", "02", "07", "",   "",   "06", "15", "08",
                                         "09", "14", "10", "11", "12", "13", "18", "19"};
    return column >= 1 && column <= kEsnTaxColumns ? QString::fromLatin1(shifrs[column - 1]) : QString();
}

// The figure column of a field named "F<n>"; 0 for the others.
int EsnTaxColumn(const QString& field)
{
    // "F12" and "f12" give 12; "Kind", a lone "F" and "F18" give 0, so callers can test for 0
    // instead of knowing the other fields.
    if (field.size() < 2 || field.at(0).toUpper() != u'F')
        return 0;
    bool ok = false;
    const int column = field.mid(1).toInt(&ok);
    return ok && column >= 1 && column <= kEsnTaxColumns ? column : 0;
}

// A typed figure: blanks between digit groups, "," or "." as the decimal
// point; anything else is 0.
Currency EsnTaxTyped(const QString& text)
{
    // "1 234,50" becomes "1234.50" before parsing. Both the ordinary and the non-breaking blank
    // are dropped, as either may separate the digit groups.
    QString plain = text;
    plain.remove(u' ').remove(QChar(0x00A0));
    plain.replace(u',', u'.');
    Currency value;
    if (!Currency::TryParse(plain, value))
        return Currency();
    return value;
}

const QString kEsnKindField = QStringLiteral("Kind");
const QString kEsnMonthField = QStringLiteral("Month");

} // namespace

TEsnTaxTable::TEsnTaxTable(TEsnIncLst* list) : list_(list)
{
    // Kind and Month have to stay fields 0 and 1, because RowKind and RowMonth read them by
    // position.
    AddField(kEsnKindField, ftInteger)->SetDisplayLabel(QStringLiteral("Тип"));
    AddField(kEsnMonthField, ftInteger)->SetDisplayLabel(QStringLiteral("Месяц, период"));
    for (int column = 1; column <= kEsnTaxColumns; ++column)
        AddField(QStringLiteral("F%1").arg(column), ftCurrency)
            ->SetDisplayLabel(QString::fromUtf8(kEsnTaxCaptions[column - 1]));
}

int TEsnTaxTable::RowKind(int row) const
{
    return RowValue(row, 0).toInt();
}

int TEsnTaxTable::RowMonth(int row) const
{
    return RowValue(row, 1).toInt();
}

bool TEsnTaxTable::IsEditableCell(int row, const QString& field) const
{
    // The row range is tested before RowKind reads the row. Rows of kind 1 are running totals and
    // have no figure of their own to correct.
    return list_ && list_->SourceMode != kSourceImported && row >= 0 && row < RowCount() && RowKind(row) == 0
           && !EsnTaxShifr(EsnTaxColumn(field)).isEmpty();
}

QString TEsnTaxTable::RowText(int row, int column) const
{
    // Field(column) below needs a valid index, so anything out of range is left to the base class.
    if (column < 0 || column >= FieldCount() || row < 0 || row >= RowCount())
        return TMTable::RowText(row, column);
    const QString field = Field(column)->FieldName();
    const int kind = RowKind(row);
    const int month = RowMonth(row);
    if (field == kEsnMonthField)
        return kind == 0 ? MonthName(month) : QStringLiteral("с нач. года");
    const int figure = EsnTaxColumn(field);
    if (figure == 0 || !list_)
        return TMTable::RowText(row, column);
    // The last argument asks for the total from the start of the year on rows of kind 1. The third
    // section of the format, for zero, is one blank, which trimmed() turns into an empty cell.
    return FormatDisplayNumber(QStringLiteral("#,##0.00;-#,##0.00; "),
                               list_->EsnRowA(figure, month, kind == 1).ToDouble())
        .trimmed();
}

void TEsnTaxTable::SetRowValue(int row, int field, const QVariant& value)
{
    if (field < 0 || field >= FieldCount())
        return;
    const QString name = Field(field)->FieldName();
    if (!IsEditableCell(row, name))
        return;
    const int month = RowMonth(row);
    const int column = EsnTaxColumn(name);
    // Nothing is stored in the row itself. "1 234,50" typed into F3 of March puts 1234.50 under
    // "02" for month 3, and the step below then clears "04" of that month.
    list_->SetSumByShifr(EsnTaxShifr(column), month, EsnTaxTyped(value.toString()));
    // What is not paid into any fund is one figure: the other exempt kind
    // of the month goes.
    if (column == 3)
        list_->SetSumByShifr(QStringLiteral("04"), month, Currency());
    // The callback is optional, and calling an empty std::function would throw.
    if (OnFigureChanged)
        OnFigureChanged();
}

TGridEsnTax::TGridEsnTax(TEsnIncLst* list, QWidget* parent) : TGridData(parent), table_(list)
{
    setObjectName(QStringLiteral("GridEsnTax"));
    setWindowTitle(QStringLiteral("Налог"));
    SetNonIntegerKey(true);
    SetDataSet(&table_);
    table_.OnFigureChanged = [this] { Repaint(); };
    TLwDBGridView* grid = Grid();
    // The captions are long: four lines, wrapped and centred.
    grid->GridModel()->SetTitleAlignment(Qt::Alignment::fromInt(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    grid->horizontalHeader()->setMinimumHeight(4 * grid->fontMetrics().height() + 8);
}

TGridEsnTax::~TGridEsnTax()
{
    // table_ is a member and is destroyed before the base class, so it is detached first;
    // otherwise the base would be left with a pointer to a dead data set.
    SetDataSet(nullptr);
}

void TGridEsnTax::SetDataSetActive(bool active)
{
    // The rows are the card's for its life: opening again only repaints.
    if (!active || table_.Active()) {
        // A request to deactivate ends here too: the table stays open and keeps its rows.
        Repaint();
        return;
    }
    table_.Open();
    // Rows are added once, two a month, so a row's index is (month - 1) * 2 + kind: the running
    // total of March is row 5.
    if (table_.IsEmpty()) {
        for (int month = 1; month <= 12; ++month)
            for (int kind = 0; kind <= 1; ++kind) {
                table_.Append();
                table_.FieldByName(kEsnKindField).SetValue(kind);
                table_.FieldByName(kEsnMonthField).SetValue(month);
                table_.Post();
            }
        table_.First();
    }
    TGridData::SetDataSetActive(true);
    Repaint();
}

void TGridEsnTax::GetColumnDefs(QStringList& lines)
{
    // Each line is caption;field;width. Kind gets no line, as it only steers the other cells.
    lines = {QStringLiteral("Месяц, период;Month;12")};
    for (int column = 1; column <= kEsnTaxColumns; ++column)
        lines << QString::fromUtf8(kEsnTaxCaptions[column - 1]) + QStringLiteral(";F%1;12").arg(column);
}

void TGridEsnTax::RebuildColumns()
{
    // The base class sets up the columns first; the alignment is then applied to its result, again
    // at each rebuild.
    TGridData::RebuildColumns();
    // The month's name reads from the left like the text it is.
    TLwDBGridModel* model = Grid()->GridModel();
    for (int column = 0; column < model->ColumnCount(); ++column)
        if (TLwDBGridColumn* shown = model->Column(column);
            shown && shown->fieldName.compare(kEsnMonthField, Qt::CaseInsensitive) == 0)
            shown->alignment = Qt::AlignLeft;
}

bool TGridEsnTax::IsCellReadOnly(int column, int row) const
{
    const TLwDBGridColumn* shown = Grid()->GridModel()->Column(column);
    return !shown || !table_.IsEditableCell(row, shown->fieldName);
}

void TGridEsnTax::Repaint()
{
    // Cell texts are computed while painting, so a repaint is enough to bring up changed figures.
    Grid()->viewport()->update();
}
