#pragma once

#include <QMainWindow>

class TCustomArm;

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

signals:
    void startFinished(bool ok);

protected:
    // Called after a successful start: descendants build their menus here.
    virtual void AfterStart() {}
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool started_ = false;
    bool startTried_ = false;
};

// Installs the framework's windows into the workstation's services (help
// window, error handler, main-window caption).
void InstallArmWindows();
