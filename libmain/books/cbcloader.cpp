/*
 * Reads a dBase table record by record and puts each usable one into CBCRef, inside a single
 * transaction. LoadCbcFile checks the extension and the columns, opens the wait window and the
 * transaction, and leaves the rows to ImportRecords, which builds a code from four columns. A
 * failing row is rethrown with its file and record number, so LoadCbcFile can show one message and
 * end without Commit.
 */
#include "libmain/books/cbcloader.h"

#include "libmain/books/cbcref.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/waitmessage.h"
#include "platform/datetime.h"
#include "platform/dbftable.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

const char* const kRequiredFields[] = {"Name", "Glava", "PodRazdel", "Statia", "Vid"};

struct CbcFields {
    int name, glava, podRazdel, statia, vid;
};

bool FindFields(const TDbfTable& table, CbcFields& f)
{
    for (const char* name : kRequiredFields)
        if (table.FieldIndex(QString::fromLatin1(name)) < 0)
            return false;
    // The order here must follow the members of CbcFields: they are all int, so a swap would
    // compile and mix the columns.
    f = {table.FieldIndex(QStringLiteral("Name")), table.FieldIndex(QStringLiteral("Glava")),
         table.FieldIndex(QStringLiteral("PodRazdel")), table.FieldIndex(QStringLiteral("Statia")),
         table.FieldIndex(QStringLiteral("Vid"))};
    return true;
}

// The short name: article as "ddd dd dd" and the kind.
QString ShortName(const QString& statia, const QString& vid)
{
    // With article "1234567" and kind "244" this gives "123 45 67 244"; characters after the
    // seventh are left out.
    return statia.left(3) + u' ' + statia.mid(3, 2) + u' ' + statia.mid(5, 2) + u' ' + vid;
}

void ImportRecords(const QString& fileName, const TDbfTable& table, const CbcFields& f, TLwQuery& query)
{
    const QString begDate = SqlDateTime(FirstDayOfYear(Today()));
    for (int r = 0; r < table.RecordCount(); ++r) {
        // The gauge counts every record read, those skipped included.
        SetWaitPosition(r + 1);
        if (table.IsDeleted(r))
            continue;
        const QString vid = table.Text(r, f.vid).trimmed();
        if (vid.isEmpty())
            continue;
        const QString statia = table.Text(r, f.statia);
        // The parts are joined without separators: "001", "0104", "1234567" and "244" make
        // "00101041234567244".
        const QString shifr =
            table.Text(r, f.glava).trimmed() + table.Text(r, f.podRazdel).trimmed() + statia.trimmed() + vid;
        // The server's refusal (a code longer than the column) names
        // neither the file nor the record: the user is told both.
        try {
            // On a known Shifr the WHERE limits the update to closed codes, and only EndDate is
            // cleared: the Name, UsrName and BegDate already in the table win over those of the
            // file.
            RunQueryLines(&query, false,
                          {QStringLiteral("INSERT INTO CBCRef (Shifr, Name, Del, UsrName, BegDate)"),
                           QStringLiteral("VALUES (") + SqlStr(shifr) + u',' + SqlStr(table.Text(r, f.name).trimmed())
                               + QStringLiteral(",0,") + SqlStr(ShortName(statia, vid)) + u',' + begDate + u')',
                           QStringLiteral("ON CONFLICT (Shifr) DO UPDATE SET EndDate=NULL"),
                           QStringLiteral("WHERE CBCRef.EndDate IS NOT NULL")});
        } catch (const EAbort&) {
            // An abort is passed on as it is, here and in LoadCbcFile, so it gets no error text.
            throw;
        } catch (const Exception& e) {
            // The number counts from 1 and includes deleted and skipped records, so it is the
            // position in the file.
            throw Exception(QStringLiteral("Файл %1, запись %2 (код \"%3\"): %4")
                                .arg(QDir::toNativeSeparators(fileName))
                                .arg(r + 1)
                                .arg(shifr, e.Message()));
        }
    }
}

} // namespace

bool LoadCbcFile(const QString& fileName, bool windowsFormat)
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) != 0) {
        ShowMessage(QStringLiteral("Выбирайте, пожалуйста только файлы dbf!"));
        return false;
    }
    try {
        const TDbfTable table(fileName, windowsFormat ? TDbfTable::Encoding::Windows1251 : TDbfTable::Encoding::Oem866);
        CbcFields fields{};
        if (!FindFields(table, fields)) {
            ShowMessage(QStringLiteral("Не та структура файла!"));
            return false;
        }
        // The wait window counts the records and goes on every path.
        const TWaitMessage wait(QStringLiteral("Загрузка справочника КВК"), table.RecordCount());
        TLwQuery query;
        // Leaving the block by an exception skips Commit, so one refused record undoes those
        // inserted before it.
        PgTransaction transaction(CurDatabase()->Connection());
        ImportRecords(fileName, table, fields, query);
        transaction.Commit();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ShowError(QStringLiteral("Загрузка не выполнена, справочник не изменен.\n") + e.Message());
        return false;
    }
    ShowMessage(QStringLiteral("Загрузка закончена"));
    return true;
}
