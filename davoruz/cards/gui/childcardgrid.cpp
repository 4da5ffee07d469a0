#include "davoruz/cards/gui/childcardgrid.h"

#include "davoruz/core/gui/numericgrid.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/inclst.h"
#include "davoruz/core/incrights.h"
#include "libmain/util/periods.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace {

constexpr int kYearColumn = 13;

} // namespace

TChildCardGrid::TChildCardGrid(TIncLst* list, QWidget* parent) : QWidget(parent), list_(list)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new TNumericGrid(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setColumnCount(kYearColumn + 1);
    grid_->verticalHeader()->setDefaultSectionSize(21);
    grid_->horizontalHeader()->setDefaultSectionSize(58);
    grid_->OnSaveGrid = [this] { SaveGrid(); };
    grid_->OnFillGrid = [this] { FillGrid(); };
    layout->addWidget(grid_);
}

QString TChildCardGrid::MonthCaption(int month)
{
    return month == kYearColumn ? QStringLiteral("Итого") : MonthName(month);
}

bool TChildCardGrid::AllClosed() const
{
    if (!Editable || list_->SourceMode == kSourceImported)
        return true;
    return IncMainParams().IsZpPlace && !IncRights().CanChangeZpData();
}

void TChildCardGrid::FillGrid()
{
    grid_->Editing = !AllClosed();
    grid_->SetClosedRows({});
    grid_->SetClosedColumns({kYearColumn});
    for (int month = 1; month <= kYearColumn; ++month)
        grid_->SetCell(month, 0, MonthCaption(month));
}

void TChildCardGrid::RefreshGrid()
{
    SaveGrid();
    FillGrid();
}

void TChildCardGrid::FitColumns()
{
    const QFontMetrics metrics(grid_->font());
    for (int column = 0; column < grid_->columnCount(); ++column) {
        int width = 40;
        for (int row = 0; row < grid_->rowCount(); ++row)
            width = qMax(width, metrics.horizontalAdvance(grid_->IsFixedCell(column, row)
                                                              ? grid_->Cell(column, row)
                                                              : TNumericGrid::DisplayAmount(grid_->Cell(column, row)))
                                    + 12);
        grid_->setColumnWidth(column, width);
    }
}

TGridIncKinds::TGridIncKinds(TIncLst* list, int kind, const QString& group, const QString& codeCaption,
                             bool runningTotal, QWidget* parent)
    : TChildCardGrid(list, parent), kind_(kind), group_(group), runningTotal_(runningTotal)
{
    grid_->SetCell(0, 0, codeCaption);
    const TIncCatalogue* catalogue = IncCatalogue();
    const TIncType* kinds = catalogue ? catalogue->List(kind_) : nullptr;
    const QList<int>* members = catalogue ? catalogue->Config.CodesOf(group_) : nullptr;
    if (kinds && members)
        for (int i = 0; i < kinds->Count(); ++i)
            if (members->contains(kinds->Item(i).IncKey))
                keys_.append(kinds->Item(i).IncKey);
    grid_->setRowCount(1 + int(keys_.size()) + (runningTotal_ && !keys_.isEmpty() ? 1 : 0));
    for (int i = 0; i < keys_.size(); ++i)
        grid_->SetCell(0, i + 1, kinds->FindByIncKey(keys_.at(i))->Shifr);
    if (runningTotal_ && !keys_.isEmpty())
        grid_->SetCell(0, int(keys_.size()) + 1, QStringLiteral("Сумма с н.г"));
    FillGrid();
}

void TGridIncKinds::SaveGrid()
{
    if (AllClosed())
        return;
    for (int i = 0; i < keys_.size(); ++i)
        for (int month = 1; month < kYearColumn; ++month)
            list_->SetSum(keys_.at(i), month, grid_->Value(month, i + 1));
}

void TGridIncKinds::FillGrid()
{
    TChildCardGrid::FillGrid();
    // A group without members shows its header only and takes nothing.
    if (keys_.isEmpty())
        grid_->Editing = false;
    Currency running;
    QList<Currency> monthTotals(kYearColumn, Currency());
    for (int i = 0; i < keys_.size(); ++i) {
        Currency year;
        for (int month = 1; month < kYearColumn; ++month) {
            const Currency sum = list_->MonthSum(keys_.at(i), month);
            grid_->SetValue(month, i + 1, sum);
            year = year + sum;
            monthTotals[month] = monthTotals[month] + sum;
        }
        grid_->SetValue(kYearColumn, i + 1, year);
    }
    if (runningTotal_ && !keys_.isEmpty()) {
        const int row = int(keys_.size()) + 1;
        grid_->SetClosedRows({row});
        for (int month = 1; month < kYearColumn; ++month) {
            running = running + monthTotals[month];
            grid_->SetValue(month, row, running);
        }
        grid_->SetValue(kYearColumn, row, running);
    }
    FitColumns();
}

const QStringList& TGridDivid::RowCaptions()
{
    static const QStringList captions{QStringLiteral("Сумма дивидендов"),
                                      QStringLiteral("Налог исчисленный"),
                                      QStringLiteral("Налог удержанный"),
                                      QStringLiteral("Долг за налогоплат."),
                                      QStringLiteral("Долг за нал. агентом"),
                                      QStringLiteral("Сумма на взыскание"),
                                      QStringLiteral("Возвращено")};
    return captions;
}

TGridDivid::TGridDivid(TIncLst* list, QWidget* parent) : TChildCardGrid(list, parent)
{
    grid_->SetCell(0, 0, QStringLiteral("Показатели"));
    grid_->setRowCount(1 + int(RowCaptions().size()));
    for (int row = 1; row <= RowCaptions().size(); ++row)
        grid_->SetCell(0, row, RowCaptions().at(row - 1));
    FillGrid();
}

void TGridDivid::SaveGrid()
{
    if (AllClosed())
        return;
    // Each row is the month list's figure of the same number: what is typed
    // under a caption is stored as that figure and no other.
    for (int row : {1, 3, 6, 7})
        for (int month = 1; month < kYearColumn; ++month)
            list_->SetDividendRow(month, row, grid_->Value(month, row));
}

void TGridDivid::FillGrid()
{
    TChildCardGrid::FillGrid();
    grid_->SetClosedRows({2, 4, 5});
    for (int row = 1; row <= RowCaptions().size(); ++row)
        for (int month = 1; month <= kYearColumn; ++month)
            grid_->SetValue(month, row, list_->DividendRow(month, row));
    FitColumns();
}
