#pragma once

#include "payroll/work/fillzdn.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class TGridTools;

// "Заполнение заданий": which columns of the marked tasks to set, and to
// what. The parameter boxes take the titles of the code (none when the
// marked rows have codes of different formats).
class TFormFillZdn : public QDialog {
    Q_OBJECT

public:
    // nuCode 0: no parameter can be filled.
    TFormFillZdn(int nuCode, bool needsCalc, QWidget* parent = nullptr);

    QCheckBox* Box(TFillColumn column) const { return boxes_[column]; }
    QLineEdit* Edit(TFillColumn column) const { return edits_[column]; }
    // The ticked columns and their values as the user gave them.
    TFillValues Values() const;
    void accept() override;

private:
    QCheckBox* boxes_[FillColumnCount] = {};
    QLineEdit* edits_[FillColumnCount] = {};
    bool needsCalc_ = false;
};

// Fills the marked rows of the task grid (the current one when none is
// marked) through "Заполнение заданий"; caller gives what new tasks take.
// Marks are cleared afterwards; true when something was written.
bool FillMarkedTasks(TGridTools* grid, const TFillCaller& caller);
