/*
 * Lays out a receiver row and its duplicates as checkable columns and collects, field by field,
 * whose value the receiver takes. SetRef must come before Execute, which reads the rows in one
 * query and fills the grid. From then on Choose keeps a single check per row, and CanSave turns
 * the checks into a list of field and source key. The flag showing_ mutes the grid's change signal
 * while code, not the user, alters cells.
 */
#include "libmain/refs/gui/formmergeref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refusage.h"
#include "platform/dialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The columns of a band: its check with the value beside it.
constexpr int kFirstBandColumn = 1;

// Column 0 holds the field captions, so column 1 is band 0 (the receiver) and column 3 is band 2
// (the second duplicate).
int BandOf(int column)
{
    return column - kFirstBandColumn;
}

} // namespace

TFormMergeRef::TFormMergeRef(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormMergeRef"));
    setWindowTitle(QStringLiteral("Объединение"));
    DbBound = false;
    FixedCaptions = true;
    BtnOk()->setText(QStringLiteral("Объединить"));
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Приемник"), Body()));
    selCode_ = new QLabel(Body());
    selCode_->setObjectName(QStringLiteral("eSelCode"));
    selCode_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    top->addWidget(selCode_, 1);
    layout->addLayout(top);
    grid_ = new QTableWidget(Body());
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(grid_, 1);
    resize(600, 360);
    // itemChanged also fires when code sets a check state or a background, which is why Choose
    // tests showing_ first.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Choose(item); });
}

void TFormMergeRef::SetRef(TCustomRef* book)
{
    book_ = book;
}

void TFormMergeRef::Execute(const QVariant& receiver, const QList<QVariant>& duplicates)
{
    receiver_ = receiver;
    duplicates_ = duplicates;
    fieldNames_.clear();
    showing_ = true;
    grid_->clear();
    grid_->setRowCount(0);
    // One caption column, one for the receiver and one per duplicate: two duplicates give four
    // columns.
    grid_->setColumnCount(kFirstBandColumn + int(duplicates.size()) + 1);
    QStringList fields;
    GetMergeFields(fields);
    // Without a book or its record the grid stays without rows, and showing_ must still be
    // released.
    if (!book_ || !book_->Rec) {
        showing_ = false;
        return;
    }
    TTableRec& rec = *book_->Rec;
    const QString key = rec.PrimaryFields();
    // The key goes first, so in the result column 0 is the key, field f is column f + 1, and the
    // shifr, when the book has one, follows at columns.size().
    QStringList columns{key};
    QStringList captions;
    for (const QString& line : fields) {
        const QString name = line.section(u'=', 0, 0).trimmed();
        // Lines naming no field of the record are dropped, and so is the key, which is already
        // selected and must not be merged. fieldNames_ and captions grow together, so an index
        // into either is also the grid row.
        if (name.isEmpty() || !rec.FindField(name) || name.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        columns.append(name);
        fieldNames_.append(name);
        const QString caption = line.section(u'=', 1).trimmed();
        captions.append(caption.isEmpty() ? name : caption);
    }
    QList<QVariant> bands{receiver};
    bands.append(duplicates);
    // One read of every band's row; a band without one shows empty values.
    QList<QStringList> values(bands.size(), QStringList(fieldNames_.size()));
    QStringList bandCaptions{QStringLiteral("Поле"), QStringLiteral("Приемник")};
    const QString shifr = book_->ColumnName(QStringLiteral("shifr"));
    TLwQuery query(book_->GetDatabaseName());
    TQueryCloser closer(query);
    // The literals stand in band order, so a position in this list is the band number when the
    // rows come back.
    QStringList literals;
    for (const QVariant& code : bands)
        literals.append(RefKeyLiteral(rec, code));
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"),
                   QStringLiteral("  ") + columns.join(u',') + (shifr.isEmpty() ? QString() : u',' + shifr),
                   QStringLiteral("FROM ") + rec.TableName(),
                   QStringLiteral("WHERE ") + key + QStringLiteral(" IN (") + literals.join(u',') + u')'});
    QStringList shifrs(bands.size());
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row) {
        // IN promises no row order, so each row finds its band by its key, written by the same
        // function as the literals. If a key were listed twice, the first band would get the
        // values.
        const int band = int(literals.indexOf(RefKeyLiteral(rec, query.ValueAt(0))));
        if (band < 0)
            continue;
        for (int f = 0; f < fieldNames_.size(); ++f)
            values[band][f] = query.RowText(row, f + 1).trimmed();
        if (!shifr.isEmpty())
            shifrs[band] = query.RowText(row, int(columns.size())).trimmed();
    }
    // Band 0 has its fixed heading already; a duplicate is headed by its shifr, or by its key when
    // the shifr is empty or was not read.
    for (qsizetype band = 1; band < bands.size(); ++band)
        bandCaptions.append(shifrs[band].isEmpty() ? bands[band].toString() : shifrs[band]);
    grid_->setHorizontalHeaderLabels(bandCaptions);
    grid_->setRowCount(int(fieldNames_.size()));
    for (int f = 0; f < fieldNames_.size(); ++f) {
        auto* caption = new QTableWidgetItem(captions[f]);
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(f, 0, caption);
        for (int band = 0; band < bands.size(); ++band) {
            auto* item = new QTableWidgetItem(values[band][f]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // The receiver starts checked in each row, so confirming without a change takes
            // nothing from the duplicates.
            item->setCheckState(band == 0 ? Qt::Checked : Qt::Unchecked);
            grid_->setItem(f, kFirstBandColumn + band, item);
        }
        ShowChoice(f);
    }
    selCode_->setText(shifrs[0].isEmpty() ? receiver.toString() : shifrs[0]);
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(0, kFirstBandColumn);
    showing_ = false;
}

void TFormMergeRef::Choose(QTableWidgetItem* item)
{
    if (showing_ || !item || item->column() < kFirstBandColumn)
        return;
    // One value per field: the checked band wins, and the receiver's check
    // cannot be taken away but by checking another band.
    showing_ = true;
    const int row = item->row();
    // Unticking a cell falls back to the receiver's column. With the check in column 3, ticking
    // column 2 moves it there, while unticking column 3 returns it to column 1.
    const int chosen = item->checkState() == Qt::Checked ? item->column() : kFirstBandColumn;
    for (int column = kFirstBandColumn; column < grid_->columnCount(); ++column)
        if (QTableWidgetItem* cell = grid_->item(row, column))
            cell->setCheckState(column == chosen ? Qt::Checked : Qt::Unchecked);
    ShowChoice(row);
    showing_ = false;
}

// Setting a background emits itemChanged as well, so both callers hold showing_ while they call
// this.
void TFormMergeRef::ShowChoice(int row)
{
    const QBrush chosen = palette().brush(QPalette::ToolTipBase);
    for (int column = kFirstBandColumn; column < grid_->columnCount(); ++column)
        if (QTableWidgetItem* cell = grid_->item(row, column))
            cell->setBackground(cell->checkState() == Qt::Checked ? chosen : QBrush());
}

QList<int> TFormMergeRef::Choices() const
{
    QList<int> choices;
    for (int row = 0; row < grid_->rowCount(); ++row) {
        // A row in which no check is found counts as the receiver's.
        int band = 0;
        for (int column = kFirstBandColumn; column < grid_->columnCount(); ++column)
            if (grid_->item(row, column) && grid_->item(row, column)->checkState() == Qt::Checked) {
                band = BandOf(column);
                break;
            }
        choices.append(band);
    }
    return choices;
}

bool TFormMergeRef::CanSave()
{
    // The count includes the receiver: two duplicates ask about three records.
    if (Dialogs().MessageDlg(QStringLiteral("Объединить %1 записей в одну?").arg(duplicates_.size() + 1),
                             TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Корректировка"))
        != mrYes)
        return false;
    // Band 0 is left out, since the receiver already holds that value; band i is duplicates_[i -
    // 1], because the list of duplicates does not contain the receiver.
    QList<TMergeChoice> choices;
    const QList<int> bands = Choices();
    for (int row = 0; row < bands.size(); ++row)
        if (bands[row] > 0)
            choices.append({fieldNames_[row], duplicates_[bands[row] - 1]});
    // Kept before WriteOnSave is tested, so that a caller doing its own write finds the choices in
    // MergeChoices.
    merge_ = choices;
    if (!WriteOnSave)
        return true;
    try {
        MergeRefFields(*book_, receiver_, choices);
    } catch (const std::exception& e) {
        // A failed write is shown and OK is refused, leaving the user's choices in the grid.
        ShowQueryError(e);
        return false;
    }
    return true;
}
