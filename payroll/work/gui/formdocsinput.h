#pragma once

#include "payroll/work/gui/formdocs.h"

class QComboBox;
class QDateEdit;
class TGridDocInp;

// "Документ ввода по шаблону": the document's header, its calculation month
// and calculation, and the table of its tasks by the template's columns.
// The document is written before its first row; the calculation is chosen
// when it is added and stays once a task is written. Deleting the document
// takes its tasks with it, except those of closed calculations.
class TFormDocsInput : public TFormCustomDocs {
    Q_OBJECT

public:
    explicit TFormDocsInput(QWidget* parent = nullptr);

    // The employee list's filter the document's employees are taken from
    // (a condition on "Emp"; empty for all of the place).
    QString HostWhere;

    TGridDocInp* Rows() const { return rows_; }
    QComboBox* EClc() const { return eClc_; }
    QDateEdit* ECalcMY() const { return eCalcMY_; }

    int BeginEdit(int mode, TTableRec* rec) override;
    void ApplyModeToControls() override;
    bool CheckAll() override;
    bool DeleteRec(TTableRec* rec) override;

protected:
    void FormShow() override;

private:
    void CalcChanged();

    QComboBox* eClc_;
    QDateEdit* eCalcMY_;
    TGridDocInp* rows_;
};
