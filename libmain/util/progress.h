#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The progress log of a long process: one line per step, each line, once the
// next step has begun, prefixed with the time the step took ("H:mm:ss" and a
// blank). Times are durations on a monotonic clock, so they never run
// backwards (a process that runs over midnight or across a clock change
// included). Lines are kept oldest first; the window shows them newest
// first.
class TProgressLog {
public:
    // With StepTiming a line gets the time since the previous line, else the
    // time since the start.
    bool StepTiming = false;

    // Starts the log anew at the clock reading now (milliseconds).
    void Start(qint64 now);
    // Prefixes the previous line with its time and adds text as the newest.
    void Add(const QString& text, qint64 now);
    const std::vector<QString>& Lines() const { return lines_; }
    // Lines added or changed since the last MarkShown: the window shows
    // Lines()[ShownCount() - 1 ..] anew (the line that was newest may have
    // got its time since).
    int ShownCount() const { return shown_; }
    void MarkShown() { shown_ = static_cast<int>(lines_.size()); }

    bool Cancelled() const { return cancelled_; }
    void SetCancelled(bool on) { cancelled_ = on; }

    // "H:mm:ss" of a duration; hours beyond a day keep counting.
    static QString DurationText(qint64 msecs);

private:
    std::vector<QString> lines_;
    qint64 startTime_ = 0;
    qint64 lastTime_ = 0;
    int shown_ = 0;
    bool cancelled_ = false;
};

// The window of the progress log; the window layer installs one. Without it
// the log is kept but nothing is shown.
class TProgressView {
public:
    virtual ~TProgressView() = default;
    // Makes the window when there is none, puts the options into it and shows
    // it (not modally).
    virtual void Open(TProgressLog& log, const QString& caption, bool buttons, bool closeDefault, bool onTop) = 0;
    // Shows the lines the window has not shown yet and lets pending events
    // (the user's cancel among them) be processed.
    virtual void Refresh(TProgressLog& log) = 0;
    // The end of the process: the window goes, or stays for the user to read
    // the log (modally) when its "close when done" box is not ticked.
    virtual void Close(TProgressLog& log) = 0;
    // The window goes at once.
    virtual void Free() = 0;
};
// Installs the window layer's view (not owned); nullptr: none. Returns the
// previous one.
TProgressView* SetProgressView(TProgressView* view);

// The clock of the step times, in milliseconds of a monotonic clock; tests
// set their own. nullptr restores the steady clock.
void SetProgressClock(std::function<qint64()> clock);

// The one progress window of the program (see TProgressView): opened empty
// with the caption, the cancel button and "close when done" box when buttons
// is set (the box's default when nothing is stored), on top of other windows
// when asked. Answers the log, on which a caller may set StepTiming.
TProgressLog* OpenProgressWindow(const QString& caption = QString(), bool buttons = true, bool closeDefault = true,
                                 bool onTop = true);
// A step of the process: the window is opened first when there is none.
// After the user closed the window, the window goes and this throws
// Exception "Процесс прерван", which ends the caller's process. Cheap enough
// to call for every record: the window is redrawn at most every few dozen
// milliseconds (the lines are all kept).
void ShowProgressMessage(const QString& text);
// The end of a process (see TProgressView::Close); nothing without a window.
void CloseProgressWindow();
void FreeProgressWindow();
// The log of the open window, or nullptr.
TProgressLog* ProgressLog();
