#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QAction;
class TFltBoolean;
class QComboBox;

// "Замена КВК": the stored opening balances of the balance date that have
// a КВК, of the user's branch, with the code each had when the work began
// ("Старое КВК") and the one the last replacement gave it. "Заменить"
// (or a double click) gives the marked rows (the current one when none is
// marked) a new code; a row another clerk changed meanwhile keeps his
// code. "Только старые" ticked lists the rows not yet changed, not ticked
// those already changed.
class TGridCngCbc : public TGridTools {
    Q_OBJECT

public:
    explicit TGridCngCbc(QWidget* parent = nullptr);
    ~TGridCngCbc() override;

    QAction* BtnReplace() const { return btnReplace_; }
    TFltBoolean* FltNeq() const { return fltNeq_; }
    void PrepareQuery() override;
    void RebuildColumns() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void Replace();

protected:
    void GridDblClick() override;

private:
    QAction* btnReplace_;
    TFltBoolean* fltNeq_;
};

// Opens "Замена КВК" (or brings the open one to the front).
void ShowCngCbc(QWidget* parent);

// "Смена бюджета": the budget the workstation works in, one of the budget
// book's. It starts with the current budget; OK makes the chosen one
// current.
class TFormBudSel : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormBudSel(QWidget* parent = nullptr);
    ~TFormBudSel() override;

    QComboBox* EBud() const { return eBud_; }
    int BudCode() const;
    bool CheckAll() override;

private:
    QComboBox* eBud_;
};

// True when "Смена бюджета" was closed with OK: the chosen budget is then
// the current one (a budget that already was changes nothing).
bool ChangeBudgetDialog();
