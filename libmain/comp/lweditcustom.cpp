/*
 * Moves text between a line edit and the record field it is bound to, and decides when the user
 * may leave it. A field change runs DataChanged, LoadFromField and SyncText, which remember the
 * shown text in shownText_; leaving or validation compares the current text with it and writes
 * through EditorUpdateRecord and Validate. Checks refuse by throwing, and Guarded turns that into
 * false, after which focusOutEvent takes the focus back. Typed characters pass through
 * keyPressEvent and TypeCharacter, where numeric editors first test the text that would result.
 */
#include "libmain/comp/lweditcustom.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/comp/keys.h"
#include "libmain/comp/lwcontroleventer.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/gui/clipboard.h"
#include "libmain/util/numbers.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QScopeGuard>

namespace {

// Shown, or would be once its window is: a card is checked while it is set up.
bool IsShowing(const QWidget* w)
{
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->isHidden() && !w->isWindow())
            return false;
    return true;
}

// Set while a refused editor takes the focus back. The editor it takes the
// focus from is not checked then (it is when the user leaves it again): two
// refusing editors would otherwise hand the focus to each other for ever.
bool g_takingFocusBack = false;

void TakeFocusBack(QWidget* editor)
{
    if (g_takingFocusBack)
        return;
    g_takingFocusBack = true;
    // Reset by a guard: if showing the pages throws, a flag left set would switch off the checks
    // of later focus changes.
    const auto done = qScopeGuard([] { g_takingFocusBack = false; });
    FocusControlShowPages(editor);
}

Qt::KeyboardModifiers KeyModifiers(const QKeyEvent* e)
{
    // Keypad Enter carries this modifier; without the mask it would not compare equal to
    // Qt::NoModifier in keyPressEvent.
    return e->modifiers() & ~Qt::KeypadModifier;
}

} // namespace

TLwEditCustom::TLwEditCustom(QWidget* parent) : QLineEdit(parent), buttonWidth_(DefaultButtonWidth())
{
    disabledColor_ = palette().color(QPalette::Active, QPalette::Button);
    link_.OnDataChange = [this](TFieldsRecLink*) { DataChanged(); };
    SetDisabledColor(disabledColor_);
    connect(this, &QLineEdit::textEdited, this, &TLwEditCustom::JoinEditedLines);
}

TLwEditCustom::~TLwEditCustom()
{
    // Members are destroyed after this body, so a change reported by link_ while it goes away must
    // not call DataChanged on a half-destroyed editor.
    link_.OnDataChange = nullptr;
}

void TLwEditCustom::SetTableRecord(TTableRec* rec)
{
    link_.SetTableRecord(rec);
}

bool TLwEditCustom::ValidateField()
{
    return Guarded([this] { return UpdateRecordIfChanged(); });
}

bool TLwEditCustom::Guarded(const std::function<bool()>& op)
{
    try {
        return op();
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        ShowMessage(e.Message());
        return false;
    }
}

// --- the button ---

void TLwEditCustom::SetButtonEditStyle(TLwButtonEditStyle style)
{
    if (style == buttonStyle_)
        return;
    buttonStyle_ = style;
    UpdateButton();
    LayoutButton();
}

void TLwEditCustom::SetButtonWidth(int width)
{
    buttonWidth_ = width;
    LayoutButton();
}

void TLwEditCustom::SetButtonHint(const QString& hint)
{
    buttonHint_ = hint;
    LayoutButton();
}

void TLwEditCustom::SetButtonCommonImage(int number)
{
    // Needs an existing button: set the custom style first, and set the image again after the
    // style was switched off and on, since that makes a new button.
    if (button_)
        button_->SetImageIndex(number);
}

TLwSpeedButton* TLwEditCustom::CreateButton()
{
    auto* b = new TLwSpeedButton(this);
    b->hide();
    b->SetEditControl(this);
    connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
    return b;
}

void TLwEditCustom::UpdateButton()
{
    if (buttonStyle_ == TLwButtonEditStyle::LwBESCustom) {
        if (!button_)
            button_ = CreateButton();
        button_->show();
    } else {
        delete button_;
        button_ = nullptr;
    }
}

void TLwEditCustom::PositionButton()
{
    if (!button_)
        return;
    const QRect r = rect().adjusted(1, 1, -1, -1);
    // QRect::right() is the last pixel inside, hence the + 1. In an editor 100 wide with a button
    // 20 wide, r runs from 1 to 98 and the button starts at 98 + 1 - 20 = 79, leaving one pixel of
    // frame.
    button_->setGeometry(r.right() + 1 - buttonWidth_, r.top(), buttonWidth_, r.height());
}

void TLwEditCustom::UpdateButtonHint()
{
    if (button_)
        button_->setToolTip(buttonHint_);
}

void TLwEditCustom::LayoutButton()
{
    PositionButton();
    // The text stops short of the button.
    const bool shown = button_ && !button_->isHidden();
    setTextMargins(0, 0, shown ? buttonWidth_ + 2 : 0, 0);
    UpdateButtonHint();
}

bool TLwEditCustom::FocusEditor()
{
    if (!isEnabled() || !IsShowing(this) || focusPolicy() == Qt::NoFocus)
        return false;
    setFocus(Qt::OtherFocusReason);
    return true;
}

void TLwEditCustom::ButtonClick(TLwSpeedButton*)
{
    if (!FocusEditor())
        return;
    if (OnButtonClick)
        OnButtonClick(this);
}

TLwSpeedButton* TLwEditCustom::GetButtonForKey(int key)
{
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && button_ && !button_->isHidden())
        return button_;
    return nullptr;
}

bool TLwEditCustom::HandleButtonKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    const Qt::KeyboardModifiers mods = KeyModifiers(event);
    if (mods & Qt::ShiftModifier)
        return false;
    if (mods == Qt::NoModifier && WordWrap)
        return false;
    TLwSpeedButton* b = GetButtonForKey(key);
    if (!b)
        return false;
    b->click();
    return true;
}

// --- the record ---

void TLwEditCustom::DataChanged()
{
    LoadFromField();
}

void TLwEditCustom::LoadFromField()
{
    if (!GetEditorField()) {
        SetEditorText(QString());
        return;
    }
    ApplyFieldFormat();
    SyncText();
}

void TLwEditCustom::ApplyFieldFormat()
{
    if (!NeedUpdateFormat)
        return;
    SetMaxLengthFromField();
    DetectNumeric();
}

void TLwEditCustom::SetMaxLengthFromField()
{
    if (auto* s = dynamic_cast<const TFldString*>(GetEditorField()))
        SetControlMaxLength(this, s->Size());
}

void TLwEditCustom::DetectNumeric()
{
    const TFldRec* f = GetEditorField();
    if (f && f->DataType() != ftBoolean && (f->IsIntegerKind() || f->IsFloatKind()))
        IsNumeric = true;
}

void TLwEditCustom::NotifyField()
{
    if (const TFldRec* f = GetEditorField())
        PutToControl(*f, this);
}

void TLwEditCustom::SetEditorText(const QString& t)
{
    if (shownText_ == t && text() == t)
        return;
    setText(t);
    // Read back, since a length limit or an input mask can alter the text; remembering t itself
    // would make UpdateRecordIfChanged see an edit the user never made.
    shownText_ = text();
}

void TLwEditCustom::SyncText()
{
    NotifyField();
    SetEditorText(text());
}

bool TLwEditCustom::EditorUpdateRecord()
{
    if (OnBeforeUpdateRecord)
        OnBeforeUpdateRecord(this, GetEditorTableRecord(), GetEditorField(), FieldName());
    const bool ok = Validate();
    // The written text becomes the remembered one, so leaving afterwards does not write it again.
    // After a failure the old one stays, and the next attempt checks the text again.
    if (ok)
        SetEditorText(text());
    return ok;
}

bool TLwEditCustom::Validate()
{
    CheckNumber();
    const bool required = Required;
    if (!NeedValidate())
        Required = false;
    // The guard restores Required also when the field's check throws; otherwise one skipped
    // validation would leave the editor optional for good.
    const auto restore = qScopeGuard([this, required] { Required = required; });
    bool ok = true;
    // With TextToField off nothing is written, yet ok stays true and the update events still run,
    // so a handler can store the value itself.
    if (TextToField)
        if (TFldRec* f = GetEditorField())
            ok = GetFromControl(*f, this, Required);
    if (ok)
        DoAfterUpdateRecord();
    return ok;
}

void TLwEditCustom::DoAfterUpdateRecord()
{
    if (eventer_ && eventer_->HookUpdateRecord)
        eventer_->UpdateRecord(this, GetEditorTableRecord(), FieldName(), GetEditorField());
    if (OnUpdateRecord)
        OnUpdateRecord(this, GetEditorTableRecord(), GetEditorField(), FieldName());
}

bool TLwEditCustom::UpdateRecordIfChanged()
{
    if (NeedValidate())
        CheckRequired();
    if (text() != shownText_)
        return EditorUpdateRecord();
    if (!text().isEmpty() || !Required)
        return true;
    // Reached with an unchanged empty text that CheckRequired let pass, for instance in a hidden
    // editor; Validate and the field's own check then decide.
    return EditorUpdateRecord();
}

void TLwEditCustom::CheckNumber()
{
    // An empty text passes, because NormalizeNumberText turns it into "0"; whether it may be empty
    // is for CheckRequired to say.
    if (IsNumeric && IsShowing(this) && !IsNumberText(text()))
        ValidationError(QStringLiteral("Неправильно введено число!"));
}

bool TLwEditCustom::Showing() const
{
    return IsShowing(this);
}

bool TLwEditCustom::IsEmptyText() const
{
    if (inputMask().isEmpty())
        return text().trimmed().isEmpty();
    // A masked editor returns the mask's separators even with nothing typed: with the mask 00.00
    // the text is ".", not empty. An untouched editor with the same mask gives the text to compare
    // with.
    QLineEdit blank;
    blank.setInputMask(inputMask());
    return text() == blank.text();
}

void TLwEditCustom::CheckRequired()
{
    if (Required && IsShowing(this) && IsEmptyText())
        ValidationError(QStringLiteral("Обязательный ввод!"));
}

void TLwEditCustom::ValidationError(const QString& msg)
{
    // During focusOutEvent the focus is not taken here: that method does it after Guarded has
    // shown the message.
    if (!hasFocus() && !leaving_)
        TakeFocusBack(this);
    if (msg.isEmpty())
        throw EAbort();
    throw Exception(ControlMessageText(msg, this));
}

// --- the display label and the eventer ---

void TLwEditCustom::SetDisplayText(const QString& t)
{
    displayText_ = t;
    SetControlValue(displayControl_, t);
}

void TLwEditCustom::UpdateDisplayControl()
{
    if (eventer_ && eventer_->HookDisplay)
        eventer_->UpdateDisplayControl();
    else
        UpdateDisplay();
    if (OnUpdateDisplayControl)
        OnUpdateDisplayControl(this);
}

void TLwEditCustom::SetEventer(QObject* eventer)
{
    if (eventer == eventer_)
        return;
    auto* fe = qobject_cast<TLwFldEditEventer*>(eventer);
    // Checked before anything changes, so a refused object leaves the current eventer in place. A
    // null eventer passes and just removes the old one.
    if (eventer && !fe)
        throw Exception(QStringLiteral("Недопустимый класс ") + QLatin1String(eventer->metaObject()->className()));
    if (fe)
        fe->SetControl(this);
    TLwFldEditEventer* old = eventer_;
    eventer_ = fe;
    if (old && old->parent() == this)
        delete old;
}

// --- the disabled look ---

void TLwEditCustom::SetDisabledTextColor(const QColor& c)
{
    disabledTextColor_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Text, c);
    setPalette(p);
}

void TLwEditCustom::SetDisabledColor(const QColor& c)
{
    disabledColor_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Base, c);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledTextColor_);
    setPalette(p);
}

// --- typing ---

bool TLwEditCustom::CanInsertChar(QChar c)
{
    QString t = text();
    // The character replaces the selection as the line edit would do it: with "15" shown, "5"
    // selected and "7" typed, the text tested is "17".
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;
    t.replace(start, length, c);
    return IsNumberText(t);
}

void TLwEditCustom::NormalizeNumber()
{
    const TFldRec* f = GetEditorField();
    // Lets the user type into an empty editor instead of beside the zero. shownText_ still holds
    // "0", so leaving without typing counts as a change and runs the update.
    if (IsNumeric && f && (f->IsIntegerKind() || f->IsFloatKind()) && text().trimmed() == QLatin1String("0"))
        setText(QString());
}

void TLwEditCustom::keyPressEvent(QKeyEvent* event)
{
    if (HandleButtonKey(event)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = KeyModifiers(event);
    // Ctrl+Enter writes with or without WordWrap, plain Enter only without it. The update runs
    // even for an unchanged text, and PressTabKey follows only on success, so a refused value does
    // not move the focus on.
    if (IsEnterKey(event->key()) && (mods == Qt::ControlModifier || (mods == Qt::NoModifier && !WordWrap))) {
        event->accept();
        if (Guarded([this] { return UpdateRecord(); }))
            PressTabKey();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        EditCopyText(this);
        return;
    }
    if (event->matches(QKeySequence::Paste) && !(WordWrap && WantReturns)) {
        PasteJoined();
        return;
    }
    if (event->text().size() == 1 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        TypeCharacter(event);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TLwEditCustom::TypeCharacter(QKeyEvent* event)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar typed = event->text().at(0);
    QChar c = typed;
    if (eventer_ && eventer_->HookKeyPress) {
        eventer_->KeyPress(c);
        if (c.isNull())
            return;
    }
    // Where the system uses a comma, a typed "1.5" becomes "1,5". This has to come before the
    // number test, which must see the character that will really be inserted.
    if (IsNumeric && (c == u',' || c == u'.'))
        c = SystemNumberFormat().decimalSeparator;
    // Codes up to 31 are control characters such as Backspace, which insert nothing and must not
    // be tested as part of a number.
    if (IsNumeric && c.unicode() > 31 && !CanInsertChar(c)) {
        MessageBeep();
        return;
    }
    if (c == u'\n' || (c == u'\r' && !(WordWrap && WantReturns)))
        return;
    if (c == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The text of a key event cannot be changed, so a substituted character travels in a new event
    // with the same key and modifiers.
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(c), event->isAutoRepeat());
    QLineEdit::keyPressEvent(&changed);
}

void TLwEditCustom::contextMenuEvent(QContextMenuEvent* event)
{
    // A masked editor offers no menu.
    if (!inputMask().isEmpty()) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void TLwEditCustom::JoinEditedLines()
{
    // Whatever way text came in (the menu's paste, a drop), a one-line
    // editor holds one line: the lines are joined.
    const QString t = text();
    if (WordWrap && WantReturns)
        return;
    if (!t.contains(u'\n') && !t.contains(u'\r'))
        return;
    // setText moves the cursor to the end and clears the modified flag, so both are put right
    // afterwards; it does not emit textEdited, so this slot is not entered again. With "ab\r\ncd"
    // and the cursor at 6, two characters before it are removed and it ends at 4 in "abcd".
    const int before = cursorPosition();
    const int removed = int(t.left(before).count(u'\n') + t.left(before).count(u'\r'));
    QString joined = t;
    joined.remove(u'\r');
    joined.remove(u'\n');
    setText(joined);
    setModified(true);
    setCursorPosition(before - removed);
}

void TLwEditCustom::PasteJoined()
{
    // keyPressEvent takes the paste key away from QLineEdit, so the read-only check has to be made
    // here.
    if (isReadOnly())
        return;
    QString t = ClipboardGetText();
    t.remove(u'\r');
    t.remove(u'\n');
    insert(t);
}

// --- focus ---

void TLwEditCustom::focusInEvent(QFocusEvent* event)
{
    NormalizeNumber();
    QLineEdit::focusInEvent(event);
    if (text().compare(QLatin1String("0"), Qt::CaseInsensitive) == 0)
        selectAll();
}

void TLwEditCustom::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The window lost the activation or a menu opened: the user has not left
    // the editor.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!isEnabled() || !IsShowing(this) || g_takingFocusBack)
        return;
    leaving_ = true;
    const bool ok = Guarded([this] { return UpdateRecordIfChanged(); });
    leaving_ = false;
    // Back to the editor at once, so that whoever took the focus (a card's
    // OK button) sees it refused.
    if (!ok)
        TakeFocusBack(this);
}

void TLwEditCustom::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    LayoutButton();
}

void TLwEditCustom::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// --- TFldEdit ---

void TFldEdit::CheckRequired()
{
    const TFldRec* f = GetEditorField();
    if (!f) {
        TLwEditCustom::CheckRequired();
        return;
    }
    if (!Required || !Showing() || isReadOnly())
        return;
    const QString t = text().trimmed();
    if (t.isEmpty() || ((f->IsIntegerKind() || f->IsFloatKind()) && t == QLatin1String("0")))
        ValidationError(QStringLiteral("Обязательный ввод!"));
}

// --- helpers ---

void PressTabKey()
{
    if (!GlbOptions().GlbControlEnterAsTab)
        return;
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    // The press may have moved the focus, so the release goes to the widget that has it now, as
    // with a real key.
    QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &release);
}

QString StripChar(const QString& text, QChar c)
{
    QString s = text;
    s.remove(c);
    return s;
}

QString NormalizeNumberText(const QString& text)
{
    const NumberFormat& nf = SystemNumberFormat();
    QString s = text.trimmed();
    // With equal separators, removing the thousands one would delete the decimal one as well. With
    // "." for thousands, "," for decimals and "€" as currency, "1.234,50 €" becomes "1234,50".
    if (nf.thousandSeparator != nf.decimalSeparator) {
        s = StripChar(s, nf.thousandSeparator);
        // The users' keyboards give an ordinary blank between thousands.
        s = StripChar(s, u' ');
    }
    if (nf.currencyString != QString(nf.decimalSeparator))
        s.remove(nf.currencyString, Qt::CaseInsensitive);
    s = s.trimmed();
    if (s.isEmpty())
        return QStringLiteral("0");
    // A minus sign is the first key of a negative number; CanInsertChar tests after that key, so
    // the lone sign has to be completed to a number here.
    if (s == QLatin1String("-"))
        return QStringLiteral("-0");
    return s;
}

bool IsNumberText(const QString& text)
{
    try {
        StrToFloatSep(NormalizeNumberText(text));
        return true;
    } catch (const Exception&) {
        return false;
    }
}
