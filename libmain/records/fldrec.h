#pragma once

#include "libmain/util/fieldtype.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/variant.h"

#include <QString>
#include <QVariant>

#include <functional>

class IniFile;
class TFldsRec;

// One column of a record: its value (platform/variant.h conventions), name,
// caption, data type and flags. A field created with an owner joins the
// owner's field list (which then owns it) and leaves it when destroyed.
//
// Storing a value: every setter marks the field Assigned and not null, then
// stores the value; when the value differs from the old one (a different
// variant type counts as different) Changed runs: the owner is marked
// modified (unless the field is Calculated), the owner hears of the change
// (record sources of a table record are told) and OnChange fires.
class TFldRec {
public:
    explicit TFldRec(TFldsRec* owner, TFieldType dataType = ftUnknown);
    virtual ~TFldRec();
    TFldRec(const TFldRec&) = delete;
    TFldRec& operator=(const TFldRec&) = delete;

    TFldsRec* Owner() const { return owner_; }

    const QString& FieldName() const { return fieldName_; }
    // Renames the field; the caption follows while it still equals the old name.
    void SetFieldName(const QString& name);
    QString DisplayLabel;
    TFieldType DataType() const { return dataType_; }
    // Sets the type and resets the value to the integer 0.
    void SetDataType(TFieldType type);

    bool IsNull() const { return isNull_; }
    bool Assigned() const { return assigned_; }
    // Filled by the server (identity, blobs): never written by generated
    // INSERT and UPDATE statements.
    bool ServerMaintained = false;
    // TFldsRec::Clear empties only clearable fields.
    bool Clearable = true;
    // Not a table column: left out of generated SQL; changes do not mark the
    // record modified.
    bool Calculated() const { return calculated_; }
    void SetCalculated(bool on);
    std::function<void(TFldRec* sender)> OnChange;

    // The empty value of the kind taken at construction; settings omit values
    // equal to it.
    QVariant DefaultValue;

    bool IsStringKind() const { return IsStringFieldType(dataType_); }
    bool IsIntegerKind() const { return IsIntegerFieldType(dataType_); }
    bool IsFloatKind() const { return IsFloatFieldType(dataType_); }
    bool IsDateKind() const { return IsDateFieldType(dataType_); }
    bool IsBytesKind() const { return dataType_ == ftBytes || dataType_ == ftVarBytes; }
    bool IsBlobKind() const;

    // The stored variant (VarNull() while null).
    QVariant GetValue() const { return isNull_ ? VarNull() : value_; }
    const QVariant& RawValue() const { return value_; }

    virtual void Changed();
    virtual double GetAsFloat() const;
    virtual QVariant GetEmptyValue() const;
    virtual void SetAsFloat(double x);
    // Parses by kind: integer kinds as integers, date kinds day first,
    // currency exactly, other float kinds with "." (a "," is read as "." too);
    // an empty text stores 0 for those kinds. Throws Exception for a text
    // that is not a value of the kind.
    virtual void SetAsString(const QString& s);
    // Empty or null: SetNull; otherwise the value is stored.
    virtual void SetAsVariant(const QVariant& v);
    // Display text (see the kinds); the base is GetAsString / SetAsString.
    virtual QString GetAsText() const;
    virtual void SetAsText(const QString& s);
    virtual QString GetValueAsString() const;
    // IsNull on; the value becomes the integer 0.
    virtual void SetNull();
    // The kind's empty value.
    virtual void SetEmpty();
    // Reads the value from the settings section (the key is the field name).
    // False when the stored text cannot be parsed; the field is then unchanged.
    virtual bool LoadFromIni(const IniFile& ini, const QString& section);
    virtual void SaveToIni(IniFile& ini, const QString& section) const;
    // The SQL literal of the value: "NULL" for a null field; otherwise by
    // kind (see the kinds). Throws Exception "Недопустимый тип=%d Name=%s"
    // for a kind that has no literal.
    virtual QString GetSqlValue() const;

    void SetAsInteger(int n);
    // String kinds: the text read as an integer (0 when it is none); others:
    // the value as an integer (a Boolean true gives -1).
    int GetAsInteger() const;
    void SetAsLargeInt(qint64 n);
    qint64 GetAsLargeInt() const;
    void SetAsBoolean(bool b);
    bool GetAsBoolean() const;
    // Exact to four decimals.
    void SetAsCurrency(Currency c);
    Currency GetAsCurrency() const;
    // Stores the date only when it differs from the current value.
    void SetAsDateTime(TDateTime d);
    void DoSetAsDateTime(TDateTime d);
    TDateTime GetAsDateTime() const; // 0 when null
    // Integers as decimal text, null as "", dates as "dd.mm.yyyy" (with
    // " hh:mm:ss" when they carry a time), Booleans as "Да"/"Нет", the rest
    // as the variant's text.
    QString GetAsString() const;

    // Copies type, null state or value, Assigned, name, caption,
    // ServerMaintained and Calculated.
    void CopyFrom(const TFldRec& source);
    // The value, or null, of another field (same rules as SetAsVariant).
    void LoadValueFrom(const TFldRec& source);
    // The value or null of a dataset column; the field adopts its name.
    void LoadFromField(const QString& name, const QVariant& value);
    // Text kinds compare their texts (exactly), byte kinds give 0 when equal
    // and 1 otherwise, the rest compare values: -1, 0 or 1.
    int CompareWith(const TFldRec& other) const;
    int CompareValue(const QVariant& v) const;

protected:
    void BeginSet();
    // Stores v; Changed runs when it differs from the old value.
    void SetValue(const QVariant& v);
    // IsNull on with this value; Changed runs when the field was not null
    // or held another value.
    void StoreNull(const QVariant& nullValue);
    [[noreturn]] void ThrowBadType() const;

private:
    TFldsRec* owner_;
    QString fieldName_;
    TFieldType dataType_;
    QVariant value_;
    bool isNull_ = false;
    bool assigned_ = false;
    bool calculated_ = false;
};

class TFldString : public TFldRec {
public:
    explicit TFldString(TFldsRec* owner, TFieldType dataType = ftString);
    int Size() const { return size_; }
    void SetSize(int size);                      // negative gives 0 (no limit)
    void SetAsString(const QString& s) override; // cut to Size when it is positive
    void SetNull() override;                     // null with the empty text
    bool LoadFromIni(const IniFile& ini, const QString& section) override;
    void SaveToIni(IniFile& ini, const QString& section) const override;
    // The text cut to Size (when positive), as it is written to the column.
    QString GetSqlValue() const override;
    // The text as the column takes it: cut to Size when that is positive.
    QString FitText(const QString& text) const;

private:
    int size_ = 0;
};

// A uuid column, kept as its text.
class TFldGUID : public TFldString {
public:
    explicit TFldGUID(TFldsRec* owner);
    void SetEmpty() override;             // null
    QString GetSqlValue() const override; // "NULL" for an empty text
    QString GetAsGUID() const { return GetAsString(); }
    void SetAsGUID(const QString& guid) { SetAsString(guid); }
};

class TFldNumeric : public TFldRec {
public:
    using TFldRec::TFldRec;
    QString DisplayFormat;
    virtual QString GetDisplayFormat() const { return DisplayFormat; }
};

// 16-, 32- and 64-bit integer columns; the value is an int, or a qlonglong
// for ftLargeint. A value outside the type's range (smallint, word, integer,
// bigint) is refused with an Exception, and LoadFromIni answers false for it.
class TFldInteger : public TFldNumeric {
public:
    explicit TFldInteger(TFldsRec* owner, TFieldType dataType = ftInteger);
    void SetAsVariant(const QVariant& v) override; // stored converted to an integer
    bool LoadFromIni(const IniFile& ini, const QString& section) override;
    void SaveToIni(IniFile& ini, const QString& section) const override;
    QString GetSqlValue() const override;
};

class TFldFloat : public TFldNumeric {
public:
    explicit TFldFloat(TFldsRec* owner, TFieldType dataType = ftFloat);
    int Decimals() const { return decimals_; }
    void SetDecimals(int n);                       // negative gives 0
    void SetAsVariant(const QVariant& v) override; // stored as a double
    // Up to Decimals decimals, "." and a blank between thousands; empty → 0.
    QString GetAsText() const override;
    void SetAsText(const QString& s) override;
    // "0." and one "#" per decimal when no format is set.
    QString GetDisplayFormat() const override;
    bool LoadFromIni(const IniFile& ini, const QString& section) override;
    void SaveToIni(IniFile& ini, const QString& section) const override;
    // ftFloat (a double column): every digit of the value, so it reads back
    // unchanged; other types up to Decimals decimals.
    QString GetSqlValue() const override;

protected:
    int decimals_ = 3;
};

// numeric(19,4): the value is a Currency, exact to four decimals.
class TFldCurrency : public TFldFloat {
public:
    explicit TFldCurrency(TFldsRec* owner);
    double GetAsFloat() const override;
    void SetAsFloat(double x) override;            // rounded to four decimals
    void SetAsVariant(const QVariant& v) override; // stored as a Currency
    QVariant GetEmptyValue() const override;
    bool LoadFromIni(const IniFile& ini, const QString& section) override;
    void SaveToIni(IniFile& ini, const QString& section) const override;
    QString GetSqlValue() const override; // all four decimals
};

class TFldBoolean : public TFldRec {
public:
    explicit TFldBoolean(TFldsRec* owner);
    QString GetAsText() const override; // "1" or "0"
    void SetAsText(const QString& s) override;
    bool LoadFromIni(const IniFile& ini, const QString& section) override;
    void SaveToIni(IniFile& ini, const QString& section) const override;
    // TRUE or FALSE: the field stands for a boolean column (bit columns are
    // smallint and have integer fields).
    QString GetSqlValue() const override;
};

class TFldDateTime : public TFldRec {
public:
    explicit TFldDateTime(TFldsRec* owner, TFieldType dataType = ftDateTime);
    QString GetAsText() const override; // "dd.mm.yyyy", empty for the zero date
    void SetAsText(const QString& s) override;
    void SetEmpty() override; // null
    bool LoadFromIni(const IniFile& ini, const QString& section) override;
    void SaveToIni(IniFile& ini, const QString& section) const override;
    QString GetSqlValue() const override;
};

class TFldBinaryField : public TFldRec {
public:
    using TFldRec::TFldRec;
    void SetEmpty() override; // null
};

class TFldBytesField : public TFldBinaryField {
public:
    explicit TFldBytesField(TFldsRec* owner, TFieldType dataType = ftBytes) : TFldBinaryField(owner, dataType) {}
};

class TFldVarBytesField : public TFldBytesField {
public:
    explicit TFldVarBytesField(TFldsRec* owner) : TFldBytesField(owner, ftVarBytes) {}
};

// A bytea column, read and written only through the blob operations of the
// table record. Packed values are stored in the "LZHQ" format.
class TFldBlob : public TFldRec {
public:
    explicit TFldBlob(TFldsRec* owner, TFieldType dataType = ftBlob);
    bool Packed() const { return packed_; }
    virtual void SetPacked(bool on) { packed_ = on; }
    void SetBlobType(TFieldType type) { SetDataType(type); }
    void SetEmpty() override; // null

private:
    bool packed_ = false;
};

class TFldMemo : public TFldBlob {
public:
    explicit TFldMemo(TFldsRec* owner) : TFldBlob(owner, ftMemo) {}
    void SetPacked(bool) override {} // never packed
};

class TFldGraphic : public TFldBlob {
public:
    explicit TFldGraphic(TFldsRec* owner) : TFldBlob(owner, ftGraphic) {}
};

// A field of the kind that serves the data type (ftAutoInc gives an integer
// field), named and emptied, in owner's list (owner may be null: the caller
// then owns it).
TFldRec* CreateFldRec(TFldsRec* owner, TFieldType dataType, const QString& name);
