#pragma once

#include "payroll/accounting/reports/gui/accreportwindow.h"
#include "payroll/accounting/reports/mainbook0511811.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class TDateEdit;

// Фильтр "Главная книга" of the form 0511811: the year start, the print
// date, the period, the base account, "Сумма по счету", the КБК pattern,
// the sources, the breakdowns (КБК, КОСГУ, journals, RUZ), the RUZ state
// and the RUZ of a head-RUZ user. Ticking the sources decides the КБК
// breakdown; the КОСГУ breakdown switches the КБК one on, the КБК one off
// switches the КОСГУ one off.
class TFormFltMB0511811 : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltMB0511811(QWidget* parent = nullptr);

    TDateEdit* EDateYearMin() const { return eYear_; }
    TDateEdit* EDatePrint() const { return ePrint_; }
    QCheckBox* ESumByAcc() const { return eSumByAcc_; }
    QLineEdit* ECBC() const { return eCbc_; }
    QCheckBox* EByCBC() const { return eByCbc_; }
    QCheckBox* EByCOSGU() const { return eByCosgu_; }
    QCheckBox* EByZho() const { return eByZho_; }
    QCheckBox* EByBranch() const { return eByBranch_; }
    QRadioButton* RGClose(int index) const;

    void SetOptions(const TMainBook0511811Options& options, TDateTime printDate);
    void GetOptions(TMainBook0511811Options& options, TDateTime& printDate) const;
    bool CheckAll() override;

private:
    void SourcesClicked();

    TDateEdit* eYear_;
    TDateEdit* ePrint_;
    QCheckBox* eSumByAcc_;
    QLineEdit* eCbc_;
    QCheckBox* eByCbc_;
    QCheckBox* eByCosgu_;
    QCheckBox* eByZho_;
    QCheckBox* eByBranch_;
    QList<QRadioButton*> close_;
};

// "Главная книга" of the form 0511811 (TGridMB0511811): the accounts with
// the balances at the year start and the period's start, the turnovers
// and the closing balances; it prints on the form 0504072 ("Печать формы
// 0504072"). A double click on an amount lists the postings behind it.
class TGridMB0511811 : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridMB0511811(QWidget* parent = nullptr);

    // The dialog's switches kept for the program run (the RUZ breakdown,
    // the RUZ state and the КБК pattern are the window's own).
    static TMainBook0511811Options& Remembered();
    TMainBook0511811Options Options;
    TDateTime PrintDate;

    int Execute() override;
    QString ReportTitle() const override;
    QString CaptionAfterPeriod() const override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    bool PrintForm(bool preview);

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;
    void DrillDown(const QString& field) override;
};

void RegisterMainBook0511811Commands();
