#pragma once

#include "libmain/forms/gridtools.h"
#include "libmain/refs/gui/formref.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TFldEdit;

// Fills the choice of the parameter a column fills for the code ("Сумма
// вручную", then the code's own parameters, each carrying its index); an
// empty code leaves it empty.
void FillCodeParams(int code, QComboBox* list);
// The editor form: editor i and its label are enabled only when the code
// has parameter i, the label shows its name, and the editor of a missing
// parameter is emptied.
void FillCodeParams(int code, QLineEdit* const editors[3], QLabel* const labels[3]);

// The columns of one template, in column order.
class TGridInpTempl : public TGridTools {
    Q_OBJECT

public:
    explicit TGridInpTempl(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool RunCard(int code, QDialog* card) override;
};

// "Колонка": one column of a template: the code, the parameter it fills,
// its number, title and month shift. A code fills each of its parameters
// in one column at most.
class TFormITLst : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormITLst(QWidget* parent = nullptr);

    TFldEdit* ENuCode() const { return eNuCode_; }
    QLabel* LNuName() const { return lNuName_; }
    QComboBox* EParam() const { return eParam_; }

    void BindControls() override;
    bool CheckAll() override;
    bool CanSave() override;

private:
    void CodeChanged();

    TFldEdit* eNuCode_;
    QLabel* lNuName_;
    QComboBox* eParam_;
    int shownCode_ = -1;
};

// The card of a template: code, kind, name, default calculation and the
// list of its columns. A new template is written as the card opens, so that
// its columns can be added before it is saved; cancelling removes both.
class TFormInpTempl : public TFormRef {
    Q_OBJECT

public:
    explicit TFormInpTempl(QWidget* parent = nullptr);

    QComboBox* EKind() const { return eKind_; }
    QComboBox* EClc() const { return eClc_; }
    TGridInpTempl* Lines() const { return lines_; }

    int BeginEdit(int mode, TTableRec* rec) override;
    void SetupControls() override;
    bool CheckAll() override;

private:
    void OpenLines();

    QComboBox* eKind_;
    QComboBox* eClc_;
    QWidget* pGrid_;
    TGridInpTempl* lines_ = nullptr;
};

void RegisterInpTemplWindows();
