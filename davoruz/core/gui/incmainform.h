#pragma once

#include "libmain/forms/custommainform.h"

#include <QHash>

#include <functional>

class QLabel;
class QToolBar;
class TRecSource;
class TFldRec;
class TCustomRef;

namespace davoruz {

class TMainForm;
// The windows of the folders above the core hook their menu items in here
// before the main window is made: an item of a registered name runs the
// command instead of standing disabled.
using TIncCommand = std::function<void(TMainForm& form)>;
void RegisterIncCommand(const QString& itemName, TIncCommand command);
void UnregisterIncCommand(const QString& itemName);
// A report item of the users' report configuration that a folder above the
// core puts into the menu "Отчеты" right after the item afterItem, once the
// database is open; the maker answers nullptr when the configuration does
// not provide the item, and nothing is inserted.
using TIncMenuEntry = std::function<QAction*(TMainForm& form)>;
void RegisterIncMenuEntry(const QString& afterItem, TIncMenuEntry entry);
void UnregisterIncMenuEntry(const QString& afterItem);

// The income program's main window: the menus of tax cards, certificates,
// reports, utilities and configuration; the status bar with the user and
// the current income place and period; the bottom bar of the framework's
// current place. Items whose windows the program does not have yet are
// disabled and say so in their tip.
class TMainForm : public TCustomMainForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void GetRefNumbers(QMenu* menu, QList<int>& numbers) override;
    // Books 2 and 3 open view-only, their access level restored afterwards.
    void OpenRef(TCustomRef* book, int style) override;
    void BuildRefMenu() override;
    void FinishArm() override;

    // Items that follow the rights, and the user's panel of the status bar.
    void UpdateRightsItems();
    // The place and period panels, and the payroll import's item.
    void UpdatePlaceStatus();
    // The bottom bar from the framework's current place.
    void UpdateBottomBar();
    // "Сменить расчетное место".
    void ChangePlace();
    // "Параметры предприятия": the enterprise parameters of the current
    // place's branch, editable with the configuration right.
    void EditEnterpriseParameters();

    // The reason a disabled item gives in its tip.
    static QString NotBuiltTip();

protected:
    void AfterStart() override;

private:
    // AddItem; an item without action is disabled and says why in its tip.
    QAction* AddCommand(QMenu* menu, const QString& name, const QString& caption,
                        const std::function<void()>& action = nullptr);
    void BuildMenus();
    void SetRightItem(const QString& name, bool allowed, const QString& rightName);
    void InsertMenuEntries();

    QToolBar* buttonBar_ = nullptr;
    QToolBar* mdiBar_ = nullptr;
    QLabel* ePlace_ = nullptr;
    QLabel* eCalcMY_ = nullptr;
    QLabel* eShuser_ = nullptr;
    QLabel* pMess_ = nullptr;
    QLabel* statusUser_ = nullptr;
    QLabel* statusPlace_ = nullptr;
    QLabel* statusPeriod_ = nullptr;
    bool boundToCurrent_ = false;
    bool entriesInserted_ = false;
};

} // namespace davoruz
