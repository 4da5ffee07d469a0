#include "libmain/db/runquery.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querywatch.h"
#include "libmain/db/slowquerylog.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqlbatches.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>

namespace {

QMutex g_hookLock;
TQueryErrorWindow g_errorWindow;
TSqlWaitCursor g_waitCursor;

TSqlWaitCursor WaitCursorHook()
{
    QMutexLocker lock(&g_hookLock);
    return g_waitCursor;
}

// The cursor is the windows' own: a statement of another thread (a
// calculation's worker, say) leaves it alone, as the windows' thread may be
// changing it at that very moment.
class WaitCursorScope {
public:
    WaitCursorScope() : hook_(InMainThread() ? WaitCursorHook() : TSqlWaitCursor())
    {
        if (hook_)
            hook_(true);
    }
    ~WaitCursorScope()
    {
        if (hook_)
            hook_(false);
    }

private:
    TSqlWaitCursor hook_;
};

// Times the statement with a monotonic clock and hands it to the slow-query
// log on every way out. The log never throws, so the statement's own error is
// the one that leaves the wrapper.
class SlowQueryScope {
public:
    explicit SlowQueryScope(const TLwQuery* query) : query_(query), begin_(Now().ToQDateTime()) { timer_.start(); }
    ~SlowQueryScope() { LogSlowQuery(query_, begin_, timer_.elapsed()); }

private:
    const TLwQuery* query_;
    QDateTime begin_;
    QElapsedTimer timer_;
};

// Puts the query's BeforeOpen handler back on every way out.
class BeforeOpenScope {
public:
    explicit BeforeOpenScope(TLwQuery* query) : query_(query), saved_(query->BeforeOpen) {}
    ~BeforeOpenScope() { query_->BeforeOpen = saved_; }
    const std::function<void(TLwQuery&)>& Saved() const { return saved_; }

private:
    TLwQuery* query_;
    std::function<void(TLwQuery&)> saved_;
};

bool IsDriverError(const std::exception& e)
{
    return dynamic_cast<const EQueryException*>(&e) || dynamic_cast<const EPgError*>(&e);
}

QString MessageOf(const std::exception& e)
{
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromUtf8(e.what());
}

// A table component builds its statement from its table name and has no
// SQL text of its own.
bool HasStatement(const TLwQuery& query)
{
    if (const auto* table = dynamic_cast<const TLwTable*>(&query))
        return !table->TableName.trimmed().isEmpty();
    return !query.Sql().isEmpty();
}

void Execute(TLwQuery* query)
{
    try {
        QueryStarting(query);
        query->ExecSQL();
        QueryFinished(query);
    } catch (const std::exception& e) {
        // A lost connection has been offered to reopen already, by the
        // connection itself (see TLwVirtualDatabase), for every statement.
        if (IsDriverError(e))
            throw EQueryException(&e, query);
        throw;
    }
}

} // namespace

void RunQuery(TLwQuery* query, bool open)
{
    if (!query) {
        ShowMessage(QStringLiteral("Переменная запроса=Nil!"));
        return;
    }
    BeforeOpenScope handler(query);
    if (!HasStatement(*query) && handler.Saved()) {
        handler.Saved()(*query);
        // The open below must not call the handler a second time.
        if (HasStatement(*query))
            query->BeforeOpen = nullptr;
    }
    if (!HasStatement(*query))
        return;
    WaitCursorScope cursor;
    SlowQueryScope timing(query);
    if (open)
        query->Open();
    else
        Execute(query);
}

bool TryRunQuery(TLwQuery* query, bool open, bool asBatch)
{
    try {
        if (asBatch)
            RunQueryBatch(query, open);
        else
            RunQuery(query, open);
        return true;
    } catch (const EQueryException& e) {
        try {
            ShowQueryError(e);
        } catch (...) {
            // The report itself must not turn a false into an exception.
        }
    } catch (...) {
        // Any other failure, an abort included, is the caller's false.
    }
    return false;
}

void RunQueryBatch(TLwQuery* query, bool open)
{
    if (!query) {
        RunQuery(query, open);
        return;
    }
    const QStringList full = query->Sql();
    const QList<QStringList> pieces = SplitSqlBatches(full);

    struct Restore {
        TLwQuery* query;
        const QStringList& full;
        ~Restore()
        {
            if (!query->Active())
                query->SetSql(full);
        }
    } restore{query, full};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        query->SetSql(pieces[i]);
        RunQuery(query, i + 1 == pieces.size() ? open : false);
    }
}

void RunQueryLines(TLwQuery* query, bool open, const QStringList& lines)
{
    if (query)
        query->SetSql(lines);
    RunQuery(query, open);
}

void AppendSqlToBatch(TLwQuery* query, const QString& statement)
{
    if (!query || statement.isEmpty())
        return;
    qsizetype length = 0;
    for (const QString& line : query->Sql())
        length += line.size() + 2;
    if (length + statement.size() + 2 <= kSqlBatchLimit) {
        QStringList lines = query->Sql();
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(statement.split(u'\n'));
        query->SetSql(lines);
    } else if (!query->Sql().isEmpty()) {
        RunQuery(query, false);
        query->SetSql(statement.split(u'\n'));
    } else {
        query->SetSql(statement.split(u'\n'));
        RunQuery(query, false);
        query->ClearSql();
    }
}

void CloseQuery(TLwQuery* query)
{
    if (query)
        query->Close();
}

void OfferReconnect(TLwVirtualDatabase& db)
{
    int answer = Dialogs().MessageDlg(QStringLiteral("Соединимся снова?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                                      QStringLiteral("Ошибка подключения"));
    if (answer != mrYes) {
        db.Lost = true;
        throw EAbort();
    }
    db.Reconnect();
}

bool IsConnectionLost(const std::exception& e)
{
    if (const auto* q = dynamic_cast<const EQueryException*>(&e); q && q->NativeCode() == NativeError::kConnectionLost)
        return true;
    if (const auto* pg = dynamic_cast<const EPgError*>(&e); pg && pg->IsConnectionLost())
        return true;
    const QString m = MessageOf(e);
    for (const char* whole : {"Connection failure", "Ошибка подключения", "Ошибка соединения"})
        if (m.compare(QString::fromUtf8(whole), Qt::CaseInsensitive) == 0)
            return true;
    return m.contains(QLatin1String("General network error"), Qt::CaseInsensitive)
           || m.contains(QStringLiteral("Общая ошибка сети"));
}

void ShowQueryError(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    const auto* q = dynamic_cast<const EQueryException*>(&e);
    if (!q || q->NativeCode() >= NativeError::kUserBase) {
        ShowError(MessageOf(e));
        return;
    }
    TQueryErrorWindow window;
    {
        QMutexLocker lock(&g_hookLock);
        window = g_errorWindow;
    }
    if (window)
        window(*q);
    else
        ShowError(q->Message());
}

TQueryErrorWindow SetQueryErrorWindow(TQueryErrorWindow window)
{
    QMutexLocker lock(&g_hookLock);
    TQueryErrorWindow old = std::move(g_errorWindow);
    g_errorWindow = std::move(window);
    return old;
}

TSqlWaitCursor SetSqlWaitCursor(TSqlWaitCursor hook)
{
    QMutexLocker lock(&g_hookLock);
    TSqlWaitCursor old = std::move(g_waitCursor);
    g_waitCursor = std::move(hook);
    return old;
}
