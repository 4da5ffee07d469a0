/*
 * Moves one report definition between the database and a folder with a file per table, and works
 * out what a user may do with report definitions. ExportReport reads the tables of
 * XLExchangeTables in one read-only transaction. ImportReport reads the files first, settles with
 * the user whether to replace or add, then writes the header, the collections and the point
 * bindings before a single commit. The header's file must be there, while another missing file
 * stands for an empty table. The folder used becomes LastDir, in the object and in the settings,
 * only after success.
 */
#include "libmain/print/xlreports/xlexchange.h"

#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/recordsetfile.h"
#include "libmain/print/xlreportpoints.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace {

const QString kSection = QStringLiteral("XLReportSection");
const QString kHdr = QStringLiteral("XLReportHdr");
const QString kPoint = QStringLiteral("XLReportPoint");
const QString kOldExt = QStringLiteral("adtg");

// The columns the import sets itself.
const QStringList kStampColumns{QStringLiteral("ID"), QStringLiteral("Arm"), QStringLiteral("ChgDate"),
                                QStringLiteral("UserID"), QStringLiteral("UserName")};

// A table's file in the folder: ours, else the old binary one (which the
// reader refuses with a message that names it); empty when neither is.
QString TableFile(const QDir& dir, const QString& table)
{
    for (const QString& ext : {RecordsetFileExt(), kOldExt}) {
        const QString path = dir.filePath(table + u'.' + ext);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

std::unique_ptr<TMTable> ReadTable(const QDir& dir, const QString& table)
{
    const QString path = TableFile(dir, table);
    // No file means the table had no rows, as ExportReport writes none for an empty result.
    // Callers get nullptr and treat it as empty; the import checks for the header's file
    // beforehand.
    if (path.isEmpty())
        return nullptr;
    auto rows = std::make_unique<TMTable>();
    ReadRowsetFile(path, *rows);
    return rows;
}

QString LastDirSetting(const QString& key)
{
    const TLwSqlIniFile* settings = ProgramSettings();
    return settings ? settings->ReadString(kSection, key, QString()) : QString();
}

// The folder given when it exists; else the one the user chooses, created
// when missing. Empty when cancelled or impossible (said so).
QString ResolveFolder(const QString& given, const QString& lastDir)
{
    // An existing folder is taken without asking, which lets the grid's bulk export and import run
    // without a folder dialog for each report.
    if (!given.isEmpty() && QDir(given).exists())
        return given;
    const QString start = !lastDir.isEmpty() && QDir(lastDir).exists() ? lastDir : QDir::homePath();
    QString chosen = Dialogs().ChooseFolder(QStringLiteral("Выбор каталога"), start).trimmed();
    if (chosen.isEmpty())
        return QString();
    while (chosen.size() > 1 && (chosen.endsWith(u'/') || chosen.endsWith(u'\\')))
        chosen.chop(1);
    if (!QDir().mkpath(chosen)) {
        ShowError(QStringLiteral("Невозможно создать каталог ") + chosen);
        return QString();
    }
    return chosen;
}

// The rows into the collection as a load from the database reads them.
void FillCollection(TXLTreeData& data, const QString& table, const TMTable* rows)
{
    // Old items go first, so with null rows the collection ends up empty instead of keeping what
    // an earlier report left in it.
    data.Clear();
    if (auto* filters = dynamic_cast<TXLFltData*>(&data)) {
        // HdrCode must already be that of the target report, since the filter's identifier is made
        // from it. The loop relies on a field leaving the filter when it is deleted, so index 0 is
        // the next one each time.
        filters->Filter().SetIdent(QString::number(data.HdrCode));
        while (filters->Filter().Count() > 0)
            delete filters->Filter().Fields(0);
    }
    if (!rows)
        return;
    // Columns are looked up by name and kept in the order of FieldNames, so their order in the
    // file does not matter. A missing column throws before the first item is added.
    QList<int> columns;
    for (const QString& name : data.FieldNames.split(u';', Qt::SkipEmptyParts)) {
        const int column = rows->FieldIndex(name.trimmed());
        if (column < 0)
            throw Exception(QStringLiteral("В таблице ") + table + QStringLiteral(" не найдено поле ")
                            + name.trimmed());
        columns << column;
    }
    for (int r = 0; r < rows->RowCount(); ++r) {
        data.FieldList.clear();
        for (int column : columns)
            data.FieldList << rows->RowValue(r, column);
        data.AddItem();
    }
    data.FieldList.clear();
}

QString ColumnList(const QStringList& columns, const QString& prefix)
{
    QStringList items;
    for (const QString& c : columns)
        items << prefix + c;
    return items.join(u',');
}

} // namespace

TActionSet GetXLRights(const QString& rightsGroup)
{
    return GetXLRights(CurrentRights(), rightsGroup);
}

TActionSet GetXLRights(const TUsrRights* rights, const QString& rightsGroup)
{
    TActionSet set;
    const TUsrRight* right = rights ? rights->FindRight(rightsGroup, QStringLiteral("Excel отчеты")) : nullptr;
    // When the group has no such right, the one for editing report templates decides. Present with
    // a value other than "Да" it gives nothing; set to "Да" or absent, it gives the whole set of
    // ReportDefinitionActions. A null rights object counts as absent.
    if (!right) {
        const TUsrRight* editing =
            rights ? rights->FindRight(QStringLiteral("Справочники"), QStringLiteral("Редакция шаблонов отчетов"))
                   : nullptr;
        if (editing && !editing->IsValue(QStringLiteral("Да")))
            return set;
        for (int code : ReportDefinitionActions())
            set.set(size_t(code));
        return set;
    }
    const bool actions = dynamic_cast<const TSetOfRight*>(right) != nullptr;
    if (actions) {
        static const QList<QPair<QString, int>> kNames{
            {QStringLiteral("Просмотр"), 4}, {QStringLiteral("Добавление"), 1}, {QStringLiteral("Изменение"), 2},
            {QStringLiteral("Удаление"), 3}, {QStringLiteral("Импорт"), 15},    {QStringLiteral("Экспорт"), 14}};
        for (const auto& [name, code] : kNames) {
            if (right->IsValue(name))
                set.set(size_t(code));
        }
    } else {
        // Levels add up in the order of kNames: 1 gives only code 4 (viewing), 3 gives 4, 1 and 2
        // (viewing, adding, changing) and 6 gives all six. A level of 0 gives none.
        static const int kLevels[] = {4, 1, 2, 3, 15, 14};
        const int level = right->GetOrdValue();
        for (int i = 0; i < 6; ++i) {
            if (level >= i + 1)
                set.set(size_t(kLevels[i]));
        }
    }
    // Whoever may add also gets code 8. A right given as a level stays out of the rule for older
    // rights, because its levels 5 and 6 stand for import and export themselves.
    if (set.test(1)) {
        set.set(8);
        // Rights made before import and export existed grant them with adding.
        if (actions && !right->VarLst().contains(QStringLiteral("Импорт"), Qt::CaseInsensitive)) {
            set.set(14);
            set.set(15);
        }
    }
    return set;
}

const QStringList& XLExchangeTables()
{
    // ImportReport depends on this order: it takes the header as entry 0, queries, filters and
    // parameters as 1 to 3 and the points as 4. In its vector of children each index is one lower.
    static const QStringList tables{kHdr, QStringLiteral("XLReportQry"), QStringLiteral("XLReportFlt"),
                                    QStringLiteral("XLReportPar"), kPoint};
    return tables;
}

QString XLExportFolderName(const QString& reportName)
{
    // A character that is no letter or digit and not in kKept becomes an underscore, so the length
    // stays: "Sales: 05/2024" turns into "Sales_ 05_2024". A name of spaces only gives an empty
    // string, which the bulk export reports as an error.
    static const QString kKept = QStringLiteral("_ @!#$%&()*+,-.<=>?[]{|}");
    QString name = reportName;
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && !kKept.contains(c))
            c = u'_';
    }
    return name.trimmed().isEmpty() ? QString() : name;
}

QStringList FindXLExportFolders(const QString& base)
{
    QStringList folders;
    // The search covers base itself and the levels below it, with any extension. A folder holding
    // the header in two formats is listed once, and sorting fixes the order, which QDirIterator
    // leaves open.
    QDirIterator it(base, {kHdr + QStringLiteral(".*")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folder = QFileInfo(it.next()).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    folders.sort();
    return folders;
}

void LockXLReportName(const QString& databaseName, const QString& arm, const QString& name)
{
    TLwQuery q(databaseName);
    q.SetSql({QStringLiteral("SELECT LwWorkLock('XLReportDefinition', hashtextextended(:Arm || ':' || :Name, 0))")});
    // Both parts are lowered, so names that differ only in case ask for the same lock.
    q.SetParam(QStringLiteral("Arm"), arm.toLower());
    q.SetParam(QStringLiteral("Name"), name.toLower());
    RunQuery(&q, true);
    q.Close();
}

bool NewestXLReport(const QString& databaseName, const QString& arm, const QString& name, int& id, QString& user)
{
    TLwQuery q(databaseName);
    // The highest ID counts as the newest when several reports share the name. A missing user name
    // becomes an empty text, and an id of 0 means that none was found.
    q.SetSql({QStringLiteral("SELECT ID, coalesce(UserName, '') AS Usr FROM XLReportHdr"),
              QStringLiteral("WHERE Arm=:Arm AND Name=:Name ORDER BY ID DESC LIMIT 1")});
    q.SetParam(QStringLiteral("Arm"), arm);
    q.SetParam(QStringLiteral("Name"), name);
    RunQuery(&q, true);
    id = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("ID")).AsInteger();
    user = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("Usr")).AsString();
    q.Close();
    return id != 0;
}

bool TXLObject::ExportReport(int id, const QString& given)
{
    if (LastDir.isEmpty())
        LastDir = LastDirSetting(QStringLiteral("LastDir"));
    const QString folder = ResolveFolder(given, LastDir);
    if (folder.isEmpty())
        return false;
    const QString database = Hdr().DatabaseName();
    try {
        TLwVirtualDatabase* db = FindDatabase(database);
        if (!db)
            throw Exception(QStringLiteral("Нет соединения с базой данных"));
        const QDir dir(folder);
        // Files of an earlier export into this folder would be read with
        // this report's on import.
        for (const QString& table : XLExchangeTables()) {
            for (const QString& ext : {RecordsetFileExt(), kOldExt}) {
                const QString path = dir.filePath(table + u'.' + ext);
                if (QFileInfo::exists(path) && !QFile::remove(path))
                    throw Exception(QStringLiteral("Не удалось удалить файл ") + QDir::toNativeSeparators(path));
            }
        }
        PgTransaction transaction(db->Connection());
        // The isolation level has to be set before anything is read: PostgreSQL refuses to change
        // it once a query has run in the transaction.
        TLwQuery q(database);
        // One view of the report, whatever others save meanwhile.
        RunQueryLines(&q, false, {QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")});
        for (const QString& table : XLExchangeTables()) {
            // Each kind of table points to its report through a column of its own: ID in the
            // header, RepCode in the bindings, HdrCode in the rest. The bindings are not limited
            // by workstation here; the import sorts that out.
            if (table == kHdr)
                q.SetSql({QStringLiteral("SELECT * FROM XLReportHdr"), QStringLiteral("WHERE ID=:ID")});
            else if (table == kPoint)
                q.SetSql({QStringLiteral("SELECT * FROM XLReportPoint"), QStringLiteral("WHERE RepCode=:ID"),
                          QStringLiteral("ORDER BY PointID")});
            else
                q.SetSql({QStringLiteral("SELECT * FROM ") + table, QStringLiteral("WHERE HdrCode=:ID"),
                          QStringLiteral("ORDER BY Ord")});
            q.SetParam(QStringLiteral("ID"), id);
            RunQuery(&q, true);
            if (table == kHdr && q.IsEmpty())
                throw Exception(QStringLiteral("Отчет не найден: его удалил другой пользователь"));
            if (!q.IsEmpty())
                WriteRowsetFile(dir.filePath(table + u'.' + RecordsetFileExt()), q);
            q.Close();
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    LastDir = folder;
    IniWriteStringDef(kSection, QStringLiteral("LastDir"), folder, QString());
    return true;
}

int TXLObject::ImportReport(int replaceId, const QString& given, int* exportedId)
{
    if (LastDir.isEmpty())
        LastDir = LastDirSetting(QStringLiteral("LastDir"));
    const QString folder = ResolveFolder(given, LastDir);
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    if (TableFile(dir, kHdr).isEmpty()) {
        ShowError(QStringLiteral("Отсутствуют файлы ") + kHdr + QStringLiteral(".*"));
        return 0;
    }
    const QString database = Hdr().DatabaseName();
    const QString arm = CurArmLabel();
    // Zero means a new report. It becomes the found ID when the user chooses to replace, and later
    // the ID that RETURNING gives back.
    int target = replaceId;
    try {
        TLwVirtualDatabase* db = FindDatabase(database);
        if (!db)
            throw Exception(QStringLiteral("Нет соединения с базой данных"));
        // Everything is read before anything is written.
        const std::unique_ptr<TMTable> hdr = ReadTable(dir, kHdr);
        if (hdr->RowCount() == 0)
            throw Exception(QStringLiteral("В файле ") + TableFile(dir, kHdr) + QStringLiteral(" нет строки отчета"));
        for (const QString& blob :
             {QStringLiteral("Template"), QStringLiteral("QueryBefore"), QStringLiteral("QueryAfter")}) {
            // These three must be in the file, because the UPDATE sets only columns the file has:
            // without the check a replaced report would silently keep its old template or scripts.
            if (hdr->FieldIndex(blob) < 0)
                throw Exception(QStringLiteral("В таблице ") + kHdr + QStringLiteral(" не найдено поле ") + blob);
        }
        std::vector<std::unique_ptr<TMTable>> children;
        for (int i = 1; i < XLExchangeTables().size(); ++i)
            children.push_back(ReadTable(dir, XLExchangeTables()[i]));
        const int nameColumn = hdr->FieldIndex(QStringLiteral("Name"));
        const QString name = nameColumn < 0 ? QString() : hdr->RowValue(0, nameColumn).toString();
        const int idColumn = hdr->FieldIndex(QStringLiteral("ID"));
        // Set before the question and the writing, so the caller has the number from the file even
        // when the import then fails or is cancelled.
        if (exportedId)
            *exportedId = idColumn < 0 ? 0 : hdr->RowValue(0, idColumn).toInt();

        int seen = 0;
        QString user;
        TLwQuery q(database);
        if (replaceId != 0) {
            q.SetSql({QStringLiteral("SELECT 1 FROM XLReportHdr WHERE ID=:ID")});
            q.SetParam(QStringLiteral("ID"), replaceId);
            RunQuery(&q, true);
            const bool exists = !q.IsEmpty();
            q.Close();
            if (!exists) {
                ShowError(QStringLiteral("Невозможно прочитать запись"));
                return 0;
            }
        } else if (NewestXLReport(database, arm, name, seen, user)) {
            // Asked before the transaction starts, so neither it nor the lock is held while the
            // user thinks. Yes replaces the newest report of that name, No leaves target at 0 and
            // adds another, and any other answer ends the import with nothing written.
            const int answer = Dialogs().MessageDlg(
                QStringLiteral("Отчет с именем \"") + name + QStringLiteral("\" уже есть.\n")
                    + QStringLiteral("Чтобы заменить отчет нажмите \"Да\", \n")
                    + QStringLiteral("Добавить новый нажмите \"Нет\", \n")
                    + QStringLiteral("Отменить импорт нажмите \"Отказ\""),
                TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel, QStringLiteral("Дублирование отчетов"));
            if (answer != mrYes && answer != mrNo)
                return 0;
            if (answer == mrYes)
                target = seen;
        }

        PgTransaction transaction(db->Connection());
        // The lock comes before the second lookup. In the other order a report could be added
        // between the lookup and the lock and go unnoticed.
        LockXLReportName(database, arm, name);
        if (replaceId == 0) {
            // Another clerk imported or deleted a report of this name while
            // the question was open: nothing is written over it unseen.
            int now = 0;
            NewestXLReport(database, arm, name, now, user);
            // If 12 was seen, 15 now means that a newer one was written and 0 that it was deleted;
            // both stop the import. A seen of 0 is compared too, so a report that has just
            // appeared is noticed even though no question was asked.
            if (now != seen)
                throw Exception(now != 0 ? QStringLiteral("Отчет \"") + name
                                               + QStringLiteral("\" тем временем записал пользователь ") + user
                                               + QStringLiteral(". Повторите импорт.")
                                         : QStringLiteral("Отчет \"") + name
                                               + QStringLiteral("\" тем временем удален другим пользователем. "
                                                                "Повторите импорт."));
        }
        // The header: the file's columns that the table has, this
        // workstation, stamped now by this user.
        q.SetSql({QStringLiteral("SELECT * FROM XLReportHdr WHERE false")});
        // The statement returns no rows; only its column names are wanted. File columns that the
        // table lacks are dropped this way.
        RunQuery(&q, true);
        QStringList columns;
        for (int c = 0; c < q.FieldCount(); ++c) {
            const QString column = q.FieldName(c);
            // The comparison ignores case because PostgreSQL gives unquoted names back in lower
            // case, chgdate for ChgDate. The ID and the stamp must not come from the file: they
            // belong to this database.
            if (hdr->FieldIndex(column) >= 0 && !kStampColumns.contains(column, Qt::CaseInsensitive))
                columns << column;
        }
        q.Close();
        TLwDatabase* session = dynamic_cast<TLwDatabase*>(db);
        QStringList params;
        // Parameters are numbered by position in columns: Name and Title in that order give
        // Name=:P0,Title=:P1. The loop that binds the values has to walk the same list.
        for (int i = 0; i < columns.size(); ++i)
            params << QStringLiteral(":P%1").arg(i);
        const QString stampNames = QStringLiteral("Arm,ChgDate,UserID,UserName");
        const QString stampValues = QStringLiteral(":Arm,LOCALTIMESTAMP(3),:UserID,:UserName");
        // Both statements end in RETURNING ID, so the code after them handles either in the same
        // way: the row carries the target, and no row means that the report to replace has
        // vanished.
        if (target != 0) {
            QStringList assigns;
            for (int i = 0; i < columns.size(); ++i)
                assigns << columns[i] + u'=' + params[i];
            q.SetSql({QStringLiteral("UPDATE XLReportHdr SET ") + assigns.join(u',')
                          + QStringLiteral(",Arm=:Arm,ChgDate=LOCALTIMESTAMP(3),UserID=:UserID,UserName=:UserName"),
                      QStringLiteral("WHERE ID=:ID RETURNING ID")});
            q.SetParam(QStringLiteral("ID"), target);
        } else {
            q.SetSql({QStringLiteral("INSERT INTO XLReportHdr (") + ColumnList(columns, QString()) + u',' + stampNames
                          + u')',
                      QStringLiteral("VALUES (") + params.join(u',') + u',' + stampValues
                          + QStringLiteral(") RETURNING ID")});
        }
        for (int i = 0; i < columns.size(); ++i)
            q.SetParam(QStringLiteral("P%1").arg(i), hdr->RowValue(0, hdr->FieldIndex(columns[i])));
        q.SetParam(QStringLiteral("Arm"), arm);
        q.SetParam(QStringLiteral("UserID"), session ? session->UserCode() : 0);
        q.SetParam(QStringLiteral("UserName"), session ? session->GetUserComm().left(64) : QString());
        q.ReadOnly = false;
        RunQuery(&q, true);
        if (q.IsEmpty())
            throw Exception(QStringLiteral("Отчет удален другим пользователем. Импорт не произведен."));
        target = q.FieldByName(QStringLiteral("ID")).AsInteger();
        q.Close();

        // SetHdrCode comes before FillCollection, which builds the filter's identifier from
        // HdrCode, and before SaveDefinition, so that the collections are saved under the ID just
        // returned.
        SetHdrCode(target);
        FillCollection(Queries, XLExchangeTables()[1], children[0].get());
        FillCollection(Filters, XLExchangeTables()[2], children[1].get());
        FillCollection(Params, XLExchangeTables()[3], children[2].get());
        if (!SaveDefinition())
            throw EAbort(); // said why

        // Bindings to the points this program has, for this workstation,
        // each point once whatever workstations the file names.
        q.SetSql({QStringLiteral("DELETE FROM XLReportPoint WHERE Arm=:Arm AND RepCode=:ID")});
        q.SetParam(QStringLiteral("Arm"), arm);
        q.SetParam(QStringLiteral("ID"), target);
        RunQuery(&q, false);
        // Without a points file the report ends up with no bindings for this workstation, as the
        // old ones are already deleted. That DELETE does not touch the rows of other workstations.
        if (const TMTable* points = children[3].get()) {
            const int point = points->FieldIndex(QStringLiteral("PointID"));
            const int options = points->FieldIndex(QStringLiteral("Options"));
            if (point < 0)
                throw Exception(QStringLiteral("В таблице ") + kPoint + QStringLiteral(" не найдено поле PointID"));
            QSet<QString> written;
            for (int r = 0; r < points->RowCount(); ++r) {
                const QString id = points->RowValue(r, point).toString();
                // Points this program has not registered are skipped. The set holds the registered
                // spelling in lower case, so a point that the file lists for several workstations
                // is written once, from its first row.
                const TXLReportPointItem* registered = GetXLReportPoints().FindPoint(id);
                if (!registered || written.contains(registered->PointID.toLower()))
                    continue;
                written.insert(registered->PointID.toLower());
                q.SetSql({QStringLiteral("INSERT INTO XLReportPoint (Arm,RepCode,PointID,Options)"),
                          QStringLiteral("VALUES (:Arm,:ID,:Point,:Options)")});
                q.SetParam(QStringLiteral("Arm"), arm);
                q.SetParam(QStringLiteral("ID"), target);
                q.SetParam(QStringLiteral("Point"), id);
                q.SetParam(QStringLiteral("Options"), options < 0 ? QVariant() : points->RowValue(r, options));
                RunQuery(&q, false);
            }
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        // HdrCode may already be the ID of a report that was not committed; 0 keeps the object
        // from pointing at it.
        SetHdrCode(0);
        ShowQueryError(e);
        return 0;
    }
    LastDir = folder;
    IniWriteStringDef(kSection, QStringLiteral("LastDir"), folder, QString());
    return target;
}
