#pragma once

#include "libmain/print/engine/prform.h"

#include <QString>

class TLwDataSet;

// The printed journal of operations (ОКУД 0504071), landscape: the title
// ("Журнал операций" with the journal's name, the account, the period, the
// institution's lines and the column of codes), the table of the rows as
// the window shows them, and the signatures. Rows is the window's open
// dataset (its display texts are printed); it is not moved by anyone else
// while the form prints.
class TJournalOpsForm : public TPrDetailForm {
public:
    TJournalOpsForm();
    ~TJournalOpsForm() override;

    TLwDataSet* Rows = nullptr;
    QString JournalName;
    QString AccountText;
    QString PeriodText;
    QString BudgetName;
    // The deployment's fixed texts of the institution and founder lines.
    QString InstitutionText;
    QString FounderText;

protected:
    void BeforePrint() override;

private:
    struct Labels;
    void BuildLayout();
    std::unique_ptr<Labels> labels_;
};

// The printed main book (ОКУД 0504072), landscape: "ГЛАВНАЯ КНИГА", the base
// account, the period, the institution and the column of codes with the
// print date, then the table with its four pairs of columns.
class TMainBook0511811Form : public TPrDetailForm {
public:
    TMainBook0511811Form();
    ~TMainBook0511811Form() override;

    TLwDataSet* Rows = nullptr;
    QString BaseAcc;
    QString PeriodText;
    TDateTime PrintDate;

protected:
    void BeforePrint() override;

private:
    struct Labels;
    void BuildLayout();
    std::unique_ptr<Labels> labels_;
};
