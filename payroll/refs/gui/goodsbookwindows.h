#pragma once

#include "libmain/books/gui/bookextras.h"

class TFldCheckBox;
class TFldComboBox;
class TLwFldRefLookup;

// Units of measure: the designation (StdName) where the table has it.
class TGridEdIzm : public TGridBookExtras {
    Q_OBJECT

public:
    explicit TGridEdIzm(QWidget* parent = nullptr);
};

class TFormEdIzm : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormEdIzm(QWidget* parent = nullptr);
};

// Nomenclature: unit, price and the currency mark ("*" in the column "$"),
// then the classifier and ОКДП where the table has them, each with a text
// filter.
class TGridNom : public TGridBookExtras {
    Q_OBJECT

public:
    explicit TGridNom(QWidget* parent = nullptr);

protected:
    void SetFieldFormats(TLwDataSet* dataSet) override;
};

// "Номенклатура": the unit chosen from the units book (its shifr is copied
// into Edizm when saved), the price, the currency mark, classifier and ОКДП.
class TFormNom : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormNom(QWidget* parent = nullptr);
    TLwFldRefLookup* ECodeIzm() const { return eCodeIzm_; }
    TFldCheckBox* EFlgVal() const { return eFlgVal_; }
    void SetupControls() override;
    bool CanSave() override;

private:
    TLwFldRefLookup* eCodeIzm_;
    TFldCheckBox* eFlgVal_;
};

// Taxes: the formula's operation ("Ф") and argument (0 shown empty).
class TGridRefTax : public TGridBookExtras {
    Q_OBJECT

public:
    explicit TGridRefTax(QWidget* parent = nullptr);

protected:
    void SetFieldFormats(TLwDataSet* dataSet) override;
};

// "Налоги": the operation chosen of " ", "*", "/", "%", "=" and its
// argument; a division by 0 is refused ("Деление на 0") when the argument
// is left and when saving.
class TFormTax : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormTax(QWidget* parent = nullptr);
    TFldComboBox* EOperation() const { return eOperation_; }
    TRefFieldEdit* EArgument() const { return eArgument_; }
    void SetupControls() override;
    bool CanSave() override;

private:
    // False after the message, the focus on the argument.
    bool CheckDivision();

    TFldComboBox* eOperation_;
    TRefFieldEdit* eArgument_;
};

void RegisterGoodsBookWindows();
