#pragma once

#include "libmain/print/template/gui/formfrcust.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class QLineEdit;
class QSpinBox;
class TDBFlt;
class TFltBoolean;
class TFltField;
class TFltIntSimple;
class TFltSelect;
class TLwQuery;

// "Выбор года": the year of a report.
class TFormGetYear : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormGetYear(QWidget* parent = nullptr);
    QSpinBox* EYear() const { return eYear_; }

private:
    QSpinBox* eYear_;
};

// Asks for the year under the caption; true on "Выбрать" with year set.
bool AskYear(int& year, const QString& caption);

// "Настройка отчета по налогу на доходу": the seven code lists that define
// the columns of the income-tax reports (list "Отч_Налог"). Each edit takes
// a comma list of codes; its button, or leaving it with codes that do not
// exist, opens the code chooser. OK stores the seven lists.
class TFormSetNalog : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormSetNalog(QWidget* parent = nullptr);
    QLineEdit* Edit(const QString& objectName) const;
    bool CheckAll() override;
    void AfterCloseQuery(bool& canClose) override;

private:
    // Checks the edit's list, the chooser opening on codes that do not
    // exist; false when the text is no list (said so).
    bool CheckEdit(QLineEdit* edit, bool alwaysShow);
    QList<QLineEdit*> edits_;
    // The bad text of an edit the user was last told about.
    QHash<QLineEdit*, QString> reported_;
};

// "Отчет по налогу на доходы по работнику": one employee's income-tax
// figures month by month for a year.
class TFormRepNalEmp : public TFormFrCust {
    Q_OBJECT

public:
    explicit TFormRepNalEmp(QWidget* parent = nullptr);
    ~TFormRepNalEmp() override;
    int EmpCode = 0;
    int Year = 0;

protected:
    bool CanRun() override;
    void BeforeRun() override;

private:
    std::unique_ptr<TLwQuery> rTable_;
    std::unique_ptr<TLwQuery> nuQuery_;
};

// "Отчет по налогу на доходы": the employees of the current place (and of
// the chosen subdivisions) over a year, optionally only those whose computed
// and withheld tax differ.
class TFormRepNalog : public TFormFrCust {
    Q_OBJECT

public:
    explicit TFormRepNalog(QWidget* parent = nullptr);
    ~TFormRepNalog() override;
    TDBFlt* Flt() const { return flt_; }
    TFltIntSimple* FltYear() const { return fltYear_; }
    TFltSelect* FltSbdCode() const { return fltSbdCode_; }
    TFltBoolean* FltErr() const { return fltErr_; }

protected:
    bool CanRun() override;
    void BeforeRun() override;

private:
    TDBFlt* flt_;
    TFltIntSimple* fltYear_;
    TFltSelect* fltSbdCode_;
    TFltBoolean* fltErr_;
    std::unique_ptr<TLwQuery> nuQuery_;
    std::unique_ptr<TLwQuery> sbdQuery_;
};

// The employee list's and the main menu's items of these reports.
void ShowRepNalEmp(int empCode, QWidget* parent = nullptr);
void ShowRepNalog(QWidget* parent = nullptr);
void ShowSetNalog(QWidget* parent = nullptr);
void RegisterTaxReportCommands();
