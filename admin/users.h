#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// The administrator's logins, database users, users and groups. A login is
// a server role with LOGIN; a user of the database a login granted CONNECT
// on it (and the users' role); the suite's user a row of UsrList of the
// login's name. Each operation is one server function, so one transaction:
// a failure leaves nothing half made. Server errors throw EQueryException;
// refusals the card must show before it writes are answered as texts.

// A user's short name: the part of the name before its first blank, the
// whole name when it has none or begins with one.
QString ShortUserName(const QString& name);

// The password as the server keeps it, encrypted on this side with the
// server's method: the text itself never goes into a statement or a log.
// An empty (or blank) password is refused with "Введите пароль!".
QString EncryptLoginPassword(TLwQuery& query, const QString& login, const QString& password);

struct TNewUser {
    QString Login;
    QString Password;
    QString ShortName; // empty: by ShortUserName
    QString FullName;  // empty: the login
    int EmpCode = 0;
    int CopyRightsFrom = 0; // a code whose rights the new user gets; 0 none
};

// "Новый": the login, the database user and the UsrList row (code 5000 up
// for users), with the rights copied when asked. Answers the new code.
int CreateUser(TLwQuery& query, const TNewUser& user);
// "Новый SYS": a login and database user for the row, which keeps its code.
void CreateLoginForRow(TLwQuery& query, int uslKey, const QString& password);
// A group: a role without login and its row (code 21384 up). Answers the code.
int CreateGroup(TLwQuery& query, const QString& name, const QString& shortName);
// The user's group (0: none); the group's rights apply at once.
void SetUserGroup(TLwQuery& query, int usrCode, int grpCode);

// A user's row as the user card edits it; GrpCode is the group the login
// is in (0: none).
struct TUserRow {
    int UslKey = 0;
    int UsrCode = 0;
    QString UsrName;
    QString ShrName;
    QString Comm;
    bool ManageRights = false;
    bool CanModify = false;
    int GrpCode = 0;
    bool HasLogin = false;
    bool IsGrp = false;

    bool operator==(const TUserRow&) const = default;
};
// The row of that key; UslKey 0 when there is none.
TUserRow ReadUserRow(TLwQuery& query, int uslKey);
// The groups of the list that are server groups: code and name.
QList<std::pair<int, QString>> UserGroups(TLwQuery& query);
// Writes the changes from before to after in one transaction, the group's
// membership with them. False, with nothing written, when another
// administrator changed or deleted the row since before was read.
bool SaveUserRow(TLwQuery& query, const TUserRow& before, const TUserRow& after);

// True when another row of UsrList (key other than uslKey) has the name.
bool UserNameExists(TLwQuery& query, const QString& name, int uslKey);
// True when the server has a role of that name.
bool LoginExists(TLwQuery& query, const QString& login);

// Logins list ("SysLogins"): Name, DBName (the databases it is a user of),
// UsrCnt (1 when it is a user of this database).
QStringList LoginsSelectSql(const QString& whereClause, const QString& orderClause);
void CreateLogin(TLwQuery& query, const QString& login, const QString& password);
void SetLoginPassword(TLwQuery& query, const QString& login, const QString& password);
// Empty when the login may be dropped, else "Есть пользователь <login> на
// базе <database>" for the first database (by name) it is a user of.
QString LoginDropRefusal(TLwQuery& query, const QString& login);
void DropLogin(TLwQuery& query, const QString& login);

// Database users ("SysUsers"): the logins that are users of this database,
// with the code of the UsrList row of their name.
QStringList DbUsersSelectSql(const QString& whereClause, const QString& orderClause);
void AddDbUser(TLwQuery& query, const QString& login);
void DropDbUser(TLwQuery& query, const QString& login);

// "Добавить пользователей по выделенным": the logins that are no users yet
// become users, and with enter rows of UsrList; all or none. Answers how
// many were added.
int AddUsersFromLogins(TLwQuery& query, const QStringList& logins, bool enter);

// The rights of code src replace those of every code of dsts; one transaction.
void CopyUserRights(TLwQuery& query, int src, const QList<int>& dsts);

// A WHERE clause without its keyword ("WHERE a=1" gives "a=1").
QString WithoutWhere(const QString& whereClause);
