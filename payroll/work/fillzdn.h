#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

// Filling chosen columns of many tasks at once: one UPDATE for the marked
// rows that have a task and one INSERT for each group-input row that has
// none.

// What a marked row tells of its task.
struct TFillRow {
    int KeyZdn = 0;
    int Emp = 0;
    int NuCode = 0;
    int NuType = 0;
    int VedCode = 0;
    int ParentCalc = 0;
    int ZdPrz = 0;
    int Reg = 0;
    int Podr = 0;
    int Kat = 0;
    int GrpCode = 0;
    int VidOpl = 0;
    int Bud = 0;
};

// The columns the dialog may set, in the order of the statements.
enum TFillColumn {
    FillPPrc,
    FillPDays,
    FillPSum,
    FillCalced,
    FillRepMY,
    FillBegDate,
    FillEndDate,
    FillPodr,
    FillKat,
    FillGrpCode,
    FillVidOpl,
    FillBud,
    FillPac,
    FillClcID,
    FillColumnCount
};

struct TFillValues {
    bool Ticked[FillColumnCount] = {};
    double PPrc = 0;
    double PDays = 0;
    double PSum = 0;
    bool Calced = false;
    double CSum = 0;
    TDateTime RepMY;
    TDateTime BegDate;
    TDateTime EndDate;
    int Podr = 0;
    int Kat = 0;
    int GrpCode = 0;
    int VidOpl = 0;
    int Bud = 0;
    int Pac = 0;
    int ClcID = 0;
    bool Any() const;
};

// What the calling list gives new tasks: place, month, user and, from group
// input, the code, calculation, order and reference month.
struct TFillCaller {
    int Place = 0;
    TDateTime CalcMY;
    int UsrCode = 0;
    int NuCode = 0;
    int ClcID = 0;
    int OrdCode = 0;
    TDateTime RepMY;
};

// Whether a marked row may be filled: its calculation is not closed, it is
// no virtual task of a child calculation, and its branch is the user's (or
// none).
bool FillRowQualifies(const TFillRow& row, int currentCou);

// The statements that fill the rows (already qualified) with the ticked
// values; closedEmps: employees whose calculation of the ticked "Расчет" is
// closed, whose rows are left out. A transfer keeps its third parameter in
// FixSum; updated tasks are stamped with the user and the time; a task whose
// calculation got closed meanwhile is not touched. filled gets the number
// of rows the statements cover.
QStringList FillTasksSql(const QList<TFillRow>& rows, const TFillValues& values, const TFillCaller& caller,
                         const QList<int>& closedEmps, int& filled);

// Runs the statements in one transaction; false (nothing written) when one
// fails, the error shown.
bool RunFillTasks(const QStringList& sql);
