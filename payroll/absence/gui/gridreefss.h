#pragma once

#include "libmain/forms/gridtools.h"
#include "payroll/absence/gui/monthperiodpanel.h"
#include "payroll/absence/reefsslist.h"

class TFltString;
class TFltCou;
class TFltIntSimple;
class TMonthYearEdit;
class TRepMenuItem;
class TZpEmpFilter;

// "Реестры больничных для ФСС": the social-insurance registry records
// (ZpReeFss) of a period of calculation months. Mode 0 is the main list of
// every person, mode 1 one person's records (the employee card's page),
// mode 2 the registry print list. The marked records (the current one when
// none is marked) go to the fund's file in either encoding; a record the fund
// sent back is marked returned with the fund's error text; the benefit
// application of the current record prints from its template.
class TGridReeFSS : public TGridTools {
    Q_OBJECT

public:
    explicit TGridReeFSS(QWidget* parent = nullptr);
    ~TGridReeFSS() override;

    int ListMode() const { return mode_; }
    void SetMode(int mode);
    TMonthYearEdit* EFrom() const { return period_->EFrom(); }
    TMonthYearEdit* ETo() const { return period_->ETo(); }
    TDateTime From() const { return period_->From(); }
    TDateTime To() const { return period_->To(); }
    void SetPeriod(TDateTime from, TDateTime to);
    // The person of the employee card's page; 0 when not on a page.
    int MasterSpr() const { return masterSpr_; }
    int MasterCode() const { return masterCode_; }

    QAction* NSaveToFile() const { return nSaveToFile_; }
    QAction* NUtf8() const { return nUtf8_; }
    QAction* NSetBad() const { return nSetBad_; }
    QAction* PReestr() const { return pReestr_; }
    TRepMenuItem* NApplication() const { return nApplication_; }

    // "Экспорт в файл XML" (code page 1251) and "2014-Экспорт в XML" (UTF-8);
    // true when the file was written.
    bool ExportMarked(bool utf8);
    // "Возврат"; true when the dialog saved the record.
    bool SetReturned();
    // The benefit application of the current row by the output kind.
    void PrintApplication(int kind);

    int Execute() override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void GetOrderItems(QStringList& items) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void DoAfterOpen() override;
    void UpdateCaption() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    bool RunCard(int code, QDialog* card) override;
    QString GetIniSection() const override;

private:
    void TakePersonFromMaster();
    QString RowText(const char* field) const;
    int RowInt(const char* field) const;
    bool HeadUser() const;
    bool MayChangeRow() const;
    void UpdateOwnActions();
    QList<TFssExportRow> MarkedRows();

    int mode_ = 0;
    int masterSpr_ = 0;
    int masterCode_ = 0;
    TMonthPeriodPanel* period_ = nullptr;
    QAction* nSaveToFile_ = nullptr;
    QAction* nUtf8_ = nullptr;
    QAction* nSetBad_ = nullptr;
    QAction* pReestr_ = nullptr;
    TRepMenuItem* nApplication_ = nullptr;
    TZpEmpFilter* fltEmp_ = nullptr;
    TFltIntSimple* fltPlace_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    TFltString* fltReeXmlNo_ = nullptr;
};

// The main list (mode 0), one window kept while the program runs.
TGridReeFSS* ShowFssRegistryList(QWidget* mainForm);
// The registry print list (mode 2) as a free window.
TGridReeFSS* ShowFssRegistryPrint(QWidget* mainForm);
// The main window's item "Реестры ФСС" and the employee card's page.
void RegisterFssRegistryCommands();
