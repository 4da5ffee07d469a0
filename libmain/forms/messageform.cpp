#include "libmain/forms/messageform.h"

#include "libmain/util/waitmessage.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPointer<TMessageForm> g_form;

} // namespace

TMessageForm::TMessageForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    lMessage_ = new QLabel(this);
    lMessage_->setObjectName(QStringLiteral("lMessage"));
    lMessage_->setWordWrap(true);
    lMessage_->setMinimumWidth(360);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    gauge_->setRange(0, 100);
    layout->addWidget(lMessage_);
    layout->addWidget(gauge_);
}

void TMessageForm::SetMessage(const QString& text, qint64 maximum)
{
    lMessage_->setText(text.isEmpty() ? QStringLiteral("Подождите, пожалуйста…") : text);
    maximum_ = maximum;
    gauge_->setVisible(maximum > 0);
    gauge_->setValue(0);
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
    // The gauge counts in percent: a download's size passes the range of int.
    if (maximum_ > 0)
        gauge_->setValue(int(std::clamp<qint64>(position * 100 / maximum_, 0, 100)));
    PaintNow();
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
    // Let the window system put the window on the screen; input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void InstallWaitWindow()
{
    TWaitWindow window;
    window.Show = [](const QString& text, qint64 maximum) {
        if (!g_form) {
            g_form = new TMessageForm;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        g_form->show();
        g_form->raise();
        g_form->SetMessage(text, maximum);
    };
    window.SetPosition = [](qint64 position) {
        if (g_form)
            g_form->SetPosition(position);
    };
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
