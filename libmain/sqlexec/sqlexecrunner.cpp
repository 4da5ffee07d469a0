#include "libmain/sqlexec/sqlexecrunner.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/sqlexec/sqlbatches.h"
#include "libmain/sqlexec/sqlresulttext.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"

void RunQueryOrShow(TLwQuery* query, bool open, const QStringList& lines)
{
    RunQueryLines(query, open, lines);
}

void TSqlExecRunner::Text(const QStringList& lines)
{
    if (OnText && !lines.isEmpty())
        OnText(lines);
}

void TSqlExecRunner::AddMessage(const QString& message)
{
    Text(SplitSqlLines(message));
    HadError = true;
}

void TSqlExecRunner::AddMessage(const std::exception& e)
{
    QString message;
    GetExceptionError(e, message);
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
    if (!messages.isEmpty())
        AddMessage(messages.join(QStringLiteral("\r\n")));
}

void TSqlExecRunner::RunBatches()
{
    const QList<QStringList> batches = SplitSqlBatches(query_.Sql());
    for (qsizetype i = 0; i < batches.size(); ++i) {
        query_.Close();
        query_.SetSql(batches.at(i));
        RunBatch(i == batches.size() - 1);
    }
}

void TSqlExecRunner::RunBatch(bool last)
{
    if (query_.Sql().join(QString()).trimmed().isEmpty())
        return;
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
    try {
        query_.Open();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        TakeServerMessages();
        AddMessage(e);
        if (StopOnError)
            throw EAbort();
        return;
    }
    // The rows are shown although the server also sent messages: only the
    // messages are the error line.
    TakeServerMessages();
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
        Text(lines);
        AddMessage(e);
        return;
    }
    Text(lines);
}

void TSqlExecRunner::AddResultGrids()
{
    for (int i = 0; i < query_.ResultSetCount(); ++i) {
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

void TSqlExecRunner::EndRun()
{
    query_.Close();
    query_.ClearSql();
    HasResultSet = false;
    HadError = false;
}
