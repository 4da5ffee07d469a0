#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/absence/sumfobol.h"

class QLabel;
class QPushButton;
class QToolButton;
class TDateEdit;
class TFldEdit;
class TGridSumFoBolLst;
class TLwFldUpDown;
class TRepMenuItem;

// "Справка": the certificate of average daily earnings of one person (the
// record's MainSpr and MainCode): the two years, their maximum bases, a
// previous employer's sums and days, the two averages, and the page "Суммы"
// of the lines by code.
//
// "Пересчитать" checks the certificate, gathers the lines and computes the
// averages without writing anything; "Сохранить" then writes the
// certificate, its lines and the averages as characteristic values of the
// person's main card in one transaction. A change of a year, of a previous
// employer's sum or days marks the certificate changed: it is not saved
// until it is recalculated. The card holds the certificate's document lock
// while it edits it.
class TFormSumFoBol : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormSumFoBol(QWidget* parent = nullptr);

    TDateEdit* ERegDate() const { return eRegDate_; }
    TLwFldUpDown* EYear1() const { return eYear1_; }
    TLwFldUpDown* EYear2() const { return eYear2_; }
    QPushButton* BtnCalc() const { return btnCalc_; }
    // "Печать справки о ср.дн." with its item "Просмотр".
    QToolButton* BtnPrint() const { return btnPrint_; }
    QLabel* LEmployee() const { return lEmployee_; }
    // The read-only totals: "Начислено за год 1", "… 2", "Неотработано дней за 1 год", "… 2 год".
    QLabel* LTotal(int index) const { return lTotals_[index]; }
    TGridSumFoBolLst* LinesPage();
    bool Changed() const { return changed_; }
    const QList<TSumFoBolLine>& Lines() const { return lines_; }

    // "Пересчитать": false when a check or the days refused (said to the user).
    bool Recalculate();
    // "Печать справки о ср.дн." by the output kind: "Печать" and "Просмотр"
    // save a certificate being added or changed first (a refused save prints
    // nothing) and fill the report's template; "Настройка" and "Редакция
    // шаблона" are the template report's own. True when something was done.
    bool PrintCertificate(int kind);
    // The report item whose kinds the print button drops down; nullptr
    // without the spreadsheet report tables.
    TRepMenuItem* PrintItem() const { return printItem_; }

    void SetRec(TTableRec* rec) override;
    void BindControls() override;
    void UpdateButtons() override;
    bool CanSave() override;
    bool InsertRec(TTableRec* rec) override;
    bool UpdateRec(TTableRec* rec) override;
    int BeginEdit(int mode, TTableRec* rec) override;
    int PageCount() const override;
    TPageFormClass PageFormClass(int index) const override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;

private:
    void RecordChanged(TFldRec* field);
    TSumFoBolHdr Hdr() const;
    void ShowTotals();
    void ShowLines();
    // Writes the pending lines and averages after the record's own write, in
    // the caller's transaction.
    void SaveResults(TTableRec* rec);
    bool WriteWithResults(TTableRec* rec, bool insert);

    TDateEdit* eRegDate_ = nullptr;
    QLabel* lEmployee_ = nullptr;
    TLwFldUpDown* eYear1_ = nullptr;
    TLwFldUpDown* eYear2_ = nullptr;
    QLabel* lTotals_[4] = {};
    QPushButton* btnCalc_ = nullptr;
    QToolButton* btnPrint_ = nullptr;
    TRepMenuItem* printItem_ = nullptr;
    TSumFoBolRoles roles_;
    QList<TSumFoBolLine> lines_;
    // Lines and averages of a recalculation not yet saved.
    bool pending_ = false;
    bool changed_ = false;
    bool binding_ = false;
};
