#pragma once

#include "libmain/filter/dbflt.h"
#include "libmain/filter/gui/fltform.h"
#include "payroll/reports/payslipprint.h"

#include <QList>

class QPushButton;
class TFltBoolean;
class TFltPeriodSimple;
class TFltSelect;
class TFltSelectValue;

// The filter of the pay slip dialog "Печать расчетных листков": the month,
// the subdivision and the calculation narrow the slips; the yes/no fields
// and the order are read by value and never become conditions. The
// employee selection always keeps to the current calculation place, so the
// filter offers no place or branch field that would be ignored.
class TFltRL : public TDBFlt {
    Q_OBJECT

public:
    explicit TFltRL(const QString& ident, QObject* owner = nullptr);

    TFltPeriodSimple* FltCalcMY = nullptr;
    TFltSelect* FltSbdCode = nullptr;
    TFltSelect* FltCalc = nullptr;
    TFltBoolean* FltPrintEmpty = nullptr;
    TFltBoolean* FltOneByList = nullptr;
    TFltBoolean* FltByNU = nullptr;
    TFltBoolean* FltByCalc = nullptr;
    TFltSelectValue* FltOrder = nullptr;

    // The run the fields ask for (the month, calculations, switches and
    // order); the settings part is read from the program.
    TPaySlipRun MakeRun(TLwQuery& query, bool preview);
    // The subdivision field's condition on ZpEmp Emp; empty while it is off.
    QString EmployeeCondition();
};

// The program's two filters, made on first use and kept for the run:
// "ALL" for the main menu and the Excel pay slip, "Query" for the employee
// list.
TFltRL& PaySlipFilter(const QString& ident);

// The pay slip dialog: the filter grid, "Просмотр" (the base OK button) and
// "Печать".
class TFormFltRL : public TFltForm {
    Q_OBJECT

public:
    explicit TFormFltRL(QWidget* parent = nullptr);
    QPushButton* ButPrint() const { return butPrint_; }
    // Whether "Просмотр" closed the dialog.
    bool PreviewPressed() const { return preview_; }

private:
    QPushButton* butPrint_;
    bool preview_ = true;
};

// "Результаты" → "Печать расчетных листков": the slips of the current
// calculation place, the dialog again after each print until cancelled.
void ShowPaySlipsDialog(QWidget* parent = nullptr);
// The employee list's "Расчетного листка": the slips of the given
// employees (the marked rows, or the current one).
void ShowPaySlipsDialogForRows(const QList<int>& keys, QWidget* parent = nullptr);
// The employee list's Excel pay slip: asks the filter, then builds the data
// of the employees into TmpEmp and Dtl for the report "RaschListok"; an
// empty result says "Нет начислений с такими условиями поиска." and asks
// again. False when the user cancelled (nothing is left in the session).
bool PreparePaySlipForExcelDialog(const QList<int>& keys, TDateTime& month, QWidget* parent = nullptr);

// Registers "NPrintRLst" and "NRlCfg" of the main menu and the employee
// list's "nRaschListok".
void RegisterPaySlipCommands();
