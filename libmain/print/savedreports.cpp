/*
 * Keeps track of the folder of saved reports and handles the pair of files that make up a report
 * there, one with labels and one with rows. The number in the file name ties the two together, and
 * a report is listed by its label file alone. Saving goes from ListSavedReports through
 * MatchReportName, which picks the number, to the two file names built from it; the rows
 * themselves are written elsewhere.
 */
#include "libmain/print/savedreports.h"

#include "libmain/print/recordsetfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The one copy of the folder for the process, shared by the functions below. As a local static it
// is built on first use and does not depend on the order in which globals are initialised.
QString& Folder()
{
    static QString folder;
    return folder;
}

QString Normalised(const QString& folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Stops at three characters so that the root of a drive, "C:/", keeps its slash; "C:" would
    // mean the current folder of that drive.
    while (path.size() > 3 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

QString SavedReportsDir()
{
    return Folder();
}

void SetSavedReportsDir(const QString& folder)
{
    // Empty is kept as it is and means that no folder is known yet.
    Folder() = folder.isEmpty() ? QString() : Normalised(folder);
}

void InitSavedReportsDir()
{
    QString folder;
    if (const TLwSqlIniFile* settings = ProgramSettings()) {
        const QString own = QFileInfo(settings->FileName()).absolutePath();
        folder = settings->ReadString(QStringLiteral("Boot"), QStringLiteral("ReportsDir"), own);
    }
    // Reached with an empty folder when there are no program settings or when the key is there but
    // empty.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    SetSavedReportsDir(folder);
}

QString ReportLabelFile(const QString& folder, int number)
{
    return QDir(folder).filePath(QStringLiteral("Rpt%1.Lbl").arg(number));
}

QString ReportDataFile(const QString& folder, int number)
{
    return QDir(folder).filePath(QStringLiteral("Rpt%1.").arg(number) + RecordsetFileExt());
}

int ParseReportNumber(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype point = name.indexOf(u'.');
    bool ok = false;
    // For "Rpt12.Lbl" the point is at 5, so two characters from position 3 are taken: "12". The
    // first three characters are skipped unread; ListSavedReports selects by them beforehand.
    const int number = name.mid(3, point < 0 ? -1 : point - 3).toInt(&ok);
    return ok && number >= 0 ? number : -1;
}

QList<TSavedReport> ListSavedReports(const QString& folder)
{
    QList<TSavedReport> reports;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("Rpt*.Lbl")}, QDir::Files | QDir::CaseSensitive, QDir::Name)) {
        const int number = ParseReportNumber(name);
        // The mask also lets through names such as "RptOld.Lbl", which have no number and are left
        // out.
        if (number < 0)
            continue;
        const IniFile ini(dir.filePath(name));
        reports.append({number, ini.ReadString(QStringLiteral("Caption"), QStringLiteral("Caption"), QString())});
    }
    return reports;
}

TReportMatch MatchReportName(const QList<TSavedReport>& reports, const QString& name)
{
    const QString wanted = name.trimmed();
    TReportMatch match;
    for (const TSavedReport& report : reports) {
        if (report.Caption.trimmed() == wanted)
            return {report.Number, true};
        // Stays above the largest number seen, so gaps are not filled: with reports 0 and 4 a new
        // one gets 5.
        match.Number = std::max(match.Number, report.Number + 1);
    }
    return match;
}

QStringList DeleteReportFiles(const QString& folder, int number)
{
    QStringList failed;
    // Both files are tried even when the first cannot be removed, so the answer may name two.
    for (const QString& path : {ReportDataFile(folder, number), ReportLabelFile(folder, number)})
        if (QFileInfo::exists(path) && !QFile::remove(path))
            failed << QDir::toNativeSeparators(path);
    return failed;
}

void WriteReportLabels(const QString& path, const TReportLabels& labels)
{
    // Starting from no file keeps keys of an earlier, longer set of labels from surviving;
    // ReadReportLabels takes the number of fields from the keys it finds.
    QFile::remove(path);
    IniFile ini(path);
    ini.WriteString(QStringLiteral("Caption"), QStringLiteral("Caption"), labels.Caption);
    IniWriteStringList(ini, QStringLiteral("PrintHeader"), QStringLiteral("Caption"), labels.PrintHeader);
    for (int i = 0; i < labels.Labels.size(); ++i) {
        const QString key = QString::number(i);
        ini.WriteString(QStringLiteral("Labels"), key, labels.Labels[i]);
        ini.WriteString(QStringLiteral("Visible"), key,
                        labels.Visible.value(i, true) ? QStringLiteral("1") : QStringLiteral("0"));
        ini.WriteString(QStringLiteral("Alignment"), key, QString::number(labels.Alignment.value(i, 0)));
    }
}

TReportLabels ReadReportLabels(const QString& path)
{
    const IniFile ini(path);
    TReportLabels labels;
    labels.Caption = ini.ReadString(QStringLiteral("Caption"), QStringLiteral("Caption"), QString());
    QStringList header;
    IniReadStringList(ini, QStringLiteral("PrintHeader"), QStringLiteral("Caption"), header, QString());
    labels.PrintHeader = header.join(u'\n');
    const QStringList keys = ini.ReadSection(QStringLiteral("Labels"));
    // The alignments are used only when there are as many as labels: with three labels and two
    // alignments the three fields are aligned left.
    const bool aligned = ini.ReadSection(QStringLiteral("Alignment")).size() == keys.size();
    for (int i = 0; i < keys.size(); ++i) {
        // The section gives just the number of keys; the values are then read under "0", "1" and
        // so on, as WriteReportLabels numbers them.
        const QString key = QString::number(i);
        labels.Labels << ini.ReadString(QStringLiteral("Labels"), key, QString());
        labels.Visible << (ini.ReadString(QStringLiteral("Visible"), key, QStringLiteral("1")) == QLatin1String("1"));
        bool ok = false;
        const int alignment = ini.ReadString(QStringLiteral("Alignment"), key, QString()).toInt(&ok);
        labels.Alignment << (aligned && ok && alignment >= 0 && alignment <= 2 ? alignment : 0);
    }
    return labels;
}
