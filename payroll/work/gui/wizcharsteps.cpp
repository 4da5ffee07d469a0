/*
 * Builds and drives the wizard pages for adding, changing and ending an employee's
 * characteristics, and for the tasks that go with them. The constructor makes one grid per mode
 * and gives the order plain pointers to the grids and to the gathered tasks. The action boxes and
 * pages have to be built before they are read or entered. Finding a template stores its id, and
 * entering a page then fills that page from it, again only when the template, the employee or the
 * start date has changed. The arrays of three run in mode order, mode 1 at index 0.
 */
#include "payroll/work/gui/wizcharsteps.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/gui/przwindows.h"
#include "payroll/work/gui/formwizadmittance.h"
#include "payroll/work/gui/przeditgrid.h"
#include "payroll/work/gui/wizardsteps.h"
#include "payroll/work/orderchars.h"
#include "payroll/work/ordertemplates.h"
#include "payroll/work/przeditrows.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

namespace {

// The field must exist in the record, as the lookup result is used at once.
int IntOfRec(const TTableRec& rec, const char* name)
{
    return rec.FieldByName(QString::fromLatin1(name))->GetAsInteger();
}

// The action and subtitle texts are UTF-8 and shown to the clerk. The suffix is plain ASCII and
// completes object names: mode 1 gives cbAdd, TabPrzAdd and GridPrzAdd.
struct TModeLook {
    const char* action;
    const char* subtitle;
    const char* suffix;
};

// By mode 1 add, 2 change, 3 end.
const TModeLook kModes[3] = {
    {"Добавить характеристики", "Добавление дополнительных характеристик", "Add"},
    {"Изменить характеристики", "Изменение дополнительных характеристик", "Change"},
    {"Снять характеристики", "Снятие дополнительных характеристик", "Stop"},
};

// The persons' characteristics are held by employees.
constexpr int kEmployeeOwner = 3;

} // namespace

// The wizard is the parent and so deletes this object. The order and the employee's record are
// held by reference and must outlive it, and the order must not use its grid pointers once the
// steps are gone.
TWizCharSteps::TWizCharSteps(QWizard& wizard, TCharOrder& order, TTableRec& emp, const TPages& pages)
    : QObject(&wizard), wizard_(wizard), order_(order), emp_(emp), pages_(pages)
{
    for (int mode = TPrzEditRows::kInsert; mode <= TPrzEditRows::kStop; ++mode)
        grids_[mode - 1] = std::make_unique<TPrzEditGrid>(mode, &wizard);
    order_.Added = grids_[0].get();
    order_.Changed = grids_[1].get();
    order_.Stopped = grids_[2].get();
    order_.Gathered = &gathered_;
}

// Defined here because the header only declares TPrzEditGrid, and unique_ptr needs the complete
// type to delete it.
TWizCharSteps::~TWizCharSteps() = default;

TPrzEditGrid* TWizCharSteps::Grid(int mode) const
{
    return grids_[mode - 1].get();
}

QCheckBox* TWizCharSteps::Action(int mode) const
{
    return actions_[mode - 1];
}

// Fills actions_, which TakeActions reads without a null test, so the box must be made first.
QGroupBox* TWizCharSteps::NewActionsBox(QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral(" Предполагаемые действия "), parent);
    box->setObjectName(QStringLiteral("gbActions"));
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < 3; ++i) {
        actions_[i] = new QCheckBox(QString::fromUtf8(kModes[i].action), box);
        actions_[i]->setObjectName(QStringLiteral("cb") + QLatin1String(kModes[i].suffix));
        layout->addWidget(actions_[i]);
    }
    actions_[1]->setChecked(true);
    return box;
}

QWizardPage* TWizCharSteps::NewGridPage(int mode)
{
    const TModeLook& look = kModes[mode - 1];
    // Kept in a variable because the call below takes a bare pointer to its bytes.
    const QByteArray name = QByteArray("TabPrz") + look.suffix;
    QWizardPage* page = NewWizardPage(QString::fromUtf8(look.subtitle), name.constData());
    auto* layout = new QHBoxLayout(page);
    auto* view = new QTableView(page);
    view->setObjectName(QStringLiteral("GridPrz") + QLatin1String(look.suffix));
    layout->addWidget(view, 1);
    grids_[mode - 1]->Attach(view);
    auto* history = new QPushButton(QStringLiteral("История"), page);
    history->setObjectName(QStringLiteral("btnHistory"));
    layout->addWidget(history, 0, Qt::AlignVCenter);
    // With this object as the context, Qt drops the connection when the steps are destroyed before
    // the button.
    connect(history, &QPushButton::clicked, this, [this, mode] { ShowHistory(mode); });
    return page;
}

// Creates tasks_, which PageEntered uses without a null test, so the page must be built before the
// tasks step is entered.
QWizardPage* TWizCharSteps::NewTasksPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Задания"), "TabZdn");
    auto* layout = new QVBoxLayout(page);
    tasks_ = new TAdmZdnGrid(emp_, page);
    tasks_->StartsWithCard = false;
    // The plain widget flag makes the grid a part of the page instead of a window of its own.
    tasks_->setWindowFlags(Qt::Widget);
    tasks_->UseSessionTasks(gathered_);
    layout->addWidget(tasks_);
    return page;
}

// The skipped set is rebuilt from nothing, so a box changed after going back takes effect on the
// next call. With only the change box ticked, the add and stop pages are skipped and the tasks
// page stays.
void TWizCharSteps::TakeActions(bool tasksNeedAction)
{
    order_.AddChars = actions_[0]->isChecked();
    order_.ChangeChars = actions_[1]->isChecked();
    order_.StopChars = actions_[2]->isChecked();
    skipped_.clear();
    const int grids[3] = {pages_.Add, pages_.Change, pages_.Stop};
    for (int i = 0; i < 3; ++i)
        if (!actions_[i]->isChecked())
            skipped_.insert(grids[i]);
    if (tasksNeedAction && !order_.AnyAction())
        skipped_.insert(pages_.Tasks);
    NumberWizardSteps(wizard_, skipped_);
}

// Matches the employee's values as they are at the call, so it has to run again after the wizard
// edits them. On an exception templateId_ keeps its earlier value.
bool TWizCharSteps::FindTemplate(TLwQuery& query, int kind)
{
    try {
        templateId_ = FindOrderTemplate(query, kind, IntOfRec(emp_, "Podr"), IntOfRec(emp_, "Kat"),
                                        IntOfRec(emp_, "VidOpl"), IntOfRec(emp_, "GrpCode"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}

void TWizCharSteps::PageEntered(int id, TLwQuery& query, TTableRec& order, int place)
{
    // What a page was last filled for; the clerk's edits stay while the
    // template, the employee and the order's start are the same.
    const QString filledFor =
        QString::number(templateId_) + u'/' + QString::number(IntOfRec(emp_, "KeyEmp")) + u'/'
        + QString::number(order.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime().ToQDate().toJulianDay());
    try {
        const int grids[3] = {pages_.Add, pages_.Change, pages_.Stop};
        for (int i = 0; i < 3; ++i) {
            if (id != grids[i])
                continue;
            TPrzEditGrid* grid = grids_[i].get();
            // For template 12 and employee 345 the key is "12/345/" and the Julian day of the
            // start date. It is stored only after the filling went through, so a failed one is
            // tried again on the next entry with the same values.
            if (grid->property("filledFor").toString() != filledFor) {
                grid->Table->Close();
                grid->LoadTemplateLines(templateId_, emp_, order);
                grid->Refresh();
                grid->setProperty("filledFor", filledFor);
            }
        }
        if (id == pages_.Tasks) {
            if (tasks_->property("filledFor").toString() != filledFor) {
                FillTemplateTasks(query, templateId_, emp_, false, order, ZpCurrent().CurCalcMY, place);
                // Taken after the fill, so that the gathered tasks include those the template has
                // just given.
                gathered_.Take(query);
                tasks_->setProperty("filledFor", filledFor);
            }
            // The order has no key until it is written: its tasks get it then.
            tasks_->NewOrdCode = 0;
            tasks_->SetMasterValue(IntOfRec(emp_, "KeyEmp"));
            tasks_->Execute();
            tasks_->Reopen();
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

// An exception is shown and gives false, so a check that could not run does not count as passed.
bool TWizCharSteps::LeaveTasks(TLwQuery& query)
{
    try {
        return CheckClosedTemplateTasks(query, IntOfRec(emp_, "KeyEmp"), ZpCurrent().CurCalcMY);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

void TWizCharSteps::ShowHistory(int mode)
{
    TPrzEditGrid* grid = grids_[mode - 1].get();
    if (!grid->View())
        return;
    // With no current cell the row is -1. The range test keeps Value from being asked for a row
    // the grid does not have.
    const int row = grid->View()->currentIndex().row();
    if (row < 0 || row >= grid->RowCount())
        return;
    ShowPrzHistory(grid->Value(row, QStringLiteral("HdrID")).toInt(), IntOfRec(emp_, "KeyEmp"), kEmployeeOwner,
                   grid->Value(row, QStringLiteral("Name")).toString());
}
