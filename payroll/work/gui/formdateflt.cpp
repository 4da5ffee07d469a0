/*
 * Lets the user edit a period in a small modal dialog and hands it back. AskDateRange fills both
 * editors from the caller's dates, runs the form and copies the dates back only after OK, which
 * CheckAll can refuse.
 */
#include "payroll/work/gui/formdateflt.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Label and editor go to the end of the row, so the order of the calls is the order on screen.
// Both dates become required here, not in the constructor.
TDateEdit* AddDateEdit(QWidget* parent, QHBoxLayout* row, const QString& caption, const char* name)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->Required = true;
    edit->SetLabelControl(label);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit);
    return edit;
}

} // namespace

TFormDateFlt::TFormDateFlt(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDateFlt"));
    setWindowTitle(QStringLiteral("Фильтр на период"));
    // No record behind it: OK runs the checks of a change.
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);

    auto* layout = new QVBoxLayout(Body());
    auto* box = new QGroupBox(QStringLiteral("За период"), Body());
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(box);
    eBegDate_ = AddDateEdit(box, row, QStringLiteral("c"), "eBegDate");
    eEndDate_ = AddDateEdit(box, row, QStringLiteral("по"), "eEndDate");
    layout->addWidget(box);
}

bool TFormDateFlt::CheckAll()
{
    // The order matters: the two dates are compared only after the base checks have passed, and a
    // failure of either keeps OK from being accepted.
    return TChildFormAvto::CheckAll() && ValidateDateRange(eBegDate_, eEndDate_);
}

bool AskDateRange(TDateTime& start, TDateTime& end)
{
    TFormDateFlt dialog;
    dialog.EBegDate()->SetDate(start);
    dialog.EEndDate()->SetDate(end);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    start = dialog.EBegDate()->Date();
    end = dialog.EEndDate()->Date();
    return true;
}
