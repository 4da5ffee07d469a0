#include "libmain/print/gui/officefiles.h"

#include "platform/dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

TDocumentOpener& Opener()
{
    static TDocumentOpener opener;
    return opener;
}

} // namespace

TDocumentOpener SetDocumentOpener(TDocumentOpener opener)
{
    TDocumentOpener previous = Opener();
    Opener() = std::move(opener);
    return previous;
}

bool OpenDocument(const QString& path)
{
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

QString OfficeTempFile(const QString& caption, const QString& extension)
{
    QString base = caption.section(u'\r', 0, 0).section(u'\n', 0, 0).trimmed();
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString clean;
    for (QChar c : base)
        if (!forbidden.contains(c) && c.isPrint())
            clean += c;
    clean = clean.trimmed().left(60);
    if (clean.isEmpty())
        clean = QStringLiteral("Отчет");
    const QDir dir(OfficeTempDir());
    QString path = dir.filePath(clean + u'.' + extension);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(clean + QStringLiteral(" (%1).").arg(n) + extension);
    return path;
}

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
    file.close();
    return OpenDocument(path) ? path : QString();
}
