/*
 * Defines the reference book of saved queries, puts it and the book of themes into the shared
 * registry, and reads and writes the SQL text of one query by its ID. The text is not among the
 * mapped columns of the book: LoadSqlText and SaveSqlText reach it by statements of their own over
 * LwSqlRef, so a row must exist before its text can be written.
 */
#include "admin/admsqlref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/doublekey.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refreglist.h"
#include "libmain/refs/refroles.h"
#include "platform/exception.h"

TLwSqlRef::TLwSqlRef(TRefListClass* list) : TGrpRefClass(list)
{
    ListFormClass = QStringLiteral("TGridSqlRef");
    CardFormClass = QStringLiteral("TFormSqlRef");
}

void TLwSqlRef::AfterInit()
{
    TGrpRefClass::AfterInit();
    // Set after the inherited AfterInit, so nothing done there can replace it.
    Alias = QStringLiteral("ST");
}

TTableRec* TLwSqlRef::CreateRec()
{
    return new TDblKeyRec(GetDatabaseName(), QStringLiteral("LwSqlRef"), QStringLiteral("ID"), QStringLiteral("ID"));
}

void TLwSqlRef::SetupColumns()
{
    TGrpRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(kRoleShifr, QStringLiteral("Shifr"));
    MapColumn(kRoleName, QStringLiteral("Name"));
    MapColumn(kRoleFlgGrp, QStringLiteral("IsGrp"));
    MapColumn(kRolePath, QStringLiteral("Path"));
    SetColumnCaption(kRoleShifr, QStringLiteral("Шифр"));
    SetColumnCaption(kRoleName, QStringLiteral("Название"));
}

void RegisterAdmSqlRefs()
{
    TRefRegList& registry = RefRegList();
    // Each number is tested separately, so a book that is already registered keeps its entry and
    // class while the other is still added.
    if (!registry.FindByNumber(kSqlRefNumber)) {
        registry.Register(kSqlRefNumber, QStringLiteral("LwSqlRef"), QStringLiteral("Полезные запросы"));
        registry.SetRefClass(RefClassOf<TLwSqlRef>(), kSqlRefNumber);
    }
    if (!registry.FindByNumber(kTopTypeNumber)) {
        registry.Register(kTopTypeNumber, QStringLiteral("TopType"), QStringLiteral("Темы"));
        registry.SetRefClass(RefClassOf<TSprRef>(), kTopTypeNumber);
    }
}

QString LoadSqlText(TLwQuery& query, int id)
{
    query.Close();
    query.Parameters().clear();
    query.SetSql({QStringLiteral("SELECT SqlText FROM LwSqlRef WHERE ID=:id")});
    query.SetParam(QStringLiteral("id"), id);
    RunQuery(&query, true);
    // An ID without a row gives an empty text, so the caller cannot tell it from a query whose
    // text is blank.
    const QString text = query.IsEmpty() ? QString() : query.Field(0).AsString();
    query.Close();
    return text;
}

void SaveSqlText(TLwQuery& query, int id, const QString& text)
{
    query.Close();
    query.Parameters().clear();
    query.SetSql({QStringLiteral("UPDATE LwSqlRef SET SqlText=:text WHERE ID=:id")});
    query.SetParam(QStringLiteral("text"), text);
    query.SetParam(QStringLiteral("id"), id);
    RunQuery(&query, false);
    const qint64 written = query.RowsAffected();
    query.Parameters().clear();
    if (written != 1)
        throw Exception(QStringLiteral("Запрос не сохранен в базе: сначала сохраните его карточку"));
}
