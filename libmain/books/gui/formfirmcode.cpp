/*
 * Asks the user for one firm in a small modal dialog and hands its code back. The dialog edits a
 * record of its own with a single field; SelectFirmCode puts the starting code into that record,
 * runs the dialog and reads the result from the same record. ChooseCurFirm builds on it to switch
 * the current firm.
 */
#include "libmain/books/gui/formfirmcode.h"

#include "libmain/books/firmref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// One name for the record's field and the look-up's binding; if they differed, the editor would
// not reach the value.
const QString kFirmCode = QStringLiteral("FirmCode");

} // namespace

TFormFirmCode::TFormFirmCode(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormFirmCode"));
    SetBaseCaption(QStringLiteral("Реквизиты предприятия"));
    FixedCaptions = true;
    // The caller decides what the chosen code means; nothing is written here.
    DbBound = false;
    rec_ = std::make_unique<TTableRec>();
    rec_->AddFields({kFirmCode + QStringLiteral(" INT")});
    auto* row = new QHBoxLayout(Body());
    lFirmCode_ = new QLabel(QStringLiteral("Реквизиты по умолчанию"), Body());
    lFirmCode_->setObjectName(QStringLiteral("LFirmCode"));
    eFirmCode_ = new TLwFldRefLookup(Body());
    eFirmCode_->setObjectName(QStringLiteral("EFirmCode"));
    eFirmCode_->SetFieldName(kFirmCode);
    eFirmCode_->SetLabelControl(lFirmCode_);
    lFirmCode_->setBuddy(eFirmCode_);
    auto* name = new QLabel(Body());
    name->setObjectName(QStringLiteral("NFirmCode"));
    name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    name->setMinimumWidth(220);
    eFirmCode_->SetDisplayControl(name);
    row->addWidget(lFirmCode_);
    // The look-up keeps a gap of 8 pixels after the label.
    row->addSpacing(8);
    row->addWidget(eFirmCode_);
    // The stretch of 1 gives all spare width to the name, so the code editor keeps its size.
    row->addWidget(name, 1);
    // Without a firm book the dialog still opens, but the look-up has no book to choose from.
    if (TCustomRef* firms = FirmRef())
        eFirmCode_->SetRef(firms);
}

// Defined here because the header only declares TTableRec, and unique_ptr needs the full type to
// delete it.
TFormFirmCode::~TFormFirmCode() = default;

bool SelectFirmCode(int& code, bool required, const QString& caption, const QString& labelText, QWidget* parent)
{
    TFormFirmCode dialog(parent);
    dialog.SetBaseCaption(caption);
    dialog.LFirmCode()->setText(labelText);
    dialog.EFirmCode()->Required = required;
    TTableRec* rec = dialog.CodeRec();
    // The code goes in before OpenWith so that the dialog opens on the present choice. After a
    // cancel the function returns before code is written, so the caller's value stays as it was.
    rec->FieldByName(kFirmCode)->SetAsInteger(code);
    dialog.OpenWith(kOpChange, rec);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    code = rec->FieldByName(kFirmCode)->GetAsInteger();
    return true;
}

bool ChooseCurFirm(QWidget* parent)
{
    int code = CurFirmCode();
    if (!SelectFirmCode(code, true, QStringLiteral("Реквизиты предприятия"), QStringLiteral("Выбор юр.лица"), parent))
        return false;
    // SaveCurFirmCode takes no argument, so the new code must be made current first.
    SetCurFirmCode(code);
    SaveCurFirmCode();
    return true;
}
