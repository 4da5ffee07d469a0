#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "payroll/accounting/buhchart.h"

#include <functional>

class QAction;
class QLineEdit;
class TFldComboBox;
class TLwEditCustom;
class TLwFldRefLookup;

// Runs a database operation of a chart window; a failure is shown, and
// false then.
bool ChartGuarded(const std::function<void()>& work);

// "Остатки по бюджетам", a page of the account card: the stored opening
// balances of the account at the balance date per budget, RUZ, КБК and
// КОСГУ. An account with sub-accounts shows the sums of its sub-accounts
// and offers no editing. After a balance card was saved or a row deleted,
// an account kept by КОСГУ has its КБК rows summed from its КОСГУ rows; a
// head-office clerk (RUZ 100) moves a КОСГУ row to RUZ 100 with "УВО".
class TGridPlanOst_ : public TGridTools {
    Q_OBJECT

public:
    explicit TGridPlanOst_(QWidget* parent = nullptr);

    QAction* BtnUvo() const { return btnUvo_; }
    QString Account() const;
    bool AccountHasSub() const;

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void BeforeOperation(int& code, QVariant& key) override;
    void AfterCard(bool result, int code) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void SetOperations(const TActionSet& operations) override;

    void MoveToUvo();

private:
    void AfterBalancesChanged();
    QAction* btnUvo_;
    // The key of the КОСГУ row a change or delete started on: its КБК row
    // goes with the last КОСГУ row of it.
    QList<TBalanceKey> touched_;
};

// "Остаток по счету": one stored balance of the account.
class TFormPlanOst : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormPlanOst(QWidget* parent = nullptr);

    TLwFldRefLookup* EBudCode() const { return eBudCode_; }
    QLineEdit* EPath() const { return ePath_; }
    TLwEditCustom* EDebBeg() const { return eDebBeg_; }
    TLwEditCustom* ECreBeg() const { return eCreBeg_; }
    TLwEditCustom* ECbc() const { return eCbc_; }
    TFldComboBox* EReg() const { return eReg_; }
    TLwEditCustom* ECosgu() const { return eCosgu_; }

    void SetRec(TTableRec* rec) override;
    void ApplyModeToControls() override;
    bool CanSave() override;

private:
    TLwFldRefLookup* eBudCode_;
    QLineEdit* ePath_;
    TLwEditCustom* eDebBeg_;
    TLwEditCustom* eCreBeg_;
    TLwEditCustom* eCbc_;
    TFldComboBox* eReg_;
    TLwEditCustom* eCosgu_;
    int typeBalance_ = 2;
    bool hasSub_ = false;
};

// "КОСГУ", a page of the account card: the КОСГУ codes allowed on the
// account's level-2 account, and the one marked for each side ("Для ДБ",
// "Для КР": Space on the cell).
class TGridCOSGU_ : public TGridTools {
    Q_OBJECT

public:
    explicit TGridCOSGU_(QWidget* parent = nullptr);

    QString Level2() const;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    bool DoAction(int code) override;
    // Adds the code (as the clerk's choice in the КОСГУ book gives it).
    void AddCode(const QString& cosgu);
    void ToggleMark(const QString& side);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
