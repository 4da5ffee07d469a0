/*
 * Joins a date editor and a time editor into one control over a single field. A value set through
 * SetDateTime is split between the two parts, and reading it back adds them together. The field
 * pointer is looked up again whenever the record or the field name changes, so the two may be set
 * in either order. ValidateAndStore is the path from the parts to the field, while changes of
 * style, percent, seconds, font or size end in LayoutParts.
 */
#include "libmain/comp/datetimeedit.h"

#include "libmain/comp/customdateedit.h"
#include "libmain/comp/customtimeedit.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "platform/exception.h"

#include <QDateTime>
#include <QEvent>

namespace {

TDateTime CurrentTime()
{
    return Now().TimePart();
}

} // namespace

TDateTimeEdit::TDateTimeEdit(QWidget* parent) : QWidget(parent)
{
    dateEdit_ = new TCustomDateEdit(this, this);
    timeEdit_ = new TCustomTimeEdit(this, this);
    // Focus given to the whole control lands in the date part, which ValidateAndStore also checks
    // first.
    setFocusProxy(dateEdit_);
    resize(width(), 46);
    LayoutParts();
}

void TDateTimeEdit::PartChanged(QObject* part)
{
    if (OnChange)
        OnChange(part);
}

// --- binding ---

void TDateTimeEdit::SetRecord(TTableRec* record)
{
    record_ = record;
    BindField();
}

void TDateTimeEdit::SetFldRecName(const QString& name)
{
    fldRecName_ = name;
    BindField();
}

void TDateTimeEdit::BindField()
{
    field_ = record_ && !fldRecName_.isEmpty() ? record_->FindField(fldRecName_) : nullptr;
    if (!field_)
        return;
    if (field_->IsNull() && (useCurrentDate_ || useCurrentTime_)) {
        // Shown, not written: the field stays null until the card stores it.
        if (useCurrentDate_)
            SetDatePart(Today());
        if (useCurrentTime_)
            SetTimePart(CurrentTime());
        return;
    }
    // The value comes from the field itself, so the comparison in SetDateTime finds no difference
    // and loading writes nothing.
    SetDateTime(field_->GetAsDateTime());
}

bool TDateTimeEdit::ValidateAndStore()
{
    if (!dateEdit_->Validate()) {
        // A disabled part cannot take the focus, but its refusal still stops the store.
        if (dateEdit_->isEnabled())
            dateEdit_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!timeEdit_->ValidateField()) {
        if (timeEdit_->isEnabled())
            timeEdit_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Reached only when both parts have passed, so a refusal in either one returns before this
    // write.
    if (record_ && field_)
        field_->SetAsDateTime(GetDateTime());
    return true;
}

// --- values ---

void TDateTimeEdit::SetDateTime(TDateTime value)
{
    SetDatePart(value);
    SetTimePart(value);
    if (field_) {
        const TDateTime stored = field_->GetAsDateTime();
        // The parts are set first and the field is compared afterwards, so an equal value is not
        // written a second time.
        if (stored != value)
            field_->SetAsDateTime(value);
    }
}

TDateTime TDateTimeEdit::GetDateTime() const
{
    return GetDatePart() + GetTimePart().Value();
}

void TDateTimeEdit::SetDatePart(TDateTime value)
{
    // Notify goes off around the set and on again after it, so a value set from code is not
    // reported as a change. A return added between these lines would leave the part silent.
    dateEdit_->Notify = false;
    dateEdit_->SetValue(value.DatePart());
    dateEdit_->Notify = true;
}

void TDateTimeEdit::SetTimePart(TDateTime value)
{
    timeEdit_->Notify = false;
    timeEdit_->SetValue(value.TimePart());
    timeEdit_->Notify = true;
}

TDateTime TDateTimeEdit::GetDatePart() const
{
    return dateEdit_->Value();
}

TDateTime TDateTimeEdit::GetTimePart() const
{
    return timeEdit_->Value();
}

// --- properties ---

void TDateTimeEdit::SetDrawStyle(int style)
{
    if (style == drawStyle_)
        return;
    drawStyle_ = style;
    LayoutParts();
}

bool TDateTimeEdit::RequiredDate() const
{
    return dateEdit_->Required;
}

void TDateTimeEdit::SetRequiredDate(bool on)
{
    dateEdit_->Required = on;
}

bool TDateTimeEdit::RequiredTime() const
{
    return timeEdit_->Required;
}

void TDateTimeEdit::SetRequiredTime(bool on)
{
    timeEdit_->Required = on;
}

void TDateTimeEdit::SetUseCurrentDate(bool on)
{
    // The flag is held twice: BindField reads this copy for a null field, and the date part gets
    // its own. Switching it off leaves the shown date alone.
    useCurrentDate_ = on;
    dateEdit_->UseCurrentDate = on;
    if (on)
        SetDatePart(Today());
}

void TDateTimeEdit::SetUseCurrentTime(bool on)
{
    useCurrentTime_ = on;
    timeEdit_->UseCurrentTime = on;
    if (on)
        SetTimePart(CurrentTime());
}

bool TDateTimeEdit::WithSeconds() const
{
    return timeEdit_->WithSeconds();
}

void TDateTimeEdit::SetWithSeconds(bool on)
{
    timeEdit_->SetWithSeconds(on);
    LayoutParts();
}

void TDateTimeEdit::SetPercent(int percent)
{
    if (percent < 0 || percent > 100)
        throw Exception(QStringLiteral("Процент от 0 до 100"));
    percent_ = percent;
    LayoutParts();
}

// --- layout ---

void TDateTimeEdit::LayoutParts()
{
    // Both parts share the larger of their minimum heights: 22 and 24 give 24 side by side and 48
    // stacked.
    const int partHeight = qMax(dateEdit_->MinimumHeight(), DateTimePartMinHeight(timeEdit_));
    const int h = drawStyle_ == 1 ? 2 * partHeight : partHeight;
    // setFixedHeight can resize the widget and so come back here through resizeEvent. The
    // comparison ends that round, because the second pass finds the height already set.
    if (height() != h || minimumHeight() != h)
        setFixedHeight(h);
    const int w = width();
    if (drawStyle_ == 1) {
        const int half = h / 2;
        dateEdit_->setGeometry(0, 0, w, half);
        timeEdit_->setGeometry(0, h - half, w, half);
    } else {
        // The time part takes what is left instead of its own rounded share, so no gap appears: a
        // width of 201 at 50 percent gives 100 and 101.
        const int dateWidth = int(qint64(w) * percent_ / 100);
        dateEdit_->setGeometry(0, 0, dateWidth, h);
        timeEdit_->setGeometry(dateWidth, 0, w - dateWidth, h);
    }
}

void TDateTimeEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutParts();
}

void TDateTimeEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font can change the minimum heights of the parts without any resize event.
    if (event->type() == QEvent::FontChange)
        LayoutParts();
}
