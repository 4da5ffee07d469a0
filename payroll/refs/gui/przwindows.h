#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "payroll/refs/przrefs.h"

#include <memory>

class QCheckBox;
class QLabel;
class TFldComboBox;

// The list of characteristic definitions: the type of value by name, and in
// the book of all definitions also whom each is meant for. A per-kind book
// lists only its kind and gives every new definition that kind.
class TGridPrzRef : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridPrzRef(QWidget* parent = nullptr);
    ~TGridPrzRef() override;

    void SetRef(TCustomRef* book) override;
    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;
    void BeforeOperation(int& code, QVariant& key) override;
    void CheckEmptyFilter() override;

private:
    int Kind() const;

    TZpPrzFmtGetText fmtText_;
};

// The card of a definition: whom it is for (only in the book of all
// definitions), its type (chosen only when adding: values already given
// keep their type), the reference book of a reference-typed one, and whether
// a value holds for its whole month and only up to the end of its year.
class TPrzForm : public TFormRef {
    Q_OBJECT

public:
    explicit TPrzForm(QWidget* parent = nullptr);

    QWidget* PSpr() const { return pSpr_; }
    TFldComboBox* ESpr() const { return eSpr_; }
    QWidget* PFormat() const { return pFormat_; }
    QLabel* IFmt() const { return iFmt_; }
    TFldComboBox* EFormat() const { return eFormat_; }
    QWidget* POther() const { return pOther_; }
    TFldComboBox* ESysNo() const { return eSysNo_; }
    QCheckBox* EAllMonth() const { return eAllMonth_; }
    QCheckBox* EOnlyYear() const { return eOnlyYear_; }

    void SetupControls() override;
    void ApplyModeToControls() override;
    bool CheckAll() override;
    void AfterRecAssigned() override;
    // The books a reference-typed value may come from: the users' own books
    // (numbered 2050 + their user code) and the ranks.
    void FillRefTable();

private:
    int Kind() const;
    int CurrentFmt() const;
    void FormatChanged();
    // Type number and no flags for a new definition not given them yet.
    void FillNewDefaults();

    QWidget* pSpr_;
    TFldComboBox* eSpr_;
    QWidget* pFormat_;
    QLabel* iFmt_;
    TFldComboBox* eFormat_;
    QWidget* pOther_;
    TFldComboBox* eSysNo_;
    QCheckBox* eAllMonth_;
    QCheckBox* eOnlyYear_;
};

// The history of a characteristic's values for one holder: "с dd.mm.yyyy"
// and the value, oldest first, in a window titled
// "История характеристики "<name>"".
void ShowPrzHistory(int defCode, int recCode, int spr, const QString& name);

// Makes the list and card classes of the characteristic books known.
void RegisterPrzWindows();
