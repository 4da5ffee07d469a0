#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/refs/gui/formref.h"
#include "platform/currency.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class TFldCheckBox;
class TFldComboBox;

// "Счет" / "Субсчет счета <parent>": the card of one account of the chart.
// The number typed is the account's own part ("." cannot be typed; a
// pasted one is refused), a number another account has is refused, and the
// totals show the account's opening balance at the balance date. Nothing
// reaches the database before "Сохранить": the account, the removal of its
// balances when it is given sub-accounts and the source of financing of
// the accounts below it are written together, or not at all. An account
// with sub-accounts or postings is not deleted.
class TFormPlan : public TFormRef {
    Q_OBJECT

public:
    explicit TFormPlan(QWidget* parent = nullptr);

    TFldCheckBox* ETypeSub() const { return eTypeSub_; }
    TFldComboBox* ETypeBalance() const { return eTypeBalance_; }
    TFldCheckBox* ETypeSaldo() const { return eTypeSaldo_; }
    TFldCheckBox* EByCosgu() const { return eByCosgu_; }
    TFldComboBox* ESrcFin() const { return eSrcFin_; }
    QLineEdit* EDeb() const { return eDeb_; }
    QLineEdit* ECre() const { return eCre_; }
    QString ParentPath() const { return parent_; }
    // The account's number as the card would save it.
    QString FullPath() const;

    QString GetBaseCaption() const override;
    QString GetLockKind(TTableRec* rec) const override;
    void SetupControls() override;
    bool IsDuplicate() override;
    bool CanSave() override;
    void ApplyModeToControls() override;
    void EnableControl(QWidget* control, bool on) override;
    bool UpdateRec(TTableRec* rec) override;
    bool InsertRec(TTableRec* rec) override;
    bool DeleteRec(TTableRec* rec) override;
    bool ApplyRec(int state, TTableRec* rec) override;

    // The account's opening balance at the balance date (debit, credit).
    void ComputeTotals();

    // "Остатки по бюджетам" and "КОСГУ".
    QTabWidget* Pages() const { return pages_; }
    int PageCount() const override { return 2; }
    TPageFormClass PageFormClass(int index) const override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void SetPosted(bool on) override;
    void SetRec(TTableRec* rec) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The account's own fields may change in this mode: outside the head
    // RUZ an account is opened for its balances only.
    bool AccountEditable() const;
    bool CheckNumber();
    void ShowKindPanels();
    int RecInt(const char* name) const;

    TFldCheckBox* eTypeSub_;
    TFldComboBox* eTypeBalance_;
    TFldCheckBox* eTypeSaldo_;
    TFldCheckBox* eByCosgu_;
    TFldComboBox* eSrcFin_;
    QTabWidget* pages_;
    QLabel* lDeb_;
    QLineEdit* eDeb_;
    QLabel* lCre_;
    QLineEdit* eCre_;
    QString parent_;
    int loadedSrcFin_ = 0;
    int loadedTypeSub_ = 0;
    bool hasSub_ = false;
    bool hasPostings_ = false;
};

// "Изменение номера счета": the old number and the new one; "Изменить"
// changes the account (and everything that names it) and closes, a refusal
// keeps the dialog open in the new number.
class TFormChgAcc : public TChildFormAvto {
    Q_OBJECT

public:
    TFormChgAcc(const QString& acc, QWidget* parent = nullptr);
    QLineEdit* EOld() const { return eOld_; }
    QLineEdit* ENew() const { return eNew_; }
    bool CheckAll() override;

private:
    QLineEdit* eOld_;
    QLineEdit* eNew_;
};

// "Номер субсчета": the line under the number tells what "Добавить" does.
class TFormNewSub : public TChildFormAvto {
    Q_OBJECT

public:
    TFormNewSub(const QString& acc, QWidget* parent = nullptr);
    QLineEdit* ESub() const { return eSub_; }
    QLabel* LInfo() const { return lInfo_; }
    QString Sub() const;
    bool CheckAll() override;

private:
    void UpdateInfo();
    QString acc_;
    QLineEdit* eSub_;
    QLabel* lInfo_;
};

// "Копирование субсчетов": the sub-accounts of "Старый счет" are copied
// under "Новый счет" on saving, after the checks.
class TFormCopyAcc : public TChildFormAvto {
    Q_OBJECT

public:
    TFormCopyAcc(const QString& acc, QWidget* parent = nullptr);
    QLineEdit* EOld() const { return eOld_; }
    QLineEdit* ENew() const { return eNew_; }
    bool CheckAll() override;

private:
    QLineEdit* eOld_;
    QLineEdit* eNew_;
};

// "Изменение номера счета" for the account with this code; true when the
// number was changed (path: the new number).
bool ChangeAccountNumberDialog(int code, QString& path);
// "Номер субсчета": the own number of the sub-account the account acc is to
// be given; true on "Добавить".
bool AskNewSubNumber(const QString& acc, QString& sub);
// "Копирование субсчетов" from the account acc; true when copied.
bool CopySubAccountsDialog(const QString& acc);
