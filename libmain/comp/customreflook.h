#pragma once

#include "libmain/comp/customseledit.h"

#include <QPointer>

#include <functional>

// Turns a typed text into a reference entry (select false) or lets the user
// choose one (select true): true accepts the text and code it leaves.
using TRefLookupEvent = std::function<bool(bool select, QString& text, int& code)>;

// An edit with a select button in which the user types what identifies a
// reference entry; beside its text it keeps the text and code it last
// accepted. It knows no book: OnLookup resolves. The lookup runs on the
// button and when the user leaves the editor after changing its text; a
// lookup that completes the text (or changes the code) keeps the user in the
// editor once, so that the resolved value is seen before moving on.
class TCustomRefLook : public TCustomSelEdit {
    Q_OBJECT
public:
    explicit TCustomRefLook(QWidget* parent = nullptr);

    // Check the text when the editor is left.
    bool CheckOnExit = true;
    // While this control takes the focus (the user presses Cancel), leaving
    // the editor checks nothing.
    QPointer<QWidget> CancelControl;
    TRefLookupEvent OnLookup;

    virtual QString GetText() const { return text(); }
    virtual int GetCode() const { return code_; }
    // Shows the text as accepted (not typed) and keeps it with the code.
    virtual void SetValue(const QString& text, int code);
    void Clear();
    bool Modified() const { return modified_; }

    bool NeedValidate() override { return CheckOnExit; }
    using TCustomSelEdit::DoCheck;
    // Select: the lookup's answer. Otherwise true when the value may stay,
    // false (the focus back in the editor) when the lookup refused or
    // changed the text or the code.
    bool DoCheck(bool select) override;
    bool UpdateRecordIfChanged() override;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    bool RunLookup(bool select);

    QString acceptedText_;
    int code_ = 0;
    bool modified_ = false;
    bool setting_ = false;
};

// Checks, in order, every reference lookup edit inside the container that the
// user can reach (shown and enabled, on a shown page); false at the first that
// fails, true otherwise (also for none).
bool CheckRefLooks(QWidget* container);
