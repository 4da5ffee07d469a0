#pragma once

#include "libmain/refs/sprref.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// The workstations as the administrator keeps them: the composition of the
// complex (book 100, DefCmp: modules at the top of the tree, their
// installations inside), the users of each installation (UsrSet rows of
// book 100), the initialisation sections and values (book 99, DefIni), the
// sections each module uses (CmpIni, FlgApp 1) and the values an
// installation overrides (CmpIni, FlgApp 2, written by pIniWrite).

inline constexpr int kIniRefNumber = 99;
inline constexpr int kCmpRefNumber = 100;

// "Компоненты комплекса" (book 100): the name ("Название") as shifr, the
// description ("Описание") as name, a tree of modules and installations.
// The name is unique within one module. Never full access.
class TCmpRefClass : public TGrpRefClass {
public:
    explicit TCmpRefClass(TRefListClass* list);
    bool HasFullAccess() const override { return false; }
    void AfterInit() override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// "Разделы настройки комплекса" (book 99): the sections at the top of the
// tree, their values inside; the name ("Константа") as shifr, the title
// ("Название") as name. Never full access.
class TIniRefClass : public TGrpRefClass {
public:
    explicit TIniRefClass(TRefListClass* list);
    bool HasFullAccess() const override { return false; }
    void AfterInit() override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// Registers books 99 and 100 with their classes (once).
void RegisterAdmWorkstationRefs();

// The module of an installation's path: "\M\" gives "M".
QString ModuleOfPath(const QString& path);

// --- the users of an installation ---

struct TCmpUser {
    int UsrCode = 0;
    QString ShrName;
    QString UsrName;
    bool Member = false;
};
// The users of the system (not groups, not deleted), each with whether it
// belongs to the entry of that key.
QList<TCmpUser> ReadCmpUsers(TLwQuery& query, int cmpKey);
// Replaces the entry's users by those of the codes, in the caller's
// transaction; an empty list leaves the entry without users. Throws the
// statement's error.
void WriteCmpUsers(TLwQuery& query, int cmpKey, const QList<int>& usrCodes);

// --- the workstation script ---

// The script that makes the module (DefCmp key cmpKey), its sections and
// their values in another database: what is missing is added, what is
// there gets its titles, descriptions and defaults; nothing is deleted,
// neither installations nor their users or values are written. server and
// database name the source in the header (left out when both are empty).
// False when the key is not a module's; a failed read throws.
bool BuildAwpScript(TLwQuery& query, int cmpKey, const QString& server, const QString& database, QStringList& lines);

// --- the use of sections ---

// byModules: the names of the modules, else of the sections, in order.
QStringList LinkItems(TLwQuery& query, bool byModules);
// The rows (name and description) linked to the item (used) or not.
QStringList LinkGridSql(bool byModules, bool used, const QString& item);
// Links the section to the module, or unlinks it (names compared without
// blanks around them). Throws the statement's error.
void LinkSection(TLwQuery& query, const QString& module, const QString& section);
void UnlinkSection(TLwQuery& query, const QString& module, const QString& section);

// --- the values of an installation ---

// Every value of the sections the module uses, with the installation's
// value where it overrides the default (else the default): CmpName,
// AwpName, SctName, SclLName, ValName, ValLName, DefVal, Value, Descr,
// ordered by section and value name.
QStringList IniValuesSql(const QString& module, const QString& installation);
// Stores the installation's value of the variable through pIniWrite.
// Throws the statement's error.
void WriteIniValue(TLwQuery& query, const QString& module, const QString& installation, const QString& section,
                   const QString& valName, const QString& value);
