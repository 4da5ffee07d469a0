#pragma once

#include "libmain/books/gui/bookextras.h"
#include "payroll/accounting/cashbooks.h"

class QLineEdit;
class TLwQuery;
class TFltSelect;
class TLwFldRefLookup;

// The templates of an entry's receipt and expenditure orders, chosen from
// the operation templates by their number; read when the card shows its
// entry and written with the entry, in the entry's transaction.
class TFormCashLinks : public TFormBookExtras {
    Q_OBJECT

public:
    TFormCashLinks(const QString& name, QWidget* parent = nullptr);

    TLwFldRefLookup* EOperIn() const { return eOperIn_; }
    TLwFldRefLookup* EOperOut() const { return eOperOut_; }

    void BindControls() override;
    void SetupControls() override;
    bool CanSave() override;
    bool InsertRec(TTableRec* rec) override;
    bool UpdateRec(TTableRec* rec) override;
    bool DeleteRec(TTableRec* rec) override;

protected:
    // The entry's table as the links name it.
    QString LinkTable() const;
    int EntryCode(TTableRec* rec) const;
    // Shows the entry's templates of the current chart.
    void LoadLinks();
    // Reads the links of further sets the card keeps.
    virtual void LoadMoreLinks(TLwQuery& query) { Q_UNUSED(query); }
    // The links of the sets the card keeps, appended for the mode.
    virtual void AppendLinks(QStringList& lines, int mode, int code);
    // Checks under the entry's transaction before it writes; false after
    // the message.
    virtual bool CheckInTransaction(TTableRec* rec)
    {
        Q_UNUSED(rec);
        return true;
    }
    TOperLinks ChosenLinks() const;

private:
    // A template look-up not bound to a field (the links live in
    // buhoperref), the chosen template's name beside it.
    TLwFldRefLookup* AddTemplateRow(const char* name, const QString& caption);
    bool WriteWithLinks(TTableRec* rec, int mode);

    TLwFldRefLookup* eOperIn_;
    TLwFldRefLookup* eOperOut_;
    // The templates CanSave found for the numbers shown.
    TOperLinks chosen_;
};

// "Целевое назначение": the two templates, and the VAT templates read and
// written back as they were (their controls are hidden).
class TFormKasType : public TFormCashLinks {
    Q_OBJECT

public:
    explicit TFormKasType(QWidget* parent = nullptr);

protected:
    void LoadMoreLinks(TLwQuery& query) override;
    void AppendLinks(QStringList& lines, int mode, int code) override;

private:
    TOperLinks vat_;
};

// "Операции по КБК": the КБК (chosen from the КБК book by its button),
// the КОСГУ and the budget; a pair of КБК and КОСГУ is used once. While the
// card is open the templates offered are those of the entry's budget and
// of none.
class TFormCBCOper : public TFormCashLinks {
    Q_OBJECT

public:
    explicit TFormCBCOper(QWidget* parent = nullptr);
    ~TFormCBCOper() override;

    TRefFieldEdit* ECBC() const { return eCbc_; }
    TLwFldRefLookup* ECOSGU() const { return eCosgu_; }
    TLwFldRefLookup* EBudCode() const { return eBudCode_; }

    void SetupControls() override;
    bool CanSave() override;

protected:
    bool CheckInTransaction(TTableRec* rec) override;

private:
    void BudgetChanged();
    bool PairTaken(TLwQuery& query, TTableRec* rec);

    TRefFieldEdit* eCbc_;
    TLwFldRefLookup* eCosgu_;
    TLwFldRefLookup* eBudCode_;
    int previousBudgetFilter_;
};

// The purposes of cash with their templates of the current chart.
class TGridKasType : public TGridBookExtras {
    Q_OBJECT

public:
    explicit TGridKasType(QWidget* parent = nullptr);
    void SetRef(TCustomRef* book) override;
};

// The operations by КБК with their templates and budget; the filter's
// budget becomes the remembered one when the settings close with OK, and a
// new entry takes it.
class TGridCBCoper : public TGridBookExtras {
    Q_OBJECT

public:
    explicit TGridCBCoper(QWidget* parent = nullptr);
    void SetRef(TCustomRef* book) override;
    void CheckEmptyFilter() override;
    bool ShowSettings(int page) override;
    TFltSelect* FltBudget() const { return fltBudget_; }

protected:
    void BeforeOperation(int& code, QVariant& key) override;

private:
    TFltSelect* fltBudget_ = nullptr;
};

// The windows of books 104 and 308, and the books' classes.
void RegisterCashBookWindows();
