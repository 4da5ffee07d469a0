#pragma once

#include <QPointer>
#include <QString>
#include <QTreeView>

#include <memory>

class TLwDataSet;
class TLwDataSource;
class TLwDBGridModel;
class TLwFontLink;

// The tree-list grid of the calendar and merge windows: the rows of a data
// source's dataset in a tree view (one level), one column per field unless
// columns are given, its current row the dataset's current row. With
// UserStyle it takes the common grid font (its titles too) and follows its
// changes. SubType names its settings.
class TLwdxDBGrid : public QTreeView {
    Q_OBJECT

public:
    explicit TLwdxDBGrid(QWidget* parent = nullptr);
    ~TLwdxDBGrid() override;

    TLwDBGridModel* GridModel() const { return model_; }
    TLwDataSource* DataSource() const;
    void SetDataSource(TLwDataSource* source);
    TLwDataSet* DataSet() const;

    bool UserStyle() const { return userStyle_; }
    void SetUserStyle(bool on);
    const QString& SubType() const { return subType_; }
    // Takes the value only when it differs without regard to case.
    void SetSubType(const QString& subType);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ApplyStyleFont();
    void ShowDataSetRow();

    TLwDBGridModel* model_;
    std::unique_ptr<TLwFontLink> fontLink_;
    bool userStyle_ = false;
    QString subType_;
    bool syncing_ = false;
};
