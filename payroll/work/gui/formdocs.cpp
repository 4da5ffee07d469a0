/*
 * Shows and saves the header of one document, as a base for more specific cards. SetRec keeps a
 * copy of the record as it arrived, BindControls fills the header and the texts derived from the
 * record, and ApplyModeToControls then settles whether the number can be typed. On saving,
 * ApplyRec compares the record with that copy to decide on the stamp, while a new row goes through
 * InsertRec and is stamped regardless. Derived cards add their rows to the header and delete
 * through DeleteWithTasks.
 */
#include "payroll/work/gui/formdocs.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/work/inputdocs.h"
#include "payroll/work/orderdocs.h"
#include "platform/pg/pgconnection.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The object name identifies the widget, while the field name ties it to a column of the record;
// the two are set separately and need not match.
template <class T>
T* FieldEdit(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new T(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

} // namespace

TFormCustomDocs::TFormCustomDocs(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDocs"));
    auto* layout = new QVBoxLayout(Body());
    // The bound editors live in a widget of their own, because BindControls passes just this
    // widget to the binding. Derived cards reach its form layout through Header().
    header_ = new QWidget(Body());
    auto* form = new QFormLayout(header_);
    form->setContentsMargins(0, 0, 0, 0);
    eRegNum_ = FieldEdit<TLwEditCustom>(header_, "eRegNum", "RegNum");
    eRegDate_ = FieldEdit<TDateEdit>(header_, "eRegDate", "RegDate");
    eRegDate_->Required = true;
    eBegDate_ = FieldEdit<TDateEdit>(header_, "eBegDate", "BegDate");
    eBegDate_->Required = true;
    eEndDate_ = FieldEdit<TDateEdit>(header_, "eEndDate", "EndDate");
    eComm_ = FieldEdit<TLwEditCustom>(header_, "eComm", "Comm");
    lChange_ = new QLabel(header_);
    lChange_->setObjectName(QStringLiteral("lChange"));
    lRegNum_ = new QLabel(QStringLiteral("Приказ №"), header_);
    form->addRow(lRegNum_, eRegNum_);
    form->addRow(QStringLiteral("от"), eRegDate_);
    form->addRow(QStringLiteral("Действует с"), eBegDate_);
    form->addRow(QStringLiteral("по"), eEndDate_);
    form->addRow(QStringLiteral("Комментарий"), eComm_);
    form->addRow(lChange_);
    mEmps_ = new QPlainTextEdit(Body());
    mEmps_->setObjectName(QStringLiteral("mEmps"));
    mEmps_->setReadOnly(true);
    mEmps_->setMaximumHeight(80);
    // Stays hidden until BindControls finds employees to list.
    mEmps_->hide();
    layout->addWidget(header_);
    layout->addWidget(mEmps_);
}

TFormCustomDocs::~TFormCustomDocs() = default;

// Gives 0 when there is no record or the record has no such field, so it can be called before a
// record is set.
int TFormCustomDocs::Kind() const
{
    const TTableRec* rec = GetRec();
    const TFldRec* kind = rec ? rec->FindField(QStringLiteral("Kind")) : nullptr;
    return kind ? kind->GetAsInteger() : 0;
}

// 0 stands for a document without a key: no record, no ID field or a null ID. Callers test for it
// before they query or delete by the key.
int TFormCustomDocs::DocId() const
{
    const TTableRec* rec = GetRec();
    const TFldRec* id = rec ? rec->FindField(QStringLiteral("ID")) : nullptr;
    return id && !id->IsNull() ? id->GetAsInteger() : 0;
}

void TFormCustomDocs::SetRec(TTableRec* rec)
{
    // The document as received decides whether a change is stamped.
    received_ = rec ? std::make_unique<TTableRec>(static_cast<const TFldsRec&>(*rec)) : nullptr;
    // The copy has to be made before this call, so that nothing the base does to the record gets
    // into it.
    TChildFormAvto::SetRec(rec);
}

QString TFormCustomDocs::GetBaseCaption() const
{
    const QString caption = GetDocKindCaption(Kind(), true);
    return caption.isEmpty() ? QStringLiteral("Приказ") : caption;
}

void TFormCustomDocs::BindControls()
{
    TTableRec* rec = GetRec();
    ::BindControls(header_, rec);
    // The header is bound even to a null record, but the texts below need its fields and its
    // database.
    if (!rec)
        return;
    TLwQuery query(rec->DatabaseName());
    lChange_->setText(GetUserEmpName(query, Mode(), rec->FieldByName(QStringLiteral("UsrCode"))->GetAsInteger(),
                                     rec->FieldByName(QStringLiteral("ChgDate"))->GetAsDateTime()));
    // A document being added, or one without a key, is not queried for employees; the empty text
    // then hides the box.
    const bool adding = InModeSet(Mode(), TModeSet::Add);
    const QString employees = adding || DocId() == 0 ? QString() : DocEmployeesText(query, DocId());
    mEmps_->setPlainText(employees);
    mEmps_->setVisible(!employees.isEmpty());
}

void TFormCustomDocs::ApplyModeToControls()
{
    // The base goes first: the number field is disabled below on top of what the mode allows, and
    // the reverse order could enable it again.
    TChildFormAvto::ApplyModeToControls();
    // The program numbers input documents; orders need the typed number.
    const bool automatic = DocNumberedAutomatically(Kind());
    eRegNum_->Required = !automatic;
    if (automatic)
        EnableControl(eRegNum_, false);
}

bool TFormCustomDocs::InsertRec(TTableRec* rec)
{
    if (auto* logged = dynamic_cast<TLogRecCustom*>(rec))
        logged->Stamping = true;
    // A null record counts as success and nothing is inserted.
    return !rec || InsertDoc(*rec);
}

void TFormCustomDocs::CancelRec(int state, TTableRec* rec)
{
    // A document inserted in advance whose pages have written tasks stays
    // with them.
    if (Posted()) {
        UnlockRec(rec);
        return;
    }
    TChildFormAvto::CancelRec(state, rec);
}

bool TFormCustomDocs::ApplyRec(int state, TTableRec* rec)
{
    // A record of another type is saved without touching any stamp flag. For an existing row, when
    // Modified() is false, a difference from the received copy in Comm asks for a stamp, but one
    // in ChgDate alone does not, since the key and the stamp fields are left out of the
    // comparison.
    if (auto* logged = dynamic_cast<TLogRecCustom*>(rec)) {
        if (InModeSet(state, TModeSet::Add))
            logged->Stamping = true;
        else
            logged->Stamping =
                rec->Modified()
                || (received_ && RecordsDiffer(*received_, *rec, QStringLiteral("ID,UserID,ChgDate"), false) != 0);
    }
    return TChildFormAvto::ApplyRec(state, rec);
}

bool TFormCustomDocs::DeleteWithTasks(TTableRec* rec, const std::function<void(TLwQuery& query)>& deleteTasks)
{
    try {
        // Commit is reached only when both deletions succeed. A false result or an exception
        // leaves the block before it, so the tasks are not removed without their document.
        PgTransaction transaction(rec->GetDatabase()->Connection());
        TLwQuery query(rec->DatabaseName());
        deleteTasks(query);
        // Called on the base class by name: derived DeleteRec overrides call this method, and a
        // virtual call would come back here.
        if (!TChildFormAvto::DeleteRec(rec))
            return false;
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}

TFormDocs::TFormDocs(QWidget* parent) : TFormCustomDocs(parent)
{
    // A new row is written only when the clerk saves it, so that its number
    // is taken in the transaction that inserts it.
    NoBeginEdit = true;
}
