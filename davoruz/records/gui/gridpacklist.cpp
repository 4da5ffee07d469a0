/*
 * Keeps the year, period and branch of a pack list in step with its panel and rebuilds the query
 * from them at each opening. The change handlers store the new value and reopen the list if it is
 * visible; PrepareQuery then settles the branch and asks the derived class for the SQL. Adding and
 * changing are routed to the derived class's Generate and OpenPack. Renumbering goes through the
 * duplicate check first and leaves the actual work to RenumberPacks.
 */
#include "davoruz/records/gui/gridpacklist.h"

#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/gui/yearregpanel.h"
#include "davoruz/core/incarm.h"
#include "libmain/comp/listoperations.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/util/dates.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>

namespace davoruz {

namespace {

// Quarters and months of packs are chosen from 2010 on.
constexpr int kPackPeriodsFirstYear = 2010;

} // namespace

TGridPackList::TGridPackList(QWidget* parent, const QString& periodCaption, const char* periodName,
                             const QStringList& periods)
    : TGridTools(parent)
{
    SetKeyFieldName(QStringLiteral("PackNum"));
    const TActionSet ops = ActionSetOf({kOpAdd, kOpChange, kOpFilter});
    SetOperations(ops);
    // The rows can be looked at by whoever opens the list.
    TActionSet rights = ops;
    rights.set(kOpView);
    SetRights(rights);
    year_ = IncCurrentYear();

    auto* panel = new TYearRegPanel(this);
    yearEdit_ = panel->AddYear("YearEdit", 1990, 2100);
    periodLabel_ = new QLabel(periodCaption, panel);
    panel->AddControl(periodLabel_);
    ePeriod_ = new QComboBox(panel);
    ePeriod_->setObjectName(QString::fromLatin1(periodName));
    ePeriod_->addItems(periods);
    ePeriod_->setCurrentIndex(-1);
    ePeriod_->setEnabled(year_ >= kPackPeriodsFirstYear);
    panel->AddControl(ePeriod_);
    // No branch chosen at first: the head branch's user sees them all.
    eReg_ = panel->AddBranch(0);
    // Connected last, so that filling the boxes above does not call the handlers on a half-built
    // list; the fields already hold the matching start values, -1 for the period and 0 for the
    // branch.
    connect(yearEdit_, &QSpinBox::valueChanged, this, &TGridPackList::YearEditChange);
    connect(ePeriod_, &QComboBox::currentIndexChanged, this, &TGridPackList::EPeriodChange);
    connect(eReg_, &QComboBox::currentIndexChanged, this, &TGridPackList::ERegChange);
}

bool TGridPackList::UserIsHeadCou()
{
    return CurCou() == GetHeadCouCode();
}

QAction* TGridPackList::AddPacksItem(QMenu* menu, const char* name, const QString& caption,
                                     const std::function<void()>& run)
{
    QAction* item = menu ? menu->addAction(caption) : MenuBar()->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    // With the list as context, the connection ends when the list is destroyed, so run is not
    // called on a dead object it may have captured.
    connect(item, &QAction::triggered, this, run);
    return item;
}

void TGridPackList::ReopenIfShown()
{
    // Before the list is shown a change is just stored; the first opening picks it up through
    // PrepareQuery.
    if (isVisible())
        Reopen();
}

void TGridPackList::YearEditChange()
{
    const int year = yearEdit_->value();
    if (year == year_)
        return;
    year_ = year;
    const bool periods = year_ >= kPackPeriodsFirstYear;
    ePeriod_->setEnabled(periods);
    if (!periods) {
        // The signal is held back so that EPeriodChange does not reopen the list a first time, and
        // period_ must therefore be reset by hand. Going from 2010 to 2009 clears the period and
        // reopens once; going back enables the box with nothing chosen.
        const QSignalBlocker block(ePeriod_);
        ePeriod_->setCurrentIndex(-1);
        period_ = -1;
    }
    ReopenIfShown();
}

void TGridPackList::EPeriodChange()
{
    const int period = ePeriod_->currentIndex();
    if (period == period_)
        return;
    period_ = period;
    ReopenIfShown();
}

void TGridPackList::ERegChange()
{
    bool ok = false;
    const int reg = eReg_->currentData().toInt(&ok);
    // An entry without a number, or no entry at all, counts as branch 0, so moving between two
    // such states does not reopen the list.
    if ((ok ? reg : 0) == reg_)
        return;
    reg_ = ok ? reg : 0;
    ReopenIfShown();
}

void TGridPackList::PickOwnBranch()
{
    // Leaves a branch already chosen alone, and if the box has no entry for the user's own one,
    // reg_ stays 0.
    if (reg_ == 0 && !UserIsHeadCou() && CurCou() != 0) {
        const int own = eReg_->findData(CurCou());
        if (own >= 0) {
            // This runs while the query is being prepared, so the change must not reach
            // ERegChange, which would reopen the list from within its own opening.
            const QSignalBlocker block(eReg_);
            eReg_->setCurrentIndex(own);
            // The branch shown is the one generated and written for, else
            // the packs made would belong to no branch and vanish from the
            // list that shows them.
            reg_ = CurCou();
        }
    }
}

void TGridPackList::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Must come before PacksSql(), which reads the branch through Reg().
    PickOwnBranch();
    qSelect()->SetSql(PacksSql());
}

int TGridPackList::CurrentInt(const char* field) const
{
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return 0;
    return rows->FieldValue(QString::fromLatin1(field)).toInt();
}

bool TGridPackList::Operation(int code)
{
    if (code == kOpAdd) {
        Generate();
        return true;
    }
    if (code == kOpChange) {
        OpenPack();
        return true;
    }
    return TGridTools::Operation(code);
}

bool TGridPackList::BranchChosenForGeneration()
{
    // Tests for kRegionHeadCou and not for GetHeadCouCode() as UserIsHeadCou does, so a user of
    // another branch passes even with reg_ at 0.
    if (reg_ == 0 && CurCou() == kRegionHeadCou) {
        ShowMessage(QStringLiteral("Выберите филиал"));
        return false;
    }
    return true;
}

bool TGridPackList::CheckDuplicates()
{
    auto query = std::make_unique<TLwQuery>();
    query->SetDatabaseName(qSelect()->DatabaseName());
    bool none = true;
    try {
        query->SetSql(DuplicatesSql());
        RunQuery(query.get(), true);
        none = query->RowCount() == 0;
        if (!none)
            ShowQueryReport(query.get(), QStringLiteral("Список дублирующихся записей"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
        // A check that failed counts as duplicates found, so Renumber refuses instead of working
        // on records nobody could examine.
        none = false;
    }
    query->Close();
    return none;
}

void TGridPackList::Renumber()
{
    if (!CheckDuplicates()) {
        ShowMessage(QStringLiteral("Нельзя перенумеровать при наличии дублирующихся записей"));
        return;
    }
    int start = 2, step = 1;
    if (!AskRenumbering(start, step))
        return;
    try {
        RenumberPacks(start, step);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Done after an error as well, so the list shows what the database now holds.
    Reopen();
}

} // namespace davoruz
