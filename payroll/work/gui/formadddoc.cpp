/*
 * Asks which kind of order to start for an employee and then runs the matching wizard. The dialog
 * itself writes nothing: it only reports the kind through the checked button's id, and
 * ShowAddOrderDialog acts on it after the dialog has closed. Hiring differs from the other kinds,
 * since it ignores the employee passed in and hands back the key of a new one. The position chosen
 * last is shared by all openings of the dialog while the program runs.
 */
#include "payroll/work/gui/formadddoc.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/formwizadmittance.h"
#include "payroll/work/gui/formwizchangechar.h"
#include "payroll/work/gui/formwizdismissal.h"
#include "payroll/work/gui/formwizmove.h"
#include "payroll/work/orderdocs.h"
#include "platform/dialogs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The position chosen last; the dialog opens on it again.
int lastPosition = 0;

// Gives the number and name for display. A key of 0, a missing row and a failed query all give an
// empty text; a failure is also shown to the user, but the dialog still opens.
QString EmployeeText(int key)
{
    if (key == 0)
        return QString();
    try {
        TLwQuery query(GetCurDatabaseName());
        // concat_ws skips NULL arguments, so an employee without a number still gets the name,
        // with no leading blank.
        query.SetSql({QStringLiteral("SELECT concat_ws(' ', TabNum, Fio) FROM ZpEmp WHERE KeyEmp=") + SqlInt(key)});
        RunQuery(&query, true);
        return query.IsEmpty() ? QString() : query.ValueAt(0).toString();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return QString();
    }
}

// Runs the wizard of the kind on a new order for the employee.
template <class Wizard>
void RunWizardFor(TTableRec& order, int kind, int empKey, QWidget* parent)
{
    // The record gets its kind before the wizard is built on it, and the employee is set before
    // the wizard is shown. The wizard's outcome is not passed on.
    InitDocRecord(order, kind, 0);
    Wizard wizard(order, parent);
    wizard.SetEmployee(empKey);
    RunModal(wizard);
}

} // namespace

TFormAddDoc::TFormAddDoc(int empKey, bool admittanceAllowed, QWidget* parent)
    : QDialog(parent), empKey_(empKey), empText_(EmployeeText(empKey))
{
    setObjectName(QStringLiteral("FormAddDoc"));
    setWindowTitle(QStringLiteral("Добавить приказ"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    eEmp_ = new QLineEdit(this);
    eEmp_->setObjectName(QStringLiteral("eEmp"));
    eEmp_->setEnabled(false);
    form->addRow(QStringLiteral("Работник"), eEmp_);
    layout->addLayout(form);
    kindBox_ = new QGroupBox(QStringLiteral(" Вид приказа "), this);
    kindBox_->setObjectName(QStringLiteral("rgKind"));
    auto* grid = new QGridLayout(kindBox_);
    kinds_ = new QButtonGroup(this);
    const struct {
        const char* caption;
        int kind;
    } items[] = {{"Изменение характеристик", kDocChangeChar},
                 {"Перевод", kDocTransfer},
                 {"Прием на работу", kDocAdmittance},
                 {"Увольнение", kDocDismissal}};
    // Counts only the buttons really added, so a skipped kind leaves no hole in the grid. Without
    // hiring, dismissal has position 2 and goes to row 1, column 0; with it, position 3 and column
    // 1.
    int position = 0;
    for (const auto& item : items) {
        if (item.kind == kDocAdmittance && !admittanceAllowed)
            continue;
        auto* radio = new QRadioButton(QString::fromUtf8(item.caption), kindBox_);
        radio->setObjectName(QStringLiteral("rbKind") + QString::number(item.kind));
        // The button's id is the order kind itself, which is what Kind() returns.
        kinds_->addButton(radio, item.kind);
        // Two columns, filled row by row.
        grid->addWidget(radio, position / 2, position % 2);
        ++position;
    }
    const QList<QAbstractButton*> buttons = kinds_->buttons();
    // The remembered position may lie past the end when fewer kinds are offered now: 3 saved with
    // four buttons becomes 2 with three. The button is checked before the signal is connected, so
    // the constructor calls KindChanged itself at the end.
    buttons.at(qBound(0, lastPosition, int(buttons.size()) - 1))->setChecked(true);
    connect(kinds_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // A change of choice toggles two buttons, one off and one on; only the second matters.
        if (on)
            KindChanged();
    });
    layout->addWidget(kindBox_);
    auto* run = new QPushButton(QStringLiteral("Выполнить"), this);
    run->setObjectName(QStringLiteral("btnRun"));
    run->setDefault(true);
    connect(run, &QPushButton::clicked, this, [this] {
        // Remembered only when the run button is pressed; closing the dialog otherwise keeps the
        // earlier position.
        lastPosition = int(kinds_->buttons().indexOf(kinds_->checkedButton()));
        accept();
    });
    layout->addWidget(run);
    KindChanged();
}

int TFormAddDoc::Kind() const
{
    return kinds_->checkedId();
}

void TFormAddDoc::KindChanged()
{
    // A hiring makes a new employee: the one of the card is not his.
    eEmp_->setText(Kind() == kDocAdmittance ? QString() : empText_);
}

bool ShowAddOrderDialog(int& empKey, bool admittanceAllowed, QWidget* parent)
{
    TFormAddDoc dialog(empKey, admittanceAllowed, parent);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    TZpDocsRec order(GetCurDatabaseName());
    switch (dialog.Kind()) {
    case kDocAdmittance: {
        InitDocRecord(order, kDocAdmittance, 0);
        TFormWizAdmittance wizard(order, parent);
        // empKey changes only when the hiring is completed; after a cancelled wizard the caller
        // still has the old key.
        if (RunModal(wizard) == QDialog::Accepted)
            empKey = wizard.Emp().FieldByName(QStringLiteral("KeyEmp"))->GetAsInteger();
        break;
    }
    case kDocDismissal:
        RunWizardFor<TFormWizDismissal>(order, kDocDismissal, empKey, parent);
        break;
    case kDocTransfer:
        // The transfer wizard is given only the key, so the order record made above is not used
        // for this kind.
        RunTransferWizard(empKey, parent);
        break;
    case kDocChangeChar:
        RunWizardFor<TFormWizChangeChar>(order, kDocChangeChar, empKey, parent);
        break;
    default:
        break;
    }
    // True means that a kind was run, not that an order was saved: a wizard the user cancelled
    // also ends here.
    return true;
}
