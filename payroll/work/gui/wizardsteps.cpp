/*
 * Supplies the common parts of order wizards: button setup, step numbering, ready-made pages and
 * fields, the final question and the employee row. A wizard adds the pages and form rows it gets
 * from here and calls NumberWizardSteps again when its set of skipped pages changes. The employee
 * row keeps its key in a record of its own, apart from the order; a change of that key leads to
 * Show, which looks up the name and then informs the wizard through OnChange.
 */
#include "payroll/work/gui/wizardsteps.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/gui/bookfield.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

void NumberWizardSteps(QWizard& wizard, const QSet<int>& skippedPages)
{
    // The counter advances only on pages that stay: with pages 0, 1 and 2 and page 1 skipped, the
    // titles become "Шаг № 1", empty and "Шаг № 2".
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
    // Names are plain Latin text while hints hold Cyrillic, hence the two different conversions in
    // the loop.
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

// T needs a constructor taking the parent widget, a SetFieldName method and a Required member.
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
    // The layout is installed on the page at once, so the page must not have another layout yet.
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Приказ №"), OrderField<TFldEdit>(page, "eRegNum", "RegNum", true));
    form->addRow(QStringLiteral("от"), OrderField<TDateEdit>(page, "eRegDate", "RegDate", true));
    form->addRow(QStringLiteral("Действует с"), OrderField<TDateEdit>(page, "eBegDate", "BegDate", true));
    form->addRow(QStringLiteral("по"), OrderField<TDateEdit>(page, "eEndDate", "EndDate", false));
    form->addRow(QStringLiteral("Комментарий"), OrderField<TFldEdit>(page, "eComm", "Comm", false));
    return form;
}

void AddBookRows(QFormLayout* form, QWidget* page, std::initializer_list<TBookRow> rows)
{
    for (const TBookRow& row : rows) {
        TLwEditCustom* edit = NewBookField(page, row.name, row.field, row.book);
        edit->Required = row.required;
        form->addRow(QString::fromUtf8(row.caption), edit);
    }
}

QWizardPage* NewWizardPage(const QString& subtitle, const char* name)
{
    // The page is made without a parent; the caller owns it until QWizard::addPage takes it over.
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
    // A final page offers the finish button even if the wizard has further pages after it.
    page->setFinalPage(true);
    return page;
}

// Any result other than mrYes counts as a refusal.
bool ConfirmOrderEntry()
{
    return Dialogs().MessageDlg(QStringLiteral("Если вы уверены в правильности введенных данных нажмите \"Да\""),
                                TMsgDlgType::Warning, mbYes | mbNo, QStringLiteral("Предупреждение"))
           == mrYes;
}

bool CancelOnF10(QWizard& wizard, QKeyEvent* event)
{
    // The modifiers must be exactly none, so Shift+F10, for example, is left to other handlers.
    if (event->key() != Qt::Key_F10 || event->modifiers() != Qt::NoModifier)
        return false;
    wizard.reject();
    return true;
}

namespace {

const QString kEmpField = QStringLiteral("EmpCode");

} // namespace

// The change handler is set before the controls are bound, and Bind comes last because the editor
// must already stand in box_. The box is a child of the parent widget, not of this object.
TWizEmpField::TWizEmpField(QWidget* parent, const QString& databaseName)
    : QObject(parent), choice_(std::make_unique<TTableRec>()), query_(std::make_unique<TLwQuery>(databaseName))
{
    choice_->AddFields({kEmpField + QStringLiteral(" INT")});
    choice_->FieldByName(kEmpField)->OnChange = [this](TFldRec*) { Show(); };
    box_ = new QWidget(parent);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(0, 0, 0, 0);
    TLwEditCustom* emp = NewBookField(box_, "eEmp", "EmpCode", 226);
    emp->Required = true;
    fio_ = new QLabel(box_);
    fio_->setObjectName(QStringLiteral("lEmpFio"));
    row->addWidget(emp);
    row->addWidget(fio_, 1);
    Bind();
}

void TWizEmpField::Bind()
{
    BindControls(box_, choice_.get());
}

// Defined here, where TTableRec and TLwQuery are complete types; the header only declares them,
// and unique_ptr needs the full type to delete its object.
TWizEmpField::~TWizEmpField() = default;

// Only writes the field; the name is refreshed through the field's change handler, not from here.
void TWizEmpField::SetEmployee(int key)
{
    choice_->FieldByName(kEmpField)->SetAsInteger(key);
}

int TWizEmpField::Employee() const
{
    return choice_->FieldByName(kEmpField)->GetAsInteger();
}

// Name and flag are reset first, so key 0 or a key without a card leaves an empty label and
// Found() false instead of the previous employee's data.
void TWizEmpField::Show()
{
    fio_->clear();
    found_ = false;
    if (Employee() != 0) {
        try {
            query_->SetSql({QStringLiteral("SELECT Fio FROM ZpEmp WHERE KeyEmp=") + SqlInt(Employee())});
            RunQuery(query_.get(), true);
            found_ = !query_->IsEmpty();
            if (found_)
                fio_->setText(query_->ValueAt(0).toString());
            query_->Close();
        } catch (const std::exception& e) {
            // The query is closed on the failure path too, as the same object serves the next
            // lookup.
            query_->Close();
            ShowQueryError(e);
        }
    }
    // Called last, so a listener that asks Found() gets the new answer; it also runs for key 0 and
    // after a query error that was shown.
    if (OnChange)
        OnChange();
}
