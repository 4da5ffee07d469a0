#include "libmain/settings/gui/formsize.h"

#include "libmain/settings/lwinifile.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The window whose frame the position belongs to: the form itself when it is
// a top-level window, its sub-window inside an MDI area, else none.
QWidget* OuterFrame(QWidget* form)
{
    if (!form)
        return nullptr;
    if (form->isWindow())
        return form;
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
}

QString WindowClassName(const QWidget* form)
{
    return QString::fromLatin1(form->metaObject()->className());
}

int StateOf(const QWidget* frame)
{
    if (frame->isMinimized())
        return 1;
    if (frame->isMaximized())
        return 2;
    return 0;
}

// A window's place kept on the screen: one saved on a screen that is gone,
// or larger than this one, would open partly out of the user's reach.
QRect FitOnScreen(const QRect& bounds)
{
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return bounds;
    const QRect available = screen->availableGeometry();
    QRect fitted(bounds.topLeft(), bounds.size().boundedTo(available.size()));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

} // namespace

void SaveFormSize(TLwIniFile& ini, QWidget* form, const QString& suffix, int version, int heightDelta, int widthDelta)
{
    QWidget* frame = OuterFrame(form);
    if (!frame)
        return;
    TFormSize size;
    size.state = StateOf(frame);
    // A maximised or minimised window keeps its normal rectangle apart; that
    // one is restored next time.
    size.bounds = size.state == 0 ? frame->geometry() : frame->normalGeometry();
    if (!size.bounds.isValid())
        size.bounds = frame->geometry();
    size.version = version;
    ini.WriteStringDef(QString::fromLatin1(kFormSizeSection), FormSizeKey(WindowClassName(form), suffix), QString(),
                       FormSizeText(size, heightDelta, widthDelta));
}

void LoadFormSize(TLwIniFile& ini, QWidget* form, const QString& suffix, int minVersion)
{
    QWidget* frame = OuterFrame(form);
    if (!frame)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    TFormSize start;
    start.bounds = frame->geometry();
    if (sub)
        start.bounds.moveTo(0, 0);
    const QString text =
        ini.ReadString(QString::fromLatin1(kFormSizeSection), FormSizeKey(WindowClassName(form), suffix), QString());
    TFormSize size = ParseFormSize(text, start, minVersion);
    bool frameMaximises = false;
    if (sub && sub->mdiArea()) {
        QMdiSubWindow* active = sub->mdiArea()->activeSubWindow();
        if (active && active != sub && active->isMaximized()) {
            size.state = 2;
            frameMaximises = true;
        }
    }
    if (!sub)
        size.bounds = FitOnScreen(size.bounds);
    if (frame->windowState() != Qt::WindowNoState)
        frame->setWindowState(Qt::WindowNoState);
    if (frame->geometry() != size.bounds)
        frame->setGeometry(size.bounds);
    if (size.state == 2 && !frameMaximises)
        frame->setWindowState(Qt::WindowMaximized);
}

void SaveFormSize(QWidget* form, const QString& suffix)
{
    if (TLwIniFile* ini = UserSettings())
        SaveFormSize(*ini, form, suffix);
}

void LoadFormSize(QWidget* form, const QString& suffix, int minVersion)
{
    if (TLwIniFile* ini = UserSettings())
        LoadFormSize(*ini, form, suffix, minVersion);
}
