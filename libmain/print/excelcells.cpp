/*
 * Builds spreadsheet number formats and quoted cell text from a dataset's fields. ExcelFieldFormat
 * chooses between plain text, the field's display pattern and a default by type; the pattern and
 * digit helpers then write the format in the separators of the given notation, and Both() doubles
 * it for negative numbers. FieldCsvText makes a similar choice for the cell's content.
 */
#include "libmain/print/excelcells.h"

#include "libmain/data/dataset.h"
#include "libmain/util/numbers.h"
#include "platform/variant.h"

#include <cmath>

namespace {

// The currency string and the quote that may open it, cut off the end of a
// section; false when the section does not hold it.
bool CutCurrency(QString& section, const QString& currency)
{
    // indexOf finds an empty string at 0, which would cut the whole section away, so a blank
    // currency leaves early.
    if (currency.trimmed().isEmpty())
        return false;
    const qsizetype at = section.indexOf(currency);
    if (at < 0)
        return false;
    // Everything from the currency on goes, with one quote before it: with EUR as currency,
    // 0.00"EUR" becomes 0.00. The caller adds the currency back.
    qsizetype cut = at;
    if (cut > 0 && (section.at(cut - 1) == u'"' || section.at(cut - 1) == u'\''))
        --cut;
    section.truncate(cut);
    return true;
}

QString Quoted(const QString& text)
{
    return u'"'
           + QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'"', QStringLiteral("\"\""))
           + u'"';
}

// 0.00 becomes 0.00;-0.00; and the closing semicolon stays even without a zero section, which
// makes a spreadsheet show zero as a blank cell.
QString Both(const QString& section, const QString& zero = QString())
{
    return section + QStringLiteral(";-") + section + u';' + zero;
}

} // namespace

// Built once, on the first call, so the currency string stays as it was then; ExcelLocal reads the
// system's format on each call.
const TExcelNotation& ExcelInvariant()
{
    static const TExcelNotation notation{u'.', QStringLiteral(","), SystemNumberFormat().currencyString};
    return notation;
}

TExcelNotation ExcelLocal()
{
    const NumberFormat& f = SystemNumberFormat();
    return {f.decimalSeparator, QStringLiteral(" "), f.currencyString};
}

int ExcelHAlign(int alignment)
{
    switch (alignment) {
    case 1:
        return -4152;
    case 2:
        return -4108;
    default:
        return -4131;
    }
}

int ExcelVAlign(int layout)
{
    switch (layout) {
    case 1:
        return -4108;
    case 2:
        return -4107;
    default:
        return -4160;
    }
}

int ExcelOrientation(bool landscape)
{
    return landscape ? 2 : 1;
}

bool HasFraction(const QVariant& value)
{
    if (VarIsEmptyOrNull(value))
        return false;
    // Truncating toward zero treats both signs alike: -2.5 leaves 0.5. A remainder up to 1e-12
    // counts as rounding noise, and infinity or NaN as no fraction.
    const double x = VarToNumber(value);
    return std::isfinite(x) && std::fabs(x - std::trunc(x)) > 1e-12;
}

QString ExcelFormatFromDisplay(const QString& displayFormat, const QVariant& value, const TExcelNotation& notation)
{
    if (displayFormat.isEmpty())
        return QString();
    const QStringList sections = displayFormat.split(u';');
    QString section = sections.value(0);
    QString zero = sections.value(2);
    while (!zero.isEmpty() && zero.front().isSpace())
        zero.remove(0, 1);
    // The currency comes off first, since it may itself hold a comma or point that the
    // replacements below would change.
    const bool currency = CutCurrency(section, notation.Currency);
    // Commas go before the point: with a decimal comma, the reverse order would turn the new
    // decimal sign into a thousands separator.
    section.replace(u',', notation.Group);
    if (const qsizetype point = section.indexOf(u'.'); point >= 0) {
        // Only the character right after the point decides. For the value 5, #,##0.## is cut to
        // #,##0, while 0.0# keeps its decimals; for 5.5 both keep them.
        if (!HasFraction(value) && point + 1 < section.size() && section.at(point + 1) == u'#')
            section.truncate(point);
        else
            section[point] = notation.Decimal;
    }
    if (currency)
        section += u'"' + notation.Currency + u'"';
    return Both(section, zero);
}

// In the invariant notation, decimals of 000 give #,###.000;-#,###.000; and empty decimals give
// #,###;-#,###; without a point.
QString ExcelDigitsFormat(const QString& decimals, const TExcelNotation& notation)
{
    const QString whole = u'#' + notation.Group + QStringLiteral("###");
    return Both(decimals.isEmpty() ? whole : whole + notation.Decimal + decimals);
}

QString ExcelTypeFormat(TFieldType type, const TExcelNotation& notation)
{
    // A GUID counts as a string type but is kept out of the text format, so it falls through to
    // the empty one.
    if (IsStringFieldType(type) && type != ftGuid)
        return QStringLiteral("@");
    switch (type) {
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
        return ExcelDigitsFormat(QStringLiteral("000"), notation);
    case ftCurrency:
        return Both(u'#' + notation.Group + QStringLiteral("###") + notation.Decimal + QStringLiteral("00\"")
                    + notation.Currency + u'"');
    default:
        return QString();
    }
}

QString ExcelFieldFormat(const TLwDataSet& data, int row, int column, bool useDisplayText,
                         const TExcelNotation& notation)
{
    if (column < 0 || column >= data.FieldCount())
        return QString();
    // This comes before the numeric test because a number shown by its own display text reaches
    // the cell as text.
    if (useDisplayText && data.FieldHasDisplayText(column))
        return QStringLiteral("@");
    const TFieldType type = data.FieldDataType(column);
    if (IsNumericFieldType(type)) {
        const QString format =
            ExcelFormatFromDisplay(data.FieldDisplayFormat(column), data.RowValue(row, column), notation);
        // An empty result means the field has no display pattern; the default for its type then
        // applies.
        if (!format.isEmpty())
            return format;
    }
    return ExcelTypeFormat(type, notation);
}

QString FieldCsvText(const TLwDataSet& data, int row, int column, bool useDisplayText)
{
    if (column < 0 || column >= data.FieldCount())
        return QString();
    if (useDisplayText && data.FieldHasDisplayText(column))
        return Quoted(data.RowText(row, column));
    const TFieldType type = data.FieldDataType(column);
    const QVariant value = data.RowValue(row, column);
    // A null text still gives a pair of quotes, while an unsupported type gives nothing at all.
    if (IsStringFieldType(type) && type != ftGuid)
        return Quoted(VarIsEmptyOrNull(value) ? QString() : value.toString());
    if (IsNumericFieldType(type) || IsDateFieldType(type))
        return u'"' + TLwDataSet::DefaultDisplayText(value, type) + u'"';
    return QString();
}
