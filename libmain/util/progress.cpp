/*
 * Keeps the single progress log of the program and drives the installed view, if there is one.
 * OpenProgressWindow starts the log, ShowProgressMessage adds lines and limits how often they are
 * drawn, and closing or freeing destroys the log. The log, view, clock and last redraw time are
 * shared variables without locking, so calls must not overlap across threads.
 */
#include "libmain/util/progress.h"

#include "platform/exception.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Redrawing the window costs far more than keeping a line: a process that
// reports every record is shown at this pace.
constexpr qint64 kRefreshInterval = 40;

TProgressView* g_view = nullptr;
std::function<qint64()> g_clock;
std::unique_ptr<TProgressLog> g_log;
qint64 g_lastRefresh = 0;

qint64 MonotonicMs()
{
    if (g_clock)
        return g_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Refresh(qint64 now)
{
    g_lastRefresh = now;
    if (g_view)
        g_view->Refresh(*g_log);
    else
        g_log->MarkShown();
}

} // namespace

void TProgressLog::Start(qint64 now)
{
    lines_.clear();
    shown_ = 0;
    startTime_ = now;
    lastTime_ = now;
    cancelled_ = false;
}

void TProgressLog::Add(const QString& text, qint64 now)
{
    // A line gets its time only when the next one arrives. With a start at 0 and lines at 1000 and
    // 3500, the first gets 0:00:02 under StepTiming and 0:00:03 otherwise. lastTime_ must be
    // updated after this.
    if (!lines_.empty())
        lines_.back() = DurationText(now - (StepTiming ? lastTime_ : startTime_)) + u' ' + lines_.back();
    lastTime_ = now;
    lines_.push_back(text);
}

QString TProgressLog::DurationText(qint64 msecs)
{
    // A negative duration counts as 0; 3725000 reads 1:02:05.
    const qint64 seconds = std::max<qint64>(msecs, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TProgressView* SetProgressView(TProgressView* view)
{
    TProgressView* previous = g_view;
    g_view = view;
    return previous;
}

void SetProgressClock(std::function<qint64()> clock)
{
    g_clock = std::move(clock);
}

TProgressLog* OpenProgressWindow(const QString& caption, bool buttons, bool closeDefault, bool onTop)
{
    // A log still open is reused, so its StepTiming setting carries over and pointers already
    // handed out stay valid until it is closed or freed.
    if (!g_log)
        g_log = std::make_unique<TProgressLog>();
    const qint64 now = MonotonicMs();
    g_log->Start(now);
    if (g_view)
        g_view->Open(*g_log, caption, buttons, closeDefault, onTop);
    Refresh(now);
    return g_log.get();
}

void ShowProgressMessage(const QString& text)
{
    if (!g_log)
        OpenProgressWindow();
    // Cancelling takes effect here, before text is added. Window and log are gone by the time the
    // caller's handler runs.
    if (g_log->Cancelled()) {
        FreeProgressWindow();
        throw Exception(QStringLiteral("Процесс прерван"));
    }
    const qint64 now = MonotonicMs();
    g_log->Add(text, now);
    // The first line is drawn at once; one arriving within the interval waits for a later redraw.
    if (g_log->ShownCount() == 0 || now - g_lastRefresh >= kRefreshInterval)
        Refresh(now);
}

void CloseProgressWindow()
{
    if (!g_log)
        return;
    // The view may run the window modally for the user to read the log;
    // the log lives until it is done.
    if (g_view)
        g_view->Close(*g_log);
    g_log.reset();
}

void FreeProgressWindow()
{
    if (g_view)
        g_view->Free();
    g_log.reset();
}

TProgressLog* ProgressLog()
{
    return g_log.get();
}
