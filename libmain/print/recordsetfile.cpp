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

namespace {

const QString kRoot = QStringLiteral("rowset");

// Kinds by their names in the file, in the order of TFieldType.
const char* const kTypeNames[] = {
    "unknown", "string", "smallint", "integer", "word",   "boolean", "float",      "currency", "bcd",
    "date",    "time",   "datetime", "bytes",   "varbytes", "autoinc", "blob",     "memo",     "graphic",
    "fmtmemo", "fixedchar", "widestring", "largeint", "guid", "timestamp", "fmtbcd", "variant",
};
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == ftVariant + 1);

QString TypeName(TFieldType type)
{
    return QLatin1String(kTypeNames[type]);
}

TFieldType TypeOfName(const QString& name)
{
    for (int t = 0; t <= ftVariant; ++t)
        if (name == QLatin1String(kTypeNames[t]))
            return static_cast<TFieldType>(t);
    return ftUnknown;
}

bool IsBytes(TFieldType type)
{
    return type == ftBytes || type == ftVarBytes || type == ftBlob || type == ftGraphic;
}

// A value as the file keeps it: exact and independent of the locale.
QString ValueText(const QVariant& value, TFieldType type)
{
    if (VarHolds<Currency>(value))
        return SqlCurr(value.value<Currency>());
    if (VarIsDate(value))
        return QString::number(VarToDateTime(value).Value(), 'g', 17);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (IsBytes(type) || value.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toBase64());
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

QVariant ValueOfText(const QString& text, TFieldType type)
{
    switch (type) {
    case ftCurrency: return QVariant::fromValue(Currency::Parse(text));
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return QVariant::fromValue(TDateTime(text.toDouble()));
    case ftBoolean: return text == QLatin1String("1");
    case ftFloat:
    case ftBCD:
    case ftFMTBcd: return text.toDouble();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return text.toLongLong();
    default: break;
    }
    if (IsBytes(type))
        return QByteArray::fromBase64(text.toLatin1());
    return text;
}

// The literal of a value of a file for any column type: quoted text the
// server converts to the column's type.
QString Literal(const QVariant& value, TFieldType type)
{
    if (VarIsEmptyOrNull(value))
        return QStringLiteral("NULL");
    if (IsBytes(type))
        return SqlBinary(value);
    if (VarIsDate(value))
        return SqlDateTime(VarToDateTime(value));
    return SqlQuoteStr(ValueText(value, type));
}

// XML readers turn a carriage return into a line feed and refuse other
// control characters: such texts travel in base64.
bool NeedsEncoding(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
            return true;
    return false;
}

[[noreturn]] void NotARowset(const QString& path)
{
    throw Exception(QStringLiteral("Файл ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(" не является файлом данных этой программы (записи других программ и двоичные "
                                     "файлы не читаются)"));
}

// A file of ours that cannot be read to its end: cut short (a copy broken
// off, a full disk) or spoilt; the user is told where, in the file's lines.
[[noreturn]] void Damaged(const QString& path, const QXmlStreamReader& xml)
{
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

QString RecordsetFileExt()
{
    return QStringLiteral("xml");
}

void WriteRowsetFile(const QString& path, const TLwDataSet& data, const QList<int>& fieldsGiven,
                     const QStringList& names)
{
    QList<int> fields = fieldsGiven;
    if (fields.isEmpty())
        for (int i = 0; i < data.FieldCount(); ++i)
            fields << i;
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
        if (type == ftAutoInc)
            type = ftInteger;
        xml.writeEmptyElement(QStringLiteral("field"));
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
            if (VarIsEmptyOrNull(value)) {
                xml.writeEmptyElement(QStringLiteral("n"));
                continue;
            }
            const QString text = ValueText(value, data.FieldDataType(f));
            xml.writeStartElement(QStringLiteral("v"));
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
    if (xml.hasError() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path));
}

void ReadRowsetFile(const QString& path, TMTable& table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path));
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != kRoot)
        NotARowset(path);
    table.Close();
    table.ClearFields();
    QList<TFieldType> types;
    bool opened = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("fields")) {
            while (xml.readNextStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                TFieldType type = TypeOfName(a.value(QStringLiteral("type")).toString());
                if (type == ftUnknown)
                    NotARowset(path);
                table.AddField(a.value(QStringLiteral("name")).toString(), type,
                               a.value(QStringLiteral("size")).toInt());
                types << type;
                xml.skipCurrentElement();
            }
        } else if (xml.name() == QLatin1String("rows")) {
            table.Open();
            opened = true;
            while (xml.readNextStartElement()) {
                table.Append();
                int k = 0;
                while (xml.readNextStartElement()) {
                    const bool null = xml.name() == QLatin1String("n");
                    const bool encoded = xml.attributes().value(QStringLiteral("enc")) == QLatin1String("base64");
                    QString text = xml.readElementText();
                    if (encoded)
                        text = QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
                    if (k < types.size() && !null)
                        table.Field(k)->SetValue(ValueOfText(text, types[k]));
                    ++k;
                }
                table.Post();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        table.Close();
        Damaged(path, xml);
    }
    if (!opened)
        table.Open();
    table.First();
}

QString SaveDataSetToFile(const TLwDataSet& data, const QString& fileName, const QString& folder)
{
    if (!data.Active() || data.RowCount() == 0)
        return QString();
    QString path = fileName;
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + RecordsetFileExt();
    if (!folder.isEmpty())
        path = QDir(folder).filePath(path);
    WriteRowsetFile(path, data);
    return path;
}

void LoadTableFromFile(const QString& fileName, const QString& tableName, const QString& databaseName)
{
    const QString name = tableName.isEmpty() ? QFileInfo(fileName).completeBaseName() : tableName;
    TLwQuery query(databaseName);
    // The name is looked up as a literal: whatever the file is called, it
    // reaches the statements only as the server's own quoted name.
    QString table;
    try {
        query.SetSqlText(QStringLiteral("SELECT to_regclass(") + SqlQuoteStr(name) + QStringLiteral(")::text"));
        RunQuery(&query, true);
        table = query.Field(0).AsString();
        query.Close();
    } catch (const Exception&) {
        table.clear();
    }
    if (table.isEmpty())
        throw Exception(QStringLiteral("Таблица ") + name + QStringLiteral(" не существует"));

    TMTable rows;
    ReadRowsetFile(fileName, rows);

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
    for (int f = 0; f < rows.FieldCount(); ++f)
        if (const QString column = columns.value(rows.FieldName(f).toLower()); !column.isEmpty()) {
            fields << f;
            targets << SqlQuoteIdent(column, 0);
        }

    TLwVirtualDatabase* db = query.Database() ? query.Database() : FindDatabase(databaseName);
    if (!db)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgTransaction transaction(db->Connection());
    query.SetSqlText(QStringLiteral("TRUNCATE TABLE ") + table);
    RunQuery(&query, false);
    query.SetSqlText(QString());
    if (!fields.isEmpty()) {
        const QString head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + targets.join(u',')
                             + (identities.isEmpty() ? QStringLiteral(") VALUES (")
                                                     : QStringLiteral(") OVERRIDING SYSTEM VALUE VALUES ("));
        for (int row = 0; row < rows.RowCount(); ++row) {
            QStringList values;
            for (int f : fields)
                values << Literal(rows.RowValue(row, f), rows.FieldDataType(f));
            AppendSqlToBatch(&query, head + values.join(u',') + QStringLiteral(");"));
        }
        if (!query.SqlText().isEmpty())
            RunQuery(&query, false);
    }
    for (const QString& identity : identities) {
        const QString column = SqlQuoteIdent(identity, 0);
        query.SetSqlText(QStringLiteral("SELECT setval(pg_get_serial_sequence(") + SqlQuoteStr(table) + u','
                         + SqlQuoteStr(identity) + QStringLiteral("), COALESCE(MAX(") + column
                         + QStringLiteral("), 0) + 1, false) FROM ") + table);
        RunQuery(&query, true);
        query.Close();
    }
    transaction.Commit();
}
