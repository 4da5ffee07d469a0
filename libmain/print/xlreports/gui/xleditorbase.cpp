/*
 * Gives an editor page its common frame: a tree, a two-column property table beside it, and a
 * command bar whose actions also fill the context menu. The table holds no data of its own: model,
 * delegate and grid ask the page form for the texts, editors and rights of a row, and hand typed
 * values back to it. Selecting a tree node reaches the form through NodeChanged, and a derived
 * page sets the row count for it. The tree is first built when the page is first shown; later
 * rebuilds reselect the node whose key is in SelectKey and mute selection signals meanwhile.
 */
#include "libmain/print/xlreports/gui/xleditorbase.h"

#include "libmain/print/xlreports/xlobject.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pixels, used when there is no settings store or it holds no value for the page.
constexpr int kPropWidth = 200;
constexpr int kPropColumn = 100;

// The editor of a value cell with a button: the text, typed or not, and
// "..." that asks the page form.
class TEllipsisEdit : public QWidget {
public:
    TEllipsisEdit(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("EllipsisText"));
        edit->setFrame(false);
        button = new QToolButton(this);
        button->setObjectName(QStringLiteral("EllipsisButton"));
        button->setText(QStringLiteral("..."));
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // The view gives the focus to the editor widget as a whole; the proxy passes it to the
        // text, so typing works at once.
        setFocusProxy(edit);
    }
    QLineEdit* edit;
    QToolButton* button;
};

// Refuses the keys the page form does not accept for a typed value.
class TKeyFilter : public QObject {
public:
    // The row is fixed when the editor is created, and the editor is the parent, so the filter
    // lives exactly as long as the editor it serves.
    TKeyFilter(TCustomXLLstForm& form, int row, QObject* parent) : QObject(parent), form_(form), row_(row) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Keys without a printable character, such as Backspace and the arrows, bypass the
            // form's check and keep working. Returning true swallows the key before the line edit
            // sees it.
            if (text.size() == 1 && text[0].isPrint() && !form_.EditAcceptKey(row_, text[0]))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TCustomXLLstForm& form_;
    int row_;
};

// Builds the editor of a value cell in the style the form names for the row and carries text
// between editor and form. Writing goes through the model's setData, except for a picked list
// entry and the "..." button, which call the form directly.
class TXLPropDelegate : public QStyledItemDelegate {
public:
    TXLPropDelegate(TCustomXLLstForm& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int row = index.row();
        // A read-only row still gets an editor, so its text can be selected and copied. In a pick
        // list it bars only typing: a pick still reaches EditChange.
        const bool readOnly = form_.GetCellReadOnly(row);
        switch (form_.GetEditStyle(row)) {
        case TXLEditStyle::PickList: {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("PickList"));
            combo->setEditable(!readOnly);
            combo->addItems(form_.GetEditList(row));
            // A choice is taken at once, as the grid's drop-down does.
            QObject::connect(combo, &QComboBox::activated, combo, [this, combo, row] {
                form_.EditChange(row, combo->currentText());
                // A new value may alter what other rows show, so the whole table is repainted, not
                // just this cell.
                form_.Grid()->Model().Refresh();
            });
            return combo;
        }
        case TXLEditStyle::Ellipsis: {
            auto* editor = new TEllipsisEdit(parent);
            editor->edit->setReadOnly(readOnly);
            if (const QString mask = form_.GetEditMask(row); !mask.isEmpty())
                editor->edit->setInputMask(mask);
            editor->edit->installEventFilter(new TKeyFilter(form_, row, editor));
            QObject::connect(editor->button, &QToolButton::clicked, editor, [this, editor, row] {
                form_.EditButtonPress(row);
                // The form may have changed the value while handling the button. Without reading
                // it back, the editor would keep the old text and setModelData would write that
                // over the new value on closing.
                editor->edit->setText(form_.GetCellText(1, row));
                form_.Grid()->Model().Refresh();
            });
            return editor;
        }
        // Simple leaves the switch for the plain line edit below.
        case TXLEditStyle::Simple:
            break;
        }
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("PropEdit"));
        edit->setFrame(false);
        edit->setReadOnly(readOnly);
        const QString mask = form_.GetEditMask(row);
        if (!mask.isEmpty())
            edit->setInputMask(mask);
        edit->installEventFilter(new TKeyFilter(form_, row, edit));
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = form_.GetCellText(1, index.row());
        // TEllipsisEdit declares no Q_OBJECT, so qobject_cast could not tell it apart;
        // dynamic_cast can.
        if (auto* combo = dynamic_cast<QComboBox*>(editor)) {
            // A value missing from the list gives -1 and goes into the combo's edit line, which
            // exists only when the row is not read-only. For a read-only row setModelData writes
            // nothing back, so the stored value stays as it was.
            const int i = combo->findText(text);
            if (i >= 0)
                combo->setCurrentIndex(i);
            else
                combo->setEditText(text);
        } else if (auto* ellipsis = dynamic_cast<TEllipsisEdit*>(editor)) {
            ellipsis->edit->setText(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
            edit->selectAll();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const int row = index.row();
        if (form_.GetCellReadOnly(row))
            return;
        QString text;
        if (auto* combo = dynamic_cast<QComboBox*>(editor))
            text = combo->currentText();
        else if (auto* ellipsis = dynamic_cast<TEllipsisEdit*>(editor))
            text = ellipsis->edit->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            text = edit->text();
        // Opening and closing an editor without a change must not reach SetEditText, where a page
        // would take it for an edit.
        if (text == form_.GetCellText(1, row))
            return;
        model->setData(index, text, Qt::EditRole);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    TCustomXLLstForm& form_;
};

} // namespace

QString XLYesNo(bool on)
{
    return on ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// True for the digits, the underscore and Latin and Russian letters; other alphabets and all
// punctuation end a word.
bool IsXLWordChar(QChar c)
{
    if (c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    // ё and Ё lie outside the а..я and А..Я ranges in Unicode, so they need tests of their own.
    return (c >= u'а' && c <= u'я') || (c >= u'А' && c <= u'Я') || c == u'ё' || c == u'Ё';
}

// ---- tree

TXLTreeView::TXLTreeView(QWidget* parent) : TLwTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Drags stay inside this tree; which node may land where is decided by OnDragOver, not by the
    // item flags alone.
    setDragDropMode(QAbstractItemView::InternalMove);
}

// The dragged node is taken to be the current one, since pressing the mouse on an item makes it
// current before the drag starts. The result is null when nothing is current.
TXLTreeNode* TXLTreeView::Dragged() const
{
    return dynamic_cast<TXLTreeNode*>(currentItem());
}

void TXLTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TXLTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Over empty space itemAt gives null, so OnDragOver has to cope with a null target.
    auto* target = dynamic_cast<TXLTreeNode*>(itemAt(event->position().toPoint()));
    if (event->source() == this && OnDragOver && OnDragOver(Dragged(), target))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TXLTreeView::dropEvent(QDropEvent* event)
{
    auto* target = dynamic_cast<TXLTreeNode*>(itemAt(event->position().toPoint()));
    TXLTreeNode* source = Dragged();
    // The page moves the item and rebuilds; the view must not move the node.
    event->setDropAction(Qt::IgnoreAction);
    // Plain accept() keeps the IgnoreAction set above; acceptProposedAction() would restore the
    // move, and the view would then remove the source item itself.
    event->accept();
    // The rule is asked again at the drop, so OnDragDrop gets only a pair that OnDragOver allows.
    // The last argument tells whether Ctrl was held.
    if (OnDragOver && OnDragDrop && OnDragOver(source, target))
        OnDragDrop(source, target, event->modifiers().testFlag(Qt::ControlModifier));
}

// ---- model and grid

TXLPropModel::TXLPropModel(TCustomXLLstForm& form) : QAbstractTableModel(&form), form_(form)
{}

int TXLPropModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent has none; the same holds for the columns.
    return parent.isValid() ? 0 : form_.RowCount();
}

int TXLPropModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TXLPropModel::data(const QModelIndex& index, int role) const
{
    // The tooltip role returns the full text, which helps because the grid cuts long values off
    // with an ellipsis.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::EditRole))
        return {};
    return form_.GetCellText(index.column(), index.row());
}

Qt::ItemFlags TXLPropModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the value column can be edited, and only when both the page and the row allow it.
    // GetCellReadOnly is not asked here: such a row opens an editor that refuses typing.
    if (index.column() == 1 && form_.Editable() && form_.GetEditCanModify(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Passes the typed text to the form, which may refuse it by throwing an Exception. The message is
// shown here, because an exception must not travel through Qt's event handling.
bool TXLPropModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole)
        return false;
    try {
        form_.SetEditText(index.row(), value.toString());
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    // Runs after a refusal too, so the cells show what the form really holds rather than what was
    // typed. The result is then still true.
    Refresh();
    return true;
}

QVariant TXLPropModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return section == 0 ? QStringLiteral("Свойство") : QStringLiteral("Значение");
}

// For a changed number of rows: the views drop their selection and open editors. Use Refresh when
// only the texts changed.
void TXLPropModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TXLPropModel::Refresh()
{
    // With no rows the last index would be row -1, which is not valid, so nothing is sent.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

TXLPropGrid::TXLPropGrid(TCustomXLLstForm& form, QWidget* parent)
    : QTableView(parent), form_(form), model_(new TXLPropModel(form))
{
    setObjectName(QStringLiteral("PropGrid"));
    // The model is a child of the page form, while the delegate belongs to the grid.
    setModel(model_);
    setItemDelegate(new TXLPropDelegate(form, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out on purpose of the triggers: mouseDoubleClickEvent gives it a
    // meaning that depends on the row's edit style.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setTextElideMode(Qt::ElideRight);
    setGridStyle(Qt::DotLine);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setWordWrap(false);
}

// Opens the editor in the value column of the row. The row must exist and be editable by the
// model's flags, or no editor appears.
void TXLPropGrid::EditRow(int row)
{
    const QModelIndex index = model_->index(row, 1);
    setCurrentIndex(index);
    edit(index);
}

// On an editable value a double click steps a pick list to its next entry, or presses the "..."
// button without opening an editor. Plain rows, and lists whose form does not step, get the view's
// own handling.
void TXLPropGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == 1 && form_.Editable() && form_.GetEditCanModify(index.row())) {
        const TXLEditStyle style = form_.GetEditStyle(index.row());
        if (style == TXLEditStyle::PickList && form_.EditSelectNext(index.row())) {
            model_->Refresh();
            return;
        }
        if (style == TXLEditStyle::Ellipsis) {
            form_.EditButtonPress(index.row());
            model_->Refresh();
            return;
        }
    }
    QTableView::mouseDoubleClickEvent(event);
}

// ---- the page form

TCustomXLLstForm::TCustomXLLstForm(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    splitter_ = new QSplitter(this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    tree_ = new TXLTreeView(splitter_);
    tree_->setObjectName(QStringLiteral("eTree"));
    tree_->setHeaderHidden(true);
    tree_->setIndentation(19);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets the form's eventFilter see Insert and Delete before the tree does.
    tree_->installEventFilter(this);
    pProp_ = new QWidget(splitter_);
    pProp_->setObjectName(QStringLiteral("pProp"));
    auto* propLayout = new QVBoxLayout(pProp_);
    propLayout->setContentsMargins(0, 0, 0, 0);
    grid_ = new TXLPropGrid(*this, pProp_);
    propLayout->addWidget(grid_);
    // Extra width goes to the tree when the page grows; the property pane has stretch 0 and keeps
    // its size.
    splitter_->setStretchFactor(0, 1);
    layout->addWidget(splitter_, 1);
    bar_ = new QToolBar(QStringLiteral("Панель управления"), this);
    bar_->setObjectName(QStringLiteral("ButtonBar"));
    bar_->setMovable(false);
    bar_->setFloatable(false);
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar_);
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("eMenu"));

    tree_->OnBuild = [this](TLwTreeView&) { BuildTree(); };
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // While RebuildTree works, nodes vanish and appear and the current one jumps about;
        // SelectCurrentNode reports the final choice itself.
        if (!changing_)
            NodeChanged(dynamic_cast<TXLTreeNode*>(item));
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        auto* node = dynamic_cast<TXLTreeNode*>(tree_->itemAt(pos));
        // The node under the mouse becomes current first, so the menu's commands act on it. A
        // click on empty space keeps the current node.
        if (node)
            tree_->setCurrentItem(node);
        if (editable_)
            TreeContextMenu(node, pos);
    });
    tree_->OnDragOver = [this](TXLTreeNode* source, TXLTreeNode* target) {
        // These rules hold for every page: the top node and nodes with key 0 stay put, and a drop
        // on the present parent would change nothing.
        if (!editable_ || !source || !target || source == target || source->Key == 0 || source == tree_->topLevelItem(0)
            || target == source->parent())
            return false;
        // Refuses a drop into the source's own branch, which would cut it off from the tree. With
        // A over B over C, dragging A onto C climbs C, B, A and stops at the source.
        for (QTreeWidgetItem* up = target; up; up = up->parent())
            if (up == source)
                return false;
        return CanDrop(source, target);
    };
    tree_->OnDragDrop = [this](TXLTreeNode* source, TXLTreeNode* target, bool ctrl) { DropNode(source, target, ctrl); };
}

TCustomXLLstForm::~TCustomXLLstForm()
{
    // A page that was never shown has no laid-out widths worth keeping.
    if (shown_) {
        IniWriteIntegerDef(SettingsSection(), QStringLiteral("PropWidths"), pProp_->width(), kPropWidth);
        IniWriteIntegerDef(SettingsSection(), QStringLiteral("PropColumn"), grid_->columnWidth(0), kPropColumn);
    }
}

QString TCustomXLLstForm::SettingsSection() const
{
    const QString name = QString::fromLatin1(metaObject()->className());
    // Drops a leading T, so a class TFormXLFlt gives FormXLFlt; any other name is used whole.
    return name.startsWith(u'T') ? name.mid(1) : name;
}

// Only the first show restores the widths and builds the tree; a page that is never opened costs
// no build.
void TCustomXLLstForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    const TLwSqlIniFile* ini = ProgramSettings();
    const int width = ini ? ini->ReadInteger(SettingsSection(), QStringLiteral("PropWidths"), kPropWidth) : kPropWidth;
    const int column =
        ini ? ini->ReadInteger(SettingsSection(), QStringLiteral("PropColumn"), kPropColumn) : kPropColumn;
    // The tree gets at least 100: a page 900 wide with a pane of 200 gives 700 and 200, one 250
    // wide asks for 100 and 200, which the splitter then scales to fit.
    splitter_->setSizes({qMax(100, this->width() - width), width});
    grid_->setColumnWidth(0, column);
    RebuildTree();
}

void TCustomXLLstForm::SetEditable(bool on)
{
    editable_ = on;
    UpdateCommands();
}

void TCustomXLLstForm::UpdateCommands()
{
    // The menu holds the same action objects, so its entries follow.
    for (QAction* action : bar_->actions())
        action->setEnabled(editable_);
}

void TCustomXLLstForm::SetRowCount(int count)
{
    // Leaving the current cell lets the view commit and close an open editor while the old rows
    // still exist; the reset below would discard its text.
    grid_->setCurrentIndex(QModelIndex());
    rowCount_ = count;
    grid_->Model().Reset();
}

TXLTreeNode* TCustomXLLstForm::Selected() const
{
    return dynamic_cast<TXLTreeNode*>(tree_->currentItem());
}

// One action serves both bar and menu, and starts enabled only if the page is editable now. The
// caller connects it.
QAction* TCustomXLLstForm::AddCommand(const char* name, const QString& caption)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(caption);
    action->setEnabled(editable_);
    bar_->addAction(action);
    menu_->addAction(action);
    return action;
}

QString TCustomXLLstForm::GetCellText(int, int) const
{
    return {};
}

TXLEditStyle TCustomXLLstForm::GetEditStyle(int) const
{
    return TXLEditStyle::Simple;
}

void TCustomXLLstForm::SetEditText(int, const QString&)
{}

QStringList TCustomXLLstForm::GetEditList(int) const
{
    return {};
}

// Read-only is weaker than a false GetEditCanModify: the editor opens but its text is not written
// back.
bool TCustomXLLstForm::GetCellReadOnly(int) const
{
    return false;
}

bool TCustomXLLstForm::EditAcceptKey(int, QChar) const
{
    return true;
}

void TCustomXLLstForm::EditButtonPress(int)
{}

// False keeps any editor from opening and turns off the double click actions of the row.
bool TCustomXLLstForm::GetEditCanModify(int) const
{
    return true;
}

// Called at the moment of a pick. With this empty default the choice is written only when the
// editor closes, through SetEditText.
void TCustomXLLstForm::EditChange(int, const QString&)
{}

// An override returns true when it has moved the value on; false hands the double click to the
// view.
bool TCustomXLLstForm::EditSelectNext(int)
{
    return false;
}

QString TCustomXLLstForm::GetEditMask(int) const
{
    return {};
}

// The node is null when the tree is empty, so overrides must allow for it.
void TCustomXLLstForm::NodeChanged(TXLTreeNode*)
{}

void TCustomXLLstForm::TreeContextMenu(TXLTreeNode* node, const QPoint& pos)
{
    // Called only on an editable page, so enabling the command by the node alone does not get
    // round the editing right.
    if (DeleteCommand)
        DeleteCommand->setEnabled(node != nullptr);
    PopupMenuAt(pos);
}

void TCustomXLLstForm::PopupMenuAt(const QPoint& pos)
{
    // A scroll area reports the menu position in viewport coordinates, so it is mapped from the
    // viewport, not from the tree widget.
    menu_->popup(tree_->viewport()->mapToGlobal(pos));
}

// Asked only after the general rules of OnDragOver have passed; source and target are not null
// here.
bool TCustomXLLstForm::CanDrop(TXLTreeNode*, TXLTreeNode*) const
{
    return true;
}

void TCustomXLLstForm::DropNode(TXLTreeNode*, TXLTreeNode*, bool)
{}

// Key 0 means no particular node and gives def, as does a key that is not found. The top node is
// passed over even if its key matches.
TXLTreeNode* TCustomXLLstForm::FindNodeByKey(int key, TXLTreeNode* def) const
{
    if (key == 0)
        return def;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        auto* node = dynamic_cast<TXLTreeNode*>(*it);
        if (node && node != tree_->topLevelItem(0) && node->Key == key)
            return node;
    }
    return def;
}

TXLTreeNode* TCustomXLLstForm::AddNode(TXLTreeNode* parent, const QString& text, int key, int parentKey)
{
    auto* node = parent ? new TXLTreeNode(parent) : new TXLTreeNode(tree_);
    node->setText(0, text);
    node->Key = key;
    node->ParentKey = parentKey;
    return node;
}

void TCustomXLLstForm::SelectCurrentNode()
{
    TXLTreeNode* found = nullptr;
    for (QTreeWidgetItemIterator it(tree_); *it && !found; ++it) {
        auto* node = dynamic_cast<TXLTreeNode*>(*it);
        // SelectKey 0 stands for the top node alone, so other nodes that carry key 0 are not
        // mistaken for it.
        if (node && node->Key == SelectKey && (SelectKey != 0 || node == tree_->topLevelItem(0)))
            found = node;
    }
    tree_->expandAll();
    // The wanted node may be gone, for instance after a deletion; the top node takes its place.
    if (!found)
        found = dynamic_cast<TXLTreeNode*>(tree_->topLevelItem(0));
    if (found) {
        tree_->setCurrentItem(found);
        tree_->scrollToItem(found);
    }
    // Called directly because the tree's signal is muted during a rebuild, and setCurrentItem
    // sends none if the node is already current.
    NodeChanged(found);
}

void TCustomXLLstForm::RebuildTree()
{
    changing_ = true;
    try {
        // Switching off and on makes the tree build afresh from the page's present data.
        tree_->SetActive(false);
        tree_->SetActive(true);
        SelectCurrentNode();
    } catch (...) {
        // Without this a failed build would leave the flag set, and later selections would no
        // longer reach NodeChanged.
        changing_ = false;
        throw;
    }
    changing_ = false;
}

// Numbers the items from 0 in the order the tree shows them, a parent before its children. For
// nodes 5, its child 9, then 3, the items get 0, 1 and 2.
void TCustomXLLstForm::Renumber(TXLTreeData& data)
{
    int ord = 0;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        auto* node = dynamic_cast<TXLTreeNode*>(*it);
        if (!node || node->Key == 0)
            continue;
        // A node without an item in data uses up no number, so the sequence has no gaps.
        if (TXLTreeItem* item = data.FindByID(node->Key))
            item->SetOrd(ord++);
    }
}

bool TCustomXLLstForm::AskDelete(const QString& question, const QString& name, const QString& title)
{
    // Only Yes counts as consent; closing the dialog any other way leaves the item alone.
    return Dialogs().MessageDlg(question + QStringLiteral(" \"") + name + QStringLiteral("\" ?"),
                                TMsgDlgType::Confirmation, mbYes | mbNo, title)
           == mrYes;
}

// Deletes the selected node after asking, provided it has no children and the page is editable.
// The caller passes the item that belongs to the selected node. False means nothing was changed.
bool TCustomXLLstForm::DeleteLeaf(TXLTreeData& data, TXLTreeItem* item, const QString& question, const QString& name,
                                  const QString& title, const std::function<void()>& beforeRemove)
{
    TXLTreeNode* node = Selected();
    if (!editable_ || !node || node->childCount() > 0 || !item)
        return false;
    if (!AskDelete(question, name, title))
        return false;
    // Must be read before the node is deleted. The rebuild then selects the parent, or the top
    // node when there was no parent.
    SelectKey = node->parent() ? static_cast<TXLTreeNode*>(node->parent())->Key : 0;
    for (int i = 0; i < data.Count(); ++i) {
        if (data.Item(i) != item)
            continue;
        // Runs while node and item both still exist, so the page can clear whatever refers to the
        // item.
        if (beforeRemove)
            beforeRemove();
        // The node goes first: its deletion can move the selection and call NodeChanged, and no
        // node should then be left without its item.
        delete node;
        data.Delete(i);
        break;
    }
    // Closes the gap before the rebuild reads the data: of 0, 1, 2 without the middle one, the
    // last becomes 1.
    Renumber(data);
    RebuildTree();
    return true;
}

void TCustomXLLstForm::TreeKey(int key)
{
    if (key == Qt::Key_Insert)
        BtnNewClick();
    else if (key == Qt::Key_Delete)
        BtnDelClick();
}

bool TCustomXLLstForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress && editable_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both keys are consumed here, so the tree does not act on them as well; on a page that is
        // not editable they pass through untouched.
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            TreeKey(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
