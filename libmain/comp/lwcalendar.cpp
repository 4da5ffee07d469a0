/*
 * Shows one month as a table of days and lets the user choose a day by mouse or arrow key. The
 * shown date lives in date_; the cell texts, their flags and the current cell are derived from it
 * in UpdateCalendar, by way of monthOffset_. After construction a new date comes in through
 * SetDateValue or SetCalendarDate; both store it, refill the cells and then notify, so listeners
 * find the table up to date. Mouse and keys go through SetDay and share its range checks.
 */
#include "libmain/comp/lwcalendar.h"

#include "libmain/util/dates.h"
#include "libmain/util/periods.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kDayRows = 6;

} // namespace

TLwCalendar::TLwCalendar(QWidget* parent) : QTableWidget(kDayRows, 7, parent)
{
    setObjectName(QStringLiteral("Calendar"));
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    // UpdateCalendar writes into the items without a null check, so each cell needs its item
    // before the first call.
    for (int r = 0; r < kDayRows; ++r)
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            setItem(r, c, item);
        }
    // Set directly, so construction fires no change. The virtual UpdateCalendar called here is
    // this class's own, even in a derived object.
    date_ = Today();
    UpdateCalendar();
}

int TLwCalendar::GetDateElement(int element) const
{
    int y = 0, m = 0, d = 0;
    date_.Decode(y, m, d);
    switch (element) {
    case 1:
        return y;
    case 2:
        return m;
    case 3:
        return d;
    default:
        return 0;
    }
}

void TLwCalendar::SetDateElement(int element, int value)
{
    if (value < 1)
        return;
    int y = 0, m = 0, d = 0;
    date_.Decode(y, m, d);
    switch (element) {
    case 1:
        if (value == y || value > 9999)
            return;
        y = value;
        break;
    case 2:
        if (value > 12 || value == m)
            return;
        m = value;
        break;
    case 3:
        if (value > DaysThisMonth() || value == d)
            return;
        d = value;
        break;
    default:
        return;
    }
    // The day of a longer month does not exist in every month.
    d = qMin(d, DaysPerMonth(y, m));
    // Reached only by a real change: choosing the day already shown returns earlier and leaves the
    // flag as it was. SetCalendarDate does not touch the flag, so SetUseCurrentDate can set it and
    // then call that method.
    useCurrentDate_ = false;
    SetDateValue(y, m, d);
}

void TLwCalendar::SetDateValue(int year, int month, int day)
{
    date_ = TDateTime::FromDate(year, month, day);
    UpdateCalendar();
    Change();
}

void TLwCalendar::SetCalendarDate(TDateTime date)
{
    // Keys and steps stop at the first and the last day a date can hold.
    static const double first = TDateTime::FromDate(1, 1, 1).Value();
    static const double last = TDateTime::FromDate(9999, 12, 31).Value();
    date_ = TDateTime(std::clamp(date.DatePart().Value(), first, last));
    UpdateCalendar();
    Change();
}

void TLwCalendar::SetUseCurrentDate(bool on)
{
    useCurrentDate_ = on;
    if (on)
        SetCalendarDate(Today());
}

void TLwCalendar::SetStartOfWeek(int day)
{
    if (day < 0 || day > 6 || day == startOfWeek_)
        return;
    startOfWeek_ = day;
    UpdateCalendar();
}

void TLwCalendar::PrevMonth()
{
    const int day = Day();
    // The day before the first gives the year and month to go to, so January leads to December of
    // the year before. From 31 March this is the last of February, and the day is cut to 28 or 29.
    const TDateTime prev = FirstDayOfMonth(date_) - 1;
    int y = 0, m = 0, d = 0;
    prev.Decode(y, m, d);
    SetCalendarDate(TDateTime::FromDate(y, m, qMin(day, DaysPerMonth(y, m))));
}

void TLwCalendar::NextMonth()
{
    const int day = Day();
    const TDateTime next = LastDayOfMonth(date_) + 1;
    int y = 0, m = 0, d = 0;
    next.Decode(y, m, d);
    SetCalendarDate(TDateTime::FromDate(y, m, qMin(day, DaysPerMonth(y, m))));
}

void TLwCalendar::PrevYear()
{
    int y = 0, m = 0, d = 0;
    date_.Decode(y, m, d);
    if (y <= 1)
        return;
    // The years beside a leap year are never leap years, so 29 February would not exist in the
    // target year.
    if (m == 2 && d == 29)
        d = 28;
    SetCalendarDate(TDateTime::FromDate(y - 1, m, d));
}

void TLwCalendar::NextYear()
{
    int y = 0, m = 0, d = 0;
    date_.Decode(y, m, d);
    if (y >= 9999)
        return;
    if (m == 2 && d == 29)
        d = 28;
    SetCalendarDate(TDateTime::FromDate(y + 1, m, d));
}

int TLwCalendar::DaysPerMonth(int year, int month) const
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int TLwCalendar::DaysThisMonth() const
{
    return DaysPerMonth(Year(), Month());
}

bool TLwCalendar::IsLeapYear(int year) const
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void TLwCalendar::UpdateCalendar()
{
    // The week day of the first, 1 = Sunday ... 7 = Saturday.
    const int firstWeekDay = FirstDayOfMonth(date_).ToQDate().dayOfWeek() % 7 + 1;
    // a is 1 when the month starts in the first column, 2 in the second, and wraps to 0 for the
    // seventh, which therefore needs its own value, -5. A month starting on Wednesday (4) with
    // weeks from Monday (1) gives a = 3 and offset -1: columns 0 and 1 stay empty and column 2
    // shows day 1. The cell texts below read monthOffset_, so it has to be set first.
    const int a = (firstWeekDay - startOfWeek_ + 7) % 7;
    monthOffset_ = a == 0 ? -5 : 2 - a;
    QStringList titles;
    for (int c = 0; c < 7; ++c)
        titles << CellText(c, 0);
    setHorizontalHeaderLabels(titles);
    for (int r = 1; r <= kDayRows; ++r)
        for (int c = 0; c < 7; ++c) {
            QTableWidgetItem* cell = item(r - 1, c);
            cell->setText(CellText(c, r));
            cell->setFlags(DayAt(c, r) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
        }
    // The table counts its day rows from 0, CurrentRow from 1.
    setCurrentCell(CurrentRow() - 1, CurrentColumn());
    viewport()->update();
}

int TLwCalendar::CurrentColumn() const
{
    // The offset is at most 1 and the day at least 1, so the difference is never negative. With
    // offset -1, day 15 lies 16 cells on: column 2, row 3.
    return (Day() - monthOffset_) % 7;
}

int TLwCalendar::CurrentRow() const
{
    return (Day() - monthOffset_) / 7 + 1;
}

int TLwCalendar::DayAt(int column, int row) const
{
    if (row < 1 || row > kDayRows || column < 0 || column > 6)
        return 0;
    const int day = monthOffset_ + column + (row - 1) * 7;
    return day >= 1 && day <= DaysThisMonth() ? day : 0;
}

QString TLwCalendar::CellText(int column, int row) const
{
    if (row == 0) {
        // Sunday is 0 in this count but is looked up as week day 7.
        const int n = (column + startOfWeek_) % 7;
        return WeekDayShortName(n == 0 ? 7 : n);
    }
    const int day = DayAt(column, row);
    return day ? QString::number(day) : QString();
}

void TLwCalendar::Change()
{
    if (OnChange)
        OnChange(this);
    emit changed();
}

bool TLwCalendar::CellAt(const QPoint& pos, int& column, int& row) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return false;
    column = index.column();
    row = index.row() + 1;
    return true;
}

void TLwCalendar::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    int column = 0, row = 0;
    // The base class is not called, so a click on an empty cell leaves the table's cursor on the
    // date.
    if (readOnly_ || event->button() != Qt::LeftButton || !CellAt(event->position().toPoint(), column, row))
        return;
    if (const int day = DayAt(column, row))
        SetDay(day);
}

void TLwCalendar::mouseDoubleClickEvent(QMouseEvent* event)
{
    int column = 0, row = 0;
    // Emitted when read-only too; otherwise the first press of the double click has already made
    // this day the date.
    if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), column, row) && DayAt(column, row))
        emit dayDoubleClicked();
}

void TLwCalendar::keyPressEvent(QKeyEvent* event)
{
    // Moves stay inside the month, as the cells outside it cannot be chosen.
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    default:
        // Home, End, paging and the rest move nothing here.
        if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End || event->key() == Qt::Key_PageUp
            || event->key() == Qt::Key_PageDown) {
            // Swallowed, because the table's own handling would move its cursor away from the
            // date.
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (readOnly_)
        return;
    // Steps count days, so Left and Right run on across row ends. A step out of the month is
    // dropped, not shortened: Down on day 28 of a 30-day month stays there.
    const int day = Day() + step;
    if (day >= 1 && day <= DaysThisMonth())
        SetDay(day);
}

void TLwCalendar::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    const int line = showGrid() ? 1 : 0;
    // The height is also divided by seven, for the title and six day rows. A width of 216 with
    // grid lines gives columns of (216 - 6) / 7 = 30 pixels; any remainder stays unused.
    const int w = (width() - 6 * line) / 7;
    const int h = (height() - 6 * line) / 7;
    horizontalHeader()->setFixedHeight(h);
    for (int c = 0; c < 7; ++c)
        setColumnWidth(c, w);
    for (int r = 0; r < kDayRows; ++r)
        setRowHeight(r, h);
}
