#pragma once

#include "libmain/filter/fltnumeric.h"

#include <functional>

// Date and period fields: ranges and single values over date columns, on the
// range machinery of TFltNumeric. Values are days (TDateTime, 0: no date);
// they are shown "dd.mm.yyyy" (periods "mm.yyyy") and written into SQL as
// the framework's date literals.

// The program's calendar as the date fields use it: shows date (today for
// 0) with its top left corner at the screen point (higher when it would
// reach below the screen) and waits for the user. True on OK, date then
// being the chosen day, or 0 when the user cleared it.
using TFltCalendar = std::function<bool(const QPoint& screenPoint, TDateTime& date)>;
// Installs the calendar (the window layer does at start); answers the
// previous one. Without one the chooser button does nothing.
TFltCalendar SetFltCalendar(TFltCalendar calendar);

enum TFltDateFormat { dfServer, dfLocal };

// The bound texts of a date column, shared by the date kinds and the
// relative dates. Row 0: the day itself; row 1: from the lower day; row 2:
// up to the upper day. withTime: the column holds a time of day too, so a
// day is the span up to the next midnight.
QString DateBoundSql(const QString& column, int row, TDateTime lower, TDateTime upper, bool incBounds, bool withTime);

// Dates: the lower value is the first day of the current month, the upper
// its last day (a single value: the first day).
class TCustomFltDate : public TFltNumeric {
public:
    explicit TCustomFltDate(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCustomFltDate"); }

    // The column holds a time of day too.
    bool WithTime = false;
    // Kept with the field; the conditions do not depend on it.
    TFltDateFormat SqlDateFormat = dfServer;

    TDateTime DateValue(int index) const;
    // 0 switches that bound off; a single value takes both values.
    void SetDateValue(int index, TDateTime value);

    QString FormatValue(int index) const override;
    // "Неверная дата" for a text that is not a day.
    void ParseValue(const QString& text, QVariant& value) const override;
    bool HasEditButton(int row) const override;
    bool IsValidChar(int row, QChar ch) const override;
    // The calendar for a detail row (and row 0 of a single value).
    void EditButtonClick(int row, const QPoint& screenPoint, const QString& text) override;
    QString GetCondition() override;

    virtual QString GetBoundSql(int row);
    virtual QString GetDateBoundSql(int row);
    virtual QString GetDateTimeBoundSql(int row);

protected:
    QString BoundTitle(int row) const override;
    QString StateValueText(int index) const override;
    QVariant StateTextValue(const QString& text) const override;
    // The lower bound was chosen in the calendar (old: the day before).
    virtual void LowerChosen(TDateTime old) { Q_UNUSED(old); }
    // Moves the upper value by months; the switch of the kinds that keep
    // their bounds together.
    void MoveUpper(int months);
    bool synchroDates_ = true;
};

// A range of days.
class TFltDate : public TCustomFltDate {
public:
    explicit TFltDate(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltDate"); }
    // Typing a new lower day moves the upper one by as many months when
    // both fall on the same day of the month or on month ends.
    void SetRowText(int row, const QString& text) override;
    // The report heading's period of the bounds that are on.
    QString GetPeriodCaption() override;

protected:
    void LowerChosen(TDateTime old) override;
};

class TFltDateSimple : public TCustomFltDate {
public:
    explicit TFltDateSimple(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltDateSimple"); }
};

// One day checked against a begin column (the field's own) and, when set, an
// end column: the rows whose span covers the day, a missing end being open.
class TFltDateBounds : public TFltDateSimple {
public:
    explicit TFltDateBounds(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltDateBounds"); }
    // The end column, qualified with the field's prefix.
    QString EndFieldName;
    QString GetCondition() override;
};

// Months, kept as days of those months.
class TCustomFltPeriod : public TCustomFltDate {
public:
    explicit TCustomFltPeriod(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCustomFltPeriod"); }
    QString FormatValue(int index) const override;
    // "Неверный период" for a text that is not "mm.yyyy".
    void ParseValue(const QString& text, QVariant& value) const override;
    // Half-open spans of whole months, whatever WithTime says.
    QString GetBoundSql(int row) override;

protected:
    QString BoundTitle(int row) const override;
};

class TFltPeriod : public TCustomFltPeriod {
public:
    explicit TFltPeriod(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltPeriod"); }

protected:
    // The upper month moves with the lower one.
    void LowerChosen(TDateTime old) override;
};

class TFltPeriodSimple : public TCustomFltPeriod {
public:
    explicit TFltPeriodSimple(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltPeriodSimple"); }
};
