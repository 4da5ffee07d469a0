/*
 * Builds the dialog for an employee's personal data as rows of a caption and an editor, each
 * editor tied to a record field by its name. The constructor also asks the current workstation
 * object whether to show the account panel and, within it, the choice of bank. Nothing is saved
 * here, and SetCheckRequired switches the mandatory fields on and off.
 */
#include "payroll/work/gui/formchgemp.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "payroll/work/wgbkarm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Makes one row with an editor of type T, which is also the returned value, so callers can set
// limits on it. The parent widget owns both editor and label. SetLabelControl is compiled only for
// types derived from TLwEditCustom, so other editors need not have it.
template <class T>
T* AddRow(QFormLayout* form, QWidget* parent, const QString& caption, const char* name, const char* field)
{
    auto* edit = new T(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    form->addRow(label, edit);
    if constexpr (std::is_base_of_v<TLwEditCustom, T>)
        edit->SetLabelControl(label);
    return edit;
}

// Gives null both when there is no workstation object and when it is of another class; the
// constructor then hides the account panel.
TWgbkArm* ArmOrNull()
{
    return dynamic_cast<TWgbkArm*>(GetCustomArm());
}

} // namespace

TFormChgEmp::TFormChgEmp(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormChgEmp"));
    SetBaseCaption(QStringLiteral("Изменение данных о работнике"));
    FixedCaptions = true;
    // The employee card writes what the dialog gathered.
    DbBound = false;
    auto* form = new QFormLayout(Body());
    eFio_ = AddRow<TFldEdit>(form, Body(), QStringLiteral("Фамилия, имя, отчество"), "eFio", "Fio");
    eFio_->setMaxLength(80);
    eSex_ = AddRow<TFldComboBox>(form, Body(), QStringLiteral("Пол"), "eSex", "Sex");
    eSex_->SetChoiceList({QStringLiteral("Мужской;М"), QStringLiteral("Женский;Ж")});
    eBirthDay_ = AddRow<TDateEdit>(form, Body(), QStringLiteral("Дата рождения"), "eBirthDay", "BirthDay");
    eBegDate_ = AddRow<TDateEdit>(form, Body(), QStringLiteral("Дата приема на работу"), "eBegDate", "BegDate");
    eEndDate_ = AddRow<TDateEdit>(form, Body(), QStringLiteral("Дата увольнения"), "eEndDate", "EndDate");
    eFlgMain_ = AddRow<TFldCheckBox>(form, Body(), QStringLiteral("Основная карточка"), "eFlgMain", "FlgMain");
    eIsEmpty_ = AddRow<TFldCheckBox>(form, Body(), QStringLiteral("Пустая карточка"), "eIsEmpty", "IsEmpty");
    eTabNum_ = AddRow<TFldEdit>(form, Body(), QStringLiteral("Табельный номер"), "eTabNum", "TabNum");
    eTabNum_->setMaxLength(10);
    ePersNum_ = AddRow<TFldEdit>(form, Body(), QStringLiteral("Личный номер"), "ePersNum", "PersNum");

    panelAccount_ = new QWidget(Body());
    panelAccount_->setObjectName(QStringLiteral("PanelAccount"));
    auto* account = new QFormLayout(panelAccount_);
    account->setContentsMargins(0, 0, 0, 0);
    AddRow<TFldEdit>(account, panelAccount_, QStringLiteral("Лицевой счет"), "eAccount", "Account")->setMaxLength(20);
    auto* bank = AddRow<TLwFldRefLookup>(account, panelAccount_, QStringLiteral("Банк"), "eBankId", "BankId");
    form->addRow(panelAccount_);
    TWgbkArm* arm = ArmOrNull();
    panelAccount_->setVisible(arm && arm->HasEmpAccount());
    // The bank is offered only where there are several to choose from, and its lookup is given a
    // reference number only then. Since the row lies inside the account panel, it is also unseen
    // whenever the panel is hidden.
    const bool banks = arm && arm->HasSeveralBanks();
    bank->setVisible(banks);
    if (banks)
        bank->SetSysNo(3017);
}

// Both fields switch together, and the other editors are left untouched.
void TFormChgEmp::SetCheckRequired(bool on)
{
    eFio_->Required = on;
    eTabNum_->Required = on;
}
