/*
 * Edits the calculation order in memory through a grid of steps and a dialog for a single step,
 * then writes it in one save. TGridRange owns the order: an operation alters it first and then
 * calls Refill, which rebuilds the grid from it, so a row number always equals the index of its
 * step. The step dialog gets the order as a const reference, for its checks alone, and hands back
 * an edited copy of the step. Saving happens in accept, or in Print when there are unsaved
 * changes. The functions at the end load the editor and run it modally, one at a time.
 */
#include "payroll/defs/gui/gridrange.h"

#include "libmain/comp/modalrunner.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zprights.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The folder of the last listing, where the next one is offered.
QString& LastListingFolder()
{
    // The static lives as long as the process, so all editors opened in one run share the folder
    // and it is forgotten at exit.
    static QString folder;
    return folder;
}

// The role decides what a click does: AcceptRole raises the box's accepted signal and RejectRole
// its rejected one. The box owns the button.
QPushButton* AddButton(QDialogButtonBox* box, const char* name, const QString& text, QDialogButtonBox::ButtonRole role)
{
    QPushButton* button = box->addButton(text, role);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The item is copied but the order is held by reference, so the order must outlive the dialog.
// Task codes that come with the item count as valid until the user edits them.
TFormRngIt::TFormRngIt(int mode, const TRangeItem& item, int index, const TCalcOrder& order, QWidget* parent)
    : QDialog(parent), mode_(mode), index_(index), loadedCode_(item.RzCode), item_(item), order_(order)
{
    setObjectName(QStringLiteral("FormRngIt"));
    setWindowTitle(QStringLiteral("Порядок вычислений"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    eRzCode_ = new QLineEdit(this);
    eRzCode_->setObjectName(QStringLiteral("eRzCode"));
    // With a validator set, QLineEdit emits editingFinished only for acceptable text, so
    // ShowCodeName does not run for a blank field. accept still has to handle a blank, which it
    // reads as 0.
    eRzCode_->setValidator(new QIntValidator(1, 32767, eRzCode_));
    if (item.RzCode)
        eRzCode_->setText(QString::number(item.RzCode));
    form->addRow(QStringLiteral("Код результата"), eRzCode_);
    lName_ = new QLabel(item.Name, this);
    lName_->setObjectName(QStringLiteral("lName"));
    form->addRow(QString(), lName_);
    eZdCodes_ = new QLineEdit(TaskCodesText(item.ZdCodes), this);
    eZdCodes_->setObjectName(QStringLiteral("eZdCodes"));
    form->addRow(QStringLiteral("Вычисляется при наличии в задании кодов"), eZdCodes_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    AddButton(buttons, "BtnOk", QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole)->setDefault(true);
    AddButton(buttons, "BtnCancel", QStringLiteral("Отказ"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormRngIt::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFormRngIt::reject);
    connect(eRzCode_, &QLineEdit::editingFinished, this, &TFormRngIt::ShowCodeName);
    // textEdited is emitted for the user's typing but not for setText, so the rewrite of the field
    // in ValidateTaskCodes does not mark the codes unchecked again.
    connect(eZdCodes_, &QLineEdit::textEdited, this, [this] { codesValid_ = false; });
    // Leaving the field validates it, so that a wrong list is told at once.
    connect(eZdCodes_, &QLineEdit::editingFinished, this, [this] {
        // A button of the dialog checks the field itself on its click.
        QWidget* next = QApplication::focusWidget();
        // Enter emits editingFinished while the field keeps the focus, hence the test on the focus
        // widget; accept does the check in that case. Together with the button test this keeps one
        // wrong list from being reported twice.
        if (!codesValid_ && isVisible() && next != eZdCodes_ && !qobject_cast<QAbstractButton*>(next))
            ValidateTaskCodes();
    });
}

void TFormRngIt::ShowCodeName()
{
    QString name;
    const int code = eRzCode_->text().toInt();
    lName_->setText(code && order_.FindCode(code, name) ? name : QString());
}

// An empty message from CheckTaskCodes means the text was accepted. Only then are the codes
// stored, the field rewritten from them and the list marked valid; on failure the item keeps its
// earlier codes and the field gets the focus.
bool TFormRngIt::ValidateTaskCodes()
{
    std::vector<int> codes;
    const QString message = order_.CheckTaskCodes(eZdCodes_->text(), codes);
    if (!message.isEmpty()) {
        ShowMessage(message);
        eZdCodes_->setFocus();
        return false;
    }
    item_.ZdCodes = codes;
    eZdCodes_->setText(TaskCodesText(codes));
    codesValid_ = true;
    return true;
}

// The checks run in the order of the fields and stop at the first failure, leaving the dialog
// open. The result code and name go into item_ only after all of them pass.
void TFormRngIt::accept()
{
    const int code = eRzCode_->text().toInt();
    QString name;
    if (code == 0 || !order_.FindCode(code, name)) {
        ShowMessage(code == 0 ? QStringLiteral("Не задан код результата.")
                              : QString::fromUtf16(kRangeUnknownCodeMessage));
        eRzCode_->setFocus();
        return;
    }
    // A changed step may keep its own code; any other step holding the
    // code makes it a second inclusion.
    const int self = (mode_ == 2 && code == loadedCode_) ? index_ : -1;
    // For a step at index 3 loaded with code 120, keeping 120 passes 3, so the step does not
    // collide with itself. Changing it to 150 passes -1, and so does adding a step, because no
    // existing step may then hold the code.
    const QString duplicate = order_.CheckResultCode(code, self);
    if (!duplicate.isEmpty()) {
        ShowMessage(duplicate);
        eRzCode_->setFocus();
        return;
    }
    if (!codesValid_ && !ValidateTaskCodes())
        return;
    if (code != item_.RzCode)
        item_.Changed = true;
    item_.RzCode = code;
    item_.Name = name;
    QDialog::accept();
}

// The caller's item is assigned only after OK, so a cancelled dialog leaves it untouched even if
// the dialog had already stored new task codes in its copy.
bool EditRangeItem(int mode, TRangeItem& item, int index, const TCalcOrder& order, QWidget* parent)
{
    TFormRngIt dialog(mode, item, index, order, parent);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    TRangeItem edited = dialog.Item();
    // The dialog itself marks a changed result code only; comparing with the original here also
    // catches a change in the task codes alone.
    if (edited.ZdCodes != item.ZdCodes || edited.RzCode != item.RzCode)
        edited.Changed = true;
    item = edited;
    return true;
}

// The toolbar and the grid must exist before the first AddAction call, which adds actions to both.
// Without the right to edit, the editing actions are hidden and disabled, while printing and
// closing stay available.
TGridRange::TGridRange(QWidget* parent, bool canEdit) : QDialog(parent), canEdit_(canEdit)
{
    setObjectName(QStringLiteral("GridRange"));
    setWindowTitle(QStringLiteral("Порядок вычислений"));
    auto* layout = new QVBoxLayout(this);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(toolBar_);
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("№"), QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Коды задания")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);
    contextMenu_ = new QMenu(this);

    QAction* add = AddAction("BtnAdd", QStringLiteral("Добавить"), QString(), QKeySequence(Qt::Key_Insert));
    QAction* change = AddAction("BtnEdit", QStringLiteral("Изменить"), QString(), QKeySequence(Qt::Key_Return));
    QAction* del =
        AddAction("BtnDel", QStringLiteral("Удалить"), QStringLiteral("Удаление"), QKeySequence(Qt::Key_Delete));
    QAction* up = AddAction("BtnUp", QStringLiteral("Вверх"), QStringLiteral("Переместить вверх на 1 строку"),
                            QKeySequence(Qt::CTRL | Qt::Key_U));
    QAction* down = AddAction("BtnDown", QStringLiteral("Вниз"), QStringLiteral("Переместить вниз на 1 строку"),
                              QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(add, &QAction::triggered, this, &TGridRange::AddStep);
    connect(change, &QAction::triggered, this, &TGridRange::ChangeStep);
    connect(del, &QAction::triggered, this, &TGridRange::DeleteStep);
    connect(up, &QAction::triggered, this, [this] { MoveStep(-1); });
    connect(down, &QAction::triggered, this, [this] { MoveStep(1); });
    for (QAction* a : {add, del, change})
        contextMenu_->addAction(a);
    // The context menu names the moves in full.
    auto* menuUp = contextMenu_->addAction(QStringLiteral("Передвинуть вверх"));
    auto* menuDown = contextMenu_->addAction(QStringLiteral("Передвинуть вниз"));
    // These entries trigger the toolbar actions instead of calling MoveStep, so both ways of
    // moving share one path. They are separate actions, so they need their own setEnabled below.
    connect(menuUp, &QAction::triggered, up, &QAction::trigger);
    connect(menuDown, &QAction::triggered, down, &QAction::trigger);
    menuUp->setEnabled(canEdit_);
    menuDown->setEnabled(canEdit_);

    auto* print = new QToolButton(toolBar_);
    print->setObjectName(QStringLiteral("BtnPrint"));
    print->setText(QStringLiteral("Печать"));
    print->setPopupMode(QToolButton::InstantPopup);
    auto* printMenu = new QMenu(print);
    QAction* plain = printMenu->addAction(QStringLiteral("Без формул"));
    plain->setObjectName(QStringLiteral("nPrintPlain"));
    QAction* full = printMenu->addAction(QStringLiteral("С формулами"));
    full->setObjectName(QStringLiteral("nPrintFormulas"));
    // These two bypass AddAction, so they are listed by hand for Action to find them by name.
    actions_ << plain << full;
    print->setMenu(printMenu);
    toolBar_->addWidget(print);
    connect(plain, &QAction::triggered, this, [this] { Print(false); });
    connect(full, &QAction::triggered, this, [this] { Print(true); });

    QAction* save = AddAction("BtnSave", QStringLiteral("Сохранить"), QString(), QKeySequence());
    QAction* cancel = AddAction("BtnCancel", QStringLiteral("Отказ"), QString(), QKeySequence());
    connect(save, &QAction::triggered, this, &TGridRange::accept);
    connect(cancel, &QAction::triggered, this, &TGridRange::reject);
    for (QAction* a : {add, change, del, up, down, save})
        a->setVisible(canEdit_);
    for (QAction* a : {add, change, del, up, down})
        a->setEnabled(canEdit_);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (canEdit_)
            ChangeStep();
    });
    // An item view receives its mouse events on the viewport, so a filter on the grid itself would
    // not see the presses and moves.
    grid_->viewport()->installEventFilter(this);
    resize(640, 480);
}

// A press remembers the row, a move past the drag distance turns it into a drag, and the release
// moves the step. Events that belong to no drag go on to the grid, so clicks and double clicks
// work as usual.
bool TGridRange::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != grid_->viewport() || !canEdit_)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        dragging_ = false;
        dragRow_ = -1;
        const int row = grid_->rowAt(mouse->position().toPoint().y());
        // The upper bound excludes the blank row of an empty order, which has no step to carry.
        if (mouse->button() == Qt::LeftButton && row >= 0 && row < int(order_.Items().size())) {
            dragRow_ = row;
            dragStart_ = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        if (dragRow_ < 0)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // The distance is the sum of the horizontal and vertical offsets. With a start distance of
        // 10, a shift of 6 and 4 pixels starts a drag, while 5 and 4 is still a click.
        if (!dragging_ && (pos - dragStart_).manhattanLength() >= QApplication::startDragDistance())
            dragging_ = true;
        if (dragging_) {
            // The row under the mouse shows where the step will go; the
            // grid does not select rows while a step is carried.
            const int over = grid_->rowAt(pos.y());
            if (over >= 0)
                grid_->setCurrentCell(over, grid_->currentColumn() < 0 ? 0 : grid_->currentColumn());
            grid_->viewport()->setCursor(Qt::DragMoveCursor);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        // The drag state is copied and reset before anything else, so no way out of this case
        // leaves a drag half active.
        const int from = dragRow_;
        const bool dropped = dragging_;
        dragRow_ = -1;
        dragging_ = false;
        if (!dropped)
            break;
        grid_->viewport()->unsetCursor();
        auto* mouse = static_cast<QMouseEvent*>(event);
        int to = grid_->rowAt(mouse->position().toPoint().y());
        // Below the last row: the end of the order.
        if (to < 0)
            to = int(order_.Items().size()) - 1;
        // Hovering has already shifted the current row. If Move refuses, refilling at the starting
        // row brings the selection back to the step that was picked up.
        if (order_.Move(from, to))
            Refill(to);
        else
            Refill(from);
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool TGridRange::CanEditCalcOrder()
{
    return ZpRights().GetCalcSettings();
}

QAction* TGridRange::AddAction(const char* name, const QString& text, const QString& hint, const QKeySequence& key)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Keys of the grid only: the step dialog, a child window, has
        // editors of its own where Delete and Enter mean something else.
        action->setShortcutContext(Qt::WidgetShortcut);
        // A widget shortcut fires only while the widget holding the action has the focus, so the
        // action must be added to the grid as well as the toolbar.
        grid_->addAction(action);
    }
    toolBar_->addAction(action);
    actions_ << action;
    return action;
}

// Looks the action up by its object name, such as "BtnSave"; an unknown name gives null, which the
// caller must expect.
QAction* TGridRange::Action(const QString& name) const
{
    for (QAction* action : actions_)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

bool TGridRange::Load()
{
    if (!order_.Load())
        return false;
    Refill(0);
    return true;
}

// Rebuilds all rows, so it must follow each change to the order, or row numbers and indexes would
// part. setItem takes ownership of the new cell and deletes the one it replaces.
void TGridRange::Refill(int current)
{
    const auto& items = order_.Items();
    // An empty order still shows one blank row to stand on.
    grid_->setRowCount(std::max<int>(1, int(items.size())));
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const bool filled = row < int(items.size());
        const QStringList cells = filled ? QStringList{QString::number(row + 1), QString::number(items[row].RzCode),
                                                       items[row].Name, TaskCodesDisplay(items[row].ZdCodes)}
                                         : QStringList{QString(), QString(), QString(), QString()};
        for (int column = 0; column < 4; ++column)
            grid_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Each column but the last, which takes the rest, as wide as its title
    // and texts; the codes' names have room for a long one even before one
    // is added.
    for (int column = 0; column < 3; ++column)
        grid_->resizeColumnToContents(column);
    QHeaderView* header = grid_->horizontalHeader();
    // The name column gets at least 32 average characters: at 7 pixels each that is 224, so a
    // fitted width of 150 grows to 224 and one of 300 stays.
    header->resizeSection(2, std::max(header->sectionSize(2), grid_->fontMetrics().averageCharWidth() * 32));
    // Clamping lets callers pass an index that has just ceased to exist. After the last of five
    // steps is deleted, index 4 becomes row 3; after the only step is deleted, row 0 is the blank
    // one.
    grid_->setCurrentCell(std::clamp(current, 0, grid_->rowCount() - 1), 0);
}

// Returns -1 on the blank row of an empty order, since row 0 is not below a size of 0. Changing,
// deleting and moving rely on this to do nothing there.
int TGridRange::CurrentIndex() const
{
    const int row = grid_->currentRow();
    return row >= 0 && row < int(order_.Items().size()) ? row : -1;
}

// Code 0 selects the first row, and so does a code for which IndexOfCode gives a negative index.
void TGridRange::SetCurrentCode(int code)
{
    const int index = code ? order_.IndexOfCode(code) : 0;
    grid_->setCurrentCell(std::max(0, index), 0);
}

void TGridRange::SetAddCode(int code, const QString& name)
{
    addCode_ = code;
    addName_ = name;
}

// A code left by SetAddCode prefills the dialog and also becomes the step's only task code. It is
// cleared before the dialog runs, so it serves one addition even if that is cancelled.
void TGridRange::AddStep()
{
    if (!canEdit_)
        return;
    TRangeItem item;
    if (addCode_) {
        item.RzCode = addCode_;
        item.Name = addName_;
        item.ZdCodes = {addCode_};
        addCode_ = 0;
    }
    if (!EditRangeItem(1, item, -1, order_, this))
        return;
    // The step goes in at the current row, not at the end. Straight after Load the current row is
    // 0, so the step added by AddToCalcOrder is inserted at index 0.
    const int index = order_.Items().empty() ? 0 : std::max(0, grid_->currentRow());
    order_.Insert(index, item);
    Refill(index);
}

void TGridRange::ChangeStep()
{
    const int index = CurrentIndex();
    if (!canEdit_ || index < 0)
        return;
    // Works on a copy, so the order changes only once the dialog has been accepted.
    TRangeItem item = order_.Items()[index];
    if (!EditRangeItem(2, item, index, order_, this))
        return;
    order_.Items()[index] = item;
    Refill(index);
}

void TGridRange::DeleteStep()
{
    const int index = CurrentIndex();
    if (!canEdit_ || index < 0)
        return;
    if (!Confirm(QStringLiteral("Удалить ") + order_.Items()[index].Name + QStringLiteral(" ?")))
        return;
    order_.Remove(index);
    Refill(index);
}

// The target index is not checked here: moving the first step up asks for -1, and the result of
// Move decides whether the grid is refilled.
void TGridRange::MoveStep(int delta)
{
    const int index = CurrentIndex();
    if (!canEdit_ || index < 0)
        return;
    if (order_.Move(index, index + delta))
        Refill(index + delta);
}

void TGridRange::Print(bool withFormulas)
{
    const QString fileName = Dialogs().OpenFileName(QStringLiteral("Задайте файл для печати"),
                                                    QDir(LastListingFolder()).filePath(QStringLiteral("zpnu.txt")),
                                                    QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"));
    if (fileName.isEmpty())
        return;
    // A name without a suffix gets one: "order" becomes "order.txt", while "order.prn" stays as
    // typed.
    QString path = fileName;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    LastListingFolder() = QFileInfo(path).absolutePath();
    // Saving comes before the listing is built, and a failed save stops the printing. A user who
    // cancelled the file dialog has already left, so nothing is saved in that case.
    if (order_.HasChanges()) {
        const int current = grid_->currentRow();
        if (!order_.Save())
            return;
        Refill(current);
    }
    QStringList lines;
    if (order_.Listing(withFormulas, lines))
        WriteTextLines(path, lines);
}

// The dialog closes as accepted only after a successful save; a failed one leaves it open with the
// edits kept. Without the right to edit it closes as rejected, so ShowCalcOrder returns false.
void TGridRange::accept()
{
    if (!canEdit_) {
        reject();
        return;
    }
    const int current = grid_->currentRow();
    if (!order_.Save())
        return;
    Refill(current);
    QDialog::accept();
}

void TGridRange::contextMenuEvent(QContextMenuEvent* event)
{
    contextMenu_->popup(event->globalPos());
}

namespace {

bool RunCalcOrder(int code, const QString& name, bool adding, QWidget* parent)
{
    // One editor at a time: a second call while it is open returns.
    static bool open = false;
    if (open)
        return false;
    open = true;
    TGridRange editor(parent);
    bool saved = false;
    if (editor.Load()) {
        // The step dialog appears before the editor is shown. If the user cancels it the editor
        // still opens, and without the right to edit AddStep returns at once.
        if (adding) {
            editor.SetAddCode(code, name);
            editor.AddStep();
        } else {
            editor.SetCurrentCode(code);
        }
        saved = RunModal(editor) == QDialog::Accepted;
    }
    // The flag is shared by ShowCalcOrder and AddToCalcOrder and must be cleared after a failed
    // Load too, or neither could open the editor again.
    open = false;
    return saved;
}

} // namespace

bool ShowCalcOrder(int code, QWidget* parent)
{
    return RunCalcOrder(code, QString(), false, parent);
}

bool AddToCalcOrder(int code, const QString& name, QWidget* parent)
{
    return RunCalcOrder(code, name, true, parent);
}

void RegisterCalcOrderCommand()
{
    // Code 0 puts the editor on the first step; the menu has no use for the result, so it is
    // dropped.
    RegisterPayrollCommand(QStringLiteral("nRange"), [](QWidget* main) { ShowCalcOrder(0, main); });
}
