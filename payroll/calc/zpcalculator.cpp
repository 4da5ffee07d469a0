/*
 * Runs a payroll calculation: it checks the month of the calculation place, loads the order of
 * calculation and the code tables, chooses the employees and shares them out among worker threads,
 * each with a server session of its own. CalcEmployees goes through StartRun, CheckPlaceMonth,
 * PrepareRun and RunWorkers, and ends in FinishRun; BatchEvaluate evaluates formulas for a list of
 * employees with one worker on the calling thread. The order matters, because StartRun resets what
 * the later steps fill and PrepareRun builds the tables from the month already settled. While the
 * workers run, the starting thread reports progress from shared counters and from a text kept
 * under a lock. Messages, timings and the first error are gathered after the threads are joined.
 */
#include "payroll/calc/zpcalculator.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/calcinputs.h"
#include "payroll/calc/codesets.h"
#include "payroll/calc/datefunctions.h"
#include "payroll/calc/historyreach.h"
#include "payroll/calc/periodsums.h"
#include "payroll/calc/zdntable.h"
#include "payroll/calc/zpcalcworker.h"
#include "payroll/calc/zpformulas.h"
#include "payroll/calc/zpinisettings.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpnutypes.h"

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <future>
#include <map>
#include <thread>

#include <sched.h>

namespace {

// The highest code that gets a slot in codeInfo_. PrepareRun passes over codes above it, so that
// one stray large number cannot blow up the table; CodeInfo answers them with kUnknownCode.
constexpr int kMaxCode = 32767;

const TCalcCodeInfo kUnknownCode{};

} // namespace

// A worker whose session opens on a thread of its own: a new session and
// its first statements are mostly waiting for the server, which the thread
// that starts the run spends reading the order and choosing the employees.
class TWorkerSession {
public:
    // The thread gets the plain pointer out of worker_, so worker_ must be initialised before
    // opened_, which the order of the members ensures. The worker itself stays in place on the
    // heap when the session object is moved, so the pointer remains good.
    explicit TWorkerSession(std::unique_ptr<TZpCalcWorker> worker)
        : worker_(std::move(worker)), opened_(std::async(std::launch::async, [w = worker_.get()] { w->Connect(); }))
    {}
    // Lets sessions live in a growing vector. Moving leaves the source with an invalid future,
    // which is why the destructor asks valid() before it waits.
    TWorkerSession(TWorkerSession&&) = default;
    // A run may end before Take, for example when no employee is chosen. The worker must not be
    // destroyed while the thread is still connecting it, hence the wait; a failure to connect is
    // then dropped silently, as wait() does not rethrow.
    ~TWorkerSession()
    {
        if (opened_.valid())
            opened_.wait();
    }
    // The worker once its session is open; its failure to open passes on.
    std::unique_ptr<TZpCalcWorker> Take()
    {
        // Waits for the thread and rethrows what Connect threw. The future is invalid afterwards,
        // so Take can be called once only.
        opened_.get();
        return std::move(worker_);
    }

private:
    std::unique_ptr<TZpCalcWorker> worker_;
    std::future<void> opened_;
};

TZpCalculator::TZpCalculator() : parser_(std::make_unique<TZpParser>())
{
    parser_->SetParseData(this);
    BindFunctions();
}

namespace {

// Passes a call to the worker whose formula makes it; outside a run there
// is none and the call gives 0.
template <typename Handler, void (TZpCalcWorker::*Call)(Handler, const TZpCallArgs&, double&)>
TZpFunctionHandler OnWorker(Handler handler)
{
    // The handler is fixed when the name is bound, but the worker is looked up at each call. One
    // binding therefore serves all the workers, each call reaching the one that is evaluating the
    // formula.
    return [handler](const TZpCallArgs& args, double& result) {
        auto* worker = dynamic_cast<TZpCalcWorker*>(CallingParseData());
        if (!worker)
            return false;
        (worker->*Call)(handler, args, result);
        return true;
    };
}

} // namespace

// The answer is at least 1, so it can be used as a bound on the number of workers without a
// further check.
int UsableCpus()
{
    // The CPUs of the process's affinity set (taskset, a container's CPU
    // set), not those of the machine.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // hardware_concurrency() may answer 0 when the number is not known, hence the floor of 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Installs the lookup from a function's name to its handler. The three tables are tried in turn
// and the first that knows the name wins, so a name in two of them is taken as a result sum before
// a date function, and as either before a worker function. An unknown name gives nullptr.
void TZpCalculator::BindFunctions()
{
    DefFunctions().Bind([](const QString& name) -> TZpFunctionHandler {
        if (TResultSumHandler sum = FindResultSum(name))
            return OnWorker<TResultSumHandler, &TZpCalcWorker::CallResultSum>(sum);
        if (TDateFunctionHandler date = FindDateFunction(name))
            return OnWorker<TDateFunctionHandler, &TZpCalcWorker::CallDateFunction>(date);
        if (TWorkerFunction f = FindWorkerFunction(name))
            return OnWorker<TWorkerFunction, &TZpCalcWorker::CallWorkerFunction>(f);
        return nullptr;
    });
}

TZpCalculator::~TZpCalculator()
{
    // The parser was given a pointer to this object in the constructor; it is taken back before
    // the members it leads to are destroyed.
    parser_->SetParseData(nullptr);
}

QString TZpCalculator::StatusText() const
{
    return QStringLiteral("Расчитано: %1").arg(written_.load());
}

// Before the first run has got as far as keeping its parameters, the answer is a default set. The
// reference holds until the next run replaces them, so it should not be kept across runs.
const TCalcRunParams& TZpCalculator::ReadParams() const
{
    static const TCalcRunParams none;
    return readParams_ ? *readParams_ : none;
}

// Takes any int: a code that is negative or beyond the table gets the default entry. PrepareRun
// rebuilds the table, so a reference from here must not be held over it.
const TCalcCodeInfo& TZpCalculator::CodeInfo(int code) const
{
    if (code < 0 || code >= int(codeInfo_.size()))
        return kUnknownCode;
    return codeInfo_[size_t(code)];
}

// The reference tables are shared, so the lookups go one thread at a time. A code not found leaves
// an empty name; hasVid tells a payment system that is missing from one whose name is empty.
void TZpCalculator::AttributeNames(const TZdnMemItem& task, QString& kat, QString& podr, QString& grp, QString& vid,
                                   bool& hasVid)
{
    std::lock_guard<std::mutex> lock(namesLock_);
    TZpEmpAttr& attr = SysData().EmpAttr();
    auto name = [](const TZpRefTbl& table, int code) {
        const TRefTblItem* item = table.FindItem(code);
        return item ? item->Name : QString();
    };
    kat = name(attr.Categories, task.Kat);
    podr = name(attr.Subdivisions, task.Podr);
    grp = name(attr.Groups, task.GrpCode);
    const TRefTblItem* v = attr.PaymentSystems.FindItem(task.VidOpl);
    hasVid = v != nullptr;
    vid = v ? v->Name : QString();
}

// Loads what the workers share, before any of them is prepared. False means that the order or the
// formulas could not be read, and the caller must not go on. calcMonth_ has to be settled by then,
// as ListDate is taken from it.
bool TZpCalculator::PrepareRun(int clcID)
{
    QElapsedTimer t;
    t.start();
    ListDate = calcMonth_;
    Refresh();
    if (!rngFrms_.Refresh()) {
        // A run over a half-read order would write every employee with
        // wrong or missing results: nothing is calculated.
        parser_->AddMessage(QStringLiteral("Порядок расчетов или формулы не прочитаны. Расчет не выполнен."));
        return false;
    }
    stats_.DictionariesMs += double(t.nsecsElapsed()) / 1e6;
    t.restart();

    // As long as the highest code of the run needs, not the highest any
    // code may have: a table of every possible code is some 800 KB that a
    // run touches for the first time, a cost of every run of a few
    // employees.
    accumulatorCodes_.clear();
    TZpNuList& codes = SysData().Codes();
    const TZpRange& range = rngFrms_.Range;
    int highest = 0;
    // Raises the length the table needs. Codes 15, 1200 and 40000 give 1200, since 40000 is above
    // kMaxCode; negative codes change nothing, as highest starts at 0.
    const auto reach = [&highest](int code) {
        if (code <= kMaxCode)
            highest = std::max(highest, code);
    };
    for (int i = 0; i < codes.Count(); ++i)
        reach(codes.Items(i)->Code);
    for (int i = 0; i < range.Count(); ++i) {
        reach(range.Items(i)->RzCode);
        for (int code : range.Items(i)->ZdCodes)
            reach(code);
    }
    // One slot more than the highest code, because codes are used as indexes: a highest code of
    // 1200 needs 1201 slots. Even without a single code there is slot 0.
    codeInfo_.assign(size_t(highest) + 1, TCalcCodeInfo{});
    for (int i = 0; i < codes.Count(); ++i) {
        const TZpNuItem* c = codes.Items(i);
        if (c->Code < 0 || c->Code > kMaxCode)
            continue;
        // Replaces the whole entry, so this loop must come before the one over the order; the
        // other way round it would wipe Step and InOrder.
        codeInfo_[size_t(c->Code)] = TCalcCodeInfo{c->NuType, c->Prz, c->cRound, c->BrkOkr};
        if (c->Prz & NuFlag::Accumulator)
            accumulatorCodes_.push_back(c->Code);
    }
    for (int i = 0; i < range.Count(); ++i) {
        const TZpRangeItem& step = *range.Items(i);
        if (step.RzCode >= 0 && step.RzCode <= kMaxCode) {
            TCalcCodeInfo& info = codeInfo_[size_t(step.RzCode)];
            // A negative Step means that none is set yet. A code produced at steps 3 and 7 keeps
            // 3, its first step.
            if (info.Step < 0)
                info.Step = i;
            info.InOrder = true;
        }
        // The codes of the step's tasks are marked as taking part in the order too, but get no
        // Step from it: that belongs to RzCode.
        for (int code : step.ZdCodes)
            if (code >= 0 && code <= kMaxCode)
                codeInfo_[size_t(code)].InOrder = true;
    }

    TLwQuery query;
    childClcID_ = parentClcID_ = 0;
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT SrcID, DstID FROM TblToTbl"),
         QStringLiteral("WHERE SrcTbl='ZpCalcs' AND DstTbl='ZpCalcs' AND (SrcID=%1 OR DstID=%1)").arg(clcID)});
    // The place of clcID in the link tells the direction. For calculation 7 the row (7, 9) makes 9
    // the child, and the row (4, 7) makes 4 the parent. With no row of a kind its field stays 0;
    // with several the last one read counts.
    for (query.First(); !query.Eof(); query.Next()) {
        if (query.Field(0).AsInteger() == clcID)
            childClcID_ = query.Field(1).AsInteger();
        else
            parentClcID_ = query.Field(0).AsInteger();
    }
    query.Close();
    mainClcID_ = ReadMainCalculation(query);
    sessionLimit_ = ReadCalcSessionLimit(query);
    codeCalendars_.clear();
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT NuCode, COALESCE(Clnd,0) FROM ZpBolSet"), QStringLiteral("UNION"),
                   QStringLiteral("SELECT NuCode, COALESCE(Clnd,0) FROM ZpOtpSet"), QStringLiteral("ORDER BY 1")});
    // The rows come sorted by code, so comparing with the last entry is enough to keep one
    // calendar per code, the first read. The same order is what the binary search in
    // CodeCalendarOf relies on.
    for (query.First(); !query.Eof(); query.Next())
        if (codeCalendars_.empty() || codeCalendars_.back().first != query.Field(0).AsInteger())
            codeCalendars_.emplace_back(query.Field(0).AsInteger(), query.Field(1).AsInteger());
    query.Close();
    TChildCalcData children;
    children.Load(query);
    childCalcs_ = children.Ids();

    vacationCodes_ = GetOtpCodes(&query);
    sickCodes_ = GetBolCodes(&query);
    QStringList unworked;
    // Empty lists are left out so that the joined text has no stray comma: "12,14" and an empty
    // list give "12,14", not "12,14,".
    for (const QString& list : {vacationCodes_, sickCodes_})
        if (!list.isEmpty())
            unworked << list;
    unworkedCodes_ = unworked.join(u',');
    cancelCodes_.clear();
    stats_.PrepareMs += double(t.nsecsElapsed()) / 1e6;
    return true;
}

int TZpCalculator::CodeCalendarOf(int code) const
{
    // Pairs compare by code first and calendar second, so INT_MIN as the calendar lands on the
    // entry of the code whatever its calendar. If the code is absent the search stops at the next
    // higher one, or at the end, and the answer is 0.
    const auto it = std::lower_bound(codeCalendars_.begin(), codeCalendars_.end(), std::make_pair(code, INT_MIN));
    return it != codeCalendars_.end() && it->first == code ? it->second : 0;
}

// Puts back to the start everything a run counts or reports. It must come before CheckPlaceMonth,
// which reads place_ and calcMonth_, and before PrepareRun, which adds to stats_. A zero month is
// allowed here and is settled by CheckPlaceMonth.
void TZpCalculator::StartRun(int clcID, int count, int place, TDateTime month)
{
    Interrupted = false;
    leftOut_ = false;
    written_ = 0;
    processed_ = 0;
    workersStarted_ = 0;
    total_ = count;
    stats_ = TCalcRunStats{};
    clcID_ = clcID;
    calcMonth_ = month;
    place_ = place;
    monthRefusal_.clear();
    TLwDatabase* db = CurDatabase();
    userCode_ = db ? db->UserCode() : 0;
}

// Tells whether the place is still in the month being calculated. With share the row is locked FOR
// SHARE, so nobody can change the place's month until the transaction on this connection ends. On
// a refusal the reason is left in monthRefusal_ for the run to report.
bool TZpCalculator::CheckPlaceMonth(PgConnection& connection, bool share)
{
    const PgResult r = connection.Exec(QStringLiteral("SELECT to_char(CalcMY, 'YYYY-MM-DD') FROM ZpPlace WHERE KeyPlc=")
                                       + SqlInt(place_) + (share ? QStringLiteral(" FOR SHARE") : QString()));
    const QDate date = r.RowCount() && !r.IsNullAt(0, 0) ? QDate::fromString(r.TextAt(0, 0), Qt::ISODate) : QDate();
    if (!date.isValid()) {
        std::lock_guard<std::mutex> g(refusalLock_);
        // The first reason stays; later refusals in the same run do not overwrite it.
        if (monthRefusal_.isEmpty())
            monthRefusal_ = QStringLiteral("Место расчета %1 не найдено или не имеет расчетного периода").arg(place_);
        return false;
    }
    // The place's date is brought to the first of its month and then compared by exact value, so a
    // month passed in by a caller must be a first of the month as well.
    const TDateTime placeMonth = TDateTime::FromDate(date.year(), date.month(), 1);
    // A run started without a month takes the place's own, and later checks in the run compare
    // with that.
    if (calcMonth_.IsZero())
        calcMonth_ = placeMonth;
    if (placeMonth.Value() == calcMonth_.Value())
        return true;
    std::lock_guard<std::mutex> g(refusalLock_);
    if (monthRefusal_.isEmpty())
        monthRefusal_ = QStringLiteral("Расчетный период уже изменен другим пользователем: ") + MonthName(date.month())
                        + u' ' + QString::number(date.year());
    return false;
}

// Calculates the employees and answers how many were processed, 0 when the run was refused or
// nobody was left to calculate. An exception from the workers is passed on only after the messages
// are added and the run is reported as finished.
int TZpCalculator::CalcEmployees(const std::vector<int>& keys, int clcID, int place, TDateTime month)
{
    StartRun(clcID, int(keys.size()), place, month);

    TCalcMessageScope messages(&Messages, Trace);
    {
        TLwDatabase* db = CurDatabase();
        if (!db || !CheckPlaceMonth(db->Connection(), false)) {
            // An empty refusal means that the check was not made at all, because there was no
            // database.
            parser_->AddMessage(monthRefusal_.isEmpty() ? QStringLiteral("Нет соединения с базой данных")
                                                        : monthRefusal_);
            FinishRun();
            return 0;
        }
    }

    // Every run that calculates anyone has a first worker.
    TWorkerSession first(std::make_unique<TZpCalcWorker>(*this, 0));
    if (Sink.Stage)
        Sink.Stage(QStringLiteral("Чтение задания"));
    if (Sink.Progress)
        Sink.Progress(0, 100);
    if (Sink.Written)
        Sink.Written(0);
    if (!PrepareRun(clcID)) {
        FinishRun();
        return 0;
    }

    QElapsedTimer t;
    t.start();
    TCalcInputReader selector;
    selector.Params.CalcMonth = calcMonth_;
    selector.Params.ClcID = clcID;
    TLwQuery query;
    // The keys are what was asked for; from here on the run works with the chosen ones only, and
    // total_ is set again to their number so that progress can reach its end.
    const std::vector<int> chosen = selector.SelectEmployees(query, keys);
    stats_.PrepareMs += double(t.nsecsElapsed()) / 1e6;
    if (chosen.empty()) {
        parser_->AddMessage(QStringLiteral("У всех работников из списка расчет закрыт либо отсутствуют задания"));
        FinishRun();
        return 0;
    }
    total_ = int(chosen.size());
    if (Sink.Progress)
        Sink.Progress(0, total_);
    if (Sink.Stage)
        Sink.Stage(QStringLiteral("Вычисления"));

    // Every worker is a server session: the program keeps to the limit the
    // organisation set. A worker starts with a session, calendars and a
    // block's memory of its own, which a few hundred employees do not repay:
    // by default a worker for each kEmployeesPerWorker employees, never more
    // than the CPUs the program may run on.
    const int wanted =
        Workers > 0 ? Workers : std::min(UsableCpus(), (total_ + kEmployeesPerWorker - 1) / kEmployeesPerWorker);
    // An explicit Workers may exceed the CPUs but not the session limit or the number of
    // employees: 8 wanted with a limit of 4 and 3 employees gives 3. A limit of 0 still gives one
    // worker. chosen is not empty here, so total_ is at least 1, as clamp requires of its upper
    // bound.
    const int count = std::clamp(std::min(wanted, sessionLimit_), 1, total_);
    workersStarted_ = count;
    std::exception_ptr error;
    try {
        // The formulas of the run tell how far back the history is read.
        THistoryReach reach;
        RunWorkers(chosen, count, reach, first);
    } catch (...) {
        error = std::current_exception();
    }
    {
        // A changed month is the real cause of a stop and is reported in place of the
        // interruption. An interruption is mentioned only if somebody was left out because of it.
        std::lock_guard<std::mutex> g(refusalLock_);
        if (!monthRefusal_.isEmpty())
            parser_->AddMessage(monthRefusal_);
        else if (Interrupted && leftOut_)
            parser_->AddMessage(QStringLiteral("Расчет прерван"));
    }
    FinishRun();
    if (error)
        std::rethrow_exception(error);
    return processed_;
}

// Evaluates the formulas of cType and nuCode for each key; values is made as long as keys and
// starts at zeros, so an employee not reached keeps 0. An empty list is no error: it gives a
// message and true.
bool TZpCalculator::BatchEvaluate(const std::vector<int>& keys, int cType, std::vector<double>& values, int clcID,
                                  int nuCode)
{
    values.assign(keys.size(), 0.0);
    if (keys.empty()) {
        Messages.Add(QStringLiteral("Список сотрудников для расчётов пуст."));
        return true;
    }
    // Place and CalcMonth, where set, go before the current ones of the program.
    StartRun(clcID, int(keys.size()), Place ? Place : ZpCurrent().CurPlaceCode,
             CalcMonth.IsZero() ? ZpCurrent().CurCalcMY : CalcMonth);
    TCalcMessageScope messages(&Messages, Trace);
    if (Sink.Stage)
        Sink.Stage(QStringLiteral("Чтение справочников"));
    if (Sink.Progress)
        Sink.Progress(0, total_);
    bool ok = true;
    std::exception_ptr error;
    try {
        if (PrepareRun(clcID)) {
            TZpFrmsList formulas(cType, nuCode);
            formulas.Categories = &SysData().EmpAttr().Categories;
            formulas.Subdivisions = &SysData().EmpAttr().Subdivisions;
            formulas.Load();
            TZpCalcWorker worker(*this, 0);
            worker.Prepare(nullptr);
            ok = worker.EvaluateBatch(keys, formulas, nuCode, values);
            leftOut_ = worker.LeftOut;
            // Add answers false when it takes no more messages, so the rest are not tried.
            for (const QString& m : worker.Messages.Items())
                if (!Messages.Add(m))
                    break;
        }
    } catch (...) {
        error = std::current_exception();
    }
    // "Прервать" pressed after the last employee interrupted nothing.
    if (Interrupted && (leftOut_ || error))
        Messages.Add(QStringLiteral("Расчет прерван"));
    FinishRun();
    if (error)
        std::rethrow_exception(error);
    return ok;
}

// Opens the remaining sessions, prepares the workers, runs them and gathers what they leave. count
// must be from 1 to the number of keys, so that each worker gets at least one employee.
void TZpCalculator::RunWorkers(const std::vector<int>& keys, int count, THistoryReach& reach, TWorkerSession& first)
{
    std::vector<std::unique_ptr<TZpCalcWorker>> workers;
    std::vector<std::vector<int>> shares(static_cast<size_t>(count));
    // Contiguous shares: the messages come out in the order of the keys.
    for (int w = 0; w < count; ++w) {
        // The end of one share is computed just as the start of the next, so no key is lost or
        // taken twice. Ten keys for 3 workers are cut at 0, 3, 6 and 10, which gives shares of 3,
        // 3 and 4.
        const size_t from = keys.size() * size_t(w) / size_t(count);
        const size_t to = keys.size() * size_t(w + 1) / size_t(count);
        shares[size_t(w)].assign(keys.begin() + long(from), keys.begin() + long(to));
    }
    QElapsedTimer t;
    t.start();
    // The other workers' sessions open side by side, not one after another.
    std::vector<TWorkerSession> others;
    for (int w = 1; w < count; ++w)
        others.emplace_back(std::make_unique<TZpCalcWorker>(*this, w));
    // Worker w must stand at position w, as shares and threads go by that index: the first session
    // is worker 0, the others follow in the order they were made. A session that failed to open
    // throws here, before any calculation starts.
    workers.push_back(first.Take());
    for (TWorkerSession& other : others)
        workers.push_back(other.Take());
    // The reach has to be learned before Prepare hands it to the workers, and the first worker
    // must be prepared before the others adopt its formulas.
    workers.front()->LearnReach(reach);
    for (auto& worker : workers)
        worker->Prepare(&reach);
    // The formulas are read once a run, not once a worker.
    for (size_t w = 1; w < workers.size(); ++w)
        workers[w]->AdoptFormulas(*workers.front());
    stats_.PrepareMs += double(t.nsecsElapsed()) / 1e6;

    std::mutex lock;
    std::condition_variable done;
    int finished = 0;
    std::vector<std::thread> threads;
    // w is captured by value, since the loop changes it while threads start; the rest is captured
    // by reference and stays alive because the threads are joined below.
    for (int w = 0; w < count; ++w)
        threads.emplace_back([&, w] {
            workers[size_t(w)]->Run(shares[size_t(w)]);
            // A failing worker stops the others at their next employee.
            if (workers[size_t(w)]->Error)
                Interrupted = true;
            std::lock_guard<std::mutex> g(lock);
            ++finished;
            done.notify_all();
        });
    // The starting thread wakes every 40 ms to report and to let the program handle its events. It
    // does so with the lock released, so a worker that finishes meanwhile does not wait for the
    // display.
    for (;;) {
        {
            std::unique_lock<std::mutex> g(lock);
            done.wait_for(g, std::chrono::milliseconds(40), [&] { return finished == count; });
            if (finished == count)
                break;
        }
        ReportStep();
        if (Sink.ProcessEvents)
            Sink.ProcessEvents();
    }
    // finished is counted inside the threads, which may still be returning; destroying a
    // std::thread that was not joined would terminate the program.
    for (std::thread& th : threads)
        th.join();
    ReportStep();

    // The copy outlives the workers, which are gone when this function returns, so its NuType
    // pointer is cleared.
    readParams_ = std::make_unique<TCalcRunParams>(workers.front()->ReadParams());
    readParams_->NuType = nullptr;
    std::exception_ptr error;
    AddRunNotes(workers);
    for (auto& w : workers) {
        // Times are added up over workers running side by side, so the sums can be longer than the
        // run itself.
        stats_.ReadMs += w->ReadMs;
        stats_.EvaluateMs += w->EvaluateMs;
        stats_.WriteMs += w->WriteMs;
        stats_.Statements += w->Statements;
        // With several failures the one of the lowest worker number is passed on, not the one that
        // came first in time. The notes and timings of all the workers are gathered all the same.
        if (w->Error && !error)
            error = w->Error;
        leftOut_ = leftOut_ || w->LeftOut;
    }
    if (error) {
        // The interruption was the run's failure, not the user's.
        Interrupted = false;
        std::rethrow_exception(error);
    }
}

void TZpCalculator::AddRunNotes(const std::vector<std::unique_ptr<TZpCalcWorker>>& workers)
{
    for (auto& w : workers)
        for (const QString& m : w->Messages.Items())
            if (!Messages.Add(m))
                break;
    // Each note once, from the first employee that met it: the same
    // listing whatever the number of workers.
    std::map<QString, TZpCalcWorker::TRunNote> first;
    // A note met by one worker at employee 51 and by another at 40 is kept as that of 40,
    // whichever worker is looked at first.
    for (auto& w : workers)
        for (const auto& [key, note] : w->RunNotes())
            if (auto it = first.find(key); it == first.end() || note.EmpKey < it->second.EmpKey)
                first[key] = note;
    std::vector<std::pair<QString, TZpCalcWorker::TRunNote>> notes(first.begin(), first.end());
    // The map gave the notes in the order of their keys; the stable sort puts them by employee and
    // keeps that order among notes of the same one.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& l, const auto& r) { return l.second.EmpKey < r.second.EmpKey; });
    for (const auto& note : notes)
        Messages.Add(note.second.Text);
}

// Only stores the text; ReportStep shows it at its next turn. Texts that follow one another faster
// than that are skipped, which spares the calculation from waiting for the display.
void TZpCalculator::ShowEmployee(const QString& text)
{
    std::lock_guard<std::mutex> g(employeeLock_);
    employee_ = text;
}

void TZpCalculator::ReportStep()
{
    if (Sink.Employee) {
        QString text;
        {
            // Copied under the lock and shown after it, so that a slow display does not hold up
            // ShowEmployee.
            std::lock_guard<std::mutex> g(employeeLock_);
            text = employee_;
        }
        Sink.Employee(text);
    }
    if (Sink.Progress)
        Sink.Progress(processed_, total_);
    if (Sink.Written)
        Sink.Written(written_);
}

// Closes the display for every way a run ends, refused and interrupted ones included, so progress
// goes to its full length whatever was done. The number written replaces the employee's text only
// when the run was for more than one.
void TZpCalculator::FinishRun()
{
    if (Sink.Progress)
        Sink.Progress(total_, total_);
    if (Sink.Written)
        Sink.Written(written_);
    if (Sink.Employee && total_ > 1)
        Sink.Employee(StatusText());
    if (Sink.Stage)
        Sink.Stage(QStringLiteral("Расчет завершен"));
}
