#include "payroll/work/gui/wagebookprogram.h"

#include "libmain/books/gui/formfirmcode.h"
#include "libmain/messages/gui/formmessagelist.h"
#include "libmain/messages/gui/formmessagemon.h"
#include "libmain/messages/gui/gridmessystem.h"
#include "libmain/settings/programsettings.h"
#include "payroll/calc/gui/calcsetform.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/defs/gui/defscommands.h"
#include "payroll/defs/gui/gridformuls.h"
#include "payroll/defs/gui/gridrange.h"
#include "payroll/refs/empcouref.h"
#include "payroll/refs/goodsbooks.h"
#include "payroll/refs/gui/courights.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/work/gui/formpac.h"
#include "payroll/work/gui/formseldefault.h"
#include "payroll/work/gui/griddocs.h"
#include "payroll/work/gui/gridempcard.h"
#include "payroll/work/gui/gridinpemp.h"
#include "payroll/work/gui/gridres.h"
#include "payroll/work/gui/gridtempldocs.h"
#include "payroll/work/gui/gridvalprz.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/gui/inptemplwindows.h"
#include "payroll/work/gui/mainform.h"
#include "payroll/work/gui/prordwindows.h"
#include "payroll/work/gui/utilitycommands.h"
#include "payroll/work/wgbkarm.h"

TProgramSetup WagebookProgram()
{
    RegisterPayrollRefs();
    RegisterPayrollRefWindows();
    RegisterFormPac();
    RegisterPrOrdWindows();
    RegisterInpTemplWindows();
    // A batch's formulas open in the formula list, captioned after the batch.
    FormulaListOpener() = [](QWidget* parent, const TFormulaListRequest& request) {
        QString caption = request.CaptionSuffix;
        if (caption.startsWith(QStringLiteral(": ")))
            caption.remove(0, 2);
        ShowFormulas(request.OwnerKey, request.Kind, caption, parent);
    };
    InstallCurrentValuesDialog();
    // System messages the listener receives pop up (or go to the monitor).
    InstallMessageWindows();
    // New mail opens without a question, its unread messages one after another.
    MessageListOptions().AskBeforeShowingNew = false;
    MessageListOptions().OpenForNewMessages = true;
    RegisterPayrollCommand(QStringLiteral("NMessages"), [](QWidget*) { ShowMessageFolders(); });
    RegisterPayrollCommand(QStringLiteral("NMesSystem"), [](QWidget* main) { ShowUsersOnLine(main); });
    RegisterPayrollCommand(QStringLiteral("nCalcSet"), [](QWidget*) { ShowCalcSettings(); });
    RegisterTaskCommands();
    RegisterValPrzPages();
    RegisterResultCommands();
    RegisterGroupInputCommands();
    RegisterDocCommands();
    RegisterTemplDocCommands();
    RegisterCalcOrderCommand();
    RegisterEmpListCommands();
    RegisterPayrollCommand(QStringLiteral("BtnChgCOU"), [](QWidget* main) { ShowCouRights(main); });
    RegisterDefinitionCommands();
    RegisterUtilityCommands();
    RegisterPayrollCommand(QStringLiteral("NFirmCode"), [](QWidget* main) { ChooseCurFirm(main); });
    // The program's defaults, which the settings may still override: Enter
    // moves on, a click selects the text, filter periods move on their own.
    GlbOptions().GlbControlEnterAsTab = true;
    GlbOptions().GlbControlSelectOnClick = true;
    GlbOptions().VarFltSynchroDates = false;
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("wagebook");
    setup.Caption = QStringLiteral("Wagebook");
    setup.ProgramId = QStringLiteral("wgbk");
    setup.VersionCheck = true;
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TWgbkArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<TMainForm>(); };
    // The employee books know each person's branch here.
    setup.RegisterOwnBooks = [] {
        RegisterEmpCouRefs();
        RegisterGoodsBooks();
    };
    return setup;
}
