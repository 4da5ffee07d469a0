#pragma once

#include "libmain/forms/gridtools.h"
#include "payroll/absence/absenceregister.h"
#include "payroll/absence/gui/monthperiodpanel.h"

class TFltCou;
class TFltField;
class TFltIntSimple;
class TZpEmpFilter;
class TMonthYearEdit;

// The sick-leave register ("Больничные листы") and the vacation register
// ("Отпускные"): the documents of the absence codes of a period of
// calculation months, each with the amount its calculation accrued and the
// payment sheet that paid it. Mode 0 lists every employee, mode 1 one
// employee (the employee card's page; the master value), mode 2 is the
// printable register with totals, mode 3 the choice of the first document of
// a continuation.
class TGridAbsence : public TGridTools {
    Q_OBJECT

public:
    TGridAbsence(bool sickLeave, QWidget* parent = nullptr);
    ~TGridAbsence() override;

    bool SickLeave() const { return sickLeave_; }
    int RegisterMode() const { return mode_; }
    void SetRegisterMode(int mode);
    // The by-sheet register of the marked payment sheets (a comma list).
    void SetSheets(const QString& sheetKeys);
    // A document left out of the rows (the one whose continuation is chosen).
    int ExcludeKey = 0;
    // The comma list of the absence codes; "-1" when the settings are empty.
    const QString& CodeList() const { return codes_; }

    TMonthYearEdit* EFrom() const { return period_->EFrom(); }
    TMonthYearEdit* ETo() const { return period_->ETo(); }
    QAction* NPrintReestr() const { return nPrintReestr_; }
    TDateTime From() const { return period_->From(); }
    TDateTime To() const { return period_->To(); }
    void SetPeriod(TDateTime from, TDateTime to);
    // The end month, taken when it differs (the employee card, the choice).
    void SetPeriodEnd(TDateTime month);
    // The employee whose documents are shown; 0 for every employee.
    int MasterEmp() const;
    bool ManyEmployees() const { return mode_ == 0 || mode_ == 2; }

    // The statement's parts as the register's state gives them.
    TAbsenceRegisterQuery RegisterQuery();

    int Execute() override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void GetOrderItems(QStringList& items) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void DoAfterOpen() override;
    void UpdateCaption() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void BeforeOperation(int& code, QVariant& key) override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    QString GetIniSection() const override;

private:
    int RowInt(const char* field) const;

    bool sickLeave_;
    int mode_ = 0;
    bool bySheet_ = false;
    QString sheetKeys_;
    QString codes_;
    bool hasMonthCnt_ = false;
    TMonthPeriodPanel* period_ = nullptr;
    QAction* nPrintReestr_ = nullptr;
    TFltIntSimple* fltNuCode_ = nullptr;
    TFltIntSimple* fltLS_ = nullptr;
    TFltIntSimple* fltPlace_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    TZpEmpFilter* fltEmp_ = nullptr;
};

class TGridBol : public TGridAbsence {
    Q_OBJECT
public:
    explicit TGridBol(QWidget* parent = nullptr) : TGridAbsence(true, parent) {}
};

class TGridOtp : public TGridAbsence {
    Q_OBJECT
public:
    explicit TGridOtp(QWidget* parent = nullptr) : TGridAbsence(false, parent) {}
};

// The first document of a continuation chosen by the user among the
// employee's documents of the kind from January of the current calculation
// year to the current month, without the document itself; 0 when none.
int ChooseContinuation(bool sickLeave, int empKey, int excludeKey);

// The general register (mode 0), one window kept while the program runs.
TGridAbsence* ShowAbsenceRegister(QWidget* mainForm, bool sickLeave);
// The printable register (mode 2) as a free window.
TGridAbsence* ShowAbsenceRegisterPrint(QWidget* mainForm, bool sickLeave);
// The register with totals of the documents paid by the sheets.
TGridAbsence* ShowAbsenceRegisterBySheets(QWidget* parent, bool sickLeave, const QList<int>& sheets);
// The main window's items "Больничные", "Отпускные", "Реестр больничных",
// "Реестр отпускных" and the employee card's pages "Больничные", "Отпуска",
// "Справки по зп".
void RegisterAbsenceCommands();
