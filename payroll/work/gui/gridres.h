#pragma once

#include "libmain/forms/gridtools.h"
#include "platform/datetime.h"

class QAction;
class QCheckBox;
class TFltBoolean;
class TFltCou;
class TFltField;
class TMonthYearEdit;
class TZpEmpFilter;
class TZpResFilter;

// "Просмотр результатов": the results of a month or of a range of months,
// filtered, in detail with the task of each result or summed by code,
// employee, months and calculation. Results are added, viewed, deleted and
// moved to another employee here; a row of another place or of a branch the
// user may not change is only shown.
class TGridRes : public TGridTools {
    Q_OBJECT

public:
    explicit TGridRes(QWidget* parent = nullptr);

    TMonthYearEdit* EFrom() const { return eFrom_; }
    TMonthYearEdit* ETo() const { return eTo_; }
    QCheckBox* CbPrint() const { return cbPrint_; }
    QCheckBox* CbSum() const { return cbSum_; }
    QAction* NChgEmp() const { return nChgEmp_; }
    TFltField* FltPlace() const { return fltPlace_; }
    TFltField* FltPac() const { return fltPac_; }
    TZpResFilter* FltRes() const { return fltRes_; }
    TZpEmpFilter* FltEmp() const { return fltEmp_; }
    bool RangeMode() const { return range_; }
    TDateTime PeriodFrom() const { return from_; }
    TDateTime PeriodTo() const { return to_; }
    bool Summed() const;

    // A choice of results for another window: viewed, chosen, filtered and
    // sorted, never changed.
    bool ForChoice = false;
    // A further condition on the list's aliases (res, emp, nu, ...), fixed
    // by the window that opened the list.
    QString ExtraWhere;

    // The place filter: the results of that place only.
    void SetPlace(int place);
    // The months: a single month when to is not after from.
    void SetPeriod(TDateTime from, TDateTime to);
    // Whether the current row may be changed: it belongs to the current place
    // and the user may change data of its branch.
    bool CanEditRow() const;

    int Execute() override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void GetOrderItems(QStringList& items) override;
    void UpdateCaption() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    bool AskFilter() override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void AfterCard(bool result, int code) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void DoAfterOpen() override;

    // "Изменить работника": the marked results (the current one when none is
    // marked) that may be changed move to the employee asked for; false when
    // nothing moved.
    bool ChangeEmployee();

private:
    // "Изменить работника" follows the current row.
    void UpdateUtilities();
    void FromChanged();
    void ToChanged();
    void ApplyPeriodEditors();

    TMonthYearEdit* eFrom_;
    TMonthYearEdit* eTo_;
    QCheckBox* cbPrint_;
    QCheckBox* cbSum_;
    QAction* nChgEmp_;
    TFltField* fltPlace_ = nullptr;
    TFltField* fltPac_ = nullptr;
    TZpResFilter* fltRes_ = nullptr;
    TZpEmpFilter* fltEmp_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    TDateTime from_;
    TDateTime to_;
    bool range_ = false;
    bool settingPeriod_ = false;
};

// Opens "Просмотр результатов" of the current calculation month as a free
// window, on the current place and subdivision.
TGridRes* ShowResultList(QWidget* mainForm);
// Hooks the result windows into the main window's menu and the employee card.
void RegisterResultCommands();

// The employee last given a hand result, offered to the next one while the
// program runs.
int& LastResultEmp();
