#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class TLwDataSet;
class TLwQuery;

// Replaces the query's text by the lines and runs it through the query
// wrapper, opening it when open is set (RunQueryLines).
void RunQueryOrShow(TLwQuery* query, bool open, const QStringList& lines);

// Runs a script of the SQL console on its query, batch by batch (see
// SplitSqlBatches), and tells the console what to show: the lines of the
// result text, the sets of rows to show as grids, and the end of each batch.
//
// Each batch is opened on the query as one text, so every set of rows its
// statements return is shown, in order. The server's informational messages
// (notices) of a batch are one message line, like an error. A batch that
// returns no rows writes "This command did not return data, ..." when it is
// the last one, nothing otherwise. A failing batch writes the error's
// message and the run goes on with the next batch, unless StopOnError is
// set: then the run ends with EAbort. The server runs the statements of a
// batch as one transaction (unless the batch says otherwise): when one of
// several fails, the result says that the batch was rolled back; a
// transaction of the user's that the failure broke is rolled back and
// said so too, so that the console's session is usable again.
//
// ReadOnly: the session must refuse writes whatever is typed. Each
// statement then runs alone (a text of several is refused by the server)
// inside a read-only transaction that the runner opens again whenever a
// statement ended it and rolls back at the end of the batch; a statement
// cannot turn such a transaction into a writing one. Nor can it hold others
// up: a LOCK statement and a session-level advisory lock are refused (one
// taken by a way round is released after its statement), and the whole
// batch runs under ReadOnlyBatchTimeoutMs (what is left of it is set again
// before each statement, so neither a SET in the batch nor many statements
// lift it).
class TSqlExecRunner {
public:
    explicit TSqlExecRunner(TLwQuery& query) : query_(query) {}

    TLwQuery& Query() const { return query_; }

    bool ResultAsGrid = false;
    bool StopOnError = false;
    bool ReadOnly = false;
    int ReadOnlyBatchTimeoutMs = 120000;
    // Of the current run: some batch returned a set with columns, some
    // batch reported an error (or a server message).
    bool HasResultSet = false;
    bool HadError = false;

    // Lines to append to the result text, one call per update.
    std::function<void(const QStringList& lines)> OnText;
    // A set of rows to show as a grid (ResultAsGrid): the query stands on
    // the set while it is called. Its failures are ignored.
    std::function<void(TLwDataSet& rows)> OnGrid;
    // After every batch, with the batch's first line.
    std::function<void(const QString& firstLine)> OnBatchDone;

    // Runs the query's SQL text batch by batch. Throws EAbort when a batch
    // failed and StopOnError is set.
    void RunBatches();
    // Runs the SQL text now in the query; last: it is the final batch.
    void RunBatch(bool last);
    // The error's message as result text; sets HadError.
    void AddMessage(const std::exception& e);
    void AddMessage(const QString& message);
    // The open query's sets of rows as text tables, or (hasData false) the
    // no-data line.
    void WriteResultText(bool hasData);
    // One grid per set of rows of the open query.
    void AddResultGrids();
    // The end of a run: the query closed with an empty text, the run's
    // flags cleared.
    void EndRun();

private:
    // RunBatch of a read-only session.
    void RunReadOnlyBatch(bool last);
    // Shows the sets of rows of the open query.
    void ShowResults(bool last);
    // After a failed batch: says what the server undid.
    void ReportRollback(const QStringList& statements);
    void Text(const QStringList& lines);
    // The server's messages since the last call, as one message line.
    void TakeServerMessages();

    TLwQuery& query_;
};
