#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <memory>

class QTabWidget;
class TFldEdit;
class TLwFldLookup;
class TTableRec;

// The columns of the summary by categories: rows of ZpRpt of one type (20
// the accruals page, 21 the deductions page), each a numbered column with a
// name and the codes it adds up.
class TGridLSSvodSet : public TGridTools {
    Q_OBJECT

public:
    explicit TGridLSSvodSet(QWidget* parent = nullptr);

    int Type() const { return type_; }
    // The type also keeps each page's column layout apart.
    void SetType(int type);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    int type_ = 20;
};

// "Настройка": one column's number, name and codes; the codes' button opens
// the choice of codes at once.
class TFormLSSvodItem : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormLSSvodItem(QWidget* parent = nullptr);

    TFldEdit* EKind() const { return eKind_; }
    TFldEdit* EName() const { return eName_; }
    TLwFldLookup* ECodes() const { return eCodes_; }
    void ChooseCodes();

private:
    TFldEdit* eKind_;
    TFldEdit* eName_;
    TLwFldLookup* eCodes_;
};

// "Настройка свода по категориям": the pages "Начисления" and "Удержания".
class TFormLSSvodSet : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormLSSvodSet(QWidget* parent = nullptr);
    ~TFormLSSvodSet() override;

    QTabWidget* Pages() const { return pages_; }
    int PageCount() const override { return 2; }
    TPageFormClass PageFormClass(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    QString PageKeyField(int index) const override;

private:
    QTabWidget* pages_;
    std::unique_ptr<TTableRec> rec_;
};

// The main window's "Свод по категориям".
void ShowLSSvodSet(QWidget* mainForm);
void RegisterLSSvodSet();
