#pragma once

#include "libmain/refs/gui/gridspr.h"

class TFltBoolean;
class TFltCou;
class QMenu;

// "План счетов": the accounts of the current chart with their opening
// balances at the balance date, walked as a tree (Раскрыть, Свернуть,
// Enter on an account with sub-accounts) or shown expanded, with the
// chart's maintenance in the menu "Сервис". Opened for choosing it shows no
// balances. The list reads a working table that each opening fills and
// drops again.
class TGridPlan : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridPlan(QWidget* parent = nullptr);
    ~TGridPlan() override;

    // The account the tree is opened at; empty: the top level.
    QString ZoomPath;
    bool Choosing() const;
    bool Expanded() const;
    void SetExpanded(bool on);
    // The balances are broken down by КБК ("Расшифровывать по КБК" on and
    // ticked).
    bool ByCbc() const;
    bool Reorganize() const { return reorganize_; }

    QAction* BtnOpenLevel() const { return btnOpen_; }
    QAction* BtnCloseLevel() const { return btnClose_; }
    QMenu* ServiceMenu() const { return service_; }
    QMenu* BudgetMenu() const { return budget_; }
    QAction* NCngCbc() const { return cngCbc_; }
    QAction* ServiceItem(const QString& name) const;
    TFltBoolean* FltZoomed() const { return fltZoomed_; }
    TFltBoolean* FltWithCbc() const { return fltWithCbc_; }

    // The current row's account (empty without rows) and code.
    QString CurrentPath() const;
    int CurrentCode() const;
    bool CurrentHasSub() const;

    void ApplyBookRights() override;
    QString GetSelectSql() override;
    QString GetFromSql() override;
    QString GetWhereSql() override;
    QString GetWhere() override;
    void PrepareQuery() override;
    void DoAfterOpen() override;
    void GetColumnDefs(QStringList& lines) override;
    void GetOrderItems(QStringList& items) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void UpdateCaption() override;
    void UpdateMenus() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void AfterCard(bool result, int code) override;
    int Execute() override;
    // The form chosen in the filter ("Развернутый") is the chart's from then on.
    bool AskFilter() override;
    QFont GetRowFontStyle(int row, const QFont& base) const override;

    // The walk of the tree.
    void OpenLevel();
    void CloseLevel();
    void EnterAccount();
    // The operations of "Сервис", as the clerk runs them.
    void ChangeNumber();
    void AddSubAccounts();
    void DeleteSubAccounts();
    void ChangeKind(int kind);
    void DeleteAccount();
    void CopySub();
    void ClearBalances();
    // "SQL добавления счета": the script of the current account and those
    // below it, into a file the clerk names.
    void WriteAccountScript();
    // Flips the mark of the column (Del, CouDel, RptDel) on the current row.
    void ToggleFlag(const QString& column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void GridDblClick() override;

private:
    QAction* AddService(const char* name, const QString& caption, const std::function<void()>& run);
    void ReopenOn(const QString& path);
    bool CurrentIsCbcRow() const;
    bool MayToggleFlags() const;

    TFltBoolean* fltZoomed_ = nullptr;
    TFltBoolean* fltWithCbc_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    QAction* btnOpen_;
    QAction* btnClose_;
    QMenu* service_;
    QMenu* budget_;
    QAction* cngCbc_;
    QAction* sqlAcc_;
    bool reorganize_ = true;
    bool listTableMade_ = false;
};

// The chart's list and card windows, registered once.
void RegisterChartWindows();
