#pragma once

#include "libmain/filter/fltnumeric.h"

// The relative days a relative-date field offers, by index: 0 the first day
// of the current month, 1 its last day, 2 and 3 the first and last day of
// the previous month, 4 and 5 those of the next month, 6 the first and 7 the
// last day of the year, 8 today. Any other index (-1: none) is no date (0).
// Computed from Today() when asked.
TDateTime RelativeDate(int index);
// The names of the relative days, in index order ("Первый день месяца" ...).
const QStringList& RelativeDateNames();

// A field whose bounds are relative days chosen by name, so that a saved
// configuration ("Текущая дата") means the day of use. The values are the
// indexes; the days are computed each time the condition is built.
class TFltCustomDateList : public TFltNumeric {
public:
    explicit TFltCustomDateList(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltCustomDateList"); }

    // The column holds a time of day too.
    bool WithTime = false;

    int IndexValue(int index) const { return BoundValue(index).toInt(); }
    // The day of the lower (0) or upper (1) bound today.
    TDateTime DateValue(int index) const { return RelativeDate(IndexValue(index)); }

    // The name of the relative day; empty for none.
    QString FormatValue(int index) const override;
    // The index of the name (any case); -1 for an unknown text.
    void ParseValue(const QString& text, QVariant& value) const override;
    bool HasPickList(int row) const override;
    bool HasEditButton(int row) const override
    {
        Q_UNUSED(row);
        return false;
    }
    bool IsValidChar(int row, QChar ch) const override;
    QString GetCondition() override;

protected:
    QString ValueKey(int index) const override;
    QString StateValueText(int index) const override;
    QVariant StateTextValue(const QString& text) const override;
};

class TFltDateList : public TFltCustomDateList {
public:
    explicit TFltDateList(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltDateList"); }
};

class TFltDateListSimple : public TFltCustomDateList {
public:
    explicit TFltDateListSimple(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltDateListSimple"); }
};
