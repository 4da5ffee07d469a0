#pragma once

#include "libmain/db/lwvirtualdatabase.h"
#include "platform/datetime.h"

#include <QMap>
#include <QString>

#include <functional>

class TIniData; // the workstation-settings collection, attached later

// Facts read at connect: column name → value text.
using TDbFacts = QMap<QString, QString>;

// The connection with the user's identity. Connecting reads the session
// facts, registers the session (table LwProcInfo, one row per server
// process), resolves the login in UsrList and refuses an unregistered user
// with "Пользователь %s не зарегистрирован" (when ErrOnNoUsr).
class TLwDatabase : public TLwVirtualDatabase {
public:
    TLwDatabase();
    ~TLwDatabase() override;

    bool UsrExist = false;  // users are looked up in UsrList
    bool ErrOnNoUsr = true; // refuse a login without a user code
    bool RightsExist = false;

    bool IsAdmin = false; // superuser, or member of the role lw_admins
    QString SqlUserName;
    int SqlUserId = 0; // the login role's oid
    int UsrCode = 0;
    QString ShrName;
    QString UsrComm;
    int GId = 0; // the PostgreSQL role that is the login's group
    QString GName;
    bool IsGrp = false;
    int GrpCode = 0;
    QString GrpName;
    bool EmpExist = false;
    bool SessionsExist = false; // the session list LwProcInfo exists
    bool EmpCodeExist = false;
    bool EmpCodeIsGuid = false;
    bool ShrNameExist = false;
    bool IsGrpExist = false;
    bool CommExist = false;
    QVariant EmpCode;    // int, or the GUID text when EmpCodeIsGuid
    int Spid = 0;        // the server process (backend pid)
    TDateTime LoginTime; // when the server process started

    TIniData* IniData = nullptr; // attached by the work-group settings

    // Attached by the work-group subsystem: binds the workstation settings
    // after a connect, and frees them with the connection.
    static inline std::function<void(TLwDatabase&)> IniDataBinder;
    static inline void (*FreeIniData)(TIniData* data) = nullptr;

    // Called after each of the two fact readings with the facts read.
    std::function<void(TLwDatabase&, TLwQuery&, TDbFacts&)> OnSessionFacts;
    std::function<void(TLwDatabase&, TLwQuery&, TDbFacts&)> OnUserFacts;

    // UsrCode with UsrExist, else SqlUserId.
    int UserCode() const { return UsrExist ? UsrCode : SqlUserId; }
    QString GetSqlUserName() const { return SqlUserName.isEmpty() ? LoginName() : SqlUserName; }
    QString GetShortUserName() const { return UsrExist ? ShrName : GetSqlUserName().left(8); }
    QString GetUserComm() const { return UsrExist ? UsrComm : GetSqlUserName(); }

    void StartTransaction() { Connection().Begin(); }
    void Commit() { Connection().Commit(); }
    void Rollback() { Connection().Rollback(); }

    // Program facts written into the session registration; by default the
    // application's version and the program file's date.
    QString ProgramVersion;
    TDateTime ProgramDate;

protected:
    void DoConnect() override;

private:
    void ClearIdentity();
    void ReadSessionFacts();
    void RegisterSession();
    void ProbeEmpCodeType();
    void ResolveUser();
    // Loads the rights tree for the user (when WithRights and RightsExist).
    void LoadRights();
};
