#pragma once

#include "davoruz/cards/gui/monthcardform.h"
#include "davoruz/core/inclst.h"

#include <QList>
#include <QMap>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TChildCardGrid;
class TDateEdit;
class TFldEdit;
class TFormDataSet;
class TGridDeductBasic;
class TGridIncBasic;
class TKlAddress;
class TSelectPanel;
class TTableRec;

// What the card editor reaches in the certificates, which stand above the
// cards: the certificates' program part installs it at start. Without it the
// certificate pages stay empty.
struct TCardFormHooks {
    // The certificate list of a direction (1 incoming, 0 outgoing) as a
    // page of the card.
    std::function<TFormDataSet*(QWidget* owner, int direction, int cardKey)> CertificatePage;
};
TCardFormHooks& CardFormHooks();

// "Налоговая карточка": one tax card (IncCards) with its month list. The
// header holds the number, the year and the data source of the month pages
// ("Данные из вагебука", "Данные введенные вручную", "Суммарные данные",
// the last choice preselected in the next card); the person's tab number and
// names; the pages of the card (the table kCardPages in the source): its
// numbers, documents and address, the rights to deductions, the month pages
// of the month list, the recalculations of earlier years and the incoming
// and outgoing income certificates.
//
// Saving checks the tab number (empty: refused), the insurance number's
// check digits (the clerk may keep a wrong one) and the document number's
// format. A new card of a payroll place without a person makes the person an
// entry of the employees book; a changed card of a payroll place writes its
// person back into the book and the birth date into the payroll's accounts.
// The card, the book and the month list are written in one transaction: a
// failure keeps nothing and the card open. Another user's open card refuses
// the edit with his name (the document lock).
class TCardForm : public TMonthCardForm {
    Q_OBJECT
public:
    explicit TCardForm(QWidget* parent = nullptr);

    TIncLst& MonthList() { return list_; }
    QTabWidget* Pages() const { return pages_; }
    QCheckBox* DdcRightBox(int bit) const { return ddcRights_.at(bit); }
    QCheckBox* ChildExpBox(int bit) const { return childExp_.at(bit); }
    QRadioButton* StanDdcButton(int index) const;
    // "Из "Вагебука"": shown in the change mode of a payroll place's card.
    QPushButton* BtnImport() const { return btnImport_; }
    // The person: the book (employees or individuals), the entry and the
    // tab number.
    TSelectPanel* PersonPanel() const { return spMain_; }
    // "Справочники": "Виды доходов", "Виды вычетов".
    QMenu* BooksMenu() const { return booksMenu_; }
    // Saves the card and its month list, then imports the payroll's
    // results into it and shows them.
    void BtnImportClick();
    // The page's grid (made when the page is first shown); nullptr before.
    TChildCardGrid* IncomePage() const { return income_; }
    TGridDeductBasic* DeductionPage() const;
    TChildCardGrid* DividendPage() const { return grids_.value(kPageDividends); }
    TChildCardGrid* PageGrid(int index) const { return grids_.value(index); }
    TGridIncBasic* IncomeBasicPage() const;
    TChildCardGrid* IncomeTaxPage() const { return incomeTax_; }
    // "Создать справку": shown in the change mode.
    QPushButton* BtnCertificate() const { return btnCert_; }
    void BtnCertificateClick();
    TKlAddress* Address() const { return address_; }

    // The pages by index.
    enum Page {
        kPageCard,
        kPageDeductions,
        kPageMain,
        kPageDividends,
        kPageProfit,
        kPageTax,
        kPageProperty,
        kPageReTax,
        kPageDocsIn,
        kPageDocsOut,
    };

    // The data source chosen last, for the next card (0 at start).
    static int& RememberedSource();

    void BindControls() override;
    bool CheckAll() override;
    bool CanSave() override;
    // A new card is written as it opens; it takes the next free number of
    // its year when another card took the one proposed.
    bool InsertRec(TTableRec* rec) override;
    QString GetLockKind(TTableRec* rec) const override;
    void UpdateButtons() override;
    void SetMode(int mode) override;
    void ApplyModeToControls() override;
    TPageFormClass PageFormClass(int index) const override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;

protected:
    // A new person of a payroll place becomes an entry of the panel's book.
    void BeforeWriteRec(TTableRec* rec) override;
    // The month list, and the payroll's copies of a changed card.
    bool WriteLines(int state, TTableRec* rec) override;
    void AfterWriteLines(TTableRec* rec) override;
    void KeepMonthPages() override;
    void ShowMonthPages() override;

private:
    void BindPersonPanel(TTableRec* rec);
    // The person panel's select event: the select button chooses a person
    // from the book (a new card only), a typed text is the tab number.
    bool SelectPerson(bool select, int sprNum, int& code, QString& shifr, QString& name);
    bool ChoosePerson(int sprNum, int& code, QString& shifr, QString& name);
    // The chosen entry's names and tab number into the card.
    void CopyPerson(const TTableRec& entry);
    void ShowBooksMenu();
    void OpenBook(int number);
    void UniqueLeft(TFldEdit* edit, bool inn);
    void DocNumLeft();
    void PageShown(int index);
    QList<TChildCardGrid*> Grids() const;
    QGroupBox* BuildAddressBox(QWidget* page);
    // Sets the post index from the classifier's houses of the street.
    void HouseLookup(const QVariant& streetId);
    // The payroll's book entry and accounts of a changed card.
    void WriteBackToPayroll(TTableRec* rec);
    void KeepReadValues(const TTableRec* rec);
    // Saves the card and its lines for a button that goes on with them.
    bool SaveForCommand();
    bool CreatesBookPerson() const;

    TIncLst list_;
    QPushButton* btnImport_;
    QLabel* lReg_;
    TSelectPanel* spMain_;
    QMenu* booksMenu_;
    TFldEdit* eFamily_;
    TFldEdit* eInn_;
    TFldEdit* eStNom_;
    TFldEdit* eDocNum_;
    TFldEdit* ePostCode_;
    TDateEdit* ePostDate_;
    QTabWidget* pages_;
    QTabWidget* mainPages_ = nullptr;
    QButtonGroup* stanDdc_;
    QList<QCheckBox*> ddcRights_;
    QList<QCheckBox*> childExp_;
    QPushButton* btnCert_;
    TKlAddress* address_;
    TChildCardGrid* income_ = nullptr;
    TChildCardGrid* deductions_ = nullptr;
    TChildCardGrid* incomeTax_ = nullptr;
    // The month pages of the card by page index, made when first shown.
    QMap<int, TChildCardGrid*> grids_;
    // The record as it was read, to see what a save changed.
    QMap<QString, QVariant> readValues_;
};
