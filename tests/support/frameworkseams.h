#pragma once

#include "libmain/arm/armsection.h"
#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/comp/lwspylist.h"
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
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refclass.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/inidata.h"
#include "libmain/settings/programsettings.h"
#include "libmain/sqlexec/datascript.h"
#include "libmain/sqlmon/sqlmonitor.h"
#include "libmain/update/versioncheck.h"
#include "libmain/update/versioninfo.h"
#include "libmain/util/progress.h"
#include "libmain/util/protocol.h"
#include "libmain/util/waitmessage.h"
#include "tests/support/programseams.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

// The sections a workstation makes, by the registry's entries: an entry
// put back takes its place again in the order main registered them.
inline void PutBackArmSection(const TRegSection& held)
{
    QList<TRegSection> entries = ArmSectionRegistry();
    const auto same = [&held](const TRegSection& e) { return e.Name.compare(held.Name, Qt::CaseInsensitive) == 0; };
    if (const auto it = std::find_if(entries.begin(), entries.end(), same); it != entries.end())
        *it = held;
    else
        entries.append(held);
    ClearArmSectionRegistry();
    for (const TRegSection& e : entries)
        RegisterArmSection(e.SectionClass, e.Name, e.Caption);
}

// What a spy entry offers, copied from one entry to another: its caption,
// switches, keys, the classes it keeps to and what fills it.
inline void CopySpyFields(const TLwSpy& from, TLwSpy& to)
{
    to.Caption = from.Caption;
    to.Visible = from.Visible;
    to.AutoShow = from.AutoShow;
    to.Keys = from.Keys;
    to.FormClass = from.FormClass;
    to.ControlClass = from.ControlClass;
    to.OnGetItems = from.OnGetItems;
    to.OnExecute = from.OnExecute;
}

// A spy entry as the spy keys offer it: its class and what it offers.
inline QString SeamMark(const TLwSpy& spy, const QString& className)
{
    return QStringList{className,
                       SeamMark(spy.Caption),
                       QString::fromStdString(spy.Keys.to_string()),
                       SeamMark(spy.Visible),
                       SeamMark(spy.AutoShow),
                       spy.FormClass ? QString::fromLatin1(spy.FormClass->className()) : SeamMarkOfNone(),
                       spy.ControlClass ? QString::fromLatin1(spy.ControlClass->className()) : SeamMarkOfNone(),
                       SeamMark(spy.OnGetItems),
                       SeamMark(spy.OnExecute)}
        .join(u' ');
}

// Sets a spy entry back to what held holds; an entry taken out is made
// again where it was a plain one (an entry of a class of its own cannot be).
inline void PutBackSpy(const QString& name, const QString& className, const TLwSpy& held)
{
    TLwSpyList& list = SpyList();
    TLwSpy* spy = list.FindSpy(name);
    if (!spy || QString::fromLatin1(spy->metaObject()->className()) != className) {
        if (className != QString::fromLatin1(TLwSpy::staticMetaObject.className()))
            return;
        auto made = std::make_unique<TLwSpy>();
        made->setObjectName(name);
        spy = list.AddSpy(std::move(made));
    }
    CopySpyFields(held, *spy);
    TSpyKeys keys;
    for (const TLwSpy* s : list.Spies())
        keys |= s->Keys;
    list.Keys = keys;
}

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
    add({QStringLiteral("the main window's caption (SetMainCaptionHook)"), SeamMark(MainCaptionHook()),
         [held = MainCaptionHook()] { SetMainCaptionHook(held); }});
    add({QStringLiteral("the update's settings (SetFtpUpdateSettingsSource)"), SeamMark(FtpUpdateSettingsSource()),
         [held = FtpUpdateSettingsSource()] { SetFtpUpdateSettingsSource(held); }});
    add(SeamOf(QStringLiteral("ProgramId()"), ProgramId()));
    add(SeamOf(QStringLiteral("VersionCheckOn()"), VersionCheckOn()));

    // Filters, books and their windows.
    add(SeamOfSetter(QStringLiteral("the filter's calendar (SetFltCalendar)"), &SetFltCalendar));
    add({QStringLiteral("the filter's selection list (SetFltSelectionListMaker)"), SeamMark(FltSelectionListMaker()),
         [held = FltSelectionListMaker()] { SetFltSelectionListMaker(held); }});
    add(SeamOfSetter(QStringLiteral("the row-choice window (SetRefSelectWindow)"), &SetRefSelectWindow));
    add({QStringLiteral("the script's field choice (SetChooseScriptFields)"), SeamMark(ChooseScriptFieldsHook()),
         [held = ChooseScriptFieldsHook()] { SetChooseScriptFields(held); }});
    for (const TRegSection& entry : ArmSectionRegistry()) {
        // The workstation registers its own sections as it is made and as
        // it starts: only those of the install are held.
        TSeam seam{QStringLiteral("section %1 (RegisterArmSection)").arg(entry.Name),
                   SeamMark(entry.Caption) + u' ' + SeamMark(entry.SectionClass),
                   [entry] { PutBackArmSection(entry); }};
        seam.ProgramAdds = true;
        add(std::move(seam));
    }
    for (const TLwSpy* spy : SpyList().Spies()) {
        const QString name = spy->objectName();
        const QString className = QString::fromLatin1(spy->metaObject()->className());
        // A copy of what the entry offers, outside the list.
        auto held = std::make_shared<TLwSpy>();
        CopySpyFields(*spy, *held);
        add({QStringLiteral("spy %1 (SpyList)").arg(name), SeamMark(*spy, className),
             [name, className, held] { PutBackSpy(name, className, *held); },
             [name] { delete SpyList().FindSpy(name); }});
    }
    add({QStringLiteral("the spy keys (SpyList().Install)"), SeamMark(SpyList().Installed()),
         [on = SpyList().Installed()] {
             if (on)
                 SpyList().Install();
             else
                 SpyList().Uninstall();
         }});
    for (const QString& name : RefListClassNames()) {
        const TRefListMaker maker = RefListClass(name);
        add({QStringLiteral("book list window %1 (RegisterRefListClass)").arg(name), SeamMark(maker),
             [name, maker] { RegisterRefListClass(name, maker); }, [name] { RegisterRefListClass(name, nullptr); }});
    }
    for (const QString& name : RefCardClassNames()) {
        const TRefCardMaker maker = RefCardClass(name);
        add({QStringLiteral("book card window %1 (RegisterRefCardClass)").arg(name), SeamMark(maker),
             [name, maker] { RegisterRefCardClass(name, maker); }, [name] { RegisterRefCardClass(name, nullptr); }});
    }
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
