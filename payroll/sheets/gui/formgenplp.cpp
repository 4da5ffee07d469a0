/*
 * Collects the numbering and texts for payment orders and has them written for the rows marked in
 * a bound list. The caller first hands over the list with Bind() and then calls Run(); the button
 * leads to Execute(), which gathers the parameters, takes the marked rows and passes both to the
 * generator. Progress and the generator's messages go to a progress window, and the dialog is
 * accepted only after a run without error or refusal.
 */
#include "payroll/sheets/gui/formgenplp.h"

#include "libmain/books/firmref.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/util/dates.h"
#include "libmain/util/progress.h"
#include "payroll/sheets/gui/gridvedomlst.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TFormGenPlp::TFormGenPlp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormGenPlp"));
    setWindowTitle(QStringLiteral("Генерация платежных поручений"));
    auto* form = new QFormLayout(this);
    eBeginNum_ = new QSpinBox(this);
    eBeginNum_->setObjectName(QStringLiteral("EBeginNum"));
    eBeginNum_->setRange(0, 999999999);
    form->addRow(QStringLiteral("Начальный номер"), eBeginNum_);
    eStep_ = new QSpinBox(this);
    eStep_->setObjectName(QStringLiteral("EStep"));
    // At least 1, because a step of 0 would give the orders one and the same number.
    eStep_->setRange(1, 1000);
    eStep_->setValue(1);
    form->addRow(QStringLiteral("с шагом"), eStep_);
    ePost_ = new QComboBox(this);
    ePost_->setObjectName(QStringLiteral("EPost"));
    ePost_->setEditable(true);
    ePost_->addItems({QStringLiteral("почтой"), QStringLiteral("телеграфом"), QStringLiteral("электронно")});
    // The combo box has a line edit only once it is editable, so this must follow
    // setEditable(true).
    ePost_->lineEdit()->setMaxLength(15);
    form->addRow(QStringLiteral("Вид платежа"), ePost_);
    eFix_ = new QLineEdit(this);
    eFix_->setObjectName(QStringLiteral("Efix"));
    eFix_->setMaxLength(250);
    form->addRow(QStringLiteral("Назначение платежа"), eFix_);
    ePlace_ = new QLineEdit(this);
    ePlace_->setObjectName(QStringLiteral("EPlace"));
    ePlace_->setMaxLength(8);
    form->addRow(QStringLiteral("Рабочее место"), ePlace_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Выполнить"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { Execute(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    form->addRow(buttons);
    // A failed query is reported but does not stop the dialog: the start stays 0 and can be typed
    // in.
    try {
        eBeginNum_->setValue(LargestPaymentOrderNumber(CurDatabase()->Connection()));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TFormGenPlp::Bind(TGridAlimToBank* list)
{
    // The list is borrowed, not owned, and must live as long as the dialog can execute.
    list_ = list;
}

bool TFormGenPlp::Run()
{
    return RunModal(*this) == QDialog::Accepted;
}

// Does nothing until a list is bound. The firm and the date are not asked for: they are the
// current firm and today.
void TFormGenPlp::Execute()
{
    if (!list_)
        return;
    TPaymentOrderParams p;
    p.BegNum = eBeginNum_->value();
    p.Step = eStep_->value();
    p.Post = ePost_->currentText().trimmed();
    p.Fix = eFix_->text().trimmed();
    p.Place = ePlace_->text().trimmed();
    p.Firm = CurFirmCode();
    p.Date = Today();
    p.HdrId = list_->HeaderId();
    const QList<TPaymentOrderRow> rows = list_->TakeMarkedRows();
    OpenProgressWindow(QStringLiteral("Платежные поручения"));
    ShowProgressMessage(QStringLiteral("Формирование платежных поручений"));
    TPaymentOrderOutcome outcome;
    try {
        outcome = GeneratePaymentOrders(CurDatabase()->Connection(), p, rows);
    } catch (const Exception& e) {
        // The progress window is closed before the error is shown, here and in the branch below,
        // so that it does not stay open behind the message. The dialog remains for another try.
        ShowProgressMessage(QStringLiteral("Формирование платежных поручений завершено."));
        CloseProgressWindow();
        ShowError(e.Message());
        return;
    } catch (const std::exception& e) {
        ShowProgressMessage(QStringLiteral("Формирование платежных поручений завершено."));
        CloseProgressWindow();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // The messages are passed on before the refusal is looked at, so a refused run shows what it
    // had to say too.
    for (const QString& message : outcome.Messages)
        ShowProgressMessage(message);
    CloseProgressWindow();
    // A refusal is a normal outcome, not an exception. Returning before accept() lets the clerk
    // correct the parameters, and Run() does not report success.
    if (!outcome.Refusal.isEmpty()) {
        ShowMessage(outcome.Refusal);
        return;
    }
    accept();
}
