#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/refs/zpclndr.h"

class QPushButton;
class QSpinBox;
class TRefFieldEdit;
class TZpAllClndr;
class TZpDayGrid;

// The card of a work calendar: code, name and template, and year by year
// the norm of every day, the year's holidays and the minimum wage of each
// month. The card edits a calendar of its own; the holidays and minimum
// wages are the registry's, changed in place by the dialogs and dropped
// again when the card is cancelled. The header, the days and the holidays
// are saved together or not at all: a save refused because another user
// changed the same holidays meanwhile keeps the card open.
class TFormZpClnd : public TChildFormAvto {
    Q_OBJECT

public:
    // Without a registry the program's one is used.
    explicit TFormZpClnd(TZpAllClndr* registry = nullptr, QWidget* parent = nullptr);

    TZpClndr& Calendar() { return calendar_; }
    TZpDayGrid* Grid() const { return grid_; }
    QSpinBox* ECurYear() const { return eCurYear_; }
    // 0: rows by day number; 1: rows by weekday.
    int ShowType() const { return showType_; }
    // The year shown (held by the calendar).
    TZpYear* ShownYear() const;

    void RecAssigned() override;
    void ApplyModeToControls() override;
    bool ApplyRec(int state, TTableRec* rec) override;
    void UnlockRec(TTableRec* rec) override;
    void DoClosing() override;

    void ShowYear();
    void BtnViewClick();
    void BtnMinZpClick();
    void BtnPrazClick();
    void BtnMaskOffsClick();
    void BtnShTypeClick();
    // Shows the norm of the month of the column (1..12).
    void ShowMonthNorm(int month);

private:
    void FillGrid();
    void ShowMask();
    int SelectedMonth() const;
    void YearChanged();

    TZpAllClndr* registry_;
    TZpClndr calendar_;
    int showType_ = 0;
    bool keepLock_ = false;
    TRefFieldEdit* eShifr_;
    TRefFieldEdit* eName_;
    TRefFieldEdit* eMask_;
    QWidget* pTools_;
    QPushButton* btnShType_;
    QSpinBox* eCurYear_;
    TZpDayGrid* grid_;
};

// The year of the current calculation month (this year before a place is
// chosen).
int GetCalcYear();
