#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QVariant>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class TLwQuery;

// One item of a batch: the run's query, the item's index (from 0), the
// item count, the key of the outcome (in-out: 0 before the first item, kept
// from one item to the next) and the caller's parameter. True when the item
// was processed (counted under the message of its key), false for an error
// (counted under "Ошибки"); an exception counts as an error too, and EAbort
// also ends the run as "Остановить" does.
using TMonitorItem = std::function<bool(TLwQuery& query, int index, int count, int& key, const QVariant& param)>;

// "Монитор сообщений": runs a batch item by item on the window's own
// thread, driven by a timer, so the window stays responsive and the
// processor idles between the user's clicks. It counts each outcome against
// its message ("name=key" lines, with "Ошибки" under key 1000 added), shows
// the items processed and the time taken. "Остановить" lets the item in hand
// finish and ends the run; the window closes only when the run has ended
// ("Выход"), a close meanwhile asks to stop.
class TMonForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kErrorKey = 1000;

    TMonForm(int count, const QString& caption, const QVariant& param, TMonitorItem item, QWidget* parent = nullptr);
    ~TMonForm() override;

    // The outcome lines; false (told "Неправильный формат сообщений!") when
    // a key is not an integer.
    bool FillMessages(const QStringList& messages);

    QTableWidget* Grid() const { return grid_; }
    QPushButton* BtnCancel() const { return btnCancel_; }
    QPushButton* BtnError() const { return btnError_; }
    QLabel* Message() const { return lMsg_; }
    QLabel* Processed() const { return processed_; }
    QLabel* Total() const { return total_; }
    bool Running() const { return running_; }
    bool Finished() const { return finished_; }
    // The counter shown for the message row.
    int Counter(int row) const;
    // Lines "Ошибки" shows; a caller may add its own.
    QStringList ErrorLines;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TMsgRec {
        int Key = 0;
        int Row = 0;
        int Counter = 0;
    };
    void Step();
    void CountRow(int row);
    void ShowFinished();
    void CancelClick();
    void ErrorClick();
    void TimerTick();

    int count_;
    QVariant param_;
    TMonitorItem item_;
    std::unique_ptr<TLwQuery> query_;
    QList<TMsgRec> messages_;
    int index_ = 0;
    int key_ = 0;
    bool running_ = false;
    bool finished_ = false;
    bool started_ = false;
    QElapsedTimer elapsed_;
    QTableWidget* grid_;
    QLabel* lMsg_;
    QLabel* total_;
    QLabel* processed_;
    QLabel* time_;
    QPushButton* btnCancel_;
    QPushButton* btnError_;
    QTimer* timer_;
    QTimer* step_;
};

// Runs the batch modally and returns when the window is closed. A count of
// 0 or no messages is told "Ошибка в параметрах вызова CallMonitor!" and
// shows nothing. The number of items processed successfully.
int CallMonitor(int count, const QStringList& messages, const QString& caption, const QVariant& param,
                const TMonitorItem& item);
