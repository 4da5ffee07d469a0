#pragma once

#include "libmain/filter/fltfield.h"

// A yes/no field: the rows whose column differs from EmptyValue (Да) or
// equals it (Нет).
class TFltBoolean : public TFltField {
public:
    explicit TFltBoolean(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltBoolean"); }

    // A NULL in the column counts as 0.
    bool IsNull = true;
    int EmptyValue = 0;

    bool Value() const { return value_; }

    QString GetRowText(int row) const override;
    // Blank switches the field off; "НЕТ", "FALSE" or "0" (any case) mean
    // no, any other text yes.
    void SetRowText(int row, const QString& text) override;
    QString GetCondition() override;
    bool SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines, bool& partial) override;

private:
    bool value_ = false;
};

// Whether a column is filled in: "Да" (or YesCaption) the rows that have a
// value, "Нет" (or NoCaption) the others.
class TFltExist : public TFltField {
public:
    explicit TFltExist(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltExist"); }

    // Without ByNull, a NULL counts as 0.
    bool IsNull = false;
    // Filled in means IS NOT NULL instead of not 0.
    bool ByNull = false;
    QString NoCaption;
    QString YesCaption;

    bool Value() const { return value_; }

    QString GetRowText(int row) const override;
    // Blank switches the field off; the yes caption (any case) means filled
    // in, any other text not filled in.
    void SetRowText(int row, const QString& text) override;
    QString GetCondition() override;
    bool SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines, bool& partial) override;

private:
    QString YesText() const;
    bool value_ = false;
};
