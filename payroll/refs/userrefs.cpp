/*
 * Reads and maintains the definitions of users' own books: which exist, which code the next one
 * takes and who may change each. RegisterUserRef ties TUserRef to book 248; GetUserRef and
 * ReadUserRefDefs look that book up in the current list and give null or an empty list without it.
 * TakeUserRefCode and SetUserRefUsers are steps of a save and run in the caller's transaction.
 */
#include "payroll/refs/userrefs.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpplace.h"

namespace {

const QString kUserRefName = QStringLiteral("userref");

} // namespace

TUserRef::TUserRef(TRefListClass* list) : TRefWithUC(list)
{
    ListFormClass = QStringLiteral("TGridUserRef_");
    CardFormClass = QStringLiteral("TFormUserRef");
    SetAllowDuplicates(false);
}

void TUserRef::SetupColumns()
{
    TRefWithUC::SetupColumns();
    MapColumn(QStringLiteral("UsrCode"), QStringLiteral("UsrCode"));
    SetColumnCaption(QStringLiteral("UsrCode"), QStringLiteral("Код"));
}

QList<TUserRefDef> ReadUserRefDefs(TLwQuery& query, const QString& shortUserName)
{
    QList<TUserRefDef> defs;
    TRefListClass* list = CurRefList();
    TCustomRef* book = list ? list->RefByNumber(kUserRefNumber) : nullptr;
    if (!book)
        return defs;
    // The user is tested in the join condition, not in WHERE, so a definition he is not given
    // still yields a row; its CanChange is then NULL and reads as false.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Ref.Shifr, Ref.Name, Ref.Del, Ref.UsrCode,"),
                   QStringLiteral(" UsrSet.AtrCode CanChange"), QStringLiteral("FROM RefWithC Ref"),
                   QStringLiteral("LEFT OUTER JOIN UsrSet ON"), QStringLiteral(" UsrSet.AtrCode = Ref.Code AND"),
                   QStringLiteral(" UsrSet.UsrName = ") + SqlQuoteStr(shortUserName) + QStringLiteral(" AND"),
                   QStringLiteral(" UsrSet.SprCode = ") + SqlInt(kUserRefNumber),
                   QStringLiteral("WHERE UPPER(Ref.Type) = ") + SqlQuoteStr(book->Name.toUpper())
                       + QStringLiteral(" AND Ref.Del = 0"),
                   QStringLiteral("ORDER BY Ref.UsrCode")});
    TQueryCloser closer(query);
    for (query.First(); !query.Eof(); query.Next()) {
        TUserRefDef def;
        def.Shifr = query.Field(0).AsString().trimmed();
        def.Name = query.Field(1).AsString().trimmed();
        def.Del = query.Field(2).AsInteger() != 0;
        def.UsrCode = query.Field(3).AsInteger();
        def.CanChange = query.Field(4).AsInteger() != 0;
        defs.append(def);
    }
    return defs;
}

int TakeUserRefCode(TLwQuery& query)
{
    // The lock comes first: two saves that read the maximum at once would get the same code.
    BeginNextCode(&query, QStringLiteral("RefWithC"));
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT MAX(UsrCode),COUNT(UsrCode) FROM RefWithC"),
                   QStringLiteral("WHERE Type=") + SqlQuoteStr(kUserRefName) + QStringLiteral(" and"),
                   QStringLiteral("  UsrCode < ") + SqlInt(kFirstSystemUserRefCode)});
    TQueryCloser closer(query);
    const int max = query.Field(0).AsInteger();
    const int count = query.Field(1).AsInteger();
    // With no rows MAX is NULL, read as 0, and COUNT tells that from a sole code 0: no rows give
    // 0, code 0 alone gives 1, codes 0 and 3 give 4 (gaps are not refilled), and 23 gives 24,
    // which is past the limit and returns -1.
    const int code = max != 0 ? max + 1 : (count > 0 ? 1 : 0);
    return code < kUserRefCodeLimit ? code : -1;
}

QString UserRefLimitMessage()
{
    return QStringLiteral("Превышено максимальное количество справочников : ") + QString::number(kUserRefCodeLimit);
}

bool IsSystemUserRefCode(int usrCode)
{
    // Code 24 lies between the two ranges: it is neither given out nor a system one.
    return usrCode >= kFirstSystemUserRefCode && usrCode <= kLastSystemUserRefCode;
}

QList<int> UserRefUsers(TLwQuery& query, int definition)
{
    return GrantedUsers(query, kUserRefNumber, definition);
}

void SetUserRefUsers(TLwQuery& query, int definition, const QList<int>& userCodes)
{
    QStringList codes;
    for (int code : userCodes)
        codes.append(QString::number(code));
    // The cast gives the array its type when the list is empty: PostgreSQL cannot type a bare
    // ARRAY[].
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ZpSetUserRefUsers(") + SqlInt(definition) + QStringLiteral(", ARRAY[")
                   + codes.join(u',') + QStringLiteral("]::int[])")});
    query.Close();
}

TUserRef* GetUserRef()
{
    TRefListClass* list = CurRefList();
    return list ? dynamic_cast<TUserRef*>(list->RefByNumber(kUserRefNumber)) : nullptr;
}

void RegisterUserRef()
{
    TRefRegList& registry = RefRegList();
    if (!registry.FindByNumber(kUserRefNumber))
        registry.Register(kUserRefNumber, kUserRefName, QStringLiteral("Пользовательские справочники"));
    // Set even when the number was registered before, so the book gets this class either way.
    registry.SetRefClass(RefClassOf<TUserRef>(), kUserRefNumber);
}
