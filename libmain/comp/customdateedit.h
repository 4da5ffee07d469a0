#pragma once

#include "platform/datetime.h"

#include <QLineEdit>

class TDateTimeEdit;
class TLwSpeedButton;

// The date part of the date-time editor: "dd.mm.yyyy" under a mask with a
// calendar button inside at the right. Blanks or zeros are no date. Leaving
// it and Enter check the text ("Недопустимая дата!", and "Обязательная
// дата!" when Required); a refusal keeps the focus. Down and the button
// open the common calendar on the typed date (on the last date when the
// text is no date).
class TCustomDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomDateEdit(TDateTimeEdit* owner, QWidget* parent = nullptr);

    TLwSpeedButton* Button() const { return button_; }
    int ButtonWidth() const { return buttonWidth_; }
    TDateTimeEdit* Owner() const { return owner_; }

    bool Required = false;
    bool UseCurrentDate = false;
    // Off while the owner sets the value: no change is reported.
    bool Notify = true;

    TDateTime Value() const { return value_; }
    // Shows the date ("dd.mm.yyyy", empty for 0).
    void SetValue(TDateTime value);

    // calendarMode off: reads and checks the text, shows the messages and
    // answers false on a refusal. On: takes the text without a message
    // (keeping the value when it is no date) and opens the calendar.
    virtual bool Validate(bool calendarMode = false);
    virtual bool DropDown() { return Validate(true); }
    void ShowCalendar(TDateTime date);

    // The least height that shows the text.
    int MinimumHeight() const;

protected:
    virtual void Change();
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TDateTimeEdit* owner_;
    TLwSpeedButton* button_;
    int buttonWidth_ = 20;
    TDateTime value_;
    bool leaving_ = false;
};

// The least height of the date-time editor's parts for a font height.
int DateTimePartMinHeight(const QWidget* part);
