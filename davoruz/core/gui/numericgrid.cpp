/*
 * Turns the string grid into one for entering amounts: the text is checked key by key, kept as a
 * string in the cell and formatted only when painted. The delegate makes the editor, reports it to
 * the grid and passes on its key and focus events. The grid holds the validity flag and the
 * remembered cell, and from them decides whether a key or a focus change goes through. After a
 * move OnSaveGrid runs before OnFillGrid, so the owner has the typed amounts before it writes the
 * cells anew.
 */
#include "davoruz/core/gui/numericgrid.h"

#include "libmain/util/numbers.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {

// The amounts as accountants read them; a zero is blank.
const QString kAmountPattern = QStringLiteral("#,##0.00;-#,##0.00; ");

// Brings a typed number to the form the pattern and the parser take: blanks and no-break spaces
// go, the comma becomes a point, so "1 234,5" gives "1234.5".
QString PlainNumber(const QString& text)
{
    QString plain = text;
    plain.remove(u' ').remove(QChar(0xA0));
    plain.replace(u',', u'.');
    return plain;
}

// The text the key would leave in the editor.
QString WouldBeText(const QLineEdit& editor, const QString& typed, bool backspace)
{
    QString text = editor.text();
    int cursor = editor.cursorPosition();
    // A selection is replaced as a whole: "12,5" with "2,5" selected and "3" typed gives "13",
    // while Backspace gives "1".
    if (editor.hasSelectedText()) {
        cursor = editor.selectionStart();
        text.remove(cursor, editor.selectedText().size());
        return backspace ? text : text.insert(cursor, typed);
    }
    if (backspace)
        return cursor > 0 ? text.remove(cursor - 1, 1) : text;
    return text.insert(cursor, typed);
}

class TNumericDelegate : public TMultiStringDelegate {
public:
    explicit TNumericDelegate(TNumericGrid* grid) : TMultiStringDelegate(grid), numeric_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Returning no editor is how the view learns that the cell cannot be edited.
        if (numeric_->IsClosedCell(index.column(), index.row()))
            return nullptr;
        auto* editor = new TNumericGridEdit(parent);
        numeric_->EditorOpened(editor, index.column(), index.row());
        // The editor is already being destroyed when this runs, so its pointer serves only for
        // comparison.
        connect(editor, &QObject::destroyed, numeric_->EditorWatch(),
                [grid = numeric_, editor] { grid->EditorClosed(editor); });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        line->setText(index.data(Qt::EditRole).toString());
        line->selectAll();
    }
    // A text that is no number never reaches the cell: it is emptied.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
        model->setData(index, TNumericGrid::IsNumberText(text) ? text : QString(), Qt::EditRole);
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // Only the painted option is changed; the item keeps the plain text, which is what the
        // editor opens with.
        TMultiStringDelegate::initStyleOption(option, index);
        // Amounts as accountants read them; captions as they are.
        if (!numeric_->IsFixedCell(index.column(), index.row())) {
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
            option->text = TNumericGrid::DisplayAmount(option->text);
        }
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The grid sees the event first. True swallows it; otherwise the base delegate does its
        // usual committing and closing.
        auto* editor = qobject_cast<TNumericGridEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress && numeric_->EditorKey(editor, static_cast<QKeyEvent*>(event)))
            return true;
        if (editor && event->type() == QEvent::FocusOut && numeric_->EditorFocusOut(editor))
            return true;
        return TMultiStringDelegate::eventFilter(object, event);
    }

private:
    TNumericGrid* numeric_;
};

bool IsVerticalKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

TNumericGridEdit::TNumericGridEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("NumericGridEdit"));
    setAlignment(Qt::AlignRight);
    setFrame(false);
}

TNumericGrid::TNumericGrid(QWidget* parent) : TMultiStringGrid(parent)
{
    setItemDelegate(new TNumericDelegate(this));
    // With CurrentChanged a cell opens its editor as soon as it becomes current, so MoveToOpenCell
    // only has to set the current cell.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed
                    | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    // While the editor has the focus the grid itself gets no focus-out event, so leaving is
    // watched through the application.
    connect(qApp, &QApplication::focusChanged, this, &TNumericGrid::FocusMoved);
}

bool TNumericGrid::IsClosedCell(int column, int row) const
{
    return !Editing || IsFixedCell(column, row) || closedRows_.contains(row) || closedColumns_.contains(column);
}

bool TNumericGrid::IsNumberText(const QString& text)
{
    const QString plain = PlainNumber(text.trimmed());
    if (plain.isEmpty())
        return true;
    // "5," and ",5" pass, so a number can be typed from left to right. A lone "-" does not, and
    // the text counts as invalid until a digit follows.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(plain).hasMatch();
}

Currency TNumericGrid::Value(int column, int row) const
{
    const QString plain = PlainNumber(Cell(column, row).trimmed());
    Currency value;
    if (plain.isEmpty() || plain == u'-' || !IsNumberText(plain))
        return value;
    // An amount left as "12," arrives here as "12." and is parsed as "12".
    Currency::TryParse(plain.endsWith(u'.') ? plain.chopped(1) : plain, value);
    return value;
}

void TNumericGrid::SetValue(int column, int row, Currency value)
{
    QString text;
    if (value != Currency()) {
        text = value.ToString();
        // Zeros are cut only after a point: "12.50" becomes "12,5" and "100.00" becomes "100", but
        // a plain "100" must not shrink to "1".
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        text.replace(u'.', u',');
    }
    SetCell(column, row, text);
}

QString TNumericGrid::DisplayAmount(const QString& text)
{
    const QString plain = PlainNumber(text.trimmed());
    if (plain.isEmpty() || !IsNumberText(plain) || plain == u'-')
        return text;
    Currency value;
    if (!Currency::TryParse(plain.endsWith(u'.') ? plain.chopped(1) : plain, value))
        return text;
    // The double is used for display only; Value parses the amount from the cell's text.
    return FormatDisplayNumber(kAmountPattern, value.ToDouble());
}

void TNumericGrid::EditorOpened(TNumericGridEdit* editor, int column, int row)
{
    editor_ = editor;
    editing_ = true;
    valid_ = true;
    // The cell is remembered because the current cell may have changed by the time an invalid text
    // has to be emptied.
    rememberedColumn_ = column;
    rememberedRow_ = row;
}

void TNumericGrid::EditorClosed(TNumericGridEdit* editor)
{
    // An old editor may be destroyed after a new one has opened; the newer pointer must then stay.
    if (editor_ == editor)
        editor_ = nullptr;
}

bool TNumericGrid::EditorKey(TNumericGridEdit* editor, QKeyEvent* event)
{
    // A cell closed while its editor was open takes nothing more.
    if (IsClosedCell(rememberedColumn_, rememberedRow_))
        return true;
    const int key = event->key();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Dropping the key keeps the user in the cell until its text is a number again.
        return !valid_;
    case Qt::Key_Escape:
        editor->undo();
        valid_ = IsNumberText(editor->text());
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!valid_) {
            MessageBeep();
            return true;
        }
        if (!editing_)
            return false;
        MoveToOpenCell(event->modifiers() & Qt::ShiftModifier);
        return true;
    case Qt::Key_Backspace:
        // The key arrives before the editor changes, so the check is made on the text as it will
        // be.
        valid_ = IsNumberText(WouldBeText(*editor, QString(), true));
        return false;
    default:
        break;
    }
    if (IsVerticalKey(key))
        return !valid_;
    const QString typed = event->text();
    if (typed == u',' || typed == u'.') {
        // The separator is looked for in what remains beside the selection: with ",5" selected in
        // "12,5" a new comma is accepted. Without a selection WouldBeText would take off the
        // character before the cursor, so the whole text is used instead.
        QString rest = WouldBeText(*editor, QString(), true);
        if (!editor->hasSelectedText())
            rest = editor->text();
        if (rest.contains(u',') || rest.contains(u'.')) {
            MessageBeep();
            return true;
        }
        // The comma is inserted here and the key dropped, so that a typed point never appears in
        // the text.
        editor->insert(QStringLiteral(","));
        valid_ = IsNumberText(editor->text());
        return true;
    }
    if (!typed.isEmpty() && typed.at(0).isPrint())
        valid_ = IsNumberText(WouldBeText(*editor, typed, false));
    return false;
}

void TNumericGrid::MoveToOpenCell(bool backward)
{
    const int columns = columnCount();
    const int total = columns * rowCount();
    if (total == 0)
        return;
    // The typed text must be in the cell before OnSaveGrid reads the cells.
    if (editor_) {
        commitData(editor_);
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
    }
    FireSaveAndFill();
    int cell = qMax(currentRow(), 0) * columns + qMax(currentColumn(), 0);
    for (int step = 0; step < total; ++step) {
        // Cells are numbered in reading order. In a grid of 4 columns and 3 rows, forward from 11
        // gives 12 % 12 = 0, and backward from 0 gives 11 % 12 = 11; adding total - 1 keeps the
        // number from going negative. The loop ends after total steps, so a grid with no open cell
        // leaves the current one alone.
        cell = (cell + (backward ? total - 1 : 1)) % total;
        if (!IsClosedCell(cell % columns, cell / columns)) {
            setCurrentCell(cell / columns, cell % columns);
            return;
        }
    }
}

void TNumericGrid::FireSaveAndFill()
{
    if (OnSaveGrid)
        OnSaveGrid();
    if (OnFillGrid)
        OnFillGrid();
}

void TNumericGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (IsVerticalKey(key)) {
        if (!valid_) {
            event->accept();
            return;
        }
        TMultiStringGrid::keyPressEvent(event);
        FireSaveAndFill();
        editing_ = false;
        return;
    }
    if (key == Qt::Key_Escape && editor_)
        editor_->undo();
    // A key on a closed cell opens nothing and leaves the text valid.
    if (IsClosedCell(currentColumn(), currentRow())) {
        editing_ = false;
        valid_ = true;
    }
    TMultiStringGrid::keyPressEvent(event);
}

void TNumericGrid::mousePressEvent(QMouseEvent* event)
{
    // Done before the base class handles the click, while the remembered cell is still the one
    // with the invalid text.
    if (!valid_ && rememberedRow_ >= 0) {
        if (editor_)
            closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
        SetCell(rememberedColumn_, rememberedRow_, QString());
    }
    editing_ = false;
    valid_ = true;
    // The click may open the editor on the cell clicked, which then counts
    // as the cell being edited.
    TMultiStringGrid::mousePressEvent(event);
    if (!editor_) {
        rememberedColumn_ = currentColumn();
        rememberedRow_ = currentRow();
    }
    FireSaveAndFill();
}

void TNumericGrid::focusInEvent(QFocusEvent* event)
{
    if (!Owns(QApplication::focusWidget()) || !editor_)
        editing_ = false;
    TMultiStringGrid::focusInEvent(event);
}

void TNumericGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Cleared before the base class releases the editor, so code run during the closing finds none
    // open.
    if (editor == editor_)
        editor_ = nullptr;
    TMultiStringGrid::closeEditor(editor, hint);
}

bool TNumericGrid::Owns(const QWidget* widget) const
{
    // The editor is a descendant of the grid, so the focus passing between the two does not count
    // as leaving.
    return widget && (widget == this || isAncestorOf(widget));
}

bool TNumericGrid::EditorFocusOut(TNumericGridEdit* editor)
{
    QWidget* now = QApplication::focusWidget();
    // No focus widget means that the focus left the application's widgets altogether; nothing is
    // emptied then.
    if (!now || Owns(now) || IsNumberText(editor->text()))
        return false;
    // Leaving the grid with a text that is no number: the cell is emptied
    // and the focus comes back.
    const int column = rememberedColumn_;
    const int row = rememberedRow_;
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    SetCell(column, row, QString());
    valid_ = true;
    // FocusMoved is told of the same departure afterwards; the flag makes it skip that one save.
    leavingRefused_ = true;
    // Queued, so the focus is taken back only after the change in progress has finished.
    QMetaObject::invokeMethod(
        this, [this] { setFocus(); }, Qt::QueuedConnection);
    return true;
}

void TNumericGrid::FocusMoved(QWidget* old, QWidget* now)
{
    if (!Owns(old) || Owns(now) || !now)
        return;
    if (leavingRefused_) {
        leavingRefused_ = false;
        return;
    }
    // Leaving the grid with a number: it is stored.
    if (editor_)
        commitData(editor_);
    // Runs after the commit above, so the owner reads the last amount typed.
    if (OnSaveGrid)
        OnSaveGrid();
}
