#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TTableRec;
class TRecSource;
class TFldRec;
class TSqlTStrings;

// What the payroll windows take as the user's current place, calculation
// and subdivision, and the current place's data.
struct TZpCurrentState {
    int CurPlaceCode = 0;
    QString CurPlaceShifr;
    QString CurPlaceName;
    // The first day of the place's calculation month.
    TDateTime CurCalcMY;
    TDateTime CurViewYearStart;
    TDateTime CurViewDate;
    int CurPlaceReg = 0;
    QString CurClcName;
    QString CurPodrName;
};
TZpCurrentState& ZpCurrent();

// The user's current values: a record without a table with the fields
// UsrCode, Place, CalcMY, ClcID and Podr, bound to ZpCfgRecSource, whose
// handler keeps ZpCurrent in step and writes the program settings.
TTableRec& GetUserDefaults();
TRecSource& ZpCfgRecSource();
int GetCurrentClcID();
int GetCurrentPodr();

// Makes the place current when the places know it; false (nothing changed)
// otherwise.
bool SetCurrentPlace(int placeCode);
// "RUZ-" + the branch code + " (" + its name + ")", or "RUZ - не определен"
// for an unknown place, a place without branch or an unknown branch.
QString GetPlaceCouCaption(int placeCode);
// How a branch code is named; the default reads LwReg where the database has it.
using TCouNameLookup = std::function<bool(int code, QString& name)>;
void SetCouNameLookup(TCouNameLookup lookup);

// The organisation settings of the current place's branch: 27 named texts
// kept in section "ZpMainPars", and the codes of the cash orders.
class TZpMainSettings {
public:
    static const QStringList& Names();
    QString Value(const QString& name) const;
    QStringList Values;
    int InKasCode = 0;
    int OutKasCode = 0;
};
TZpMainSettings& ZpMainSettings();
// Adds the names the branch list lacks and copies the values into the
// organisation record; the list stays the caller's (the branch's own list).
void ReloadZpMainSettings(TSqlTStrings& branchList);
// Reads the cash order codes from the list "Бухгалтерия".
void LoadZpAccountingCodes(TSqlTStrings& accounting);
