/*
 * Lists the disability certificates of one tax card and edits a single one. The list is confined
 * to its card by a filter on CardCode, which SetMasterValue sets and from which a new certificate
 * takes its card. In the form the number and dates are bound by field name, while the group is a
 * set of radio buttons that BindControls and GroupChosen carry from and to the record by hand.
 * ShowInvSprav is the entry point and sets the rights and the card before the list opens.
 */
#include "davoruz/cards/gui/invsprav.h"

#include "davoruz/core/increcords.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace {

// The position is the value stored in GrInv, 0 to 2, and also the id of the form's button. The
// list's query spells out the same names, so a change here has to be repeated there.
const char* const kInvGroups[] = {"I группа", "II группа", "III группа"};

TActionSet InvSpravOperations(bool editable)
{
    // Viewing and sorting remain in both cases, as neither changes a certificate.
    return editable ? ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}) : ActionSetOf({kOpView, kOpSort});
}

} // namespace

QString InvGroupName(int group)
{
    return group >= 0 && group < int(std::size(kInvGroups)) ? QString::fromUtf8(kInvGroups[group]) : QString();
}

TGridInvSprav::TGridInvSprav(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridInvSprav"));
    SetBaseCaption(QStringLiteral("Справки инвалидов"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("IncInvSprav");
    DefaultOrderBy = QStringLiteral("Dat,ID");
    CardClass = CardClassOf<TFormInvSprav>();
    DocLocking = true;
    // This filter is what keeps the list to one card, so it is made read-only for the user.
    fltCardCode_ = new TFltIntSimple(this);
    PlaceFltField(fltCardCode_, GetFilter(), nullptr, QStringLiteral("CardCode"), QString(),
                  QStringLiteral("Налоговая карточка"), QStringLiteral("FltCardCode"), GetFilter()->Count());
    fltCardCode_->UsrReadOnly = true;
    fltCardCode_->CanRestored = false;
    // Without a card the list shows no certificate rather than everyone's.
    fltCardCode_->SetBoundValue(0, 0);
    fltCardCode_->SetIsOn(true);
    SetEditable(true);
}

void TGridInvSprav::SetEditable(bool on)
{
    // Operations and rights are switched together, so that what is offered and what is permitted
    // cannot drift apart.
    SetOperations(InvSpravOperations(on));
    SetRights(InvSpravOperations(on));
}

void TGridInvSprav::SetMasterValue(const QVariant& value)
{
    TGridTools::SetMasterValue(value);
    // An empty value becomes 0, the same state the constructor starts with. The filter is switched
    // on again in case it was off.
    fltCardCode_->SetBoundValue(0, value.toInt());
    fltCardCode_->SetIsOn(true);
}

void TGridInvSprav::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The CASE turns the stored number into the name shown; a null or any other number gives an
    // empty text. The statement stops after the table name because the WHERE and ORDER BY parts
    // are appended next.
    QStringList lines{QStringLiteral("SELECT ID,CardCode,Num,Dat,CASE GrInv WHEN 0 THEN 'I группа'"),
                      QStringLiteral("WHEN 1 THEN 'II группа' WHEN 2 THEN 'III группа' ELSE '' END Gr,Srok FROM "
                                     "IncInvSprav")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridInvSprav::GetColumnDefs(QStringList& lines)
{
    // Gr is the name computed by the query, not the stored number GrInv.
    lines = QStringList{QStringLiteral("№ Справки;Num;12"), QStringLiteral("Дата выдачи;Dat;12"),
                        QStringLiteral("Группа инвалидности;Gr;20"), QStringLiteral("Срок действия справки;Srok;20"),
                        QStringLiteral("ID;ID;5")};
}

std::unique_ptr<TTableRec> TGridInvSprav::CreateDataRecord()
{
    return std::make_unique<TIncInvSpravRec>();
}

void TGridInvSprav::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    if (code != kOpAdd)
        return;
    TTableRec* rec = DataRec();
    if (!rec)
        return;
    // Taken from the filter, so a new certificate always belongs to the card whose list is on
    // screen.
    rec->FieldByName(QStringLiteral("CardCode"))->SetAsInteger(fltCardCode_->BoundValue(0).toInt());
    // The clerk names the group; none is taken for him.
    if (TFldRec* group = rec->FindField(QStringLiteral("GrInv")))
        group->SetNull();
}

TFormInvSprav::TFormInvSprav(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormInvSprav"));
    SetBaseCaption(QStringLiteral("Справки инвалидов"));
    LockEnabled = true;
    auto* grid = new QGridLayout(Body());
    int row = 0;
    // The lambda captures row by reference and leaves it unchanged; the editor's addWidget then
    // advances it. Each label must therefore be made before its editor, or the two end up on
    // different lines.
    const auto label = [&](const QString& caption) { grid->addWidget(new QLabel(caption, Body()), row, 0); };
    label(QStringLiteral("Номер справки"));
    eNum_ = new TLwEditCustom(Body());
    eNum_->setObjectName(QStringLiteral("ENum"));
    eNum_->SetFieldName(QStringLiteral("Num"));
    eNum_->setMaxLength(30);
    grid->addWidget(eNum_, row++, 1);
    label(QStringLiteral("Дата выдачи справки"));
    eDat_ = new TDateEdit(Body());
    eDat_->setObjectName(QStringLiteral("EDat"));
    eDat_->SetFieldName(QStringLiteral("Dat"));
    grid->addWidget(eDat_, row++, 1);
    label(QStringLiteral("На какой срок установлена инвалидность"));
    eSrok_ = new TDateEdit(Body());
    eSrok_->setObjectName(QStringLiteral("ESrok"));
    eSrok_->SetFieldName(QStringLiteral("Srok"));
    grid->addWidget(eSrok_, row++, 1);
    auto* box = new QGroupBox(QStringLiteral("Группа инвалидности"), Body());
    box->setObjectName(QStringLiteral("RgGrInv"));
    auto* buttons = new QHBoxLayout(box);
    group_ = new QButtonGroup(this);
    // The size is read before the button is added, so the ids run 0, 1, 2 and equal the GrInv
    // values: "II группа" becomes RbGrInv1 with id 1.
    for (const char* caption : kInvGroups) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), box);
        button->setObjectName(QStringLiteral("RbGrInv%1").arg(group_->buttons().size()));
        group_->addButton(button, int(group_->buttons().size()));
        buttons->addWidget(button);
    }
    // The clerk's choice goes to the certificate at once; an untouched group
    // keeps what is stored, also a group none of the buttons shows.
    connect(group_, &QButtonGroup::idClicked, this, [this] { GroupChosen(); });
    grid->addWidget(box, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // By now row is 4, an empty line under the group box that takes up the spare height.
    grid->setRowStretch(row, 1);
    resize(520, 220);
}

QRadioButton* TFormInvSprav::GroupButton(int index) const
{
    // An unknown index gives a null pointer, which the cast passes on.
    return qobject_cast<QRadioButton*>(group_->button(index));
}

int TFormInvSprav::CheckedGroup() const
{
    return group_->checkedId();
}

void TFormInvSprav::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetEditRec();
    TFldRec* field = rec ? rec->FindField(QStringLiteral("GrInv")) : nullptr;
    // No record, no field and a null value all become -1, which is no button's id, so nothing is
    // checked. A stored 5 clears the buttons in the same way.
    const int stored = field && !field->IsNull() ? field->GetAsInteger() : -1;
    // An exclusive group cannot show "none" once a button was checked.
    group_->setExclusive(false);
    // setChecked does not emit idClicked, so showing the stored group never runs GroupChosen and
    // leaves the record as it is.
    for (QAbstractButton* button : group_->buttons())
        button->setChecked(group_->id(button) == stored);
    // Restored at once, so that the next click again unchecks the other buttons.
    group_->setExclusive(true);
}

void TFormInvSprav::GroupChosen()
{
    TTableRec* rec = GetEditRec();
    // Without a record, or outside the edit modes, a click must not reach the data.
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return;
    if (TFldRec* field = rec->FindField(QStringLiteral("GrInv")))
        field->SetAsInteger(CheckedGroup());
}

void ShowInvSprav(int cardKey, bool editable, QWidget* owner)
{
    // Modal over the card: the card's key cannot change while it is open.
    TGridInvSprav list(owner);
    // Key 0 means there is no card to attach a certificate to, so the list is then for viewing
    // only.
    list.SetEditable(editable && cardKey != 0);
    // Has to precede Execute; otherwise the list would open on card 0.
    list.SetMasterValue(cardKey);
    list.Execute();
}
