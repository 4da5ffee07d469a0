#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "payroll/accounting/optemplates.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TAccGetText;
class TFltBits;
class TDateEdit;
class TFldComboBox;
class TLwEditCustom;
class TTableRec;

// "Шаблон проводки": one line of an operation template. The accounts take
// the placeholders "дб" and "кр" as they are; a changed account brings its
// default КОСГУ for its side and, while the comment is empty or still the
// generated one, the comment made of the two accounts' names. A divisor of
// 0 ("/" with 0) is refused with the focus on the coefficient.
class TFormDbo : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDbo(QWidget* parent = nullptr);

    TLwEditCustom* EComm() const { return eComm_; }
    TFldComboBox* ESign() const { return eSign_; }
    TLwEditCustom* EValue() const { return eValue_; }
    TFldComboBox* EZho() const { return eZho_; }
    TLwEditCustom* EDeb() const { return eDeb_; }
    TLwEditCustom* EDebCBC() const { return eDebCbc_; }
    TLwEditCustom* EDebCOSGU() const { return eDebCosgu_; }
    TLwEditCustom* ECre() const { return eCre_; }
    TLwEditCustom* ECreCBC() const { return eCreCbc_; }
    TLwEditCustom* ECreCOSGU() const { return eCreCosgu_; }
    QLabel* LDebFull() const { return lDebFull_; }
    QLabel* LCreFull() const { return lCreFull_; }

    void BindControls() override;
    bool CheckAll() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString Text(const char* field) const;
    void SetText(const char* field, const QString& value);
    void AccountChanged(bool debit);
    void RefreshFullLines();
    QString GeneratedComm() const;

    TLwEditCustom* eComm_;
    TFldComboBox* eSign_;
    TLwEditCustom* eValue_;
    TFldComboBox* eZho_;
    TLwEditCustom* eDeb_;
    TLwEditCustom* eDebCbc_;
    TLwEditCustom* eDebCosgu_;
    TLwEditCustom* eCre_;
    TLwEditCustom* eCreCbc_;
    TLwEditCustom* eCreCosgu_;
    QLabel* lDebFull_;
    QLabel* lCreFull_;
    QString autoComm_;
};

// The page "Шаблоны проводок" of the template card: the lines of the
// template (the master value is its code), edited on TFormDbo; a new line
// belongs to the template and the current chart.
class TGridDbo_ : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDbo_(QWidget* parent = nullptr);
    ~TGridDbo_() override;

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    std::unique_ptr<TAccGetText> debText_;
    std::unique_ptr<TAccGetText> creText_;
};

// "Шаблон операции": the template's code, name, base account, sources of
// financing and workplace, and its lines on the page "Шаблоны проводок".
// A new template (also a copy) is inserted and locked as the card opens,
// so that its lines can refer to it; a copy takes the lines of its source;
// Cancel removes the new template with its lines. Saving a template
// without lines asks "Нет проводок! Добавим?": Yes keeps the card open.
class TFormHbo : public TFormRef {
    Q_OBJECT

public:
    explicit TFormHbo(QWidget* parent = nullptr);

    TLwEditCustom* EBaseAcc() const { return eBaseAcc_; }
    TLwEditCustom* EPlace() const { return ePlace_; }
    QCheckBox* ESrcFin(int bit) const;
    QTabWidget* Pages() const { return pages_; }
    TGridDbo_* Lines();

    int PageCount() const override { return 1; }
    TPageFormClass PageFormClass(int index) const override;
    int BeginEdit(int mode, TTableRec* rec) override;
    void BindControls() override;
    bool CanSave() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BaseAccChanged();

    TLwEditCustom* eBaseAcc_;
    TLwEditCustom* ePlace_;
    QCheckBox* eSrcFin_[3];
    QWidget* srcFinBox_;
    QTabWidget* pages_;
};

// "Шаблоны операций": the templates of the current chart with their base
// account, workplace and sources of financing. The "Шифр" box above the
// list filters by the code typed and is remembered ([Hbo] FltShifr). In
// selection mode the date ("Дата пров.") and the sum ("Сумма") asked by the
// template choice are shown and checked before the choice is taken.
class TGridHbo : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridHbo(QWidget* parent = nullptr);
    ~TGridHbo() override;

    QComboBox* EShifr() const { return eShifr_; }
    TDateEdit* EDate() const { return eDate_; }
    QLineEdit* ESum() const { return eSum_; }
    QWidget* PDate() const { return pDate_; }
    QWidget* PSum() const { return pSum_; }
    QAction* NProvs() const { return nProvs_; }
    QAction* NChgMarked() const { return nChgMarked_; }
    // The source-of-financing filter field; nullptr without the column.
    TFltBits* SrcFinField() const { return srcFin_; }

    // The book's filter gets the base account and workplace fields.
    void SetRef(TCustomRef* book) override;
    int Execute() override;
    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool DoAction(int code) override;
    bool AskFilter() override;

    // The lines of the marked templates (the current one when none is
    // marked) in TGridDbo.
    void ShowLines();
    // "Изменение отмеченных...": the ticked fields of TFormTemplsChg go to
    // every marked template (the current one when none is marked) at once.
    void ChangeMarked();

private:
    bool Selecting() const;
    void ShifrTyped(const QString& text);
    void FillShifrList();
    bool ReadSum();

    QComboBox* eShifr_;
    QWidget* pDate_;
    TDateEdit* eDate_;
    QWidget* pSum_;
    QLineEdit* eSum_;
    QAction* nProvs_;
    QAction* nChgMarked_;
    double sum_ = 0;
    bool filling_ = false;
    bool ownFields_ = false;
    TFltBits* srcFin_ = nullptr;
};

// "Проводки шаблонов операций": the lines of the templates listed in the
// session's table of chosen templates, with their templates' fields; lines
// are changed, viewed and deleted on TFormDbo, not added.
class TGridDbo : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDbo(QWidget* parent = nullptr);
    ~TGridDbo() override;

    QList<int> Templates;

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    QString GetOrderBy() override;

private:
    std::unique_ptr<TAccGetText> debText_;
    std::unique_ptr<TAccGetText> creText_;
};

// "Шаблон операций": which fields of the marked templates change and to
// what. Writes nothing itself.
class TFormTemplsChg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormTemplsChg(QWidget* parent = nullptr);

    QCheckBox* CBaseAcc() const { return cBaseAcc_; }
    QCheckBox* CShifr() const { return cShifr_; }
    QCheckBox* CName() const { return cName_; }
    QCheckBox* CSrcFin() const { return cSrcFin_; }
    QCheckBox* CPlace() const { return cPlace_; }
    QLineEdit* EBaseAcc() const { return eBaseAcc_; }
    QComboBox* EShifr() const { return eShifr_; }
    QLineEdit* EName() const { return eName_; }
    QLineEdit* EPlace() const { return ePlace_; }
    QCheckBox* ESrcFin(int bit) const { return eSrcFin_[bit]; }

    // Starts from the template's values (the kinds show its bits).
    void Start(const TTableRec& rec);
    // The ticked fields and their values.
    TTemplateChange Change() const;
    bool CheckAll() override;

private:
    QCheckBox* cBaseAcc_;
    QCheckBox* cShifr_;
    QCheckBox* cName_;
    QCheckBox* cSrcFin_;
    QCheckBox* cPlace_;
    QLineEdit* eBaseAcc_;
    QComboBox* eShifr_;
    QLineEdit* eName_;
    QLineEdit* ePlace_;
    QCheckBox* eSrcFin_[3];
    QLabel* lBaseName_;
};

// The template windows take their places among the book's classes (list
// TGridHbo, card TFormHbo).
void RegisterOpTemplateWindows();

// The name of an account of the current chart, trimmed; empty when none.
QString BuhAccountName(const QString& acc);
