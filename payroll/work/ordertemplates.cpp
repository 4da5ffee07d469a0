/*
 * Finds the template that suits an order and gathers its tasks in a temporary table until the
 * order is written. FindOrderTemplate gives the template's key, FillTemplateTasks replaces the
 * table's rows with that template's tasks, CheckClosedTemplateTasks examines them, and
 * SessionTaskCopySql returns the statements that move them into ZpZdn. The temporary table is the
 * state they share, so these steps must run on one connection, and the table must exist before the
 * check or the copy runs.
 */
#include "payroll/work/ordertemplates.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/zdnrules.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QDate>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const QString kTmpTable = TempTableName(QStringLiteral("#TmpZdnTable"));

// "CASE column WHEN code THEN depth ... ELSE -1 END": the deeper in the
// tree the template's entry lies, the nearer it is to the employee's.
QString NearestFirst(const QString& column, const TZpRefTbl& tree, int code, QStringList& codes)
{
    std::vector<int> found;
    tree.AncestorsOf(code, found);
    // The code itself must take part even when the tree's answer does not include it.
    if (std::find(found.begin(), found.end(), code) == found.end())
        found.push_back(code);
    QString cases = QStringLiteral("CASE ") + column;
    for (int item : found) {
        // Code 0 needs no branch: it falls to ELSE -1, and the descending order puts it after the
        // ranked codes.
        if (item == 0)
            continue;
        // Depth is the number of backslashes in the path, so an entry with three comes before one
        // with one. A code the tree does not know gets 1000, which puts it ahead of entries of
        // ordinary depth.
        const TRefTblItem* entry = tree.FindItem(item);
        // The entry itself counts one level below its own path.
        const int depth = entry ? int(entry->Path.count(u'\\')) : 1000;
        cases += QStringLiteral(" WHEN ") + SqlInt(item) + QStringLiteral(" THEN ") + SqlInt(depth);
        codes << SqlInt(item);
    }
    return cases + QStringLiteral(" ELSE -1 END DESC");
}

int IntOfRec(const TTableRec& rec, const char* name)
{
    // A field the record does not have reads as 0, so records with fewer fields can be passed.
    const TFldRec* field = rec.FindField(QString::fromLatin1(name));
    return field ? field->GetAsInteger() : 0;
}

} // namespace

QList<int> TPrzRoles::Set() const
{
    QList<int> set;
    for (int code : {Rank, YMD, OKL, Razr})
        if (code != 0)
            set << code;
    return set;
}

TPrzRoles CurrentPrzRoles()
{
    TPrzRoles roles;
    try {
        TPrzSection* section = GetPrzSection();
        const auto role = [section](const char* name) {
            const TFldRec* field = section->FieldByName(QString::fromLatin1(name));
            return field ? field->GetAsInteger() : 0;
        };
        roles.Rank = role("Rank");
        roles.YMD = role("YMD");
        roles.OKL = role("OKL");
        roles.Razr = role("Razr");
    } catch (const Exception&) {
        // Without the workstation's section no characteristic plays a role.
    }
    return roles;
}

QString MadeTemplates(const QString& prefix)
{
    // A null name and an empty one count alike. The prefix "Hdr." gives COALESCE(Hdr.Name,'')<>''.
    return QStringLiteral("COALESCE(") + prefix + QStringLiteral("Name,'')<>''");
}

int FindOrderTemplate(TLwQuery& query, int kind, int podr, int kat, int vidOpl, int grpCode)
{
    TZpSysData& data = EnsureZpSysData();
    data.Refresh();
    // Both lists start with 0 so that templates for "any" pass the filter, and so that IN never
    // gets an empty list.
    QStringList podrs{QStringLiteral("0")};
    QStringList kats{QStringLiteral("0")};
    // Both orderings must be built before the SQL text, because these calls also fill podrs and
    // kats.
    const QString podrOrder =
        NearestFirst(QStringLiteral("COALESCE(Podr,0)"), data.EmpAttr().Subdivisions, podr, podrs);
    const QString katOrder = NearestFirst(QStringLiteral("COALESCE(Kat,0)"), data.EmpAttr().Categories, kat, kats);
    // For subdivision 12 lying under 5, templates with 0, 5 and 12 pass, and the one for 12 comes
    // first. Group and payment system can only be 0 or the employee's own here, so a descending
    // sort puts a positive own code before "any". The final ID makes the choice repeatable when
    // all else is equal.
    query.SetSql({QStringLiteral("SELECT ID"), QStringLiteral("FROM ZpDocsTemplateHdr"),
                  QStringLiteral("WHERE Kind=") + SqlInt(kind) + QStringLiteral(" AND ") + MadeTemplates(QString()),
                  QStringLiteral("AND COALESCE(Podr,0) IN (") + podrs.join(u',') + u')',
                  QStringLiteral("AND COALESCE(Kat,0) IN (") + kats.join(u',') + u')',
                  QStringLiteral("AND COALESCE(GrpCode,0) IN (0,") + SqlInt(grpCode) + u')',
                  QStringLiteral("AND COALESCE(VidOpl,0) IN (0,") + SqlInt(vidOpl) + u')',
                  QStringLiteral("ORDER BY ") + podrOrder + u',' + katOrder
                      + QStringLiteral(", COALESCE(GrpCode,0) DESC, COALESCE(VidOpl,0) DESC, ID"),
                  QStringLiteral("LIMIT 1")});
    const auto close = qScopeGuard([&query] { query.Close(); });
    RunQuery(&query, true);
    return query.IsEmpty() ? 0 : query.ValueAt(0).toInt();
}

// It can be called repeatedly: an existing table keeps its rows, and the numbering is added only
// where KeyZdn has none. LIKE with INCLUDING DEFAULTS does not copy an identity, so a table made
// here needs the second step as well.
void PrepareTmpZdnTable(TLwQuery& query)
{
    // The workstation makes the table without the task key's numbering:
    // the gathered tasks get keys of their own, which the copy into the
    // task table leaves behind.
    query.SetSql({QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + kTmpTable
                      + QStringLiteral(" (LIKE ZpZdn INCLUDING DEFAULTS);"),
                  QStringLiteral("DO $$ BEGIN"),
                  QStringLiteral("  IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid='pg_temp.")
                      + kTmpTable.toLower() + QStringLiteral("'::regclass"),
                  QStringLiteral("                 AND attname='keyzdn' AND attidentity<>'') THEN"),
                  QStringLiteral("    ALTER TABLE pg_temp.") + kTmpTable
                      + QStringLiteral(" ALTER COLUMN KeyZdn ADD GENERATED BY DEFAULT AS IDENTITY;"),
                  QStringLiteral("  END IF;"), QStringLiteral("END $$")});
    RunQuery(&query, false);
}

void ClearTmpZdnTable(TLwQuery& query)
{
    // The table has to exist first, or the DELETE would fail on a connection that has not used it
    // yet.
    PrepareTmpZdnTable(query);
    query.SetSql({QStringLiteral("DELETE FROM ") + kTmpTable});
    RunQuery(&query, false);
}

QList<TDateTime> TemplateTaskMonths(TDateTime orderBegin, TDateTime calcMonth)
{
    const TDateTime month = MonthOf(calcMonth);
    if (orderBegin.IsZero() || MonthOf(orderBegin) >= month)
        return {month};
    const QDate from = orderBegin.ToQDate();
    const QDate to = month.ToQDate();
    // Years are turned into months so that the difference holds across a new year. From 15.11.2023
    // to March 2024 it is 24291 - 24287 = 4, and the loop then gives five months, November to
    // March, oldest first.
    const int n = (to.year() * 12 + to.month()) - (from.year() * 12 + from.month());
    QList<TDateTime> months;
    for (int i = n; i >= 0; --i)
        months << IncMonthEx(-i, month);
    return months;
}

QStringList SessionTaskCopySql(const QString& databaseName, int empKey, int orderCode)
{
    TZpZdnRec tasks(databaseName);
    // The same list serves INSERT and SELECT, so the columns match by position. KeyZdn is left out
    // because its values are unique only within the temporary table.
    const QString columns = tasks.GetFieldListExcept(QStringLiteral("KeyZdn"), QString());
    const QString key = SqlInt(empKey);
    // The order of the three statements matters: the key is set before the rows are copied, and
    // they are deleted only after that. Rows of other employees stay untouched.
    return {QStringLiteral("UPDATE ") + kTmpTable + QStringLiteral(" SET OrdCode=") + SqlInt(orderCode)
                + QStringLiteral(" WHERE EmpCode=") + key + u';',
            QStringLiteral("INSERT INTO ZpZdn(") + columns + QStringLiteral(") SELECT ") + columns
                + QStringLiteral(" FROM ") + kTmpTable + QStringLiteral(" WHERE EmpCode=") + key + u';',
            QStringLiteral("DELETE FROM ") + kTmpTable + QStringLiteral(" WHERE EmpCode=") + key + u';'};
}

void FillTemplateTasks(TLwQuery& query, int templateId, const TTableRec& emp, bool withDate, const TTableRec& order,
                       TDateTime calcMonth, int place)
{
    // Template 0 returns before the DELETE below, so tasks gathered earlier stay in the table.
    if (templateId == 0)
        return;
    PrepareTmpZdnTable(query);
    const TDateTime month = MonthOf(calcMonth);
    // The order record must have a BegDate field; unlike the values read through IntOfRec, it has
    // no fallback.
    const TDateTime begin = order.FindField(QStringLiteral("BegDate"))->GetAsDateTime();
    // The DELETE has no employee condition and goes in one batch with the inserts, so after a
    // successful run the table holds this template's tasks alone.
    QStringList lines{QStringLiteral("DELETE FROM ") + kTmpTable + u';'};
    // Each month adds one INSERT with the same CalcMY and its own RepMY: three task lines over
    // five months make 15 rows. Kind=1 picks the task lines, since characteristics are stored in
    // the same table with Kind 0. An order with no begin date leaves the tasks' BegDate null even
    // when withDate is set.
    for (TDateTime repMonth : TemplateTaskMonths(begin, month)) {
        lines << QString()
              << QStringLiteral("INSERT INTO ") + kTmpTable + u'('
                     + QStringLiteral("CalcMY,RepMY,BegDate,NuCode,ClcID,EmpCode,PayRec,GrpZdn,"
                                      "Podr,Kat,GrpCode,VidOpl,OrdCode,Bud,"
                                      "Calced,pPrc,pDays,pSum,PrcPost,cSum,Place,Pac_ID,PacItem,UsrCode,ChgDate)")
              << QStringLiteral("SELECT ") + SqlDate(month) + u',' + SqlDate(repMonth) + u','
                     + (withDate && !begin.IsZero() ? SqlDate(begin) : QStringLiteral("NULL")) + u','
                     + QStringLiteral("Zdn.NuCode,COALESCE(Zdn.ClcID,0),") + SqlInt(IntOfRec(emp, "KeyEmp"))
                     + QStringLiteral(",0,0,") + SqlInt(IntOfRec(emp, "Podr")) + u',' + SqlInt(IntOfRec(emp, "Kat"))
                     + u',' + SqlInt(IntOfRec(emp, "GrpCode")) + u',' + SqlInt(IntOfRec(emp, "VidOpl")) + u','
                     + SqlInt(IntOfRec(order, "ID")) + u',' + SqlInt(IntOfRec(emp, "Bud"))
                     + QStringLiteral(",COALESCE(Zdn.Calced,0),Zdn.pPrc,Zdn.pDays,Zdn.pSum,0,Zdn.cSum,") + SqlInt(place)
                     + QStringLiteral(",0,0,") + SqlInt(IntOfRec(order, "UsrCode"))
                     + QStringLiteral(",LOCALTIMESTAMP(0)")
              << QStringLiteral("FROM ZpDocsTemplateLst Zdn")
              << QStringLiteral("WHERE Zdn.HdrCode=") + SqlInt(templateId) + QStringLiteral(" AND Zdn.Kind=1;");
    }
    query.SetSql(lines);
    RunQuery(&query, false);
}

bool CheckClosedTemplateTasks(TLwQuery& query, int empKey, TDateTime month)
{
    const QList<int> closed = ClosedCalcs(empKey, month);
    // Besides saving a query, this return keeps an empty list out of IN (), which PostgreSQL
    // rejects.
    if (closed.isEmpty())
        return true;
    QStringList list;
    for (int id : closed)
        list << SqlInt(id);
    query.SetSql({QStringLiteral("SELECT COUNT(*) FROM ") + kTmpTable + QStringLiteral(" WHERE ClcID IN (")
                  + list.join(u',') + u')'});
    // The inner block closes the query before the message is shown. The count covers the whole
    // temporary table, which after FillTemplateTasks holds one employee's tasks.
    int count = 0;
    {
        const auto close = qScopeGuard([&query] { query.Close(); });
        RunQuery(&query, true);
        count = query.ValueAt(0).toInt();
    }
    if (count == 0)
        return true;
    ShowMessage(QStringLiteral("Имеются задания по закрытым расчетам!"));
    return false;
}

bool TemplateSkipsRoles(int kind)
{
    // The test names the kinds that keep the role characteristics, so a kind added later leaves
    // them out unless it is listed here.
    return kind != kDocDismissal && kind != kDocTransfer && kind != kDocChangeChar;
}

void AddTemplateCharacteristics(TLwQuery& query, int templateId, int kind, const QList<int>& special)
{
    QString except;
    // An empty list adds no condition, because NOT IN () would not parse.
    if (TemplateSkipsRoles(kind) && !special.isEmpty()) {
        QStringList codes;
        for (int code : special)
            codes << SqlInt(code);
        except = QStringLiteral(" AND Def.ID NOT IN (") + codes.join(u',') + u')';
    }
    // The two inserts differ in the format they take and in the starting date, and both carry the
    // same exclusion. Nothing here looks for lines already present, so a second call for the same
    // template would add them again.
    const QString key = SqlInt(templateId);
    // Dates start empty; a length of service starts at the zero date.
    query.SetSql({QStringLiteral("INSERT INTO ZpDocsTemplateLst(HdrCode,Kind,PrzCode,IntVal,NumVal,StrVal,DateVal)"),
                  QStringLiteral("SELECT ") + key + QStringLiteral(",0,Def.ID,0,0,'',NULL"),
                  QStringLiteral("FROM ZpDefPrz Def"),
                  QStringLiteral("WHERE Def.Spr=3 AND Def.Fmt<>4 AND COALESCE(Def.Del,0)=0") + except + u';',
                  QStringLiteral("INSERT INTO ZpDocsTemplateLst(HdrCode,Kind,PrzCode,IntVal,NumVal,StrVal,DateVal)"),
                  QStringLiteral("SELECT ") + key + QStringLiteral(",0,Def.ID,0,0,'',DATE '1899-12-30'"),
                  QStringLiteral("FROM ZpDefPrz Def"),
                  QStringLiteral("WHERE Def.Spr=3 AND Def.Fmt=4 AND COALESCE(Def.Del,0)=0") + except});
    RunQuery(&query, false);
}
