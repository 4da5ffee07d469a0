/*
 * Runs payroll calculations behind one modal window that is made on first use and then reused. A
 * caller resets the window, tells it what to run and calls exec(); the show event then queues
 * StartRun, which calls the calculator on the GUI thread. Meanwhile the calculator can report
 * through its Sink, whose callbacks write straight to the labels and the progress bar. While
 * running_ is set, the button, Escape and the close box interrupt the calculation instead of
 * closing the window. Afterwards the messages stay on show, or the window closes itself when there
 * are none.
 */
#include "payroll/calc/gui/formcalc.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kInterrupt = QStringLiteral("Прервать");
const QString kClose = QStringLiteral("Закрыть");

// Has no parent widget, so Qt does not delete it; it lives until FreeCalcForm.
TFormCalc* calcForm = nullptr;

} // namespace

TFormCalc::TFormCalc(QWidget* parent) : QDialog(parent), calculator_(std::make_unique<TZpCalculator>())
{
    setObjectName(QStringLiteral("FormCalc"));
    setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Текущий таб.№:"), this));
    labTabN_ = new QLabel(this);
    labTabN_->setObjectName(QStringLiteral("LabTabN"));
    labTabN_->setAutoFillBackground(true);
    labTabN_->setStyleSheet(QStringLiteral("background: white"));
    top->addWidget(labTabN_, 1);
    layout->addLayout(top);

    labDo_ = new QLabel(QStringLiteral("Чтение задания"), this);
    labDo_->setObjectName(QStringLiteral("LabDo"));
    layout->addWidget(labDo_);
    prBar_ = new QProgressBar(this);
    prBar_->setObjectName(QStringLiteral("PrBar"));
    layout->addWidget(prBar_);

    auto* messagesRow = new QHBoxLayout;
    messagesRow->addWidget(new QLabel(QStringLiteral("   Сообщения  "), this));
    messagesRow->addStretch();
    btnSave_ = new QToolButton(this);
    btnSave_->setObjectName(QStringLiteral("BtnSave"));
    btnSave_->setToolTip(QStringLiteral("Сохранить сообщения на диск"));
    btnSave_->setText(QStringLiteral("Сохранить"));
    messagesRow->addWidget(btnSave_);
    layout->addLayout(messagesRow);
    rList_ = new QPlainTextEdit(this);
    rList_->setObjectName(QStringLiteral("RList"));
    rList_->setReadOnly(true);
    rList_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(rList_, 1);

    btnCancel_ = new QPushButton(kInterrupt, this);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    layout->addWidget(btnCancel_, 0, Qt::AlignHCenter);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    panelTotal_ = new QLabel(statusBar_);
    panelDone_ = new QLabel(statusBar_);
    panelTime_ = new QLabel(QStringLiteral("Время:"), statusBar_);
    statusBar_->addWidget(panelTotal_, 1);
    statusBar_->addWidget(panelDone_, 1);
    statusBar_->addWidget(panelTime_, 1);
    layout->addWidget(statusBar_);

    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { ShowTime(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { CancelClicked(); });
    connect(btnSave_, &QToolButton::clicked, this, [this] { SaveClicked(); });

    TCalcProgressSink& sink = calculator_->Sink;
    sink.Stage = [this](const QString& s) { labDo_->setText(s); };
    sink.Employee = [this](const QString& s) { labTabN_->setText(s); };
    sink.Progress = [this](int position, int maximum) {
        // A maximum of 0 would turn QProgressBar into a busy indicator, and it ignores a value
        // above its maximum, so both are clamped: position 7 of 5 shows 5, and 0 of 0 shows an
        // empty bar with maximum 1.
        prBar_->setMaximum(std::max(1, maximum));
        prBar_->setValue(std::min(position, std::max(1, maximum)));
    };
    sink.Written = [this](int n) { panelDone_->setText(QStringLiteral("Расчитано: %1").arg(n)); };
    // The calculation occupies the GUI thread, so clicks, repaints and the clock timer get their
    // turn through this callback, for about 20 ms at a time.
    sink.ProcessEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
    resize(520, 420);
    Reset();
}

// calculator_ is destroyed before the base class deletes the child widgets, so the Sink callbacks
// are gone before the labels they write to.
TFormCalc::~TFormCalc() = default;

// Clears what is displayed and the calculator's messages, but not the calculator's place or month.
// It also puts total_ back to 1, so it has to come before SetRun, not after it.
void TFormCalc::Reset()
{
    labTabN_->clear();
    labDo_->clear();
    prBar_->setValue(0);
    rList_->clear();
    calculator_->Messages.Clear();
    total_ = 1;
    panelTotal_->setText(QStringLiteral("Всего: 1"));
    panelDone_->setText(QStringLiteral("Расчитано: 0"));
    btnSave_->setVisible(false);
}

void TFormCalc::SetRun(Mode mode, const std::vector<int>& keys, int clcID)
{
    mode_ = mode;
    keys_ = keys;
    clcID_ = clcID;
    total_ = int(keys.size());
    // Arms the next showing; without this a reused window would open and calculate nothing.
    started_ = false;
}

void TFormCalc::SetBatch(const std::vector<int>& keys, int cType, std::vector<double>& values, int clcID, int nuCode)
{
    SetRun(BatchEvaluation, keys, clcID);
    cType_ = cType;
    nuCode_ = nuCode;
    // Only the address is kept, so the vector must outlive the run; StartRun drops the pointer
    // when it ends.
    values_ = &values;
}

void TFormCalc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    startTime_.start();
    panelTotal_->setText(QStringLiteral("Всего: %1").arg(total_));
    // A show event can come again for the same run, for instance when the window is restored, and
    // started_ keeps that from launching a second one. The zero timer lets the showing finish and
    // exec() enter its loop before the long call begins.
    if (!started_) {
        started_ = true;
        QTimer::singleShot(0, this, [this] { StartRun(); });
    }
}

void TFormCalc::StartRun()
{
    running_ = true;
    result_ = 0;
    btnCancel_->setText(kInterrupt);
    btnSave_->setVisible(false);
    timer_->start();
    // An exception must not escape into the Qt event loop. Caught here, it also lets the code
    // below run, which clears running_; otherwise the window would refuse to close.
    try {
        // The place and month the user sees are the run's parameters; the
        // run refuses them when the place has left that month meanwhile.
        if (mode_ == OneEmployee || mode_ == KeyList)
            result_ = calculator_->CalcEmployees(
                keys_, clcID_, calculator_->Place ? calculator_->Place : ZpCurrent().CurPlaceCode,
                calculator_->CalcMonth.IsZero() ? ZpCurrent().CurCalcMY : calculator_->CalcMonth);
        else if (mode_ == BatchEvaluation && values_)
            result_ = calculator_->BatchEvaluate(keys_, cType_, *values_, clcID_, nuCode_) ? 1 : 0;
    } catch (const std::exception& e) {
        result_ = 0;
        // The text goes into the listing as well, so the message count is no longer zero and the
        // window stays open.
        calculator_->Messages.Add(QString::fromUtf8(e.what()));
        ShowQueryError(e);
    }
    timer_->stop();
    ShowTime();
    values_ = nullptr;
    // Has to be cleared before the queued close() below arrives, because closeEvent turns a close
    // away while it is set.
    running_ = false;
    ++runsFinished_;
    btnCancel_->setText(kClose);
    rList_->setPlainText(ListingText());
    btnSave_->setVisible(calculator_->Messages.Count() > 0);
    // With nothing to read the window goes away by itself, which also ends the caller's exec().
    // The close is queued so that StartRun has returned first.
    if (calculator_->Messages.Count() == 0)
        QTimer::singleShot(0, this, [this] { close(); });
}

QString TFormCalc::ListingText() const
{
    return calculator_->Messages.Items().join(u'\n');
}

void TFormCalc::CancelClicked()
{
    if (running_)
        calculator_->Interrupt();
    else
        close();
}

void TFormCalc::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The run stops first; the window closes when it has.
        calculator_->Interrupt();
        // StartRun is still on the call stack here, reached again through ProcessEvents. The
        // refused close is not remembered: after the run, a window with messages waits for another
        // one.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the running check is needed in both places.
// QDialog::closeEvent also passes through here once the run is over.
void TFormCalc::reject()
{
    if (running_) {
        calculator_->Interrupt();
        return;
    }
    QDialog::reject();
}

void TFormCalc::SaveClicked()
{
    const QString path = Dialogs().SaveFileName(QStringLiteral("Сохранение листинга расчета"), QString(),
                                                QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"));
    if (path.isEmpty())
        return;
    SaveListing(path.contains(u'.') ? path : path + QStringLiteral(".txt"));
}

bool TFormCalc::SaveListing(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, file.errorString()));
        return false;
    }
    // Unlike ListingText, which joins with a bare line feed for the screen, the file ends each
    // message with CR LF, the last one included, and is written as UTF-8.
    QString text;
    for (const QString& line : calculator_->Messages.Items())
        text += line + QStringLiteral("\r\n");
    file.write(text.toUtf8());
    return true;
}

void TFormCalc::ShowTime()
{
    const qint64 ms = startTime_.elapsed();
    // Adds the milliseconds since the window was last shown to midnight, so 65000 ms reads
    // 00:01:05.
    panelTime_->setText(QStringLiteral("Время: ") + QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("hh:mm:ss")));
}

TFormCalc& EnsureCalcForm()
{
    if (!calcForm) {
        calcForm = new TFormCalc;
        calcForm->setModal(true);
    }
    calcForm->Reset();
    return *calcForm;
}

// Asking for the calculator also resets the window, so the previous run's messages are lost; read
// them first. A place or month set on the returned calculator survives the reset made by the
// following run.
TZpCalculator& GetCalculator()
{
    return EnsureCalcForm().Calculator();
}

// References obtained from EnsureCalcForm or GetCalculator are invalid after this. The pointer is
// nulled so that the next use makes a new window.
void FreeCalcForm()
{
    delete calcForm;
    calcForm = nullptr;
}

namespace {

int RunModal(TFormCalc::Mode mode, const std::vector<int>& keys, int clcID)
{
    TFormCalc& form = EnsureCalcForm();
    form.SetRun(mode, keys, clcID);
    // Blocks until the window is closed, which it refuses during a run, so the result read next is
    // final.
    form.exec();
    return form.Result();
}

} // namespace

int RunCalcForEmp(int empKey, int clcID)
{
    return RunModal(TFormCalc::OneEmployee, {empKey}, clcID);
}

int RunCalcForKeys(const std::vector<int>& keys, int clcID)
{
    return RunModal(TFormCalc::KeyList, keys, clcID);
}

bool RunBatchEvaluation(const std::vector<int>& keys, int cType, std::vector<double>& values, int clcID, int nuCode)
{
    TFormCalc& form = EnsureCalcForm();
    form.SetBatch(keys, cType, values, clcID, nuCode);
    form.exec();
    return form.Result() != 0;
}

// The place and month fall back to the current ones just as in StartRun, so the selection and the
// run agree. A non-empty list goes into the condition unchanged and must already be
// comma-separated: "12,15" gives e.KeyEmp IN (12,15) or e.Podr IN (12,15).
bool RunCalcForSelection(int clcID, const QString& list, bool onlyClosed, bool showWhenEmpty, bool listIsKeys)
{
    TZpCalculator& calc = GetCalculator();
    const TDateTime month = calc.CalcMonth.IsZero() ? ZpCurrent().CurCalcMY : calc.CalcMonth;
    const int place = calc.Place ? calc.Place : ZpCurrent().CurPlaceCode;
    QString cond;
    if (list.isEmpty())
        cond = QStringLiteral("e.Place=") + SqlInt(place);
    else if (listIsKeys)
        cond = QStringLiteral("e.KeyEmp IN (") + list + u')';
    else
        cond = QStringLiteral("e.Podr IN (") + list + u')';
    TLwQuery query;
    // NOT EXISTS drops employees who already have a row for this month and clcID. With onlyClosed
    // just rows with a non-zero VedCode count, so an employee whose row has VedCode 0 or NULL is
    // selected again.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT e.KeyEmp FROM ZpEmp e WHERE ") + cond,
                   QStringLiteral("  AND NOT EXISTS (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=e.KeyEmp AND c.CalcMY=")
                       + SqlDate(month) + QStringLiteral(" AND c.ClcID=") + SqlInt(clcID)
                       + (onlyClosed ? QStringLiteral(" AND COALESCE(c.VedCode,0)<>0)") : QStringLiteral(")")),
                   QStringLiteral("ORDER BY e.KeyEmp")});
    std::vector<int> keys;
    for (query.First(); !query.Eof(); query.Next())
        keys.push_back(query.Field(0).AsInteger());
    // The keys are already copied out, so the query is not held open during the modal run.
    query.Close();
    if (keys.empty() && !showWhenEmpty)
        return true;
    RunCalcForKeys(keys, clcID);
    // calc still refers to the same calculator, since the run resets the window but does not
    // replace it.
    return !calc.Interrupted;
}
