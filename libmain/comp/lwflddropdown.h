#pragma once

#include "libmain/comp/lweditcustom.h"

#include <QPointer>

// The drop-down mechanics of every lookup: a button with a down arrow, a
// pop-up list under the editor that the concrete class makes, and the keys
// that open and close it. While the list is open the editor keeps the focus
// and hands the typed keys to the list; Enter accepts (and moves on with
// Enter-as-Tab), Esc, a click elsewhere and the loss of the focus close it
// without a change. Up/Down (with DropDownOnKey) open and close the list:
// alone on a one-line editor, with Ctrl, or with Alt when the button opens
// the list.
class TLwFldDropDownCustom : public TLwEditCustom {
    Q_OBJECT
public:
    explicit TLwFldDropDownCustom(QWidget* parent = nullptr);
    ~TLwFldDropDownCustom() override;

    int DropDownCount = 8;
    // 0: as wide as the editor (the string lookups widen it for long items).
    int DropDownWidth = 0;
    bool DropDownOnKey = true;
    // The button opens the list; off, it fires OnButtonClick.
    bool DropDownOnButton = true;
    std::function<void(QObject* sender)> OnBeforeDropDown;

    bool Dropped() const { return dropped_; }
    // The pop-up list window (nullptr until the concrete class sets it).
    QWidget* DropDownControl() const { return dropDownControl_; }

    // Base: BeforeDropDown when closed; the concrete classes open their list.
    virtual void DropDown();
    // Base: nothing; the concrete classes close their list, taking the
    // choice when accept is set.
    virtual void CloseUp(bool accept);
    // A display label just right of the editor and level with it widens the
    // list over both; then OnBeforeDropDown.
    virtual void BeforeDropDown();

    void ButtonClick(TLwSpeedButton* button) override;

protected:
    void SetDropDownControl(QWidget* control) { dropDownControl_ = control; }
    // The concrete class's list is now open or closed.
    void SetDropped(bool on);
    bool ButtonDropsDown() const;
    void UpdateButton() override;
    bool HandleButtonKey(QKeyEvent* event) override;
    // Where a key goes while the list is open; true when it was used here.
    bool PreviewKey(QKeyEvent* event);

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> dropDownControl_;
    bool dropped_ = false;
};
