#pragma once

#include "libmain/forms/gridtools.h"

class TRepMenuItem;

// "Справки ": the certificates of average daily earnings of one person, the
// page "Справки по зп" of the employee card (the card's employee gives the
// person). A new certificate is the person's, made in the current
// calculation month; only a certificate of that month may be changed or
// deleted, earlier ones are viewed.
class TGridSumFoBol : public TGridTools {
    Q_OBJECT

public:
    explicit TGridSumFoBol(QWidget* parent = nullptr);

    // The person, when no employee card is the master.
    void SetPerson(int mainSpr, int mainCode);
    int MainSpr() const { return mainSpr_; }
    int MainCode() const { return mainCode_; }

    int Execute() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    bool RunCard(int code, QDialog* card) override;

    // "Печать справки о ср.дн." of the current certificate by the output kind.
    bool PrintCertificate(int kind);
    // The report item right after "Удалить"; nullptr without the spreadsheet
    // report tables.
    TRepMenuItem* PrintItem() const { return printItem_; }

private:
    void TakePersonFromMaster();
    bool RowOfCurrentMonth() const;

    int mainSpr_ = 0;
    int mainCode_ = 0;
    TRepMenuItem* printItem_ = nullptr;
};

// Registers the page "Справки по зп" of the employee card.
void RegisterSumFoBolPage();
