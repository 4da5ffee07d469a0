#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/work/gui/gridempbase.h"

class QComboBox;

// "Результаты": the results of one employee (the master value) in one
// month, of every calculation or of one chosen beside the period; "*  "
// marks a calculation a payment sheet closed. Ctrl+click on the period
// switches the chosen calculation between closed and open for the
// employee, for a user who may run calculations.
class TGridEmpRes : public TGridEmpBase {
    Q_OBJECT

public:
    explicit TGridEmpRes(QWidget* parent = nullptr);

    QComboBox* EClc() const { return eClc_; }
    QAction* NForml() const { return nForml_; }
    // "Создать ведомость": the payment sheet of this employee for the
    // chosen calculation; the page is read again after a sheet was made.
    QAction* NCreateVed() const { return nCreateVed_; }
    bool SheetMade() const { return sheetMade_; }
    // -1 every calculation, else the calculation shown.
    int ChosenCalc() const { return chosen_; }

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void DoAfterOpen() override;
    void UpdateCaption() override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void UpdateMenus() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void CreateSheet();

    // The hidden switch of the chosen calculation's closed state; false
    // when nothing changed.
    bool ToggleClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillCalcChoice();
    void CalcChoiceChanged(int index);

    QComboBox* eClc_;
    QAction* nForml_;
    QAction* nCreateVed_;
    int chosen_ = -1;
    bool sheetMade_ = false;
    bool filling_ = false;
};

// The employee card's result page.
TPageFormClass EmpResPageClass();

// "Посмотреть формулу": the card of the code, only to look at; false when
// the code is not there.
bool ShowNuCardView(int code, QWidget* parent);
