/*
 * Puts two month editors above a list and keeps the last accepted period in from_ and to_. An edit
 * arrives in Edited, which accepts it, ignores it while a month is missing, or rolls it back
 * through SetPeriod. OnChanged runs only for an accepted edit.
 */
#include "payroll/absence/gui/monthperiodpanel.h"

#include "libmain/comp/monthyearedit.h"
#include "libmain/forms/gridtools.h"
#include "payroll/work/zdnrules.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>

TMonthPeriodPanel::TMonthPeriodPanel(TGridTools* list) : QWidget(list)
{
    setObjectName(QStringLiteral("pPeriod"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("Период:"), this));
    row->addWidget(new QLabel(QStringLiteral("c"), this));
    eFrom_ = new TMonthYearEdit(this);
    eFrom_->setObjectName(QStringLiteral("eFrom"));
    row->addWidget(eFrom_);
    row->addWidget(new QLabel(QStringLiteral("по"), this));
    eTo_ = new TMonthYearEdit(this);
    eTo_->setObjectName(QStringLiteral("eTo"));
    row->addWidget(eTo_);
    row->addStretch(1);
    // Only a box layout can take a widget at a given index; with another layout the panel remains
    // a plain child of the list.
    if (auto* box = qobject_cast<QBoxLayout*>(list->PanelGrid()->layout()))
        box->insertWidget(0, this);
    eFrom_->OnChange = [this](QObject*) { Edited(true); };
    eTo_->OnChange = [this](QObject*) { Edited(false); };
}

void TMonthPeriodPanel::SetPeriod(TDateTime from, TDateTime to)
{
    from_ = MonthOf(from);
    to_ = MonthOf(to);
    // Silences Edited while the editors are written one after the other. Going from
    // January–February to May–June passes through May–February, which Edited would refuse.
    setting_ = true;
    eFrom_->SetDate(from_);
    eTo_->SetDate(to_);
    setting_ = false;
}

TDateTime TMonthPeriodPanel::LastDay() const
{
    // Steps to the next month and back one day, so month lengths need no table: February 2024
    // leads to 1 March and then to 29 February.
    return TDateTime::FromQDate(to_.ToQDate().addMonths(1).addDays(-1));
}

void TMonthPeriodPanel::Edited(bool fromChanged)
{
    if (setting_)
        return;
    const TDateTime from = MonthOf(eFrom_->GetDate());
    const TDateTime to = MonthOf(eTo_->GetDate());
    if (from.IsZero() || to.IsZero())
        return;
    // Equal months are accepted as a period of one month.
    if (to < from) {
        ShowMessage(QStringLiteral("Измените расчетный период"));
        // The editor changed goes back to the month it had.
        SetPeriod(from_, to_);
        (fromChanged ? static_cast<QWidget*>(eFrom_) : eTo_)->setFocus();
        return;
    }
    from_ = from;
    to_ = to;
    if (OnChanged)
        OnChanged();
}
