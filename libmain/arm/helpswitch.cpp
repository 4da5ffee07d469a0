#include "libmain/arm/helpswitch.h"

#include "libmain/arm/virtualarm.h"

bool AsksForHelp(const TVirtualArm& arm)
{
    // A switch loses one leading "/" or "-": "--help" reads "-help".
    return arm.HasSwitch(QStringLiteral("?")) || arm.HasSwitch(QStringLiteral("H"))
           || arm.HasSwitch(QStringLiteral("-help"));
}
