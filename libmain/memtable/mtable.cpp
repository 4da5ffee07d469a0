/*
 * Keeps a dataset in memory: a list of rows, a cursor and a state that decides where field values
 * are read and written. Edit, Insert and Append work on a separate buffer, which Post puts into
 * the rows and Cancel drops. Cursor moves go through CheckBrowseMode, which posts a pending change
 * first. Fire runs the owner's handler and passes certain events on to the bound windows.
 * CopyFromTable fills a table through the same append and post steps, and a persistent table reads
 * its file on opening and writes it on closing.
 */
#include "libmain/memtable/mtable.h"

#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QFile>
#include <QScopeGuard>
#include <algorithm>

namespace {

// Equality as the variant comparison sees it: two nulls are equal, a null
// differs from any value, numbers compare by value whatever their type.
bool SameCellValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = VarIsEmptyOrNull(a);
    const bool bNull = VarIsEmptyOrNull(b);
    if (aNull || bNull)
        return aNull == bNull;
    auto number = [](const QVariant& v, double& out) {
        if (VarHolds<Currency>(v)) {
            out = v.value<Currency>().ToDouble();
            return true;
        }
        if (VarHolds<TDateTime>(v)) {
            out = v.value<TDateTime>().Value();
            return true;
        }
        // Text is not converted to a number, so the texts "10" and "10.0" differ, while the text
        // "10" and the integer 10 still match in the text comparison at the end.
        if (VarHolds<QString>(v) || VarHolds<QByteArray>(v))
            return false;
        bool ok = false;
        out = v.toDouble(&ok);
        return ok;
    };
    // Two amounts are compared as Currency, since a conversion to double could round different
    // large amounts to the same number.
    if (VarHolds<Currency>(a) && VarHolds<Currency>(b))
        return a.value<Currency>() == b.value<Currency>();
    double x = 0;
    double y = 0;
    if (number(a, x) && number(b, y))
        return x == y;
    if (VarHolds<QByteArray>(a) && VarHolds<QByteArray>(b))
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

bool IsTextType(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftMemo || type == ftFmtMemo;
}

} // namespace

TMTable::TMTable() = default;

TMTable::~TMTable() = default;

// A field's index is its position in fields_ and also its place in each row's values, so fields
// may be added only while the table is closed. Names differing only in case count as duplicates.
TMTableField* TMTable::AddField(const QString& name, TFieldType type, int size, TFieldKind kind, bool required)
{
    CheckInactive();
    if (FindField(name))
        throw EMTableError(QStringLiteral("Duplicate field name '%1'").arg(name));
    fields_.push_back(std::make_unique<TMTableField>(*this, TFieldDef{name, type, size, required}, kind, FieldCount()));
    return fields_.back().get();
}

void TMTable::ClearFields()
{
    CheckInactive();
    fields_.clear();
    // indexList_ holds plain pointers to the fields, so it must be emptied together with them.
    indexList_.clear();
}

TMTableField* TMTable::FindField(const QString& name) const
{
    for (const auto& f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TMTableField& TMTable::FieldByName(const QString& name) const
{
    if (TMTableField* f = FindField(name))
        return *f;
    throw EMTableError(QStringLiteral("Field '%1' not found").arg(name));
}

QList<TFieldDef> TMTable::FieldDefs() const
{
    QList<TFieldDef> defs;
    for (const auto& f : fields_)
        defs.append(f->Def());
    return defs;
}

void TMTable::CreateFields(const QList<TFieldDef>& defs)
{
    fields_.clear();
    indexList_.clear();
    for (const TFieldDef& d : defs)
        AddField(d.name, d.type, d.size, TFieldKind::Data, d.required);
    Fire(OnAfterCreateFields);
}

bool TMTable::IsIndexField(const TMTableField& field) const
{
    return indexList_.contains(&field);
}

// The event is recognised by its address, so callers must pass the member itself: a copy would run
// the handler but tell the bound windows nothing. A post made in place reports one row, while
// other posts and deletions report the data as a whole.
void TMTable::Fire(const TDataSetNotifyEvent& event)
{
    if (event)
        event(*this);
    // The owner's handler first, then the bound windows; which event it was
    // is told by the member fired.
    if (&event == &AfterScroll)
        NotifyDataEvent(TDataEvent::Scrolled);
    else if (&event == &AfterOpen) {
        InvalidateRows();
        NotifyDataEvent(TDataEvent::Opened);
    } else if (&event == &AfterClose) {
        InvalidateRows();
        NotifyDataEvent(TDataEvent::Closed);
    } else if (&event == &AfterPost && postedInPlace_)
        NotifyDataEvent(TDataEvent::RowChanged, CurrentRow());
    else if (&event == &AfterPost || &event == &AfterDelete)
        DataChanged();
    else if (&event == &AfterEdit || &event == &AfterInsert || &event == &AfterCancel)
        NotifyDataEvent(TDataEvent::RowChanged, CurrentRow());
}

void TMTable::CheckActive() const
{
    if (!Active())
        throw EMTableError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TMTable::CheckInactive() const
{
    if (Active())
        throw EMTableError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TMTable::CheckCanModify() const
{
    if (!CanModify())
        throw EMTableError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TMTable::SetActive(bool value)
{
    if (value == Active())
        return;
    if (value) {
        Fire(BeforeOpen);
        InternalOpen();
        // A missing file is no error: the table opens empty. If loading fails, the table is closed
        // again and the exception passes on, so AfterOpen does not fire.
        if (persistent_ && !persistentFile_.isEmpty() && QFile::exists(persistentFile_)) {
            try {
                LoadFromFile(persistentFile_);
            } catch (...) {
                InternalClose();
                throw;
            }
            // The scroll events of this move reach the handlers before AfterOpen does.
            First();
        }
        Fire(AfterOpen);
    } else {
        Fire(BeforeClose);
        // A failed write keeps the table open, so its rows are not lost.
        if (persistent_ && !persistentFile_.isEmpty())
            SaveToFile(persistentFile_, csvDataFields | csvInvisibleFields);
        InternalClose();
        Fire(AfterClose);
    }
}

void TMTable::InternalOpen()
{
    rows_.clear();
    state_ = TDataSetState::Browse;
    // With no rows the cursor becomes -1 for any index; the call also gives calc_ one empty value
    // per field.
    SetCurrent(-1);
    bof_ = eof_ = true;
}

void TMTable::InternalClose()
{
    rows_.clear();
    buffer_ = Row();
    calc_.clear();
    state_ = TDataSetState::Inactive;
    cur_ = -1;
    bof_ = eof_ = true;
}

TMTable::Row TMTable::NewRow() const
{
    Row row;
    row.values.resize(FieldCount());
    return row;
}

void TMTable::SetCurrent(int index)
{
    // With 5 rows an index of 7 becomes 4 and -3 becomes 0. Delete and SetRecNo rely on this
    // clamping.
    cur_ = rows_.isEmpty() ? -1 : std::clamp(index, 0, static_cast<int>(rows_.size()) - 1);
    CalculateFields();
}

void TMTable::CalculateFields()
{
    // The values are cleared before the handler runs, so a field it does not set is null rather
    // than left over from the previous row.
    calc_ = QVariantList(FieldCount());
    if (!OnCalcFields || cur_ < 0)
        return;
    const TDataSetState saved = state_;
    // In this state reads come from the stored row, and SetFieldData accepts calculated fields but
    // refuses data fields. The guard puts the old state back even when the handler throws.
    state_ = TDataSetState::CalcFields;
    const auto restore = qScopeGuard([&] { state_ = saved; });
    OnCalcFields(*this);
}

QVariant TMTable::GetFieldData(const TMTableField& field) const
{
    // Values of fields other than data fields exist for the current row only and are not stored in
    // the rows.
    if (field.FieldKind() != TFieldKind::Data)
        return calc_.value(field.Index());
    switch (state_) {
    case TDataSetState::Edit:
    case TDataSetState::Insert:
        return buffer_.values.value(field.Index());
    case TDataSetState::Browse:
    case TDataSetState::CalcFields:
        return cur_ >= 0 ? rows_.at(cur_).values.value(field.Index()) : QVariant();
    default:
        return QVariant();
    }
}

void TMTable::SetFieldData(const TMTableField& field, const QVariant& value)
{
    const bool editing = state_ == TDataSetState::Edit || state_ == TDataSetState::Insert;
    // A calculated value set while editing lasts only until the next SetCurrent, which
    // recalculates it.
    if (field.FieldKind() != TFieldKind::Data && (editing || state_ == TDataSetState::CalcFields)) {
        calc_[field.Index()] = value;
        return;
    }
    if (!editing || field.FieldKind() != TFieldKind::Data)
        throw EMTableError(QStringLiteral("Dataset not in edit or insert mode"));
    buffer_.values[field.Index()] = value;
}

void TMTable::First()
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    // A result at or past RecordCount means that no visible row was found. The cursor then stays
    // where it is and both end flags are set.
    const int row = FindVisible(0, 1);
    if (row < RecordCount())
        SetCurrent(row);
    bof_ = true;
    eof_ = row >= RecordCount();
    Fire(AfterScroll);
}

void TMTable::Last()
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    const int row = FindVisible(RecordCount() - 1, -1);
    if (row >= 0)
        SetCurrent(row);
    bof_ = row < 0;
    eof_ = true;
    Fire(AfterScroll);
}

void TMTable::Next()
{
    CheckBrowseMode();
    if (eof_)
        return;
    Fire(BeforeScroll);
    const int row = FindVisible(cur_ + 1, 1);
    if (row < RecordCount()) {
        SetCurrent(row);
        bof_ = false;
    } else {
        // The end is reached by trying to step past the last row, not by standing on it, so a loop
        // until Eof still handles that row. With 3 visible rows the third Next after First sets
        // eof_ and leaves the cursor on index 2.
        eof_ = true;
    }
    Fire(AfterScroll);
}

void TMTable::Prior()
{
    CheckBrowseMode();
    if (bof_)
        return;
    Fire(BeforeScroll);
    const int row = FindVisible(cur_ - 1, -1);
    if (row >= 0) {
        SetCurrent(row);
        eof_ = false;
    } else {
        bof_ = true;
    }
    Fire(AfterScroll);
}

int TMTable::RecNo() const
{
    return Active() && cur_ >= 0 ? cur_ + 1 : 0;
}

void TMTable::SetRecNo(int n)
{
    CheckBrowseMode();
    // Record numbers start at 1. Numbers out of range are ignored without an error; 0 is accepted
    // and goes to the first row with bof_ set.
    if (n < 0 || n > rows_.size() || rows_.isEmpty())
        return;
    Fire(BeforeScroll);
    SetCurrent(n - 1);
    bof_ = n == 0;
    eof_ = false;
    Fire(AfterScroll);
}

bool TMTable::FindRecord(bool restart, bool forward)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    const int count = static_cast<int>(rows_.size());
    // From index 2 of 5 rows, forward goes to 3 and backward to 1; with restart they go to 0 and
    // 4. A target outside the rows leaves the cursor alone and sets the flag of the end that was
    // passed.
    const int target = forward ? (restart ? 0 : cur_ + 1) : (restart ? count - 1 : cur_ - 1);
    if (count == 0 || target < 0 || target >= count) {
        (forward ? eof_ : bof_) = true;
        return false;
    }
    SetCurrent(target);
    bof_ = eof_ = false;
    Fire(AfterScroll);
    return true;
}

TBookmark TMTable::GetBookmark() const
{
    if (!Active() || cur_ < 0)
        return std::nullopt;
    // A bookmark is the row's index, so it marks a position: after rows before it are inserted,
    // deleted or moved, it may lead to another row.
    return cur_;
}

void TMTable::GotoBookmark(const TBookmark& bookmark)
{
    CheckBrowseMode();
    // An unset bookmark is ignored, while one whose index no longer exists throws.
    if (rows_.isEmpty() || !bookmark)
        return;
    const int n = *bookmark;
    if (n < 0 || n >= rows_.size())
        throw EMTableError(QStringLiteral("Bookmark %1 not found(RecordCount=%2)").arg(n).arg(rows_.size()));
    Fire(BeforeScroll);
    SetCurrent(n);
    bof_ = eof_ = false;
    Fire(AfterScroll);
}

int TMTable::CompareBookmarks(const TBookmark& a, const TBookmark& b)
{
    // A set bookmark sorts before an unset one, so 4 against an unset one gives -1; two unset ones
    // are equal.
    if (!a || !b)
        return a ? -1 : (b ? 1 : 0);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

bool TMTable::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    if (rows_.isEmpty())
        return false;
    QList<const TMTableField*> keys;
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts))
        keys.append(&FieldByName(name.trimmed()));
    // A single key takes the value as it is. Several keys take a list in the order of the names:
    // "A;B" goes with the values for A and B. Surplus values are ignored, too few throw.
    const QVariantList values = keys.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() < keys.size())
        throw EMTableError(QStringLiteral("Too few key values for '%1'").arg(keyFields));
    const bool caseInsensitive = options & loCaseInsensitive;
    auto matches = [&](int row) {
        const int savedCur = cur_;
        // Value() reads the row under the cursor, so the cursor is set to the candidate directly,
        // without scroll events or recalculation, and the guard puts it back.
        cur_ = row;
        const auto restore = qScopeGuard([&] { cur_ = savedCur; });
        for (int i = 0; i < keys.size(); ++i) {
            const QVariant v = keys[i]->Value();
            if (caseInsensitive && IsTextType(keys[i]->DataType()) && !VarIsEmptyOrNull(v)
                && !VarIsEmptyOrNull(values[i])) {
                if (v.toString().compare(values[i].toString(), Qt::CaseInsensitive) != 0)
                    return false;
            } else if (!SameCellValue(v, values[i])) {
                return false;
            }
        }
        return true;
    };
    // The search starts at the first row wherever the cursor is, and the first match that is
    // accepted wins. Without a match the cursor does not move.
    for (int row = 0; row < rows_.size(); ++row) {
        if (matches(row) && AcceptsRow(row)) {
            SetCurrent(row);
            bof_ = eof_ = false;
            Fire(AfterScroll);
            return true;
        }
    }
    return false;
}

void TMTable::CheckBrowseMode()
{
    CheckActive();
    // If Post throws, for example on an empty required field, the operation that called this stops
    // too and the change stays in the buffer.
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)
        Post();
}

void TMTable::Edit()
{
    CheckActive();
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)
        return;
    // There is no row to change in an empty table, so editing it starts a new one.
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckCanModify();
    Fire(BeforeEdit);
    // The stored row stays unchanged until Post, and recNo remembers which row the buffer goes
    // back to.
    buffer_ = rows_.at(cur_);
    buffer_.recNo = cur_;
    state_ = TDataSetState::Edit;
    Fire(AfterEdit);
}

void TMTable::Insert()
{
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert);
    buffer_ = NewRow();
    // The new row goes in front of the current one; in an empty table cur_ is -1 and the position
    // becomes 0. The cursor itself stays, so Cancel returns to the same row.
    buffer_.recNo = std::max(cur_, 0);
    appending_ = false;
    // The state must change before OnNewRecord fires, so that its handler can write default values
    // into the buffer.
    state_ = TDataSetState::Insert;
    calc_ = QVariantList(FieldCount());
    Fire(OnNewRecord);
    Fire(AfterInsert);
}

void TMTable::Append()
{
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert);
    buffer_ = NewRow();
    buffer_.recNo = static_cast<int>(rows_.size());
    // This flag makes Post take the end of the table as it is at that moment, not the position
    // noted above.
    appending_ = true;
    state_ = TDataSetState::Insert;
    calc_ = QVariantList(FieldCount());
    Fire(OnNewRecord);
    Fire(AfterInsert);
}

void TMTable::Post()
{
    CheckActive();
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
        return;
    // Only a value that was never set or was cleared fails; an empty text passes. The check comes
    // before BeforePost and any change, so after a failure the row is still being edited.
    for (const auto& f : fields_)
        if (f->FieldKind() == TFieldKind::Data && f->Required() && !buffer_.values.at(f->Index()).isValid())
            throw EMTableError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
    Fire(BeforePost);
    // An edited row stays where it was: bound grids repaint that row alone,
    // unless a record filter may now hide it.
    postedInPlace_ = state_ == TDataSetState::Edit && !IsFiltering();
    if (state_ == TDataSetState::Edit) {
        rows_[buffer_.recNo] = buffer_;
    } else {
        const int count = static_cast<int>(rows_.size());
        // The clamp keeps the position valid if the row count changed since Insert: position 5
        // with 3 rows left becomes 3, the end.
        const int position = appending_ ? count : std::clamp(buffer_.recNo, 0, count);
        InsertRow(position, buffer_);
        cur_ = position;
    }
    state_ = TDataSetState::Browse;
    buffer_ = Row();
    // The calculated fields are worked out again from the row as it is now stored.
    SetCurrent(cur_);
    bof_ = eof_ = false;
    Fire(AfterPost);
}

void TMTable::Cancel()
{
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
        return;
    Fire(BeforeCancel);
    state_ = TDataSetState::Browse;
    buffer_ = Row();
    // This brings back the calculated values of the current row, which Insert and Append had
    // cleared.
    SetCurrent(cur_);
    Fire(AfterCancel);
}

void TMTable::Delete()
{
    CheckActive();
    // A new row that was not posted is only dropped; no stored row is deleted. A row being edited,
    // however, loses its changes and is deleted.
    if (state_ == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (rows_.isEmpty())
        throw EMTableError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    CheckCanModify();
    Fire(BeforeDelete);
    state_ = TDataSetState::Browse;
    buffer_ = Row();
    RemoveRow(cur_);
    // The cursor's index now holds the row that followed the deleted one. When the last row was
    // deleted, the clamp steps back: deleting index 4 of 5 rows gives 3.
    SetCurrent(cur_);
    bof_ = rows_.isEmpty();
    eof_ = rows_.isEmpty();
    Fire(AfterDelete);
}

void TMTable::InsertRow(int position, const Row& row)
{
    rows_.insert(position, row);
    rows_[position].recNo = position;
    // Rows behind the new one have moved by one place, so their recNo moves with them.
    for (int i = position + 1; i < rows_.size(); ++i)
        ++rows_[i].recNo;
}

void TMTable::RemoveRow(int position)
{
    rows_.removeAt(position);
    for (int i = position; i < rows_.size(); ++i)
        --rows_[i].recNo;
}

void TMTable::DeleteAll()
{
    CheckActive();
    // A pending edit is dropped first. The delete events do not fire for the rows; the bound
    // windows get a single change notice at the end.
    Cancel();
    rows_.clear();
    SetCurrent(-1);
    bof_ = eof_ = true;
    DataChanged();
}

bool TMTable::MoveRecord(int from, int to)
{
    CheckBrowseMode();
    const int count = static_cast<int>(rows_.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return false;
    rows_.move(from, to);
    // The cursor keeps its index, not its row. Another row may stand there after the move, so its
    // calculated fields are worked out again.
    SetCurrent(cur_);
    DataChanged();
    return true;
}

bool TMTable::MoveCurrent(int n, bool relative)
{
    if (!Active() || rows_.isEmpty())
        return false;
    CheckBrowseMode();
    const int last = static_cast<int>(rows_.size()) - 1;
    // With 5 rows, the cursor on index 1 and n = 2, other is 3: relative moves the current row
    // from 1 to 3, otherwise row 3 comes to 1. An n of 10 stops at index 4. cur_ is read only
    // after CheckBrowseMode, because a post may change it.
    const int other = std::clamp(cur_ + n, 0, last);
    const int from = relative ? cur_ : other;
    const int to = relative ? other : cur_;
    if (from == to)
        return true;
    if (!MoveRecord(from, to))
        return false;
    // The cursor follows the moved row; the + 1 turns the index into a record number.
    SetRecNo(to + 1);
    return true;
}

void TMTable::DoBeforeCreateFields()
{
    if (OnBeforeCreateFields)
        OnBeforeCreateFields();
}

void TMTable::CopyStructure(const TMTable& source)
{
    CheckInactive();
    QList<TFieldDef> defs;
    // Fields whose type has no value area are left out. The others become data fields whatever
    // their kind in the source, so calculated values are stored in the copy.
    for (const TFieldDef& d : source.FieldDefs())
        if (HasValueArea(d.type))
            defs.append(d);
    DoBeforeCreateFields();
    CreateFields(defs);
}

void TMTable::CopyFromTable(TMTable& source)
{
    // Copying a table onto itself would close it and lose its rows before they could be read.
    if (&source == this)
        return;
    Close();
    DisableControls();
    source.DisableControls();
    const bool sourceWasActive = source.Active();
    // The guard undoes both DisableControls calls and closes a source that was opened here, also
    // when the copying throws.
    const auto restore = qScopeGuard([&] {
        EnableControls();
        if (!sourceWasActive && source.Active())
            source.Close();
        source.EnableControls();
    });
    // A filter left from the old contents could hide copied rows.
    filtered_ = false;
    InvalidateRows();
    if (!sourceWasActive)
        source.Open();
    CopyStructure(source);
    Open();
    source.First();
    CopyRows(source, *this, 0);
    First();
}

// Copies from the source's current row to its end, so callers wanting all rows call First
// beforehand. The destination must be open. A maximum of 0 or less means no limit.
int CopyRows(TMTable& source, TMTable& destination, int maximum)
{
    QList<std::pair<TMTableField*, const TMTableField*>> map;
    // The fields are paired by name once rather than for each row. A destination field without a
    // partner in the source is paired with nullptr and left clear.
    for (int i = 0; i < destination.FieldCount(); ++i) {
        TMTableField* f = destination.Field(i);
        if (f->FieldKind() == TFieldKind::Data && HasValueArea(f->DataType()))
            map.append(std::pair<TMTableField*, const TMTableField*>(f, source.FindField(f->FieldName())));
    }
    int copied = 0;
    while (!source.Eof()) {
        destination.Append();
        for (const auto& [to, from] : map) {
            try {
                to->SetValue(from ? from->Value() : QVariant());
            } catch (const EMTableError&) {
                // The appended row starts empty, so a refused value leaves the field clear.
            }
        }
        destination.Post();
        ++copied;
        // Stopping before Next leaves the source on the last row copied.
        if (maximum > 0 && copied >= maximum)
            break;
        source.Next();
    }
    return copied;
}

void TMTable::InternalHandleException(const std::exception& e)
{
    // The program's own exceptions carry their message as a QString; for others the bytes of
    // what() are read as UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&e);
    ShowError(own ? own->Message() : QString::fromUtf8(e.what()));
}

std::unique_ptr<TMTableBlobStream> TMTable::CreateBlobStream(TMTableField& field, QIODevice::OpenMode mode)
{
    // ReadWrite contains the WriteOnly bit, so it has to meet the same conditions.
    if (mode & QIODevice::WriteOnly) {
        if (field.ReadOnly())
            throw EMTableError(QStringLiteral("Field %1 is readonly.").arg(field.DisplayName()));
        if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
            throw EMTableError(QStringLiteral("Dataset is not in edit mode."));
    }
    return std::make_unique<TMTableBlobStream>(field, mode);
}

TMTableBlobStream::TMTableBlobStream(TMTableField& field, QIODevice::OpenMode mode) : field_(field)
{
    // Opening for writing clears the field at once, so a stream closed without any write leaves it
    // null.
    if (mode & QIODevice::WriteOnly)
        field.DataSet().SetFieldData(field, QVariant());
    else
        setData(field.AsBytes());
    open(mode);
}

TMTableBlobStream::~TMTableBlobStream()
{
    // The data goes into the field only here, after at least one write, so the field and its table
    // must outlive the stream.
    if (!modified_)
        return;
    TMTable& table = field_.DataSet();
    try {
        table.SetFieldData(field_, field_.Coerce(data()));
    } catch (const std::exception& e) {
        // An exception leaving a destructor would end the program, so a refused value is shown to
        // the user instead.
        table.InternalHandleException(e);
    }
}

qint64 TMTableBlobStream::writeData(const char* data, qint64 len)
{
    modified_ = true;
    return QBuffer::writeData(data, len);
}
