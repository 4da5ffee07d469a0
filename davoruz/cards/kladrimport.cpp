#include "davoruz/cards/kladrimport.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/waitmessage.h"
#include "platform/dbftable.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"
#include "platform/pg/pgresult.h"

#include <QFileInfo>

namespace {

const QString kWrongExtension = QStringLiteral("Выбирайте, пожалуйста только файлы dbf!");
const QString kWrongStructure = QStringLiteral("Не та структура файла!");
constexpr int kCopyChunk = 20000; // rows per COPY: memory stays bounded
constexpr int kWaitEvery = 1000;  // records between updates of the wait window

// Thrown inside the transaction with the message for the user.
struct EKladrRefused {
    QString text;
};

bool IsDbf(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QStringLiteral("dbf"), Qt::CaseInsensitive) == 0;
}

// The fields a classifier file must have; the houses file also Korp.
struct TFields {
    int name = -1, socr = -1, code = -1, index = -1, gninmb = -1, korp = -1;
};

TFields FindFields(const TDbfStream& file, const QString& fileName, bool houses)
{
    TFields f;
    f.name = file.FieldIndex(QStringLiteral("Name"));
    f.socr = file.FieldIndex(QStringLiteral("Socr"));
    f.code = file.FieldIndex(QStringLiteral("Code"));
    f.index = file.FieldIndex(QStringLiteral("Index"));
    f.gninmb = file.FieldIndex(QStringLiteral("GNINMB"));
    f.korp = file.FieldIndex(QStringLiteral("Korp"));
    QStringList missing;
    const std::pair<const char*, int> all[] = {{"Name", f.name},   {"Socr", f.socr},     {"Code", f.code},
                                               {"Index", f.index}, {"GNINMB", f.gninmb}, {"Korp", houses ? f.korp : 0}};
    for (const auto& [name, index] : all)
        if (index < 0)
            missing << QString::fromLatin1(name);
    if (!missing.isEmpty())
        throw EKladrRefused{kWrongStructure + QStringLiteral("\n") + QFileInfo(fileName).fileName()
                            + QStringLiteral(": нет полей ") + missing.join(QStringLiteral(", "))};
    return f;
}

bool AllDigits(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return !text.isEmpty();
}

// Streams one file into the working table through COPY, a chunk at a time.
class TCopier {
public:
    TCopier(PgConnection& connection, QString statement) : connection_(connection), statement_(std::move(statement)) {}
    PgCopyRows& Rows() { return rows_; }
    void RowDone()
    {
        rows_.EndRow();
        if (rows_.RowCount() >= kCopyChunk)
            Flush();
    }
    void Flush()
    {
        if (rows_.IsEmpty())
            return;
        connection_.CopyIn(statement_, rows_.Data());
        rows_.Clear();
    }

private:
    PgConnection& connection_;
    QString statement_;
    PgCopyRows rows_;
};

// The next record that is not deleted; false after the last. Moves the wait
// window; a stop the user asked for ends the import.
bool NextRecord(TDbfStream& file)
{
    while (file.Next()) {
        if ((file.Current() + 1) % kWaitEvery == 0 || file.Current() + 1 == file.RecordCount())
            SetWaitPosition(file.Current() + 1);
        if (WaitMessageCancelled())
            throw EKladrRefused{QStringLiteral("Загрузка прервана: классификатор не изменен.")};
        if (!file.IsDeleted())
            return true;
    }
    return false;
}

// The record's code, checked: digits only, of the length given (any length
// above minimum when exact is 0).
QString CheckedCode(const TDbfStream& file, const QString& fileName, int field, int exact, int minimum)
{
    const QString code = file.Text(field).trimmed();
    const bool fits = exact > 0 ? code.size() == exact : code.size() > minimum;
    if (!fits || !AllDigits(code))
        throw EKladrRefused{QStringLiteral("Неверный код \"") + code + QStringLiteral("\" (")
                            + QFileInfo(fileName).fileName() + QStringLiteral(", запись ")
                            + QString::number(file.Current() + 1) + u')'};
    return code;
}

// The main or the streets file into KlImpTmp.
void LoadObjects(PgConnection& connection, const QString& fileName, bool streets)
{
    TDbfStream file(fileName, TDbfTable::Encoding::Oem866);
    const TFields f = FindFields(file, fileName, false);
    const int codeLength = streets ? 17 : 13;
    ShowWaitMessage(file.RecordCount(), QStringLiteral("Загружается ") + QFileInfo(fileName).fileName());
    TCopier copier(connection, QStringLiteral("COPY KlImpTmp (FType,FRegion,FRaion,FCity,FPoint,FName,FCode,"
                                              "FPostIndex,FGNINMB) FROM STDIN"));
    while (NextRecord(file)) {
        const QString code = CheckedCode(file, fileName, f.code, codeLength, 0);
        if (code.right(2) != QStringLiteral("00"))
            continue; // not actual
        const int level = TKladrImport::CodeLevel(code.left(codeLength - 2), streets);
        if (level == 255)
            continue;
        QString gninmb = file.Text(f.gninmb).trimmed();
        if (level == 1)
            gninmb = gninmb.left(2);
        const QString name = (file.Text(f.name).trimmed() + u' ' + file.Text(f.socr).trimmed()).left(60);
        copier.Rows()
            .Add(level)
            .Add(code.mid(0, 2))
            .Add(code.mid(2, 3))
            .Add(code.mid(5, 3))
            .Add(code.mid(8, 3))
            .Add(name)
            .Add(code)
            .Add(file.Text(f.index).trimmed().left(6))
            .Add(gninmb.left(4));
        copier.RowDone();
    }
    copier.Flush();
}

void Exec(TLwQuery& query, const QString& sql)
{
    query.SetSql({sql});
    RunQuery(&query, false);
}

int CountOf(TLwQuery& query, const QString& sql)
{
    query.SetSql({sql});
    RunQuery(&query, true);
    const int value = query.Eof() ? 0 : query.Field(0).AsInteger();
    query.Close();
    return value;
}

// The code of the parent of the level: the child's parts up to that level,
// zeros after them and the actuality "00".
QString ParentCode(int level)
{
    static const char* parts[] = {"t.FRegion", "t.FRegion||t.FRaion", "t.FRegion||t.FRaion||t.FCity",
                                  "t.FRegion||t.FRaion||t.FCity||t.FPoint"};
    static const int widths[] = {2, 5, 8, 11};
    return u'(' + QString::fromLatin1(parts[level - 1]) + QStringLiteral("||'") + QString(13 - widths[level - 1], u'0')
           + QStringLiteral("') COLLATE ci");
}

// Matches the loaded objects to the classifier by code, updates the matched
// ones, inserts the others and links each new one to its parents, found by
// the parents' own codes (so several regions in one file keep theirs).
void MergeObjects(TLwQuery& query, int& added, int& updated)
{
    // One row per code: a file may repeat an object.
    Exec(query, QStringLiteral("DELETE FROM KlImpTmp a USING KlImpTmp b WHERE a.FCode=b.FCode AND a.ctid<b.ctid"));
    Exec(query, QStringLiteral(
                    "UPDATE KlImpTmp t SET Id=k.Id FROM LwKlAdr k WHERE k.Code=t.FCode COLLATE ci AND k.Type=t.FType"));
    updated = CountOf(query, QStringLiteral("WITH u AS (UPDATE LwKlAdr k SET Name=t.FName,"
                                            " PostIndex=NULLIF(t.FPostIndex,''), GNINMB=NULLIF(t.FGNINMB,'')"
                                            " FROM KlImpTmp t WHERE k.Id=t.Id RETURNING 1) SELECT COUNT(*) FROM u"));
    Exec(query, QStringLiteral("UPDATE KlImpTmp SET Id=gen_random_uuid(), IsNew=true WHERE Id IS NULL"));
    // The parents of the new objects are found in the working set (whose
    // statistics the planner has) before anything is written, so that the
    // classifier is written once, whatever the planner believes of it.
    const struct {
        const char* column;
        const char* none;  // the child has no parent of that level
        const char* parts; // the parts that name the parent
    } parents[] = {{"Region", "t.FRegion='00'", "p.FRegion=t.FRegion"},
                   {"Raion", "t.FRaion='000'", "p.FRegion=t.FRegion AND p.FRaion=t.FRaion"},
                   {"City", "t.FCity='000'", "p.FRegion=t.FRegion AND p.FRaion=t.FRaion AND p.FCity=t.FCity"},
                   {"Point", "t.FPoint='000'",
                    "p.FRegion=t.FRegion AND p.FRaion=t.FRaion AND p.FCity=t.FCity AND p.FPoint=t.FPoint"}};
    // The objects that can be parents (no streets), apart: a small table the
    // children's rows are joined to by hashing.
    Exec(query,
         QStringLiteral("CREATE TEMP TABLE KlImpPar ON COMMIT DROP AS SELECT FType,FRegion,FRaion,FCity,FPoint,Id"
                        " FROM KlImpTmp WHERE FType<5"));
    Exec(query, QStringLiteral("ANALYZE KlImpPar"));
    Exec(query, QStringLiteral("ANALYZE KlImpTmp"));
    for (int level = 1; level <= 4; ++level) {
        const QString column = QString::fromLatin1(parents[level - 1].column);
        const QString none = QString::fromLatin1(parents[level - 1].none);
        // The parent loaded now, then one the classifier held before.
        Exec(query, QStringLiteral("UPDATE KlImpTmp t SET %1=p.Id FROM KlImpPar p WHERE p.FType=%2 AND %3"
                                   " AND t.IsNew AND t.FType>%2 AND NOT (%4)")
                        .arg(column)
                        .arg(level)
                        .arg(QString::fromLatin1(parents[level - 1].parts), none));
        Exec(query, QStringLiteral("UPDATE KlImpTmp t SET %1=p.Id FROM LwKlAdr p"
                                   " WHERE t.IsNew AND t.%1 IS NULL AND t.FType>%2 AND NOT (%3)"
                                   " AND p.Type=%2 AND p.Code=%4")
                        .arg(column)
                        .arg(level)
                        .arg(none, ParentCode(level)));
    }
    added = CountOf(query, QStringLiteral("WITH i AS (INSERT INTO LwKlAdr (Id,Type,Region,Raion,City,Point,Name,Code,"
                                          "PostIndex,GNINMB) SELECT Id,FType,Region,Raion,City,Point,FName,FCode,"
                                          "NULLIF(FPostIndex,''),NULLIF(FGNINMB,'') FROM KlImpTmp WHERE IsNew"
                                          " ORDER BY FType,FCode RETURNING 1) SELECT COUNT(*) FROM i"));
}

// The houses file into KlImpHome, then the houses replaced by those of the
// streets the classifier holds.
int LoadHouses(PgConnection& connection, TLwQuery& query, const QString& fileName)
{
    TDbfStream file(fileName, TDbfTable::Encoding::Oem866);
    const TFields f = FindFields(file, fileName, true);
    ShowWaitMessage(file.RecordCount(), QStringLiteral("Загружается ") + QFileInfo(fileName).fileName());
    Exec(query, QStringLiteral("CREATE TEMP TABLE KlImpHome (FName varchar(40), FKorp varchar(10),"
                               " FCode varchar(19), FPostIndex varchar(6), FGNINMB varchar(4)) ON COMMIT DROP"));
    TCopier copier(connection, QStringLiteral("COPY KlImpHome (FName,FKorp,FCode,FPostIndex,FGNINMB) FROM STDIN"));
    while (NextRecord(file)) {
        if (file.Text(f.code).trimmed().isEmpty())
            continue;
        const QString code = CheckedCode(file, fileName, f.code, 0, 4);
        copier.Rows()
            .Add(file.Text(f.name).trimmed().left(40))
            .Add(file.Text(f.korp).trimmed().left(10))
            .Add(code.left(code.size() - 4))
            .Add(file.Text(f.index).trimmed().left(6))
            .Add(file.Text(f.gninmb).trimmed().left(4));
        copier.RowDone();
    }
    copier.Flush();
    // The planner learns the sizes of what was just loaded, or it joins a
    // million houses to the streets row by row.
    Exec(query, QStringLiteral("ANALYZE KlImpHome"));
    Exec(query, QStringLiteral("DELETE FROM LwKlAdrHome"));
    // Codes are digits: compared byte-wise, the join can hash them.
    return CountOf(query,
                   QStringLiteral("WITH i AS (INSERT INTO LwKlAdrHome (Number,Korp,Code,PostIndex,GNINMB,StrCode)"
                                  " SELECT h.FName,NULLIF(h.FKorp,''),h.FCode,NULLIF(h.FPostIndex,''),"
                                  "NULLIF(h.FGNINMB,''),s.Id FROM KlImpHome h JOIN LwKlAdr s ON s.Type=5"
                                  " AND left(s.Code,length(s.Code)-2) COLLATE \"C\"=h.FCode COLLATE \"C\""
                                  " RETURNING 1) SELECT COUNT(*) FROM i"));
}

} // namespace

int TKladrImport::CodeLevel(const QString& code, bool withStreet)
{
    if (withStreet && !code.mid(11, 4).isEmpty() && code.mid(11, 4) != QStringLiteral("0000"))
        return 5;
    if (code.mid(8, 3) != QStringLiteral("000"))
        return 4;
    if (code.mid(5, 3) != QStringLiteral("000"))
        return 3;
    if (code.mid(2, 3) != QStringLiteral("000"))
        return 2;
    if (code.mid(0, 2) != QStringLiteral("00"))
        return 1;
    return 255;
}

bool TKladrImport::Run()
{
    Error.clear();
    Added = Updated = Houses = 0;
    if (!IsDbf(MainFile) || (!StreetFile.isEmpty() && !IsDbf(StreetFile))
        || (!HomeFile.isEmpty() && !IsDbf(HomeFile))) {
        Error = kWrongExtension;
        return false;
    }
    TLwDatabase* database = CurDatabase();
    if (!database) {
        Error = QStringLiteral("Нет соединения с базой данных");
        return false;
    }
    PgConnection& connection = database->Connection();
    try {
        PgTransaction transaction(connection);
        TLwQuery query;
        // A second import waits here and then finds the first one's objects.
        Exec(query, QStringLiteral("LOCK TABLE LwKlAdr IN SHARE ROW EXCLUSIVE MODE"));
        // The working set lives in this transaction only: two windows of one
        // connection never meet over its name. Its codes are digits compared
        // byte-wise, so its own joins hash; matched with the classifier they
        // take the classifier's collation, so its index serves.
        Exec(query, QStringLiteral("CREATE TEMP TABLE KlImpTmp (FType int, FRegion varchar(2) COLLATE \"C\","
                                   " FRaion varchar(3) COLLATE \"C\", FCity varchar(3) COLLATE \"C\","
                                   " FPoint varchar(3) COLLATE \"C\", FName varchar(60) COLLATE ci,"
                                   " FCode varchar(17) COLLATE \"C\", FPostIndex varchar(6) COLLATE ci,"
                                   " FGNINMB varchar(4) COLLATE ci, Id uuid, Region uuid, Raion uuid, City uuid,"
                                   " Point uuid, IsNew boolean NOT NULL DEFAULT false)"
                                   " ON COMMIT DROP"));
        LoadObjects(connection, MainFile, false);
        if (!StreetFile.isEmpty())
            LoadObjects(connection, StreetFile, true);
        Exec(query, QStringLiteral("ANALYZE KlImpTmp"));
        MergeObjects(query, Added, Updated);
        if (!HomeFile.isEmpty())
            Houses = LoadHouses(connection, query, HomeFile);
        transaction.Commit();
    } catch (const EKladrRefused& refused) {
        Error = refused.text;
    } catch (const EDbfDamaged& damaged) {
        Error = damaged.Message();
    } catch (const Exception& error) {
        Error = error.Message();
    }
    HideWaitMessage();
    return Error.isEmpty();
}
