/*
 * Builds the card of a transfer task and adds its own checks and flags to what the base card does.
 * The constructor lays out the editors on the base's two pages, BindControls and
 * ApplyModeToControls set the fee box from the record and the mode, and FormShow picks the first
 * field to type in. On save ReadControls settles the document and recipient first, then lets the
 * base read the editors, and last rewrites the sum and the flags.
 */
#include "payroll/work/gui/formzdnsend.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/work/gui/docseventer.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/zdnrules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>

TFormZdnSend::TFormZdnSend(QWidget* parent) : TFormZdnBase(parent)
{
    setObjectName(QStringLiteral("FormZdnSend"));
    setWindowTitle(QStringLiteral("Перечисление"));
    SetBaseCaption(QStringLiteral("Перечисление"));
    QFormLayout* form = ParamsForm();
    AddDateEdit(form, QStringLiteral("Начало"), "eBegDate", "BegDate");
    AddDateEdit(form, QStringLiteral("Окончание"), "eEndDate", "EndDate");
    // firstFocus_ is filled in the order FormShow tries it: percentage, debt, sum paid.
    firstFocus_[0] = AddEdit(form, QStringLiteral("Процентом"), "ePPrc", "pPrc");
    AddEdit(form, QStringLiteral("Суммой"), "eFixSum", "FixSum");
    firstFocus_[1] = AddEdit(form, QStringLiteral("Долг"), "ePDays", "pDays");
    firstFocus_[2] = AddEdit(form, QStringLiteral("Выплачено"), "ePSum", "pSum");
    AddMonthEdit(form, QStringLiteral("За период"), "eRepMY");
    ePrzPost_ = AddCheck(QStringLiteral("% (Почтовый сбор,ставка рефинансирования, ...)"), "ePrzPost");
    // No caption of its own: the number belongs to the box just above, which enables it.
    ePrcPost_ = AddEdit(form, QString(), "ePrcPost", "PrcPost");
    AddManualSum(QStringLiteral("Отменить ежемесячное"), QStringLiteral("Сумма"));
    ePayRec_ = AddEdit(form, QStringLiteral("Получатель"), "ePayRec", "PayRec");
    AddVirtualBox();

    AddEdits(CharsForm(), {{u"Подразделение", "ePodr", "Podr"},
                           {u"Категория", "eKat", "Kat"},
                           {u"Группа", "eGrpCode", "GrpCode"},
                           {u"Расчетное место", "ePlace", "Place"}});
    // "Документ": a transfer document of their book.
    AddDocField(QStringLiteral("Документ"), new TDocsEventer(kDocTransferBook));
    AddBookEdit(CharsForm(), QStringLiteral("Бюджет"), "eBud", "Bud", kBudgetRefNumber);
    AddEdits(CharsForm(), {{u"Источник", "ePac_id", "Pac_ID"}, {u"Система оплат", "eVidOpl", "VidOpl"}});

    // Repeats the condition of ApplyModeToControls for clicks made later; InEditMode is asked at
    // each toggle, so the box cannot open the number while the card is only viewed.
    connect(ePrzPost_, &QCheckBox::toggled, this, [this](bool on) { ePrcPost_->setEnabled(InEditMode() && on); });
}

void TFormZdnSend::BindControls()
{
    TFormZdnBase::BindControls();
    if (!GetRec())
        return;
    // The box is not bound to a field: it shows one bit of ZdPrz, and ReadControls puts it back
    // there.
    const int flags = Rec().FieldByName(QStringLiteral("ZdPrz"))->GetAsInteger();
    ePrzPost_->setChecked((flags & ZdnFlag::PostFee) != 0);
}

void TFormZdnSend::ApplyModeToControls()
{
    TFormZdnBase::ApplyModeToControls();
    if (!GetRec())
        return;
    EnableIfEdit(ePrzPost_);
    EnableIfEdit(ePrcPost_, ePrzPost_->isChecked());
}

void TFormZdnSend::FormShow()
{
    TFormZdnBase::FormShow();
    // The first enabled editor wins; when all three are disabled the focus stays where the base
    // left it.
    for (QLineEdit* edit : firstFocus_)
        if (edit->isEnabled()) {
            edit->setFocus();
            return;
        }
}

bool TFormZdnSend::CalcRequired() const
{
    // The calculation matters only to a sum given for the month, so without the mark the card may
    // be saved with none chosen.
    return ECalced()->isChecked();
}

bool TFormZdnSend::ReadControls()
{
    // Must come before the check of OrdCode below, which looks at the record: a number just typed
    // reaches it only through this call.
    if (!ReadDocField())
        return false;
    // Text that is not a whole number converts to 0, so it is refused just as an empty field is.
    if (ePayRec_->text().trimmed().toInt() == 0)
        return Refuse(ePayRec_, QStringLiteral("Не заполнено поле \"Получатель\""));
    if (Rec().FieldByName(QStringLiteral("OrdCode"))->GetAsInteger() == 0) {
        // The document field is on the second page, which has to be in front for the user to see
        // the field refused.
        Pages()->setCurrentIndex(1);
        return Refuse(EOrdCode(), QStringLiteral("Не заполнено поле \"Документ\""));
    }
    if (!TFormZdnBase::ReadControls())
        return false;
    // Done after the base has read the editors, so that a sum it took from the box does not
    // outlive an unticked mark.
    TTableRec& rec = Rec();
    // The month's own sum replaces the transfer only with the mark; the
    // flags are exactly what the boxes show, also for a copy.
    if (!ECalced()->isChecked())
        rec.FieldByName(QStringLiteral("cSum"))->SetNull();
    rec.FieldByName(QStringLiteral("ZdPrz"))
        ->SetAsInteger(TransferZdPrz(EVirtual()->isChecked(), ePrzPost_->isChecked()));
    return true;
}
