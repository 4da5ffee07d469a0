/*
 * Edits the value of the grid's current line in a line edit with a button, drop-down list or check
 * box, as the line's edit style asks. UpdateContents loads a line into it. List choices, check box
 * toggles and double-click steps go to the field through the row at once, whereas typed text waits
 * for the grid's CommitEdit, called here when the focus leaves the grid. Keys are tried on the
 * button or list, then on the grid, then on the field's character filter, and last on QLineEdit.
 */
#include "libmain/filter/gui/fltinplace.h"

#include "libmain/comp/cellpaint.h"
#include "libmain/comp/keys.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/gui/fltglyphs.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltgridrow.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

TFltPopupListbox::TFltPopupListbox(TFltInplace* editor) : TTypeSearchList(editor)
{
    OnRelease = [editor](bool inside) { editor->CloseUp(inside); };
    setObjectName(QStringLiteral("FltPopupListbox"));
    setLineWidth(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TFltInplace::TFltInplace(TFltGrid* grid) : QLineEdit(grid->viewport()), grid_(grid)
{
    setObjectName(QStringLiteral("FltInplace"));
    setFrame(false);
    // The right button is kept for OnClueClick, so the line edit's own menu must not open.
    setContextMenuPolicy(Qt::NoContextMenu);
    setMouseTracking(true);
}

TFltInplace::~TFltInplace() = default;

TFltGridRow* TFltInplace::Row() const
{
    // Asked afresh on each use: the editor keeps no row pointer that a rebuild of the lines could
    // leave dangling.
    return grid_->CurrentRow();
}

void TFltInplace::SetEditStyle(int style)
{
    if (style == editStyle_)
        return;
    if (listVisible_)
        CloseUp(false);
    editStyle_ = style;
    if (style == fesList && !list_)
        list_ = new TFltPopupListbox(this);
    UpdateMargins();
    update();
}

void TFltInplace::UpdateContents(TFltGridRow* row)
{
    SetEditStyle(row ? row->EditStyle() : fesNone);
    const auto* text = row ? dynamic_cast<const TFltString*>(row->Field()) : nullptr;
    // The limit is set before the text because QLineEdit cuts text to its maximum length, and the
    // previous line's limit could shorten this one's. A MaxLength of zero or less gives 32767.
    setMaxLength(text && text->MaxLength > 0 ? text->MaxLength : 32767);
    setReadOnly(!row || row->TextReadOnly());
    setText(row ? row->Text() : QString());
    update();
}

QRect TFltInplace::ButtonRect() const
{
    if (editStyle_ == fesNone)
        return QRect();
    const int width = grid_->ButtonWidth();
    if (editStyle_ == fesCheck)
        return QRect(0, 0, width, height());
    // With an editor 120 wide and a button 18 wide, the button covers x from 102 to 119.
    return QRect(this->width() - width, 0, width, height());
}

bool TFltInplace::ButtonHit(const QPoint& pos) const
{
    return editStyle_ != fesNone && ButtonRect().contains(pos);
}

// Keeps the text clear of the area ButtonRect returns, at the left for a check box and at the
// right for a button or list, so the two methods must change together.
void TFltInplace::UpdateMargins()
{
    const int width = grid_->ButtonWidth();
    if (editStyle_ == fesCheck)
        setTextMargins(width, 2, 2, 0);
    else if (editStyle_ == fesNone)
        setTextMargins(2, 2, 2, 0);
    else
        setTextMargins(2, 2, width, 0);
}

void TFltInplace::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    UpdateMargins();
}

void TFltInplace::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const TFltGridRow* row = Row();
    if (!row || editStyle_ == fesNone)
        return;
    if (editStyle_ == fesCheck) {
        painter.fillRect(ButtonRect(), palette().color(QPalette::Base));
        DrawCheckBox(&painter, this, ButtonRect().adjusted(2, 2, -2, -2), row->CheckValue(), true);
        return;
    }
    DrawFltCellButton(&painter, this, ButtonRect(), pressed_ && overButton_, row->ButtonImage());
}

void TFltInplace::ToggleCheck()
{
    if (TFltGridRow* row = Row())
        row->ToggleCheck();
    selectAll();
    update();
}

void TFltInplace::DropDown()
{
    TFltGridRow* row = Row();
    if (listVisible_ || !row || !list_)
        return;
    // This call comes before the choices are read, so changes the field makes to them here appear
    // in the list.
    row->Field()->BeforeDropDown(row->Item());
    list_->clear();
    list_->setFont(font());
    list_->setPalette(palette());
    list_->addItems(row->ChoiceList());
    const int lines = std::min(list_->count(), row->DropDownCount());
    const int itemHeight = list_->count() > 0 ? list_->sizeHintForRow(0) : fontMetrics().height();
    // With 12 choices of 16 pixels each, min(12, 8) = 8 lines give a height of 8 * 16 + 4 = 132;
    // the other choices are reached by scrolling.
    const QSize size(width(), lines * itemHeight + 4);
    const QList<QListWidgetItem*> same = list_->findItems(text(), Qt::MatchExactly);
    // Text that matches no choice leaves no current entry, and CloseUp(true) then changes nothing.
    list_->setCurrentRow(same.isEmpty() ? -1 : list_->row(same.first()));
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QScreen* screen = this->screen();
    // A list that would pass the bottom of the screen opens upwards, ending at the editor's top
    // edge.
    if (screen && at.y() + size.height() > screen->availableGeometry().bottom())
        at = mapToGlobal(QPoint(0, -size.height()));
    list_->setGeometry(QRect(at, size));
    list_->show();
    listVisible_ = true;
}

void TFltInplace::CloseUp(bool accept)
{
    if (!listVisible_ || !list_)
        return;
    if (QWidget::mouseGrabber() == list_)
        list_->releaseMouse();
    const QListWidgetItem* item = list_->currentItem();
    const QString chosen = item ? item->text() : QString();
    list_->hide();
    // The list counts as closed before the row takes the value, so a CloseUp called again while
    // the field reacts returns at once.
    listVisible_ = false;
    TFltGridRow* row = Row();
    if (accept && item && row && !row->ReadOnly()) {
        row->SetText(chosen);
        grid_->ReloadEditor();
    }
}

void TFltInplace::EditButtonClick()
{
    TFltGridRow* row = Row();
    if (!row || !row->Field())
        return;
    // An Exception from the field's chooser is shown to the user and goes no further. The editor
    // is then reloaded as after success, so the field's text replaces what was typed.
    try {
        row->Field()->EditButtonClick(row->Item(), mapToGlobal(QPoint(0, height())), text());
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    unsetCursor();
    grid_->ReloadEditor();
}

void TFltInplace::PasteJoined()
{
    const TFltGridRow* row = Row();
    if (isReadOnly() || !row)
        return;
    if (const auto* field = dynamic_cast<const TFltString*>(row->Field())) {
        QClipboard* clipboard = QApplication::clipboard();
        QString text = clipboard->text();
        // "\r\n" is replaced first, or one line end would count as two. "A\r\nB\r\n" splits into
        // A, B and an empty entry; the empty one at the end is dropped and A and B are joined by
        // the field's separator. Empty lines in the middle stay. The joined text goes back to the
        // clipboard because paste() reads from there.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QStringList lines = text.split(u'\n');
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (lines.size() > 1)
            clipboard->setText(lines.join(field->Separator()));
    }
    paste();
}

void TFltInplace::CopyText()
{
    QApplication::clipboard()->setText(hasSelectedText() ? selectedText() : text());
}

void TFltInplace::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The mask drops the keypad flag, so Enter and the arrows on the keypad compare equal to the
    // main ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (editStyle_ == fesButton
        && ((IsEnterKey(key) && mods == Qt::ShiftModifier) || (key == Qt::Key_Down && mods == Qt::ControlModifier))) {
        EditButtonClick();
        return;
    }
    if (editStyle_ == fesList) {
        const bool upDown = key == Qt::Key_Up || key == Qt::Key_Down;
        if (listVisible_ && !(mods & Qt::AltModifier) && (IsEnterKey(key) || key == Qt::Key_Escape)) {
            CloseUp(IsEnterKey(key));
            return;
        }
        // The same keys open and close the list; closing this way accepts the current entry, as
        // Enter does, while Esc discards it.
        if (upDown && (mods == Qt::AltModifier || mods == Qt::ControlModifier)) {
            if (listVisible_)
                CloseUp(true);
            else
                DropDown();
            return;
        }
        // An open list takes the remaining keys, so they neither move the grid nor change the
        // text.
        if (listVisible_) {
            list_->keyPressEvent(event);
            return;
        }
    }
    if (grid_->HandleKey(event))
        return;
    if (event->matches(QKeySequence::Paste)) {
        PasteJoined();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        CopyText();
        return;
    }
    const QString t = event->text();
    if (t.size() == 1 && t.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        TFltGridRow* row = Row();
        if (!row || isReadOnly())
            return;
        QChar ch = t.at(0);
        // The field may replace the character, or set it to null to swallow the key. The validity
        // check below sees the replaced character.
        row->Field()->KeyPress(ch);
        if (ch.isNull())
            return;
        if (!row->IsValidChar(ch)) {
            MessageBeep();
            return;
        }
        // The event still carries the typed character, so a replaced one is inserted here instead
        // of being passed on.
        if (ch != t.at(0)) {
            insert(QString(ch));
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TFltInplace::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && ButtonHit(pos)) {
        if (editStyle_ == fesCheck) {
            ToggleCheck();
        } else if (listVisible_) {
            CloseUp(false);
        } else {
            pressed_ = true;
            overButton_ = true;
            update();
            // The list opens on the press, the chooser only when the button is released over it.
            if (editStyle_ == fesList)
                DropDown();
        }
        return;
    }
    if (event->button() == Qt::RightButton)
        return;
    QLineEdit::mousePressEvent(event);
}

void TFltInplace::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    setCursor(ButtonHit(pos) ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (pressed_) {
        const bool over = ButtonHit(pos);
        if (over != overButton_) {
            overButton_ = over;
            update();
        }
        // Dragging from the button into the open list chooses there.
        if (listVisible_ && list_->geometry().contains(mapToGlobal(pos))) {
            pressed_ = false;
            overButton_ = false;
            const QPoint inList = list_->viewport()->mapFromGlobal(mapToGlobal(pos));
            if (QListWidgetItem* item = list_->itemAt(inList))
                list_->setCurrentItem(item);
            update();
        }
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void TFltInplace::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (grid_->OnClueClick) {
            const QPoint at = grid_->viewport()->mapFrom(this, pos);
            grid_->OnClueClick(grid_, at.x(), at.y());
        }
        return;
    }
    if (pressed_) {
        const bool click = editStyle_ == fesButton && ButtonHit(pos);
        pressed_ = false;
        overButton_ = false;
        update();
        if (click)
            EditButtonClick();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TFltInplace::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press has already worked the button; without this return a double click on the
    // check box would toggle it a second time and undo the change.
    if (ButtonHit(event->position().toPoint()))
        return;
    TFltGridRow* row = Row();
    if (editStyle_ == fesCheck) {
        ToggleCheck();
        return;
    }
    if (editStyle_ == fesButton) {
        EditButtonClick();
        return;
    }
    const QStringList choices = row ? row->ChoiceList() : QStringList();
    if (!choices.isEmpty() && row && !row->ReadOnly()) {
        // Steps to the choice after the current one.
        const qsizetype at = choices.indexOf(text());
        // With three choices, the last one (index 2) leads to (2 + 1) % 3 = 0, the first again.
        // Text that is not among the choices also steps to the first.
        row->SetText(choices.at(at < 0 ? 0 : (at + 1) % choices.size()));
        grid_->ReloadEditor();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

void TFltInplace::focusOutEvent(QFocusEvent* event)
{
    CloseUp(false);
    QLineEdit::focusOutEvent(event);
    // Leaving the grid hands the typed text to the field.
    QWidget* now = QApplication::focusWidget();
    // Focus that moves to the grid or one of its children leaves the typed text pending; when no
    // widget has the focus, it is committed too.
    if (now != grid_ && !(now && grid_->isAncestorOf(now)))
        grid_->CommitEdit();
}

bool TFltInplace::event(QEvent* event)
{
    // Esc and Enter belong to the editor and the grid, not to the window's
    // shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
        // keyPressEvent.
        if (key->key() == Qt::Key_Escape || IsEnterKey(key->key())) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}
