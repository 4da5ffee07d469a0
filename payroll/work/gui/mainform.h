#pragma once

#include "libmain/forms/custommainform.h"

#include <QHash>

#include <functional>

class QLabel;
class QMdiArea;
class QToolBar;
class TRecSource;
class TFldRec;
struct TLwFormClass;
class TDateTime;
class TCustomRef;

// The payroll program's main window: the menu of every payroll window with
// the conditions under which its items show, the books of "Справочники", the
// status bar of the user's current values, and the close of a period.
// With the switch "m" the lists it opens are child windows of its area.
class TMainForm : public TCustomMainForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void GetRefNumbers(QMenu* menu, QList<int>& numbers) override;
    // Opening the summary sheets' book fills their menu again afterwards.
    void OpenRef(TCustomRef* book, int style) override;
    void BuildRefMenu() override;
    void FinishArm() override;

    // The status bar from the current values, and the items that follow
    // the user's rights.
    void RefreshStatus();
    // The period close: asks for the month (AskCloseMonthHook) and keeps it.
    void ClosePeriodCommand();
    // The summary sheets of the reports menu, read again.
    void FillSvodMenu();
    // Calculates the employees of the current place in the current
    // calculation, all but those whose calculation is closed.
    void CalcPlaceCommand();
    // The organisation's parameters of the current place's branch, editable
    // with the right "Общая настройка"; the program takes them at once.
    void EditOrganisationSettings();
    // Opens a window from the menu: found again or created, in the child
    // area with the switch "m".
    QWidget* OpenChild(const TLwFormClass& formClass, int key = 0);

    bool IsMultiWindow() const { return mdiArea_ != nullptr; }
    QMdiArea* MdiArea() const { return mdiArea_; }

    // The books of the reference menu, in order (0 a separator).
    static const QList<int>& RefMenuNumbers();

protected:
    void AfterStart() override;

private:
    QAction* AddRefItem(QMenu* menu, const QString& name, const QString& caption, int number);
    void BuildMenus();
    void BuildOrdersMenus();
    void BuildSettingsMenu();
    void AddBranchImportItems();
    void AddMessageItems();
    // An item of a payroll command, disabled when the program has none of that name.
    QAction* InsertPayrollItem(QMenu* menu, QAction* before, const QString& name, const QString& caption);
    void BindCommands();
    void RunItem(QAction* item) override;
    void ApplyRightsVisibility();

    QToolBar* buttonBar_ = nullptr;
    QToolBar* mdiBar_ = nullptr;
    QMdiArea* mdiArea_ = nullptr;
    QLabel* ePlace_ = nullptr;
    QLabel* eCalcMY_ = nullptr;
    QLabel* eCurClc_ = nullptr;
    QLabel* ePodr_ = nullptr;
    QLabel* eShuser_ = nullptr;
    QLabel* pMess_ = nullptr;
    bool boundToCurrent_ = false;
    int hasZdnMonthCnt_ = -1; // not probed yet
};

// The month the period is closed to; the windows layer's month picker by
// default (captioned "Закрыть период"). False when the user cancels.
std::function<bool(TDateTime& month)>& AskCloseMonthHook();
