/*
 * Reads, changes and deletes payroll tasks for the lists and cards, and looks up the codes,
 * employees and calculations a task refers to. A list loads its rows with the shared SELECT and
 * turns a row into a rule state, from which the rules decide whether a delete or a date change
 * goes ahead. Edited cells come back as name and value pairs, together with the row version read
 * by that SELECT. The one thing this code itself remembers between calls is the last employee and
 * code chosen.
 */
#include "payroll/work/zdnstore.h"

#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/refs/zptablerecs.h"
#include "platform/dialogs.h"

namespace {

// Finds the reason for a row CanEditRow has just refused. The row's own state is looked at before
// the period, so a closed task of a past month is reported as closed. The last text covers what
// remains, a row of another place or a branch without rights; for an editable row it would be
// wrong, so call this only after a refusal.
QString MessageOfRefusal(const TZdnRowState& row, const TZdnEditContext& context)
{
    if (row.VedCode != 0)
        return QStringLiteral("Расчет работника закрыт ведомостью. Задание изменить нельзя");
    if (IsChildVirtual(row))
        return QStringLiteral("Виртуальное задание дочернего расчета изменить нельзя");
    if (!context.CurrentPeriod)
        return QStringLiteral("Задания можно изменять только в текущем месяце расчета");
    return QStringLiteral("Нет прав на изменение заданий этого места расчета");
}

// Keeps the rows whose calculation was closed after the list read them.
QString NotClosedCondition()
{
    // The condition names ZpZdn itself, so it fits only a statement that uses the table without an
    // alias. A NULL VedCode counts as open, like 0.
    return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=ZpZdn.EmpCode"
                          " AND c.CalcMY=ZpZdn.CalcMY AND c.ClcID=ZpZdn.ClcID AND COALESCE(c.VedCode,0)<>0)");
}

} // namespace

QList<QPair<QString, QVariant>> TaskRowValues(const TLwDataSet& rows, int row, const QStringList& fields)
{
    QList<QPair<QString, QVariant>> values;
    for (const QString& name : fields)
        values.append({name, rows.RowValue(row, rows.FieldIndex(name))});
    return values;
}

TRowWriteResult UpdateTaskFields(TTableRec& task, QString& rowVersion, const QList<QPair<QString, QVariant>>& values,
                                 bool transfer)
{
    QStringList names;
    for (const auto& [name, value] : values) {
        // ZdnRowsSql shows a transfer's FixSum under the name pSum, so an edited pSum has to go
        // back to FixSum. Left in pSum, the new amount would not appear at the next read.
        const QString column = transfer && name.compare(QStringLiteral("pSum"), Qt::CaseInsensitive) == 0
                                   ? QStringLiteral("FixSum")
                                   : name;
        task.FieldByName(column)->SetAsVariant(value);
        names << column;
    }
    // Stamping exists only on records derived from TLogRecCustom; another kind of record is
    // written without it.
    if (auto* stamped = dynamic_cast<TLogRecCustom*>(&task))
        stamped->Stamping = true;
    return UpdateRowIfUnchanged(task, names, rowVersion);
}

void SetDateOrNull(TFldRec& field, TDateTime date)
{
    if (date.IsZero())
        field.SetNull();
    else
        field.SetAsDateTime(date);
}

QStringList ZdnRowsSql(const QString& where, const QString& orderBy, const QString& table)
{
    // The outer joins keep a task whose code, calculation, employee or place has no row. COALESCE
    // turns a missing VedCode, Reg or parent into 0, which the rules read as open or none. MIN
    // picks one link when a calculation has several: parents 4 and 7 give ParentCalc 4, and the
    // task still appears once.
    QStringList lines{
        QStringLiteral("SELECT Zdn.KeyZdn, Zdn.EmpCode, Zdn.NuCode, Zdn.CalcMY, Zdn.RepMY, Zdn.ClcID,"),
        QStringLiteral(" Zdn.BegDate, Zdn.EndDate, Zdn.pPrc, Zdn.pDays,"),
        QStringLiteral(" CASE NU.NuType WHEN 3 THEN Zdn.FixSum ELSE Zdn.pSum END pSum,"),
        QStringLiteral(" Zdn.FixSum, Zdn.Calced, Zdn.cSum, Zdn.PayRec, Zdn.PrcPost, COALESCE(Zdn.ZdPrz,0) ZdPrz,"),
        QStringLiteral(" Zdn.Podr, Zdn.Kat, Zdn.GrpCode, Zdn.VidOpl, Zdn.Bud, Zdn.Place, Zdn.OrdCode,"),
        QStringLiteral(" Zdn.UsrCode, Zdn.ChgDate, ")
            + RowVersionSql(QStringLiteral("Zdn"), QString::fromLatin1(kTaskRowVersion)) + u',',
        QStringLiteral(" COALESCE(ClcEmp.VedCode,0) VedCode, Emp.KeyEmp, Emp.TabNum, Emp.Fio,"),
        QStringLiteral(" NU.NuType, NU.ZdFmt, NU.Prz, NU.Name ZdName, Clc.Name CalcName,"),
        QStringLiteral(" CASE WHEN Zdn.Calced=1 THEN '*' ELSE ' ' END ClcName,"),
        QStringLiteral(" Plc.Name PlcName, COALESCE(Plc.Reg,0) Reg,"),
        QStringLiteral(
            " COALESCE((SELECT MIN(t.SrcId) FROM TblToTbl t WHERE t.SrcTbl='ZpCalcs' AND t.DstTbl='ZpCalcs'"),
        QStringLiteral("   AND t.DstId=Zdn.ClcID),0) ParentCalc,"),
        QStringLiteral(
            " COALESCE((SELECT MIN(t.DstId) FROM TblToTbl t WHERE t.SrcTbl='ZpCalcs' AND t.DstTbl='ZpCalcs'"),
        QStringLiteral("   AND t.SrcId=Zdn.ClcID),0) ChildClc"),
        QStringLiteral("FROM ") + table + QStringLiteral(" Zdn"),
        QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code=Zdn.NuCode"),
        QStringLiteral("LEFT OUTER JOIN ZpCalcs Clc ON Clc.ID=Zdn.ClcID"),
        QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Zdn.EmpCode"),
        QStringLiteral("LEFT OUTER JOIN ZpClcEmp ClcEmp ON ClcEmp.EmpCode=Zdn.EmpCode AND ClcEmp.CalcMY=Zdn.CalcMY"
                       " AND ClcEmp.ClcID=Zdn.ClcID"),
        QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Zdn.Place"),
    };
    if (!where.isEmpty())
        lines.append(QStringLiteral("WHERE ") + where);
    if (!orderBy.isEmpty())
        lines.append(QStringLiteral("ORDER BY ") + orderBy);
    return lines;
}

// The query must carry the columns of ZdnRowsSql: VedCode, ParentCalc and Reg are worked out there
// and are not ZpZdn columns.
TZdnRowState ZdnRowStateOf(const TLwQuery& rows)
{
    TZdnRowState row;
    row.KeyZdn = rows.FieldByName(QStringLiteral("KeyZdn")).AsInteger();
    row.VedCode = rows.FieldByName(QStringLiteral("VedCode")).AsInteger();
    row.ParentCalc = rows.FieldByName(QStringLiteral("ParentCalc")).AsInteger();
    row.ZdPrz = rows.FieldByName(QStringLiteral("ZdPrz")).AsInteger();
    row.Place = rows.FieldByName(QStringLiteral("Place")).AsInteger();
    row.Reg = rows.FieldByName(QStringLiteral("Reg")).AsInteger();
    return row;
}

bool DeleteMarkedTasks(TLwQuery* query, const QList<TZdnRowState>& marked, const TZdnRowState& current,
                       const TZdnEditContext& context)
{
    // The question counts these rows before the rules are applied: with 5 marked and 2 of them
    // closed it says 5, while at most 3 can be deleted.
    const QList<TZdnRowState> rows = marked.isEmpty() ? QList<TZdnRowState>{current} : marked;
    const QString question =
        QStringLiteral("Отмечено записей: %1.").arg(rows.size()) + u'\n' + QStringLiteral("Удалить их?");
    if (Dialogs().MessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Удаление отмеченных"))
        != mrYes)
        return false;
    QStringList keys;
    // A state left at its defaults has KeyZdn 0, so the current row of an empty list never gets
    // into the statement.
    for (const TZdnRowState& row : rows)
        if (row.KeyZdn > 0 && CanEditRow(row, context))
            keys.append(QString::number(row.KeyZdn));
    if (keys.isEmpty()) {
        Dialogs().MessageDlg(QStringLiteral("Нет заданий доступных для удаления"), TMsgDlgType::Information, mbOK);
        return false;
    }
    const QString where = keys.size() == 1 ? QStringLiteral("KeyZdn = ") + keys.first()
                                           : QStringLiteral("KeyZdn IN (") + keys.join(u',') + u')';
    // CanEditRow judged the rows as the list read them. The added condition asks ZpClcEmp again
    // during the delete, so a calculation closed in between keeps its tasks. That is why the final
    // message takes its number from RowsAffected and not from the keys.
    query->SetSql({QStringLiteral("DELETE FROM ZpZdn"), QStringLiteral("WHERE ") + where + NotClosedCondition()});
    if (!TryRunQuery(query, false))
        return false;
    Dialogs().MessageDlg(QStringLiteral("Удалено заданий: %1").arg(query->RowsAffected()), TMsgDlgType::Information,
                         mbOK);
    // The result tells that the statement ran, not that rows went: it is true even when the count
    // shown is 0.
    return true;
}

bool ChangeTaskDates(const QString& databaseName, int keyZdn, TDateTime begin, TDateTime end,
                     const TZdnEditContext& context)
{
    // With either date missing there is no order to check, and equal dates pass as a one-day task.
    if (!begin.IsZero() && !end.IsZero() && end < begin) {
        Dialogs().MessageDlg(QStringLiteral("Дата окончания раньше даты начала"), TMsgDlgType::Warning, mbOK);
        return false;
    }
    // The row is read afresh, so the check sees a payment sheet or a new place entered since the
    // caller's list was loaded.
    TLwQuery query(databaseName);
    query.SetSql(ZdnRowsSql(QStringLiteral("Zdn.KeyZdn=") + SqlInt(keyZdn), QString()));
    if (!TryRunQuery(&query, true))
        return false;
    if (query.IsEmpty()) {
        Dialogs().MessageDlg(QStringLiteral("Задание не найдено: возможно, его удалил другой пользователь"),
                             TMsgDlgType::Warning, mbOK);
        return false;
    }
    const TZdnRowState row = ZdnRowStateOf(query);
    if (!CanEditRow(row, context)) {
        Dialogs().MessageDlg(MessageOfRefusal(row, context), TMsgDlgType::Warning, mbOK);
        return false;
    }
    // The query row carries the joined columns the check needs, while this record is what Update
    // writes. If the read fails, the method ends without a message of its own.
    TZpZdnRec task(databaseName);
    if (!task.ReadByKey(keyZdn))
        return false;
    SetDateOrNull(*task.FieldByName(QStringLiteral("BegDate")), begin);
    SetDateOrNull(*task.FieldByName(QStringLiteral("EndDate")), end);
    task.Stamping = true;
    return task.Update();
}

QString TaskCodeCondition()
{
    // A NULL Prz makes the bit test unknown in SQL, so such a code is left out, whereas a NULL Del
    // counts as not deleted.
    return QStringLiteral("NU.NuType") + MakeNuTypeCond(NonSystemNuTypes)
           + QStringLiteral(" AND (NU.Prz & %1)=0 AND COALESCE(NU.Del,0)=0").arg(NuFlag::NoTaskInput);
}

bool FindTaskCode(int code, int& nuType, QString& name)
{
    TLwQuery query(GetCurDatabaseName());
    // The code and the condition are tested together, so an unknown code and one closed to task
    // input both give false. nuType and name then keep the caller's values.
    query.SetSql({QStringLiteral("SELECT NU.NuType, NU.Name FROM ZpNu NU"),
                  QStringLiteral("WHERE NU.Code=") + SqlInt(code) + QStringLiteral(" AND ") + TaskCodeCondition()});
    RunQuery(&query, true);
    if (query.IsEmpty())
        return false;
    nuType = query.FieldByName(QStringLiteral("NuType")).AsInteger();
    name = query.FieldByName(QStringLiteral("Name")).AsString();
    return true;
}

int FindEmpByTabNum(const QString& tabNum, int place)
{
    TLwQuery query(GetCurDatabaseName());
    // Both sides are trimmed, so padding in the stored number or in the typed one does not prevent
    // a match.
    QString where = QStringLiteral("WHERE TRIM(TabNum)=") + SqlStr(tabNum.trimmed());
    if (place != 0)
        where += QStringLiteral(" AND Place=") + SqlInt(place);
    query.SetSql({QStringLiteral("SELECT KeyEmp FROM ZpEmp"), where});
    RunQuery(&query, true);
    // Two matches give 0 just as none does, so the caller never gets an arbitrary card; passing a
    // place narrows the search.
    return query.RecordCount() == 1 ? query.FieldByName(QStringLiteral("KeyEmp")).AsInteger() : 0;
}

bool FindEmp(int keyEmp, QString& tabNum, QString& fio)
{
    TLwQuery query(GetCurDatabaseName());
    query.SetSql({QStringLiteral("SELECT TabNum, Fio FROM ZpEmp WHERE KeyEmp=") + SqlInt(keyEmp)});
    RunQuery(&query, true);
    if (query.IsEmpty())
        return false;
    tabNum = query.FieldByName(QStringLiteral("TabNum")).AsString().trimmed();
    fio = query.FieldByName(QStringLiteral("Fio")).AsString();
    return true;
}

bool TakeEmpAttributes(TTableRec& task, int keyEmp)
{
    TLwQuery query(task.DatabaseName());
    // Reads through the task's own database, unlike the lookups above, which use the current one.
    // The names here and in the load below must stay alike. The calendar column Clndr is taken
    // too, and nothing here saves the task.
    query.SetSql(
        {QStringLiteral("SELECT Podr, Kat, GrpCode, VidOpl, Bud, Clndr FROM ZpEmp WHERE KeyEmp=") + SqlInt(keyEmp)});
    RunQuery(&query, true);
    if (query.IsEmpty())
        return false;
    task.LoadFieldsFrom(query, QStringLiteral("Podr,Kat,GrpCode,VidOpl,Bud,Clndr"), QString(), QString());
    return true;
}

QList<int> ClosedCalcs(int keyEmp, TDateTime month)
{
    TLwQuery query(GetCurDatabaseName());
    // CalcMY is compared as a whole date, so month must be the very day stored there; another day
    // of the same month does not match.
    query.SetSql({QStringLiteral("SELECT ClcID FROM ZpClcEmp WHERE EmpCode=") + SqlInt(keyEmp)
                  + QStringLiteral(" AND CalcMY=") + SqlDate(month)
                  + QStringLiteral(" AND COALESCE(VedCode,0)<>0 ORDER BY ClcID")});
    RunQuery(&query, true);
    QList<int> calcs;
    for (query.First(); !query.Eof(); query.Next())
        calcs.append(query.FieldByName(QStringLiteral("ClcID")).AsInteger());
    return calcs;
}

TLastTaskChoice& LastTaskChoice()
{
    // Created at the first call with both codes 0. Callers read and change this one object through
    // the reference.
    static TLastTaskChoice choice;
    return choice;
}

void TaskParamTitles(int nuType, int zdFmt, bool full, QString titles[3])
{
    // Set beforehand, so a title the catalogue leaves alone stays "-".
    titles[0] = titles[1] = titles[2] = QStringLiteral("-");
    TNuParamList& catalogue = NuParamList();
    catalogue.Refresh();
    // The transfer argument is true only for short titles; with full set, nuType has no effect.
    catalogue.GetNuParamTitles(zdFmt, !full && nuType == NuType::Transfer, full, titles[0], titles[1], titles[2]);
}

QString TaskChangeText(int usrCode, TDateTime chgDate)
{
    QString text;
    if (!chgDate.IsZero())
        text = chgDate.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
    TLwQuery query(GetCurDatabaseName());
    // The outer join keeps a user who is bound to no employee card; Fio is then empty and the
    // parentheses are left out.
    query.SetSql(
        {QStringLiteral("SELECT u.UsrName, e.Fio FROM UsrList u LEFT OUTER JOIN ZpEmp e ON e.KeyEmp=u.EmpCode"),
         QStringLiteral("WHERE u.UsrCode=") + SqlInt(usrCode)});
    // The name is an extra: a failed query or an unknown user still gives the date, without the ";
    // ".
    if (!TryRunQuery(&query, true) || query.IsEmpty())
        return text;
    QString user = query.FieldByName(QStringLiteral("UsrName")).AsString().trimmed();
    const QString fio = query.FieldByName(QStringLiteral("Fio")).AsString().trimmed();
    if (!fio.isEmpty())
        user += QStringLiteral(" (") + fio + u')';
    // Without a date the text starts with "; ", since the separator is added whenever the user is
    // found.
    return text + QStringLiteral("; ") + user;
}
