#pragma once

#include <QString>

#include <functional>
#include <vector>

class TLwDatabase;

// What the administrator's menu shows depends on: whether the login
// administers the server, and which tables and services the database has.
struct TAdmMenuFacts {
    bool Admin = false;       // superuser or member of lw_admins
    bool UsrExist = false;    // the system's user list exists
    bool RightsExist = false; // the rights tables exist
    bool DefIni = false;
    bool StructDBIn = false;
    bool WrkPlace = false;
    bool RegRef = false;
    bool LwDepend = false;
    bool LwSqlRef = false;
    bool LwEventLog = false;
    bool LwVersionLog = false;
    bool LwProgramLog = false;
    bool SqlIniReady = false; // the settings table is there to edit
    bool Popup = false;       // the popup messages (the listener) are configured
    bool Mail = false;        // the mail-like messages are configured
    bool ListActions = false; // the program-wide switch of the lists' "Действия" menu
};

// Reads the facts of the connection (the message facts are left off: the
// message section knows them).
TAdmMenuFacts ReadAdmMenuFacts(TLwDatabase& db);

// One item of the administrator's menu: the menu it stands in (its component
// name; "" for an item of the menu bar itself), its component name and
// caption, and when it is shown. A separator has an empty name. Reason: why
// the item is disabled while no window is bound to it (its tip).
struct TAdmMenuEntry {
    QString Menu;
    QString Name;
    QString Caption;
    std::function<bool(const TAdmMenuFacts&)> Visible;
    QString Reason;
};

// The menu of the main window in the order of the menu bar and of each
// menu. A later window joins by a row here (and a command bound to its name
// in the window); its item shows disabled until then.
const std::vector<TAdmMenuEntry>& AdmMenuTable();

// The entry of that name; nullptr when none.
const TAdmMenuEntry* FindAdmMenuEntry(const QString& name);

// Whether the item (or menu) of that name shows under the facts; unknown
// names are shown.
bool AdmItemVisible(const QString& name, const TAdmMenuFacts& facts);

// Status-bar panel 0: "Alias: <alias>,Server: <server>,Database: <db>", the
// server "Не определен" when its name is empty.
QString AdmStatusText(const QString& alias, const QString& server, const QString& database);
