/*
 * Numbers and inserts rows of ZpDocs, composes their texts, and decides whether one may be deleted
 * or changed. The kind of a document steers most of this: the kinds that InsertDoc numbers by
 * itself are also the ones DocDeleteRefusal searches for closed tasks. The functions that take a
 * query put their own SQL into it and close it when done, so a caller must not be reading a result
 * from the same query.
 */
#include "payroll/work/orderdocs.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/nextkey.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/work/zdnrules.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QScopeGuard>
#include <QStringList>

bool DocNumberedAutomatically(int kind)
{
    return kind == kDocInputByTemplate || kind == kDocTaskInput;
}

// A document by template counts among the rows of its place and template, the rest among those of
// their place and kind. Place 3 and template 7 give "Place=3 AND ItemCode=7".
QString DocNumberCondition(int kind, int place, int itemCode)
{
    const QString where = QStringLiteral("Place=") + SqlInt(place);
    if (kind == kDocInputByTemplate)
        return where + QStringLiteral(" AND ItemCode=") + SqlInt(itemCode);
    return where + QStringLiteral(" AND Kind=") + SqlInt(kind);
}

bool InsertDoc(TTableRec& doc)
{
    const int kind = doc.FieldByName(QStringLiteral("Kind"))->GetAsInteger();
    try {
        // The transaction opens before the number is taken, so number and row are committed
        // together. A refused Insert and an exception both leave before Commit.
        PgTransaction transaction(doc.GetDatabase()->Connection());
        if (DocNumberedAutomatically(kind)) {
            // The record may lack ItemCode; 0 then stands in, and only the by-template condition
            // uses it.
            const TFldRec* item = doc.FindField(QStringLiteral("ItemCode"));
            SetNextCodeValue(doc, QStringLiteral("RegNum"),
                             DocNumberCondition(kind, doc.FieldByName(QStringLiteral("Place"))->GetAsInteger(),
                                                item ? item->GetAsInteger() : 0),
                             false, true);
        }
        if (!doc.Insert())
            return false;
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}

// The left join keeps a template without lines as one row with a null NuCode, so its name still
// comes back, without brackets. An unknown template gives an empty text.
QString ComposeInputDocComment(TLwQuery& query, int itemCode, TDateTime calcMY)
{
    query.SetSql({QStringLiteral("SELECT"), QStringLiteral("  Hdr.Name,Lst.NuCode,Lst.ParIndex,Lst.MDiff"),
                  QStringLiteral("FROM ZpInpTempl Hdr"),
                  SqlLeftJoin(QStringLiteral("ZpITLst Lst"), QStringLiteral("Lst.HdrCode=Hdr.Id")),
                  QStringLiteral("WHERE Hdr.ID=") + SqlInt(itemCode),
                  QStringLiteral("ORDER BY Lst.Num,Lst.NuCode,Lst.ParIndex")});
    RunQuery(&query, true);
    QString name;
    QStringList items;
    for (query.First(); !query.Eof(); query.Next()) {
        name = query.FieldValue(QStringLiteral("Name")).toString();
        const QVariant code = query.FieldValue(QStringLiteral("NuCode"));
        if (code.isNull())
            continue;
        // With a calculation month of March 2024, a shift of -1 gives February 2024.
        const TDateTime month = IncMonthEx(query.FieldValue(QStringLiteral("MDiff")).toInt(), MonthOf(calcMY));
        const QString item = code.toString() + QStringLiteral(" за ") + MonthYearStr(month);
        // Lines that differ only in ParIndex give the same text, which is what this check drops.
        if (!items.contains(item))
            items << item;
    }
    query.Close();
    if (items.isEmpty())
        return name;
    return name + QStringLiteral(" (") + items.join(QStringLiteral(", ")) + QStringLiteral(")");
}

QString DocDeleteRefusal(TLwQuery& query, int kind, int id)
{
    if (!DocNumberedAutomatically(kind))
        return {};
    // The condition on ce.VedCode also drops tasks for which the outer join finds no row, so they
    // do not hold the document back.
    query.SetSql(
        {QStringLiteral("SELECT COUNT(*) FROM ZpZdn z"),
         MakeClcEmpJoinByAlias(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("z"), QStringLiteral("ce"), QString()),
         QStringLiteral("WHERE z.OrdCode=") + SqlInt(id) + QStringLiteral(" AND ce.VedCode>0")});
    RunQuery(&query, true);
    const int closed = query.ValueAt(0).toInt();
    query.Close();
    if (closed > 0)
        return QStringLiteral("Удаление невозможно.\r\nПо данному документу есть задания по закрытым расчетам");
    return {};
}

QString DocChangeRefusal(int kind, TDateTime docCalcMY, TDateTime currentCalcMY)
{
    // Whole months are compared, so two dates within one month do not refuse the change.
    if (kind == kDocInputByTemplate && MonthOf(docCalcMY) != MonthOf(currentCalcMY))
        return QStringLiteral("Изменение невозможно.\r\nДругой расч.период");
    return {};
}

void DocDisplayTexts(TLwQuery& query, int key, QString& code, QString& name)
{
    // Both texts are emptied first, so the early returns below leave nothing from an earlier call.
    code.clear();
    name.clear();
    if (key == 0)
        return;
    query.SetSql({QStringLiteral("SELECT"), QStringLiteral("  ID,RegNum,RegDate,Comm"), QStringLiteral("FROM ZpDocs"),
                  QStringLiteral("WHERE ID=") + SqlInt(key)});
    const auto close = qScopeGuard([&query] { query.Close(); });
    RunQuery(&query, true);
    if (query.IsEmpty())
        return;
    code = query.FieldValue(QStringLiteral("RegNum")).toString();
    QStringList parts;
    const QDate date = query.FieldByName(QStringLiteral("RegDate")).AsDateTime().ToQDate();
    // The zero date, 30.12.1899, falls under this limit and is left out like a missing one.
    if (date.isValid() && date.year() > 1900)
        parts << QStringLiteral("от ") + date.toString(QStringLiteral("dd.MM.yyyy"));
    const QString comment = query.FieldValue(QStringLiteral("Comm")).toString();
    if (!comment.isEmpty())
        parts << comment;
    name = parts.join(u' ');
}
