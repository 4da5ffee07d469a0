/*
 * Asks for the begin and end dates of one task and changes them through ChangeTaskDates when the
 * dialog is confirmed. The caller gives the task key and context to the constructor and fills the
 * editors with SetDates; CheckAll then reads, checks and writes them.
 */
#include "payroll/work/gui/formchgzdndate.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/validate.h"
#include "libmain/db/lwdatabaselist.h"
#include "payroll/work/zdnstore.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The mask takes digits only and keeps the dots in place, matching the dd.MM.yyyy text that
// SetDates puts in.
QLineEdit* DateEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setInputMask(QStringLiteral("99.99.9999"));
    return edit;
}

} // namespace

TFormChgZdnDate::TFormChgZdnDate(int keyZdn, const TZdnEditContext& context, QWidget* parent)
    : TChildFormAvto(parent), keyZdn_(keyZdn), context_(context)
{
    setObjectName(QStringLiteral("FormChgZdnDAte"));
    setWindowTitle(QStringLiteral("Изменение даты задания"));
    FixedCaptions = true;
    DbBound = false;
    SetMode(kOpChange);
    auto* form = new QFormLayout(Body());
    label1_ = new QLabel(Body());
    label1_->setObjectName(QStringLiteral("Label1"));
    label2_ = new QLabel(Body());
    label2_->setObjectName(QStringLiteral("Label2"));
    form->addRow(label1_);
    form->addRow(label2_);
    eBegDate_ = DateEdit(Body(), "eBegDAte");
    eEndDate_ = DateEdit(Body(), "eEndDAte");
    form->addRow(QStringLiteral("Дата начала"), eBegDate_);
    form->addRow(QStringLiteral("Дата окончания"), eEndDate_);
}

void TFormChgZdnDate::SetDates(TDateTime begin, TDateTime end)
{
    const auto text = [](TDateTime d) {
        // A zero date leaves the editor blank instead of showing a date nobody entered.
        return d.IsZero() ? QString() : d.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
    };
    eBegDate_->setText(text(begin));
    eEndDate_->setText(text(end));
}

bool TFormChgZdnDate::CheckAll()
{
    TDateTime begin, end;
    // The checks stop at the first failure, so the end date is looked at only once the begin date
    // has passed.
    if (!ValidateDateControl(begin, eBegDate_, false) || !ValidateDateControl(end, eEndDate_, false))
        return false;
    // The write happens while the dialog is still open: a refused change returns false with the
    // cursor in the end date, ready for correction.
    if (!ChangeTaskDates(GetCurDatabaseName(), keyZdn_, begin, end, context_)) {
        eEndDate_->setFocus();
        return false;
    }
    return TChildFormAvto::CheckAll();
}
