#pragma once

#include <QString>

#include <functional>
#include <memory>

class TCustomArm;
class TCustomMainForm;
#include <QStringList>

// What a program of the suite is: its names, its workstation and its main
// window. The framework does the rest of the start.
struct TProgramSetup {
    QString ApplicationName; // the executable's name: "wagebook"
    QString Caption;         // the main window's caption
    QString ProgramId;       // version check and program log; empty: neither
    bool VersionCheck = false;
    // Program-wide switches of the windows: grids mark rows with their own
    // check boxes, and show tips with the whole text of a cell.
    bool GridOwnMarking = true;
    bool GridCellTips = true;
    // Window skins from the user's style sheet, and the scaling of cards by
    // the common style's scale.
    bool SkinsEnabled = false;
    bool ScaleEnabled = false;
    std::function<std::unique_ptr<TCustomArm>(const QStringList& arguments)> CreateArm;
    std::function<std::unique_ptr<TCustomMainForm>()> CreateMainForm;
    // Run once the framework's common books are registered: a program's own
    // classes may take the place of common ones.
    std::function<void()> RegisterOwnBooks;
};

// Creates the application, installs the framework's windows and services,
// creates the workstation and the main window, and runs the program until
// the main window closes. Returns the exit code.
int RunProgram(int argc, char** argv, const TProgramSetup& setup);

// The part of RunProgram before the workstation, once the application
// exists: the framework's windows and services, the books, the switches.
void InstallProgram(const TProgramSetup& setup);

// Sets the program-wide switches of the windows from the setup.
void ApplyProgramSwitches(const TProgramSetup& setup);

// The part of RunProgram after the application exists: the workstation over
// the command line, then the main window until it closes. With the help
// switch ("/?" or "/h") only the help window shows, and the answer is 0.
int RunWorkstation(const TProgramSetup& setup, const QStringList& arguments);
