#pragma once

#include "libmain/print/engine/prform.h"
#include "platform/currency.h"

#include <QList>
#include <QString>

// The payment sheet on the cash payment form 0504403 ("Форма 389 по
// ОКУД"): one row per person with his sum and, optionally, his identity
// document. The rows come from a stored sheet, from marked payroll results
// or from marked recipients of payments; the form's work table is the
// session's temporary table tmpLSLPVed, dropped after the print, also when
// it fails.

// What the options dialog asks.
struct TPlatVedOptions {
    bool PrintDocument = false; // "Печатать документ"
    bool FullNames = false;     // "Печатать полные Ф.И.О."
    // 1 by name, otherwise by the right-aligned personnel number.
    int SortedBy = 0;
};

// The organisation's names printed on the form.
struct TPlatVedOrg {
    QString Institution;     // "Название организации"
    QString Head;            // "Руководитель"
    QString ChiefAccountant; // "Главный бухгалтер"
    QString ChiefCashier;    // "Главный кассир"
    QString AccountantPost;  // "Должность (главного бухгалтера)"
};
// From the organisation settings of the current place's branch.
TPlatVedOrg CurrentPlatVedOrg();

// A marked row of a results grid or of a recipients' list: the employee
// (results) or the recipient (recipients) and the sum.
struct TPlatVedRow {
    int Code = 0;
    Currency Sum;
};

// "1500-50", "1500-00": the sum to kopecks with "-" between roubles and
// kopecks.
QString PlatVedSum(Currency sum);

class TPlatVedForm : public TPrDetailForm {
public:
    TPlatVedForm();
    ~TPlatVedForm() override;

    TPlatVedOptions Options;
    TPlatVedOrg Org;

    // The texts of the title after the print (read by tests and callers).
    QString Number() const;
    QString Purpose() const;
    QString Subdivision() const;

protected:
    void BeforePrint() override;
    void AfterPrint() override;
    // Fills the work table (created empty) and sets the title's data.
    virtual void Fill() = 0;
    // Recipients' rows carry a recipient instead of an employee.
    virtual bool ByRecipients() const { return false; }
    // Sets "в сумме" from the work table's total.
    void TakeTotalFromRows();
    void SetTotal(Currency sum);

    struct Title;
    std::unique_ptr<Title> title_;

private:
    void BuildLayout();
    void PrepareRows();
    void DropWorkTable();
    bool workTable_ = false;
};

// A stored sheet.
class TPlatVedFormByVed : public TPlatVedForm {
public:
    int SheetKey = 0;

protected:
    void Fill() override;
};

// Marked results: the sums of one employee make one row.
class TPlatVedFormByRes : public TPlatVedForm {
public:
    QList<TPlatVedRow> Rows;

protected:
    void Fill() override;
};

// Marked recipients of payments.
class TPlatVedFormByKas : public TPlatVedForm {
public:
    QList<TPlatVedRow> Rows;

protected:
    void Fill() override;
    bool ByRecipients() const override { return true; }
};
