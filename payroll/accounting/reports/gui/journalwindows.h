#pragma once

#include "payroll/accounting/reports/gui/accreportwindow.h"
#include "payroll/accounting/reports/journalreports.h"

class QCheckBox;
class QComboBox;

// "Фильтр" of the appendix: the period, "Счет", "Журнал-ордер", the
// sources, "Расшифровывать по дням", "Итоги по счету" and the RUZ of a
// head-RUZ user.
class TFormFltJO0511802Pril : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltJO0511802Pril(QWidget* parent = nullptr);
    QComboBox* EZho() const { return eZho_; }
    QCheckBox* EByDay() const { return eByDay_; }
    QCheckBox* EAccWithAll() const { return eAccWithAll_; }

private:
    QComboBox* eZho_;
    QCheckBox* eByDay_;
    QCheckBox* eAccWithAll_;
};

// "Приложение к журналу операций" (TGridJO0511802Pril): the turnovers by
// account, КБК and КОСГУ under their journal and day with their totals. A
// double click on a debit or credit amount lists the postings behind it.
class TGridJO0511802Pril : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridJO0511802Pril(QWidget* parent = nullptr);

    // The journal and the two boxes, kept for the program run.
    static TJoPrilOptions& Remembered();
    static QString& RememberedShifr();

    QString ReportTitle() const override;
    void UpdateCaption() override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;
    void DrillDown(const QString& field) override;
};

// "Итоговые суммы по журналам операций" (TGridMB0511811ZhOp): the month
// rows and a column per journal with postings, asked with the main book's
// dialog.
class TGridMB0511811ZhOp : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridMB0511811ZhOp(QWidget* parent = nullptr);

    QString ReportTitle() const override;
    QString CaptionAfterPeriod() const override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    const QList<TZhOpJournal>& Journals() const { return journals_; }

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;

private:
    QList<TZhOpJournal> journals_;
};

// The month as the journal totals show it: "фев.2024".
QString MonthYearText(TDateTime date);

void RegisterJournalReportCommands();
