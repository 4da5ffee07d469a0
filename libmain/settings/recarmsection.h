#pragma once

#include "libmain/arm/armsection.h"

#include <QHash>
#include <QStringList>

#include <memory>

class TTableRec;
class TFldRec;

// A section whose settings are the fields of a table record: a field lives
// either in the program settings file (section = the section's name) or as a
// row of a settings table (section column, key column = the field's name,
// value columns).
class TRecArmSection : public TCustomArmSection {
public:
    TRecArmSection();
    ~TRecArmSection() override;

    TTableRec& Rec() const { return *rec_; }
    TFldRec* FieldByName(const QString& name) const;

    // The settings table's columns; descendants set them with the record's
    // table name.
    QString SectionColumn;
    QString KeyColumn;
    QString ValueColumns; // comma list

    bool Init() override;
    bool Load() override;
    void Save() override;
    void SetDatabase(TLwDatabase* database) override;

    bool HasTable() const;
    virtual void SaveToIni();
    virtual bool LoadFromIni();
    virtual bool LoadFromTable();
    virtual void SaveToTable();

    // Fields in the settings file (IsStored) and in the table; fields the
    // record does not write take no part.
    QList<TFldRec*> FileFields() const;
    virtual void GetStoredNames(QStringList& names) const;
    // The key condition of names: "=" + literal for one, " IN (…)" for several.
    static QString KeyCondition(const QStringList& names);

protected:
    virtual void DefineFields() {}
    virtual void FieldChanged(TFldRec* field) { (void)field; }
    virtual bool IsStored(const TFldRec* field) const
    {
        (void)field;
        return true;
    }
    virtual QString GetFieldDefault(const TFldRec* field) const
    {
        (void)field;
        return QString();
    }
    virtual QString GetValueList(const QString& fieldName);
    virtual QString GetFieldSqlValue(const QString& fieldName, const QString& valueColumn);
    virtual void SetFieldText(const QString& fieldName, const QString& valueColumn, const QString& text);
    virtual QString ReadIni(const QString& section, const QString& ident, const QString& def);
    virtual void WriteIni(const QString& section, const QString& ident, const QString& def, const QString& value);

private:
    bool TakesPart(const TFldRec* field) const;
    QStringList ValueColumnList() const;
    std::unique_ptr<TTableRec> rec_;
};
