#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>

class QMenu;
class TCustomArm;
struct TLwFormClass;

// The base of the programs' main windows: creates the program's workstation,
// runs its start chain when first shown, and its finish when closed. The
// window opens centred at a size fitted to the screen; once the start has
// read the user's settings it takes the place where the user left it, and
// keeps the new place when closed.
class TCustomMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TCustomMainForm(QWidget* parent = nullptr);
    ~TCustomMainForm() override;

    // Runs the start chain of the current workstation once; false when the
    // program must end (the application is then told to quit).
    bool StartArm();
    bool Started() const { return started_; }

    // Finds the window of the class opened from the main window under key, or
    // creates it (owned by the application); true when it was created.
    bool FindOrCreateChild(const TLwFormClass& formClass, QWidget*& form, int key = 0);
    // FindOrCreateChild makes a new window on every request.
    bool NewInstance = false;
    // The "Окна" menu of the menu bar, added on first use.
    QMenu* WindowMenu();
    // The size of a first start: 1000 × 700, less where the screen's free
    // area is smaller (90 % of it then), never below 640 × 480.
    static QSize DefaultSize(const QRect& available);

signals:
    void startFinished(bool ok);

protected:
    // Called after a successful start: descendants build their menus here.
    virtual void AfterStart() {}
    void showEvent(QShowEvent* event) override;
    // Closes the windows opened from the main window first; one that refuses
    // keeps the program running.
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceAtDefault();
    // Back to the default place when the restored one is off every screen or
    // too small to use.
    void KeepOnScreen();

    bool started_ = false;
    bool startTried_ = false;
    QMenu* windowMenu_ = nullptr;
};

// Installs the framework's windows into the workstation's services (help
// window, error handler, main-window caption).
void InstallArmWindows();
