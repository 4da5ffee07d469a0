/*
 * Runs one shared calendar dialog for picking a date. ShowCalendarFor and ShowCalendarAt move the
 * window, then RunCalendar sets the date, hooks the caller's callback and runs it modally. Buttons
 * and keys end in the same methods, which either move the grid or set date_ and accept. The grid's
 * date and date_ are separate: date_ is the result and takes the grid's date only in ChooseDate.
 * Since the window is kept between uses, showEvent refreshes what may have changed and the
 * callback is removed after each run.
 */
#include "libmain/comp/formcalendar.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/lwcalendar.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace {

// A QPointer turns null if the window is destroyed elsewhere, so FormCalendar then builds a new
// one instead of using a dead pointer.
QPointer<TFormCalendar> g_calendar;

// The button takes no focus, so after a click the keys still go to the grid, where the event
// filter handles them. Without autoDefault the dialog does not make it the button that Enter
// presses.
QPushButton* StepButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TFormCalendar::TFormCalendar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormCalendar"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Календарь"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    pTop_ = new QWidget(this);
    pTop_->setObjectName(QStringLiteral("PTop"));
    topLayout_ = new QHBoxLayout(pTop_);
    topLayout_->setContentsMargins(0, 0, 0, 0);
    topLayout_->setSpacing(1);
    btnMonthDec_ =
        StepButton(pTop_, "BtnMonthDec", QStringLiteral("М-"), QStringLiteral("Предыдущий месяц(Ctrl-Влево)"));
    btnMonthInc_ =
        StepButton(pTop_, "BtnMonthInc", QStringLiteral("М+"), QStringLiteral("Следующий месяц(Ctrl-Вправо)"));
    btnYearDec_ = StepButton(pTop_, "BtnYearDec", QStringLiteral("Г-"), QStringLiteral("Предыдущий год(Ctrl-Вниз)"));
    btnYearInc_ = StepButton(pTop_, "BtnYearInc", QStringLiteral("Г+"), QStringLiteral("Следующий год(Ctrl-Вверх)"));
    btnClear_ = StepButton(pTop_, "BtnClear", QString(), QStringLiteral("Очистить (Пробел)"));
    btnOk_ = StepButton(pTop_, "BtnOk", QString(), QStringLiteral("Выбрать(Enter)"));
    btnCancel_ = StepButton(pTop_, "BtnCancel", QString(), QStringLiteral("Выйти(Esc)"));
    btnOk_->setIcon(DMBmp().Icon(24));
    btnCancel_->setIcon(DMBmp().Icon(25));
    btnClear_->setIcon(DMBmp().Icon(55));
    // Only the step buttons are placed here; LayoutButtons places clear, OK and cancel, whose row
    // depends on the settings.
    for (QPushButton* b : {btnMonthDec_, btnMonthInc_, btnYearDec_, btnYearInc_})
        topLayout_->addWidget(b);
    layout->addWidget(pTop_);

    calendar_ = new TLwCalendar(this);
    calendar_->SetStartOfWeek(1);
    calendar_->SetUseCurrentDate(false);
    layout->addWidget(calendar_, 1);

    pBottom_ = new QWidget(this);
    pBottom_->setObjectName(QStringLiteral("PBottom"));
    bottomLayout_ = new QHBoxLayout(pBottom_);
    bottomLayout_->setContentsMargins(0, 0, 0, 0);
    bottomLayout_->setSpacing(1);
    btnDate_ = StepButton(pBottom_, "BtnDate", QString(), QStringLiteral("Текущая дата(Ctrl+Пробел)"));
    bottomLayout_->addWidget(btnDate_, 1);
    layout->addWidget(pBottom_);
    LayoutButtons();

    connect(btnMonthDec_, &QPushButton::clicked, this, &TFormCalendar::MonthDec);
    connect(btnMonthInc_, &QPushButton::clicked, this, &TFormCalendar::MonthInc);
    connect(btnYearDec_, &QPushButton::clicked, this, &TFormCalendar::YearDec);
    connect(btnYearInc_, &QPushButton::clicked, this, &TFormCalendar::YearInc);
    connect(btnClear_, &QPushButton::clicked, this, &TFormCalendar::ClearDate);
    connect(btnOk_, &QPushButton::clicked, this, &TFormCalendar::ChooseDate);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDate_, &QPushButton::clicked, this, &TFormCalendar::ChooseToday);
    connect(calendar_, &TLwCalendar::changed, this, &TFormCalendar::CalendarChange);
    connect(calendar_, &TLwCalendar::dayDoubleClicked, this, &TFormCalendar::ChooseDate);
    calendar_->installEventFilter(this);

    resize(230, 200);
    SetDate(TDateTime());
    setWindowTitle(DateToStrDMY(calendar_->Date()));
}

QPushButton* TFormCalendar::Button(const char* name) const
{
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

// A zero date stays zero in date_ while the grid stands on today, so the result does not change
// just because the grid needs a day to show.
void TFormCalendar::SetDate(TDateTime date)
{
    date_ = date;
    calendar_->SetCalendarDate(date.IsZero() ? Today() : date);
}

void TFormCalendar::CalendarChange()
{
    setWindowTitle(DateToStrDMY(calendar_->Date()));
    if (OnDateChange)
        OnDateChange(calendar_);
}

// Years go through here as 12 months, so month and year steps follow the same IncMonthEx rule for
// the day.
void TFormCalendar::StepMonths(int months)
{
    calendar_->SetCalendarDate(IncMonthEx(months, calendar_->Date()));
}

void TFormCalendar::MonthDec()
{
    StepMonths(-1);
}

void TFormCalendar::MonthInc()
{
    StepMonths(1);
}

void TFormCalendar::YearDec()
{
    StepMonths(-12);
}

void TFormCalendar::YearInc()
{
    StepMonths(12);
}

// The result is set before accept(), because that ends the modal run and the caller then reads
// Date().
void TFormCalendar::ChooseDate()
{
    date_ = calendar_->Date();
    accept();
}

// A zero date together with Accepted is what tells "cleared" from "cancelled".
void TFormCalendar::ClearDate()
{
    date_ = TDateTime();
    accept();
}

void TFormCalendar::ChooseToday()
{
    // The grid moves first, because ChooseDate takes its result from the grid.
    calendar_->SetCalendarDate(Today());
    ChooseDate();
}

void TFormCalendar::done(int result)
{
    // Esc, the cancel button and closing the window all arrive here through reject().
    if (result != QDialog::Accepted) {
        // An editor that followed the grid keeps the last date it took.
        const auto hook = std::exchange(OnDateChange, nullptr);
        // The callback is off during this move, so the jump back is not reported to the editor.
        calendar_->SetCalendarDate(dateAtShow_);
        OnDateChange = hook;
    }
    QDialog::done(result);
}

void TFormCalendar::showEvent(QShowEvent* event)
{
    // The setting and today's date are read at each showing, because the window may live on while
    // either changes.
    buttonsDown_ = GlbOptions().GlbCalendarBtnOKDown;
    btnClear_->setText(buttonsDown_ ? QStringLiteral("Очистить") : QString());
    btnDate_->setText(QStringLiteral("Сегодня: ") + DateToStrDMY(Today()));
    LayoutButtons();
    // Taken after RunCalendar has set the date; done() returns the grid to it on a cancel.
    dateAtShow_ = calendar_->Date();
    QDialog::showEvent(event);
    // The caller has already moved the window to the wished point; this corrects that position
    // once the window is being shown.
    PlaceAt(pos());
    calendar_->setFocus();
}

void TFormCalendar::PlaceAt(const QPoint& topLeft)
{
    QPoint p = topLeft;
    const QScreen* screen = QGuiApplication::screenAt(topLeft);
    // A point that lies on no screen is judged against the primary one.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size = frameGeometry().size();
        // QRect::bottom() is top + height - 1, hence the + 1. On an area from 0 to 1039, a window
        // 240 high at y = 800 ends exactly at 1040 and stays; at y = 801 it moves up to 561.
        if (p.y() + size.height() > area.bottom() + 1)
            p.ry() -= size.height();
        if (p.x() + size.width() > area.right() + 1)
            p.rx() -= size.width();
    }
    move(p);
}

void TFormCalendar::LayoutButtons()
{
    // With the buttons down, OK and cancel sit at the right of "today" and
    // "Очистить" takes the rest of the top row; otherwise clear, OK and
    // cancel follow the step buttons as squares and "today" has its row.
    for (QPushButton* b : {btnClear_, btnOk_, btnCancel_}) {
        // A button may sit in either row from the last showing, so it is taken out of both before
        // being added again.
        topLayout_->removeWidget(b);
        bottomLayout_->removeWidget(b);
    }
    const int side = btnYearInc_->sizeHint().height();
    if (buttonsDown_) {
        btnClear_->setParent(pTop_);
        topLayout_->addWidget(btnClear_, 1);
        // Minimum and maximum are both set to undo the fixed width of the other arrangement, so
        // the button can stretch.
        btnClear_->setMinimumWidth(side);
        btnClear_->setMaximumWidth(QWIDGETSIZE_MAX);
        for (QPushButton* b : {btnOk_, btnCancel_}) {
            b->setParent(pBottom_);
            bottomLayout_->addWidget(b);
        }
    } else {
        for (QPushButton* b : {btnClear_, btnOk_, btnCancel_}) {
            b->setParent(pTop_);
            topLayout_->addWidget(b);
        }
        btnClear_->setFixedWidth(side);
    }
    for (QPushButton* b : {btnOk_, btnCancel_})
        b->setFixedWidth(side);
    // Qt hides a widget when its parent changes, so the moved buttons must be shown again.
    for (QPushButton* b : {btnClear_, btnOk_, btnCancel_})
        b->show();
}

bool TFormCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == calendar_ && event->type() == QEvent::KeyPress && CalendarKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TFormCalendar::CalendarKeyDown(QKeyEvent* event)
{
    // Other modifiers are dropped, above all the keypad one, so that Enter and the arrows of the
    // number pad work like the main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool shifted = mods & (Qt::ShiftModifier | Qt::ControlModifier);
    const TDateTime d = calendar_->Date();
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseDate();
        return true;
    case Qt::Key_Space:
        // Space with Alt alone does neither, but the key is still consumed.
        if (mods == Qt::NoModifier)
            ClearDate();
        else if (shifted)
            ChooseToday();
        return true;
    case Qt::Key_Left:
        shifted ? MonthDec() : calendar_->SetCalendarDate(d - 1);
        return true;
    case Qt::Key_Right:
        shifted ? MonthInc() : calendar_->SetCalendarDate(d + 1);
        return true;
    case Qt::Key_Up:
        shifted ? YearInc() : calendar_->SetCalendarDate(d - 7);
        return true;
    case Qt::Key_Down:
        shifted ? YearDec() : calendar_->SetCalendarDate(d + 7);
        return true;
    case Qt::Key_Home:
        calendar_->SetCalendarDate(shifted ? FirstDayOfYear(d) : FirstDayOfMonth(d));
        return true;
    case Qt::Key_End:
        calendar_->SetCalendarDate(shifted ? LastDayOfYear(d) : LastDayOfMonth(d));
        return true;
    default:
        // Any other key goes on to the grid itself.
        return false;
    }
}

TFormCalendar* FormCalendar()
{
    // Made without a parent, so no widget deletes it; FreeFormCalendar does.
    if (!g_calendar)
        g_calendar = new TFormCalendar();
    return g_calendar;
}

void FreeFormCalendar()
{
    delete g_calendar.data();
    g_calendar = nullptr;
}

namespace {

// Runs the shared calendar where it stands.
bool RunCalendar(TDateTime& date, const std::function<void(TLwCalendar*)>& onChange)
{
    TFormCalendar* form = FormCalendar();
    // Set before the callback is hooked, so moving to the starting date is not reported as a
    // user's change.
    form->SetDate(date);
    form->OnDateChange = onChange;
    // The window outlives this call and the callback may refer to the caller's locals, so it is
    // removed on every way out, exceptions included.
    const auto unhook = qScopeGuard([form] { form->OnDateChange = nullptr; });
    // A cancel leaves the caller's date untouched.
    if (RunModal(*form) != QDialog::Accepted)
        return false;
    date = form->Date();
    return true;
}

} // namespace

bool ShowCalendarFor(QWidget* below, TDateTime& date, const std::function<void(TLwCalendar*)>& onChange)
{
    // The window's top left goes to the widget's bottom left corner in screen coordinates. Without
    // a widget it opens where it last stood.
    if (below)
        FormCalendar()->move(below->mapToGlobal(QPoint(0, below->height())));
    return RunCalendar(date, onChange);
}

bool ShowCalendarAt(const QPoint& screenPoint, TDateTime& date, const std::function<void(TLwCalendar*)>& onChange)
{
    FormCalendar()->move(screenPoint);
    return RunCalendar(date, onChange);
}
