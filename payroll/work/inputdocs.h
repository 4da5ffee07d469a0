#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class TLwQuery;

// The documents by template and the task input documents: who an order
// touched, and the employees-by-columns table of a document by template,
// each non-empty cell a task of the document.

// "(tab) name, (tab) name": the employees whose tasks, transfers or
// characteristic values the document made (the first of these that has
// any); empty when none.
QString DocEmployeesText(TLwQuery& query, int docId);

// The task parameter a column fills (by the template line's index): 0 the
// first, 1 the second, 2 the third parameter, 7 the hand-given sum; other
// indexes fill nothing.
QString InpParamField(int parIndex);

// One column of a document by template: a parameter of a code for the
// report month shifted from the calculation month.
struct TInpColumn {
    int NuCode = 0;
    QString Field; // pPrc, pDays, pSum or cSum
    QString Title;
    int MDiff = 0;
};

// One employee's row: the values typed per column (a null value is an
// empty cell) and the task that holds each code's values (0 until saved).
struct TInpRow {
    int EmpCode = 0;
    QString Fio;
    // Non-zero when the employee's calculation is closed: the row is only
    // viewed.
    int VedCode = 0;
    QList<QVariant> Values;
    QMap<int, int> TaskKeys;
};

// What a document by template shows: its columns (the template's lines,
// then, for the document's tasks of codes the template no longer has, one
// column per parameter that is not 0, titled "<name>(<suffix>)"), its rows
// and its calculation (that of its tasks, else the template's default).
struct TInpDocument {
    int DocId = 0;
    int Place = 0;
    TDateTime CalcMY;
    int ClcID = 0;
    QList<TInpColumn> Columns;
    QList<TInpRow> Rows;
};

void LoadInpDocument(TLwQuery& query, int docId, int itemCode, TInpDocument& doc);

// An employee the rows may take: his name, group and subdivision and the
// attributes his tasks copy.
struct TInpEmployee {
    int KeyEmp = 0;
    QString Fio;
    QString Grp;
    QString SbdName;
    QString TabNum;
    // What the choice shows: the name with the personnel number, which
    // tells apart namesakes.
    QString Label() const { return Fio + QStringLiteral(" (") + TabNum + QStringLiteral(")"); }
};
// The employees of the place whose calculation of the month is not closed,
// within the host list's filter (a condition on "Emp", empty for none), in
// name order.
QList<TInpEmployee> LoadInpEmployees(TLwQuery& query, int place, TDateTime calcMY, int clcId, const QString& hostWhere);

// Writes the row's tasks in one transaction: a code with a task rewrites
// all four parameters of it (0 where the code has no column, the manual
// mark when its hand-given sum is filled); a code without one gets a new
// task when any of its cells is filled (an empty or 0 parameter stays
// empty, a filled hand-given sum is written with the manual mark). The new
// keys go into the row. Refused with the message (nothing written) when
// the row has no employee or his calculation was closed meanwhile. True
// when anything was written.
bool SaveInpRow(TLwQuery& query, const TInpDocument& doc, TInpRow& row, int userCode, QString& refusal);

// Deletes the row's tasks; refused (message, nothing deleted) when the
// employee's calculation is closed.
bool DeleteInpRow(TLwQuery& query, const TInpDocument& doc, const TInpRow& row, const QString& calcName,
                  QString& refusal);

// Deleting a document by template takes its tasks with it, except those of
// closed calculations.
void DeleteInputDocTasks(TLwQuery& query, int docId);
// Deleting a task input document takes its tasks of the place's current
// month with it.
void DeleteTaskDocTasks(TLwQuery& query, int docId, int place, TDateTime calcMY);
