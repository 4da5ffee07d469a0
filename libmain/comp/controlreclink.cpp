#include "libmain/comp/controlreclink.h"

TControlRecLink::TControlRecLink()
{
    SetRecSource(&own_);
}

TControlRecLink::~TControlRecLink()
{
    // Leaving the sources tells this link that its record changed; the
    // control that listens is already half destroyed.
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
    SetRecSource(nullptr);
    own_.SetTableRec(nullptr);
}

void TControlRecLink::SetTableRecord(TTableRec* rec)
{
    // A shared source that went away left the link without one.
    if (!RecSource())
        SetRecSource(&own_);
    own_.SetTableRec(rec);
}

TRecSource* TControlRecLink::DataSource() const
{
    return RecSource() == &own_ ? nullptr : RecSource();
}

void TControlRecLink::SetDataSource(TRecSource* source)
{
    SetRecSource(source ? source : &own_);
}
