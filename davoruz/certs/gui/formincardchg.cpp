/*
 * Collects new values for a set of marked cards and applies them in one go. Each row of the dialog
 * pairs a check box with an editor, and CheckAll turns the ticked rows into a TCardMassChange,
 * refusing OK when a value fails validation or no box is ticked. ChangeMarkedCards runs the dialog
 * and hands the change to ApplyCardMassChange only after acceptance, because CheckAll is what
 * fills it.
 */
#include "davoruz/certs/gui/formincardchg.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"
#include "libmain/db/runquery.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

QLineEdit* ChangeEdit(QWidget* parent, const char* name, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(width);
    return edit;
}

} // namespace

TFormIncCardChg::TFormIncCardChg(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormIncCardChg"));
    setWindowTitle(QStringLiteral("Изменение отмеченных"));
    SetBaseCaption(windowTitle());
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    // The layout installs itself on Body(); it must exist before the first AddRow, which fetches
    // it from there with an unchecked cast.
    new QGridLayout(Body());
    eCountryCode_ = ChangeEdit(Body(), "eCountryCode", 3);
    eStatus_ = new QComboBox(Body());
    eStatus_->setObjectName(QStringLiteral("eStatus"));
    // The item data, 1 or 2, is what CheckAll stores in the change; the position in the list is
    // not used.
    eStatus_->addItem(QStringLiteral("Резидент"), 1);
    eStatus_->addItem(QStringLiteral("Нерезидент"), 2);
    eRegCode_ = ChangeEdit(Body(), "eRegCode", 2);
    eInd_ = ChangeEdit(Body(), "eInd", 6);
    eCntrCode_ = ChangeEdit(Body(), "eCntrCode", 3);
    cbCountryCode_ = AddRow(QStringLiteral("Гражданство (код страны)"), "cbCountryCode", eCountryCode_);
    cbStatus_ = AddRow(QStringLiteral("Статус"), "cbStatus", eStatus_);
    cbRegCode_ = AddRow(QStringLiteral("Код региона"), "cbRegCode", eRegCode_);
    cbInd_ = AddRow(QStringLiteral("Индекс"), "cbInd", eInd_);
    cbCntrCode_ = AddRow(QStringLiteral("Код страны"), "cbCntrCode", eCntrCode_);
}

QCheckBox* TFormIncCardChg::AddRow(const QString& caption, const char* boxName, QWidget* editor)
{
    auto* grid = static_cast<QGridLayout*>(Body()->layout());
    auto* box = new QCheckBox(caption, Body());
    box->setObjectName(QString::fromLatin1(boxName));
    const int row = grid->rowCount();
    grid->addWidget(box, row, 0);
    grid->addWidget(editor, row, 1);
    // toggled fires only on a change of state, so the editor is disabled by hand to match its
    // unticked box.
    editor->setEnabled(false);
    connect(box, &QCheckBox::toggled, editor, &QWidget::setEnabled);
    return box;
}

bool TFormIncCardChg::CheckAll()
{
    // Starts from an empty change on every OK, so that a value accepted in an earlier, refused
    // attempt does not survive after its box is unticked.
    change_ = TCardMassChange();
    QString text;
    if (cbCountryCode_->isChecked()) {
        if (!ValidateStrControl(text, eCountryCode_, true, 3))
            return false;
        change_.CountryCode = text;
    }
    if (cbStatus_->isChecked())
        change_.Status = eStatus_->currentData().toInt();
    if (cbRegCode_->isChecked()) {
        if (!ValidateStrControl(text, eRegCode_, true, 2))
            return false;
        change_.RegCode = text;
    }
    if (cbInd_->isChecked()) {
        if (!ValidateStrControl(text, eInd_, true, 6))
            return false;
        change_.Ind = text;
    }
    if (cbCntrCode_->isChecked()) {
        int code = 0;
        if (!ValidateIntControl(code, eCntrCode_, true))
            return false;
        change_.CntrCode = code;
    }
    if (change_.IsEmpty()) {
        ShowMessage(QStringLiteral("Нет отмеченных"));
        return false;
    }
    return TChildFormAvto::CheckAll();
}

bool ChangeMarkedCards(const QList<int>& cardKeys)
{
    if (cardKeys.isEmpty())
        return false;
    TFormIncCardChg dialog;
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    try {
        // A result of zero counts as not changed, and an exception is shown and also gives false.
        return ApplyCardMassChange(dialog.Change(), cardKeys) > 0;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}
