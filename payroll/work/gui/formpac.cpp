/*
 * Adds a "Формулы" button to the batch card and, on a click, hands a request with the batch's key
 * and caption to an opener installed from elsewhere. The button is enabled only in an edit mode
 * and with an opener set. RegisterFormPac makes the card known by its class name.
 */
#include "payroll/work/gui/formpac.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "payroll/core/zprights.h"

#include <QBoxLayout>
#include <QPushButton>

// The opener is created on the first call, so it can be set during start-up whatever the order of
// static initialisation.
TFormulaListOpener& FormulaListOpener()
{
    static TFormulaListOpener opener;
    return opener;
}

TFormPac::TFormPac(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormPac"));
    btnFrml_ = new QPushButton(QStringLiteral("Формулы"), PanelBtn());
    btnFrml_->setObjectName(QStringLiteral("BtnFrml"));
    btnFrml_->setToolTip(QStringLiteral("Задать формулы для пачки"));
    // Otherwise Enter in a field of the card could press this button.
    btnFrml_->setAutoDefault(false);
    if (auto* row = qobject_cast<QBoxLayout*>(PanelBtn()->layout()))
        row->insertWidget(0, btnFrml_);
    connect(btnFrml_, &QPushButton::clicked, this, [this] { BtnFrmlClick(); });
}

void TFormPac::ApplyModeToControls()
{
    TFormRef::ApplyModeToControls();
    btnFrml_->setEnabled(InModeSet(Mode(), TModeSet::Edit) && FormulaListOpener() != nullptr);
}

void TFormPac::BtnFrmlClick()
{
    TTableRec* rec = GetRec();
    // The tests are repeated here because this public method can be called without the button.
    if (!rec || !Book || !FormulaListOpener())
        return;
    TFldRec* code = rec->FindField(Book->ColumnName(QStringLiteral("code")));
    if (!code)
        return;
    // Code 0 means the batch is not stored yet. The key is read again below, after saving, when
    // the record should have its real code.
    if (code->GetAsInteger() == 0 && !SaveNow())
        return;
    TFormulaListRequest request;
    request.SettingsSubType = QStringLiteral("FormPac");
    request.Kind = kFormulaKind;
    request.OwnerKey = code->GetAsInteger();
    request.Editable = ZpRights().Value(TZpRights::CalcSettings);
    const auto text = [&](const char* column) {
        const TFldRec* field = rec->FindField(Book->ColumnName(QString::fromLatin1(column)));
        return field ? field->GetAsString().trimmed() : QString();
    };
    request.CaptionSuffix = QStringLiteral(": ") + text("shifr") + u' ' + text("name");
    FormulaListOpener()(this, request);
}

void RegisterFormPac()
{
    RegisterRefCardClass(QStringLiteral("TFormPac"), [](QWidget* owner) -> TFormRef* { return new TFormPac(owner); });
}
