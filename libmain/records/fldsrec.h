#pragma once

#include <QList>
#include <QString>

class IniFile;
class TFldRec;

// A record: an ordered set of field objects with a table name. The record
// owns its fields (a field created with the record as owner joins it).
class TFldsRec {
public:
    TFldsRec() = default;
    // Fields of the same kinds, names, sizes, decimals and flags as source's,
    // holding its values, and its table name.
    explicit TFldsRec(const TFldsRec& source);
    virtual ~TFldsRec();
    TFldsRec& operator=(const TFldsRec&) = delete;

    const QString& TableName() const { return tableName_; }
    virtual void SetTableName(const QString& name) { tableName_ = name; }

    int Count() const { return static_cast<int>(fields_.size()); }
    TFldRec* Field(int index) const { return fields_.at(index); }
    const QList<TFldRec*>& Fields() const { return fields_; }
    // Case ignored; nullptr when missing.
    TFldRec* FindField(const QString& name) const;
    // Case ignored; throws Exception «Нет поля "name" в таблице "table"!».
    TFldRec* FieldByName(const QString& name) const;
    // Frees every field.
    void ClearFields();
    // Fields like source's (kind, name, size, decimals, packing,
    // ServerMaintained, Calculated), without values; the own fields go first.
    void CopyStructure(const TFldsRec& source);

    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    bool HasCalculated() const { return hasCalculated_; }

    // Each field of source is copied onto the field of the same name here
    // (TFldRec::CopyFrom); fields missing here are skipped.
    void AssignValues(const TFldsRec& source);
    void AssignField(const TFldsRec& source, const QString& name);
    // 0 when equal or when either record lacks the field.
    int CompareField(const TFldsRec& other, const QString& name) const;

    // Empties every Clearable field.
    virtual void Clear();
    // True only when every field loaded.
    virtual bool LoadFromIni(const IniFile& ini, const QString& section);
    virtual void SaveToIni(IniFile& ini, const QString& section) const;
    // Nesting of updates (never below 0); when it drops to 0 while the record
    // is modified and has calculated fields, Placeholder recalculates.
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // The recalculation hook for calculated fields; empty here.
    virtual void Placeholder() {}

    // Called by a field after its value changed.
    virtual void FieldChanged(TFldRec* field);

private:
    friend class TFldRec;
    void AddField(TFldRec* field) { fields_.append(field); }
    void RemoveField(TFldRec* field) { fields_.removeAll(field); }
    void UpdateHasCalculated();

    QList<TFldRec*> fields_;
    QString tableName_;
    bool modified_ = false;
    bool hasCalculated_ = false;
    int updateCount_ = 0;
};

// RAII for BeginUpdate/EndUpdate (EndUpdate also when an exception passes).
class TFldsRecUpdate {
public:
    explicit TFldsRecUpdate(TFldsRec& rec) : rec_(rec) { rec_.BeginUpdate(); }
    ~TFldsRecUpdate() { rec_.EndUpdate(); }
    TFldsRecUpdate(const TFldsRecUpdate&) = delete;
    TFldsRecUpdate& operator=(const TFldsRecUpdate&) = delete;

private:
    TFldsRec& rec_;
};
