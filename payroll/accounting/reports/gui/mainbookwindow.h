#pragma once

#include "payroll/accounting/reports/gui/accreportwindow.h"
#include "payroll/accounting/reports/mainbook.h"

class QCheckBox;
class TCheckListCombo;
class TFltCou;

// "Фильтр (Главная книга)": the family's rows with the sources, the RUZ as
// a drop-down check list (a head RUZ user's choice of several) and
// "Расшифровывать по RUZ".
class TFormFltMBook : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltMBook(QWidget* parent = nullptr);
    QCheckBox* EByBranch() const { return eByBranch_; }
    TCheckListCombo* ERegList() const { return eRegList_; }

    // The list from the window's RUZ field, checked as the field is; without
    // a field (a user outside the head RUZ) only the user's RUZ, checked and
    // not to be changed.
    void SetRegChoice(TFltCou* field);
    // The list's checks back into the field.
    void GetRegChoice(TFltCou* field) const;

private:
    TCheckListCombo* eRegList_;
    QCheckBox* eByBranch_;
};

// "Главная книга" (TGridMainBook): one pair of columns per journal that has
// turnover in the period. Its dialog reads and writes the report context;
// the RUZ breakdown keeps what the dialog showed, also when it is
// cancelled. A double click on a journal amount lists the postings behind
// it.
class TGridMainBook : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridMainBook(QWidget* parent = nullptr);

    TMainBookOptions Options;
    const QList<TMainBookJournal>& Journals() const { return journals_; }

    int Execute() override;
    QString ReportTitle() const override;
    bool AskFilter() override;
    QString CaptionAfterPeriod() const override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;
    void DrillDown(const QString& field) override;

private:
    // A head RUZ user's choice of RUZ (none for other users).
    TFltCou* regChoice_;
    QList<TMainBookJournal> journals_;
    // The journal columns with some amount in the last build.
    QStringList amountColumns_;
};

void RegisterMainBookCommands();
