/*
 * Shows a wait window while a long step keeps the event loop busy. InstallWaitWindow hands the
 * framework a set of callbacks that create, update, query and delete a single form held in g_form.
 * Changes of text, position or cancel state end in PaintNow, which repaints and handles pending
 * events; this is how a click on the cancel button gets through. The click closes the form,
 * closeEvent only hides it and records the wish, and the step learns of it by asking Cancelled.
 */
#include "libmain/forms/messageform.h"

#include "libmain/util/waitmessage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPointer<TMessageForm> g_form;

// The caption of the program's main window, which the wait window repeats.
QString MainCaption()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && !w->windowTitle().isEmpty())
            return w->windowTitle();
    return QGuiApplication::applicationDisplayName();
}

} // namespace

TLwGauge::TLwGauge(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
}

void TLwGauge::SetMinValue(qint64 value)
{
    min_ = value;
    Display();
}

void TLwGauge::SetMaxValue(qint64 value)
{
    max_ = value;
    Display();
}

void TLwGauge::SetProgress(qint64 value)
{
    progress_ = value;
    Display();
}

void TLwGauge::Display()
{
    // The bar counts in percent: a byte count passes the range of int.
    if (max_ > min_) {
        // Multiplying before dividing keeps the fraction: 3 of 8 gives 300 / 8 = 37, while 3 / 8
        // would already be 0. The clamp holds positions outside the range at 0 or 100.
        setFormat(QStringLiteral("%p%"));
        setValue(int(std::clamp<qint64>((progress_ - min_) * 100 / (max_ - min_), 0, 100)));
    } else {
        // Without a range there is no percentage: with a minimum of 0, position 42 shows the text
        // 42 on a full bar, and 0 an empty bar.
        setFormat(QString::number(progress_));
        setValue(progress_ > min_ ? 100 : 0);
    }
}

TMessageForm::TMessageForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(MainCaption());
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    lProcess_ = new QLabel(QStringLiteral("Идет процесс обработки данных"), this);
    lProcess_->setObjectName(QStringLiteral("LProcess"));
    lProcess_->setAlignment(Qt::AlignHCenter);
    lMessage_ = new QLabel(this);
    lMessage_->setObjectName(QStringLiteral("lMessage"));
    lMessage_->setWordWrap(true);
    lMessage_->setAlignment(Qt::AlignHCenter);
    lMessage_->setMinimumWidth(360);
    lBreak_ = new QLabel(QStringLiteral("(Для отмены - нажмите Enter или Alt+F4)"), this);
    lBreak_->setObjectName(QStringLiteral("LBreak"));
    lBreak_->setAlignment(Qt::AlignHCenter);
    gauge_ = new TLwGauge(this);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    btnBreak_ = new QPushButton(QStringLiteral("Отмена"), this);
    btnBreak_->setObjectName(QStringLiteral("BtnBreak"));
    btnBreak_->setFixedSize(85, 25);
    btnBreak_->setDefault(true);
    connect(btnBreak_, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(lProcess_);
    layout->addWidget(lMessage_);
    layout->addWidget(lBreak_);
    layout->addWidget(gauge_);
    layout->addWidget(btnBreak_, 0, Qt::AlignHCenter);
    // Focus given to the window goes to the button, so that Enter reaches it.
    setFocusProxy(btnBreak_);
}

void TMessageForm::SetMessage(const QString& text, qint64 maximum)
{
    lMessage_->setText(text.isEmpty() ? QStringLiteral("Подождите, пожалуйста…") : text);
    cancelled_ = false;
    progressValue_ = 0;
    gauge_->SetMinValue(0);
    gauge_->SetMaxValue(std::max<qint64>(maximum, 0));
    gauge_->setVisible(maximum > 0);
    UpdateGauge();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    PaintNow();
}

void TMessageForm::SetPosition(qint64 position)
{
    progressValue_ = position;
    // isVisibleTo asks for the gauge's own state even while the form is hidden. A step that gave
    // no maximum gets its gauge with the first position other than 0.
    if (!gauge_->isVisibleTo(this) && position != 0)
        gauge_->setVisible(true);
    UpdateGauge();
    PaintNow();
}

void TMessageForm::UpdateGauge()
{
    const qint64 span = gauge_->MaxValue() - gauge_->MinValue();
    // The counter wraps around the span: with a maximum of 200, position 450 becomes 50, shown as
    // 25 percent. qAbs keeps a negative counter inside the range, and a span of 0 must not reach
    // the remainder.
    gauge_->SetProgress(span == 0 ? progressValue_ : gauge_->MinValue() + qAbs(progressValue_) % span);
}

void TMessageForm::SetBreakable(bool on)
{
    breakable_ = on;
    btnBreak_->setVisible(on);
    lBreak_->setVisible(on);
    setWindowFlag(Qt::WindowCloseButtonHint, on);
    setWindowFlag(Qt::WindowSystemMenuHint, on);
    // Changing window flags hides a visible window in Qt, so it is shown again, unless the user
    // has cancelled and it is meant to stay hidden.
    if (isHidden() && !cancelled_)
        show();
    adjustSize();
    PaintNow();
}

void TMessageForm::closeEvent(QCloseEvent* event)
{
    // The window is only hidden: the step that showed it hides it for good.
    event->ignore();
    if (!breakable_)
        return;
    cancelled_ = true;
    hide();
}

QString TMessageForm::Text() const
{
    return lMessage_->text();
}

int TMessageForm::GaugePercent() const
{
    return gauge_->isVisibleTo(this) ? gauge_->value() : -1;
}

void TMessageForm::PaintNow()
{
    if (!isVisible())
        return;
    repaint();
    // Let the window system put the window on the screen and the user press
    // the cancel button; the step itself waits meanwhile.
    QCoreApplication::processEvents();
}

void InstallWaitWindow()
{
    TWaitWindow window;
    window.Show = [](const QString& text, qint64 maximum) {
        if (!g_form) {
            g_form = new TMessageForm;
            // Qt keeps override cursors on a stack: this one is set only when the form is made, to
            // match the one restore in Hide however often Show is called.
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // Shown before SetMessage, since PaintNow does nothing for a hidden window.
        g_form->show();
        g_form->raise();
        g_form->SetMessage(text, maximum);
    };
    window.SetBreakable = [](bool on) {
        if (g_form)
            g_form->SetBreakable(on);
    };
    window.SetPosition = [](qint64 position) {
        if (g_form)
            g_form->SetPosition(position);
    };
    window.Cancelled = [] { return g_form && g_form->Cancelled(); };
    window.Hide = [] {
        if (!g_form)
            return;
        delete g_form.data();
        QApplication::restoreOverrideCursor();
    };
    SetWaitWindow(window);
}

TMessageForm* CurrentWaitWindow()
{
    return g_form.data();
}
