#include "libmain/forms/custommainform.h"

#include "libmain/arm/customarm.h"
#include "libmain/forms/formcmdinfo.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/forms/windowmenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QTimer>

TCustomMainForm::TCustomMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    if (!ApplicationMainForm())
        SetApplicationMainForm(this);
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
        AfterStart();
    }
    emit startFinished(started_);
    return started_;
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
    if (arm && arm->Started)
        arm->Finish();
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
