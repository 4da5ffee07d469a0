#pragma once

#include "payroll/calc/calcinputs.h"
#include "payroll/calc/calcmessages.h"
#include "payroll/calc/datefunctions.h"
#include "payroll/calc/resultsums.h"
#include "payroll/calc/zpsysparsedata.h"

#include <QString>

#include <exception>
#include <memory>
#include <vector>

class TZpCalculator;
class TZpRangeItem;
class TZpAllClndr;
class TLwVirtualDatabase;
class TLwQuery;
class TZpParser;

// Intermediate values the formulas leave for reports, by task; written with
// the employee's results.
class TTmpValues {
public:
    struct Value {
        int ZdCode = 0;
        int RowID = 0;
        int ColID = 0;
        int Fmt = 0;
        int IntVal = 0;
        double NumVal = 0;
        QString StrVal;
        TDateTime DateVal;
    };
    // The task's stored values are replaced when the employee is written.
    void MarkTask(int zdCode);
    void Add(const Value& value) { values_.push_back(value); }
    void Clear();
    bool IsEmpty() const { return marked_.empty() && values_.empty(); }
    // The DELETE of the marked tasks' values and one INSERT of the new ones.
    QString Sql() const;

private:
    std::vector<int> marked_;
    std::vector<Value> values_;
};

// Calculates a share of a run's employees on a connection of its own; the
// parse data of its own parser. Made and prepared on the thread that starts
// the run, then run on a thread of its own.
class TZpCalcWorker : public TZpSysParseData {
public:
    TZpCalcWorker(TZpCalculator& owner, int index);
    ~TZpCalcWorker() override;

    // Opens the connection, reads the global variables and the calendars.
    void Prepare(const THistoryReach* reach);
    // Calculates the keys (ascending); never throws: an error is kept.
    void Run(const std::vector<int>& keys);

    double CodeValue(int code) override;
    double CharacteristicValue(const TZpPrzItem& item, const double* dates, int count) override;

    // Calls a result sum on the employee being calculated.
    void CallResultSum(TResultSumHandler handler, const TZpCallArgs& args, double& result);
    void CallDateFunction(TDateFunctionHandler handler, const TZpCallArgs& args, double& result);

    // Adds a result of another code for the current task (built-in functions).
    void AddCodeResult(int code, double value, TDateTime repMY);

    TCalcMessageList Messages{TCalcMessageList::kDefaultCapacity};
    std::exception_ptr Error;
    bool Stopped = false; // interrupted or failed
    TTmpValues TmpValues;
    TEmpPeriodData Period;
    double ReadMs = 0, EvaluateMs = 0, WriteMs = 0;
    int Statements = 0;

private:
    void CalcOne();
    // False when the run was interrupted inside the employee.
    bool EvaluateOrder();
    void EvaluateTask(const TZpRangeItem& item, struct TZdnMemItem& task);
    void ReportMissingFormula(const struct TZdnMemItem& task);
    void Write();
    // Ends the open transaction of written employees.
    void CommitWritten();
    void AddResult(int code, const struct TZdnMemItem& task, double value, TDateTime repMY, bool calced);

    TZpCalculator& owner_;
    int index_;
    int employees_ = 0;
    QString dbName_;
    std::unique_ptr<TZpParser> parser_;
    std::unique_ptr<TLwVirtualDatabase> db_;
    std::unique_ptr<TLwQuery> query_;
    std::unique_ptr<TZpAllClndr> calendars_;
    TCalcInputReader reader_;
    std::unique_ptr<class TZdnTable> table_;
    TCalcMessageContext* context_ = nullptr;
    bool empError_ = false;
    // Employees are written in one transaction per group, each in a
    // savepoint of its own: a commit per employee would cost more than the
    // employee.
    bool txOpen_ = false;
    int inTx_ = 0;
    bool noVacationKind_ = false;
    bool allCards_ = false;
    double accrued_ = 0, deducted_ = 0;
    const TZdnMemItem* task_ = nullptr;
    const TZpRangeItem* item_ = nullptr;
};
