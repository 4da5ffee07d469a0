#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QComboBox;
class QLabel;
class TLwEditCustom;

// The lines of one order template (the master record, key ID).
class TGridTemplLines : public TGridTools {
    Q_OBJECT

public:
    TGridTemplLines(const QString& name, const QString& caption, QWidget* parent);

    int TemplateId() const;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    bool RunCard(int code, QDialog* card) override;
};

// "Признаки по шаблону": the characteristic lines of an order template
// (its master record) with their values. A template added in its card gets
// every employee characteristic at once (an admittance template all but
// those the hiring writes from its own fields); "Добавить" offers only the
// characteristics the template lacks.
class TGridDocsTemplPrz : public TGridTemplLines {
    Q_OBJECT

public:
    explicit TGridDocsTemplPrz(QWidget* parent = nullptr);

    void SetMasterRecord(TTableRec* rec) override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    QDialog* CreateCardForm(int code) override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    int TemplateKind() const;
    int filledFor_ = 0;
};

// "Шаблоны заданий": the task lines of an order template, for every
// calculation or for the one chosen above the grid; the parameter columns
// are titled by the current line's code.
class TGridDocsTemplZdn : public TGridTemplLines {
    Q_OBJECT

public:
    explicit TGridDocsTemplZdn(QWidget* parent = nullptr);

    QComboBox* EClc() const { return eClc_; }
    // -1 all calculations, 0 the lines computed in every calculation, else one.
    int ClcFilter() const { return clcFilter_; }

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void DoAfterOpen() override;
    QDialog* CreateCardForm(int code) override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    void FillCalcChoice();

    QComboBox* eClc_ = nullptr;
    int clcFilter_ = -1;
    bool filling_ = false;
};

// "Характеристика": the value a template line gives, in the editor of the
// characteristic's format.
class TFormDocsTemplPrz : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDocsTemplPrz(QWidget* parent = nullptr);

    void SetRec(TTableRec* rec) override;
    bool CanSave() override;

private:
    QLabel* lName_ = nullptr;
    QWidget* panels_[6] = {};
    TLwEditCustom* eRef_ = nullptr;
    int fmt_ = 0;
};

// "Задание": a task line of a template: the calculation, the code, its
// parameters (those the code does not take are 0) and the sum by hand.
class TFormDocsTemplZdn : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDocsTemplZdn(QWidget* parent = nullptr);

    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;

private:
    void CodeChanged();
    void ManualChanged();

    TLwEditCustom* eCode_ = nullptr;
    TLwEditCustom* eParams_[3] = {};
    QLabel* lParams_[3] = {};
    TLwEditCustom* eCSum_ = nullptr;
    QWidget* eCalced_ = nullptr;
};
