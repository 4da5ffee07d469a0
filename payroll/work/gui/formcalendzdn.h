#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/work/taskcalendar.h"

#include <memory>

class QComboBox;
class QPushButton;
class QTableWidget;
class TEmpUnWorkDays;
class TMonthYearEdit;
class TZpClndr;

// "Календарь заданий": the employee card's page of one year, days 1..31 by
// months, against the employee's work calendar: holidays and days off, the
// days tasks keep the employee off work (of every calculation, of the chosen
// budget), and the days outside the employment. It writes nothing.
class TFormCalendZdn : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCalendZdn(QWidget* parent = nullptr);
    ~TFormCalendZdn() override;

    QTableWidget* Grid() const { return grid_; }
    TMonthYearEdit* EYear() const { return eYear_; }
    QComboBox* EBudCode() const { return eBudCode_; }
    QPushButton* BtnMonth() const { return btnMonth_; }
    const TYearGrid& YearGrid() const { return year_; }
    TEmpUnWorkDays& UnworkedDays() const { return *days_; }
    TZpClndr* Calendar() const { return calendar_; }

    void BindControls() override;
    void ApplyModeToControls() override;
    // Reads the year again for the employee of the record.
    void Rebuild();
    // "Месяц": the month of the current cell in its own view.
    void BtnMonthClick();
    // The tasks behind an unworked day of a cell in state state, in the
    // employee's task list for viewing; nothing for any other cell.
    void OpenDayTasks(TDateTime date, int state, TDateTime period) const;

private:
    void Paint();

    QTableWidget* grid_;
    TMonthYearEdit* eYear_;
    QComboBox* eBudCode_;
    QPushButton* btnMonth_;
    std::unique_ptr<TEmpUnWorkDays> days_;
    std::unique_ptr<class TDayCalendar> dayCalendar_;
    TZpClndr* calendar_ = nullptr;
    TYearGrid year_{};
    int yearNumber_ = 0;
};

// "Месяц": one month of the year page in weeks, with the codes and kinds of
// the unworked days.
class TFormMonthZdn : public TChildFormAvto {
    Q_OBJECT

public:
    TFormMonthZdn(const TFormCalendZdn& yearPage, int month, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return grid_; }
    TMonthYearEdit* EMonth() const { return eMonth_; }
    const std::vector<std::array<TMonthCell, 7>>& Weeks() const { return weeks_; }
    void Rebuild();

private:
    const TFormCalendZdn& yearPage_;
    QTableWidget* grid_;
    TMonthYearEdit* eMonth_;
    std::vector<std::array<TMonthCell, 7>> weeks_;
};

// The card's calendar page.
TPageFormClass CalendZdnPageClass();
