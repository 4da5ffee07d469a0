#pragma once

#include "platform/datetime.h"

#include <QString>

#include <optional>
#include <vector>

class TLwQuery;

// What the day counts need of a work calendar. The calculator passes the
// employee's calendar through it.
class TDayCalendar {
public:
    virtual ~TDayCalendar() = default;
    // The day is a public holiday.
    virtual bool IsHoliday(TDateTime day) const = 0;
    // The day has a working norm (hours or minutes not 0).
    virtual bool HasNorm(TDateTime day) const = 0;
    // Days from beg to end inclusive, holidays only withHolidays; 0 when end
    // is before beg or a date is 0.
    virtual int CountDays(bool withHolidays, TDateTime beg, TDateTime end) const = 0;
    // Days with a norm from beg to end inclusive; 0 when end is before beg.
    virtual int CountWorkDays(TDateTime beg, TDateTime end) const = 0;
};

// The facts of an employee card the day counts use.
struct TCalcEmp {
    int KeyEmp = 0;
    QString TabNum;
    QString Fio;
    int MainSpr = 0;
    int MainCode = 0;
    int Clndr = 0;
    int Kat = 0;
    int Podr = 0;
    int GrpCode = 0;
    int VidOpl = 0;
    int Bud = 0;
    int Place = 0;
    TDateTime BegDate;
    TDateTime EndDate; // 0 while the employee works
    TDateTime BirthDay;
    QString Sex;      // "М" or "Ж"; anything else: not given
    int FlgMain = 0;  // 1: the person's main card
    double SumPP = 0; // the postal transfer sum
};

// A task that may make days unworked (an absence) or working again (a
// cancelling task).
struct TAbsenceTask {
    int KeyZdn = 0;
    int NuCode = 0;
    TDateTime BegDate; // 0: from the beginning
    TDateTime EndDate; // 0: open
    int Bud = 0;
};

// One row of the employee's transfer history: Bud was the budget until DateMove.
struct TEmpMove {
    TDateTime DateMove;
    int Bud = 0;
};

// The budgets of an employee over time: each holds from From up to, not
// including, To.
class TBudPeriodData {
public:
    struct Period {
        int Bud = 0;
        TDateTime From;
        TDateTime To;
    };
    // From the transfer history (sorted by DateMove) and the present budget:
    // the last period runs from the last transfer to 31.12.2999.
    void Load(const std::vector<TEmpMove>& moves, int presentBud);
    // The period of budget bud that holds the date, or null.
    const Period* Find(int bud, TDateTime date) const;
    const std::vector<Period>& Periods() const { return periods_; }
    bool Loaded() const { return loaded_; }
    void Clear();

private:
    std::vector<Period> periods_;
    bool loaded_ = false;
};

// One unworked day.
struct TEmpUnWorkDay {
    TDateTime Date;
    QString TaskKeys; // comma list of the tasks covering the day
    QString Codes;    // comma list of their codes, without repeats
    int State = 0;    // 1 unworked because of a task, 2 outside the budget
    int Kind = 0;     // 0 none, 1 sick leave, 2 vacation, 3 both
    QString KindCaption() const;
};

// The days on which an employee did not work because of absence tasks, or
// was outside a budget. Built by one sweep over the absence intervals sorted
// by start: the days between two interval ends share their state, so the
// days are kept as runs of equal days, never day by day over the period.
//
// A day counts as unworked when the last task covering it that changed the
// state (tasks in the order start, end, key; a task changes it only when its
// key is greater than the key that set it) is an absence; so a cancelling
// task entered after the absence makes the day a working day again.
class TEmpUnWorkDays {
public:
    // The code lists: default unworked codes, cancelling codes, vacation
    // codes and sick-leave codes (comma lists; empty: none).
    void SetCodeLists(const QString& unworked, const QString& cancelling, const QString& vacation, const QString& sick);
    // The list is filled once per employee and never reloaded by the counts.
    void SetFixed(bool fixed) { fixed_ = fixed; }
    bool Fixed() const { return fixed_; }

    // Clears the days and keeps the employee and calendar (not owned); the
    // budget periods come from the transfer history.
    void Setup(const TCalcEmp& emp, const TDayCalendar* calendar, const std::vector<TEmpMove>& moves);
    // Fills the days over beg..end from tasks already read (those of the
    // employee whose calculation is closed, or open and of this calculation;
    // sorted by start, end and key, an empty date first). bud 0: any budget;
    // codes empty: the default unworked codes.
    void Build(const std::vector<TAbsenceTask>& tasks, int clcID, int bud, TDateTime beg, TDateTime end,
               const QString& codes = QString());
    // Reads the employee's tasks over the period with one statement and
    // builds; nothing when the period, calculation, budget and codes are those
    // of the last load.
    void Load(TLwQuery& query, int clcID, int bud, TDateTime beg, TDateTime end, const QString& codes = QString());
    // The employee's absence and cancelling tasks of every date, already read
    // for calculation clcID with the default code lists (not owned; null:
    // none). A load of that calculation for codes among those lists builds
    // from them and asks the server nothing. Kept until the next Setup.
    void UseTasks(const std::vector<TAbsenceTask>* tasks, int clcID);
    // Unworked days from beg to end (days before hire and after dismissal
    // count as unworked). calendarDays: count calendar days (allDays:
    // holidays too); else working days of the calendar. Unless the list is
    // fixed it is loaded first through the query.
    int CountDays(TLwQuery* query, int clcID, int bud, TDateTime beg, TDateTime end, bool calendarDays, bool allDays,
                  const QString& codes = QString());
    std::optional<TEmpUnWorkDay> FindDay(TDateTime date) const;
    // Every unworked day in date order.
    std::vector<TEmpUnWorkDay> Days() const;
    void Clear();

    // The SQL condition of the absence tasks of a load: codes L plus the
    // cancelling codes, the calculation rule and the budget (without the
    // employee and dates); alias Zdn for ZpZdn and Clc for ZpClcEmp.
    QString TaskCondition(int clcID, int bud, const QString& codes) const;

private:
    struct Run {
        TDateTime From, To; // inclusive days
        int State = 0;
        int Kind = 0;
        QString TaskKeys, Codes;
    };
    QString QueryCodes(const QString& codes) const;

    std::vector<Run> runs_;
    TCalcEmp emp_;
    const TDayCalendar* calendar_ = nullptr;
    TBudPeriodData budgets_;
    QString unworked_, cancelling_, vacation_, sick_;
    bool fixed_ = false;
    bool loaded_ = false;
    TDateTime loadedBeg_, loadedEnd_;
    int loadedClc_ = -1;
    int loadedBud_ = -1;
    QString loadedCodes_;
    const std::vector<TAbsenceTask>* tasks_ = nullptr;
    int tasksClc_ = 0;
};
