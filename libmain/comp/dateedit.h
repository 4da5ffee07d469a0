#pragma once

#include "libmain/comp/customseledit.h"
#include "platform/datetime.h"

class TLwCalendar;

// Reads a date editor's masked text ("dd.mm.yyyy" with "_" or blanks in the
// empty places): all blanks or the zeros "00.00.0000" are no date (d := 0);
// a day and a month without a year take the year of Today(). False when
// the text is no date.
bool ReadMaskedDate(const QString& shown, TDateTime& d);

// The date editor of the cards: "dd.mm.yyyy" under a mask, a button that
// opens the common calendar window (Down does too), and a date value
// written into the bound field as soon as it is set. Blanks and zeros mean
// no date. Validation refuses a text that is no date ("Недопустимая
// дата!") and, when Required, an empty one ("Обязательная дата!"). A double
// click sets today's date.
class TDateEdit : public TCustomSelEdit, public virtual IDateEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    // The same as FieldName.
    QString FldRecName() const { return FieldName(); }
    void SetFldRecName(const QString& name) { SetFieldName(name); }

    // IDateEdit.
    TDateTime Date() const override { return date_; }
    bool IsDateRequired() const override { return Required; }

    // Shows the date (0: an empty editor); a bound field whose date differs
    // takes it (after OnBeforeUpdateRecord).
    void SetDate(TDateTime date);

    bool UseCurrentDate() const { return useCurrentDate_; }
    // Switched on, shows today at once; a null field then loads as today.
    void SetUseCurrentDate(bool on);
    // The bound field follows the open calendar while the user moves in it.
    bool AutoChange = false;

    using TCustomSelEdit::DoCheck;
    // select: the calendar opens on the typed date (on the last date when
    // the text is no date). Otherwise the text is checked and taken, then
    // OnCheck; refusals throw as the editors' checks do.
    bool DoCheck(bool select) override;
    // Throws on a refusal (see TLwEditCustom).
    bool Validate() override;
    // Opens the common calendar below the editor; OK takes its date.
    void ShowCalendar(TDateTime date);
    void CalendarChanged(TLwCalendar* calendar);

protected:
    void LoadFromField() override;
    void NotifyField() override;
    // Required is the date check's business ("Обязательная дата!").
    void CheckRequired() override {}
    bool HandleButtonKey(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    TDateTime date_;
    bool useCurrentDate_ = false;
    bool loading_ = false;
};
