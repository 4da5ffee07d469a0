#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TLwQuery;

// The rights catalogue (DefRights) and the values of users and groups
// (UsrRights) as the administrator changes them. Every change is one server
// function, one transaction, after which the logins' roles are in step with
// the rights. Server errors (a caller who may not distribute rights among
// them) throw EQueryException.

// Kinds of rights.
enum TRightKind { rkUndef = 0, rkBool = 1, rkRGroup = 2, rkSetOf = 3, rkString = 4, rkList = 5, rkRef = 6 };

// One row of a rights list, as the windows show it.
struct TRightRow {
    int Key = 0;
    int Kind = 0;
    QString VarLst;
    QString DefVal;
    QString Value; // the shown value: own, else the group's or the default
    bool IsGrp = false;
};

// The catalogue as the windows show it (group rows with their path in Path).
QStringList DefRightsSelectSql(const QString& whereClause, const QString& orderClause);
// The catalogue with the values of one user or group (Value, UrKey).
QStringList UserRightsSelectSql(int usrCode, const QString& whereClause, const QString& orderClause);
// One right for every user and group: UrValue applies, UrKey set when own.
QStringList RightByUsersSelectSql(int rkey, const QString& whereClause, const QString& orderClause);
// The ORDER BY of the user's rights list with the group row heading its
// rights: ",IsGrp DESC" after the first "Path DESC", or the first "Path".
QString GroupRowsFirst(const QString& orderBy);

// The rows a change of several marked rows reaches: those that are no group
// rows and have the kind and the value list (without regard to case) of the
// changed value.
QList<int> KeysLike(const QList<TRightRow>& marked, int kind, const QString& varLst);

// The least and the greatest value of a right: the first and the last
// element of its list for yes/no and one-of rights; for a set right the
// first element of its default, and the whole list. None for other kinds.
std::optional<QString> LeastRightValue(const TRightRow& row);
std::optional<QString> GreatestRightValue(const TRightRow& row);

// The value given to the rights of users or groups; an empty value of a set
// right is stored as "-". Answers the rows written.
int SetUserRights(TLwQuery& query, const QList<int>& usrCodes, const QList<int>& rkeys, const QString& value);
// "По умолчанию": the own values go.
int ResetUserRights(TLwQuery& query, const QList<int>& usrCodes, const QList<int>& rkeys);
// "Максимальные значения" / "Минимальные значения" for the rows: a row whose
// shown value is already the new one (without regard to case) is skipped.
// One transaction; answers the rights written.
int SetExtremeRights(TLwQuery& query, int usrCode, const QList<TRightRow>& rows, bool greatest);

// The catalogue's default value of the rights. Answers the rows changed.
int SetDefRights(TLwQuery& query, const QList<int>& rkeys, const QString& value);
// A right leaves the catalogue with its values.
void DeleteRightDef(TLwQuery& query, int rkey);

// "Текст": the script that rebuilds this catalogue in another database (run
// in the SQL console there): rights it does not hold are removed, each of its
// rights added or brought up to date by add_rights_def.
QString RightsCatalogueScript(TLwQuery& query);
