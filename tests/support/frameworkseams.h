#pragma once

#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/db/sortorder.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/gui/fltselectionlist.h"
#include "libmain/messages/messection.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/xlreports/xlreporteditor.h"
#include "libmain/refs/refclass.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/inidata.h"
#include "libmain/settings/programsettings.h"
#include "libmain/sqlexec/datascript.h"
#include "libmain/sqlmon/sqlmonitor.h"
#include "libmain/update/versioninfo.h"
#include "libmain/util/progress.h"
#include "libmain/util/protocol.h"
#include "libmain/util/waitmessage.h"
#include "tests/support/programseams.h"

#include <QCoreApplication>

// The seams of the framework that a program's install fills (its windows,
// services and registries), read as they stand now. The dialog seam is not
// among them: a test records dialogs through it by design, and the window
// tests' listener holds it to what each test found.
inline TProgramSeams FrameworkSeams()
{
    TProgramSeams seams;
    const auto add = [&seams](TSeam seam) { seams.append(std::move(seam)); };

    // The windows the framework shows on its own.
    {
        TWaitWindow held = SetWaitWindow({});
        SetWaitWindow(held);
        add({QStringLiteral("the wait window (SetWaitWindow)"),
             QStringList{SeamMark(held.Show), SeamMark(held.SetPosition), SeamMark(held.Hide),
                         SeamMark(held.SetBreakable), SeamMark(held.Cancelled)}
                 .join(u' '),
             [held] { SetWaitWindow(held); }});
    }
    add(SeamOfSetter(QStringLiteral("the progress window (SetProgressView)"), &SetProgressView));
    add(SeamOfSetter(QStringLiteral("the error window of statements (SetQueryErrorWindow)"), &SetQueryErrorWindow));
    add(SeamOfSetter(QStringLiteral("the wait cursor of statements (SetSqlWaitCursor)"), &SetSqlWaitCursor));
    add(SeamOfSetter(QStringLiteral("the printer (SetPlatformPrinter)"), &SetPlatformPrinter));
    add(SeamOfSetter(QStringLiteral("the print preview (SetPreviewMaker)"), &SetPreviewMaker));
    add(SeamOfSetter(QStringLiteral("the protocol window (SetProtocolWindow)"), &SetProtocolWindow));
    add({QStringLiteral("the report editor (SetXLReportEditor)"), SeamMark(XLReportEditor()),
         [held = XLReportEditor()] { SetXLReportEditor(held); }});
    add(SeamOf(QStringLiteral("the message window (MessageShownHook)"), MessageShownHook()));
    add(SeamOf(QStringLiteral("the work group chooser (TIniData::Chooser)"), TIniData::Chooser));

    // The start: login, settings and the workstation's services.
    TArmServices& services = ArmServices();
    add(SeamOf(QStringLiteral("ArmServices().ReadSettingsAndLogin"), services.ReadSettingsAndLogin));
    add(SeamOf(QStringLiteral("ArmServices().ActivateProgramSettings"), services.ActivateProgramSettings));
    add(SeamOf(QStringLiteral("ArmServices().LoginAgain"), services.LoginAgain));
    add(SeamOf(QStringLiteral("ArmServices().LoadAwpSettings"), services.LoadAwpSettings));
    add(SeamOf(QStringLiteral("ArmServices().ShowCmdInfo"), services.ShowCmdInfo));
    add(SeamOf(QStringLiteral("ArmServices().SaveRecentUsers"), services.SaveRecentUsers));
    add(SeamOf(QStringLiteral("ArmServices().SaveSessionSettings"), services.SaveSessionSettings));
    add(SeamOf(QStringLiteral("ArmServices().ShowError"), services.ShowError));
    add(SeamOf(QStringLiteral("LoginWindows().ShowLoginDialog"), LoginWindows().ShowLoginDialog));
    add(SeamOf(QStringLiteral("LoginWindows().SelectAlias"), LoginWindows().SelectAlias));
    add(SeamOfSetter(QStringLiteral("the alias resolver (SetAliasResolver)"), &SetAliasResolver));
    add(SeamOf(QStringLiteral("the settings binder (TLwDatabase::IniDataBinder)"), TLwDatabase::IniDataBinder));
    add(SeamOf(QStringLiteral("the sort orders' settings (TSetOrder::UserSettingsAccessor)"),
               TSetOrder::UserSettingsAccessor));
    add({QStringLiteral("the customer's modes (SetCustomerModes)"), SeamMark(CustomerModes()),
         [held = CustomerModes()] { SetCustomerModes(held); }});
    add(SeamOf(QStringLiteral("SqlMonWindows().MainWindowExists"), SqlMonWindows().MainWindowExists));
    add(SeamOf(QStringLiteral("SqlMonWindows().Toggle"), SqlMonWindows().Toggle));
    add({QStringLiteral("the program's name (SetProductName)"), SeamMark(GetProductName()),
         [held = GetProductName()] { SetProductName(held); }});
    add({QStringLiteral("the application's name"), SeamMark(QCoreApplication::applicationName()),
         [held = QCoreApplication::applicationName()] { QCoreApplication::setApplicationName(held); }});
    add(SeamOf(QStringLiteral("ProgramId()"), ProgramId()));
    add(SeamOf(QStringLiteral("VersionCheckOn()"), VersionCheckOn()));

    // Filters, books and their windows.
    add(SeamOfSetter(QStringLiteral("the filter's calendar (SetFltCalendar)"), &SetFltCalendar));
    add({QStringLiteral("the filter's selection list (SetFltSelectionListMaker)"), SeamMark(FltSelectionListMaker()),
         [held = FltSelectionListMaker()] { SetFltSelectionListMaker(held); }});
    add(SeamOfSetter(QStringLiteral("the row-choice window (SetRefSelectWindow)"), &SetRefSelectWindow));
    add({QStringLiteral("the script's field choice (SetChooseScriptFields)"), SeamMark(ChooseScriptFieldsHook()),
         [held = ChooseScriptFieldsHook()] { SetChooseScriptFields(held); }});
    const TFltRegList& fields = FltRegList();
    for (int i = 0; i < fields.Count(); ++i) {
        const TFltRegItem item = fields.Items(i);
        add({QStringLiteral("filter field %1 (FltRegList)").arg(item.ClassName),
             SeamMark(item.Caption) + u' ' + SeamMark(item.Create),
             [item] { FltRegList().Add(item.Caption, item.ClassName, item.Create); },
             [name = item.ClassName] {
                 std::vector<TFltRegItem> kept;
                 for (int j = 0; j < FltRegList().Count(); ++j)
                     if (FltRegList().Items(j).ClassName != name)
                         kept.push_back(FltRegList().Items(j));
                 FltRegList().Clear();
                 for (const TFltRegItem& k : kept)
                     FltRegList().Add(k.Caption, k.ClassName, k.Create);
             }});
    }
    const TRefRegList& books = RefRegList();
    for (int i = 0; i < books.Count(); ++i) {
        const TRefRegItem item = *books.GetItem(i);
        // The class that serves a book is not held: the workstation
        // attaches its own classes to the common numbers as it is made.
        TSeam seam{QStringLiteral("book %1 (RefRegList)").arg(item.Number),
                   SeamMark(item.Name) + u' ' + SeamMark(item.Caption),
                   [item] {
                       if (!RefRegList().FindByNumber(item.Number)) {
                           RefRegList().Register(item.Number, item.Name, item.Caption);
                           RefRegList().SetRefClass(item.RefClass, item.Number);
                       }
                   },
                   [number = item.Number] { RefRegList().Unregister(number); }};
        // The workstation and the users' own books of a database join the
        // registry as the program runs.
        seam.ProgramAdds = true;
        add(std::move(seam));
    }
    return seams;
}
