/*
 * Fills an .xlsx template with report data and writes the result as a new zip archive. The
 * constructor unpacks the parts into memory and notes the defined names; Fill then sends each
 * sheet through a TSheetFiller, which repeats the rows of bands, replaces tags and moves formulas
 * and merges. The filler pulls its data through TXlsxTemplateData, opening a band and choosing a
 * row before the cells are filled. The named ranges are moved last, because they need the row maps
 * of the finished fillers. The parts in entries_ are changed in place, so Fill is meant for one
 * use per object.
 */
#include "libmain/print/xlreports/xlsxtemplate.h"

#include "libmain/util/numbers.h"
#include "libmain/util/strutils.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

const QString kWorkbook = QStringLiteral("xl/workbook.xml");
const QString kWorkbookRels = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString kSharedStrings = QStringLiteral("xl/sharedStrings.xml");
const QString kCalcChain = QStringLiteral("xl/calcChain.xml");
const QString kContentTypes = QStringLiteral("[Content_Types].xml");
// What the parts of a template may unpack to together: templates take a
// few hundred kilobytes; the bound only keeps a damaged or forged file from
// taking the workstation's memory.
constexpr qint64 kMaxTemplateSize = 256 * 1024 * 1024;

struct TXmlAttr {
    QString Name;
    QString Value;
};

// One parsed cell. Its text may be an index in Value into the shared strings (Type "s") or stand
// in InlineText (Type "inlineStr"); CellText tells them apart.
struct TCell {
    int Column = 0;        // from 1
    QList<TXmlAttr> Attrs; // without r and t
    QString Type;          // t
    QString Formula;
    QList<TXmlAttr> FormulaAttrs;
    // Kept apart from Formula because the f element may be present without text.
    bool HasFormula = false;
    QString Value;      // v
    QString InlineText; // is/t
    bool HasInline = false;
};

struct TRow {
    int Number = 0;
    QList<TXmlAttr> Attrs; // without r
    std::vector<TCell> Cells;
};

// A band of the sheet: whole rows First..Last, maybe inside another band.
struct TBandRows {
    QString Alias;
    int First = 0;
    int Last = 0;
    // Index of the enclosing band in the same sheet's list, or -1 for a band directly on the
    // sheet.
    int Parent = -1;
    // Number of enclosing bands; the deepest band that holds a row is the row's own.
    int Depth = 0;
};

// One row written to the output.
struct TOutRow {
    // Template is the row's number in the template and Number its place in the output. FixFormulas
    // uses the difference between them to move references.
    int Template = 0;
    int Number = 0;
    int Band = -1;
    int Instance = 0; // emission of the innermost band this row belongs to
    // Points into the filler's rows_, which must not change once rows have been written out.
    const TRow* Source = nullptr;
    std::vector<TCell> Cells;
};

// Letters act as digits from 1 to 26 with no zero, hence the c - 1. For 28 the remainder gives
// "B", then (28 - 1) / 26 = 1 gives "A", so the name is "AB".
QString ColumnName(int column)
{
    QString name;
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// The inverse of ColumnName: "AB" is 1 * 26 + 2 = 28.
int ColumnNumber(const QString& letters)
{
    int n = 0;
    for (QChar c : letters)
        n = n * 26 + (c.toUpper().unicode() - u'A' + 1);
    return n;
}

// Accepts "B7" and "$B$7" alike and drops the dollar signs. When ref is no cell address, column
// and row are left untouched.
bool SplitCellRef(const QString& ref, int& column, int& row)
{
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?(\\d+)$"));
    const auto m = re.match(ref);
    if (!m.hasMatch())
        return false;
    column = ColumnNumber(m.captured(1));
    row = m.captured(2).toInt();
    return true;
}

QString XmlEscape(const QString& text)
{
    QString out = text;
    // The ampersand goes first; otherwise the ampersands of the entities added below would be
    // escaped again. Quotes stay as they are, so the result suits element text and not attribute
    // values.
    out.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return out;
}

QString XmlUnescape(const QString& text)
{
    QString out = text;
    // The ampersand entity goes last, so an escaped entity in the text is undone by one level and
    // not by two.
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

// "Лист1!$A$2:$D$3", "'Мой лист'!$2:$3" → sheet, first and last row.
bool ParseRowRange(const QString& formula, QString& sheet, int& first, int& last)
{
    // The column letters are optional, so whole rows and cell ranges both match. A range of
    // columns alone, or a list of several areas, does not. In a quoted sheet name an apostrophe is
    // doubled.
    static const QRegularExpression re(
        QStringLiteral("^(?:'((?:[^']|'')+)'|([^!]+))!\\$?[A-Za-z]{0,3}\\$?(\\d+)(?::\\$?[A-Za-z]{0,3}\\$?(\\d+))?$"));
    const auto m = re.match(formula.trimmed());
    if (!m.hasMatch())
        return false;
    sheet = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    first = m.captured(3).toInt();
    // A single cell counts as a range of one row, and a range written backwards is turned round,
    // so the result has first <= last.
    last = m.captured(4).isEmpty() ? first : m.captured(4).toInt();
    if (last < first)
        std::swap(first, last);
    return true;
}

// The values of r and t are handed out separately when the caller passes a place for them, since
// the writer sets its own. For a formula neither is passed, so its t stays in the list, where
// FillCell deals with it.
QList<TXmlAttr> Attributes(const QXmlStreamReader& xml, QStringList skip, QString* r = nullptr, QString* t = nullptr)
{
    QList<TXmlAttr> attrs;
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        const QString name = a.qualifiedName().toString();
        if (r && name == QLatin1String("r"))
            *r = a.value().toString();
        else if (t && name == QLatin1String("t"))
            *t = a.value().toString();
        else if (!skip.contains(name))
            attrs << TXmlAttr{name, a.value().toString()};
    }
    return attrs;
}

std::vector<TRow> ParseRows(const QString& inner)
{
    std::vector<TRow> rows;
    // The fragment between the sheetData tags has no single root, so one is put round it to make
    // it readable.
    QXmlStreamReader xml(QStringLiteral("<sheetData>") + inner + QStringLiteral("</sheetData>"));
    // The prefixes used on rows and cells are declared on the sheet's root element, outside this
    // fragment. With namespace processing on, such a prefix would be an error.
    xml.setNamespaceProcessing(false);
    TRow* row = nullptr;
    TCell* cell = nullptr;
    int lastRow = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.qualifiedName().toString();
            if (name == QLatin1String("row")) {
                QString r;
                rows.emplace_back();
                row = &rows.back();
                row->Attrs = Attributes(xml, {}, &r);
                // A row may leave out its number and then follows the one before it: after row 5
                // comes 6, and a first row without a number is 1.
                row->Number = r.isEmpty() ? lastRow + 1 : r.toInt();
                lastRow = row->Number;
            } else if (name == QLatin1String("c") && row) {
                QString r;
                QString t;
                row->Cells.emplace_back();
                cell = &row->Cells.back();
                cell->Attrs = Attributes(xml, {}, &r, &t);
                cell->Type = t;
                int column = 0;
                int rowNumber = 0;
                // A cell without an address stands one column to the right of the previous cell,
                // or in column 1 when it is the row's first. The new cell is already in the list,
                // so the previous one is at size() - 2.
                cell->Column = SplitCellRef(r, column, rowNumber)
                                   ? column
                                   : (row->Cells.size() > 1 ? row->Cells[row->Cells.size() - 2].Column + 1 : 1);
            } else if (name == QLatin1String("f") && cell) {
                cell->HasFormula = true;
                cell->FormulaAttrs = Attributes(xml, {});
                cell->Formula = xml.readElementText();
            } else if (name == QLatin1String("v") && cell) {
                cell->Value = xml.readElementText();
            } else if (name == QLatin1String("is") && cell) {
                cell->HasInline = true;
            } else if (name == QLatin1String("t") && cell && cell->HasInline) {
                // Formatted inline text comes in several runs, which are joined into one string so
                // that a tag split between runs is still recognised.
                cell->InlineText += xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            const QString name = xml.qualifiedName().toString();
            if (name == QLatin1String("c"))
                cell = nullptr;
            else if (name == QLatin1String("row"))
                row = nullptr;
        }
    }
    if (xml.hasError())
        throw Exception(QStringLiteral("Лист шаблона отчета не читается: ") + xml.errorString());
    return rows;
}

// Returns the strings in file order, because cells refer to them by position. The runs of one
// string are joined, and phonetic hints are skipped, as they are not part of the visible text.
QStringList ParseSharedStrings(const QByteArray& data)
{
    QStringList strings;
    QXmlStreamReader xml(data);
    xml.setNamespaceProcessing(false);
    bool inSi = false;
    bool inPhonetic = false;
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.qualifiedName().toString();
        if (xml.isStartElement()) {
            if (name == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (name == QLatin1String("rPh")) {
                inPhonetic = true;
            } else if (name == QLatin1String("t") && inSi && !inPhonetic) {
                current += xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            if (name == QLatin1String("si")) {
                // An empty string is added too; leaving it out would shift the index of each
                // string after it.
                strings << current;
                inSi = false;
            } else if (name == QLatin1String("rPh")) {
                inPhonetic = false;
            }
        }
    }
    return strings;
}

// The text of a number as the file keeps it: invariant, without exponent
// where it is not needed.
QString NumberText(double x)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    return QString::number(x, 'g', 15);
}

} // namespace

QString TXlsxTemplate::ValueText(const QVariant& value)
{
    // The text form of a value, for tags that stand among other text. A zero date, an empty value
    // and a number that is not finite give an empty string.
    if (VarIsDate(value)) {
        const TDateTime d = VarToDateTime(value);
        if (d.IsZero())
            return QString();
        const QString day = d.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
        const QTime time = d.ToQTime();
        // Midnight is taken as a date without a time: "05.03.2024" against "05.03.2024 14:30".
        return time == QTime(0, 0) ? day : day + u' ' + time.toString(QStringLiteral("hh:mm"));
    }
    if (VarIsEmptyOrNull(value))
        return QString();
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    if (VarHolds<Currency>(value))
        return FormatDisplayNumber(QStringLiteral("#,##0.00"), value.value<Currency>().ToDouble());
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double x = value.toDouble();
        if (!std::isfinite(x))
            return QString();
        // This text is for people, so the point becomes the system's decimal separator. Numbers
        // stored in a cell by FillCell keep the point.
        return NumberText(x).replace(u'.', SystemNumberFormat().decimalSeparator);
    }
    return value.toString();
}

bool TXlsxTemplate::IsBinaryWorkbook(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

TXlsxTemplate::TXlsxTemplate(const QByteArray& bytes)
{
    // Tested before the archive is opened, so the user is told how to convert the file instead of
    // just that it is no workbook.
    if (IsBinaryWorkbook(bytes))
        throw Exception(QStringLiteral("Шаблон отчета сохранен в старом двоичном формате .xls. Откройте его в "
                                       "табличном редакторе, сохраните как книгу .xlsx и загрузите в отчет заново."));
    zip_error_t error;
    zip_error_init(&error);
    // The zero tells libzip not to free the buffer, and it reads straight from bytes. The archive
    // is therefore closed before the constructor returns, on the failing paths as well.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // A source belongs to the archive after a successful open; after a failed one it is still
        // ours to free.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw Exception(QStringLiteral("Шаблон отчета не является книгой .xlsx"));
    }
    // A workbook is read whole: every part is held to a bound that no real
    // template comes near, and read in pieces, so that a damaged or forged
    // directory that declares a huge part costs nothing before it is refused.
    // The messages take the part's name before the archive is closed (the
    // name lives in the archive).
    auto refuse = [&](const QString& message) {
        // Each refusal once the archive is open goes through here, so archive and error are
        // released before the throw. Code after a call to refuse is not reached.
        zip_discard(archive);
        zip_error_fini(&error);
        throw Exception(message);
    };
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            continue;
        const QString name = QString::fromUtf8(st.name);
        // The directory may not state a size. Such a part is limited by the remaining room alone
        // and cannot be checked for completeness.
        const bool sized = (st.valid & ZIP_STAT_SIZE) != 0;
        // The limit applies to the parts together: after 200 MB have been read, the next part may
        // take 56 MB.
        const qint64 room = kMaxTemplateSize - total;
        auto tooLarge = [&](zip_uint64_t size) {
            refuse(QStringLiteral("Шаблон отчета поврежден или слишком велик: часть %1 занимает %2 МБ, "
                                  "а вся книга может занимать не больше %3 МБ")
                       .arg(name)
                       .arg(size / (1024 * 1024))
                       .arg(kMaxTemplateSize / (1024 * 1024)));
        };
        // A declared size that is too large is refused before a byte of the part is unpacked.
        if (sized && st.size > zip_uint64_t(room))
            tooLarge(st.size);
        QByteArray data;
        bool read = true;
        if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            char piece[64 * 1024];
            for (;;) {
                const zip_int64_t n = zip_fread(file, piece, sizeof piece);
                // More than the directory declared is as damaged as less.
                if (n < 0 || (sized && zip_uint64_t(data.size() + n) > st.size)) {
                    read = false;
                    break;
                }
                if (n == 0)
                    break;
                // A part with a declared size has passed the check above and cannot get here with
                // more than the room, so this stops parts whose size is not declared.
                if (data.size() + n > room) {
                    // The file is closed first because tooLarge discards the archive and throws.
                    zip_fclose(file);
                    tooLarge(zip_uint64_t(data.size() + n));
                }
                data.append(piece, qsizetype(n));
            }
            zip_fclose(file);
            // A part that ends before its declared size is damaged, even if no read reported an
            // error.
            read = read && (!sized || zip_uint64_t(data.size()) == st.size);
        } else {
            // An entry that cannot be opened is accepted only when it is declared empty.
            read = sized && st.size == 0;
        }
        if (!read)
            refuse(QStringLiteral("Шаблон отчета поврежден: не читается часть ") + name);
        total += data.size();
        entries_.append({name, data});
    }
    zip_discard(archive);
    zip_error_fini(&error);

    if (!Part(kContentTypes))
        throw Exception(QStringLiteral("Шаблон отчета не является книгой .xlsx: в нем нет перечня частей ")
                        + kContentTypes);
    const QByteArray* workbook = Part(kWorkbook);
    if (!workbook)
        throw Exception(QStringLiteral("Шаблон отчета не является книгой .xlsx: в нем нет описания книги"));
    // Whether the template holds macros is judged by the name of the part that stores them; its
    // content is not examined.
    for (const Entry& e : entries_)
        hasMacros_ = hasMacros_ || e.Name.endsWith(QLatin1String("vbaProject.bin"), Qt::CaseInsensitive);
    QXmlStreamReader xml(*workbook);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("definedName")) {
            const QString name = xml.attributes().value(QStringLiteral("name")).toString();
            definedNames_.insert(name, xml.readElementText());
        }
    }
}

// Names are compared exactly, case included. The pointer leads into entries_ and holds as long as
// that list is not changed; null means there is no such part.
QByteArray* TXlsxTemplate::Part(const QString& name)
{
    for (Entry& e : entries_) {
        if (e.Name == name)
            return &e.Data;
    }
    return nullptr;
}

namespace {

// Fills one sheet.
class TSheetFiller {
public:
    // shared and data are kept as references and must outlive the filler. The rows are moved into
    // rows_ before the body runs, so the pointers stored in byNumber_ refer to the filler's own
    // copies.
    TSheetFiller(std::vector<TRow> rows, std::vector<TBandRows> bands, const QStringList& shared,
                 TXlsxTemplateData& data)
        : rows_(std::move(rows)), bands_(std::move(bands)), shared_(shared), data_(data)
    {
        for (const TRow& row : rows_) {
            byNumber_[row.Number] = &row;
            maxRow_ = std::max(maxRow_, row.Number);
        }
        // A band may reach below the last row that has cells. Those blank rows are still walked,
        // so the repeated band keeps its height.
        for (const TBandRows& band : bands_)
            maxRow_ = std::max(maxRow_, band.Last);
    }

    void Run()
    {
        // Two passes are needed: a formula may refer to rows further down, whose places are known
        // only after all rows have been written.
        Emit(1, maxRow_, -1, 0);
        for (TOutRow& out : out_)
            FixFormulas(out);
    }

    // The rows as the part's UTF-8 text.
    QByteArray RowsXml() const;
    // The output rows of template rows first..last: the first row's first
    // place to the last row's last; the first row's place alone when
    // nothing of it was written.
    std::pair<int, int> MapRange(int first, int last) const
    {
        return {FirstOut(first), std::max(FirstOut(first), LastOut(last))};
    }
    QString MergesXml(const QStringList& merges) const;

private:
    int InnermostBand(int row) const
    {
        // Bands that share a row are nested, so the greatest depth identifies the innermost; -1
        // means a fixed row.
        int found = -1;
        for (int i = 0; i < int(bands_.size()); ++i) {
            if (row >= bands_[i].First && row <= bands_[i].Last && (found < 0 || bands_[i].Depth > bands_[found].Depth))
                found = i;
        }
        return found;
    }
    int FirstOut(int row) const
    {
        auto it = first_.find(row);
        if (it != first_.end())
            return it->second;
        // Below everything written: moved by the rows added above it.
        return row + (outRow_ - maxRow_);
    }
    int LastOut(int row) const
    {
        auto it = last_.find(row);
        return it != last_.end() ? it->second : FirstOut(row);
    }

    void Emit(int from, int to, int parent, int instance);
    void EmitRow(int r, int band, int instance);
    TCell FillCell(const TCell& cell);
    QString CellText(const TCell& cell) const;
    QString ReplaceTags(const QString& text, bool& changed);
    void FixFormulas(TOutRow& out);

    std::vector<TRow> rows_;
    std::vector<TBandRows> bands_;
    const QStringList& shared_;
    TXlsxTemplateData& data_;
    std::map<int, const TRow*> byNumber_;
    // The last template row to walk, taken from rows and bands together.
    int maxRow_ = 0;
    // The number of the last output row handed out, counting rows left blank.
    int outRow_ = 0;
    int instances_ = 0;
    // First output place of each template row. Rows of an empty band have an entry here too,
    // though nothing was written for them.
    std::map<int, int> first_;
    // Last output place of each template row, set only when the row is written. LastOut falls back
    // to FirstOut for the others.
    std::map<int, int> last_;
    std::vector<TOutRow> out_;
};

// Walks template rows from..to on one nesting level and calls itself for each record of a band.
// With row 1 a heading, row 2 a band of 3 records and row 3 a total, the output has 5 rows: row 2
// lands on 2 to 4 and row 3 on 5.
void TSheetFiller::Emit(int from, int to, int parent, int instance)
{
    int r = from;
    while (r <= to) {
        int band = -1;
        for (int i = 0; i < int(bands_.size()); ++i) {
            // Only direct children of parent are considered. When an outer and an inner band begin
            // on the same row, the outer is taken here and the inner one in the nested call.
            if (bands_[i].Parent == parent && bands_[i].First == r)
                band = i;
        }
        if (band < 0) {
            EmitRow(r, InnermostBand(r), instance);
            ++r;
            continue;
        }
        const TBandRows& b = bands_[band];
        // The source is opened each time its band is reached, so an inner band is opened again for
        // each record of the outer one.
        const int count = data_.OpenRows(b.Alias);
        // An empty band writes nothing, but its rows are given the place where the next row will
        // go, so that formulas and names pointing at them still get an address. The loop covers
        // the bands nested inside as well.
        for (int row = b.First; row <= b.Last && count == 0; ++row)
            first_.emplace(row, outRow_ + 1);
        for (int i = 0; i < count; ++i) {
            // The record must be chosen before the nested call, since the cells and any inner band
            // opened there read the current record.
            data_.SetRow(b.Alias, i);
            Emit(b.First, b.Last, band, ++instances_);
        }
        // Continues below the whole band, whose rows the nested calls have dealt with, or which is
        // left out when there are no records.
        r = b.Last + 1;
    }
}

void TSheetFiller::EmitRow(int r, int band, int instance)
{
    // The number is used up even when the template holds nothing for this row, which keeps blank
    // rows between filled ones.
    ++outRow_;
    // emplace keeps the first place while the assignment below overwrites the last, so a repeated
    // row ends up with both ends of its span.
    first_.emplace(r, outRow_);
    last_[r] = outRow_;
    auto it = byNumber_.find(r);
    if (it == byNumber_.end())
        return;
    TOutRow out;
    out.Template = r;
    out.Number = outRow_;
    out.Band = band;
    out.Instance = band < 0 ? 0 : instance;
    out.Source = it->second;
    // The cells are filled right away, because the data source stands on this record just now.
    for (const TCell& cell : it->second->Cells)
        out.Cells.push_back(FillCell(cell));
    out_.push_back(std::move(out));
}

QString TSheetFiller::CellText(const TCell& cell) const
{
    if (cell.Type == QLatin1String("s")) {
        bool ok = false;
        const int index = cell.Value.toInt(&ok);
        // An index that is no number or lies outside the list gives an empty text, and FillCell
        // then leaves the cell as it is.
        return ok && index >= 0 && index < shared_.size() ? shared_[index] : QString();
    }
    if (cell.Type == QLatin1String("inlineStr"))
        return cell.InlineText;
    // Numbers, booleans and a formula's cached text hold no tags.
    return QString();
}

QString TSheetFiller::ReplaceTags(const QString& text, bool& changed)
{
    // A tag may not start with a blank or contain braces, so "{ x }" remains ordinary text.
    static const QRegularExpression tag(QStringLiteral("\\{([^{}\\s][^{}]*)\\}"));
    return ReplaceEachMatch(text, tag, [&](const QRegularExpressionMatch& m) {
        const QString name = m.captured(1).trimmed();
        QVariant value;
        // The name is split at its first dot: "{Orders.Sum}" asks for field Sum of source Orders,
        // and "{Date}" asks for a parameter.
        const int dot = int(name.indexOf(u'.'));
        const bool found =
            dot > 0 ? data_.FieldValue(name.left(dot), name.mid(dot + 1), value) : data_.ParamValue(name, value);
        // An unknown tag stays visible in the output with its braces.
        if (!found)
            return m.captured(0);
        changed = true;
        return TXlsxTemplate::ValueText(value);
    });
}

TCell TSheetFiller::FillCell(const TCell& cell)
{
    TCell out = cell;
    if (cell.HasFormula) {
        // The cached result belongs to the template; the reader computes it
        // anew. A shared formula becomes a formula of its own cell.
        out.Value.clear();
        out.FormulaAttrs.erase(std::remove_if(out.FormulaAttrs.begin(), out.FormulaAttrs.end(),
                                              [](const TXmlAttr& a) {
                                                  return a.Name == QLatin1String("t") || a.Name == QLatin1String("ref")
                                                         || a.Name == QLatin1String("si");
                                              }),
                               out.FormulaAttrs.end());
        if (out.Formula.isEmpty())
            out.HasFormula = false;
        if (out.Type != QLatin1String("str") && out.Type != QLatin1String("b") && out.Type != QLatin1String("e"))
            out.Type.clear();
        return out;
    }
    const QString text = CellText(cell);
    // Most cells hold no brace. They are copied unchanged and keep their index into the shared
    // strings.
    if (!text.contains(u'{'))
        return out;
    // A cell that holds one tag and nothing else receives a typed value, so its number format and
    // formulas over it work. With 12.5, "{Total}" becomes the number 12.5, while "Итого: {Total}"
    // becomes text.
    static const QRegularExpression single(QStringLiteral("^\\s*\\{([^{}\\s][^{}]*)\\}\\s*$"));
    const auto m = single.match(text);
    if (m.hasMatch()) {
        const QString name = m.captured(1).trimmed();
        QVariant value;
        const int dot = int(name.indexOf(u'.'));
        const bool found =
            dot > 0 ? data_.FieldValue(name.left(dot), name.mid(dot + 1), value) : data_.ParamValue(name, value);
        if (found) {
            // The template's text is cleared whatever the new value is, so an empty value leaves
            // an empty cell that still has its style.
            out.HasInline = false;
            out.InlineText.clear();
            out.Value.clear();
            out.Type.clear();
            if (VarIsEmptyOrNull(value)) {
            } else if (value.metaType().id() == QMetaType::Bool) {
                out.Type = QStringLiteral("b");
                out.Value = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            } else if (VarIsDate(value)) {
                const TDateTime d = VarToDateTime(value);
                // A date is stored as a plain number and relies on the cell's own format to look
                // like a date. A zero date leaves the cell empty.
                if (!d.IsZero())
                    out.Value = NumberText(d.Value());
            } else if (VarIsInteger(value) || value.metaType().id() == QMetaType::Double
                       || value.metaType().id() == QMetaType::Float || VarHolds<Currency>(value)) {
                out.Value = NumberText(VarToNumber(value));
            } else {
                // New text is stored in the cell itself, so the shared strings part needs no
                // change and the indexes of other cells stay valid.
                out.Type = QStringLiteral("inlineStr");
                out.HasInline = true;
                out.InlineText = value.toString();
            }
            return out;
        }
    }
    // Text around the tag, or several tags, end up here and make a text cell. If no tag was known,
    // the cell keeps its original form.
    bool changed = false;
    const QString replaced = ReplaceTags(text, changed);
    if (changed) {
        out.Type = QStringLiteral("inlineStr");
        out.HasInline = true;
        out.InlineText = replaced;
        out.Value.clear();
    }
    return out;
}

void TSheetFiller::FixFormulas(TOutRow& out)
{
    // The first group swallows quoted strings, so "A1" inside a text is not moved. The look-behind
    // skips letters within longer names and a cell straight after "!", and the look-ahead skips
    // function names such as LOG10( that look like a cell.
    static const QRegularExpression ref(QStringLiteral("(\"[^\"]*\")|(?<![A-Za-z_\\d.!$])(\\$?)([A-Z]{1,3})(\\$?)(\\d+)"
                                                       "(?::(\\$?)([A-Z]{1,3})(\\$?)(\\d+))?(?![\\d(A-Za-z_])"));
    for (TCell& cell : out.Cells) {
        if (!cell.HasFormula)
            continue;
        cell.Formula = ReplaceEachMatch(cell.Formula, ref, [&](const QRegularExpressionMatch& m) {
            if (!m.captured(1).isEmpty())
                return m.captured(1);
            const int r1 = m.captured(5).toInt();
            const bool range = !m.captured(9).isEmpty();
            const int r2 = range ? m.captured(9).toInt() : r1;
            auto place = [&](int r, bool end) {
                const int band = InnermostBand(r);
                // A reference to the formula's own band stays within the same copy: B2*C2 from
                // template row 2, written at row 4, becomes B4*C4.
                if (band >= 0 && band == out.Band)
                    return out.Number + (r - out.Template);
                // A reference to other rows starts at the first copy and a range ends at the last.
                // SUM(C2:C2) below a band of 3 records becomes SUM(C2:C4).
                return end ? LastOut(r) : FirstOut(r);
            };
            // The dollar signs are carried over, but the row number moves in either case, because
            // the referred row itself has moved.
            QString text = m.captured(2) + m.captured(3) + m.captured(4) + QString::number(place(r1, false));
            if (range)
                text += u':' + m.captured(6) + m.captured(7) + m.captured(8) + QString::number(place(r2, true));
            return text;
        });
    }
}

QByteArray TSheetFiller::RowsXml() const
{
    QByteArray text;
    // A rough size for each row that saves repeated growth of the buffer; a wrong guess does no
    // harm to the result.
    text.reserve(qsizetype(out_.size()) * 160);
    QXmlStreamWriter xml(&text);
    for (const TOutRow& out : out_) {
        xml.writeStartElement(QStringLiteral("row"));
        // ParseRows took the old number out of the attributes, so the new one can be written
        // without appearing twice.
        xml.writeAttribute(QStringLiteral("r"), QString::number(out.Number));
        for (const TXmlAttr& a : out.Source->Attrs)
            xml.writeAttribute(a.Name, a.Value);
        for (const TCell& cell : out.Cells) {
            xml.writeStartElement(QStringLiteral("c"));
            xml.writeAttribute(QStringLiteral("r"), ColumnName(cell.Column) + QString::number(out.Number));
            for (const TXmlAttr& a : cell.Attrs)
                xml.writeAttribute(a.Name, a.Value);
            if (!cell.Type.isEmpty())
                xml.writeAttribute(QStringLiteral("t"), cell.Type);
            // The order matters: the file format expects the formula before the value within a
            // cell.
            if (cell.HasFormula) {
                xml.writeStartElement(QStringLiteral("f"));
                for (const TXmlAttr& a : cell.FormulaAttrs)
                    xml.writeAttribute(a.Name, a.Value);
                xml.writeCharacters(cell.Formula);
                xml.writeEndElement();
            }
            if (cell.HasInline) {
                xml.writeStartElement(QStringLiteral("is"));
                xml.writeStartElement(QStringLiteral("t"));
                // Without this attribute a reader may drop blanks at the beginning and end of the
                // text.
                xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                xml.writeCharacters(cell.InlineText);
                xml.writeEndElement();
                xml.writeEndElement();
            } else if (!cell.Value.isEmpty()) {
                xml.writeTextElement(QStringLiteral("v"), cell.Value);
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    return text;
}

QString TSheetFiller::MergesXml(const QStringList& merges) const
{
    QStringList refs;
    for (const QString& merge : merges) {
        const QStringList ends = merge.split(u':');
        int c1 = 0;
        int r1 = 0;
        int c2 = 0;
        int r2 = 0;
        // An entry that is not a pair of cell addresses is left out of the result.
        if (ends.size() != 2 || !SplitCellRef(ends[0], c1, r1) || !SplitCellRef(ends[1], c2, r2))
            continue;
        const int band = InnermostBand(r1);
        auto cellRef = [](int c, int r) { return ColumnName(c) + QString::number(r); };
        // A merge inside one band is repeated for each written copy of its first row. A2:B3 in a
        // band of rows 2 to 3 with 3 records gives A2:B3, A4:B5 and A6:B7, and with no records
        // nothing.
        if (band >= 0 && band == InnermostBand(r2)) {
            for (const TOutRow& out : out_) {
                if (out.Template == r1)
                    refs << cellRef(c1, out.Number) + u':' + cellRef(c2, out.Number + (r2 - r1));
            }
            continue;
        }
        if (band >= 0 && !first_.count(r1))
            continue;
        // A merge of fixed rows stretches over the bands between its ends: with row 2 repeated 3
        // times, A1:A3 becomes A1:A5.
        refs << cellRef(c1, FirstOut(r1)) + u':' + cellRef(c2, LastOut(r2));
    }
    // The file format does not allow an empty list of merges, so the whole element is left out.
    if (refs.isEmpty())
        return QString();
    QString text = QStringLiteral("<mergeCells count=\"%1\">").arg(refs.size());
    for (const QString& r : refs)
        text += QStringLiteral("<mergeCell ref=\"") + r + QStringLiteral("\"/>");
    return text + QStringLiteral("</mergeCells>");
}

// Targets are relative to the folder of the workbook part: "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml". An absolute target just loses its slash, since entry names in the
// archive have none.
QString SheetPath(const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

} // namespace

void TXlsxTemplate::Fill(const QList<TXlsxBand>& bands, TXlsxTemplateData& data, const QString& path)
{
    // Sheets by name and the part that holds each.
    QMap<QString, QString> sheetIds;
    QMap<QString, QString> relTargets;
    {
        QXmlStreamReader xml(*Part(kWorkbook));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    // The local name is compared, so the attribute is found whatever prefix the
                    // file uses; sheetId has another local name and is not mistaken for it.
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                }
                sheetIds.insert(xml.attributes().value(QStringLiteral("name")).toString(), id);
            }
        }
        if (const QByteArray* rels = Part(kWorkbookRels)) {
            QXmlStreamReader r(*rels);
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                    relTargets.insert(r.attributes().value(QStringLiteral("Id")).toString(),
                                      r.attributes().value(QStringLiteral("Target")).toString());
            }
        }
    }
    QStringList shared;
    if (const QByteArray* strings = Part(kSharedStrings))
        shared = ParseSharedStrings(*strings);

    // The bands of each sheet, nested by their rows. A sheet without bands
    // is filled too: its cells may name parameters (a form of fixed cells).
    std::map<QString, std::vector<TBandRows>> sheetBands;
    for (auto it = sheetIds.constBegin(); it != sheetIds.constEnd(); ++it)
        sheetBands[it.key()];
    for (const TXlsxBand& band : bands) {
        auto it = definedNames_.constFind(band.RangeName);
        // A source with no range name, or one the template does not define, gets no band, and its
        // rows are not repeated. A name that exists but is no row range is an error instead.
        if (band.RangeName.isEmpty() || it == definedNames_.constEnd())
            continue;
        TBandRows rows;
        QString sheet;
        if (!ParseRowRange(*it, sheet, rows.First, rows.Last))
            throw Exception(QStringLiteral("Область \"") + band.RangeName
                            + QStringLiteral("\" шаблона должна быть диапазоном строк одного листа"));
        rows.Alias = band.Alias;
        sheetBands[sheet].push_back(rows);
    }
    std::map<QString, TSheetFiller*> fillers;
    std::vector<std::unique_ptr<TSheetFiller>> owned;
    // The map is sorted, so sheets are filled in the order of their names and not of their tabs.
    for (auto& [sheet, list] : sheetBands) {
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = 0; j < list.size(); ++j) {
                if (i == j)
                    continue;
                // Two bands on exactly the same rows would each contain the other, so the one
                // earlier in the list counts as the outer.
                const bool inside = list[i].First >= list[j].First && list[i].Last <= list[j].Last
                                    && (list[i].First != list[j].First || list[i].Last != list[j].Last || j < i);
                // The smallest enclosing band becomes the parent: a band on row 3 inside 2 to 5
                // and 1 to 10 belongs to 2 to 5.
                if (inside
                    && (list[i].Parent < 0
                        || (list[j].Last - list[j].First) < (list[list[i].Parent].Last - list[list[i].Parent].First)))
                    list[i].Parent = int(j);
            }
        }
        // Depths are counted once the parents of the whole list are settled, because the walk goes
        // up through them.
        for (TBandRows& b : list) {
            for (int p = b.Parent; p >= 0; p = list[p].Parent)
                ++b.Depth;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                // Bands may lie inside one another but not overlap in part: with 2 to 5 and 4 to
                // 8, rows 4 and 5 would belong to both.
                const bool overlap = list[i].First <= list[j].Last && list[j].First <= list[i].Last;
                const bool nested = list[i].Parent == int(j) || list[j].Parent == int(i);
                if (overlap && !nested && list[i].Parent == list[j].Parent)
                    throw Exception(QStringLiteral("Области источников \"") + list[i].Alias + QStringLiteral("\" и \"")
                                    + list[j].Alias + QStringLiteral("\" пересекаются"));
            }
        }
        const QString relId = sheetIds.value(sheet);
        const QString partName = SheetPath(relTargets.value(relId));
        QByteArray* part = Part(partName);
        if (!part)
            throw Exception(QStringLiteral("В шаблоне нет листа \"") + sheet + u'"');
        const QString text = QString::fromUtf8(*part);
        qsizetype start = text.indexOf(QStringLiteral("<sheetData"));
        // A sheet without cell data is left as it is and gets no filler, so names that point to it
        // are not moved either.
        if (start < 0)
            continue;
        const qsizetype openEnd = text.indexOf(u'>', start);
        // A sheet with no rows may write the element in its short closed form, which has no inner
        // text and no closing tag to look for.
        const bool empty = text.at(openEnd - 1) == u'/';
        const qsizetype close = empty ? openEnd + 1 : text.indexOf(QStringLiteral("</sheetData>"), openEnd);
        const QString inner = empty ? QString() : text.mid(openEnd + 1, close - openEnd - 1);
        const qsizetype after = empty ? close : close + int(QStringLiteral("</sheetData>").size());
        auto filler = std::make_unique<TSheetFiller>(ParseRows(inner), list, shared, data);
        filler->Run();
        QString prefix = text.left(start);
        static const QRegularExpression dimension(QStringLiteral("<dimension[^>]*/>"));
        // The recorded extent of the sheet is no longer right once rows were added; the element is
        // optional, so it is dropped.
        prefix.remove(dimension);
        QString suffix = text.mid(after);
        static const QRegularExpression mergeCells(QStringLiteral("<mergeCells[^>]*>(.*?)</mergeCells>"),
                                                   QRegularExpression::DotMatchesEverythingOption);
        // Merges stand after the cell data in the file, so looking through the suffix is enough.
        const auto mm = mergeCells.match(suffix);
        if (mm.hasMatch()) {
            QStringList merges;
            static const QRegularExpression mergeRef(QStringLiteral("<mergeCell\\s+ref=\"([^\"]+)\""));
            auto it = mergeRef.globalMatch(mm.captured(1));
            while (it.hasNext())
                merges << it.next().captured(1);
            suffix.replace(mm.capturedStart(), mm.capturedLength(), filler->MergesXml(merges));
        }
        const QByteArray rows = filler->RowsXml();
        const QByteArray head = prefix.toUtf8();
        const QByteArray tail = suffix.toUtf8();
        QByteArray sheetPart;
        sheetPart.reserve(head.size() + rows.size() + tail.size() + 32);
        sheetPart.append(head).append("<sheetData>").append(rows).append("</sheetData>").append(tail);
        *part = std::move(sheetPart);
        // The fillers are kept after their sheet is done, since the named ranges below are moved
        // with their row maps.
        fillers[sheet] = filler.get();
        owned.push_back(std::move(filler));
    }

    // Named ranges follow their rows; the computed results go away.
    QString workbook = QString::fromUtf8(*Part(kWorkbook));
    static const QRegularExpression definedName(QStringLiteral("(<definedName\\b[^>]*>)([^<]*)(</definedName>)"));
    static const QRegularExpression rowRef(
        QStringLiteral("(\\$?[A-Za-z]{0,3}\\$?)(\\d+)(?::(\\$?[A-Za-z]{0,3}\\$?)(\\d+))?$"));
    QString rewritten = ReplaceEachMatch(workbook, definedName, [&](const QRegularExpressionMatch& m) {
        // The formula is unescaped first, so a sheet name with an ampersand matches the key in
        // fillers; it is escaped again on the way back.
        QString formula = XmlUnescape(m.captured(2));
        QString sheet;
        int first = 0;
        int last = 0;
        // Names that are no row range, or whose sheet has no filler, keep their formula.
        if (ParseRowRange(formula, sheet, first, last) && fillers.count(sheet)) {
            const auto [from, to] = fillers[sheet]->MapRange(first, last);
            const qsizetype bang = formula.lastIndexOf(u'!');
            // Only the row numbers change. With 3 records in row 2, "$A$2:$D$2" becomes
            // "$A$2:$D$4"; a single cell "$A$2" uses its column for both ends and becomes
            // "$A$2:$A$4".
            const auto rm = rowRef.match(formula.mid(bang + 1));
            if (rm.hasMatch())
                formula = formula.left(bang + 1) + rm.captured(1) + QString::number(from) + u':'
                          + (rm.captured(3).isEmpty() ? rm.captured(1) : rm.captured(3)) + QString::number(to);
        }
        return m.captured(1) + XmlEscape(formula) + m.captured(3);
    });
    // The cached formula results were cleared in FillCell, so the workbook has to ask for a full
    // calculation when it is opened.
    static const QRegularExpression calcPr(QStringLiteral("<calcPr\\b([^>]*?)(/?)>"));
    const auto cm = calcPr.match(rewritten);
    if (cm.hasMatch()) {
        if (!cm.captured(1).contains(QLatin1String("fullCalcOnLoad")))
            rewritten.insert(cm.capturedStart(1), QStringLiteral(" fullCalcOnLoad=\"1\""));
    } else {
        const qsizetype end = rewritten.indexOf(QStringLiteral("</workbook>"));
        // Elements of the workbook have a fixed order, and these stand after calcPr. The new
        // element goes before the earliest one present, or at the end if there is none.
        static const QStringList before{
            QStringLiteral("<oleSize"),        QStringLiteral("<customWorkbookViews"), QStringLiteral("<pivotCaches"),
            QStringLiteral("<smartTagPr"),     QStringLiteral("<smartTagTypes"),       QStringLiteral("<webPublishing"),
            QStringLiteral("<fileRecoveryPr"), QStringLiteral("<webPublishObjects"),   QStringLiteral("<extLst")};
        qsizetype at = end;
        for (const QString& tag : before) {
            const qsizetype p = rewritten.indexOf(tag);
            if (p >= 0 && p < at)
                at = p;
        }
        if (at >= 0)
            rewritten.insert(at, QStringLiteral("<calcPr fullCalcOnLoad=\"1\"/>"));
    }
    *Part(kWorkbook) = rewritten.toUtf8();
    // Write leaves out the calculation chain, so the relationship and the content type that
    // mention it must go too, or they would point to a part that is not there.
    if (QByteArray* rels = Part(kWorkbookRels)) {
        static const QRegularExpression calcRel(QStringLiteral("<Relationship\\b[^>]*calcChain\\.xml\"[^>]*/>"));
        *rels = QString::fromUtf8(*rels).remove(calcRel).toUtf8();
    }
    if (QByteArray* types = Part(kContentTypes)) {
        static const QRegularExpression calcType(QStringLiteral("<Override\\b[^>]*calcChain\\.xml\"[^>]*/>"));
        *types = QString::fromUtf8(*types).remove(calcType).toUtf8();
    }

    Write(path);
}

// Replaces parameter tags in the headers and footers of the sheets and tells whether a value was
// put in. It changes the parts in memory, so the result reaches a file with the next Write.
bool TXlsxTemplate::FillPageHeaders(TXlsxTemplateData& data)
{
    static const QRegularExpression part(QStringLiteral(
        "(<(oddHeader|oddFooter|evenHeader|evenFooter|firstHeader|firstFooter)\\b[^>]*>)([^<]*)(</\\2>)"));
    // Names with a dot do not match: a header belongs to no record, so just parameters can be
    // asked for.
    static const QRegularExpression tag(QStringLiteral("\\{([^{}\\s.][^{}.]*)\\}"));
    bool replaced = false;
    for (Entry& e : entries_) {
        // A cheap look at the raw bytes spares the decoding of sheets that have no header or
        // footer.
        if (!e.Name.startsWith(QLatin1String("xl/worksheets/")) || !e.Name.endsWith(QLatin1String(".xml"))
            || (!e.Data.contains("Header>") && !e.Data.contains("Footer>")))
            continue;
        bool changed = false;
        const QString text = ReplaceEachMatch(QString::fromUtf8(e.Data), part, [&](const QRegularExpressionMatch& m) {
            // The text as a reader sees it: writers spell letters as
            // character references ("&#1044;").
            QXmlStreamReader element(QStringLiteral("<t>") + m.captured(3) + QStringLiteral("</t>"));
            element.readNextStartElement();
            const QString text = element.readElementText();
            // Text that cannot be read as XML is put back exactly as it was.
            if (element.hasError())
                return m.captured(0);
            const QString filled = ReplaceEachMatch(text, tag, [&](const QRegularExpressionMatch& t) {
                QVariant value;
                if (!data.ParamValue(t.captured(1).trimmed(), value))
                    return t.captured(0);
                changed = true;
                // "&" starts a code of the header language.
                return TXlsxTemplate::ValueText(value).replace(u'&', QStringLiteral("&&"));
            });
            return m.captured(1) + XmlEscape(filled) + m.captured(4);
        });
        // A sheet without a replaced tag keeps its original bytes.
        if (changed) {
            e.Data = text.toUtf8();
            replaced = true;
        }
    }
    return replaced;
}

void TXlsxTemplate::Write(const QString& path)
{
    // Every part of the template in its order, the changed ones changed,
    // the computed-results chain left out.
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw Exception(QStringLiteral("Не удалось создать файл отчета ") + path);
    for (const Entry& e : entries_) {
        if (e.Name == kCalcChain)
            continue;
        // The data is not copied here, and libzip reads it when the archive is closed, so entries_
        // must stay unchanged until zip_close.
        zip_source_t* source = zip_source_buffer(archive, e.Data.constData(), zip_uint64_t(e.Data.size()), 0);
        if (!source
            || zip_file_add(archive, e.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // The archive owns the source once it has been added; after a failure it must be freed
            // here.
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            throw Exception(QStringLiteral("Не удалось записать файл отчета ") + path);
        }
    }
    // The file is really written at this point, so errors such as a full disk show up here. A
    // failed close leaves the archive open, hence the discard, and an incomplete file is removed.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        QFile::remove(path);
        throw Exception(QStringLiteral("Не удалось записать файл отчета ") + path);
    }
}

// Lists the sheets in workbook order, which HideSheets relies on for its numbering. A sheet
// without a state is visible; a state other than "visible" counts as hidden.
QList<TXlsxSheetState> TXlsxTemplate::Sheets() const
{
    QList<TXlsxSheetState> sheets;
    for (const Entry& e : entries_) {
        if (e.Name != kWorkbook)
            continue;
        QXmlStreamReader xml(e.Data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
                sheets.append({xml.attributes().value(QStringLiteral("name")).toString(),
                               xml.attributes().value(QStringLiteral("state")).isEmpty()
                                   || xml.attributes().value(QStringLiteral("state")) == QLatin1String("visible")});
        }
    }
    return sheets;
}

// The numbers in hidden count from 1 in workbook order. The names and contents of the sheets stay
// as they are, so formulas that refer to a hidden sheet still work.
void TXlsxTemplate::HideSheets(const QSet<int>& hidden)
{
    QByteArray* workbook = Part(kWorkbook);
    if (!workbook)
        return;
    const QList<TXlsxSheetState> sheets = Sheets();
    int active = -1;
    // Finds the first sheet that will still be shown, counted from 0 as activeTab needs it. Hiding
    // sheet 1 of 3 visible ones gives 1; if none is left the result stays -1 and the view is not
    // changed.
    for (int i = 0; i < sheets.size() && active < 0; ++i) {
        if (sheets[i].Visible && !hidden.contains(i + 1))
            active = i;
    }
    QString text = QString::fromUtf8(*workbook);
    // The word boundary keeps the enclosing sheets element from matching, so number runs in step
    // with the list from Sheets.
    static const QRegularExpression sheetTag(QStringLiteral("<sheet\\b[^>]*?/?>"));
    static const QRegularExpression state(QStringLiteral("\\sstate=\"[^\"]*\""));
    int number = 0;
    text = ReplaceEachMatch(text, sheetTag, [&](const QRegularExpressionMatch& m) {
        QString tag = m.captured(0);
        ++number;
        // A sheet that is already hidden keeps its state, so a stronger kind of hiding is not
        // weakened.
        if (!hidden.contains(number) || !sheets.value(number - 1).Visible)
            return tag;
        // An explicit visible state has to go first, because an attribute may not occur twice in
        // one tag.
        tag.remove(state);
        // Position 6 is just behind "<sheet".
        tag.insert(6, QStringLiteral(" state=\"hidden\""));
        return tag;
    });
    // The workbook opens on a sheet that is shown, or a reader refuses it.
    if (active >= 0) {
        static const QRegularExpression view(QStringLiteral("<workbookView\\b[^>]*?/?>"));
        static const QRegularExpression tabs(QStringLiteral("\\s(activeTab|firstSheet)=\"[^\"]*\""));
        text = ReplaceEachMatch(text, view, [&](const QRegularExpressionMatch& m) {
            QString tag = m.captured(0);
            tag.remove(tabs);
            // Position 13 is just behind "<workbookView". Both attributes get the same number, so
            // the row of tabs also starts at the sheet that is shown.
            tag.insert(13, QStringLiteral(" activeTab=\"%1\" firstSheet=\"%1\"").arg(active));
            return tag;
        });
    }
    *workbook = text.toUtf8();
}
