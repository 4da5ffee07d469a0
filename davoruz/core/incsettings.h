#pragma once

#include "payroll/refs/cousqltstrings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The income program's settings in ZpIniFile: its main parameters (section
// "IncMainPars", one list for all branches) and the enterprise parameters
// (section "Параметры предприятия", one list per branch).

// The enterprise parameters of one branch. A list is saved under the branch
// it was loaded for, whatever place is current at the moment of saving, so
// that one branch's values never land on another's rows. Values are kept
// to 255 characters.
class TIncSqlTStrings : public TCouSqlTStrings {
public:
    static const QString kSection;
    static constexpr int kValueWidth = 255;
    // The 49 names, in order.
    static const QStringList& Names();

    TIncSqlTStrings();

    // Loads the branch's list: without the obsolete names, with every name
    // of the list (empty where the branch has none). False (shown) when the
    // statement fails.
    bool LoadForBranch(int branch);
    bool Save() override;
};

// The payroll results column by which the payroll import counts months:
// "CalcMY" (the default) or "RepMY".
QString ImportPeriodColumn();
void SetImportPeriodColumn(const QString& column);

// The session's settings: LoadIncSettings reads the main parameters, the
// enterprise parameters of the current place's branch and the income
// catalogue; false when a statement failed. FreeIncSettings frees them.
bool LoadIncSettings();
void FreeIncSettings();
// The settings of the folders above the core, loaded and freed with the
// session's (each registers itself once at the program's start).
struct TIncSettingsModule {
    std::function<bool()> Load;
    std::function<void()> Free;
};
QList<TIncSettingsModule>& IncSettingsModules();
TSqlTStrings* IncMainPars();
TIncSqlTStrings* IncEnterprisePars();
// The enterprise parameters of the current place's branch, read again when
// the list holds another branch's; nullptr outside a session.
TIncSqlTStrings* CurrentEnterprisePars();
