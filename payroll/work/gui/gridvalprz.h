#pragma once

#include "payroll/refs/przrefs.h"
#include "payroll/work/gui/gridempbase.h"

class TFltIntSimple;
class TFltSelect;
class TFltZpPlaces;
class TZpEmpFilter;
class TGridInpPrzByPrz;

// "Характеристики": rows of ZpValPrz with their characteristic, date, type
// and value, in the mode its host gives: on the employee card (1) the
// employee's values in force in the chosen month (the value at the start of
// the month and every value begun inside it); on an order card (2) the
// values the order set; elsewhere (0) every value with its owner. Values
// are changed on the value card in any month.
class TGridValPrz : public TGridEmpBase {
    Q_OBJECT

public:
    explicit TGridValPrz(QWidget* parent = nullptr);
    ~TGridValPrz() override;

    int Mode() const { return mode_; }
    void SetMode(int mode);

    int Execute() override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    void PrepareQuery() override;
    void SetDataSetActive(bool active) override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool IsCurrentPeriod() const override { return true; }
    void UpdateCaption() override;

protected:
    // The values in force in the period's month, rather than all of them.
    virtual bool MonthValues() const { return mode_ == 1; }
    // The owners' names are listed.
    virtual bool ShowsOwners() const { return mode_ != 1; }
    // The keys of the marked rows (the current row marked when none is),
    // with the format of each.
    QList<QPair<int, int>> MarkedKeysWithFmt();
    // The key of the current row is read again and the list reopened.
    void ReopenKeepingRow();

private:
    int mode_ = -1;
    TZpPrzFmtGetText fmtText_;
    TZpPrzValGetText valText_;
    TZpPrzRecNameGetText ownerText_;
};

// The values page of an order card: beside the list, "Добавить списком"
// (one numeric characteristic for many employees), and for the marked
// values "Изменить дату отмеченным", "Изменить значение отмеченным" and
// "Удалить отмеченные".
class TGridValPrzByDoc : public TGridValPrz {
    Q_OBJECT

public:
    explicit TGridValPrzByDoc(QWidget* parent = nullptr);
    ~TGridValPrzByDoc() override;

    void UpdateActions(bool enabled) override;

    void AddByList();
    // The date asked ("Изменение начала действия") for the marked values.
    bool ChangeMarkedDates();
    // The number asked ("Введите значение") for the marked numeric values;
    // "Недопустимое значение: " and the text for one that is not a number.
    bool ChangeMarkedValues();
    bool DeleteMarkedValues();
    TGridInpPrzByPrz* InputWindow() const { return input_; }

private:
    // Tells the card that its values changed, so it locks its date.
    void Changed();
    // Sets the marked values (numeric ones only, when asked) and reopens.
    bool UpdateMarked(const QString& assignment, bool numbersOnly);

    QAction* btnAddList_ = nullptr;
    QAction* nChgDate_ = nullptr;
    QAction* nChgVal_ = nullptr;
    QAction* nDelSel_ = nullptr;
    TGridInpPrzByPrz* input_ = nullptr;
};

// "Дополнительные характеристики": the values of the organisation (1), the
// subdivisions (2) or the employees (3) in force in a month, entered,
// changed and deleted one by one on the value card, or the marked ones
// deleted at once; the organisation's and subdivisions' are read-only
// outside the head branch. The employees' are chosen by the payroll's
// employee filter (starting at the current subdivision), by branch and, in
// the head branch, by place (starting at the current one; elsewhere the
// current place only); a row may be changed only by a user with the right
// on its branch and, where the row has a place, at the current place.
class TGridInpPrz : public TGridValPrz {
    Q_OBJECT

public:
    explicit TGridInpPrz(QWidget* parent = nullptr);

    int OwnerKind() const { return kind_; }
    void SetOwnerKind(int kind);
    TZpEmpFilter* EmpFilter() const { return fltEmp_; }
    QAction* NDelSel() const { return nDelSel_; }
    // "Удалить отмеченные": the marked values (the current one when none
    // is marked) after the user's consent; the list is read again.
    bool DeleteMarkedValues();

    int Execute() override;
    QDialog* CreateCardForm(int code) override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    void PrepareQuery() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void UpdateActions(bool enabled) override;
    void UpdateCaption() override;

protected:
    bool MonthValues() const override { return true; }
    bool ShowsOwners() const override { return kind_ != 1; }

private:
    // Kind 3: whether the current row may be changed here.
    bool RowChangeable() const;

    int kind_ = 0;
    TFltIntSimple* fltDefCode_ = nullptr;
    TFltIntSimple* fltKeySbd_ = nullptr;
    TFltZpPlaces* fltPlace_ = nullptr;
    TFltSelect* fltCou_ = nullptr;
    TZpEmpFilter* fltEmp_ = nullptr;
    QAction* nDelSel_ = nullptr;
};

// Registers the characteristics page of the employee card and the main
// menu's characteristics of the organisation, subdivisions and employees.
void RegisterValPrzPages();
