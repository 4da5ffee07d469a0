/*
 * Browses the registered reference books and maintains their entries. Choosing a node in the tree
 * copies its data into book_ and reopens the list; PrepareQuery then selects from that table, and
 * the key and columns are taken from whatever fields come back. The checks, replacements and
 * deletions work on book_ plus the current or marked rows, with their database work inside
 * RunRefWindowStep, and stop if it reports failure. Replacing a code goes through two more
 * windows: TGridChgCode_ collects the new values and TGridSelCode_ picks one from the book.
 */
#include "admin/gui/gridreflist.h"

#include "admin/gui/admlists.h"
#include "admin/gui/griddepend.h"
#include "admin/gui/gridrefreg.h"
#include "admin/gui/usersguihelp.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/operationcodes.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Makes the columns from the fields of the open data, for both the browser and the code picker.
// The rebuilding is enclosed in an update pair, so each BeginUpdate must be matched by EndUpdate.
void RebuildRefColumns(ILwDBGrid* grid)
{
    if (!grid)
        return;
    grid->BeginUpdate();
    BuildGridViewColumns(grid);
    grid->EndUpdate();
}

} // namespace

// --- the browser ---

TGridRefList::TGridRefList(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridRefList"));
    SetBaseCaption(QStringLiteral("Справочники"));
    setWindowTitle(BaseCaption());
    SetNonIntegerKey(true);
    StoreLayout = false;
    // Orders by position, not by name: the field names differ from book to book, but each one has
    // a first column.
    DefaultOrderBy = QStringLiteral("1");
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpChange, kOpDelete, kOpSort}));
    Grid()->SetMultiSelected(true);
    // Shows entries flagged as deleted in italics. Books without the del field leave at once;
    // where it exists, a null counts as 0 and stays upright, while 1 gives italics.
    Grid()->OnRowFont = [this](int row, QFont& font) {
        const TLwDataSet* data = GetDataSet();
        if (!book_.HasDel || !data || !data->Active())
            return;
        const int del = data->FieldIndex(QStringLiteral("del"));
        if (del >= 0 && data->RowValue(row, del).toInt() > 0)
            font.setItalic(true);
    };

    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("TreePanel"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    lbSelectedRef_ = new QLabel(left);
    lbSelectedRef_->setObjectName(QStringLiteral("lbSelectedRef"));
    refTree_ = new QTreeWidget(left);
    refTree_->setObjectName(QStringLiteral("RefTree"));
    refTree_->setHeaderHidden(true);
    btnDepend_ = new QPushButton(QStringLiteral("Зависимости"), left);
    btnDepend_->setObjectName(QStringLiteral("BtnDepend"));
    // Disabled until ChooseBook runs, since dependencies can be shown just for a chosen book.
    btnDepend_->setEnabled(false);
    leftLayout->addWidget(lbSelectedRef_);
    leftLayout->addWidget(refTree_, 1);
    leftLayout->addWidget(btnDepend_);
    auto* splitter = new QSplitter(Qt::Horizontal, PanelGrid());
    splitter->setObjectName(QStringLiteral("RefSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(left);
    // The grid moves from its panel into the splitter. It is added after the tree panel, so it
    // stands to the right, and the splitter then takes the grid's place in the panel's layout.
    Grid()->setParent(splitter);
    splitter->addWidget(Grid());
    splitter->setSizes({220, 580});
    PanelGrid()->layout()->addWidget(splitter);

    btnCheck_ = AddBarButton(*this, "BtnCheck", QStringLiteral("Проверка использования"), QString(), kCheckImage);
    QMenu* util = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    util->setObjectName(QStringLiteral("nUtilMenu"));
    util->menuAction()->setObjectName(QStringLiteral("nUtil"));
    nMarkUnused_ = util->addAction(QStringLiteral("Отметить неиспользуемые"));
    nMarkUnused_->setObjectName(QStringLiteral("nMarkUnused"));
    nUnmarkKept_ = util->addAction(QStringLiteral("Снять отметку с неудаленных"));
    nUnmarkKept_->setObjectName(QStringLiteral("nUnmarkKept"));
    nDeleteMarked_ = util->addAction(QStringLiteral("Удалить отмеченные"));
    nDeleteMarked_->setObjectName(QStringLiteral("nDeleteMarked"));

    // The signal also arrives with a null node when the tree loses its current item; ChooseBook
    // ignores that case.
    connect(refTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { ChooseBook(node); });
    connect(btnDepend_, &QPushButton::clicked, this, [this] { ShowDependencies(); });
    connect(btnCheck_, &QAction::triggered, this, [this] { CheckCurrentUsage(); });
    connect(nMarkUnused_, &QAction::triggered, this, [this] { MarkUnused(); });
    connect(nUnmarkKept_, &QAction::triggered, this, [this] { UnmarkKept(); });
    connect(nDeleteMarked_, &QAction::triggered, this, [this] { DeleteMarked(); });
    resize(960, 480);
}

// The tree goes with QWidget's destructor, after this list is gone: its last
// changes of the current item must not reach ChooseBook.
TGridRefList::~TGridRefList()
{
    disconnect(refTree_, nullptr, this, nullptr);
}

int TGridRefList::Execute()
{
    // The tree is filled before the base class shows the window, because Execute returns only
    // after the user has finished with it.
    FillRefTree();
    return TGridTools::Execute();
}

// Reloads the tree and puts the selection back on the current book. The nodes are read in full
// before the tree is cleared, so a failed read leaves the old tree as it was.
void TGridRefList::FillRefTree()
{
    QList<TRegRefNode> nodes;
    if (!RunRefWindowStep([&] {
            TLwQuery query(qSelect()->DatabaseName());
            nodes = ReadRegRefNodes(query);
        }))
        return;
    // Clearing the tree and setting its current item would both signal a change, and ChooseBook
    // would reopen the list. The block lasts to the end of the method.
    const QSignalBlocker block(refTree_);
    refTree_->clear();
    QTreeWidgetItem* current = nullptr;
    for (const TRegRefNode& node : nodes) {
        auto* item = new QTreeWidgetItem(refTree_, {node.Text()});
        // The five offsets from UserRole are a private agreement with ChooseBook, which reads them
        // back in the same order. A change on one side needs the same change on the other.
        item->setData(0, Qt::UserRole, node.RefKey);
        item->setData(0, Qt::UserRole + 1, node.TblName);
        item->setData(0, Qt::UserRole + 2, node.RefCaption);
        item->setData(0, Qt::UserRole + 3, node.Exists);
        item->setData(0, Qt::UserRole + 4, node.HasDel);
        // A book whose table is missing is greyed out, as it shows nothing.
        if (!node.Exists)
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        // An empty table name means that no book has been chosen yet; without this test, a node
        // could be selected by a key that nobody picked.
        if (!book_.TblName.isEmpty() && node.RefKey == book_.RefKey)
            current = item;
    }
    if (current)
        refTree_->setCurrentItem(current);
}

// Switches the list to another book. book_ must be complete before Reopen, because PrepareQuery
// builds its SQL from it, and everything left over from the former book is reset in between.
void TGridRefList::ChooseBook(QTreeWidgetItem* node)
{
    if (!node)
        return;
    book_.RefKey = node->data(0, Qt::UserRole).toInt();
    book_.TblName = node->data(0, Qt::UserRole + 1).toString();
    book_.RefCaption = node->data(0, Qt::UserRole + 2).toString();
    book_.Exists = node->data(0, Qt::UserRole + 3).toBool();
    book_.HasDel = node->data(0, Qt::UserRole + 4).toBool();
    lbSelectedRef_->setText(book_.Text());
    btnDepend_->setEnabled(true);
    // The former sort position may not exist in the new table: ordering by column 7 would fail in
    // a book with 3 columns. The key and marks below are dropped for the same reason, as they
    // belong to other rows.
    DefaultOrderBy = QStringLiteral("1");
    SetKeyValue(QVariant());
    Grid()->ClearMarks();
    // Must be requested before the reopening, or the grid would keep the columns of the former
    // book.
    SetRebuildColumns(true);
    Reopen();
}

QString TGridRefList::BookCaption() const
{
    return book_.Text();
}

void TGridRefList::PrepareQuery()
{
    TGridTools::PrepareQuery();
    if (!book_.Exists) {
        // A book without its table still gets a valid statement, with one field and no rows, so
        // the list opens empty instead of failing on an unknown table.
        qSelect()->SetSql({QStringLiteral("SELECT 0 AS code WHERE false")});
        return;
    }
    QStringList sql{QStringLiteral("SELECT * FROM ") + book_.TblName};
    if (const QString where = GetWhereClause(); !where.isEmpty())
        sql << where;
    // DefaultOrderBy holds a column position, either the initial 1 or the one that DoAction sets.
    // After sorting on the third field the clause reads ORDER BY 3.
    sql << QStringLiteral("ORDER BY ") + DefaultOrderBy;
    qSelect()->SetSql(sql);
}

void TGridRefList::DoAfterOpen()
{
    const TLwDataSet* data = GetDataSet();
    // The key field is known only once the data is open: it is the first column of the book. It is
    // set before the base class does its own work after opening, so that work sees the right key.
    if (data && data->FieldCount() > 0)
        SetKeyFieldName(data->FieldName(0));
    TGridTools::DoAfterOpen();
}

void TGridRefList::RebuildColumns()
{
    // The columns are the book's fields: no layout is kept, as the books
    // differ.
    RebuildRefColumns(GetGrid());
}

// Runs the two operations that change the book. Other codes return false without reaching the base
// class; sorting does not get this far, as DoAction handles it.
bool TGridRefList::ExecuteOperation(int code)
{
    if (code == kOpChange)
        return ReplaceRefCode();
    if (code == kOpDelete)
        return DeleteCurrentEntry();
    return false;
}

// Returns an empty entry when the data is closed, has no rows or has no current row, so callers
// can test isEmpty() alone before they touch the database.
TRefEntry TGridRefList::CurrentEntry() const
{
    const TLwDataSet* data = GetDataSet();
    if (!data || !data->Active() || data->RowCount() == 0 || data->CurrentRow() < 0)
        return {};
    return RefEntryOfRow(*data, data->CurrentRow());
}

// Turns marks into row numbers of the data now open and skips marks whose row is gone. The numbers
// lose their meaning after a reopening, so they must be used before it.
QList<int> TGridRefList::MarkedRows() const
{
    QList<int> rows;
    const TLwDataSet* data = GetDataSet();
    if (!data)
        return rows;
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            rows << row;
    return rows;
}

// Reports to the user whether the current entry is in use. The result false has two meanings: the
// entry is unused, or there was nothing to check, in which case no message appears.
bool TGridRefList::CheckCurrentUsage()
{
    const TRefEntry entry = CurrentEntry();
    if (!book_.Exists || entry.isEmpty())
        return false;
    const bool used = CheckRefUsageWindow(this, qSelect()->DatabaseName(), book_.TblName, entry);
    ShowMessage((used ? QStringLiteral("Позиция из справочника '%1' используется")
                      : QStringLiteral("Позиция из справочника '%1' не используется"))
                    .arg(BookCaption()));
    return used;
}

// Works in three steps: read the codes that can be changed, let the user edit them in the window,
// then write them. A failed read or a cancelled window ends it before anything is written.
bool TGridRefList::ReplaceRefCode()
{
    const TRefEntry entry = CurrentEntry();
    if (!book_.Exists || entry.isEmpty())
        return false;
    QList<TCodeChange> rows;
    if (!RunRefWindowStep([&] {
            TLwQuery query(qSelect()->DatabaseName());
            rows = CodeChangeRows(query, book_.TblName, entry);
        }))
        return false;
    TGridChgCode_ window(qSelect()->DatabaseName(), book_.TblName, rows, this);
    if (RunModal(window) != QDialog::Accepted)
        return false;
    // The edited values are read from the window's cells, so this has to happen while the window
    // still exists.
    const QList<TCodeChange> chosen = window.Rows();
    return RunRefWindowStep([&] {
        TLwQuery query(qSelect()->DatabaseName());
        ReplaceRefCodes(query, book_.TblName, chosen);
    });
}

// Deletes the current entry only after the usage check finds it unused and the user agrees. An
// entry in use ends the operation before the question is asked.
bool TGridRefList::DeleteCurrentEntry()
{
    const TRefEntry entry = CurrentEntry();
    if (!book_.Exists || entry.isEmpty())
        return false;
    if (CheckRefUsageWindow(this, qSelect()->DatabaseName(), book_.TblName, entry))
        return false;
    if (!Confirm(QStringLiteral("Позиция справочника не используется \r\nУдалить запись?")))
        return false;
    return RunRefWindowStep([&] {
        TLwQuery query(qSelect()->DatabaseName());
        DeleteRefEntry(query, book_.TblName, entry);
    });
}

// Replaces the marks with those of the unused rows. The search comes first, so if it fails the
// user's own marks are still there.
bool TGridRefList::MarkUnused()
{
    const TLwDataSet* data = GetDataSet();
    if (!book_.Exists || !data || !data->Active())
        return false;
    QList<int> unused;
    if (!RunRefWindowStep([&] {
            TLwQuery query(qSelect()->DatabaseName());
            unused = UnusedRows(query, book_.TblName, *data);
        }))
        return false;
    // Needed because ToggleRowMark flips a mark: an unused row that was already marked would
    // otherwise lose its mark in the loop.
    Grid()->ClearMarks();
    for (int row : unused)
        Grid()->ToggleRowMark(row);
    return true;
}

// Takes the mark off rows whose del field says they are not deleted. It needs that field and tells
// the user when the book has none.
bool TGridRefList::UnmarkKept()
{
    const TLwDataSet* data = GetDataSet();
    if (!data || !data->Active())
        return false;
    const int del = data->FieldIndex(QStringLiteral("del"));
    if (del < 0) {
        ShowMessage(QStringLiteral("Нет поля del"));
        return false;
    }
    // The loop walks a list collected beforehand, so changing marks does not disturb it. Each row
    // in it is marked, which means that a toggle can just unmark.
    for (int row : MarkedRows()) {
        const QVariant value = data->RowValue(row, del);
        // An explicit 0 is required: a marked row with del 0 is unmarked, while one with 1 or null
        // keeps its mark.
        if (!value.isNull() && value.toInt() == 0)
            Grid()->ToggleRowMark(row);
    }
    return true;
}

// Deletes the marked rows or, when there are none, the current row, after one question for all of
// them. On failure the marks stay and the list is not reopened.
bool TGridRefList::DeleteMarked()
{
    const TLwDataSet* data = GetDataSet();
    if (!book_.Exists || !data || !data->Active() || data->RowCount() == 0)
        return false;
    QList<int> rows = MarkedRows();
    // With no marks the current row is meant, so the question says 1; with five marked rows it
    // says 5. The row itself is added to the list only after the user has agreed.
    const int count = rows.isEmpty() ? 1 : int(rows.size());
    if (Dialogs().MessageDlg(QStringLiteral("Удалить ") + QString::number(count) + QStringLiteral(" записей?"),
                             TMsgDlgType::Confirmation, mbYes | mbNo)
        != mrYes)
        return false;
    if (rows.isEmpty() && data->CurrentRow() >= 0)
        rows << data->CurrentRow();
    // Read before the deletion and given back before the reopening, so that the list can look for
    // the same position in the new data.
    const QVariant key = ReadKeyFromDataSet();
    const bool done = RunRefWindowStep([&] {
        TLwQuery query(qSelect()->DatabaseName());
        DeleteUnusedRows(query, book_.TblName, *data, rows);
    });
    if (done) {
        Grid()->ClearMarks();
        SetKeyValue(key);
        Reopen();
    }
    return done;
}

void TGridRefList::ShowDependencies()
{
    // Only the name is tested here, not Exists, so dependencies can also be viewed for a
    // registered book whose table is missing.
    if (book_.TblName.isEmpty())
        return;
    TGridDepend list(this);
    list.setWindowFlag(Qt::Window);
    // The source table is fixed before Execute, so the list opens already limited to the chosen
    // book.
    list.FixSrcTbl(book_.TblName);
    list.Execute();
}

bool TGridRefList::DoAction(int code)
{
    if (code != kOpSort)
        return TGridTools::DoAction(code);
    // The rows are ordered by the column the user stands on.
    const int field = Grid()->SelectedField();
    if (field < 0)
        return false;
    // The key is saved because the current row will have another number in the new order.
    SetKeyValue(ReadKeyFromDataSet());
    // Grid fields count from 0 and SQL positions from 1, so field 0 becomes "1" and field 2
    // becomes "3".
    DefaultOrderBy = QString::number(field + 1);
    return true;
}

// --- the replacement ---

TGridChgCode_::TGridChgCode_(const QString& database, const QString& table, const QList<TCodeChange>& rows,
                             QWidget* parent)
    : QDialog(parent), database_(database), book_(table), rows_(rows)
{
    setObjectName(QStringLiteral("GridChgCode_"));
    setWindowTitle(QStringLiteral("Проставление новых значений"));
    auto* layout = new QVBoxLayout(this);
    // Row r of this table stands for rows_[r], and both Rows and PickNewCode count on that.
    // Sorting the widget would break the match.
    table_ = new QTableWidget(int(rows.size()), 3, this);
    table_->setObjectName(QStringLiteral("Grid"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Поле справочника"), QStringLiteral("Значение"), QStringLiteral("Меняем на")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < rows.size(); ++r) {
        auto* column = new QTableWidgetItem(rows[r].SrcCol);
        // The field name and the old value are locked and grey; the third column keeps its
        // editable flag, so a new code can be typed as well as picked.
        column->setFlags(column->flags() & ~Qt::ItemIsEditable);
        column->setBackground(Qt::lightGray);
        auto* value = new QTableWidgetItem(QString::number(rows[r].SrcValue));
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        value->setBackground(Qt::lightGray);
        table_->setItem(r, 0, column);
        table_->setItem(r, 1, value);
        table_->setItem(r, 2, new QTableWidgetItem(QString::number(rows[r].DstValue)));
    }
    layout->addWidget(table_, 1);
    auto* buttons = new QHBoxLayout;
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("BtnPick"));
    pick->setToolTip(QStringLiteral("Выбрать новое значение"));
    btnOk_ = new QPushButton(QStringLiteral("OK"), this);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnOk_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отказ"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(pick);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Without a current row the table reports -1, which PickNewCode turns away.
    connect(pick, &QPushButton::clicked, this, [this] { PickNewCode(table_->currentRow()); });
    // A double click on a row picks its value: the view's own double click
    // would open the cell's editor instead, and is signalled only after a
    // press on the same cell.
    table_->viewport()->installEventFilter(this);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 220);
}

bool TGridChgCode_::eventFilter(QObject* watched, QEvent* event)
{
    // A table view receives mouse events on its viewport, so that is the object to compare with.
    // Its coordinates are also the ones indexAt expects.
    if (watched == table_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = table_->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            table_->setCurrentCell(index.row(), 2);
            PickNewCode(index.row());
            // Returning true ends the event here, which keeps the cell editor from opening. Other
            // buttons and clicks on empty space go on to the normal handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns a copy of the original rows with the new values taken from the cells; rows_ itself stays
// unchanged.
QList<TCodeChange> TGridChgCode_::Rows() const
{
    QList<TCodeChange> rows = rows_;
    for (int r = 0; r < rows.size(); ++r) {
        bool ok = false;
        const int value = table_->item(r, 2)->text().trimmed().toInt(&ok);
        // Text that is not a whole number in the int range becomes 0: " 15 " gives 15, while "abc"
        // and an empty cell give 0.
        rows[r].DstValue = ok ? value : 0;
    }
    return rows;
}

// Opens the book so that a new code can be chosen for the column of the given row. Returns false,
// with the cells untouched, when the row is out of range or nothing is chosen.
bool TGridChgCode_::PickNewCode(int row)
{
    if (row < 0 || row >= rows_.size())
        return false;
    const QString column = rows_[row].SrcCol;
    TGridSelCode_ list(book_, column, this);
    list.SetDataRecord(nullptr);
    // Takes the value from the cells through Rows(), so the list starts from a code typed or
    // picked earlier, not from the one the window opened with.
    list.SetKeyValue(Rows()[row].DstValue);
    const int chosen = list.Execute();
    // Zero stands for no choice, so an entry whose code is 0 cannot be picked through this list.
    if (chosen == 0)
        return false;
    // One column can occur in several rows, and they all get the same new code. Names are compared
    // without regard to case, so rows for KOD and kod would change together.
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].SrcCol.compare(column, Qt::CaseInsensitive) == 0)
            table_->item(r, 2)->setText(QString::number(chosen));
    return true;
}

TGridSelCode_::TGridSelCode_(const QString& table, const QString& keyColumn, QWidget* parent)
    : TGridTools(parent), table_(table)
{
    setObjectName(QStringLiteral("GridSelCode_"));
    SetBaseCaption(QStringLiteral("Выберите новое значение"));
    setWindowTitle(BaseCaption());
    setWindowFlag(Qt::Window);
    // The key is the column being replaced, not simply the first one as in the browser, so the
    // chosen row yields a code of the right field.
    SetKeyFieldName(keyColumn);
    DefaultOrderBy = keyColumn;
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpSelect, kOpSort}));
    resize(640, 400);
}

// Selects the whole book like the browser does, but the table is fixed at construction, so no
// check for a missing book is made.
void TGridSelCode_::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList sql{QStringLiteral("SELECT * FROM ") + table_};
    if (const QString where = GetWhereClause(); !where.isEmpty())
        sql << where;
    sql << QStringLiteral("ORDER BY ") + DefaultOrderBy;
    qSelect()->SetSql(sql);
}

void TGridSelCode_::RebuildColumns()
{
    RebuildRefColumns(GetGrid());
}
