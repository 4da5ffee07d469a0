#pragma once

#include "payroll/absence/absencedays.h"
#include "payroll/work/gui/formzdnbase.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class TGridClcVal;
class TZpAllClndr;

// The card of a sick-leave certificate or a vacation pay document: a task of
// an absence code whose days are counted on the code's work calendar as the
// dates change, the month the pay is for, a reversal mark, the link to the
// first document of a continuation, and on its third page the values the
// calculation left ("Параметры расчета"). "Рассчитать" writes the card
// (a new document is saved first) and calculates the employee.
class TFormAbsence : public TFormZdnBase {
    Q_OBJECT

public:
    TFormAbsence(bool sickLeave, QWidget* parent = nullptr);
    ~TFormAbsence() override;

    bool SickLeave() const { return sickLeave_; }
    // The register shows one employee: the employee is given, not chosen.
    bool EmployeeGiven = false;
    // The comma list of the codes the card may take ("-1" when none).
    const QString& CodeList() const { return codes_; }

    QLineEdit* EBegDate() const { return eBegDate_; }
    QLineEdit* EEndDate() const { return eEndDate_; }
    QLineEdit* EPDays() const { return ePDays_; }
    QLineEdit* EPPrc() const { return ePPrc_; }
    QComboBox* ECMet() const { return eCMet_; }
    QComboBox* ETypeDays() const { return eTypeDays_; }
    QDateEdit* ERepMY() const { return eRepMY_; }
    QCheckBox* EFixSum() const { return eFixSum_; }
    QCheckBox* EGrpZdn() const { return eGrpZdn_; }
    QLineEdit* EMonthCnt() const { return eMonthCnt_; }
    QPushButton* BtnCalc() const { return btnCalc_; }
    QPushButton* BtnPrn() const { return btnPrn_; }
    // The workbook print of the values ("Печать" drop-down: "Печать",
    // "Просмотр", "Настройка", "Редакция шаблона"); nullptr where the database keeps no spreadsheet reports.
    QToolButton* BtnXlPrint() const { return btnXlPrint_; }
    TGridClcVal* ValuesPage();

    void BindControls() override;
    void ApplyModeToControls() override;
    void UpdateButtons() override;
    bool CheckAll() override;
    void CancelRec(int state, TTableRec* rec) override;
    int PageCount() const override;
    TPageFormClass PageFormClass(int index) const override;
    QString PageKeyField(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;

    // "Рассчитать": checks and writes the card (inserting a new document),
    // calculates the employee and shows the values page. False when the
    // checks or the write refused.
    bool Calculate();
    // "Печать": the values page printed through the grid print.
    void PrintValues();
    // The printed calculation as a workbook, opened in the spreadsheet
    // program; the file's path, empty when nothing was written.
    // The values' workbook by the kind of the drop-down (1 print, 2 show,
    // 6 print settings, 7 the template); true when something was done.
    bool RunValuesReport(int kind);
    // "Продолжение" clicked: ticked, the choice of the first document among
    // the employee's documents of the year; cleared, no link.
    void ContinuationClicked();
    // The caption "Продолжение ..." of the continuation's first document.
    void ShowContinuationCaption();

protected:
    bool ReadControls() override;
    bool CalcRequired() const override { return true; }
    void FormShow() override;

private:
    void Recount(TAbsenceField field);
    TAbsenceCount CountState();
    void LoadCalendar();
    void CodeChanged();
    void FillMethods();
    void ShowCharacteristics();

    bool sickLeave_;
    QString codes_;
    QLineEdit* eBegDate_ = nullptr;
    QLineEdit* eEndDate_ = nullptr;
    QLineEdit* ePDays_ = nullptr;
    QLineEdit* ePPrc_ = nullptr;
    QComboBox* eCMet_ = nullptr;
    QComboBox* eTypeDays_ = nullptr;
    QDateEdit* eRepMY_ = nullptr;
    QCheckBox* eFixSum_ = nullptr;
    QCheckBox* eGrpZdn_ = nullptr;
    QLineEdit* eMonthCnt_ = nullptr;
    QPushButton* btnCalc_ = nullptr;
    QPushButton* btnPrn_ = nullptr;
    QToolButton* btnXlPrint_ = nullptr;
    std::unique_ptr<TZpAllClndr> calendars_;
    TZpClndr* calendar_ = nullptr;
    bool countHolidays_ = false;
    bool calendarLoaded_ = false;
    int calendarCode_ = 0;
    bool continuationLinked_ = false;
    TDateTime shownBegDate_;
    bool hasMonthCnt_ = false;
    bool calculated_ = false;
};

// "Больничный лист".
class TFormBol : public TFormAbsence {
    Q_OBJECT
public:
    explicit TFormBol(QWidget* parent = nullptr) : TFormAbsence(true, parent) {}
};

// "Отпускные".
class TFormOtp : public TFormAbsence {
    Q_OBJECT
public:
    explicit TFormOtp(QWidget* parent = nullptr) : TFormAbsence(false, parent) {}
};
