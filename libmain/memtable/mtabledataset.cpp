/*
 * Serves the table's rows to readers that ask by display position and column, hiding on the fly
 * the rows the record filter rejects, and writes single cells through the edit cycle. Two
 * numberings meet here: cur_ and rows_ use raw indexes, while callers pass positions, so a
 * position goes through RawRowAt before a row is touched. Filter checks borrow the cursor and put
 * it back. Text for a cell comes from a function registered under the upper-cased field name, or
 * from the base class when there is none.
 */
#include "libmain/memtable/mtable.h"

#include "libmain/util/numbers.h"
#include "platform/variant.h"

#include <algorithm>

void TMTable::SetFiltered(bool value)
{
    if (filtered_ == value)
        return;
    filtered_ = value;
    InvalidateRows();
    // Without a predicate the flag hides no row, so the cursor may stay where it is.
    if (Active() && recordFilter_)
        First();
    NotifyDataEvent(TDataEvent::DataChanged);
}

void TMTable::SetRecordFilter(const TRecordFilter& filter)
{
    recordFilter_ = filter;
    InvalidateRows();
    // While filtering is off the new predicate is only stored; SetFiltered(true) puts it to work
    // later.
    if (Active() && filtered_)
        First();
    NotifyDataEvent(TDataEvent::DataChanged);
}

bool TMTable::AcceptsRow(int index) const
{
    if (!IsFiltering())
        return true;
    // The predicate reads the table through its fields, which read the
    // current row: stand on the row for the call.
    auto* self = const_cast<TMTable*>(this);
    const int savedCur = cur_;
    const TDataSetState savedState = state_;
    self->cur_ = index;
    // The predicate sees a table that is browsing, not one in the middle of an edit. Other states
    // pass through unchanged.
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)
        self->state_ = TDataSetState::Browse;
    // A destructor does the restoring, so the cursor and state come back even when the predicate
    // throws. Callers rely on this because the method is const to them.
    struct Restore {
        TMTable* table;
        int cur;
        TDataSetState state;
        ~Restore()
        {
            table->cur_ = cur;
            table->state_ = state;
        }
    } restore{self, savedCur, savedState};
    return recordFilter_(*this);
}

// Tests the given index first, then moves by step, which must not be zero. A failed search returns
// the end it ran into: with 5 rows, going up from 3 with rows 3 and 4 rejected gives 5, and going
// down from 1 with rows 1 and 0 rejected gives -1.
int TMTable::FindVisible(int index, int step) const
{
    const int count = RecordCount();
    for (; index >= 0 && index < count; index += step)
        if (AcceptsRow(index))
            return index;
    return step > 0 ? count : -1;
}

bool TMTable::IsEmpty() const
{
    // A table whose rows are all rejected counts as empty. While filtering, each call may run the
    // predicate over every row until one is accepted.
    return rows_.isEmpty() || (IsFiltering() && FindVisible(0, 1) >= RecordCount());
}

QString TMTable::FieldName(int column) const
{
    return column >= 0 && column < FieldCount() ? Field(column)->FieldName() : QString();
}

int TMTable::FieldIndex(const QString& name) const
{
    const TMTableField* f = FindField(name);
    return f ? f->Index() : -1;
}

TFieldType TMTable::FieldDataType(int column) const
{
    return column >= 0 && column < FieldCount() ? Field(column)->DataType() : ftUnknown;
}

int TMTable::FieldSize(int column) const
{
    if (column < 0 || column >= FieldCount())
        return 0;
    const TMTableField* f = Field(column);
    // A size is reported only for string types; a number field gives 0 whatever its definition
    // says.
    return IsStringFieldType(f->DataType()) ? f->Size() : 0;
}

QString TMTable::FieldLabel(int column) const
{
    return column >= 0 && column < FieldCount() ? Field(column)->DisplayName() : QString();
}

int TMTable::RowCount() const
{
    return Active() ? PositionCount() : 0;
}

// An invalid QVariant means there is no such cell, VarNull() a cell without a value. Only the
// current row is read through GetFieldData; other rows come straight from rows_, which serves Data
// fields alone, so other field kinds give an invalid QVariant there.
QVariant TMTable::RowValue(int row, int column) const
{
    const int raw = Active() ? RawRowAt(row) : -1;
    if (raw < 0 || column < 0 || column >= FieldCount())
        return QVariant();
    const TMTableField* f = Field(column);
    QVariant v;
    // The row being inserted is not among the rows yet: its place shows the
    // row it will push down.
    if (raw == cur_ && State() != TDataSetState::Insert)
        v = GetFieldData(*f);
    else if (f->FieldKind() == TFieldKind::Data)
        v = rows_.at(raw).values.value(column);
    else
        return QVariant();
    return v.isValid() ? v : VarNull();
}

QVariant TMTable::Value(int column) const
{
    if (!Active() || cur_ < 0 || column < 0 || column >= FieldCount())
        return QVariant();
    const QVariant v = GetFieldData(*Field(column));
    return v.isValid() ? v : VarNull();
}

int TMTable::CurrentRow() const
{
    return Active() ? PositionOfRaw(cur_) : -1;
}

void TMTable::SetCurrentRow(int row)
{
    const int count = RowCount();
    // Also covers a closed table, whose RowCount is 0. std::clamp below needs its upper bound to
    // be no less than the lower one.
    if (count == 0)
        return;
    // Record numbers are raw and start at 1, even under a filter. With 4 positions, row 9 becomes
    // position 3; if that is raw row 6, the record number is 7.
    SetRecNo(RawRowAt(std::clamp(row, 0, count - 1)) + 1);
}

void TMTable::SetRowValue(int row, int field, const QVariant& value)
{
    CheckCanModify();
    if (field < 0 || field >= FieldCount())
        throw EMTableError(QStringLiteral("Field index %1 out of range").arg(field));
    const bool editing = state_ == TDataSetState::Edit || state_ == TDataSetState::Insert;
    // A cell of the row already being edited joins that edit, and posting it is left to the
    // caller.
    if (editing && CurrentRow() == row) {
        Field(field)->SetValue(value);
        return;
    }
    // An edit open on another row is posted before the cursor leaves it. It stays posted even if
    // the write below fails.
    if (editing)
        Post();
    SetCurrentRow(row);
    Edit();
    try {
        Field(field)->SetValue(value);
        Post();
    } catch (...) {
        // A refused value or a failed Post must not leave the table in the edit begun above.
        Cancel();
        throw;
    }
}

// A function set here replaces any numeric pattern for the field; an empty function removes the
// custom text altogether.
void TMTable::SetDisplayText(const QString& fieldName, TDisplayText text)
{
    displayFormats_.remove(fieldName.toUpper());
    if (text)
        displayText_.insert(fieldName.toUpper(), std::move(text));
    else
        displayText_.remove(fieldName.toUpper());
}

void TMTable::SetDisplayFormat(const QString& fieldName, const QString& pattern)
{
    SetDisplayText(fieldName, [pattern](const QVariant& value) {
        return VarIsEmptyOrNull(value) ? QString() : FormatDisplayNumber(pattern, VarToNumber(value));
    });
    // Must follow SetDisplayText, which drops the stored pattern. Keeping the pattern apart lets
    // FieldHasDisplayText tell a formatted number from a function set directly.
    displayFormats_.insert(fieldName.toUpper(), pattern);
}

QString TMTable::FieldDisplayFormat(int column) const
{
    return column >= 0 && column < FieldCount() ? displayFormats_.value(FieldName(column).toUpper()) : QString();
}

bool TMTable::FieldHasDisplayText(int column) const
{
    if (column < 0 || column >= FieldCount())
        return false;
    const QString name = FieldName(column).toUpper();
    return displayText_.contains(name) && !displayFormats_.contains(name);
}

QString TMTable::RowText(int row, int column) const
{
    if (!displayText_.isEmpty() && column >= 0 && column < FieldCount()) {
        const auto shown = displayText_.constFind(FieldName(column).toUpper());
        // The function is called for null cells too, so it has to cope with VarNull() and, for
        // fields that are not Data, with an invalid QVariant.
        if (shown != displayText_.constEnd() && row >= 0 && row < RowCount())
            return (*shown)(RowValue(row, column));
    }
    return TLwDataSet::RowText(row, column);
}
