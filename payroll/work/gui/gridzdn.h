#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "payroll/work/zdnrules.h"

#include <QList>

class QCheckBox;
class TFltCou;
class TFltZpPlaces;
class TMTable;
class TZpEmpFilter;
class TZpZdnFilter;
class TSessionTasks;
class QComboBox;
class QLabel;

// The base of the task lists: the tasks of one month with a choice of
// calculation and the box "Без виртуальных", the rules of which rows may be
// changed, adding through "Добавление задания" and the card its code calls
// for, and deleting the marked rows. A change goes through the cards; the
// list reads its rows again afterwards.
class TGridZdnCustom : public TGridTools {
    Q_OBJECT

public:
    explicit TGridZdnCustom(QWidget* parent = nullptr);
    ~TGridZdnCustom() override;

    QComboBox* EClc() const { return eClc_; }
    QCheckBox* EVirtual() const { return eVirtual_; }
    QLabel* LPeriod() const { return lPeriod_; }
    QWidget* PClc() const { return pClc_; }
    QAction* NDelSel() const { return nDelSel_; }
    QAction* NFillZdn() const { return nFillZdn_; }
    QAction* BtnChDate() const { return btnChDate_; }

    TDateTime PeriodDate() const { return periodDate_; }
    void SetPeriodDate(TDateTime month);
    // -1 all calculations, 0 the tasks of every calculation, else a calculation.
    int ClcFilter() const { return clcFilter_; }
    // The order or document of the tasks added from the list.
    int NewOrdCode = 0;
    // The list shows and edits the tasks an order gathers in the session's
    // table until the order is saved; nobody else sees them, so they are
    // not locked. kept (not owned) holds their copy: the table gets it back
    // before the list reads or changes it on a session opened again, and
    // takes every change the list shows.
    void UseSessionTasks(TSessionTasks& kept);
    // The tasks are of an employee whose card is not written yet: a new
    // task asks no employee.
    bool NewEmployee = false;
    bool SessionTasks() const { return sessionTasks_; }

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void SetDataSetActive(bool active) override;
    QString GetWhere() override;
    void DoAfterOpen() override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void BeforeOperation(int& code, QVariant& key) override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    bool DeleteMarked(TLwQuery* query) override;

    // The current row's state; a blank state on an empty list.
    TZdnRowState CurrentRowState() const;
    TZdnEditContext EditContext() const;
    // The short titles of the current row's parameters ("-" on an empty list).
    void RowParamTitles(QString titles[3]) const;
    // Changes the current task's dates through "Изменение даты задания".
    bool ChangeDates();
    // Whether the current cell may be edited in place.
    bool CanEditCell() const;
    // Writes the in-place edit of the row into its task: only the fields
    // changed, stamped, while the task is as the list read it (another
    // user's save since is refused naming him). False (the list read
    // again) when the task may not or could not be changed.
    bool SaveRow(int row, const QStringList& fields);
    // The manual-sum mark of the current row, switched in place.
    bool ToggleManualSum();

protected:
    // The list's own conditions besides month, calculation and virtual tasks.
    virtual QString OwnWhere() = 0;
    // Whether a row of another place may be changed from the list.
    virtual bool ChecksPlace() const { return false; }
    // The calculations of the choice closed for the list's employee, shown
    // with "*  " in front; none in the base.
    virtual QList<int> ClosedChoiceCalcs() const { return {}; }
    // Fills the new task's fields that the list knows.
    virtual void PresetNewTask(TTableRec& task);
    // The rows are held in memory and their parameters and manual sums
    // edited in place.
    void EnableInGridEdit();
    // Space on the manual-sum column switches the mark instead of marking
    // the row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillCalcChoice();
    void CalcChoiceChanged(int index);
    TZdnRowState RowStateAt(int row) const;

    std::unique_ptr<TMTable> rows_;
    bool saving_ = false;
    bool sessionTasks_ = false;
    TSessionTasks* kept_ = nullptr;
    QWidget* pClc_ = nullptr;
    QComboBox* eClc_ = nullptr;
    QCheckBox* eVirtual_ = nullptr;
    QLabel* lPeriod_ = nullptr;
    QAction* nDelSel_ = nullptr;
    QAction* nFillZdn_ = nullptr;
    QAction* btnChDate_ = nullptr;
    TDateTime periodDate_;
    int clcFilter_ = -1;
    int cardKind_ = 0;
    bool fillingChoice_ = false;
};

// "Задания": the tasks of the current place for one month.
class TGridZdn : public TGridZdnCustom {
    Q_OBJECT

public:
    explicit TGridZdn(QWidget* parent = nullptr);
    void GetColumnDefs(QStringList& lines) override;
    void UpdateCaption() override;
    TZpZdnFilter* FltZdn() const { return fltZdn_; }
    TZpEmpFilter* FltEmp() const { return fltEmp_; }
    // The place field: only for the head branch, else nullptr.
    TFltZpPlaces* FltPlace() const { return fltPlace_; }

protected:
    QString OwnWhere() override;
    bool ChecksPlace() const override { return true; }

private:
    TZpZdnFilter* fltZdn_ = nullptr;
    TZpEmpFilter* fltEmp_ = nullptr;
    TFltZpPlaces* fltPlace_ = nullptr;
    TFltCou* fltCou_ = nullptr;
};

// The tasks of one order or input document (NewOrdCode), in every month
// and place: the task page of the document cards, which learn of every
// change.
class TGridZdnByOrd : public TGridZdn {
    Q_OBJECT

public:
    explicit TGridZdnByOrd(QWidget* parent = nullptr);
    QAction* NAddByGrp() const { return nAddByGrp_; }
    // "Добавить списком": group input of the document's tasks.
    void AddByGroup();
    QString GetWhere() override;
    void DoChange() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    QAction* nAddByGrp_ = nullptr;
};

// "Задания" of one employee (the master value): the task page of the
// employee card.
class TGridEmpZdn : public TGridZdnCustom {
    Q_OBJECT

public:
    explicit TGridEmpZdn(QWidget* parent = nullptr);
    void GetColumnDefs(QStringList& lines) override;
    void UpdateCaption() override;
    // Only the tasks of these keys (a comma list), of whatever month.
    QString KeyList;
    QString GetWhere() override;

protected:
    QString OwnWhere() override;
    void PresetNewTask(TTableRec& task) override;
    QList<int> ClosedChoiceCalcs() const override;
};

// The employee card's task page: a TGridEmpZdn whose master is the card's
// employee record (key field KeyEmp).
TPageFormClass EmpZdnPageClass();

// Opens "Задания" of the current place as a free window.
void ShowTaskList(QWidget* mainForm);
// Hooks the task list into the main window's menu.
void RegisterTaskCommands();
