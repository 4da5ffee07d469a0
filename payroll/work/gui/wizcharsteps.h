#pragma once

#include "payroll/work/sessiontasks.h"

#include <QObject>
#include <QSet>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QWizard;
class QWizardPage;
class TAdmZdnGrid;
class TCharOrder;
class TLwQuery;
class TPrzEditGrid;
class TTableRec;

// The steps an order changing one employee's characteristics shares with
// the transfer: the group " Предполагаемые действия " on the first step,
// a grid each of the characteristics to add, change and end (with
// "История" of the selected one), and the tasks the order gives, all filled
// from the order template that fits the employee.
class TWizCharSteps : public QObject {
    Q_OBJECT

public:
    // The wizard's page ids of the three grids and of the tasks. emp: the
    // employee's record (read or edited by the wizard); not owned.
    struct TPages {
        int Add;
        int Change;
        int Stop;
        int Tasks;
    };
    TWizCharSteps(QWizard& wizard, TCharOrder& order, TTableRec& emp, const TPages& pages);
    ~TWizCharSteps() override;

    QGroupBox* NewActionsBox(QWidget* parent);
    // The pages, to be set on the wizard under the ids given.
    QWizardPage* NewGridPage(int mode);
    QWizardPage* NewTasksPage();

    TPrzEditGrid* Grid(int mode) const;
    TAdmZdnGrid* Tasks() const { return tasks_; }
    // The tasks the order gathers, kept through a lost connection.
    TSessionTasks& Gathered() { return gathered_; }
    QCheckBox* Action(int mode) const;

    // Reads the action boxes into the order; the pages of the actions not
    // chosen are skipped (and the tasks page when tasksNeedAction and none
    // is chosen).
    void TakeActions(bool tasksNeedAction);
    QSet<int> SkippedPages() const { return skipped_; }
    bool Skips(int id) const { return skipped_.contains(id); }

    // Looks up the template of the kind that fits the employee now (0 for
    // none); false, the error shown, when the lookup failed.
    bool FindTemplate(TLwQuery& query, int kind);
    int TemplateId() const { return templateId_; }

    // Entering a grid page fills its grid from the template; entering the
    // tasks page writes the template's tasks into the session's table and
    // shows them. Errors are shown.
    void PageEntered(int id, TLwQuery& query, TTableRec& order, int place);
    // Leaving the tasks page: no task may fall in a calculation closed for
    // the employee (said when one does).
    bool LeaveTasks(TLwQuery& query);

private:
    void ShowHistory(int mode);

    QWizard& wizard_;
    TCharOrder& order_;
    TTableRec& emp_;
    TPages pages_;
    std::unique_ptr<TPrzEditGrid> grids_[3];
    QCheckBox* actions_[3] = {};
    TAdmZdnGrid* tasks_ = nullptr;
    TSessionTasks gathered_;
    QSet<int> skipped_;
    int templateId_ = 0;
};
