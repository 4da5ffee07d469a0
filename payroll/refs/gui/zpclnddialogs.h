#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TIntArray;
class TZpClndr;
class TZpDayGrid;
class TZpYear;

// The dialogs of the calendar card. Each takes the card's mode (1 add,
// 2 change, 3 delete, 4 view, 8 add as a copy); in view mode they show
// without letting anything change.

// "Изменение шаблона календаря": the template text and the template day
// that 1 January stands on. A new text is installed in the calendar when
// the dialog is left with "Сохранить"; an empty or unreadable text is
// refused and the dialog stays open.
class TFormAskFDay : public QDialog {
    Q_OBJECT

public:
    TFormAskFDay(int mode, TZpClndr& calendar, QWidget* parent = nullptr);
    int Position() const;
    void done(int result) override;

private:
    TZpClndr& calendar_;
    QComboBox* cbNum_;
    QLineEdit* eMask_;
};

// "Праздничные дни": a copy of a year's holiday list to add days to and
// remove days from; "Сохранить" gives it back.
class TGridHolidays : public QDialog {
    Q_OBJECT

public:
    TGridHolidays(int year, const TIntArray& list, int mode, QWidget* parent = nullptr);
    const QList<int>& Days() const { return days_; }
    void AddDay();
    void DeleteDay();

private:
    void ShowDays(int select);

    int year_;
    QList<int> days_;
    QListWidget* lbDays_;
};

// "Добавление праздничного дня": a month and a day of the year; a day the
// month does not have is refused with a beep.
class TFormHoliday : public QDialog {
    Q_OBJECT

public:
    explicit TFormHoliday(int year, QWidget* parent = nullptr);
    // month * 65536 + day.
    int Code() const;
    void done(int result) override;

private:
    int year_;
    QComboBox* cbMon_;
    QSpinBox* eDay_;
};

// "Минимальная оплата (<year>г.)": the minimum wage of each month, copied
// down or up from the month last edited.
class TFormMinZp : public QDialog {
    Q_OBJECT

public:
    TFormMinZp(TZpYear& year, int mode, QWidget* parent = nullptr);
    QLineEdit* Edit(int month) const { return edits_[month - 1]; }
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CopyFocused(bool down);

    TZpYear& year_;
    QList<QLineEdit*> edits_;
    int focused_ = 0;
};

// One month of a year: its day norms, editable as in the card, the month's
// norm of days and hours and its minimum wage.
class TFormMonth : public QDialog {
    Q_OBJECT

public:
    TFormMonth(TZpYear& year, int month, int mode, QWidget* parent = nullptr);
    TZpDayGrid* Grid() const { return grid_; }

private:
    void ShowNorms();

    TZpYear& year_;
    int month_;
    TZpDayGrid* grid_;
    QLineEdit* eNrd_;
    QLineEdit* eNrh_;
    QLineEdit* eMinZp_;
};

bool AskTemplateStart(int mode, TZpClndr& calendar, int& position, QWidget* parent = nullptr);
// On true the list holds the edited days.
bool EditHolidays(int year, TIntArray& list, int mode, QWidget* parent = nullptr);
// month * 65536 + day, or 0 when cancelled.
int AskHoliday(int year, QWidget* parent = nullptr);
bool EditMinZp(TZpYear& year, int mode, QWidget* parent = nullptr);
void ShowCalendarMonth(TZpYear& year, int month, int mode, QWidget* parent = nullptr);

// Minimum wages show as "# ##0.0#" with the system's separators.
QString FormatMinZp(double amount);
