#pragma once

#include "payroll/calc/calcinputs.h"
#include "payroll/calc/calcmessages.h"
#include "payroll/calc/datefunctions.h"
#include "payroll/calc/resultsums.h"
#include "payroll/calc/workerfunctions.h"
#include "payroll/calc/zpformulas.h"
#include "payroll/calc/zpsysparsedata.h"
#include "platform/pg/pgconnection.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <map>
#include <memory>
#include <vector>

class TGlbVariable;
class TZpCalculator;
class TZpRangeItem;
class TZpAllClndr;
class TZpClndr;
class TZdnMemTab;
struct TZdnMemItem;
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

    // Opens the worker's own session and reads what it alone reads there
    // (the calendars, the organisation's and subdivisions' values). Touches
    // nothing the run shares, so it may run on any thread while the run is
    // prepared; once done, later calls do nothing.
    void Connect();
    // Connects unless done, then reads the global variables and takes the
    // run's settings; on the thread that starts the run, after its order
    // and dictionaries are read.
    void Prepare(const THistoryReach* reach);
    // Connects unless done and reads every formula of the run with this
    // worker's own parser, as its employees will run them, adding what each
    // reads back to reach; before Prepare. The formulas are read once for
    // the run's reach and its first worker's evaluation alike.
    void LearnReach(THistoryReach& reach);
    // Takes the formulas the first worker read while it learnt the reach,
    // where they serve this worker's names too (else they are read again
    // as its employees need them); after Prepare, before Run.
    void AdoptFormulas(const TZpCalcWorker& first);
    // Calculates the keys (ascending); never throws: an error is kept.
    void Run(const std::vector<int>& keys);

    double CodeValue(int code) override;
    double CharacteristicValue(const TZpPrzItem& item, const double* dates, int count) override;

    // Calls a result sum on the employee being calculated.
    void CallResultSum(TResultSumHandler handler, const TZpCallArgs& args, double& result);
    void CallDateFunction(TDateFunctionHandler handler, const TZpCallArgs& args, double& result);
    void CallWorkerFunction(TWorkerFunction handler, const TZpCallArgs& args, double& result);

    // Adds a result of another code for the current task (built-in functions).
    void AddCodeResult(int code, double value, TDateTime repMY);
    // The same for the task given: its attributes, key and code go with the result.
    void AddCodeResult(int code, double value, TDateTime repMY, const TZdnMemItem& task);

    // What the built-in functions read and change ----------------------------

    // Codes evaluated by РасчКод and РасчСум may call others this deep; the
    // call one level deeper gives 0 with a message naming the codes.
    static constexpr int kMaxCodeNesting = 32;

    TZpCalculator& Owner() const { return owner_; }
    // What the worker reads with each block.
    const TCalcRunParams& ReadParams() const { return reader_.Params; }
    TZpParser& Parser() const { return *parser_; }
    TLwQuery& Query() const { return *query_; }
    // The employee being calculated.
    const TEmpInputs& Inputs() const { return *inputs_; }
    // The task being evaluated; null outside a task.
    TZdnMemItem* Task() const { return task_; }
    // The order step being evaluated; null outside one (batch evaluation).
    const TZpRangeItem* Step() const { return item_; }
    TZdnMemTab& Tasks() const;
    // The code evaluated counts the results of all the employee's cards.
    bool AllCards() const { return allCards_; }
    // Codes being evaluated by РасчКод and РасчСум now (0: the order's own).
    int CodeNesting() const { return int(codeChain_.size()); }
    // The employee's work calendar; throws when the employee has none.
    TZpClndr& Calendar() const;
    // The calendar of the current task's code (its sick-leave or vacation
    // setting), else the employee's.
    TZpClndr& CodeCalendar() const;
    TZpAllClndr& Calendars() const { return *calendars_; }
    // The reference month of the current task: the results store's month.
    TDateTime TaskMonth() const;
    // The earlier of the task's end date (when set) and the last day of the task month.
    TDateTime TaskPeriodEnd() const;
    // Evaluates the formula of the task's code for the task, rounded as the
    // code says; setCode gives the current task that code meanwhile.
    double EvaluateCode(const TZdnMemItem& task, bool setCode);
    // Makes a virtual task of the employee (stored with the employee).
    void CreateTask(const TZdnMemItem& task);
    // The values of the characteristic's owner kind: the employee's, the
    // organisation's, or the subdivisions' bound to the current task's
    // subdivision; null for another kind.
    const TValPrzList* ValuesOf(const TZpPrzItem& item);

    TCalcMessageList Messages{TCalcMessageList::kDefaultCapacity};
    // A listing line said once a run, from the first employee that met it.
    struct TRunNote {
        int EmpKey = 0;
        QString Text;
    };
    const std::map<QString, TRunNote>& RunNotes() const { return runNotes_; }
    std::exception_ptr Error;
    bool Stopped = false; // interrupted or failed
    // An interruption left an employee of the worker's share uncalculated.
    bool LeftOut = false;
    TTmpValues TmpValues;
    TEmpPeriodData Period;
    double ReadMs = 0, EvaluateMs = 0, WriteMs = 0;
    int Statements = 0;

    // Evaluates the formula for each key in turn (batch evaluation): values
    // gets РЕЗ per key; nothing is written. False at a formula that does not
    // read (the evaluation stops there).
    bool EvaluateBatch(const std::vector<int>& keys, const class TZpFrmsList& formulas, int nuCode,
                       std::vector<double>& values);

private:
    // Sets up the employee's period data and calendar; false (with the
    // message) when the employee's calendar does not exist.
    bool PrepareEmployee(const TEmpInputs& in);
    // Connects unless done and reads the run's global variables, once.
    void TakeRunData();
    void CalcOne();
    // False when the run was interrupted inside the employee.
    bool EvaluateOrder();
    // What the worker keeps of an order step for the rest of the run.
    struct TStepMemo {
        // The step's code as the messages name it, made once a run: the
        // messages' context names it at every task, most of which add no
        // message.
        QString CodeText;
        // The formula chosen for the last selectors asked: the tasks of a
        // step mostly ask with the same ones, employee after employee.
        bool FormulaKnown = false;
        TFormulaSelectors Selectors;
        QString Formula;
    };
    void EvaluateTask(const TZpRangeItem& item, struct TZdnMemItem& task, TStepMemo& step);
    TStepMemo& Step(int step);
    // The step's formula for the selectors (empty when none fits).
    const QString& StepFormula(const TZpRangeItem& item, TStepMemo& step, const TFormulaSelectors& selectors);
    void ReportMissingFormula(const struct TZdnMemItem& task);
    // Runs a formula on the parser: true with its value; false with its
    // error text and the value 0. A cancel passes on.
    bool RunFormula(const QString& formula, double& value, QString& error);
    // An employee calculated and not yet written.
    struct TPendingEmployee {
        int Key = 0;
        QString TabNum;
        qint64 Stamp = 0;  // its change stamp read before its inputs
        bool Mark = false; // its calculation mark is written
        std::vector<TZpResult> Results;
        QStringList Extra;     // the virtual tasks made and the intermediate values
        std::vector<int> Kept; // the keys of those virtual tasks
    };
    // Keeps the current employee's results for the block's write.
    void Write();
    // Writes the employees kept in one transaction: the old results
    // replaced, the new ones and the marks by COPY. Those whose card or
    // tasks changed since their block was read are left out and given in
    // changed. False, with nothing written, when the place is no longer in
    // the run's month.
    bool WriteEmployees(const std::vector<TPendingEmployee>& employees, std::vector<int>& changed);
    // Writes the employees kept so far.
    void CommitWritten();
    void AddResult(int code, const struct TZdnMemItem& task, double value, TDateTime repMY, bool calced);
    // Notes once (per worker; the run keeps the first) under key.
    void NoteOnce(const QString& key, const QString& text);
    // The order step of the code being evaluated; -1 outside the order's
    // own steps (a batch evaluation, a code called by РасчКод or РасчСум).
    int OwnStep() const;
    // Names, once a run, a code of a later step read by the current step.
    void NoteLaterRead(int code);
    void NoteLaterReads(const TNuList& list);
    // Notes the employee's tasks whose codes are not in the order.
    void NoteTasksOutsideOrder();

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
    bool runDataTaken_ = false;
    // The results go through the session's tables (row-level security).
    bool stagedWrites_ = false;
    // The employees of the block calculated so far: a block is written in
    // one transaction, a commit per employee would cost more than the
    // employee.
    std::vector<TPendingEmployee> pending_;
    // The copy texts of the block being written, kept from block to block
    // so that only the first block's touches new memory.
    PgCopyRows copyResults_, copyMarks_;
    bool noVacationKind_ = false;
    bool allCards_ = false;
    double accrued_ = 0, deducted_ = 0;
    TZdnMemItem* task_ = nullptr;
    const TZpRangeItem* item_ = nullptr;
    const TEmpInputs* inputs_ = nullptr;
    TZpClndr* calendar_ = nullptr;
    // ТекКат and ТекГрп among the parser's globals, found once for each
    // generation of the list: a result sum reads both at every call.
    const TGlbVariable* katVariable_ = nullptr;
    const TGlbVariable* grpVariable_ = nullptr;
    int filterVariablesGeneration_ = -1;
    // The codes РасчКод and РасчСум are evaluating, outermost first.
    std::vector<int> codeChain_;
    // The nesting limit was reached: every code call gives 0 until the
    // outermost returns.
    bool codeOverflow_ = false;
    // The nesting limit was reached inside the current task's formula: the
    // task's code gets no result.
    bool nestingFailed_ = false;
    std::map<QString, TRunNote> runNotes_;
    std::vector<TStepMemo> steps_; // by order step
    std::unique_ptr<class TClndrDays> days_;
    // The values of the organisation and of the subdivisions, read once a run.
    TValPrzList orgValues_{1};
    TValPrzList podrValues_{2};
};
