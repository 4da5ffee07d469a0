/*
 * Shows the intermediate values of one calculation in a grid that can only be viewed and printed.
 * PrepareOpen loads the task's values into values_, and the column definitions, the query and the
 * cell texts are all built from that one table. The query returns just the row numbers and empty
 * placeholder fields; handlers set in SetFieldFormats supply the text of each cell. Before
 * printing, the heading labels are filled from a separate read of the task's heading.
 */
#include "payroll/absence/gui/gridclcval.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/db/lwquery.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/zdnrules.h"

#include <QHeaderView>
#include <QToolBar>

#include <algorithm>

namespace {

// Links a column number of values_ to its field name: column 7 is field F_7. The query, the column
// definitions, the text handlers and the alignment handler must all use the same form.
const QString kColumnPrefix = QStringLiteral("F_");

TprLabel* AddLine(TPrintPanel& panel, int top, int height, int alignment, bool bold = false)
{
    auto* label = panel.Add<TprLabel>(4, top, 740, height);
    label->Alignment = alignment;
    label->Font.setBold(bold);
    return label;
}

} // namespace

TGridClcVal::TGridClcVal(QWidget* parent) : TGridPrint(parent)
{
    setObjectName(QStringLiteral("GridClcVal"));
    setWindowTitle(QStringLiteral("Параметры расчета"));
    SetKeyFieldName(QStringLiteral("RowID"));
    // Nothing to do with the rows but look at them and print them.
    SetOperations(TActionSet());
    TActionSet rights;
    rights.set(kOpView);
    rights.set(kOpPrint);
    SetRights(rights);
    SetAutoWidth(true);
    if (QToolBar* bar = ButtonBar())
        bar->hide();
    // The titles are the calculation's own, often long: two lines, wrapped
    // and centred; numbers stand to the right of their cells.
    Grid()->GridModel()->SetTitleAlignment(Qt::Alignment::fromInt(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    Grid()->horizontalHeader()->setMinimumHeight(2 * Grid()->fontMetrics().height() + 8);
    // The field name gives the column number back, so F_12 asks about column 12 of the row's
    // RowID. Just the horizontal bits are replaced, which keeps the vertical alignment the grid
    // passed in.
    Grid()->OnCellAlignment = [this](int row, int column, Qt::Alignment& alignment) {
        const TLwDBGridColumn* shown = Grid()->GridModel()->Column(column);
        TLwDataSet* rows = Grid()->GridModel()->DataSet();
        if (!shown || !rows || !shown->fieldName.startsWith(kColumnPrefix, Qt::CaseInsensitive))
            return;
        const int rowId = rows->RowText(row, rows->FieldIndex(QStringLiteral("RowID"))).toInt();
        if (values_.RightAligned(rowId, shown->fieldName.mid(kColumnPrefix.size()).toInt()))
            alignment = (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
    };
    TitlePP()->Height = 130;
    title_ = AddLine(*TitlePP(), 4, 24, 2, true);
    title_->Caption = QStringLiteral("Р А С Ч Е Т");
    heading_ = AddLine(*TitlePP(), 30, 20, 2, true);
    period_ = AddLine(*TitlePP(), 52, 20, 2);
    fio_ = AddLine(*TitlePP(), 76, 20, 0);
    post_ = AddLine(*TitlePP(), 98, 20, 0);
    FooterPP()->Height = 50;
    accountant_ = FooterPP()->Add<TprLabel>(4, 8, 300, 20);
    accountant_->Caption = QStringLiteral("Бухгалтер");
    date_ = FooterPP()->Add<TprLabel>(440, 8, 300, 20);
    date_->Alignment = 1;
}

int TGridClcVal::TaskKey() const
{
    return GetMasterValue().toInt();
}

void TGridClcVal::PrepareOpen()
{
    // The values must be read first: GetColumnDefs and PrepareQuery both loop over values_.Columns
    // and would otherwise describe the task shown before.
    values_ = ReadClcVals(qSelect()->DatabaseName(), TaskKey());
    // The columns follow the values of this task.
    RebuildColumns();
    TGridPrint::PrepareOpen();
}

void TGridClcVal::PrepareQuery()
{
    TGridPrint::PrepareQuery();
    QStringList columns{QStringLiteral("R.RowID")};
    // Each value column is a NULL placeholder, there to give the grid a field to attach to.
    // Columns 2 and 5 add F_2 and F_5 after R.RowID.
    for (int column : values_.Columns)
        columns << QStringLiteral("CAST(NULL AS char(1)) AS ") + kColumnPrefix + QString::number(column);
    // DISTINCT gives one grid row per RowID however many values are stored under it. Row 1 is left
    // out because it holds the titles.
    qSelect()->SetSql({QStringLiteral("SELECT ") + columns.join(u','),
                       QStringLiteral("FROM (SELECT DISTINCT RowID FROM ZpClcVals WHERE ZdCode=") + SqlInt(TaskKey())
                           + QStringLiteral(" AND RowID<>1) R"),
                       QStringLiteral("ORDER BY R.RowID")});
}

void TGridClcVal::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    for (int column : values_.Columns) {
        // A semicolon separates title, field and width in a definition line, so one inside a title
        // would shift the parts.
        const QString title = values_.Title(column).replace(u';', u',');
        // The width is the title's length plus 2, but at least 14: a title of 20 characters gives
        // 22, one of 5 gives 14.
        lines << title + u';' + kColumnPrefix + QString::number(column) + u';'
                     + QString::number(std::max<qsizetype>(14, title.size() + 2));
    }
}

void TGridClcVal::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridPrint::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    for (int column : values_.Columns) {
        const QString name = kColumnPrefix + QString::number(column);
        if (query->FieldIndex(name) < 0)
            continue;
        // The text is looked up in values_ when the grid asks for it, by the RowID of the current
        // record. An empty query gives an empty text, as there is no RowID to read.
        query->SetOnGetText(name, [this, column](const TLwField& field, QString& text, bool) {
            const TLwQuery& rows = field.DataSet();
            text = rows.IsEmpty() ? QString()
                                  : values_.Text(rows.FieldByName(QStringLiteral("RowID")).AsInteger(), column);
        });
    }
}

QStringList TGridClcVal::HeadingLines() const
{
    return {title_->Caption, heading_->Caption,    period_->Caption, fio_->Caption,
            post_->Caption,  accountant_->Caption, date_->Caption};
}

void TGridClcVal::BeforePrint()
{
    const TClcHeading heading = ReadClcHeading(qSelect()->DatabaseName(), TaskKey());
    heading_->Caption = Heading;
    const TDateTime month = MonthOf(heading.RepMY);
    // The same month is passed as both ends, so the period printed is that single month.
    period_->Caption = QStringLiteral("За период ") + PeriodToStr(true, month, month);
    fio_->Caption = heading.Fio;
    post_->Caption = heading.PostLine();
    date_->Caption = DateToDocStr(Today());
}
