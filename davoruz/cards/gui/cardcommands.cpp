#include "davoruz/cards/gui/cardcommands.h"

#include "davoruz/cards/gui/formklimp.h"
#include "davoruz/core/gui/incmainform.h"

void RegisterCardCommands()
{
    davoruz::RegisterIncCommand(QStringLiteral("nKlImp"), [](davoruz::TMainForm& form) { RunKladrImport(&form); });
}
