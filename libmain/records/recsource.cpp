/*
 * Relays changes of one record to the links of bound editors. AddLink and RemoveLink set both the
 * list and the link's source_ before they notify; the record's AttachSource and DetachSource do
 * the same for rec_.
 */
#include "libmain/records/recsource.h"

#include "libmain/records/reclink.h"
#include "libmain/records/tablerec.h"

TRecSource::~TRecSource()
{
    SetTableRec(nullptr);
    while (!links_.isEmpty())
        RemoveLink(links_.last());
}

void TRecSource::SetTableRec(TTableRec* rec)
{
    if (rec == rec_)
        return;
    if (rec_)
        rec_->DetachSource(this);
    if (rec)
        rec->AttachSource(this);
}

void TRecSource::AddLink(TRecLink* link)
{
    if (!link || links_.contains(link))
        return;
    links_.append(link);
    link->source_ = this;
    link->RecordChanged();
}

void TRecSource::RemoveLink(TRecLink* link)
{
    if (!link || !links_.removeAll(link))
        return;
    link->source_ = nullptr;
    link->RecordChanged();
}

void TRecSource::NotifyLinks()
{
    // The loop runs over a copy, because a handler may add or remove links meanwhile.
    const QList<TRecLink*> links = links_;
    for (TRecLink* l : links)
        l->RecordChanged();
}

void TRecSource::FieldChanged(TFldRec* field)
{
    const QList<TRecLink*> links = links_;
    for (TRecLink* l : links)
        l->FieldChanged(field);
    if (OnRecordChanged)
        OnRecordChanged(this, field);
}
