#include "davoruz/records/gui/recordcommands.h"

#include "davoruz/core/gui/incmainform.h"
#include "davoruz/records/gui/formpfrcfg.h"
#include "davoruz/records/pfrsettings.h"

void RegisterRecordCommands()
{
    RegisterPfrSettings();
    davoruz::RegisterIncCommand(QStringLiteral("nPfrExpCfg"), [](davoruz::TMainForm& form) { ShowPfrCfg(&form); });
}
