#pragma once

#include "payroll/accounting/reports/gui/accreportwindow.h"
#include "payroll/accounting/reports/trialbalance.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;

// "Фильтр (Сводная сальдо-оборотная ведомость)": the family's rows with
// the sources, "Все субсчета", "Расшифровывать по КБК" and "по КОСГУ" (the
// latter only where balances keep КБК), "Список счетов" (account numbers
// separated by ","), "Расшифровывать по RUZ" and "Журнал-ордер". A base
// account, a group and a list exclude each other; ticking a source switches
// the КБК breakdown on when "Бюджет" or no source is ticked, else off.
class TFormFltBuhObor : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltBuhObor(QWidget* parent = nullptr);

    QCheckBox* EWithAll() const { return eWithAll_; }
    QCheckBox* EByCbc() const { return eByCbc_; }
    QCheckBox* EByCosgu() const { return eByCosgu_; }
    QCheckBox* EByBranch() const { return eByBranch_; }
    TLwEditCustom* ESelAcc() const { return eSelAcc_; }
    QComboBox* EZhoCode() const { return eZhoCode_; }

    void SetOptions(const TTrialBalanceOptions& options);
    void GetOptions(TTrialBalanceOptions& options) const;

private:
    void SourceClicked();
    QCheckBox* eWithAll_;
    QCheckBox* eByCbc_;
    QCheckBox* eByCosgu_;
    QCheckBox* eByBranch_;
    TLwEditCustom* eSelAcc_;
    QComboBox* eZhoCode_;
};

// "Сводная сальдо-оборотная ведомость". "Развернуть" re-runs the report for
// the current row's account; "Отчеты" opens the operations or the turnover
// of that account for the window's period and RUZ.
class TGridObor : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridObor(QWidget* parent = nullptr);

    // "Расшифровывать по КБК", "по КОСГУ" and the journal, shared by the
    // windows of the report for the run.
    static TTrialBalanceOptions& Shared();
    TTrialBalanceOptions Options;

    QAction* NExpand() const;
    QMenu* NReports() const { return reports_; }

    int Execute() override;
    QString ReportTitle() const override;
    bool AskFilter() override;
    bool Operation(int code) override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    // The caption; the printed one adds the accounts the sheet covers.
    void UpdateCaption() override;

    // The current row's account; empty, with "Не могу прочитать счет!",
    // when its chart row cannot be read.
    QString CurrentAccount();
    // "Развернуть": the report for the current row's account.
    bool Expand();
    // "Отчеты": kind 0 operations, 1 turnover, 2 turnover with analytics.
    void OpenSubReport(int kind);

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;

private:
    QMenu* reports_;
};

void RegisterTrialBalanceCommands();
