#pragma once

#include "admin/admcmdline.h"
#include "admin/admmenu.h"
#include "admin/gui/formlinkini.h"
#include "libmain/forms/custommainform.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class TGridCustomDataSet;
struct TLwFormClass;
class TGridWordPar;
class TMdiWindowList;

// What the message module gives the administrator's main window: the window
// of the users on line ("Системные сообщения"), the message list
// ("Сообщения"), and the stop and start of its listener around a restore.
// The message module registers them when it initialises; an item whose
// function is empty shows disabled.
struct TAdmMessageHooks {
    std::function<void(QWidget* mainForm)> OpenSystemMessages;
    std::function<void(QWidget* mainForm)> OpenMessages;
    std::function<void()> StopListener;
    std::function<void()> StartListener;
};
TAdmMessageHooks& AdmMessageHooks();

// An unattended backup (the command line's "BackUp"): runs with the switches
// and answers the program's exit status; the log goes where the function
// writes it. Registered by the backup module; without it the run writes
// that there is none and ends with a failure.
using TUnattendedBackup = std::function<int(const TAdmBackupSwitches& switches)>;
TUnattendedBackup& UnattendedBackupHook();

// The administrator program's main window "Администратор": a frame of child
// windows whose menu opens every tool of the program. The menu is the table
// of AdmMenuTable: an item shows by its rule (the login's administration of
// the server, the tables of the database, the messages configured) and works
// when a command is bound to its name; one without a command shows disabled,
// its reason in its tip. Status-bar panel 0 names the alias, the server and
// the database; a list under the frame names the open windows.
//
// With "BackUp" on the command line the window runs the unattended backup
// after the start and ends the program, never waiting on a dialog.
class TFormMain : public TCustomMainForm {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // The item (or menu: its menu action) of that component name; nullptr
    // when none.
    QAction* Item(const QString& name) const;
    QMenu* Menu(const QString& name) const;
    QLabel* StatusPanel() const { return status_; }
    QMdiArea* MdiArea() const { return mdiArea_; }
    // The list of the open windows under the frame.
    TMdiWindowList* WindowList() const { return windowList_; }

    // Binds the command of an item: the item works from then on. Later tools
    // of the program bind theirs here.
    void BindCommand(const QString& name, std::function<void()> command);
    // The list window of the class as a child of the frame: a new one on
    // every request, freed when closed.
    QWidget* OpenChild(const TLwFormClass& formClass);

    // The status bar and the visibility of every item, as the menu table
    // says for the connection.
    virtual void UpdateMenus();
    bool IsServerAdmin() const;
    // "Значения переменных инициализации": the one window of the run.
    void ShowIniValues();
    TFormGValIni* IniValuesWindow() const { return iniValues_; }
    // The parameters of a Word template: its one window.
    TGridWordPar* OpenWordTemplate(int agrId, const QString& name);
    const TAdmMenuFacts& Facts() const { return facts_; }

    void BuildRefMenu() override;
    void GetRefNumbers(QMenu* menu, QList<int>& numbers) override;

    // The backup switches of the command line, as read at the start.
    const TAdmBackupSwitches& BackupSwitches() const { return switches_; }
    // The status an unattended backup ended with.
    int ExitCode() const { return exitCode_; }

protected:
    // With "BackUp" the unattended backup runs here and the program ends.
    void AfterStart() override;

private:
    void BuildMenus();
    void BindOwnCommands();
    void OpenRefNumber(int number, int accessLevel);
    int UsersAccessLevel();
    // The list's frame, and the main window as far as the screen allows,
    // widened to show the list's columns beside each other.
    void WidenToColumns(TGridCustomDataSet& list, QMdiSubWindow& frame);

    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, std::function<void()>> commands_;
    QMdiArea* mdiArea_ = nullptr;
    TMdiWindowList* windowList_ = nullptr;
    QLabel* status_ = nullptr;
    TAdmMenuFacts facts_;
    QPointer<TFormGValIni> iniValues_;
    TAdmBackupSwitches switches_;
    int exitCode_ = 0;
};
