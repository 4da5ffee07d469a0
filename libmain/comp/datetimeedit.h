#pragma once

#include "libmain/comp/fldcontrols.h"
#include "platform/datetime.h"

#include <QWidget>

#include <functional>

class TCustomDateEdit;
class TCustomTimeEdit;
class TFldRec;
class TTableRec;

// The date-time editor of one field: a date part with the calendar button
// (TCustomDateEdit) and a time part with up/down buttons (TCustomTimeEdit),
// side by side (DrawStyle 0, the date part taking Percent of the width) or
// the date above the time (DrawStyle 1). Bound to a record (SetRecord, or
// BindControls of a card) it shows the field FldRecName; the card's check
// (ValidateAndStore) checks both parts and writes date + time into the
// field.
class TDateTimeEdit : public QWidget, public IRecBoundControl {
    Q_OBJECT
public:
    explicit TDateTimeEdit(QWidget* parent = nullptr);

    TCustomDateEdit* DateEdit() const { return dateEdit_; }
    TCustomTimeEdit* TimeEdit() const { return timeEdit_; }
    TTableRec* Record() const { return record_; }
    TFldRec* Field() const { return field_; }

    // Binds to the record and shows the field.
    void SetRecord(TTableRec* record);
    QString FldRecName() const { return fldRecName_; }
    void SetFldRecName(const QString& name);
    void BindField();

    // IRecBoundControl.
    void BindTableRec(TTableRec* rec) override { SetRecord(rec); }
    bool ValidateField() override { return ValidateAndStore(); }

    // Checks the date part, then the time part (a refusal focuses the part
    // and answers false); then a bound field takes date + time.
    bool ValidateAndStore();

    // Both parts show the value (0 empties them); a bound field whose value
    // differs takes it.
    void SetDateTime(TDateTime value);
    // Date part + time part.
    TDateTime GetDateTime() const;
    // Show one part without reporting a change.
    void SetDatePart(TDateTime value);
    void SetTimePart(TDateTime value);
    TDateTime GetDatePart() const;
    TDateTime GetTimePart() const;

    bool Filtered = false;
    int DrawStyle() const { return drawStyle_; }
    void SetDrawStyle(int style);
    bool RequiredDate() const;
    void SetRequiredDate(bool on);
    bool RequiredTime() const;
    void SetRequiredTime(bool on);
    bool UseCurrentDate() const { return useCurrentDate_; }
    // Switched on, the date part shows today at once (a null field shows
    // today too, without being written).
    void SetUseCurrentDate(bool on);
    bool UseCurrentTime() const { return useCurrentTime_; }
    void SetUseCurrentTime(bool on);
    bool WithSeconds() const;
    void SetWithSeconds(bool on);
    int Percent() const { return percent_; }
    // Throws Exception "Процент от 0 до 100" outside 0..100 (the old value
    // stays).
    void SetPercent(int percent);

    // Called with the part whose text changed (while it reports changes).
    std::function<void(QObject* part)> OnChange;
    void PartChanged(QObject* part);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void LayoutParts();

    TCustomDateEdit* dateEdit_;
    TCustomTimeEdit* timeEdit_;
    TTableRec* record_ = nullptr;
    TFldRec* field_ = nullptr;
    QString fldRecName_;
    int drawStyle_ = 0;
    bool useCurrentDate_ = false;
    bool useCurrentTime_ = false;
    int percent_ = 50;
};
