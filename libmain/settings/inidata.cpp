/*
 * Reads a program's settings from the database: the defaults of the sections assigned to it,
 * overridden by the values of the user's work group. Open drives the sequence: it settles the
 * program's code name, tries the remembered group through SetGroup, falls back to ChooseWorkGroup
 * and remembers the result. Both ways end in Load, which runs the statement of PrepareQuery and
 * fills the collection. The Loaded flag ties the steps together: changing the database, code name
 * or group clears it, and Load does nothing while it is set. Without a database the collection is
 * simply empty and counts as loaded.
 */
#include "libmain/settings/inidata.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

namespace {

// The group Open tries when none is remembered for this program and alias.
const QString kStandardGroup = QStringLiteral("СТАНДАРТНАЯ");
const QString kAdminTail = QStringLiteral("\r\nОбратитесь к Администратору.");

bool SameIniName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Groups lie under their program in DefCmp, with the code name between backslashes as their Path:
// Payroll gives \Payroll\, here quoted for SQL.
QString CodePath(const QString& codeName)
{
    return SqlQuoteStr(u'\\' + codeName + u'\\');
}

} // namespace

void TIniDataItem::ReadFields(const QVariantList& FieldList)
{
    // The order must match FieldNames and the columns selected by PrepareQuery. A shorter list
    // leaves the remaining fields as they were.
    QString* fields[] = {&Sect, &Name, &Value, &Descr, &LongName, &SectName};
    for (int i = 0; i < 6 && i < FieldList.size(); ++i)
        *fields[i] = FieldList[i].toString().trimmed();
    Key = Sect + u'\\' + Name;
}

// The factory makes every item a TIniDataItem, which is what the cast in GetItem relies on.
TIniData::TIniData()
    : TDataCollection([] { return std::make_unique<TIniDataItem>(); }), query_(std::make_unique<TLwQuery>())
{
    Sorted = false;
    FieldNames = QStringLiteral("Sect;Name;Value;Descr;LongName;SectName");
}

TIniData::~TIniData() = default;

TIniDataItem* TIniData::GetItem(int index) const
{
    return static_cast<TIniDataItem*>(TDataCollection::GetItem(index));
}

// Falls back to the current database when the named one is not found or the lookup throws. The
// result may still be null, so callers test it.
TLwDatabase* TIniData::Database() const
{
    try {
        if (TLwDatabase* database = DatabaseByName(DatabaseName))
            return database;
    } catch (const std::exception&) {
    }
    return CurDatabase();
}

void TIniData::Message(const QString& text) const
{
    if (ShowMessages)
        ShowError(text);
}

void TIniData::SetDatabaseName(const QString& name)
{
    // HasDatabase is tested too, because the first call must go through even if its name equals
    // the initial DatabaseName.
    if (HasDatabase && SameIniName(name, DatabaseName))
        return;
    Loaded = false;
    DatabaseName = name;
    HasDatabase = true;
    query_->Close();
    query_->SetDatabaseName(name);
}

// Accepts a code name only if DefCmp describes it as a program (IsGrp='*'). On refusal or a failed
// query CodeName ends up empty, and Open reads that as failure.
void TIniData::SetAwpName(const QString& codeName)
{
    if (!CodeName.isEmpty() && SameIniName(codeName, CodeName))
        return;
    Loaded = false;
    // With no database there is nothing to check the name against, so it is taken as given.
    if (!HasDatabase) {
        CodeName = codeName.isEmpty() ? QStringLiteral("Executable") : codeName;
        return;
    }
    try {
        query_->SetSql(
            {QStringLiteral("SELECT COUNT(*) FROM DefCmp WHERE IsGrp='*' AND RTRIM(Name)=") + SqlQuoteStr(codeName)});
        RunQuery(query_.get(), true);
        const int count = query_->Field(0).AsInteger();
        query_->Close();
        if (count > 0) {
            CodeName = codeName;
        } else {
            Message(QStringLiteral("AWP: В системе общей настройки отсутствует описание исполняемого кода: '")
                    + codeName + QStringLiteral("'.") + kAdminTail);
            CodeName.clear();
        }
    } catch (const std::exception&) {
        query_->Close();
        Message(QStringLiteral("Невозможно прочитать настройку AWP (таблица DefCmp).") + kAdminTail);
        CodeName.clear();
    }
}

// Switches to a group if it exists under the program and the user belongs to it, and loads its
// settings. There is no return value: Open looks at Loaded afterwards. A refused group leaves
// Group as it was, but Loaded is already false.
void TIniData::SetGroup(const QString& group)
{
    if (!group.isEmpty() && SameIniName(group, Group))
        return;
    Loaded = false;
    // Only the name is kept here, without a check or a load.
    if (!UseGroups) {
        Group = group;
        return;
    }
    if (!HasDatabase) {
        Group = group.isEmpty() ? QStringLiteral("LocalAwp") : group;
        Load();
        return;
    }
    if (group.isEmpty())
        return;
    TLwDatabase* database = Database();
    const QString user = database ? database->GetShortUserName() : QString();
    try {
        // One row with two counts: the groups of this name under the program, and the user's
        // UsrSet entries pointing to a DefCmp row of this name.
        query_->SetSql({QStringLiteral("SELECT"), QStringLiteral("(SELECT Count(*) FROM DefCmp WHERE IsGrp<>'*' AND"),
                        QStringLiteral("   RTRIM(Path)=") + CodePath(CodeName) + QStringLiteral(" AND"),
                        QStringLiteral("   RTRIM(Name)=") + SqlQuoteStr(group) + QStringLiteral("),"),
                        QStringLiteral("(SELECT Count(*) FROM UsrSet WHERE SprCode=") + SqlInt(kWorkGroupSprCode)
                            + QStringLiteral(" AND"),
                        QStringLiteral("   UsrName=") + SqlQuoteStr(user) + QStringLiteral(" AND"),
                        QStringLiteral("   AtrCode IN (SELECT CmpKey FROM DefCmp WHERE RTRIM(Name)=")
                            + SqlQuoteStr(group) + QStringLiteral("))")});
        RunQuery(query_.get(), true);
        const int groups = query_->Field(0).AsInteger();
        const int memberships = query_->Field(1).AsInteger();
        query_->Close();
        if (groups > 0 && memberships > 0) {
            Group = group;
            // Group has to be set first, since PrepareQuery builds the overrides from it.
            Load();
        } else if (groups > 0) {
            // Only a group that exists but excludes the user is reported. One that does not exist
            // passes silently, and Open goes on to ChooseWorkGroup.
            Message(QStringLiteral("AWP: Пользователь ") + (database ? database->GetSqlUserName() : QString())
                    + QStringLiteral(" не является членом рабочей группы: '") + group + QStringLiteral("'.")
                    + kAdminTail);
        }
    } catch (const std::exception&) {
        query_->Close();
        Message(QStringLiteral("Невозможно прочитать настройки AWP (таблицы DefCmp,UsrSet).") + kAdminTail);
    }
}

// Lists the user's groups under the program and settles on one: the current Group if it is among
// them, the only one if there is one, else the Chooser's answer. Group changes only once a choice
// is made.
bool TIniData::ChooseWorkGroup()
{
    if (!HasDatabase)
        return false;
    TLwDatabase* database = Database();
    const QString user = database ? database->GetShortUserName() : QString();
    TLwQuery query(DatabaseName);
    query.SetSql({QStringLiteral("SELECT DISTINCT name, descr FROM DefCmp"),
                  QStringLiteral("JOIN UsrSet ON (AtrCode=CmpKey AND SprCode=") + SqlInt(kWorkGroupSprCode)
                      + QStringLiteral(" AND"),
                  QStringLiteral("                UsrName=") + SqlQuoteStr(user) + QStringLiteral(")"),
                  QStringLiteral("WHERE IsGrp<>'*' AND RTRIM(Path)=") + CodePath(CodeName),
                  QStringLiteral("ORDER BY Name")});
    QStringList names;
    QString found;
    try {
        RunQuery(&query, true);
        for (query.First(); !query.Eof(); query.Next()) {
            const QString name = query.Field(0).AsString();
            // The current group is still valid, so the rest of the list is not needed and nobody
            // is asked.
            if (!Group.isEmpty() && SameIniName(name, Group)) {
                found = name;
                break;
            }
            names.append(name);
        }
        query.Close();
    } catch (const std::exception&) {
        Message(QStringLiteral("Невозможно прочитать настройки AWP (список рабочих групп).") + kAdminTail);
        return false;
    }
    if (found.isEmpty()) {
        if (names.size() == 1) {
            found = names.first();
        } else if (names.size() > 1) {
            // A missing Chooser, a cancelled choice and an empty answer all count as no group.
            if (!Chooser || !Chooser(QStringLiteral("Выберите рабочую группу"), names, found) || found.isEmpty()) {
                Message(QStringLiteral("Не определена рабочая группа."));
                return false;
            }
        } else {
            Message(QStringLiteral("AWP: Пользователь ") + (database ? database->GetSqlUserName() : QString())
                    + QStringLiteral(" не входит") + QStringLiteral(" ни в одну рабочую группу") + kAdminTail);
            return false;
        }
    }
    Group = found;
    // Load returns at once while Loaded is set, so it is cleared to force reading for the new
    // group.
    Loaded = false;
    return Load();
}

// The alias is part of the key, so a program remembers a separate group for each database: Payroll
// on alias Main gives "Payroll.Main".
QString TIniData::SettingsKey() const
{
    TLwDatabase* database = Database();
    return CodeName + u'.' + (database ? database->AliasName() : QString());
}

// Once loaded, later calls return true without looking at codeName. The argument also counts only
// while CodeName is empty; an empty argument is replaced by WorkstationLabel's answer.
bool TIniData::Open(const QString& codeName)
{
    if (Loaded)
        return true;
    try {
        if (CodeName.isEmpty()) {
            QString name = codeName;
            if (name.isEmpty() && WorkstationLabel)
                name = WorkstationLabel();
            if (name.trimmed().isEmpty()) {
                Message(QStringLiteral("AWP: Не определено имя исполняемого кода."));
                return false;
            }
            SetAwpName(name.trimmed());
            if (CodeName.isEmpty())
                return false;
        }
        const QString key = SettingsKey();
        TLwSqlIniFile* settings = ProgramSettings();
        const QString stored =
            settings ? settings->ReadString(QStringLiteral("AWP"), key, kStandardGroup) : kStandardGroup;
        SetGroup(stored);
        // Group alone proves nothing, as it may be left from before a refused SetGroup; Loaded
        // shows that its settings were really read.
        if (!Group.isEmpty() && Loaded)
            return true;
        if (!ChooseWorkGroup())
            return false;
        // Reached only after ChooseWorkGroup has loaded the group, so a failed choice is not
        // remembered.
        if (settings)
            settings->WriteStringDef(QStringLiteral("AWP"), key, kStandardGroup, Group);
        return true;
    } catch (const std::exception&) {
        // A failure on the way must not pass for a settled work group.
        Clear();
        Loaded = false;
        return false;
    }
}

// Builds the statement for Load. TmpIni takes the DefIni defaults of the sections that CmpIni
// assigns to the program (FlgApp=1); the lateral join then looks up the group's own value
// (FlgApp=2). If several rows match, the lowest Id wins.
QStringList TIniData::PrepareQuery() const
{
    return {
        QStringLiteral("WITH TmpIni AS ("),
        QStringLiteral(
            "SELECT RTRIM(SUBSTRING(Path,2,LENGTH(Path)-2)) AS Sect,RTRIM(Name) AS Name,RTRIM(DefVal) AS Value,"),
        QStringLiteral("Descr,LongName"),
        QStringLiteral("FROM DefIni"),
        QStringLiteral("WHERE IsGrp<>'*' AND LENGTH(COALESCE(Path,''))>2"),
        QStringLiteral("AND (RTRIM(Path) IN ("),
        QStringLiteral("SELECT '\\'||RTRIM(SctName)||'\\'"),
        QStringLiteral("FROM CmpIni"),
        QStringLiteral("WHERE (FlgApp=1) AND (RTRIM(AwpName)=") + SqlQuoteStr(CodeName) + QStringLiteral(")))"),
        QStringLiteral(")"),
        QStringLiteral("SELECT"),
        QStringLiteral("T.Sect,T.Name,CASE WHEN O.Found=1 THEN O.Value ELSE T.Value END AS Value,T.Descr,T.LongName,"),
        QStringLiteral("(SELECT D.LongName FROM DefIni D WHERE D.IsGrp='*' AND COALESCE(D.Path,'')='\\'"),
        QStringLiteral(" AND D.Name=T.Sect ORDER BY D.Id LIMIT 1) AS SectName"),
        QStringLiteral("FROM TmpIni T"),
        QStringLiteral("LEFT JOIN LATERAL (SELECT 1 AS Found,C.Value FROM CmpIni C"),
        QStringLiteral(" WHERE C.FlgApp=2 AND T.Sect=RTRIM(C.SctName) AND T.Name=RTRIM(C.ValName)"),
        QStringLiteral(" AND RTRIM(C.AwpName)=") + SqlQuoteStr(Group)
            + QStringLiteral(" ORDER BY C.Id LIMIT 1) O ON true"),
        QStringLiteral("ORDER BY Sect,Name")};
}

bool TIniData::Load()
{
    if (Loaded)
        return true;
    if (!HasDatabase) {
        Clear();
        Loaded = true;
        return true;
    }
    bool ok = false;
    try {
        query_->Close();
        query_->SetSql(PrepareQuery());
        RunQuery(query_.get(), true);
        // Old items are cleared only after the query has run, so a failing statement leaves them
        // in place.
        Clear();
        for (query_->First(); !query_->Eof(); query_->Next()) {
            FieldList.clear();
            // The six columns in the order ReadFields expects; FieldList carries the row, as
            // AddItem takes no argument.
            for (int i = 0; i < 6; ++i)
                FieldList.append(query_->ValueAt(i));
            AddItem();
        }
        ok = true;
    } catch (const std::exception&) {
        Message(QStringLiteral("Невозможно прочитать настройки AWP (таблицы DefIni, CmpIni).") + kAdminTail);
    }
    query_->Close();
    // After a failure Loaded stays false, so the next call tries again.
    Loaded = ok;
    return ok;
}

// Connects TLwDatabase to this class through two callbacks. The database holds a plain pointer to
// its TIniData: the binder creates it on first use, and FreeIniData is the matching delete.
void InstallIniDataBinder()
{
    TLwDatabase::FreeIniData = [](TIniData* data) { delete data; };
    TLwDatabase::IniDataBinder = [](TLwDatabase& database) {
        if (!database.IniData)
            database.IniData = new TIniData;
        // Runs at every binding; the same name keeps the loaded settings, another one makes them
        // be read anew.
        database.IniData->SetDatabaseName(database.DatabaseName());
    };
}
