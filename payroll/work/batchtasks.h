#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

class PgConnection;

// The values a task takes: the three parameters and the hand-given sum
// (Calced = 1 when Manual).
struct TBatchTaskValues {
    bool Manual = false;
    double cSum = 0;
    double pPrc = 0;
    double pDays = 0;
    double pSum = 0;
    bool operator==(const TBatchTaskValues&) const = default;
};

// Which task value a batch formula fills.
enum class TBatchFill { None = -1, Param1 = 0, Param2 = 1, Param3 = 2, ManualSum = 3 };

// One code's task for many employees at once, as a batch of the
// calculation month.
struct TBatchTaskEntry {
    int NuCode = 0;
    int PacCode = 0;
    int ClcID = 0;
    TDateTime CalcMY; // the month the tasks are entered in
    TDateTime RepMY;  // the month the amounts are for
    // Without a formula every employee gets these values.
    TBatchTaskValues Typed;
    // With a formula: the value it fills, whether a zero still adds a task,
    // and the code's rounding (digits; truncated when BrkOkr).
    TBatchFill Fill = TBatchFill::None;
    bool AddZero = false;
    int cRound = 2;
    bool BrkOkr = false;
    int UserCode = 0;
    QString UserName;
};

// The task values of one employee from the batch formula's value, rounded
// by the code; nothing when the rounded value is 0 and zeros are not added.
std::optional<TBatchTaskValues> FormulaTaskValues(double value, const TBatchTaskEntry& entry);

// What a batch entry did.
struct TBatchTaskResult {
    int Added = 0;
    QList<int> Closed; // employees skipped: their calculation is closed
};

// Adds the batch's task to every employee of keys, in one transaction: the
// employees' open calculation marks of the calculation and month go (they
// must be calculated again), an employee whose calculation is closed by a
// payment sheet gets no task. Each task takes the place and accounting
// attributes of its employee's card as they are at the moment of writing.
// values (when given) holds the formula value of each key, in key order;
// else the typed values apply. Throws on a server error: then nothing is
// written and no mark is lost.
TBatchTaskResult AddBatchTasks(PgConnection& connection, const TBatchTaskEntry& entry, const std::vector<int>& keys,
                               const std::vector<double>* values = nullptr);
