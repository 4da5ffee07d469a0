#pragma once

#include "libmain/refs/gui/gridspr.h"

#include <QList>
#include <QString>

#include <functional>

class TFltBoolean;
class TFltCou;
class TZpLSHVedFilter;

// "Платежные ведомости": the sheets of the user's branch with their totals
// and state. Sheets come from "Генерация"; "Изменить" and "Просмотр" open
// the sheet's card, held under the sheet's document lock while it is
// changed (a second clerk is told who holds it and may only view it); "Закрыть"/"Открыть" and "На депонент"/"С
// депонента" work on the current sheet; deleting a sheet takes its lines and its employees' marks, and asks about the
// sheets of its child calculations. Closed sheets are neither changed nor deleted; a sheet of a month before the
// current one is deleted only with "Удал. пл.вед. в закр.периоде".
class TGridLsHVed : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridLsHVed(QWidget* parent = nullptr);

    TZpLSHVedFilter* SheetFilter() const { return filter_; }
    TFltBoolean* FltSvod() const { return fltSvod_; }
    QAction* BtnClosed() const { return btnClosed_; }
    QAction* BtnGen() const { return btnGen_; }
    QAction* BtnDep() const { return btnDep_; }
    QAction* BtnPlp() const { return btnPlp_; }
    QAction* NPlt() const { return nPlt_; }
    QAction* NChgShz() const { return nChgShz_; }
    QAction* NSvodOn() const { return nSvodOn_; }
    QAction* NSvodOff() const { return nSvodOff_; }
    QAction* NGridStyle() const { return nGridStyle_; }

    // The key of the current sheet; 0 without rows.
    int CurrentSheet() const;
    // The keys of the marked sheets, the current one when none is marked.
    QList<int> MarkedSheets() const;

    void SetRef(TCustomRef* book) override;
    void ApplyBookRights() override;
    QString GetSelectSql() override;
    QString GetFromSql() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void GetOrderItems(QStringList& items) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    bool DoAction(int code) override;
    void UpdateMenus() override;
    TCardClass GetCardClass(int code) const override;
    void AfterCard(bool result, int code) override;

    // The operations of the buttons and items, as the clerk runs them.
    void CloseOrOpen();
    void Generate();
    void ToggleDeponent();
    void DeleteCurrent();
    void SetSvodMarked(bool on);
    void ToggleFlag(const QString& column);
    void ChangeExpenseItem();

protected:
    bool CheckCanOpen() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CurrentClosed() const;
    bool CurrentDeletable() const;
    // Reads the list again standing on key.
    void ReopenOn(int key);
    QAction* AddMenuAction(QMenu* menu, const char* name, const QString& caption);

    TZpLSHVedFilter* filter_;
    TFltBoolean* fltSvod_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    bool hasSvod_ = false;
    // Employees in several banks: the sheet's bank is shown and filtered.
    bool severalBanks_ = false;
    QAction* btnClosed_;
    QAction* btnGen_;
    QAction* btnPlp_ = nullptr;
    QAction* btnDep_;
    QAction* nPlt_;
    QAction* nChgShz_;
    QAction* nSvodOn_ = nullptr;
    QAction* nSvodOff_ = nullptr;
    QAction* nGridStyle_;
};

void RegisterLsHVedWindows();

// A print of the marked sheets (the current one when none is marked) that a
// folder above the sheets adds to the list's "Печать" menu; run with the
// list as the parent and the sheets' keys.
struct TSheetListPrint {
    QString Name;
    QString Caption;
    std::function<void(QWidget* list, const QList<int>& sheets)> Run;
};
void RegisterSheetListPrint(const TSheetListPrint& print);
