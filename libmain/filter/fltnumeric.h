#pragma once

#include "libmain/filter/fltfield.h"

#include <QVariant>

// A field that compares its column with a range (a lower and an upper bound,
// each switched on by itself) or with one value. The field is on exactly
// when a bound is on. Kinds give the value formatting and parsing.
class TFltNumeric : public TFltField {
public:
    explicit TFltNumeric(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltNumeric"); }

    // The bounds themselves belong to the range.
    bool IncBounds = true;
    bool IsSimple() const { return simple_; }

    // Bound flags: 0 lower, 1 upper (both at once for a single value).
    bool GetByIndex(int index) const { return boundOn_[index & 1]; }
    void SetByIndex(int index, bool on);
    // Bound values; an invalid value is an empty one.
    QVariant BoundValue(int index) const { return values_[index & 1]; }
    // Stores the value (both for a single value) and calls Changed; the
    // bound flags stay.
    void SetBoundValue(int index, const QVariant& value);

    // The lower (0) or upper (1) value as text.
    virtual QString FormatValue(int index) const = 0;
    // Text to value; an empty value when the text is not a number (the user
    // is told "Неверное число").
    virtual void ParseValue(const QString& text, QVariant& value) const = 0;

    int RowCount() const override { return simple_ ? 1 : 2; }
    bool GetChecked(int row) const override;
    QString GetRowTitle(int row) const override;
    QString GetRowText(int row) const override;
    void SetChecked(int row, bool on) override;
    // Row 0 of a range reads "от <lower> до <upper>" (either part may be
    // left out); text without them sets the lower bound and the upper value.
    void SetRowText(int row, const QString& text) override;
    void SetChoiceList(const QStringList& list) override { Q_UNUSED(list); }
    bool HasPickList(int row) const override;
    void SetIsOn(bool on) override;
    QString GetCondition() override;
    bool SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines, bool& partial) override;

protected:
    // The compared expression (reals round the column).
    virtual QString CompareExpr() const { return GetQualifiedName(); }
    // The keyword of the lower bound in row 0.
    virtual QString FromWord() const { return QStringLiteral("от"); }
    // The titles of the detail rows 1 and 2 while Visible is on.
    virtual QString BoundTitle(int row) const;
    // The words before the lower and the upper value in row 0 of a range.
    virtual void RangeWords(bool inverted, QString& lower, QString& upper) const;
    // The state keys of the lower (0) and the upper (1) value.
    virtual QString ValueKey(int index) const;
    // The state form of a value, and back (throws EFltError).
    virtual QString StateValueText(int index) const = 0;
    virtual QVariant StateTextValue(const QString& text) const = 0;
    void SetSimple(bool simple);

    // On only while the condition is built: values are written for SQL.
    bool forSql_ = false;

private:
    void UpdateOn() { isOn_ = boundOn_[0] || boundOn_[1]; }

    bool simple_ = false;
    bool boundOn_[2] = {false, false};
    QVariant values_[2];
};

// Integer values, 0 at creation.
class TCustomFltInteger : public TFltNumeric {
public:
    explicit TCustomFltInteger(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCustomFltInteger"); }
    QString FormatValue(int index) const override;
    void ParseValue(const QString& text, QVariant& value) const override;
    bool IsValidChar(int row, QChar ch) const override;

protected:
    QString StateValueText(int index) const override;
    QVariant StateTextValue(const QString& text) const override;
};

class TFltInteger : public TCustomFltInteger {
public:
    explicit TFltInteger(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltInteger"); }
};

class TFltIntSimple : public TCustomFltInteger {
public:
    explicit TFltIntSimple(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltIntSimple"); }
};

// Real values, 0 at creation; the column is compared rounded to Round
// decimals.
class TCustomFltReal : public TFltNumeric {
public:
    explicit TCustomFltReal(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCustomFltReal"); }

    // A display pattern of the values (FormatDisplayNumber); empty: the
    // shortest text.
    QString SQLFormat;
    int Round = 2;

    QString FormatValue(int index) const override;
    // The system decimal separator; "." is read as well.
    void ParseValue(const QString& text, QVariant& value) const override;
    bool IsValidChar(int row, QChar ch) const override;

protected:
    QString CompareExpr() const override;
    QString StateValueText(int index) const override;
    QVariant StateTextValue(const QString& text) const override;
};

class TFltReal : public TCustomFltReal {
public:
    explicit TFltReal(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltReal"); }
};

class TFltRealSimple : public TCustomFltReal {
public:
    explicit TFltRealSimple(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltRealSimple"); }
};

// The last N days up to today (Value = N; a negative N: the next days; 0:
// today alone). Today is taken when the condition is built.
class TFltLast : public TCustomFltInteger {
public:
    explicit TFltLast(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltLast"); }
    QString GetCondition() override;
};
