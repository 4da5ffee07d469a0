#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "libmain/print/xlreports/gui/xlobjectsimple.h"

class QAction;
class QLabel;
class QLineEdit;
class QTabWidget;
class TDateEdit;
class TFldCheckBox;
class TFldEdit;
class TFltIntSimple;
class TFltCou;
class TFltDate;
class TLwFldRefLookup;
class TMonthYearEdit;
class TRepMenuItem;

// "Денежные аттестаты": the money certificates of the places the user sees,
// filtered by number, date and place. The menu "Настройка" has
// "Результаты" (what "Из результатов" takes), the menu "Печать" the two
// printed forms.
class TGridDenAtt : public TGridTools {
    Q_OBJECT

public:
    bool RunCard(int code, QDialog* card) override;
    explicit TGridDenAtt(QWidget* parent = nullptr);

    QAction* CfgItem() const { return cfgItem_; }
    TRepMenuItem* ReportItem(int index) const { return reportItems_[index]; }

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    QString GetOrderBy() override;

    // The printed form of the current certificate by the menu's kind.
    void RunReport(bool budget, int kind);

private:
    TFltDate* fltRegDate_ = nullptr;
    TFltIntSimple* fltPlace_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    QAction* cfgItem_ = nullptr;
    TRepMenuItem* reportItems_[2] = {};
};

class TGridDenAttLst;
class TGridDenAttAlim;

// "Денежный аттестат": one certificate. Choosing the employee fills it from
// his row, characteristics and results; the month and the rank refill what
// depends on them. Pages: "Характеристики", "Начислено/удержано" (the code
// lines), "Комментарий", "Алименты", "Задолженность". While a clerk changes
// a certificate it is held: another clerk is told who holds it.
class TFormDenAtt : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDenAtt(QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    TLwFldRefLookup* EEmpCode() const { return eEmpCode_; }
    TLwFldRefLookup* ERankCode() const { return eRankCode_; }
    TMonthYearEdit* ECalcMY() const { return eCalcMY_; }
    QWidget* RankOrgRow() const { return rankOrgRow_; }
    QLabel* LUser() const { return lUser_; }
    TGridDenAttLst* Lines();
    TGridDenAttAlim* AlimPage(int kind);

    int PageCount() const override { return 5; }
    TPageFormClass PageFormClass(int index) const override;
    QString PageKeyField(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void BindControls() override;
    int BeginEdit(int mode, TTableRec* rec) override;
    bool CheckAll() override;
    bool ApplyRec(int state, TTableRec* rec) override;
    void SetPosted(bool on) override;

    // The record's fields as the editors show them now.
    void RefreshEditors();

private:
    void EmployeeChosen();
    void MonthChanged();
    void RankChosen();

    QTabWidget* pages_;
    TLwFldRefLookup* eEmpCode_;
    TLwFldRefLookup* eRankCode_;
    TMonthYearEdit* eCalcMY_;
    TFldEdit* eRankOrg_;
    QWidget* rankOrgRow_;
    QLabel* lUser_;
    bool rankOrg_ = true;
};

// The code lines of a certificate, accruals first, each kind followed by
// its total ("ИТОГО НАЧИСЛЕНО", "ИТОГО УДЕРЖАНО"), which cannot be opened.
// "Из результатов" takes the lines from the month's results.
class TGridDenAttLst : public TGridTools {
    Q_OBJECT

public:
    bool RunCard(int code, QDialog* card) override;
    explicit TGridDenAttLst(QWidget* parent = nullptr);

    QAction* BtnFromResults() const { return btnFromResults_; }

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void PrepareOpen() override;
    void ApplyRights() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

    // "Из результатов"; true when the lines were written.
    bool FillFromResults();

protected:
    void DoAfterOpen() override;

private:
    void DropView();

    QAction* btnFromResults_;
};

// "Н/У по денежному аттестату": one code line.
class TFormDenAttLst : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDenAttLst(QWidget* parent = nullptr);
    ~TFormDenAttLst() override;

    TLwFldRefLookup* ENuCode() const { return eNuCode_; }
    TFldEdit* EAllSum() const { return eAllSum_; }

private:
    TLwFldRefLookup* eNuCode_;
    TFldEdit* eAllSum_;
};

// The alimony (kind 2) or the debts (kind 1) of a certificate.
class TGridDenAttAlim : public TGridTools {
    Q_OBJECT

public:
    bool RunCard(int code, QDialog* card) override;
    explicit TGridDenAttAlim(QWidget* parent = nullptr);

    int Kind() const { return kind_; }
    void SetKind(int kind);

    QDialog* CreateCardForm(int code) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;

private:
    int kind_ = 2;
};

// "Алименты": one alimony row; choosing the recipient writes his name and
// address into "в пользу".
class TFormDenAttAlim : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDenAttAlim(QWidget* parent = nullptr);

    TLwFldRefLookup* EPayRec() const { return ePayRec_; }

private:
    void RecipientChosen();

    TLwFldRefLookup* ePayRec_;
};

// "Задолженность": one debt row.
class TFormDenAttDolg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDenAttDolg(QWidget* parent = nullptr);
};

// "Настройка денежных аттестатов": the codes "Из результатов" leaves out
// and takes, and those of the one-time allowance.
class TFormDenAttCfg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDenAttCfg(QWidget* parent = nullptr);

    QLineEdit* ENachDel() const { return eNachDel_; }
    QLineEdit* EUdAdd() const { return eUdAdd_; }
    QLineEdit* EEdPosob() const { return eEdPosob_; }

    ~TFormDenAttCfg() override;
    // Writes the three lists; false (and said) when they could not be written.
    bool CanSave() override;

private:
    QLineEdit* AddEditor(const char* name, const QString& caption, unsigned types);

    QLineEdit* eNachDel_;
    QLineEdit* eUdAdd_;
    QLineEdit* eEdPosob_;
    std::unique_ptr<TTableRec> rec_;
};

// The printed certificate "Денежный аттестат" of the certificate Id.
class TRepDenAtt : public TXLObjectSimple {
public:
    TRepDenAtt();
    int Id = 0;
    bool Print(bool toPrinter, bool showDialog) override;

protected:
    explicit TRepDenAtt(bool budget);
    bool Fill();

private:
    bool budget_;
};

// "Денежный аттестат (Бюджет)": with the reserve date, the allowance, the
// alimony and the debts.
class TRepDenAttBud : public TRepDenAtt {
public:
    TRepDenAttBud();
};

// Opens the list (one instance).
TGridDenAtt* ShowDenAtt(QWidget* mainForm);
// The main menu item "Денежные аттестаты".
void RegisterDenAttCommands();
