#pragma once

#include "libmain/forms/gridtools.h"
#include "platform/datetime.h"

#include <functional>

class QCheckBox;
class QLabel;
class TLwQuery;
class TMonthYearEdit;

// The base of the lists of one employee's rows of one month (results,
// tasks, characteristic values, templates): a period ("Период") with a
// check box beside it, an event that tells the hosting card of a period
// change, rows added or changed only in the current calculation month, and
// "История", the history of the current row's code across months.
class TGridEmpBase : public TGridTools {
    Q_OBJECT

public:
    explicit TGridEmpBase(QWidget* parent = nullptr);
    ~TGridEmpBase() override;

    // Called after each period change with the check box's state and the
    // first day of the new period.
    std::function<void(QObject* sender, bool checked, TDateTime period)> OnPeriodChange;

    TMonthYearEdit* PeriodEdit() const { return period_; }
    QWidget* PeriodFrame() const { return frame_; }
    QCheckBox* CheckBox() const { return checkBox_; }

    // The history of the current row's code: SQL lines, "field=caption"
    // items and the title; no lines, no history.
    virtual void BuildHistorySql(QStringList& sql, QStringList& captions, QString& title);
    virtual void PrepareHistoryQuery(TLwQuery& query) { Q_UNUSED(query); }
    virtual void ColumnsChanged() {}
    virtual int GetPeriodYear() const;
    virtual void SetPeriodYear(int year);
    virtual int GetPeriodMonth() const;
    virtual void SetPeriodMonth(int month);
    virtual bool GetCheckFlag() const;
    virtual void SetCheckFlag(bool on);
    virtual TDateTime GetPeriodDate() const;
    virtual void SetPeriodDate(TDateTime date);
    // The period is the current calculation month, or it is not shown.
    virtual bool IsCurrentPeriod() const;

    void DoAfterOpen() override;
    void UpdateMenus() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void SetDataSetActive(bool active) override;

    // Reopens the list, tells the host and resets the history bounds.
    void PeriodChanged();
    // Builds the history and shows it in its window; nullptr when there is
    // none.
    QWidget* ShowHistory();
    // The history bounds shared by every list: the first of January of the
    // period's year and the first day of its month.
    static TDateTime& HistoryStart();
    static TDateTime& HistoryEnd();
    // The rows the history shows: from the start month to the end month,
    // both whole.
    static QString HistoryFilter();

protected:
    bool Stale = false;

private:
    void SetPeriod(int year, int month);

    QWidget* frame_;
    QLabel* label_;
    TMonthYearEdit* period_;
    QCheckBox* checkBox_;
    bool settingPeriod_ = false;
};

// "Фильтр на период" for a history: what the history window runs.
class TGridEmpHistory : public TGridTools {
    Q_OBJECT

public:
    TGridEmpHistory(const QStringList& sql, const QStringList& captions, const QString& title,
                    QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void UpdateCaption() override;
    // "Фильтр": the period asked again.
    void AskHistoryPeriod();

private:
    QStringList sql_;
    QStringList captions_;
    QString title_;
};
