/*
 * Edits a month and a year as two parts of one frame and binds them to up to three record fields:
 * a date, a month and a year. Record changes arrive through link_.OnDataChange and Rebind, which
 * show the values with the parts' notifications off. User edits go out through PartChanged and
 * PartUpdated, and ValidateAndStore writes them to the fields once the focus leaves the frame. A
 * year of 0 is shown as empty text and yields no date. With Wrapable on, the month, year and
 * default day setters pass through Normalize, which carries surplus months into the year.
 */
#include "libmain/comp/monthyearedit.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/comp/keys.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>

#include <cmath>

namespace {

// Slots of link_; its field count set in the constructor must cover them.
constexpr int kDateSlot = 0;
constexpr int kMonthSlot = 1;
constexpr int kYearSlot = 2;
constexpr int kMonthsInYear = 12;

// The outer widget itself counts as inside, and a null w gives false. The walk also crosses window
// borders, so a popup owned by a part is still inside.
bool IsWithin(const QWidget* outer, const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

void TodayParts(int& year, int& month)
{
    int day = 0;
    Today().Decode(year, month, day);
}

} // namespace

// --- TYearEdit ---

TYearEdit::TYearEdit(TMonthYearEdit* owner) : TLwFldUpDown(owner), owner_(owner)
{
    MinValue = 0;
    MaxValue = 2600;
    IsNumeric = true;
    NeedUpdateFormat = false;
    TextToField = false;
    // textChanged also fires for text set by code, which is why SetYearSilently turns Notify off
    // around its change.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (Notify)
            owner_->PartChanged();
    });
}

QWidget* TYearEdit::LabelControl() const
{
    return owner_->LabelControl();
}

int TYearEdit::Clamp(int v) const
{
    // Equal bounds pin the year to that one value.
    if (MinValue == MaxValue)
        return MaxValue;
    if (v < MinValue)
        return MinValue;
    if (v > MaxValue)
        return MaxValue;
    return v;
}

void TYearEdit::SetValue(int value)
{
    setText(value == 0 ? QString() : QString::number(value));
}

void TYearEdit::Step(bool down)
{
    SetValue(Clamp(GetValue() + (down ? -1 : 1)));
    Commit();
}

// Rewrites the text as a plain number, so "02024" becomes "2024"; empty text stays empty and
// unreadable text becomes MinValue. The range is not applied here: Step and focusOutEvent clamp
// before they call this.
void TYearEdit::Commit()
{
    const QString t = text().trimmed();
    bool ok = t.isEmpty();
    const int n = ok ? 0 : t.toInt(&ok);
    SetValue(ok ? n : MinValue);
    owner_->PartUpdated();
}

bool TYearEdit::CheckYear()
{
    const QString t = text().trimmed();
    // Empty text is valid. Digits alone can still fail, since toInt refuses a number too large for
    // an int.
    bool ok = true;
    if (!t.isEmpty())
        t.toInt(&ok);
    if (!ok)
        ShowMessage(QStringLiteral("Недопустимый год!"));
    return ok;
}

bool TYearEdit::CanInsertChar(QChar c)
{
    // Codes below 32 are control characters such as Backspace (8), which have to pass along with
    // the digits.
    return c.isDigit() || c.unicode() < 32;
}

void TYearEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that Enter on the keypad works like the main one.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (IsEnterKey(event->key()) && mods == Qt::NoModifier) {
        event->accept();
        if (!CheckYear())
            return;
        Commit();
        // Commit runs OnUpdateRecord, which may have moved the focus already; Tab is sent only if
        // it is still here.
        if (hasFocus())
            PressTabKey();
        return;
    }
    TLwFldUpDown::keyPressEvent(event);
}

void TYearEdit::focusOutEvent(QFocusEvent* event)
{
    // The year is checked and committed here, not written as a field.
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a popup is not leaving the field, so nothing is checked or
    // committed.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // With a maximum of 2600, 3000 becomes 2600. Empty text is kept empty instead of turning into
    // the minimum.
    const int clamped = Clamp(GetValue());
    if (clamped != GetValue() && !text().trimmed().isEmpty())
        SetValue(clamped);
    if (!CheckYear()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // The commit comes before AutoFill, which reads the year just committed.
    Commit();
    owner_->AutoFill(false);
}

// --- TMonthEdit ---

TMonthEdit::TMonthEdit(TMonthYearEdit* owner) : QComboBox(owner), owner_(owner)
{
    setEditable(false);
    setFixedHeight(qMax(23, sizeHint().height()));
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
}

QWidget* TMonthEdit::LabelControl() const
{
    return owner_->LabelControl();
}

void TMonthEdit::SetMonthItems(const QStringList& items)
{
    // Refilling the list moves the current index, which must not look like a choice by the user.
    Notify = false;
    clear();
    addItems(items);
    setMaxVisibleItems(qMax(1, int(items.size())));
    // PendingMonth is the month last passed to SetMonth, so one set before the items existed is
    // applied now.
    if (PendingMonth > 0)
        SetMonth(PendingMonth);
    else if (count() > 0)
        setCurrentIndex(0);
    Notify = true;
}

void TMonthEdit::SetMonth(int month)
{
    Notify = false;
    if (count() > 0)
        setCurrentIndex(0);
    PendingMonth = month;
    // Without the items the month waits for them.
    if (count() < 2)
        return;
    // FirstMonth is the number of the first item. With FirstMonth 0 and a leading blank item,
    // month 3 is index 3; with FirstMonth 1 and no blank, it is index 2. A month outside the list
    // leaves the first item selected.
    const int index = month - FirstMonth;
    if (month > 0 && index >= 0 && index < count())
        setCurrentIndex(index);
    Notify = true;
}

// The inverse of the index step in SetMonth; no selection counts as the first item.
int TMonthEdit::GetMonth() const
{
    return currentIndex() < 0 ? FirstMonth : currentIndex() + FirstMonth;
}

// A pick in the list is final at once, so it raises both the change and the update, while typing a
// year raises only the change until Commit.
void TMonthEdit::Changed()
{
    if (!Notify)
        return;
    owner_->PartChanged();
    owner_->PartUpdated();
}

void TMonthEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (IsEnterKey(event->key()) && mods == Qt::NoModifier) {
        event->accept();
        PressTabKey();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TMonthEdit::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    owner_->AutoFill(true);
}

// --- TMonthYearEdit ---

TMonthYearEdit::TMonthYearEdit(QWidget* parent)
    : QFrame(parent), month_(new TMonthEdit(this)), year_(new TYearEdit(this))
{
    month_->setObjectName(QStringLiteral("MonthEdit"));
    year_->setObjectName(QStringLiteral("YearEdit"));
    setFocusProxy(month_);
    setFocusPolicy(Qt::StrongFocus);
    clearAction_ = new QAction(QStringLiteral("Очистить"), this);
    connect(clearAction_, &QAction::triggered, this, [this] { Clear(); });
    addAction(clearAction_);
    month_->addAction(clearAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    month_->setContextMenuPolicy(Qt::ActionsContextMenu);
    link_.SetFieldCount(3);
    // While ValidateAndStore writes the fields, a rebind would reload the parts from a
    // half-written record and lose the values still to be stored.
    link_.OnDataChange = [this](TFieldsRecLink*) {
        if (!storing_)
            Rebind();
    };
    SetMonthList(QStringList());
    // The connection is kept so that the destructor can cut it before the parts are deleted.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &TMonthYearEdit::FocusLeft);
    LayoutParts();
}

TMonthYearEdit::~TMonthYearEdit()
{
    // Both ways back into this object are closed before the parts go.
    link_.OnDataChange = nullptr;
    disconnect(focusWatch_);
    // The parts go now, while this edit is still whole: left to QWidget's
    // destructor, a part losing the focus would call back into an edit that
    // is no longer one.
    delete month_;
    month_ = nullptr;
    delete year_;
    year_ = nullptr;
}

QStringList TMonthYearEdit::DefaultMonthList()
{
    // The blank first item makes 13 entries, so with FirstMonth 0 an index equals its month
    // number.
    QStringList list{QString()};
    for (int m = 1; m <= kMonthsInYear; ++m)
        list.append(MonthName(m));
    return list;
}

void TMonthYearEdit::SetMonthList(const QStringList& list)
{
    monthList_ = list.isEmpty() ? DefaultMonthList() : list;
    month_->SetMonthItems(monthList_);
}

// --- layout ---

int TMonthYearEdit::PartHeight() const
{
    return qMax(month_->height(), year_->sizeHint().height());
}

QSize TMonthYearEdit::sizeHint() const
{
    // Style 1 puts the year under the month and needs two part heights: parts of 23 give 46.
    return QSize(180, drawStyle_ == 1 ? 2 * PartHeight() : PartHeight());
}

QSize TMonthYearEdit::minimumSizeHint() const
{
    return QSize(80, sizeHint().height());
}

void TMonthYearEdit::LayoutParts()
{
    // Guards against re-entry while the parts are being moved.
    if (laying_)
        return;
    laying_ = true;
    const QRect r = contentsRect();
    if (drawStyle_ == 1) {
        const int half = r.height() / 2;
        month_->setGeometry(r.x(), r.y(), r.width(), half);
        // The year is aligned to the bottom edge and takes the month box's height.
        year_->setGeometry(r.x(), r.y() + r.height() - month_->height(), r.width(), month_->height());
    } else {
        const int width = r.width();
        // The ratio is month width to year width: ratio 2 in a width of 180 gives 2 * 180 / 3 =
        // 120 for the month and leaves 60 for the year. SetRatio admits no ratio of 0 or below, so
        // the divisor stays positive.
        int c = ratio_ == 1.0 ? width / 2 : int(std::nearbyint(ratio_ * width / (ratio_ + 1)));
        c = qMax(0, c);
        month_->setGeometry(r.x(), r.y(), c, month_->height());
        year_->setGeometry(r.x() + c, r.y(), qMax(0, width - c), month_->height());
    }
    laying_ = false;
}

void TMonthYearEdit::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    LayoutParts();
}

void TMonthYearEdit::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        month_->setFont(font());
        year_->setFont(font());
        updateGeometry();
        LayoutParts();
    }
}

void TMonthYearEdit::SetDrawStyle(int style)
{
    if (style == drawStyle_)
        return;
    drawStyle_ = style;
    updateGeometry();
    LayoutParts();
}

void TMonthYearEdit::SetRatio(double ratio)
{
    if (ratio <= 0 || ratio == ratio_)
        return;
    ratio_ = ratio;
    if (drawStyle_ == 0)
        LayoutParts();
}

// --- properties ---

void TMonthYearEdit::SetUseCurrentMonth(bool on)
{
    // Today's month is only shown; no field is written here, unlike in SetMonth.
    month_->UseCurrentMonth = on;
    if (on) {
        int year = 0, month = 0;
        TodayParts(year, month);
        month_->SetMonth(month);
    }
}

void TMonthYearEdit::SetUseCurrentYear(bool on)
{
    year_->UseCurrentYear = on;
    if (on) {
        int year = 0, month = 0;
        TodayParts(year, month);
        SetYearSilently(year);
    }
}

int TMonthYearEdit::MinYear() const
{
    return year_->MinValue;
}

void TMonthYearEdit::SetMinYear(int year)
{
    // A minimum above the maximum is ignored, so to move the range from 0..2600 to 2700..2800, set
    // the maximum first.
    if (year < 0 || year > year_->MaxValue)
        return;
    year_->MinValue = year;
    if (GetYear() < year)
        SetYearSilently(year);
}

int TMonthYearEdit::MaxYear() const
{
    return year_->MaxValue;
}

void TMonthYearEdit::SetMaxYear(int year)
{
    // The mirror rule of SetMinYear: to move the range down below the present minimum, lower the
    // minimum first.
    if (year < 0 || year < year_->MinValue)
        return;
    year_->MaxValue = year;
    if (GetYear() > year)
        SetYearSilently(year);
}

void TMonthYearEdit::SetFirstMonth(int month)
{
    month_->FirstMonth = qMax(month, 0);
}

void TMonthYearEdit::SetDefaultDay(int day)
{
    if (Wrapable)
        Normalize(GetYear(), GetMonth(), day);
    else if (day >= 0)
        defaultDay_ = day;
}

bool TMonthYearEdit::EnabledYear() const
{
    return year_->isEnabled();
}

void TMonthYearEdit::SetEnabledYear(bool on)
{
    year_->setEnabled(on);
}

bool TMonthYearEdit::EnabledMonth() const
{
    return month_->isEnabled();
}

void TMonthYearEdit::SetEnabledMonth(bool on)
{
    month_->setEnabled(on);
}

// --- month, year, date ---

TDateTime TMonthYearEdit::GetDate() const
{
    const int year = GetYear();
    // Without a year no day of the month can be named.
    if (year == 0)
        return TDateTime();
    return MakeDate(year, GetMonth(), defaultDay_);
}

// Changes the display only. The date's day is dropped, and GetDate later puts defaultDay_ in its
// place.
void TMonthYearEdit::ShowDate(TDateTime date)
{
    if (date.IsZero()) {
        month_->SetMonth(0);
        SetYearSilently(0);
        return;
    }
    int year = 0, month = 0, day = 0;
    date.Decode(year, month, day);
    month_->SetMonth(month);
    SetYearSilently(year);
}

void TMonthYearEdit::SetDate(TDateTime date)
{
    ShowDate(date);
    // The field gets the date as passed, its own day included, and only when it differs.
    if (dateField_ && dateField_->GetAsDateTime() != date)
        dateField_->SetAsDateTime(date);
}

void TMonthYearEdit::SetMonth(int month)
{
    if (Wrapable)
        Normalize(GetYear(), month, defaultDay_);
    else if (month >= 0)
        month_->SetMonth(month);
    // The month is read back from the part, because Normalize may have turned it into another one.
    if (monthField_)
        monthField_->SetAsInteger(GetMonth());
}

void TMonthYearEdit::SetYear(int year)
{
    if (Wrapable)
        Normalize(year, GetMonth(), defaultDay_);
    else if (year >= 0)
        SetYearSilently(year);
    if (yearField_)
        yearField_->SetAsInteger(GetYear());
}

void TMonthYearEdit::SetYearSilently(int year)
{
    year_->Notify = false;
    year_->SetValue(year);
    year_->Notify = true;
}

// Counts months from the start of year 0 and splits the count again. Month 13 of 2024 gives 13 +
// 24288 - 1 = 24300, which is January 2025; month 0 of 2024 gives 24287, December 2023. A negative
// count empties both parts.
void TMonthYearEdit::Normalize(int year, int month, int day)
{
    // Twelve months to a year, whatever the list shows.
    const int k = month + year * kMonthsInYear - 1;
    const int newYear = k < 0 ? 0 : k / kMonthsInYear;
    const int newMonth = k < 0 ? 0 : k % kMonthsInYear + 1;
    // No date can be built without a year, so the month is shown alone: year 0 and month 3 stay as
    // they are.
    if (newYear < 1) {
        month_->SetMonth(newMonth);
        SetYearSilently(newYear);
        return;
    }
    int y = 0, m = 0, d = 0;
    MakeDate(newYear, newMonth, day).Decode(y, m, d);
    if (GetYear() != y)
        SetYearSilently(y);
    if (GetMonth() != m)
        month_->SetMonth(m);
    if (defaultDay_ != d)
        defaultDay_ = d;
}

// --- binding ---

void TMonthYearEdit::SetRecord(TTableRec* rec)
{
    // Setting the same record again reloads the parts from its fields.
    if (rec == link_.GetTableRec())
        Rebind();
    link_.SetTableRecord(rec);
}

TTableRec* TMonthYearEdit::Record() const
{
    return link_.GetTableRec();
}

void TMonthYearEdit::SetFldRecName(const QString& name)
{
    fldRecName_ = name;
    link_.TFieldsRecLink::SetFieldName(kDateSlot, name);
    BindDateField();
}

void TMonthYearEdit::SetFldMonthName(const QString& name)
{
    fldMonthName_ = name;
    link_.TFieldsRecLink::SetFieldName(kMonthSlot, name);
    BindMonthField();
}

void TMonthYearEdit::SetFldYearName(const QString& name)
{
    fldYearName_ = name;
    link_.TFieldsRecLink::SetFieldName(kYearSlot, name);
    BindYearField();
}

// The date comes last, so when it is bound beside a month or year field, the date decides what is
// shown.
void TMonthYearEdit::Rebind()
{
    BindMonthField();
    BindYearField();
    BindDateField();
}

void TMonthYearEdit::BindMonthField()
{
    // Without a record or a name the pointer becomes null, and later writes skip this field.
    monthField_ = Record() && !fldMonthName_.isEmpty() ? link_.GetField(kMonthSlot) : nullptr;
    if (!monthField_)
        return;
    const int value = monthField_->GetAsInteger();
    // Today's month is offered on screen only; ValidateAndStore is what writes it.
    if (value < FirstMonth() && UseCurrentMonth()) {
        int year = 0, month = 0;
        TodayParts(year, month);
        month_->SetMonth(month);
    } else {
        month_->SetMonth(value);
    }
}

void TMonthYearEdit::BindYearField()
{
    yearField_ = Record() && !fldYearName_.isEmpty() ? link_.GetField(kYearSlot) : nullptr;
    if (!yearField_)
        return;
    const int value = yearField_->GetAsInteger();
    if (value < 1 && UseCurrentYear()) {
        int year = 0, month = 0;
        TodayParts(year, month);
        SetYearSilently(year);
    } else {
        SetYearSilently(value);
    }
}

void TMonthYearEdit::BindDateField()
{
    dateField_ = Record() && !fldRecName_.isEmpty() ? link_.GetField(kDateSlot) : nullptr;
    if (!dateField_)
        return;
    if (dateField_->IsNull() && (UseCurrentMonth() || UseCurrentYear())) {
        // Today's month is offered; the field stays empty until stored.
        int year = 0, month = 0;
        TodayParts(year, month);
        if (UseCurrentMonth())
            month_->SetMonth(month);
        if (UseCurrentYear())
            SetYearSilently(year);
        // A part whose "use current" flag is off keeps what it showed.
        return;
    }
    ShowDate(dateField_->GetAsDateTime());
}

// --- checks and storing ---

bool TMonthYearEdit::Validate()
{
    if (Required && IsMonthEmpty()) {
        FocusControlShowPages(month_);
        throw Exception(ControlMessageText(QStringLiteral("Обязательный месяц!"), month_));
    }
    if (Required && GetYear() == 0) {
        FocusControlShowPages(year_);
        throw Exception(ControlMessageText(QStringLiteral("Обязательный год!"), year_));
    }
    return true;
}

bool TMonthYearEdit::ValidateAndStore()
{
    try {
        if (!Validate())
            return false;
        storing_ = true;
        // Clears storing_ on every way out, exceptions included; left set, it would stop all later
        // rebinding.
        const struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{storing_};
        // Each field is written only when its value differs, so leaving an unchanged edit does not
        // touch the record.
        if (monthField_ && monthField_->GetAsInteger() != GetMonth())
            monthField_->SetAsInteger(GetMonth());
        if (yearField_ && yearField_->GetAsInteger() != GetYear())
            yearField_->SetAsInteger(GetYear());
        if (dateField_) {
            const TDateTime date = GetDate();
            // A missing year means no date, and the date field is emptied instead of receiving a
            // zero date.
            if (date.IsZero()) {
                if (!dateField_->IsNull())
                    dateField_->SetEmpty();
            } else if (dateField_->IsNull() || dateField_->GetAsDateTime() != date) {
                dateField_->SetAsDateTime(date);
            }
        }
        return true;
    } catch (const EAbort&) {
        // EAbort ends the store silently, while other exceptions show their message.
        return false;
    } catch (const Exception& e) {
        ShowMessage(e.Message());
        return false;
    }
}

void TMonthYearEdit::Clear()
{
    // The focus moves first: leaving the year commits and auto-fills its old value, which the
    // lines below then empty.
    if (isEnabled() && isVisible())
        month_->setFocus(Qt::OtherFocusReason);
    month_->SetMonth(0);
    SetYearSilently(0);
}

void TMonthYearEdit::PartChanged()
{
    if (OnChange)
        OnChange(this);
}

void TMonthYearEdit::PartUpdated()
{
    if (OnUpdateRecord)
        OnUpdateRecord(this);
}

void TMonthYearEdit::AutoFill(bool leavingMonth)
{
    if (!AutoFillOn)
        return;
    int year = 0, month = 0;
    TodayParts(year, month);
    // Leaving an empty month empties the year too. A month without a year gets the current one:
    // March picked during 2024 becomes March 2024.
    if (leavingMonth) {
        if (IsMonthEmpty())
            SetDate(TDateTime());
        else if (GetYear() == 0)
            Normalize(year, GetMonth(), defaultDay_);
        return;
    }
    // A year without a month gets the current month; without a year both parts are emptied.
    if (GetYear() != 0 && GetMonth() == 0)
        Normalize(GetYear(), month, defaultDay_);
    else if (GetYear() == 0)
        SetDate(TDateTime());
}

void TMonthYearEdit::FocusLeft(QWidget* old, QWidget* now)
{
    // Moving between the month and the year stores nothing; only a move from inside to outside
    // goes on.
    if (!old || !IsWithin(this, old) || IsWithin(this, now))
        return;
    // A window that lost the activation, or a menu: the user has not left.
    if (!now)
        return;
    if (!ValidateAndStore())
        return;
}
