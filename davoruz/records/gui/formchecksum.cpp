/*
 * Asks for two percentages in a small dialog and hands them back to the caller. AskPercents fills
 * the form from the main parameters, runs it and stores the accepted values; the form type decides
 * how strict the check is. Both ways of checking, on leaving a field and on "Проверить", go
 * through the virtual FieldAccepted, so overriding it changes both.
 */
#include "davoruz/records/gui/formchecksum.h"

#include "davoruz/core/incsettings.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/settings/sqltstrings.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kStrPrcKey = QStringLiteral("ПроцентыСтраховойЧасти");
const QString kNakPrcKey = QStringLiteral("ПроцентыНакопительнойЧасти");

QLineEdit* PercentField(QWidget* body, QGridLayout* layout, int row, const QString& name, const QString& caption)
{
    auto* edit = new QLineEdit(body);
    edit->setObjectName(name);
    // The validator keeps out letters and numbers above 100, but a field can still be left empty
    // while editing, so the form checks the value again.
    edit->setValidator(new QIntValidator(0, 100, edit));
    edit->setMaximumWidth(80);
    layout->addWidget(new QLabel(caption, body), row, 0);
    layout->addWidget(edit, row, 1);
    layout->addWidget(new QLabel(QStringLiteral("%"), body), row, 2);
    return edit;
}

// Without loaded main parameters the form offers 0 and 0, and the answer only goes back to the
// caller. On cancel neither the arguments nor the kept values change.
template <class Form>
bool AskPercents(int& strPrc, int& nakPrc, QWidget* parent)
{
    TSqlTStrings* pars = IncMainPars();
    Form form(parent);
    form.SetPercents(pars ? pars->GetValue(kStrPrcKey).toInt() : 0, pars ? pars->GetValue(kNakPrcKey).toInt() : 0);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    strPrc = form.StrPrc();
    nakPrc = form.NakPrc();
    if (pars) {
        pars->SetValue(kStrPrcKey, QString::number(strPrc));
        pars->SetValue(kNakPrcKey, QString::number(nakPrc));
    }
    return true;
}

} // namespace

TFormCheckSum::TFormCheckSum(QWidget* parent) : TEditForm(parent)
{
    setObjectName(QStringLiteral("FormCheckSum"));
    setWindowTitle(QStringLiteral("Проценты страховых взносов"));
    BtnOk()->setText(QStringLiteral("Проверить"));
    BtnCancel()->setText(QStringLiteral("Отмена"));
    auto* layout = new QGridLayout(Body());
    eStrPrc_ = PercentField(Body(), layout, 0, QStringLiteral("eStrPrc"), QStringLiteral("Страховая часть"));
    eNakPrc_ = PercentField(Body(), layout, 1, QStringLiteral("eNakPrc"), QStringLiteral("Накопительная часть"));
    eStrPrc_->installEventFilter(this);
    eNakPrc_->installEventFilter(this);
    resize(300, 120);
}

void TFormCheckSum::SetPercents(int str, int nak)
{
    eStrPrc_->setText(QString::number(str));
    eNakPrc_->setText(QString::number(nak));
}

// An empty field reads as 0, which FieldAccepted of the strict form refuses.
int TFormCheckSum::StrPrc() const
{
    return eStrPrc_->text().trimmed().toInt();
}

int TFormCheckSum::NakPrc() const
{
    return eNakPrc_->text().trimmed().toInt();
}

bool TFormCheckSum::FieldAccepted(QLineEdit* field)
{
    if (field->text().trimmed().toInt() >= 1)
        return true;
    ShowMessage(field == eStrPrc_ ? QStringLiteral("Введите проценты страховой части.")
                                  : QStringLiteral("Введите проценты накопительной части."));
    return false;
}

bool TFormCheckSum::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    // Leaving a field for another control of the dialog checks it; going to
    // "Отмена" or closing the window does not, and "Проверить" checks both
    // fields itself.
    if (field && event->type() == QEvent::FocusOut && !refocusing_ && isVisible()) {
        // Qt already reports the new focus widget here. It is null when the focus leaves the
        // application, and then nothing is checked.
        QWidget* next = QApplication::focusWidget();
        if (next != BtnCancel() && next != BtnOk() && isAncestorOf(next) && !FieldAccepted(field)) {
            // Moving the focus back makes the other field lose it, which calls this filter again.
            // Without the flag, two empty fields would bring up a second message at once.
            refocusing_ = true;
            field->setFocus();
            field->selectAll();
            refocusing_ = false;
        }
    }
    return TEditForm::eventFilter(watched, event);
}

void TFormCheckSum::BtnOkClick()
{
    // The check runs on the way out too: a field never left would otherwise
    // let a zero through to the division that follows.
    for (QLineEdit* field : {eStrPrc_, eNakPrc_})
        if (!FieldAccepted(field)) {
            refocusing_ = true;
            field->setFocus();
            refocusing_ = false;
            return;
        }
    accept();
}

TFormCheckSumNull::TFormCheckSumNull(QWidget* parent) : TFormCheckSum(parent)
{
    setObjectName(QStringLiteral("FormCheckSumNull"));
}

// Accepting every value turns off both checks, so an empty field comes back as 0.
bool TFormCheckSumNull::FieldAccepted(QLineEdit*)
{
    return true;
}

// Values accepted here are at least 1; the variant below can return 0, so its callers must not
// divide by the result unchecked.
bool AskContribPercents(int& strPrc, int& nakPrc, QWidget* parent)
{
    return AskPercents<TFormCheckSum>(strPrc, nakPrc, parent);
}

bool AskContribPercentsNull(int& strPrc, int& nakPrc, QWidget* parent)
{
    return AskPercents<TFormCheckSumNull>(strPrc, nakPrc, parent);
}
