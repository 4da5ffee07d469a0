/*
 * Builds a new .xlsx workbook through libxlsxwriter and turns the library's error codes into
 * exceptions that name the target file. A book owns the sheets it hands out; each sheet refers
 * back to its book and asks it for a format per styled cell, so equal styles share one format.
 * Close has to come last, because it gives up the library's book, which the sheet and format
 * pointers belong to.
 */
#include "platform/xlsxbook.h"

#include "platform/exception.h"

#include <xlsxwriter.h>

TXlsxBook::TXlsxBook(const QString& path, TRowOrder order) : path_(path)
{
    const QByteArray name = path.toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = order == kRowsInOrder ? LXW_TRUE : LXW_FALSE;
    book_ = workbook_new_opt(name.constData(), &options);
    // A throw here skips the destructor, as the object was never fully built; with book_ null
    // there is nothing to free either.
    if (!book_)
        throw Exception(QStringLiteral("Не удалось создать книгу ") + path);
}

TXlsxBook::~TXlsxBook()
{
    // A book never closed (an error while it was filled) is freed without
    // writing: no half-filled workbook is left behind.
    if (book_)
        lxw_workbook_free(book_);
}

// The number counts named sheets too: after two named ones an unnamed sheet is "Лист3". The
// returned reference stays good while more sheets are added, because the vector holds pointers and
// moves only those when it grows.
TXlsxSheet& TXlsxBook::AddSheet(const QString& givenName)
{
    // An unnamed sheet is named as a Russian spreadsheet program names a
    // new one, not by the writer's English default.
    const QString name = givenName.isEmpty() ? QStringLiteral("Лист") + QString::number(sheets_.size() + 1) : givenName;
    const QByteArray text = name.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book_, text.constData());
    // The library gives null for a name Excel would refuse, such as a duplicate or one longer than
    // 31 characters.
    if (!sheet)
        throw Exception(QStringLiteral("Не удалось добавить лист \"") + name + QStringLiteral("\" в книгу ") + path_);
    // The sheet's constructor is private and open to this class as a friend; std::make_unique
    // could not call it.
    sheets_.push_back(std::unique_ptr<TXlsxSheet>(new TXlsxSheet(*this, sheet)));
    return *sheets_.back();
}

void TXlsxBook::Close()
{
    lxw_workbook* book = book_;
    // The library frees the book in workbook_close even when the write fails, so the pointer is
    // dropped first. Otherwise the exception below would lead to a second free in the destructor.
    book_ = nullptr;
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Не удалось записать файл ") + path_ + QStringLiteral(": ")
                        + QString::fromUtf8(lxw_strerror(error)));
}

lxw_format* TXlsxBook::Format(const TXlsxStyle& style)
{
    // Cells of one column mostly share a style, and columns repeat in turn.
    for (size_t n = 0; n < formats_.size(); ++n) {
        // The search starts at the last hit and wraps round. With three styles used in column
        // order, the cell after style 1 tries 1 and then 2; the first cell of the next row tries 2
        // and then (2 + 1) % 3 = 0. An empty list skips the loop, so the modulo never divides by
        // zero.
        const size_t i = (lastFormat_ + n) % formats_.size();
        if (formats_[i].first == style) {
            lastFormat_ = i;
            return formats_[i].second;
        }
    }
    lxw_format* format = workbook_add_format(book_);
    if (!style.NumberFormat.isEmpty())
        format_set_num_format(format, style.NumberFormat.toUtf8().constData());
    switch (style.Horizontal) {
    case TXlsxStyle::hLeft:
        format_set_align(format, LXW_ALIGN_LEFT);
        break;
    case TXlsxStyle::hCenter:
        format_set_align(format, LXW_ALIGN_CENTER);
        break;
    case TXlsxStyle::hRight:
        format_set_align(format, LXW_ALIGN_RIGHT);
        break;
    case TXlsxStyle::hGeneral:
        break;
    }
    // One library call sets both directions but keeps them as separate properties, so this does
    // not undo the horizontal choice. The general and bottom cases need no call: they are the
    // defaults of a new format.
    switch (style.Vertical) {
    case TXlsxStyle::vTop:
        format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        break;
    case TXlsxStyle::vCenter:
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        break;
    case TXlsxStyle::vBottom:
        break;
    }
    if (style.Wrap)
        format_set_text_wrap(format);
    if (style.Bold)
        format_set_bold(format);
    if (style.FontSize > 0)
        format_set_font_size(format, style.FontSize);
    if (style.Left)
        format_set_left(format, LXW_BORDER_THIN);
    if (style.Top)
        format_set_top(format, LXW_BORDER_THIN);
    if (style.Right)
        format_set_right(format, LXW_BORDER_THIN);
    if (style.Bottom)
        format_set_bottom(format, LXW_BORDER_THIN);
    formats_.emplace_back(style, format);
    lastFormat_ = formats_.size() - 1;
    return format;
}

// The code travels as an int because the class's header only forward-declares the library's
// structs and does not know lxw_error; it is cast back here to get the message.
void TXlsxSheet::Check(int error, const char* what) const
{
    if (error != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Ошибка записи книги ") + book_.path_ + QStringLiteral(" (")
                        + QLatin1String(what) + QStringLiteral("): ")
                        + QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error))));
}

void TXlsxSheet::WriteNumber(int row, int column, double value, const TXlsxStyle& style)
{
    Check(worksheet_write_number(sheet_, row, column, value, book_.Format(style)), "number");
}

void TXlsxSheet::WriteText(int row, int column, const QString& text, const TXlsxStyle& style)
{
    if (text.isEmpty()) {
        WriteBlank(row, column, style);
        return;
    }
    Check(worksheet_write_string(sheet_, row, column, text.toUtf8().constData(), book_.Format(style)), "text");
}

void TXlsxSheet::WriteBlank(int row, int column, const TXlsxStyle& style)
{
    // The library ignores a blank without a format. Format gives one even for the default style,
    // so the cell is stored.
    Check(worksheet_write_blank(sheet_, row, column, book_.Format(style)), "blank");
}

void TXlsxSheet::Merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
                       const TXlsxStyle& style)
{
    lxw_format* format = book_.Format(style);
    // The library refuses to merge a single cell, so a range of one is written as an ordinary cell
    // and callers need not test for it.
    if (firstRow == lastRow && firstColumn == lastColumn) {
        WriteText(firstRow, firstColumn, text, style);
        return;
    }
    Check(worksheet_merge_range(sheet_, firstRow, firstColumn, lastRow, lastColumn, text.toUtf8().constData(), format),
          "merge");
}

void TXlsxSheet::SetRowHeight(int row, double points)
{
    Check(worksheet_set_row(sheet_, row, points, nullptr), "row");
}

void TXlsxSheet::SetColumnWidth(int firstColumn, int lastColumn, double characters)
{
    Check(worksheet_set_column(sheet_, firstColumn, lastColumn, characters, nullptr), "column");
}

void TXlsxSheet::SetLandscape(bool landscape)
{
    if (landscape)
        worksheet_set_landscape(sheet_);
    else
        worksheet_set_portrait(sheet_);
}

void TXlsxSheet::SetMargins(double left, double right, double top, double bottom)
{
    // The library takes inches: 12.7 mm becomes 0.5.
    constexpr double kMmPerInch = 25.4;
    worksheet_set_margins(sheet_, left / kMmPerInch, right / kMmPerInch, top / kMmPerInch, bottom / kMmPerInch);
}

void TXlsxSheet::RepeatRows(int firstRow, int lastRow)
{
    Check(worksheet_repeat_rows(sheet_, firstRow, lastRow), "print titles");
}
