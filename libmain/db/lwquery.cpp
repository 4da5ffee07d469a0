/*
 * Runs SQL text against an attached database and serves the rows as a dataset with a cursor,
 * fields, filtering, bookmarks and key search. Opening goes through Run, which translates named
 * parameters, picks a way of execution and stores the result; after that the navigation works on
 * the rows in memory. The cursor row_ is a zero-based index into the current result, and the value
 * RecordCount() stands for the end. A filter never removes rows, it only makes the moves skip
 * them. Executing and streaming leave the dataset closed, and changing the SQL text closes it.
 */
#include "libmain/db/lwquery.h"

#include "libmain/db/columntypes.h"
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querywatch.h"
#include "libmain/db/resultfield.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqlbatches.h"
#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <algorithm>
#include <memory>

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Length of a dollar-quote tag ($tag$ or $$) starting at i, 0 when none.
qsizetype DollarTag(const QString& s, qsizetype i)
{
    // For "$fn$" the scan stops at the second dollar and gives 4, for "$$" it gives 2. For "$1" it
    // stops at the digit, which is no dollar, and gives 0, so a numbered parameter is not taken
    // for a quote.
    qsizetype j = i + 1;
    while (j < s.size() && IsNameChar(s.at(j)) && !s.at(j).isDigit())
        ++j;
    return j < s.size() && s.at(j) == u'$' ? j - i + 1 : 0;
}

// The value of the column on the query's row (which it stands on).
TResultField CellOf(const TLwQuery& query, int column)
{
    return TResultField(query.Result(), query.RecNo() - 1, column);
}

} // namespace

void TLwQueryObserver::QueryOpened(TLwQuery&)
{}

void TLwQueryObserver::QueryClosed(TLwQuery&)
{}

void TLwQueryObserver::QueryDestroyed(TLwQuery&)
{}

QString TLwField::FieldName() const
{
    return query_->FieldName(column_);
}

QVariant TLwField::Value() const
{
    return query_->ValueAt(column_);
}

// A field off the query's rows (closed, or before the first row) reads as
// NULL: empty text, 0, a zero date.
bool TLwField::IsNull() const
{
    return !OnRow() || CellOf(*query_, column_).IsNull();
}

QString TLwField::AsString() const
{
    return OnRow() ? CellOf(*query_, column_).AsString() : QString();
}

int TLwField::AsInteger() const
{
    // Goes through AsLargeInt, so it is 0 off the rows too; a value beyond the range of int needs
    // AsLargeInt itself.
    return static_cast<int>(AsLargeInt());
}

bool TLwField::OnRow() const
{
    // RecNo counts from 1 and the result's rows from 0. At the end position row equals
    // RecordCount() and the test below fails, which is how a field read after the last Next comes
    // out as NULL.
    const int row = query_->RecNo() - 1;
    return query_->Active() && row >= 0 && row < query_->RecordCount() && column_ >= 0
           && column_ < query_->FieldCount();
}

qint64 TLwField::AsLargeInt() const
{
    return OnRow() ? CellOf(*query_, column_).AsLargeInt() : 0;
}

double TLwField::AsFloat() const
{
    return OnRow() ? CellOf(*query_, column_).AsFloat() : 0;
}

Currency TLwField::AsCurrency() const
{
    return OnRow() ? CellOf(*query_, column_).AsCurrency() : Currency();
}

TDateTime TLwField::AsDateTime() const
{
    return OnRow() ? CellOf(*query_, column_).AsDateTime() : TDateTime();
}

bool TLwField::AsBoolean() const
{
    return OnRow() && CellOf(*query_, column_).AsBoolean();
}

int TLwField::Width() const
{
    return query_->Result().ColumnWidth(column_);
}

QString TLwField::DisplayText() const
{
    // The handler replaces the text entirely: it starts from an empty string, so one that assigns
    // nothing shows nothing.
    const TFieldGetTextEvent handler = query_->OnGetText(FieldName());
    if (!handler)
        return AsString();
    QString text;
    handler(*this, text, true);
    return text;
}

// Asking for the current name does not create a current database. Without one the name is empty,
// and FindDatabase falls back to the first connection of the list, or to none.
TLwQuery::TLwQuery() : TLwQuery(GetCurDatabaseName())
{}

TLwQuery::TLwQuery(const QString& databaseName)
{
    SetDatabase(FindDatabase(databaseName));
}

TLwQuery::TLwQuery(TLwVirtualDatabase* database)
{
    SetDatabase(database);
}

TLwQuery::~TLwQuery()
{
    // Observers are told while the query is still attached to its database; the detaching comes
    // second.
    Notify(&TLwQueryObserver::QueryDestroyed);
    SetDatabase(nullptr);
}

void TLwQuery::SetDatabase(TLwVirtualDatabase* database)
{
    if (database_ == database)
        return;
    if (database_)
        database_->DetachQuery(this);
    database_ = database;
    if (database_) {
        database_->AttachQuery(this);
        // Attaching overwrites the timeout with the database's own, so a special CommandTimeout
        // has to be set after the query is bound.
        CommandTimeout = database_->CommandTimeout();
    }
}

QString TLwQuery::DatabaseName() const
{
    return database_ ? database_->DatabaseName() : QString();
}

void TLwQuery::SetDatabaseName(const QString& name)
{
    // Naming the connection already in use is accepted even on an open query; only a real change
    // is refused.
    if (database_ && name.compare(DatabaseName(), Qt::CaseInsensitive) == 0)
        return;
    if (active_)
        throw Exception(QStringLiteral("Нельзя выполнить операцию над открытым набором данных"));
    SetDatabase(FindDatabase(name));
}

bool TLwQuery::IsConnectionBroken() const
{
    return database_ && database_->Lost;
}

void TLwQuery::SetSql(const QStringList& lines)
{
    Close();
    sql_ = lines;
}

void TLwQuery::SetSqlText(const QString& text)
{
    SetSql(text.isEmpty() ? QStringList() : text.split(u'\n'));
}

void TLwQuery::AddSql(const QString& line)
{
    Close();
    sql_.append(line);
}

void TLwQuery::ClearSql()
{
    SetSql(QStringList());
}

void TLwQuery::SetParam(const QString& name, const QVariant& value)
{
    // Names are compared without regard to case: setting "ID" after "id" replaces the value and
    // keeps the first spelling. An unknown name is added.
    for (TLwParam& p : params_) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    }
    params_.append({name, value});
}

void TLwQuery::SetActive(bool active)
{
    if (!active) {
        Close();
        return;
    }
    if (active_)
        return;
    QueryStarting(this);
    Run(true);
    // Set only after Run has succeeded, so a failed statement leaves the query closed. It must
    // come before the filter is applied, because RecordCount() is 0 and IsFiltering() is false on
    // an inactive query.
    active_ = true;
    row_ = 0;
    if (OnAfterCreateFields)
        OnAfterCreateFields(*this);
    InvalidateRows();
    // The cursor starts on the first accepted row, or at the end when the filter accepts none.
    // Observers and data listeners are told last, when the position is final.
    if (IsFiltering())
        row_ = FindAccepted(0, 1);
    QueryFinished(this);
    Notify(&TLwQueryObserver::QueryOpened);
    NotifyDataEvent(TDataEvent::Opened);
}

void TLwQuery::Close()
{
    // The old state is remembered because Close also runs on closed queries, from SetSql or
    // ExecSQL for instance, and listeners should hear only of a real closing. They are told after
    // the rows are gone and already see an inactive query.
    const bool wasActive = active_;
    active_ = false;
    result_ = PgResult();
    resultSets_.clear();
    resultSetIndex_ = -1;
    row_ = 0;
    InvalidateRows();
    if (wasActive) {
        Notify(&TLwQueryObserver::QueryClosed);
        NotifyDataEvent(TDataEvent::Closed);
    }
}

void TLwQuery::SetFiltered(bool on)
{
    if (filtered_ == on)
        return;
    filtered_ = on;
    InvalidateRows();
    if (!active_)
        return;
    // Assigned directly rather than through MoveTo: the set of visible rows has changed, so
    // listeners get one DataChanged instead of Scrolled. Switched on without a handler, the filter
    // has no effect and the cursor goes to row 0.
    row_ = IsFiltering() ? FindAccepted(0, 1) : 0;
    NotifyDataEvent(TDataEvent::DataChanged);
}

void TLwQuery::SetOnGetText(const QString& fieldName, const TFieldGetTextEvent& handler)
{
    // A handler set directly displaces a display format, since both share the one handler slot of
    // the field. Field names are keys in upper case throughout, which makes the lookup independent
    // of case.
    displayFormats_.remove(fieldName.toUpper());
    if (handler)
        getText_.insert(fieldName.toUpper(), handler);
    else
        getText_.remove(fieldName.toUpper());
}

TFieldGetTextEvent TLwQuery::OnGetText(const QString& fieldName) const
{
    return getText_.value(fieldName.toUpper());
}

void TLwQuery::SetDisplayFormat(const QString& fieldName, const QString& pattern)
{
    // The pattern is read once: a list shows and exports every row by it.
    const auto read = std::make_shared<const TDisplayNumberPattern>(pattern);
    SetOnGetText(fieldName, [read](const TLwField& field, QString& text, bool displayText) {
        if (!displayText)
            text = field.AsString();
        else
            text = field.IsNull() ? QString() : read->Format(field.AsFloat());
    });
    // Must follow SetOnGetText, which removes any format recorded for the field.
    displayFormats_.insert(fieldName.toUpper(), pattern);
}

QString TLwQuery::FieldDisplayFormat(int column) const
{
    return column >= 0 && column < FieldCount() ? displayFormats_.value(FieldName(column).toUpper()) : QString();
}

bool TLwQuery::FieldHasDisplayText(int column) const
{
    if (column < 0 || column >= FieldCount())
        return false;
    const QString name = FieldName(column).toUpper();
    // A display format is also stored as a handler, so it is excluded here: true means the text
    // comes from a handler that has no pattern behind it.
    return getText_.contains(name) && !displayFormats_.contains(name);
}

void TLwQuery::AttachObserver(TLwQueryObserver* observer)
{
    if (observer && !observers_.contains(observer))
        observers_.append(observer);
}

void TLwQuery::DetachObserver(TLwQueryObserver* observer)
{
    observers_.removeAll(observer);
}

void TLwQuery::Notify(void (TLwQueryObserver::*event)(TLwQuery&))
{
    // A copy: an observer told may detach itself or others (a filter item
    // frees itself with its query).
    const QList<TLwQueryObserver*> observers = observers_;
    for (TLwQueryObserver* o : observers)
        if (observers_.contains(o))
            (o->*event)(*this);
}

void TLwQuery::ExecSQL()
{
    Close();
    // Run fills the result members as for an opening. They are dropped at once, and the count of
    // affected rows is what remains; active_ stays false.
    Run(false);
    result_ = PgResult();
    resultSets_.clear();
    resultSetIndex_ = -1;
}

void TLwQuery::SelectResultSet(int index)
{
    if (!active_ || index < 0 || index >= ResultSetCount())
        throw Exception(QStringLiteral("Нет набора данных с номером %1").arg(index + 1));
    // Choosing the set already shown keeps the cursor where it is; any other choice starts again
    // from its first row.
    if (index == resultSetIndex_)
        return;
    resultSetIndex_ = index;
    result_ = resultSets_[index];
    row_ = 0;
    InvalidateRows();
    if (IsFiltering())
        row_ = FindAccepted(0, 1);
    NotifyDataEvent(TDataEvent::DataChanged);
}

void TLwQuery::CheckConnection() const
{
    if (!database_)
        throw Exception(QStringLiteral("Запрос не связан с базой данных"));
    // A connection the user gave up stays unusable until it is reopened:
    // refuse at once rather than wait for the network.
    if (database_->Lost)
        throw EQueryException(QStringLiteral("Соединение с базой данных потеряно"), NativeError::kConnectionLost,
                              DatabaseName(), sql_, QString::fromLatin1(kSqlStateClientLost));
}

void TLwQuery::ThrowQueryError(const EPgError& e) const
{
    EQueryException wrapped(&e, this);
    // The text as written, named parameters and all.
    if (!sql_.isEmpty())
        wrapped.SetSql(sql_);
    throw wrapped;
}

void TLwQuery::ReadRowByRow(const std::function<void(int set, const PgResult& row)>& onRow)
{
    ReadStreamed([&](PgConnection& c, const QString& text) { c.ExecRowByRow(text, onRow); });
}

void TLwQuery::ReadResultByResult(const std::function<void(int set, const PgResult& rows)>& onResult)
{
    ReadStreamed([&](PgConnection& c, const QString& text) { c.ExecResultByResult(text, onResult); });
}

// Shared course of both streamed readings: rows go only to the callback and the query stays
// closed. The statement text is sent as it stands, without the translation of named parameters
// that Run does.
void TLwQuery::ReadStreamed(const std::function<void(PgConnection& c, const QString& text)>& read)
{
    Close();
    CheckConnection();
    QueryStarting(this);
    try {
        read(database_->Connection(), StatementText());
    } catch (const EPgError& e) {
        ThrowQueryError(e);
    }
    QueryFinished(this);
}

// Executes the statement for SetActive (open is true) and ExecSQL (open is false). Text with
// parameters, SingleStatement, or a kept plan for one statement takes the single path; everything
// else runs as a batch. Failures of the server leave as EQueryException through ThrowQueryError.
void TLwQuery::Run(bool open)
{
    CheckConnection();
    QString text = StatementText();
    QStringList names;
    // With ParamCheck off and no parameters set, the text is not scanned and a colon in it reaches
    // the server unchanged.
    if (ParamCheck || !params_.isEmpty())
        text = TranslateNamedParams(text, names);
    PgResult result;
    PgConnection& c = database_->Connection();
    // A text of several statements to run on kept plans goes in one trip,
    // each statement on its own plan.
    const QStringList kept = KeepPlan && names.isEmpty() && !SingleStatement && !c.KeepsPrepared(text)
                                 ? SplitSqlStatements(text)
                                 : QStringList();
    // Two or more kept statements force the batch path. KeepPlan with just one statement leaves
    // kept.size() at 1 and goes through ExecPrepared.
    const bool single = kept.size() < 2 && (!names.isEmpty() || SingleStatement || KeepPlan);
    const auto run = [&] {
        // This lambda can run twice, so it first drops whatever an interrupted attempt left;
        // otherwise the second run would add its result sets to the old ones.
        result = PgResult();
        resultSets_.clear();
        resultSetIndex_ = -1;
        if (single) {
            QVariantList values;
            // Values are taken in the order of names, where the first name belongs to $1. A name
            // used in the text but never set is an error, while a set parameter the text does not
            // use is ignored.
            for (const QString& n : names) {
                auto it = std::find_if(params_.begin(), params_.end(),
                                       [&](const TLwParam& p) { return p.name.compare(n, Qt::CaseInsensitive) == 0; });
                if (it == params_.end())
                    throw EQueryException(QStringLiteral("Параметр '%1' не задан").arg(n), 0, DatabaseName(), sql_);
                values.append(it->value);
            }
            result = KeepPlan ? c.ExecPrepared(text, values) : c.ExecParams(text, values);
        } else {
            std::vector<PgResult> all = kept.size() < 2 ? c.ExecBatch(text) : c.ExecPreparedBatch(kept);
            // Rows come from the last statement that returns any; the count
            // of changed rows from the last statement.
            for (const PgResult& r : all)
                if (r.ColumnCount() > 0 || !open)
                    result = r;
            // None of the opened statements returned columns, as with a lone UPDATE: the last
            // result is kept so that result_ is not null.
            if (result.IsNull() && !all.empty())
                result = all.back();
            // Opening "INSERT; SELECT; UPDATE" shows the rows of the SELECT, while rowsAffected_
            // is the UPDATE's.
            if (!all.empty())
                rowsAffected_ = all.back().RowsAffected();
            if (open)
                for (const PgResult& r : all)
                    if (r.ColumnCount() > 0)
                        resultSets_.push_back(r);
            // The last set with columns is selected, matching the choice of result above; with no
            // such set the index is -1.
            resultSetIndex_ = static_cast<int>(resultSets_.size()) - 1;
        }
    };
    // Taken before the first attempt, so that ReopenedForRetry can compare the state at sending
    // with the state after the failure.
    const int session = c.Sessions();
    try {
        try {
            run();
        } catch (const EPgError& e) {
            // A read that met the lost connection runs once more on the session
            // the user reopened, where it cannot write: a statement that turns
            // out to write is not run again, and the loss is what the caller
            // hears.
            if (!open || !c.ReopenedForRetry(e, session))
                throw;
            try {
                c.RunReadOnly(run);
            } catch (const EPgError& again) {
                if (again.SqlState() == QLatin1String(kSqlStateReadOnly))
                    throw e;
                throw;
            }
        }
    } catch (const EPgError& e) {
        ThrowQueryError(e);
    }
    if (single) {
        rowsAffected_ = result.RowsAffected();
        if (open && result.ColumnCount() > 0) {
            resultSets_.push_back(result);
            resultSetIndex_ = 0;
        }
    }
    // Assigned last, so result_ never holds the outcome of a failed run.
    result_ = result;
}

int TLwQuery::RecordCount() const
{
    return active_ && !result_.IsNull() ? result_.RowCount() : 0;
}

bool TLwQuery::IsFiltering() const
{
    return active_ && filtered_ && OnFilterRecord;
}

bool TLwQuery::Accepts(int row) const
{
    // The handler reads fields through the cursor, so the cursor is moved to the tested row and
    // put back on leaving, even when the handler throws. No listener is told of this.
    struct Restore {
        int& row;
        int saved;
        ~Restore() { row = saved; }
    } restore{row_, row_};
    row_ = row;
    return OnFilterRecord(*this);
}

int TLwQuery::FindAccepted(int row, int step) const
{
    // With 5 rows of which 1 and 3 are accepted, (2, 1) gives 3, (4, 1) gives 5 and (0, -1) gives
    // -1. The forward miss equals RecordCount(), so it can be stored in row_ as the end position;
    // the backward -1 cannot, and callers must check for it.
    const int count = RecordCount();
    for (; row >= 0 && row < count; row += step)
        if (Accepts(row))
            return row;
    return step > 0 ? count : -1;
}

bool TLwQuery::IsEmpty() const
{
    return RecordCount() == 0 || (IsFiltering() && FindAccepted(0, 1) >= RecordCount());
}

bool TLwQuery::Eof() const
{
    return row_ >= RecordCount();
}

bool TLwQuery::Bof() const
{
    // Under a filter the beginning is the first accepted row, not row 0. The handler is run
    // backwards from the cursor until a row is accepted, so a call can cost many evaluations.
    if (IsFiltering())
        return FindAccepted(row_ - 1, -1) < 0;
    return row_ <= 0;
}

void TLwQuery::MoveTo(int raw)
{
    // Staying on the same row sends no Scrolled event.
    if (raw == row_)
        return;
    row_ = raw;
    NotifyDataEvent(TDataEvent::Scrolled);
}

void TLwQuery::SetRecNo(int recNo)
{
    // Numbers count from 1, and the upper bound admits the end position: with 10 rows, 11 or more
    // gives row_ 10, which is Eof. The filter is not consulted.
    MoveTo(std::clamp(recNo - 1, 0, RecordCount()));
}

void TLwQuery::First()
{
    MoveTo(IsFiltering() ? FindAccepted(0, 1) : 0);
}

void TLwQuery::Last()
{
    if (IsFiltering()) {
        const int row = FindAccepted(RecordCount() - 1, -1);
        // With no accepted row the cursor goes to the end, because -1 is not a valid position.
        MoveTo(row < 0 ? RecordCount() : row);
        return;
    }
    MoveTo(std::max(0, RecordCount() - 1));
}

void TLwQuery::Next()
{
    if (row_ >= RecordCount())
        return;
    // From the last row this moves to RecordCount(), which ends a loop that runs until Eof.
    MoveTo(IsFiltering() ? FindAccepted(row_ + 1, 1) : row_ + 1);
}

void TLwQuery::Prior()
{
    if (IsFiltering()) {
        const int row = FindAccepted(row_ - 1, -1);
        // With no accepted row before it the cursor stays, unlike Next, which runs on to the end.
        if (row >= 0)
            MoveTo(row);
        return;
    }
    if (row_ > 0)
        MoveTo(row_ - 1);
}

void TLwQuery::MoveBy(int distance)
{
    if (!IsFiltering()) {
        // Without a filter the whole distance is one move and one event: from row 8 of 10, a
        // distance of 3 is clamped to 10. Under a filter each accepted row is a step of its own,
        // with its own event.
        MoveTo(std::clamp(row_ + distance, 0, RecordCount()));
        return;
    }
    for (; distance > 0 && !Eof(); --distance)
        Next();
    for (; distance < 0 && !Bof(); ++distance)
        Prior();
}

int TLwQuery::FieldCount() const
{
    return result_.IsNull() ? 0 : result_.ColumnCount();
}

QString TLwQuery::FieldName(int column) const
{
    return result_.ColumnName(column);
}

int TLwQuery::FindField(const QString& name) const
{
    return result_.IsNull() ? -1 : result_.ColumnIndex(name);
}

TLwField TLwQuery::FieldByName(const QString& name) const
{
    int i = FindField(name);
    // FindField reports a missing column as -1; here it is an error, so the returned field has a
    // column of this result.
    if (i < 0)
        throw Exception(QStringLiteral("Поле '%1' не найдено").arg(name));
    return TLwField(this, i);
}

QVariant TLwQuery::ValueAt(int column) const
{
    return RawValue(row_, column);
}

QVariant TLwQuery::RawValue(int raw, int column) const
{
    // raw is an index into the result regardless of the filter. Anything out of range, the end
    // position included, reads as an invalid QVariant.
    if (!active_ || raw < 0 || raw >= RecordCount() || column < 0 || column >= FieldCount())
        return QVariant();
    // Character fields come without trailing blanks (TResultField). Keys are
    // written back by StoredValue, so a key that ends in a blank still finds
    // its row.
    return TResultField(result_, raw, column).Value();
}

QVariant TLwQuery::StoredValue(int column) const
{
    if (!active_ || row_ < 0 || row_ >= RecordCount() || column < 0 || column >= FieldCount())
        return QVariant();
    return result_.ValueAt(row_, column);
}

TFieldType TLwQuery::FieldDataType(int column) const
{
    if (result_.IsNull() || column < 0 || column >= FieldCount())
        return ftUnknown;
    return ColumnFieldType(result_, column);
}

int TLwQuery::FieldSize(int column) const
{
    if (result_.IsNull() || column < 0 || column >= FieldCount())
        return 0;
    return std::max(0, result_.ColumnWidth(column));
}

int TLwQuery::RowCount() const
{
    return PositionCount();
}

QVariant TLwQuery::RowValue(int row, int column) const
{
    return RawValue(RawRowAt(row), column);
}

QString TLwQuery::RowText(int row, int column) const
{
    const int raw = RawRowAt(row);
    // A position without a row behind it gives empty text, and the handler is never run off the
    // rows.
    if (raw < 0 || column < 0 || column >= FieldCount())
        return QString();
    // The handler is found once and called in place, not copied.
    const auto handler = getText_.constFind(FieldName(column).toUpper());
    if (handler == getText_.cend() || !*handler)
        return TLwDataSet::RowText(row, column);
    // The handler reads the current row: stand on the row for the call.
    struct Restore {
        int& row;
        int saved;
        ~Restore() { row = saved; }
    } restore{row_, row_};
    row_ = raw;
    QString text;
    (*handler)(Field(column), text, true);
    return text;
}

int TLwQuery::CurrentRow() const
{
    return active_ ? PositionOfRaw(row_) : -1;
}

void TLwQuery::SetCurrentRow(int row)
{
    const int count = RowCount();
    if (!active_ || count == 0)
        return;
    // The position is clamped to existing rows, so unlike SetRecNo this cannot reach the end.
    MoveTo(RawRowAt(std::clamp(row, 0, count - 1)));
}

TBookmark TLwQuery::GetBookmark() const
{
    if (!active_ || row_ >= RecordCount())
        return std::nullopt;
    // The bookmark is the plain index in the result: it outlasts a change of filter, but after a
    // reopening the same number may be another row.
    return row_;
}

void TLwQuery::GotoBookmark(const TBookmark& bookmark)
{
    if (!bookmark || RecordCount() == 0)
        return;
    // An empty bookmark or an empty dataset is passed over quietly, yet a number outside the rows
    // is an error. The filter is not checked, so the cursor may land on a row it hides.
    if (*bookmark < 0 || *bookmark >= RecordCount())
        throw Exception(QStringLiteral("Закладка %1 не найдена (записей %2)").arg(*bookmark).arg(RecordCount()));
    MoveTo(*bookmark);
}

bool TLwQuery::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    QList<int> columns;
    // All names are resolved before the search, so an unknown field throws even on an empty
    // dataset.
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts))
        columns.append(FieldIndexOrThrow(name.trimmed()));
    if (columns.isEmpty())
        return false;
    // One key field takes keyValues whole; several, as in "A;B", take a list in the same order.
    // Too few values throw and surplus ones are ignored.
    const QVariantList values = columns.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() < columns.size())
        throw Exception(QStringLiteral("Не хватает значений ключа для '%1'").arg(keyFields));
    const bool caseInsensitive = options & loCaseInsensitive;
    const int count = RowCount();
    for (int row = 0; row < count; ++row) {
        const int raw = RawRowAt(row);
        bool match = true;
        for (int i = 0; match && i < columns.size(); ++i)
            match = KeyValuesMatch(RawValue(raw, columns[i]), values[i], caseInsensitive);
        if (match) {
            // The first match from the top wins, wherever the cursor stood. Without a match the
            // cursor does not move.
            MoveTo(raw);
            return true;
        }
    }
    return false;
}

void TLwQuery::SetRecordFilter(const TRecordFilter& filter)
{
    if (filter)
        OnFilterRecord = [filter](const TLwQuery& query) { return filter(query); };
    else
        OnFilterRecord = nullptr;
    InvalidateRows();
    // With filtering off or the query closed the filter is only stored, and takes effect once
    // SetFiltered or an opening applies it.
    if (!filtered_ || !active_)
        return;
    row_ = IsFiltering() ? FindAccepted(0, 1) : 0;
    NotifyDataEvent(TDataEvent::DataChanged);
}

QString TLwTable::StatementText() const
{
    QStringList parts;
    // Each part is quoted by itself, since a dot inside quotes would belong to the name. Quoted
    // names are case-sensitive in PostgreSQL, so they are lowered first, as the server does with
    // unquoted ones: "Main.Orders" means table orders in schema main.
    for (const QString& p : TableName.split(u'.'))
        parts.append(PgQuoteIdent(p.toLower()));
    return QStringLiteral("SELECT * FROM ") + parts.join(u'.');
}

void SetParamValue(TLwQuery& query, const QString& name, const QVariant& value)
{
    QList<TLwParam>& params = query.Parameters();
    // Sets every parameter of that name and, unlike SetParam, does not add one that is missing.
    for (qsizetype i = params.size() - 1; i >= 0; --i)
        if (params[i].name.compare(name, Qt::CaseInsensitive) == 0)
            params[i].value = value;
}

// Rewrites :name to $1, $2 and so on, and lists the names in that order. "SELECT :a, ':b', x::int,
// :A" becomes "SELECT $1, ':b', x::int, $1" with the single name a. Quoted text, comments and
// dollar-quoted bodies are copied untouched.
QString TranslateNamedParams(const QString& sql, QStringList& names)
{
    names.clear();
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyUntil = [&](qsizetype end) {
        // An unterminated quote asks for one character past the text; the clamp makes it copy just
        // the rest.
        end = std::min(end, n);
        out += sql.mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote is an escaped one and does not end the literal: in 'it''s
                    // :x' the :x stays text.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(j + 1);
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            copyUntil(j < 0 ? n : j);
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == u'$' && DollarTag(sql, i) > 0) {
            const qsizetype len = DollarTag(sql, i);
            const QString tag = sql.mid(i, len);
            qsizetype j = sql.indexOf(tag, i + len);
            copyUntil(j < 0 ? n : j + len);
        } else if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            // Both colons of a cast go out together; otherwise the second one in x::int would
            // start a parameter named int.
            copyUntil(i + 2);
        } else if (c == u':' && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            qsizetype j = i + 1;
            while (j < n && IsNameChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype k = 0;
            while (k < names.size() && names[k].compare(name, Qt::CaseInsensitive) != 0)
                ++k;
            if (k == names.size())
                names.append(name);
            // A repeated name gets the number of its first occurrence, so its value is sent once.
            out += u'$' + QString::number(k + 1);
            i = j;
        } else {
            // A colon not followed by a letter or underscore ends up here, so an array slice such
            // as a[1:2] is kept.
            out += c;
            ++i;
        }
    }
    return out;
}
