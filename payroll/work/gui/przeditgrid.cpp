/*
 * Shows the rows of TPrzEditRows in a table view and edits them in place. TPrzEditModel keeps no
 * cell data: it reads texts from the grid and hands edits back to it, while TPrzEditDelegate picks
 * the editor by the row's Fmt and filters typed characters. An editor's button calls PressButton,
 * which opens a calendar, a card or a reference book. Attach connects the view, and rows loaded
 * later reach it through Refresh. Column widths live in the user's settings: Attach restores them,
 * and they are saved when the view hides or the grid is destroyed.
 */
#include "payroll/work/gui/przeditgrid.h"

#include "libmain/comp/formcalendar.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/childformavto.h"
#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/przrefs.h"
#include "payroll/work/gui/formvalprz.h"
#include "platform/dialogs.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

class TPrzEditModel : public QAbstractTableModel {
public:
    explicit TPrzEditModel(TPrzEditGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_->RowCount(); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return grid_->CellText(index.row(), index.column());
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char16_t* titles[] = {u"Наименование", u"Действует с", u"Значение"};
        return section >= 0 && section < 3 ? QString::fromUtf16(titles[section]) : QString();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        // Column 0, the name, stays read-only; createEditor refuses it as well.
        if (index.column() > 0)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // When the grid rejects the text it has already shown the error, so false here just leaves
        // the cell unchanged for the view.
        if (role != Qt::EditRole || !grid_->SetCellText(index.row(), index.column(), value.toString()))
            return false;
        // The whole row is announced, so the view also reads again the cells that were not edited.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 2));
        return true;
    }
    // The rows live in the grid and can change in number without the model knowing, so a full
    // reset makes the view ask for everything again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 2)); }

private:
    TPrzEditGrid* grid_;
};

namespace {

// The editor of a cell with a button: the button is an action of the line.
QLineEdit* ButtonEdit(QWidget* parent, TPrzEditGrid* grid, int row, int column)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("CellEdit"));
    QAction* button = edit->addAction(QIcon::fromTheme(QStringLiteral("document-open")), QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("CellButton"));
    button->setText(QStringLiteral("..."));
    // The row and column are fixed when the editor is created. With edit as the context object the
    // connection ends with the editor, so the captured pointer is not used after it is gone.
    QObject::connect(button, &QAction::triggered, edit,
                     [grid, row, column, edit] { grid->PressButton(row, column, edit); });
    return edit;
}

// Column 1 holds a date in every row, the value column only where Fmt is 1.
bool IsDateCell(const TPrzEditGrid& grid, int row, int column)
{
    return column == 1 || (column == 2 && grid.Fmt(row) == 1);
}

} // namespace

TPrzEditGrid::TPrzEditGrid(int mode, QObject* parent) : QObject(parent), TPrzEditRows(mode)
{}

TPrzEditGrid::~TPrzEditGrid()
{
    SaveWidths();
}

// The section is made of the window's class without its leading T and the view's object name: a
// view "Grid" in a window TFormX gives "FormX_Grid". A TChildFormAvto window puts its subtype
// between the two. Renaming the class or the view therefore loses the stored widths.
QString TPrzEditGrid::SettingsSection() const
{
    if (!LiveView())
        return QString();
    QWidget* owner = LiveView()->window();
    QString name = QString::fromLatin1(owner->metaObject()->className());
    if (name.startsWith(u'T'))
        name.remove(0, 1);
    if (auto* card = qobject_cast<TChildFormAvto*>(owner))
        name += u'_' + card->GetIniSubType();
    return name + u'_' + LiveView()->objectName();
}

void TPrzEditGrid::Attach(QTableView* view)
{
    view_ = view;
    model_ = new TPrzEditModel(this);
    view->setModel(model_);
    // A view does not own its delegate; the grid is its parent, as it is the model's.
    view->setItemDelegate(new TPrzEditDelegate(this));
    // A cell opens on a double click, F2 or a typed key; a click only
    // moves, so that a click and F2 do not race a delayed editor.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->installEventFilter(this);
    // Mouse events arrive at the viewport, focus and hide events at the view itself, so both are
    // watched.
    view->viewport()->installEventFilter(this);
    // This comes after setModel because the header has no columns to size until a model is set.
    RestoreWidths();
}

void TPrzEditGrid::Refresh()
{
    // Rows may be loaded before Attach, when there is no model yet.
    if (model_)
        model_->Reset();
}

void TPrzEditGrid::LoadTemplateLines(int templateId, TTableRec& employee, TTableRec& order)
{
    TPrzEditRows::LoadTemplateLines(templateId, employee, order);
    Refresh();
}

// An exception from StoreText becomes a message and a false result here, so it does not travel on
// through the Qt code that called the model.
bool TPrzEditGrid::SetCellText(int row, int column, const QString& text)
{
    try {
        StoreText(row, column, text);
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

// Runs the chooser that suits the cell and returns true when something was chosen. With an open
// editor a date goes only into its text and reaches the row when the delegate commits; without one
// it is stored directly. A length of service (Fmt 4) or a reference (Fmt 5) is stored in the row
// at once in both cases.
bool TPrzEditGrid::PressButton(int row, int column, QLineEdit* editor)
{
    if (row < 0 || row >= RowCount())
        return false;
    bool changed = false;
    if (IsDateCell(*this, row, column)) {
        TDateTime date = StrToDateDMY(editor ? editor->text().trimmed() : CellText(row, column));
        // An empty or unreadable text opens the calendar at today.
        if (date.IsZero())
            date = Today();
        if (!ShowCalendarFor(editor ? static_cast<QWidget*>(editor) : LiveView(), date))
            return false;
        if (editor) {
            editor->setText(DateToStrDMY(date));
            // setText clears the modified flag, so it is set again after the text.
            editor->setModified(true);
            return true;
        }
        return SetCellText(row, column, DateToStrDMY(date));
    }
    if (column != 2)
        return false;
    if (Fmt(row) == 4) {
        // The card edits a temporary record filled from the row; the row changes only after OK,
        // when the three dates are copied back.
        TValPrzRec rec(GetCurDatabaseName());
        for (const char* field : {"Spr", "Fmt", "SysNo", "RecCode", "DateVal", "YMDDate", "BegDate"})
            if (TFldRec* f = rec.FindField(QLatin1String(field)))
                f->SetAsVariant(Value(row, QLatin1String(field)));
        rec.FieldByName(QStringLiteral("DefCode"))->SetAsInteger(Value(row, QStringLiteral("HdrID")).toInt());
        TFormValPrz card(LiveView() ? LiveView()->window() : nullptr);
        card.DbBound = false;
        card.FixedCaptions = true;
        card.InitCard(kOpAdd, &rec);
        if (RunModal(card) != QDialog::Accepted)
            return false;
        SetService(row, rec.FieldByName(QStringLiteral("DateVal"))->GetAsDateTime(),
                   rec.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime(),
                   rec.FieldByName(QStringLiteral("YMDDate"))->GetAsDateTime());
        changed = true;
    } else if (Fmt(row) == 5) {
        TCustomRef* book = RefByNumber(Value(row, QStringLiteral("SysNo")).toInt());
        if (!book)
            return false;
        // The book starts at the row's present code and puts the choice into the same variable;
        // code 0 counts as nothing chosen.
        QVariant code = Value(row, QStringLiteral("IntVal"));
        if (!book->SelectCode(code) || code.toInt() == 0)
            return false;
        TLwQuery query;
        // The book returns just the code, so the name and user code kept with it are read
        // separately.
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT Name, UsrCode FROM RefWithC WHERE Code=") + SqlInt(code.toInt())});
        SetReference(row, code.toInt(), query.FieldByName(QStringLiteral("Name")).AsString().trimmed(),
                     query.FieldByName(QStringLiteral("UsrCode")).AsInteger());
        changed = true;
    }
    if (!changed)
        return false;
    if (editor) {
        // The row already holds the new value; this only brings the open editor in line with it,
        // since setModelData ignores non-empty text for these two formats.
        editor->setText(CellText(row, 2));
        editor->setModified(true);
    }
    if (model_)
        model_->RowChanged(row);
    return true;
}

bool TPrzEditGrid::eventFilter(QObject* watched, QEvent* event)
{
    QTableView* view = LiveView();
    // Events can still arrive while the view is going away, so nothing below may run without it.
    if (!view)
        return QObject::eventFilter(watched, event);
    if (watched == view && event->type() == QEvent::Hide)
        SaveWidths();
    // On first focus with no current cell the value of the first row becomes current, so keys work
    // without a click. An empty grid has no such cell.
    if (watched == view && event->type() == QEvent::FocusIn && RowCount() > 0 && !view->currentIndex().isValid())
        view->setCurrentIndex(model_->index(0, 2));
    if (watched == view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A double click flips a yes/no value directly; returning true keeps the event from the
        // view, which would otherwise open the list editor.
        if (index.isValid() && index.column() == 2 && Fmt(index.row()) == 2) {
            ToggleYesNo(index.row());
            model_->RowChanged(index.row());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TPrzEditGrid::SaveWidths()
{
    TLwIniFile* ini = UserSettings();
    QTableView* view = LiveView();
    if (!ini || !view || !model_)
        return;
    const QString section = SettingsSection();
    ini->WriteIntegerDef(section, QStringLiteral("Version"), 0, 1);
    for (int column = 0; column < model_->columnCount(QModelIndex()); ++column)
        ini->WriteIntegerDef(section, QStringLiteral("WCol") + QString::number(column), 0, view->columnWidth(column));
}

void TPrzEditGrid::RestoreWidths()
{
    TLwIniFile* ini = UserSettings();
    QTableView* view = LiveView();
    if (!ini || !view)
        return;
    const QString section = SettingsSection();
    // Widths count only under version 1. A section never written reads as 0, and the view keeps
    // the widths it has.
    if (ini->ReadInteger(section, QStringLiteral("Version"), 0) != 1)
        return;
    // A missing entry falls back to the column's present width, so one absent column does not
    // disturb the others.
    for (int column = 0; column < 3; ++column)
        view->setColumnWidth(column, ini->ReadInteger(section, QStringLiteral("WCol") + QString::number(column),
                                                      view->columnWidth(column)));
}

// --- the editors ---

TPrzEditDelegate::TPrzEditDelegate(TPrzEditGrid* grid) : QStyledItemDelegate(grid), grid_(grid)
{}

QWidget* TPrzEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    Q_UNUSED(option);
    const int row = index.row();
    const int column = index.column();
    if (column == 0)
        return nullptr;
    if (column == 2 && grid_->Fmt(row) == 2) {
        // "Да"/"Нет" are chosen from the list, never typed; the choice
        // counts at once.
        auto* list = new QComboBox(parent);
        list->setObjectName(QStringLiteral("CellList"));
        list->addItems({QStringLiteral("Да"), QStringLiteral("Нет")});
        auto* self = const_cast<TPrzEditDelegate*>(this);
        // activated fires when the user picks an entry, not when setEditorData sets the index, so
        // filling the list does not commit. Emitting the signal needs a non-const delegate, hence
        // the cast above.
        connect(list, &QComboBox::activated, self, [self, list] { emit self->commitData(list); });
        return list;
    }
    QLineEdit* edit = nullptr;
    const int fmt = grid_->Fmt(row);
    if (IsDateCell(*grid_, row, column) || (column == 2 && (fmt == 4 || fmt == 5)))
        edit = ButtonEdit(parent, grid_, row, column);
    else {
        edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("CellEdit"));
    }
    // The mask admits digits alone, in the day, month, year layout that DateToStrDMY text is put
    // into.
    if (IsDateCell(*grid_, row, column))
        edit->setInputMask(QStringLiteral("99.99.9999"));
    // The event filter receives just the widget, so the editor carries its cell with it.
    edit->setProperty("row", row);
    edit->setProperty("column", column);
    edit->installEventFilter(const_cast<TPrzEditDelegate*>(this));
    return edit;
}

void TPrzEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = grid_->CellText(index.row(), index.column());
    // Any text other than "Да", an empty one included, selects "Нет".
    if (auto* list = qobject_cast<QComboBox*>(editor))
        list->setCurrentIndex(text == QStringLiteral("Да") ? 0 : 1);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
}

void TPrzEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* list = qobject_cast<QComboBox*>(editor))
        model->setData(index, list->currentText(), Qt::EditRole);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // A length of service or a reference entry comes from its button:
        // only clearing it is stored from the text.
        const int fmt = grid_->Fmt(index.row());
        if (index.column() == 2 && (fmt == 4 || fmt == 5) && !edit->text().trimmed().isEmpty())
            return;
        model->setData(index, edit->text(), Qt::EditRole);
    }
}

bool TPrzEditDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = edit->property("row").toInt();
        const int column = edit->property("column").toInt();
        // Ctrl+Down opens the calendar from the keyboard, just as the button does.
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::ControlModifier) && IsDateCell(*grid_, row, column)) {
            grid_->PressButton(row, column, edit);
            return true;
        }
        const QString typed = key->text();
        // Keys without printable text, such as Backspace and the arrows, and Ctrl shortcuts pass
        // unchecked.
        if (column == 2 && !typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
            // The check needs the text that stays once the selection is replaced: with "25"
            // selected in "1250" and 7 typed, rest is "10".
            QString rest = edit->text();
            if (edit->hasSelectedText())
                rest.remove(edit->selectionStart(), edit->selectedText().size());
            // Returning true swallows the key, so a refused character never reaches the line.
            if (!grid_->AcceptsChar(row, rest, typed.at(0)))
                return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
