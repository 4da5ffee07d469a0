/*
 * Describes the book that edits the RegRef table and moves whole tables to and from recordset
 * files. TRefReg supplies the form names, record and column roles that its base class works with,
 * and RegRefBook is the way to obtain it from a list. Export and import take the table and columns
 * as arguments, so RegRefFileColumns and DependFileColumns serve both directions. Import replaces
 * the table's entire content in one transaction.
 */
#include "admin/admrefreg.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/recordsetfile.h"
#include "libmain/records/doublekey.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refroles.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kRegRef = QStringLiteral("RegRef");

} // namespace

TRefReg::TRefReg(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridRefReg");
    CardFormClass = QStringLiteral("TFormRefReg");
}

void TRefReg::AfterInit()
{
    TRefClass::AfterInit();
    Alias = QStringLiteral("Reg");
    // Two registrations of one number or one caption would make the
    // browser's tree ambiguous.
    SetAllowDuplicates(false);
}

TTableRec* TRefReg::CreateRec()
{
    return new TDblKeyRec(GetDatabaseName(), kRegRef, QStringLiteral("i_key"), QStringLiteral("i_key"));
}

// The base class sets its columns first and the mappings here refine them. The internal code is
// i_key, while the number shown to the user is RefKey; the two are separate columns and must not
// be interchanged.
void TRefReg::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("i_key"));
    MapColumn(kRoleShifr, QStringLiteral("RefKey"));
    MapColumn(kRoleName, QStringLiteral("RefCaption"));
    SetColumnCaption(kRoleShifr, QStringLiteral("Номер справочника"));
    SetColumnCaption(kRoleName, QStringLiteral("Заголовок справочника"));
}

// A book already in the list is returned again, so repeated calls do not create a second one. Null
// comes back without a list or when the RegRef table is absent, and callers have to expect it.
TRefReg* RegRefBook(TRefListClass* list)
{
    if (!list)
        return nullptr;
    if (auto* book = dynamic_cast<TRefReg*>(list->FindByName(kRegRef)))
        return book;
    if (!TableExists(kRegRef, list->DatabaseName()))
        return nullptr;
    return CreateRef<TRefReg>(list, kRegRef, QStringLiteral("Регистрация справочников"));
}

// Keys 3 and 7 give 8, so gaps are not filled. On an empty table MAX is NULL, which COALESCE turns
// into 0, and the first number is 1.
int NextRegRefKey(TLwQuery& query)
{
    query.Close();
    query.SetSql({QStringLiteral("SELECT COALESCE(MAX(RefKey),0)+1 FROM RegRef")});
    RunQuery(&query, true);
    const int key = query.Field(0).AsInteger();
    query.Close();
    return key;
}

// The key i_key is not listed, so a file written with these columns does not carry it.
const QStringList& RegRefFileColumns()
{
    static const QStringList columns{QStringLiteral("RefKey"), QStringLiteral("TblName"), QStringLiteral("RefKind"),
                                     QStringLiteral("RefName"), QStringLiteral("RefCaption")};
    return columns;
}

const QStringList& DependFileColumns()
{
    static const QStringList columns{QStringLiteral("SrcTbl"), QStringLiteral("SrcCol"), QStringLiteral("DstTbl"),
                                     QStringLiteral("DstCol"), QStringLiteral("DstWhere")};
    return columns;
}

// The suffix is tested before the query runs, so a refused format costs no reading and writes no
// file.
void ExportTableRows(TLwQuery& query, const QString& table, const QStringList& columns, const QString& orderBy,
                     const QString& path)
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("adtg"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Файл ") + QDir::toNativeSeparators(path)
                        + QStringLiteral(": двоичный формат наборов записей (.adtg) не поддерживается, сохраните "
                                         "таблицу в файл .xml"));
    query.Close();
    query.SetSql({QStringLiteral("SELECT ") + columns.join(u','), QStringLiteral("FROM ") + table,
                  QStringLiteral("ORDER BY ") + orderBy});
    RunQuery(&query, true);
    try {
        WriteRowsetFile(path, query);
    } catch (...) {
        // Closes the query on failure as well, then passes the original error on unchanged.
        query.Close();
        throw;
    }
    query.Close();
}

// The file is read and all its columns are found before the transaction begins, so an unsuitable
// file never touches the table. Fields are matched by name; their order in the file is free and
// extra ones are ignored. A file with no rows empties the table and answers 0.
int ImportTableRows(TLwQuery& query, const QString& table, const QStringList& columns, const QString& path)
{
    TMTable rows;
    ReadRowsetFile(path, rows);
    QList<int> fields;
    for (const QString& name : columns) {
        const int f = rows.FieldIndex(name);
        if (f < 0)
            throw Exception(QStringLiteral("Файл %1 не является таблицей %2: в нем нет поля \"%3\"")
                                .arg(QDir::toNativeSeparators(path), table, name));
        fields << f;
    }
    const QString head =
        QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(") VALUES ");
    // The old rows go only with the new ones: a row refused halfway leaves
    // the table as it was, never emptied or half loaded.
    PgTransaction transaction(query.Database()->Connection());
    query.Close();
    // In PostgreSQL this mode holds off other writers until the transaction ends but still lets
    // plain reads through, so no foreign row can slip in between the DELETE and the INSERTs.
    query.SetSql({QStringLiteral("LOCK TABLE ") + table + QStringLiteral(" IN EXCLUSIVE MODE")});
    RunQuery(&query, false);
    query.SetSql({QStringLiteral("DELETE FROM ") + table});
    RunQuery(&query, false);
    constexpr int kRowsPerInsert = 200;
    QStringList values;
    // An INSERT with no value rows is invalid SQL, so an empty batch is skipped. This happens at
    // the final call when the row count is 0 or a multiple of 200.
    const auto flush = [&] {
        if (values.isEmpty())
            return;
        query.SetSql({head + values.join(u',')});
        RunQuery(&query, false);
        values.clear();
    };
    for (int r = 0; r < rows.RowCount(); ++r) {
        QStringList row;
        for (int f : fields) {
            const QVariant v = rows.RowValue(r, f);
            // Values go as quoted text, which the database converts to the column's type; NULL
            // must stay unquoted or it would arrive as a word.
            row << (v.isNull() ? QStringLiteral("NULL") : SqlQuoteStr(v.toString()));
        }
        values << u'(' + row.join(u',') + u')';
        if (values.size() == kRowsPerInsert)
            flush();
    }
    // Sends the remainder: 450 rows go as 200, 200 and here 50.
    flush();
    transaction.Commit();
    return rows.RowCount();
}
