#pragma once

#include "libmain/filter/fltnumeric.h"

// Time-of-day fields over time or date-and-time columns: a range (which may
// run across midnight) or a single time. Values are times of day
// (TDateTime fractions, 0: midnight), shown "hh:mm" ("hh:mm:ss" with
// seconds). The column's time of day is compared as a time, to the second.
class TCustomFltTime : public TFltNumeric {
public:
    explicit TCustomFltTime(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCustomFltTime"); }

    bool WithSeconds() const { return withSeconds_; }
    // Switches the edit mask between "90:00;1; " and "90:00:00;1; ".
    void SetWithSeconds(bool on);

    TDateTime TimeValue(int index) const;
    // 0 switches that bound off; a single value takes both values.
    void SetTimeValue(int index, TDateTime value);

    QString FormatValue(int index) const override;
    // "Неверное время!" for a text that is not "h:mm" or "h:mm:ss".
    void ParseValue(const QString& text, QVariant& value) const override;
    bool HasEditButton(int row) const override
    {
        Q_UNUSED(row);
        return false;
    }
    bool IsValidChar(int row, QChar ch) const override;
    QString GetCondition() override;

    // The value as an SQL time literal ('00:00:00' for midnight).
    virtual QString FormatSqlTime(TDateTime value) const;
    // Rows 0 (the time), 1 (from the lower), 2 (up to the upper) and 3 (a
    // range across midnight).
    virtual QString GetTimeBoundSql(int row);

protected:
    QString FromWord() const override { return QStringLiteral("с"); }
    QString BoundTitle(int row) const override;
    void RangeWords(bool inverted, QString& lower, QString& upper) const override;
    QString StateValueText(int index) const override;
    QVariant StateTextValue(const QString& text) const override;

private:
    bool withSeconds_ = false;
};

class TFltTime : public TCustomFltTime {
public:
    explicit TFltTime(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltTime"); }
};

class TFltTimeSimple : public TCustomFltTime {
public:
    explicit TFltTimeSimple(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltTimeSimple"); }
};
