#pragma once

#include "libmain/rights/actionset.h"

#include <QString>

class TUsrRights;

// The payroll rights of the logged-in user: the boolean rights of group
// "Вагебук" (absent ones read false) and the actions of the plastic-card
// transfer right. One per program (ZpRights), reloaded whenever the user's
// rights are.
class TZpRights {
public:
    static constexpr int kCount = 16;
    // The names as the rights catalogue stores them ("Восстановление
    // системных настр" is cut short there).
    static const char16_t* const kNames[kCount];
    enum Index {
        GeneralAccess,
        CalcSettings,
        ListsAndGradeTables,
        SheetSettings,
        GeneralSettings,
        CalendarChange,
        TaskChange,
        ResultAdd,
        CalcRun,
        PeriodChange,
        EmployeeCardChange,
        PostingsGeneration,
        SettingsSave,
        SettingsRestore,
        BranchImport,
        BranchAccessChange,
    };

    TZpRights();

    bool Value(Index index) const { return values_[index]; }
    // One right set directly, without the rights tree.
    void SetValue(Index index, bool on) { values_[index] = on; }
    bool GetCalcSettings() const { return values_[CalcSettings]; }
    // The restore right, or the command-line switch "r".
    bool CanRestoreSettings() const;
    // The list actions of "Перевод на пласт. карточки"; {1, 2, 3, 4, 8}
    // while the right is absent.
    TActionSet CardTransferActions;

    // The rights-changed handler: reads the sixteen rights, the user books'
    // access, the sheet settings' view-only books and the card actions.
    // Throws the rights error when "Пользовательские справочники" is
    // missing while the user books are registered.
    void LoadFromRights(TUsrRights& rights);

private:
    bool values_[kCount] = {};
};

TZpRights& ZpRights();
