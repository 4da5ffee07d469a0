/*
 * Adds an optional numeric user code to a book's card and refuses to save one that is already
 * taken. The edit is created in the constructor, bound to the record in SetupControls and checked
 * in CanSave after the base card's own checks. The closing function is the common entry point that
 * registers the payroll's lists, cards and look-up helpers. It has to run before any of them is
 * asked for by name.
 */
#include "payroll/refs/gui/formrefusercode.h"

#include "payroll/refs/gui/couwindows.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "payroll/refs/checkuniq.h"
#include "payroll/refs/gui/empcouwindows.h"
#include "payroll/refs/gui/goodsbookwindows.h"
#include "payroll/refs/gui/gridrefusercode.h"
#include "payroll/refs/gui/kladrwindows.h"
#include "payroll/refs/gui/payrolleventers.h"
#include "payroll/refs/gui/przwindows.h"
#include "payroll/refs/gui/rankforms.h"
#include "payroll/refs/gui/simplebookwindows.h"
#include "payroll/refs/gui/userrefwindows.h"
#include "payroll/refs/gui/zpcalcwindows.h"
#include "payroll/refs/gui/zpplaceeventer.h"
#include "payroll/refs/gui/zpplacewindows.h"
#include "payroll/refs/gui/zptabwindows.h"
#include "payroll/refs/zpplace.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>

TFormRefUserCode::TFormRefUserCode(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormRefUserCode"));
    auto* row = new QWidget(Body());
    row->setObjectName(QStringLiteral("pUsrCode"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    lUsrCode_ = new QLabel(QStringLiteral("Код"), row);
    lUsrCode_->setObjectName(QStringLiteral("lUsrCode"));
    eUsrCode_ = new TRefFieldEdit(row);
    eUsrCode_->setObjectName(QStringLiteral("eUsrCode"));
    eUsrCode_->FieldName = QStringLiteral("usrcode");
    // The code may be left empty; the validator below limits typing to whole numbers from 0 to the
    // largest 32-bit signed value.
    eUsrCode_->Required = false;
    eUsrCode_->setValidator(new QIntValidator(0, 2147483647, eUsrCode_));
    lUsrCode_->setBuddy(eUsrCode_);
    layout->addWidget(lUsrCode_);
    layout->addWidget(eUsrCode_, 1);
    // Below the code panel; when that panel is hidden the layout closes the gap.
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->insertWidget(body->indexOf(PShifr()) + 1, row);
    // Tab order otherwise follows creation order, which would put this edit after the base card's
    // controls; the two calls place it between code and name, as on screen.
    setTabOrder(EShifr(), eUsrCode_);
    setTabOrder(eUsrCode_, EName());
}

void TFormRefUserCode::SetupControls()
{
    TFormRef::SetupControls();
    // Binding waits for the base set-up and is repeated for each record the card is set up with.
    eUsrCode_->BindTableRec(GetRec());
}

bool TFormRefUserCode::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    TTableRec* rec = GetRec();
    // Uniqueness matters only when the card is editing and the book has a user code at all; in
    // other cases the base's consent is enough.
    if (!rec || !InModeSet(Mode(), TModeSet::Edit) || !rec->FindField(QStringLiteral("usrcode")))
        return true;
    // The pair of user code and type is checked, not the code alone: code 5 may stand once under
    // type 1 and once under type 2. The primary fields tell the check which row is being saved.
    if (CheckUnique(*rec, rec->PrimaryFields(), QStringLiteral("usrcode;type")))
        return true;
    ShowMessage(
        QStringLiteral("Код %1 уже задействован").arg(rec->FieldByName(QStringLiteral("usrcode"))->GetAsString()));
    // The message box comes first, so the focus set here is not lost to it. A hidden or disabled
    // edit cannot take the focus and is left alone.
    if (eUsrCode_->isEnabled() && eUsrCode_->isVisible())
        eUsrCode_->setFocus();
    return false;
}

void RegisterPayrollRefWindows()
{
    RegisterCouWindows();
    RegisterEmpCouWindows();
    // Each name is a plain string that has to match the one used when the window is requested; the
    // compiler will not notice a renamed class. The lambda creates the window only at that
    // request.
    RegisterRefListClass(QStringLiteral("TZpPlaceGrid"),
                         [](QWidget* owner) -> TFormDataSet* { return new TZpPlaceGrid(owner); });
    RegisterRefListClass(QStringLiteral("TZpPlaceSelGrid"),
                         [](QWidget* owner) -> TFormDataSet* { return new TZpPlaceSelGrid(owner); });
    RegisterRefListClass(QStringLiteral("TCommonPlaceGrid"),
                         [](QWidget* owner) -> TFormDataSet* { return new TCommonPlaceGrid(owner); });
    RegisterRefCardClass(QStringLiteral("TZpPlaceForm"),
                         [](QWidget* owner) -> TFormRef* { return new TZpPlaceForm(owner); });
    RegisterRefCardClass(QStringLiteral("TFormRank"), [](QWidget* owner) -> TFormRef* { return new TFormRank(owner); });
    RegisterRefCardClass(QStringLiteral("TFormKat"), [](QWidget* owner) -> TFormRef* { return new TFormKat(owner); });
    SetPlaceEventerMaker([](QObject* editor, const QString& aliasPrefix) -> QObject* {
        auto* eventer = new TZpPlaceEventer(editor);
        // The prefix is set before the helper is handed out, so its user never meets it with the
        // default one.
        eventer->AliasPrefix = aliasPrefix;
        return eventer;
    });
    RegisterRefListClass(QStringLiteral("TGridRefUserCode"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridRefUserCode(owner); });
    RegisterRefCardClass(QStringLiteral("TFormRefUserCode"),
                         [](QWidget* owner) -> TFormRef* { return new TFormRefUserCode(owner); });
    RegisterZpCalcWindows();
    RegisterGoodsBookWindows();
    RegisterPrzWindows();
    RegisterKlAdrWindows();
    RegisterTabWindows();
    RegisterSimpleBookWindows();
    RegisterUserRefWindows();
    RegisterPayrollEventers();
}
