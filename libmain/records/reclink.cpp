/*
 * Connects a bound editor to a record, through a shared record source or through a pointer of its
 * own. News arrives as RecordChanged or FieldChanged; a fields link first looks its names up again
 * in the current record, then calls OnDataChange. In the other direction FlushChanges hands a
 * pending edit to OnUpdateData. A link owns neither the source nor the record.
 */
#include "libmain/records/reclink.h"

#include "libmain/records/recsource.h"
#include "libmain/records/tablerec.h"

TRecLink::~TRecLink()
{
    // Taken straight off the list: RemoveLink would call RecordChanged on a link whose derived
    // part is already destroyed.
    if (source_)
        source_->links_.removeAll(this);
}

void TRecLink::SetRecSource(TRecSource* source)
{
    if (source == source_)
        return;
    // RemoveLink clears source_ and notifies, so on a switch the link binds briefly to its own
    // rec_ before AddLink binds it to the new source's record.
    if (source_)
        source_->RemoveLink(this);
    if (source)
        source->AddLink(this);
}

TTableRec* TRecLink::GetTableRec() const
{
    return source_ ? source_->TableRec() : rec_;
}

void TRecLink::SetTableRec(TTableRec* rec)
{
    if (source_)
        return;
    rec_ = rec;
    RecordChanged();
}

void TRecLink::RecordChanged()
{
    FieldChanged(nullptr);
}

void TRecLink::FieldChanged(TFldRec*)
{}

void TRecLink::FlushChanges()
{}

TFieldsRecLink::~TFieldsRecLink()
{
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
}

void TFieldsRecLink::SetFieldCount(int count)
{
    if (count == GetFieldCount())
        return;
    names_ = QList<QString>(count);
    fields_ = QList<TFldRec*>(count, nullptr);
    BindAllFields();
}

void TFieldsRecLink::SetFieldName(int index, const QString& name)
{
    if (names_.at(index) == name)
        return;
    names_[index] = name;
    BindField(index);
}

void TFieldsRecLink::BindField(int index)
{
    TTableRec* rec = GetTableRec();
    fields_[index] = rec ? rec->FindField(names_.at(index)) : nullptr;
}

void TFieldsRecLink::BindAllFields()
{
    for (int i = GetFieldCount() - 1; i >= 0; --i)
        BindField(i);
}

void TFieldsRecLink::RecordChanged()
{
    BindAllFields();
    TRecLink::RecordChanged();
}

void TFieldsRecLink::FieldChanged(TFldRec* field)
{
    if ((!field || fields_.contains(field)) && OnDataChange)
        OnDataChange(this);
    Pending = false;
}

void TFieldsRecLink::FlushChanges()
{
    if (Pending && GetFieldCount() > 0 && OnUpdateData)
        OnUpdateData(this);
    Pending = false;
}

void TFieldRecLink::BindField(int index)
{
    TFldRec* old = GetField(index);
    TFieldsRecLink::BindField(index);
    if (GetField(index) != old)
        FieldChanged(nullptr);
}
