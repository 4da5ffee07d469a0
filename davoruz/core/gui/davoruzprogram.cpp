#include "davoruz/core/gui/davoruzprogram.h"

#include "davoruz/core/gui/incmainform.h"
#include "davoruz/core/gui/incplaceform.h"
#include "davoruz/core/gui/increfwindows.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/increfs.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/payrollrefs.h"

#include <memory>

TProgramSetup DavoruzProgram()
{
    // The books are registered once per run, however often the setup is asked for.
    static const bool registered = [] {
        RegisterPayrollRefs();
        // The tax figures take their payroll codes from the codes book.
        RegisterNuRef();
        // The kinds of income and deduction, and the income program's places.
        RegisterIncRefs();
        return true;
    }();
    (void)registered;
    InstallIncPlaceChooser();
    // The payroll's books that the menu offers open in their own windows.
    RegisterPayrollRefWindows();
    RegisterIncRefWindows();
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("davoruz");
    setup.Caption = QStringLiteral("Davoruz");
    setup.ProgramId = QStringLiteral("davoruz");
    setup.VersionCheck = true;
    setup.GridCellTips = false; // the income program's lists show no cell tips
    setup.SkinsEnabled = true;
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TIncArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<davoruz::TMainForm>(); };
    return setup;
}
