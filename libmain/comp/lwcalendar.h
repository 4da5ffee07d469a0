#pragma once

#include "platform/datetime.h"

#include <QTableWidget>

#include <functional>

// A month as a grid of seven columns: the title row names the week days
// (starting at StartOfWeek, 0 = Sunday ... 6 = Saturday), six rows below
// hold the days. Only cells with a day can be current; a click on a day, or
// the arrow keys, make that day the date. Read-only, the user cannot move
// in it at all. Every change of the date calls OnChange and emits changed().
//
// Rows are numbered as the grid shows them: row 0 is the title row, rows
// 1..6 the days (the title row is the table's horizontal header).
class TLwCalendar : public QTableWidget {
    Q_OBJECT

public:
    explicit TLwCalendar(QWidget* parent = nullptr);

    TDateTime Date() const { return date_; }
    // Shows the date (its day part) and fires the change.
    void SetCalendarDate(TDateTime date);

    int Year() const { return GetDateElement(1); }
    int Month() const { return GetDateElement(2); }
    int Day() const { return GetDateElement(3); }
    void SetYear(int value) { SetDateElement(1, value); }
    void SetMonth(int value) { SetDateElement(2, value); }
    void SetDay(int value) { SetDateElement(3, value); }
    // 1 year, 2 month, 3 day.
    int GetDateElement(int element) const;
    // Values below 1, a month above 12 and a day beyond the month are
    // ignored, an unchanged value does nothing; otherwise the date changes
    // (UseCurrentDate goes off). A month or year change keeps the day when
    // the new month has it, else takes the month's last day.
    void SetDateElement(int element, int value);

    // One month back or on: the day is kept when the new month has it,
    // else the month's last day.
    void PrevMonth();
    void NextMonth();
    // One year back or on; 29 February becomes 28 February.
    void PrevYear();
    void NextYear();

    virtual int DaysPerMonth(int year, int month) const;
    virtual int DaysThisMonth() const;
    virtual bool IsLeapYear(int year) const;
    virtual void UpdateCalendar();

    // The day number of the first day row's first column (0 or below when
    // the month starts later in the week).
    int MonthOffset() const { return monthOffset_; }
    // The text of a cell: the week-day name in row 0, the day in the day
    // rows (empty outside the month).
    QString CellText(int column, int row) const;
    // The day of a cell, 0 when it shows none.
    int DayAt(int column, int row) const;
    // The cell of the shown day.
    int CurrentColumn() const;
    int CurrentRow() const;

    int StartOfWeek() const { return startOfWeek_; }
    void SetStartOfWeek(int day);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool UseCurrentDate() const { return useCurrentDate_; }
    // Switched on, the calendar shows today.
    void SetUseCurrentDate(bool on);

    std::function<void(TLwCalendar* sender)> OnChange;

signals:
    void changed();
    // A double click on a day.
    void dayDoubleClicked();

protected:
    virtual void Change();
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetDateValue(int year, int month, int day);
    // The cell under a point of the viewport: column and row 1..6, or false.
    bool CellAt(const QPoint& pos, int& column, int& row) const;

    TDateTime date_;
    int monthOffset_ = 0;
    int startOfWeek_ = 0;
    bool readOnly_ = false;
    bool useCurrentDate_ = true;
};
