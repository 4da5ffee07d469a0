#include "payroll/work/gui/wizardsteps.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lweditcustom.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

void NumberWizardSteps(QWizard& wizard, const QSet<int>& skippedPages)
{
    int step = 0;
    for (int id : wizard.pageIds()) {
        QWizardPage* page = wizard.page(id);
        if (skippedPages.contains(id)) {
            page->setTitle(QString());
            continue;
        }
        page->setTitle(QStringLiteral("Шаг № ") + QString::number(++step));
    }
}

void SetUpOrderWizard(QWizard& wizard)
{
    wizard.setWizardStyle(QWizard::ClassicStyle);
    wizard.setOption(QWizard::NoBackButtonOnStartPage, true);
    wizard.setButtonText(QWizard::BackButton, QStringLiteral("Назад"));
    wizard.setButtonText(QWizard::NextButton, QStringLiteral("Далее"));
    wizard.setButtonText(QWizard::FinishButton, QStringLiteral("OK"));
    wizard.setButtonText(QWizard::CancelButton, QStringLiteral("Отказ"));
    const struct {
        QWizard::WizardButton which;
        const char* name;
        const char* hint;
    } buttons[] = {{QWizard::BackButton, "BtnBack", "На шаг назад"},
                   {QWizard::NextButton, "BtnNext", "На шаг вперед"},
                   {QWizard::FinishButton, "BtnFinish", ""},
                   {QWizard::CancelButton, "BtnCancel", "F10"}};
    for (const auto& b : buttons) {
        wizard.button(b.which)->setObjectName(QString::fromLatin1(b.name));
        wizard.button(b.which)->setToolTip(QString::fromUtf8(b.hint));
    }
}

namespace {

template <class T>
T* OrderField(QWidget* page, const char* name, const char* field, bool required)
{
    auto* edit = new T(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    edit->Required = required;
    return edit;
}

} // namespace

QFormLayout* AddOrderFields(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Приказ №"), OrderField<TFldEdit>(page, "eRegNum", "RegNum", true));
    form->addRow(QStringLiteral("от"), OrderField<TDateEdit>(page, "eRegDate", "RegDate", true));
    form->addRow(QStringLiteral("Действует с"), OrderField<TDateEdit>(page, "eBegDate", "BegDate", true));
    form->addRow(QStringLiteral("по"), OrderField<TDateEdit>(page, "eEndDate", "EndDate", false));
    form->addRow(QStringLiteral("Комментарий"), OrderField<TFldEdit>(page, "eComm", "Comm", false));
    return form;
}

QWizardPage* NewWizardPage(const QString& subtitle, const char* name)
{
    auto* page = new QWizardPage;
    page->setObjectName(QString::fromLatin1(name));
    page->setSubTitle(subtitle);
    return page;
}

QWizardPage* NewFinishPage(const QString& subtitle, const QString& text)
{
    QWizardPage* page = NewWizardPage(subtitle, "TabFinish");
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("lFinish"));
    layout->addWidget(label);
    page->setFinalPage(true);
    return page;
}

bool ConfirmOrderEntry()
{
    return Dialogs().MessageDlg(QStringLiteral("Если вы уверены в правильности введенных данных нажмите \"Да\""),
                                TMsgDlgType::Warning, mbYes | mbNo, QStringLiteral("Предупреждение"))
        == mrYes;
}

bool CancelOnF10(QWizard& wizard, QKeyEvent* event)
{
    if (event->key() != Qt::Key_F10 || event->modifiers() != Qt::NoModifier)
        return false;
    wizard.reject();
    return true;
}
