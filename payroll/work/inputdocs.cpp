/*
 * Reads, saves and deletes the tasks behind an input document, and lists the employees an order
 * touched. Loading turns template lines into columns and stored tasks into rows, one per employee,
 * with cells matched to columns by position. Saving goes the other way: it collects a row's cells
 * by code and updates or inserts one task per code, guided by the task keys the row carries.
 * Deleting a row uses the same keys, while the two deletions for a whole document go by SQL
 * conditions alone. Loading does not set the document's place and month, so the caller must do so
 * before a row is saved.
 */
#include "payroll/work/inputdocs.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/zdnrules.h"
#include "platform/pg/pgconnection.h"

#include <QSet>
#include <QStringList>

#include <cmath>

namespace {

// The order matters. SaveInpRow treats the first three as plain parameters and index 3 as the
// hand-given sum, and the title suffixes in LoadInpDocument match this list index by index.
const QStringList kTaskParams{QStringLiteral("pPrc"), QStringLiteral("pDays"), QStringLiteral("pSum"),
                              QStringLiteral("cSum")};

bool IsZero(double x)
{
    return std::fabs(x) < 1e-10;
}

// Code and parameter together identify a column; the case of the parameter's name is ignored.
// LoadInpDocument relies on the -1 for "not found" to keep a second column of the same pair out.
int ColumnOf(const TInpDocument& doc, int code, const QString& field)
{
    for (int i = 0; i < doc.Columns.size(); ++i)
        if (doc.Columns.at(i).NuCode == code && doc.Columns.at(i).Field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Each code appears once, in the order of its first column. A code with columns for pPrc and pSum
// thus gets one pass in SaveInpRow, and one task holds both values.
QList<int> Codes(const TInpDocument& doc)
{
    QList<int> codes;
    for (const TInpColumn& column : doc.Columns)
        if (!codes.contains(column.NuCode))
            codes << column.NuCode;
    return codes;
}

// The value of the code's parameter in the row; null for an empty cell or
// a parameter without a column.
QVariant CellOf(const TInpDocument& doc, const TInpRow& row, int code, const QString& field)
{
    // A row with fewer values than there are columns reads as empty in the missing cells.
    const int column = ColumnOf(doc, code, field);
    return column < 0 || column >= row.Values.size() ? QVariant() : row.Values.at(column);
}

// The row's employee has a closed calculation of the document's month. In
// a transaction the state rows stay locked until it ends, so that a payment
// sheet closing the calculation meanwhile waits or is seen.
bool CalcClosed(TLwQuery& query, const TInpDocument& doc, int employee)
{
    // The query has to return plain rows: PostgreSQL does not accept FOR SHARE together with an
    // aggregate such as COUNT.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COALESCE(VedCode,0) FROM ZpClcEmp"),
                   QStringLiteral("WHERE EmpCode=") + SqlInt(employee) + QStringLiteral(" AND CalcMY=")
                       + SqlDate(MonthOf(doc.CalcMY)) + QStringLiteral(" AND ClcID=") + SqlInt(doc.ClcID),
                   QStringLiteral("FOR SHARE")});
    TQueryCloser closer(query);
    for (query.First(); !query.Eof(); query.Next())
        if (query.Field(0).AsInteger() != 0)
            return true;
    // No state row at all counts as open, just like rows whose VedCode is null or 0.
    return false;
}

QString ClosedMessage(const QString& calcName)
{
    return QStringLiteral("У данного работника расчет \"") + calcName
           + QStringLiteral("\" закрыт. Удаление невозможно.");
}

} // namespace

// The sources are tried in turn: tasks, then moves, then characteristic values. The first one with
// rows ends the search, so an order with both tasks and moves lists only the employees of its
// tasks.
QString DocEmployeesText(TLwQuery& query, int docId)
{
    const QString id = SqlInt(docId);
    const QList<QStringList> sources{
        {QStringLiteral("SELECT DISTINCT Emp.TabNum,Emp.Fio FROM ZpZdn Lst"),
         QStringLiteral("JOIN ZpEmp Emp ON Emp.KeyEmp=Lst.EmpCode"), QStringLiteral("WHERE Lst.OrdCode=") + id,
         QStringLiteral("ORDER BY Emp.TabNum,Emp.Fio")},
        {QStringLiteral("SELECT DISTINCT Lst.TabNum,Lst.Fio FROM ZpEmpMove Lst"),
         QStringLiteral("WHERE Lst.OrdCode=") + id, QStringLiteral("ORDER BY Lst.TabNum,Lst.Fio")},
        {QStringLiteral("SELECT DISTINCT Emp.TabNum,Emp.Fio FROM ZpValPrz Lst"),
         QStringLiteral("JOIN ZpEmp Emp ON Emp.KeyEmp=Lst.RecCode"),
         QStringLiteral("JOIN ZpDefPrz Def ON Def.Id=Lst.DefCode"),
         QStringLiteral("WHERE Lst.OrdCode=") + id + QStringLiteral(" AND Def.Spr=3"),
         QStringLiteral("ORDER BY Emp.TabNum,Emp.Fio")}};
    for (const QStringList& sql : sources) {
        RunQueryLines(&query, true, sql);
        // Lives for one pass of the loop, so the query is released before the next source reuses
        // it.
        TQueryCloser closer(query);
        QStringList names;
        for (query.First(); !query.Eof(); query.Next())
            names << QStringLiteral("(") + query.Field(0).AsString().trimmed() + QStringLiteral(") ")
                         + query.Field(1).AsString().trimmed();
        if (!names.isEmpty())
            return names.join(QStringLiteral(", "));
    }
    return {};
}

// An empty result makes LoadInpDocument leave the template line out. The numbers must stay the
// same as those CodeParamChoices offers when a line is edited.
QString InpParamField(int parIndex)
{
    switch (parIndex) {
    case 0:
        return QStringLiteral("pPrc");
    case 1:
        return QStringLiteral("pDays");
    case 2:
        return QStringLiteral("pSum");
    case 7:
        return QStringLiteral("cSum");
    default:
        return {};
    }
}

// Works in three passes: columns from the template, further columns from tasks whose code is not
// in it, then the rows. The task query is walked twice because all columns must be known before a
// value can be put at its position.
void LoadInpDocument(TLwQuery& query, int docId, int itemCode, TInpDocument& doc)
{
    doc.DocId = docId;
    doc.Columns.clear();
    doc.Rows.clear();
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT NuCode,ParIndex,Title,MDiff FROM ZpITLst"),
                   QStringLiteral("WHERE HdrCode=") + SqlInt(itemCode),
                   QStringLiteral("ORDER BY Num,NuCode,ParIndex")});
    {
        // The block ends the use of the query before the next statement is run on it.
        TQueryCloser closer(query);
        for (query.First(); !query.Eof(); query.Next()) {
            TInpColumn column;
            column.NuCode = query.FieldByName(QStringLiteral("NuCode")).AsInteger();
            column.Field = InpParamField(query.FieldByName(QStringLiteral("ParIndex")).AsInteger());
            column.Title = query.FieldByName(QStringLiteral("Title")).AsString().trimmed();
            column.MDiff = query.FieldByName(QStringLiteral("MDiff")).AsInteger();
            // A line of a parameter tasks do not take, or a second line of
            // one parameter, makes no column.
            if (!column.Field.isEmpty() && ColumnOf(doc, column.NuCode, column.Field) < 0)
                doc.Columns << column;
        }
    }
    // The outer joins keep a task in the result even when its code, employee or calculation state
    // has no matching row. Ordering by KeyZdn places the rows by each employee's lowest task key.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Emp.FIO,Zdn.pPrc,Zdn.pDays,Zdn.pSum,Zdn.cSum,Zdn.Calced,Zdn.EmpCode,"),
                   QStringLiteral("  Zdn.KeyZdn,Zdn.NuCode,Zdn.ClcID,ClcEmp.VedCode,NU.Name Title"),
                   QStringLiteral("FROM ZpZdn Zdn"), QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code = Zdn.NUCode"),
                   QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp = Zdn.EmpCode"),
                   MakeClcEmpJoinByAlias(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("Zdn"),
                                         QStringLiteral("ClcEmp"), QString()),
                   QStringLiteral("WHERE Zdn.OrdCode=") + SqlInt(docId), QStringLiteral("ORDER BY Zdn.KeyZdn")});
    TQueryCloser closer(query);
    static const QStringList suffixes{QStringLiteral("%"), QStringLiteral("Дни"), QStringLiteral("Сумма"),
                                      QStringLiteral("Вручную")};
    // Codes the template no longer has show the parameters their tasks use.
    QSet<int> templateCodes;
    // Collected before the loop and not extended in it, so that a later task of the same code can
    // still add a parameter the earlier ones left at 0.
    for (const TInpColumn& column : doc.Columns)
        templateCodes.insert(column.NuCode);
    for (query.First(); !query.Eof(); query.Next()) {
        const int code = query.FieldByName(QStringLiteral("NuCode")).AsInteger();
        if (templateCodes.contains(code))
            continue;
        // A task with 5 in pDays and 0 elsewhere adds one column, titled with the code's name and
        // "(Дни)". Another task of that code with pDays filled adds nothing, as the column is
        // already there.
        for (int i = 0; i < kTaskParams.size(); ++i)
            if (!IsZero(query.FieldByName(kTaskParams.at(i)).AsFloat()) && ColumnOf(doc, code, kTaskParams.at(i)) < 0)
                doc.Columns << TInpColumn{code, kTaskParams.at(i),
                                          query.FieldByName(QStringLiteral("Title")).AsString().trimmed()
                                              + QStringLiteral("(") + suffixes.at(i) + QStringLiteral(")"),
                                          0};
    }
    for (query.First(); !query.Eof(); query.Next()) {
        const int employee = query.FieldByName(QStringLiteral("EmpCode")).AsInteger();
        const int code = query.FieldByName(QStringLiteral("NuCode")).AsInteger();
        // A calculation set by the caller stays; otherwise the first task with a non-zero one
        // decides.
        if (doc.ClcID == 0)
            doc.ClcID = query.FieldByName(QStringLiteral("ClcID")).AsInteger();
        int index = -1;
        // Several tasks of one employee share a row, so an existing row is searched for before a
        // new one is made.
        for (int i = 0; i < doc.Rows.size() && index < 0; ++i)
            if (doc.Rows.at(i).EmpCode == employee)
                index = i;
        if (index < 0) {
            TInpRow row;
            row.EmpCode = employee;
            row.Fio = query.FieldByName(QStringLiteral("FIO")).AsString().trimmed();
            row.VedCode = query.FieldByName(QStringLiteral("VedCode")).AsInteger();
            doc.Rows << row;
            index = int(doc.Rows.size()) - 1;
        }
        // The reference is taken only after the possible append, which may move the rows in
        // memory.
        TInpRow& row = doc.Rows[index];
        // Cells are assigned by column index below, so the list must have its full length first.
        while (row.Values.size() < doc.Columns.size())
            row.Values << QVariant();
        row.TaskKeys[code] = query.FieldByName(QStringLiteral("KeyZdn")).AsInteger();
        for (const QString& field : kTaskParams) {
            const int column = ColumnOf(doc, code, field);
            if (column < 0)
                continue;
            const TLwField& value = query.FieldByName(field);
            // A hand-given sum shows only with its mark; an empty or 0
            // parameter shows as an empty cell.
            const bool manual = field == QStringLiteral("cSum");
            // A cSum of 0 with Calced set shows as 0, and without Calced the cell stays empty. A
            // pDays of 0 leaves its cell empty either way.
            if (manual ? query.FieldByName(QStringLiteral("Calced")).AsInteger() != 0 && !value.IsNull()
                       : !value.IsNull() && !IsZero(value.AsFloat()))
                row.Values[column] = value.AsFloat();
        }
    }
    for (TInpRow& row : doc.Rows)
        while (row.Values.size() < doc.Columns.size())
            row.Values << QVariant();
}

QList<TInpEmployee> LoadInpEmployees(TLwQuery& query, int place, TDateTime calcMY, int clcId, const QString& hostWhere)
{
    // The outer join with COALESCE also keeps employees who have no calculation row for the month;
    // an inner join would drop them.
    QStringList sql{QStringLiteral("SELECT Emp.KeyEmp, Emp.Fio, Sbd.Name SbdName, g.Shifr Grp, Emp.TabNum"),
                    QStringLiteral("FROM ZpEmp Emp"),
                    MakeClcEmpJoin(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("ce"),
                                   QStringLiteral("Emp.KeyEmp"), SqlDate(calcMY), SqlInt(clcId), QString()),
                    QStringLiteral("LEFT OUTER JOIN RefWithC g ON g.Code=Emp.GrpCode"),
                    QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.keysbd=Emp.Podr"),
                    QStringLiteral("WHERE Emp.Place=") + SqlInt(place)
                        + QStringLiteral(" AND COALESCE(ce.VedCode,0)=0")};
    // The parentheses hold the host's condition together: without them an OR inside it would let
    // in employees of other places or with closed calculations.
    if (!hostWhere.trimmed().isEmpty())
        sql << QStringLiteral(" AND (") + hostWhere + QStringLiteral(")");
    sql << QStringLiteral("ORDER BY Emp.Fio, SbdName, Emp.TabNum");
    RunQueryLines(&query, true, sql);
    TQueryCloser closer(query);
    QList<TInpEmployee> employees;
    // Fields are taken by position. The group, field 3, comes before the subdivision, field 2,
    // because TInpEmployee declares them in that order.
    for (query.First(); !query.Eof(); query.Next())
        employees << TInpEmployee{query.Field(0).AsInteger(), query.Field(1).AsString().trimmed(),
                                  query.Field(3).AsString().trimmed(), query.Field(2).AsString().trimmed(),
                                  query.Field(4).AsString().trimmed()};
    return employees;
}

// False with a refusal text means the row was turned down. False with an empty text means that no
// cell called for a write or that an insert failed. The row's task keys change only after the
// commit.
bool SaveInpRow(TLwQuery& query, const TInpDocument& doc, TInpRow& row, int userCode, QString& refusal)
{
    refusal.clear();
    if (row.EmpCode == 0) {
        refusal = QStringLiteral("Задайте работника");
        return false;
    }
    // Opened before the check below, so that the locks taken there last until the tasks are
    // written.
    PgTransaction transaction(query.Database()->Connection());
    if (CalcClosed(query, doc, row.EmpCode)) {
        refusal = QStringLiteral("У данного работника расчет закрыт. Изменение невозможно.");
        return false;
    }
    bool written = false;
    // New keys wait here until the commit. If the insert for a later code fails, the row still has
    // no key for the earlier ones, and the next save inserts them again instead of updating tasks
    // that were not kept.
    QMap<int, int> newKeys;
    for (const int code : Codes(doc)) {
        // A code without a task yields 0, the default QMap gives for a missing key.
        const int key = row.TaskKeys.value(code);
        QVariant values[4];
        bool filled = false;
        for (int i = 0; i < 4; ++i) {
            values[i] = CellOf(doc, row, code, kTaskParams.at(i));
            // A typed 0 is not null and so counts as filled: the code gets a task even though a 0
            // in the first three parameters is then stored as null.
            filled = filled || !values[i].isNull();
        }
        // An existing task is updated even when all its cells were cleared; it then stays with
        // zeros and is not deleted. With only 5 in pDays, the statement sets pDays to 5, the other
        // three values to 0 and Calced to 0.
        if (key != 0) {
            QStringList sets;
            for (int i = 0; i < 4; ++i)
                sets << kTaskParams.at(i) + u'=' + SqlFloat(values[i].isNull() ? 0.0 : values[i].toDouble());
            sets << QStringLiteral("Calced=") + SqlInt(values[3].isNull() ? 0 : 1)
                 << QStringLiteral("UsrCode=") + SqlInt(userCode) << QStringLiteral("UserID=") + SqlInt(userCode)
                 << QStringLiteral("ChgDate=now()");
            RunQueryLines(
                &query, false,
                {QStringLiteral("UPDATE ZpZdn SET ") + sets.join(u','), QStringLiteral("WHERE KeyZdn=") + SqlInt(key)});
            written = true;
            continue;
        }
        if (!filled)
            continue;
        TZpZdnRec task(query.DatabaseName());
        task.Clear();
        // Stops before index 3, because the hand-given sum follows a different rule for 0.
        for (int i = 0; i < 3; ++i) {
            TFldRec* field = task.FieldByName(kTaskParams.at(i));
            if (!values[i].isNull() && !IsZero(values[i].toDouble()))
                field->SetAsFloat(values[i].toDouble());
            else
                field->SetNull();
        }
        // A hand-given sum is written whenever it was typed, 0 as well.
        TFldRec* manual = task.FieldByName(QStringLiteral("cSum"));
        if (!values[3].isNull())
            manual->SetAsFloat(values[3].toDouble());
        else
            manual->SetNull();
        task.FieldByName(QStringLiteral("Calced"))->SetAsInteger(values[3].isNull() ? 0 : 1);
        // A new task copies these attributes from the employee as they are now. The update branch
        // above leaves the copies in existing tasks as they were.
        RunQueryLines(
            &query, true,
            {QStringLiteral("SELECT Podr,Kat,Bud,VidOpl,GrpCode FROM ZpEmp WHERE KeyEmp=") + SqlInt(row.EmpCode)});
        {
            TQueryCloser closer(query);
            for (const char* field : {"Podr", "Kat", "Bud", "VidOpl", "GrpCode"})
                task.FieldByName(QLatin1String(field))
                    ->SetAsInteger(query.FieldByName(QLatin1String(field)).AsInteger());
        }
        // A task has a single report month, so the first column of the code gives the shift for
        // all its parameters.
        int shift = 0;
        for (const TInpColumn& column : doc.Columns)
            if (column.NuCode == code) {
                shift = column.MDiff;
                break;
            }
        task.FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(row.EmpCode);
        task.FieldByName(QStringLiteral("NuCode"))->SetAsInteger(code);
        task.FieldByName(QStringLiteral("Place"))->SetAsInteger(doc.Place);
        task.FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(MonthOf(doc.CalcMY));
        // The report month is counted from the calculation month: with March and a shift of -1 it
        // is February.
        task.FieldByName(QStringLiteral("RepMY"))->SetAsDateTime(IncMonthEx(shift, MonthOf(doc.CalcMY)));
        task.FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(userCode);
        task.FieldByName(QStringLiteral("ClcID"))->SetAsInteger(doc.ClcID);
        task.FieldByName(QStringLiteral("OrdCode"))->SetAsInteger(doc.DocId);
        task.FieldByName(QStringLiteral("ZdPrz"))->SetAsInteger(0);
        task.Stamping = true;
        // Leaves before the commit, so the tasks already written for earlier codes are not
        // committed either.
        if (!task.Insert())
            return false;
        newKeys[code] = task.FieldByName(QStringLiteral("KeyZdn"))->GetAsInteger();
        written = true;
    }
    transaction.Commit();
    for (auto it = newKeys.cbegin(); it != newKeys.cend(); ++it)
        row.TaskKeys[it.key()] = it.value();
    return written;
}

// The VedCode from loading is tested first, then the present state in the database, which catches
// a calculation closed since. A row without an employee needs no lookup, and one without saved
// tasks succeeds with nothing to delete.
bool DeleteInpRow(TLwQuery& query, const TInpDocument& doc, const TInpRow& row, const QString& calcName,
                  QString& refusal)
{
    refusal.clear();
    if (row.VedCode != 0 || (row.EmpCode != 0 && CalcClosed(query, doc, row.EmpCode))) {
        refusal = ClosedMessage(calcName);
        return false;
    }
    QStringList keys;
    for (const int key : row.TaskKeys)
        if (key != 0 && !keys.contains(QString::number(key)))
            keys << QString::number(key);
    // An empty list would give "IN ()", which PostgreSQL rejects as a syntax error.
    if (!keys.isEmpty())
        RunQueryLines(&query, false,
                      {QStringLiteral("DELETE FROM ZpZdn WHERE KeyZdn IN (") + keys.join(u',') + QStringLiteral(")")});
    return true;
}

// The state is matched for each task by employee, month and calculation, so one call can delete
// some of the document's tasks and keep others. A null VedCode does not count as closed, since
// null<>0 is not true in SQL. The tasks that are kept still carry the document's id in OrdCode.
void DeleteInputDocTasks(TLwQuery& query, int docId)
{
    RunQueryLines(&query, false,
                  {QStringLiteral("DELETE FROM ZpZdn"), QStringLiteral("WHERE OrdCode=") + SqlInt(docId),
                   QStringLiteral("AND NOT EXISTS (SELECT * FROM ZpClcEmp ce"),
                   QStringLiteral("  WHERE ce.EmpCode=ZpZdn.EmpCode AND ce.CalcMY=ZpZdn.CalcMY"),
                   QStringLiteral("  AND ce.ClcID=ZpZdn.ClcID AND ce.VedCode<>0)")});
}

// The month is compared as MonthOf gives it, the same form SaveInpRow stores. Tasks of the
// document in other months or places stay.
void DeleteTaskDocTasks(TLwQuery& query, int docId, int place, TDateTime calcMY)
{
    RunQueryLines(&query, false,
                  {QStringLiteral("DELETE FROM ZpZdn WHERE OrdCode=") + SqlInt(docId) + QStringLiteral(" AND Place=")
                   + SqlInt(place) + QStringLiteral(" AND CalcMY=") + SqlDate(MonthOf(calcMY))});
}
