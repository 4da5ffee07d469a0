/*
 * Writes a grid, or a table of prepared text and format pairs, into an xlsx workbook. Export
 * chooses a temporary path and calls ExportToFile, which asks PrepareData first and only then
 * creates the book and calls FillSheet. For a grid, PrepareData must come first, since it builds
 * the column list and resets the widths and caches that the writing methods index. The sheet is
 * then filled from the top: title, header and data rows take the next free row and return the one
 * after it. Widths are gathered along the way and set at the end.
 */
#include "libmain/print/gui/gridtoexcel.h"

#include "libmain/comp/gridexport.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/print/excelcells.h"
#include "libmain/print/gui/officefiles.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"
#include "platform/xlsxbook.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// An inch is 72 points or 25.4 mm, so 10 mm come to about 28.3 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Widths are counted in characters; a cell wider than this wraps in the
// reader's eye anyway.
constexpr int kMaxAutoWidth = 60;

QString DateFormat(TFieldType type, const QVariant& value)
{
    // A time field has one format, whatever its value.
    if (type == ftTime)
        return QStringLiteral("hh:mm:ss");
    // An empty value counts as 0, which has no fraction, so it gets the plain date format.
    const double x = VarIsEmptyOrNull(value) ? 0 : VarToNumber(value);
    // The fraction is the time of day: 45000.5 is shown with its time, 45000 as a date only. A
    // field of another date type keeps the date format even with a fraction.
    if (type == ftDateTime && x != std::trunc(x))
        return QStringLiteral("dd.mm.yyyy hh:mm:ss");
    return QStringLiteral("dd.mm.yyyy");
}

// A cell's text as the number a paste would read from it: the decimal comma
// or point, blanks (also non-breaking ones) between thousands.
std::optional<double> PastedNumber(const QString& text)
{
    QString plain = text.trimmed();
    plain.remove(u' ').remove(QChar(0x00A0)).replace(u',', u'.');
    if (plain.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

TDataToExcel::TDataToExcel() : table_(std::make_unique<TMTable>())
{}

TDataToExcel::~TDataToExcel() = default;

void TDataToExcel::FillSheet(TXlsxSheet& sheet)
{
    TMTable& table = Table();
    // Fields 2k and 2k + 1 make sheet column k. The division drops an odd last field.
    const int columns = table.FieldCount() / 2;
    if (!table.Active() || columns == 0)
        return;
    QList<int> widths(columns, 1);
    for (int row = 0; row < table.RowCount(); ++row)
        for (int column = 0; column < columns; ++column) {
            const QString text = table.RowValue(row, 2 * column).toString();
            const QString format = table.RowValue(row, 2 * column + 1).toString();
            TXlsxStyle style;
            style.NumberFormat = format;
            // The "@" format is tested before parsing, so a code such as "007" under it keeps its
            // zeros.
            const std::optional<double> number = format == QStringLiteral("@") ? std::nullopt : PastedNumber(text);
            if (number)
                sheet.WriteNumber(row, column, *number, style);
            else if (!text.isEmpty())
                sheet.WriteText(row, column, text, style);
            // The current width is the lower bound, so a column only grows. From 10, a line of 25
            // characters gives 25, one of 5 leaves 10 and one of 80 gives 60.
            for (const QString& line : text.split(u'\n'))
                widths[column] = std::clamp<int>(line.size(), widths[column], kMaxAutoWidth);
        }
    for (int column = 0; column < columns; ++column)
        sheet.SetColumnWidth(column, column, widths[column] + 2);
}

QString TDataToExcel::Export(bool visible)
{
    const QString path = OfficeTempFile(GetCaption(), QStringLiteral("xlsx"));
    // An empty path tells the caller that nothing was written. An exception passes through here,
    // so OpenDocument is reached only with a finished workbook.
    if (!ExportToFile(path))
        return QString();
    if (visible)
        OpenDocument(path);
    return path;
}

bool TDataToExcel::ExportToFile(const QString& path)
{
    // Asked before the book exists, so a refusal creates no file.
    if (!PrepareData())
        return false;
    TWaitCursor wait;
    try {
        // A list is written top to bottom: the book keeps one row in memory
        // instead of every cell of a long list.
        TXlsxBook book(path, TXlsxBook::kRowsInOrder);
        FillSheet(book.AddSheet());
        // Closed inside the try block, so an error while the book is being finished also removes
        // the file.
        book.Close();
    } catch (...) {
        // The book was destroyed when the try block was left, before this handler runs, so it is
        // no longer there when its file is removed.
        QFile::remove(path);
        throw;
    }
    return true;
}

bool TGridToExcel::PrepareData()
{
    // The exporter can run more than once, and the formats, texts and lengths kept from an earlier
    // run may not fit the grid's present columns and rows.
    columns_.clear();
    widths_.clear();
    wholeFormats_.clear();
    fractionFormats_.clear();
    // No cell has row -1, so the first FieldValue call must read the data set.
    valueRow_ = valueField_ = -1;
    value_ = QVariant();
    ownText_.clear();
    dateLengths_.clear();
    TLwDataSet* data = GridDataSet(grid_);
    if (!grid_ || !data || !data->Active())
        return false;
    for (int i = 0; i < grid_->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid_->GetColumn(i);
        // Hidden columns and those without a field get no sheet column. The three lists below grow
        // together, so one index k serves columns_, widths_ and dateLengths_.
        if (grid_->GetColumnVisible(column) && grid_->GetColumnField(column) >= 0) {
            columns_ << column;
            widths_ << 1;
            dateLengths_ << QHash<double, int>();
        }
    }
    // Indexed by field, not by sheet column, unlike the lists above.
    ownText_.fill(-1, data->FieldCount());
    return !columns_.isEmpty();
}

// Keeps one value only. The reference returned points into that slot and changes with the next
// call for another cell, so a caller that needs the value longer must copy it, as CellFormat and
// CellValue do.
const QVariant& TGridToExcel::FieldValue(int row, int field)
{
    if (row != valueRow_ || field != valueField_) {
        value_ = GridDataSet(grid_)->RowValue(row, field);
        valueRow_ = row;
        valueField_ = field;
    }
    return value_;
}

bool TGridToExcel::OwnText(int field)
{
    // A field outside the prepared list is asked for directly and its answer is not kept.
    if (field < 0 || field >= ownText_.size())
        return GridDataSet(grid_)->FieldHasDisplayText(field);
    if (ownText_[field] < 0)
        ownText_[field] = GridDataSet(grid_)->FieldHasDisplayText(field) ? 1 : 0;
    return ownText_[field] == 1;
}

int TGridToExcel::ShownLength(int column, int row, int field)
{
    // Without a handler of its own a field's text is its value's, laid out
    // by the field's kind or display pattern.
    const QVariant& value = FieldValue(row, field);
    // A handler's text may differ between rows with the same date, so its length can't be looked
    // up by date. The -1 makes WriteRows measure the text itself.
    if (OwnText(field) || !VarHolds<TDateTime>(value))
        return -1;
    QHash<double, int>& known = dateLengths_[column];
    const double day = value.value<TDateTime>().Value();
    if (const auto found = known.constFind(day); found != known.cend())
        return *found;
    // RowText is read only for a date new to this column: 10,000 rows with 30 distinct dates need
    // 30 texts.
    return *known.insert(day, int(GridDataSet(grid_)->RowText(row, field).size()));
}

void TGridToExcel::Widen(int column, const QString& text)
{
    // Measured in place: a copy of every line of every cell would cost the
    // export more than the rest of the cell's writing.
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; end = text.indexOf(u'\n', start)) {
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    // The last line has no break after it, and a text without breaks is all last line. For
    // "ab\nabcd" the loop finds 2 and leaves start at 3, and 7 - 3 = 4 wins here.
    longest = std::max(longest, text.size() - start);
    // Capped while still a qsizetype, so the conversion to int can't overflow.
    WidenTo(column, int(std::min<qsizetype>(longest, kMaxAutoWidth)));
}

void TGridToExcel::WidenTo(int column, int length)
{
    widths_[column] = std::clamp(std::min(length, kMaxAutoWidth), widths_[column], kMaxAutoWidth);
}

void TGridToExcel::PageSetup(TXlsxSheet& sheet)
{
    sheet.SetLandscape(parms_.Orientation == 1);
    // Hundredths of a millimetre.
    sheet.SetMargins(parms_.LMargin / 100.0, parms_.RMargin / 100.0, parms_.TMargin / 100.0, parms_.BMargin / 100.0);
}

void TGridToExcel::FillSheet(TXlsxSheet& sheet)
{
    PageSetup(sheet);
    int row = 0;
    if (WithCaption) {
        row = WriteTitle(sheet, row);
        // Only the header row is repeated in print. With a title in row 0 the header is row 1 and
        // data starts at row 2; without a title the header is row 0.
        const int header = row;
        row = WriteHeader(sheet, row);
        sheet.RepeatRows(header, row - 1);
    }
    row = WriteRows(sheet, row);
    AfterData(sheet, row);
    // The widths are complete only after the last row has been measured. The 2 extra characters
    // leave room beside the longest text.
    if (AutoFitColumns)
        for (int k = 0; k < columns_.size(); ++k)
            sheet.SetColumnWidth(k, k, widths_[k] + 2);
}

int TGridToExcel::WriteTitle(TXlsxSheet& sheet, int row)
{
    const QString caption = GetCaption();
    if (caption.isEmpty())
        return row;
    QString text = caption;
    // The pair "\r\n" must go first. Were "\n" replaced before it, "A\r\nB" would become "A\r\rB"
    // and count as three lines instead of two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(u'\n', u'\r');
    const QStringList lines = text.split(u'\r');
    double height = TXlsxBook::kDefaultRowHeight * lines.size();
    // The margin is in hundredths of a millimetre: 500 is 5 mm, about 14.2 points. A large caption
    // doubles this part too, as the doubling comes after it.
    if (parms_.CaptionBMargin > 0)
        height += parms_.CaptionBMargin / 100.0 * kPointsPerMm;
    if (parms_.IsLargeCaption)
        height *= 2;
    TXlsxStyle style;
    style.Horizontal = TXlsxStyle::hCenter;
    style.Vertical = TXlsxStyle::vTop;
    style.Wrap = true;
    if (parms_.IsLargeCaption)
        style.FontSize = 12;
    sheet.Merge(row, 0, row, std::max<int>(columns_.size() - 1, 0), lines.join(u'\n'), style);
    sheet.SetRowHeight(row, height);
    return row + 1;
}

int TGridToExcel::WriteHeader(TXlsxSheet& sheet, int row)
{
    TXlsxStyle style;
    // The text format keeps a caption such as "2020" from being taken for a number.
    style.NumberFormat = QStringLiteral("@");
    style.Horizontal = TXlsxStyle::hCenter;
    style.Vertical = TXlsxStyle::vCenter;
    style.Wrap = true;
    style.Left = style.Top = style.Right = style.Bottom = true;
    for (int k = 0; k < columns_.size(); ++k) {
        QString caption = grid_->GetColumnCaption(columns_[k]);
        caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        sheet.WriteText(row, k, caption, style);
        Widen(k, caption);
    }
    return row + 1;
}

// Holds what is the same for all cells of a column. The number format depends on the value, so
// WriteRows adds it per cell.
TXlsxStyle TGridToExcel::ColumnStyle(TLwGridColumn* column) const
{
    TXlsxStyle style;
    style.Wrap = grid_->GetColumnWordWrap(column);
    style.Vertical = style.Wrap ? TXlsxStyle::vTop : TXlsxStyle::vBottom;
    // The mask drops the vertical flags. What is neither right nor centred, justified text
    // included, goes to the left.
    const Qt::Alignment alignment = grid_->GetColumnAlignment(column) & Qt::AlignHorizontal_Mask;
    style.Horizontal = alignment & Qt::AlignRight     ? TXlsxStyle::hRight
                       : alignment & Qt::AlignHCenter ? TXlsxStyle::hCenter
                                                      : TXlsxStyle::hLeft;
    style.Left = style.Right = parms_.DrawingType == 2 || parms_.DrawingType == 3;
    style.Top = style.Bottom = parms_.DrawingType == 1 || parms_.DrawingType == 3;
    return style;
}

QVariant TGridToExcel::CellValue(int row, TLwGridColumn* column)
{
    const int field = grid_->GetColumnField(column);
    // A field with its own text yields a string, so WriteRows writes it as text even when the
    // value beneath is a number or a date.
    if (OwnText(field))
        return GridDataSet(grid_)->RowText(row, field);
    return FieldValue(row, field);
}

QString TGridToExcel::CellFormat(int row, TLwGridColumn* column)
{
    const TLwDataSet* data = GridDataSet(grid_);
    const int field = grid_->GetColumnField(column);
    const TFieldType type = data->FieldDataType(field);
    const bool byValue = IsDateFieldType(type) || IsNumericFieldType(type);
    const QVariant value = byValue ? FieldValue(row, field) : QVariant();
    // One field may need two formats: a date and time field shows 45000 without a time and 45000.5
    // with one. Values with a fraction therefore have their own cache, and neither format is
    // handed to the other kind.
    QHash<int, QString>& known = byValue && HasFraction(value) ? fractionFormats_ : wholeFormats_;
    if (const auto found = known.constFind(field); found != known.cend())
        return *found;
    const QString format =
        IsDateFieldType(type) && !OwnText(field) ? DateFormat(type, value) : ExcelFieldFormat(*data, row, field, true);
    known.insert(field, format);
    return format;
}

int TGridToExcel::WriteRows(TXlsxSheet& sheet, int row)
{
    TLwDataSet* data = GridDataSet(grid_);
    const QList<int> rows = GridRowsToWrite(grid_, SelectedOnly, true);
    QList<TXlsxStyle> styles;
    for (TLwGridColumn* column : columns_)
        styles << ColumnStyle(column);
    // r is a row of the data set and row is one of the sheet. They differ under a title, a header
    // or a selection.
    for (int r : rows) {
        for (int k = 0; k < columns_.size(); ++k) {
            TXlsxStyle style = styles[k];
            // The format and the value are asked for one after the other for the same cell, so
            // FieldValue's single slot serves both.
            style.NumberFormat = CellFormat(r, columns_[k]);
            const QVariant value = CellValue(r, columns_[k]);
            const bool number =
                !VarIsEmptyOrNull(value) && value.typeId() != QMetaType::QString
                && (VarIsInteger(value) || VarHolds<double>(value) || VarHolds<Currency>(value) || VarIsDate(value));
            if (VarIsEmptyOrNull(value)) {
                // The blank cell still carries the style, so the lines around it are not
                // interrupted.
                sheet.WriteBlank(row, k, style);
            } else if (number && style.NumberFormat != QStringLiteral("@")) {
                // A date goes in as its day number, and the number format makes it readable. The
                // width must therefore come from the text the list shows, not from the digits
                // stored.
                sheet.WriteNumber(row, k, VarIsDate(value) ? VarToDateTime(value).Value() : VarToNumber(value), style);
                const int field = grid_->GetColumnField(columns_[k]);
                if (const int length = ShownLength(k, r, field); length >= 0)
                    WidenTo(k, length);
                else
                    Widen(k, data->RowText(r, field));
            } else {
                // A number under the "@" format also arrives here and is written as the text the
                // list shows.
                const QString text = value.typeId() == QMetaType::QString
                                         ? value.toString()
                                         : data->RowText(r, grid_->GetColumnField(columns_[k]));
                sheet.WriteText(row, k, text, style);
                Widen(k, text);
            }
        }
        ++row;
    }
    return row;
}
