#pragma once

#include "libmain/forms/gridtools.h"

class TCustomFltDate;
class TFltBoolean;
class TFltCou;
class TFltExist;
class TFltField;
class TZpEmpFilter;

// The payroll's card index: the employee cards (ZpEmp) of the current
// place. Its filter starts on the cards that work today: no dismissal date,
// not an empty card, a period that covers the day. "Дублирующиеся карточки"
// narrows it to the persons who have another card within the same
// restrictions (or, set to "Нет", to those who have none).
class TGridEmp : public TGridTools {
    Q_OBJECT

public:
    explicit TGridEmp(QWidget* parent = nullptr);

    TCustomFltDate* FltBegDate() const { return fltBegDate_; }
    TFltExist* FltDismissed() const { return fltDismissed_; }
    TFltBoolean* FltEmpty() const { return fltEmpty_; }
    TFltField* FltPlace() const { return fltPlace_; }
    TFltCou* FltCou() const { return fltCou_; }
    TFltBoolean* FltDubl() const { return fltDubl_; }
    TZpEmpFilter* FltEmp() const { return fltEmp_; }
    // "Создать ведомость" (button bar and menu "Ведомости"): the payment
    // sheets of the list's employees; "Список ведомостей": the sheets book.
    QAction* NCreateVed() const { return nCreateVed_; }
    QAction* NLsList() const { return nLsList_; }

    // The current place becomes the place filter and the caption's branch.
    void SyncPlace();
    // The user's current subdivision (when there is one) and place become
    // the filter's.
    void TakeCurrentValues();

    int Execute() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    void UpdateCaption() override;
    void FillOrderFromColumns(QStringList& items) override;
    void UpdateMenus() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    // The order of the staff list, then the name: the list's default.
    static QString StaffOrder();
    // The employees the list's filter lets through, as a condition on
    // "Emp" that stands in any statement.
    QString FilteredKeysCondition();

protected:
    // The list's own filter fields, added once at creation.
    virtual void AddFilterFields();
    // The rows the list shows (alias Emp) and what a descendant selects and
    // joins besides.
    virtual QString SourceTable() const;
    virtual QString ExtraColumns() const { return QString(); }
    virtual QStringList ExtraJoins() const { return QStringList(); }
    // The FROM line and the joins of the list's statement.
    QStringList FromLines() const;

private:
    TCustomFltDate* fltBegDate_ = nullptr;
    TZpEmpFilter* fltEmp_ = nullptr;
    TFltExist* fltDismissed_ = nullptr;
    TFltBoolean* fltEmpty_ = nullptr;
    TFltField* fltPlace_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    TFltBoolean* fltDubl_ = nullptr;
    QAction* nCreateVed_ = nullptr;
    QAction* nLsList_ = nullptr;
    int syncedPlace_ = -1;
    QString captionSuffix_;
};
