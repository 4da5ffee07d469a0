#pragma once

#include "libmain/util/fieldtype.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class TMTable;

// The error kind of the in-memory dataset.
class EMTableError : public Exception {
public:
    using Exception::Exception;
};

// Field types an in-memory dataset knows (libmain/db/fieldtype.h). Types
// without a value area (ftWideString, ftVariant, ftUnknown) can be declared
// but hold no value: they always read null.
enum class TFieldKind { Data, Calculated, Lookup, InternalCalc };

// What a field is made from; the structure that CopyStructure carries over.
struct TFieldDef {
    QString name;
    TFieldType type = ftUnknown;
    int size = 0;
    bool required = false;
};

bool IsBlobType(TFieldType type);
// True for the types that store a value (blob types included).
bool HasValueArea(TFieldType type);

// One field of a TMTable, owned by it. Values follow platform/variant.h:
// null reads as VarNull(); dates are TDateTime, currency and BCD are Currency,
// blobs and graphics QByteArray, memos QString, integers int (ftLargeint
// qlonglong, all 64 bits), booleans bool, floats double.
class TMTableField {
public:
    TMTableField(TMTable& dataSet, const TFieldDef& def, TFieldKind kind, int index);

    TMTable& DataSet() const { return dataSet_; }
    const QString& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    int Size() const { return size_; }
    // Position among the dataset's fields, from 1.
    int FieldNo() const { return index_ + 1; }
    int Index() const { return index_; }
    bool IsBlob() const { return IsBlobType(type_); }
    TFieldDef Def() const { return {name_, type_, size_, required_}; }

    bool Required() const { return required_; }
    void SetRequired(bool value) { required_ = value; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool Visible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }
    const QString& DisplayLabel() const { return label_; }
    void SetDisplayLabel(const QString& value) { label_ = value; }
    // The label, or the field name when there is no label.
    QString DisplayName() const { return label_.isEmpty() ? name_ : label_; }
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : size_; }
    void SetDisplayWidth(int value) { displayWidth_ = value; }
    // Significant digits of a float written as text (15 by default).
    int Precision() const { return precision_; }
    void SetPrecision(int value) { precision_ = value; }

    QVariant Value() const;
    // Converts the value to the field's type; null or empty clears the field.
    // Throws EMTableError when the dataset is not editing, the field is read-only,
    // the field's type holds no value or the value does not convert.
    void SetValue(const QVariant& value);
    void Clear();
    bool IsNull() const;

    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    Currency AsCurrency() const;
    QByteArray AsBytes() const;

    // The value converted to this field's type; throws EMTableError when it does
    // not convert. Null and empty give an invalid QVariant (no value).
    QVariant Coerce(const QVariant& value) const;

private:
    TMTable& dataSet_;
    QString name_;
    TFieldType type_;
    TFieldKind kind_;
    int size_;
    int index_;
    bool required_;
    bool readOnly_ = false;
    bool visible_ = true;
    QString label_;
    int displayWidth_ = 0;
    int precision_ = 15;
};
