#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/pg/pgerror.h"
#include "platform/pg/pgresult.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

struct pg_conn;
class PgCopyOutRow;

// A message the server sent beside a result (RAISE NOTICE, warnings).
struct PgNotice {
    QString severity;
    QString sqlState;
    QString message;
};

// Connection parameters as name=value pairs with libpq's names: host (a host
// name, or the folder of a Unix socket), port, dbname, user, password,
// connect_timeout, application_name. Values are passed as they stand, never
// glued into a connection string.
using PgParams = QMap<QString, QString>;

// One connection to a PostgreSQL server. Not thread-safe: one thread at a time.
// Every session speaks UTF-8 and runs with the settings that the framework's
// literals and readers rely on (standard string literals, month-first ISO
// dates, round-trip float digits, hex bytea), whatever the database or role
// says; a statement that changes one of the reported ones gets it put back.
// Over TCP both ends probe an idle connection, so that the server ends the
// session of a workstation that is gone (and voids its locks) within a minute.
// Failures throw EPgError (platform/pg/pgerror.h).
class PgConnection {
public:
    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    void Open(const PgParams& params);
    void Close();
    bool IsOpen() const;
    // True when the connection was open but the server is no longer reachable.
    bool IsBroken() const;
    // Reconnects with the same parameters; false when the server does not
    // answer. setup runs first on the new session, outside any transaction
    // (the session's own statements). A transaction that was open is lost
    // with the old session: it stays open here as a failed one, so that none
    // of the caller's later statements runs outside it (see Begin).
    bool Reset(const std::function<void()>& setup = {});
    // Called when a statement finds the connection lost, before its error
    // leaves (not again while a call of it runs). It may reopen the session
    // (Reset) or throw to end the statement otherwise. The statement is not
    // run again, with one exception: an outermost BEGIN, which lost no work,
    // runs again on a session that the handler reopened when it answers true.
    void SetLostHandler(std::function<bool()> handler) { lostHandler_ = std::move(handler); }
    // Sessions opened so far: a caller that notes it before a statement sees
    // whether the statement's failure reopened the session.
    int Sessions() const { return sessions_; }
    // True when e is the lost connection of a statement begun on session
    // (Sessions() before it), outside any transaction, and the lost handler
    // reopened the session and let statements run again: nothing of the
    // caller's work went with the old session, and the statement may be run
    // once more (as a read only, see RunReadOnly).
    bool ReopenedForRetry(const EPgError& e, int session) const;
    // Runs f with every transaction that it begins read-only (temporary
    // tables aside), then puts the session's setting back. A statement that
    // would write fails with SQLSTATE 25006 (kSqlStateReadOnly) and writes
    // nothing.
    void RunReadOnly(const std::function<void()>& f);

    const PgParams& Params() const { return params_; }
    QString Database() const;
    QString User() const;
    int BackendPid() const;
    int ServerVersion() const; // e.g. 150018

    // Runs a text of one or more statements; returns the result of each
    // statement in order. The first failing statement throws (the server runs
    // no statement after it) with that statement's text attached.
    std::vector<PgResult> ExecBatch(const QString& sql);
    // Runs a text of one or more statements and passes each row of their
    // results to onRow as the server sends it, with the number of its
    // statement among those that return columns (from 0), the row alone in
    // its result. No result is held whole: a text that reads many rows needs
    // the memory of one. Fails as ExecBatch does, after the rows before the
    // failure; an exception of onRow passes on once the text has ended, and
    // no row is passed after it.
    void ExecRowByRow(const QString& sql, const std::function<void(int set, const PgResult& row)>& onRow);
    // Runs a text of one or more statements and passes the result of each
    // that returns columns to onResult as soon as it has arrived whole, with
    // its number among them (from 0); only one result is held at a time. A
    // text of several FETCHes of a cursor reads its rows some at a time while
    // the server prepares the next ones, without the description of the
    // columns that each row alone in its result costs. Fails as
    // ExecRowByRow does; an exception of onResult passes on once the text
    // has ended, and no result is passed after it.
    void ExecResultByResult(const QString& sql, const std::function<void(int set, const PgResult& rows)>& onResult);
    // Runs a text of "COPY (…) TO STDOUT" statements in the text format
    // (other statements may stand among them) and passes each row to onRow
    // as the server sends it, with the number of its copy in the text (from
    // 0). A row costs the client one buffer, reused, where a row alone in its
    // result costs a result with its columns' descriptions. Fails as
    // ExecRowByRow does; an exception of onRow passes on once the text has
    // ended, and no row is passed after it.
    void ExecCopyOut(const QString& sql, const std::function<void(int copy, PgCopyOutRow& row)>& onRow);
    // The same, each row passed as the line the server sent, unsplit: its
    // buffer (which onLine may write into), its size with its end of line,
    // and a NUL one byte past that size. For a reader that knows its columns
    // and reads the line once; PgCopyOutRow::Split makes the row of it.
    void ExecCopyOutLines(const QString& sql, const std::function<void(int copy, char* line, int size)>& onLine);
    // Runs a text and returns the result of its last statement.
    PgResult Exec(const QString& sql);
    // Runs one statement with $1, $2 … bound to the values (see PgResult for
    // the kinds; QByteArray goes as binary, VarNull()/empty as NULL).
    PgResult ExecParams(const QString& sql, const QVariantList& params);
    // Runs one statement as ExecParams does, as a statement the session
    // keeps prepared under its text: the first run of a text prepares it
    // (one round trip more), every later run of the same text on the same
    // session executes the server's kept plan without parsing or planning
    // it again. The server plans again by itself where a table the plan
    // reads has changed. The session keeps the kPreparedLimit texts used
    // last; a new session starts with none.
    static constexpr int kPreparedLimit = 64;
    PgResult ExecPrepared(const QString& sql, const QVariantList& params = {});
    // Runs the statements in turn, each as ExecPrepared runs one without
    // parameters, all in one round trip (the statements that the session
    // does not keep yet are prepared in the same trip); returns the result
    // of each in order. The first failing statement throws with its text
    // attached, and the server runs none after it. For the few statements
    // of a report run again and again with the same texts; a batch holds
    // fewer than kPreparedLimit statements.
    std::vector<PgResult> ExecPreparedBatch(const QStringList& statements);
    // The texts the session keeps prepared now.
    int PreparedCount() const { return int(prepared_.size()); }
    // True when the session keeps the text prepared (see ExecPrepared).
    bool KeepsPrepared(const QString& sql) const { return prepared_.contains(sql); }
    // Runs one "COPY table(columns) FROM STDIN" statement and sends it the
    // rows: the text format of COPY (columns by tab, rows by newline, see
    // PgCopyRows), in UTF-8. Answers the number of rows copied. A statement
    // that is no COPY FROM STDIN, or rows that the server refuses, throw
    // EPgError with the statement attached; the connection stays usable, and
    // an open transaction is then failed as with any statement.
    qint64 CopyIn(const QString& statement, const QByteArray& rows);
    // Texts sent to the server so far by every connection of the process:
    // what a measurement counts as round trips (a CopyIn counts two: the
    // statement, then the rows).
    static qint64 RoundTrips();

    // Transactions. Begin nests: only the outermost Begin/Commit reach the
    // server; a Rollback at any depth rolls the whole transaction back, and
    // the outer Commit then fails instead of committing half of the work.
    // Commit throws whenever the server did not commit (it answers ROLLBACK
    // to a COMMIT after an error in the transaction). A transaction whose
    // connection was lost is over: every statement and every Commit throws
    // (SQLSTATE 25P02) until its outermost scope ends.
    void Begin();
    void Commit();
    void Rollback();
    int TransactionDepth() const { return depth_; }
    bool InTransaction() const;
    // True while a transaction lost with its connection still has open scopes.
    bool TransactionLost() const { return transactionLost_; }

    // Notices of the server: collected until taken (the newest kNoticeLimit),
    // and passed to the handler.
    static constexpr qsizetype kNoticeLimit = 1000;
    void SetNoticeHandler(std::function<void(const PgNotice&)> handler);
    QList<PgNotice> TakeNotices();

    pg_conn* Handle() const { return conn_; }

private:
    friend struct PgNoticeBridge;
    [[noreturn]] void ThrowLastError(const QString& statement, pg_result* res);
    // Throws e, after telling the lost handler when e means a lost connection.
    [[noreturn]] void Fail(const EPgError& e);
    void AfterConnect();
    // Throws when no statement may run now (no connection, lost transaction).
    void CheckUsable(const QString& statement);
    // Ends a COPY that would exchange rows over the connection; the answer
    // is the statement's failure.
    EPgError EndCopy(int status, const QString& statement);
    // Sends the text (each row a result of its own when rowByRow) and hands
    // every result but failures and copies to take, which owns it.
    // copyOut, when given, takes each row of a COPY TO STDOUT (its buffer,
    // NUL one byte past its size) and the number of the copy; without it a
    // copy is refused.
    void RunText(const QString& sql, bool rowByRow, const std::function<void(pg_result*)>& take,
                 const std::function<void(int copy, char* row, int size)>* copyOut = nullptr);
    // Puts back a pinned setting that a statement changed.
    void KeepPinnedSettings();
    // Runs one statement with its parameters bound: the text itself, or
    // the session's prepared statement of that name.
    PgResult ExecBound(const QString& sql, const QVariantList& params, const QByteArray& prepared);
    // The name of the session's prepared statement of the text, prepared
    // now where it is not yet (the one used longest ago given up first).
    QByteArray PreparedName(const QString& sql);
    // The name of the text's prepared statement, its use noted; empty when
    // the session keeps no such statement.
    QByteArray KeptName(const QString& sql);
    // A name for the text to be prepared under, never used before in the
    // session, with room made for it among the kept ones.
    QByteArray NewPreparedName(const QString& sql);
    // Forgets a kept text that the server can no longer run as kept (see
    // ExecPrepared).
    void ForgetPreparedAfter(const EPgError& e, const QString& sql);

    pg_conn* conn_ = nullptr;
    PgParams params_;
    int depth_ = 0;
    bool rollbackOnly_ = false;
    bool transactionLost_ = false;
    QList<PgNotice> notices_;
    std::function<void(const PgNotice&)> noticeHandler_;
    std::function<bool()> lostHandler_;
    bool mayRunAgain_ = false; // the last lost handler's answer
    bool inLostHandler_ = false;
    int sessions_ = 0; // sessions opened so far, so that a caller sees a reconnect
    struct Prepared {
        QByteArray name;
        qint64 used = 0; // when it ran last, by preparedClock_
    };
    QHash<QString, Prepared> prepared_; // the session's, by text
    qint64 preparedClock_ = 0;
};

// A transaction as a scope object: rolls back unless committed. Scopes nest
// (see PgConnection::Begin): an inner scope joins the outer one.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& connection);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    void Commit();

private:
    PgConnection& connection_;
    bool done_ = false;
};

// Rows for PgConnection::CopyIn, built column by column: text is escaped
// as COPY's text format wants it (backslash, tab, newline, carriage return),
// and a null column is \N.
class PgCopyRows {
public:
    PgCopyRows& Add(const QString& text);
    PgCopyRows& Add(qint64 value);
    PgCopyRows& Add(int value) { return Add(qint64(value)); }
    // An amount, exactly: its decimals without the trailing zeros.
    PgCopyRows& Add(Currency amount);
    // A date (with its time when it has one); the zero date is null.
    PgCopyRows& Add(TDateTime date);
    // A literal the server reads as the column's type (numbers, ISO dates);
    // written as it stands, never escaped.
    PgCopyRows& AddRaw(const QByteArray& literal);
    PgCopyRows& AddNull();
    void EndRow();
    int RowCount() const { return rows_; }
    bool IsEmpty() const { return rows_ == 0; }
    const QByteArray& Data() const { return data_; }
    // Empties the rows and keeps their memory for the rows written next:
    // rows written again and again in blocks of about one size then touch
    // no new memory after the first.
    void Clear();

private:
    void Separate();
    // Writes the tab before a column into text unless the column is its
    // row's first; answers where the column's text goes.
    char* Separate(char* text);
    // Appends size bytes by growing the rows in place: QByteArray's own
    // append goes the general way of an insert, several times the copy of
    // a column's few bytes, and a calculation writes a dozen columns a
    // result. The room doubles when it runs out.
    void Put(const char* text, qsizetype size);
    QByteArray data_;
    int rows_ = 0;
    bool rowOpen_ = false;
};

// The version of the client library, e.g. "15.10".
QString PgClientVersion();

// Identifier and literal quoting for statements built by the platform layer
// itself; throws Exception for text that no literal can hold (NUL characters).
QString PgQuoteIdent(const QString& name);
QString PgQuoteLiteral(const QString& text);
