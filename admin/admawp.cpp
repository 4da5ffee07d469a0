/*
 * Keeps the administrator's workstation data in DefCmp, DefIni, CmpIni and UsrSet, through two
 * book classes and a set of free functions. In both trees a row with IsGrp '*' is a module or a
 * section, and the rows inside it carry its name between backslashes in Path; that text is what
 * ties a value to its section. The functions that run SQL take the caller's query, close it, drop
 * its parameters and give it a new statement, so rows still open in it are lost. LinkGridSql and
 * IniValuesSql run nothing and only return the text of a select.
 */
#include "admin/admawp.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/doublekey.h"
#include "libmain/refs/refreglist.h"
#include "libmain/refs/refroles.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"

namespace {

const QString kDefCmp = QStringLiteral("DefCmp");
const QString kDefIni = QStringLiteral("DefIni");

// Pads the text with blanks to width; a longer text stays whole.
QString PadAwp(const QString& text, int width)
{
    // Without the size test a text longer than width would ask for a negative number of blanks.
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

// A text column as a literal of the script: '' for an empty or null value.
QString AwpText(const TLwQuery& query, const QString& column)
{
    return SqlQuoteStr(query.FieldByName(column).AsString());
}

// A whole-number column as script text. A column the result does not have counts the same as a
// null one: both give 0, so the script never gets an empty place between two commas.
QString AwpInt(const TLwQuery& query, const QString& column)
{
    const int column_ = query.FindField(column);
    return column_ < 0 || query.Field(column_).IsNull() ? QStringLiteral("0")
                                                        : SqlInt(query.Field(column_).AsInteger());
}

// The update and the insert of one DefIni row (a section or a value): the
// row found by name, path and kind gets the titles, the description, the
// flag and the default; a missing one is inserted.
void AddDefIniBlock(const TLwQuery& query, const QString& path, bool section, QStringList& lines)
{
    // The texts are turned into literals once, because the update and the insert both use them.
    // The path arrives already quoted, unlike the columns read from the row here.
    const QString name = AwpText(query, QStringLiteral("Name"));
    const QString longName = AwpText(query, QStringLiteral("LongName"));
    const QString descr = AwpText(query, QStringLiteral("Descr"));
    const QString defVal = AwpText(query, QStringLiteral("DefVal"));
    const QString valCng = AwpInt(query, QStringLiteral("ValCng"));
    // A null or blank IsGrp counts as a value row. The kind belongs to the search because a
    // section and a value may share name and path, and one must not overwrite the other.
    const QString kind =
        section ? QStringLiteral("COALESCE(RTRIM(IsGrp),'')='*'") : QStringLiteral("COALESCE(RTRIM(IsGrp),'')<>'*'");
    // Used twice below, closed by ";" after the update and by ");" inside the insert's NOT EXISTS,
    // so both statements always look for the same row.
    const QString where =
        QStringLiteral("  WHERE Name=") + name + QStringLiteral(" AND Path=") + path + QStringLiteral(" AND ") + kind;
    // Exactly one of the two statements has an effect on a given target: with the row present the
    // update changes it and NOT EXISTS stops the insert; with the row missing the update touches
    // nothing and the insert adds it. The script can therefore be run repeatedly.
    lines << QStringLiteral("UPDATE DefIni SET") << QStringLiteral("  LongName=") + longName + u','
          << QStringLiteral("  Descr=") + descr + u',' << QStringLiteral("  ValCng=") + valCng + u','
          << QStringLiteral("  DefVal=") + defVal << where + u';'
          << QStringLiteral("INSERT INTO DefIni (Name,LongName,Descr,ValCng,DefVal,Path,IsGrp)")
          << QStringLiteral("  SELECT ") + name + u',' + longName + u','
          << QStringLiteral("   ") + descr + u',' + valCng + u','
          << QStringLiteral("   ") + defVal + u',' + path + (section ? QStringLiteral(",'*'") : QStringLiteral(",' '"))
          << QStringLiteral("  WHERE NOT EXISTS (SELECT * FROM DefIni") << where + QStringLiteral(");");
}

} // namespace

// --- the books ---

TCmpRefClass::TCmpRefClass(TRefListClass* list) : TGrpRefClass(list)
{
    ListFormClass = QStringLiteral("TGridCmp");
    CardFormClass = QStringLiteral("TFormCmp");
}

void TCmpRefClass::AfterInit()
{
    // The base goes first, so nothing it sets can undo the duplicate rule that follows.
    TGrpRefClass::AfterInit();
    // Duplicates are checked before saving: a name once in its module.
    SetAllowDuplicates(false);
}

TTableRec* TCmpRefClass::CreateRec()
{
    return new TDblKeyRec(GetDatabaseName(), kDefCmp, QStringLiteral("CmpKey"), QStringLiteral("CmpKey"));
}

void TCmpRefClass::SetupColumns()
{
    // The base sets up its columns first; the mappings and captions below then apply on top of
    // them.
    TGrpRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("CmpKey"));
    MapColumn(kRoleShifr, QStringLiteral("Name"));
    MapColumn(kRoleName, QStringLiteral("Descr"));
    MapColumn(kRoleFlgGrp, QStringLiteral("IsGrp"));
    MapColumn(kRolePath, QStringLiteral("Path"));
    SetColumnCaption(kRoleShifr, QStringLiteral("Название"));
    SetColumnCaption(kRoleName, QStringLiteral("Описание"));
}

TIniRefClass::TIniRefClass(TRefListClass* list) : TGrpRefClass(list)
{
    ListFormClass = QStringLiteral("TGridDefIni");
    CardFormClass = QStringLiteral("TFormAWPSect");
}

void TIniRefClass::AfterInit()
{
    TGrpRefClass::AfterInit();
    SetAllowDuplicates(false);
}

TTableRec* TIniRefClass::CreateRec()
{
    return new TDblKeyRec(GetDatabaseName(), kDefIni, QStringLiteral("Id"), QStringLiteral("Id"));
}

void TIniRefClass::SetupColumns()
{
    // The title comes from LongName here, while the book of modules takes its title from Descr.
    // DefIni has a Descr too, but this mapping does not use it.
    TGrpRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("Id"));
    MapColumn(kRoleShifr, QStringLiteral("Name"));
    MapColumn(kRoleName, QStringLiteral("LongName"));
    MapColumn(kRoleFlgGrp, QStringLiteral("IsGrp"));
    MapColumn(kRolePath, QStringLiteral("Path"));
    SetColumnCaption(kRoleShifr, QStringLiteral("Константа"));
    SetColumnCaption(kRoleName, QStringLiteral("Название"));
}

void RegisterAdmWorkstationRefs()
{
    TRefRegList& registry = RefRegList();
    // Each book is tested on its own, so a repeated call changes nothing. The class is set only
    // together with a fresh registration: a number already taken keeps whatever class it has.
    if (!registry.FindByNumber(kIniRefNumber)) {
        registry.Register(kIniRefNumber, kDefIni, QStringLiteral("Разделы настройки комплекса"));
        registry.SetRefClass(RefClassOf<TIniRefClass>(), kIniRefNumber);
    }
    if (!registry.FindByNumber(kCmpRefNumber)) {
        registry.Register(kCmpRefNumber, kDefCmp, QStringLiteral("Компоненты комплекса"));
        registry.SetRefClass(RefClassOf<TCmpRefClass>(), kCmpRefNumber);
    }
}

QString ModuleOfPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    // Cuts the first and last character without checking that they are backslashes: "\Main\" has 6
    // characters, so 4 are taken from position 1, giving "Main". The root "\" is shorter than 3
    // and gives an empty name. A deeper path keeps its inner separator: "\A\B\" gives "A\B".
    return trimmed.size() >= 3 ? trimmed.mid(1, trimmed.size() - 2) : QString();
}

// --- the users of an installation ---

QList<TCmpUser> ReadCmpUsers(TLwQuery& query, int cmpKey)
{
    query.Close();
    query.Parameters().clear();
    // Membership is decided by the user's ShrName in UsrSet, not by UsrCode, together with the
    // entry's key and the book number. A null Del or IsGrp counts as 0, so such a user is listed.
    query.SetSql({QStringLiteral("SELECT u.UsrCode,u.ShrName,u.UsrName,"),
                  QStringLiteral("  EXISTS (SELECT 1 FROM UsrSet s WHERE s.UsrName=u.ShrName AND s.AtrCode=:code"),
                  QStringLiteral("          AND s.SprCode=") + SqlInt(kCmpRefNumber) + QStringLiteral(") AS Member"),
                  QStringLiteral("FROM UsrList u"),
                  QStringLiteral("WHERE COALESCE(u.Del,0)=0 AND COALESCE(u.IsGrp,0)=0"),
                  QStringLiteral("ORDER BY u.UsrName,u.UsrCode")});
    query.SetParam(QStringLiteral("code"), cmpKey);
    RunQuery(&query, true);
    TQueryCloser closer(query);
    QList<TCmpUser> users;
    for (query.First(); !query.Eof(); query.Next())
        users.append({query.Field(0).AsInteger(), query.Field(1).AsString().trimmed(),
                      query.Field(2).AsString().trimmed(), query.Field(3).AsBoolean()});
    return users;
}

void WriteCmpUsers(TLwQuery& query, int cmpKey, const QList<int>& usrCodes)
{
    // The delete and the insert are separate statements. Without a transaction around them, a
    // failed insert would leave the entry stripped of its users.
    query.Close();
    query.Parameters().clear();
    query.SetSql({QStringLiteral("DELETE FROM UsrSet WHERE AtrCode=:code AND SprCode=") + SqlInt(kCmpRefNumber)});
    query.SetParam(QStringLiteral("code"), cmpKey);
    RunQuery(&query, false);
    // The delete has already run, which is all an empty list asks for; going on would build "IN
    // ()", which the server rejects as a syntax error.
    if (usrCodes.isEmpty())
        return;
    QStringList codes;
    for (int code : usrCodes)
        codes << SqlInt(code);
    query.Parameters().clear();
    // The rows come from UsrList, so a code unknown there adds nothing and a code given twice adds
    // no second row. ShrName is stored along with the code because ReadCmpUsers matches on it.
    query.SetSql({QStringLiteral("INSERT INTO UsrSet (UsrName,AtrCode,SprCode,UsrCode)"),
                  QStringLiteral("SELECT u.ShrName,:code,") + SqlInt(kCmpRefNumber) + QStringLiteral(",u.UsrCode"),
                  QStringLiteral("FROM UsrList u WHERE u.UsrCode IN (") + codes.join(u',') + u')'});
    query.SetParam(QStringLiteral("code"), cmpKey);
    RunQuery(&query, false);
}

// --- the workstation script ---

bool BuildAwpScript(TLwQuery& query, int cmpKey, const QString& server, const QString& database, QStringList& lines)
{
    if (cmpKey <= 0)
        return false;
    query.Close();
    query.Parameters().clear();
    // The IsGrp test turns away the key of an installation: it finds no row and the function
    // returns false.
    query.SetSql({QStringLiteral("SELECT Name,Descr FROM DefCmp"),
                  QStringLiteral("WHERE CmpKey=:key AND COALESCE(RTRIM(IsGrp),'')='*'")});
    query.SetParam(QStringLiteral("key"), cmpKey);
    RunQuery(&query, true);
    if (query.IsEmpty()) {
        query.Close();
        return false;
    }
    // Name and description are copied out before Close, since the same query is used again for the
    // sections. The name is trimmed because it is later compared with RTRIM(AwpName).
    const QString moduleName = query.Field(0).AsString().trimmed();
    const QString module = SqlQuoteStr(moduleName);
    // A null description stays NULL in the script instead of turning into an empty text.
    const QString descr = query.Field(1).IsNull() ? QStringLiteral("NULL") : SqlQuoteStr(query.Field(1).AsString());
    query.Close();

    // Cleared only once the module is known to exist, so a false result leaves the caller's lines
    // as they were.
    lines.clear();
    lines << QStringLiteral("/* Скрипт AWP создан программой Gatehouse") + QString(20, u' ') + QStringLiteral("*/");
    lines << QStringLiteral("/* Дата создания ") + Now().ToQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                 + QString(25, u' ') + QStringLiteral("*/");
    if (!server.isEmpty() || !database.isEmpty()) {
        lines << QStringLiteral("/* Сервер ") + PadAwp(server, 50) + QStringLiteral(" */");
        lines << QStringLiteral("/* База данных ") + PadAwp(database, 45) + QStringLiteral(" */");
    }
    lines << QString() << SqlSessionPrologue() + u';';
    // The module gets an insert only: a module row already in the target keeps its own
    // description.
    lines << QStringLiteral("GO") << QString() << QStringLiteral("/* Метка Арма */")
          << QStringLiteral("INSERT INTO DefCmp (Name,Descr,Path,IsGrp)")
          << QStringLiteral("  SELECT ") + module + u',' + descr + QStringLiteral(",'\\','*'")
          << QStringLiteral("  WHERE NOT EXISTS (SELECT * FROM DefCmp WHERE Name=") + module
                 + QStringLiteral(" AND Path='\\' AND COALESCE(RTRIM(IsGrp),'')='*');")
          << QStringLiteral("GO") << QString();

    // Takes the section rows of DefIni whose names are linked to the module by FlgApp 1 rows. The
    // order by Name and Id decides which of several rows with one name is met first.
    query.SetSql({QStringLiteral("SELECT * FROM DefIni WHERE"),
                  QStringLiteral("(COALESCE(RTRIM(IsGrp),'')='*') AND (RTRIM(Name) IN (SELECT DISTINCT RTRIM(SctName)"),
                  QStringLiteral("  FROM CmpIni WHERE (FlgApp=1) AND (RTRIM(AwpName)=:module)))"),
                  QStringLiteral("ORDER BY Name,Id")});
    query.SetParam(QStringLiteral("module"), moduleName);
    RunQuery(&query, true);
    // Does two jobs: it remembers the sections already written, and it later selects the values to
    // write.
    QStringList paths;
    {
        TQueryCloser closer(query);
        if (!query.IsEmpty())
            lines << QStringLiteral("/* Разделы настройки комплекса и зависимости*/");
        for (query.First(); !query.Eof(); query.Next()) {
            const QString section = query.FieldByName(QStringLiteral("Name")).AsString().trimmed();
            // Of several rows for one section only the first is written; a later one would update
            // the same target row again with its own titles.
            if (paths.contains(u'\\' + section + u'\\', Qt::CaseInsensitive))
                continue;
            paths << u'\\' + section + u'\\';
            const QString sectionText = SqlQuoteStr(section);
            AddDefIniBlock(query, QStringLiteral("'\\'"), true, lines);
            // The link is inserted only when the target lacks it, so a second run of the script
            // adds no duplicate.
            lines << QStringLiteral("GO") << QStringLiteral("INSERT INTO CmpIni (FlgApp,AwpName,SctName)")
                  << QStringLiteral("  SELECT 1,") + module + u',' + sectionText
                  << QStringLiteral("  WHERE NOT EXISTS (SELECT * FROM CmpIni")
                  << QStringLiteral("    WHERE FlgApp=1 AND RTRIM(AwpName)=") + module
                         + QStringLiteral(" AND RTRIM(SctName)=") + sectionText + QStringLiteral(");")
                  << QStringLiteral("GO") << QString();
        }
    }
    // A module without sections is still a valid script holding just its own row. The return also
    // keeps the next select from getting an empty IN list.
    if (paths.isEmpty())
        return true;
    query.Parameters().clear();
    QStringList quoted;
    for (const QString& path : paths)
        quoted << SqlQuoteStr(path);
    // Values have no link to the module of their own: they are found by Path, which holds the
    // section name as "\Section\", the form collected in paths.
    query.SetSql({QStringLiteral("SELECT * FROM DefIni WHERE COALESCE(RTRIM(IsGrp),'')<>'*' AND RTRIM(Path) IN ("),
                  quoted.join(u',') + u')', QStringLiteral("ORDER BY Path,Name,Id")});
    RunQuery(&query, true);
    TQueryCloser closer(query);
    if (!query.IsEmpty())
        lines << QStringLiteral("/* Метки настройки комплекса */");
    for (query.First(); !query.Eof(); query.Next()) {
        AddDefIniBlock(query, SqlQuoteStr(query.FieldByName(QStringLiteral("Path")).AsString().trimmed()), false,
                       lines);
        lines << QStringLiteral("GO") << QString();
    }
    return true;
}

// --- the use of sections ---

QStringList LinkItems(TLwQuery& query, bool byModules)
{
    query.Close();
    query.Parameters().clear();
    // Modules and sections are both marked by IsGrp '*' in their own tables, so one statement
    // serves both by changing the table name. DISTINCT works on the trimmed name, so names that
    // differ only in trailing blanks appear once.
    query.SetSql({QStringLiteral("SELECT DISTINCT RTRIM(Name) AS Name FROM ") + (byModules ? kDefCmp : kDefIni)
                  + QStringLiteral(" WHERE COALESCE(RTRIM(IsGrp),'')='*' ORDER BY 1")});
    RunQuery(&query, true);
    TQueryCloser closer(query);
    QStringList items;
    for (query.First(); !query.Eof(); query.Next())
        items << query.Field(0).AsString();
    return items;
}

QStringList LinkGridSql(bool byModules, bool used, const QString& item)
{
    // The listed rows are of the opposite kind to the item. With byModules and item "M" the select
    // lists sections of DefIni whose Name is IN (used) or NOT IN (unused) the SctName values
    // linked to AwpName 'M'; without byModules the two columns and the table change places.
    const QString table = byModules ? kDefIni : kDefCmp;
    const QString own = byModules ? QStringLiteral("SctName") : QStringLiteral("AwpName");
    const QString other = byModules ? QStringLiteral("AwpName") : QStringLiteral("SctName");
    return {QStringLiteral("SELECT"),
            (byModules ? QStringLiteral("RTRIM(Name) AS \"Раздел\"") : QStringLiteral("RTRIM(Name) AS \"Модуль\""))
                + QStringLiteral(",Descr AS \"Описание\""),
            QStringLiteral("FROM ") + table,
            QStringLiteral("WHERE COALESCE(RTRIM(IsGrp),'')='*'"),
            QStringLiteral("AND RTRIM(Name) ") + (used ? QString() : QStringLiteral("NOT "))
                + QStringLiteral("IN (SELECT DISTINCT RTRIM(") + own + u')',
            QStringLiteral("FROM CmpIni"),
            QStringLiteral("WHERE FlgApp=1"),
            QStringLiteral("AND RTRIM(") + other + QStringLiteral(")=") + SqlQuoteStr(item.trimmed()) + u')',
            QStringLiteral("ORDER BY 1")};
}

void LinkSection(TLwQuery& query, const QString& module, const QString& section)
{
    query.Close();
    query.Parameters().clear();
    // A parameter standing alone in a select list has no column to take its type from, so the
    // casts state it. When the link is already there the select yields no row and nothing is
    // inserted.
    query.SetSql({QStringLiteral("INSERT INTO CmpIni (FlgApp,AwpName,SctName)"),
                  QStringLiteral("SELECT 1,CAST(:module AS varchar),CAST(:section AS varchar)"),
                  QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM CmpIni WHERE FlgApp=1"),
                  QStringLiteral(
                      "  AND RTRIM(AwpName)=CAST(:module AS varchar) AND RTRIM(SctName)=CAST(:section AS varchar))")});
    query.SetParam(QStringLiteral("module"), module.trimmed());
    query.SetParam(QStringLiteral("section"), section.trimmed());
    RunQuery(&query, false);
}

void UnlinkSection(TLwQuery& query, const QString& module, const QString& section)
{
    query.Close();
    query.Parameters().clear();
    // The FlgApp test matters: rows with FlgApp 2 hold the values of installations, and those stay
    // when a section is unlinked.
    query.SetSql({QStringLiteral("DELETE FROM CmpIni WHERE FlgApp=1 AND"),
                  QStringLiteral("RTRIM(LTRIM(AwpName))=:module AND"),
                  QStringLiteral("RTRIM(LTRIM(SctName))=:section")});
    query.SetParam(QStringLiteral("module"), module.trimmed());
    query.SetParam(QStringLiteral("section"), section.trimmed());
    RunQuery(&query, false);
}

// --- the values of an installation ---

QStringList IniValuesSql(const QString& module, const QString& installation)
{
    // The SQL twin of ModuleOfPath, giving a value's section name: for "\Main\" of length 6 it
    // takes 4 characters from position 2, "Main". A path shorter than 3 is passed on uncut.
    const QString sect = QStringLiteral("CASE WHEN LENGTH(RTRIM(COALESCE(Dl.Path,'')))>=3"
                                        " THEN SUBSTRING(RTRIM(Dl.Path),2,LENGTH(RTRIM(Dl.Path))-2)"
                                        " ELSE RTRIM(Dl.Path) END");
    const QString moduleText = SqlQuoteStr(module.trimmed());
    const QString installationText = SqlQuoteStr(installation.trimmed());
    // Found tells an override whose Value is null from no override at all: the first shows null,
    // the second the default. Each LIMIT 1 picks the lowest Id, so duplicate section or override
    // rows do not multiply the result. The final EXISTS keeps only sections linked to the module,
    // while overrides are looked up by the installation's name alone.
    return {
        QStringLiteral("WITH V AS ("),
        QStringLiteral("SELECT ") + sect + QStringLiteral(" AS SctName,Dl.Name,Dl.LongName,Dl.DefVal,Dl.Descr,Dl.Id"),
        QStringLiteral("FROM DefIni Dl"),
        QStringLiteral("WHERE COALESCE(RTRIM(Dl.IsGrp),'')='')"),
        QStringLiteral("SELECT ") + moduleText + QStringLiteral("::varchar AS CmpName,") + installationText
            + QStringLiteral("::varchar AS AwpName,V.SctName,"),
        QStringLiteral("(SELECT S.LongName FROM DefIni S WHERE RTRIM(S.Name)=V.SctName AND RTRIM(S.Path)='\\'"),
        QStringLiteral("  AND RTRIM(S.IsGrp)='*' ORDER BY S.Id LIMIT 1) AS SclLName,"),
        QStringLiteral("RTRIM(V.Name) AS ValName,V.LongName AS ValLName,V.DefVal,"),
        QStringLiteral("CASE WHEN O.Found THEN O.Value ELSE V.DefVal END AS Value,V.Descr"),
        QStringLiteral("FROM V"),
        QStringLiteral("LEFT JOIN LATERAL (SELECT true AS Found,C.Value FROM CmpIni C"),
        QStringLiteral("  WHERE C.FlgApp=2 AND RTRIM(C.AwpName)=") + installationText,
        QStringLiteral("  AND RTRIM(C.SctName)=V.SctName AND RTRIM(C.ValName)=RTRIM(V.Name)"),
        QStringLiteral("  ORDER BY C.Id LIMIT 1) O ON true"),
        QStringLiteral("WHERE EXISTS (SELECT 1 FROM CmpIni Ci WHERE Ci.FlgApp=1"),
        QStringLiteral("  AND RTRIM(Ci.AwpName)=") + moduleText + QStringLiteral(" AND RTRIM(Ci.SctName)=V.SctName)"),
        QStringLiteral("ORDER BY V.SctName,ValName,V.Id")};
}

void WriteIniValue(TLwQuery& query, const QString& module, const QString& installation, const QString& section,
                   const QString& valName, const QString& value)
{
    query.Close();
    query.Parameters().clear();
    // The five texts go in as quoted literals, exactly as the caller gives them. IniValuesSql
    // trims its module and installation names, so callers should pass names without surrounding
    // blanks here.
    query.SetSql({QStringLiteral("SELECT pIniWrite(") + SqlQuoteStr(module) + u',' + SqlQuoteStr(installation) + u','
                  + SqlQuoteStr(section) + u',' + SqlQuoteStr(valName) + u',' + SqlQuoteStr(value) + u')'});
    RunQuery(&query, false);
}
