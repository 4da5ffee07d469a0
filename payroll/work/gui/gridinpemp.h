#pragma once

#include "libmain/forms/gridtools.h"
#include "platform/datetime.h"

#include <memory>

class QAction;
class QLabel;
class TFltField;
class TMTable;
class TZpEmpFilter;
class TZpZdnFilter;

// "Ввод по группе работников": the tasks of one code, one calculation and
// one month for the employees the filter chooses, typed in the grid. Each
// row is an employee with his task of that code (an employee with two such
// tasks has two rows, one without has an empty row); typing parameters into
// an empty row adds the task, into a task's row changes it. Rows of a paid
// calculation and virtual tasks of a child calculation are read-only.
class TGridInpEmp : public TGridTools {
    Q_OBJECT

public:
    explicit TGridInpEmp(QWidget* parent = nullptr);
    ~TGridInpEmp() override;

    QLabel* LTitle() const { return lTitle_; }
    QAction* NSelExists() const { return nSelExists_; }
    QAction* NFillZdn() const { return nFillZdn_; }
    QAction* NDelSel() const { return nDelSel_; }
    QAction* NForml() const { return nForml_; }
    // The task filter (its code, calculation, budget and period are the
    // list's parameters) and the employee filter that chooses the rows.
    TZpZdnFilter* FltZdn() const { return fltZdn_; }
    TZpEmpFilter* FltEmp() const { return fltEmp_; }
    // The order of the new tasks (0 none).
    int NewOrdCode = 0;

    // The month of new tasks and of the rows: the period field's, or the
    // current calculation month.
    TDateTime ListMonth() const;
    int NuCode() const;
    int ClcID() const;

    // The filter's refusal of a missing code, calculation or period; empty
    // when the field may stay as it is.
    QString CheckField(TFltField* field) const;
    // The title above the grid, and the master order's empty comment.
    void ApplyFilterCaption();

    bool AskFilter() override;
    void SetDataSetActive(bool active) override;
    void GetColumnDefs(QStringList& lines) override;
    void DoAfterOpen() override;
    void UpdateCaption() override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    bool DeleteMarked(TLwQuery* query) override;

    // Whether the current cell may be typed into.
    bool CanEditCell() const;
    // Writes the changed fields of the row into its task (adding the task
    // when the row has none) while the task is as the list read it; false
    // when refused or failed (the list read again then).
    bool SaveRow(int row, const QStringList& fields);
    // "Отметить заполненные": marks every row that has a task.
    void MarkExisting();
    // "Заполнение отмеченных".
    bool FillMarked();

private:
    QStringList RowsSql() const;
    bool RowAllowed() const;
    int RowInt(const char* field) const;
    QString FieldCaption(TFltField* field) const;

    std::unique_ptr<TMTable> rows_;
    QLabel* lTitle_ = nullptr;
    QAction* nSelExists_ = nullptr;
    QAction* nFillZdn_ = nullptr;
    QAction* nDelSel_ = nullptr;
    QAction* nForml_ = nullptr;
    TZpZdnFilter* fltZdn_ = nullptr;
    TZpEmpFilter* fltEmp_ = nullptr;
    bool saving_ = false;
};

// Opens "Ввод по группе работников" as a free window after its filter.
void ShowGroupInput(QWidget* mainForm);
void RegisterGroupInputCommands();
