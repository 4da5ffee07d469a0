#pragma once

#include "payroll/accounting/reports/gui/accreportwindow.h"
#include "payroll/accounting/reports/journalops.h"

#include <memory>

class QCheckBox;
class QListWidget;
class TAccGetText;

// "Фильтр" of the journal of operations: the period, "Счет" (accounts
// separated by ",") with "Кроме", "Сворачивать счет до уровня", the sources,
// "По списку счетов из журнала" (where journals keep account lists), the
// journals to mark ("№ Ж/О"), "Итого по счетам" and the RUZ of a head-RUZ
// user.
class TFormFltJO0511802 : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltJO0511802(QWidget* parent = nullptr);

    TLwEditCustom* ELstAcc() const { return eLstAcc_; }
    QCheckBox* EAccNot() const { return eAccNot_; }
    TLwEditCustom* EAccZoom() const { return eAccZoom_; }
    QCheckBox* EZhoByAcc() const { return eZhoByAcc_; }
    QListWidget* EZho() const { return eZho_; }
    QCheckBox* EByAcc() const { return eByAcc_; }

    void SetOptions(const TJournalOpsOptions& options);
    // The options shown; the journal's account list is not read here.
    void GetOptions(TJournalOpsOptions& options) const;
    // "<shifr> - <name>" of the first marked journal.
    QString MarkedJournalName() const;

private:
    TLwEditCustom* eLstAcc_;
    QCheckBox* eAccNot_;
    TLwEditCustom* eAccZoom_;
    QCheckBox* eZhoByAcc_;
    QListWidget* eZho_;
    QCheckBox* eByAcc_;
};

// "Журнал операций" (TGridJO0511802): the posting lines of the period under
// their groups' subtotals, the pair sums and the total; it prints on the
// form 0504071 ("Печать формы") and fills the workbook of the template
// "Журнал операций" ("Журнал операций" in the print menu: "Печать",
// "Просмотр", "Настройка", "Редакция шаблона").
class TGridJO0511802 : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridJO0511802(QWidget* parent = nullptr);
    ~TGridJO0511802() override;

    // The dialog's choices, kept for the program run.
    static TJournalOpsOptions& Remembered();
    static QString& RememberedJournalName();

    QString ReportTitle() const override;
    void UpdateCaption() override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

    // The printed form on the recorder, previewed or printed.
    bool PrintForm(bool preview);
    // The workbook by the menu's kind: 1 print, 2 show, 6 settings, 7 the
    // template's editor; fileName (tests) writes it there instead.
    bool RunWorkbook(int kind, const QString& fileName = QString());

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;

private:
    std::unique_ptr<TAccGetText> debText_;
    std::unique_ptr<TAccGetText> creText_;
};

void RegisterJournalOpsCommands();
