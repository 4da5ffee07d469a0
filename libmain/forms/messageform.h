#pragma once

#include <QProgressBar>
#include <QWidget>

class QLabel;
class QPushButton;

// A progress bar with the interface of a classic gauge: a minimum, a maximum
// and a position of any size (a download counts bytes), shown in percent.
// With the maximum equal to the minimum the bar shows the position itself.
class TLwGauge : public QProgressBar {
public:
    explicit TLwGauge(QWidget* parent = nullptr);

    qint64 MinValue() const { return min_; }
    void SetMinValue(qint64 value);
    qint64 MaxValue() const { return max_; }
    void SetMaxValue(qint64 value);
    qint64 Progress() const { return progress_; }
    void SetProgress(qint64 value);
    void AddProgress(qint64 delta) { SetProgress(progress_ + delta); }

private:
    void Display();

    qint64 min_ = 0;
    qint64 max_ = 0;
    qint64 progress_ = 0;
};

// The wait window: a small centred window that says what the program is doing
// (lMessage, under "Идет процесс обработки данных") and, for a step of known
// size, a gauge (Gauge). While Breakable the user may ask to stop: "Отмена"
// (BtnBreak), Enter on it or the window's close hide the window and set
// Cancelled; otherwise a close is ignored. It paints itself at once, because
// the step that opened it keeps the event loop busy.
class TMessageForm : public QWidget {
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    // The text ("Подождите, пожалуйста…" when empty) and the gauge's maximum
    // (0: no gauge until a position comes). Clears Cancelled and the counter.
    void SetMessage(const QString& text, qint64 maximum);
    // The caller's counter: the gauge shows it modulo the maximum, or itself
    // without one; repaints.
    void SetPosition(qint64 position);
    qint64 ProgressValue() const { return progressValue_; }

    bool Breakable() const { return breakable_; }
    // Shows or hides the cancel button and its hint, and the window's close.
    void SetBreakable(bool on);
    bool Cancelled() const { return cancelled_; }

    QString Text() const;
    int GaugePercent() const;
    TLwGauge* Gauge() const { return gauge_; }
    QPushButton* BtnBreak() const { return btnBreak_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateGauge();
    void PaintNow();

    QLabel* lProcess_;
    QLabel* lMessage_;
    QLabel* lBreak_;
    TLwGauge* gauge_;
    QPushButton* btnBreak_;
    qint64 progressValue_ = 0;
    bool breakable_ = true;
    bool cancelled_ = false;
};

// Makes the wait messages of the framework (ShowWaitMessage) show this window.
void InstallWaitWindow();
// The open wait window, or nullptr.
TMessageForm* CurrentWaitWindow();
