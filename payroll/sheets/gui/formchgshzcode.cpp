/*
 * Replaces the expense item of a sheet through a dialog over a small in-memory record with two
 * fields. The old item is read from the database when the dialog is built and shown disabled; the
 * new one is picked by the clerk. The button and F2 both go through Save(), and the dialog is
 * accepted only when it returns true, so acceptance means that the write went through.
 */
#include "payroll/sheets/gui/formchgshzcode.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/sheets/gui/dialogkeys.h"
#include "payroll/sheets/gui/sheetwidgets.h"
#include "payroll/sheets/sheetlist.h"
#include "platform/dialogs.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

TFormChgShzCode::TFormChgShzCode(int sheetKey, QWidget* parent)
    : QDialog(parent), sheetKey_(sheetKey), rec_(std::make_unique<TTableRec>())
{
    setObjectName(QStringLiteral("FormChgShzCode"));
    setWindowTitle(QStringLiteral("Изменение статьи расходов"));
    rec_->AddFields({QStringLiteral("ShzCode INT"), QStringLiteral("NewShzCode INT")});
    auto* grid = new QGridLayout(this);
    int row = 0;
    eShzCode_ = AddBookLookup(*this, *grid, row, "EShzCode", QStringLiteral("Старая статья расходов"), "ShzCode",
                              kZpShzRefNumber, false);
    eShzCode_->setEnabled(false);
    eNewShzCode_ = AddBookLookup(*this, *grid, row, "ENewShzCode", QStringLiteral("Новая статья расходов"),
                                 "NewShzCode", kZpShzRefNumber, true);
    btnOk_ = AddDialogButtons(*this, *grid, row, QStringLiteral("Сохранить"));
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    // Put into the record before BindControls(), so that the lookup shows it from the start.
    // Without a current database the old item stays blank.
    if (TLwDatabase* db = CurDatabase())
        rec_->FieldByName(QStringLiteral("ShzCode"))->SetAsInteger(SheetExpenseItem(db->Connection(), sheetKey_));
    BindControls(this, rec_.get());
    eNewShzCode_->setFocus();
}

TFormChgShzCode::~TFormChgShzCode() = default;

// A refused check, a missing item or a failed write is told to the clerk and returns false, which
// keeps the dialog open with his choice.
bool TFormChgShzCode::Save()
{
    if (!ValidateFieldControls(this))
        return false;
    const int item = rec_->FieldByName(QStringLiteral("NewShzCode"))->GetAsInteger();
    // 0 is an empty choice and must not reach the sheet's results.
    if (item == 0) {
        ShowMessage(QStringLiteral("Обязательный ввод!"));
        eNewShzCode_->setFocus();
        return false;
    }
    try {
        ChangeSheetExpenseItem(CurDatabase()->Connection(), sheetKey_, item);
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TFormChgShzCode::keyPressEvent(QKeyEvent* event)
{
    // Keys other than F2 and F10 go on to QDialog, which keeps its usual Esc and Enter.
    if (!HandleDialogKeys(*this, *event, [this] { return Save(); }))
        QDialog::keyPressEvent(event);
}

bool RunChangeExpenseItem(int sheetKey)
{
    TFormChgShzCode form(sheetKey);
    return RunModal(form) == QDialog::Accepted;
}
