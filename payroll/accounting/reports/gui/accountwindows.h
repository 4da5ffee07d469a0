#pragma once

#include "payroll/accounting/reports/accountreports.h"
#include "payroll/accounting/reports/gui/accreportwindow.h"

class QCheckBox;

// The dialog of the operations by account: the family's rows and "Выводить
// КБК"; the base account is required unless a group is chosen.
class TFormFltBase : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltBase(QWidget* parent = nullptr);
    QCheckBox* EWithCbc() const { return eWithCbc_; }

private:
    QCheckBox* eWithCbc_;
};

// The dialog of the turnover by account: the family's rows with the
// sources, "Расшифровывать по КБК" and "Расшифровывать по RUZ".
class TFormFltDayOborAcc : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltDayOborAcc(QWidget* parent = nullptr);
    QCheckBox* EByCbc() const { return eByCbc_; }
    QCheckBox* EByBranch() const { return eByBranch_; }

private:
    QCheckBox* eByCbc_;
    QCheckBox* eByBranch_;
};

// "Ведомость операций по счету": the postings of the period on the base
// account or group between the balance rows. A window opened from another
// report keeps its values to itself and offers no groups.
class TGridProvAcc : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridProvAcc(QWidget* parent = nullptr);

    // "Выводить КБК", shared by the windows of the report for the run.
    static bool& WithCbc();

    QString ReportTitle() const override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;
    // A posting's row opens that posting in the postings list.
    void DrillDown(const QString& field) override;
    // The values taken from an accepted dialog.
    virtual void FilterAccepted() {}
};

// The same from the accounting menu: it starts from the report context,
// offers groups where the chart has them, and writes the period, base
// account and group back when its filter is accepted.
class TGridProvAccMain : public TGridProvAcc {
    Q_OBJECT

public:
    explicit TGridProvAccMain(QWidget* parent = nullptr);
    int Execute() override;

protected:
    void FilterAccepted() override;
};

// "Оборотная ведомость": the turnover of the base account or group per
// correspondent account between the balance rows; a double click on a
// debit or credit amount of a correspondent row opens its postings.
class TGridOborAcc : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridOborAcc(bool analytics, QWidget* parent = nullptr);

    // "Расшифровывать по КБК", shared by the windows of the report.
    static bool& ByCbc();
    TOborAccOptions Options;

    QString ReportTitle() const override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;
    void DrillDown(const QString& field) override;
    virtual void FilterAccepted() {}
};

class TGridOborAccMain : public TGridOborAcc {
    Q_OBJECT

public:
    explicit TGridOborAccMain(bool analytics, QWidget* parent = nullptr);
    int Execute() override;

protected:
    void FilterAccepted() override;
};

// The accounting menu's report items.
void RegisterAccountReportCommands();
