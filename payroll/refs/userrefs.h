#pragma once

#include "payroll/refs/refwithc.h"

#include <QList>
#include <QString>

class TLwQuery;

// Users' own books. Each is a row of the book of books 248 (RefWithC rows of
// type "userref"); the book of the row with user code c is number 2050 + c,
// named "UR_" + that number, and its values are RefWithC rows of that type.
// Users given the definition in UsrSet (SprCode 248) change its values; the
// others only view them.

inline constexpr int kUserRefNumber = 248;
inline constexpr int kUserRefBase = 2050;
// Users' definitions take the codes 0..23; 25..49 mark the books that come
// with the system, which cannot be deleted.
inline constexpr int kUserRefCodeLimit = 24;
inline constexpr int kFirstSystemUserRefCode = 25;
inline constexpr int kLastSystemUserRefCode = 49;

// Book 248: the definitions; duplicates are not allowed.
class TUserRef : public TRefWithUC {
public:
    explicit TUserRef(TRefListClass* list);
    void SetupColumns() override;
};

// The book a definition makes: its access is the one the definition gives
// the user, never read from the rights.
class TUserBook : public TRefUserCode {
public:
    using TRefUserCode::TRefUserCode;
    void ReadRights(TUsrRights& rights) override { Q_UNUSED(rights); }
};

// One definition as the current user sees it.
struct TUserRefDef {
    QString Shifr;
    QString Name;
    int UsrCode = 0;
    bool Del = false;
    bool CanChange = false;
    int Number() const { return kUserRefBase + UsrCode; }
    QString RefName() const { return QStringLiteral("UR_") + QString::number(Number()); }
};

// The definitions not marked deleted, in the order of their codes, with
// whether the user (by his short name) is given each; empty when book 248
// is not in the current list.
QList<TUserRefDef> ReadUserRefDefs(TLwQuery& query, const QString& shortUserName);

// The code a new definition gets, read under the next-code lock inside the
// caller's transaction: 0 for the first, then the highest code below 25 + 1;
// -1 when 24 codes are used.
int TakeUserRefCode(TLwQuery& query);
// "Превышено максимальное количество справочников : 24".
QString UserRefLimitMessage();
// Whether the definition of the code comes with the system.
bool IsSystemUserRefCode(int usrCode);

// The users (codes) given the definition, and their replacement inside the
// caller's transaction.
QList<int> UserRefUsers(TLwQuery& query, int definition);
void SetUserRefUsers(TLwQuery& query, int definition, const QList<int>& userCodes);

TUserRef* GetUserRef();
void RegisterUserRef();
