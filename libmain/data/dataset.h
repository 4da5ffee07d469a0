#pragma once

#include "libmain/util/fieldtype.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class TLwDataSource;

enum class TDataSetState { Inactive, Browse, Edit, Insert, CalcFields };

enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
using TLocateOptions = unsigned;

// A position in a dataset's rows (the raw row, filter or not); no value
// means "no bookmark".
using TBookmark = std::optional<int>;

// What a dataset tells the data sources bound to it.
enum class TDataEvent {
    Opened,      // rows and fields are there
    Closed,      // no rows, no fields
    Scrolled,    // another row became current
    DataChanged, // rows came, went, moved or changed: read everything again
    RowChanged,  // the values of one row changed (the row is given)
};

class TLwDataSet;

// Accepts or rejects a row; called with the dataset standing on the row in
// question (read it by the current-row accessors).
using TRecordFilter = std::function<bool(const TLwDataSet& dataSet)>;

// The one face through which windows see rows: the query component and the
// in-memory table both show it.
//
// Two ways to read rows:
// - in place, by position: rows 0 .. RowCount() - 1 are the rows the record
//   filter lets through, in order; RowValue and RowText read any of them
//   without moving the current row and copy nothing beyond the one value.
//   Positions out of range read as an invalid QVariant and an empty text,
//   so a grid that asks with a count it learned before a change reads
//   nothing wrong.
// - by the cursor: First, Next and the rest move the current row
//   (CurrentRow() in the same positions) and tell the data sources.
//
// Notifications go to every attached TLwDataSource; while controls are
// disabled (DisableControls) none is sent, and the last EnableControls sends
// one DataChanged when anything happened meanwhile. Main thread only.
class TLwDataSet {
public:
    TLwDataSet() = default;
    // Tells the attached data sources that the dataset is gone.
    virtual ~TLwDataSet();
    TLwDataSet(const TLwDataSet&) = delete;
    TLwDataSet& operator=(const TLwDataSet&) = delete;

    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    virtual TDataSetState State() const { return Active() ? TDataSetState::Browse : TDataSetState::Inactive; }

    // Fields, while open (none while closed).
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int column) const = 0;
    // Case ignored; -1 when there is no such field.
    virtual int FieldIndex(const QString& name) const = 0;
    virtual TFieldType FieldDataType(int column) const = 0;
    // Declared width in characters of a character field, else 0.
    virtual int FieldSize(int column) const = 0;
    // The caption a grid shows for the field; the name unless the dataset
    // knows better.
    virtual QString FieldLabel(int column) const { return FieldName(column); }
    // The display pattern (FormatDisplayNumber) a number field shows its
    // values in; empty when it shows them plainly or through a handler of
    // its own.
    virtual QString FieldDisplayFormat(int column) const
    {
        Q_UNUSED(column);
        return QString();
    }
    // The field's texts come from a display-text handler of its own (not a
    // display pattern): what it shows is not its value.
    virtual bool FieldHasDisplayText(int column) const
    {
        Q_UNUSED(column);
        return false;
    }

    // Rows in place (see above).
    virtual int RowCount() const = 0;
    // The value: text without trailing blanks, VarNull() for NULL, dates as
    // TDateTime, money as Currency (platform/variant.h).
    virtual QVariant RowValue(int row, int column) const = 0;
    // The text shown: the field's display-text handler's when it has one,
    // else DefaultDisplayText of the value.
    virtual QString RowText(int row, int column) const;
    // The position of the current row; -1 when there is none.
    virtual int CurrentRow() const = 0;
    // Makes the row at the position current (clamped to the rows) and tells
    // the sources; nothing on an empty or closed dataset.
    virtual void SetCurrentRow(int row) = 0;

    // The current row, read from the cursor itself (a record filter reads
    // the row it is asked about this way).
    virtual QVariant Value(int column) const = 0;
    // Throws Exception "Поле '<name>' не найдено" for an unknown field.
    QVariant FieldValue(const QString& name) const;
    QString DisplayText(const QString& name) const;
    // The values of the fields named in names (separated by sep, trimmed):
    // one name its value, several a QVariantList in their order; an unknown
    // name throws.
    QVariant FieldValues(const QString& names, QChar sep = u';') const;
    int FieldIndexOrThrow(const QString& name) const;

    // The cursor. On a dataset with rows there is always a current row;
    // Bof/Eof tell that a move ran past the first or the last one.
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
    // No row, or none that the record filter accepts.
    virtual bool IsEmpty() const = 0;

    // Bookmarks stay valid while the rows stay as they are.
    virtual TBookmark GetBookmark() const = 0;
    // Nothing for no bookmark or an empty dataset; throws for a position
    // outside the rows.
    virtual void GotoBookmark(const TBookmark& bookmark) = 0;
    // The bookmark of the row at a position, and the position of a
    // bookmark (-1 out of range or where the record filter hides the row),
    // without moving the cursor. Both datasets' bookmarks are their raw rows.
    TBookmark RowBookmark(int row) const;
    int BookmarkRow(const TBookmark& bookmark) const;

    // Key fields separated by ";" with one value, or a QVariantList of as
    // many values. Numbers compare by value whatever their type, two nulls
    // are equal; loCaseInsensitive compares text without regard to case.
    // Only rows the record filter accepts are found. On a match the row
    // becomes current; otherwise the cursor stays. Throws for an unknown
    // field or too few values.
    virtual bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) = 0;

    // In-place editing, for datasets that allow it (the in-memory table;
    // query results are read-only).
    virtual bool CanModify() const { return false; }
    // Writes a value into one field of the row at a position: the row
    // becomes current, is edited and posted (a row already being edited
    // only takes the value). A value the field refuses throws, and the row
    // keeps what it had.
    virtual void SetRowValue(int row, int field, const QVariant& value);

    // The record filter: while Filtered is on and a filter is set, the rows
    // it rejects are neither visited nor counted in RowCount.
    virtual bool Filtered() const = 0;
    virtual void SetFiltered(bool on) = 0;
    virtual void SetRecordFilter(const TRecordFilter& filter) = 0;

    // Bound controls stop hearing of the dataset until the matching
    // EnableControls (the calls nest).
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Tells the sources that the rows changed in a way the dataset itself
    // does not notice (sorted, refilled in place).
    void DataChanged()
    {
        InvalidateRows();
        NotifyDataEvent(TDataEvent::DataChanged);
    }

    const QList<TLwDataSource*>& DataSources() const { return sources_; }

    // The text of a value as lists show it: empty for null, dates
    // dd.mm.yyyy (with hh:mm:ss when the value has a time, only the time for
    // a time field), money and floats with "." and no needless zeros,
    // Booleans "Да"/"Нет", everything else as its text.
    static QString DefaultDisplayText(const QVariant& value, TFieldType type);
    // Equality that Locate uses.
    static bool KeyValuesMatch(const QVariant& a, const QVariant& b, bool caseInsensitive);

protected:
    // Drops what the dataset keeps about its rows (the map of the filtered
    // positions); called before DataChanged is sent.
    virtual void InvalidateRows() { positionsValid_ = false; }

    // The map of positions over raw rows, for implementations whose record
    // filter hides rows: they say whether the filter is on and which raw
    // rows it accepts; the map is built on first use after InvalidateRows.
    virtual bool IsRecordFiltering() const { return false; }
    virtual int RawRowCount() const { return RowCount(); }
    virtual bool AcceptsRawRow(int raw) const
    {
        Q_UNUSED(raw);
        return true;
    }
    // The raw row at a position; -1 when out of range.
    int RawRowAt(int row) const;
    // The position of a raw row; -1 when the filter hides it or it is out of range.
    int PositionOfRaw(int raw) const;
    // The number of positions: the accepted rows, or all of them unfiltered.
    int PositionCount() const;
    // Sends the event to every attached source, or remembers it while
    // controls are disabled.
    void NotifyDataEvent(TDataEvent event, int row = -1);

private:
    friend class TLwDataSource;
    void AttachSource(TLwDataSource* source);
    void DetachSource(TLwDataSource* source);

    const std::vector<int>& Positions() const;

    QList<TLwDataSource*> sources_;
    int disableCount_ = 0;
    bool missedEvents_ = false;
    mutable std::vector<int> positions_;
    mutable bool positionsValid_ = false;
};
