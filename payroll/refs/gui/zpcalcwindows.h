#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

class QComboBox;
class QLabel;

// The calculations list: each with its child calculation and expense item.
// A calculation closed for the employee the book is opened for is drawn
// red and bold and cannot be chosen.
class TGridCalc : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridCalc(QWidget* parent = nullptr);

    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void GetColumnDefs(QStringList& lines) override;
    QFont GetRowFontStyle(int row, const QFont& base) const override;
    // Whether the row's calculation is closed.
    bool IsClosedRow(int row) const;

protected:
    void ActionStateChanging(QAction* action, bool& enabled) override;
};

// The calculation card: code, name, the child calculation (or, for a child,
// its parent, shown and not changed) and the expense item. The calculation
// and its links are saved together or not at all.
class TFormZpCalc : public TFormRef {
    Q_OBJECT

public:
    explicit TFormZpCalc(QWidget* parent = nullptr);

    QLabel* LCalcCode() const { return lCalcCode_; }
    QComboBox* EChildCode() const { return eChildCode_; }
    QComboBox* EShzCode() const { return eShzCode_; }

    void SetupControls() override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    int Key() const;
    void FillChoices();

    QLabel* lCalcCode_;
    QComboBox* eChildCode_;
    QComboBox* eShzCode_;
    int parent_ = 0;
};

void RegisterZpCalcWindows();
