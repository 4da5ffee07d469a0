/*
 * Shows the turnover by КОСГУ as a list with debit and credit for budget and non-budget money, and
 * opens the postings behind an amount. The filter fills Cond and Options, the report is built from
 * both, and the drill-down turns the current row together with the same filter into conditions on
 * postings, so the two must select alike. The options last applied are shared by the windows of
 * this kind and serve as the start of the next one. A strip above the grid captions the column
 * pairs and redraws as columns move.
 */
#include "payroll/accounting/reports/gui/bycosguwindow.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/accounting/reports/gui/pivotwindows.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace {

// The captions over groups of adjacent columns, drawn in a strip above the
// grid's header and kept in step with its columns.
class TByCosguBand : public QWidget {
public:
    TByCosguBand(TGridTools* window, QWidget* parent) : QWidget(parent), window_(window)
    {
        TLwDBGrid* grid = window->Grid();
        setObjectName(QStringLiteral("HeaderBand"));
        setFixedHeight(fontMetrics().height() + 6);
        // The strip has no columns of its own, so a resize, a move or a sideways scroll of the
        // grid must each make it paint again.
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
        connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { update(); });
        connect(grid->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { update(); });
    }
    // The caption and the fields of its columns.
    QList<QPair<QString, QStringList>> Groups{
        {QStringLiteral("Бюджет"), {QStringLiteral("DebBud"), QStringLiteral("CreBud")}},
        {QStringLiteral("Внебюджет"), {QStringLiteral("DebNoBud"), QStringLiteral("CreNoBud")}}};

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The list may have made its grid anew since.
        TLwDBGrid* grid_ = window_ ? window_->Grid() : nullptr;
        if (!grid_ || !grid_->model())
            return;
        QPainter painter(this);
        // Column positions count from the grid's viewport, while painting counts from the strip.
        // The offset is the distance between their left edges: with 30 pixels between them, a
        // column at 100 is drawn at 130.
        const int offset = grid_->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        for (const auto& [caption, fields] : Groups) {
            // The span starts inside out, so a group with no visible column fails the left < right
            // test and is not drawn. Columns 80 wide at 130 and 210 give a span from 130 to 290.
            int left = INT_MAX;
            int right = INT_MIN;
            for (int c = 0; c < grid_->model()->columnCount(); ++c) {
                const TLwDBGridColumn* column = grid_->GridModel()->Column(c);
                if (!column || !fields.contains(column->fieldName, Qt::CaseInsensitive) || grid_->isColumnHidden(c))
                    continue;
                const int x = offset + grid_->columnViewportPosition(c);
                left = qMin(left, x);
                right = qMax(right, x + grid_->columnWidth(c));
            }
            if (left >= right)
                continue;
            // One pixel is taken off each way because drawRect's outline reaches one pixel beyond
            // the rectangle's width and height.
            const QRect rect(left, 0, right - left - 1, height() - 1);
            painter.drawRect(rect);
            painter.drawText(rect, Qt::AlignCenter, caption);
        }
    }

private:
    QPointer<TGridTools> window_;
};

} // namespace

// --- dialog ---

TFormFltByCosgu::TFormFltByCosgu(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltByCosgu"));
    SetBaseCaption(QStringLiteral("Фильтр (Оборотная ведомость по КОСГУ)"));
    setWindowTitle(QStringLiteral("Фильтр (Оборотная ведомость по КОСГУ)"));
    eCosgu_ = new TLwEditCustom;
    eCosgu_->setObjectName(QStringLiteral("FltCOSGU"));
    // A shorter code is allowed and works as a prefix: the drill-down compares just as many
    // leading characters as were typed, so "21" takes in 211 and 213.
    eCosgu_->setMaxLength(3);
    AddRow(QStringLiteral("КОСГУ"), eCosgu_);
    eZho_ = NewJournalCombo("FltZho");
    AddRow(QStringLiteral("№ Ж/О"), eZho_);
    const auto box = [this](const QString& caption, const char* name) {
        auto* check = new QCheckBox(caption);
        check->setObjectName(QString::fromLatin1(name));
        AddRow(QString(), check);
        return check;
    };
    eByAcc_ = box(QStringLiteral("Расшифровывать по счетам"), "FltByAcc");
    eByCbc_ = box(QStringLiteral("Расшифровывать по КВК"), "FltByCBC");
    eByCosgu_ = box(QStringLiteral("Расшифровывать по КОСГУ"), "FltByCosgu");
    eByReg_ = box(QStringLiteral("Расшифровывать по RUZ"), "FltByCou");
}

void TFormFltByCosgu::SetOptions(const TByCosguOptions& options)
{
    eCosgu_->setText(options.Cosgu);
    // findData gives -1 for a journal that is not in the list; the first entry is then chosen.
    eZho_->setCurrentIndex(qMax(0, eZho_->findData(options.ZhoCode)));
    eByAcc_->setChecked(options.ByAcc);
    eByCbc_->setChecked(options.ByCbc);
    eByCosgu_->setChecked(options.ByCosgu);
    eByReg_->setChecked(options.ByReg);
}

void TFormFltByCosgu::GetOptions(TByCosguOptions& options) const
{
    options.Cosgu = eCosgu_->text().trimmed();
    options.ZhoCode = eZho_->currentData().toInt();
    options.ByAcc = eByAcc_->isChecked();
    options.ByCbc = eByCbc_->isChecked();
    options.ByCosgu = eByCosgu_->isChecked();
    options.ByReg = eByReg_->isChecked();
}

// --- window ---

TGridByCOSGU::TGridByCOSGU(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridByCOSGU"));
    Options = Remembered();
    if (TLwDBGrid* grid = Grid()) {
        QWidget* host = grid->parentWidget();
        auto* layout = host ? qobject_cast<QBoxLayout*>(host->layout()) : nullptr;
        // The strip takes the grid's place in the layout and pushes the grid down by one. Where
        // the grid does not stand in a box layout there is no strip.
        if (layout) {
            band_ = new TByCosguBand(this, host);
            layout->insertWidget(layout->indexOf(grid), band_);
        }
    }
}

// One copy for the whole run of the program, made at the first call. The constructor reads it and
// an applied filter writes it; a cancelled one leaves it alone.
TByCosguOptions& TGridByCOSGU::Remembered()
{
    static TByCosguOptions options;
    return options;
}

QString TGridByCOSGU::ReportTitle() const
{
    return QStringLiteral("Оборотная ведомость по КОСГУ ");
}

QString TGridByCOSGU::CaptionAfterPeriod() const
{
    return journalText_.isEmpty() ? QString() : QStringLiteral(" Ж/О ") + journalText_;
}

bool TGridByCOSGU::AskFilter()
{
    TFormFltByCosgu dialog(this);
    dialog.SetCond(Cond);
    dialog.SetOptions(Options);
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetCond(Cond);
    dialog.GetOptions(Options);
    // The journal's text is kept now, because the dialog that knows it is gone when the caption is
    // made. Code 0 means no journal was chosen and leaves the caption without one.
    journalText_ = Options.ZhoCode ? dialog.EZho()->currentText() : QString();
    Remembered() = Options;
    return true;
}

void TGridByCOSGU::BuildReport(TLwQuery& query)
{
    BuildByCosgu(query, Cond, Options);
}

QStringList TGridByCOSGU::SelectLines() const
{
    return ByCosguSelect();
}

// The two pairs carry the same captions; what tells them apart is the strip above, which finds its
// columns by these field names. A renamed field has to be changed there too.
void TGridByCOSGU::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Номер счета;Acc;15"), QStringLiteral("Дебет;DebBud;12"),
                        QStringLiteral("Кредит;CreBud;12"), QStringLiteral("Дебет;DebNoBud;12"),
                        QStringLiteral("Кредит;CreNoBud;12")};
}

// Collects the flags and codes of the current row for the drill-down. Without a dataset or rows it
// returns a row with its default values.
TByCosguRow TGridByCOSGU::CurrentRow() const
{
    TByCosguRow row;
    const TLwDataSet* data = GetDataSet();
    if (!data || !HasRows())
        return row;
    const int r = data->CurrentRow();
    const auto value = [&](const char* name) { return data->RowValue(r, data->FieldIndex(QString::fromLatin1(name))); };
    row.IsAll = value("IsAll").toInt() != 0;
    row.IsAcc = value("IsAcc").toInt() != 0;
    row.IsCbc = value("IsCbc").toInt() != 0;
    row.IsCosgu = value("IsCosgu").toInt() != 0;
    row.IsReg = value("IsReg").toInt() != 0;
    row.Reg = value("Reg").toInt();
    row.Acc = value("Acc").toString().trimmed();
    row.Cbc = value("CBC").toString().trimmed();
    row.Cosgu = value("COSGU").toString().trimmed();
    // toString() makes a null and an empty code look alike, so whether there was a code at all is
    // kept apart.
    row.HasCosgu = !value("COSGU").isNull();
    return row;
}

void TGridByCOSGU::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    // The account column shows a text made from the row's flags and codes, while the field keeps
    // its own value, which CurrentRow reads.
    query->SetOnGetText(QStringLiteral("Acc"), [](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        const auto value = [&data](const char* name) { return data.FieldByName(QString::fromLatin1(name)); };
        TByCosguRow row;
        row.IsAll = value("IsAll").AsInteger() != 0;
        row.IsCbc = value("IsCbc").AsInteger() != 0;
        row.IsCosgu = value("IsCosgu").AsInteger() != 0;
        row.IsReg = value("IsReg").AsInteger() != 0;
        row.Reg = value("Reg").AsInteger();
        row.Acc = f.AsString().trimmed();
        row.Cbc = value("CBC").AsString().trimmed();
        row.Cosgu = value("COSGU").AsString().trimmed();
        text = ByCosguRowText(row);
    });
}

// Builds the conditions for the postings of one cell. ByCosguDrillFor decides the side, account,
// codes and sources; a cell it does not hold valid is ignored without a message.
void TGridByCOSGU::DrillDown(const QString& field)
{
    const TLwDataSet* data = GetDataSet();
    const int nn = data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("NN"))).toInt();
    const TByCosguDrill d = ByCosguDrillFor(field, nn, CurrentRow(), Cond.SrcFin, Options);
    if (!d.Valid)
        return;
    const QString side = d.Debit ? QStringLiteral("Prv.Deb") : QStringLiteral("Prv.Cre");
    TGridProvDblClick holder(parentWidget());
    TGridProvDblClick* drill = &holder;
    drill->RegDateFrom = Cond.DateBeg;
    drill->RegDateTo = Cond.DateEnd;
    drill->CouCode = Cond.Reg;
    drill->ZhoId = Options.ZhoCode;
    QString extra;
    // Joins the conditions with AND and skips empty ones. As it puts in its own AND, the budget
    // condition below first loses five characters, the length of " AND ".
    const auto add = [&extra](const QString& cond) {
        if (!cond.isEmpty())
            extra += (extra.isEmpty() ? QString() : QStringLiteral(" AND ")) + cond;
    };
    // An account of the row is handed over as it is. Without one, the filter's base account still
    // limits the postings, through its whole tree of accounts.
    if (!d.Acc.isEmpty())
        (d.Debit ? drill->DebAcc : drill->CreAcc) = d.Acc;
    else if (!Cond.BaseAcc.trimmed().isEmpty())
        add(AccTreeCond(side, Cond.BaseAcc.trimmed()));
    (d.Debit ? drill->DebSrcFins : drill->CreSrcFins) = d.SrcFin;
    // The code is compared as a prefix of its own length: "001" on the debit side gives
    // left(COALESCE(Prv.DebCBC,''),3)='001'.
    if (!d.Cbc.isEmpty())
        add(QStringLiteral("left(COALESCE(") + side + QStringLiteral("CBC,''),") + SqlInt(int(d.Cbc.size()))
            + QStringLiteral(")=") + SqlStr(d.Cbc));
    if (d.ByCosgu) {
        if (d.Debit)
            drill->SetDebCosgu(d.Cosgu);
        else
            drill->SetCreCosgu(d.Cosgu);
    }
    // The filter's КОСГУ applies in addition to the row's, because a row that is not broken down
    // by КОСГУ carries no such limit itself.
    if (!Options.Cosgu.isEmpty())
        add(QStringLiteral("left(COALESCE(") + side + QStringLiteral("COSGU,''),") + SqlInt(int(Options.Cosgu.size()))
            + QStringLiteral(")=") + SqlStr(Options.Cosgu));
    if (d.Reg != 0)
        add(side + QStringLiteral("Reg=") + SqlInt(d.Reg));
    // The postings of no budget count nowhere, here as in the report.
    add(RptBudgetCond(Cond, QStringLiteral("Prv.BudCode")).mid(5));
    // The conditions must be in place before Execute() shows the list. The holder is a local and
    // ends with this method.
    drill->ExtraWhere = extra;
    drill->List()->IsChild = false;
    drill->Execute();
}

void RegisterByCosguCommands()
{
    RegisterPayrollCommand(QStringLiteral("nBuhByCosgu"), [](QWidget* main) { OpenAccReport(new TGridByCOSGU(main)); });
}
