/*
 * Asks which employee and which code a new task is for and leaves the answer in the task record.
 * SetRec fills what the record lacks from LastTaskChoice(), BindControls shows the record in the
 * controls, CheckAll refuses an incomplete choice and ApplyRec writes the choice back. The
 * employee is carried between these steps as the key empKey_, 0 while none is found; the typed
 * personnel number is only the way to that key. With NewEmployee set, the employee steps are
 * skipped and the record's EmpCode stays as it came.
 */
#include "payroll/work/gui/formsel.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/work/gui/formzdnbase.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormSel::TFormSel(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormSel"));
    setWindowTitle(QStringLiteral("Добавление задания"));
    SetBaseCaption(QStringLiteral("Добавление задания"));
    FixedCaptions = true;
    DbBound = false;
    auto* form = new QFormLayout(Body());
    auto* empRow = new QHBoxLayout();
    eEmpCode_ = new QLineEdit(Body());
    eEmpCode_->setObjectName(QStringLiteral("EmpCode"));
    lFio_ = new QLabel(Body());
    lFio_->setObjectName(QStringLiteral("lFio"));
    lFio_->setMinimumWidth(220);
    empRow->addWidget(eEmpCode_);
    empRow->addWidget(lFio_, 1);
    form->addRow(QStringLiteral("Таб.№"), empRow);
    eNuCode_ = new QComboBox(Body());
    eNuCode_->setObjectName(QStringLiteral("NUCode"));
    form->addRow(QStringLiteral("Код Н/У"), eNuCode_);
    BtnOk()->setText(QStringLiteral("Выбрать"));
    // Finds the employee as soon as the field is left, so the name can be checked before the form
    // is confirmed.
    connect(eEmpCode_, &QLineEdit::editingFinished, this, [this] {
        empKey_ = FindEmpByTabNum(eEmpCode_->text(), 0);
        ShowEmp();
    });
}

// The proposals go in before the base class receives the record, so it already sees them. A code
// of 0 counts as empty, and a null record is just passed on.
void TFormSel::SetRec(TTableRec* rec)
{
    if (rec) {
        // The previous add is proposed where the list gave nothing.
        if (rec->FieldByName(QStringLiteral("NuCode"))->GetAsInteger() == 0)
            rec->FieldByName(QStringLiteral("NuCode"))->SetAsInteger(LastTaskChoice().NuCode);
        // With NewEmployee an EmpCode of 0 is a valid state; filling it would tie the task to the
        // employee of the previous add.
        if (!NewEmployee && rec->FieldByName(QStringLiteral("EmpCode"))->GetAsInteger() == 0)
            rec->FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(LastTaskChoice().EmpCode);
    }
    TChildFormAvto::SetRec(rec);
}

void TFormSel::ShowEmp()
{
    ShowEmpControls(empKey_, eEmpCode_, lFio_);
}

void TFormSel::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // Only the codes that take tasks are offered.
    eNuCode_->clear();
    TLwQuery query(GetCurDatabaseName());
    query.SetSql({QStringLiteral("SELECT NU.Code, NU.Name FROM ZpNu NU WHERE ") + TaskCodeCondition(),
                  QStringLiteral("ORDER BY NU.Code")});
    // If the query fails the list stays empty, and CheckAll then refuses for want of a code.
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next()) {
            const int code = query.FieldByName(QStringLiteral("Code")).AsInteger();
            eNuCode_->addItem(QString::number(code) + QStringLiteral("  ")
                                  + query.FieldByName(QStringLiteral("Name")).AsString(),
                              code);
        }
    // findData gives -1 for a code that is not offered, which leaves the box with nothing chosen
    // instead of silently taking the first row.
    const int index = eNuCode_->findData(rec->FieldByName(QStringLiteral("NuCode"))->GetAsInteger());
    eNuCode_->setCurrentIndex(index);
    empKey_ = rec->FieldByName(QStringLiteral("EmpCode"))->GetAsInteger();
    if (empKey_ == 0)
        eEmpCode_->clear();
    ShowEmp();
    eEmpCode_->setVisible(!NewEmployee);
    lFio_->setVisible(!NewEmployee);
    // The choice is remembered already when it is shown, so even a cancelled form changes what the
    // next add proposes.
    if (!NewEmployee)
        LastTaskChoice().EmpCode = empKey_;
    LastTaskChoice().NuCode = rec->FieldByName(QStringLiteral("NuCode"))->GetAsInteger();
}

void TFormSel::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    eEmpCode_->setEnabled(true);
    eNuCode_->setEnabled(true);
}

bool TFormSel::CheckAll()
{
    if (!NewEmployee) {
        // Looked up again because the text can change without editingFinished, for example when it
        // is set from code; empKey_ would then belong to the old number.
        empKey_ = FindEmpByTabNum(eEmpCode_->text(), 0);
        ShowEmp();
    }
    if (empKey_ == 0 && !NewEmployee) {
        Dialogs().MessageDlg(
            eEmpCode_->text().trimmed().isEmpty()
                ? QStringLiteral("Не заполнено поле \"Таб.№\"")
                : QStringLiteral("Работник с табельным номером \"%1\" не найден").arg(eEmpCode_->text().trimmed()),
            TMsgDlgType::Warning, mbOK);
        eEmpCode_->setFocus();
        return false;
    }
    if (eNuCode_->currentIndex() < 0) {
        Dialogs().MessageDlg(QStringLiteral("Не заполнено поле \"Код Н/У\""), TMsgDlgType::Warning, mbOK);
        eNuCode_->setFocus();
        return false;
    }
    return TChildFormAvto::CheckAll();
}

bool TFormSel::ApplyRec(int state, TTableRec* rec)
{
    const int code = eNuCode_->currentData().toInt();
    int nuType = 0;
    QString name;
    // A type of 3 gives 2, the transfer. Type 1 gives 0, the same value as a code that is not
    // found.
    resultKind_ = FindTaskCode(code, nuType, name) ? nuType - 1 : 0;
    if (rec) {
        rec->FieldByName(QStringLiteral("NuCode"))->SetAsInteger(code);
        if (!NewEmployee) {
            rec->FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(empKey_);
            // The attributes must belong to the employee just written, so both are set together;
            // for a new employee neither is touched.
            TakeEmpAttributes(*rec, empKey_);
        }
    }
    const bool result = TChildFormAvto::ApplyRec(state, rec);
    if (!NewEmployee)
        LastTaskChoice().EmpCode = empKey_;
    LastTaskChoice().NuCode = code;
    return result;
}

void TFormSel::keyPressEvent(QKeyEvent* event)
{
    TChildFormAvto::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape)
        BtnCancel()->click();
}
