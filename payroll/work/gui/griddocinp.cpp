/*
 * Edits an input document as a grid, an employee to a row and a value to each further column, and
 * writes it row by row. Load fills doc_ and draws it; SetCalc then fetches the employees that can
 * be typed, for the place and month Load stored. Typed text passes from the delegate's editor
 * through CellChanged into doc_ and marks the row in dirty_; leaving the row or SaveAll hands it
 * to SaveRow. doc_.Rows, dirty_ and the grid's rows share one index, so they must grow and shrink
 * together.
 */
#include "payroll/work/gui/griddocinp.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QAbstractItemDelegate>
#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kFioTitle = QStringLiteral("Фамилия, Имя, Отчество");

// Three decimals at most, without trailing zeros: 1500.5 becomes "1500.500", then "1500,5". The
// loop stops once the point is gone, so 100 goes from "100.000" to "100" and keeps its own zeros.
QString ValueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    QString text = QString::number(value.toDouble(), 'f', 3);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    // Amounts show with the decimal comma, as in the other lists.
    return text.replace(u'.', u',');
}

// A typed number ("1500,5" as well as "1500.5"); null for an empty text.
QVariant ValueOf(const QString& text)
{
    const QString t = QString(text).replace(u',', u'.').trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const double x = t.toDouble(&ok);
    // The editor's validator lets through unfinished input such as a lone "-" or ","; it becomes
    // null here, the same as an empty cell.
    return ok ? QVariant(x) : QVariant();
}

// The cells' editors: the employee's name with the names that begin with
// the typed text offered, numbers elsewhere. Enter moves on as Tab does;
// either on the last cell of the last row opens a new row.
class TInpDelegate : public QStyledItemDelegate {
public:
    TInpDelegate(TGridDocInp* grid, std::function<void()> moveOn)
        : QStyledItemDelegate(grid), grid_(grid), moveOn_(std::move(moveOn))
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (index.column() == 0) {
            edit->setObjectName(QStringLiteral("eFio"));
            // Gathered anew for each editor, so a list replaced by SetCalc is offered from the
            // next edit on.
            QStringList names;
            for (const TInpEmployee& employee : grid_->Employees())
                names << employee.Label();
            auto* completer = new QCompleter(names, edit);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setFilterMode(Qt::MatchStartsWith);
            edit->setCompleter(completer);
        } else {
            edit->setObjectName(QStringLiteral("eValue"));
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*([.,]\\d*)?")), edit));
        }
        return edit;
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
                // The list of names is a window of its own and would otherwise stay open over the
                // grid.
                if (editor->completer())
                    editor->completer()->popup()->hide();
                auto* self = const_cast<TInpDelegate*>(this);
                // The order matters: the commit carries the text into the cell, and so to
                // CellChanged, while the editor still exists. NoHint keeps the view from choosing
                // the next cell itself, which is left to moveOn_.
                emit self->commitData(editor);
                emit self->closeEditor(editor, NoHint);
                // The next cell, or a new row after the last cell, once the
                // editor is gone.
                QTimer::singleShot(0, grid_, moveOn_);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TGridDocInp* grid_;
    std::function<void()> moveOn_;
};

} // namespace

TGridDocInp::TGridDocInp(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GridDocInp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                           | QAbstractItemView::EditKeyPressed);
    // The delegate and the grid's own key filter both go through MoveOn, so Tab moves the same way
    // whether or not a cell is being edited.
    grid_->setItemDelegate(new TInpDelegate(this, [this] { MoveOn(); }));
    grid_->installEventFilter(this);
    layout->addWidget(grid_);
    connect(grid_, &QTableWidget::cellChanged, this, &TGridDocInp::CellChanged);
    connect(grid_, &QTableWidget::currentCellChanged, this, &TGridDocInp::CurrentChanged);
}

// Does not fetch the employees: SetCalc has to follow for names to be recognised, and it relies on
// the place and month set here.
void TGridDocInp::Load(int docId, int itemCode, int place, TDateTime calcMY, bool edit)
{
    edit_ = edit;
    TLwQuery query(GetCurDatabaseName());
    LoadInpDocument(query, docId, itemCode, doc_);
    doc_.Place = place;
    doc_.CalcMY = calcMY;
    if (doc_.ClcID == 0) {
        // A document without tasks takes the template's calculation.
        RunQueryLines(&query, true, {QStringLiteral("SELECT ClcID FROM ZpInpTempl WHERE ID=") + SqlInt(itemCode)});
        TQueryCloser closer(query);
        doc_.ClcID = query.Eof() ? 0 : query.Field(0).AsInteger();
    }
    Fill();
}

void TGridDocInp::SetCalc(int clcId, const QString& calcName, const QString& hostWhere)
{
    doc_.ClcID = clcId;
    calcName_ = calcName;
    employees_.clear();
    // Names are typed only when editing, so a viewed document does without the list.
    if (!edit_)
        return;
    TLwQuery query(GetCurDatabaseName());
    employees_ = LoadInpEmployees(query, doc_.Place, doc_.CalcMY, clcId, hostWhere);
}

void TGridDocInp::Fill()
{
    // While filling_ is set, CellChanged and CurrentChanged return at once; otherwise drawing the
    // cells would be taken for typing and mark rows as changed.
    filling_ = true;
    grid_->clear();
    grid_->setColumnCount(int(doc_.Columns.size()) + 1);
    QStringList titles{kFioTitle};
    for (const TInpColumn& column : doc_.Columns)
        titles << column.Title;
    grid_->setHorizontalHeaderLabels(titles);
    grid_->setColumnWidth(0, 300);
    grid_->setRowCount(0);
    dirty_.clear();
    for (int row = 0; row < doc_.Rows.size(); ++row) {
        grid_->insertRow(row);
        dirty_ << false;
        ShowRow(row);
    }
    filling_ = false;
    // An editable document gets a blank row to type in. AppendRow sets and clears filling_ itself,
    // so it is called after the flag is down.
    if (edit_ && doc_.Rows.isEmpty())
        AppendRow();
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(0, 0);
}

void TGridDocInp::AppendRow()
{
    TInpRow row;
    // One null per column, because CellChanged writes Values by index and needs the place to
    // exist.
    for (int i = 0; i < doc_.Columns.size(); ++i)
        row.Values << QVariant();
    doc_.Rows << row;
    dirty_ << false;
    filling_ = true;
    grid_->insertRow(grid_->rowCount());
    ShowRow(grid_->rowCount() - 1);
    filling_ = false;
}

void TGridDocInp::ShowRow(int row)
{
    const TInpRow& data = doc_.Rows.at(row);
    // A closed calculation is only viewed; an employee whose tasks are
    // written stays the row's employee.
    const bool editable = edit_ && data.VedCode == 0;
    // Grid column 0 is the name, so grid column n shows Values[n - 1].
    for (int column = 0; column < grid_->columnCount(); ++column) {
        auto* item = new QTableWidgetItem(column == 0 ? data.Fio : ValueText(data.Values.value(column - 1)));
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (editable && (column > 0 || data.TaskKeys.isEmpty()))
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        grid_->setItem(row, column, item);
    }
}

// Tries the full label, then the exact name, then the beginning of a name, each over the whole
// list: "Ann" finds an employee named just that even if "Anna" stands earlier. Among several that
// only begin with the text, the first in the list is taken. The pointer is into employees_ and
// lasts until SetCalc replaces the list.
const TInpEmployee* TGridDocInp::FindEmployee(const QString& text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return nullptr;
    for (const TInpEmployee& employee : employees_)
        if (employee.Label().compare(t, Qt::CaseInsensitive) == 0)
            return &employee;
    for (const TInpEmployee& employee : employees_)
        if (employee.Fio.compare(t, Qt::CaseInsensitive) == 0)
            return &employee;
    for (const TInpEmployee& employee : employees_)
        if (employee.Fio.startsWith(t, Qt::CaseInsensitive))
            return &employee;
    return nullptr;
}

void TGridDocInp::CellChanged(int row, int column)
{
    if (filling_ || row < 0 || row >= doc_.Rows.size())
        return;
    TInpRow& data = doc_.Rows[row];
    const QString text = grid_->item(row, column)->text();
    if (column == 0) {
        if (const TInpEmployee* employee = FindEmployee(text)) {
            // Retyping the same employee does not mark the row; only another key does.
            if (employee->KeyEmp != data.EmpCode)
                dirty_[row] = true;
            data.EmpCode = employee->KeyEmp;
            data.Fio = employee->Fio;
        } else if (text.trimmed().isEmpty()) {
            dirty_[row] = dirty_[row] || data.EmpCode != 0;
            data.EmpCode = 0;
            data.Fio.clear();
        }
        // A name that matches nobody leaves the row's employee as it was.
        filling_ = true;
        // Puts the full stored name in place of the typed part, or brings the old one back. The
        // change would call this handler again, hence filling_.
        grid_->item(row, 0)->setText(data.Fio);
        filling_ = false;
        return;
    }
    const QVariant value = ValueOf(text);
    data.Values[column - 1] = value;
    dirty_[row] = true;
    filling_ = true;
    // Shows the value as it was understood: "1500.50" turns into "1500,5", and text that is no
    // number into an empty cell.
    grid_->item(row, column)->setText(ValueText(value));
    filling_ = false;
}

// Saves the row being left; moving between cells of one row writes nothing.
void TGridDocInp::CurrentChanged(int row, int, int previousRow, int)
{
    if (returning_ || filling_ || previousRow < 0 || previousRow == row || previousRow >= grid_->rowCount())
        return;
    if (SaveRow(previousRow))
        return;
    // The row stays until it is written or deleted.
    returning_ = true;
    grid_->setCurrentCell(previousRow, 0);
    returning_ = false;
}

bool TGridDocInp::RowEmpty(int row) const
{
    const TInpRow& data = doc_.Rows.at(row);
    // A row with written tasks is not empty even when all its values are cleared, so that SaveRow
    // still passes the clearing on.
    if (data.EmpCode != 0 || !data.TaskKeys.isEmpty())
        return false;
    for (const QVariant& value : data.Values)
        if (!value.isNull())
            return false;
    return true;
}

bool TGridDocInp::SaveRow(int row)
{
    // Nothing to write counts as success, so the cursor may leave untouched and blank rows.
    if (row < 0 || row >= doc_.Rows.size() || !dirty_.at(row) || RowEmpty(row))
        return true;
    TLwQuery query(GetCurDatabaseName());
    QString refusal;
    TLwDatabase* db = CurDatabase();
    bool written = false;
    try {
        // There are two ways to fail: an exception from the database, or a text in refusal. Both
        // leave the row marked in dirty_, so the next attempt tries it again.
        written = SaveInpRow(query, doc_, doc_.Rows[row], db ? db->UserCode() : 0, refusal);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (!refusal.isEmpty()) {
        returning_ = true;
        grid_->setCurrentCell(row, 0);
        returning_ = false;
        ShowWarning(refusal);
        return false;
    }
    dirty_[row] = false;
    filling_ = true;
    // Redrawn because the cells' flags depend on the row's tasks: once it has any, the name can no
    // longer be edited.
    ShowRow(row);
    filling_ = false;
    if (written)
        emit changed();
    return true;
}

bool TGridDocInp::SaveAll()
{
    // A cell being edited gives its text first.
    if (QWidget* editor = grid_->indexWidget(grid_->currentIndex()))
        emit grid_->itemDelegate()->commitData(editor);
    // Stops at the first row that fails; the rows before it are already written and stay so.
    for (int row = 0; row < grid_->rowCount(); ++row)
        if (!SaveRow(row))
            return false;
    return true;
}

bool TGridDocInp::HasTasks() const
{
    for (const TInpRow& row : doc_.Rows)
        if (!row.TaskKeys.isEmpty())
            return true;
    return false;
}

bool TGridDocInp::DeleteRow(int row)
{
    if (!edit_ || row < 0 || row >= doc_.Rows.size())
        return false;
    // A copy, since its TaskKeys are still needed after the row has been removed from doc_.
    const TInpRow data = doc_.Rows.at(row);
    if (data.VedCode != 0) {
        ShowWarning(QStringLiteral("У данного работника расчет \"") + calcName_
                    + QStringLiteral("\" закрыт. Удаление невозможно."));
        return false;
    }
    if (!Confirm(QStringLiteral("Удалить запись?")))
        return false;
    // A row without tasks exists only in memory, so the database is left alone and no change is
    // announced at the end.
    if (!data.TaskKeys.isEmpty()) {
        TLwQuery query(GetCurDatabaseName());
        QString refusal;
        try {
            if (!DeleteInpRow(query, doc_, data, calcName_, refusal)) {
                ShowWarning(refusal);
                return false;
            }
        } catch (const std::exception& e) {
            ShowQueryError(e);
            return false;
        }
    }
    // Reached only when the database part succeeded or was not needed. filling_ keeps the cursor's
    // jump during removal from saving a row while the three lists are out of step.
    filling_ = true;
    doc_.Rows.removeAt(row);
    dirty_.removeAt(row);
    grid_->removeRow(row);
    filling_ = false;
    if (grid_->rowCount() == 0)
        AppendRow();
    // The cursor takes the row that moved up, or the new last one: deleting index 4 of five rows
    // leads to index 3.
    grid_->setCurrentCell(qMin(row, grid_->rowCount() - 1), 0);
    if (!data.TaskKeys.isEmpty())
        emit changed();
    return true;
}

void TGridDocInp::MoveOn()
{
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    if (row < 0)
        return;
    // Goes right, then to the start of the next row. Changing the row sets off CurrentChanged,
    // which saves the row left behind.
    if (column + 1 < grid_->columnCount()) {
        grid_->setCurrentCell(row, column + 1);
    } else if (row + 1 < grid_->rowCount()) {
        grid_->setCurrentCell(row + 1, 0);
    } else {
        // The last cell of the last row: the row is written and a new one
        // opened.
        if (!edit_ || RowEmpty(row) || !SaveRow(row))
            return;
        AppendRow();
        grid_->setCurrentCell(row + 1, 0);
    }
    // Asked afresh, as a refused save may have put the cursor back on the row it came from.
    QTableWidgetItem* item = grid_->currentItem();
    if (item && (item->flags() & Qt::ItemIsEditable))
        grid_->editItem(item);
}

bool TGridDocInp::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the table itself only while no cell is being edited.
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = grid_->currentRow();
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            // With no current row the index is -1, which DeleteRow turns down.
            DeleteRow(row);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // Enter opens the cell instead of moving on, and is consumed even on a cell that
            // cannot be edited.
            const QModelIndex index = grid_->currentIndex();
            if (index.isValid() && (grid_->item(index.row(), index.column())->flags() & Qt::ItemIsEditable))
                grid_->edit(index);
            return true;
        }
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            MoveOn();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
