/*
 * Turns a dataset's event callbacks into Qt signals. The link is two-sided: SetDataSet and the
 * destructor attach and detach the source, while the private Receive and DataSetDestroyed are
 * entry points for the dataset, which is a friend.
 */
#include "libmain/data/datasource.h"

TLwDataSource::TLwDataSource(QObject* parent) : QObject(parent)
{}

TLwDataSource::TLwDataSource(TLwDataSet* dataSet, QObject* parent) : QObject(parent)
{
    SetDataSet(dataSet);
}

TLwDataSource::~TLwDataSource()
{
    if (dataSet_)
        dataSet_->DetachSource(this);
}

void TLwDataSource::SetDataSet(TLwDataSet* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->DetachSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AttachSource(this);
    emit dataSetReplaced();
}

void TLwDataSource::SetEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    if (on)
        emit dataChanged();
}

void TLwDataSource::DataSetDestroyed()
{
    // The pointer is dropped without DetachSource, so that neither the destructor nor a later
    // SetDataSet calls into a dataset that is going away.
    dataSet_ = nullptr;
    emit dataSetReplaced();
}

void TLwDataSource::Receive(TDataEvent event, int row)
{
    if (!enabled_)
        return;
    switch (event) {
    case TDataEvent::Opened:
        emit opened();
        break;
    case TDataEvent::Closed:
        emit closed();
        break;
    case TDataEvent::Scrolled:
        emit scrolled();
        break;
    case TDataEvent::DataChanged:
        emit dataChanged();
        break;
    case TDataEvent::RowChanged:
        emit rowChanged(row);
        break;
    }
}
