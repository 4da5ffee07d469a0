#pragma once

#include "davoruz/cards/gui/monthcardform.h"
#include "davoruz/core/inclst.h"

class QLabel;
class QTabWidget;
class TFldEdit;
class TGridEsnTax;
class TGridInvSprav;

// "Карточка единого социального налога": a tax card (IncCards) seen through
// the person's unified-social-tax figures. The header holds the year, the
// tab number, the person's name, the source of the figures ("Данные из
// вагебука", "Данные введенные вручную", "Суммарные данные", the
// last at first) and the branch whose figures are shown (none: all). The page
// "Карточка" shows the person's identity, address and disability
// certificates and is never edited here (the tax card editor keeps them);
// the page "Налог" (in front) holds the month table, whose hand corrections
// go into the card's month lines.
//
// Saving writes the tab number and the month lines in one transaction: a
// failure keeps nothing and the card open. Another user's open card (this
// one or the tax card editor) refuses the edit with his name.
class TEsnCardForm : public TMonthCardForm {
    Q_OBJECT
public:
    explicit TEsnCardForm(QWidget* parent = nullptr);
    ~TEsnCardForm() override;

    enum Page { kPageCard, kPageTax };

    TEsnIncLst& MonthList() { return list_; }
    QTabWidget* Pages() const { return pages_; }
    QLabel* LFio() const { return lFio_; }
    // The page's list or table, made when the page is first shown.
    TGridEsnTax* TaxGrid() const;
    TGridInvSprav* InvSpravList() const;

    void BindControls() override;
    void ApplyModeToControls() override;
    QString GetLockKind(TTableRec* rec) const override;
    TPageFormClass PageFormClass(int index) const override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;

protected:
    // The figures go with the card or not at all.
    bool WriteLines(int state, TTableRec* rec) override;
    void ShowMonthPages() override;

private:
    TEsnIncLst list_;
    QLabel* lFio_;
    TFldEdit* eYear_;
    QTabWidget* pages_;
};
