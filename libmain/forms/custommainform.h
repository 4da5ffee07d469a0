#pragma once

#include <QMainWindow>

class QMenu;
class TCustomArm;
struct TLwFormClass;

// The base of the programs' main windows: creates the program's workstation,
// runs its start chain when first shown, and its finish when closed.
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
    bool started_ = false;
    bool startTried_ = false;
    QMenu* windowMenu_ = nullptr;
};

// Installs the framework's windows into the workstation's services (help
// window, error handler, main-window caption).
void InstallArmWindows();
