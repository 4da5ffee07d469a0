/*
 * Runs a job of a known number of items in a modal window that counts the outcomes by message.
 * CallMonitor builds the window, fills the message rows, shows it and adds up the counters. The
 * first show starts two timers: one refreshes the clock, the other fires Step, which handles a
 * single item and arms itself again. Stopping just clears running_; the next Step sees it and ends
 * the run. The rows must be filled before the window is shown, because Step counts into them, and
 * the last row is kept for errors.
 */
#include "davoruz/core/gui/monform.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

TMonForm::TMonForm(int count, const QString& caption, const QVariant& param, TMonitorItem item, QWidget* parent)
    : QDialog(parent), count_(count), param_(param), item_(std::move(item)), query_(std::make_unique<TLwQuery>())
{
    setObjectName(QStringLiteral("MonForm"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Монитор сообщений") : caption);
    auto* layout = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setShowGrid(false);
    // Shown, never edited or chosen: the counts stay readable.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFocusPolicy(Qt::NoFocus);
    // Column 0 stays at zero width; the texts are in column 1 and the counts in column 2.
    grid_->setColumnWidth(0, 0);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->setColumnWidth(2, 60);
    layout->addWidget(grid_);
    lMsg_ = new QLabel(QStringLiteral("Сообщение"), this);
    lMsg_->setObjectName(QStringLiteral("lMsg"));
    layout->addWidget(lMsg_);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    total_ = new QLabel(QStringLiteral("   Всего: ") + QString::number(count), status);
    processed_ = new QLabel(QStringLiteral("   Обработано: "), status);
    time_ = new QLabel(QStringLiteral("   Время: 00:00:00"), status);
    status->addWidget(total_, 1);
    status->addWidget(processed_, 1);
    status->addWidget(time_, 1);
    layout->addWidget(status);
    auto* buttons = new QHBoxLayout;
    btnCancel_ = new QPushButton(QStringLiteral("Остановить"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    btnCancel_->setAutoDefault(false);
    btnError_ = new QPushButton(QStringLiteral("Ошибки"), this);
    btnError_->setObjectName(QStringLiteral("BtnError"));
    btnError_->setAutoDefault(false);
    btnError_->hide();
    buttons->addStretch();
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnError_);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnCancel_, &QPushButton::clicked, this, &TMonForm::CancelClick);
    connect(btnError_, &QPushButton::clicked, this, &TMonForm::ErrorClick);
    timer_ = new QTimer(this);
    // The clock shows whole seconds; ten ticks a second keep it from visibly skipping one.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TMonForm::TimerTick);
    // Each item is one event of the window's loop: clicks between items are
    // seen, and nothing spins while the user is away.
    step_ = new QTimer(this);
    step_->setSingleShot(true);
    step_->setInterval(0);
    connect(step_, &QTimer::timeout, this, &TMonForm::Step);
    resize(360, 220);
}

TMonForm::~TMonForm() = default;

bool TMonForm::FillMessages(const QStringList& messages)
{
    messages_.clear();
    grid_->setRowCount(int(messages.size()) + 1);
    for (int i = 0; i < messages.size(); ++i) {
        const QString& line = messages.at(i);
        // A message is a text, an equals sign and an integer key: "Made=1" gives the label Made
        // and key 1. The first equals sign divides, so the label cannot contain one. A missing
        // sign or a key that is not a number ends the filling with false, and CallMonitor then
        // returns 0 without running anything.
        const qsizetype eq = line.indexOf(u'=');
        bool ok = eq >= 0;
        const int key = ok ? line.mid(eq + 1).trimmed().toInt(&ok) : 0;
        if (!ok) {
            ShowMessage(QStringLiteral("Неправильный формат сообщений!"));
            return false;
        }
        messages_.append({key, i, 0});
        grid_->setItem(i, 1, new QTableWidgetItem(QStringLiteral("  ") + line.left(eq)));
        grid_->setItem(i, 2, new QTableWidgetItem(QStringLiteral("0")));
    }
    const int last = int(messages.size());
    // The error row has to be last: Step finds it by position, and both Step and CallMonitor leave
    // the last row out when they deal with successful items.
    messages_.append({kErrorKey, last, 0});
    grid_->setItem(last, 1, new QTableWidgetItem(QStringLiteral("  Ошибки")));
    grid_->setItem(last, 2, new QTableWidgetItem(QStringLiteral("0")));
    return true;
}

int TMonForm::Counter(int row) const
{
    for (const TMsgRec& rec : messages_)
        if (rec.Row == row)
            return rec.Counter;
    return 0;
}

void TMonForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get more than one show event, for instance after being minimised; the run must
    // start just once.
    if (started_)
        return;
    started_ = true;
    lMsg_->setText(QStringLiteral("Процесс обработки ..."));
    running_ = true;
    elapsed_.start();
    timer_->start();
    // The first item runs from the event loop, after this handler has returned.
    step_->start();
}

void TMonForm::CountRow(int row)
{
    TMsgRec& rec = messages_[row];
    ++rec.Counter;
    grid_->item(rec.Row, 2)->setText(QString::number(rec.Counter));
}

void TMonForm::Step()
{
    // The end is noticed one step late: with three items, the fourth call finds index 3 and
    // finishes. A stop requested between items ends here too.
    if (!running_ || index_ >= count_) {
        ShowFinished();
        return;
    }
    bool done = false;
    try {
        // One query object serves the whole run. An item that answers false, or an empty function,
        // counts as an error without adding a line to the error list.
        done = item_ && item_(*query_, index_, count_, key_, param_);
    } catch (const EAbort&) {
        // The item gave the run up (a lost connection the clerk did not
        // reopen): the items after it would only fail the same way.
        running_ = false;
        done = false;
    } catch (const std::exception& e) {
        // The program's own exceptions carry their text in Message; for others what() is read as
        // UTF-8. The run goes on with the next item.
        const auto* own = dynamic_cast<const Exception*>(&e);
        ErrorLines << (own ? own->Message() : QString::fromUtf8(e.what()));
        done = false;
    }
    if (done) {
        // Shows the position reached, so failed items before this one are included.
        processed_->setText(QStringLiteral("   Обработано: ") + QString::number(index_ + 1));
        // The key held after the call picks the row, and the first match wins. A key that matches
        // no row is not counted in any.
        for (int i = 0; i + 1 < messages_.size(); ++i)
            if (messages_.at(i).Key == key_) {
                CountRow(i);
                break;
            }
    } else {
        CountRow(int(messages_.size()) - 1);
    }
    btnError_->setVisible(!ErrorLines.isEmpty());
    ++index_;
    step_->start();
}

void TMonForm::ShowFinished()
{
    running_ = false;
    finished_ = true;
    timer_->stop();
    // One more tick after the timer has stopped, so the clock shows the time at the end of the
    // run.
    TimerTick();
    lMsg_->setText(QStringLiteral("Обработка завершена"));
    // A stop had disabled the button; now it comes back as the way out.
    btnCancel_->setEnabled(true);
    btnCancel_->setText(QStringLiteral("Выход"));
}

void TMonForm::CancelClick()
{
    if (finished_) {
        accept();
        return;
    }
    // The current item is not interrupted. The button stays disabled until the pending Step
    // reaches ShowFinished, so a second click cannot come in between.
    running_ = false;
    lMsg_->setText(QStringLiteral("Прерывание обработки ..."));
    btnCancel_->setEnabled(false);
}

void TMonForm::reject()
{
    // Escape is "Остановить", and "Выход" once the run has ended.
    if (btnCancel_->isEnabled())
        CancelClick();
}

void TMonForm::closeEvent(QCloseEvent* event)
{
    if (finished_) {
        QDialog::closeEvent(event);
        return;
    }
    // During a run the window does not close at once: a confirmed question only asks for the stop,
    // and the user closes the window after the run has ended.
    event->ignore();
    if (running_
        && Dialogs().MessageDlg(QStringLiteral("Остановить обработку?"), TMsgDlgType::Confirmation, mbYes | mbNo)
               == mrYes)
        CancelClick();
}

void TMonForm::ErrorClick()
{
    QDialog errors(this);
    errors.setObjectName(QStringLiteral("MonErrors"));
    errors.setWindowTitle(QStringLiteral("Ошибки"));
    auto* layout = new QVBoxLayout(&errors);
    auto* memo = new QPlainTextEdit(ErrorLines.join(u'\n'), &errors);
    memo->setReadOnly(true);
    layout->addWidget(memo);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), &errors);
    connect(close, &QPushButton::clicked, &errors, &QDialog::accept);
    layout->addWidget(close);
    RunModal(errors);
}

void TMonForm::TimerTick()
{
    // The time is cut to whole seconds and split by division: 3725 seconds show as 01:02:05.
    // Before the run starts the timer is not valid and the clock stays at zero.
    const qint64 seconds = elapsed_.isValid() ? elapsed_.elapsed() / 1000 : 0;
    time_->setText(QStringLiteral("   Время: %1:%2:%3")
                       .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

int CallMonitor(int count, const QStringList& messages, const QString& caption, const QVariant& param,
                const TMonitorItem& item)
{
    if (count <= 0 || messages.isEmpty()) {
        ShowMessage(QStringLiteral("Ошибка в параметрах вызова CallMonitor!"));
        return 0;
    }
    TMonForm form(count, caption, param, item);
    if (!form.FillMessages(messages))
        return 0;
    RunModal(form);
    // Adds every row but the last, the errors: counters 5 and 2 with one error return 7. After a
    // stop the result covers the items handled up to then.
    int made = 0;
    for (int row = 0; row + 1 < form.Grid()->rowCount(); ++row)
        made += form.Counter(row);
    return made;
}
