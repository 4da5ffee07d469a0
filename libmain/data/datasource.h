#pragma once

#include "libmain/data/dataset.h"

#include <QObject>

// Carries a dataset's notifications to what is bound to it: grids, bound
// field editors, detail lists. It owns nothing; several sources may watch one
// dataset. A source that is not Enabled passes nothing on.
class TLwDataSource : public QObject {
    Q_OBJECT

public:
    explicit TLwDataSource(QObject* parent = nullptr);
    explicit TLwDataSource(TLwDataSet* dataSet, QObject* parent = nullptr);
    ~TLwDataSource() override;

    TLwDataSet* DataSet() const { return dataSet_; }
    // Detaches from the old dataset and attaches to the new one; emits
    // dataSetReplaced.
    void SetDataSet(TLwDataSet* dataSet);

    bool Enabled() const { return enabled_; }
    // Switching a source on emits dataChanged, since it may have missed events.
    void SetEnabled(bool on);

    // The dataset is open with rows.
    bool HasRows() const { return dataSet_ && dataSet_->Active() && !dataSet_->IsEmpty(); }

signals:
    void opened();
    void closed();
    void scrolled();
    void dataChanged();
    void rowChanged(int row);
    // Another dataset (or none) is bound; also when the bound one is destroyed.
    void dataSetReplaced();

private:
    friend class TLwDataSet;
    void Receive(TDataEvent event, int row);
    void DataSetDestroyed();

    TLwDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
};
