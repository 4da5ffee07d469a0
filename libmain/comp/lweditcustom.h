#pragma once

#include "libmain/comp/controlreclink.h"
#include "libmain/comp/fieldeditors.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwcontroleventer.h"

#include <QColor>
#include <QLineEdit>
#include <QPointer>

#include <functional>

class QObject;
class TFldRec;
class TLwSpeedButton;
class TRecSource;
class TTableRec;

enum class TLwButtonEditStyle { LwBESNone, LwBESCustom };

// The base of every field editor: a line edit bound to one field of a table
// record (FieldName, through DataSource or SetTableRecord) that shows the
// field, checks what was typed and writes it back.
//
// Reading: every change of the record or of the bound field shows the field
// again (LoadFromField) and remembers the text shown (ShownText).
// Writing: leaving the editor, Enter, or a card's validation run
// UpdateRecordIfChanged, which writes only when the text differs from
// ShownText (or when a required editor is empty, so that it is refused).
// Refusals: the checks throw Exception whose text is the message with the
// label's text on a second line (ValidationError), after giving the editor
// the focus; the entry points that the user or a card reach (leaving, Enter,
// ValidateField) catch it and show it through the dialog seam. The field's
// own checks (GetFromControl) show their messages themselves.
//
// Numeric editors (IsNumeric, taken from an integer or float field) turn
// "," and "." into the decimal separator and refuse, with a beep, a typed
// character that would leave no number.
class TLwEditCustom : public QLineEdit, public virtual ILwEditCustom, public IRecBoundControl {
    Q_OBJECT
public:
    explicit TLwEditCustom(QWidget* parent = nullptr);
    ~TLwEditCustom() override;

    // Binding.
    QString FieldName() const { return link_.FieldName(); }
    void SetFieldName(const QString& name) { link_.SetFieldName(name); }
    TRecSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TRecSource* source) { link_.SetDataSource(source); }
    virtual void SetTableRecord(TTableRec* rec);
    TFldRec* GetEditorField() const { return link_.Field(); }
    TTableRec* GetEditorTableRecord() const { return link_.GetTableRec(); }

    // IRecBoundControl: BindControls and ValidateFieldControls of cards.
    void BindTableRec(TTableRec* rec) override { SetTableRecord(rec); }
    // UpdateRecordIfChanged; a refusal is shown and answers false.
    bool ValidateField() override;

    bool Required = false;
    // Take MaxLength and IsNumeric from the bound field.
    bool NeedUpdateFormat = true;
    // Validate writes the text into the field.
    bool TextToField = true;
    bool IsNumeric = false;

    TUpdateEvent OnUpdateRecord;
    TUpdateEvent OnBeforeUpdateRecord;
    std::function<void(QObject* sender)> OnDisplayValue;
    std::function<void(QObject* sender)> OnUpdateDisplayControl;
    std::function<void(QObject* sender)> OnButtonClick;

    TLwButtonEditStyle ButtonEditStyle() const { return buttonStyle_; }
    void SetButtonEditStyle(TLwButtonEditStyle style);
    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int width);
    QString ButtonHint() const { return buttonHint_; }
    void SetButtonHint(const QString& hint);
    // The button (nullptr while the style has none).
    TLwSpeedButton* Button() const { return button_; }
    // The button shows a common image (libmain/comp/dmbmp.h).
    void SetButtonCommonImage(int number);

    // A multi-line value: Enter alone no longer writes (Ctrl+Enter does) and
    // Up/Down move the caret instead of pressing the button. The control
    // itself stays one line high.
    bool WordWrap = false;
    // With WordWrap, Enter would break the line.
    bool WantReturns = true;

    const QString& ShownText() const { return shownText_; }

    QWidget* LabelControl() const override { return labelControl_; }
    void SetLabelControl(QWidget* label) { labelControl_ = label; }
    QWidget* DisplayControl() const { return displayControl_; }
    void SetDisplayControl(QWidget* control) { displayControl_ = control; }
    const QString& DisplayText() const { return displayText_; }
    // Stores the text and shows it in DisplayControl.
    void SetDisplayText(const QString& text);
    // The eventer's UpdateDisplayControl (HookDisplay) or UpdateDisplay, then
    // OnUpdateDisplayControl.
    void UpdateDisplayControl();

    TLwFldEditEventer* Eventer() const { return eventer_; }
    // Throws Exception "Недопустимый класс <class>" for anything that is not
    // a TLwFldEditEventer (the old eventer stays). The previous eventer is
    // freed when the editor owns it; the new one gets SetControl(this). The
    // eventer is not attached.
    virtual void SetEventer(QObject* eventer);

    QColor DisabledTextColor() const { return disabledTextColor_; }
    void SetDisabledTextColor(const QColor& c);
    QColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(const QColor& c);

    // Fires OnBeforeUpdateRecord, validates; on success remembers the text.
    bool EditorUpdateRecord();
    // Shows text unless ShownText already equals it and the control shows
    // it; ShownText := what the control then holds.
    void SetEditorText(const QString& text);
    // The field shows itself again and the text is remembered.
    void SyncText();

    // Checks and writes (see the class comment); throws on a refusal.
    virtual bool Validate();
    virtual bool UpdateRecordIfChanged();
    virtual void CheckNumber();
    virtual void CheckRequired();
    virtual bool UpdateRecord() { return EditorUpdateRecord(); }
    virtual bool NeedValidate() { return true; }

    // Clicks the button as the user would.
    virtual void ButtonClick(TLwSpeedButton* button);

protected:
    virtual void UpdateButton();
    virtual void PositionButton();
    virtual void UpdateButtonHint();
    virtual TLwSpeedButton* GetButtonForKey(int key);
    virtual void DataChanged();
    virtual bool CanInsertChar(QChar c);
    virtual void LoadFromField();
    virtual void SetMaxLengthFromField();
    virtual void DetectNumeric();
    // Up/Down press the button; true when the key was used.
    virtual bool HandleButtonKey(QKeyEvent* event);
    virtual void NormalizeNumber();
    virtual void NotifyField();
    virtual void UpdateDisplay() {}

    // Takes the editor to the user (focus, tab page), then throws the message
    // with the label's text; an empty message throws EAbort.
    [[noreturn]] void ValidationError(const QString& msg);
    // Gives the editor the focus; false when it cannot take it.
    bool FocusEditor();
    // Shown, or would be once its window is shown.
    bool Showing() const;
    // The editor's empty-text test of the base check.
    bool IsEmptyText() const;
    // The eventer and OnUpdateRecord after a successful Validate.
    void DoAfterUpdateRecord();
    // Runs an operation that may throw a refusal: shows the message and
    // answers false.
    bool Guarded(const std::function<bool()>& op);
    void LayoutButton();
    TLwSpeedButton* CreateButton();

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    TControlRecLink link_;

private:
    void TypeCharacter(QKeyEvent* event);
    void PasteJoined();
    void JoinEditedLines();
    void ApplyFieldFormat();

    TLwButtonEditStyle buttonStyle_ = TLwButtonEditStyle::LwBESNone;
    int buttonWidth_;
    QString buttonHint_;
    TLwSpeedButton* button_ = nullptr;
    QString shownText_;
    QPointer<QWidget> labelControl_;
    QPointer<QWidget> displayControl_;
    QString displayText_;
    QPointer<TLwFldEditEventer> eventer_;
    QColor disabledTextColor_ = Qt::black;
    QColor disabledColor_;
    // Focus changes wait while the focus is leaving the editor.
    bool leaving_ = false;
};

// The plain published editor. A bound required editor is empty also when it
// shows "0" for an integer or float field; a read-only one is never refused.
class TFldEdit : public TLwEditCustom {
    Q_OBJECT
public:
    explicit TFldEdit(QWidget* parent = nullptr) : TLwEditCustom(parent) {}
    void CheckRequired() override;
};

// With the Enter-as-Tab option on, moves the focus on from the focused
// control as a Tab key would.
void PressTabKey();

// A number as the user wrote it, made readable: trimmed; thousands separators
// (and blanks) removed; the currency string removed unless it is the decimal
// separator; empty → "0", a lone "-" → "-0".
QString NormalizeNumberText(const QString& text);
// Whether NormalizeNumberText(text) reads as a number.
bool IsNumberText(const QString& text);
// text without every occurrence of c.
QString StripChar(const QString& text, QChar c);
