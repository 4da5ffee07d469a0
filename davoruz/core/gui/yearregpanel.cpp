/*
 * Lays out the strip of controls above a list's grid and supplies the default year, the branch
 * list and the rights such lists share. Controls stand left to right in the order of the Add
 * calls. A caller ends the row either with AddBranch, which closes it itself, or with Finish.
 */
#include "davoruz/core/gui/yearregpanel.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/incrights.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/records/operationcodes.h"
#include "libmain/util/dates.h"
#include "payroll/refs/coubranches.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

TYearRegPanel::TYearRegPanel(TGridCustomDataSet* list) : QWidget(list)
{
    setObjectName(QStringLiteral("PanelTop"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(4, 2, 4, 2);
    if (auto* box = qobject_cast<QBoxLayout*>(list->PanelGrid()->layout()))
        box->insertWidget(0, this);
}

QSpinBox* TYearRegPanel::AddYear(const char* name, int min, int max)
{
    row_->addWidget(new QLabel(QStringLiteral("За"), this));
    auto* year = new QSpinBox(this);
    year->setObjectName(QString::fromLatin1(name));
    year->setRange(min, max);
    // The range must be set first: a spin box clamps its value, and under Qt's default range of 0
    // to 99 the year 2024 would become 99.
    year->setValue(IncCurrentYear());
    row_->addWidget(year);
    row_->addWidget(new QLabel(QStringLiteral("год"), this));
    return year;
}

QCheckBox* TYearRegPanel::AddCheck(const char* name, const QString& caption)
{
    auto* check = new QCheckBox(caption, this);
    check->setObjectName(QString::fromLatin1(name));
    row_->addWidget(check);
    return check;
}

void TYearRegPanel::AddControl(QWidget* control)
{
    row_->addWidget(control);
}

QComboBox* TYearRegPanel::AddBranch(int code)
{
    auto* label = new QLabel(QStringLiteral("RUZ"), this);
    label->setObjectName(QStringLiteral("LReg"));
    row_->addWidget(label);
    auto* branch = new QComboBox(this);
    branch->setObjectName(QStringLiteral("EReg"));
    branch->setMinimumWidth(200);
    FillIncCou(branch, code);
    row_->addWidget(branch);
    Finish();
    return branch;
}

void TYearRegPanel::Finish()
{
    row_->addStretch();
}

int IncCurrentYear()
{
    return IncMainParams().Year > 0 ? IncMainParams().Year : Today().ToQDate().year();
}

void FillIncCou(QComboBox* box, int code)
{
    const bool head = CurCou() == GetHeadCouCode();
    box->clear();
    for (const QString& line : CouLookupItems(code, 1, false, true, head)) {
        // The code follows the last semicolon, so a name may hold semicolons itself: "A;B;12"
        // gives the text "A;B" and the code 12.
        const qsizetype semicolon = line.lastIndexOf(u';');
        box->addItem(line.left(semicolon), line.mid(semicolon + 1).toInt());
    }
    // A code that is not offered gets its own line, so the search below finds an index.
    if (box->findData(code) < 0)
        box->insertItem(0, FormatCouName(code), code);
    box->setCurrentIndex(box->findData(code));
    box->setEnabled(head);
}

TActionSet EsnAdvanceRights(TActionSet always, const TActionSet& edits)
{
    // The two levels are tested separately, and always is a copy, so the caller's set stays as it
    // was.
    if (IncRights().CanEsnAdvance(0))
        always.set(kOpView);
    if (IncRights().CanEsnAdvance(1))
        always |= edits;
    return always;
}
