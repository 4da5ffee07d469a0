#pragma once

#include "libmain/arm/virtualarm.h"

#include <QStringList>

#include <exception>
#include <functional>

class TLwDatabase;
class TCustomArm;
class TUsrRights;

// What the start chain needs of modules that stand above the workstation
// (the login dialog, the settings table, the work groups, the windows). Each
// module installs its part when the program initialises; a part left empty
// does nothing (see each).
struct TArmServices {
    // The settings-and-login step; empty: the workstation's database keeps the
    // alias it has (the private local database by default) and the step passes.
    std::function<bool(TCustomArm&)> ReadSettingsAndLogin;
    // After connecting: keep the alias as the main database, bind the program
    // settings to the database and mirror the local file into the settings
    // table.
    std::function<void(TLwDatabase&)> ActivateProgramSettings;
    // After a failed connection: the login again, with the choice of alias;
    // true when the database has new parameters to try. Empty: the start ends.
    std::function<bool(TCustomArm&)> LoginAgain;
    // Opens the workstation settings for a code name; answers the work group
    // in workGroup, false when there are none.
    std::function<bool(TLwDatabase&, const QString& codeName, QString& workGroup)> LoadAwpSettings;
    // The help window of the command line.
    std::function<void(TCustomArm&, const QStringList& lines)> ShowCmdInfo;
    // The step after Finish: recent users and the session's settings.
    std::function<void(TCustomArm&)> SaveRecentUsers;
    std::function<void(TCustomArm&)> SaveSessionSettings;
    // Shows an error reaching the program-wide handler; empty: ShowQueryError.
    std::function<void(const std::exception&)> ShowError;
};
TArmServices& ArmServices();

// The workstation of a program: the start chain and the finish. Programs
// derive their own and override the steps they need.
class TCustomArm : public TVirtualArm {
public:
    explicit TCustomArm(const QStringList& arguments);
    ~TCustomArm() override;

    bool Started = false;
    QString WorkGroup;
    bool UseAwpSettings = false;
    QString ProductName;
    QString VersionText;
    QString FileVersion;
    QString LegalCopyright;
    QString Comments;

    TLwDatabase* GetArmDatabase() override;
    TLwDatabase* GetDatabase() { return GetArmDatabase(); }
    int GetUsrCode();

    // Runs the start chain once; false when the program must end. Exceptions
    // of the start are shown and end the run with false.
    bool Run();
    // Closes the sections and writes the session's settings: each step is
    // done even when an earlier one fails, and the first failure is shown
    // through HandleException; the workstation counts as finished after.
    void Finish();

    // The program-wide handler: shows the error.
    virtual void HandleException(const std::exception& e);
    // Called by the login routine with the password just entered.
    virtual void Placeholder(QString& password) { (void)password; }

    // Steps of the start chain, in the order Start calls them.
    virtual bool ShowCmdHelp();
    virtual bool Login();
    virtual bool Connect();
    virtual bool RegisterRights();
    virtual bool SelectWorkGroup();
    virtual void CreateSections();
    virtual bool AfterConnect() { return CanStart(); }
    virtual bool PrepareSession() { return true; }
    virtual bool InitSections();
    virtual bool LoadSections();
    virtual bool CanStop() { return true; }
    // Saves each modified section and closes it, every section even when an
    // earlier one fails; throws the first failure after the last.
    virtual void CloseSections();
    virtual bool Start();

    virtual bool CanStart() { return true; }
    // The rights-changed handler of the workstation's database.
    virtual void ReadRights();
    virtual bool LoadAwpSettings(const QString& codeName);
    virtual bool GetCmdLineHelp(QStringList& lines);
    virtual QString GetTitle() { return GetMainFormCaption(); }

    // The lines of the help window (without showing it).
    QStringList CmdInfoLines();

private:
    void RightsChanged(TUsrRights& rights);
    TLwDatabase* rightsDatabase_ = nullptr;
};

TCustomArm* GetCustomArm();

// Report-template switches that the report windows read and ReadRights sets.
bool& ReportTemplatesEditable();
// Operations allowed on users' report definitions (codes 1..255).
QList<int>& ReportDefinitionActions();
