#include "admin/admdbftool.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/mtable.h"
#include "libmain/sqlexec/datascript.h"
#include "libmain/util/sqltext.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/dbftable.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

constexpr int kDbfLanguageByte = 29;
constexpr int kDbt3BlockSize = 512;

QString DbfPlace(const QString& path, int record, const QString& field)
{
    return QStringLiteral("Файл %1, запись %2, поле %3").arg(QDir::toNativeSeparators(path)).arg(record).arg(field);
}

// The code page of the file by its language byte; a byte that names no page
// is read as DOS text (866), the page such files come in; a page that is
// neither Russian one is refused rather than read as garbage.
TDbfTable::Encoding DbfEncodingOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    const QByteArray head = file.read(32);
    if (head.size() < 32)
        throw EDbfDamaged(QStringLiteral("Файл %1 поврежден: заголовок неполон").arg(path));
    const auto page = static_cast<quint8>(head[kDbfLanguageByte]);
    if (page == 0)
        return TDbfTable::Encoding::Oem866;
    if (const auto declared = TDbfTable::DeclaredEncoding(head))
        return *declared;
    throw Exception(QStringLiteral("Файл %1: кодовая страница файла (байт %2) не поддерживается, нужна 866 или 1251")
                        .arg(path)
                        .arg(page, 2, 16, QChar(u'0')));
}

// The memo file beside the table: same name, extension ".dbt" in any case.
QString MemoFileOf(const QString& path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files))
        if (QFileInfo(name).completeBaseName().compare(info.completeBaseName(), Qt::CaseInsensitive) == 0
            && QFileInfo(name).suffix().compare(QLatin1String("dbt"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return QString();
}

// A memo text of either layout: a block of the later kind starts with its
// mark and length; the older kind runs to its end mark.
QByteArray ReadMemoBlock(const QByteArray& memo, qint64 block, int blockSize)
{
    const qint64 at = block * blockSize;
    if (block <= 0 || at >= memo.size())
        return QByteArray("\x01", 1); // no such block: the caller refuses it
    if (at + 8 <= memo.size() && static_cast<quint8>(memo[at]) == 0xFF && static_cast<quint8>(memo[at + 1]) == 0xFF
        && memo[at + 2] == 0x08 && memo[at + 3] == 0x00) {
        quint32 length = 0;
        for (int i = 3; i >= 0; --i)
            length = (length << 8) | static_cast<quint8>(memo[at + 4 + i]);
        if (length < 8 || at + length > memo.size())
            return QByteArray("\x01", 1);
        return memo.mid(at + 8, length - 8);
    }
    const qint64 end = memo.indexOf('\x1A', at);
    return memo.mid(at, end < 0 ? memo.size() - at : end - at);
}

TFieldType DbfFieldType(const TDbfField& field, const QString& path)
{
    switch (field.type) {
    case 'C':
        return ftString;
    case 'N':
    case 'F':
        if (field.decimals > 0)
            return ftFloat;
        return field.length <= 9 ? ftInteger : ftLargeint;
    case 'D':
        return ftDate;
    case 'L':
        return ftBoolean;
    case 'M':
        return ftMemo;
    default:
        throw Exception(QStringLiteral("Файл %1, поле %2: тип поля \"%3\" не поддерживается")
                            .arg(QDir::toNativeSeparators(path), field.name, QString(QChar::fromLatin1(field.type))));
    }
}

QVariant DbfValue(const TDbfField& field, TFieldType type, const QString& raw, const QString& path, int record,
                  const QByteArray& memo, int memoBlockSize, TDbfTable::Encoding encoding)
{
    const QString text = raw.trimmed();
    switch (type) {
    case ftString: {
        QString value = raw;
        while (value.endsWith(u' '))
            value.chop(1);
        return value;
    }
    case ftInteger:
    case ftLargeint:
    case ftFloat: {
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        if (type == ftFloat) {
            const double value = QString(text).replace(u',', u'.').toDouble(&ok);
            if (ok)
                return value;
        } else {
            const qlonglong value = text.toLongLong(&ok);
            if (ok)
                return value;
        }
        throw Exception(DbfPlace(path, record, field.name) + QStringLiteral(": неверное число \"%1\"").arg(text));
    }
    case ftDate: {
        if (text.isEmpty() || text == QLatin1String("00000000"))
            return QVariant();
        const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (text.size() != 8 || !date.isValid())
            throw Exception(DbfPlace(path, record, field.name) + QStringLiteral(": неверная дата \"%1\"").arg(text));
        return QVariant::fromValue(TDateTime::FromQDate(date));
    }
    case ftBoolean:
        if (text.isEmpty() || text == u'?')
            return QVariant();
        if (QStringLiteral("TtYyДд").contains(text) && text.size() == 1)
            return true;
        if (QStringLiteral("FfNnНн").contains(text) && text.size() == 1)
            return false;
        throw Exception(DbfPlace(path, record, field.name)
                        + QStringLiteral(": неверное логическое значение \"%1\"").arg(text));
    case ftMemo: {
        if (text.isEmpty() || text.toLongLong() == 0)
            return QVariant();
        bool ok = false;
        const qlonglong block = text.toLongLong(&ok);
        if (!ok)
            throw Exception(DbfPlace(path, record, field.name)
                            + QStringLiteral(": неверный номер блока \"%1\"").arg(text));
        if (memoBlockSize == 0)
            throw Exception(DbfPlace(path, record, field.name) + QStringLiteral(": нет файла примечаний (.dbt)"));
        const QByteArray bytes = ReadMemoBlock(memo, block, memoBlockSize);
        if (bytes == QByteArray("\x01", 1))
            throw Exception(DbfPlace(path, record, field.name)
                            + QStringLiteral(": блок %1 файла примечаний не дописан").arg(block));
        QString value = encoding == TDbfTable::Encoding::Oem866 ? FromOem866(bytes) : FromCp1251(bytes);
        while (value.endsWith(u' ') || value.endsWith(u'\r') || value.endsWith(u'\n'))
            value.chop(1);
        return value;
    }
    default:
        return QVariant();
    }
}

} // namespace

QStringList DbfFileNames(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return {};
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.dbf")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QString& name : dir.entryList())
        if (QFileInfo(name).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
            names.append(name);
    return names;
}

QString DbfFilePath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'/' + name;
}

QString DbfTableName(const QString& fileName)
{
    QString name = QFileInfo(fileName).completeBaseName();
    for (QChar& ch : name)
        if (ch >= u'A' && ch <= u'Z')
            ch = ch.toLower();
    return SqlQuoteIdent(name, 3);
}

bool CheckDbfExists(const QString& path)
{
    if (QFileInfo(path).isFile())
        return true;
    ShowMessage(QStringLiteral("Файл :%1 не существует!").arg(path));
    return false;
}

TDbfLoaded LoadDbfFile(const QString& path, TMTable& table)
{
    const TDbfTable::Encoding encoding = DbfEncodingOf(path);
    const TDbfTable file(path, encoding);
    QByteArray memo;
    int memoBlockSize = 0;
    QList<TFieldType> types;
    for (const TDbfField& field : file.Fields())
        types.append(DbfFieldType(field, path));
    if (types.contains(ftMemo)) {
        const QString memoPath = MemoFileOf(path);
        if (!memoPath.isEmpty()) {
            QFile memoFile(memoPath);
            if (!memoFile.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("Не удалось открыть файл %1: %2").arg(memoPath, memoFile.errorString()));
            memo = memoFile.readAll();
            // The later layout names its block size in the header; the
            // older one leaves it empty and uses 512.
            const int declared =
                memo.size() >= 22 ? static_cast<quint8>(memo[20]) | (static_cast<quint8>(memo[21]) << 8) : 0;
            memoBlockSize = declared >= 64 ? declared : kDbt3BlockSize;
        }
    }
    table.Close();
    table.ClearFields();
    for (int i = 0; i < file.Fields().size(); ++i) {
        const TDbfField& source = file.Fields().at(i);
        QString name = source.name;
        for (QChar& ch : name)
            if (ch >= u'A' && ch <= u'Z')
                ch = ch.toLower();
        TMTableField* field = table.AddField(name, types.at(i), types.at(i) == ftString ? source.length : 0);
        field->SetDisplayLabel(source.name);
        if (types.at(i) == ftFloat)
            field->SetPrecision(source.decimals);
    }
    table.Open();
    TDbfLoaded loaded;
    loaded.Path = path;
    try {
        for (int record = 0; record < file.RecordCount(); ++record) {
            if (file.IsDeleted(record))
                continue;
            table.Append();
            for (int i = 0; i < file.Fields().size(); ++i)
                table.Field(i)->SetValue(DbfValue(file.Fields().at(i), types.at(i), file.Text(record, i), path,
                                                  record + 1, memo, memoBlockSize, encoding));
            table.Post();
            loaded.Records.append(record + 1);
        }
    } catch (...) {
        table.Cancel();
        table.DeleteAll();
        throw;
    }
    table.First();
    return loaded;
}

QString TakeTableLoadLock(TLwQuery& query, const QString& tableName)
{
    // The work lock of a load, keyed by the table's name: two administrators
    // never empty and fill one table at once.
    return TryWorkLock(query, QStringLiteral("DbfLoad"), [&] {
        // hashtext is the server's; the key must be the same in every program.
        // A name that reaches an existing table is keyed by that table's own
        // name, quoted: codes, "codes" and public.codes are one table and
        // one lock. A table not made yet is keyed by the name as written.
        TLwQuery hash(query.Database());
        const QString name = SqlQuoteStr(tableName);
        hash.SetSql({QStringLiteral("SELECT hashtext(COALESCE((SELECT '\"' || replace(c.relname, '\"', '\"\"') || "
                                    "'\"' FROM pg_class c WHERE c.oid = to_regclass(")
                     + name + QStringLiteral(")), ") + name + QStringLiteral("))")});
        RunQuery(&hash, true);
        return hash.Field(0).AsInteger();
    }());
}

namespace {

// The first value of the rows longer than its column of the table: the place
// named for the user; empty when every value fits.
QString FirstTooLong(TLwQuery& query, const TScriptTable& script, const TDbfLoaded& loaded)
{
    QString bare = script.TableName;
    if (bare.startsWith(u'"') && bare.endsWith(u'"') && bare.size() >= 2)
        bare = bare.mid(1, bare.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    query.SetSql({QStringLiteral("SELECT a.attname::text, CASE WHEN a.atttypmod > 4 THEN a.atttypmod - 4 ELSE 0 END"),
                  QStringLiteral("FROM pg_attribute a WHERE a.attrelid = to_regclass(") + SqlQuoteStr(script.TableName)
                      + QStringLiteral(") AND a.attnum > 0 AND NOT a.attisdropped"),
                  QStringLiteral("AND a.atttypid IN ('varchar'::regtype, 'bpchar'::regtype)")});
    RunQuery(&query, true);
    QHash<QString, int> widths;
    for (query.First(); !query.Eof(); query.Next())
        widths.insert(query.Field(0).AsString(), static_cast<int>(query.Field(1).AsInteger()));
    query.Close();
    TLwDataSet* rows = script.DataSet;
    for (int row = 0; row < rows->RowCount(); ++row)
        for (int c : script.Fields) {
            const int width = widths.value(rows->FieldName(c), 0);
            const QString value = rows->RowValue(row, c).toString();
            if (width > 0 && value.size() > width)
                return DbfPlace(loaded.Path, loaded.Records.value(row, row + 1), rows->FieldLabel(c))
                       + QStringLiteral(": значение длиннее поля таблицы %1 (%2 > %3)")
                             .arg(bare)
                             .arg(value.size())
                             .arg(width);
        }
    return QString();
}

} // namespace

bool LoadDbfIntoDatabase(TScriptTable& script, TLwQuery& query, const TDbfLoaded& loaded)
{
    auto* database = dynamic_cast<TLwDatabase*>(query.Database());
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    // The user answers the fields and the target first: no transaction or
    // lock waits on an open dialog, and the lock is taken on the table the
    // rows then go into, whatever name the user gave it.
    if (!script.SelectFields(false))
        return false;
    script.ExecuteMode = true;
    script.ExecQuery = &query;
    database->StartTransaction();
    try {
        const QString holder = TakeTableLoadLock(query, script.TableName);
        if (!holder.isEmpty()) {
            database->Rollback();
            ShowMessage(QStringLiteral("Таблицу %1 сейчас загружает %2").arg(script.TableName, holder));
            return false;
        }
        const bool done = script.RunSelected();
        if (!done) {
            database->Rollback();
            return false;
        }
        database->Commit();
        return true;
    } catch (const Exception&) {
        if (database->Connection().InTransaction())
            database->Rollback();
        // The server says only that some value is too long, not where: the
        // user is told which record of the file holds it.
        QString place;
        try {
            TLwQuery look(database);
            place = FirstTooLong(look, script, loaded);
        } catch (const Exception&) {
            // The server's own message stands then.
        }
        if (!place.isEmpty())
            throw Exception(place);
        throw;
    } catch (...) {
        if (database->Connection().InTransaction())
            database->Rollback();
        throw;
    }
}
