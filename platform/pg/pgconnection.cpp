#include "platform/pg/pgconnection.h"

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/pg/pgcopyoutrow.h"
#include "platform/pg/pgerror.h"
#include "platform/variant.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

struct PgNoticeBridge {
    static void Receive(void* arg, const PGresult* res)
    {
        auto* self = static_cast<PgConnection*>(arg);
        PgNotice n;
        n.severity = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SEVERITY));
        n.sqlState = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        n.message = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        // Nobody may ever take them: a long run of a chatty server function
        // must not grow the list without end.
        if (self->notices_.size() >= PgConnection::kNoticeLimit)
            self->notices_.removeFirst();
        self->notices_.append(n);
        if (self->noticeHandler_)
            self->noticeHandler_(n);
    }
};

namespace {

// Settings that the framework's literal builders, date literals and result
// readers rely on. They go in the startup packet, which outranks what a
// database or role sets (ALTER DATABASE/ROLE … SET): with
// standard_conforming_strings off, a backslash in a stored value would turn
// a quoted literal into SQL. reported: the server tells the client of every
// change, so a statement that changes one is noticed.
struct PinnedSetting {
    const char* name;
    const char* option; // as written after -c (no blanks)
    const char* shown;  // as the server reports it
    bool reported;
};
const PinnedSetting kPinned[] = {
    {"standard_conforming_strings", "on", "on", true},
    {"DateStyle", "ISO,MDY", "ISO, MDY", true},
    {"IntervalStyle", "postgres", "postgres", true},
    {"extra_float_digits", "1", "1", false},
    {"bytea_output", "hex", "hex", false},
};

const std::pair<const char*, const char*> kClientKeepalives[] = {
    {"keepalives", "1"},       {"keepalives_idle", "20"},     {"keepalives_interval", "10"},
    {"keepalives_count", "3"}, {"tcp_user_timeout", "50000"},
};
const char* const kServerKeepalives =
    " -c tcp_keepalives_idle=20 -c tcp_keepalives_interval=10 -c tcp_keepalives_count=3 -c tcp_user_timeout=50000";

QString Field(const PGresult* res, int code)
{
    const char* v = res ? PQresultErrorField(res, code) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

std::atomic<qint64> roundTrips{0};

bool IsCopy(ExecStatusType st)
{
    return st == PGRES_COPY_OUT || st == PGRES_COPY_IN || st == PGRES_COPY_BOTH;
}

// Text form of a parameter; binary only for byte arrays.
struct ParamText {
    QByteArray data;
    bool null = false;
    bool binary = false;
};

ParamText ToParam(const QVariant& v)
{
    ParamText p;
    if (VarIsEmptyOrNull(v)) {
        p.null = true;
        return p;
    }
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<TDateTime>()) {
        TDateTime d = v.value<TDateTime>();
        p.data = d.ToQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    } else if (t == QMetaType::fromType<Currency>()) {
        p.data = v.value<Currency>().ToString().toLatin1();
    } else if (t.id() == QMetaType::QByteArray) {
        p.data = v.toByteArray();
        p.binary = true;
    } else if (t.id() == QMetaType::Bool) {
        p.data = v.toBool() ? "t" : "f";
    } else if (t.id() == QMetaType::Double || t.id() == QMetaType::Float) {
        p.data = QByteArray::number(v.toDouble(), 'g', 17);
    } else if (t.id() == QMetaType::QDate) {
        p.data = v.toDate().toString(Qt::ISODate).toLatin1();
    } else if (t.id() == QMetaType::QDateTime) {
        p.data = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    } else {
        QString s = v.toString();
        if (s.contains(QChar(0)))
            throw Exception(QStringLiteral("Текст с нулевым символом нельзя передать серверу"));
        p.data = s.toUtf8();
    }
    return p;
}

// A caller's callback that throws while a text is being read: the text is
// read to its end all the same, so that the connection is ready for the
// next one, no callback runs after the one that threw, and its exception
// passes on once the text has ended.
class CallbackStop {
public:
    template <typename Callback>
    void Call(Callback&& callback)
    {
        if (stopped_)
            return;
        try {
            callback();
        } catch (...) {
            stopped_ = std::current_exception();
        }
    }
    void RethrowIfStopped() const
    {
        if (stopped_)
            std::rethrow_exception(stopped_);
    }

private:
    std::exception_ptr stopped_;
};

} // namespace

PgConnection::PgConnection() = default;

PgConnection::~PgConnection()
{
    Close();
}

void PgConnection::Open(const PgParams& params)
{
    Close();
    params_ = params;
    PgParams effective = params;
    // A workstation that disappears (cable, sleep, power) must not keep its
    // server session, and with it its document locks, for the hours that the
    // system's TCP defaults would take: both ends probe an idle connection
    // and give up after 20 + 3 × 10 seconds. Unix-socket sessions ignore it.
    for (const auto& [key, value] : kClientKeepalives)
        if (effective.value(QString::fromLatin1(key)).isEmpty())
            effective.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    QString options = effective.value(QStringLiteral("options")).trimmed();
    for (const PinnedSetting& p : kPinned)
        options += QStringLiteral(" -c %1=%2").arg(QLatin1String(p.name), QLatin1String(p.option));
    options += QLatin1String(kServerKeepalives);
    effective.insert(QStringLiteral("options"), options.trimmed());
    effective.insert(QStringLiteral("client_encoding"), QStringLiteral("UTF8"));
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    for (auto it = effective.begin(); it != effective.end(); ++it) {
        if (it.value().isEmpty())
            continue;
        keys.push_back(it.key().toUtf8());
        values.push_back(it.value().toUtf8());
    }
    std::vector<const char*> k;
    std::vector<const char*> v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    conn_ = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn_)
        throw EPgError(QString::fromLatin1(kSqlStateClientLost), QStringLiteral("Недостаточно памяти для соединения"));
    if (PQstatus(conn_) != CONNECTION_OK) {
        QString msg = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQfinish(conn_);
        conn_ = nullptr;
        throw EPgError(QString::fromLatin1(kSqlStateClientLost),
                       QStringLiteral("Не удалось соединиться с сервером базы данных"), msg);
    }
    AfterConnect();
}

void PgConnection::AfterConnect()
{
    PQsetNoticeReceiver(conn_, &PgNoticeBridge::Receive, this);
    ++sessions_;
    prepared_.clear();
    depth_ = 0;
    rollbackOnly_ = false;
    transactionLost_ = false;
}

void PgConnection::Close()
{
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    prepared_.clear();
    depth_ = 0;
    rollbackOnly_ = false;
    transactionLost_ = false;
}

bool PgConnection::IsOpen() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

bool PgConnection::IsBroken() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_BAD;
}

bool PgConnection::Reset(const std::function<void()>& setup)
{
    // The open scopes of the caller's transaction outlive the session they
    // began on: they are put back, as lost, whatever happens below.
    struct KeepScopes {
        PgConnection& c;
        int depth;
        ~KeepScopes()
        {
            if (depth > 0) {
                c.depth_ = depth;
                c.transactionLost_ = true;
            }
        }
    } keep{*this, depth_};
    depth_ = 0;
    rollbackOnly_ = false;
    transactionLost_ = false;
    if (!conn_) {
        try {
            Open(params_);
        } catch (const EPgError&) {
            return false;
        }
    } else {
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK)
            return false;
        AfterConnect();
    }
    if (setup)
        setup();
    return true;
}

QString PgConnection::Database() const
{
    return conn_ ? QString::fromUtf8(PQdb(conn_)) : params_.value(QStringLiteral("dbname"));
}

QString PgConnection::User() const
{
    return conn_ ? QString::fromUtf8(PQuser(conn_)) : params_.value(QStringLiteral("user"));
}

int PgConnection::BackendPid() const
{
    return conn_ ? PQbackendPID(conn_) : 0;
}

int PgConnection::ServerVersion() const
{
    return conn_ ? PQserverVersion(conn_) : 0;
}

void PgConnection::ThrowLastError(const QString& statement, PGresult* res)
{
    const bool lost = conn_ && PQstatus(conn_) == CONNECTION_BAD;
    QString state = Field(res, PG_DIAG_SQLSTATE);
    QString primary = Field(res, PG_DIAG_MESSAGE_PRIMARY);
    if (primary.isEmpty())
        primary = QString::fromUtf8(conn_ ? PQerrorMessage(conn_) : "").trimmed();
    if (state.isEmpty() || lost)
        state = state.isEmpty() || !state.startsWith(QLatin1String("57P")) ? QString::fromLatin1(kSqlStateClientLost)
                                                                           : state;
    if (lost || IsConnectionLostState(state))
        // The client library and the server's farewell speak their own
        // language: the user reads ours, theirs follows as the detail.
        Fail(EPgError(state, QStringLiteral("Соединение с сервером базы данных потеряно"), primary, {}, statement));
    Fail(EPgError(state, primary, Field(res, PG_DIAG_MESSAGE_DETAIL), Field(res, PG_DIAG_MESSAGE_HINT), statement));
}

void PgConnection::Fail(const EPgError& e)
{
    if (e.IsConnectionLost()) {
        // The server's half of an open transaction is gone with the session.
        if (depth_ > 0)
            transactionLost_ = true;
        if (lostHandler_ && !inLostHandler_) {
            struct Flag {
                bool& on;
                ~Flag() { on = false; }
            } flag{inLostHandler_ = true};
            mayRunAgain_ = false;
            mayRunAgain_ = lostHandler_();
        }
    }
    throw e;
}

void PgConnection::CheckUsable(const QString& statement)
{
    if (!conn_)
        throw EPgError(QString::fromLatin1(kSqlStateClientLost), QStringLiteral("Нет соединения с сервером"), {}, {},
                       statement);
    // Run on a new session, the statement would be committed at once while
    // the caller believes it part of a transaction that no longer exists.
    if (transactionLost_)
        throw EPgError(QString::fromLatin1(kSqlStateTransactionFailed),
                       QStringLiteral("Транзакция прервана: соединение с сервером было потеряно, её работа не "
                                      "сохранена. Команды не выполняются до её завершения"),
                       {}, {}, statement);
    if (PQstatus(conn_) == CONNECTION_BAD)
        ThrowLastError(statement, nullptr);
}

EPgError PgConnection::EndCopy(int status, const QString& statement)
{
    // Rows of COPY go over the connection as a stream of their own, which
    // no caller here reads or writes: the copy is ended at once, so that
    // the connection is usable again, and the statement counts as failed.
    const QString message = QStringLiteral("Команда COPY с обменом данными через соединение (STDIN, STDOUT) здесь "
                                           "не выполняется: читайте строки запросом SELECT");
    if (status == PGRES_COPY_OUT) {
        char* buffer = nullptr;
        while (PQgetCopyData(conn_, &buffer, 0) > 0) {
            PQfreemem(buffer);
            buffer = nullptr;
        }
    } else {
        PQputCopyEnd(conn_, message.toUtf8().constData());
    }
    return EPgError(QStringLiteral("0A000"), message, {}, {}, statement);
}

void PgConnection::KeepPinnedSettings()
{
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) == PQTRANS_INERROR)
        return;
    QStringList drifted;
    for (const PinnedSetting& p : kPinned) {
        const char* shown = p.reported ? PQparameterStatus(conn_, p.name) : nullptr;
        if (shown && qstrcmp(shown, p.shown) != 0)
            drifted << QStringLiteral("SET %1 = '%2'").arg(QLatin1String(p.name), QLatin1String(p.shown));
    }
    if (drifted.isEmpty())
        return;
    ++roundTrips;
    PGresult* r = PQexec(conn_, drifted.join(u';').toUtf8().constData());
    PQclear(r);
}

std::vector<PgResult> PgConnection::ExecBatch(const QString& sql)
{
    std::vector<PgResult> results;
    RunText(sql, false, [&](PGresult* r) { results.emplace_back(r); });
    return results;
}

void PgConnection::ExecRowByRow(const QString& sql, const std::function<void(int set, const PgResult& row)>& onRow)
{
    int set = 0;
    CallbackStop stop;
    RunText(sql, true, [&](PGresult* r) {
        const PgResult result(r);
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE)
            stop.Call([&] { onRow(set, result); });
        else if (PQnfields(r) > 0)
            ++set; // the end of a statement's rows
    });
    stop.RethrowIfStopped();
}

void PgConnection::ExecResultByResult(const QString& sql,
                                      const std::function<void(int set, const PgResult& rows)>& onResult)
{
    int set = 0;
    CallbackStop stop;
    RunText(sql, false, [&](PGresult* r) {
        const PgResult result(r);
        if (PQnfields(r) == 0)
            return;
        const int at = set++;
        stop.Call([&] { onResult(at, result); });
    });
    stop.RethrowIfStopped();
}

void PgConnection::ExecCopyOut(const QString& sql, const std::function<void(int copy, PgCopyOutRow& row)>& onRow)
{
    PgCopyOutRow row;
    ExecCopyOutLines(sql, [&](int copy, char* text, int size) {
        row.Split(text, size);
        onRow(copy, row);
    });
}

void PgConnection::ExecCopyOutLines(const QString& sql,
                                    const std::function<void(int copy, char* line, int size)>& onLine)
{
    CallbackStop stop;
    const std::function<void(int, char*, int)> take = [&](int copy, char* text, int size) {
        stop.Call([&] { onLine(copy, text, size); });
    };
    RunText(
        sql, false, [](PGresult* r) { PQclear(r); }, &take);
    stop.RethrowIfStopped();
}

void PgConnection::RunText(const QString& sql, bool rowByRow, const std::function<void(PGresult*)>& take,
                           const std::function<void(int copy, char* row, int size)>* copyOut)
{
    CheckUsable(sql);
    if (sql.contains(QChar(0)))
        throw Exception(QStringLiteral("Текст с нулевым символом нельзя передать серверу"));
    ++roundTrips;
    if (!PQsendQuery(conn_, sql.toUtf8().constData()))
        ThrowLastError(sql, nullptr);
    if (rowByRow)
        PQsetSingleRowMode(conn_);
    std::unique_ptr<PGresult, void (*)(PGresult*)> failed(nullptr, PQclear);
    std::optional<EPgError> copyRefused;
    int copies = 0;
    while (PGresult* r = PQgetResult(conn_)) {
        ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COPY_OUT && copyOut) {
            PQclear(r);
            const int copy = copies++;
            for (;;) {
                char* buffer = nullptr;
                // -1 at the copy's end, -2 on a failure, which the next
                // result tells.
                const int size = PQgetCopyData(conn_, &buffer, 0);
                if (size < 0)
                    break;
                const std::unique_ptr<char, void (*)(void*)> held(buffer, PQfreemem);
                (*copyOut)(copy, buffer, size);
            }
            continue;
        }
        if (IsCopy(st)) {
            PQclear(r);
            if (!copyRefused)
                copyRefused = EndCopy(st, sql);
            continue;
        }
        if (st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR) {
            // Keep the first failure; read on so the connection is ready again.
            if (!failed)
                failed.reset(r);
            else
                PQclear(r);
            continue;
        }
        take(r);
    }
    if (PQstatus(conn_) == CONNECTION_BAD)
        ThrowLastError(sql, failed.get());
    // A refused copy is the batch's first trouble: a COPY FROM STDIN that
    // was ended fails on the server with it, a COPY TO STDOUT is told here.
    if (copyRefused)
        Fail(*copyRefused);
    if (failed)
        ThrowLastError(sql, failed.get());
    if (rollbackOnly_ == false && depth_ > 0 && PQtransactionStatus(conn_) == PQTRANS_IDLE)
        depth_ = 0; // the text ended the transaction itself
    KeepPinnedSettings();
}

qint64 PgConnection::CopyIn(const QString& statement, const QByteArray& rows)
{
    CheckUsable(statement);
    // Only a copy into a table is sent: any other text would run before
    // the server's answer could tell that it was no copy.
    static const QRegularExpression copyIn(QStringLiteral("^\\s*COPY\\s.*\\sFROM\\s+STDIN\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    if (statement.contains(u';') || statement.contains(QChar(0)) || !copyIn.match(statement).hasMatch())
        throw EPgError(QStringLiteral("42601"), QStringLiteral("Строки передаются только командой COPY ... FROM STDIN"),
                       {}, {}, statement);
    ++roundTrips;
    if (!PQsendQuery(conn_, statement.toUtf8().constData()))
        ThrowLastError(statement, nullptr);
    std::unique_ptr<PGresult, void (*)(PGresult*)> failed(nullptr, PQclear);
    bool copying = false;
    // The answer to the statement: the copy's start, or its failure.
    while (PGresult* r = PQgetResult(conn_)) {
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COPY_IN) {
            PQclear(r);
            copying = true;
            break;
        }
        if (!failed)
            failed.reset(r);
        else
            PQclear(r);
    }
    qint64 count = 0;
    if (copying) {
        ++roundTrips;
        const bool sent = PQputCopyData(conn_, rows.constData(), int(rows.size())) == 1;
        const bool ended = PQputCopyEnd(conn_, sent ? nullptr : "the rows were not sent") == 1;
        while (PGresult* r = PQgetResult(conn_)) {
            if (PQresultStatus(r) == PGRES_COMMAND_OK) {
                count = QByteArray(PQcmdTuples(r)).toLongLong();
                PQclear(r);
            } else if (!failed) {
                failed.reset(r);
            } else {
                PQclear(r);
            }
        }
        if (!failed && (!sent || !ended))
            ThrowLastError(statement, nullptr);
    }
    if (PQstatus(conn_) == CONNECTION_BAD || failed)
        ThrowLastError(statement, failed.get());
    KeepPinnedSettings();
    return count;
}

qint64 PgConnection::RoundTrips()
{
    return roundTrips.load(std::memory_order_relaxed);
}

PgResult PgConnection::Exec(const QString& sql)
{
    std::vector<PgResult> all = ExecBatch(sql);
    return all.empty() ? PgResult() : all.back();
}

PgResult PgConnection::ExecParams(const QString& sql, const QVariantList& params)
{
    return ExecBound(sql, params, QByteArray());
}

PgResult PgConnection::ExecPrepared(const QString& sql, const QVariantList& params)
{
    const QByteArray name = PreparedName(sql);
    try {
        return ExecBound(sql, params, name);
    } catch (const EPgError& e) {
        ForgetPreparedAfter(e, sql);
        throw;
    }
}

void PgConnection::ForgetPreparedAfter(const EPgError& e, const QString& sql)
{
    // A kept plan whose columns a changed table would change cannot run
    // again, nor one that a text of the caller's deallocated: its text is
    // prepared anew the next time. (The server keeps the old statement,
    // unused, to the session's end.)
    if (e.SqlState() == QLatin1String("0A000") || e.SqlState() == QLatin1String("26000"))
        prepared_.remove(sql);
}

QByteArray PgConnection::KeptName(const QString& sql)
{
    const auto found = prepared_.find(sql);
    if (found == prepared_.end())
        return QByteArray();
    found->used = ++preparedClock_;
    return found->name;
}

QByteArray PgConnection::NewPreparedName(const QString& sql)
{
    if (sql.contains(QChar(0)))
        throw Exception(QStringLiteral("Текст с нулевым символом нельзя передать серверу"));
    if (prepared_.size() >= kPreparedLimit) {
        auto oldest = prepared_.begin();
        for (auto it = prepared_.begin(); it != prepared_.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        const QByteArray dropped = oldest->name;
        prepared_.erase(oldest);
        Exec(QStringLiteral("DEALLOCATE ") + QString::fromLatin1(dropped));
    }
    // Names are never used twice in a session: one given up may still be
    // the server's (see ExecPrepared).
    return "lw_" + QByteArray::number(++preparedClock_);
}

QByteArray PgConnection::PreparedName(const QString& sql)
{
    CheckUsable(sql);
    const QByteArray kept = KeptName(sql);
    if (!kept.isEmpty())
        return kept;
    const QByteArray name = NewPreparedName(sql);
    ++roundTrips;
    std::unique_ptr<PGresult, void (*)(PGresult*)> r(
        PQprepare(conn_, name.constData(), sql.toUtf8().constData(), 0, nullptr), PQclear);
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        ThrowLastError(sql, r.get());
    prepared_.insert(sql, Prepared{name, preparedClock_});
    return name;
}

std::vector<PgResult> PgConnection::ExecPreparedBatch(const QStringList& statements)
{
    const QString all = statements.join(u';');
    CheckUsable(all);
    // What was sent, in order: a statement's preparing (fresh) or its run.
    struct Step {
        int statement;
        QByteArray name;
        bool prepare;
    };
    std::vector<Step> steps;
    // Room is made before the trip: giving a kept statement up runs a
    // statement of its own. The batch's kept ones were just used, so none of
    // them is the one given up.
    std::vector<QByteArray> names(statements.size());
    for (int i = 0; i < statements.size(); ++i)
        names[i] = KeptName(statements.at(i));
    for (int i = 0; i < statements.size(); ++i) {
        // A text twice in the batch is prepared for its first place only.
        if (names[i].isEmpty())
            names[i] = KeptName(statements.at(i));
        if (!names[i].isEmpty())
            continue;
        names[i] = NewPreparedName(statements.at(i));
        prepared_.insert(statements.at(i), Prepared{names[i], preparedClock_});
        steps.push_back(Step{i, names[i], true});
    }
    // A fresh text is kept only once the server has prepared it.
    const auto forgetFresh = [&] {
        for (const Step& s : steps)
            if (s.prepare)
                prepared_.remove(statements.at(s.statement));
    };
    std::vector<Step> sent;
    ++roundTrips;
    bool ok = PQenterPipelineMode(conn_) == 1;
    for (int i = 0; ok && i < statements.size(); ++i) {
        const auto fresh = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.statement == i; });
        if (fresh != steps.end()) {
            ok = PQsendPrepare(conn_, names[i].constData(), statements.at(i).toUtf8().constData(), 0, nullptr) == 1;
            if (ok)
                sent.push_back(*fresh);
        }
        if (ok)
            ok = PQsendQueryPrepared(conn_, names[i].constData(), 0, nullptr, nullptr, nullptr, 0) == 1;
        if (ok)
            sent.push_back(Step{i, names[i], false});
    }
    if (ok)
        ok = PQpipelineSync(conn_) == 1;
    std::vector<PgResult> results;
    std::unique_ptr<PGresult, void (*)(PGresult*)> failed(nullptr, PQclear);
    int failedStatement = -1;
    bool failedPreparing = false;
    // Every step answers with its result and then none; the trip ends with
    // the sync's mark.
    // A trip not sent whole is not read: the connection is lost.
    for (const Step& s : ok ? sent : std::vector<Step>()) {
        while (PGresult* r = PQgetResult(conn_)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY) {
                if (s.prepare)
                    PQclear(r);
                else
                    results.emplace_back(r);
            } else if (!failed && st != PGRES_PIPELINE_ABORTED) {
                failed.reset(r);
                failedStatement = s.statement;
                failedPreparing = s.prepare;
            } else {
                PQclear(r);
            }
        }
        if (PQstatus(conn_) == CONNECTION_BAD)
            break;
    }
    if (ok && PQstatus(conn_) != CONNECTION_BAD)
        while (PGresult* r = PQgetResult(conn_)) {
            const bool synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (synced)
                break;
        }
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF)
        PQexitPipelineMode(conn_);
    if (!ok || PQstatus(conn_) == CONNECTION_BAD) {
        forgetFresh();
        ThrowLastError(all, failed.get());
    }
    if (failed) {
        const QString& statement = statements.at(failedStatement);
        // The texts prepared fresh after the failing one were never prepared.
        for (const Step& s : steps)
            if (s.statement > failedStatement || (failedPreparing && s.statement == failedStatement))
                prepared_.remove(statements.at(s.statement));
        try {
            ThrowLastError(statement, failed.get());
        } catch (const EPgError& e) {
            ForgetPreparedAfter(e, statement);
            throw;
        }
    }
    if (rollbackOnly_ == false && depth_ > 0 && PQtransactionStatus(conn_) == PQTRANS_IDLE)
        depth_ = 0; // the statements ended the transaction themselves
    return results;
}

PgResult PgConnection::ExecBound(const QString& sql, const QVariantList& params, const QByteArray& prepared)
{
    CheckUsable(sql);
    std::vector<ParamText> texts;
    texts.reserve(params.size());
    for (const QVariant& v : params)
        texts.push_back(ToParam(v));
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const ParamText& p : texts) {
        values.push_back(p.null ? nullptr : p.data.constData());
        lengths.push_back(static_cast<int>(p.data.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    ++roundTrips;
    PGresult* r = prepared.isEmpty() ? PQexecParams(conn_, sql.toUtf8().constData(), static_cast<int>(texts.size()),
                                                    nullptr, values.data(), lengths.data(), formats.data(), 0)
                                     : PQexecPrepared(conn_, prepared.constData(), static_cast<int>(texts.size()),
                                                      values.data(), lengths.data(), formats.data(), 0);
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (IsCopy(st)) {
        PQclear(r);
        const EPgError refused = EndCopy(st, sql);
        // The copy's own end and whatever follows it.
        while (PGresult* rest = PQgetResult(conn_))
            PQclear(rest);
        if (PQstatus(conn_) == CONNECTION_BAD)
            ThrowLastError(sql, nullptr);
        Fail(refused);
    }
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
        std::unique_ptr<PGresult, void (*)(PGresult*)> guard(r, PQclear);
        ThrowLastError(sql, r);
    }
    return PgResult(r);
}

bool PgConnection::ReopenedForRetry(const EPgError& e, int session) const
{
    return e.IsConnectionLost() && sessions_ != session && IsOpen() && mayRunAgain_ && depth_ == 0 && !transactionLost_
           && PQstatus(conn_) == CONNECTION_OK;
}

void PgConnection::RunReadOnly(const std::function<void()>& f)
{
    // The server reports the setting with every change of it.
    const char* shown = conn_ ? PQparameterStatus(conn_, "default_transaction_read_only") : nullptr;
    const QString before = shown ? QString::fromLatin1(shown)
                                 : Exec(QStringLiteral("SHOW default_transaction_read_only")).ValueAt(0, 0).toString();
    Exec(QStringLiteral("SET default_transaction_read_only = on"));
    const auto restore = qScopeGuard([&] {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK && depth_ == 0)
            try {
                Exec(before == u"on" ? QStringLiteral("SET default_transaction_read_only = on")
                                     : QStringLiteral("SET default_transaction_read_only = off"));
            } catch (const EPgError&) {
                // A session lost meanwhile starts with its own setting.
            }
    });
    f();
}

void PgConnection::Begin()
{
    if (depth_ == 0) {
        const int session = sessions_;
        try {
            Exec(QStringLiteral("BEGIN"));
        } catch (const EPgError& e) {
            if (!e.IsConnectionLost() || sessions_ == session || !IsOpen() || !mayRunAgain_)
                throw;
            Exec(QStringLiteral("BEGIN"));
        }
        rollbackOnly_ = false;
    }
    ++depth_;
}

void PgConnection::Commit()
{
    if (depth_ <= 0)
        throw Exception(QStringLiteral("Нет открытой транзакции"));
    if (transactionLost_) {
        if (--depth_ == 0)
            transactionLost_ = false;
        throw EPgError(QString::fromLatin1(kSqlStateTransactionFailed),
                       QStringLiteral("Транзакция прервана: соединение с сервером было потеряно, её работа не "
                                      "сохранена"),
                       {}, {}, QStringLiteral("COMMIT"));
    }
    if (--depth_ > 0)
        return;
    if (rollbackOnly_) {
        rollbackOnly_ = false;
        Exec(QStringLiteral("ROLLBACK"));
        throw Exception(QStringLiteral("Транзакция отменена: часть её работы не выполнена"));
    }
    // After an error inside the transaction (one the caller caught and let
    // pass) the server ends the transaction with a rollback and says so in
    // the command's tag, not as an error.
    const QString tag = Exec(QStringLiteral("COMMIT")).CommandTag();
    if (tag != QLatin1String("COMMIT"))
        throw EPgError(QString::fromLatin1(kSqlStateTransactionFailed),
                       QStringLiteral("Транзакция не сохранена: сервер отменил её после ошибки в ней"), {}, {},
                       QStringLiteral("COMMIT"));
}

void PgConnection::Rollback()
{
    if (depth_ <= 0)
        return;
    if (--depth_ > 0) {
        rollbackOnly_ = true;
        return;
    }
    rollbackOnly_ = false;
    if (transactionLost_) {
        // The server rolled it back when the session ended.
        transactionLost_ = false;
        return;
    }
    if (conn_ && PQstatus(conn_) == CONNECTION_OK)
        Exec(QStringLiteral("ROLLBACK"));
}

bool PgConnection::InTransaction() const
{
    if (!conn_)
        return false;
    PGTransactionStatusType st = PQtransactionStatus(conn_);
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

void PgConnection::SetNoticeHandler(std::function<void(const PgNotice&)> handler)
{
    noticeHandler_ = std::move(handler);
}

QList<PgNotice> PgConnection::TakeNotices()
{
    QList<PgNotice> out;
    out.swap(notices_);
    return out;
}

PgTransaction::PgTransaction(PgConnection& connection) : connection_(connection)
{
    connection_.Begin();
}

PgTransaction::~PgTransaction()
{
    if (done_)
        return;
    try {
        connection_.Rollback();
    } catch (...) {
        // A rollback on a lost connection has nothing left to undo.
    }
}

void PgTransaction::Commit()
{
    done_ = true;
    connection_.Commit();
}

QString PgClientVersion()
{
    const int v = PQlibVersion();
    return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
}

QString PgQuoteIdent(const QString& name)
{
    if (name.contains(QChar(0)))
        throw Exception(QStringLiteral("Недопустимое имя: нулевой символ"));
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString PgQuoteLiteral(const QString& text)
{
    if (text.contains(QChar(0)))
        throw Exception(QStringLiteral("Текст с нулевым символом нельзя передать серверу"));
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

void PgCopyRows::Put(const char* text, qsizetype size)
{
    const qsizetype at = data_.size();
    if (data_.capacity() - at < size)
        data_.reserve(std::max(at + size, 2 * data_.capacity()));
    data_.resize(at + size);
    std::memcpy(data_.data() + at, text, size_t(size));
}

void PgCopyRows::Separate()
{
    if (rowOpen_)
        Put("\t", 1);
    rowOpen_ = true;
}

PgCopyRows& PgCopyRows::Add(const QString& text)
{
    if (text.contains(QChar(0)))
        throw Exception(QStringLiteral("Текст с нулевым символом нельзя передать серверу"));
    Separate();
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
        switch (ch) {
        case '\\':
            data_.append("\\\\");
            break;
        case '\t':
            data_.append("\\t");
            break;
        case '\n':
            data_.append("\\n");
            break;
        case '\r':
            data_.append("\\r");
            break;
        default:
            data_.append(ch);
        }
    }
    return *this;
}

char* PgCopyRows::Separate(char* text)
{
    if (rowOpen_)
        *text++ = '\t';
    rowOpen_ = true;
    return text;
}

PgCopyRows& PgCopyRows::Add(qint64 value)
{
    // Into the rows at once, with the tab before it: a calculation writes a
    // dozen numbers a result.
    char text[1 + 24];
    const char* const end = std::to_chars(Separate(text), text + sizeof text, value).ptr;
    Put(text, end - text);
    return *this;
}

PgCopyRows& PgCopyRows::Add(Currency amount)
{
    char text[1 + Currency::kMaxText];
    const char* const end = amount.WriteText(Separate(text), true);
    Put(text, end - text);
    return *this;
}

PgCopyRows& PgCopyRows::Add(TDateTime date)
{
    if (date.IsZero())
        return AddNull();
    // Written digit by digit: a block writes two dates a result, and a
    // wall-clock QDateTime costs a time-zone look-up each.
    const QDate day = date.ToQDate();
    const QTime time = date.ToQTime();
    if (day.year() < 1 || day.year() > 9999) {
        Separate();
        data_.append(QDateTime(day, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
        return *this;
    }
    // "\tyyyy-MM-dd HH:mm:ss.zzz" at most, into the rows at once.
    char text[1 + 23];
    char* at = Separate(text);
    const auto digits = [&at](int value, int width, char after) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            at[i] = char('0' + value % 10);
        at += width;
        if (after)
            *at++ = after;
    };
    const bool withTime = time.msecsSinceStartOfDay() != 0;
    digits(day.year(), 4, '-');
    digits(day.month(), 2, '-');
    digits(day.day(), 2, withTime ? ' ' : 0);
    if (withTime) {
        digits(time.hour(), 2, ':');
        digits(time.minute(), 2, ':');
        digits(time.second(), 2, '.');
        digits(time.msec(), 3, 0);
    }
    Put(text, at - text);
    return *this;
}

PgCopyRows& PgCopyRows::AddRaw(const QByteArray& literal)
{
    Separate();
    data_.append(literal);
    return *this;
}

PgCopyRows& PgCopyRows::AddNull()
{
    Separate();
    Put("\\N", 2);
    return *this;
}

void PgCopyRows::EndRow()
{
    Put("\n", 1);
    rowOpen_ = false;
    ++rows_;
}

void PgCopyRows::Clear()
{
    data_.resize(0);
    rows_ = 0;
    rowOpen_ = false;
}
