#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The wait window: a small centred window that says what the program is doing
// (lMessage) and, for a step of known size, a gauge (Gauge). It paints itself
// at once, because the step that opened it keeps the event loop busy.
class TMessageForm : public QWidget {
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    // The text ("Подождите, пожалуйста…" when empty) and the gauge's maximum
    // (0 hides the gauge).
    void SetMessage(const QString& text, qint64 maximum);
    // Moves the gauge and repaints.
    void SetPosition(qint64 position);

    QString Text() const;
    int GaugePercent() const;

private:
    void PaintNow();

    QLabel* lMessage_;
    QProgressBar* gauge_;
    qint64 maximum_ = 0;
};

// Makes the wait messages of the framework (ShowWaitMessage) show this window.
void InstallWaitWindow();
// The open wait window, or nullptr.
TMessageForm* CurrentWaitWindow();
