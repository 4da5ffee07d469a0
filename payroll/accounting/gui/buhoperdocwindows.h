#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "payroll/accounting/gui/docpostings.h"

class TDateEdit;
class TFltDate;
class TLwEditCustom;
class TLwFldRefLookup;

// The postings of one operation document: shown, never edited here.
class TGridOperDocProv final : public TGridParProv {
    Q_OBJECT

public:
    using TGridParProv::TGridParProv;
    QString GetWhere() override;
};

// "Документ по типовой операции": a sum with its dates, number, default
// accounts and operation template; its postings, derived from the template
// when the document is saved, are shown on the page "Проводки" and never
// edited there. The document and its postings are written together only
// when the card is saved, and not at all for a posting date in the closed
// period.
class TFormBuhDoc : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormBuhDoc(QWidget* parent = nullptr);

    TLwEditCustom* ENumDoc() const { return eNumDoc_; }
    TDateEdit* EDateDoc() const { return eDateDoc_; }
    TLwEditCustom* ESumDoc() const { return eSumDoc_; }
    TDateEdit* EDateReg() const { return eDateReg_; }
    TLwFldRefLookup* EDeb() const { return eDeb_; }
    TLwFldRefLookup* ECre() const { return eCre_; }
    TLwEditCustom* EComm() const { return eComm_; }
    TLwFldRefLookup* EOperCode() const { return eOperCode_; }
    TGridOperDocProv* Postings();

    TPageFormClass PageFormClass(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void ApplyModeToControls() override;
    bool CanSave() override;
    bool InsertRec(TTableRec* rec) override;
    bool UpdateRec(TTableRec* rec) override;

private:
    bool WriteWithPostings(TTableRec* rec, bool insert);

    TLwEditCustom* eNumDoc_;
    TDateEdit* eDateDoc_;
    TLwEditCustom* eSumDoc_;
    TDateEdit* eDateReg_;
    TLwFldRefLookup* eDeb_;
    TLwFldRefLookup* eCre_;
    TLwEditCustom* eComm_;
    TLwFldRefLookup* eOperCode_;
    TLwFldRefLookup* eBudCode_;
};

// "Документы типовых операций": the operation documents of the current
// chart (and budget, when one is chosen). Those another document made can
// only be viewed here.
class TGridBuhDoc : public TGridTools {
    Q_OBJECT

public:
    explicit TGridBuhDoc(QWidget* parent = nullptr);

    QAction* NBud() const { return nBud_; }
    TFltDate* FltDateReg() const { return fltDateReg_; }

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    // The caption with the current budget's name.
    void RenewCaption();
    // "Бюджет": another budget becomes the current one; the list follows it.
    void ChangeBudget();

    QAction* nBud_;
    TFltDate* fltDateReg_;
};

void RegisterBuhOperDocCommands();
