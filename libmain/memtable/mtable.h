#pragma once

#include "libmain/data/dataset.h"
#include "libmain/memtable/mtablefield.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// CSV options (bit set).
enum TMTableCsvOption : int {
    csvDataFields = 1,
    csvCalcFields = 2,
    csvLookupFields = 4,
    csvInvisibleFields = 8,
};

class TMTableBlobStream;

// A dataset that keeps its rows in memory: fields defined by the owner, rows,
// a cursor, bookmarks (row positions), record numbers, moving rows, sorting by
// a list of fields (MTableSort), a linear Locate, copying another table and
// CSV text. Not thread-safe; used from one thread.
//
// The cursor: on a non-empty open table there is always a current row; Bof()
// and Eof() tell whether a move ran past the first or the last row.
//
// It is a dataset of the windows (libmain/data/dataset.h): its events reach
// the bound data sources (after open and close, after every move, after a
// post, delete or cancel), and its record filter (SetRecordFilter while
// Filtered) hides the rows it rejects from navigation, IsEmpty, Locate and
// the positions; RecordCount stays the count of all rows.
class TMTable : public TLwDataSet {
public:
    using TDataSetNotifyEvent = std::function<void(TMTable&)>;

    TMTable();
    virtual ~TMTable();
    TMTable(const TMTable&) = delete;
    TMTable& operator=(const TMTable&) = delete;

    // Structure; only while closed (EMTableError otherwise). The table owns its fields.
    TMTableField* AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = TFieldKind::Data,
                           bool required = false);
    void ClearFields();
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TMTableField* Field(int index) const { return fields_.at(index).get(); }
    TMTableField* FindField(const QString& name) const;   // case-insensitive; nullptr when absent
    TMTableField& FieldByName(const QString& name) const; // throws EMTableError when absent
    // The structure as it stands: one definition per field, calculated and lookup ones too.
    QList<TFieldDef> FieldDefs() const;

    bool Active() const { return state_ != TDataSetState::Inactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return state_; }

    // Filter text is not evaluated: Filter is always empty. Filtered switches
    // the record filter and makes the table report that its record numbers
    // are not a sequence.
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool value);
    QString Filter() const { return QString(); }
    bool IsSequenced() const { return !filtered_; }

    // Field names separated by ",", used by MTableSort.
    const QString& IndexFields() const { return indexFields_; }
    void SetIndexFields(const QString& value) { indexFields_ = value; }
    bool IsIndexField(const TMTableField& field) const;
    bool CaseInsensitiveSort() const { return caseInsensitiveSort_; }
    void SetCaseInsensitiveSort(bool value) { caseInsensitiveSort_ = value; }
    bool DescendingSort() const { return descendingSort_; }
    void SetDescendingSort(bool value) { descendingSort_ = value; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool CanModify() const override { return !readOnly_; }
    void SetRowValue(int row, int field, const QVariant& value) override;

    // How a field's values show in lists (an empty function: as they are).
    // Only the shown text changes; values and edit text stay as stored.
    using TDisplayText = std::function<QString(const QVariant& value)>;
    void SetDisplayText(const QString& fieldName, TDisplayText text);
    // The field's values show laid out by the display pattern
    // (FormatDisplayNumber), null as empty text; FieldDisplayFormat answers
    // the pattern until SetDisplayText replaces it.
    void SetDisplayFormat(const QString& fieldName, const QString& pattern);
    QString RowText(int row, int column) const override;
    QString FieldDisplayFormat(int column) const override;
    bool FieldHasDisplayText(int column) const override;

    // With Persistent set and a file named, opening reads the rows from the
    // file (CSV) when it exists, and closing writes them back (data fields,
    // invisible ones too), replacing the file only once the new text is complete.
    const QString& PersistentFile() const { return persistentFile_; }
    void SetPersistentFile(const QString& value) { persistentFile_ = value; }
    bool Persistent() const { return persistent_; }
    void SetPersistent(bool value) { persistent_ = value; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete;
    TDataSetNotifyEvent OnNewRecord;
    // Fills the calculated and lookup fields of the current row; their values
    // are cleared before each call.
    TDataSetNotifyEvent OnCalcFields;
    std::function<void()> OnBeforeCreateFields;
    TDataSetNotifyEvent OnAfterCreateFields;

    // Navigation. Moving while editing posts the row first.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    // The current row's number from 1; 0 on an empty table.
    int RecNo() const;
    // 1 ≤ n ≤ RecordCount goes to row n; 0 goes to the first row with Bof set;
    // any other value is ignored.
    void SetRecNo(int n);
    // Next/prior row (from the first/last one when restarting); true when a row was found.
    bool FindRecord(bool restart, bool forward);
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }

    TBookmark GetBookmark() const;
    // Throws EMTableError when the position is outside the rows; nothing on an empty table.
    void GotoBookmark(const TBookmark& bookmark);
    // -1, 0, 1; a missing bookmark is greater than a present one.
    static int CompareBookmarks(const TBookmark& a, const TBookmark& b);

    // Key fields separated by ";"; one value for one field, a QVariantList for
    // several. Only loCaseInsensitive changes the comparison (for string
    // fields); a partial key still needs equal values. On a match the row
    // becomes current; otherwise the cursor stays.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options);

    // Editing. Edit on an empty table inserts. Insert puts the new row before
    // the current one, Append after the last. Post in browse state does nothing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();

    // Replaces structure and rows by those of source; nothing when source is this table.
    void CopyFromTable(TMTable& source);
    // Takes the source's structure (every field becomes a data field); only
    // types with a value area remain. The table must be closed.
    void CopyStructure(const TMTable& source);
    void DeleteAll();
    // False when either position is outside the rows.
    bool MoveRecord(int from, int to);
    // relative: moves the current row n rows away; otherwise moves the row n
    // rows away to the current position. The target is clamped to the rows and
    // becomes current. False only on an empty or closed table.
    bool MoveCurrent(int n, bool relative);

    // CSV text (format 0), written in code page 1251 with CR LF line ends.
    // Another format returns false and touches nothing. Saving to a file
    // replaces it only when the whole text was written; I/O failures throw
    // EMTableError. Reading throws EMTableError on bad text; the rows read
    // before the error stay.
    bool SaveToFile(const QString& fileName, int options, int format = 0);
    bool SaveToStream(QIODevice& stream, int options, int format = 0);
    bool LoadFromFile(const QString& fileName, int format = 0);
    bool LoadFromStream(QIODevice& stream, int format = 0);

    // A stream over a blob field of the current row. Write modes need an
    // editable field and an editing table (EMTableError otherwise); opening for
    // writing empties the field. Written bytes reach the field when the stream
    // is destroyed, which must happen while the table stays in the same state.
    std::unique_ptr<TMTableBlobStream> CreateBlobStream(TMTableField& field, QIODevice::OpenMode mode);

    // The dataset face. A calculated or lookup field reads only on the
    // current row; the current row being edited reads its edit values.
    QString FieldName(int column) const override;
    int FieldIndex(const QString& name) const override;
    TFieldType FieldDataType(int column) const override;
    int FieldSize(int column) const override;
    QString FieldLabel(int column) const override;
    int RowCount() const override;
    QVariant RowValue(int row, int column) const override;
    QVariant Value(int column) const override;
    int CurrentRow() const override;
    void SetCurrentRow(int row) override;
    void SetRecordFilter(const TRecordFilter& filter) override;

protected:
    bool IsRecordFiltering() const override { return IsFiltering(); }
    int RawRowCount() const override { return RecordCount(); }
    bool AcceptsRawRow(int raw) const override { return AcceptsRow(raw); }
    virtual void DoBeforeCreateFields();
    // The application's handler for errors that cannot be raised (a blob
    // stream failing in its destructor).
    virtual void InternalHandleException(const std::exception& e);

private:
    friend class TMTableField;
    QHash<QString, TDisplayText> displayText_; // by upper-case field name
    QHash<QString, QString> displayFormats_;   // by upper-case field name

    friend class TMTableBlobStream;
    friend void MTableSort(TMTable& table);

    struct Row {
        QVariantList values;
        int recNo = 0;
    };

    QVariant GetFieldData(const TMTableField& field) const;
    void SetFieldData(const TMTableField& field, const QVariant& value);
    void CheckActive() const;
    void CheckInactive() const;
    void CheckCanModify() const;
    void Fire(const TDataSetNotifyEvent& event);
    void InternalOpen();
    void InternalClose();
    void CreateFields(const QList<TFieldDef>& defs);
    void InsertRow(int position, const Row& row);
    void RemoveRow(int position);
    void SetCurrent(int index);
    void CalculateFields();
    Row NewRow() const;
    void WriteCsv(QString& out, int options);
    void ReadCsv(const QString& text);
    void SaveFileAtomically(const QString& fileName, int options);
    bool IsFiltering() const { return filtered_ && recordFilter_; }
    bool AcceptsRow(int index) const;
    // The first row from index on in the step's direction that the record
    // filter accepts; RecordCount() when none forward, -1 when none backward.
    int FindVisible(int index, int step) const;

    std::vector<std::unique_ptr<TMTableField>> fields_;
    QList<Row> rows_;
    Row buffer_;
    bool postedInPlace_ = false;
    bool appending_ = false;
    QVariantList calc_;
    TDataSetState state_ = TDataSetState::Inactive;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool filtered_ = false;
    TRecordFilter recordFilter_;
    QString indexFields_;
    QList<const TMTableField*> indexList_;
    bool caseInsensitiveSort_ = false;
    bool descendingSort_ = false;
    bool readOnly_ = false;
    QString persistentFile_;
    bool persistent_ = false;
};

// Sorts the rows of an open table by its IndexFields (see TMTable): nulls
// first, ties in the order the rows were added; the whole order is reversed
// with DescendingSort. The current record number stays, not the current row.
// Throws EMTableError for a field that cannot be an index.
void MTableSort(TMTable& table);

// Appends the rows of source, from its current row to its end (at most maximum
// rows when maximum > 0), to destination: each data field of destination
// takes the source field of the same name; a value that does not convert
// leaves the field empty. Returns the number of rows copied.
int CopyRows(TMTable& source, TMTable& destination, int maximum = 0);

// A blob field of the current row as a stream of bytes (memos as UTF-8).
class TMTableBlobStream : public QBuffer {
public:
    TMTableBlobStream(TMTableField& field, QIODevice::OpenMode mode);
    ~TMTableBlobStream() override;
    bool Modified() const { return modified_; }

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    TMTableField& field_;
    bool modified_ = false;
};
