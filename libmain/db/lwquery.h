#pragma once

#include "libmain/data/dataset.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/pg/pgresult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>

#include <functional>
#include <vector>

class EPgError;
class PgConnection;
class TLwField;
class TLwQuery;
class TLwVirtualDatabase;

// A display-text handler of a column: fills text for the field of the current
// row (displayText: for showing rather than editing). Text comes in empty.
using TFieldGetTextEvent = std::function<void(const TLwField& field, QString& text, bool displayText)>;

// Hears of a query's life: after an open delivered its rows, after an open
// query closed, and when the query is destroyed. Observers are not owned; an
// observer may detach itself, or others, while it is told.
class TLwQueryObserver {
public:
    virtual ~TLwQueryObserver() = default;
    virtual void QueryOpened(TLwQuery& query);
    virtual void QueryClosed(TLwQuery& query);
    virtual void QueryDestroyed(TLwQuery& query);
};

// A named parameter of a query. In the SQL text it is written :Name; the
// query sends it to the server as a bound value ($n), never as text.
struct TLwParam {
    QString name;
    QVariant value; // platform/variant.h conventions; empty or VarNull() is NULL
};

// One column of the current row of an open query.
class TLwField {
public:
    TLwField(const TLwQuery* query, int column) : query_(query), column_(column) {}

    QString FieldName() const;
    int Index() const { return column_; }
    const TLwQuery& DataSet() const { return *query_; }
    // The value; text without trailing blanks; VarNull() for NULL.
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const; // "" for NULL
    int AsInteger() const;    // 0 for NULL
    qint64 AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const; // 0 for NULL
    bool AsBoolean() const;
    // Declared width of a character column, else -1.
    int Width() const;
    // The text shown for the value: the column's display-text handler's text
    // (TLwQuery::SetOnGetText) when it has one, else AsString().
    QString DisplayText() const;

private:
    // The query is open and stands on a row that has the column.
    bool OnRow() const;

    const TLwQuery* query_;
    int column_;
};

// The framework's query: SQL text, named parameters, and the rows of its last
// result with navigation. It binds to its database by name (an empty name
// means the current database); changing the SQL text closes it. Server errors
// come out as EQueryException. Run statements through RunQuery
// (libmain/db/runquery.h), which adds the lost-connection question.
//
// It is a dataset of the windows (libmain/data/dataset.h): the rows of the
// result are read in place, the record filter below is its record filter,
// and its column display-text handlers give RowText.
class TLwQuery : public TLwDataSet {
public:
    // Bound to the current database.
    TLwQuery();
    explicit TLwQuery(const QString& databaseName);
    // Bound to this database directly (the database's own query).
    explicit TLwQuery(TLwVirtualDatabase* database);
    virtual ~TLwQuery();
    TLwQuery(const TLwQuery&) = delete;
    TLwQuery& operator=(const TLwQuery&) = delete;

    QString DatabaseName() const;
    // Looks the database up in DatabaseList (case ignored; no match leaves
    // the query without one). Throws Exception when the query is open.
    void SetDatabaseName(const QString& name);
    TLwVirtualDatabase* Database() const { return database_; }
    // The database was declined a reconnect after a lost connection.
    bool IsConnectionBroken() const;

    const QStringList& Sql() const { return sql_; }
    QString SqlText() const { return sql_.join(u'\n'); }
    void SetSql(const QStringList& lines);
    void SetSqlText(const QString& text); // split at line breaks
    void AddSql(const QString& line);
    void ClearSql();

    // ":Name" markers in the SQL text are parameters when ParamCheck is on or
    // when parameters were added. Names are compared without regard to case.
    bool ParamCheck = false;
    QList<TLwParam>& Parameters() { return params_; }
    const QList<TLwParam>& Parameters() const { return params_; }
    bool IsParametersStored() const { return !params_.isEmpty(); }
    // Sets the value of the parameter; adds it when there is none of the name.
    void SetParam(const QString& name, const QVariant& value);

    bool ReadOnly = true;
    int CommandTimeout = 0; // seconds; informational (the session's statement_timeout applies)
    // Called by RunQuery when the SQL text is empty; expected to fill it.
    std::function<void(TLwQuery&)> BeforeOpen;
    // Called after an open delivered its columns.
    std::function<void(TLwQuery&)> OnAfterCreateFields;

    // The client-side record filter. While Filtered is on and OnFilterRecord
    // is set, navigation (First, Next, Prior, Last, MoveBy) visits only the
    // rows the predicate accepts, Eof and Bof and IsEmpty count only those,
    // and an open stands on the first accepted row. The predicate is called
    // with the query standing on the row in question (read it with
    // FieldByName, ValueAt); its exceptions leave through the navigation,
    // with the position unchanged. RecordCount and RecNo stay the raw row
    // count and row number. Switching Filtered moves to the first row that
    // then counts; a predicate changed while Filtered is on applies from the
    // next move.
    std::function<bool(const TLwQuery&)> OnFilterRecord;
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);

    // Display-text handlers by column name (case ignored); they stay over
    // closing and reopening. An empty handler removes the column's.
    void SetOnGetText(const QString& fieldName, const TFieldGetTextEvent& handler);
    TFieldGetTextEvent OnGetText(const QString& fieldName) const;
    // The column shows its values laid out by the display pattern
    // (FormatDisplayNumber), NULL as empty text; edit text stays AsString().
    // The pattern is what FieldDisplayFormat answers; a handler set later
    // by SetOnGetText replaces both.
    void SetDisplayFormat(const QString& fieldName, const QString& pattern);
    QString FieldDisplayFormat(int column) const override;
    bool FieldHasDisplayText(int column) const override;

    void AttachObserver(TLwQueryObserver* observer);
    void DetachObserver(TLwQueryObserver* observer);

    bool Active() const { return active_; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close();
    // Runs the SQL text and keeps no rows. Throws EQueryException.
    void ExecSQL();
    // Runs the SQL text and passes each row of its statements' results to
    // onRow as the server sends it (PgConnection::ExecRowByRow): the query
    // stays closed and holds none of them. Throws EQueryException.
    void ReadRowByRow(const std::function<void(int set, const PgResult& row)>& onRow);
    // The same, a statement's result at a time as each arrives whole
    // (PgConnection::ExecResultByResult).
    void ReadResultByResult(const std::function<void(int set, const PgResult& rows)>& onResult);
    // Rows changed by the last statement run, -1 when it reports none.
    qint64 RowsAffected() const { return rowsAffected_; }

    // Navigation over the rows of the open query.
    int RecordCount() const;
    // No row, or none that the record filter accepts.
    bool IsEmpty() const;
    bool Eof() const;
    bool Bof() const;
    int RecNo() const { return row_ + 1; } // 1-based; 0 when empty
    // Stands on the raw row recNo (clamped to the rows), filter or not: puts
    // back a position taken with RecNo.
    void SetRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);

    int FieldCount() const;
    QString FieldName(int column) const;
    // Column index by name, case ignored; -1 when absent.
    int FindField(const QString& name) const;
    // Throws Exception "Поле '<name>' не найдено" for an unknown column.
    TLwField FieldByName(const QString& name) const;
    TLwField Field(int column) const { return TLwField(this, column); }
    QVariant FieldValue(const QString& name) const { return FieldByName(name).Value(); }
    // Runs the text as exactly one statement (the extended protocol): the
    // server refuses a text of several, so none can slip in behind another.
    bool SingleStatement = false;
    // Runs the text as one statement that the session keeps prepared (see
    // PgConnection::ExecPrepared): a text run again on the same session is
    // neither parsed nor planned again. For a statement a window runs again
    // and again with the same text.
    bool KeepPlan = false;

    // The value of a column in the current row; text of char and varchar
    // columns without its trailing blanks (text columns as stored).
    QVariant ValueAt(int column) const;
    // The value as the server holds it, trailing blanks and all: what a key
    // is compared by when the row is written back or found again.
    QVariant StoredValue(int column) const;

    // The result behind the rows, with the columns' metadata (types, widths,
    // source tables); null while closed.
    const PgResult& Result() const { return result_; }

    // A text of several statements can return several sets of rows. The
    // statements of the last open that returned columns, in order; the query
    // shows one of them, the last unless another is chosen. None while closed.
    int ResultSetCount() const { return static_cast<int>(resultSets_.size()); }
    int ResultSetIndex() const { return resultSetIndex_; }
    // Shows the set index (from 0) of the open query, standing on its first
    // row; bound data sources hear of changed data. Throws Exception when the
    // query is closed or there is no such set.
    void SelectResultSet(int index);

    // The dataset face. Positions count the rows the record filter accepts;
    // bookmarks are raw rows. A predicate assigned to OnFilterRecord while
    // Filtered is on reaches the positions after SetRecordFilter,
    // SetFiltered or DataChanged.
    int FieldIndex(const QString& name) const override { return FindField(name); }
    QVariant Value(int column) const override { return ValueAt(column); }
    TFieldType FieldDataType(int column) const override;
    int FieldSize(int column) const override;
    int RowCount() const override;
    QVariant RowValue(int row, int column) const override;
    QString RowText(int row, int column) const override;
    int CurrentRow() const override;
    void SetCurrentRow(int row) override;
    TBookmark GetBookmark() const override;
    void GotoBookmark(const TBookmark& bookmark) override;
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) override;
    void SetRecordFilter(const TRecordFilter& filter) override;

protected:
    // The text sent to the server and its bound values.
    virtual QString StatementText() const { return SqlText(); }

protected:
    bool IsRecordFiltering() const override { return IsFiltering(); }
    int RawRowCount() const override { return RecordCount(); }
    bool AcceptsRawRow(int raw) const override { return Accepts(raw); }

private:
    QVariant RawValue(int raw, int column) const;
    void MoveTo(int raw);
    void Run(bool open);
    // Throws when the query has no database or its connection was given up.
    void CheckConnection() const;
    [[noreturn]] void ThrowQueryError(const EPgError& e) const;
    // Runs the text through read, told as any statement is, its server
    // errors as the query's.
    void ReadStreamed(const std::function<void(PgConnection& c, const QString& text)>& read);
    void SetDatabase(TLwVirtualDatabase* database);
    bool IsFiltering() const;
    bool Accepts(int row) const;
    // The first accepted row from row on in the step's direction (+1 or -1);
    // RecordCount() when there is none forward, -1 when none backward.
    int FindAccepted(int row, int step) const;
    void Notify(void (TLwQueryObserver::*event)(TLwQuery&));
    friend class TLwVirtualDatabase;

    TLwVirtualDatabase* database_ = nullptr;
    QStringList sql_;
    QList<TLwParam> params_;
    PgResult result_;
    std::vector<PgResult> resultSets_;
    int resultSetIndex_ = -1;
    bool active_ = false;
    // Mutable so that the const tests of the record filter (Bof, IsEmpty)
    // can stand the query on the row the predicate looks at, and put it back.
    mutable int row_ = 0;
    bool filtered_ = false;
    QHash<QString, TFieldGetTextEvent> getText_; // by upper-case column name
    QHash<QString, QString> displayFormats_;     // by upper-case column name
    QList<TLwQueryObserver*> observers_;
    qint64 rowsAffected_ = -1;
};

// A query over one table: opening it reads every row of TableName.
class TLwTable : public TLwQuery {
public:
    using TLwQuery::TLwQuery;
    QString TableName;

protected:
    QString StatementText() const override;
};

// Gives every parameter of the query named name (case ignored) the value.
void SetParamValue(TLwQuery& query, const QString& name, const QVariant& value);

// Rewrites ":Name" markers outside literals, quoted names and comments as
// $1, $2 … (one number per distinct name, case ignored) and lists the names in
// their order. "::" casts are left alone.
QString TranslateNamedParams(const QString& sql, QStringList& names);
