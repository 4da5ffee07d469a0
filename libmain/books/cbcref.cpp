/*
 * Describes the books over the table CBCRef and the statements that change its rows. TCBCRef
 * supplies the record and the columns; the length classes add one more condition to its
 * ActiveCond, and that filter alone sets them apart. The free functions build conditions as text,
 * keep the user's own subset in the program settings, and update marks and end dates for a list of
 * keys.
 */
#include "libmain/books/cbcref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"

#include <QStringList>

namespace {

const QString kCbcName = QStringLiteral("CBC");
const QString kCbcCaption = QStringLiteral("Коды бюджетной классификации");
const QString kBootSection = QStringLiteral("Boot");
const QString kUserSubsetKey = QStringLiteral("FltUsrCbc");

QString KeyList(const QList<int>& keys)
{
    QStringList texts;
    for (int key : keys)
        texts.append(QString::number(key));
    return texts.join(u',');
}

} // namespace

TCBCRef::TCBCRef(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormCbcRef");
    ListFormClass = QStringLiteral("TGridCbcRef");
    MultiSelect = true;
}

TTableRec* TCBCRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QString::fromLatin1(kCbcTable), QStringLiteral("Id"));
}

void TCBCRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

void TCbcLengthRef::ActiveCond(QString& text) const
{
    // The inherited condition comes first and the length is joined to it by AND; for book 45 the
    // added part ends in ")=20".
    TCBCRef::ActiveCond(text);
    AppendAnd(text, QStringLiteral("length(") + AliasPrefix() + ColumnName(QStringLiteral("shifr"))
                        + QStringLiteral(")=") + QString::number(length_));
}

QString CbcShifrError(const QString& shifr)
{
    // Outer blanks do not count: 19 characters and a space are refused.
    if (shifr.trimmed().size() >= kCbcMinShifrLength)
        return QString();
    return QStringLiteral("Длина шифра должна быть не менее ") + QString::number(kCbcMinShifrLength)
           + QStringLiteral(" символов!");
}

QString CbcActualCond(const QString& aliasPrefix, bool actual)
{
    const QString end = aliasPrefix + QStringLiteral("EndDate");
    // A code ending exactly now is no longer in force. The brackets keep the OR together when NOT
    // is put before it or another condition is joined by AND.
    const QString inForce = u'(' + end + QStringLiteral(" IS NULL OR ") + end + QStringLiteral(">now())");
    return actual ? inForce : QStringLiteral(" NOT ") + inForce;
}

QString CbcUserSubset()
{
    TLwSqlIniFile* ini = ProgramSettings();
    return ini ? ini->ReadString(kBootSection, kUserSubsetKey, QString()).trimmed() : QString();
}

void SetCbcUserSubset(const QString& keys)
{
    IniWriteStringDef(kBootSection, kUserSubsetKey, keys, QString());
}

QString CbcUserSubsetCond()
{
    QStringList keys;
    // Only numbers reach the statement, whatever the settings hold.
    for (const QString& part : CbcUserSubset().split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // A part that is not a whole number is dropped: "5, x,7" gives " ID IN (5,7)". If nothing
        // is left, the condition is empty and the list is not narrowed.
        const int key = part.trimmed().toInt(&ok);
        if (ok)
            keys.append(QString::number(key));
    }
    return keys.isEmpty() ? QString() : QStringLiteral(" ID IN (") + keys.join(u',') + u')';
}

void ToggleDelMarks(TLwQuery& query, const QString& table, const QString& keyField, const QList<int>& keys)
{
    // An empty list would give "IN ()", which the server rejects.
    if (keys.isEmpty())
        return;
    // A NULL mark counts as 0 and becomes 1; values other than 0 become 0.
    RunQueryLines(&query, false,
                  {QStringLiteral("UPDATE ") + table + QStringLiteral(" SET"),
                   QStringLiteral("  Del = CASE COALESCE(Del,0) WHEN 0 THEN 1 ELSE 0 END"),
                   QStringLiteral("WHERE ") + keyField + QStringLiteral(" IN (") + KeyList(keys) + u')'});
}

bool SetCbcEndDate(TLwQuery& query, const QList<int>& keys, TDateTime date)
{
    if (keys.isEmpty())
        return true;
    query.SetSql({QStringLiteral(" UPDATE ") + QString::fromLatin1(kCbcTable) + QStringLiteral(" SET EndDate=")
                      + SqlDateTime(date),
                  QStringLiteral(" WHERE ID IN (") + KeyList(keys) + u')'});
    return TryRunQuery(&query, false);
}

void RegisterCbcRefs()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kCbcRefNumber, kCbcName, kCbcCaption);
    registry.SetRefClass(RefClassOf<TCBCRef>(), kCbcRefNumber);
    registry.Register(kCbc20RefNumber, kCbcName, kCbcCaption);
    // Go by the length passed in the constructor, not by the number in the class name: TCbc17Ref
    // keeps codes of 20 characters, TCbc20Ref those of 23.
    registry.SetRefClass(RefClassOf<TCbc17Ref>(), kCbc20RefNumber);
    registry.Register(kCbc23RefNumber, kCbcName, kCbcCaption);
    registry.SetRefClass(RefClassOf<TCbc20Ref>(), kCbc23RefNumber);
}
