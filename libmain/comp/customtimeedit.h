#pragma once

#include "libmain/comp/lwfldupdown.h"
#include "platform/datetime.h"

class TDateTimeEdit;

// The time part of the date-time editor: "hh:mm" (or "hh:mm:ss" with
// seconds) under a mask, with up/down buttons and keys that step the hour,
// minute or second under the caret. 00:00 is no time and shows empty.
// Enter and leaving check the text ("Недопустимое время!", and
// "Обязательное время!" when Required). A value put in (with seconds the
// editor does not show) stays as it is until the user changes the text.
class TCustomTimeEdit : public TLwFldUpDown {
    Q_OBJECT
public:
    explicit TCustomTimeEdit(TDateTimeEdit* owner, QWidget* parent = nullptr);

    TDateTimeEdit* Owner() const { return owner_; }
    bool Notify = true;
    bool UseCurrentTime = false;

    bool WithSeconds() const { return withSeconds_; }
    // Changes the mask; a time held is shown again in the new format.
    void SetWithSeconds(bool on);

    TDateTime Value() const { return value_; }
    // Shows the time (its fraction of a day); 0 empties the editor.
    void SetValue(TDateTime value);

    // Reads the text when the user changed it; throws on a refusal (see
    // TLwEditCustom), the messages having no label.
    bool Validate() override;
    // One step at the caret: +1 up, -1 down; a result outside the clock, or
    // a caret on a separator, changes nothing.
    void StepTime(int step);
    void Step(bool down) override { StepTime(down ? -1 : 1); }

    // Never bound to a field of its own: the owner binds.
    void BindTableRec(TTableRec*) override {}
    bool ValidateField() override;

    // The text read: blanks as zeros, ":00" added without seconds; false
    // when it is no time. All zeros give 0.
    bool ReadText(TDateTime& time) const;

protected:
    void CheckRequired() override {}
    void CheckNumber() override {}
    void NormalizeNumber() override {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDateTimeEdit* owner_;
    TDateTime value_;
    bool withSeconds_ = false;
};
