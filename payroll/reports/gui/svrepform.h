#pragma once

#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "payroll/reports/qgroups.h"
#include "payroll/reports/svodrun.h"

#include <QDialog>

#include <map>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTabWidget;
class TDBFlt;
class TFltForm;
class TGridLSvod;
class TGridPrintGroups;
class TMonthYearEdit;
class TQGrpEdtForm;

// The run settings of one summary sheet, kept while the program runs: read
// from the sheet's record the first time it is opened (and on "Обновить"),
// changed by its run window.
struct TSvodRepItem {
    int ID = 0;
    QString Name;
    QString Groups;
    bool Nulls = false;
    bool ShowSums = true;
    bool SumDetailed = false;
    bool IsShortFlt = false;
    int GrpType = 0;
    int MYType = 0;
    TDateTime BegPer;
    TDateTime EndPer;
    // The results and the employees' filter, its configuration kept under
    // "SvodReport_" + ID.
    std::unique_ptr<TDBFlt> Filter;
    // Groups, Nulls and ShowSums as the record held them when read: a save
    // writes only over these, so another clerk's change is never lost
    // unseen.
    QString StoredGroups;
    int StoredNulls = 0;
    int StoredShowSums = 0;

    // Name, layout and options from the sheet's record (a query standing
    // on it).
    void TakeRecord(const TLwQuery& record);
    // "Своды_" + ID of section "Сводные ведомости": GrpType;MYType, the key
    // removed for "0;0".
    void StoreTypes() const;
};

// The sheets opened so far, by number.
class TSvodRep {
public:
    TSvodRepItem* Find(int id);
    // A new item from the sheet's record.
    TSvodRepItem* AddFromRecord(const TLwQuery& record);
    void Clear() { items_.clear(); }

private:
    std::map<int, std::unique_ptr<TSvodRepItem>> items_;
};
TSvodRep& SvodRep();

// The run window of a summary sheet: period, kind of results and grouping,
// the filter, the grouping editor and the sheet's columns; "Выполнить"
// shows the grouped report and leaves the window open.
class TSvRepForm : public QDialog {
    Q_OBJECT

public:
    explicit TSvRepForm(QWidget* parent = nullptr);
    ~TSvRepForm() override;

    void SetItem(TSvodRepItem* item);
    TSvodRepItem* Item() const { return item_; }
    TQGroups& Groups() { return groups_; }
    TLwQuery& Query() { return query_; }
    // The view of the last run, when a test asks for one to be kept (the
    // run then shows it without waiting); nullptr otherwise.
    std::function<void(TGridPrintGroups& view)> OnReport;

    void FillSpecs();
    void ShowSettings();
    void StoreSettings();
    // False while the end month is before the begin month.
    bool PeriodValid() const;
    void BtnOkClick();
    void nRefreshSetClick();
    void nSaveSetClick();
    void eBegPerChange();
    TSvodRunParams Params() const;

    TMonthYearEdit* EBegPer() const { return eBegPer_; }
    TMonthYearEdit* EEndPer() const { return eEndPer_; }
    QComboBox* EMYType() const { return eMYType_; }
    QComboBox* EGrpType() const { return eGrpType_; }
    QTabWidget* Pages() const { return pages_; }
    TQGrpEdtForm* Editor() const { return editor_; }
    TFltForm* FilterForm() const { return fltForm_; }
    TGridLSvod* Columns() const { return columns_; }
    QPushButton* BtnOk() const { return btnOk_; }
    QPushButton* BtnCancel() const { return btnCancel_; }
    QPushButton* BtnSet() const { return btnSet_; }
    QAction* SaveSetAction() const { return nSaveSet_; }

protected:
    void done(int result) override;

private:
    TSvodRepItem* item_ = nullptr;
    TQGroups groups_;
    TLwQuery query_;
    TSvodLst columnsLst_;
    TMonthYearEdit* eBegPer_;
    TMonthYearEdit* eEndPer_;
    QComboBox* eMYType_;
    QComboBox* eGrpType_;
    QTabWidget* pages_;
    TFltForm* fltForm_;
    TQGrpEdtForm* editor_;
    TGridLSvod* columns_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    QPushButton* btnSet_;
    QMenu* setMenu_;
    QAction* nRefreshSet_;
    QAction* nSaveSet_;
};

// Opens the run window of the sheet: "Невозможно прочитать настройку
// свода!" when its record cannot be read.
void OpenSvodSheet(QWidget* parent, int id);
// The main window's summary sheets open their run windows.
void RegisterSvodSheets();
