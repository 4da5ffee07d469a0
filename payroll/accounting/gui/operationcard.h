#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/accounting/gui/docpostings.h"

class QTabWidget;
class TDateEdit;
class TLwEditCustom;
class TProvRec;

// The postings page of the operation card: the first posting saved names
// the operation, and the card's record takes its key.
class TGridParProv_ : public TGridParProv {
    Q_OBJECT

public:
    using TGridParProv::TGridParProv;
    void SetDocId(int id) override;
};

// "Операция": the postings of one hand-made operation (one source pair),
// its registration number and date, its total and budget. The card writes
// no record of its own: each posting is saved by the posting card on the
// page; a new number or date goes into every posting of the operation at
// once; a date in the closed period is refused while the operation has
// postings. Cancelling a new operation deletes the postings entered; OK in
// delete mode deletes them all. While a clerk changes the operation it is
// held under its first posting: a second clerk is told who holds it and may
// only view it.
class TFormProvs : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormProvs(QWidget* parent = nullptr);

    TLwEditCustom* ENumDoc() const { return eNumDoc_; }
    TDateEdit* EDateDoc() const { return eDateDoc_; }
    TLwEditCustom* ESumPrv() const { return eSumPrv_; }
    TLwEditCustom* EBud() const { return eBud_; }
    QTabWidget* Pages() const { return pages_; }
    TGridParProv_* Postings();

    int PageCount() const override { return 1; }
    TPageFormClass PageFormClass(int index) const override;
    QString PageKeyField(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    int BeginEdit(int mode, TTableRec* rec) override;
    void BindControls() override;
    QString GetLockKind(TTableRec* rec) const override;
    QVariant GetKeyValue() const override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;
    void CancelRec(int state, TTableRec* rec) override;

private:
    TProvRec* Prov() const;
    bool PageHasRows();
    void NumberChanged();
    void DateChanging(TFldRec* field);
    void DateChanged();
    void PostingsSaved();

    TLwEditCustom* eNumDoc_;
    TDateEdit* eDateDoc_;
    TLwEditCustom* eSumPrv_;
    TLwEditCustom* eBud_;
    QTabWidget* pages_;
};

// Opens the operation card modally in the mode on the operation's first
// posting (or, to add, on the prepared record); true on OK.
bool EditOperation(int mode, TProvRec& rec);
