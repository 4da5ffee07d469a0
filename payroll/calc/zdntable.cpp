/*
 * Walks the chosen employees one at a time and, for each step of the calculation order, picks the
 * tasks the step works on. The calls go in the order Load, NextEmployee, Select, Next, and then
 * Current or PublishValues. Inputs are read in blocks of employees, while the tasks of the current
 * one are copied into a TZdnMemTab, where selected_ refers to them by index. Tasks made during the
 * calculation join the same table, and their SQL waits in memory until OldResultsSql, which has to
 * be called before NextEmployee or Close drops it.
 */
#include "payroll/calc/zdntable.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/calcinputs.h"
#include "payroll/calc/parsedata.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zprange.h"
#include "payroll/calc/zpvariables.h"
#include "payroll/core/zpworklocks.h"

#include <QStringList>

#include <algorithm>
#include <climits>

// The position of each value is its index for Value, CountNonZero and SumValues, and PublishValues
// copies the array in this order to the parser data, so the order cannot change here alone.
void TZdnMemItem::Values(double (&values)[kValueCount]) const
{
    values[0] = pPrc;
    values[1] = pDays;
    values[2] = pSum;
    values[3] = PrcPost;
    values[4] = EndDate.Value();
    values[5] = (ZdPrz & 1) ? 1 : 0;
    values[6] = Calced;
    values[7] = cSum;
    values[8] = FixSum;
}

double TZdnMemItem::Value(int index) const
{
    if (index < 0 || index >= kValueCount)
        return 0;
    double values[kValueCount];
    Values(values);
    return values[index];
}

// --- TZdnMemTab --------------------------------------------------------------

int TZdnMemTab::Add(const TZdnMemItem& task, bool fromCalculator)
{
    // A calculator's task takes over the table's budget, if one is set, and never fixes it. Of the
    // tasks read, the first with ClcID above 0 fixes the budget and passes it to the tasks already
    // there: with budget 1 and ClcID 0, then budget 2 and ClcID 5, both end with 2. A further task
    // with ClcID 5 and budget 3 throws before anything is added.
    int bud = task.Bud;
    if (fromCalculator) {
        if (budget_ != 0)
            bud = budget_;
    } else if (task.ClcID > 0) {
        if (budget_ == 0) {
            budget_ = bud;
            for (const std::unique_ptr<TZdnMemItem>& other : items_)
                other->Bud = budget_;
        } else if (bud != budget_) {
            throw EZdnBudgetError();
        }
    }
    // Objects given up by Delete and Clear are used again, which saves an allocation per task. The
    // whole item is overwritten, so nothing of the former task remains.
    if (spare_.empty()) {
        items_.push_back(std::make_unique<TZdnMemItem>(task));
    } else {
        items_.push_back(std::move(spare_.back()));
        spare_.pop_back();
        *items_.back() = task;
    }
    items_.back()->Bud = bud;
    // Bits are set here and dropped only in Clear, so a deleted task leaves its bit behind. Select
    // uses the filter merely to skip walks, and a leftover bit costs it one walk that finds
    // nothing.
    codeFilter_[Slot(task.NuCode) / 64] |= quint64(1) << (Slot(task.NuCode) % 64);
    return static_cast<int>(items_.size()) - 1;
}

// Moves every later task down by one, so indexes above the deleted one no longer fit.
void TZdnMemTab::Delete(int index)
{
    spare_.push_back(std::move(items_[size_t(index)]));
    items_.erase(items_.begin() + index);
}

void TZdnMemTab::Clear()
{
    for (std::unique_ptr<TZdnMemItem>& item : items_)
        spare_.push_back(std::move(item));
    items_.clear();
    budget_ = 0;
    codeFilter_.fill(0);
}

// On success start holds the index found, not the one after it; to go on, the caller has to pass
// start + 1. On failure start is unchanged, and a negative start counts as 0.
int TZdnMemTab::FindByCode(int code, int& start) const
{
    for (int i = std::max(start, 0); i < Count(); ++i)
        if (At(i).NuCode == code) {
            start = i;
            return i;
        }
    return -1;
}

int TZdnMemTab::FindByCodeAndMonth(int code, int& start, TDateTime month) const
{
    for (int i = std::max(start, 0); i < Count(); ++i)
        if (At(i).NuCode == code && At(i).RepMY == month) {
            start = i;
            return i;
        }
    return -1;
}

// Walks the tasks rather than the codes, so a code listed twice does not count a task twice. An
// index out of range counts nothing, because Value gives 0 for it.
int TZdnMemTab::CountNonZero(const std::vector<int>& codes, int index) const
{
    int n = 0;
    for (const std::unique_ptr<TZdnMemItem>& t : items_)
        if (std::find(codes.begin(), codes.end(), t->NuCode) != codes.end() && t->Value(index) != 0)
            ++n;
    return n;
}

double TZdnMemTab::SumValues(const std::vector<int>& codes, int index) const
{
    double sum = 0;
    for (const std::unique_ptr<TZdnMemItem>& t : items_)
        if (std::find(codes.begin(), codes.end(), t->NuCode) != codes.end())
            sum += t->Value(index);
    return sum;
}

// --- TZdnTable ---------------------------------------------------------------

TZdnTable::TZdnTable(TCalcInputReader& reader) : reader_(reader)
{}

TZdnTable::~TZdnTable() = default;

const std::vector<int>& TZdnTable::Load(TLwQuery& query, const std::vector<int>& keys)
{
    // Close sets index_ to -1, so the first NextEmployee steps to key 0 and finds no block loaded.
    Close();
    keys_ = reader_.SelectEmployees(query, keys);
    return keys_;
}

bool TZdnTable::ReadBlock(TLwQuery& query)
{
    blockStart_ = index_;
    // A BlockSize of 0 or less still reads one employee, so the walk always has a key to ask for.
    const int size = std::max(reader_.BlockSize, 1);
    const auto from = keys_.begin() + index_;
    const auto to = keys_.begin() + std::min<size_t>(keys_.size(), static_cast<size_t>(index_ + size));
    const std::vector<int> keys(from, to);
    // Stamps first: a change committed between them and the inputs makes
    // the employee's write refused, never one with stale inputs written.
    ReadStamps(query, keys);
    reader_.ReadBlock(query, keys, block_);
    return !block_.empty();
}

void TZdnTable::ReadStamps(TLwQuery& query, const std::vector<int>& keys)
{
    stamps_.clear();
    if (keys.empty())
        return;
    // StampOf searches stamps_ by halves and needs this order by EmpCode.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT EmpCode, Stamp FROM ZpEmpStamp WHERE EmpCode IN (") + KeyList(keys)
                   + QStringLiteral(") ORDER BY EmpCode")});
    for (query.First(); !query.Eof(); query.Next())
        stamps_.emplace_back(query.Field(0).AsInteger(), query.Field(1).AsLargeInt());
    query.Close();
}

qint64 TZdnTable::StampOf(int empKey) const
{
    // LLONG_MIN makes the sought pair the smallest possible for the key, so the search lands on
    // the employee's entry whatever its stamp. An employee without a row gets 0.
    const auto it = std::lower_bound(stamps_.begin(), stamps_.end(), std::make_pair(empKey, qint64(LLONG_MIN)));
    return it != stamps_.end() && it->first == empKey ? it->second : 0;
}

bool TZdnTable::NextEmployee(TLwQuery& query, const std::function<void(const QString&)>& onSkip)
{
    // Everything below belongs to one employee; tasks or SQL left over would be calculated or
    // written for the next one.
    implicitReady_ = false;
    tasks_.Clear();
    selected_.clear();
    cursor_ = -1;
    newVirtualKeys_.clear();
    newVirtualSql_.clear();
    for (;;) {
        ++index_;
        if (index_ >= static_cast<int>(keys_.size()))
            return false;
        // True for the first employee, when the block is empty, and on passing the end of a block:
        // with 50 entries from index 0, index 50 reads the next block.
        if (index_ >= blockStart_ + static_cast<int>(block_.size()) || index_ < blockStart_)
            ReadBlock(query);
        // Entries are matched to keys by position, so the reader has to return one per key in the
        // same order, with Found false for an employee it did not find.
        const TEmpInputs& in = block_[index_ - blockStart_];
        if (!in.Found || in.Tasks.empty())
            continue;
        try {
            for (const TZdnMemItem& t : in.Tasks)
                tasks_.Add(t);
        } catch (const EZdnBudgetError& e) {
            // Some tasks may have been added before the throw; they and the budget they fixed must
            // not reach the next employee.
            tasks_.Clear();
            if (onSkip)
                onSkip(in.Emp.Fio + QStringLiteral(" - ") + e.Message());
            continue;
        }
        return true;
    }
}

const TEmpInputs& TZdnTable::Inputs() const
{
    // Needs a current employee. Before the first NextEmployee the index is -1, which the cast
    // turns into a huge number, and at() throws.
    return block_.at(static_cast<size_t>(index_ - blockStart_));
}

bool TZdnTable::Select(const TZpRangeItem& step)
{
    return Select(step.RzCode, step.ZdCodes, step.Prz);
}

bool TZdnTable::Select(int rzCode, const std::vector<int>& zdCodes, int prz)
{
    temporary_.clear();
    for (int i : selected_)
        if (tasks_.At(i).Temporary)
            temporary_.push_back(i);
    // Deleting from the highest index down keeps the remaining indexes right: with 3 and 5,
    // deleting 3 first would move task 5 to 4.
    std::sort(temporary_.rbegin(), temporary_.rend());
    for (int i : temporary_)
        tasks_.Delete(i);
    // The deletions may have shifted the tasks, so the old indexes are dropped before new ones are
    // collected.
    selected_.clear();

    // Every step of the order walks the employee's tasks once per code it
    // takes. The first walk, for the step's own code, also clears what the
    // step before took; most steps list their own code among their task
    // codes, which that walk took whole. Taken matters only within a step's
    // walks, so a step none of whose codes has a task (most steps, for most
    // employees) takes nothing without walking.
    const auto take = [this](int code, bool clearTaken) {
        const int count = tasks_.Count();
        for (int at = 0; at < count; ++at) {
            TZdnMemItem& t = tasks_.At(at);
            if (clearTaken)
                t.Taken = false;
            // Taken keeps a task from being selected twice when zdCodes repeats a code.
            if (t.NuCode == code && !t.Taken && !t.Temporary) {
                t.Taken = true;
                selected_.push_back(at);
            }
        }
    };
    if (tasks_.MayHold(rzCode)
        || std::any_of(zdCodes.begin(), zdCodes.end(), [this](int c) { return tasks_.MayHold(c); })) {
        take(rzCode, true);
        for (int code : zdCodes)
            if (code != rzCode)
                take(code, false);
    }

    // A step without task codes of its own needs a task for the calculation month. If the
    // selection has none, say only February's tasks in a March calculation, one is made from the
    // employee's card and put after them, so such a step never comes out empty.
    if (zdCodes.empty()) {
        const TDateTime month = reader_.Params.CalcMonth;
        const bool ofMonth =
            std::any_of(selected_.begin(), selected_.end(), [&](int i) { return tasks_.At(i).RepMY == month; });
        if (!ofMonth) {
            // The part taken from the card is the same for every step of the employee and is
            // filled once; code, transfer mark and lifetime are set anew for each step.
            if (!implicitReady_) {
                const TCalcEmp& emp = Inputs().Emp;
                implicit_ = TZdnMemItem();
                implicit_.RepMY = month;
                implicit_.Podr = emp.Podr;
                implicit_.Kat = emp.Kat;
                implicit_.GrpCode = emp.GrpCode;
                implicit_.VidOpl = emp.VidOpl;
                implicit_.Bud = emp.Bud;
                implicit_.ClcID = reader_.Params.ClcID;
                implicit_.Taken = true;
                implicitReady_ = true;
            }
            implicit_.NuCode = rzCode;
            implicit_.NotTransfer = !reader_.Params.NuType || reader_.Params.NuType(rzCode) != 3;
            // Without flag 4 the task lives until the next Select removes it; with the flag it
            // stays in the table, and later steps can select it by its code.
            implicit_.Temporary = (prz & 4) == 0;
            selected_.push_back(AddCalculatorTask(implicit_));
        }
    }
    // The cursor stands before the first task, so Next has to be called before Current.
    cursor_ = -1;
    return !selected_.empty();
}

bool TZdnTable::Next()
{
    ++cursor_;
    const int n = static_cast<int>(selected_.size());
    if (cursor_ >= n)
        return false;
    // An uncalculated task is passed over when the one before it has the same code, order code and
    // month and is already calculated. One call passes over at most one task.
    if (cursor_ > 0) {
        const TZdnMemItem& prev = tasks_.At(selected_[cursor_ - 1]);
        const TZdnMemItem& cur = tasks_.At(selected_[cursor_]);
        if (prev.NuCode == cur.NuCode && prev.OrdCode == cur.OrdCode && prev.RepMY == cur.RepMY && prev.Calced != 0
            && cur.Calced == 0)
            ++cursor_;
    }
    return cursor_ < n;
}

TZdnMemItem* TZdnTable::Current()
{
    // Null before the first Next and after the last task.
    if (cursor_ < 0 || cursor_ >= static_cast<int>(selected_.size()))
        return nullptr;
    return &tasks_.At(selected_[cursor_]);
}

bool TZdnTable::PublishValues(TParseData& data)
{
    static_assert(TZdnMemItem::kValueCount == kTaskValueCount);
    const TZdnMemItem* task = Current();
    if (task)
        task->Values(data.TaskValues);
    else
        std::fill(std::begin(data.TaskValues), std::end(data.TaskValues), 0.0);
    if (!data.Parser())
        return false;
    // Found once per list of variables: a list keeps its variables until
    // it is loaded again, which moves its generation.
    TGlbVarList& globals = data.Parser()->Globals();
    // A failed search is not remembered: while the variable is missing, each call looks for it
    // again.
    if (!vacationKind_ || vacationKindList_ != &globals || vacationKindGeneration_ != globals.Generation()) {
        vacationKind_ = globals.Find(u"ТипОтпуска");
        vacationKindList_ = &globals;
        vacationKindGeneration_ = globals.Generation();
    }
    if (!vacationKind_)
        return false;
    // Without a current task the variable gets 1, the same as for a task without flag 4.
    vacationKind_->Assign(task && (task->ZdPrz & 4) ? 0 : 1);
    return true;
}

int TZdnTable::AddCalculatorTask(const TZdnMemItem& task)
{
    return tasks_.Add(task, true);
}

// Returns the task's index in the table. The task is not put into selected_, so the running step
// does not walk it, but a later Select can take it by its code.
int TZdnTable::CreateVirtualTask(TLwQuery& query, TZdnMemItem task, int place, int userCode)
{
    const TCalcRunParams& p = reader_.Params;
    if (p.NuType && p.NuType(task.NuCode) == 0)
        throw Exception(QStringLiteral("Задан несуществующий код НУ"));
    const TCalcEmp& emp = Inputs().Emp;
    task.ZdPrz = 8;
    task.Podr = emp.Podr;
    task.Kat = emp.Kat;
    task.GrpCode = emp.GrpCode;
    task.VidOpl = emp.VidOpl;
    // Add would choose the budget in the same way, but the SQL below is built before Add and needs
    // the final value.
    task.Bud = tasks_.Budget() != 0 ? tasks_.Budget() : emp.Bud;
    task.Temporary = false;
    auto date = [](TDateTime d) { return d.IsZero() ? QStringLiteral("NULL") : SqlDate(d); };
    // The key is drawn at once because the task in memory needs it, while the row itself is only
    // queued. A key drawn for a task that is never stored leaves a gap in the sequence.
    RunQueryLines(&query, true, {QStringLiteral("SELECT nextval(pg_get_serial_sequence('zpzdn','keyzdn'))")});
    task.KeyZdn = query.Field(0).AsInteger();
    // The first arg call of the second part fills %1 to %9 and leaves %10 for the call after it.
    query.Close();
    // The calculation's own function stores it: a virtual task is no
    // change of the inputs another run of the employee read.
    newVirtualSql_ << QStringLiteral("SELECT zpCalcAddVirtualTask(%1,%2,%3,%4,%5,%6,%7,%8,%9,")
                              .arg(SqlInt(task.KeyZdn), SqlDate(p.CalcMonth), SqlDate(task.RepMY), date(task.BegDate),
                                   date(task.EndDate), SqlInt(task.NuCode), SqlInt(task.ClcID), SqlInt(emp.KeyEmp),
                                   SqlInt(task.Podr))
                          + QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10)")
                                .arg(SqlInt(task.Kat), SqlInt(task.GrpCode), SqlInt(task.VidOpl), SqlInt(task.Bud),
                                     SqlInt(place), SqlInt(userCode), SqlFloatExact(task.pPrc),
                                     SqlFloatExact(task.pDays), SqlFloatExact(task.pSum))
                                .arg(SqlFloatExact(task.PrcPost));
    newVirtualKeys_.push_back(task.KeyZdn);
    return tasks_.Add(task, true);
}

// The locks come first, so that they are held before any row is deleted. The keys in kept are
// handed to the drop function together with the employees, month and calculations. The text has no
// closing semicolon; a caller that adds statements puts the separator itself.
QString TZdnTable::ReplaceSql(const std::vector<int>& keys, const std::vector<int>& kept) const
{
    const TCalcRunParams& p = reader_.Params;
    const QString list = KeyList(keys);
    const QString which = QStringLiteral(" WHERE EmpCode IN (") + list + QStringLiteral(") AND CalcMY=")
                          + SqlDate(p.CalcMonth) + QStringLiteral(" AND ClcID=") + SqlInt(p.ClcID);
    QStringList sql;
    // One call for the whole set: the server takes the employees' locks in
    // the order of their keys.
    sql << QStringLiteral("SELECT LwWorkLocks(%1,ARRAY[%2]::bigint[])").arg(SqlStr(kCalcEmpLock), list);
    sql << QStringLiteral("DELETE FROM ZpClcEmp") + which + QStringLiteral(" AND COALESCE(VedCode,0)=0");
    // A calculation closed since the run chose the employee keeps its results;
    // the new mark then collides with the closed one and the write fails whole.
    sql << QStringLiteral("DELETE FROM ZpRez") + which
               + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=ZpRez.EmpCode AND "
                                "c.CalcMY=ZpRez.CalcMY AND c.ClcID=ZpRez.ClcID AND COALESCE(c.VedCode,0)<>0)");
    const std::vector<int> calcs = p.VirtualTaskCalcs();
    if (!calcs.empty())
        sql << QStringLiteral("SELECT zpCalcDropVirtualTasks(ARRAY[%1]::int[],%2,ARRAY[%3]::int[],ARRAY[%4]::int[])")
                   .arg(list, SqlDate(p.CalcMonth), KeyList(calcs), KeyList(kept));
    return sql.join(QStringLiteral(";\n"));
}

// The old virtual tasks are dropped before the new ones are added. Inputs is asked only when there
// is queued SQL, since it throws without a current employee.
QString TZdnTable::OldResultsSql(int empKey) const
{
    QString sql = ReplaceSql({empKey}, newVirtualKeys_);
    // The tasks made belong to the current employee.
    if (!newVirtualSql_.isEmpty() && Inputs().Emp.KeyEmp == empKey)
        sql += QStringLiteral(";\n") + newVirtualSql_.join(QStringLiteral(";\n"));
    return sql;
}

// Returns the table to its state before a load, so NextEmployee gives false until Load is called
// again.
void TZdnTable::Close()
{
    keys_.clear();
    block_.clear();
    blockStart_ = 0;
    index_ = -1;
    implicitReady_ = false;
    tasks_.Clear();
    selected_.clear();
    cursor_ = -1;
    newVirtualKeys_.clear();
    newVirtualSql_.clear();
}
