#pragma once

#include "payroll/accounting/reports/bycosgu.h"
#include "payroll/accounting/reports/gui/accreportwindow.h"

class QCheckBox;
class QComboBox;

// "Фильтр (Оборотная ведомость по КОСГУ)": the period, "Счет", the sources,
// "КОСГУ", "№ Ж/О", the four breakdowns and the RUZ of a head-RUZ user.
class TFormFltByCosgu : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltByCosgu(QWidget* parent = nullptr);

    TLwEditCustom* ECosgu() const { return eCosgu_; }
    QComboBox* EZho() const { return eZho_; }
    QCheckBox* EByAcc() const { return eByAcc_; }
    QCheckBox* EByCbc() const { return eByCbc_; }
    QCheckBox* EByCosgu() const { return eByCosgu_; }
    QCheckBox* EByReg() const { return eByReg_; }

    void SetOptions(const TByCosguOptions& options);
    void GetOptions(TByCosguOptions& options) const;

private:
    TLwEditCustom* eCosgu_;
    QComboBox* eZho_;
    QCheckBox* eByAcc_;
    QCheckBox* eByCbc_;
    QCheckBox* eByCosgu_;
    QCheckBox* eByReg_;
};

// "Оборотная ведомость по КОСГУ" (TGridByCOSGU): the turnovers of budget
// and extra-budgetary money under the bands "Бюджет" and "Внебюджет"; a
// double click on an amount lists the postings behind it.
class TGridByCOSGU : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridByCOSGU(QWidget* parent = nullptr);

    // The choices, kept for the program run.
    static TByCosguOptions& Remembered();
    TByCosguOptions Options;

    QString ReportTitle() const override;
    QString CaptionAfterPeriod() const override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    // The band over the amount columns ("Бюджет", "Внебюджет").
    QWidget* Band() const { return band_; }
    // The current row as the report knows it.
    TByCosguRow CurrentRow() const;

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;
    void DrillDown(const QString& field) override;

private:
    QWidget* band_ = nullptr;
    QString journalText_;
};

void RegisterByCosguCommands();
