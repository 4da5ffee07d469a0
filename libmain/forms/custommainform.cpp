#include "libmain/forms/custommainform.h"

#include "libmain/arm/customarm.h"
#include "libmain/forms/formcmdinfo.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/forms/windowmenu.h"
#include "libmain/settings/gui/formsize.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>

TCustomMainForm::TCustomMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    if (!ApplicationMainForm())
        SetApplicationMainForm(this);
    PlaceAtDefault();
}

void TCustomMainForm::PlaceAtDefault()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect frame(QPoint(), DefaultSize(available));
    frame.moveCenter(available.center());
    setGeometry(frame);
}

QSize TCustomMainForm::DefaultSize(const QRect& available)
{
    const int width = std::max(640, std::min(1000, available.width() * 9 / 10));
    const int height = std::max(480, std::min(700, available.height() * 9 / 10));
    return {width, height};
}

TCustomMainForm::~TCustomMainForm() = default;

bool TCustomMainForm::StartArm()
{
    if (startTried_)
        return started_;
    startTried_ = true;
    TCustomArm* arm = GetCustomArm();
    if (!arm || arm->Started) {
        started_ = arm != nullptr;
        return started_;
    }
    TLwApplication::SetExceptionHandler([](const std::exception& e) {
        if (TCustomArm* a = GetCustomArm())
            a->HandleException(e);
    });
    started_ = arm->Run();
    if (!started_) {
        TLwApplication::SetExceptionHandler(nullptr);
        QTimer::singleShot(0, qApp, [] { QApplication::exit(1); });
    } else {
        // The user's settings exist only after the login.
        LoadFormSize(this, QString());
        KeepOnScreen();
        AfterStart();
    }
    emit startFinished(started_);
    return started_;
}

void TCustomMainForm::KeepOnScreen()
{
    // A place saved on a screen that is gone, or a window shrunk to nothing,
    // would leave the user without a usable window.
    const QRect frame = geometry();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect available = screen->availableGeometry();
        const QRect visible = available.intersected(frame);
        if (visible.width() >= 200 && visible.height() >= 100 && frame.width() >= 320 && frame.height() >= 240)
            return;
    }
    if (!isMaximized())
        PlaceAtDefault();
}

void TCustomMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Start once the window is on the screen, from the event loop.
    if (!startTried_)
        QTimer::singleShot(0, this, [this] { StartArm(); });
}

bool TCustomMainForm::FindOrCreateChild(const TLwFormClass& formClass, QWidget*& form, int key)
{
    TLwFormList* list = GetFormList();
    return list && list->FindOrCreateForm(nullptr, formClass, key, this, NewInstance, form);
}

QMenu* TCustomMainForm::WindowMenu()
{
    if (!windowMenu_) {
        windowMenu_ = menuBar()->addMenu(QStringLiteral("Окна"));
        windowMenu_->setObjectName(QStringLiteral("NMNWindows"));
        AttachWindowMenu(windowMenu_, this);
    }
    return windowMenu_;
}

void TCustomMainForm::closeEvent(QCloseEvent* event)
{
    if (TLwFormList* list = GetFormList(); list && !list->CloseOwnedForms(this)) {
        event->ignore();
        return;
    }
    TCustomArm* arm = GetCustomArm();
    if (arm && arm->Started) {
        // The window's place is a convenience: a settings file that cannot
        // be written must not keep the program from closing.
        try {
            SaveFormSize(this, QString());
        } catch (const std::exception&) {
        }
        arm->Finish();
    }
    event->accept();
}

void InstallArmWindows()
{
    ArmServices().ShowCmdInfo = [](TCustomArm& arm, const QStringList& lines) { ShowCmdInfo(lines, arm.Arguments()); };
    SetMainCaptionHook([](const QString& caption) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<TCustomMainForm*>(w))
                main->setWindowTitle(caption);
    });
}
