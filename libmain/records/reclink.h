#pragma once

#include <QList>
#include <QString>

#include <functional>

class TFldRec;
class TRecSource;
class TTableRec;

// How one editor follows a record: through a record source, or (without
// one) a record of its own. The base link reacts to nothing.
class TRecLink {
public:
    TRecLink() = default;
    virtual ~TRecLink();
    TRecLink(const TRecLink&) = delete;
    TRecLink& operator=(const TRecLink&) = delete;

    TRecSource* RecSource() const { return source_; }
    // Leaves the old source, joins the new one (nullptr: none).
    void SetRecSource(TRecSource* source);
    // The source's record when there is a source, else the link's own.
    TTableRec* GetTableRec() const;
    // Only for a link without a source: sets the record, then RecordChanged.
    void SetTableRec(TTableRec* rec);

    // The record behind the link was replaced: FieldChanged(nullptr).
    virtual void RecordChanged();
    // A field changed; nullptr means everything did.
    virtual void FieldChanged(TFldRec* field);
    virtual void FlushChanges();

private:
    friend class TRecSource;
    TRecSource* source_ = nullptr;
    TTableRec* rec_ = nullptr;
};

// A link that follows named fields of the record: each slot holds a name
// and the record's field of that name (nullptr while there is none).
class TFieldsRecLink : public TRecLink {
public:
    TFieldsRecLink() = default;
    ~TFieldsRecLink() override;

    int GetFieldCount() const { return static_cast<int>(names_.size()); }
    // A different count empties the slots and makes that many empty ones.
    void SetFieldCount(int count);
    QString GetFieldName(int index) const { return names_.at(index); }
    // A different name (exact comparison) rebinds the slot.
    void SetFieldName(int index, const QString& name);
    TFldRec* GetField(int index) const { return fields_.at(index); }
    virtual void BindField(int index);
    void BindAllFields();

    void RecordChanged() override;
    // OnDataChange when the field is nullptr or bound here; the pending flag
    // is cleared either way.
    void FieldChanged(TFldRec* field) override;
    // OnUpdateData when a change is pending and there is a slot.
    void FlushChanges() override;
    // The editor changed its value and has not handed it over yet.
    bool Pending = false;

    std::function<void(TFieldsRecLink* sender)> OnDataChange;
    std::function<void(TFieldsRecLink* sender)> OnUpdateData;

private:
    QList<QString> names_;
    QList<TFldRec*> fields_;
};

// A link with exactly one slot.
class TFieldRecLink : public TFieldsRecLink {
public:
    TFieldRecLink() { SetFieldCount(1); }
    QString FieldName() const { return GetFieldName(0); }
    void SetFieldName(const QString& name) { TFieldsRecLink::SetFieldName(0, name); }
    TFldRec* Field() const { return GetField(0); }
    // Also FieldChanged(nullptr) when the bound field object changed.
    void BindField(int index) override;
};
