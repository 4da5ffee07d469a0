#pragma once

#include "platform/datetime.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QHBoxLayout;
class TLwCalendar;

// The calendar window "Календарь" that every date editor opens to pick a
// date: the month grid (Calendar, Monday first), "М-"/"М+" and "Г-"/"Г+"
// (the last day of a month stays the last day), "Очистить", "Выбрать",
// "Выйти" and "Сегодня: <date>". OK takes the grid's date into Date; clear
// gives Date 0 with OK; leaving without OK puts the grid back to the date
// it showed when the window opened. The caption shows the grid's date.
//
// Keys in the grid: Esc cancels, Enter chooses, Space clears (with Shift or
// Ctrl: today, chosen); Left/Right a day, Up/Down a week; with Shift or
// Ctrl, Left/Right step the month and Up/Down the year (Up on, Down back);
// Home/End the first/last day of the month, with Shift or Ctrl of the year.
class TFormCalendar : public QDialog {
    Q_OBJECT

public:
    explicit TFormCalendar(QWidget* parent = nullptr);

    TLwCalendar* Calendar() const { return calendar_; }
    QPushButton* Button(const char* name) const;

    // The date to show (0: the grid shows today).
    void SetDate(TDateTime date);
    // The result after OK: the chosen date, 0 when the user cleared it.
    TDateTime Date() const { return date_; }

    // Called with the grid at every change of its date (an editor may
    // follow the grid while the user moves in it).
    std::function<void(TLwCalendar* calendar)> OnDateChange;

    void MonthDec();
    void MonthInc();
    void YearDec();
    void YearInc();
    void ChooseDate();
    void ClearDate();
    void ChooseToday();

    // Places the window at the given top-left screen point, moved up by its
    // height or left by its width where it would leave the screen.
    void PlaceAt(const QPoint& topLeft);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CalendarChange();
    void LayoutButtons();
    // True when the key was the window's.
    bool CalendarKeyDown(QKeyEvent* event);
    void StepMonths(int months);

    TLwCalendar* calendar_;
    QWidget* pTop_;
    QWidget* pBottom_;
    QHBoxLayout* topLayout_;
    QHBoxLayout* bottomLayout_;
    QPushButton* btnMonthDec_;
    QPushButton* btnMonthInc_;
    QPushButton* btnYearDec_;
    QPushButton* btnYearInc_;
    QPushButton* btnClear_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    QPushButton* btnDate_;
    TDateTime date_;
    TDateTime dateAtShow_;
    bool buttonsDown_ = false;
};

// The one calendar window, made on first use and kept for every editor.
TFormCalendar* FormCalendar();
void FreeFormCalendar();

// Shows the shared calendar on date (0: today) modally, below the given
// widget when one is given; onChange follows the grid while it is open. True
// with the chosen date (0 when cleared) after OK.
bool ShowCalendarFor(QWidget* below, TDateTime& date, const std::function<void(TLwCalendar*)>& onChange = nullptr);
// The same with the window's top left at a point of the screen.
bool ShowCalendarAt(const QPoint& screenPoint, TDateTime& date,
                    const std::function<void(TLwCalendar*)>& onChange = nullptr);
