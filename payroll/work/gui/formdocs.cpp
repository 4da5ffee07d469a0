#include "payroll/work/gui/formdocs.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/gui/fldcontrols.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/work/orderdocs.h"

#include <QFormLayout>
#include <QLabel>

namespace {

template <class T>
T* FieldEdit(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new T(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

} // namespace

TFormDocs::TFormDocs(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDocs"));
    // A new row is written only when the clerk saves it, so that an input
    // document takes its number in the transaction that inserts it.
    NoBeginEdit = true;
    auto* form = new QFormLayout(Body());
    eRegNum_ = FieldEdit<TLwEditCustom>(Body(), "eRegNum", "RegNum");
    eRegDate_ = FieldEdit<TDateEdit>(Body(), "eRegDate", "RegDate");
    eRegDate_->Required = true;
    eBegDate_ = FieldEdit<TDateEdit>(Body(), "eBegDate", "BegDate");
    eBegDate_->Required = true;
    eEndDate_ = FieldEdit<TDateEdit>(Body(), "eEndDate", "EndDate");
    eComm_ = FieldEdit<TLwEditCustom>(Body(), "eComm", "Comm");
    lChange_ = new QLabel(Body());
    lChange_->setObjectName(QStringLiteral("lChange"));
    form->addRow(QStringLiteral("Приказ №"), eRegNum_);
    form->addRow(QStringLiteral("от"), eRegDate_);
    form->addRow(QStringLiteral("Действует с"), eBegDate_);
    form->addRow(QStringLiteral("по"), eEndDate_);
    form->addRow(QStringLiteral("Комментарий"), eComm_);
    form->addRow(lChange_);
}

int TFormDocs::Kind() const
{
    const TTableRec* rec = GetRec();
    const TFldRec* kind = rec ? rec->FindField(QStringLiteral("Kind")) : nullptr;
    return kind ? kind->GetAsInteger() : 0;
}

QString TFormDocs::GetBaseCaption() const
{
    const QString caption = GetDocKindCaption(Kind(), true);
    return caption.isEmpty() ? QStringLiteral("Приказ") : caption;
}

void TFormDocs::BindControls()
{
    ::BindControls(Body(), GetRec());
    TTableRec* rec = GetRec();
    TLwQuery query(rec->DatabaseName());
    lChange_->setText(GetUserEmpName(query, Mode(), rec->FieldByName(QStringLiteral("UsrCode"))->GetAsInteger(),
                                     rec->FieldByName(QStringLiteral("ChgDate"))->GetAsDateTime()));
}

void TFormDocs::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // The program numbers input documents; orders need the typed number.
    const bool automatic = DocNumberedAutomatically(Kind());
    eRegNum_->Required = !automatic;
    if (automatic)
        EnableControl(eRegNum_, false);
}

bool TFormDocs::InsertRec(TTableRec* rec)
{
    return !rec || InsertDoc(*rec);
}

bool TFormDocs::ApplyRec(int state, TTableRec* rec)
{
    if (auto* logged = dynamic_cast<TLogRecCustom*>(rec))
        logged->Stamping = InModeSet(state, TModeSet::Add) || rec->Modified();
    return TChildFormAvto::ApplyRec(state, rec);
}
