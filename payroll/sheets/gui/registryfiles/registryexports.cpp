/*
 * Ties the items of the registry list's export menu to the code that writes or prints a registry.
 * RegisterRegistryFileExports stores a lambda under each item's name; the lambda runs later, with
 * a request carrying the registry key, the window and the kind of print. The text and DBF exports
 * offer a file name, ask for the target, keep the choice in the program settings and pass the
 * current database's connection to the writer. Apart from the options item, the work runs inside
 * GuardedRun, which turns a caught exception into false, with a message unless it is EAbort.
 */
#include "payroll/sheets/gui/registryfiles/registryexports.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/sheets/gui/registryfiles/beoptionsform.h"
#include "payroll/sheets/gui/registryfiles/excelregistries.h"
#include "payroll/sheets/gui/registryfiles/formbankxmlexp.h"
#include "payroll/sheets/registries/bankexportactions.h"
#include "payroll/sheets/registryfiles/bankexpform.h"
#include "payroll/sheets/registryfiles/dbfregistry.h"
#include "payroll/sheets/registryfiles/textregistry.h"
#include "payroll/sheets/registryfiles/vtbregistry.h"
#include "payroll/sheets/registryfiles/xmlregistry.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

// Section of the folders that AskFile remembers; the "btnForBank" export keeps its path in a
// section of its own, ExportPlant.
const QString kListSection = QStringLiteral("GridBankExportHdr");
const QString kTextFilter = QStringLiteral("Текстовые файлы (*.txt)");
const QString kDbfFilter = QStringLiteral("Файлы DBase (*.DBF *.dbf)");

// Without program settings the default comes back, so an export can still ask for its file.
QString ReadExportSetting(const QString& section, const QString& key, const QString& def = QString())
{
    TLwSqlIniFile* settings = ProgramSettings();
    return settings ? settings->ReadString(section, key, def) : def;
}

// Does nothing without program settings: a folder that cannot be remembered does not stop the
// export.
void WriteExportSetting(const QString& section, const QString& key, const QString& value)
{
    if (TLwSqlIniFile* settings = ProgramSettings())
        settings->WriteString(section, key, value);
}

// The file the clerk chooses, starting in the folder kept under key; the
// folder chosen is kept again. Empty when cancelled.
QString AskFile(const QString& key, const QString& defaultName, const QString& filter, const QString& ext)
{
    const QString folder = ReadExportSetting(kListSection, key);
    // With /data/out kept and r.txt as the default name the dialog starts at /data/out/r.txt; with
    // nothing kept it gets the bare name.
    const QString start = folder.isEmpty() ? defaultName : QDir(folder).filePath(defaultName);
    QString chosen = Dialogs().SaveFileName(QStringLiteral("Сохранить реестр в файл"), start, filter);
    // Cancelling leaves the kept folder as it was, since the setting is written further down.
    if (chosen.isEmpty())
        return QString();
    // The extension is settled before the name is returned, so the writer gets the final name. An
    // empty ext leaves the name as chosen, which is what nExpSB asks for.
    if (!ext.isEmpty())
        chosen = WithExtension(chosen, ext);
    // Keeps the folder without the file name: /data/out/r.txt is kept as /data/out. This happens
    // before the export itself, so a failed export still moves the starting folder.
    WriteExportSetting(kListSection, key, QFileInfo(chosen).absolutePath());
    return chosen;
}

PgConnection& ExportsConnection()
{
    return CurDatabase()->Connection();
}

// Every export shows its own errors; what escapes is shown here.
bool GuardedRun(const std::function<bool()>& run)
{
    // The function is called here and not stored, so the callers' lambdas may hold the request and
    // their locals by reference. EAbort ends the work without a message; both handlers answer
    // false, the same as a cancelled dialog.
    try {
        return run();
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
}

// Serves the default file name alone: the writers are given the registry key, not this header.
TRegistryFileHeader Header(const TBankExportRequest& request)
{
    return LoadRegistryHeader(ExportsConnection(), request.RegistryId);
}

bool SaveText(const TBankExportRequest& request, bool moscow)
{
    return GuardedRun([&] {
        // The header is loaded before the dialog opens, so a failure there is shown by GuardedRun
        // without a file being asked for. Both layouts offer the same name and share the folder
        // under ReestrPath; moscow decides nothing but the writer.
        const QString file = AskFile(QStringLiteral("ReestrPath"), TextRegistryFileName(Header(request)), kTextFilter,
                                     QStringLiteral("txt"));
        if (file.isEmpty())
            return false;
        return moscow ? SaveMoscowTextRegistry(ExportsConnection(), request.RegistryId, file)
                      : SaveTextRegistry(ExportsConnection(), request.RegistryId, file);
    });
}

} // namespace

// Registering reads nothing from the database. The connection, the requisites and the settings are
// fetched when an item runs, so a later change of the current database is followed.
void RegisterRegistryFileExports()
{
    RegisterBankExportAction(QStringLiteral("btnSave"), [](const TBankExportRequest& r) { return SaveText(r, false); });
    RegisterBankExportAction(QStringLiteral("TBItem3"), [](const TBankExportRequest& r) { return SaveText(r, true); });
    RegisterBankExportAction(QStringLiteral("nExpVTB24"), [](const TBankExportRequest& r) {
        return GuardedRun([&] {
            // Taken once for both the file name and the contents, so the two agree. This item,
            // like btnSave and TBItem3, passes the writer's result on; the other items answer
            // false whatever happened.
            const TOrgRequisites org = TOrgRequisites::Current();
            const QString file = AskFile(QStringLiteral("ReestrBtb24Path"), Vtb24FileName(Header(r), org), kTextFilter,
                                         QStringLiteral("txt"));
            return !file.isEmpty() && SaveVtb24File(ExportsConnection(), r.RegistryId, file, org);
        });
    });
    RegisterBankExportAction(QStringLiteral("btnForBank"), [](const TBankExportRequest& r) {
        GuardedRun([&] {
            // Here the whole path is kept, not just the folder, so the dialog opens on the last
            // file itself; IMPORT.DBF is offered until one has been kept.
            const QString last =
                ReadExportSetting(QStringLiteral("ExportPlant"), QStringLiteral("File"), QStringLiteral("IMPORT.DBF"));
            const QString file = Dialogs().SaveFileName(QStringLiteral("Экспорт для банка"), last,
                                                        QStringLiteral("Файлы DBase (*.DBF)"));
            if (file.isEmpty())
                return false;
            // Written before the export runs, so the path is remembered even if the export then
            // fails.
            WriteExportSetting(QStringLiteral("ExportPlant"), QStringLiteral("File"), file);
            return ExportImportDbf(ExportsConnection(), r.RegistryId, file);
        });
        return false;
    });
    RegisterBankExportAction(QStringLiteral("nExpSB"), [](const TBankExportRequest& r) {
        GuardedRun([&] {
            const TOrgRequisites org = TOrgRequisites::Current();
            const QString file =
                AskFile(QStringLiteral("DbfPath"), SberDbfFileName(Header(r), org), kDbfFilter, QString());
            return !file.isEmpty() && ExportSberDbf(ExportsConnection(), r.RegistryId, file, org);
        });
        return false;
    });
    RegisterBankExportAction(QStringLiteral("nExpXML"), [](const TBankExportRequest& r) {
        // Tested before the dialog is made, so the clerk is not asked for parameters when there is
        // no registry to export.
        if (r.RegistryId == 0)
            return false;
        GuardedRun([&] {
            TFormBankXmlExp dialog(qobject_cast<QWidget*>(r.Window));
            if (RunModal(dialog) != QDialog::Accepted)
                return false;
            // The parameters are read while the dialog still exists: it is a local of this lambda
            // and goes when the lambda returns.
            return ExportXmlRegistry(ExportsConnection(), r.RegistryId, dialog.Params(), TOrgRequisites::Current());
        });
        return false;
    });
    for (const bool withPersonnel : {false, true}) {
        // The flag is captured by value because the loop variable is gone by the time an item
        // runs. The first pass registers nPrintReestr with false, the second nPrReeKosel with
        // true.
        RegisterBankExportAction(withPersonnel ? QStringLiteral("nPrReeKosel") : QStringLiteral("nPrintReestr"),
                                 [withPersonnel](const TBankExportRequest& r) {
                                     GuardedRun([&] {
                                         TprBankExpForm form(withPersonnel);
                                         form.RegistryKey = r.RegistryId;
                                         form.OrderBy = RegistryLinesOrderBy();
                                         return RunFormReport(form, true);
                                     });
                                     return false;
                                 });
    }
    // The spreadsheet registries: the item's kind says what to do (6 the
    // print settings, 7 the template); printing needs a registry.
    RegisterBankExportAction(QStringLiteral("nPrintReestrExcel"), [](const TBankExportRequest& r) {
        // Kind 0 stands for plain printing, kind 1. So kind 0 with registry 0 becomes 1 and stops
        // at the test below, while kind 7 with registry 0 goes on to the template.
        const int kind = r.Kind == 0 ? 1 : r.Kind;
        if (r.RegistryId == 0 && kind != 6 && kind != 7)
            return false;
        GuardedRun([&] {
            TRepReestrExcel report;
            report.RegistryKey = r.RegistryId;
            report.DialogParent = qobject_cast<QWidget*>(r.Window);
            return RunXLSimpleReport(report, kind);
        });
        return false;
    });
    RegisterBankExportAction(QStringLiteral("nPrintReestrAlfa"), [](const TBankExportRequest& r) {
        GuardedRun([&] {
            // The template comes before the registry test, so it can be opened with registry 0.
            // The report name, compared without regard to case, picks which of the two reports is
            // meant.
            if (r.Kind == 7) {
                TRepReestr report(r.ReportName.compare(TRepReestr::AdditionalName(), Qt::CaseInsensitive) == 0);
                return RunXLSimpleReport(report, 7);
            }
            return r.RegistryId != 0 && PrintAlfaBankRegistry(r.RegistryId);
        });
        return false;
    });
    RegisterBankExportAction(QStringLiteral("NExportOptionsMI"), [](const TBankExportRequest& r) {
        ShowBankExportOptions(qobject_cast<QWidget*>(r.Window));
        return false;
    });
}
