#pragma once

#include "libmain/forms/childformavto.h"
#include "platform/currency.h"
#include "platform/datetime.h"

class QLabel;
class TDateEdit;
class TFldComboBox;
class TLwEditCustom;
class TLwFldRefLookup;
class TProvRec;

// "Проводка": one posting added, changed, viewed or deleted. The card writes
// its posting itself on OK (nothing in advance); while it changes or deletes
// a posting it holds the posting's lock, so a second clerk opens it for
// viewing only and is told who holds it. Every refusal keeps the card open
// with the focus on the field at fault.
class TFormProv : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormProv(QWidget* parent = nullptr);

    // The posting belongs to a source document: its number and date are the
    // document's, and the sum button offers the document's sum.
    bool DocMode = false;
    // The RUZ lists offer every RUZ.
    bool AllCouMode = false;
    Currency StartSum() const { return startSum_; }
    QString AutoComm() const { return autoComm_; }

    TLwEditCustom* ENumDoc() const { return eNumDoc_; }
    TDateEdit* EDateDoc() const { return eDateDoc_; }
    TLwEditCustom* ESumPrv() const { return eSumPrv_; }
    TDateEdit* EDateReg() const { return eDateReg_; }
    TLwEditCustom* EDeb() const { return eDeb_; }
    TLwEditCustom* EDebCBC() const { return eDebCbc_; }
    TLwFldRefLookup* EDebCOSGU() const { return eDebCosgu_; }
    TFldComboBox* EDebReg() const { return eDebReg_; }
    TLwEditCustom* ECre() const { return eCre_; }
    TLwEditCustom* ECreCBC() const { return eCreCbc_; }
    TLwFldRefLookup* ECreCOSGU() const { return eCreCosgu_; }
    TFldComboBox* ECreReg() const { return eCreReg_; }
    TLwEditCustom* EComm() const { return eComm_; }
    TFldComboBox* EZho() const { return eZho_; }
    QLabel* LDebFull() const { return lDebFull_; }
    QLabel* LCreFull() const { return lCreFull_; }
    QLabel* LDebName() const { return lDebName_; }
    QLabel* LCreName() const { return lCreName_; }
    QLabel* LPlan() const { return lPlan_; }

    void SetRec(TTableRec* rec) override;
    int BeginEdit(int mode, TTableRec* rec) override;
    QString GetLockKind(TTableRec* rec) const override;
    bool CanSave() override;
    void BindControls() override;
    void RecAssigned() override;
    void SetCheckRequired(bool on) override;
    bool CheckAll() override;
    void PrepareRec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TProvRec* Prov() const;
    QString Text(const char* field) const;
    void SetText(const char* field, const QString& value);
    // The name of the side's account, as shown beside its editor.
    QString AccName(const QString& acc) const;
    QString GeneratedComm() const;
    void AccountChanged(bool debit);
    // The side's КОСГУ look-up offers the codes the chart lists for the
    // side's account (every code while the account is empty).
    void RestrictCosgu(bool debit);
    void CbcChanged(bool debit);
    // The side's КБК chosen in the КБК book, then handled as a typed one.
    void PickSideCbc(bool debit);
    void DocDateChanged();
    void RefreshFullLines();
    bool CheckSide(bool debit);

    TLwEditCustom* eNumDoc_;
    TDateEdit* eDateDoc_;
    TLwEditCustom* eSumPrv_;
    TDateEdit* eDateReg_;
    TLwEditCustom* eDeb_;
    TLwEditCustom* eDebCbc_;
    TLwFldRefLookup* eDebCosgu_;
    TFldComboBox* eDebReg_;
    TLwEditCustom* eCre_;
    TLwEditCustom* eCreCbc_;
    TLwFldRefLookup* eCreCosgu_;
    TFldComboBox* eCreReg_;
    TLwEditCustom* eComm_;
    TFldComboBox* eZho_;
    TLwEditCustom* eBud_;
    QLabel* lDebFull_;
    QLabel* lCreFull_;
    QLabel* lDebName_;
    QLabel* lCreName_;
    QLabel* lPlan_;
    Currency startSum_;
    QString autoComm_;
    TDateTime docDate_;
};

// Adds (1), changes (2), deletes (3), views (4) or adds as a copy (8) the
// posting on the card. With repeatAdd (the postings list) an add starts a
// posting without a document and, after each OK, the card opens again on a
// copy with an empty sum; Cancel then leaves the record on the last posting
// saved. True when a posting was saved (or the delete was confirmed).
bool EditPosting(int mode, TProvRec& rec, bool repeatAdd, bool allCou);

// The journals of the current chart as the choice lines of a journal box:
// an empty line, then "number - name;id" in the journals' order.
QStringList ZhoChoiceItems();
