/*
 * Asks for a file name through the dialog seam and converts the pipe-separated filter to Qt's form
 * on the way. SelectFileDialog builds the start path, passes the filter through FileDialogFilter
 * and shows the open or save choice. It writes fileName only after a choice, so a cancel leaves
 * the caller's value alone.
 */
#include "libmain/forms/selectfile.h"

#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

QString FileDialogFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList items;
    // Parts are taken in pairs of title and masks; a last title without masks is dropped, so
    // "A|*.a|B" gives "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString& mask : masks) {
            mask = mask.trimmed();
            // To Qt "*.*" asks for a dot in the name, while "*" also shows files without an
            // extension.
            if (mask == QLatin1String("*.*"))
                mask = QStringLiteral("*");
        }
        QString title = parts.at(i).trimmed();
        // "Текстовые файлы (*.txt)" already names its masks.
        const qsizetype bracket = title.indexOf(QLatin1String(" ("));
        if (bracket > 0 && title.endsWith(u')'))
            title.truncate(bracket);
        items << title + QStringLiteral(" (") + masks.join(u' ') + u')';
    }
    return items.join(QStringLiteral(";;"));
}

bool SelectFileDialog(QString& fileName, const QString& title, const QString& initialDir, bool open,
                      const QString& filter, const QString& defaultExt)
{
    const QString current = QDir::currentPath();
    const auto restore = qScopeGuard([&current] { QDir::setCurrent(current); });
    QString start = initialDir;
    // With a folder given, only the last part of fileName is used: "/a/x.txt" with the folder "/b"
    // starts at "/b/x.txt".
    if (!fileName.isEmpty())
        start = start.isEmpty() ? fileName : QDir(start).filePath(QFileInfo(fileName).fileName());
    const QString qtFilter = FileDialogFilter(filter);
    QString chosen =
        open ? Dialogs().OpenFileName(title, start, qtFilter) : Dialogs().SaveFileName(title, start, qtFilter);
    if (chosen.isEmpty())
        return false;
    // The dot is added here, so defaultExt comes without one: "txt" turns "report" into
    // "report.txt".
    if (!defaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += u'.' + defaultExt;
    fileName = chosen;
    return true;
}
