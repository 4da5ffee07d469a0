/*
 * Turns the rows of a dataset into an XML text file, reads such a file back into a memory table,
 * and can put the file's rows in place of a database table's. ValueText and ValueOfText are the
 * two halves of one format, so a change to the text of a kind has to be made in both. The field
 * list is written ahead of the rows, because the reader needs the kinds before it can check a
 * value. When a table is loaded, the file is read to its end before the first statement that
 * changes the table; the rows are then removed, inserted in batches, and the identity counters
 * moved on. Refusals travel as exceptions with a text for the user.
 */
#include "libmain/print/recordsetfile.h"

#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/mtable.h"
#include "libmain/util/sqltext.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

// ReadRowsetFile compares the root element with this, and FirstLineNotUtf8 searches the raw bytes
// for it to tell a file of ours from others, so files written under another root name would no
// longer be read.
const QString kRoot = QStringLiteral("rowset");

// Kinds by their names in the file, in the order of TFieldType.
const char* const kTypeNames[] = {
    "unknown", "string",    "smallint",   "integer",  "word",     "boolean",   "float",  "currency", "bcd",
    "date",    "time",      "datetime",   "bytes",    "varbytes", "autoinc",   "blob",   "memo",     "graphic",
    "fmtmemo", "fixedchar", "widestring", "largeint", "guid",     "timestamp", "fmtbcd", "variant",
};
// The check covers the number of names and not their order: a kind inserted in the middle of
// TFieldType needs its name at the same place here, or the files would be labelled with the
// neighbouring kind.
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == ftVariant + 1);

// Indexes the table by the enum's value, so the type must lie between 0 and ftVariant.
QString TypeName(TFieldType type)
{
    return QLatin1String(kTypeNames[type]);
}

// Searches with regard to case. A name that is not in the table and the name "unknown" give the
// same answer, which ReadRowsetFile refuses.
TFieldType TypeOfName(const QString& name)
{
    for (int t = 0; t <= ftVariant; ++t)
        if (name == QLatin1String(kTypeNames[t]))
            return static_cast<TFieldType>(t);
    return ftUnknown;
}

// The kinds whose values go into the file as base64 and into SQL as binary literals. The memo
// kinds hold text and stay out.
bool IsBytes(TFieldType type)
{
    return type == ftBytes || type == ftVarBytes || type == ftBlob || type == ftGraphic;
}

// A value as the file keeps it: exact and independent of the locale.
QString ValueText(const QVariant& value, TFieldType type)
{
    // What the value holds is asked before the kind of its field, so a currency value goes through
    // SqlCurr as an exact decimal and not through the rounding of a double.
    if (VarHolds<Currency>(value))
        return SqlCurr(value.value<Currency>());
    // Dates are written as their number of days, with the time as the fraction: 1.5 is noon of
    // 31.12.1899. Seventeen significant digits are enough to get the same double back.
    if (VarIsDate(value))
        return QString::number(VarToDateTime(value).Value(), 'g', 17);
    // ValueOfText accepts just these two texts for a boolean field.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (IsBytes(type) || value.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toBase64());
    // The shortest form would be prettier, but 17 digits bring back the very same double: 0.1 is
    // written as 0.10000000000000001. QString::number uses the decimal point whatever the locale.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

// A value of the file refused: why, in the user's words.
class EBadValue : public Exception {
public:
    using Exception::Exception;
};

// Parses as 64 bits first and compares with the limits of the field afterwards, so that 40000 for
// a smallint gets the message about the limits and "12a" the one about not being a number. A text
// too large even for 64 bits fails in the parsing and gets the second message.
qint64 WholeOfText(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        throw EBadValue(QStringLiteral("\"%1\" не является целым числом").arg(text));
    if (n < low || n > high)
        throw EBadValue(QStringLiteral("%1 выходит за пределы поля (от %2 до %3)").arg(text).arg(low).arg(high));
    return n;
}

double NumberOfText(const QString& text)
{
    bool ok = false;
    const double x = text.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        throw EBadValue(QStringLiteral("\"%1\" не является числом").arg(text));
    return x;
}

// The value a text of the file stands for, as the writer wrote it (numbers
// and dates with the decimal point, yes/no as 1/0, bytes in base64); any
// other text is refused, never taken for something else. size is the
// field's length in characters (0: unbounded).
QVariant ValueOfText(const QString& text, TFieldType type, int size)
{
    // Kinds without a case of their own leave the switch and are handled below as bytes or as
    // text.
    switch (type) {
    case ftCurrency: {
        Currency c;
        // The comparison with the trimmed text refuses spaces around the amount, which the writer
        // does not put there.
        if (!Currency::TryParse(text, c) || text != text.trimmed())
            throw EBadValue(QStringLiteral("\"%1\" не является денежной величиной").arg(text));
        return QVariant::fromValue(c);
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        // Days since 30.12.1899 within the years 1..9999, what a date of
        // the server can be.
        bool ok = false;
        const double days = text.toDouble(&ok);
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // refused too. The upper bound is the first day after 31.12.9999 and is itself excluded,
        // which lets through the times of that last day.
        if (!ok || !(days >= -693593 && days < 2958466))
            throw EBadValue(QStringLiteral("\"%1\" не является датой").arg(text));
        return QVariant::fromValue(TDateTime(days));
    }
    case ftBoolean:
        if (text != QLatin1String("1") && text != QLatin1String("0"))
            throw EBadValue(QStringLiteral("\"%1\" не является значением да/нет (1 или 0)").arg(text));
        return text == QLatin1String("1");
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
        return NumberOfText(text);
    case ftSmallint:
        return WholeOfText(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case ftWord:
        return WholeOfText(text, 0, std::numeric_limits<quint16>::max());
    case ftInteger:
    case ftAutoInc:
        return WholeOfText(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case ftLargeint:
        return WholeOfText(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    default:
        break;
    }
    if (IsBytes(type)) {
        // Without the abort option the decoder would skip characters that are not base64 and
        // return shortened bytes as if they were good.
        auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw EBadValue(QStringLiteral("двоичное значение записано с ошибкой"));
        return *decoded;
    }
    // Only these three kinds are held to their length; a memo of the same size passes. With size
    // 10 a text of 11 characters is refused here, before it gets to the database.
    if ((type == ftString || type == ftFixedChar || type == ftWideString) && size > 0 && text.size() > size)
        throw EBadValue(
            QStringLiteral("текст длиной %1 знаков не умещается в поле длиной %2").arg(text.size()).arg(size));
    return text;
}

// The literal of a value of a file for any column type: quoted text the
// server converts to the column's type.
QString Literal(const QVariant& value, TFieldType type)
{
    if (VarIsEmptyOrNull(value))
        return QStringLiteral("NULL");
    // Has to come before the general case, where ValueText would give base64 and the server would
    // receive those letters instead of the bytes.
    if (IsBytes(type))
        return SqlBinary(value);
    if (VarIsDate(value))
        return SqlDateTime(VarToDateTime(value));
    // Numbers go quoted as well: a float of 1.5 becomes '1.5', with the decimal point in every
    // locale.
    return SqlQuoteStr(ValueText(value, type));
}

// XML readers turn a carriage return into a line feed and refuse other
// control characters: such texts travel in base64.
bool NeedsEncoding(const QString& text)
{
    // One such character sends the whole text to base64: "a\r\nb" is encoded because of the
    // carriage return, while "a\nb" stays readable in the file.
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
            return true;
    return false;
}

// Does not return, so callers need no return of their own after it; the same holds for NotUtf8 and
// Damaged.
[[noreturn]] void NotARowset(const QString& path)
{
    throw Exception(QStringLiteral("Файл ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(" не является файлом данных этой программы (записи других программ и двоичные "
                                     "файлы не читаются)"));
}

// The line of the first byte of a file of ours that is not UTF-8; 0 when
// all are, or the file is none of ours.
// A file of ours resaved in another code page (1251 by an editor) fails at
// its first Cyrillic letter, which is no damage of its markup.
qint64 FirstLineNotUtf8(const QString& path)
{
    // Opens the file anew and reads it from the first byte, independently of how far the XML
    // reader has got. If it cannot be opened, the 0 lets the caller go on to its own message.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    if (!bytes.contains("<" + kRoot.toLatin1()))
        return 0; // not a file of ours at all
    qint64 line = 1;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n')
            ++line;
        // The number of continuation bytes the lead byte announces. C0 and C1 could only start
        // overlong forms, and bytes above F4 would lie beyond the last Unicode character, so they
        // give -1. For example, "Пр" in 1251 is CF F0: CF announces one continuation byte, F0 is
        // not one, and the line is reported.
        const int tail = c < 0x80                          ? 0
                         : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 1
                         : (c & 0xF0) == 0xE0              ? 2
                         : (c & 0xF8) == 0xF0 && c <= 0xF4 ? 3
                                                           : -1;
        // A sequence that would run past the last byte counts as not UTF-8; the test also keeps
        // the loop below inside the array.
        if (tail < 0 || i + tail >= bytes.size())
            return line;
        for (int k = 1; k <= tail; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return line;
        i += tail + 1;
    }
    return 0;
}

[[noreturn]] void NotUtf8(const QString& path, qint64 line)
{
    throw Exception(QStringLiteral("Файл %1 не читается: его строка %2 записана не в кодировке UTF-8 (похоже, файл "
                                   "пересохранен в другой кодировке, например 1251). Файлы данных этой программы "
                                   "пишутся в UTF-8: возьмите исходный файл или выгрузите данные заново.")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(line));
}

// A file of ours that cannot be read to its end: cut short (a copy broken
// off, a full disk) or spoilt; the user is told where, in the file's lines.
[[noreturn]] void Damaged(const QString& path, const QXmlStreamReader& xml)
{
    // The encoding is examined first, since a wrong one also shows itself as a parse error.
    // NotUtf8 throws, so the message below is left for the other causes.
    if (const qint64 line = FirstLineNotUtf8(path))
        NotUtf8(path, line);
    const QString what = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                             ? QStringLiteral("он обрывается, не дописан до конца")
                             : QStringLiteral("нарушена его разметка");
    throw Exception(QStringLiteral("Файл %1 поврежден: %2 (строка %3, позиция %4). Возьмите целую копию файла "
                                   "или выгрузите данные заново.")
                        .arg(QDir::toNativeSeparators(path), what)
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber()));
}

} // namespace

// SaveDataSetToFile and ReportDataFile build their names with this. Changing it means that saved
// reports already on disk are looked for under another name.
QString RecordsetFileExt()
{
    return QStringLiteral("xml");
}

// fieldsGiven holds field indexes of the dataset, in the order in which they are to stand in the
// file. names runs parallel to that list, by position and not by field index. Rows are fetched by
// their number, which is why the cursor stays where it is.
void WriteRowsetFile(const QString& path, const TLwDataSet& data, const QList<int>& fieldsGiven,
                     const QStringList& names)
{
    QList<int> fields = fieldsGiven;
    if (fields.isEmpty())
        for (int i = 0; i < data.FieldCount(); ++i)
            fields << i;
    // The text goes to a temporary file until commit puts it in the place of path. If an exception
    // leaves the function earlier, the temporary file is discarded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeStartElement(QStringLiteral("fields"));
    for (int k = 0; k < fields.size(); ++k) {
        const int f = fields[k];
        TFieldType type = data.FieldDataType(f);
        // The file carries values and not the way they were generated, so a counter is stored as a
        // plain integer; both kinds are read back within the same limits.
        if (type == ftAutoInc)
            type = ftInteger;
        // A kind of the server's that has no field kind (arrays, ranges)
        // travels as the server's own text of the value, which it reads back.
        if (type == ftUnknown)
            type = ftMemo;
        xml.writeEmptyElement(QStringLiteral("field"));
        // A position without an entry in names falls back to the dataset's own name, so with one
        // name for two fields the second keeps its own.
        xml.writeAttribute(QStringLiteral("name"), names.value(k, data.FieldName(f)));
        xml.writeAttribute(QStringLiteral("type"), TypeName(type));
        xml.writeAttribute(QStringLiteral("size"), QString::number(data.FieldSize(f)));
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("rows"));
    for (int row = 0; row < data.RowCount(); ++row) {
        xml.writeStartElement(QStringLiteral("r"));
        for (int f : fields) {
            const QVariant value = data.RowValue(row, f);
            // Null gets an element of its own, "n", so that it stays distinct from an empty text,
            // which is an empty "v".
            if (VarIsEmptyOrNull(value)) {
                xml.writeEmptyElement(QStringLiteral("n"));
                continue;
            }
            const QString text = ValueText(value, data.FieldDataType(f));
            xml.writeStartElement(QStringLiteral("v"));
            // Values of byte fields are already base64 at this point and hold no control
            // characters, so they do not get this second layer or the "enc" mark.
            if (NeedsEncoding(text)) {
                xml.writeAttribute(QStringLiteral("enc"), QStringLiteral("base64"));
                xml.writeCharacters(QString::fromLatin1(text.toUtf8().toBase64()));
            } else {
                xml.writeCharacters(text);
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // After a write error commit is not called, so the file that was there before stays. A commit
    // that fails ends in the same message.
    if (xml.hasError() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path));
}

void ReadRowsetFile(const QString& path, TMTable& table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path));
    QXmlStreamReader xml(&file);
    // A file in another encoding may fail before its root is recognised, so the encoding is asked
    // about here as well before the file is called foreign.
    if (!xml.readNextStartElement() || xml.name() != kRoot) {
        if (const qint64 line = FirstLineNotUtf8(path))
            NotUtf8(path, line);
        NotARowset(path);
    }
    // The table is touched only after the root has been recognised, so a file refused above leaves
    // its rows and fields as they were.
    table.Close();
    table.ClearFields();
    // The kinds by position, parallel to the fields of the table; the value number k of a row
    // belongs to entry k.
    QList<TFieldType> types;
    bool opened = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("fields")) {
            while (xml.readNextStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                TFieldType type = TypeOfName(a.value(QStringLiteral("type")).toString());
                // A kind that is not in kTypeNames, or is missing, refuses the file instead of
                // being read as text.
                if (type == ftUnknown)
                    NotARowset(path);
                table.AddField(a.value(QStringLiteral("name")).toString(), type,
                               a.value(QStringLiteral("size")).toInt());
                types << type;
                xml.skipCurrentElement();
            }
        } else if (xml.name() == QLatin1String("rows")) {
            // The fields must be complete before the table is opened, which is why "fields" has to
            // stand before "rows" in the file.
            table.Open();
            opened = true;
            int row = 0;
            while (xml.readNextStartElement()) {
                table.Append();
                ++row;
                int k = 0;
                while (xml.readNextStartElement()) {
                    const bool null = xml.name() == QLatin1String("n");
                    const bool encoded = xml.attributes().value(QStringLiteral("enc")) == QLatin1String("base64");
                    // Taken before the text is read, because that moves the reader on, and a value
                    // of several lines would otherwise be reported at its end.
                    const qint64 line = xml.lineNumber();
                    // Called for nulls too: it also consumes the end tag, without which the loop
                    // would not arrive at the next value of the row.
                    QString text = xml.readElementText();
                    // Values beyond the last field are read and dropped. For a null nothing is
                    // set, and the field stays as Append left it.
                    if (k < types.size() && !null) {
                        try {
                            if (encoded) {
                                auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                                            QByteArray::AbortOnBase64DecodingErrors);
                                if (!bytes)
                                    throw EBadValue(QStringLiteral("текст записан с ошибкой"));
                                // This undoes just the layer that NeedsEncoding asked for. The
                                // result is the text ValueText gave and still goes through
                                // ValueOfText.
                                text = QString::fromUtf8(*bytes);
                            }
                            table.Field(k)->SetValue(ValueOfText(text, types[k], table.Field(k)->Size()));
                        } catch (const Exception& e) {
                            // The name is fetched while the table is still open. The unfinished
                            // row is then cancelled and the table closed, so the caller is not
                            // left with half the rows.
                            const QString field = table.Field(k)->FieldName();
                            table.Cancel();
                            table.Close();
                            throw Exception(QStringLiteral("Файл %1, строка %2 (запись %3), поле \"%4\": %5")
                                                .arg(QDir::toNativeSeparators(path))
                                                .arg(line)
                                                .arg(row)
                                                .arg(field, e.Message()));
                        }
                    }
                    // Counts nulls as well, since a value finds its field by position alone.
                    ++k;
                }
                table.Post();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loops above end in the same way at the end of the document and at an error, so the
    // difference is asked for here. The rows read so far are closed off before the exception.
    if (xml.hasError()) {
        table.Close();
        Damaged(path, xml);
    }
    // A file without a "rows" element still gives an open table, with its fields and no rows.
    if (!opened)
        table.Open();
    table.First();
}

QString SaveDataSetToFile(const TLwDataSet& data, const QString& fileName, const QString& folder)
{
    // Nothing is written in this case, and a file already there under the name is left alone.
    if (!data.Active() || data.RowCount() == 0)
        return QString();
    QString path = fileName;
    // Whatever follows the last point counts as an extension: "prices" becomes "prices.xml", while
    // "prices.v2" stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + RecordsetFileExt();
    if (!folder.isEmpty())
        path = QDir(folder).filePath(path);
    WriteRowsetFile(path, data);
    return path;
}

void ReplaceTableRowsFromFile(const QString& fileName, const QString& tableName, const QString& where,
                              const QString& databaseName)
{
    // Drops the folder and the last extension only: "stock.old.xml" stands for the table
    // "stock.old", which the server reads as schema and table.
    const QString name = tableName.isEmpty() ? QFileInfo(fileName).completeBaseName() : tableName;
    TLwQuery query(databaseName);
    // The name is looked up as a literal: whatever the file is called, it
    // reaches the statements only as the server's own quoted name.
    QString table;
    try {
        // to_regclass answers NULL for a name it does not find, and its text form is quoted, with
        // the schema where that is needed. That text is what the statements below are built with.
        query.SetSqlText(QStringLiteral("SELECT to_regclass(") + SqlQuoteStr(name) + QStringLiteral(")::text"));
        RunQuery(&query, true);
        table = query.Field(0).AsString();
        query.Close();
    } catch (const Exception&) {
        // A name the server cannot even parse raises an error instead of giving NULL. Both cases
        // end in the message below.
        table.clear();
    }
    if (table.isEmpty())
        throw Exception(QStringLiteral("Таблица ") + name + QStringLiteral(" не существует"));

    // The file is read and checked in full before a row of the table is removed, so a damaged file
    // fails while the table is still untouched.
    TMTable rows;
    ReadRowsetFile(fileName, rows);

    // Leaves out system columns (attnum not above 0), dropped columns, which keep their catalogue
    // row, and generated columns, which an INSERT may not set. The second result column is true
    // for identity columns.
    query.SetSqlText(QStringLiteral("SELECT a.attname::text, a.attidentity <> '' FROM pg_attribute a\n"
                                    "WHERE a.attrelid = ")
                     + SqlQuoteStr(table)
                     + QStringLiteral("::regclass AND a.attnum > 0 AND NOT a.attisdropped\n"
                                      "  AND a.attgenerated = ''\nORDER BY a.attnum"));
    RunQuery(&query, true);
    QHash<QString, QString> columns; // by lower-case name
    QStringList identities;
    for (query.First(); !query.Eof(); query.Next()) {
        const QString column = query.Field(0).AsString();
        columns.insert(column.toLower(), column);
        if (query.Field(1).AsBoolean())
            identities << column;
    }
    query.Close();

    QList<int> fields;
    QStringList targets;
    // Fields the table does not have are passed over, and columns the file does not have are not
    // named in the INSERT, so the server fills them with their defaults. Names match without
    // regard to case, but the statement uses the server's own spelling.
    for (int f = 0; f < rows.FieldCount(); ++f)
        if (const QString column = columns.value(rows.FieldName(f).toLower()); !column.isEmpty()) {
            // The two lists grow together: the value of fields[n] goes into the column targets[n].
            fields << f;
            targets << SqlQuoteIdent(column, 0);
        }

    // In PostgreSQL a TRUNCATE is undone by a rollback just as a DELETE is, so either way the
    // caller's transaction can bring the old rows back. The condition is put in as it stands.
    query.SetSqlText(where.isEmpty() ? QStringLiteral("TRUNCATE TABLE ") + table
                                     : QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + where);
    RunQuery(&query, false);
    // The removal statement must not remain in the query when the inserts are added, or it would
    // be run again with them.
    query.SetSqlText(QString());
    if (!fields.isEmpty()) {
        // An identity column declared GENERATED ALWAYS refuses given values without the OVERRIDING
        // clause. The clause is used as soon as the table has an identity column, whether or not
        // the file supplies it.
        const QString head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + targets.join(u',')
                             + (identities.isEmpty() ? QStringLiteral(") VALUES (")
                                                     : QStringLiteral(") OVERRIDING SYSTEM VALUE VALUES ("));
        for (int row = 0; row < rows.RowCount(); ++row) {
            QStringList values;
            for (int f : fields)
                values << Literal(rows.RowValue(row, f), rows.FieldDataType(f));
            AppendSqlToBatch(&query, head + values.join(u',') + QStringLiteral(");"));
        }
        // With no rows in the file nothing was added, and there is no statement to run.
        if (!query.SqlText().isEmpty())
            RunQuery(&query, false);
    }
    // With false as the third argument setval makes the next number exactly the one given: after a
    // largest value of 41 it is 42, and for an empty table 1. pg_get_serial_sequence parses its
    // first argument as an identifier but takes the column name literally, so the column goes
    // unquoted there and quoted inside MAX.
    for (const QString& identity : identities) {
        const QString column = SqlQuoteIdent(identity, 0);
        query.SetSqlText(QStringLiteral("SELECT setval(pg_get_serial_sequence(") + SqlQuoteStr(table) + u','
                         + SqlQuoteStr(identity) + QStringLiteral("), COALESCE(MAX(") + column
                         + QStringLiteral("), 0) + 1, false) FROM ") + table);
        RunQuery(&query, true);
        query.Close();
    }
}

void LoadTableFromFile(const QString& fileName, const QString& tableName, const QString& databaseName)
{
    TLwQuery query(databaseName);
    TLwVirtualDatabase* db = query.Database() ? query.Database() : FindDatabase(databaseName);
    if (!db)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    // The same databaseName is passed on below, because the statements have to run on the
    // connection that holds this transaction. If one of them throws, Commit is not reached.
    PgTransaction transaction(db->Connection());
    ReplaceTableRowsFromFile(fileName, tableName, QString(), databaseName);
    transaction.Commit();
}
