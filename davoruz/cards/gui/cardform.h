#pragma once

#include "davoruz/core/inclst.h"
#include "libmain/forms/childformavto.h"

#include <QList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TChildCardGrid;
class TDateEdit;
class TFldEdit;
class TTableRec;

// "Налоговая карточка": one tax card (IncCards) with its month list. The
// header holds the number, the year and the data source of the month pages
// ("Данные из вагебука", "Данные введенные вручную", "Суммарные данные",
// the last choice preselected in the next card); the person's tab number and
// names; the pages "Карточка" (numbers and documents), "Вычеты" (the rights
// to deductions), "Основной доход" (incomes and standard deductions month by
// month), "Дивиденды" and "Имущество".
//
// Saving checks the tab number (empty: refused), the insurance number's
// check digits (the clerk may keep a wrong one) and the document number's
// format. A new card of a payroll place without a person makes the person an
// entry of the employees book. The card, the book entry and the month list
// are written in one transaction: a failure keeps nothing and the card open.
// Another user's open card refuses the edit with his name (the document lock).
class TCardForm : public TChildFormAvto {
    Q_OBJECT
public:
    explicit TCardForm(QWidget* parent = nullptr);

    TIncLst& MonthList() { return list_; }
    QComboBox* CbSrcId() const { return cbSrcId_; }
    QTabWidget* Pages() const { return pages_; }
    QCheckBox* DdcRightBox(int bit) const { return ddcRights_.at(bit); }
    QCheckBox* ChildExpBox(int bit) const { return childExp_.at(bit); }
    QRadioButton* StanDdcButton(int index) const;
    // "Из "Вагебука"": shown in the change mode of a payroll place's card.
    QPushButton* BtnImport() const { return btnImport_; }
    // Saves the card and its month list, then imports the payroll's
    // results into it and shows them.
    void BtnImportClick();
    // The page's grid (made when the page is first shown); nullptr before.
    TChildCardGrid* IncomePage() const { return income_; }
    TChildCardGrid* DeductionPage() const { return deductions_; }
    TChildCardGrid* DividendPage() const { return dividends_; }

    // The data source chosen last, for the next card (0 at start).
    static int& RememberedSource();

    void BindControls() override;
    bool CheckAll() override;
    bool CanSave() override;
    // A new card is written as it opens; it takes the next free number of
    // its year when another card took the one proposed.
    bool InsertRec(TTableRec* rec) override;
    bool ApplyRec(int state, TTableRec* rec) override;
    void UnlockRec(TTableRec* rec) override;
    QString GetLockKind(TTableRec* rec) const override;
    void UpdateButtons() override;

private:
    // The record and the month list in one transaction; the lock stays.
    bool WriteCardAndLines(int state, TTableRec* rec);
    void SourceChanged(int index);
    void TabNumLeft();
    void UniqueLeft(TFldEdit* edit, bool inn);
    void DocNumLeft();
    void PageShown(int index);
    QList<TChildCardGrid*> Grids() const;
    void RefreshGrids();
    int Year() const;
    int CardKey() const;
    bool CreatesBookPerson() const;

    TIncLst list_;
    QComboBox* cbSrcId_;
    QPushButton* btnImport_;
    QLabel* lReg_;
    TFldEdit* eTabNum_;
    TFldEdit* eFamily_;
    TFldEdit* eInn_;
    TFldEdit* eStNom_;
    TFldEdit* eDocNum_;
    QTabWidget* pages_;
    QTabWidget* mainPages_ = nullptr;
    QButtonGroup* stanDdc_;
    QList<QCheckBox*> ddcRights_;
    QList<QCheckBox*> childExp_;
    TChildCardGrid* income_ = nullptr;
    TChildCardGrid* deductions_ = nullptr;
    TChildCardGrid* dividends_ = nullptr;
    TChildCardGrid* property_ = nullptr;
    QString savedTabNum_;
    bool deferUnlock_ = false;
};
