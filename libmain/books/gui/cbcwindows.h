#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

#include <QList>

class QAction;
class TFltBoolean;

// The list of budget classification codes: validity, short name, the
// user's own subset, the bulk deletion toggle, closing chosen codes at a
// date and the load of the published code file ("Утилиты").
class TGridCbcRef : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridCbcRef(QWidget* parent = nullptr);

    QString GetSelectSql() override;
    QString GetWhereSql() override;
    void GetColumnDefs(QStringList& lines) override;
    void CheckEmptyFilter() override;
    void UpdateMenus() override;
    void BeforeOperation(int& code, QVariant& key) override;

    TFltBoolean* ActualField() const { return fltActual_; }
    TFltBoolean* UserField() const { return fltUsr_; }
    QAction* NCreFlt() const { return nCreFlt_; }
    QAction* NSetEndDate() const { return nSetEndDate_; }
    QAction* NZagrCbc() const { return nZagrCbc_; }

    // The keys of the marked rows, or of the current row when none is marked.
    QList<int> ChosenKeys();
    void SetEndDateOfChosen();
    void LoadFromFile();
    void CreateUserFilter();

private:
    TFltBoolean* fltActual_ = nullptr;
    TFltBoolean* fltUsr_ = nullptr;
    QAction* nCreFlt_;
    QAction* nSetEndDate_;
    QAction* nZagrCbc_;
};

// The card of a code: the short name and the validity besides the shifr
// and name; a shifr shorter than a code is refused.
class TFormCbcRef : public TFormRef {
    Q_OBJECT

public:
    explicit TFormCbcRef(QWidget* parent = nullptr);
    void SetupControls() override;
    bool CanSave() override;

private:
    TRefFieldEdit* eUsrName_;
    TRefFieldEdit* eBegDate_;
    TRefFieldEdit* eEndDate_;
};

// The list of budgets: their closing date, where the table keeps one.
class TGridBudget : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridBudget(QWidget* parent = nullptr);

    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;

private:
    bool HasDateClose() const;
};

// The budget card: the closing date, shown where the table keeps one.
class TFormBudget : public TFormRef {
    Q_OBJECT

public:
    explicit TFormBudget(QWidget* parent = nullptr);
    void SetupControls() override;

    QWidget* PDateClose() const { return pDateClose_; }

private:
    QWidget* pDateClose_;
    TRefFieldEdit* eDateClose_;
};

// Makes the budgets' and the codes' list and card classes known by name.
void RegisterCbcWindows();
