#pragma once

#include "libmain/comp/controlreclink.h"
#include "libmain/comp/fieldeditors.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwfldupdown.h"
#include "platform/datetime.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class TFldRec;
class TMonthYearEdit;
class TTableRec;

// The year part of the month-year editor: digits only, Up/Down and the
// buttons step within MinValue..MaxValue, Enter commits; leaving it clamps
// a typed year into the bounds. Year 0 shows as an empty text.
class TYearEdit : public TLwFldUpDown {
    Q_OBJECT
public:
    explicit TYearEdit(TMonthYearEdit* owner);

    // False while the owner sets the year.
    bool Notify = true;
    bool UseCurrentYear = false;

    // MaxValue when the bounds are equal; else v brought into them.
    virtual int Clamp(int v) const;
    void Step(bool down) override;
    void SetValue(int value) override;
    // The text as a number (MinValue when it is not one) is shown, and the
    // owner's OnUpdateRecord fires.
    void Commit();
    // An empty text or an integer; otherwise "Недопустимый год!" is shown
    // and false comes back.
    bool CheckYear();

    QWidget* LabelControl() const override;
    // The part is no field editor of its own: the panel binds and stores.
    void BindTableRec(TTableRec*) override {}
    bool ValidateField() override { return true; }

protected:
    bool CanInsertChar(QChar c) override;
    void LoadFromField() override {}
    void NormalizeNumber() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TMonthYearEdit* owner_;
};

// The month part: a drop-down list of month names; item i stands for month
// FirstMonth + i.
class TMonthEdit : public QComboBox, public virtual ILwEditCustom {
    Q_OBJECT
public:
    explicit TMonthEdit(TMonthYearEdit* owner);

    bool UseCurrentMonth = false;
    // The month last asked for.
    int PendingMonth = 0;
    int FirstMonth = 0;
    bool Notify = true;

    virtual void SetMonth(int month);
    virtual int GetMonth() const;
    virtual void SetMonthItems(const QStringList& items);

    QWidget* LabelControl() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Changed();
    TMonthYearEdit* owner_;
};

// A month and year: a list of month names beside a year with up/down
// buttons. Bound to a date field (FldRecName: the month's DefaultDay-th day)
// and/or to integer fields for the month (FldMonthName) and the year
// (FldYearName) of a record; cards bind it (BindControls) and store it
// (ValidateFieldControls), and leaving the panel stores it too.
//
// With Wrapable, months and years set are normalised by calendar arithmetic
// over twelve months: month 13 of 2009 is January 2010.
class TMonthYearEdit : public QFrame, public IRecBoundControl {
    Q_OBJECT
public:
    explicit TMonthYearEdit(QWidget* parent = nullptr);
    ~TMonthYearEdit() override;

    TMonthEdit* MonthEdit() const { return month_; }
    TYearEdit* YearEdit() const { return year_; }

    // The day of the month a date is made with; with Wrapable setting it
    // normalises, otherwise values below 0 are ignored.
    int DefaultDay() const { return defaultDay_; }
    virtual void SetDefaultDay(int day);
    bool Filtered = false;
    bool Wrapable = false;
    bool Required = false;
    // 0 side by side, 1 the month above the year.
    int DrawStyle() const { return drawStyle_; }
    virtual void SetDrawStyle(int style);
    bool UseCurrentMonth() const { return month_->UseCurrentMonth; }
    virtual void SetUseCurrentMonth(bool on);
    bool UseCurrentYear() const { return year_->UseCurrentYear; }
    virtual void SetUseCurrentYear(bool on);
    int MinYear() const;
    virtual void SetMinYear(int year);
    int MaxYear() const;
    virtual void SetMaxYear(int year);
    int FirstMonth() const { return month_->FirstMonth; }
    virtual void SetFirstMonth(int month);
    const QStringList& MonthList() const { return monthList_; }
    // A copy of the list, or the default (an empty entry for no month and
    // the twelve month names, FirstMonth 0) when it is empty.
    void SetMonthList(const QStringList& list);
    static QStringList DefaultMonthList();
    // Month width : year width, side by side.
    double Ratio() const { return ratio_; }
    virtual void SetRatio(double ratio);
    bool EnabledYear() const;
    void SetEnabledYear(bool on);
    bool EnabledMonth() const;
    void SetEnabledMonth(bool on);
    bool AutoFillOn = true;
    std::function<void(QObject* sender)> OnChange;
    std::function<void(QObject* sender)> OnUpdateRecord;

    // The label whose text follows the messages of both parts.
    QWidget* LabelControl() const { return labelControl_; }
    void SetLabelControl(QWidget* label) { labelControl_ = label; }

    // Binding.
    TTableRec* Record() const;
    virtual void SetRecord(TTableRec* rec);
    QString FldRecName() const { return fldRecName_; }
    virtual void SetFldRecName(const QString& name);
    QString FldMonthName() const { return fldMonthName_; }
    virtual void SetFldMonthName(const QString& name);
    QString FldYearName() const { return fldYearName_; }
    virtual void SetFldYearName(const QString& name);
    TFldRec* DateField() const { return dateField_; }
    TFldRec* MonthField() const { return monthField_; }
    TFldRec* YearField() const { return yearField_; }

    // 0 without a year (or with neither month nor year); otherwise the
    // DefaultDay-th day of the month.
    virtual TDateTime GetDate() const;
    // Month and year of the date (both 0 for 0); the date field takes it.
    virtual void SetDate(TDateTime date);
    virtual int GetMonth() const { return month_->GetMonth(); }
    virtual void SetMonth(int month);
    virtual bool IsMonthEmpty() const { return month_->currentText().isEmpty(); }
    virtual int GetYear() const { return year_->GetValue(); }
    virtual void SetYear(int year);
    // The year part takes the year without telling anyone.
    void SetYearSilently(int year);
    // Over twelve months: the first day of month (which may run past 12) of
    // year, plus day - 1 days; the parts and DefaultDay take that date.
    virtual void Normalize(int year, int month, int day);

    // "Обязательный месяц!" / "Обязательный год!" (with the label's text)
    // for a required editor without them, after the part got the focus.
    virtual bool Validate();
    // Validate, then the bound fields take month, year and date. A refusal
    // is shown through the dialog seam and answers false.
    bool ValidateAndStore();
    // Month 0, year 0, as "Очистить" does; DefaultDay stays.
    virtual void Clear();
    QAction* ClearAction() const { return clearAction_; }

    // IRecBoundControl.
    void BindTableRec(TTableRec* rec) override { SetRecord(rec); }
    bool ValidateField() override { return ValidateAndStore(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The parts tell their owner.
    void PartChanged();
    void PartUpdated();
    // Leaving a part: fills in what is missing (AutoFillOn).
    virtual void AutoFill(bool leavingMonth);

protected:
    virtual void BindMonthField();
    virtual void BindYearField();
    virtual void BindDateField();
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void LayoutParts();
    int PartHeight() const;
    void ShowDate(TDateTime date);
    void Rebind();
    void FocusLeft(QWidget* old, QWidget* now);

    TMonthEdit* month_;
    TYearEdit* year_;
    QAction* clearAction_;
    QStringList monthList_;
    int defaultDay_ = 1;
    int drawStyle_ = 0;
    double ratio_ = 1.0;
    QPointer<QWidget> labelControl_;
    QString fldRecName_;
    QString fldMonthName_;
    QString fldYearName_;
    TFldRec* dateField_ = nullptr;
    TFldRec* monthField_ = nullptr;
    TFldRec* yearField_ = nullptr;
    // Follows the bound record: a record read again is shown again.
    TControlRecLink link_;
    QMetaObject::Connection focusWatch_;
    bool storing_ = false;
    bool laying_ = false;
};
