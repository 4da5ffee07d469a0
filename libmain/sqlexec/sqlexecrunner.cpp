/*
 * Runs a console script batch by batch on one query object and hands the outcome to the console
 * through callbacks. RunBatches loads each batch into the query; RunBatch then opens it as a whole
 * or, in read-only mode, leaves it to RunReadOnlyBatch, which opens the statements singly. On both
 * ways rows go through ShowResults while the query is still open, and errors and server notices go
 * through AddMessage. EAbort is passed on to end the run.
 */
#include "libmain/sqlexec/sqlexecrunner.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/sqlexec/sqlresulttext.h"
#include "libmain/util/sqlbatches.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>

void RunQueryOrShow(TLwQuery* query, bool open, const QStringList& lines)
{
    RunQueryLines(query, open, lines);
}

void TSqlExecRunner::Text(const QStringList& lines)
{
    if (OnText && !lines.isEmpty())
        OnText(lines);
}

// Server notices come through here too, so they set HadError just as errors do.
void TSqlExecRunner::AddMessage(const QString& message)
{
    Text(SplitSqlLines(message));
    HadError = true;
}

void TSqlExecRunner::AddMessage(const std::exception& e)
{
    QString message;
    GetExceptionError(e, message);
    // Text columns compare without regard to case, and the server refuses
    // LIKE on them: the user is told the form that works.
    const auto* q = dynamic_cast<const EQueryException*>(&e);
    // 0A000 is the SQLSTATE for an unsupported feature; the search for LIKE narrows it to this
    // case. The hint begins with a line feed, which AddMessage cuts into a line of its own.
    if (q && q->SqlState() == QLatin1String("0A000") && message.contains(QLatin1String("LIKE"), Qt::CaseInsensitive))
        message += QStringLiteral("\nПодсказка: текстовые столбцы сравниваются без учёта регистра, и LIKE к ним не "
                                  "применяется. Пишите: столбец COLLATE \"C.utf8\" ILIKE 'образец' ESCAPE '!'");
    AddMessage(message);
}

void TSqlExecRunner::TakeServerMessages()
{
    TLwVirtualDatabase* database = query_.Database();
    if (!database)
        return;
    QStringList messages;
    for (const PgNotice& n : database->Connection().TakeNotices())
        messages.append(n.message);
    // The line ends put between the notices are cut again by SplitSqlLines, so each notice starts
    // a line while OnText is called once.
    if (!messages.isEmpty())
        AddMessage(messages.join(QStringLiteral("\r\n")));
}

void TSqlExecRunner::RunBatches()
{
    // The script is cut up before the loop, because the loop overwrites the query's text with each
    // batch in turn.
    const QList<QStringList> batches = SplitSqlBatches(query_.Sql());
    for (qsizetype i = 0; i < batches.size(); ++i) {
        query_.Close();
        query_.SetSql(batches.at(i));
        RunBatch(i == batches.size() - 1);
    }
}

void TSqlExecRunner::RunBatch(bool last)
{
    // A blank text returns before the guard below exists, so OnBatchDone is not called for it.
    if (query_.Sql().join(QString()).trimmed().isEmpty())
        return;
    // The destructor makes the call, so OnBatchDone runs on every later way out, exceptions
    // included; the callback must not throw, as that would end the program. The first line is
    // copied now because the read-only way replaces the query's text.
    struct BatchDone {
        TSqlExecRunner& runner;
        QString firstLine;
        ~BatchDone()
        {
            if (runner.OnBatchDone)
                runner.OnBatchDone(firstLine);
        }
    } done{*this, query_.Sql().value(0)};
    // Messages of earlier work on the connection are not this batch's.
    if (TLwVirtualDatabase* database = query_.Database())
        database->Connection().TakeNotices();
    if (ReadOnly) {
        RunReadOnlyBatch(last);
        return;
    }
    try {
        query_.Open();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // Notices and error are written before ReportRollback, which may run a statement of its
        // own on the connection.
        TakeServerMessages();
        AddMessage(e);
        ReportRollback(SplitSqlStatements(query_.Sql().join(u'\n')));
        if (StopOnError)
            throw EAbort();
        return;
    }
    // The rows are shown although the server also sent messages: only the
    // messages are the error line.
    TakeServerMessages();
    ShowResults(last);
}

void TSqlExecRunner::ShowResults(bool last)
{
    if (query_.ResultSetCount() == 0) {
        if (last)
            WriteResultText(false);
        return;
    }
    HasResultSet = true;
    if (ResultAsGrid)
        AddResultGrids();
    else
        WriteResultText(true);
}

// Two cases are told apart by the connection's state. After "BEGIN; bad statement" a transaction
// is still open, so it is rolled back here. After "INSERT; bad statement" none is open and the
// server has already undone the batch, so only the message is written. A single statement, or a
// batch with transaction statements of its own, gets no message in that second case.
void TSqlExecRunner::ReportRollback(const QStringList& statements)
{
    TLwVirtualDatabase* database = query_.Database();
    if (!database || !database->Connected() || database->Connection().IsBroken())
        return;
    if (database->Connection().InTransaction()) {
        TLwQuery rollback(database);
        try {
            RunQueryLines(&rollback, false, {QStringLiteral("ROLLBACK")});
        } catch (const std::exception& e) {
            AddMessage(e);
            return;
        }
        AddMessage(QStringLiteral("Транзакция отменена: изменения, сделанные в ней до ошибки, не сохранены"));
        return;
    }
    if (statements.size() > 1 && std::none_of(statements.begin(), statements.end(), IsTransactionStatement))
        AddMessage(QStringLiteral("Пакет отменён целиком: изменения его операторов, выполненных до ошибки, не "
                                  "сохранены"));
}

// Statements of the runner itself go through control and the user's go through query_, so the rows
// of query_ stay open while the runner sends its own.
void TSqlExecRunner::RunReadOnlyBatch(bool last)
{
    TLwVirtualDatabase* database = query_.Database();
    if (!database)
        return;
    const QStringList statements = SplitSqlStatements(query_.Sql().join(u'\n'));
    TLwQuery control(database);
    // The snapshot taken at once forbids a later SET TRANSACTION READ WRITE.
    auto beginReadOnly = [&] {
        RunQueryLines(&control, false, {QStringLiteral("BEGIN TRANSACTION READ ONLY;"), QStringLiteral("SELECT 1")});
    };
    // Transaction locks end with the rollback; a session's advisory locks
    // would outlive the batch and hold up every user waiting for the key.
    struct RollBack {
        // The guard is declared after control and so destroyed before it, while control can still
        // send statements.
        TLwQuery& control;
        TLwVirtualDatabase& database;
        ~RollBack()
        {
            if (!database.Connected() || database.Connection().IsBroken())
                return;
            if (database.Connection().InTransaction())
                (void)TryRunQuery(&control, false);
            control.SetSql({QStringLiteral("SELECT pg_advisory_unlock_all()")});
            (void)TryRunQuery(&control, false);
        }
    } rollBack{control, *database};
    // A lock of the session outlives its statement and its transaction.
    static const QRegularExpression sessionLock(QStringLiteral("\\bpg_(try_)?advisory_lock(_shared)?\\s*\\("),
                                                QRegularExpression::CaseInsensitiveOption);
    QElapsedTimer batch;
    batch.start();
    bool shown = false;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        try {
            // The refusals are thrown inside the try so that they take the same path as a server
            // error: a message, then the end of the batch or of the run.
            if (SqlStatementFirstWord(statements.at(i)) == QLatin1String("LOCK"))
                throw EQueryException(QStringLiteral("Блокировка таблиц в режиме только чтения не выполняется"), 0);
            if (sessionLock.match(statements.at(i)).hasMatch())
                throw EQueryException(
                    QStringLiteral("Блокировка сеанса (pg_advisory_lock) в режиме только чтения не выполняется"), 0);
            // With a limit of 120000 and 45000 ms gone, this statement gets 75000. Zero must not
            // reach the server, where a statement_timeout of 0 means no limit.
            const qint64 left = ReadOnlyBatchTimeoutMs - batch.elapsed();
            if (left <= 0)
                throw EQueryException(QStringLiteral("Время выполнения пакета истекло"), 0);
            // A COMMIT or ROLLBACK among the statements ends the transaction, so this is asked
            // before each one.
            if (!database->Connection().InTransaction())
                beginReadOnly();
            // SET LOCAL lasts only as long as the transaction, so it has to follow beginReadOnly.
            RunQueryLines(&control, false, {QStringLiteral("SET LOCAL statement_timeout = %1").arg(left)});
            // RollBack sends the text it finds in control; it must be in place before the user's
            // statement can throw.
            control.SetSql({QStringLiteral("ROLLBACK")}); // for the end of the batch
            query_.Close();
            query_.SetSql(SplitSqlLines(statements.at(i)));
            // Must be reset on every way out, since the same query later runs whole batches as one
            // text.
            query_.SingleStatement = true;
            query_.Open();
            query_.SingleStatement = false;
            // Taken by a way the check above cannot see (a function, a DO
            // block): held no longer than the statement that took it.
            RunQueryLines(&control, false, {QStringLiteral("SELECT pg_advisory_unlock_all()")});
            control.SetSql({QStringLiteral("ROLLBACK")});
        } catch (const EAbort&) {
            query_.SingleStatement = false;
            throw;
        } catch (const std::exception& e) {
            query_.SingleStatement = false;
            TakeServerMessages();
            AddMessage(e);
            if (StopOnError)
                throw EAbort();
            // The statements left in the batch are not run, and RollBack ends the transaction.
            return;
        }
        TakeServerMessages();
        if (query_.ResultSetCount() > 0) {
            // Once any statement has returned rows, the no-data line is left out for the whole
            // batch.
            shown = true;
            ShowResults(last);
        }
    }
    if (!shown && last)
        WriteResultText(false);
}

void TSqlExecRunner::WriteResultText(bool hasData)
{
    if (!hasData || query_.ResultSetCount() == 0) {
        Text({QString::fromLatin1(kSqlNoDataMessage)});
        return;
    }
    QStringList lines;
    try {
        for (int i = 0; i < query_.ResultSetCount(); ++i) {
            query_.SelectResultSet(i);
            lines.append(FormatResultTable(query_));
        }
    } catch (const std::exception& e) {
        // Tables formatted before the failure are still shown, ahead of the error.
        Text(lines);
        AddMessage(e);
        return;
    }
    Text(lines);
}

void TSqlExecRunner::AddResultGrids()
{
    for (int i = 0; i < query_.ResultSetCount(); ++i) {
        // The try stands inside the loop, so a failing set loses its own grid and count line and
        // the next set is still tried.
        try {
            query_.SelectResultSet(i);
            if (OnGrid)
                OnGrid(query_);
            Text({SqlRowsAffectedText(query_.RecordCount()), QString()});
        } catch (const std::exception&) {
            // A grid that cannot be built is left out without a word.
        }
    }
}

// RunBatches does not clear these flags, so a caller reads them before calling this and calls this
// before the next run.
void TSqlExecRunner::EndRun()
{
    query_.Close();
    query_.ClearSql();
    HasResultSet = false;
    HadError = false;
}
