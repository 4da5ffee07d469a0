/*
 * Hands workbooks and other files to outside programs and reports failures to the user through
 * ShowError. Printing goes from PrintWorkbook to LibreOffice, which makes a PDF, and then to lp;
 * the conversion to .xlsx uses the same LibreOffice lookup and the same blocking RunTool. Template
 * editing goes through ChooseExcelTemplate, which reads a file into memory, and EditExcelTemplate,
 * which writes the bytes to a temporary file and opens it. The opener and the printer are
 * process-wide replaceable functions, and an empty one selects the built-in route.
 */
#include "libmain/print/gui/officefiles.h"

#include "libmain/comp/modalrunner.h"
#include "platform/dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace {

// A function-local static is built on first use, so a replacement may be set without regard to the
// order in which globals are initialized.
TDocumentOpener& Opener()
{
    static TDocumentOpener opener;
    return opener;
}

TWorkbookPrinter& WorkbookPrinter()
{
    static TWorkbookPrinter printer;
    return printer;
}

// Runs a program and blocks the caller until it ends, for at most 120000 ms (two minutes) once it
// has started. Success needs a normal exit with code 0; otherwise error gets the program's stderr,
// or Qt's own description when stderr is empty, as when the program could not start. After a
// timeout the QProcess destructor kills the program.
bool RunTool(const QString& program, const QStringList& arguments, QString& error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (error.isEmpty())
            error = process.errorString();
        return false;
    }
    return true;
}

QString OfficeProgram()
{
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return office;
}

bool PrintThroughOffice(const QString& path, int copies, bool dialog)
{
    const QString office = OfficeProgram();
    if (office.isEmpty()) {
        ShowError(QStringLiteral("Для печати отчета нужен LibreOffice: программа soffice не найдена"));
        return false;
    }
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        ShowError(QStringLiteral("Для печати отчета нужна система печати CUPS: программа lp не найдена"));
        return false;
    }
    // The directory and the PDF in it are deleted when this function returns, so lp has to be
    // waited for and not merely started.
    QTemporaryDir dir;
    QString error;
    if (!dir.isValid()
        || !RunTool(office,
                    {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                     QStringLiteral("--outdir"), dir.path(), path},
                    error)) {
        ShowError(QStringLiteral("Не удалось подготовить отчет к печати: ") + error);
        return false;
    }
    // LibreOffice replaces just the last extension of the source name, hence completeBaseName():
    // "report.v2.xlsx" becomes "report.v2.pdf".
    const QString pdf = dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
    QStringList arguments{QStringLiteral("-n"), QString::number(std::max(1, copies))};
    if (dialog) {
        QPrinter printer;
        printer.setCopyCount(std::max(1, copies));
        QPrintDialog printDialog(&printer);
        // Cancelling is the user's own choice, so it answers false without a message.
        if (RunModal(printDialog) != QDialog::Accepted)
            return false;
        // The choices made in the dialog replace the copies argument built above; the printer name
        // and the copy count are what reaches lp.
        arguments = {QStringLiteral("-d"), printer.printerName(), QStringLiteral("-n"),
                     QString::number(std::max(1, printer.copyCount()))};
    }
    if (!RunTool(lp, arguments << pdf, error)) {
        ShowError(QStringLiteral("Отчет не напечатан: ") + error);
        return false;
    }
    return true;
}

} // namespace

QString ConvertWorkbookToXlsx(const QString& path)
{
    const QString office = OfficeProgram();
    if (office.isEmpty()) {
        ShowError(
            QStringLiteral("Для перевода шаблона в формат .xlsx нужен LibreOffice: программа soffice не найдена"));
        return QString();
    }
    const QFileInfo info(path);
    QString error;
    if (!RunTool(office,
                 {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                  QStringLiteral("--outdir"), info.absolutePath(), path},
                 error)) {
        ShowError(QStringLiteral("Не удалось перевести шаблон в формат .xlsx: ") + error);
        return QString();
    }
    const QString converted = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".xlsx"));
    // A zero exit code alone is not taken as proof of a result: the file must be there before its
    // path is returned.
    if (!QFileInfo::exists(converted)) {
        ShowError(QStringLiteral("Не удалось перевести шаблон в формат .xlsx"));
        return QString();
    }
    return converted;
}

// Swaps the printer and gives back the previous one, so that a caller can restore it later.
TWorkbookPrinter SetWorkbookPrinter(TWorkbookPrinter printer)
{
    TWorkbookPrinter previous = WorkbookPrinter();
    WorkbookPrinter() = std::move(printer);
    return previous;
}

bool PrintWorkbook(const QString& path, int copies, bool dialog)
{
    return WorkbookPrinter() ? WorkbookPrinter()(path, copies, dialog) : PrintThroughOffice(path, copies, dialog);
}

TDocumentOpener SetDocumentOpener(TDocumentOpener opener)
{
    TDocumentOpener previous = Opener();
    Opener() = std::move(opener);
    return previous;
}

bool OpenDocument(const QString& path)
{
    // A replaced opener that answers false leads to the same error message as a refusal by the
    // desktop.
    const bool opened = Opener() ? Opener()(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        ShowError(QStringLiteral("Не удалось открыть файл ") + QDir::toNativeSeparators(path));
    return opened;
}

QString OfficeTempDir()
{
    // Files stay while the program runs: the spreadsheet program may read
    // them long after the export returned.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lw-office-XXXXXX"));
    return dir.isValid() ? dir.path() : QString();
}

// Picks a free name but does not create the file: two calls with one caption give the same path
// until the first file is written.
QString OfficeTempFile(const QString& caption, const QString& extension)
{
    QString base = caption.section(u'\r', 0, 0).section(u'\n', 0, 0).trimmed();
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString clean;
    // Characters are dropped, not replaced: "Sales: May/June" becomes "Sales MayJune".
    for (QChar c : base)
        if (!forbidden.contains(c) && c.isPrint())
            clean += c;
    clean = clean.trimmed().left(60);
    if (clean.isEmpty())
        clean = QStringLiteral("Отчет");
    const QDir dir(OfficeTempDir());
    QString path = dir.filePath(clean + u'.' + extension);
    // Numbering starts at 2, so the names run "x.xlsx", "x (2).xlsx", "x (3).xlsx". The number is
    // put into its own literal before joining, so a "%1" in the caption is left alone.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(clean + QStringLiteral(" (%1).").arg(n) + extension);
    return path;
}

// Both output arguments are written only after every check has passed, so a false answer leaves
// them as they were.
bool ChooseExcelTemplate(QString& folder, QByteArray& workbook)
{
    const QString path = Dialogs().OpenFileName(QStringLiteral("Выбор файла шаблона"), folder,
                                                QStringLiteral("Excel файлы (*.xlsx *.xlsm);;Все (*)"));
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // An old binary workbook is a compound document; a new one a zip
    // package holding the workbook part.
    if (bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
        ShowError(QStringLiteral("Файл ") + QDir::toNativeSeparators(path)
                  + QStringLiteral(" записан в старом формате Excel (.xls). Сохраните его в Excel или LibreOffice "
                                   "как книгу .xlsx и выберите снова."));
        return false;
    }
    // A zip package stores its part names uncompressed, so the workbook part can be found in the
    // raw bytes without unpacking. The content is tested because the dialog's second filter lets
    // any file through.
    if (!bytes.startsWith("PK\x03\x04") || !bytes.contains("xl/workbook.xml")) {
        ShowError(QStringLiteral("Необходимо выбрать Excel файл"));
        return false;
    }
    workbook = bytes;
    folder = QFileInfo(path).absolutePath();
    return true;
}

QString EditExcelTemplate(const QByteArray& workbook, const QString& caption)
{
    const QString path = OfficeTempFile(caption, QStringLiteral("xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(workbook) != workbook.size()) {
        ShowError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path));
        return QString();
    }
    // Closing flushes the buffered bytes to disk before another program reads the file.
    file.close();
    return OpenDocument(path) ? path : QString();
}
