/*
 * Reads a spreadsheet into a list of sheets whose cells hold texts, with a flag on those that are
 * numbers. ReadWorkbook picks the reader by the file's first bytes: ReadXlsx unpacks a zip through
 * TZipParts and parses its XML parts, and TFreexlBook has freexl read an .xls. Shared strings and
 * date styles are read before the .xlsx sheets, because cells refer to both by index. Both readers
 * store cells through SetCell, with rows and columns counted from 1. Damage they detect goes to
 * Refuse, which throws, so no half-read list is returned.
 */
#include "platform/workbookread.h"

#include "platform/datetime.h"
#include "platform/exception.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>
#include <map>

namespace {

// No staff list comes near it; a damaged or forged archive that declares
// more is refused before it costs memory.
constexpr qint64 kMaxWorkbookPart = 256LL * 1024 * 1024;

QString FileShown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Being noreturn, it may stand as the last statement of a function that returns a value. A caller
// must release its raw handles before the call, since nothing after it runs.
[[noreturn]] void Refuse(const QString& path, const QString& why)
{
    throw Exception(QStringLiteral("Файл %1: %2").arg(FileShown(path), why));
}

QString NumberText(double value)
{
    // Whole numbers are written out in digits, 1234567 as "1234567", where the 'g' format could
    // turn to an exponent. The bound of 1e15 also keeps the cast within qint64. Others get 15
    // significant digits, which hides binary noise: 0.30000000000000004 becomes "0.3".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString SerialDateText(double serial)
{
    // Day 0 of a workbook is 30.12.1899, the day our dates count from.
    const QDate date = TDateTime(std::floor(serial)).ToQDate();
    // The time of day is gone by now: 45000.75 is taken as day 45000 and gives "15.03.2023". A
    // serial outside the calendar gives an empty text, which SetCell does not store.
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// ---- .xlsx ----

class TZipParts {
public:
    // The zip source reads straight from bytes and neither copies nor frees them (the 0 argument),
    // so the caller's array must outlive this object.
    TZipParts(const QString& path, const QByteArray& bytes) : path_(path)
    {
        zip_error_init(&error_);
        source_ = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error_);
        archive_ = source_ ? zip_open_from_source(source_, ZIP_RDONLY, &error_) : nullptr;
        // An archive that opened owns its source, so the source is freed here only when opening
        // failed. The destructor does not run for a constructor that throws, hence the clean-up of
        // error_ before Refuse.
        if (!archive_) {
            if (source_)
                zip_source_free(source_);
            zip_error_fini(&error_);
            Refuse(path, QStringLiteral("архив книги поврежден или обрывается"));
        }
    }
    ~TZipParts()
    {
        // Closes the archive without writing anything and frees the source it owns.
        zip_discard(archive_);
        zip_error_fini(&error_);
    }
    TZipParts(const TZipParts&) = delete;
    TZipParts& operator=(const TZipParts&) = delete;

    bool Has(const QString& name) const { return zip_name_locate(archive_, name.toUtf8().constData(), 0) >= 0; }

    QByteArray Read(const QString& name) const
    {
        const zip_int64_t index = zip_name_locate(archive_, name.toUtf8().constData(), 0);
        if (index < 0)
            Refuse(path_, QStringLiteral("в книге нет части %1").arg(name));
        // The size the archive declares is checked first, so that an oversized part is refused
        // before any of it is unpacked.
        zip_stat_t st;
        if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
            && st.size > zip_uint64_t(kMaxWorkbookPart))
            Refuse(path_, QStringLiteral("часть %1 книги слишком велика").arg(name));
        zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
        if (!file)
            Refuse(path_, QStringLiteral("часть %1 книги не читается").arg(name));
        QByteArray data;
        char piece[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file, piece, sizeof piece);
            // The declared size may be absent or untrue, so the bytes really unpacked are counted
            // too. The check comes before the append, which keeps data within kMaxWorkbookPart.
            if (n < 0 || data.size() + n > kMaxWorkbookPart) {
                zip_fclose(file);
                Refuse(path_, QStringLiteral("часть %1 книги повреждена").arg(name));
            }
            if (n == 0)
                break;
            data.append(piece, qsizetype(n));
        }
        // Each way out of the loop closes the part: Refuse throws, so the failing branch has to do
        // it for itself.
        zip_fclose(file);
        return data;
    }

private:
    QString path_;
    zip_error_t error_;
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
};

// The parsing loops stop at atEnd, which is true after an error as well as at the real end. This
// call after each loop is what tells a broken part from a finished one; without it a cut-off part
// would pass for a short one.
void CheckXml(const QString& path, const QString& part, const QXmlStreamReader& xml)
{
    if (xml.hasError())
        Refuse(path, QStringLiteral("часть %1 книги повреждена (строка %2, позиция %3)")
                         .arg(part)
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber()));
}

// A number format shows a date when it has day, month or year letters
// outside quoted text, escapes and brackets (colours, conditions).
bool IsDateFormatCode(const QString& code)
{
    // One pass with two states, inside quotes and inside brackets. "dd.mm.yyyy" is a date at its
    // first letter; "[Red]0.00" is not, as its d stands at bracket depth 1. The letter m does not
    // decide by itself, since it also means minutes: "mm:ss" gives false.
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        // A backslash, an underscore and an asterisk each claim the character after them, so the
        // index steps over it: the d of "0\d" is a literal and not a day. A stray closing bracket
        // leaves the depth at 0.
        if (c == u'"')
            quoted = true;
        else if (c == u'\\' || c == u'_' || c == u'*')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            bracket = std::max(0, bracket - 1);
        else if (bracket == 0 && (c == u'd' || c == u'D' || c == u'y' || c == u'Y'))
            return true;
    }
    return false;
}

// DateStyles asks this only for an id the workbook gives no format code of its own; a code in the
// file takes precedence.
bool IsBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// The styles (by their index in cellXfs) that show numbers as dates.
QList<bool> DateStyles(const QString& path, const QByteArray& styles)
{
    // Filled from the numFmt elements and looked up at each xf in the same pass, so it relies on
    // the formats standing before cellXfs in the part.
    std::map<int, bool> customDate;
    QList<bool> dates;
    QXmlStreamReader xml(styles);
    // Other lists of the part, such as cellStyleXfs, hold xf elements too. Counting those would
    // shift the indexes that cells use.
    bool inXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                customDate[xml.attributes().value(QStringLiteral("numFmtId")).toInt()] =
                    IsDateFormatCode(xml.attributes().value(QStringLiteral("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (inXfs && xml.name() == QLatin1String("xf")) {
                const int id = xml.attributes().value(QStringLiteral("numFmtId")).toInt();
                const auto custom = customDate.find(id);
                // Each xf adds an entry, date or not, so that the position in the list stays equal
                // to the style index of a cell.
                dates << (custom != customDate.end() ? custom->second : IsBuiltinDateFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        }
    }
    CheckXml(path, QStringLiteral("xl/styles.xml"), xml);
    return dates;
}

// The texts of a shared string item or an inline string: its runs joined,
// the phonetic hints left out.
QString ReadStringItem(QXmlStreamReader& xml)
{
    QString text;
    // The reader must stand on the opening tag. Its name is copied because the view that name()
    // returns does not outlast the next readNext, and the loop ends at the closing tag of that
    // name. Runs "Iva" and "nov" come back as "Ivanov".
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                xml.skipCurrentElement();
            else if (xml.name() == QLatin1String("t"))
                text += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == end) {
            break;
        }
    }
    // On broken XML the loop ends early and this is only part of the text; the error stays in the
    // reader, for the caller's CheckXml to find.
    return text;
}

QStringList SharedStrings(const QString& path, const QByteArray& data)
{
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        // An item without text still adds an empty string, because cells refer to these strings by
        // position.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << ReadStringItem(xml);
    }
    CheckXml(path, QStringLiteral("xl/sharedStrings.xml"), xml);
    return strings;
}

// "AB12" → row 12, column 28.
bool CellRef(QStringView ref, int& row, int& column)
{
    // The letters are a base-26 number whose digits run from 1 to 26: for "AB", A gives 1 and B
    // gives 1 * 26 + 2 = 28.
    column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        column = column * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    // Both halves are required: "AB" has no row and "12" has no column, so either gives false. The
    // outputs may have been changed by then.
    return ok && column > 0 && row > 0;
}

// Goes through the sheet once, cell by cell, and fills sheet as it reads. On damage it throws with
// the sheet partly filled, so the caller must not use the sheet after an exception.
void ReadXlsxSheet(const QString& path, const QString& part, const QByteArray& data, const QStringList& shared,
                   const QList<bool>& dateStyles, bool date1904, TWorkbookSheet& sheet)
{
    QXmlStreamReader xml(data);
    int nextRow = 0;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = xml.attributes().value(QStringLiteral("r")).toInt();
            // The r attribute of a row is optional: a row without one follows the row before it.
            // From here on nextRow is the number of the current row, and it starts at 0 so that a
            // first unnumbered row becomes 1.
            nextRow = r > 0 ? r : nextRow + 1;
            nextColumn = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A cell without a reference takes the place after the previous cell: after C5 comes
        // column 4 of the same row. A reference, when present, overrides both numbers, and one
        // that cannot be read refuses the book.
        int row = nextRow;
        int column = nextColumn + 1;
        if (a.hasAttribute(QStringLiteral("r")) && !CellRef(a.value(QStringLiteral("r")), row, column))
            Refuse(path, QStringLiteral("часть %1 книги повреждена: ячейка \"%2\"")
                             .arg(part, a.value(QStringLiteral("r")).toString()));
        // Recorded before the cell can be skipped as empty or erroneous, so that a following cell
        // without a reference still lands in the right column.
        nextColumn = column;
        const QString type = a.value(QStringLiteral("t")).toString();
        // A cell without the attribute gets 0, the first style.
        const int style = a.value(QStringLiteral("s")).toInt();
        QString value;
        bool hasValue = false;
        // Reads on to the closing tag of the cell, collecting its value from v or from an inline
        // string.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                value = ReadStringItem(xml);
                hasValue = true;
            } else {
                // Other children, such as a formula, are passed over whole with all they contain.
                // For a formula cell the text therefore comes from the result stored in v.
                xml.skipCurrentElement();
            }
        }
        // Cells that carry only a style and cells that hold an error such as #N/A are left out of
        // the sheet, as if blank.
        if (!hasValue || type == QLatin1String("e"))
            continue;
        QString text;
        bool number = false;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            // The index comes from the file, so it is checked before use: with 10 shared strings
            // only 0 to 9 pass. A workbook with no shared strings part has an empty list and fails
            // here on its first such cell.
            if (!ok || index < 0 || index >= shared.size())
                Refuse(path, QStringLiteral("часть %1 книги повреждена: ячейка %2 ссылается на строку %3, которой нет")
                                 .arg(part)
                                 .arg(row)
                                 .arg(value));
            text = shared[index];
        } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr")) {
            text = value;
        } else if (type == QLatin1String("b")) {
            text = value.trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        } else {
            // With the types above ruled out, the value must be a number; dates come here too, as
            // serial day counts.
            bool ok = false;
            double x = value.trimmed().toDouble(&ok);
            if (!ok)
                Refuse(path, QStringLiteral("часть %1 книги повреждена: в ячейке строки %2 не число \"%3\"")
                                 .arg(part)
                                 .arg(row)
                                 .arg(value));
            // A style index beyond the list is read as a plain number, which is also what happens
            // to all numbers when the workbook has no styles part.
            if (style >= 0 && style < dateStyles.size() && dateStyles[style]) {
                // Such a workbook counts days from 01.01.1904, which is day 1462 counted from
                // 30.12.1899. Serial 0 thus becomes 1462 and shows as "01.01.1904".
                if (date1904)
                    x += 1462;
                text = SerialDateText(x);
            } else {
                // Only this branch sets the flag: dates, booleans and texts made of digits are
                // stored as plain text.
                text = NumberText(x);
                number = true;
            }
        }
        sheet.SetCell(row, column, text, number);
    }
    CheckXml(path, part, xml);
}

QList<TWorkbookSheet> ReadXlsx(const QString& path, const QByteArray& bytes)
{
    TZipParts zip(path, bytes);
    if (!zip.Has(QStringLiteral("xl/workbook.xml")))
        Refuse(path, QStringLiteral("это не книга электронной таблицы"));

    // Relationship ids to parts.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value(QStringLiteral("Target")).toString();
                // A target is relative to the xl folder unless it starts with a slash:
                // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both become
                // "xl/worksheets/sheet1.xml", the form in which the zip names its parts.
                target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(xml.attributes().value(QStringLiteral("Id")).toString(), target);
            }
        }
        CheckXml(path, QStringLiteral("xl/_rels/workbook.xml.rels"), xml);
    }
    struct TSheetRef {
        QString Name;
        QString Part;
        bool Visible;
    };
    QList<TSheetRef> refs;
    bool date1904 = false;
    {
        // Read after the relationships, because each sheet element is resolved to its part through
        // targets as soon as it is met.
        QXmlStreamReader xml(zip.Read(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QStringLiteral("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                // The relationship id is found by its local name, so the namespace prefix a
                // program chose for it does not matter. The sheetId attribute has another name and
                // is not taken for it.
                for (const QXmlStreamAttribute& attribute : a)
                    if (attribute.name() == QLatin1String("id"))
                        id = attribute.value().toString();
                const QString state = a.value(QStringLiteral("state")).toString();
                // An id without a relationship gives an empty part name. A missing state means
                // visible; any other value, such as "hidden" or "veryHidden", does not.
                refs << TSheetRef{a.value(QStringLiteral("name")).toString(), targets.value(id),
                                  state.isEmpty() || state == QLatin1String("visible")};
            }
        }
        CheckXml(path, QStringLiteral("xl/workbook.xml"), xml);
    }
    // Shared strings and styles are optional parts, so their absence gives empty lists, while Read
    // would refuse the book.
    const QStringList shared = zip.Has(QStringLiteral("xl/sharedStrings.xml"))
                                   ? SharedStrings(path, zip.Read(QStringLiteral("xl/sharedStrings.xml")))
                                   : QStringList();
    const QList<bool> dateStyles = zip.Has(QStringLiteral("xl/styles.xml"))
                                       ? DateStyles(path, zip.Read(QStringLiteral("xl/styles.xml")))
                                       : QList<bool>();
    QList<TWorkbookSheet> sheets;
    for (const TSheetRef& ref : std::as_const(refs)) {
        TWorkbookSheet sheet;
        sheet.Name = ref.Name;
        sheet.Visible = ref.Visible;
        // A sheet whose part cannot be found is still listed, with its name and no cells, so the
        // list keeps the order and number of the workbook's sheets.
        if (!ref.Part.isEmpty() && zip.Has(ref.Part))
            ReadXlsxSheet(path, ref.Part, zip.Read(ref.Part), shared, dateStyles, date1904, sheet);
        sheets << sheet;
    }
    return sheets;
}

// ---- .xls ----

class TFreexlBook {
public:
    explicit TFreexlBook(const QString& path) : path_(path)
    {
        // freexl opens the file by its path and not from the bytes already read, so the path must
        // still lead to the book at this point.
        const int rc = freexl_open(QFile::encodeName(path).constData(), &handle_);
        if (rc != FREEXL_OK) {
            if (handle_)
                freexl_close(handle_);
            handle_ = nullptr;
            Refuse(path, QStringLiteral("книга .xls повреждена, обрывается или защищена паролем"));
        }
        unsigned int password = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
            && password == FREEXL_BIFF_OBFUSCATED) {
            // The destructor does not run when the constructor throws, so the handle is closed
            // here before Refuse.
            freexl_close(handle_);
            handle_ = nullptr;
            Refuse(path, QStringLiteral("книга защищена паролем"));
        }
    }
    ~TFreexlBook()
    {
        if (handle_)
            freexl_close(handle_);
    }
    TFreexlBook(const TFreexlBook&) = delete;
    TFreexlBook& operator=(const TFreexlBook&) = delete;

    QList<TWorkbookSheet> Sheets()
    {
        unsigned int count = 0;
        Check(freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count));
        QList<TWorkbookSheet> sheets;
        for (unsigned short s = 0; s < count; ++s) {
            TWorkbookSheet sheet;
            const char* name = nullptr;
            Check(freexl_get_worksheet_name(handle_, s, &name));
            sheet.Name = QString::fromUtf8(name);
            // freexl gives dimensions and cell values for the active worksheet, so the selection
            // has to come before both calls.
            Check(freexl_select_active_worksheet(handle_, s));
            unsigned int rows = 0;
            unsigned short columns = 0;
            Check(freexl_worksheet_dimensions(handle_, &rows, &columns));
            for (unsigned int r = 0; r < rows; ++r)
                for (unsigned short c = 0; c < columns; ++c) {
                    FreeXL_CellValue cell;
                    Check(freexl_get_cell_value(handle_, r, c, &cell));
                    QString text;
                    bool number = false;
                    switch (cell.type) {
                    case FREEXL_CELL_INT:
                        text = QString::number(cell.value.int_value);
                        number = true;
                        break;
                    case FREEXL_CELL_DOUBLE:
                        text = NumberText(cell.value.double_value);
                        number = true;
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        text = QString::fromUtf8(cell.value.text_value);
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME: {
                        // "yyyy-mm-dd[ hh:mm:ss]"
                        const QString iso = QString::fromUtf8(cell.value.text_value);
                        // Rearranged to the form SerialDateText gives, so both formats yield the
                        // same text: "2023-03-15 10:20:00" becomes "15.03.2023", without the time.
                        text = iso.mid(8, 2) + u'.' + iso.mid(5, 2) + u'.' + iso.left(4);
                        break;
                    }
                    case FREEXL_CELL_TIME:
                        text = QString::fromUtf8(cell.value.text_value);
                        break;
                    default:
                        // Blank cells and other types are not stored; continue here moves on to
                        // the next column and so passes over SetCell.
                        continue;
                    }
                    // freexl counts rows and columns from 0, the sheet from 1 as .xlsx references
                    // do: r = 0, c = 2 is stored as row 1, column 3.
                    sheet.SetCell(int(r) + 1, int(c) + 1, text, number);
                }
            sheets << sheet;
        }
        return sheets;
    }

private:
    void Check(int rc) const
    {
        // Throwing from Sheets leaves no handle open: the object is complete by then, so its
        // destructor closes the book.
        if (rc != FREEXL_OK)
            Refuse(path_, QStringLiteral("книга .xls повреждена (код %1)").arg(rc));
    }

    QString path_;
    const void* handle_ = nullptr;
};

} // namespace

void TWorkbookSheet::SetCell(int row, int column, const QString& text, bool number)
{
    // Empty texts are not stored and do not move LastRow, which therefore stays at the last row
    // that holds some text, however many formatted blank rows follow.
    if (text.isEmpty())
        return;
    cells_.insert(Key(row, column), text);
    if (number)
        numbers_.insert(Key(row, column), true);
    LastRow = std::max(LastRow, row);
}

QList<TWorkbookSheet> ReadWorkbook(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(path, QStringLiteral("не удалось открыть (%1)").arg(file.errorString()));
    // Checked before readAll, so that an oversized file is never loaded into memory. The limit is
    // the same as for one unpacked part.
    if (file.size() > kMaxWorkbookPart)
        Refuse(path, QStringLiteral("книга слишком велика"));
    const QByteArray bytes = file.readAll();
    file.close();
    // The content decides and not the extension, so a book saved under the wrong one of the two
    // extensions is still read.
    if (bytes.startsWith("PK"))
        return ReadXlsx(path, bytes);
    if (bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return TFreexlBook(path).Sheets();
    Refuse(path, QStringLiteral("это не книга электронной таблицы (.xlsx или .xls)"));
}
