/*
 * Connects the menu items of the pension-fund records with what they open. Each command is
 * registered under its item's name with a lambda that gets the main form when it runs, so nothing
 * here holds on to a window. Most items open a list through ShowRecordList, with the grid class as
 * the template argument.
 */
#include "davoruz/records/gui/recordcommands.h"

#include "davoruz/core/gui/incmainform.h"
#include "davoruz/records/gui/formpfrcfg.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/records/gui/gridispac.h"
#include "davoruz/records/gui/gridispac3.h"
#include "davoruz/records/gui/gridispac4.h"
#include "davoruz/records/gui/gridispacm.h"
#include "davoruz/records/gui/gridsocpay.h"
#include "davoruz/records/pfrsettings.h"

// Registers the settings first, then the commands.
void RegisterRecordCommands()
{
    RegisterPfrSettings();
    davoruz::RegisterIncCommand(QStringLiteral("nPfrExpCfg"), [](davoruz::TMainForm& form) { ShowPfrCfg(&form); });
    davoruz::RegisterIncCommand(QStringLiteral("nIndSved"), [](davoruz::TMainForm& form) {
        davoruz::ShowRecordList<davoruz::TGridIndSved>(&form);
    });
    davoruz::RegisterIncCommand(QStringLiteral("nIndSvedPacks"),
                                [](davoruz::TMainForm& form) { davoruz::ShowRecordList<davoruz::TGridISPac>(&form); });
    davoruz::RegisterIncCommand(QStringLiteral("nIndSved3"),
                                [](davoruz::TMainForm& form) { davoruz::ShowRecordList<davoruz::TGridISPac3>(&form); });
    davoruz::RegisterIncCommand(QStringLiteral("nIndSv4"),
                                [](davoruz::TMainForm& form) { davoruz::ShowRecordList<davoruz::TGridISPac4>(&form); });
    // This item opens through a function of its own, not through ShowRecordList with a grid type.
    davoruz::RegisterIncCommand(QStringLiteral("nszvm"),
                                [](davoruz::TMainForm& form) { davoruz::ShowSzvmPacks(&form); });
    davoruz::RegisterIncCommand(QStringLiteral("nSocPay"),
                                [](davoruz::TMainForm& form) { davoruz::ShowRecordList<davoruz::TGridSocPay>(&form); });
}
