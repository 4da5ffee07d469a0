/*
 * Asks for a replacement code and returns it only once it has passed the check. The picker and
 * CheckAll both use ClosedPeriodDate, so codes are offered and accepted by the same date.
 */
#include "payroll/accounting/gui/formcngcbc.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "payroll/accounting/buhcbcchange.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/pickcbc.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QPushButton>

TFormCngCbc::TFormCngCbc(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormCngCbc"));
    DbBound = false;
    FixedCaptions = true;
    auto* form = new QFormLayout(Body());
    eCbc_ = new TLwEditCustom(Body());
    eCbc_->setObjectName(QStringLiteral("ECbc"));
    eCbc_->setMaxLength(20);
    // The button offers the codes a balance may be given on the balance date.
    eCbc_->SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
    eCbc_->SetButtonHint(QStringLiteral("Выбрать КВК из справочника"));
    eCbc_->OnButtonClick = [this](QObject*) {
        // The condition is built when the picker calls for it, with the prefix it passes, so the
        // date is read then and not when the window opens.
        PickCbc(eCbc_, [](const QString& prefix) { return NewCbcCond(prefix, ClosedPeriodDate()); });
    };
    form->addRow(QStringLiteral("Новое КВК"), eCbc_);
    SetMode(kOpChange);
    // The captions are fixed, so the buttons keep what they are given here.
    BtnOk()->setText(GetOkCaption());
    resize(360, sizeHint().height());
}

QString TFormCngCbc::GetOkCaption() const
{
    return QStringLiteral("Заменить");
}

bool TFormCngCbc::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    auto query = NewBuhQuery();
    // An empty result means the code is accepted. Otherwise the text is the message for the user,
    // and the window stays open with the focus on the field.
    const QString error = NewCbcError(*query, eCbc_->text(), ClosedPeriodDate());
    if (error.isEmpty())
        return true;
    ShowMessage(error);
    eCbc_->setFocus();
    return false;
}

bool AskNewCbcDialog(const QString& caption, QString& cbc)
{
    TFormCngCbc dialog;
    dialog.setWindowTitle(caption);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // Assigned only on this path, so a cancelled window leaves the caller's string alone.
    cbc = dialog.ECbc()->text().trimmed();
    return true;
}
