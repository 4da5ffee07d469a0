#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/accounting/gui/docpostings.h"
#include "platform/datetime.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDateEdit;
class TGridLSLVed;
class TGridLslPlp;
class TLwEditCustom;
class TLwFldRefLookup;
class TMonthYearEdit;

// "Платежная ведомость": the card of one payment sheet. The header (number,
// date, period, budget, comment, bank), the pages "Содержание" (its
// lines), "Дополнительно" (payment term, who compiled and checked it),
// "Проводки" (its postings) and "Платежные поручения". The card writes
// nothing before "Сохранить": the header and the postings' number and date
// are saved together in one transaction, and "Отказ" leaves the database
// as it was. "Проводки" replaces the sheet's postings at once (the card
// then counts as written). The calculation, subdivision, group and place
// are never edited here.
class TFormLsVed : public TChildFormAvto {
    Q_OBJECT

public:
    enum Page { PageLines = 0, PageExtra = 1, PagePostings = 2, PageOrders = 3 };

    explicit TFormLsVed(QWidget* parent = nullptr);

    TLwEditCustom* EVedNum() const { return eVedNum_; }
    QPushButton* BtnNum() const { return btnNum_; }
    TDateEdit* EVedDate() const { return eVedDate_; }
    TMonthYearEdit* EVedPer() const { return eVedPer_; }
    TLwEditCustom* ESalSum() const { return eSalSum_; }
    TLwEditCustom* EPaySum() const { return ePaySum_; }
    TLwEditCustom* EDepSum() const { return eDepSum_; }
    TLwEditCustom* EComm() const { return eComm_; }
    TLwFldRefLookup* EBud() const { return eBud_; }
    TLwFldRefLookup* ESbdCode() const { return eSbdCode_; }
    QLineEdit* EVed() const { return eVed_; }
    TLwFldRefLookup* EBankId() const { return eBankId_; }
    TLwFldRefLookup* EClcID() const { return eClcID_; }
    TLwFldRefLookup* EPlace() const { return ePlace_; }
    TDateEdit* EBegDate() const { return eBegDate_; }
    TDateEdit* EEndDate() const { return eEndDate_; }
    TLwFldRefLookup* EKasCode() const { return eKasCode_; }
    TLwFldRefLookup* EBuhCode() const { return eBuhCode_; }
    TDateEdit* EClsDate() const { return eClsDate_; }
    QTabWidget* Pages() const { return pages_; }
    QPushButton* BtnProv() const { return btnProv_; }
    QPushButton* BtnDelProv() const { return btnDelProv_; }
    TGridLSLVed* Lines();
    TGridAllLstProv* Postings();
    TGridLslPlp* Orders();

    // "..." of the number: the next number of the year of the card's period.
    void FillNextNumber();
    // "Проводки": the sheet's postings made again, after the closed-period
    // check and the clerk's yes.
    void RecreatePostings();
    // "Удалить проводку": the delete of the postings page, when it is shown.
    void DeletePosting();

    TPageFormClass PageFormClass(int index) const override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void SetupPageCard(QWidget* form, int index) override;
    void BindControls() override;
    void AfterRecAssigned() override;
    void ApplyModeToControls() override;
    void UpdateButtons() override;
    bool CanSave() override;
    bool UpdateRec(TTableRec* rec) override;

private:
    int Key() const;
    // Remembers the date as the editor is left; the period follows it when
    // it was the old date's month (or empty).
    void DateLeaving(TFldRec* field);
    void DateLeft();
    void LinesChanged();
    void ShowGroupName();

    TLwEditCustom* eVedNum_ = nullptr;
    QPushButton* btnNum_ = nullptr;
    TDateEdit* eVedDate_ = nullptr;
    TMonthYearEdit* eVedPer_ = nullptr;
    TLwEditCustom* eSalSum_ = nullptr;
    TLwEditCustom* ePaySum_ = nullptr;
    TLwEditCustom* eDepSum_ = nullptr;
    TLwEditCustom* eComm_ = nullptr;
    TLwFldRefLookup* eBud_ = nullptr;
    QWidget* pSbd_ = nullptr;
    TLwFldRefLookup* eSbdCode_ = nullptr;
    QWidget* pVed_ = nullptr;
    QLineEdit* eVed_ = nullptr;
    QWidget* pBank_ = nullptr;
    TLwFldRefLookup* eBankId_ = nullptr;
    QTabWidget* pages_ = nullptr;
    TLwFldRefLookup* eClcID_ = nullptr;
    TLwFldRefLookup* ePlace_ = nullptr;
    TDateEdit* eBegDate_ = nullptr;
    TDateEdit* eEndDate_ = nullptr;
    TLwFldRefLookup* eKasCode_ = nullptr;
    TLwFldRefLookup* eBuhCode_ = nullptr;
    TDateEdit* eClsDate_ = nullptr;
    QPushButton* btnProv_ = nullptr;
    QPushButton* btnDelProv_ = nullptr;
    // The number and date as the card read them: the postings follow a
    // change of either at the save.
    QString readNumber_;
    TDateTime readDate_;
    TDateTime dateBefore_;
};

// Whether none of the sheet's postings is registered in the closed period of
// postings of its budget; otherwise the closed-period message ("Дата
// регистрации …") is shown. The postings of such a sheet are neither made
// again nor deleted with it.
bool SheetPostingsOpen(int key, int budget);
