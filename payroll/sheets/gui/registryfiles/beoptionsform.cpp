/*
 * Edits the layout options of the registry file in a modal dialog whose widgets hold the changes
 * until OK. The constructor loads the options, builds three pages, fills both tables and only then
 * connects their signals. Edited() turns the widgets back into options, taking the row order as
 * the column order, and accept() passes the result to SaveOver together with the options first
 * loaded. The methods that write column cells raise filling_ meanwhile, so that their own changes
 * are not checked as if the user had typed them.
 */
#include "payroll/sheets/gui/registryfiles/beoptionsform.h"

#include "libmain/comp/modalrunner.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Cell positions in the columns table, in the order of its header labels. The caption cell also
// carries the column's name under UserRole and its Required flag under UserRole + 1.
enum ColumnCol { cCaption, cVisible, cStart, cWidth };

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// Takes away only the editable flag: the cell can still be selected and clicked, which the
// visibility mark and the double click on a title line depend on.
QTableWidgetItem* ReadOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// With single selection of whole rows, the buttons above a table can act on its currentRow()
// alone.
QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

const QString kWidthRange = QStringLiteral("Ширина должна быть между 0 и 1000");

} // namespace

// The card only collects two texts and stores nothing itself: OpenTitleCard fills the edits
// beforehand and reads them back once the card is accepted.
TBETitStrForm::TBETitStrForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BETitStrForm"));
    setWindowTitle(QStringLiteral("Строка заголовка"));
    auto* form = new QFormLayout(this);
    line_ = new QLineEdit(this);
    line_->setObjectName(QStringLiteral("eLine"));
    line_->setMaxLength(100); // the name column of the settings table
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("eValue"));
    value_->setMaxLength(255);
    form->addRow(QStringLiteral("Строка"), line_);
    form->addRow(QStringLiteral("Значение"), value_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TBEOptionsForm::TBEOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BEOptionsForm"));
    setWindowTitle(QStringLiteral("Настройка сохранения в файл"));
    // loaded_ stays exactly as read, because accept() gives it to SaveOver as the state the edits
    // started from. options_ is replaced only after a successful save.
    loaded_.Load();
    options_ = loaded_;

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_);

    auto* common = new QWidget(pages_);
    common->setObjectName(QStringLiteral("tsCommon"));
    auto* form = new QFormLayout(common);
    decimal_ = new QLineEdit(options_.DecimalSeparator, common);
    decimal_->setObjectName(QStringLiteral("eDecimalSeparator"));
    // A separator is one character at most. It may also be left empty, and Edited() passes that on
    // unchanged.
    decimal_->setMaxLength(1);
    thousands_ = new QLineEdit(options_.ThousandSeparator, common);
    thousands_->setObjectName(QStringLiteral("eThousandSeparator"));
    thousands_->setMaxLength(1);
    totalStr_ = new QLineEdit(options_.TotalStr, common);
    totalStr_->setObjectName(QStringLiteral("eTotalStr"));
    totalStr_->setMaxLength(255);
    totalProp_ = new QCheckBox(QStringLiteral("Итог прописью"), common);
    totalProp_->setObjectName(QStringLiteral("cbTotalProp"));
    totalProp_->setChecked(options_.TotalProp);
    form->addRow(QStringLiteral("Десятичный разделитель"), decimal_);
    form->addRow(QStringLiteral("Разделитель тысяч"), thousands_);
    form->addRow(QStringLiteral("Строка итога:"), totalStr_);
    form->addRow(totalProp_);
    pages_->addTab(common, QStringLiteral("Общие"));

    auto* colsPage = new QWidget(pages_);
    colsPage->setObjectName(QStringLiteral("tsColumns"));
    auto* colsLayout = new QVBoxLayout(colsPage);
    auto* colsBar = new QHBoxLayout;
    mark_ = Button(colsPage, "btnMark", QStringLiteral("Убрать"));
    auto* showAll =
        Button(colsPage, "btnShowAll", QStringLiteral("Показать все"), QStringLiteral("Показать все колонки"));
    auto* up = Button(colsPage, "btnUp", QStringLiteral("Выше"));
    auto* down = Button(colsPage, "btnDown", QStringLiteral("Ниже"));
    for (QPushButton* b : {mark_, showAll, up, down})
        colsBar->addWidget(b);
    colsBar->addStretch();
    colsLayout->addLayout(colsBar);
    columns_ =
        Grid(colsPage, "GridBEColsOpt",
             {QStringLiteral("Колонка"), QStringLiteral("Видна"), QStringLiteral("Позиция"), QStringLiteral("Ширина")});
    columns_->setAccessibleName(QStringLiteral("Настройка колонок"));
    colsLayout->addWidget(columns_);
    pages_->addTab(colsPage, QStringLiteral("Колонки"));

    auto* titlePage = new QWidget(pages_);
    titlePage->setObjectName(QStringLiteral("tsTitles"));
    auto* titleLayout = new QVBoxLayout(titlePage);
    auto* titleBar = new QHBoxLayout;
    auto* add = Button(titlePage, "btnTitAdd", QStringLiteral("Добавить"));
    auto* edit = Button(titlePage, "btnTitEdit", QStringLiteral("Изменить"));
    auto* del = Button(titlePage, "btnTitDel", QStringLiteral("Удалить"));
    auto* tUp = Button(titlePage, "btnTitUp", QStringLiteral("Выше"));
    auto* tDown = Button(titlePage, "btnTitDown", QStringLiteral("Ниже"));
    for (QPushButton* b : {add, edit, del, tUp, tDown})
        titleBar->addWidget(b);
    titleBar->addStretch();
    titleLayout->addLayout(titleBar);
    titles_ = Grid(titlePage, "GridBETitStr", {QStringLiteral("Строка"), QStringLiteral("Значение")});
    // Title lines are changed through the card alone, so its length limits hold for edited lines
    // as well as for new ones.
    titles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    titleLayout->addWidget(titles_);
    pages_->addTab(titlePage, QStringLiteral("Строки заголовка"));
    // Needed because a tab widget otherwise stays on the page added first.
    pages_->setCurrentWidget(colsPage);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TBEOptionsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Filled before the connections below, so that building the rows sets off no checks.
    // FillColumns therefore updates the mark button itself.
    FillColumns();
    FillTitles();
    connect(columns_, &QTableWidget::currentCellChanged, this, [this] { UpdateMarkButton(); });
    // The visibility cell is read-only, so a click on it switches the mark in place of an editor.
    connect(columns_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == cVisible)
            ToggleMark(row);
    });
    connect(columns_, &QTableWidget::itemChanged, this, &TBEOptionsForm::ColumnCellChanged);
    connect(mark_, &QPushButton::clicked, this, [this] { ToggleMark(columns_->currentRow()); });
    connect(showAll, &QPushButton::clicked, this, &TBEOptionsForm::ShowAll);
    connect(up, &QPushButton::clicked, this, [this] { MoveRow(columns_, -1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveRow(columns_, 1); });
    // A row of -1 tells OpenTitleCard to append a new line.
    connect(add, &QPushButton::clicked, this, [this] { OpenTitleCard(-1); });
    // Without the check, a currentRow() of -1 would make OpenTitleCard add a line instead of
    // editing one.
    connect(edit, &QPushButton::clicked, this, [this] {
        if (titles_->currentRow() >= 0)
            OpenTitleCard(titles_->currentRow());
    });
    connect(titles_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenTitleCard(row); });
    connect(del, &QPushButton::clicked, this, [this] {
        if (titles_->currentRow() >= 0)
            titles_->removeRow(titles_->currentRow());
    });
    connect(tUp, &QPushButton::clicked, this, [this] { MoveRow(titles_, -1); });
    connect(tDown, &QPushButton::clicked, this, [this] { MoveRow(titles_, 1); });
    resize(520, 360);
}

// Shows the columns sorted by Order. The stable sort keeps columns of equal Order in their stored
// sequence: A, B and C with orders 5, 2 and 2 appear as B, C, A, and Edited() numbers them 0, 1,
// 2.
void TBEOptionsForm::FillColumns()
{
    filling_ = true;
    QList<TBEColumn> ordered = options_.Columns;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TBEColumn& a, const TBEColumn& b) { return a.Order < b.Order; });
    columns_->setRowCount(int(ordered.size()));
    for (int row = 0; row < ordered.size(); ++row) {
        const TBEColumn& c = ordered[row];
        auto* caption = ReadOnly(c.Caption);
        // The name ties the row to its column in the options. The row number cannot do that once
        // MoveRow has changed the order.
        caption->setData(Qt::UserRole, c.Name);
        caption->setData(Qt::UserRole + 1, c.Required);
        columns_->setItem(row, cCaption, caption);
        columns_->setItem(row, cVisible, ReadOnly(c.Visible ? QStringLiteral("*") : QString()));
        auto* start = new QTableWidgetItem(QString::number(c.Start));
        start->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* width = new QTableWidgetItem(QString::number(c.Width));
        width->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Remembers the last accepted width, which ColumnCellChanged puts back when a new entry is
        // refused.
        width->setData(Qt::UserRole, c.Width);
        columns_->setItem(row, cStart, start);
        columns_->setItem(row, cWidth, width);
    }
    columns_->setCurrentCell(0, cCaption);
    filling_ = false;
    UpdateMarkButton();
}

void TBEOptionsForm::FillTitles()
{
    titles_->setRowCount(0);
    for (const auto& [line, value] : options_.TitleLines) {
        const int row = titles_->rowCount();
        titles_->insertRow(row);
        titles_->setItem(row, 0, ReadOnly(line));
        titles_->setItem(row, 1, ReadOnly(value));
    }
}

// The caption names what a click would do to the current row: "Убрать" for a shown column,
// "Показать" for a hidden one. The button is disabled for a required column, which ToggleMark
// would refuse anyway, and when the table has no current row.
void TBEOptionsForm::UpdateMarkButton()
{
    const int row = columns_->currentRow();
    if (row < 0) {
        mark_->setEnabled(false);
        return;
    }
    const bool visible = !columns_->item(row, cVisible)->text().isEmpty();
    const QString caption = visible ? QStringLiteral("Убрать") : QStringLiteral("Показать");
    mark_->setText(caption);
    mark_->setToolTip(caption + QStringLiteral(" колонку"));
    mark_->setEnabled(!columns_->item(row, cCaption)->data(Qt::UserRole + 1).toBool());
}

// Switches the mark of one column, called both by the button and by a click in the cell. No row
// and a required column are ignored. Only hiding needs the count below: with marks "*", "" and "",
// hiding the first finds one visible column and returns, while showing the second goes straight
// through.
void TBEOptionsForm::ToggleMark(int row)
{
    if (row < 0 || columns_->item(row, cCaption)->data(Qt::UserRole + 1).toBool())
        return;
    QTableWidgetItem* mark = columns_->item(row, cVisible);
    if (!mark->text().isEmpty()) {
        int visible = 0;
        for (int r = 0; r < columns_->rowCount(); ++r)
            visible += columns_->item(r, cVisible)->text().isEmpty() ? 0 : 1;
        if (visible <= 1)
            return; // the file needs one column at least
    }
    filling_ = true;
    mark->setText(mark->text().isEmpty() ? QStringLiteral("*") : QString());
    filling_ = false;
    UpdateMarkButton();
}

void TBEOptionsForm::ShowAll()
{
    filling_ = true;
    for (int r = 0; r < columns_->rowCount(); ++r)
        columns_->item(r, cVisible)->setText(QStringLiteral("*"));
    filling_ = false;
    UpdateMarkButton();
}

// Swaps the current row with its neighbour, for either table; delta is -1 or 1, and a step past
// the first or last row does nothing. takeItem releases the cells without deleting them, so they
// move whole, with the column name, the Required flag and the last accepted width stored in them.
void TBEOptionsForm::MoveRow(QTableWidget* grid, int delta)
{
    const int row = grid->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= grid->rowCount())
        return;
    // Keeps any change signal raised by the swap from being checked as user input.
    filling_ = true;
    for (int c = 0; c < grid->columnCount(); ++c) {
        QTableWidgetItem* a = grid->takeItem(row, c);
        QTableWidgetItem* b = grid->takeItem(to, c);
        grid->setItem(row, c, b);
        grid->setItem(to, c, a);
    }
    // The current cell follows the moved row, so repeated clicks carry the same row further.
    grid->setCurrentCell(to, grid->currentColumn() < 0 ? 0 : grid->currentColumn());
    filling_ = false;
}

// Checks what the user types into the position and width cells; changes in the other cells, and
// those made under filling_, are passed over. A refused position becomes 0, while a refused width
// returns to the last accepted one and is opened for editing again.
void TBEOptionsForm::ColumnCellChanged(QTableWidgetItem* item)
{
    if (filling_ || (item->column() != cWidth && item->column() != cStart))
        return;
    bool ok = false;
    // Blanks around the number are allowed, but an empty text or "12a" clears ok.
    const int value = item->text().trimmed().toInt(&ok);
    if (item->column() == cStart) {
        if (!ok || value < 0 || value > kBEMaxStart) {
            ShowError(QStringLiteral("Позиция должна быть целым числом от 0 до %1").arg(kBEMaxStart));
            filling_ = true;
            item->setText(QStringLiteral("0"));
            filling_ = false;
        }
        return;
    }
    const bool visible = !columns_->item(item->row(), cVisible)->text().isEmpty();
    // A visible column needs a width of at least 1, while 0 passes for a hidden one. The mark is
    // read from the table, so a change not yet saved already counts.
    if (ok && value <= kBEMaxWidth && (value >= 1 || !visible)) {
        // Storing a new value raises itemChanged again. The nested call finds the same value
        // already stored, setData then reports no change, and the recursion ends there.
        item->setData(Qt::UserRole, value);
        return;
    }
    ShowError(kWidthRange);
    // The row stays in edit, at the width it had, until corrected.
    filling_ = true;
    // filling_ is raised around this write, or the restored width would go through the same check
    // again.
    item->setText(QString::number(item->data(Qt::UserRole).toInt()));
    filling_ = false;
    // The editor is reopened from the event loop, once the edit that led here has finished
    // closing. With columns_ as the context, the call is dropped if the table is destroyed first.
    QTimer::singleShot(0, columns_, [this, item] { columns_->editItem(item); });
}

// Opens the card for a title line, or for a new one when row is negative. open() returns at once
// and the result arrives in the accepted handler. The card is modal to this window, so the
// captured row number still points to the same line then.
void TBEOptionsForm::OpenTitleCard(int row)
{
    auto* card = new TBETitStrForm(this);
    // The deletion is deferred to the event loop, so the accepted handler can still read the
    // card's edits.
    card->setAttribute(Qt::WA_DeleteOnClose);
    if (row >= 0) {
        card->LineEdit()->setText(titles_->item(row, 0)->text());
        card->ValueEdit()->setText(titles_->item(row, 1)->text());
    }
    connect(card, &QDialog::accepted, this, [this, card, row] {
        int at = row;
        if (at < 0) {
            at = titles_->rowCount();
            titles_->insertRow(at);
        }
        // setItem deletes the cell it replaces, so an edited line needs no cleanup of its own.
        titles_->setItem(at, 0, ReadOnly(card->LineEdit()->text()));
        titles_->setItem(at, 1, ReadOnly(card->ValueEdit()->text()));
        titles_->setCurrentCell(at, 0);
    });
    card->open();
}

// Starts from options_, so whatever has no widget here keeps its loaded value. Nothing in the form
// is changed, and accept() can call this again after a refused save.
TBEOptions TBEOptionsForm::Edited() const
{
    TBEOptions edited = options_;
    edited.DecimalSeparator = decimal_->text();
    edited.ThousandSeparator = thousands_->text();
    edited.TotalStr = totalStr_->text();
    edited.TotalProp = totalProp_->isChecked();
    for (int row = 0; row < columns_->rowCount(); ++row) {
        // The column is found by the name kept in its caption cell, and the assignments below
        // write through the reference into edited.
        TBEColumn& c = edited.Column(columns_->item(row, cCaption)->data(Qt::UserRole).toString());
        c.Start = columns_->item(row, cStart)->text().trimmed().toInt();
        c.Width = columns_->item(row, cWidth)->text().trimmed().toInt();
        // The row becomes the order: moving the third column up once gives it 1 and its former
        // neighbour 2.
        c.Order = row;
        // A required column is saved as visible whatever its mark shows.
        c.Visible = c.Required || !columns_->item(row, cVisible)->text().isEmpty();
    }
    // The lines copied from options_ must go first, or the rows of the table would be appended
    // after them.
    edited.TitleLines.clear();
    for (int row = 0; row < titles_->rowCount(); ++row)
        edited.TitleLines.append({titles_->item(row, 0)->text(), titles_->item(row, 1)->text()});
    return edited;
}

// Closes the form only after a successful save. On a conflict, an abort or an error it returns
// early, leaving the form open with the user's entries in it; EAbort does so without a message.
void TBEOptionsForm::accept()
{
    const TBEOptions edited = Edited();
    try {
        if (!edited.SaveOver(loaded_)) {
            ShowError(QStringLiteral("Настройки сохранения изменены другим пользователем.\r\n"
                                     "Закройте окно и откройте настройку заново."));
            return;
        }
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return;
    }
    // From here Options() returns what was saved.
    options_ = edited;
    QDialog::accept();
}

// The constructor reads the options and may throw, so the form is created inside the try: a failed
// load shows its message and no window opens. EAbort passes silently.
void ShowBankExportOptions(QWidget* parent)
{
    try {
        TBEOptionsForm form(parent);
        RunModal(form);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
}
