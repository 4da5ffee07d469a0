/*
 * Keeps the current row of a tree view and the current record of a dataset in step, in both
 * directions. Signals of the data source lead to ShowDataSetRow, which moves the view; a move in
 * the view arrives in currentChanged, which moves the dataset. Both share syncing_, so that the
 * move one of them makes is not answered by the other. The common grid font is followed through a
 * font link while userStyle_ is on.
 */
#include "libmain/comp/lwdxdbgrid.h"

#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/data/datasource.h"

#include <QHeaderView>

TLwdxDBGrid::TLwdxDBGrid(QWidget* parent) : QTreeView(parent), model_(new TLwDBGridModel(this))
{
    setObjectName(QStringLiteral("dxDBGrid"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setModel(model_);
    fontLink_ = std::make_unique<TLwFontLink>([this](const TLwSharedFont&) {
        if (userStyle_)
            ApplyStyleFont();
    });
    CommonStyle().GridFont()->AddLink(fontLink_.get());
}

TLwdxDBGrid::~TLwdxDBGrid() = default;

TLwDataSource* TLwdxDBGrid::DataSource() const
{
    return model_->DataSource();
}

TLwDataSet* TLwdxDBGrid::DataSet() const
{
    return model_->DataSet();
}

void TLwdxDBGrid::SetDataSource(TLwDataSource* source)
{
    // Without this, setting the same source again would connect its signals twice, and a replaced
    // source would still trigger row updates.
    if (TLwDataSource* old = DataSource())
        disconnect(old, nullptr, this, nullptr);
    model_->SetDataSource(source);
    if (source) {
        connect(source, &TLwDataSource::scrolled, this, &TLwdxDBGrid::ShowDataSetRow);
        connect(source, &TLwDataSource::opened, this, &TLwdxDBGrid::ShowDataSetRow);
        connect(source, &TLwDataSource::dataChanged, this, &TLwdxDBGrid::ShowDataSetRow);
    }
    ShowDataSetRow();
}

void TLwdxDBGrid::SetUserStyle(bool on)
{
    userStyle_ = on;
    if (on)
        ApplyStyleFont();
}

void TLwdxDBGrid::ApplyStyleFont()
{
    const TLwSharedFont* font = fontLink_->Font();
    if (!font || !font->Assigned())
        return;
    setFont(font->ToQFont());
    header()->setFont(font->ToQFont());
}

void TLwdxDBGrid::SetSubType(const QString& subType)
{
    if (subType_.compare(subType, Qt::CaseInsensitive) != 0)
        subType_ = subType;
}

void TLwdxDBGrid::ShowDataSetRow()
{
    TLwDataSet* data = DataSet();
    if (!data || syncing_ || !model_->DataActive())
        return;
    const int row = data->CurrentRow();
    if (row < 0 || row >= model_->rowCount())
        return;
    // No current index gives column -1, which becomes 0; otherwise the user's column is kept while
    // the row changes.
    const int column = std::max(0, currentIndex().column());
    syncing_ = true;
    setCurrentIndex(model_->index(row, column));
    syncing_ = false;
}

void TLwdxDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    TLwDataSet* data = DataSet();
    if (syncing_ || !data || !current.isValid() || current.row() == data->CurrentRow())
        return;
    syncing_ = true;
    data->SetCurrentRow(current.row());
    syncing_ = false;
}
