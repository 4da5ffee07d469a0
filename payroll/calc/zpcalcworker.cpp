#include "payroll/calc/zpcalcworker.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/clndrdays.h"
#include "payroll/calc/historyreach.h"
#include "payroll/calc/zdntable.h"
#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpformulas.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpreftbl.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/refs/zpallclndr.h"
#include "platform/currency.h"
#include "platform/pg/pgconnection.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>

namespace {

double ElapsedMs(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

std::atomic<int> workerSerial{0};

// Whether a result can be kept as money (finite and in the money range).
bool FitsMoney(double value)
{
    try {
        Currency::FromDoubleRounded(value);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

void TTmpValues::MarkTask(int zdCode)
{
    if (std::find(marked_.begin(), marked_.end(), zdCode) == marked_.end())
        marked_.push_back(zdCode);
}

void TTmpValues::Clear()
{
    marked_.clear();
    values_.clear();
}

QString TTmpValues::Sql() const
{
    QStringList sql;
    if (!marked_.empty())
        sql << QStringLiteral("DELETE FROM ZpClcVals WHERE ZdCode IN (") + KeyList(marked_) + u')';
    if (!values_.empty()) {
        QStringList rows;
        for (const Value& v : values_)
            rows << QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8)")
                        .arg(SqlInt(v.ZdCode), SqlInt(v.RowID), SqlInt(v.ColID), SqlInt(v.Fmt), SqlInt(v.IntVal),
                             SqlFloat(v.NumVal), SqlStr(v.StrVal),
                             v.DateVal.IsZero() ? QStringLiteral("NULL") : SqlDate(v.DateVal));
        sql << QStringLiteral("INSERT INTO ZpClcVals(ZdCode,RowID,ColID,Fmt,IntVal,NumVal,StrVal,DateVal) VALUES\n")
                   + rows.join(QStringLiteral(",\n"));
    }
    return sql.join(QStringLiteral(";\n"));
}

TZpCalcWorker::TZpCalcWorker(TZpCalculator& owner, int index)
    : owner_(owner), index_(index), parser_(std::make_unique<TZpParser>())
{
    parser_->SetParseData(this);
    parser_->CancelRequested = [this] { return owner_.Interrupted.load(); };
    dbName_ = QStringLiteral("ZpCalcWorker%1").arg(++workerSerial);
    // Made here, on the thread that starts the run, and opened by Connect
    // wherever that runs.
    db_ = std::make_unique<TLwVirtualDatabase>();
    db_->SetDatabaseName(dbName_);
    // The user's own login and the password typed at the start, as the
    // main session has them.
    db_->ConnectLike(*FindDatabase(QString()));
}

TZpCalcWorker::~TZpCalcWorker()
{
    table_.reset();
    query_.reset();
    calendars_.reset();
    if (db_)
        db_->Close();
    parser_->SetParseData(nullptr);
}

void TZpCalcWorker::Connect()
{
    if (calendars_)
        return;
    db_->Open();
    // A block's reads are lookups by key: workers started for each of them
    // would cost more than they save, and the run's own workers already keep
    // the CPUs busy. A block's history (a year and more of some 20 results a
    // month for each of its employees) is sorted in memory, not on disk.
    db_->Connection().Exec(QStringLiteral("SET max_parallel_workers_per_gather = 0; SET work_mem = '64MB'"));
    // A clerk's login on a central server sees and writes only his places'
    // rows, and the server takes no COPY into a table so guarded: the rows
    // then go through tables of the session, on into the results by one
    // INSERT each, which the server checks.
    stagedWrites_ = db_->Connection()
                        .Exec(QStringLiteral("SELECT row_security_active('zprez') OR row_security_active('zpclcemp')"))
                        .ValueAt(0, 0)
                        .toBool();
    if (stagedWrites_)
        db_->Connection().Exec(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS lw_stage_zprez ON COMMIT DELETE ROWS AS SELECT ")
            + QLatin1String(TZpAllRes::kCopyColumns)
            + QStringLiteral(" FROM ZpRez WITH NO DATA;"
                             "CREATE TEMP TABLE IF NOT EXISTS lw_stage_zpclcemp ON COMMIT DELETE ROWS AS"
                             " SELECT EmpCode,CalcMY,ClcID,VedCode,UsrCode,ChgDate FROM ZpClcEmp WITH NO DATA"));
    query_ = std::make_unique<TLwQuery>(db_.get());
    orgValues_.Load(*query_);
    podrValues_.Load(*query_);
    auto calendars = std::make_unique<TZpAllClndr>(dbName_);
    calendars->Refresh();
    calendars_ = std::move(calendars);
}

void TZpCalcWorker::TakeRunData()
{
    if (runDataTaken_)
        return;
    Connect();
    ListDate = owner_.calcMonth_;
    Refresh();
    runDataTaken_ = true;
}

void TZpCalcWorker::LearnReach(THistoryReach& reach)
{
    TakeRunData();
    const TZpFrmsList& formulas = owner_.rngFrms_.Formulas;
    for (int i = 0; i < formulas.Count(); ++i) {
        try {
            if (auto program = parser_->Compile(formulas.Items(i).Body))
                reach.AddProgram(*program);
        } catch (const Exception&) {
            // A formula that does not read gets its message when a task runs it.
        }
    }
}

void TZpCalcWorker::AdoptFormulas(const TZpCalcWorker& first)
{
    parser_->AdoptCompiled(*first.parser_);
}

void TZpCalcWorker::Prepare(const THistoryReach* reach)
{
    TakeRunData();
    const TZpRefTbl& subdivisions = SysData().EmpAttr().Subdivisions;
    podrValues_.IsUnder = [&subdivisions](int podr, int ancestor) { return subdivisions.IsUnder(podr, ancestor); };
    podrValues_.Depth = [&subdivisions](int podr) {
        const TRefTblItem* item = subdivisions.FindItem(podr);
        return item ? int(item->Path.count(u'\\')) : 0;
    };
    reader_.Params.CalcMonth = owner_.calcMonth_;
    reader_.Params.ClcID = owner_.clcID_;
    reader_.Params.ChildClcID = owner_.childClcID_;
    reader_.Params.ParentClcID = owner_.parentClcID_;
    reader_.Params.UnworkedCodes = owner_.unworkedCodes_;
    reader_.Params.CancelCodes = owner_.cancelCodes_;
    reader_.Params.AccumulatorCodes = owner_.accumulatorCodes_;
    reader_.Params.NuType = [this](int code) { return owner_.CodeInfo(code).NuType; };
    reader_.Reach = reach;
    // The sums of the relative calculation come with each block when a
    // formula asks for them (or when nothing tells whether one does).
    const int child = owner_.childClcID_, parent = owner_.parentClcID_;
    const int relative = child && !parent ? child : parent && !child ? parent : 0;
    reader_.Params.RelativeClcID = !reach || reach->ReadsRelatives() ? relative : 0;
    Period.SetCodeLists(owner_.unworkedCodes_, owner_.cancelCodes_, owner_.vacationCodes_, owner_.sickCodes_);
    table_ = std::make_unique<TZdnTable>(reader_);
}

void TZpCalcWorker::Run(const std::vector<int>& keys)
{
    TCalcMessageScope messages(&Messages, owner_.Trace);
    context_ = &messages.Context();
    try {
        QElapsedTimer t;
        t.start();
        employees_ = int(table_->Load(*query_, keys).size());
        ++Statements;
        for (;;) {
            if (owner_.Interrupted) {
                // Asked to stop between two employees: only those not yet
                // begun are left out, and only when there are any.
                LeftOut = table_->EmployeeIndex() + 1 < employees_;
                break;
            }
            // A block of inputs is read outside the write transaction, so
            // that a failing read cannot take written employees with it.
            if ((table_->EmployeeIndex() + 1) % reader_.BlockSize == 0) {
                t.restart();
                CommitWritten();
                WriteMs += ElapsedMs(t);
                if (Stopped)
                    break;
            }
            t.restart();
            const bool more = table_->NextEmployee(*query_, [this](const QString& text) { parser_->AddMessage(text); });
            ReadMs += ElapsedMs(t);
            if (!more)
                break;
            inputs_ = &table_->Inputs();
            CalcOne();
            if (Stopped)
                break;
        }
        Statements += (employees_ + reader_.BlockSize - 1) / reader_.BlockSize;
        t.restart();
        CommitWritten();
        WriteMs += ElapsedMs(t);
    } catch (...) {
        Error = std::current_exception();
        Stopped = true;
        try {
            CommitWritten();
        } catch (...) {
        }
    }
    table_->Close();
    Period.Clear();
    context_ = nullptr;
}

bool TZpCalcWorker::PrepareEmployee(const TEmpInputs& in)
{
    inputs_ = &in;
    ++owner_.processed_;
    context_->CurTabNum = in.Emp.TabNum;
    owner_.ShowEmployee(in.Emp.TabNum + QStringLiteral("  ") + in.Emp.Fio);
    context_->CurNuCode.clear();
    accrued_ = deducted_ = 0;
    TmpValues.Clear();
    codeChain_.clear();
    codeOverflow_ = false;
    calendar_ = nullptr;
    days_.reset();
    try {
        calendar_ = &calendars_->FindByCode(in.Emp.Clndr);
    } catch (const Exception&) {
        parser_->AddMessage(QStringLiteral("Указан несуществующий календарь."));
    }
    if (calendar_)
        days_ = std::make_unique<TClndrDays>(*calendar_);
    Period.Prepare(in, owner_.clcID_, days_.get());
    return calendar_ != nullptr;
}

void TZpCalcWorker::CalcOne()
{
    const TEmpInputs& in = table_->Inputs();
    noVacationKind_ = false;
    empError_ = !PrepareEmployee(in);

    QElapsedTimer t;
    t.start();
    bool interrupted = false;
    if (!empError_) {
        try {
            interrupted = !EvaluateOrder();
        } catch (const EZpCancelled&) {
            interrupted = true;
        }
    }
    context_->CurNuCode.clear();
    task_ = nullptr;
    item_ = nullptr;
    EvaluateMs += ElapsedMs(t);
    if (!empError_ && !interrupted)
        NoteTasksOutsideOrder();
    if (interrupted) {
        // What was computed for this employee is dropped: its old results
        // stay as they were.
        parser_->AddMessage(QStringLiteral("Таб.№ %1: расчет не завершен, результаты не записаны").arg(in.Emp.TabNum));
        Stopped = true;
        LeftOut = true;
        return;
    }
    if (Period.Results.MonthOrEmpty(owner_.calcMonth_).Calculated.IsEmpty())
        parser_->AddMessage(QStringLiteral("Нет результатов."));
    t.restart();
    Write();
    WriteMs += ElapsedMs(t);
    // Counted when done; its block is written before the next one is read,
    // at the end of the run, and when the run is interrupted.
    ++owner_.written_;
}

bool TZpCalcWorker::EvaluateOrder()
{
    TZpRange& range = owner_.rngFrms_.Range;
    for (int i = 0; i < range.Count(); ++i) {
        const TZpRangeItem& item = *range.Items(i);
        if (!table_->Select(item))
            continue;
        item_ = &item;
        while (table_->Next()) {
            TZdnMemItem& task = *table_->Current();
            if (task.KeyZdn && !task.Calced && task.NuCode == item.RzCode)
                TmpValues.MarkTask(task.KeyZdn);
            EvaluateTask(item, task, Step(i));
        }
        context_->CurNuCode.clear();
        if (owner_.Interrupted)
            return false;
    }
    return true;
}

TZpCalcWorker::TStepMemo& TZpCalcWorker::Step(int step)
{
    if (size_t(step) >= steps_.size())
        steps_.resize(std::max(size_t(step) + 1, size_t(owner_.rngFrms_.Range.Count())));
    TStepMemo& memo = steps_[size_t(step)];
    if (memo.CodeText.isNull())
        memo.CodeText = QString::number(owner_.rngFrms_.Range.Items(step)->RzCode);
    return memo;
}

const QString& TZpCalcWorker::StepFormula(const TZpRangeItem& item, TStepMemo& step, const TFormulaSelectors& selectors)
{
    if (!step.FormulaKnown || !(step.Selectors == selectors)) {
        step.Formula = item.FindFormula(selectors);
        step.Selectors = selectors;
        step.FormulaKnown = true;
    }
    return step.Formula;
}

void TZpCalcWorker::EvaluateTask(const TZpRangeItem& item, TZdnMemItem& task, TStepMemo& step)
{
    task_ = &task;
    const int code = item.RzCode;
    // Timed only for the trace: reading the clock for every task costs.
    QElapsedTimer started;
    if (owner_.Trace) {
        parser_->AddMessage(QStringLiteral("Начало расчета: Код: %1").arg(task.NuCode));
        started.start();
    }
    if (task.RepMY.IsZero())
        task.RepMY = owner_.calcMonth_;
    context_->CurNuCode = step.CodeText;
    const bool ownCode = task.NuCode == code;
    const bool hand = task.Calced != 0 && ownCode;
    double v = 0;
    if ((hand || (item.Prz & NuFlag::NoFormulas)) && ownCode) {
        v = hand ? task.cSum : (item.NuType == 2 ? task.pPrc : task.pSum);
    } else {
        const QString& formula =
            StepFormula(item, step, {owner_.clcID_, task.Kat, task.Podr, task.GrpCode, task.VidOpl, task.RepMY});
        if (formula.isEmpty()) {
            ReportMissingFormula(task);
            return;
        }
        if (!table_->PublishValues(*this) && !noVacationKind_) {
            noVacationKind_ = true;
            parser_->AddMessage(QStringLiteral("Не определена системная глобальная переменная: ТипОтпуска"));
        }
        allCards_ = (item.Prz & NuFlag::AllCards) != 0;
        for (TZpAllRes* store : {&Period.Results, &Period.OtherResults}) {
            store->SetMonth(task.RepMY);
            store->SetMonthOnly(true);
        }
        QString error;
        nestingFailed_ = false;
        const bool ok = RunFormula(formula, v, error);
        if (!ok) {
            parser_->AddMessage(QStringLiteral("Ошибка в формуле НУ %1:\r\n%2").arg(code).arg(error));
            return;
        }
        // Codes that called each other too deep were cut with a message:
        // what the formula made of their zeros is no result.
        if (nestingFailed_)
            return;
    }
    // Most tasks come to nothing; nothing rounds to nothing.
    if (v != 0)
        v = RoundDigits(v, item.cRound, item.BrkOkr != 0);
    if (!hand && (item.Prz & NuFlag::CountCurrentMonth)) {
        const TDateTime month = Period.Results.Month();
        v = RoundDigits(v - Period.Results.MonthOrEmpty(month).Calculated.CodeSum(code), item.cRound, item.BrkOkr != 0);
        if (allCards_)
            v = RoundDigits(v - Period.OtherResults.MonthOrEmpty(month).Calculated.CodeSum(code), item.cRound,
                            item.BrkOkr != 0);
    }
    if ((item.Prz & NuFlag::NegativeToZero) && v < 0)
        v = 0;
    if (v == 0)
        return;
    AddResult(code, task, v, task.RepMY, hand);
    if (owner_.Trace && started.isValid())
        parser_->AddMessage(
            QStringLiteral("Окончание расчета: Код %1, Время: %2").arg(task.NuCode).arg(started.elapsed() % 1000));
}

bool TZpCalcWorker::RunFormula(const QString& formula, double& value, QString& error)
{
    try {
        if (parser_->Execute(formula, value))
            return true;
        error = parser_->ErrorText;
    } catch (const EZpCancelled&) {
        throw;
    } catch (const Exception& e) {
        // A formula the reader let through but could not turn into a
        // program is that formula's error, not the run's.
        error = e.Message();
    }
    value = 0;
    return false;
}

void TZpCalcWorker::AddResult(int code, const TZdnMemItem& task, double value, TDateTime repMY, bool calced)
{
    if (!FitsMoney(value)) {
        // A sum the results cannot hold is this code's error: the employee
        // and the run go on without it.
        const QString text = QStringLiteral("Переполнение денежной величины");
        parser_->AddMessage(context_ && context_->CurNuCode == QString::number(code)
                                ? text
                                : text + QStringLiteral(" (результат кода %1)").arg(code));
        return;
    }
    const int type = owner_.CodeInfo(code).NuType;
    if (type == 1)
        accrued_ += value;
    else if (type == 2 || type == 3)
        deducted_ += value;
    TZpResult r;
    r.NuCode = code;
    r.Podr = task.Podr;
    r.Kat = task.Kat;
    r.GrpCode = task.GrpCode;
    r.VidOpl = task.VidOpl;
    r.Bud = task.Bud;
    r.ZdCode = task.KeyZdn;
    r.ClcID = owner_.clcID_;
    r.TaskCode = task.NuCode;
    r.CalcMY = owner_.calcMonth_;
    r.RepMY = repMY;
    r.Calced = calced;
    r.Rez = value;
    Period.Results.AddResult(r);
}

void TZpCalcWorker::AddCodeResult(int code, double value, TDateTime repMY)
{
    if (task_)
        AddCodeResult(code, value, repMY, *task_);
}

void TZpCalcWorker::AddCodeResult(int code, double value, TDateTime repMY, const TZdnMemItem& task)
{
    if (value == 0)
        return;
    const TCalcCodeInfo& info = owner_.CodeInfo(code);
    if ((info.Prz & NuFlag::NegativeToZero) && value < 0)
        return;
    value = RoundDigits(value, info.cRound, info.BrkOkr != 0);
    if (value == 0)
        return;
    int y = 0, m = 0, d = 0;
    repMY.Decode(y, m, d);
    AddResult(code, task, value, TDateTime::FromDate(y, m, 1), false);
}

void TZpCalcWorker::CallResultSum(TResultSumHandler handler, const TZpCallArgs& args, double& result)
{
    if (ReadsRunResults(handler))
        for (int i = 0; i < args.Count; ++i)
            if (const TNuList* list = args[i].List)
                NoteLaterReads(*list);
    // ТекКат and ТекГрп hold user codes; the results carry dictionary codes.
    TGlbVarList& globals = parser_->Globals();
    if (globals.Generation() != filterVariablesGeneration_ || !katVariable_ || !grpVariable_) {
        katVariable_ = globals.Find(u"ТекКат");
        grpVariable_ = globals.Find(u"ТекГрп");
        filterVariablesGeneration_ = globals.Generation();
    }
    auto usrCode = [](const TGlbVariable* v) { return v ? int(v->Value) : 0; };
    const TZpEmpAttr& attr = SysData().EmpAttr();
    const int kat = attr.Categories.CodeByUsrCode(usrCode(katVariable_));
    const int grp = attr.Groups.CodeByUsrCode(usrCode(grpVariable_));
    std::vector<int> kats;
    attr.Categories.DescendantsOf(kat, kats);
    for (TZpAllRes* store : {&Period.Results, &Period.OtherResults}) {
        store->SetCategoryFilter(kats);
        store->SetGroupFilter(grp);
    }
    const TResultSumScope scope{.Results = Period.Results,
                                .OtherResults = Period.OtherResults,
                                .AllCards = allCards_,
                                .CalcMonth = owner_.calcMonth_,
                                .EmpKey = inputs_->Emp.KeyEmp,
                                .ClcID = owner_.clcID_,
                                .ParentClcID = owner_.parentClcID_,
                                .ChildClcID = owner_.childClcID_,
                                .ChildCalcs = owner_.childCalcs_,
                                .TaskKey = task_ ? task_->KeyZdn : 0,
                                .Accrued = accrued_,
                                .Deducted = deducted_,
                                .Query = *query_,
                                .Parser = *parser_,
                                .Categories = attr.Categories,
                                .Kats = kats,
                                .Kat = kat,
                                .Grp = grp,
                                .Relatives = inputs_->RelativesRead ? &inputs_->Relatives : nullptr,
                                .RelativeClcID = reader_.Params.RelativeClcID};
    handler(scope, args, result);
}

void TZpCalcWorker::CallDateFunction(TDateFunctionHandler handler, const TZpCallArgs& args, double& result)
{
    handler(TDateFunctionScope{.CalcMonth = owner_.calcMonth_, .Parser = *parser_}, args, result);
}

void TZpCalcWorker::CallWorkerFunction(TWorkerFunction handler, const TZpCallArgs& args, double& result)
{
    handler(*this, args, result);
}

void TZpCalcWorker::ReportMissingFormula(const TZdnMemItem& task)
{
    const QString q = QStringLiteral("\"");
    QString kat, podr, grp, vid;
    bool hasVid = false;
    owner_.AttributeNames(task, kat, podr, grp, vid, hasVid);
    QString text = QStringLiteral("Не найдена формула для категории ") + q + kat + q + QStringLiteral(",подразделения ")
                   + q + podr + q + QStringLiteral(",группы ") + q + grp + q;
    if (hasVid)
        text += QStringLiteral(",системы оплат ") + q + vid + q;
    parser_->AddMessage(text);
}

int TZpCalcWorker::OwnStep() const
{
    // Codes evaluated by РасчКод and РасчСум are asked for on purpose.
    return item_ && inputs_ && codeChain_.empty() ? owner_.CodeInfo(item_->RzCode).Step : -1;
}

void TZpCalcWorker::NoteLaterRead(int code)
{
    NoteOnce(QStringLiteral("later %1 %2").arg(item_->RzCode).arg(code),
             QStringLiteral("Таб.№ %1, код=%2: формула читает код %3, который вычисляется позже в порядке "
                            "вычислений")
                 .arg(inputs_->Emp.TabNum)
                 .arg(item_->RzCode)
                 .arg(code));
}

double TZpCalcWorker::CodeValue(int code)
{
    const int own = OwnStep();
    if (own >= 0 && owner_.CodeInfo(code).Step > own)
        NoteLaterRead(code);
    return Period.Results.CodeSum(code);
}

void TZpCalcWorker::NoteLaterReads(const TNuList& list)
{
    const int own = OwnStep();
    if (own < 0)
        return;
    auto later = [&](int code) { return owner_.CodeInfo(code).Step > own; };
    // A code written into the formula's own list is read on purpose: it is
    // named when its step comes later. A summation list is shared by many
    // formulas and commonly holds codes of later steps too (an accrual total
    // read before the last accruals): only a list none of whose codes of the
    // order has been computed yet reads nothing by mistake.
    for (int code : list.Written)
        if (later(code))
            NoteLaterRead(code);
    bool anyInOrder = false;
    for (int code : list.Codes) {
        const int step = owner_.CodeInfo(code).Step;
        if (step < 0)
            continue;
        if (step <= own)
            return;
        anyInOrder = true;
    }
    if (anyInOrder)
        for (int code : list.Codes)
            if (later(code))
                NoteLaterRead(code);
}

void TZpCalcWorker::NoteOnce(const QString& key, const QString& text)
{
    if (runNotes_.find(key) == runNotes_.end())
        runNotes_.emplace(key, TRunNote{inputs_ ? inputs_->Emp.KeyEmp : 0, text});
}

void TZpCalcWorker::NoteTasksOutsideOrder()
{
    const TZdnMemTab& tasks = table_->Tasks();
    for (int i = 0; i < tasks.Count(); ++i) {
        const TZdnMemItem& task = tasks.At(i);
        if (task.KeyZdn > 0 && !owner_.CodeInfo(task.NuCode).InOrder)
            NoteOnce(QStringLiteral("order %1").arg(task.NuCode),
                     QStringLiteral("Таб.№ %1: Код %2 не входит в порядок вычислений")
                         .arg(inputs_->Emp.TabNum)
                         .arg(task.NuCode));
    }
}

double TZpCalcWorker::CharacteristicValue(const TZpPrzItem& item, const double* dates, int count)
{
    const TValPrzList* values = ValuesOf(item);
    if (!values)
        return 0;
    return values->ValueAt(item.ID, std::vector<double>(dates, dates + std::max(count, 0)), Period.Results.Month());
}

void TZpCalcWorker::Write()
{
    TPendingEmployee p;
    p.Key = table_->Inputs().Emp.KeyEmp;
    p.TabNum = table_->Inputs().Emp.TabNum;
    p.Stamp = table_->StampOf(p.Key);
    p.Mark = !empError_ && !noVacationKind_;
    Period.Results.CollectWritten(owner_.calcMonth_, p.Results);
    p.Extra = table_->NewVirtualSql();
    p.Kept = table_->NewVirtualKeys();
    if (p.Mark) {
        const QString values = TmpValues.Sql();
        if (!values.isEmpty())
            p.Extra << values;
    }
    pending_.push_back(std::move(p));
}

bool TZpCalcWorker::WriteEmployees(const std::vector<TPendingEmployee>& employees, std::vector<int>& changed)
{
    changed.clear();
    PgConnection& connection = db_->Connection();
    PgTransaction transaction(connection);
    // The place's row stays share-locked until the commit: a move or return
    // of the month waits for these employees, and a run that finds the
    // place in another month writes nothing more.
    ++Statements;
    if (!owner_.CheckPlaceMonth(connection, true))
        return false;

    // The employees' change stamps in key order (their calculation locks
    // come after, with the old results' delete): a writer of their inputs
    // that has not ended is waited for (one that comes now waits for this
    // commit), and an employee whose card or tasks changed since its block
    // was read is left out. The run's own virtual tasks are no such change
    // (the calculation's functions write them).
    std::vector<int> keys;
    QStringList stamps;
    for (const TPendingEmployee& p : employees) {
        keys.push_back(p.Key);
        stamps << QString::number(p.Stamp);
    }
    const QString list = KeyList(keys);
    const PgResult moved = connection.Exec(
        QStringLiteral("SELECT zpCalcEmpsHold(ARRAY[%1]::int[], ARRAY[%2]::bigint[])").arg(list, stamps.join(u',')));
    ++Statements;
    for (int i = 0; i < moved.RowCount(); ++i)
        changed.push_back(moved.TextAt(i, 0).toInt());

    std::vector<const TPendingEmployee*> kept;
    std::vector<int> keptKeys, keptTasks;
    for (const TPendingEmployee& p : employees) {
        if (std::binary_search(changed.begin(), changed.end(), p.Key))
            continue;
        kept.push_back(&p);
        keptKeys.push_back(p.Key);
        keptTasks.insert(keptTasks.end(), p.Kept.begin(), p.Kept.end());
    }
    if (kept.empty()) {
        transaction.Commit();
        return true;
    }
    QStringList sql;
    sql << table_->ReplaceSql(keptKeys, keptTasks);
    for (const TPendingEmployee* p : kept)
        sql << p->Extra;
    // The rows are stamped with the server's time of their transaction.
    sql << QStringLiteral("SELECT LOCALTIMESTAMP");
    const std::vector<PgResult> answers = connection.ExecBatch(sql.join(QStringLiteral(";\n")));
    const QString stamped = answers.back().TextAt(0, 0);
    PgCopyRows& results = copyResults_;
    PgCopyRows& marks = copyMarks_;
    results.Clear();
    marks.Clear();
    for (const TPendingEmployee* p : kept) {
        TZpAllRes::CopyRows(results, p->Key, p->Results, owner_.place_, owner_.userCode_, stamped);
        if (p->Mark) {
            marks.Add(p->Key).Add(owner_.calcMonth_).Add(owner_.clcID_).Add(0).Add(owner_.userCode_).Add(stamped);
            marks.EndRow();
        }
    }
    Statements += 2;
    const auto copy = [&](const QString& table, const QString& columns, const PgCopyRows& rows) {
        if (rows.IsEmpty())
            return;
        if (!stagedWrites_) {
            connection.CopyIn(QStringLiteral("COPY ") + table + u'(' + columns + QStringLiteral(") FROM STDIN"),
                              rows.Data());
        } else {
            const QString stage = QStringLiteral("lw_stage_") + table.toLower();
            connection.CopyIn(QStringLiteral("COPY ") + stage + u'(' + columns + QStringLiteral(") FROM STDIN"),
                              rows.Data());
            connection.Exec(QStringLiteral("INSERT INTO ") + table + u'(' + columns + QStringLiteral(") SELECT ")
                            + columns + QStringLiteral(" FROM ") + stage + QStringLiteral(";TRUNCATE ") + stage);
        }
        ++Statements;
    };
    copy(QStringLiteral("ZpRez"), QLatin1String(TZpAllRes::kCopyColumns), results);
    copy(QStringLiteral("ZpClcEmp"), QStringLiteral("EmpCode,CalcMY,ClcID,VedCode,UsrCode,ChgDate"), marks);
    transaction.Commit();
    return true;
}

void TZpCalcWorker::CommitWritten()
{
    if (pending_.empty())
        return;
    std::vector<TPendingEmployee> block;
    block.swap(pending_);
    std::vector<int> changed;
    // Says what was not written of the block: employees whose inputs changed
    // are named; when the place left the month, the run stops.
    const auto report = [&](const std::vector<TPendingEmployee>& written, bool inMonth) {
        if (!inMonth) {
            owner_.written_ -= int(written.size());
            Stopped = true;
            owner_.Interrupted = true;
            return;
        }
        owner_.written_ -= int(changed.size());
        for (const TPendingEmployee& p : written)
            if (std::binary_search(changed.begin(), changed.end(), p.Key))
                parser_->AddMessage(QStringLiteral("Таб.№ %1: данные работника изменены другим пользователем во "
                                                   "время расчета, результаты не записаны")
                                        .arg(p.TabNum));
    };
    bool inMonth = false;
    try {
        inMonth = WriteEmployees(block, changed);
    } catch (...) {
        // One employee can spoil the block (a calculation closed meanwhile):
        // the employees are then written one by one, those before it stay,
        // and its error ends the run.
        size_t done = 0;
        try {
            for (; done < block.size(); ++done) {
                const std::vector<TPendingEmployee> one{block[done]};
                report(one, WriteEmployees(one, changed));
                if (Stopped) {
                    owner_.written_ -= int(block.size() - done - 1);
                    return;
                }
            }
        } catch (...) {
            owner_.written_ -= int(block.size() - done);
            throw;
        }
        return;
    }
    report(block, inMonth);
}

// --- What the built-in functions read and change ----------------------------

TZdnMemTab& TZpCalcWorker::Tasks() const
{
    return table_->Tasks();
}

TZpClndr& TZpCalcWorker::Calendar() const
{
    if (!calendar_)
        throw Exception(QStringLiteral("Указан несуществующий календарь."));
    return *calendar_;
}

TZpClndr& TZpCalcWorker::CodeCalendar() const
{
    const int clnd = task_ ? owner_.CodeCalendarOf(task_->NuCode) : 0;
    return clnd > 0 ? calendars_->FindByCode(clnd) : Calendar();
}

TDateTime TZpCalcWorker::TaskMonth() const
{
    return Period.Results.Month();
}

TDateTime TZpCalcWorker::TaskPeriodEnd() const
{
    const TDateTime end = LastDayOfMonth(TaskMonth());
    if (task_ && !task_->EndDate.IsZero() && task_->EndDate < end)
        return task_->EndDate;
    return end;
}

double TZpCalcWorker::EvaluateCode(const TZdnMemItem& task, bool setCode)
{
    if (codeOverflow_)
        return 0;
    const TZpRangeItem* step = owner_.rngFrms_.Range.FindByCode(task.NuCode);
    if (!step)
        return 0;
    if (int(codeChain_.size()) >= kMaxCodeNesting) {
        // Formulas that call each other would go on until the stack gives
        // out: the chain is cut here and every call above it gives 0.
        QStringList chain;
        for (int code : codeChain_)
            chain << QString::number(code);
        chain << QString::number(task.NuCode);
        parser_->AddMessage(QStringLiteral("Коды вызывают друг друга глубже %1 уровней: %2")
                                .arg(kMaxCodeNesting)
                                .arg(chain.join(QStringLiteral(" -> "))));
        codeOverflow_ = true;
        nestingFailed_ = true;
        return 0;
    }
    const QString formula =
        step->FindFormula({owner_.clcID_, task.Kat, task.Podr, task.GrpCode, task.VidOpl, task.RepMY});
    if (formula.isEmpty()) {
        if (!(step->Prz & NuFlag::NoFormulas))
            parser_->AddMessage(QStringLiteral("Нет формулы для кат=%1,расч=%2,подр=%3,грп.=%4,опл.=%5")
                                    .arg(task.Kat)
                                    .arg(owner_.clcID_)
                                    .arg(task.Podr)
                                    .arg(task.GrpCode)
                                    .arg(task.VidOpl));
        return 0;
    }
    struct Restore {
        TZpCalcWorker& w;
        bool only, otherOnly;
        int code;
        ~Restore()
        {
            w.Period.Results.SetMonthOnly(only);
            w.Period.OtherResults.SetMonthOnly(otherOnly);
            if (w.task_)
                w.task_->NuCode = code;
            w.codeChain_.pop_back();
            if (w.codeChain_.empty())
                w.codeOverflow_ = false;
        }
    } restore{*this, Period.Results.MonthOnly(), Period.OtherResults.MonthOnly(), task_ ? task_->NuCode : 0};
    codeChain_.push_back(task.NuCode);
    Period.Results.SetMonthOnly(true);
    Period.OtherResults.SetMonthOnly(true);
    if (task_ && setCode)
        task_->NuCode = task.NuCode;
    double v = 0;
    QString error;
    if (!RunFormula(formula, v, error)) {
        parser_->AddMessage(QStringLiteral("Ошибка в формуле н/у %1 :\r\n%2").arg(task.NuCode).arg(error));
        return 0;
    }
    if (codeOverflow_)
        return 0;
    v = RoundDigits(v, step->cRound, step->BrkOkr != 0);
    if ((step->Prz & NuFlag::NegativeToZero) && v < 0)
        v = 0;
    return v;
}

const TValPrzList* TZpCalcWorker::ValuesOf(const TZpPrzItem& item)
{
    switch (item.Spr) {
    case 1:
        return &orgValues_;
    case 2:
        podrValues_.SetRecord(task_ ? task_->Podr : inputs_ ? inputs_->Emp.Podr : 0);
        return &podrValues_;
    case 3:
        return &Period.Values;
    default:
        return nullptr;
    }
}

void TZpCalcWorker::CreateTask(const TZdnMemItem& task)
{
    // A batch evaluation writes nothing.
    if (!item_)
        return;
    table_->CreateVirtualTask(*query_, task, owner_.place_, owner_.userCode_);
}

bool TZpCalcWorker::EvaluateBatch(const std::vector<int>& keys, const TZpFrmsList& formulas, int nuCode,
                                  std::vector<double>& values)
{
    TCalcMessageScope messages(&Messages, owner_.Trace);
    context_ = &messages.Context();
    struct Restore {
        TZpCalcWorker& w;
        ~Restore()
        {
            w.context_ = nullptr;
            w.inputs_ = nullptr;
            w.Period.Clear();
        }
    } restore{*this};

    values.assign(keys.size(), 0.0);
    const size_t block = size_t(std::max(reader_.BlockSize, 1));
    std::vector<TEmpInputs> inputs;
    for (size_t from = 0; from < keys.size(); from += block) {
        const size_t to = std::min(keys.size(), from + block);
        std::vector<int> sorted(keys.begin() + long(from), keys.begin() + long(to));
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        reader_.ReadBlock(*query_, sorted, inputs);
        for (size_t i = from; i < to; ++i) {
            if (owner_.Interrupted) {
                LeftOut = true;
                return true;
            }
            const size_t at = size_t(std::lower_bound(sorted.begin(), sorted.end(), keys[i]) - sorted.begin());
            const TEmpInputs& in = inputs[at];
            if (!in.Found)
                continue;
            if (owner_.Sink.Stage)
                owner_.Sink.Stage(QStringLiteral("Чтение признаков"));
            PrepareEmployee(in);
            // The messages name the employee and the code evaluated for it.
            context_->CurNuCode = QString::number(nuCode);
            task_ = nullptr;
            item_ = nullptr;
            for (double& value : TaskValues)
                value = 0;
            for (TZpAllRes* store : {&Period.Results, &Period.OtherResults}) {
                store->SetMonth(owner_.calcMonth_);
                store->SetMonthOnly(true);
            }
            const TCalcEmp& emp = in.Emp;
            const QString formula = formulas.FindFormula(
                formulas.FirstOf(nuCode), nuCode,
                {owner_.clcID_, emp.Kat, emp.Podr, emp.GrpCode, emp.VidOpl, Period.Results.Month()});
            if (formula.isEmpty()) {
                TZdnMemItem attributes;
                attributes.Kat = emp.Kat;
                attributes.Podr = emp.Podr;
                attributes.GrpCode = emp.GrpCode;
                attributes.VidOpl = emp.VidOpl;
                ReportMissingFormula(attributes);
                continue;
            }
            if (owner_.Sink.Stage)
                owner_.Sink.Stage(QStringLiteral("Вычисление формулы"));
            double v = 0;
            QString error;
            bool ok = false;
            try {
                ok = RunFormula(formula, v, error);
            } catch (const EZpCancelled&) {
                LeftOut = true;
                return true;
            }
            if (!ok) {
                parser_->AddMessage(QStringLiteral("Ошибка в формуле :\r\n%1").arg(error));
                return false;
            }
            values[i] = v;
            ++owner_.written_;
            // The batch runs on the window's thread: its cancel button is
            // served between employees.
            owner_.ReportStep();
            if (owner_.Sink.ProcessEvents)
                owner_.Sink.ProcessEvents();
        }
    }
    return true;
}
