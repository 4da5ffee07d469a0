/*
 * Moves rows from one server to another through libpq's copy calls, one row buffer at a time.
 * StartCopy opens a statement and FinishCopy closes it by reading results until libpq returns
 * null, which it requires before the next command. In between, From passes rows from source to
 * target, and it may run several times before Finish. The flag open_ tells whether the target's
 * copy still has to be ended; the paths that end it clear the flag first, so the destructor does
 * not end it twice.
 */
#include "platform/pg/pgcopystream.h"

#include <libpq-fe.h>

#include <memory>
#include <utility>

namespace {

using TPgResultPtr = std::unique_ptr<PGresult, void (*)(PGresult*)>;

QString FieldOf(const PGresult* result, int code)
{
    const char* text = result ? PQresultErrorField(result, code) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

// Errors found by the client have no result fields, so the text then comes from the connection and
// the state becomes 08006, which NativeErrorCode maps to kConnectionLost.
EPgError ErrorOf(pg_conn* conn, const PGresult* result, const QString& statement)
{
    QString state = FieldOf(result, PG_DIAG_SQLSTATE);
    QString primary = FieldOf(result, PG_DIAG_MESSAGE_PRIMARY);
    if (primary.isEmpty())
        primary = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (state.isEmpty())
        state = QString::fromLatin1(kSqlStateClientLost);
    return EPgError(state, primary, FieldOf(result, PG_DIAG_MESSAGE_DETAIL), FieldOf(result, PG_DIAG_MESSAGE_HINT),
                    statement);
}

// Sends the statement and waits for the start of its copy; throws its
// failure (the connection read to its end).
void StartCopy(pg_conn* conn, const QString& statement, ExecStatusType wanted)
{
    if (!PQsendQuery(conn, statement.toUtf8().constData()))
        throw ErrorOf(conn, nullptr, statement);
    TPgResultPtr result(PQgetResult(conn), PQclear);
    if (result && PQresultStatus(result.get()) == wanted)
        return;
    // Built before the results are drained, since ErrorOf may need the connection's message and
    // later libpq calls can replace it.
    const EPgError error = ErrorOf(conn, result.get(), statement);
    while (PGresult* rest = PQgetResult(conn))
        PQclear(rest);
    throw error;
}

// Reads the copy's closing results; the first failure is thrown after the
// connection is ready again. Answers the rows of the command tag.
qint64 FinishCopy(pg_conn* conn, const QString& statement)
{
    qint64 rows = 0;
    std::unique_ptr<EPgError> failed;
    while (PGresult* r = PQgetResult(conn)) {
        TPgResultPtr result(r, PQclear);
        const ExecStatusType status = PQresultStatus(r);
        // A tag of "COPY 1200" gives 1200. The copy statuses only report that a copy is under way,
        // so they do not count as failures.
        if (status == PGRES_COMMAND_OK)
            rows = QByteArray(PQcmdTuples(r)).toLongLong();
        else if (!failed && status != PGRES_COPY_OUT && status != PGRES_COPY_IN)
            failed = std::make_unique<EPgError>(ErrorOf(conn, r, statement));
    }
    if (failed)
        throw *failed;
    return rows;
}

} // namespace

qint64 PgCopyStream(PgConnection& from, const QString& copyOut, PgConnection& to, const QString& copyIn)
{
    PgCopyInto into(to, copyIn);
    into.From(from, copyOut);
    return into.Finish();
}

PgCopyInto::PgCopyInto(PgConnection& to, QString copyIn) : to_(to), copyIn_(std::move(copyIn))
{
    StartCopy(to_.Handle(), copyIn_, PGRES_COPY_IN);
    // Set only once the copy runs: when StartCopy throws, there is nothing to cancel.
    open_ = true;
}

PgCopyInto::~PgCopyInto()
{
    if (open_)
        Cancel(QStringLiteral("Копирование прервано"));
}

void PgCopyInto::Cancel(const QString& reason)
{
    open_ = false;
    // A non-null message makes the server fail the COPY, which discards the rows already sent.
    PQputCopyEnd(to_.Handle(), reason.toUtf8().constData());
    try {
        FinishCopy(to_.Handle(), copyIn_);
    } catch (const EPgError&) {
        // The cancel's own failure: the reason for it is the one told.
    }
}

void PgCopyInto::From(PgConnection& from, const QString& copyOut)
{
    pg_conn* source = from.Handle();
    pg_conn* target = to_.Handle();
    try {
        StartCopy(source, copyOut, PGRES_COPY_OUT);
    } catch (const EPgError& e) {
        Cancel(e.Primary());
        throw;
    }
    QString broken;
    for (;;) {
        char* buffer = nullptr;
        // Zero makes the call wait for a whole row. Both -1 (end) and -2 (error) leave the loop;
        // FinishCopy on the source tells them apart.
        const int size = PQgetCopyData(source, &buffer, 0);
        if (size < 0)
            break;
        const int sent = PQputCopyData(target, buffer, size);
        PQfreemem(buffer);
        if (sent != 1) {
            broken = QString::fromUtf8(PQerrorMessage(target)).trimmed();
            break;
        }
    }
    if (!broken.isEmpty()) {
        // The rest of the source's rows is read and dropped, so that its
        // connection serves again.
        char* buffer = nullptr;
        while (PQgetCopyData(source, &buffer, 0) > 0) {
            PQfreemem(buffer);
            buffer = nullptr;
        }
    }
    std::unique_ptr<EPgError> sourceFailed;
    try {
        FinishCopy(source, copyOut);
    } catch (const EPgError& e) {
        sourceFailed = std::make_unique<EPgError>(e);
    }
    if (!sourceFailed && broken.isEmpty())
        return;
    open_ = false;
    PQputCopyEnd(target, (sourceFailed ? sourceFailed->Primary() : broken).toUtf8().constData());
    try {
        FinishCopy(target, copyIn_);
    } catch (const EPgError&) {
        // If the source did not fail, the target's own error is the cause and goes to the caller;
        // otherwise it is dropped in favour of the source's.
        if (!sourceFailed)
            throw;
    }
    if (!sourceFailed)
        throw ErrorOf(target, nullptr, copyIn_);
    throw *sourceFailed;
}

qint64 PgCopyInto::Finish()
{
    open_ = false;
    if (PQputCopyEnd(to_.Handle(), nullptr) != 1)
        throw ErrorOf(to_.Handle(), nullptr, copyIn_);
    return FinishCopy(to_.Handle(), copyIn_);
}
