#pragma once

#include "libmain/records/tablerec.h"
#include "libmain/refs/sprref.h"

// The small books of goods and taxes: units of measure, nomenclature,
// precious metals and taxes.
inline constexpr int kNomRefNumber = 5;
inline constexpr int kTaxRefNumber = 6;
inline constexpr int kEdIzmRefNumber = 121;
inline constexpr int kDragMetRefNumber = 3203;

// Units of measure (book 121): rows of the shared table "reference"; the
// designation StdName ("Обозначение") where the table has that column.
class TEdIzmRef : public TSprRef {
public:
    explicit TEdIzmRef(TRefListClass* list);
};

// The units-of-measure book of the current database (found again when the
// current database changes); nullptr when the program has none.
TCustomRef* EdIzmRef();

// The nomenclature type a book's name gives: the number after the first 12
// characters ("Nomenclature"); 0 when none follows.
int NomTypeOfBookName(const QString& name);

// Nomenclature (table Nomenclature, alias nom): a grouped book looked up by
// shifr. A book of a type other than 0 lists and creates only rows of its
// type (column nomType).
class TNomRefClass : public TGrpRefClass {
public:
    explicit TNomRefClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    bool LookupByShifr() const override { return true; }
    void ActiveCond(QString& text) const override;
    void BeforeWrite(TTableRec* rec, int mode) override;
    int NomType() const { return NomTypeOfBookName(Name); }
};

// A tax: the writer's login (Shuser) and the workstation's place (Place)
// are stamped on every insert and update, each where the table has it.
class TTaxRec : public TTableRec {
public:
    explicit TTaxRec(const QString& databaseName);

protected:
    bool DoInsert() override;
    bool DoUpdate() override;

private:
    void Stamp();
};

// Taxes (table Tax): a grouped book whose entries carry a formula
// (Operation: " ", "*", "/", "%" or "=") and its Argument.
class TTaxRefClass : public TGrpRefClass {
public:
    explicit TTaxRefClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// Whether a tax formula divides by zero: the operation "/" with argument 0.
bool TaxDividesByZero(const QString& operation, double argument);

// Attaches the classes to books 121, 5, 3203 and 6 (registered with the
// common books; registered here when they are not).
void RegisterGoodsBooks();
