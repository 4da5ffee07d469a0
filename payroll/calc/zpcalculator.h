#pragma once

#include "payroll/calc/calcmessages.h"
#include "payroll/calc/zpinisettings.h"
#include "payroll/calc/zprange.h"
#include "payroll/calc/zpsysparsedata.h"
#include "platform/datetime.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What a run shows while it goes. Every call comes on the thread that
// started the run; ProcessEvents is called often so that a window's cancel
// button and timer are served.
struct TCalcProgressSink {
    std::function<void(const QString& stage)> Stage;
    std::function<void(const QString& employee)> Employee;
    std::function<void(int position, int maximum)> Progress;
    std::function<void(int written)> Written;
    std::function<void()> ProcessEvents;
};

// A code's properties as the run needs them, copied once per run so that
// the workers read them without sharing a lookup cache.
struct TCalcCodeInfo {
    int NuType = 0; // 1 accrual, 2 deduction, 3 transfer ...
    int Prz = 0;
    int cRound = 2;
    int BrkOkr = 0;
    // The index of the order step computing the code; -1: none.
    int Step = -1;
    // The code is computed by a step or feeds one with its tasks.
    bool InOrder = false;
};

// Time spent in each phase of the last run (milliseconds, summed over
// workers), and its round trips.
struct TCalcRunStats {
    double DictionariesMs = 0;
    double PrepareMs = 0;
    double ReadMs = 0;
    double EvaluateMs = 0;
    double WriteMs = 0;
    int Statements = 0;

    void Add(const TCalcRunStats& o)
    {
        DictionariesMs += o.DictionariesMs;
        PrepareMs += o.PrepareMs;
        ReadMs += o.ReadMs;
        EvaluateMs += o.EvaluateMs;
        WriteMs += o.WriteMs;
        Statements += o.Statements;
    }
};

class TZpCalcWorker;
class TWorkerSession;
struct TCalcRunParams;

// The CPUs this process may run on (its affinity set), at least 1.
int UsableCpus();

// Calculates employees for the current calculation month of the current
// place and one calculation: for every employee every step of the
// calculation order with the best fitting formula of each task, its results
// written with the calculation mark in one transaction of the employee.
//
// Employees are calculated by workers on threads of their own, each with
// its own connection and its own parser over the run's shared, read-only
// order and formulas. The results do not depend on the number of workers:
// every employee is calculated alone, and the messages come out in the
// order of the employees.
class TZpCalculator : public TZpSysParseData {
public:
    TZpCalculator();
    ~TZpCalculator() override;

    // Binds the built-in functions it serves: a call goes to the worker
    // whose formula makes it, and gives 0 outside a run.
    void BindFunctions() override;

    // Calculates those of the keys that have tasks of the calculation in the
    // month of the place and are not closed. Answers the number of employees
    // started; 0 when none (or when the order or the formulas cannot be
    // read: then nothing is written). A database error while writing ends
    // the run and passes on; employees written before stay.
    //
    // The run reads the place's month from the database when it starts (a
    // zero month: that month is calculated) and holds it: each transaction
    // of written employees shares the lock of the place's row with the
    // month's move and return, and is refused when the place is no longer
    // in the month. A refused run writes nothing more and says "Расчетный
    // период уже изменен другим пользователем: <месяц>".
    int CalcEmployees(const std::vector<int>& keys, int clcID, int place, TDateTime month);
    // The same for the place and month set on the calculator.
    int CalcEmployees(const std::vector<int>& keys, int clcID) { return CalcEmployees(keys, clcID, Place, CalcMonth); }
    int CalcEmployee(int empKey, int clcID) { return CalcEmployees({empKey}, clcID); }

    // Asks a running calculation to stop: the employee being calculated is
    // not written, those finished stay.
    void Interrupt() { Interrupted = true; }
    std::atomic<bool> Interrupted{false};

    // The calculation messages: the listing of the runs since it was cleared.
    TCalcMessageList Messages;
    TCalcProgressSink Sink;
    // Workers of a run; 0: one for each kEmployeesPerWorker employees
    // calculated, at most the CPUs the process may use. Never more than the
    // organisation's limit of server sessions (SessionLimit).
    int Workers = 0;
    static constexpr int kEmployeesPerWorker = 250;
    // The limit of server sessions of the last run ("Настройка калькулятора")
    // and the workers it started.
    int SessionLimit() const { return sessionLimit_; }
    int WorkersStarted() const { return workersStarted_; }
    // "t": trace lines with the start and end of every code.
    bool Trace = false;
    // The month and place of a run started without them, and of a batch
    // evaluation (0: the current place's values).
    TDateTime CalcMonth;
    int Place = 0;
    // The refusal of the last run when the place left its month, else empty.
    const QString& MonthRefusal() const { return monthRefusal_; }

    int WrittenCount() const { return written_; }
    // "Расчитано: N" after a run.
    QString StatusText() const;
    const TCalcRunStats& Stats() const { return stats_; }
    // What the first worker of the last run read with its blocks (the code
    // types left out): a measurement sends the same texts.
    const TCalcRunParams& ReadParams() const;

    // The order and formulas of the last run.
    TZpRngFrms& RangeFormulas() { return rngFrms_; }

    // Evaluates the formula of type cType for the code nuCode of the
    // calculation clcID once per employee of keys, without writing anything:
    // values gets one value per key (0 where the employee has no fitting
    // formula or the run was interrupted first). False when a formula does
    // not read: the evaluation stops there and the messages tell why.
    bool BatchEvaluate(const std::vector<int>& keys, int cType, std::vector<double>& values, int clcID, int nuCode);

    // What the run is, for the built-in functions.
    TDateTime RunMonth() const { return calcMonth_; }
    int RunCalculation() const { return clcID_; }
    int ChildCalculation() const { return childClcID_; }
    int ParentCalculation() const { return parentClcID_; }
    // The main calculation of the calculator settings (0: none).
    int MainCalculation() const { return mainClcID_; }
    // Every calculation that is some calculation's child.
    const std::vector<int>& ChildCalculations() const { return childCalcs_; }
    int RunPlace() const { return place_; }
    int RunUser() const { return userCode_; }
    // The work calendar a sick-leave or vacation code counts on; 0: none.
    int CodeCalendarOf(int code) const;

    // The code's properties in the last run (an unknown code: all 0).
    const TCalcCodeInfo& CodeInfo(int code) const;
    // The names of a task's category, subdivision, group and payment system
    // (empty for a code not in its dictionary); hasVid when the payment
    // system is in its dictionary.
    void AttributeNames(const struct TZdnMemItem& task, QString& kat, QString& podr, QString& grp, QString& vid,
                        bool& hasVid);

private:
    friend class TZpCalcWorker;
    bool PrepareRun(int clcID);
    // Sets the month, place and user of a run and clears its counters.
    void StartRun(int clcID, int count, int place, TDateTime month);
    // Reads the place's month; false (with the refusal) when it is not the
    // run's month. A zero run month becomes the place's.
    bool CheckPlaceMonth(class PgConnection& connection, bool share);
    // Runs count workers over the keys; first is the first worker, whose
    // session was opened while the run was prepared. The first worker's
    // reading of the formulas fills reach before any worker reads a block.
    void RunWorkers(const std::vector<int>& keys, int count, class THistoryReach& reach, TWorkerSession& first);
    void FinishRun();
    // Adds the workers' once-a-run notes to the listing, each from the
    // first employee (in key order) that met it.
    void AddRunNotes(const std::vector<std::unique_ptr<TZpCalcWorker>>& workers);
    void ReportStep();
    void ShowEmployee(const QString& text);

    std::unique_ptr<class TZpParser> parser_;
    std::mutex namesLock_;
    // The employee a worker started last, for the employee label.
    std::mutex employeeLock_;
    QString employee_;
    TZpRngFrms rngFrms_;
    std::vector<TCalcCodeInfo> codeInfo_; // by code, 0..32767
    std::vector<int> childCalcs_;
    int clcID_ = 0;
    int childClcID_ = 0;
    int parentClcID_ = 0;
    int mainClcID_ = 0;
    std::vector<std::pair<int, int>> codeCalendars_; // (code, calendar), ascending
    QString unworkedCodes_;
    QString cancelCodes_;
    QString vacationCodes_;
    QString sickCodes_;
    std::vector<int> accumulatorCodes_;
    TDateTime calcMonth_;
    int place_ = 0;
    std::mutex refusalLock_;
    QString monthRefusal_;
    // An interruption left employees of the run uncalculated.
    bool leftOut_ = false;
    int userCode_ = 0;
    int sessionLimit_ = kDefaultCalcSessions;
    int workersStarted_ = 0;
    std::atomic<int> written_{0};
    std::atomic<int> processed_{0};
    int total_ = 0;
    TCalcRunStats stats_;
    std::unique_ptr<TCalcRunParams> readParams_;
};
